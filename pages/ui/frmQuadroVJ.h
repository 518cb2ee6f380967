#pragma once
// Page VJ of the annual return: the tax on operations for which the
// purchaser accounts for the tax itself. One module per activity; lines VJ1
// to VJ19 each hold a taxable amount and its tax, both typed by the user, and
// VJ20 the total tax, the sum of the nineteen taxes.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVJ : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVJ();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
