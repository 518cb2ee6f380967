// The component's own windows. The update dialog is not part of this build
// yet: it closes as if the user had confirmed nothing.
#include "update/ui/FinestreProprie.h"
#include "update/ui/frmAvvisaRicerca.h"
#include "update/ui/frmRicerca.h"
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
    bool Ricerca() override
    {
        frmRicerca ricerca;
        ricerca.exec();
        return ricerca.EseguiAggiornamento();
    }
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
