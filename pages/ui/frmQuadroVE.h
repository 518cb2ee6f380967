#pragma once
// Page VE of the annual return, the turnover and the tax on sales: one module
// per business activity. Each taxable amount of the rate lines (VE1-VE9 at
// the compensation percentages, VE20-VE22 at the rates) gives its tax; VE23
// totals both columns, VE25 is VE23's tax with VE24's adjustments, VE35 the
// sum of its reverse-charge items and VE50 the turnover: VE23, VE30 to VE38
// less VE39 and VE40. The 17 computed boxes are not typed in.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVE : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVE();

protected:
    void InizializzaControlli() override;
    // VE35 and VE50 agree with their lines after every load, whatever was
    // stored in them.
    void DopoCaricamento() override;
};

} // namespace dicor
