#pragma once
// Page VT of the annual return: the taxable operations of the year split
// between final consumers and VAT-registered parties (line VT1), and the
// operations towards final consumers split by region (VT2 to VT22).
//
// VT1.1 and VT1.2 come from page VE of every module, written at each save of
// the return; the page shows them and never changes them. VT1.3 and VT1.4
// are the sums of the regions, VT1.5 = VT1.1 - VT1.3, VT1.6 = VT1.2 - VT1.4.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVT : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVT();

protected:
    void InizializzaControlli() override;
    // The sums of the regions replace the stored VT1.3 and VT1.4.
    void DopoCaricamento() override;
};

} // namespace dicor
