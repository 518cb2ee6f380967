#pragma once
// Page VB of the annual return, the identifying data of financial
// relationships: seven lines, each a financial operator (codice fiscale,
// foreign tax code, name) and the type of relationship. The page has the
// module tabs, but its fields exist on module 1 only.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVB : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVB();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
