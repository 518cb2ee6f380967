#pragma once
// What the main window's commands call in the other parts of the program.
// Each part installs its routine here when it starts (or when the program
// wires itself up); a command whose routine is not installed tells the user
// that the option is not available yet and does nothing else.
#include <QString>
#include <functional>

namespace dicor {

struct ServiziComandi {
    // Declarations: new, open, close.
    std::function<bool(bool perComunicazione)> NuovaDichiarazione;
    std::function<void()> ApriElenco;
    std::function<bool(const QString &codice, bool silenzioso)> ApriDichiarazione;
    std::function<void(bool silenzioso)> ChiudiDichiarazione;

    // Save, save as, delete.
    std::function<bool()> SalvaDichiarazione;
    std::function<bool()> SalvaDichiarazioneConNome;
    // Empty code and description: the open return.
    std::function<bool(const QString &codice, const QString &descrizione)> EliminaDichiarazione;
    std::function<bool()> EliminaDatiDichiarazione;
    std::function<bool()> EliminaDatiComunicazione;

    // Printing.
    std::function<void()> StampaDichiarazioneCorrente;
    std::function<void(bool comunicazioni)> StampaDichiarazioni;
    std::function<void()> StampaComunicazioneCorrente;

    // Page editors, by window name ("frmQuadroVA", "frmInformativa", ...),
    // shown modeless and owned by the main window.
    std::function<void(const QString &finestra)> MostraPagina;

    // Telematic file and intermediary.
    std::function<void()> AssegnaIntermediario;
    // The selection of returns that writes a supply file (modal).
    std::function<void(bool isStampa, bool isComunicazione)> MostraSelezione;

    // Data folder, support, remote assistance, update.
    std::function<void(bool avvio)> ConfiguraPercorsoArchivi;
    std::function<void()> MostraServizioAssistenza; // modal
    std::function<void()> MostraTeleAssistenza;     // modeless
    // True when an update was applied and the program must end.
    std::function<bool(const QString &argomento)> ConfiguraAggiornamento;
    // Closes the open page editors, each through its own question, while
    // the declaration database is still open. False when one stays open
    // (Annulla, or a save that failed): the shut-down is then cancelled.
    std::function<bool()> ChiudiPagine;
    // Shut-down of everything but the main window.
    std::function<void()> ChiudiProgramma;

    // Help: an empty topic shows the topic currently set (the help file's
    // default one unless a window set its own); a topic shows that topic and
    // then leaves the current one empty.
    std::function<void(const QString &argomento)> MostraGuida;
    // About box, shown modeless without owner.
    std::function<void()> MostraInformazioni;

    // Opens a document or a link with the desktop's default application
    // (instruction PDFs, the web site, "mailto:" links). The main window
    // installs the desktop one; the result is not examined.
    std::function<void(const QString &documentoOLink)> ApriDocumento;
};

// The one set of services of the program. New, open, close, saving and deleting a
// declaration start as the declaration model's own routines.
ServiziComandi &serviziComandi();

// Settings used by the links: the web-site address and the support mailbox.
QString IndirizzoSitoWeb();
QString IndirizzoPostaAssistenza();

} // namespace dicor
