#include "update/ui/frmAggiornamento.h"
#include "platform/Interaction.h"
#include "platform/ItalianText.h"
#include "update/DialogoAggiornamento.h"
#include "update/MainUpdate.h"
#include "update/StatoAggiornamento.h"
#include "update/ui/FinestraAggiornamento.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <climits>

namespace da = dialogoaggiornamento;
using finestraaggiornamento::Twips;

namespace {

const QString kComandoPiega = QStringLiteral("#CMD:ExpandCollapse");
const QString kCorpoInizio = QStringLiteral("<!--CORPO-->");
const QString kCorpoFine = QStringLiteral("<!--/CORPO-->");

void Sfondo(QWidget *w, const QColor &colore)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colore);
    p.setColor(QPalette::Base, colore);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void ColoreTesto(QWidget *w, const QColor &colore)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colore);
    p.setColor(QPalette::Text, colore);
    w->setPalette(p);
}

QPushButton *Pulsante(const QString &testo, QWidget *parent, const char *nome)
{
    auto *b = new QPushButton(testo, parent);
    b->setObjectName(QLatin1String(nome));
    QPalette p = b->palette();
    p.setColor(QPalette::Button, Qt::white);
    b->setPalette(p);
    // Neither is the default button: Enter presses nothing (Esc is Chiudi's,
    // see keyPressEvent).
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QFont Carattere(const QString &famiglia, qreal punti, bool grassetto)
{
    QFont f(famiglia);
    f.setPointSizeF(punti);
    f.setBold(grassetto);
    return f;
}

// The separator above the buttons: a horizontal gradient, stretched.
QPixmap Gradiente()
{
    QImage img(435, 1, QImage::Format_RGB32);
    QPainter painter(&img);
    QLinearGradient g(0, 0, 435, 0);
    g.setColorAt(0, QColor(115, 150, 222));
    g.setColorAt(1, Qt::white);
    painter.fillRect(img.rect(), g);
    painter.end();
    return QPixmap::fromImage(img);
}

// The place of a control, unless the rule gives it a negative size.
void Colloca(QWidget *w, int x, int y, int larghezza, int altezza)
{
    if (larghezza < 0 || altezza < 0)
        return;
    w->setGeometry(x, y, larghezza, altezza);
}

// Our fonts run larger than the design's, and a text is never cut. The
// controls of a panel are laid out again from their designed places, row by
// row: each grows to its text (a wrapped label in height, the others in
// width; a control marked "destra" keeps its right edge at the panel's edge
// and the one before it gives way; one marked "segue" keeps clear of the one
// before it), and each row keeps its designed distance from the row above.
// With the design's fonts every control keeps its designed place. Answers
// the height the contents take; `destra` gets the right edge they need.
int Impila(const QList<QList<QWidget *>> &righe, int larghezza, int *destra)
{
    auto disegno = [](QWidget *w) {
        if (!w->property("disegno").isValid())
            w->setProperty("disegno", w->geometry());
        return w->property("disegno").toRect();
    };
    int fondoDisegno = 0;
    int fondo = 0;
    bool prima = true;
    for (const QList<QWidget *> &riga : righe) {
        int topDisegno = INT_MAX;
        int bassoDisegno = 0;
        for (QWidget *w : riga) {
            topDisegno = qMin(topDisegno, disegno(w).top());
            bassoDisegno = qMax(bassoDisegno, disegno(w).bottom() + 1);
        }
        const int top = prima ? topDisegno : fondo + (topDisegno - fondoDisegno);
        int basso = top;
        QWidget *precedente = nullptr;
        for (QWidget *w : riga) {
            const QRect d = disegno(w);
            QRect r = d;
            r.moveTop(top + (d.top() - topDisegno));
            auto *etichetta = qobject_cast<QLabel *>(w);
            if (etichetta && etichetta->wordWrap()) {
                r.setWidth(qMin(r.width(), larghezza - r.x()));
                r.setHeight(qMax(r.height(), etichetta->heightForWidth(r.width())));
            } else if (!qobject_cast<QLineEdit *>(w)) {
                r.setWidth(qMax(r.width(), w->sizeHint().width()));
                r.setHeight(qMax(r.height(), w->sizeHint().height()));
            }
            if (w->property("destra").toBool()) {
                if (r.right() >= larghezza)
                    r.moveRight(larghezza - 1);
                if (precedente && precedente->geometry().right() >= r.left())
                    precedente->resize(r.left() - fv::px(105) - precedente->x(), precedente->height());
            } else if (w->property("segue").toBool() && precedente
                       && precedente->geometry().right() + fv::px(120) > r.left()) {
                r.moveLeft(precedente->geometry().right() + fv::px(120));
            }
            w->setGeometry(r);
            *destra = qMax(*destra, r.right() + 1);
            basso = qMax(basso, r.bottom() + 1);
            precedente = w;
        }
        fondoDisegno = bassoDisegno;
        fondo = basso;
        prima = false;
    }
    return fondo;
}

} // namespace

