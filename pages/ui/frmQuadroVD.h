#pragma once
// Page VD of the annual return: the transfer of VAT credit within a group of
// asset-management companies. Section 1 lists the transferees of a
// transferring company (total VD1); section 2 the transferring companies of
// a transferee (total VD51) and the use of the resulting excess credit:
// VD53 = VD51 + VD52, VD56 = VD53 - VD54 - VD55, where VD55 may not exceed
// VD53 - VD54.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVD : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVD();

protected:
    void InizializzaControlli() override;

private:
    // Keeps VD55's upper bound at the current VD53 - VD54.
    void VD056001_Change();
};

} // namespace dicor
