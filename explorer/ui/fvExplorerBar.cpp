#include "explorer/ui/fvExplorerBar.h"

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

namespace {

fvExplorerBar::FabbricaPagina &Fabbrica()
{
    static fvExplorerBar::FabbricaPagina fabbrica;
    return fabbrica;
}

const char *kTag = "Tag";

QString Tag(const QWidget *w)
{
    return w->property(kTag).toString();
}

// "corInput12" -> ("corInput", 12); nullopt without a final number.
std::optional<std::pair<QString, int>> NomeEIndice(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^(.*\\D)(\\d+)$"));
    const auto m = re.match(nome);
    if (!m.hasMatch())
        return std::nullopt;
    return std::make_pair(m.captured(1), m.captured(2).toInt());
}

// A card frame without its border: its caption stays its title (the control
// shows it above the card) but is not drawn on the frame.
void SenzaBordo(QGroupBox *cornice, const QString &didascalia)
{
    cornice->setFlat(true);
    cornice->setTitle(didascalia);
    cornice->setStyleSheet(cornice->styleSheet() +
                           QStringLiteral("\nQGroupBox{border:0px;margin:0px;padding:0px;}"
                                          "QGroupBox::title{color:transparent;}"));
}

// Fills the widget's background with `colore`.
void Sfondo(QWidget *w, const QColor &colore)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colore);
    w->setPalette(p);
}

// Runs a main-window command once `host` has really gone: a modal host
// leaves its own message loop first, and the command never runs inside it.
void EseguiQuandoChiuso(QPointer<QWidget> host, ComandoMenuPrincipale comando, bool adesso)
{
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
    if (host && host->isVisible())
        CaricamentoHost();
}

fvExplorerBar::~fvExplorerBar()
{
    FineAttesa();
    if (cursore_)
        cursore_->Osserva({});
    if (objGrid_ && modello_ && objGrid_->model() == modello_)
        objGrid_->setModel(nullptr);
    delete modello_;
    // A host destroyed without being closed must not leave the window
    // before it disabled.
    if (caricato_ && !scaricato_ && finestraPrecedente_)
        finestraPrecedente_->setEnabled(true);
}

// ---- Menu page ------------------------------------------------------------

void fvExplorerBar::CaricaPagina()
{
    const QString finestra = objForm_ ? objForm_->objectName() : QString();
    nomePagina_ = QString(finestra).remove(QStringLiteral("frm"));
    const auto trovata = TrovaPaginaMenu(finestra, cPercorsoProgramma_, PercorsoTemporaneo());
    if (const auto *errore = std::get_if<ErrorePagina>(&trovata)) {
        PaginaInErrore(errore->motivo);
        return;
    }
    const auto &pagina = std::get<PaginaTrovata>(trovata);
    percorsoPagina_ = pagina.percorso;
    paginaEstratta_ = pagina.estratta;
    pagina_->Carica(percorsoPagina_);
}

void fvExplorerBar::DocumentoCompletato(bool ok, const ElementiPagina &elementi)
{
    if (!ok) {
        if (paginaEstratta_)
            RimuoviPaginaEstratta(percorsoPagina_);
        if (!PaginaLetta())
            PaginaInErrore(QStringLiteral("La pagina del menu \"%1\" non può essere caricata.")
                               .arg(NomePaginaMenu(QStringLiteral("frm") + nomePagina_)));
        return;
    }
    if (paginaEstratta_)
        RimuoviPaginaEstratta(percorsoPagina_);
    if (!cEsegueMenu_.isEmpty())
        return;
    larghezzaCorpo_ = elementi.larghezzaCorpo;
    elementi_ = elementi;
    AdattaLarghezzaPagina(larghezzaCorpo_);
    if (!PaginaLetta() && !paginaInErrore_)
        LeggiConfigurazionePagina(elementi);
}