// ---- The help page ---------------------------------------------------------

BrowserAiuto::BrowserAiuto(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("barHelp"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Links work; the text cannot be selected or dragged.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextBrowser::anchorClicked, this, &BrowserAiuto::Collegamento);
    connect(this, qOverload<const QUrl &>(&QTextBrowser::highlighted), this, [this](const QUrl &url) {
        // The page's command links are underlined only under the pointer.
        const bool sopra = url.toString() == dialogoaggiornamento::kComandoConfigura;
        if (sopra != sottolinea_) {
            sottolinea_ = sopra;
            Mostra();
        }
    });
}

void BrowserAiuto::Naviga(const QString &file)
{
    cartella_ = QFileInfo(file).absolutePath();
    QFile f(file);
    const bool letto = f.open(QIODevice::ReadOnly);
    pagina_ = letto ? QString::fromLatin1(f.readAll()) : QString();
    piegato_ = false;
    Mostra();
    QTimer::singleShot(0, this, [this, letto] { emit DocumentComplete(letto); });
}

void BrowserAiuto::Mostra()
{
    QString html = pagina_;
    if (piegato_) {
        const int inizio = html.indexOf(kCorpoInizio);
        const int fine = html.indexOf(kCorpoFine);
        if (inizio >= 0 && fine > inizio)
            html.remove(inizio, fine + kCorpoFine.size() - inizio);
        html.replace(QStringLiteral("TitleUp.bmp"), QStringLiteral("TitleDown.bmp"), Qt::CaseInsensitive);
    }
    if (sottolinea_)
        html.replace(QStringLiteral("</head>"), QStringLiteral("<style>a.link { text-decoration: underline; }</style></head>"),
                     Qt::CaseInsensitive);
    const int scorrimento = verticalScrollBar()->value();
    setHtml(html);
    verticalScrollBar()->setValue(scorrimento);
}

QVariant BrowserAiuto::loadResource(int type, const QUrl &name)
{
    // Only plain names of files beside the page, found whatever their case.
    const QString richiesto = name.path();
    if (cartella_.isEmpty() || richiesto.isEmpty() || richiesto.contains(u'/') || richiesto.contains(u'\\'))
        return {};
    const QDir cartella(cartella_);
    QString trovato;
    for (const QString &file : cartella.entryList(QDir::Files)) {
        if (file.compare(richiesto, Qt::CaseInsensitive) == 0) {
            trovato = cartella.filePath(file);
            break;
        }
    }
    if (trovato.isEmpty())
        return {};
    if (type == QTextDocument::ImageResource)
        return QImage(trovato);
    QFile f(trovato);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray dati = f.readAll();
    if (type == QTextDocument::StyleSheetResource) {
        if (dati.startsWith("\xEF\xBB\xBF"))
            dati.remove(0, 3);
        return QString::fromUtf8(dati);
    }
    return QString::fromLatin1(dati);
}

