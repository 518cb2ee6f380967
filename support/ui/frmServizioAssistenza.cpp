/*
 * Lets the user write a support request, sends it as a package over FTP, fetches the answers and
 * shows both in a history grid. Three cards hang on fvExplorerBar1, whose events arrive in the
 * Inizializza, Scheda and MenuComando methods. Sending runs SchedaValidate, which copies the
 * database into the work folder, then SchedaConferma, which packs, uploads and records. Receiving
 * runs RiceviMessaggi, ScaricaMessaggi and RiceviPacchetto. An FTP session goes from
 * ConnettiServerFtp to DisconnettiServerFtp and ChiudiFtp; failures travel in lFtpErrore and
 * ultimoErroreFtp_, a cancelled send in lInvioAnnullato. Clicks still arrive during a transfer,
 * hence the flags for work in progress.
 */
#include "support/ui/frmServizioAssistenza.h"
#include "platform/LavoroInCorso.h"
#include "platform/OutsideFile.h"
#include "support/ui/FinestraAssistenza.h"

#include "app/ServiziComandi.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "app/ui/frmMain.h"
#include "classlib/cUnzip.h"
#include "classlib/ui/FVControls.h"
#include "explorer/ui/fvExplorerBar.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/ftp/FVFtp.h"
#include "platform/ui/FinestraFissa.h"
#include "support/mStruttureMDB.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace dicor {

