#pragma once
// Page VF of the annual return, purchases and deductible VAT: one module per
// business activity. Section 1 gives each purchase line's tax at its rate and
// the totals VF21 (VF1-VF19 less VF20; the "di cui" boxes of VF15 and VF19
// apart) and VF23; section 2 holds the eight mutually exclusive methods;
// section 3-A the data of the exempt-operations method, whose boxes exclude
// one another; section 3-B the agricultural businesses with the totals VF49
// and VF52; section 4 the deductible VAT of the year, VF57.
//
// The deduction percentage (VF34 column 9), VF37 and VF57 are worked out by
// CalcolaQuadroVF from the module's boxes and page VE of the same module.
// They are computed, never typed: worked out again whenever one of their
// inputs changes, once at the end of every load and module switch, and
// right before the page is stored; writing them empties no other box and
// does not count as an edit of the page.
#include "pages/CalcoloQuadroVF.h"
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVF : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVF();

    // The inputs of the calculation as the module shown holds them now.
    DatiCalcoloVF DatiCalcolo() const;

protected:
    void InizializzaControlli() override;
    void Ricalcola() override;
    void CaricamentoConcluso() override { RicalcolaPagina(); }
    void PrimaDiMemorizzare() override { RicalcolaPagina(); }

private:
    // Writes a computed amount, keeping the box's edited mark as it was.
    void ScriviRisultato(const QString &codice, fv::Currency valore);

    bool calcoloInCorso_ = false;
};

} // namespace dicor
