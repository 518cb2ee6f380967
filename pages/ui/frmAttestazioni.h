#pragma once
// The Attestazioni page of the annual return: the certificate of conformity
// of a CAF or a professional, the signatures of the control body and the
// intermediary's commitment to file the return (header fields of collIVA).
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmAttestazioni : public FormQuadro {
    Q_OBJECT
public:
    frmAttestazioni();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