void BrowserAiuto::Collegamento(const QUrl &url)
{
    const QString titolo = url.toString();
    if (!titolo.startsWith(u'#'))
        return;
    if (titolo == kComandoPiega) {
        piegato_ = !piegato_;
        Mostra();
    }
    emit TitleChange(titolo);
}

bool BrowserAiuto::CliccaCollegamento(const QString &comando)
{
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorHref() == comando) {
                Collegamento(QUrl(comando));
                return true;
            }
        }
    }
    return false;
}

// ---- The dialog ---------------------------------------------------------------

std::function<QString(QWidget *, const QString &, const QString &)> frmAggiornamento::SfogliaCartelle =
    [](QWidget *owner, const QString &inizio, const QString &titolo) {
        return QFileDialog::getExistingDirectory(owner, titolo, inizio, QFileDialog::ShowDirsOnly);
    };

frmAggiornamento::frmAggiornamento(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAggiornamento"));
    setWindowTitle(QStringLiteral("Aggiornamento programma"));
    finestraaggiornamento::Prepara(
        *this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint, 9195, 5430);

    picHelp = new QFrame(this);
    picHelp->setObjectName(QStringLiteral("picHelp"));
    picHelp->setFrameShape(QFrame::NoFrame);
    Sfondo(picHelp, Qt::white);
    barHelp = new BrowserAiuto(picHelp);
    connect(barHelp, &BrowserAiuto::TitleChange, this, &frmAggiornamento::TitleChange);
    connect(barHelp, &BrowserAiuto::DocumentComplete, this, &frmAggiornamento::DocumentComplete);

    barTitle = new QLabel(this);
    barTitle->setObjectName(QStringLiteral("barTitle"));
    Sfondo(barTitle, QColor(239, 235, 222));
    barTitle->setFont(Carattere(QStringLiteral("Verdana"), 9.75, true));
    barTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    etcTitolo = new QLabel(this);
    etcTitolo->setObjectName(QStringLiteral("etcTitolo"));
    etcTitolo->setFont(Carattere(QStringLiteral("Arial"), 15.75, true));
    ColoreTesto(etcTitolo, QColor(115, 150, 222));
    etcTitolo->setAlignment(Qt::AlignCenter);

    lineButton = new QLabel(this);
    lineButton->setObjectName(QStringLiteral("lineButton"));
    lineButton->setPixmap(Gradiente());
    lineButton->setScaledContents(true);
    lineButton->resize(fv::px(3670), qMax(1, fv::px(15)));

    for (int i = 0; i < 2; ++i) {
        corInput[i] = new QFrame(this);
        corInput[i]->setObjectName(QStringLiteral("corInput%1").arg(i));
        corInput[i]->setFrameShape(QFrame::NoFrame);
        Sfondo(corInput[i], Qt::white);
    }
    CreaSorgenti();
    CreaPianificazione();
    corInput[1]->hide();
    AdattaAiTesti();

    cmdAggiorna = Pulsante(QStringLiteral("&Aggiorna"), this, "cmdAggiorna");
    cmdChiudi = Pulsante(QStringLiteral("&Chiudi"), this, "cmdChiudi");
    // Until the help page has loaded neither Chiudi nor the close box closes.
    cmdChiudi->setEnabled(false);
    connect(cmdAggiorna, &QPushButton::clicked, this, &frmAggiornamento::cmdAggiorna_Click);
    connect(cmdChiudi, &QPushButton::clicked, this, &frmAggiornamento::cmdChiudi_Click);
    Disponi();

    // Opening.
    QString errore;
    const QString pagina = da::PreparaPagina(&errore);
    if (pagina.isEmpty()) {
        fv::MsgBox(errore, fv::vbCritical, windowTitle());
        return;
    }
    modelloInfo_[0] = etcInfo[0]->text();
    modelloInfo_[1] = etcInfo[1]->text();
    etcTitolo->setText(QStringLiteral("Ricerca aggiornamento"));
    barHelp->Naviga(pagina);
    const da::SceltaSalvata scelta = da::LeggiScelta();
    SelezionaSorgente(scelta.sorgente);
    if (!scelta.percorso.isEmpty())
        txtPath->setText(scelta.percorso);
    pronto_ = true;
}