namespace {

// Colours of the classic &H00BBGGRR& values.
QColor Bgr(quint32 bgr)
{
    // Red is the lowest byte, the reverse of the usual RRGGBB order: 0x00C0C0FF gives red 255,
    // green 192, blue 192, the pink of the request card.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

const QColor kBluProva = Bgr(0x00C00000);
const QColor kGrigioProva = Bgr(0x00C0C0C0);
const QColor kTestataAperta = Bgr(0x00E0E0FF);
const QColor kTestataChiusa = Bgr(0x00F0F0F0);
const QColor kMessaggioAperto = Bgr(0x00F0F0FF);
const QColor kMessaggioChiuso = Bgr(0x00FAFAFA);

// Column positions in the grid. The last three are hidden; ColProtocollo and ColOggetto carry what
// Rispondi reads from the chosen row.
enum ColonnaCronologia { ColMittente = 0, ColMessaggio, ColAllegato, ColProtocollo, ColOggetto, ColBody };
// The item role under which CaricaCronologia stores whether a request is still open and Rispondi
// reads it; roles from Qt::UserRole on are free for a program's own data.
constexpr int kRuoloAperto = Qt::UserRole + 1;

// Sending and receiving share this folder and both empty it, so they must not overlap;
// RiceviMessaggi checks the flags of both. The path ends in "/", so a file name can be appended
// directly.
QString CartellaLavoro()
{
    return PercorsoTemporaneo() + CodiceProgrammaAssistenza + u'/';
}

// Empties a folder of the private temporary folder (and makes it), ignoring
// what cannot be removed.
void SvuotaCartella(const QString &cartella)
{
    QDir d(cartella);
    if (d.exists())
        d.removeRecursively();
    // removeRecursively takes away the folder itself as well, so it has to be made again.
    QDir().mkpath(cartella);
}

// A label that reacts to a click.
class Etichetta : public QLabel {
public:
    using QLabel::QLabel;
    // Empty until a caller sets it; calling an empty std::function throws, hence the test before
    // the call.
    std::function<void()> clic;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The base class finishes with the event first, since clic may change the card or open a
        // message box.
        QLabel::mouseReleaseEvent(e);
        if (clic && isEnabled())
            clic();
    }
};

// A check box whose long text wraps beside it, as one control.
QCheckBox *CasellaConTesto(QWidget *parent, QGridLayout *griglia, int riga, int colonna, const QString &testo,
                           QLabel **etichetta)
{
    auto *casella = new QCheckBox(parent);
    auto *testoCasella = new Etichetta(testo, parent);
    testoCasella->setWordWrap(true);
    // A QCheckBox does not wrap its caption, so the box has none and the label passes its clicks
    // on. click() is used and not setChecked() because it also sends clicked, which recolours the
    // test text. Box and label have the same parent and so go together.
    testoCasella->clic = [casella] {
        if (casella->isEnabled())
            casella->click();
    };
    auto *riquadro = new QHBoxLayout;
    riquadro->setContentsMargins(0, 0, 0, 0);
    riquadro->addWidget(casella, 0, Qt::AlignTop);
    riquadro->addWidget(testoCasella, 1);
    griglia->addLayout(riquadro, riga, colonna);
    // Only a caller that styles the label later asks for it; others pass nullptr.
    if (etichetta)
        *etichetta = testoCasella;
    return casella;
}

QLabel *Testo(const QString &t, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    // Keeps a "<" in the text from being read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// An answer as the server lists it. Name, date and size are copied out of the session's list so
// that the downloads can work from them; dimensione is already limited by ScaricaMessaggi.
struct frmServizioAssistenza::EntrataRisposta {
    QString nome;
    QDateTime data;
    qint64 dimensione = 0;
};

frmServizioAssistenza::frmServizioAssistenza(QWidget *parent)
    : QWidget(parent, fv::FlagFinestraFissa)
{
    setObjectName(QStringLiteral("frmServizioAssistenza"));
    setWindowTitle(TitoloAssistenza);
    setFixedSize(Px(this, 10995, true), Px(this, 6615, false));
    // A clock that can be replaced: it dates new protocols and the recorded requests. The timing
    // of transfers reads the system time directly.
    orologio = [] { return QDateTime::currentDateTime(); };

    QStyle *stile = style();
    // CaricaCronologia picks by position: 0 an answer, 2 an attachment, 3 a closed request, 4 a
    // message sent. Place 1 stays empty to keep the numbers.
    imgList = {stile->standardIcon(QStyle::SP_MessageBoxInformation), QIcon(),
               stile->standardIcon(QStyle::SP_FileIcon), stile->standardIcon(QStyle::SP_DialogApplyButton),
               stile->standardIcon(QStyle::SP_ArrowRight)};

    CostruisciSchede();
    fvExplorerBar1 = new fvExplorerBar(this, this);

    // Outside the cards, above the control.
    cmdButton[0] = new QPushButton(QStringLiteral("&Annulla"), this);
    cmdButton[0]->setObjectName(QStringLiteral("cmdButton0"));
    cmdButton[0]->setAutoDefault(false);
    // This button takes the place of the control's own ANNULLA button when there is a history to
    // go back to or a send to interrupt; its geometry is copied from that button.
    cmdButton[0]->hide();
    FVControls::SenzaConvalida(cmdButton[0]);

    corProgress = new QFrame(this);
    corProgress->setObjectName(QStringLiteral("corProgress"));
    corProgress->setAutoFillBackground(true);
    QPalette bianco = corProgress->palette();
    bianco.setColor(QPalette::Window, Qt::white);
    corProgress->setPalette(bianco);
    corProgress->setFrameShape(QFrame::StyledPanel);
    auto *progresso = new QVBoxLayout(corProgress);
    progresso->setContentsMargins(8, 4, 8, 4);
    progresso->setSpacing(2);
    etcUserInfo = new QLabel(corProgress);
    etcUserInfo->setObjectName(QStringLiteral("etcUserInfo"));
    etcUserInfo->setAlignment(Qt::AlignCenter);
    QFont grassetto = etcUserInfo->font();
    grassetto.setBold(true);
    etcUserInfo->setFont(grassetto);
    barProgress = new QProgressBar(corProgress);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setTextVisible(false);
    barProgress->hide();
    etcFTPInfo = new QLabel(corProgress);
    etcFTPInfo->setObjectName(QStringLiteral("etcFTPInfo"));
    etcFTPInfo->setAlignment(Qt::AlignCenter);
    QFont piccolo = etcFTPInfo->font();
    // One point smaller, but not below 6. A font given in pixels answers -1 as its point size, and
    // the floor covers that case too.
    piccolo.setPointSizeF(std::max(6.0, piccolo.pointSizeF() - 1));
    etcFTPInfo->setFont(piccolo);
    QPalette grigio = etcFTPInfo->palette();
    grigio.setColor(QPalette::WindowText, Qt::darkGray);
    etcFTPInfo->setPalette(grigio);
    progresso->addWidget(etcUserInfo);
    progresso->addWidget(barProgress);
    progresso->addWidget(etcFTPInfo);
    corProgress->hide();

    for (int i = 0; i < 3; ++i)
        connect(cmdButton[i], &QPushButton::clicked, this, [this, i] { PremiPulsante(i); });
    // The window sees its keys before the control does.
    qApp->installEventFilter(this);
}

frmServizioAssistenza::~frmServizioAssistenza()
{
    // The filter sits on the whole application; from here on no key reaches eventFilter, which
    // reads members of this window.
    qApp->removeEventFilter(this);
}

void frmServizioAssistenza::CostruisciSchede()
{
    const char *titoli[] = {"Cronologia", "Richiesta assistenza", "Servizio assistenza"};
    const quint32 sfondi[] = {0x00E0E0E0, 0x00C0C0FF, 0x00C0E0FF};
    for (int i = 0; i < 3; ++i) {
        corInput[i] = new QGroupBox(QString::fromUtf8(titoli[i]), this);
        corInput[i]->setObjectName(QStringLiteral("corInput%1").arg(i));
        // Only noted here; SchedaVisualizza puts it into the palette each time the card is shown.
        corInput[i]->setProperty("ColoreSfondo", Bgr(sfondi[i]));
        corInput[i]->hide();
    }

    // Card 0: the history.
    auto *c0 = new QVBoxLayout(corInput[0]);
    c0->setContentsMargins(0, 0, 0, 0);
    grdCronologia = new QTableWidget(corInput[0]);
    grdCronologia->setObjectName(QStringLiteral("grdCronologia"));
    grdCronologia->setProperty("Tag", QStringLiteral("*"));
    etcNessunaRichiesta = new QLabel(QStringLiteral("Nessuna richiesta inviata al Servizio Assistenza!"), corInput[0]);
    etcNessunaRichiesta->setObjectName(QStringLiteral("etcLabel11"));
    etcNessunaRichiesta->setAlignment(Qt::AlignCenter);
    etcNessunaRichiesta->setWordWrap(true);
    QFont grande = etcNessunaRichiesta->font();
    grande.setPointSizeF(13.5);
    grande.setBold(true);
    etcNessunaRichiesta->setFont(grande);
    QPalette rosso = etcNessunaRichiesta->palette();
    rosso.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    etcNessunaRichiesta->setPalette(rosso);
    // The notice and the grid take turns in the same place, as lCronologiaVuota decides.
    etcNessunaRichiesta->hide();
    c0->addWidget(grdCronologia, 1);
    c0->addWidget(etcNessunaRichiesta, 1);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    cmdButton[1] = new QPushButton(QStringLiteral("&Rispondi"), corInput[0]);
    cmdButton[1]->setObjectName(QStringLiteral("cmdButton1"));
    cmdButton[1]->setEnabled(false);
    cmdButton[2] = new QPushButton(QStringLiteral("&Nuova richiesta"), corInput[0]);
    cmdButton[2]->setObjectName(QStringLiteral("cmdButton2"));
    for (int i : {1, 2}) {
        cmdButton[i]->setAutoDefault(false);
        FVControls::SenzaConvalida(cmdButton[i]);
        pulsanti->addWidget(cmdButton[i]);
    }
    c0->addLayout(pulsanti);

    // Card 1: the request.
    auto *c1 = new QGridLayout(corInput[1]);
    c1->setContentsMargins(4, 4, 4, 4);
    c1->setVerticalSpacing(4);
    int riga = 0;
    // Puts a caption into the current row without moving on; the field added next raises riga. A
    // caption therefore has to come before its field.
    const auto etichetta = [&](const char *testo) {
        auto *l = new QLabel(QString::fromUtf8(testo), corInput[1]);
        c1->addWidget(l, riga, 0, Qt::AlignRight | Qt::AlignTop);
        return l;
    };
    etichetta("Azienda");
    txtMittente = new QLineEdit(corInput[1]);
    txtMittente->setObjectName(QStringLiteral("txtMittente"));
    c1->addWidget(txtMittente, riga++, 1);
    etichetta("Descrizione");
    auto *motivo = Testo(QStringLiteral("Motivazione della richiesta d'assistenza, descrizione dettagliata della "
                                        "problematica riscontrata."),
                         corInput[1]);
    QFont corsivo = motivo->font();
    corsivo.setItalic(true);
    motivo->setFont(corsivo);
    c1->addWidget(motivo, riga++, 1);
    txtProblema = new QPlainTextEdit(corInput[1]);
    txtProblema->setObjectName(QStringLiteral("txtProblema"));
    txtProblema->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtProblema->setTabChangesFocus(true);
    c1->addWidget(txtProblema, riga++, 1);
    // riga has already moved on, so riga - 1 is the description, the row that takes the spare
    // height.
    c1->setRowStretch(riga - 1, 1);
    etichetta("Oggetto");
    txtOggetto = new QLineEdit(corInput[1]);
    txtOggetto->setObjectName(QStringLiteral("txtOggetto"));
    c1->addWidget(txtOggetto, riga++, 1);
    etichetta("Allegato");
    chkInviaArchivi = CasellaConTesto(
        corInput[1], c1, riga++, 1,
        QStringLiteral("Invia copia degli archivi al Servizio Assistenza per la verifica del problema"), nullptr);
    chkInviaArchivi->setObjectName(QStringLiteral("chkInviaArchivi"));
    chkInviaArchivi->setChecked(true);
    etichetta("Utente");
    txtUtente = new QLineEdit(corInput[1]);
    txtUtente->setObjectName(QStringLiteral("txtUtente"));
    txtUtente->setProperty("Tag", QStringLiteral("*"));
    c1->addWidget(txtUtente, riga++, 1);
    etcProva = new QLabel(QStringLiteral("Test di trasmissione"), corInput[1]);
    etcProva->setObjectName(QStringLiteral("etcLabel6"));
    QFont prova = etcProva->font();
    prova.setBold(true);
    etcProva->setFont(prova);
    QPalette blu = etcProva->palette();
    blu.setColor(QPalette::WindowText, Qt::blue);
    etcProva->setPalette(blu);
    c1->addWidget(etcProva, riga, 0, Qt::AlignRight | Qt::AlignTop);
    QLabel *testoProva = nullptr;
    chkProva = CasellaConTesto(corInput[1], c1, riga++, 1,
                               QStringLiteral("Questo messaggio verrà regolarmente inoltrato con le stesse modalità "
                                              "del reale servizio di assistenza. Non verrà letto dal personale di "
                                              "assistenza ma si riceverà una risposta automatica dal server di "
                                              "sistema."),
                               &testoProva);
    chkProva->setObjectName(QStringLiteral("chkProva"));
    testoProva->setObjectName(QStringLiteral("etcTestoProva"));
    etcTestoProva_ = testoProva;
    // clicked comes only from the user, so code that ticks the box has to recolour the text
    // itself, as SchedaVisualizza does.
    connect(chkProva, &QCheckBox::clicked, this, [this] { ColoreProva(); });
    ColoreProva();
    c1->setColumnStretch(1, 1);

    // Card 2: the service and its links.
    auto *c2 = new QGridLayout(corInput[2]);
    c2->setContentsMargins(8, 8, 8, 8);
    c2->setHorizontalSpacing(8);
    c2->setVerticalSpacing(6);
    int r2 = 0;
    c2->addWidget(Testo(QStringLiteral("Questo servizio permette di inviare un messaggio al Servizio Assistenza in "
                                       "modo semplice ed automatico."),
                        corInput[2]),
                  r2++, 0, 1, 2);
    c2->addWidget(Testo(QStringLiteral("Se si è connessi ad internet è possibile selezionare:"), corInput[2]), r2++, 0,
                  1, 2);
    struct Link {
        int indice;
        const char *testo;
        const char *descrizione;
    };
    // In the order shown on the card, not by number. The number is what CliccaLink switches on
    // and, less 14, the place in link_.
    const Link link[] = {
        {14, "Richiesta assistenza", "per richiedere assistenza, preparando un nuovo messaggio ed inviandolo al servizio;"},
        {15, "Messaggi in arrivo", "per ricevere, se disponibili, le risposte ai messaggi inviati;"},
        {17, "Test di trasmissione", "per verificare la funzionalità del servizio, inviando un messaggio di prova."},
        {16, "Cronologia", "per visualizzare tutti i messaggi inviati e ricevuti."},
    };
    for (const Link &l : link) {
        // The history works without a connection, so it comes last, under a heading of its own.
        if (l.indice == 16)
            c2->addWidget(Testo(QStringLiteral("Se non si è connessi ad internet è possibile selezionare:"), corInput[2]),
                          r2++, 0, 1, 2);
        auto *e = new Etichetta(QString::fromUtf8(l.testo), corInput[2]);
        e->setObjectName(QStringLiteral("etcLabel%1").arg(l.indice));
        QFont f = e->font();
        f.setPointSizeF(9.75);
        f.setUnderline(true);
        e->setFont(f);
        QPalette p = e->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        e->setPalette(p);
        e->setCursor(Qt::PointingHandCursor);
        // The table is local and gone by the time of a click, so the lambda keeps a copy of the
        // number.
        const int indice = l.indice;
        e->clic = [this, indice] { CliccaLink(indice); };
        link_[static_cast<size_t>(indice - 14)] = e;
        c2->addWidget(e, r2, 0, Qt::AlignLeft | Qt::AlignTop);
        c2->addWidget(Testo(QString::fromUtf8(l.descrizione), corInput[2]), r2++, 1);
    }
    c2->setColumnStretch(1, 1);
    c2->setRowStretch(r2, 1);

    ImpostaGriglia();
    // Rispondi works on the selected row and is available only while there is one.
    connect(grdCronologia, &QTableWidget::itemSelectionChanged, this, [this] {
        cmdButton[1]->setEnabled(!grdCronologia->selectedItems().isEmpty());
    });
}

// Link 14 is at place 0 and link 17 at place 3; any other number answers nullptr.
QLabel *frmServizioAssistenza::etcLink(int indice) const
{
    return indice >= 14 && indice <= 17 ? link_[static_cast<size_t>(indice - 14)] : nullptr;
}

void frmServizioAssistenza::ColoreProva()
{
    QPalette p = etcTestoProva_->palette();
    p.setColor(QPalette::WindowText, chkProva->isChecked() ? kBluProva : kGrigioProva);
    etcTestoProva_->setPalette(p);
}

// Runs when the cards are built and again from InizializzaInput; repeating it sets the same
// layout. Updates are held back so that the grid is painted once, at the end.
void frmServizioAssistenza::ImpostaGriglia()
{
    grdCronologia->setUpdatesEnabled(false);
    grdCronologia->setIconSize(QSize(16, 16));
    grdCronologia->setColumnCount(6);
    grdCronologia->setHorizontalHeaderLabels({QStringLiteral("Mittente"), QStringLiteral("Messaggio"), QString(),
                                              QStringLiteral("Protocollo"), QStringLiteral("Oggetto"),
                                              QStringLiteral("Body")});
    for (int c : {ColMittente, ColMessaggio})
        grdCronologia->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // At least 90 pixels; wide enough for the answers' sender beside its icon.
    const int mittente = grdCronologia->fontMetrics().horizontalAdvance(QStringLiteral("Assistenza")) +
                         grdCronologia->iconSize().width() + 24;
    // With an icon of 16 pixels, a text of 60 gives 60 + 16 + 24 = 100, which is used; a text of
    // 40 gives 80, and the minimum of 90 holds.
    grdCronologia->setColumnWidth(ColMittente, std::max(90, mittente));
    grdCronologia->setColumnWidth(ColMessaggio, 366);
    grdCronologia->setColumnWidth(ColAllegato, 12 + 12);
    grdCronologia->setColumnHidden(ColProtocollo, true);
    grdCronologia->setColumnHidden(ColOggetto, true);
    // The row-text column is drawn across the row: its text stands in the
    // first cell of the header row, spanning the visible columns.
    grdCronologia->setColumnHidden(ColBody, true);
    grdCronologia->horizontalHeader()->setStretchLastSection(false);
    // In this mode the header gives the column whatever width the others leave, regardless of the
    // width set above.
    grdCronologia->horizontalHeader()->setSectionResizeMode(ColMessaggio, QHeaderView::Stretch);
    grdCronologia->verticalHeader()->hide();
    grdCronologia->setWordWrap(true);
    grdCronologia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCronologia->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCronologia->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCronologia->setUpdatesEnabled(true);
}

// ---- The control's events -----------------------------------------------------------

void frmServizioAssistenza::InizializzaForm(QString &cDatabase, int &nInput)
{
    cDatabase.clear();
    // The six fields that InizializzaInput binds at places 0 to 5; a field added there has to be
    // counted here.
    nInput = 6;
    lFtpErrore = lInvioAnnullato = false;
    // A failure is only reported and the window opens all the same; CaricaCronologia then takes a
    // history it cannot read as an empty one.
    try {
        CreaArchivioSupporto(QStringLiteral("Supporto"));
    } catch (const fv::FvError &e) {
        fv::MsgBox(QStringLiteral("L'archivio del Servizio Assistenza non può essere creato:\r\n") + e.description(),
                   fv::vbExclamation, TitoloAssistenza);
    }
    chkProva->setVisible(true);
    etcProva->setVisible(chkProva->isVisible());
}

void frmServizioAssistenza::InizializzaInput(DatiInput &aDati)
{
    // Binds one field to its control and skips places that are missing or null. A length of 0 sets
    // no limit.
    const auto lega = [&](int i, QWidget *controllo, const char *descrizione, bool obbligatorio, int lunghezza) {
        if (i >= aDati.size() || !aDati[i])
            return;
        aDati[i]->FVOggetto(controllo);
        aDati[i]->Descrizione(QString::fromUtf8(descrizione)).Obbligatorio(obbligatorio);
        if (lunghezza > 0)
            aDati[i]->Lunghezza(lunghezza);
    };
    lega(0, txtMittente, "Azienda", true, 50);
    // The description is a multi-line box: its mandatory check is the
    // window's own (SchedaValidate).
    lega(1, txtProblema, "Descrizione", true, 0);
    lega(2, txtOggetto, "Oggetto", true, 50);
    lega(3, chkInviaArchivi, "Allegato", false, 0);
    // The limit for the user's name is asked of the support archive's column, not written here as
    // a number.
    lega(4, txtUtente, "Utente", true, LunghezzaColonnaSupporto(QStringLiteral("Utente")));
    lega(5, chkProva, "Test di trasmissione", false, 0);
    ImpostaGriglia();
}

void frmServizioAssistenza::MenuComando(int32_t &nTipo, QString &cComando, int &, bool &)
{
    // CliccaLink calls this as well, so the link and the menu command take the same way.
    if (nTipo == ComandoControllo && cComando == u"RicezioneMessaggi")
        RiceviMessaggi();
}

void frmServizioAssistenza::SchedaAzzera(DatiInput &, QString &)
{
    chkInviaArchivi->setChecked(true);
}

void frmServizioAssistenza::SchedaCarica(DatiInput &, int32_t &, QString &, int &nScheda)
{
    // The window's own Annulla lies over the control's button and has to follow its place.
    cmdButton[0]->setGeometry(fvExplorerBar1->ButtonANNULLA()->geometry());
    CaricaCronologia();
    nScheda = 3;
}

void frmServizioAssistenza::SchedaVisualizza(DatiInput &, int32_t &, int &nScheda)
{
    QPushButton *ok = fvExplorerBar1->ButtonOK();
    QPushButton *chiudi = fvExplorerBar1->ButtonANNULLA();
    // The control paints the card white; each card keeps its own colour.
    if (nScheda >= 0 && nScheda < 3) {
        QPalette p = corInput[nScheda]->palette();
        p.setColor(QPalette::Window, corInput[nScheda]->property("ColoreSfondo").value<QColor>());
        corInput[nScheda]->setPalette(p);
    }
    cmdButton[0]->setGeometry(chiudi->geometry());
    switch (nScheda) {
    case 0:
        // Coming back to the history drops the request: without protocol, reply flag and texts,
        // the next visit to card 1 starts a new one.
        cProtocollo.clear();
        lRisposta_ = false;
        txtOggetto->clear();
        txtProblema->clear();
        txtOggetto->setEnabled(true);
        chiudi->show();
        cmdButton[0]->hide();
        etcNessunaRichiesta->setVisible(lCronologiaVuota);
        grdCronologia->setVisible(!lCronologiaVuota);
        break;
    case 1:
        // A protocol already set on arrival belongs to an existing request, as when Rispondi has
        // just put it there. Whether it is a test then follows from the protocol and can no longer
        // be changed.
        chkProva->setEnabled(cProtocollo.isEmpty());
        if (!cProtocollo.isEmpty())
            chkProva->setChecked(EProva(cProtocollo));
        // The test option is on show only while it is ticked, which the test link does before it
        // changes the card.
        chkProva->setVisible(chkProva->isChecked());
        etcTestoProva_->setVisible(chkProva->isChecked());
        etcProva->setVisible(chkProva->isChecked());
        ColoreProva();
        // Has to come after the checks above, which take an empty protocol as the sign of a new
        // request.
        if (cProtocollo.isEmpty())
            cProtocollo = NuovoProtocollo(orologio());
        txtOggetto->setToolTip(QStringLiteral("Protocollo: ") + cProtocollo);
        ok->setText(QStringLiteral("&Invia"));
        // With an empty history there is no card to return to, so the control's own button is
        // offered; otherwise the window's Annulla, which leads back to card 0.
        chiudi->setVisible(lCronologiaVuota);
        cmdButton[0]->setVisible(!lCronologiaVuota);
        cmdButton[0]->raise();
        break;
    case 2:
        cProtocollo.clear();
        lRisposta_ = false;
        txtOggetto->clear();
        txtProblema->clear();
        fvExplorerBar1->NascondiSchedaInput(3);
        corInput[2]->setEnabled(true);
        break;
    default:
        break;
    }
    ok->setVisible(nScheda == 1);
}

void frmServizioAssistenza::SchedaModificata(DatiInput &, bool &lModificata)
{
    lModificata = false; // nothing is ever saved from these cards
}

void frmServizioAssistenza::SchedaValidate(DatiInput &, bool &Annulla, int &nControllo)
{
    // A call that names a single field is let through; the checks below are for the card as a
    // whole.
    if (nControllo != fvExplorerBar::Nessuna)
        return;
    // Read again for each send, so that settings changed meanwhile count. ConnettiServerFtp then
    // works with this copy.
    impostazioni_ = LeggiImpostazioniAssistenza();
    if (!impostazioni_) {
        fv::MsgBox(MessaggioNonConfigurato, fv::vbExclamation, TitoloAssistenza);
        Annulla = true;
        return;
    }
    const QString descrizione = txtProblema->toPlainText();
    if (descrizione.trimmed().isEmpty()) {
        fv::MsgBox(QStringLiteral("Il campo Descrizione è obbligatorio!"), fv::vbExclamation, TitoloAssistenza);
        Annulla = true;
        txtProblema->setFocus();
        return;
    }
    // The length is taken with its blanks: 49 characters bring the question, 50 do not. It is a
    // warning only, and OK goes on.
    if (descrizione.size() < 50 &&
        fv::MsgBox(QStringLiteral("Le informazioni inserite potrebbero non essere sufficenti per il servizio "
                                  "assistenza: è consigliabile inserire una descrizione più dettagliata!\r\n\r\n"
                                  "Selezionare OK per continuare comunque, altrimenti selezionare ANNULLA per "
                                  "integrare il messaggio."),
                   fv::vbOKCancel | fv::vbExclamation, TitoloAssistenza) == fv::vbCancel) {
        Annulla = true;
        txtProblema->setFocus();
        return;
    }
    const QString cartella = CartellaLavoro();
    // Emptied before the copy is made, so that nothing from an earlier send or answer gets among
    // the files to pack.
    SvuotaCartella(cartella);
    if (chkInviaArchivi->isChecked()) {
        // A consistent copy, taken under the database's write lock.
        const QString origine = Percorsi(PercorsoArchivi) + FileDatabaseDichiarazioni;
        // Copied, missing and failed leave the loop. For the remaining outcome the user is asked:
        // OK tries the copy again, with attesaBloccoMs once more as its limit, and ANNULLA gives
        // up the send.
        while (!Annulla) {
            const RisultatoCopia r = CopiaDatabaseBloccato(origine, cartella + VoceDatabasePacchetto, attesaBloccoMs);
            if (r.esito == EsitoCopia::Copiato)
                break;
            if (r.esito == EsitoCopia::Mancante) {
                // Going on without the copy has to untick the box, because SchedaConferma reads it
                // again to decide whether the database goes into the package.
                if (fv::MsgBox(QStringLiteral("L'archivio delle dichiarazioni non è stato trovato nella cartella "
                                              "dei dati: la richiesta può essere inviata senza la copia degli "
                                              "archivi.\r\n\r\nSelezionare OK per continuare, altrimenti ANNULLA "
                                              "per rinunciare."),
                               fv::vbOKCancel | fv::vbExclamation, TitoloAssistenza) == fv::vbCancel)
                    Annulla = true;
                else
                    chkInviaArchivi->setChecked(false);
                break;
            }
            if (r.esito == EsitoCopia::Errore) {
                fv::MsgBox(QStringLiteral("La copia degli archivi da inviare non può essere preparata:\r\n") +
                               r.messaggio,
                           fv::vbExclamation, TitoloAssistenza);
                Annulla = true;
                break;
            }
            if (fv::MsgBox(QStringLiteral("Per inviare gli archivi al Servizio Assistenza è necessario che nessun "
                                          "altro utente utilizzi il programma durante la fase di invio: verificare e "
                                          "premere OK per continuare."),
                           fv::vbOKCancel | fv::vbExclamation) == fv::vbCancel)
                Annulla = true;
        }
        if (Annulla)
            return;
    }
    if (fv::MsgBox(QStringLiteral("Si stanno per inviare informazioni al Servizio Assistenza: accertarsi di essere "
                                  "connessi internet!\r\n\r\nSelezionare OK per continuare, altrimenti ANNULLA per "
                                  "rinunciare."),
                   fv::vbOKCancel | fv::vbInformation, TitoloAssistenzaMaiuscolo) == fv::vbCancel)
        Annulla = true;
}

void frmServizioAssistenza::AbilitaRichiesta(bool abilita)
{
    // The type is spelt out because these pointers are of different classes and a plain braced
    // list could not settle on one.
    for (QWidget *w : std::initializer_list<QWidget *>{txtUtente, txtMittente, txtProblema, chkInviaArchivi})
        w->setEnabled(abilita);
    // A reply keeps its subject.
    txtOggetto->setEnabled(abilita && !lRisposta_);
}

void frmServizioAssistenza::MostraProgresso(bool visibile)
{
    if (visibile) {
        // Covers the foot of the card. 975 twips are 65 pixels at 96 dpi. QRect::bottom() is the
        // last row inside, hence the + 1: a card from 40 with height 300 has bottom 339, so the
        // panel starts at 275 and ends level with the card.
        const QRect scheda = corInput[0]->geometry();
        const int altezza = Px(this, 975, false);
        corProgress->setGeometry(scheda.x(), scheda.bottom() + 1 - altezza, scheda.width(), altezza);
        corProgress->show();
        corProgress->raise();
    } else {
        corProgress->hide();
    }
}

void frmServizioAssistenza::AggiungiBarra(qint64 passo)
{
    // The sum is made in 64 bits and capped, since QProgressBar ignores a value beyond its range
    // and would stand still. With the bar hidden, as while connecting to receive, nothing happens.
    if (barProgress->isVisible())
        barProgress->setValue(static_cast<int>(std::min<qint64>(barProgress->value() + passo, barProgress->maximum())));
}

void frmServizioAssistenza::SchedaConferma(DatiInput &, int32_t &)
{
    const fv::LavoroInCorso lavoro;
    // Lets the control leave the card after this method; the failure path sets it to true so that
    // the card stays.
    fvExplorerBar1->ContinuaSuConferma = false;
    lInvioAnnullato = false;
    lFtpErrore = false;
    ultimoErroreFtp_.clear();
    lInvioInCorso = true;
    MostraProgresso(true);
    const bool prova = chkProva->isChecked();
    // Settled before anything is sent: the file names on the server and the recorded row are both
    // made from this value.
    cProtocollo = ProtocolloInvio(cProtocollo, prova);
    etcUserInfo->setText(QStringLiteral("Preparazione richiesta assistenza in corso..."));
    AbilitaRichiesta(false);
    txtOggetto->setEnabled(false);
    // During the send the window's Annulla is the only one of these buttons left, and with
    // lInvioInCorso set it asks about interrupting instead of changing the card.
    fvExplorerBar1->ButtonOK()->hide();
    fvExplorerBar1->ButtonANNULLA()->hide();
    cmdButton[0]->show();
    cmdButton[0]->raise();

    // What was sent or not, the window goes back to the card as it was.
    const auto ripristina = [this] {
        barProgress->hide();
        MostraProgresso(false);
        etcUserInfo->clear();
        etcFTPInfo->clear();
        lInvioInCorso = false;
    };
    const auto fallito = [&](const QString &motivo) {
        // Runs first, so that the window is no longer marked as sending while the message box is
        // open.
        ripristina();
        // Nothing of an interrupted or failed send stays behind, the copy
        // of the archive included; another try makes them anew.
        SvuotaCartella(CartellaLavoro());
        if (!motivo.isEmpty())
            fv::MsgBox(QStringLiteral("La richiesta al Servizio Assistenza non è stata inviata:\r\n") + motivo,
                       fv::vbExclamation, TitoloAssistenza);
        // The card stays, with what the user wrote, to try again.
        fvExplorerBar1->ContinuaSuConferma = true;
        AbilitaRichiesta(true);
        fvExplorerBar1->ButtonOK()->show();
        fvExplorerBar1->ButtonANNULLA()->setVisible(lCronologiaVuota);
        cmdButton[0]->setVisible(!lCronologiaVuota);
    };

    const QString cartella = CartellaLavoro();
    QDir().mkpath(cartella);
    // Only an old package is removed, not the whole folder, which holds the database copy made by
    // SchedaValidate.
    QFile::remove(cartella + NomePacchettoLocale());
    const QString oggetto = txtOggetto->text();
    const QString descrizione = txtProblema->toPlainText();
    {
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
        // leaves no half request behind. Some errors show only at commit, so opening, writing and
        // committing are all tested.
        QSaveFile richiesta(cartella + FileRichiesta);
        if (!richiesta.open(QIODevice::WriteOnly) ||
            richiesta.write(TestoFileRichiesta(oggetto, descrizione, prova)) < 0 || !richiesta.commit()) {
            fallito(QStringLiteral("il file della richiesta non può essere scritto (") + fv::outside::fileReason(richiesta) +
                    u')');
            return;
        }
    }
    etcUserInfo->setText(QStringLiteral("Attendere prego, compressione archivi..."));
    QStringList voci{FileRichiesta};
    const bool conArchivi = chkInviaArchivi->isChecked();
    if (conArchivi)
        voci << VoceDatabasePacchetto;
    // An answer with a text is the reason for a failure; none means that the package is ready.
    if (const auto errore = CreaPacchetto(cartella, voci)) {
        fallito(*errore);
        return;
    }
    const QString pacchetto = cartella + NomePacchettoLocale();
    nByteTotali = QFileInfo(pacchetto).size();
    // The package's bytes plus five steps of 1000: connection, folder, end of upload, rename,
    // disconnection. For 300000 bytes the range is 305000; the upload runs from 2000, the first
    // two steps, to 302000, and the last three steps fill the bar. The cap is there because the
    // bar counts in int.
    barProgress->setRange(0, static_cast<int>(std::min<qint64>(nByteTotali + 5000, INT_MAX)));
    barProgress->setValue(0);
    nBarraBase = 2000;
    barProgress->show();

    // A test goes straight into the folder from which RiceviMessaggi fetches its answers; a real
    // request goes into the other one.
    if (ConnettiServerFtp(prova ? QStringLiteral("RICEZIONE") : QStringLiteral("INVIO")))
        TrasferisciPacchetto(pacchetto);
    // Runs after a failed connection too; this call and the next accept that there is no session.
    DisconnettiServerFtp();
    ChiudiFtp();
    QFile::remove(pacchetto);

    // Tested before the error, because an interrupted connection sets lFtpErrore as well and the
    // user should not be told of a failure for a choice of their own.
    if (lInvioAnnullato) {
        fallito(QString()); // the user was told already
        return;
    }
    if (lFtpErrore) {
        fallito(ultimoErroreFtp_);
        return;
    }
    ripristina();
    // Only the copy of the database stays nowhere once sent.
    SvuotaCartella(cartella);

    // Recorded only now, so the history lists no request that did not go out. CaricaCronologia
    // takes the type "I" as a message sent by the user.
    RigaSupporto riga;
    riga.utente = txtUtente->text();
    riga.dataOra = orologio();
    riga.protocollo = cProtocollo;
    riga.oggetto = OggettoPerArchivio(oggetto);
    riga.descrizione = descrizione;
    riga.allegati = conArchivi;
    riga.tipo = QStringLiteral("I");
    riga.stato = QStringLiteral("A");
    // A failure here must not look like a failed send, or the user would send the request again;
    // the message says that it has gone out.
    try {
        RegistraRichiesta(riga);
    } catch (const fv::FvError &e) {
        fv::MsgBox(QStringLiteral("La richiesta è stata inviata al Servizio Assistenza, ma non è stato possibile "
                                  "registrarla nella cronologia:\r\n") +
                       e.description(),
                   fv::vbExclamation, TitoloAssistenza);
        return;
    }
    fv::MsgBox(QStringLiteral("La richiesta al Servizio Assistenza è stata inviata con successo!"), fv::vbInformation,
               TitoloAssistenza);
}

// ---- FTP --------------------------------------------------------------------------------

void frmServizioAssistenza::Avviata(const QString &operazione)
{
    // An optional observer, told of each command just after it is started and before its end is
    // awaited.
    if (osservaFtp)
        osservaFtp(operazione);
}

bool frmServizioAssistenza::AttendiFtp()
{
    if (!objFtp)
        return false;
    const int32_t esito = fv::AttendiFtp(*objFtp);
    // 0 is success. For any other result the session's own error text is kept, to be shown to the
    // user later.
    if (esito != 0 && objFtp)
        ultimoErroreFtp_ = objFtp->UltimoErrore();
    return esito == 0;
}

void frmServizioAssistenza::ErroreFtp(const QString &operazione)
{
    lFtpErrore = true;
    // The text passed in is a fallback: a reason already noted, such as the one from AttendiFtp,
    // says more and is kept.
    if (ultimoErroreFtp_.isEmpty())
        ultimoErroreFtp_ = operazione;
}

bool frmServizioAssistenza::ConnettiServerFtp(const QString &cartella)
{
    etcUserInfo->setText(QStringLiteral("Connessione al server del Servizio assistenza..."));
    lFtpErrore = false;
    // Usually loaded by the caller, SchedaValidate or RiceviMessaggi; this covers a call without
    // them.
    if (!impostazioni_)
        impostazioni_ = LeggiImpostazioniAssistenza();
    if (!impostazioni_) {
        ultimoErroreFtp_ = MessaggioNonConfigurato;
        lFtpErrore = true;
        return false;
    }
    objFtp = std::make_unique<fv::FVFtp>();
    objFtp->SetHostName(impostazioni_->server);
    objFtp->SetUserName(impostazioni_->utente);
    objFtp->SetPassword(impostazioni_->password);
    // In passive mode the data connection too is opened from this side, which firewalls and
    // routers in front of the computer usually let through.
    objFtp->SetOptions(fv::FtpOpzionePassiva);
    connect(objFtp.get(), &fv::FVFtp::OnDataTransferProgress, this, &frmServizioAssistenza::ProgressoTrasferimento);
    connect(objFtp.get(), &fv::FVFtp::OnStateChange, this, &frmServizioAssistenza::StatoFtp);
    objFtp->Connect();
    Avviata(QStringLiteral("Connect"));
    const bool connesso = AttendiFtp();
    AggiungiBarra(1000);
    // A connection that failed, or was interrupted, goes no further.
    if (!connesso || lInvioAnnullato) {
        ErroreFtp(QStringLiteral("connessione non riuscita"));
        return false;
    }
    objFtp->SetCurrentDirectory(CartellaRemota(*impostazioni_, cartella));
    Avviata(QStringLiteral("SetCurrentDirectory"));
    const bool cartellaOk = AttendiFtp();
    AggiungiBarra(1000);
    if (!cartellaOk) {
        ErroreFtp(QStringLiteral("cartella del server non disponibile"));
        return false;
    }
    // An interruption while the folder was being changed is no FTP error, but it keeps the
    // transfer from starting.
    return !lInvioAnnullato;
}

void frmServizioAssistenza::TrasferisciPacchetto(const QString &pacchetto)
{
    // The upload goes under a temporary name and gets its final one only when complete, so a
    // reader of the server's folder never finds half a package under the final name.
    const QString temporaneo = NomeTemporaneoRemoto(cProtocollo);
    bool iniziato = false;
    if (!lFtpErrore && !lInvioAnnullato) {
        cmdButton[0]->show();
        cmdButton[0]->raise();
        etcUserInfo->setText(QStringLiteral("Invio archivi al Servizio Assistenza in corso..."));
        nInizioTrasferimento = SecondiDaMezzanotte(QTime::currentTime());
        objFtp->UploadFile(pacchetto, temporaneo, 0);
        iniziato = true;
        Avviata(QStringLiteral("UploadFile"));
        const bool inviato = AttendiFtp();
        // An interrupted upload also ends without success, but it is the user's doing and is not
        // noted as an error.
        if (!inviato && !lInvioAnnullato)
            ErroreFtp(QStringLiteral("invio non riuscito"));
        AggiungiBarra(1000);
        // From here the send can no longer be interrupted: with the button hidden, Esc has nothing
        // to press either.
        cmdButton[0]->hide();
        if (!lInvioAnnullato && !lFtpErrore) {
            objFtp->RenameFile(temporaneo, NomePacchettoRemoto(cProtocollo));
            Avviata(QStringLiteral("RenameFile"));
            if (!AttendiFtp())
                ErroreFtp(QStringLiteral("il file inviato non può essere rinominato"));
            AggiungiBarra(1000);
        }
    }
    // An interrupted or failed upload leaves nothing half-sent on the server.
    if (iniziato && (lInvioAnnullato || lFtpErrore) && objFtp) {
        // The deletion may fail as well and would overwrite the text through AttendiFtp; the user
        // is to read the first cause.
        const QString errore = ultimoErroreFtp_;
        objFtp->DeleteFile(temporaneo);
        Avviata(QStringLiteral("DeleteFile"));
        AttendiFtp();
        ultimoErroreFtp_ = errore;
        if (lInvioAnnullato && barProgress->isVisible())
            barProgress->setValue(static_cast<int>(std::min<qint64>(nByteTotali + 3000, barProgress->maximum())));
    }
}

void frmServizioAssistenza::DisconnettiServerFtp()
{
    etcUserInfo->setText(QStringLiteral("Disconnessione dal server del Servizio assistenza..."));
    if (!objFtp)
        return;
    const QString errore = ultimoErroreFtp_;
    // A session still at work is not given another command; its running one is only waited for.
    if (!objFtp->IsBusy()) {
        objFtp->QuitSession();
        Avviata(QStringLiteral("QuitSession"));
    }
    fv::AttendiFtp(*objFtp);
    ultimoErroreFtp_ = errore;
    AggiungiBarra(1000);
}

void frmServizioAssistenza::ChiudiFtp()
{
    if (objFtp)
        objFtp->Close();
    // Later code tells from the null pointer that there is no session.
    objFtp.reset();
}

void frmServizioAssistenza::ProgressoTrasferimento(qint64 byte)
{
    if (!barProgress->isVisible())
        return;
    // nBarraBase is what came before this file: 2000 for the opening steps of a send, or the
    // listed sizes of the answers already fetched.
    barProgress->setValue(static_cast<int>(std::clamp<qint64>(nBarraBase + byte, 0, barProgress->maximum())));
    const double trascorsi = SecondiDaMezzanotte(QTime::currentTime()) - nInizioTrasferimento;
    etcFTPInfo->setText(RigaTrasferimento(byte, nBarraBase, barProgress->maximum(), trascorsi));
}

void frmServizioAssistenza::StatoFtp(int stato)
{
    etcFTPInfo->setText(fv::TestoStatoFtp(stato));
}

// ---- Answers --------------------------------------------------------------------------

void frmServizioAssistenza::RiceviMessaggi()
{
    // The menu and the link can both lead here while another transfer is being awaited, so a
    // second run is turned away.
    if (lRicezioneInCorso || lInvioInCorso)
        return;
    // lRichiesteAperte comes from the last CaricaCronologia. With no request open there is no
    // answer to expect, and the server is not asked.
    if (!lRichiesteAperte) {
        fv::MsgBox(QStringLiteral("Non sono attesi messaggi dal Servizio Assistenza: ") +
                       (lCronologiaVuota ? QStringLiteral("non è stata inviata nessuna richiesta!")
                                         : QStringLiteral("tutte le richieste inviate hanno avuto risposta.")),
                   fv::vbInformation, TitoloAssistenzaMaiuscolo);
        return;
    }
    impostazioni_ = LeggiImpostazioniAssistenza();
    if (!impostazioni_) {
        fv::MsgBox(MessaggioNonConfigurato, fv::vbExclamation, TitoloAssistenzaMaiuscolo);
        return;
    }
    if (fv::MsgBox(QStringLiteral("Si stanno per ricercare risposte alle richieste inviate al Servizio Assistenza: "
                                  "accertarsi di essere connessi internet!\r\n\r\nSelezionare OK per continuare, "
                                  "altrimenti ANNULLA per rinunciare."),
                   fv::vbOKCancel | fv::vbInformation, TitoloAssistenzaMaiuscolo) == fv::vbCancel)
        return;
    // The progress panel lies over the foot of the history, so that card has to be in front.
    if (fvExplorerBar1->SchedaInput() != 0)
        MostraScheda(0);
    const fv::LavoroInCorso lavoro;
    lRicezioneInCorso = true;
    // Shortens the grid so that its last rows are not lost behind the panel: at 96 dpi by 65 - 13
    // = 52 pixels, but to no less than 40. The limit is lifted again at the end.
    grdCronologia->setMaximumHeight(std::max(40, grdCronologia->height() - (Px(this, 975, false) - Px(this, 200, false))));
    grdCronologia->setUpdatesEnabled(true);
    MostraProgresso(true);
    fvExplorerBar1->Enabled(false);
    lFtpErrore = false;
    ultimoErroreFtp_.clear();

    if (ConnettiServerFtp(QStringLiteral("RICEZIONE")))
        ScaricaMessaggi();
    else
        fv::MsgBox(QStringLiteral("Non è stato possibile collegarsi al server del Servizio Assistenza:\r\n") +
                       ultimoErroreFtp_,
                   fv::vbExclamation, TitoloAssistenzaMaiuscolo);
    DisconnettiServerFtp();
    ChiudiFtp();

    // ScaricaMessaggi reports its own failures and simply returns, so the control, the panel and
    // the grid are put back whatever it came to.
    fvExplorerBar1->Enabled(true);
    barProgress->hide();
    MostraProgresso(false);
    etcUserInfo->clear();
    etcFTPInfo->clear();
    grdCronologia->setMaximumHeight(QWIDGETSIZE_MAX);
    lRicezioneInCorso = false;
}

void frmServizioAssistenza::ScaricaMessaggi()
{
    etcUserInfo->setText(QStringLiteral("Ricerca nuovi messaggi..."));
    objFtp->EnumFiles();
    Avviata(QStringLiteral("EnumFiles"));
    if (!AttendiFtp()) {
        fv::MsgBox(QStringLiteral("L'elenco dei messaggi del Servizio Assistenza non può essere letto:\r\n") +
                       ultimoErroreFtp_,
                   fv::vbExclamation, TitoloAssistenzaMaiuscolo);
        return;
    }
    std::vector<EntrataRisposta> voci;
    nByteTotali = 0;
    if (fv::FtpFileList *elenco = objFtp->FileList()) {
        // The list counts from 1. It is walked backwards while each entry is inserted at the
        // front, so voci ends up in the server's order.
        for (int i = elenco->Count(); i >= 1; --i) {
            const fv::FtpFile &f = elenco->Item(i);
            // The name later becomes the name of a local file in RiceviPacchetto, so one that is
            // not acceptable is dropped here.
            if (!NomeRemotoAccettabile(f.Name))
                continue;
            bool nostro = false;
            // A name that raises an error while its protocol is worked out counts as not ours, and
            // the rest of the list is still looked at.
            try {
                nostro = ProtocolloNostro(ProtocolloDaNomeFile(f.Name));
            } catch (const fv::FvError &) {
                nostro = false;
            }
            if (!nostro)
                continue;
            // A listed size counts up to what an answer may be: a server
            // cannot make the total overflow.
            const qint64 dimensione = std::clamp<qint64>(f.Size, 0, massimoPacchettoRisposta);
            voci.insert(voci.begin(), EntrataRisposta{f.Name, f.Date, dimensione});
            nByteTotali += dimensione;
        }
    }
    const int n = static_cast<int>(voci.size());
    if (n == 0) {
        fv::MsgBox(QStringLiteral("Nessun messaggio nuovo!"), fv::vbInformation, TitoloAssistenzaMaiuscolo);
        return;
    }
    if (fv::MsgBox(DomandaNuoviMessaggi(n), fv::vbYesNo | fv::vbInformation, TitoloAssistenzaMaiuscolo) != fv::vbYes)
        return;
    // At least 1: if all listed sizes were 0, a range from 0 to 0 would turn the bar into a busy
    // indicator.
    barProgress->setRange(0, static_cast<int>(std::clamp<qint64>(nByteTotali, 1, INT_MAX)));
    barProgress->setValue(0);
    nBarraBase = 0;
    barProgress->show();
    nInizioTrasferimento = SecondiDaMezzanotte(QTime::currentTime());
    nPausa_ = 0;
    // The first answer that fails ends the run; those after it stay on the server for the next
    // time.
    for (int i = 1; i <= n; ++i)
        if (!RiceviPacchetto(voci[static_cast<size_t>(i - 1)], i, n))
            break;
    barProgress->hide();
    // Done after an interruption as well, so that the answers recorded before it are shown.
    CaricaCronologia();
}

bool frmServizioAssistenza::RiceviPacchetto(const EntrataRisposta &voce, int i, int n)
{
    // Answers false in every case, so that each failure can show its reason and stop the run in
    // one return.
    const auto interrotta = [&](const QString &motivo) {
        fv::MsgBox(QStringLiteral("La ricezione dei messaggi del Servizio Assistenza è stata interrotta:\r\n") + motivo,
                   fv::vbExclamation, TitoloAssistenzaMaiuscolo);
        return false;
    };
    etcUserInfo->setText(QStringLiteral("Ricezione %1 di %2 messaggi in corso...").arg(i).arg(n));
    // Time spent unpacking, asking and recording is no transfer time, so the start moves on by the
    // last pause. Start 1000, download over at 1010, work until 1030: the pause is 20 and the
    // start becomes 1020, so at 1035 the elapsed time is 15, the two spells of downloading.
    nInizioTrasferimento += nPausa_;
    const QString locale = PercorsoTemporaneo() + voce.nome;
    // The limit goes along with the download because the listed size is only what the server
    // states.
    objFtp->DownloadFile(voce.nome, locale, true, massimoPacchettoRisposta);
    Avviata(QStringLiteral("DownloadFile"));
    if (!AttendiFtp()) {
        if (objFtp && objFtp->UltimoEsito() == fv::FtpEsitoOltreMassimo)
            return interrotta(QStringLiteral("il messaggio ") + voce.nome +
                              QStringLiteral(" supera la dimensione ammessa per una risposta (%1 MB).")
                                  .arg(massimoPacchettoRisposta / (1024 * 1024)));
        return interrotta(QStringLiteral("il messaggio ") + voce.nome + QStringLiteral(" non può essere scaricato (") +
                          ultimoErroreFtp_ + u')');
    }
    const double segno = SecondiDaMezzanotte(QTime::currentTime());
    // Moves by the listed size, not by the bytes received, because the bar's range is the sum of
    // the listed sizes.
    nBarraBase += voce.dimensione;

    // Unpacked into a folder of its own, which nothing leaves but the
    // allowed data files.
    const QString cartella = CartellaLavoro();
    SvuotaCartella(cartella);
    // An answer expands within what an answer may hold.
    cUnzip unzip;
    unzip.setMaxTotalSize(massimoEspansioneRisposta);
    unzip.setMaxEntryCount(MassimoVociRisposta);
    unzip.setZipFile(locale);
    if (unzip.Directory() != 0)
        return interrotta(QStringLiteral("il messaggio ") + voce.nome + QStringLiteral(" non è leggibile (") +
                          unzip.ErrorDescription() + u')');
    unzip.setUnzipFolder(cartella);
    // Unpacking can fail in two ways, with false or with an FvError; both empty the folder, so
    // that no part of the answer is left.
    try {
        if (!unzip.Unzip()) {
            SvuotaCartella(cartella);
            return interrotta(QStringLiteral("il messaggio ") + voce.nome + QStringLiteral(" non è leggibile (") +
                              unzip.ErrorDescription() + u')');
        }
    } catch (const fv::FvError &e) {
        SvuotaCartella(cartella);
        return interrotta(QStringLiteral("il messaggio ") + voce.nome + QStringLiteral(" non è valido (") +
                          e.description() + u')');
    }
    QString fileRichiesta;
    // Compared without regard to case, since the name is the one written in the package.
    for (const QFileInfo &f : QDir(cartella).entryInfoList(QDir::Files))
        if (f.fileName().compare(FileRichiesta, Qt::CaseInsensitive) == 0)
            fileRichiesta = f.absoluteFilePath();
    if (fileRichiesta.isEmpty())
        return interrotta(QStringLiteral("il messaggio ") + voce.nome + QStringLiteral(" non contiene ") + FileRichiesta);
    // The day is that of the request file inside the package, the time that of the server's
    // listing.
    QDateTime data(QFileInfo(fileRichiesta).lastModified().date(), voce.data.time());
    QString testo;
    {
        QFile f(fileRichiesta);
        if (!f.open(QIODevice::ReadOnly))
            return interrotta(QStringLiteral("il messaggio ") + voce.nome + QStringLiteral(" non è leggibile"));
        testo = fv::cp1252::decode(f.readAll());
    }
    // Removed before the attachments are looked for: whatever file is left in the folder counts as
    // one, hidden and system files included. The block above has closed it, as some systems
    // require before a removal.
    QFile::remove(fileRichiesta);
    const bool prova = EProva(voce.nome);
    const bool allegati = !QDir(cartella).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
    // The archives of a test answer are not applied. If the user declines, the data folder stays
    // as it is and the answer is still recorded.
    if (allegati && !prova &&
        fv::MsgBox(QStringLiteral("Il messaggio ricevuto dal Servizio Assistenza contiene allegati archivi dati. "
                                  "Verificare che nessun altro utente utilizzi il programma durante questa fase, "
                                  "quindi selezionare OK per continuare!"),
                   fv::vbOKCancel | fv::vbExclamation, TitoloAssistenzaMaiuscolo) == fv::vbOK) {
        // An error ends the run before the answer is recorded or marked on the server, so it can
        // be fetched again.
        const EsitoAllegati esito = ApplicaAllegati(cartella, Percorsi(PercorsoArchivi), attesaBloccoMs);
        if (!esito.errore.isEmpty())
            return interrotta(esito.errore);
        if (!esito.rifiutati.isEmpty())
            fv::MsgBox(QStringLiteral("I seguenti file ricevuti non sono stati copiati, perché non sono archivi del "
                                      "programma:\r\n") +
                           esito.rifiutati.join(QStringLiteral("\r\n")),
                       fv::vbExclamation, TitoloAssistenzaMaiuscolo);
        if (!esito.copiati.isEmpty())
            fv::MsgBox(QStringLiteral("Gli archivi ricevuti sono stati copiati nella cartella dei dati.") +
                           (esito.copiaSicurezza.isEmpty()
                                ? QString()
                                : QStringLiteral("\r\nCopia di sicurezza degli archivi precedenti:\r\n") +
                                      QDir::toNativeSeparators(esito.copiaSicurezza)),
                       fv::vbInformation, TitoloAssistenzaMaiuscolo);
    }
    SvuotaCartella(cartella);

    // Recorded and committed before the server forgets the answer.
    RigaSupporto riga;
    // The user's name stays unset: CaricaCronologia shows "Assistenza" for each row that is not of
    // type "I".
    riga.dataOra = data;
    riga.protocollo = ProtocolloDaNomeFile(voce.nome);
    riga.descrizione = DescrizioneRisposta(testo);
    riga.allegati = allegati;
    riga.tipo = QStringLiteral("R");
    riga.stato = QStringLiteral("C");
    try {
        RegistraRisposta(riga);
    } catch (const fv::FvError &e) {
        return interrotta(QStringLiteral("la risposta non può essere registrata (") + e.description() + u')');
    }
    // The answer to a test is deleted from the server; a real one stays there under a name that
    // starts with "__".
    if (prova) {
        objFtp->DeleteFile(voce.nome);
        Avviata(QStringLiteral("DeleteFile"));
    } else {
        objFtp->RenameFile(voce.nome, QStringLiteral("__") + voce.nome);
        Avviata(QStringLiteral("RenameFile"));
    }
    if (!AttendiFtp())
        return interrotta(QStringLiteral("il messaggio ") + voce.nome +
                          QStringLiteral(" non può essere segnato come letto sul server (") + ultimoErroreFtp_ + u')');
    // Taken after the server's reply, so that the wait for it counts as pause too; the next call
    // adds this to its start time.
    nPausa_ = SecondiDaMezzanotte(QTime::currentTime()) - segno;
    return true;
}

// ---- History -----------------------------------------------------------------------------

void frmServizioAssistenza::CaricaCronologia()
{
    std::vector<RigaSupporto> righe;
    try {
        righe = LeggiCronologia();
    } catch (const fv::FvError &) {
        righe.clear();
    }
    QFont testata(QStringLiteral("Tahoma"));
    testata.setPointSize(9);
    testata.setBold(true);
    grdCronologia->setUpdatesEnabled(false);
    // The view keeps spans apart from the rows; without this an old heading's span would lie over
    // a message row of the new list.
    grdCronologia->clearSpans();
    grdCronologia->setRowCount(0);
    lRichiesteAperte = false;
    lCronologiaVuota = righe.empty();
    const auto cella = [this](int r, int c, const QString &testo) {
        auto *item = new QTableWidgetItem(testo);
        grdCronologia->setItem(r, c, item);
        return item;
    };
    for (const GruppoCronologia &g : RaggruppaCronologia(righe)) {
        if (g.aperto)
            lRichiesteAperte = true;
        // Comes last for each row, because it marks only the cells that exist by then. The
        // protocol's cell is marked as well, and that is the one Rispondi reads.
        const auto nascoste = [&](int r) {
            cella(r, ColProtocollo, g.protocollo);
            cella(r, ColOggetto, g.oggetto);
            for (int c = 0; c < 6; ++c)
                if (QTableWidgetItem *it = grdCronologia->item(r, c))
                    it->setData(kRuoloAperto, g.aperto);
        };
        int r = grdCronologia->rowCount();
        grdCronologia->insertRow(r);
        const QString testo = (g.aperto ? QStringLiteral("     ") : QString()) + QStringLiteral("Oggetto: ") + g.oggetto;
        QTableWidgetItem *intestazione = cella(r, ColMittente, testo);
        intestazione->setFont(testata);
        intestazione->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        intestazione->setBackground(g.aperto ? kTestataAperta : kTestataChiusa);
        if (!g.aperto)
            intestazione->setIcon(imgList[3]);
        cella(r, ColBody, testo)->setBackground(g.aperto ? kTestataAperta : kTestataChiusa);
        // Spans the three visible columns. It also serves as the sign by which the loop over the
        // row heights recognises a heading.
        grdCronologia->setSpan(r, ColMittente, 1, 3);
        nascoste(r);
        for (const RigaSupporto &m : g.righe) {
            r = grdCronologia->rowCount();
            grdCronologia->insertRow(r);
            const bool inviato = m.tipo == u"I";
            const QColor sfondo = g.aperto ? kMessaggioAperto : kMessaggioChiuso;
            QTableWidgetItem *mittente = cella(r, ColMittente, inviato ? m.utente : QStringLiteral("Assistenza"));
            mittente->setIcon(imgList[inviato ? 4 : 0]);
            QTableWidgetItem *messaggio =
                cella(r, ColMessaggio, m.dataOra.toString(QStringLiteral("dd/MM/yy HH:mm")) + u'\n' + m.descrizione);
            QTableWidgetItem *allegato = cella(r, ColAllegato, QString());
            if (m.allegati)
                allegato->setIcon(imgList[2]);
            for (QTableWidgetItem *it : {mittente, messaggio, allegato}) {
                it->setBackground(sfondo);
                it->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
            nascoste(r);
        }
    }
    // Sets the heights from the wrapped texts; the loop below then gives headings 25 pixels and
    // all other rows at least 18.
    grdCronologia->resizeRowsToContents();
    for (int r = 0; r < grdCronologia->rowCount(); ++r) {
        const bool testataRiga = grdCronologia->columnSpan(r, ColMittente) > 1;
        if (testataRiga)
            grdCronologia->setRowHeight(r, 25);
        else if (grdCronologia->rowHeight(r) < 18)
            grdCronologia->setRowHeight(r, 18);
    }
    grdCronologia->setUpdatesEnabled(true);
    // The selection went with the old rows.
    cmdButton[1]->setEnabled(false);
    // Grid and notice are switched only while the history is the card on show; SchedaVisualizza
    // does it for later visits.
    if (fvExplorerBar1 && fvExplorerBar1->SchedaInput() == 0) {
        etcNessunaRichiesta->setVisible(lCronologiaVuota);
        grdCronologia->setVisible(!lCronologiaVuota);
    }
}

void frmServizioAssistenza::Rispondi()
{
    const QList<QTableWidgetItem *> scelte = grdCronologia->selectedItems();
    if (scelte.isEmpty())
        return;
    // Rows are selected whole, and headings carry the same hidden cells as messages, so a reply
    // can start from either.
    const int r = scelte.first()->row();
    const QTableWidgetItem *protocollo = grdCronologia->item(r, ColProtocollo);
    const QTableWidgetItem *oggetto = grdCronologia->item(r, ColOggetto);
    if (!protocollo || !oggetto)
        return;
    const bool aperto = protocollo->data(kRuoloAperto).toBool();
    // Only a closed request that is no test needs the question; a reply to a test or to an open
    // request goes on at once.
    if (!EProva(protocollo->text()) && !aperto &&
        fv::MsgBox(QStringLiteral("Avvertenza: si stà mandando una richiesta con riferimento ad una pratica già "
                                  "chiusa che verrà così riaperta; si vuole proseguire comunque ?"),
                   fv::vbYesNo | fv::vbExclamation, TitoloAssistenzaMaiuscolo) != fv::vbYes)
        return;
    bool tagliato = false;
    // The added "RE: " may push the subject past its limit. It is then cut, tagliato is set, and
    // the message gives the length left as the number of characters allowed.
    const QString risposta = OggettoPerArchivio(QStringLiteral("RE: ") + oggetto->text(), &tagliato);
    if (tagliato)
        fv::MsgBox(QStringLiteral("L'oggetto della risposta supera i %1 caratteri consentiti ed è stato accorciato.")
                       .arg(risposta.size()),
                   fv::vbInformation, TitoloAssistenza);
    txtOggetto->setText(risposta);
    txtOggetto->setEnabled(false);
    // Flag and protocol have to be set before the card changes, because SchedaVisualizza gives a
    // new protocol to a request that has none. The flag keeps the subject locked when
    // AbilitaRichiesta opens the fields again after a failed send.
    lRisposta_ = true;
    cProtocollo = protocollo->text();
    MostraScheda(1);
}

// ---- Buttons, links, keys ------------------------------------------------------------------

void frmServizioAssistenza::MostraScheda(int n)
{
    fvExplorerBar1->SchedaInput(n);
}

void frmServizioAssistenza::PremiPulsante(int indice)
{
    switch (indice) {
    case 0:
        // The button has two meanings: it interrupts a send in progress, and otherwise it goes
        // back to the history.
        if (lInvioInCorso) {
            // The interruption is already under way; asking again would change nothing.
            if (lInvioAnnullato)
                return;
            if (!fv::ConfermaInterruzione(QStringLiteral("Si è sicuri di voler interrompere la richiesta al Servizio Assistenza ?"),
                                          fv::vbYesNo | fv::vbExclamation, TitoloAssistenza))
                return;
            fv::MsgBox(QStringLiteral("La richiesta al Servizio Assistenza è stata interrotta dall'utente!"),
                       fv::vbExclamation, TitoloAssistenza);
            etcUserInfo->setText(QStringLiteral("Annullamento invio..."));
            // Set before Abort(), so that the code waiting for the command finds a cancelled send
            // and not a failed one.
            lInvioAnnullato = true;
            // Asked only now, because the command may have ended while the question was on screen.
            if (objFtp && objFtp->IsBusy())
                objFtp->Abort();
        } else {
            MostraScheda(0);
        }
        return;
    case 1:
        Rispondi();
        return;
    case 2:
        MostraScheda(1);
        return;
    default:
        return;
    }
}

void frmServizioAssistenza::CliccaLink(int indice)
{
    switch (indice) {
    case 14:
        MostraScheda(1);
        break;
    case 15: {
        // MenuComando takes its arguments by reference, so they need variables here; it does not
        // look at the last two.
        int32_t tipo = ComandoControllo;
        QString comando = QStringLiteral("RicezioneMessaggi");
        int scheda = 1;
        bool annulla = false;
        MenuComando(tipo, comando, scheda, annulla);
        break;
    }
    case 16:
        MostraScheda(0);
        break;
    case 17:
        chkProva->setChecked(true);
        MostraScheda(1);
        break;
    default:
        break;
    }
}

bool frmServizioAssistenza::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *w = qobject_cast<QWidget *>(watched);
        // The filter sees the keys of the whole application. Only widgets whose window is this one
        // count, so message boxes and other windows keep their own Esc.
        if (w && w->window() == this) {
            // Esc does what the button on show would do. Answering true keeps the key from going
            // any further.
            if (cmdButton[0]->isVisible()) {
                PremiPulsante(0);
                return true;
            }
            // Elsewhere Esc is the window's "Chiudi", wherever the focus is,
            // its menu page included; not while answers are being received.
            QPushButton *chiudi = fvExplorerBar1->ButtonANNULLA();
            if (!lRicezioneInCorso && !lInvioInCorso && chiudi->isVisible() && chiudi->isEnabled()) {
                chiudi->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmServizioAssistenza::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    CentraAllaPrimaApertura(this, centrata_);
}

void frmServizioAssistenza::Mostra(QWidget *proprietario)
{
    // The window deletes itself when closed, and the QPointer then turns null, so the code below
    // can tell whether it still exists.
    QPointer<frmServizioAssistenza> finestra = new frmServizioAssistenza(proprietario);
    finestra->setAttribute(Qt::WA_DeleteOnClose);
    finestra->setWindowModality(Qt::ApplicationModal);
    QEventLoop attesa;
    // Ends the local loop when the window is destroyed, so Mostra returns only after it is gone.
    connect(finestra.data(), &QObject::destroyed, &attesa, &QEventLoop::quit);
    finestra->show();
    fv::CicloFinestra ciclo(finestra);
    // If the window were already destroyed, its signal would have come before exec(), and the loop
    // would wait without end.
    if (finestra)
        attesa.exec();
}

void RegistraServizioAssistenza()
{
    // The main window is looked up at each call, so the owner is the one in place when the command
    // is used.
    serviziComandi().MostraServizioAssistenza = [] { frmServizioAssistenza::Mostra(frmMain::Istanza()); };
}

} // namespace dicor
