#include "pages/ui/frmQuadroVK.h"

#include "pages/EccedenzaGruppo.h"
#include "platform/FvError.h"


namespace dicor {

frmQuadroVK::frmQuadroVK()
    : FormQuadro(QStringLiteral("QuadroVK"))
{
    setWindowTitle(QStringLiteral("Quadro VK - SOCIETA' CONTROLLANTI E CONTROLLATE"));
}

void frmQuadroVK::InizializzaControlli()
{
    // In the page's binding order; styles and lengths come from the layout.
    for (const char *codice : {"VK001001", "VK001002", "VK001003", "VK002001", "VK020001", "VK021001", "VK022001",
                               "VK023001", "VK024001", "VK025001", "VK026001", "VK027001", "VK030001", "VK031001",
                               "VK032001", "VK033001", "VK034001", "VK035001", "VK036001", "VK000001"})
        Collega(QString::fromLatin1(codice));
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };

    // Everything hangs on the controlling company's VAT number.
    f("VK001001")->SeVuotoAzzera(aControlli().mid(1));

    // The excesses are the page's own results: bold and never typed in,
    // whatever VK1.1's dependency rule says.
    SoloVisualizzato(f("VK022001"));
    SoloVisualizzato(f("VK023001"));

    FVControls *ricalcolo = AttivaRicalcolo();
    ricalcolo->Decimali(0);
    for (const char *codice : {"VK020001", "VK021001", "VK023001", "VK024001"})
        f(codice)->AggiungiFormula(FvSOMMA, ricalcolo);
    // The bounds of VK24 and VK25 hold from the start, before any edit.
    RicalcolaPagina();
}

void frmQuadroVK::DopoCaricamento()
{
    // Loading computes VK22 and VK23 from VK20 and VK21 before their turn
    // comes, and takes the stored value of a result that came out zero:
    // a debit excess stored beside credits that exceed the debts would
    // stand next to the credit excess.
    FVControls *vk20 = Campo(QStringLiteral("VK020001"));
    FVControls *vk21 = Campo(QStringLiteral("VK021001"));
    if (vk20 && vk21 && (vk20->CampoPieno() || vk21->CampoPieno()))
        RicalcolaPagina();
}

void frmQuadroVK::Ricalcola()
{
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };
    FVControls *vk20 = f("VK020001"), *vk21 = f("VK021001"), *vk22 = f("VK022001"), *vk23 = f("VK023001"),
               *vk24 = f("VK024001"), *vk25 = f("VK025001");
    if (!vk20 || !vk21 || !vk22 || !vk23 || !vk24 || !vk25)
        return;
    try {
        const EccedenzaGruppo eccedenza = CalcolaEccedenzaGruppo(vk20->Importo(), vk21->Importo());
        vk22->Valore(eccedenza.debito);
        vk23->Valore(eccedenza.credito);
    } catch (const fv::FvError &) {
        // Credits and debts too far apart for an amount: no excess is
        // shown, so nothing of it may be set off or refunded.
        vk22->Valore(QString());
        vk23->Valore(QString());
        vk20->ToolTipMessage(QStringLiteral("Overflow"), QString(), TTIconError, true);
    }
    const LimitiEccedenza limiti = LimitiEccedenzaCredito(vk23->Importo(), vk24->Importo());
    vk24->ValoreMassimo(limiti.compensabile);
    vk25->ValoreMassimo(limiti.rimborsabile);
}

} // namespace dicor
