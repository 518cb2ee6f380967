#include "pages/ui/frmInformativa.h"

#include "app/FinestraPrincipale.h"

namespace dicor {

frmInformativa::frmInformativa() : FormQuadro(QStringLiteral("QuadroInformativa"))
{
    setWindowTitle(QStringLiteral("Informativa sul trattamento dei dati"));
    // A name changed here shows at once in the main window's status bar.
    connect(this, &FormQuadro::Scaricato, this, [] { finestraPrincipale().AggiornaStatusBar(); });
}

void frmInformativa::InizializzaControlli()
{
    Collega(QStringLiteral("B14"));
    Collega(QStringLiteral("B12"));
    Collega(QStringLiteral("B13"));
    // The fiscal code, required (the layout says so).
    Collega(QStringLiteral("B2"));
    // Registered before loading, so they act while loading too.
    RegistraLegami(PaginaFrontespizio::Informativa);
}

} // namespace dicor
