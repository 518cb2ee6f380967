#include "pages/ui/frmQuadroVH.h"

namespace dicor {

namespace {
QString codiceVH(int rigo, int colonna)
{
    return QStringLiteral("VH%1%2").arg(rigo, 3, 10, QLatin1Char('0')).arg(colonna, 3, 10, QLatin1Char('0'));
}
} // namespace

frmQuadroVH::frmQuadroVH()
    : FormQuadro(QStringLiteral("QuadroVH"))
{
    setWindowTitle(QStringLiteral("Quadro VH - LIQUIDAZIONI PERIODICHE"));
}

void frmQuadroVH::InizializzaControlli()
{
    // The months (credit, debit, late regularisation), VH13, VH14, then the
    // payments of section 2; styles and lengths come from the layout. In
    // each month the debit comes after the credit, so that a stored month
    // holding both opens with the debit alone.
    for (int mese = 1; mese <= 12; ++mese) {
        FVControls *credito = Collega(codiceVH(mese, 1));
        FVControls *debito = Collega(codiceVH(mese, 2));
        Collega(codiceVH(mese, 3));
        // The credit and the debit of a month exclude each other.
        credito->SePienoAzzera({debito});
        debito->SePienoAzzera({credito});
    }
    Collega(codiceVH(13, 1));
    Collega(codiceVH(13, 2));
    Collega(codiceVH(14, 1));
    for (int rigo = 20; rigo <= 31; ++rigo)
        Collega(codiceVH(rigo, 1));
}

} // namespace dicor
