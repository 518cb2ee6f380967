#include "pages/ui/frmQuadroVB.h"

namespace dicor {

frmQuadroVB::frmQuadroVB()
    : FormQuadro(QStringLiteral("QuadroVB"))
{
    setWindowTitle(QStringLiteral("Quadro VB - Estremi identificativi rapporti finanziari"));
}

void frmQuadroVB::InizializzaControlli()
{
    // Line by line, box by box; styles and lengths come from the layout.
    for (int rigo = 1; rigo <= 7; ++rigo)
        for (int casella = 1; casella <= 4; ++casella)
            Collega(QStringLiteral("VB%1%2").arg(rigo, 3, 10, QLatin1Char('0')).arg(casella, 3, 10, QLatin1Char('0')));
    // The whole page lives on module 1.
    SoloPrimoModulo(aControlli());
}

} // namespace dicor
