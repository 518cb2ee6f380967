#pragma once
// The windows of the update component as its logic sees them. Each one is
// shown modally with no owner window and unloaded right after its results
// have been read. The component shows its own windows (update/ui); tests
// install a double.
#include <QString>

// What the update dialog leaves behind when it closes.
struct EsitoDialogoAggiornamento {
    // The user confirmed the source "Sono connesso ad internet".
    bool AggiornaInternet = false;
    // "Scarica file (aggiornamento manuale)" was ticked.
    bool Scarica = false;
    // An installer package from a local source now lies in PathUpdate.
    bool AggiornaFile = false;
};

class FinestreAggiornamento {
public:
    virtual ~FinestreAggiornamento() = default;
    // The notice frmAvvisaRicerca; answers AggiornaAdesso. Its unload has
    // already applied its check box.
    virtual bool AvvisaRicerca() = 0;
    // The search window frmRicerca: one online search; answers
    // EseguiAggiornamento (an installer package was extracted).
    virtual bool Ricerca() = 0;
    // The update dialog frmAggiornamento.
    virtual EsitoDialogoAggiornamento Dialogo() = 0;
    // Opens a web address with the user's browser (no answer is examined).
    virtual void ApriIndirizzo(const QString &indirizzo) = 0;
};

// The installed windows, or the component's own.
FinestreAggiornamento &finestreAggiornamento();
// Installs `f` (not owned; nullptr: the component's own); answers the previous.
FinestreAggiornamento *impostaFinestreAggiornamento(FinestreAggiornamento *f);
// The component's own windows: its window library (update/ui) installs them
// when it is loaded. Until then none: every window answers as if closed
// with no choice made.
void impostaFinestreProprie(FinestreAggiornamento *f);