void fvExplorerBar::AdattaLarghezzaPagina(int larghezzaCorpo)
{
    if (percorsoPagina_.isEmpty())
        return;
    if (larghezzaCorpo == 235)
        sinistraPagina_ = -2;
    else if (larghezzaCorpo == 218 || larghezzaCorpo == 219)
        sinistraPagina_ = -10;
    else
        return;
    if (QWidget *vista = pagina_->Vista())
        vista->move(sinistraPagina_, vista->y());
}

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
    for (int i = 0; i < c.nSchedeInput; ++i)
        if (!Cornice(QStringLiteral("corInput"), i)) {
            PaginaInErrore(QStringLiteral("Nella finestra manca la scheda %1 richiesta dalla pagina del menu.").arg(i + 1));
            return;
        }

    configurazione_ = c;
    nSchedeInput_ = c.nSchedeInput;
    if (nSchedeInput_ > 0) {
        cmdButton_[0]->setProperty(kTag, c.comandoSchedeInput);
        for (int i = 0; i < nSchedeInput_; ++i)
            SenzaBordo(Cornice(QStringLiteral("corInput"), i), c.titoliSchedeInput.value(i));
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
    eventi_->InizializzaForm(cDatabase, nInput);
    if (!io || scaricato_)
        return;
    cDatabase_ = cDatabase;
    const int nDati = std::clamp(nInput, 0, 255);
    for (int i = 0; i < nDati; ++i)
        aDatiInput_ << NuovoCampo();
    eventi_->InizializzaInput(aDatiInput_);
    if (!io || scaricato_)
        return;
    if (objForm_)
        objForm_->setEnabled(true);

    if (c.Elenco()) {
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

void fvExplorerBar::AvviaElenco()
{
    if (nIDRichiesto_ == -1) {
        nIDRichiesto_ = 0;
    } else if (nIDRichiesto_ < 1) {
        MostraElenco(QString());
    } else {
        ModificaScheda(nIDRichiesto_, 1, false, 0);
        if (nIDRichiesto_ == IDNuovoRecord && !DisabilitaAutoIns)
            nIDRichiesto_ = 0;
    }
    if (lModoRicerca_) {
        for (const char *titolo : {"titleOperazioni", "titleInformazioni", "titleStampa"})
            pagina_->Clicca(QString::fromLatin1(titolo));
        for (const char *parte : {"rowStampa1", "rowStampa2", "tableStampa"})
            pagina_->ImpostaVisualizzazione(QString::fromLatin1(parte), QStringLiteral("none"));
        pagina_->ImpostaValore(QStringLiteral("txtRicerca"), cValoreRicerca_);
        pagina_->Clicca(QStringLiteral("opz") + QString::number(nOrdineRicerca_));
    }
}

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
    if (!attesaInCorso_)
        return;
    attesaInCorso_ = false;
    QApplication::restoreOverrideCursor();
}

// ---- Page commands --------------------------------------------------------

void fvExplorerBar::TitoloCambiato(const QString &titolo)
{
    if (titolo.isEmpty() || titolo == cUltimoTitolo_)
        return;
    if (titolo != TitoloRicerca)
        cUltimoTitolo_ = titolo;
    EseguiComandoPagina(titolo);
}

void fvExplorerBar::EseguiComandoPagina(const QString &titolo)
{
    QPointer<fvExplorerBar> io(this);
    AdattaLarghezzaPagina(larghezzaCorpo_);
    std::optional<ComandoPagina> comando;
    if (PaginaLetta() && !scaricato_) {
        if (visualizza_ == VistaStampa)
            MostraSchedaStampa(2);
        comando = AnalizzaTitolo(titolo);
    }
    if (comando) {
        bool annulla = false;
        eventi_->MenuComando(comando->nTipo, comando->cComando, comando->nScheda, annulla);
        if (!io)
            return;
        bool macro = !annulla;
        if (!annulla) {
            switch (comando->nTipo) {
            case ComandoMenu:
                cEsegueMenu_ = comando->cComando;
                if (visualizza_ == VistaScheda && !SalvaScheda(2, false))
                    cEsegueMenu_.clear();
                if (!cEsegueMenu_.isEmpty()) {
                    ScaricaHost();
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
                guida.setHHTopicURL(TopicGuida());
                guida.setHHShowOnTop(true);
                break;
            }
            case ComandoControllo:
                if (!EseguiComandoControllo(comando->cComando, comando->nScheda)) {
                    if (io)
                        cUltimoTitolo_.clear();
                    return;
                }
                break;
            case ComandoWeb:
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
        if (macro && !scaricato_)
            RisolviMacro();
    }
    cUltimoTitolo_.clear();
}

bool fvExplorerBar::EseguiComandoControllo(const QString &cComando, int nScheda)
{
    if (cComando == u"Seleziona") {
        PremiPulsante(0);
    } else if (cComando == u"Scheda") {
        if (nScheda >= 1 && nScheda <= nSchedeInput_)
            MostraSchedaInput(nScheda - 1, QString());
    } else if (cComando == u"Modifica") {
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
        if (nScheda >= 1) {
            schedaStampa_ = nScheda - 1;
            MostraSchedaStampa(0);
        }
    } else if (cComando == u"Ordine") {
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
        if (ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr)
            rs->Primo();
        QPointer<fvExplorerBar> io(this);
        FuocoGriglia();
        if (!io)
            return false;
        pagina_->DaiFuoco(QStringLiteral("txtRicerca"));
        eventi_->CampoRicercaFocus();
    } else if (cComando == u"RicercaBlur") {
        ApriSezione(QStringLiteral("Dettagli"));
        lRicercaAttiva_ = false;
        eventi_->CampoRicercaLostFocus();
    }
    return true;
}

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

// ---- Views ----------------------------------------------------------------

void fvExplorerBar::MostraSchedaInput(int nScheda, QString cTitolo)
{
    if (visualizza_ == VistaStampa)
        MostraSchedaStampa(1);
    if (nScheda == Nessuna)
        nScheda = 0;
    else if (nScheda >= 10)
        nScheda = nScheda / 10 - 1;
    QGroupBox *cornice = Cornice(QStringLiteral("corInput"), nScheda);
    if (cTitolo.isEmpty() && cornice)
        cTitolo = cornice->title();
    if (nScheda != schedaInput_) {
        if (cornice) {
            Sfondo(cornice, Qt::white);
            cornice->show();
        }
        if (QGroupBox *interna = Cornice(QStringLiteral("corScheda"), nScheda))
            interna->hide();
        schedaInput_ = nScheda;
    }
    etcTitolo_->setText(cTitolo);
    if (cornice)
        cornice->raise();
    cmdButton_[0]->setText(Tag(cmdButton_[0]));
    cmdButton_[0]->show();
    cmdButton_[1]->setText(QStringLiteral("&Annulla"));
    PosizionaPulsantiGriglia();
    visualizza_ = VistaScheda;
    InviaAllaPagina(MessaggioEditMode(schedaInput_ + 1));
    ImpostaTabulazione();
    RisolviMacro();
    int32_t tipo = VistaScheda;
    int scheda = schedaInput_;
    eventi_->SchedaVisualizza(aDatiInput_, tipo, scheda);
}

void fvExplorerBar::MostraElenco(QString cTitolo)
{
    if (!configurazione_.Elenco()) {
        ImpostaTabulazione();
        RisolviMacro();
        return;
    }
    if (visualizza_ == VistaStampa)
        MostraSchedaStampa(1);
    schedaInput_ = Nessuna;
    if (objForm_)
        if (QWidget *griglia = objForm_->findChild<QWidget *>(QStringLiteral("dbgElenco")))
            griglia->raise();
    cmdButton_[0]->setText(lModoRicerca_ ? QStringLiteral("&Seleziona") : Tag(cmdButton_[0]));
    cmdButton_[0]->setVisible(lModoRicerca_ || nSchedeInput_ == 0);
    cmdButton_[1]->setText(QStringLiteral("&Chiudi"));
    visualizza_ = VistaElenco;
    InviaAllaPagina(MessaggioEditModeOff());
    Intestazione(QString());
    QPointer<fvExplorerBar> io(this);
    int32_t tipo = VistaElenco;
    int scheda = Nessuna;
    eventi_->SchedaVisualizza(aDatiInput_, tipo, scheda);
    if (!io)
        return;
    if (cTitolo.isEmpty())
        cTitolo = configurazione_.titoloElenco.value_or(QString());
    etcTitolo_->setText(mostraTitoliScheda_ ? cTitolo : QString());
    ImpostaTabulazione();
    RisolviMacro();
}

void fvExplorerBar::MostraSchedaStampa(int32_t nModo)
{
    if (nSchedeStampa_ > 0) {
        if (schedaStampa_ == Nessuna)
            schedaStampa_ = 0;
        QGroupBox *cornice = Cornice(QStringLiteral("corStampa"), schedaStampa_);
        if (!cornice) {
            // A print card without a frame is printed at once, without a view.
            StampaScheda();
            if (objForm_)
                objForm_->setFocus();
            return;
        }
        cornice->setVisible(nModo == 0);
        if (nModo == 0) {
            cornice->raise();
            cmdButton_[0]->setText(QStringLiteral("&Stampa"));
            cmdButton_[0]->show();
            cmdButton_[1]->setText(QStringLiteral("&Annulla"));
            visualizza_ = VistaStampa;
            QPointer<fvExplorerBar> io(this);
            int32_t tipo = VistaStampa;
            int scheda = schedaStampa_;
            eventi_->SchedaVisualizza(aDatiInput_, tipo, scheda);
            if (!io)
                return;
            etcTitolo_->setText(cornice->title());
        } else if (nModo == 1) {
            schedaStampa_ = Nessuna;
        } else if (nModo == 2) {
            schedaStampa_ = Nessuna;
            if (schedaInput_ == Nessuna) {
                etcTitolo_->setText(configurazione_.titoloElenco.value_or(QString()));
                cmdButton_[0]->setText(lModoRicerca_ ? QStringLiteral("&Seleziona") : Tag(cmdButton_[0]));
                cmdButton_[0]->setVisible(nSchedeInput_ == 0 || lModoRicerca_);
                cmdButton_[1]->setText(QStringLiteral("&Chiudi"));
                visualizza_ = VistaElenco;
            } else {
                QGroupBox *input = Cornice(QStringLiteral("corInput"), schedaInput_);
                etcTitolo_->setText(input ? input->title() : QString());
                cmdButton_[0]->setText(Tag(cmdButton_[0]));
                cmdButton_[0]->show();
                cmdButton_[1]->setText(QStringLiteral("&Annulla"));
                visualizza_ = VistaScheda;
            }
        }
    }
    ImpostaTabulazione();
    RisolviMacro();
}

void fvExplorerBar::StampaScheda()
{
    if (NomeStampantePredefinita().isEmpty())
        return;
    QPointer<fvExplorerBar> io(this);
    picHelp_->setEnabled(false);
    const bool okAbilitato = !cmdButton_[0]->testAttribute(Qt::WA_ForceDisabled);
    const bool annullaAbilitato = !cmdButton_[1]->testAttribute(Qt::WA_ForceDisabled);
    cmdButton_[0]->setEnabled(false);
    cmdButton_[1]->setEnabled(false);
    if (objForm_)
        objForm_->setCursor(Qt::WaitCursor);
    int scheda = schedaStampa_;
    eventi_->Stampa(scheda);
    if (!io)
        return;
    picHelp_->setEnabled(true);
    cmdButton_[0]->setEnabled(okAbilitato);
    cmdButton_[1]->setEnabled(annullaAbilitato);
    if (objForm_)
        objForm_->unsetCursor();
}

void fvExplorerBar::PosizionaPulsantiGriglia()
{
    if (!cmdGrid_ || schedaInput_ < 0 || schedaInput_ >= nSchedeInput_)
        return;
    const int n = schedaInput_;
    const int p = n < configurazione_.pulsantiScheda.size() ? configurazione_.pulsantiScheda[n].nPulsanti : 0;
    cmdGrid_->setVisible(p != 0);
    if (p == 0)
        return;
    if (QGroupBox *cornice = Cornice(QStringLiteral("corInput"), n))
        cmdGrid_->setParent(cornice);
    const bool visibili[3] = {p > 1, p != 2, p > 1}; // Aggiungi, Modifica, Elimina
    if (auto *barra = qobject_cast<FVInternalButton *>(cmdGrid_.data())) {
        barra->fvAggiungiVisible(visibili[0]);
        barra->fvEliminaVisible(visibili[2]);
        barra->fvModificaVisible(visibili[1]);
    } else {
        for (int i = 0; i < 3; ++i)
            if (pulsantiGriglia_[i])
                pulsantiGriglia_[i]->setVisible(visibili[i]);
    }
    if (QWidget *griglia = objForm_ ? objForm_->findChild<QWidget *>(QStringLiteral("grdInput%1").arg(n)) : nullptr)
        cmdGrid_->move(griglia->x() + griglia->width() - cmdGrid_->width(),
                       griglia->y() + griglia->height() + Px(100, false));
    cmdGrid_->setFocusPolicy(Qt::NoFocus);
    cmdGrid_->show();
}

namespace {

// The index of a control's frame of kind `tipo` ("corInput<k>"), or -1.
int IndiceCornice(const QWidget *controllo, const QString &tipo)
{
    const QWidget *contenitore = controllo->parentWidget();
    if (!contenitore)
        return -1;
    const auto nome = NomeEIndice(contenitore->objectName());
    return nome && nome->first == tipo ? nome->second : -1;
}

bool NellaScheda(int k, int scheda)
{
    return k >= 0 && (k == scheda || (k >= 10 && k / 10 - 1 == scheda));
}

// Whether a control was a tab stop as the host made it; remembered the first
// time it is seen, since the tab order then changes it.
bool TabStopOriginale(QWidget *w)
{
    static const char *kTabStop = "fvTabStop";
    QVariant v = w->property(kTabStop);
    if (!v.isValid()) {
        v = bool(w->focusPolicy() & Qt::TabFocus);
        w->setProperty(kTabStop, v);
        w->setProperty("fvPoliticaFuoco", int(w->focusPolicy()));
    }
    return v.toBool();
}

void TabStop(QWidget *w, bool attivo)
{
    if (!TabStopOriginale(w))
        return;
    const auto originale = Qt::FocusPolicy(w->property("fvPoliticaFuoco").toInt());
    w->setFocusPolicy(attivo ? originale : Qt::FocusPolicy(originale & ~Qt::TabFocus));
}

bool AbilitatoEVisibile(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled) && !w->isHidden();
}

} // namespace

void fvExplorerBar::ImpostaTabulazione()
{
    if (!objForm_)
        return;
    QWidget *scelto = nullptr;
    const auto controlli = objForm_->findChildren<QWidget *>();
    const bool scheda = visualizza_ == VistaScheda, stampa = visualizza_ == VistaStampa;
    for (QWidget *c : controlli) {
        // The control's own parts are not the host's controls.
        if (c == this || isAncestorOf(c))
            continue;
        if (visualizza_ == VistaElenco) {
            const bool griglia = c->objectName() == u"dbgElenco";
            TabStop(c, griglia);
            if (griglia)
                scelto = c;
            continue;
        }
        if (!scheda && !stampa)
            continue;
        bool dentro;
        if (scheda) {
            dentro = NellaScheda(IndiceCornice(c, QStringLiteral("corInput")), schedaInput_);
            if (c->objectName() == u"cmdGridButton" || c == cmdGrid_)
                dentro = false;
            if (nOperazioneInterna_ != 0)
                dentro = IndiceCornice(c, QStringLiteral("corScheda")) == schedaInput_;
        } else {
            dentro = NellaScheda(IndiceCornice(c, QStringLiteral("corStampa")), schedaStampa_);
        }
        TabStop(c, dentro);
        if (dentro && AbilitatoEVisibile(c) && (!scelto || Tag(c) == u"*"))
            scelto = c;
    }
    if (scelto && scelto->focusPolicy() != Qt::NoFocus)
        scelto->setFocus(Qt::OtherFocusReason);
}

void fvExplorerBar::NascondiSchedaInput(int nScheda)
{
    if (QGroupBox *cornice = Cornice(QStringLiteral("corInput"), nScheda - 1))
        cornice->setEnabled(false);
    const QString n = QString::number(nScheda);
    for (const QString &id : {QStringLiteral("itmONScheda") + n, QStringLiteral("itmScheda") + n}) {
        pagina_->ImpostaVisualizzazione(id, QStringLiteral("none"));
        pagina_->NascondiSempre(id);
    }
    pagina_->SostituisciNelPrimoScript(QStringLiteral("itmScheda%1.style.display = \"block\";").arg(n),
                                       QStringLiteral("itmScheda%1.style.display = \"none\";").arg(n));
}

// ---- Record cycle ---------------------------------------------------------

bool fvExplorerBar::SalvaScheda(int32_t nChiusura, bool lSeModificata)
{
    if (nChiusura == 1)
        return true;
    QPointer<fvExplorerBar> io(this);
    bool lModificata = false;
    for (FVControls *campo : std::as_const(aDatiInput_))
        if (campo && campo->CampoModificato()) {
            lModificata = true;
            break;
        }
    eventi_->SchedaModificata(aDatiInput_, lModificata);
    if (!io)
        return false;
    if ((nChiusura != 0 || lSeModificata) && !lModificata)
        return true;
    if (nChiusura == 2) {
        const auto risposta = fv::MsgBox(
            QStringLiteral("Alcuni dati sono stati modificati. Salvare le modifiche prima di chiudere?"),
            fv::vbYesNoCancel | fv::vbQuestion);
        if (risposta == fv::vbCancel || !io)
            return false;
        if (risposta == fv::vbNo)
            return true;
    }
    bool annulla = false;
    DatiValidate(annulla, Nessuna, false);
    if (annulla || !io)
        return false;
    if (objForm_)
        objForm_->setCursor(Qt::WaitCursor);
    int32_t id = idRecord_;
    eventi_->SchedaConferma(aDatiInput_, id);
    if (!io)
        return false;
    idRecord_ = id;
    recordNonSalvato_ = false;
    if (objForm_)
        objForm_->unsetCursor();
    if (configurazione_.Elenco())
        if (ElencoRecord *elenco = RecordsetElenco())
            RitrovaRecord(*elenco, idRecord_);
    return true;
}

bool fvExplorerBar::NuovaScheda()
{
    QPointer<fvExplorerBar> io(this);
    bool annulla = false;
    eventi_->SchedaAggiungi(annulla);
    if (!io)
        return false;
    if (annulla) {
        if (visualizza_ != VistaScheda)
            InviaAllaPagina(MessaggioEditModeOff());
        return false;
    }
    if (visualizza_ == VistaScheda && (!SalvaScheda(2, false) || !io))
        return false;
    idRecord_ = 0;
    InviaAllaPagina(QStringLiteral("InsertMode"));
    QString cIntestazione = QStringLiteral("Nuovo inserimento");
    AzzeraScheda(cIntestazione);
    if (!io)
        return false;
    Intestazione(cIntestazione);
    lNuovaScheda_ = !lModoRicerca_;
    recordNonSalvato_ = true;
    MostraSchedaInput(0, QString());
    return true;
}

void fvExplorerBar::AzzeraScheda(QString &cIntestazione)
{
    for (int i = 0; i < aDatiInput_.size(); ++i) {
        FVControls *campo = aDatiInput_[i];
        if (!campo || !campo->FVOggetto())
            continue;
        campo->Valore(QVariant(false));
        campo->Valore(QVariant(QString()));
        if (campo->ParametriVari().isValid() && campo->FVOggetto()->isEnabled()) {
            ricercheSilenziose_ = true;
            EseguiMacroCampo(campo);
            ricercheSilenziose_ = false;
        }
    }
    QPointer<fvExplorerBar> io(this);
    eventi_->SchedaAzzera(aDatiInput_, cIntestazione);
    if (!io)
        return;
    for (FVControls *campo : std::as_const(aDatiInput_))
        if (campo)
            campo->CampoModificato(false);
}

int fvExplorerBar::CaricaScheda(int nScheda)
{
    QPointer<fvExplorerBar> io(this);
    if (objForm_)
        objForm_->setCursor(Qt::WaitCursor);
    QString cIntestazione;
    ElencoRecord *elenco = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    if (elenco) {
        if (!configurazione_.campiIntestazione.isEmpty())
            cIntestazione = TestoIntestazione(configurazione_.campiIntestazione, *elenco);
        if (const auto id = elenco->Id())
            idRecord_ = *id;
    }
    int32_t id = idRecord_;
    int scheda = nScheda + 1;
    eventi_->SchedaCarica(aDatiInput_, id, cIntestazione, scheda);
    if (!io)
        return 0;
    idRecord_ = id;
    nScheda = scheda - 1;
    recordNonSalvato_ = false;
    Intestazione(cIntestazione);
    for (int i = 0; i < aDatiInput_.size(); ++i) {
        FVControls *campo = aDatiInput_[i];
        if (!campo)
            continue;
        if (QWidget *controllo = campo->FVOggetto()) {
            const QString contenitore =
                controllo->parentWidget() ? NomeEIndice(controllo->parentWidget()->objectName())
                                                .value_or(std::make_pair(QString(), 0))
                                                .first
                                          : QString();
            if (contenitore == u"corInput" && campo->ParametriVari().isValid() && controllo->isEnabled()) {
                ricercheSilenziose_ = true;
                EseguiMacroCampo(campo);
                ricercheSilenziose_ = false;
            }
            else if (contenitore == u"corScheda") {
                campo->Valore(QVariant(false));
                campo->Valore(QVariant(QString()));
            }
        }
        campo->CampoModificato(false);
    }
    if (objForm_)
        objForm_->unsetCursor();
    return nScheda;
}

void fvExplorerBar::ApriScheda(int nScheda)
{
    QPointer<fvExplorerBar> io(this);
    const bool elenco = configurazione_.Elenco();
    if (elenco) {
        ElencoRecord *rs = RecordsetElenco();
        if (!rs)
            return;
        if (rs->Conteggio() == 0) {
            if (elementi_.Contiene(QStringLiteral("mnuAggiungi")))
                NuovaScheda();
            return;
        }
        if (rs->Posizione() < 1)
            return;
        if (!VerificaSelezione(2) || !io)
            return;
    } else {
        QString vuota;
        AzzeraScheda(vuota);
        if (!io)
            return;
    }
    lNuovaScheda_ = false;
    const int n = CaricaScheda(nScheda);
    if (!io)
        return;
    MostraSchedaInput(n, QString());
    if (!io)
        return;
    if (elenco && cmdButton_[1]->isEnabled() && objForm_ && objForm_->isVisible())
        cmdButton_[1]->setFocus();
}

void fvExplorerBar::RecordPrecedente()
{
    ScorriRecord(false);
}

void fvExplorerBar::RecordSuccessivo()
{
    ScorriRecord(true);
}

void fvExplorerBar::ScorriRecord(bool avanti)
{
    QPointer<fvExplorerBar> io(this);
    // Outside a card there is no card to save or load: only the list moves.
    const bool scheda = visualizza_ == VistaScheda;
    if (scheda && (!SalvaScheda(2, false) || !io))
        return;
    ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    if (!rs)
        return;
    if (!scheda) {
        if (avanti && rs->Successivo() && rs->DopoLaFine())
            rs->Ultimo();
        else if (!avanti && rs->Precedente() && rs->PrimaDellInizio())
            rs->Primo();
        return;
    }
    if (avanti)
        rs->Successivo();
    else
        rs->Precedente();
    if (avanti ? rs->DopoLaFine() : rs->PrimaDellInizio()) {
        // At the end the card is not loaded again and keeps what it shows.
        if (avanti)
            rs->Ultimo();
        else
            rs->Primo();
        return;
    }
    if (!VerificaSelezione(2)) {
        if (io)
            MostraElenco(QString());
        return;
    }
    if (!io)
        return;
    const int n = CaricaScheda(schedaInput_);
    if (io)
        MostraSchedaInput(n, QString());
}

void fvExplorerBar::EliminaRecord()
{
    ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    if (!rs || rs->Posizione() < 1)
        return;
    // A new record that was never stored is not a row of the list: the
    // list's current row is another record, and nothing is deleted.
    if (visualizza_ == VistaScheda && recordNonSalvato_)
        return;
    QPointer<fvExplorerBar> io(this);
    if (visualizza_ != VistaScheda && (!VerificaSelezione(3) || !io))
        return;
    const int32_t nID = rs->Id().value_or(0);
    int32_t nProssimo = 0;
    if (rs->Successivo()) {
        nProssimo = rs->DopoLaFine() ? 0 : rs->Id().value_or(0);
        rs->Precedente();
    }
    int32_t id = nID;
    bool annulla = false;
    eventi_->SchedaElimina(aDatiInput_, id, annulla);
    if (!io || annulla)
        return;
    rs = RecordsetElenco();
    if (rs) {
        if (nProssimo != 0) {
            RitrovaRecord(*rs, nProssimo);
            if (rs->DopoLaFine())
                rs->Ultimo();
        } else {
            rs->Riesegui();
            rs->Ultimo();
        }
    }
    if (visualizza_ == VistaScheda) {
        MostraElenco(QString());
        if (!io)
            return;
    }
    AdattaLarghezzaPagina(larghezzaCorpo_);
}

bool fvExplorerBar::VerificaSelezione(int32_t Operazione)
{
    ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    int32_t nID = rs ? rs->Id().value_or(0) : 0;
    bool annulla = false;
    QPointer<fvExplorerBar> io(this);
    eventi_->SelezioneValidate(nID, annulla, Operazione);
    if (!io)
        return false;
    if (annulla)
        InviaAllaPagina(MessaggioEditModeOff());
    return !annulla;
}

// ---- Properties -----------------------------------------------------------

void fvExplorerBar::SchedaInput(int n)
{
    if (visualizza_ == VistaScheda && PaginaLetta() && nSchedeInput_ > 0 && n >= 0 && n < nSchedeInput_)
        MostraSchedaInput(n, QString());
}

void fvExplorerBar::Visualizza(int32_t v)
{
    if (v == visualizza_)
        return;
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
    if (schedaInput_ != Nessuna)
        return idRecord_;
    return IDRigaElenco();
}

int32_t fvExplorerBar::IDRigaElenco() const
{
    const ElencoRecord *rs = RecordsetElenco();
    return rs ? rs->Id().value_or(0) : 0;
}

QString fvExplorerBar::TestoColonnaElenco(int colonna) const
{
    if (!modello_ || !cursore_ || cursore_->Posizione() < 1)
        return QString();
    return modello_->Testo(cursore_->Posizione() - 1, colonna);
}

QTableView *fvExplorerBar::GrigliaElenco() const
{
    return objGrid_;
}

ElencoRecord *fvExplorerBar::RecordsetElenco() const
{
    return cursore_.get();
}

// ---- Record list ----------------------------------------------------------

TestoSql fvExplorerBar::SqlElenco() const
{
    return dicor::SqlElenco(configurazione_.sqlSelect, configurazione_.sqlFrom,
                            TestoSql{configurazione_.sqlWhere, configurazione_.parametriWhere}, cOrdine_);
}

void fvExplorerBar::PreparaElenco()
{
    objGrid_ = objForm_ ? objForm_->findChild<QTableView *>(QStringLiteral("dbgElenco")) : nullptr;
    if (!objGrid_)
        return;
    objGrid_->setProperty(kTag, configurazione_.titoloElenco.value_or(QString()));
    // The list reads through a connection of its own, read-only: a key of
    // the registry names its file, anything else is the file's path
    // (".mdb" added unless it names a ".USR" file).
    QString file = cDatabase_;
    try {
        if (DatabaseAperto(cDatabase_))
            file = DatabaseRegistrato(cDatabase_).Name();
        else if (!file.contains(QStringLiteral(".USR"), Qt::CaseInsensitive) && !QFileInfo(file).isFile())
            file += QStringLiteral(".mdb");
        dbElenco_ = Database::Apri(file, false, true);
        cursore_ = std::make_unique<CursoreElenco>(*dbElenco_);
        cursore_->Apri(SqlElenco());
    } catch (const fv::FvError &e) {
        fv::MsgBox(QStringLiteral("L'elenco non può essere letto:\n") + e.description(), fv::vbExclamation);
        if (!dbElenco_)
            return;
    }
    ImpostaColonneElenco(); // gives the grid its model
    connect(objGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &corrente) {
                if (!sincronizzaGriglia_ && cursore_ && corrente.isValid())
                    cursore_->VaiA(corrente.row() + 1);
            });
    connect(objGrid_, &QAbstractItemView::doubleClicked, this, [this] { PremiPulsante(0); });
    cursore_->Osserva([this](bool righe) { ElencoCambiato(righe); });
    ElencoCambiato(true);
    cursore_->Ultimo();
    objGrid_->show();
}

void fvExplorerBar::ElencoCambiato(bool righe)
{
    if (!objGrid_ || !modello_ || !cursore_)
        return;
    sincronizzaGriglia_ = true;
    if (righe)
        modello_->Ricarica();
    const int pos = cursore_->Posizione();
    if (pos >= 1) {
        const QModelIndex indice = modello_->index(pos - 1, 0);
        objGrid_->selectionModel()->setCurrentIndex(indice, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        objGrid_->scrollTo(indice);
    } else {
        objGrid_->selectionModel()->clear();
    }
    sincronizzaGriglia_ = false;
}

void fvExplorerBar::ImpostaColonneElenco()
{
    if (!objGrid_ || !cursore_)
        return;
    QTableView *g = objGrid_;
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setFrameShape(QFrame::NoFrame);
    g->verticalHeader()->hide();
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->setShowGrid(false);
    g->setStyleSheet(QStringLiteral("QTableView::item{border-right:1px solid #d3d3d3;}"));
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView *testata = g->horizontalHeader();
    QFont fontTestata = testata->font();
    fontTestata.setPointSizeF(8.25);
    testata->setFont(fontTestata);
    testata->setFixedHeight(QFontMetrics(fontTestata).height() * 2 + 6);
    testata->setDefaultAlignment(Qt::AlignCenter);
    testata->setSectionResizeMode(QHeaderView::Fixed);
    testata->setHighlightSections(false);

    QVector<ColonnaGriglia> colonne;
    const int n = LeggiConteggio(elementi_.testi.value(QStringLiteral("TotaleColumnGrid"))).value_or(0);
    for (int i = 1; i <= n; ++i)
        colonne << LeggiColonnaGriglia(elementi_.testi.value(QStringLiteral("ColumnGrid%1").arg(i)));
    if (colonne.isEmpty()) {
        // Without a layout of its own the grid shows the statement's fields.
        for (int i = 0; i < cursore_->NumeroCampi(); ++i)
            colonne << ColonnaGriglia{cursore_->NomeCampo(i), cursore_->NomeCampo(i), QStringLiteral("1000"), 0, {}};
    }
    delete modello_;
    modello_ = new ModelloElenco(*cursore_, colonne, this);
    colonneDellaPagina_ = n > 0;
    g->setModel(modello_);
    LarghezzeColonneElenco();
}

void fvExplorerBar::LarghezzeColonneElenco()
{
    if (!objGrid_ || !modello_ || !colonneDellaPagina_ || objGrid_->model() != modello_)
        return;
    const double tpp = TwipsPixel(true);
    const QFontMetrics misura(font());
    const auto larghezze = LarghezzeColonne(modello_->Colonne(), objGrid_->width() * tpp, tpp,
                                            [&](const QString &testo) { return misura.horizontalAdvance(testo) * tpp; });
    for (int i = 0; i < larghezze.size(); ++i)
        objGrid_->setColumnWidth(i, qRound(larghezze[i] / tpp));
}

void fvExplorerBar::RiqueryElenco(const TestoSql &query)
{
    if (!cursore_)
        return;
    try {
        cursore_->Apri(query);
    } catch (const fv::FvError &) {
    }
}

bool fvExplorerBar::GrigliaConFuoco() const
{
    QWidget *fuoco = QApplication::focusWidget();
    return objGrid_ && fuoco && (fuoco == objGrid_ || objGrid_->isAncestorOf(fuoco));
}

void fvExplorerBar::FuocoGriglia()
{
    if (!objGrid_)
        return;
    objGrid_->setFocus();
    QCoreApplication::processEvents();
}

void fvExplorerBar::OrdinaElenco(int n)
{
    if (n < 1 || n > configurazione_.chiaviRicerca.size())
        return;
    cOrdine_ = configurazione_.chiaviRicerca[n - 1];
    RiqueryElenco(SqlElenco());
    RicercaElenco();
}

void fvExplorerBar::RicercaElenco()
{
    QPointer<fvExplorerBar> io(this);
    pagina_->LeggiRicerca([io](const QString &testo, bool filtro) {
        if (io)
            io->RicercaLetta(testo, filtro, true);
    });
}

void fvExplorerBar::FiltroElenco()
{
    QPointer<fvExplorerBar> io(this);
    pagina_->LeggiRicerca([io](const QString &testo, bool filtro) {
        if (io)
            io->RicercaLetta(testo, filtro, false);
    });
}

void fvExplorerBar::RicercaLetta(const QString &testo, bool filtro, bool daRicerca)
{
    if (!cursore_ || scaricato_)
        return;
    const QString chiave = ColonnaChiave(cOrdine_);
    if (!testo.isEmpty() && filtro) {
        // The filter reads only the rows whose key holds the text.
        if (const auto q = dicor::SqlFiltro(configurazione_.sqlSelect, configurazione_.sqlFrom,
                                            TestoSql{configurazione_.sqlWhere, configurazione_.parametriWhere},
                                            cOrdine_, chiave, testo))
            RiqueryElenco(*q);
        return;
    }
    // A search with a text moves within the rows in view, filtered or not.
    if (testo.isEmpty() || !daRicerca)
        RiqueryElenco(SqlElenco());
    if (!chiave.isEmpty())
        cursore_->CercaChiave(chiave, testo);
    QPointer<fvExplorerBar> io(this);
    FuocoGriglia();
    if (io && daRicerca)
        pagina_->DaiFuoco(QStringLiteral("txtRicerca"));
}

bool fvExplorerBar::RileggeDatabase()
{
    if (!cursore_)
        return false;
    ConfigurazionePagina c = configurazione_;
    c.sqlSelect = elementi_.testi.value(QStringLiteral("SqlSelect"), c.sqlSelect);
    c.sqlFrom = elementi_.testi.value(QStringLiteral("SqlFrom"), c.sqlFrom);
    c.sqlWhere = elementi_.testi.value(QStringLiteral("SqlWhere"), c.sqlWhere);
    if (SostituisciSegnapostiElenco(c, colVariabiliGlobali()))
        return false;
    const auto id = cursore_->Id();
    const TestoSql query = dicor::SqlElenco(c.sqlSelect, c.sqlFrom, TestoSql{c.sqlWhere, c.parametriWhere}, cOrdine_);
    try {
        cursore_->Apri(query);
    } catch (const fv::FvError &) {
        return false;
    }
    configurazione_.sqlSelect = c.sqlSelect;
    configurazione_.sqlFrom = c.sqlFrom;
    configurazione_.sqlWhere = c.sqlWhere;
    configurazione_.parametriWhere = c.parametriWhere;
    if (id)
        cursore_->TrovaId(*id);
    FuocoGriglia();
    return true;
}

bool fvExplorerBar::PosizionaRecord(int32_t nIDRecord)
{
    ElencoRecord *rs = RecordsetElenco();
    if (!rs)
        return false;
    rs->Primo();
    rs->TrovaId(nIDRecord);
    return !rs->DopoLaFine();
}

// ---- Internal sub-cards ---------------------------------------------------

FVInternalButton *fvExplorerBar::ButtonSchedaInterna() const
{
    return qobject_cast<FVInternalButton *>(cmdGrid_.data());
}

void fvExplorerBar::ModificaSchedaInterna()
{
    cmdGrid_Click(1);
}

void fvExplorerBar::cmdGrid_Click(int nButton)
{
    const int n = schedaInput_;
    if (n >= 0 && n < configurazione_.pulsantiScheda.size() && configurazione_.pulsantiScheda[n].lSchedeInterne) {
        OperazioneSchedaInterna(nButton);
        return;
    }
    // The card's grid handles the operation as a key.
    static const Qt::Key tasti[3] = {Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete};
    if (nButton < 0 || nButton > 2 || !objForm_)
        return;
    QWidget *griglia = objForm_->findChild<QWidget *>(QStringLiteral("grdInput%1").arg(n));
    if (!griglia)
        return;
    griglia->setFocus();
    QCoreApplication::postEvent(griglia, new QKeyEvent(QEvent::KeyPress, tasti[nButton], Qt::NoModifier));
    QCoreApplication::postEvent(griglia, new QKeyEvent(QEvent::KeyRelease, tasti[nButton], Qt::NoModifier));
}

void fvExplorerBar::OperazioneSchedaInterna(int nButton)
{
    QPointer<fvExplorerBar> io(this);
    int scheda = schedaInput_;
    if (nButton == 0 || nButton == 1) {
        // What the host makes of the operation does not change it.
        int32_t operazione = nButton + 1;
        eventi_->SchedaInternaVisualizza(aDatiInput_, scheda, operazione);
        if (!io)
            return;
        schedaInput_ = scheda;
        MostraSchedaInterna(nButton + 1);
    } else if (nButton == 2) {
        bool annulla = false;
        eventi_->SchedaInternaElimina(aDatiInput_, scheda, annulla);
        if (!io)
            return;
        schedaInput_ = scheda;
        if (!annulla && nOperazioneInterna_ != 0)
            MostraSchedaInterna(3);
    }
}

void fvExplorerBar::MostraSchedaInterna(int32_t nOperazione)
{
    QGroupBox *sottoScheda = Cornice(QStringLiteral("corScheda"), schedaInput_);
    auto abilitaBarra = [this](bool v) {
        if (auto *barra = ButtonSchedaInterna())
            barra->Enabled(v);
        else if (cmdGrid_)
            cmdGrid_->setEnabled(v);
    };
    if (nOperazione == 1 || nOperazione == 2) {
        nOperazioneInterna_ = 2;
        picHelp_->setEnabled(false);
        abilitaBarra(false);
        if (sottoScheda) {
            Sfondo(sottoScheda, Qt::white);
            sottoScheda->show();
            sottoScheda->raise();
            sottoScheda->setCursor(Qt::ArrowCursor);
        }
        if (objForm_)
            objForm_->setCursor(Qt::ForbiddenCursor);
    } else if (nOperazione == 0 || nOperazione == 3) {
        nOperazioneInterna_ = 0;
        picHelp_->setEnabled(true);
        abilitaBarra(true);
        if (sottoScheda)
            sottoScheda->hide();
        if (objForm_)
            objForm_->unsetCursor();
    }
    ImpostaTabulazione();
    if (nOperazione == 2 && cmdButton_[1]->isEnabled() && cmdButton_[1]->isVisible())
        cmdButton_[1]->setFocus();
}

bool fvExplorerBar::Enabled() const
{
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

// ---- Methods --------------------------------------------------------------

void fvExplorerBar::Intestazione(const QString &cIntestazione)
{
    const int larghezza = std::max(0, width() - Px(3400, true));
    intestazioneRialzata_ = QFontMetrics(barTitle_->font()).horizontalAdvance(cIntestazione) < larghezza;
    barTitle_->setText(intestazioneRialzata_ ? QStringLiteral("\n") + cIntestazione + QStringLiteral("  ")
                                             : cIntestazione);
    DisponiControlli();
}

void fvExplorerBar::ModificaScheda(int32_t nID, int32_t nChiusura, bool lSingoloInput, int nScheda)
{
    if (lSingoloInput) {
        nSchedaRichiesta_ = nScheda;
        nIDRichiesto_ = nID;
        if (nID == -1) {
            // Start-up or the host's unload ends the wait.
            QPointer<fvExplorerBar> io(this);
            while (io && nIDRichiesto_ == -1 && !scaricato_ && objForm_)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return;
    }
    if (visualizza_ == VistaScheda && !SalvaScheda(nChiusura, false))
        return;
    ApriRecordElenco(nID);
    nSchedaRichiesta_ = 0;
}

void fvExplorerBar::ApriRecordElenco(int32_t nID)
{
    QPointer<fvExplorerBar> io(this);
    ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    if (rs) {
        rs->Primo();
        rs->TrovaId(nID);
    }
    if (!rs || rs->DopoLaFine()) {
        NuovaScheda();
        return;
    }
    if (!VerificaSelezione(2)) {
        if (io && visualizza_ == VistaScheda)
            MostraElenco(QString());
        return;
    }
    if (!io)
        return;
    lNuovaScheda_ = false;
    const int n = CaricaScheda(nSchedaRichiesta_);
    if (io)
        MostraSchedaInput(n, QString());
}

void fvExplorerBar::AggiungiScheda(bool lSingoloInput, int32_t nChiusura)
{
    DisabilitaAutoIns = lSingoloInput;
    ModificaScheda(IDNuovoRecord, nChiusura, true, 0);
}

void fvExplorerBar::Conferma()
{
    PremiPulsante(0);
}

int fvExplorerBar::EseguiMacroCampo(FVControls *campo)
{
    if (!campo)
        return 0;
    const QVariantList parametri = campo->ParametriVari().toList();
    const QString nome = parametri.value(0).toString();
    // The description label: the control itself or its name on the host.
    QLabel *etichetta = nullptr;
    const int indice = IndiceEtichetta(nome);
    if (indice >= 0) {
        const QVariant v = parametri.value(indice);
        if (auto *o = v.value<QObject *>())
            etichetta = qobject_cast<QLabel *>(o);
        else if (objForm_ && !v.toString().isEmpty())
            etichetta = objForm_->findChild<QLabel *>(v.toString());
    }
    if (etichetta) {
        // Its designed width is kept once, before anything changes it.
        if (Tag(etichetta).isEmpty())
            etichetta->setProperty(kTag, QString::number(etichetta->width()));
        etichetta->setTextFormat(Qt::PlainText);
        etichetta->clear();
        etichetta->hide();
        etichetta->setFrameShape(QFrame::NoFrame);
        Sfondo(etichetta, QColor(QRgb(ColoreDescrizione)));
    }
    CampoRicerca dati{campo->Valore(), campo->CampoPieno(), campo->Descrizione()};
    const RisultatoRicerca r = EseguiRicercaCampo(parametri, dati, colVariabiliGlobali());
    if (r.nuovoValore)
        campo->Valore(*r.nuovoValore);
    if (etichetta) {
        etichetta->setText(r.etichetta);
        if (r.nonTrovato)
            Sfondo(etichetta, QColor(QRgb(ColoreNonTrovato)));
        etichetta->setVisible(r.etichettaVisibile);
        // The label grows with its text up to its designed width; the
        // tooltip holds the whole text.
        const int progettata = Tag(etichetta).toInt();
        etichetta->adjustSize();
        if (etichetta->width() > progettata)
            etichetta->resize(progettata, etichetta->height());
        etichetta->setToolTip(r.etichetta);
    }
    if (ricercheSilenziose_)
        return r.esito;
    const QString titolo = objForm_ ? objForm_->windowTitle() : QString();
    if (!r.messaggio.isEmpty())
        fv::MsgBox(r.messaggio, fv::vbExclamation, titolo);
    if (r.esito == RicercaGestita && r.idEsistente != 0) {
        QPointer<fvExplorerBar> io(this);
        const auto risposta = fv::MsgBox(campo->Descrizione() + QStringLiteral(" esistente. Vuoi modificarlo?"),
                                         fv::vbQuestion | fv::vbYesNo, titolo);
        if (io && risposta == fv::vbYes)
            ModificaScheda(r.idEsistente, 1, false, 0);
    }
    return r.esito;
}

void fvExplorerBar::DatiValidate(bool &Cancel, int nControllo, bool lAncheSeDisabilitato)
{
    if (aDatiInput_.isEmpty())
        return;
    QStringList ammessi;
    if (visualizza_ == VistaScheda)
        ammessi = {QStringLiteral("corInput"), QStringLiteral("corScheda")};
    else if (visualizza_ == VistaStampa)
        ammessi = {QStringLiteral("corStampa")};
    const int primo = nControllo == Nessuna ? 0 : nControllo;
    const int ultimo = nControllo == Nessuna ? int(aDatiInput_.size()) - 1 : nControllo;
    FVControls *errato = nullptr;
    for (int i = primo; i <= ultimo && i < aDatiInput_.size(); ++i) {
        FVControls *campo = aDatiInput_[i];
        QWidget *controllo = campo ? campo->FVOggetto() : nullptr;
        if (!controllo || !controllo->parentWidget())
            continue;
        const auto contenitore = NomeEIndice(controllo->parentWidget()->objectName());
        if (!contenitore || !ammessi.contains(contenitore->first))
            continue;
        if (controllo->isHidden())
            continue;
        if (controllo->testAttribute(Qt::WA_ForceDisabled) && !lAncheSeDisabilitato)
            continue;
        if (!campo->TestoCorretto(false, false)) {
            Cancel = true;
            errato = campo;
            break;
        }
        if (campo->ParametriVari().isValid()) {
            const int esito = EseguiMacroCampo(campo);
            if (esito == 2) {
                Cancel = true;
                return;
            }
            if (esito == 1) {
                Cancel = true;
                errato = campo;
                break;
            }
        }
    }
    if (Cancel) {
        if (errato) {
            QWidget *controllo = errato->FVOggetto();
            const auto contenitore = NomeEIndice(controllo->parentWidget()->objectName());
            if (visualizza_ == VistaScheda && contenitore && contenitore->first == u"corInput") {
                int scheda = contenitore->second;
                if (scheda >= 10)
                    scheda = scheda / 10 - 1;
                if (scheda != schedaInput_)
                    MostraSchedaInput(scheda, QString());
            }
            controllo->setFocus();
        }
        return;
    }
    if (visualizza_ == VistaScheda)
        eventi_->SchedaValidate(aDatiInput_, Cancel, nControllo);
    else if (visualizza_ == VistaStampa)
        eventi_->StampaValidate(aDatiInput_, Cancel, nControllo);
}

int32_t fvExplorerBar::Ricerca(int32_t Ordine, QLineEdit *Chiave, QWidget *Descrizione, bool SetFocus,
                               int nValoreRitorno, QString cValoreDaCercare)
{
    if (cValoreDaCercare.isEmpty() && Chiave)
        cValoreDaCercare = Chiave->text();
    lModoRicerca_ = true;
    nOrdineRicerca_ = Ordine;
    cValoreRicerca_ = cValoreDaCercare;
    QPointer<fvExplorerBar> io(this);
    QPointer<QWidget> host = objForm_;
    if (host) {
        host->setWindowModality(Qt::ApplicationModal);
        host->show();
        QEventLoop attesa;
        // A selection or a close hides the host (look-up mode keeps it loaded).
        while (host && host->isVisible() && io)
            attesa.processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!io)
        return 0;
    auto *etichetta = qobject_cast<QLabel *>(Descrizione);
    if (idRecord_ != 0) {
        QString cReturn = TestoColonnaElenco(nValoreRitorno - 1).trimmed();
        bool lTabKey = true;
        eventi_->F2Conferma(cReturn, lTabKey);
        if (Chiave)
            Chiave->setText(cReturn);
        if (nValoreRitorno == 1 && etichetta) {
            etichetta->setText(TestoColonnaElenco(1));
            etichetta->show();
            Sfondo(etichetta, QColor(0xE0, 0xE0, 0xE0));
        } else if (nValoreRitorno != 1 && etichetta) {
            etichetta->setText(TestoColonnaElenco(0));
        }
        if (lTabKey && Chiave)
            if (QWidget *seguente = Chiave->nextInFocusChain())
                seguente->setFocus(Qt::TabFocusReason);
    } else if (etichetta && nValoreRitorno == 1) {
        etichetta->hide();
    }
    const int32_t scelto = idRecord_;
    lModoRicerca_ = false;
    ScaricaHost();
    if (SetFocus && scelto == 0 && Chiave)
        Chiave->setFocus();
    return scelto;
}

// ---- Command buttons ------------------------------------------------------

void fvExplorerBar::PremiPulsante(int indice)
{
    if (lInEsecuzione_)
        return;
    QPointer<fvExplorerBar> io(this);
    switch (indice) {
    case 2:
        ProgramHelp().HHDisplayTopicURL(reinterpret_cast<HelpWindowHandle>(objForm_.data()));
        return;
    case 0:
        if (visualizza_ == VistaScheda && nOperazioneInterna_ != 0) {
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
            if (objForm_)
                objForm_->setCursor(Qt::WaitCursor);
            const bool salvata = SalvaScheda(0, false);
            if (!io)
                return;
            if (salvata) {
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
            Enabled(true);
            if (objForm_)
                objForm_->unsetCursor();
            lInEsecuzione_ = false;
        } else if (visualizza_ == VistaElenco && (nSchedeInput_ == 0 || lModoRicerca_)) {
            if (!VerificaSelezione(2) || !io)
                return;
            bool lCancelUnload = false;
            eventi_->ElencoSeleziona(lCancelUnload, cEsegueMenu_);
            if (!io)
                return;
            if (lCancelUnload) {
                cEsegueMenu_.clear();
            } else {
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
        if (visualizza_ == VistaScheda && nOperazioneInterna_ != 0) {
            MostraSchedaInterna(0);
        } else if (visualizza_ == VistaScheda) {
            if (!SalvaScheda(2, false) || !io)
                return;
            if (configurazione_.Elenco() && nIDRichiesto_ == 0)
                MostraElenco(QString());
            else
                ScaricaHost();
        } else if (visualizza_ == VistaStampa) {
            MostraSchedaStampa(2);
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
    if (lModoRicerca_) {
        objForm_->hide();
        return;
    }
    objForm_->close();
}

void fvExplorerBar::CaricamentoHost()
{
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
    if (!PaginaLetta() && !paginaInErrore_) {
        objForm_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        attesaInCorso_ = true;
    }
}

bool fvExplorerBar::RichiestaChiusura(bool daUtente)
{
    if (lModoRicerca_) {
        if (objForm_)
            objForm_->hide();
        return false;
    }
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
    nIDRichiesto_ = 0;
    FineAttesa();
    if (objGrid_ && modello_ && objGrid_->model() == modello_)
        objGrid_->setModel(nullptr);
    for (FVControls *campo : std::as_const(aDatiInput_)) {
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
        auto *w = qobject_cast<QWidget *>(watched);
        // Keys typed into the menu page belong to the page.
        if (w && (w == picHelp_ || picHelp_->isAncestorOf(w)))
            return false;
        if (w && w->isWindow() == false && w->window() == objForm_->window() && w->hasFocus())
            return GestisciTasto(static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyRelease);
        if (w && w == objForm_->window() && w->isActiveWindow() && !QApplication::focusWidget())
            return GestisciTasto(static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyRelease);
    }
    return QWidget::eventFilter(watched, event);
}

bool fvExplorerBar::GestisciTasto(QKeyEvent *e, bool rilascio)
{
    if (e->isAutoRepeat() && rilascio)
        return false;
    const int tasto = e->key();
    if (!rilascio) {
        if (tasto == Qt::Key_Escape) {
            if (DisabilitaTastoESC) {
                DisabilitaTastoESC = false;
                return false;
            }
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
        if (visualizza_ == VistaScheda && cmdButton_[0]->isEnabled() && (nOperazioneInterna_ != 0 || Enabled()))
            PremiPulsante(0);
        return true;
    case Qt::Key_F8:
        if (visualizza_ == VistaScheda || visualizza_ == VistaElenco)
            pagina_->ImpostaTitolo(QStringLiteral("#CMD:Stampa1"));
        else if (visualizza_ == VistaStampa)
            PremiPulsante(0);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (!Enabled() || visualizza_ != VistaScheda || nOperazioneInterna_ != 0)
            return false;
        if (e->modifiers() & Qt::ControlModifier) {
            if (configurazione_.Elenco()) {
                if (tasto == Qt::Key_PageUp)
                    RecordPrecedente();
                else
                    RecordSuccessivo();
            }
            return true;
        }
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
    if (disposizioneInCorso_)
        return;
    disposizioneInCorso_ = true;
    const double tx = TwipsPixel(true), ty = TwipsPixel(false);
    const auto g = CalcolaGeometriaExplorer(qRound(width() * tx), qRound(height() * ty), tx, ty, mostraTitoliScheda_);
    const auto px = [this](const QRect &r) {
        return QRect(Px(r.x(), true), Px(r.y(), false), std::max(0, Px(r.width(), true)),
                     std::max(0, Px(r.height(), false)));
    };
    picHelp_->setGeometry(px(g.menu));
    if (QWidget *vista = pagina_->Vista())
        vista->setGeometry(QRect(sinistraPagina_, -2, picHelp_->width() + 12, picHelp_->height() + 4));
    // A header that carries a short text stands higher, its text on the
    // second line.
    const QRect intestazione = px(g.intestazione);
    const int rialzo = intestazioneRialzata_ ? Px(150, false) : 0;
    barTitle_->setGeometry(intestazione.adjusted(0, -rialzo, 0, 0));
    etcTitolo_->setGeometry(px(g.titolo));
    cmdButton_[0]->setGeometry(px(g.ok));
    cmdButton_[1]->setGeometry(px(g.annulla));
    cmdButton_[2]->setGeometry(px(g.guida));
    cmdRicerca_->move(Px(g.ricerca.x(), true), Px(g.ricerca.y(), false));
    lineButton_->setGeometry(px(g.riga));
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
