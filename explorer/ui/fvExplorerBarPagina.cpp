/*
 * Loads the menu page of the host form, turns its elements into the control's configuration and
 * carries out the commands the page sends as title changes. CaricaPagina starts the load,
 * DocumentoCompletato receives the elements, and LeggiConfigurazionePagina checks them, lets the
 * host initialise itself and starts the list or a card. Afterwards TitoloCambiato hands titles to
 * EseguiComandoPagina, which asks the host first, acts, and sends the macros back to the page.
 * Host handlers may close or destroy the control, so a QPointer and scaricato_ are checked after
 * calls that can reach them.
 */
#include "explorer/ui/fvExplorerBar.h"
#include "explorer/ui/fvExplorerBarInterno.h"

#include "app/ServiziComandi.h"
#include "app/fvSistema.h"
#include "app/mdGenerale.h"
#include "classlib/HTMLHelp.h"
#include "classlib/ui/FVControls.h"
#include "app/fvGestioneTabelle.h"
#include "explorer/CursoreElenco.h"
#include "explorer/ElencoRecord.h"
#include "explorer/GeometriaExplorer.h"
#include "explorer/PaginaMenu.h"
#include "explorer/PosizionePagina.h"
#include "explorer/StampantePredefinita.h"
#include "explorer/RicercheCampo.h"
#include "explorer/VariabiliGlobali.h"
#include "explorer/ui/FVInternalButton.h"
#include "explorer/ui/ModelloElenco.h"
#include "explorer/ui/PaginaMenuWeb.h"
#include "platform/Interaction.h"
#include "platform/Places.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

