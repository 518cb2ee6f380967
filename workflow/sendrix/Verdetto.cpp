#include "workflow/sendrix/Verdetto.h"
#include "platform/Interaction.h"

namespace sendrix {

QString TitoloVerdetto(bool perStampa)
{
    return perStampa ? QStringLiteral("Sendrix - stampa") : QStringLiteral("Sendrix - controllo fornitura");
}

void MostraVerdetto(bool perStampa, bool corretto, const QString &testo, const QStringList &rilievi,
                    const QString &percorso)
{
    const int stile = fv::vbOKOnly | (corretto ? fv::vbInformation : fv::vbCritical);
    if (rilievi.isEmpty())
        fv::MsgBox(testo + QStringLiteral("\n\n") + percorso, stile, TitoloVerdetto(perStampa));
    else
        fv::MsgBoxElenco(testo, rilievi, percorso, stile, TitoloVerdetto(perStampa));
}

} // namespace sendrix
