#include "pages/ui/frmQuadroVO.h"

#include "pages/CodiciQuadroVO.h"

namespace dicor {

frmQuadroVO::frmQuadroVO()
    : FormQuadro(QStringLiteral("QuadroVO"))
{
    setWindowTitle(QStringLiteral("Quadro VO - OPZIONI"));
}

void frmQuadroVO::InizializzaControlli()
{
    // No bound, formula or exclusion: every box is ticked on its own.
    for (const QString &codice : CodiciQuadroVO())
        Collega(codice, FvTextBoxNORMALE);
}

} // namespace dicor