namespace dicor {

using namespace barra;

// ---- Menu page ------------------------------------------------------------

void fvExplorerBar::CaricaPagina()
{
    const QString finestra = objForm_ ? objForm_->objectName() : QString();
    // A form named "frmClienti" gives "Clienti"; the help topic and the load error message are
    // built from this name.
    nomePagina_ = QString(finestra).remove(QStringLiteral("frm"));
    const auto trovata = TrovaPaginaMenu(finestra, cPercorsoProgramma_, PercorsoTemporaneo());
    if (const auto *errore = std::get_if<ErrorePagina>(&trovata)) {
        PaginaInErrore(errore->motivo);
        return;
    }
    const auto &pagina = std::get<PaginaTrovata>(trovata);
    // Both are stored before the load starts because DocumentoCompletato needs them: an extracted
    // page is a temporary file that it removes whether the load succeeds or fails.
    percorsoPagina_ = pagina.percorso;
    paginaEstratta_ = pagina.estratta;
    pagina_->Carica(percorsoPagina_);
}

void fvExplorerBar::DocumentoCompletato(bool ok, const ElementiPagina &elementi)
{
    if (!ok) {
        if (paginaEstratta_)
            RimuoviPaginaEstratta(percorsoPagina_);
        // A failed load is reported only while no configuration has been read; after that the
        // control keeps working with the one it has.
        if (!PaginaLetta())
            PaginaInErrore(QStringLiteral("La pagina del menu \"%1\" non può essere caricata.")
                               .arg(NomePaginaMenu(QStringLiteral("frm") + nomePagina_)));
        return;
    }
    if (paginaEstratta_)
        RimuoviPaginaEstratta(percorsoPagina_);
    // A menu command is already taking the user elsewhere, so a page that completes now is
    // ignored.
    if (!cEsegueMenu_.isEmpty())
        return;
    larghezzaCorpo_ = elementi.larghezzaCorpo;
    // Renewed at each completed load, since the list reads its columns and statement texts from
    // here, while the configuration below is read only once.
    elementi_ = elementi;
    AdattaLarghezzaPagina(larghezzaCorpo_);
    if (!PaginaLetta() && !paginaInErrore_)
        LeggiConfigurazionePagina(elementi);
}

void fvExplorerBar::AdattaLarghezzaPagina(int larghezzaCorpo)
{
    if (percorsoPagina_.isEmpty())
        return;
    // Body widths of 235 put the view at -2, and 218 or 219 at -10. Any other width leaves the
    // view and the stored offset alone; the vertical position is never changed.
    if (larghezzaCorpo == 235)
        sinistraPagina_ = -2;
    else if (larghezzaCorpo == 218 || larghezzaCorpo == 219)
        sinistraPagina_ = -10;
    else
        return;
    if (QWidget *vista = pagina_->Vista())
        vista->move(sinistraPagina_, vista->y());
}

// Frames are found by object name: "corInput" with index 2 looks for "corInput2". The result is
// null without a form or without such a frame.
QGroupBox *fvExplorerBar::Cornice(const QString &tipo, int indice) const
{
    if (!objForm_)
        return nullptr;
    return objForm_->findChild<QGroupBox *>(tipo + QString::number(indice));
}

QString fvExplorerBar::TopicGuida() const
{
    return nomePagina_ + QStringLiteral(".HTM");
}

void fvExplorerBar::LeggiConfigurazionePagina(const ElementiPagina &elementi)
{
    HTMLHelp &guida = ProgramHelp();
    guida.setHHShowOnTop(false);
    guida.setHHTopicURL(TopicGuida());
    guida.setHHShowOnTop(true);

    // Everything is checked before anything is applied: a faulty page is
    // reported once and leaves the host as it was.
    auto letta = LeggiConfigurazione(elementi);
    if (const auto *errore = std::get_if<ErrorePagina>(&letta)) {
        PaginaInErrore(errore->motivo);
        return;
    }
    ConfigurazionePagina c = std::get<ConfigurazionePagina>(std::move(letta));
    if (const auto errore = SostituisciSegnapostiElenco(c, colVariabiliGlobali())) {
        PaginaInErrore(errore->motivo);
        return;
    }
    // Each input card needs its frame, from corInput0 up to one less than the count. The message
    // counts from 1, so a missing corInput0 is reported as card 1.
    for (int i = 0; i < c.nSchedeInput; ++i)
        if (!Cornice(QStringLiteral("corInput"), i)) {
            PaginaInErrore(QStringLiteral("Nella finestra manca la scheda %1 richiesta dalla pagina del menu.").arg(i + 1));
            return;
        }

    // From here on the page is accepted and its settings are applied.
    configurazione_ = c;
    nSchedeInput_ = c.nSchedeInput;
    if (nSchedeInput_ > 0) {
        cmdButton_[0]->setProperty(kTag, c.comandoSchedeInput);
        for (int i = 0; i < nSchedeInput_; ++i)
            SenzaBordo(Cornice(QStringLiteral("corInput"), i), c.titoliSchedeInput.value(i));
        // The button bar is created at most once, and only when there are input cards and buttons
        // to show. The form is its parent and so deletes it.
        if (c.TotalePulsanti() > 0 && objForm_ && !cmdGrid_) {
            auto *barra = new FVInternalButton(objForm_);
            barra->setObjectName(QStringLiteral("cmdGridButton"));
            barra->hide();
            cmdGrid_ = barra;
            pulsantiGriglia_ = {barra->Pulsante(0), barra->Pulsante(1), barra->Pulsante(2)};
            connect(barra, &FVInternalButton::Click, this, &fvExplorerBar::cmdGrid_Click);
        }
    }
    nSchedeStampa_ = c.nSchedeStampa;
    // Unlike the input cards, a print card without a frame is simply skipped.
    for (int i = 0; i < nSchedeStampa_; ++i)
        if (QGroupBox *cornice = Cornice(QStringLiteral("corStampa"), i))
            SenzaBordo(cornice, c.titoliSchedeStampa.value(i));
    idHelp_ = c.idHelp;
    if (!c.macro.isEmpty() || !c.variabili.isEmpty())
        RisolviMacro();

    // The host's handlers may close the host; from then on nothing more starts.
    QPointer<fvExplorerBar> io(this);
    QString cDatabase;
    int nInput = 0;
    // The host fills in the database name and the number of input fields through these two
    // arguments.
    eventi_->InizializzaForm(cDatabase, nInput);
    if (!io || scaricato_)
        return;
    cDatabase_ = cDatabase;
    // Keeps the host's number within range: 300 becomes 255 and -1 becomes 0.
    const int nDati = std::clamp(nInput, 0, 255);
    for (int i = 0; i < nDati; ++i)
        aDatiInput_ << NuovoCampo();
    // The fields are created before this call so that the host's handler finds them in the array.
    eventi_->InizializzaInput(aDatiInput_);
    if (!io || scaricato_)
        return;
    if (objForm_)
        objForm_->setEnabled(true);

    if (c.Elenco()) {
        // The first search key is the starting order, and it must be set before PreparaElenco
        // builds the statement from it. Without a database name the list is not prepared, but
        // AvviaElenco still runs.
        cOrdine_ = c.chiaviRicerca.value(0);
        if (!cDatabase_.isEmpty())
            PreparaElenco();
        if (!io || scaricato_)
            return;
        AvviaElenco();
    } else {
        // Without a list no record is awaited: a waiting ModificaScheda ends.
        if (nIDRichiesto_ == -1)
            nIDRichiesto_ = 0;
        ApriScheda(0);
    }
    if (io)
        FineAttesa();
}

// The flag keeps a later load from reading a configuration. The wait cursor is removed and the
// form enabled before the message appears, so the user is not left with a blocked window; the
// signal goes out once the message is closed.
void fvExplorerBar::PaginaInErrore(const QString &messaggio)
{
    paginaInErrore_ = true;
    FineAttesa();
    if (objForm_)
        objForm_->setEnabled(true);
    fv::MsgBox(messaggio, fv::vbExclamation);
    emit PaginaNonDisponibile(messaggio);
}

void fvExplorerBar::FineAttesa()
{
    // restoreOverrideCursor takes one entry off the application's stack, so a second call without
    // this test could remove a cursor set by someone else.
    if (!attesaInCorso_)
        return;
    attesaInCorso_ = false;
    QApplication::restoreOverrideCursor();
}

// ---- Page commands --------------------------------------------------------

void fvExplorerBar::TitoloCambiato(const QString &titolo)
{
    // The same title arriving again while its command is still running is dropped;
    // EseguiComandoPagina clears the stored title at the end, so the command can then be given
    // again.
    if (titolo.isEmpty() || titolo == cUltimoTitolo_)
        return;
    // The search title is not remembered, so searches may follow one another without being taken
    // for repeats.
    if (titolo != TitoloRicerca)
        cUltimoTitolo_ = titolo;
    EseguiComandoPagina(titolo);
}

void fvExplorerBar::EseguiComandoPagina(const QString &titolo)
{
    QPointer<fvExplorerBar> io(this);
    AdattaLarghezzaPagina(larghezzaCorpo_);
    std::optional<ComandoPagina> comando;
    // Titles count only once the page has been read and while the host is loaded; otherwise the
    // stored title is just cleared.
    if (PaginaLetta() && !scaricato_) {
        if (visualizza_ == VistaStampa)
            MostraSchedaStampa(2);
        comando = AnalizzaTitolo(titolo);
    }
    if (comando) {
        bool annulla = false;
        // The host sees the command first and can stop it through `annulla`, in which case no
        // macros are sent either.
        eventi_->MenuComando(comando->nTipo, comando->cComando, comando->nScheda, annulla);
        if (!io)
            return;
        bool macro = !annulla;
        if (!annulla) {
            switch (comando->nTipo) {
            case ComandoMenu:
                // An open card must be saved before leaving. If that fails the pending menu is
                // cleared, the control stays, and the macros are sent as usual.
                cEsegueMenu_ = comando->cComando;
                if (visualizza_ == VistaScheda && !SalvaScheda(2, false))
                    cEsegueMenu_.clear();
                if (!cEsegueMenu_.isEmpty()) {
                    ScaricaHost();
                    // The page is being left, so there is nothing to update on it.
                    macro = false;
                }
                break;
            case ComandoGuida: {
                HTMLHelp &guida = ProgramHelp();
                guida.setHHShowOnTop(false);
                guida.setHHTopicURL(comando->cComando);
                guida.setHHShowOnTop(true);
                guida.HHDisplayTopicURL(0);
                guida.setHHShowOnTop(false);
                // The window's own topic is put back after the requested one has been shown, so
                // that later help opens on this page again.
                guida.setHHTopicURL(TopicGuida());
                guida.setHHShowOnTop(true);
                break;
            }
            case ComandoControllo:
                // False ends the whole command without macros. The control may be gone by then,
                // hence the test before the title is cleared.
                if (!EseguiComandoControllo(comando->cComando, comando->nScheda)) {
                    if (io)
                        cUltimoTitolo_.clear();
                    return;
                }
                break;
            case ComandoWeb:
                // Addresses that IndirizzoApribile does not accept open nothing. The installed
                // service takes precedence over the desktop's handler.
                if (const auto url = IndirizzoApribile(comando->cComando, cPercorsoProgramma_)) {
                    const QString indirizzo = url->isLocalFile() ? url->toLocalFile() : url->toString();
                    if (serviziComandi().ApriDocumento)
                        serviziComandi().ApriDocumento(indirizzo);
                    else
                        QDesktopServices::openUrl(*url);
                }
                break;
            default:
                macro = false; // a kind the host made up: nothing to carry out
                break;
            }
        }
        if (!io)
            return;
        // Sent after the command so that the page reflects the view and card it led to.
        if (macro && !scaricato_)
            RisolviMacro();
    }
    cUltimoTitolo_.clear();
}

// Returns false only when saving before a print fails or the control is destroyed while the focus
// moves. Unknown commands and card numbers out of range do nothing and still return true.
bool fvExplorerBar::EseguiComandoControllo(const QString &cComando, int nScheda)
{
    if (cComando == u"Seleziona") {
        PremiPulsante(0);
    } else if (cComando == u"Scheda") {
        // The page counts cards from 1 and the control from 0: card 2 shows index 1.
        if (nScheda >= 1 && nScheda <= nSchedeInput_)
            MostraSchedaInput(nScheda - 1, QString());
    } else if (cComando == u"Modifica") {
        // With a list this command does nothing; the card to edit is then opened through the list.
        if (!configurazione_.Elenco())
            ApriScheda(0);
    } else if (cComando == u"Aggiungi") {
        NuovaScheda();
    } else if (cComando == u"Precedente") {
        RecordPrecedente();
    } else if (cComando == u"Successivo") {
        RecordSuccessivo();
    } else if (cComando == u"Elimina") {
        EliminaRecord();
    } else if (cComando == u"Stampa") {
        // A modified card is stored first, without a question; when that
        // fails nothing is printed and no macros are sent.
        if (visualizza_ == VistaScheda && !SalvaScheda(0, true))
            return false;
        // A number below 1 only stores the card and prints nothing.
        if (nScheda >= 1) {
            schedaStampa_ = nScheda - 1;
            MostraSchedaStampa(0);
        }
    } else if (cComando == u"Ordine") {
        // While this flag is set RisolviMacro sends nothing, so the page is left alone during a
        // search; "RicercaBlur" clears it.
        lRicercaAttiva_ = true;
        ChiudiSezione(QStringLiteral("Dettagli"));
        QPointer<fvExplorerBar> io(this);
        eventi_->CampoRicercaFocus();
        if (io)
            OrdinaElenco(nScheda);
    } else if (cComando == u"Ricerca") {
        RicercaElenco();
    } else if (cComando == u"Filtro") {
        FiltroElenco();
    } else if (cComando == u"AggiungiScheda") {
        OperazioneSchedaInterna(0);
    } else if (cComando == u"ModificaScheda") {
        OperazioneSchedaInterna(1);
    } else if (cComando == u"EliminaScheda") {
        OperazioneSchedaInterna(2);
    } else if (cComando == u"RicercaFocus") {
        ChiudiSezione(QStringLiteral("Dettagli"));
        lRicercaAttiva_ = true;
        // A search begins from the first record of the list.
        if (ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr)
            rs->Primo();
        QPointer<fvExplorerBar> io(this);
        // The grid takes the focus first and the search box last, so that typing ends up in the
        // box.
        FuocoGriglia();
        if (!io)
            return false;
        pagina_->DaiFuoco(QStringLiteral("txtRicerca"));
        eventi_->CampoRicercaFocus();
    } else if (cComando == u"RicercaBlur") {
        // Undoes what "RicercaFocus" set up: the details section opens again and macros may flow.
        ApriSezione(QStringLiteral("Dettagli"));
        lRicercaAttiva_ = false;
        eventi_->CampoRicercaLostFocus();
    }
    return true;
}

// Does nothing until a page has been found. cUltimoTitolo_ still holds the title of the running
// command here, and this is how an ordering or search is recognised and the focus left where it
// is.
void fvExplorerBar::InviaAllaPagina(const QString &cMessaggio)
{
    if (percorsoPagina_.isEmpty())
        return;
    pagina_->InviaMessaggio(cMessaggio);
    AdattaLarghezzaPagina(larghezzaCorpo_);
    // In the list the keys go back to the grid, unless the user is searching.
    if (visualizza_ == VistaElenco && objGrid_ && !cUltimoTitolo_.startsWith(QStringLiteral("#CMD:Ordine")) &&
        !cUltimoTitolo_.startsWith(QStringLiteral("#CMD:Ricerca")))
        objGrid_->setFocus();
}

StatoVista fvExplorerBar::Stato() const
{
    return {visualizza_, schedaInput_, schedaStampa_};
}

void fvExplorerBar::RisolviMacro()
{
    if (lRicercaAttiva_)
        return;
    // The messages are worked out from the current view and card and the global variables, so this
    // must be called again whenever one of them changes.
    for (const QString &m : MessaggiMacro(configurazione_.macro, configurazione_.variabili, Stato(),
                                          colVariabiliGlobali()))
        InviaAllaPagina(m);
}

void fvExplorerBar::ApriSezione(const QString &cSezione)
{
    pagina_->ApriSezione(cSezione, true);
}

void fvExplorerBar::ChiudiSezione(const QString &cSezione)
{
    pagina_->ApriSezione(cSezione, false);
}

} // namespace dicor
