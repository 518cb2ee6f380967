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
    const auto righi = CollegaRighi(QStringLiteral("VJ"), 1, 19);
    FVControls *totale = CollegaRighi(QStringLiteral("VJ"), 20, 20).value(0).value(0);
    for (const QList<FVControls *> &rigo : righi)
        if (rigo.size() == 2 && totale)
            rigo[1]->AggiungiFormula(FvSOMMA, totale);
}

} // namespace dicor
