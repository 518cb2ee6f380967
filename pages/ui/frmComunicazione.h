#pragma once
// The annual VAT data communication (collIVC): taxpayer, declarant, the
// amounts of sections CD1 to CD6, the signature and the intermediary's
// commitment, over the "ModelloCAD" page. The keys are the elements of the
// communication's record B ("B2", "B9" ... "B45").
//
// The tax year B12 is set to "2015" every time the page opens. The
// exclusions and dependencies are registered after loading. The VAT due B37
// and the VAT credit B38 always show what VAT on sales B35 and VAT deducted
// B36 give (CalcolaSaldoComunicazione): recomputed at every change of
// either, whatever was stored, and each shown only while above zero. The
// codice carica list B19 stays in its printed box; its drop-down list is
// wide enough to read its descriptions.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmComunicazione : public FormQuadro {
    Q_OBJECT
public:
    frmComunicazione();

    // The lines of the codice carica list of B19, as the page layout gives them.
    static const QStringList &ListaCodiceCarica();

protected:
    void InizializzaControlli() override;
    // ImpostaDipendenze: exclusions, dependencies and the balance.
    void DopoCaricamento() override;
    // The balance B37 / B38 from B35 and B36.
    void Ricalcola() override;

private:
    void MostraSaldo(const QString &codice);
};

} // namespace dicor
