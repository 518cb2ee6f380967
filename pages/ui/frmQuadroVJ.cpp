#include "pages/ui/frmQuadroVJ.h"

namespace dicor {

frmQuadroVJ::frmQuadroVJ()
    : FormQuadro(QStringLiteral("QuadroVJ"))
{
    setWindowTitle(QStringLiteral("Quadro VJ - IMPOSTA RELATIVA A PARTICOLARI TIPOLOGIE DI OPERAZIONI"));
}

void frmQuadroVJ::InizializzaControlli()
{
    // The total after its lines, so that loading rebuilds it from the stored
    // taxes.
    CollegaRighi(QStringLiteral("VJ"), 1, 20);
    FormuleDalModello();
}

} // namespace dicor
