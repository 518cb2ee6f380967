#pragma once
// Page VK of the annual return: controlling and controlled companies.
// Section 1 identifies the controlling company (VAT number, last month of
// control, name) and carries a code; section 2 turns the credits and debts
// transferred (VK20, VK21) into the group's debit or credit excess (VK22,
// VK23, computed and read-only) and bounds the use of the credit excess
// (VK24 at most VK23, VK25 at most VK23 - VK24); section 3 holds the data of
// a control period that ended during the year; a box records the signature
// of the controlling entity. Without the controlling company's VAT number
// every other field is empty and disabled. The page fits its window: it
// never scrolls.
#include "pages/ui/FormQuadro.h"


namespace dicor {

class frmQuadroVK : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVK();

protected:
    void InizializzaControlli() override;
    // A stored excess that its credits and debts contradict gives way to
    // theirs; one stored without them stays.
    void DopoCaricamento() override;
    // VK22 and VK23 from VK20 and VK21, and the bounds of VK24 and VK25;
    // run by every change of VK20, VK21, VK23 or VK24.
    void Ricalcola() override;
};

} // namespace dicor
