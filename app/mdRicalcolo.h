#pragma once
// The values that pass from page to page of the annual return, and every
// computed box of every page, worked out in the open declaration before
// every save by the calculation model (pages/ModelloCalcolo.h): the pages'
// taxes, totals and results, the VAT summary of page VL from pages VE, VJ
// and VF, module 1's settlement, the totals of page VT, the balance of page
// VX, the communication's balance and the lists of the pages that hold data
// ("V1000001").
#include "app/mdDatiDichiarazione.h"
#include "pages/ModelloCalcolo.h"

#include <QString>

namespace dicor {

// Runs at the start of every save. The communication's balance is always
// worked out; the annual return's chain only when "B29" of collIVA is a
// count 1..255 (a declaration holding only a communication has none).
// Raises fv::FvError (ErrOverflow) for amounts beyond range.
void RicalcolaDichiarazione();

// The page whose values depend on the page editor `finestra`
// ("frmQuadroVE" -> "VF e il quadro VT"); empty for any other window.
QString QuadroDaControllare(const QString &finestra);

// The open declaration as the calculation model reads and writes it: page
// codes from their page's module, header codes from collIVA; with
// `comunicazione` every code from collIVC. A value is rewritten only when it
// changes, so the fields keep their order.
class ValoriDichiarazioneAperta : public ValoriCalcolo {
public:
    explicit ValoriDichiarazioneAperta(bool comunicazione = false) : comunicazione_(comunicazione) {}
    fv::Currency Importo(const QString &codice, int modulo) const override;
    bool Pieno(const QString &codice, int modulo) const override;
    bool QuadroVuoto(const QString &lettere, int modulo) const override;
    void Imposta(const QString &codice, int modulo, fv::Currency valore) override;

private:
    DatiQuadro *quadro(const QString &codice, int modulo) const;
    bool comunicazione_;
};

} // namespace dicor
