#pragma once
// Page VH of the annual return: the periodic settlements. Lines VH1 to VH12
// hold each month's credit or debit (one or the other) and a box for a
// settlement regularised late; VH13 the advance payment due and the one-digit
// code of its method; VH14 a box for subcontractors; VH20 to VH31 the monthly
// payments for vehicles bought in the EU. The page fits its window: it never
// scrolls.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVH : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVH();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
