#pragma once
// Page VC of the annual return: exporters and assimilated operators. Twelve
// months of six amounts (plafond used for domestic and intra-community
// purchases and for imports, turnover and exports of the two years) with
// their column totals in VC13; VC14 holds the plafond available at the
// start of the year and the method of its calculation (calendar year or
// monthly, one or the other).
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVC : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVC();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
