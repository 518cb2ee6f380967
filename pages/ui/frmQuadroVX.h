#pragma once
// Page VX of the annual return: the VAT to pay (VX1) or the credit (VX2) of
// the year, both from the settlement of page VL written at each save of the
// return; the excess payment (VX3); the refund request with its codes,
// boxes and signatures (VX4); the amount carried to deduction or offset
// (VX5 = VX2 - VX4) and the amount transferred to the consolidating company
// (VX6).
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVX : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVX();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
