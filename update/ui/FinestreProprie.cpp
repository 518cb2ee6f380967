// The component's own windows.
#include "update/ui/FinestreProprie.h"
#include "platform/LavoroInCorso.h"
#include "update/ui/frmAggiornamento.h"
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
        {
            fv::CicloFinestra ciclo(&avviso);
            avviso.exec();
        }
        const bool adesso = avviso.AggiornaAdesso;
        avviso.Unload();
        return adesso;
    }
    bool Ricerca() override
    {
        frmRicerca ricerca;
        {
            fv::CicloFinestra ciclo(&ricerca);
            ricerca.exec();
        }
        return ricerca.EseguiAggiornamento();
    }
    EsitoDialogoAggiornamento Dialogo() override
    {
        frmAggiornamento dialogo;
        if (!dialogo.Pronto())
            return {};
        {
            fv::CicloFinestra ciclo(&dialogo);
            dialogo.exec();
        }
        // Closing without Aggiorna is no request, whatever the boxes show.
        if (!dialogo.Eseguito())
            return {};
        EsitoDialogoAggiornamento esito;
        esito.AggiornaInternet = dialogo.AggiornaInternet;
        esito.Scarica = dialogo.Scarica();
        esito.AggiornaFile = dialogo.AggiornaFile;
        return esito;
    }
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
