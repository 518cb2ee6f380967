#pragma once
// The Informativa page of the annual return: the notice on personal data, at
// whose head the taxpayer's name and fiscal code are entered (header fields
// B14, B12, B13 and B2 of collIVA). A new annual return gets its fiscal code
// here. A denomination and a surname or name exclude each other.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmInformativa : public FormQuadro {
    Q_OBJECT
public:
    frmInformativa();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
