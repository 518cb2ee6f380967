#pragma once
// The values that pass from page to page of the annual return, computed in
// the open declaration before every save: the VAT summary of page VL from
// pages VE, VJ and VF, the totals of page VT, the balance of page VX and the
// lists of the pages that hold data ("V1000001").
#include <QString>

namespace dicor {

// Runs at the start of every save. Does nothing when "B29" of collIVA is
// absent or not a count 0..255, or is 0 (a declaration holding only a
// communication).
void RicalcolaDichiarazione();

// The page whose values depend on the page editor `finestra`
// ("frmQuadroVE" -> "VF e il quadro VT"); empty for any other window.
QString QuadroDaControllare(const QString &finestra);

} // namespace dicor
