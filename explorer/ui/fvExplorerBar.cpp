/*
 * Builds the bar's parts inside a host window, places them, and turns clicks, keys and window
 * events into record and card operations. Events arrive in eventFilter, installed on both the host
 * and the application; keys go on to GestisciTasto. The command buttons and several keys share
 * PremiPulsante, which picks its action from the view in visualizza_ and from whether a sub-card
 * is open. Showing the host runs CaricamentoHost and an accepted close runs ScaricamentoHost, each
 * taking effect once thanks to caricato_ and scaricato_. Host handlers may destroy the bar, so
 * PremiPulsante checks a QPointer to it before going on.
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

namespace {

// The static lives inside the function, so it is built on first use and can be set before the
// first bar exists. It starts empty, which makes the constructor fall back to PaginaMenuWeb.
fvExplorerBar::FabbricaPagina &Fabbrica()
{
    static fvExplorerBar::FabbricaPagina fabbrica;
    return fabbrica;
}

// Runs a main-window command once `host` has really gone: a modal host
// leaves its own message loop first, and the command never runs inside it.
void EseguiQuandoChiuso(QPointer<QWidget> host, ComandoMenuPrincipale comando, bool adesso)
{
    // The first call comes with `adesso` false from inside the host's close event, so it always
    // goes through the event loop once. After that it looks again every 20 ms while the host is
    // visible or is the active modal widget. A host already destroyed leaves the QPointer null and
    // counts as gone.
    if (!adesso || (host && (host->isVisible() || QApplication::activeModalWidget() == host))) {
        QTimer::singleShot(adesso ? 20 : 0, qApp, [host, comando] { EseguiQuandoChiuso(host, comando, true); });
        return;
    }
    EseguiComando(comando.chiave, comando.numero);
}

} // namespace

void fvExplorerBar::ImpostaFabbricaPagina(FabbricaPagina fabbrica)
{
    Fabbrica() = std::move(fabbrica);
}

fvExplorerBar::fvExplorerBar(QWidget *host, EventiExplorerBar *eventi)
    : QWidget(host), objForm_(host), eventi_(eventi ? eventi : dynamic_cast<EventiExplorerBar *>(host))
{
    // One default handler object shared by the bars that have none of their own: eventi_ is then
    // never null and its callers need no test.
    static EventiExplorerBar nessuno;
    if (!eventi_)
        eventi_ = &nessuno;
    cPercorsoProgramma_ = fv::places::programDir();

    // The bar itself is not filled: only its help area paints white.
    QPalette bianco = palette();
    bianco.setColor(QPalette::Window, Qt::white);
    setPalette(bianco);

    picHelp_ = new QWidget(this);
    picHelp_->setObjectName(QStringLiteral("picHelp"));
    Sfondo(picHelp_, Qt::white);
    // The view's parent is the pane, while the page object belongs to the bar. Vista() may answer
    // nullptr when the engine could not be loaded, hence the test wherever the view is used.
    pagina_ = Fabbrica() ? Fabbrica()(picHelp_, this) : new PaginaMenuWeb(picHelp_, this);
    if (QWidget *vista = pagina_->Vista())
        vista->setObjectName(QStringLiteral("barHelp"));

    barTitle_ = new QLabel(this);
    barTitle_->setObjectName(QStringLiteral("barTitle"));
    barTitle_->setTextFormat(Qt::PlainText);
    barTitle_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    barTitle_->setWordWrap(true);
    QFont fontTitolo(QStringLiteral("Verdana"));
    fontTitolo.setPointSizeF(9.75);
    fontTitolo.setBold(true);
    barTitle_->setFont(fontTitolo);
    barTitle_->setAutoFillBackground(true);
    QPalette intestazione = barTitle_->palette();
    intestazione.setColor(QPalette::Window, QColor(0xEF, 0xEB, 0xDE));
    intestazione.setColor(QPalette::WindowText, Qt::black);
    barTitle_->setPalette(intestazione);

    etcTitolo_ = new QLabel(this);
    etcTitolo_->setObjectName(QStringLiteral("etcTitolo"));
    etcTitolo_->setTextFormat(Qt::PlainText);
    etcTitolo_->setAlignment(Qt::AlignCenter);
    QFont fontScheda(QStringLiteral("Arial"));
    fontScheda.setPointSizeF(15.75);
    fontScheda.setBold(true);
    etcTitolo_->setFont(fontScheda);
    QPalette scheda = etcTitolo_->palette();
    scheda.setColor(QPalette::WindowText, QColor(0x73, 0x96, 0xDE));
    etcTitolo_->setPalette(scheda);

    const char *didascalie[] = {"&OK", "&Chiudi", "&Guida"};
    for (int i = 0; i < 3; ++i) {
        cmdButton_[i] = new QPushButton(QString::fromUtf8(didascalie[i]), this);
        cmdButton_[i]->setObjectName(QStringLiteral("cmdButton%1").arg(i));
        // In a QDialog a push button is auto-default and would answer Enter by itself; Enter is
        // left to GestisciTasto, which presses OK in the list view only.
        cmdButton_[i]->setAutoDefault(false);
        connect(cmdButton_[i], &QPushButton::clicked, this, [this, i] { PremiPulsante(i); });
    }
    cmdButton_[0]->setProperty(kTag, QStringLiteral("&Seleziona"));
    cmdButton_[0]->hide();
    FVControls::SenzaConvalida(cmdButton_[1]);
    FVControls::SenzaConvalida(cmdButton_[2]);
    cmdRicerca_ = new QPushButton(QStringLiteral("?"), this);
    cmdRicerca_->setObjectName(QStringLiteral("cmdRicerca"));
    cmdRicerca_->hide();
    FVControls::SenzaConvalida(cmdRicerca_);
    lineButton_ = new QFrame(this);
    lineButton_->setObjectName(QStringLiteral("lineButton"));
    lineButton_->setFrameShape(QFrame::HLine);
    lineButton_->setFrameShadow(QFrame::Sunken);

    // Moving the focus into the control does not check the host's field being left.
    FVControls::SenzaConvalida(this);
    FVControls::SenzaConvalida(picHelp_);
    if (QWidget *vista = pagina_->Vista())
        FVControls::SenzaConvalida(vista);

    // Connected before CaricaPagina below, so that no result or title of the loading page is
    // missed.
    connect(pagina_, &PaginaMenu::DocumentoCompletato, this, &fvExplorerBar::DocumentoCompletato);
    connect(pagina_, &PaginaMenu::TitoloAssegnato, this, &fvExplorerBar::TitoloCambiato);

    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    // The host's keys reach the control before the host's controls.
    qApp->installEventFilter(this);
    DisponiControlli();
    CaricaPagina();
    // A host already on screen had its Show event before the filter was installed, so the loading
    // step is run by hand.
    if (host && host->isVisible())
        CaricamentoHost();
}

fvExplorerBar::~fvExplorerBar()
{
    // The page goes first, while the bar is whole: an answer its script
    // still owes comes, if at all, while the page is destroyed, and reaches
    // nothing of the bar.
    if (pagina_) {
        pagina_->disconnect(this);
        delete pagina_;
        pagina_ = nullptr;
    }
    FineAttesa();
    if (cursore_)
        cursore_->Osserva({});
    // The grid is left alone when it shows some other model; only the bar's own one is taken away
    // before it is deleted.
    if (objGrid_ && modello_ && objGrid_->model() == modello_)
        objGrid_->setModel(nullptr);
    delete modello_;
    // A host destroyed without being closed must not leave the window
    // before it disabled.
    if (caricato_ && !scaricato_ && finestraPrecedente_)
        finestraPrecedente_->setEnabled(true);
}

// ---- Properties -----------------------------------------------------------

void fvExplorerBar::SchedaInput(int n)
{
    // PaginaLetta is needed besides the range check: until the page is read nSchedeInput_ holds
    // 255, and an index such as 7 would pass as a valid card.
    if (visualizza_ == VistaScheda && PaginaLetta() && nSchedeInput_ > 0 && n >= 0 && n < nSchedeInput_)
        MostraSchedaInput(n, QString());
}

void fvExplorerBar::Visualizza(int32_t v)
{
    if (v == visualizza_)
        return;
    // Stored before the view is shown, so the code called below already sees the new view. The
    // card view reopens the card last in use, or card 0 when schedaInput_ is still 255; a value
    // other than the three views is just stored.
    visualizza_ = v;
    if (v == VistaScheda)
        MostraSchedaInput(schedaInput_ == Nessuna ? 0 : schedaInput_, QString());
    else if (v == VistaElenco)
        MostraElenco(QString());
    else if (v == VistaStampa)
        MostraSchedaStampa(0);
}

void fvExplorerBar::SchedaStampa(int n)
{
    if (visualizza_ == VistaStampa && n >= 0 && n < nSchedeStampa_) {
        schedaStampa_ = n;
        MostraSchedaStampa(0);
    }
}

int32_t fvExplorerBar::IDRecord() const
{
    // The test is on the card index, not on the view: as long as a card is set the answer is
    // idRecord_, even with the print view in front.
    if (schedaInput_ != Nessuna)
        return idRecord_;
    return IDRigaElenco();
}

bool fvExplorerBar::Enabled() const
{
    // WA_ForceDisabled is set only by disabling the pane itself. isEnabled() would also be false
    // while the whole host is disabled, as during the wait for the page.
    return !picHelp_->testAttribute(Qt::WA_ForceDisabled);
}

void fvExplorerBar::Enabled(bool v)
{
    picHelp_->setEnabled(v);
    cmdButton_[0]->setEnabled(v);
    cmdButton_[1]->setEnabled(v);
    if (objForm_) {
        if (v)
            objForm_->unsetCursor();
        else
            objForm_->setCursor(Qt::ForbiddenCursor);
    }
}

void fvExplorerBar::MostraTitoliScheda(bool v)
{
    mostraTitoliScheda_ = v;
    etcTitolo_->setVisible(v);
    DisponiControlli();
}

FVControls *fvExplorerBar::NuovoCampo()
{
    // An unbound field owned by the control: given the control as a widget,
    // FVControls would bind itself to it and be owned by no one.
    return new FVControls(static_cast<QObject *>(this));
}

FVControls *fvExplorerBar::aDati(int nDato)
{
    if (nDato < 0 || nDato >= aDatiInput_.size())
        return nullptr;
    if (!aDatiInput_[nDato])
        aDatiInput_[nDato] = NuovoCampo();
    return aDatiInput_[nDato];
}

void fvExplorerBar::Intestazione(const QString &cIntestazione)
{
    // At 96 dpi 3400 twips are 227 pixels, so a bar 800 pixels wide leaves 573. A shorter text
    // gets a leading line break, and DisponiControlli raises the strip to make room for it; a
    // longer one is left to wrap. A resize alone does not repeat this choice.
    const int larghezza = std::max(0, width() - Px(3400, true));
    intestazioneRialzata_ = QFontMetrics(barTitle_->font()).horizontalAdvance(cIntestazione) < larghezza;
    barTitle_->setText(intestazioneRialzata_ ? QStringLiteral("\n") + cIntestazione + QStringLiteral("  ")
                                             : cIntestazione);
    DisponiControlli();
}

// ---- Command buttons ------------------------------------------------------

void fvExplorerBar::PremiPulsante(int indice)
{
    // Set while OK is saving a card. The handlers reached from there may run an event loop, and a
    // press of any button arriving meanwhile is dropped.
    if (lInEsecuzione_)
        return;
    // Handlers called below may close the host and destroy the bar with it; after such a call no
    // member may be touched until `io` has been tested.
    QPointer<fvExplorerBar> io(this);
    switch (indice) {
    case 2:
        ProgramHelp().HHDisplayTopicURL(reinterpret_cast<HelpWindowHandle>(objForm_.data()));
        return;
    case 0:
        if (visualizza_ == VistaScheda && nOperazioneInterna_ != 0) {
            // Card, operation and answer are locals, so the handler's results are not written into
            // a bar it has destroyed. Only the card index is taken back; a cancelled confirmation
            // leaves the sub-card open.
            int scheda = schedaInput_;
            int32_t operazione = nOperazioneInterna_;
            bool annulla = false;
            eventi_->SchedaInternaConferma(aDatiInput_, scheda, operazione, annulla);
            if (!io)
                return;
            schedaInput_ = scheda;
            if (!annulla)
                MostraSchedaInterna(0);
        } else if (visualizza_ == VistaScheda) {
            lInEsecuzione_ = true;
            Enabled(false);
            // Must follow Enabled(false), which sets the forbidden pointer on the same widget.
            if (objForm_)
                objForm_->setCursor(Qt::WaitCursor);
            const bool salvata = SalvaScheda(0, false);
            if (!io)
                return;
            if (salvata) {
                // After a successful save the first matching case wins: a look-up hides, a new
                // record is followed by another, a host with a list returns to it, and otherwise
                // the host closes unless ContinuaSuConferma is set. For example, an existing
                // record opened with nIDRichiesto_ 12 skips the list case and closes the host.
                if (lModoRicerca_) {
                    ScaricaHost();
                } else if (lNuovaScheda_ && !DisabilitaAutoIns) {
                    // The next new record starts outside the card, so that
                    // leaving the card asks nothing; refused, the card
                    // that was just stored is shown again.
                    const int scheda = schedaInput_;
                    visualizza_ = VistaElenco;
                    if (!NuovaScheda() && io && visualizza_ == VistaElenco)
                        MostraSchedaInput(scheda, QString());
                }
                else if (configurazione_.Elenco() && nIDRichiesto_ == 0) {
                    lNuovaScheda_ = false;
                    MostraElenco(QString());
                } else if (!ContinuaSuConferma)
                    ScaricaHost();
            }
            if (!io)
                return;
            // Also reached after a refused save, so that the user can correct the card and press
            // OK again.
            Enabled(true);
            if (objForm_)
                objForm_->unsetCursor();
            lInEsecuzione_ = false;
        } else if (visualizza_ == VistaElenco && (nSchedeInput_ == 0 || lModoRicerca_)) {
            // Here OK chooses the current row instead of opening it, because the page has no input
            // cards or the host serves as a look-up.
            if (!VerificaSelezione(2) || !io)
                return;
            bool lCancelUnload = false;
            eventi_->ElencoSeleziona(lCancelUnload, cEsegueMenu_);
            if (!io)
                return;
            if (lCancelUnload) {
                // A refused choice also drops the menu command, which would otherwise run when the
                // host closes later.
                cEsegueMenu_.clear();
            } else {
                // Read before the host closes, since closing takes the model away from the grid.
                idRecord_ = IDRigaElenco();
                ScaricaHost();
            }
        } else if (visualizza_ == VistaElenco) {
            ApriScheda(0);
        } else if (visualizza_ == VistaStampa) {
            bool annulla = false;
            DatiValidate(annulla, Nessuna, false);
            if (annulla || !io)
                return;
            StampaScheda();
            if (io && visualizza_ == VistaStampa)
                MostraSchedaStampa(2);
        }
        return;
    case 1:
        // Chiudi leaves the innermost thing first: an open sub-card, then the card, then the print
        // card, and finally the host.
        if (visualizza_ == VistaScheda && nOperazioneInterna_ != 0) {
            MostraSchedaInterna(0);
        } else if (visualizza_ == VistaScheda) {
            // Mode 2 asks the user; a refused field or Cancel keeps the card open.
            if (!SalvaScheda(2, false) || !io)
                return;
            if (configurazione_.Elenco() && nIDRichiesto_ == 0)
                MostraElenco(QString());
            else
                ScaricaHost();
        } else if (visualizza_ == VistaStampa) {
            MostraSchedaStampa(2);
            // Closing the print card may lead back to an input card, whose frame has to be shown
            // again.
            if (visualizza_ == VistaScheda)
                if (QGroupBox *cornice = Cornice(QStringLiteral("corInput"), schedaInput_))
                    cornice->show();
        } else {
            // The list, or no view at all (a page that could not be read):
            // the host closes.
            idRecord_ = 0;
            ScaricaHost();
        }
        return;
    default:
        return;
    }
}

// ---- Host life cycle ------------------------------------------------------

void fvExplorerBar::ScaricaHost()
{
    if (!objForm_)
        return;
    // A look-up host is only hidden: a real close would reach ScaricamentoHost, which deletes the
    // field wrappers and detaches the list.
    if (lModoRicerca_) {
        objForm_->hide();
        return;
    }
    // A close from code sends an event that is not spontaneous, so RichiestaChiusura lets it pass
    // without asking again about a card already dealt with.
    objForm_->close();
}

void fvExplorerBar::CaricamentoHost()
{
    // Called from the constructor and on each Show event; without this test a second run could
    // disable another window and push a second wait pointer.
    if (caricato_ || !objForm_)
        return;
    caricato_ = true;
    QWidget *attiva = QApplication::activeWindow();
    // A host opened by a command of a host just closed may find no window
    // active yet (or the closed one still named): the window it belongs to
    // is the one it is shown over.
    if (!attiva || !attiva->isVisible() || attiva == objForm_ || attiva == objForm_->window())
        attiva = objForm_->parentWidget() ? objForm_->parentWidget()->window() : nullptr;
    if (attiva && attiva != objForm_ && attiva != objForm_->window() && attiva->isVisible()) {
        finestraPrecedente_ = attiva;
        attiva->setEnabled(false);
    }
    // A page already read, or already failed, needs no wait. The override pointer is stacked by Qt
    // and must be taken off once for each push; attesaInCorso_ records that one is owed.
    if (!PaginaLetta() && !paginaInErrore_) {
        objForm_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        attesaInCorso_ = true;
    }
}

bool fvExplorerBar::RichiestaChiusura(bool daUtente)
{
    // Answering false makes eventFilter ignore the close event, so the look-up disappears but
    // stays alive.
    if (lModoRicerca_) {
        if (objForm_)
            objForm_->hide();
        return false;
    }
    // OK is disabled on its own by Enabled(false), as during a save; the user cannot close the
    // host in that state, while program code still can.
    if (daUtente && cmdButton_[0]->testAttribute(Qt::WA_ForceDisabled))
        return false;
    if (!daUtente || visualizza_ != VistaScheda)
        return true;
    return SalvaScheda(2, false);
}

void fvExplorerBar::ScaricamentoHost()
{
    if (scaricato_)
        return;
    scaricato_ = true;
    // The close has been accepted by now, and the host widget still exists because its close event
    // is being handled.
    nIDRichiesto_ = 0;
    FineAttesa();
    if (objGrid_ && modello_ && objGrid_->model() == modello_)
        objGrid_->setModel(nullptr);
    for (FVControls *campo : std::as_const(aDatiInput_)) {
        // Empty slots are normal, since aDati creates a wrapper only when it is asked for.
        if (!campo)
            continue;
        campo->SePienoAzzera();
        campo->SeVuotoAzzera();
        delete campo;
    }
    aDatiInput_.clear();
    // The window shown before the host is enabled again first, so that a
    // command asked by the page finds the program as it was.
    if (finestraPrecedente_)
        finestraPrecedente_->setEnabled(true);
    if (!cEsegueMenu_.isEmpty())
        EseguiQuandoChiuso(objForm_, SeparaComandoMenu(cEsegueMenu_), false);
}

// ---- Events ---------------------------------------------------------------

bool fvExplorerBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == objForm_) {
        switch (event->type()) {
        case QEvent::Show:
            CaricamentoHost();
            break;
        case QEvent::Resize:
            setGeometry(objForm_->rect());
            break;
        case QEvent::Close: {
            auto *chiusura = static_cast<QCloseEvent *>(event);
            // The bar filters both the application and the host, so an accepted close passes here
            // twice: the first pass unloads the host and the second stops at this test. A refused
            // close returns true and goes no further.
            if (scaricato_)
                break;
            if (!RichiestaChiusura(chiusura->spontaneous())) {
                chiusura->ignore();
                return true;
            }
            ScaricamentoHost();
            break;
        }
        default:
            break;
        }
        return false;
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && objForm_ && !scaricato_) {
        // A key event is also seen on its way to objects that are not widgets; the cast gives
        // nullptr for those and they are let through.
        auto *w = qobject_cast<QWidget *>(watched);
        // Keys typed into the menu page belong to the page.
        if (w && (w == picHelp_ || picHelp_->isAncestorOf(w)))
            return false;
        // A key that the focused widget ignores is offered to its parents, and each of them passes
        // this filter too. hasFocus limits the handling to the first delivery.
        if (w && w->isWindow() == false && w->window() == objForm_->window() && w->hasFocus())
            return GestisciTasto(static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyRelease);
        // With no focus widget the key is delivered to the window itself; this serves a host
        // placed inside a larger window.
        if (w && w == objForm_->window() && w->isActiveWindow() && !QApplication::focusWidget())
            return GestisciTasto(static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyRelease);
    }
    return QWidget::eventFilter(watched, event);
}

bool fvExplorerBar::GestisciTasto(QKeyEvent *e, bool rilascio)
{
    // A key held down produces repeated releases; only the final one counts, so holding PageDown
    // moves one card and not many.
    if (e->isAutoRepeat() && rilascio)
        return false;
    const int tasto = e->key();
    if (!rilascio) {
        if (tasto == Qt::Key_Escape) {
            // The flag spares a single Esc: it is cleared here and the key goes on to the focused
            // widget.
            if (DisabilitaTastoESC) {
                DisabilitaTastoESC = false;
                return false;
            }
            // With a sub-card open Esc works even while the pane is disabled, and Chiudi then
            // closes the sub-card rather than the card.
            if (Enabled() || nOperazioneInterna_ != 0) {
                PremiPulsante(1);
                return true;
            }
            return false;
        }
        if ((tasto == Qt::Key_Return || tasto == Qt::Key_Enter) && visualizza_ == VistaElenco) {
            PremiPulsante(0);
            return true;
        }
        // The keys handled on release are not passed on when pressed either.
        if ((tasto == Qt::Key_Home || tasto == Qt::Key_End) && GrigliaConFuoco())
            return true;
        // True keeps the press from the focused widget; the action follows on release. The page
        // keys are held back only under the conditions in which the release handler acts, so
        // elsewhere they keep their usual effect. Insert is not held back at all.
        return tasto == Qt::Key_F10 || tasto == Qt::Key_F8 ||
               ((tasto == Qt::Key_PageUp || tasto == Qt::Key_PageDown) && Enabled() && visualizza_ == VistaScheda &&
                nOperazioneInterna_ == 0);
    }
    switch (tasto) {
    case Qt::Key_Home:
    case Qt::Key_End:
        // On the list grid they move to the first or last record.
        if (GrigliaConFuoco())
            if (ElencoRecord *rs = RecordsetElenco()) {
                if (tasto == Qt::Key_Home)
                    rs->Primo();
                else
                    rs->Ultimo();
                return true;
            }
        return false;
    case Qt::Key_Insert:
        // Adding from the keyboard, when the page offers adding.
        if (visualizza_ == VistaElenco && nSchedeInput_ > 0 && elementi_.Contiene(QStringLiteral("mnuAggiungi"))) {
            pagina_->ImpostaTitolo(QStringLiteral("Aggiungi"));
            NuovaScheda();
            return true;
        }
        // Not on the card's grid itself: there the key is the grid's own (the
        // bar hands its Aggiungi to the grid as this very key).
        if (visualizza_ == VistaScheda && cmdGrid_ && cmdGrid_->isVisible() && pulsantiGriglia_[0] &&
            pulsantiGriglia_[0]->isVisible() && pulsantiGriglia_[0]->isEnabled() &&
            !(QApplication::focusWidget() &&
              QApplication::focusWidget()->objectName().startsWith(QStringLiteral("grdInput")))) {
            cmdGrid_Click(0);
            return true;
        }
        return false;
    case Qt::Key_F10:
        // The key is consumed even when OK cannot be pressed now.
        if (visualizza_ == VistaScheda && cmdButton_[0]->isEnabled() && (nOperazioneInterna_ != 0 || Enabled()))
            PremiPulsante(0);
        return true;
    case Qt::Key_F8:
        // The command goes through the page's title and comes back by TitoloAssegnato, the same
        // path as a click on the menu item. In the print view F8 prints directly through OK.
        if (visualizza_ == VistaScheda || visualizza_ == VistaElenco)
            pagina_->ImpostaTitolo(QStringLiteral("#CMD:Stampa1"));
        else if (visualizza_ == VistaStampa)
            PremiPulsante(0);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (!Enabled() || visualizza_ != VistaScheda || nOperazioneInterna_ != 0)
            return false;
        // With Ctrl the keys change record and need a list; without it they change card within the
        // same record.
        if (e->modifiers() & Qt::ControlModifier) {
            if (configurazione_.Elenco()) {
                if (tasto == Qt::Key_PageUp)
                    RecordPrecedente();
                else
                    RecordSuccessivo();
            }
            return true;
        }
        // With 3 cards and card 2 in view, PageDown gives 3 and nothing moves. A disabled card
        // stops the move as well: the one beyond it is not tried.
        const int scheda = tasto == Qt::Key_PageUp ? schedaInput_ - 1 : schedaInput_ + 1;
        if (scheda >= 0 && scheda < nSchedeInput_)
            if (QGroupBox *cornice = Cornice(QStringLiteral("corInput"), scheda); cornice && cornice->isEnabled())
                MostraSchedaInput(scheda, QString());
        return true;
    }
    default:
        return false;
    }
}

// ---- Layout ---------------------------------------------------------------

double fvExplorerBar::TwipsPixel(bool orizzontale) const
{
    // An inch has 1440 twips, so 96 dpi gives 15 twips per pixel; a resolution reported as 0 is
    // taken as 96 to avoid dividing by zero.
    const int dpi = orizzontale ? logicalDpiX() : logicalDpiY();
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

int fvExplorerBar::Px(int twips, bool orizzontale) const
{
    return qRound(twips / TwipsPixel(orizzontale));
}

void fvExplorerBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    DisponiControlli();
}

void fvExplorerBar::DisponiControlli()
{
    // Placing the parts can raise events that lead back here; the flag drops the nested call.
    if (disposizioneInCorso_)
        return;
    disposizioneInCorso_ = true;
    const double tx = TwipsPixel(true), ty = TwipsPixel(false);
    // The geometry is computed in twips and converted back: 800 pixels at 96 dpi go in as 12000.
    // In a very small host a width or height may come out negative, and `px` turns it into 0.
    const auto g = CalcolaGeometriaExplorer(qRound(width() * tx), qRound(height() * ty), tx, ty, mostraTitoliScheda_);
    const auto px = [this](const QRect &r) {
        return QRect(Px(r.x(), true), Px(r.y(), false), std::max(0, Px(r.width(), true)),
                     std::max(0, Px(r.height(), false)));
    };
    picHelp_->setGeometry(px(g.menu));
    // The view is larger than its pane, which clips it. With sinistraPagina_ at -10 and a pane of
    // 200 by 600 pixels, it spans -10 to 202 across and -2 to 602 down.
    if (QWidget *vista = pagina_->Vista())
        vista->setGeometry(QRect(sinistraPagina_, -2, picHelp_->width() + 12, picHelp_->height() + 4));
    // A header that carries a short text stands higher, its text on the
    // second line.
    const QRect intestazione = px(g.intestazione);
    // Only the top edge moves, by 10 pixels at 96 dpi, so the strip grows taller and its bottom
    // stays in place.
    const int rialzo = intestazioneRialzata_ ? Px(150, false) : 0;
    barTitle_->setGeometry(intestazione.adjusted(0, -rialzo, 0, 0));
    etcTitolo_->setGeometry(px(g.titolo));
    cmdButton_[0]->setGeometry(px(g.ok));
    cmdButton_[1]->setGeometry(px(g.annulla));
    cmdButton_[2]->setGeometry(px(g.guida));
    cmdRicerca_->move(Px(g.ricerca.x(), true), Px(g.ricerca.y(), false));
    lineButton_->setGeometry(px(g.riga));
    // A height under half a pixel rounds to 0 and the line would vanish.
    if (lineButton_->height() < 1)
        lineButton_->resize(lineButton_->width(), 1);

    const QRect contenuto = px(g.contenuto);
    if (objForm_) {
        if (QWidget *griglia = objForm_->findChild<QWidget *>(QStringLiteral("dbgElenco"))) {
            // The shares of the grid follow its width.
            const bool altraLarghezza = griglia->width() != contenuto.width();
            griglia->setGeometry(contenuto);
            if (altraLarghezza)
                LarghezzeColonneElenco();
        }
        for (const char *tipo : {"corInput", "corStampa"}) {
            // Frames are looked up by number until one is missing, so their numbering must have no
            // gaps: after corInput0 and corInput1, a corInput3 would not be placed.
            for (int i = 0;; ++i) {
                QGroupBox *cornice = Cornice(QString::fromLatin1(tipo), i);
                if (!cornice)
                    break;
                cornice->setGeometry(contenuto);
                // The frame in view stays shown.
                const bool inVista = (tipo[3] == 'I' && visualizza_ == VistaScheda && i == schedaInput_) ||
                                     (tipo[3] == 'S' && visualizza_ == VistaStampa && i == schedaStampa_);
                cornice->setVisible(inVista);
                if (tipo[3] == 'S')
                    Sfondo(cornice, Qt::white);
                if (inVista)
                    cornice->raise();
            }
        }
    }
    disposizioneInCorso_ = false;
}

} // namespace dicor
