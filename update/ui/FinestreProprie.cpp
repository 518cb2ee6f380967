// The component's own windows. The search window and the update dialog are
// not part of this build yet: the search finds nothing (no package, and the
// time of the last check stays as it was) and the dialog closes as if the
// user had confirmed nothing.
#include "update/ui/FinestreProprie.h"
#include "update/ui/frmAvvisaRicerca.h"
#include <QDesktopServices>
#include <QUrl>

namespace {

class FinestreQt : public FinestreAggiornamento {
public:
    bool AvvisaRicerca() override
    {
        frmAvvisaRicerca avviso;
        avviso.exec();
        const bool adesso = avviso.AggiornaAdesso;
        avviso.Unload();
        return adesso;
    }
    bool Ricerca() override { return false; }
    EsitoDialogoAggiornamento Dialogo() override { return {}; }
    void ApriIndirizzo(const QString &indirizzo) override
    {
        QDesktopServices::openUrl(QUrl(indirizzo, QUrl::StrictMode));
    }
};

FinestreQt finestre;

// Loading the component's window library makes its windows the component's own.
const bool installate = (impostaFinestreProprie(&finestre), true);

} // namespace

void InstallaFinestreProprie()
{
    impostaFinestreProprie(&finestre);
}