frmAggiornamento::~frmAggiornamento() = default;

void frmAggiornamento::CreaSorgenti()
{
    QWidget *p = corInput[0];
    auto etichetta = [&](int indice, const QString &testo, int x, int y, int l = -1, int a = -1) {
        auto *e = new QLabel(testo, p);
        e->setObjectName(QStringLiteral("etcLabel%1").arg(indice));
        if (l < 0) {
            e->move(fv::px(x), fv::px(y));
            e->adjustSize();
        } else {
            e->setGeometry(Twips(x, y, l, a));
            e->setWordWrap(true);
            e->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        etcLabel_[indice] = e;
        return e;
    };
    etichetta(11,
              QStringLiteral("Verrà effettutata una ricerca di software attuale e aggiornato nel computer, nel CD di "
                             "installazione o nel sito Web di Dezodivavav Falvena (con l'autorizzazione dell'utente)."),
              0, 0, 5400, 675);
    etichetta(10, QStringLiteral("Scegliere una delle seguenti modalità di aggiornamento:"), 0, 720);
    const QString opzioni[3] = {QStringLiteral("Sono connesso ad internet"),
                                QStringLiteral("Ho inserito il CD (o il floppy) di aggiornamento"),
                                QStringLiteral("Aggiorno da un percorso specifico (utente esperto)")};
    for (int i = 0; i < 3; ++i) {
        optTipoAggiornamento[i] = new QRadioButton(opzioni[i], p);
        optTipoAggiornamento[i]->setObjectName(QStringLiteral("optTipoAggiornamento%1").arg(i));
        optTipoAggiornamento[i]->setGeometry(Twips(120, 1080 + 240 * i, 4215, 255));
        connect(optTipoAggiornamento[i], &QRadioButton::clicked, this, [this] { RegolaOpzioni(); });
    }
    optTipoAggiornamento[0]->setChecked(true);
    etichetta(5, QStringLiteral("Selezionare il percorso in cui cercare l'aggiornamento:"), 360, 1920)->setEnabled(false);

    txtPath = new QLineEdit(p);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setGeometry(Twips(360, 2160, 4095, 285));
    // Never typed into: it changes by Sfoglia and at opening only.
    txtPath->setReadOnly(true);
    connect(txtPath, &QLineEdit::textChanged, this, [this] { RegolaPercorso(); });

    cmdSfoglia = Pulsante(QStringLiteral("&Sfoglia"), p, "cmdSfoglia");
    cmdSfoglia->setGeometry(Twips(4560, 2145, 855, 315));
    cmdSfoglia->setEnabled(false);
    cmdSfoglia->setProperty("destra", true);
    connect(cmdSfoglia, &QPushButton::clicked, this, &frmAggiornamento::cmdSfoglia_Click);

    etichetta(0,
              QStringLiteral("Se si hanno problemi di collegamento al Servizio Assistenza, prima di cliccare sul "
                             "pulsante Aggiorna, barrare la casella seguente:"),
              360, 2700, 4965, 405);
    chkScarica = new QCheckBox(QStringLiteral("Scarica file (aggiornamento manuale)"), p);
    chkScarica->setObjectName(QStringLiteral("chkScarica"));
    chkScarica->setGeometry(Twips(360, 3120, 3015, 255));

    etcRicerca = new QLabel(QStringLiteral(" "), p);
    etcRicerca->setObjectName(QStringLiteral("etcRicerca"));
    etcRicerca->setGeometry(Twips(0, 3000, 5415, 855));
    etcRicerca->setAlignment(Qt::AlignCenter);
    etcRicerca->setFont(Carattere(QStringLiteral("Tahoma"), 6.75, false));
    ColoreTesto(etcRicerca, QColor(192, 192, 192));
    // Transparent: it lies over the check box and lets its clicks through.
    etcRicerca->setAttribute(Qt::WA_TransparentForMouseEvents);
    RegolaOpzioni();
}

void frmAggiornamento::CreaPianificazione()
{
    QWidget *p = corInput[1];
    etcInfo[0] = new QLabel(
        QStringLiteral(" può ricercare automaticamente nel sito web di Dezodivavav Falvena gli aggiornamenti "
                       "all'applicazione. Utilizzare le seguenti opzioni per stabilire la frequenza con cui ricercare "
                       "gli aggiornamenti o per ricercarli manualmente."),
        p);
    etcInfo[0]->setGeometry(Twips(120, 120, 5295, 855));
    etcInfo[0]->setWordWrap(true);
    etcInfo[0]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    etcInfo[1] = new QLabel(QStringLiteral("Ultima ricerca degli aggiornamenti: "), p);
    etcInfo[1]->setGeometry(Twips(120, 1200, 5295, 255));
    etcInfo[1]->setAlignment(Qt::AlignCenter);
    etcInfo[2] = new QLabel(QStringLiteral("Ricerca degli aggiornamenti:"), p);
    etcInfo[2]->move(fv::px(840), fv::px(1965));
    etcInfo[2]->adjustSize();
    for (int i = 0; i < 3; ++i)
        etcInfo[i]->setObjectName(QStringLiteral("etcInfo%1").arg(i));

    cmbFrequenza = new QComboBox(p);
    cmbFrequenza->setObjectName(QStringLiteral("cmbFrequenza"));
    cmbFrequenza->addItems({QStringLiteral("Manuale"), QStringLiteral("Giornaliera"), QStringLiteral("Settimanale"),
                            QStringLiteral("Mensile")});
    cmbFrequenza->move(fv::px(3000), fv::px(1920));
    cmbFrequenza->resize(fv::px(1455), cmbFrequenza->sizeHint().height());
    // The list follows its label, whatever the label's font makes of it.
    cmbFrequenza->setProperty("segue", true);

    chkAvvisa = new QCheckBox(QStringLiteral("Avvisa sempre prima di ricercare gli aggiornamenti"), p);
    chkAvvisa->setObjectName(QStringLiteral("chkAvvisa"));
    chkAvvisa->setGeometry(Twips(840, 2520, 3855, 255));
}

void frmAggiornamento::AdattaAiTesti()
{
    const QList<QList<QWidget *>> sorgenti{{etcLabel_[11]},
                                           {etcLabel_[10]},
                                           {optTipoAggiornamento[0]},
                                           {optTipoAggiornamento[1]},
                                           {optTipoAggiornamento[2]},
                                           {etcLabel_[5]},
                                           {txtPath, cmdSfoglia},
                                           {etcLabel_[0]},
                                           {chkScarica}};
    const QList<QList<QWidget *>> pianificazione{{etcInfo[0]}, {etcInfo[1]}, {etcInfo[2], cmbFrequenza}, {chkAvvisa}};
    // Wider first when a text needs it, then taller.
    int larghezza = width() - fv::px(3670);
    int destra = 0;
    Impila(sorgenti, larghezza, &destra);
    Impila(pianificazione, larghezza, &destra);
    if (destra > larghezza) {
        setFixedSize(width() + destra - larghezza, height());
        larghezza = destra;
    }
    const int fondo0 = Impila(sorgenti, larghezza, &destra);
    const int fondo1 = Impila(pianificazione, larghezza, &destra);
    // The search line lies over the download box, as designed.
    etcRicerca->setGeometry(0, chkScarica->y() - fv::px(120), larghezza, fv::px(855));
    // The window grows by what the panels grew beyond their designed contents.
    const int crescita = qMax(0, qMax(fondo0 - fv::px(3375), fondo1 - fv::px(2775)));
    if (crescita > 0)
        setFixedSize(width(), height() + crescita);
    // Both buttons as wide as their widest caption.
    for (const QString &testo : {QStringLiteral("&Aggiorna"), QStringLiteral("&Chiudi"), QStringLiteral("&Conferma"),
                                 QStringLiteral("&Annulla")}) {
        QPushButton prova(testo);
        larghezzaPulsanti_ = qMax(larghezzaPulsanti_, prova.sizeHint().width());
    }
}

QLabel *frmAggiornamento::etcLabel(int indice) const
{
    return indice >= 0 && indice < 12 ? etcLabel_[indice] : nullptr;
}

bool frmAggiornamento::Scarica() const
{
    return chkScarica->isChecked();
}

int frmAggiornamento::Sorgente() const
{
    for (int i = 0; i < 3; ++i)
        if (optTipoAggiornamento[i]->isChecked())
            return i;
    return -1;
}

void frmAggiornamento::SelezionaSorgente(int indice)
{
    if (indice >= 0 && indice < 3)
        optTipoAggiornamento[indice]->setChecked(true);
    RegolaOpzioni();
}

bool frmAggiornamento::VistaPianificazione() const
{
    return !corInput[1]->isHidden();
}

void frmAggiornamento::RegolaOpzioni()
{
    const da::StatoControlli s = da::RegolaOpzioni(Sorgente(), txtPath->text());
    etcLabel_[5]->setEnabled(s.etichettaPercorso);
    cmdSfoglia->setEnabled(s.sfoglia);
    Sfondo(txtPath, s.percorsoBianco ? QColor(Qt::white) : QColor(224, 224, 224));
    if (cmdAggiorna)
        cmdAggiorna->setEnabled(s.aggiorna);
    chkScarica->setEnabled(s.scarica);
    if (!s.scarica)
        chkScarica->setChecked(false);
}

void frmAggiornamento::RegolaPercorso()
{
    if (cmdAggiorna)
        cmdAggiorna->setEnabled(da::AggiornaAbilitato(Sorgente(), txtPath->text()));
}

void frmAggiornamento::cmdSfoglia_Click()
{
    const QString scelta =
        SfogliaCartelle ? SfogliaCartelle(this, txtPath->text(), QStringLiteral("Selezionare la cartella destinazione"))
                        : QString();
    if (!scelta.isEmpty())
        txtPath->setText(da::CartellaScelta(scelta));
}

void frmAggiornamento::cmdAggiorna_Click()
{
    if (VistaPianificazione()) {
        // Conferma.
        StatoAggiornamento &s = statoAggiornamento();
        s.FrequenzaVerifica = cmbFrequenza->currentIndex();
        s.RichiediConferma = chkAvvisa->isChecked();
        MainUpdate::SalvaConfigurazione();
        TornaAlleSorgenti();
        return;
    }
    Aggiorna();
}

void frmAggiornamento::cmdChiudi_Click()
{
    if (VistaPianificazione()) {
        // Annulla: nothing is written.
        TornaAlleSorgenti();
        return;
    }
    done(QDialog::Rejected);
}

void frmAggiornamento::TornaAlleSorgenti()
{
    cmdAggiorna->setText(QStringLiteral("&Aggiorna"));
    RegolaPercorso();
    cmdChiudi->setText(QStringLiteral("&Chiudi"));
    corInput[1]->hide();
    etcTitolo->setText(QStringLiteral("Ricerca aggiornamento"));
}

void frmAggiornamento::MostraConfigurazione()
{
    MainUpdate::LeggiConfigurazione();
    const StatoAggiornamento &s = statoAggiornamento();
    etcInfo[0]->setText(s.NomeProgramma + modelloInfo_[0]);
    etcInfo[0]->setToolTip(QStringLiteral("Versione attuale: ") + s.VersioneProgramma);
    cmbFrequenza->setCurrentIndex(s.FrequenzaVerifica >= 0 && s.FrequenzaVerifica < cmbFrequenza->count()
                                      ? s.FrequenzaVerifica
                                      : -1);
    etcInfo[1]->setText(modelloInfo_[1] + fv::testoDiValore(QVariant(s.UltimaVerifica)));
    chkAvvisa->setChecked(s.RichiediConferma);
    corInput[1]->show();
    corInput[1]->raise();
    etcTitolo->setText(QStringLiteral("Aggiornamento automatico"));
    cmdAggiorna->setEnabled(true);
    cmdAggiorna->setText(QStringLiteral("&Conferma"));
    cmdChiudi->setText(QStringLiteral("&Annulla"));
}

void frmAggiornamento::TitleChange(const QString &titolo)
{
    // Compared with case: every other title is ignored.
    if (titolo == da::kComandoConfigura)
        MostraConfigurazione();
}

void frmAggiornamento::DocumentComplete(bool)
{
    // Also when the page failed to load: the dialog can always be closed.
    if (!eseguito_)
        cmdChiudi->setEnabled(true);
}

void frmAggiornamento::Aggiorna()
{
    for (QWidget *w : {static_cast<QWidget *>(cmdAggiorna), static_cast<QWidget *>(cmdChiudi),
                       static_cast<QWidget *>(cmdSfoglia), static_cast<QWidget *>(picHelp),
                       static_cast<QWidget *>(corInput[0])})
        w->setEnabled(false);
    const int sorgente = Sorgente();
    da::SalvaScelta(sorgente, txtPath->text());

    AggiornaInternet = false;
    AggiornaFile = false;
    RicercaPacchettiLocali ricerca;
    ricerca.Unita = Unita;
    ricerca.ParametriRicerca.cCartella = txtPath->text();
    ricerca.ParametriRicerca.lSottocartelle = true;
    ricerca.MostraCartella = [this](const QString &cartella) {
        etcRicerca->setText(cartella.isEmpty() ? QStringLiteral(" ") : cartella);
    };
    switch (sorgente) {
    case da::SorgenteInternet:
        AggiornaInternet = true;
        break;
    case da::SorgenteRemovibili:
        ricerca.CercaSuUnitaRimovibili();
        break;
    case da::SorgenteCartella:
        ricerca.CercaPacchetti(ricerca.ParametriRicerca);
        break;
    default:
        break;
    }
    ricerca.InstallaPacchettoLocale(sorgente == da::SorgenteInternet);
    AggiornaFile = ricerca.AggiornaFile;
    eseguito_ = true;
    // Hiding ends the caller's modal wait; the controls stay disabled.
    done(QDialog::Accepted);
}

void frmAggiornamento::Disponi()
{
    if (inDisposizione_)
        return;
    inDisposizione_ = true;
    const int W = width();
    const int H = height();
    const int aiuto = fv::px(3400);
    Colloca(picHelp, 0, 0, aiuto, H);
    Colloca(barHelp, -2, -2, aiuto + 12, H + 4);
    Colloca(barTitle, aiuto, 0, W - aiuto, 32);
    Colloca(etcTitolo, aiuto, barTitle->height() + fv::px(100), W - aiuto, fv::px(375));
    // Margins of 135 twips from the edges and between the buttons.
    const int pulsante = qMax(fv::px(1095), larghezzaPulsanti_);
    Colloca(cmdChiudi, W - fv::px(135) - pulsante, H - fv::px(510), pulsante, fv::px(375));
    Colloca(cmdAggiorna, cmdChiudi->x() - fv::px(135) - pulsante, H - fv::px(510), pulsante, fv::px(375));
    Colloca(lineButton, fv::px(3535), H - fv::px(645), W - fv::px(3670), lineButton->height());
    for (QFrame *pannello : corInput)
        Colloca(pannello, fv::px(3535), barTitle->height() + fv::px(610), W - fv::px(3670),
                lineButton->y() - barTitle->height() - lineButton->height() - fv::px(745));
    inDisposizione_ = false;
}

void frmAggiornamento::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Disponi();
}

void frmAggiornamento::closeEvent(QCloseEvent *event)
{
    // The close box is refused while Chiudi is disabled: the help page is
    // still loading, or Aggiorna is running.
    if (!cmdChiudi->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmAggiornamento::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc does what Chiudi does in the view shown (Annulla in the
        // schedule panel), and nothing while Chiudi cannot be pressed.
        event->accept();
        if (cmdChiudi->isEnabled())
            cmdChiudi_Click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No button is the default one: Enter presses nothing.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
