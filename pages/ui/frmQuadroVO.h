#pragma once
// Page VO of the annual return: the options and revocations, one check box
// per printed box (113 of them), each ticked or not on its own. A ticked box
// stores 1; an unticked one stores nothing.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVO : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVO();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
