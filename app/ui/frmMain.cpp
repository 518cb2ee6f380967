#include "app/ui/frmMain.h"

#include "app/ComandiPrincipali.h"
#include "app/ServiziEsterni.h"
#include "app/ServiziComandi.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/ui/IconeComandi.h"
#include "app/ui/frmApriDichiarazione.h"
#include "classlib/ProgramSettings.h"
#include "platform/Interaction.h"
#include "platform/Places.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace dicor {

namespace {

frmMain *g_finestra = nullptr;

const char *const kChiave = "chiave";
const char *const kSegno = "segno";

// The window's background: light yellow.
const QColor kColoreSfondo(0xFF, 0xFF, 0xC0);

const QString kSuggerimentoSito = QStringLiteral("Clicca qui per accedere al sito DAVORIZARIZ FALVENA");
const QString kSuggerimentoPosta = QStringLiteral("Clicca quì per mandare una e-mail a Dezodivavav Falvena");

// A picture or label that opens a link when clicked.
class Collegamento : public QLabel {
public:
    Collegamento(QWidget *parent, std::function<void()> azione) : QLabel(parent), azione_(std::move(azione))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && azione_)
            azione_();
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::function<void()> azione_;
};

// Pixels between the picture and the block of links below it.
constexpr int kDistanzaCollegamenti = 12;

// Twips of the window's design, at 15 twips a pixel.
constexpr int px(int twips) { return twips / 15; }

} // namespace

frmMain *frmMain::Istanza()
{
    return g_finestra;
}

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(TitoloProgramma());
    setWindowIcon(IconaProgramma());
    // The toolbars are fixed: no menu to hide them.
    setContextMenuPolicy(Qt::NoContextMenu);

    {
        cRegistry registro = fvsettings::programRegistry();
        MRUList_.Load(registro); // a list that cannot be read stays empty
        MRUList_.setMaxFileCount(kVociRecenti);
    }

    creaDesktop();
    creaMenu();
    creaBarre();
    creaStatusBar();

    DisplayMRUList();
    ImpostaSegnoMenu(QStringLiteral("MRUList1"), false);
    AttivaOpzione(0, false);
    // The status bar tells the real state from the start.
    AggiornaStatusBar();

    if (!servizi().MostraElenco)
        servizi().MostraElenco = [this] { frmApriDichiarazione::Mostra(this); };
    if (!serviziComandi().ApriDocumento)
        serviziComandi().ApriDocumento = [](const QString &documento) {
            const QUrl url = documento.contains(QLatin1String("://")) || documento.startsWith(QLatin1String("mailto:"))
                ? QUrl(documento)
                : QUrl::fromLocalFile(documento);
            QDesktopServices::openUrl(url);
        };

    g_finestra = this;
    setFinestraPrincipale(this);
    ImpostaVisualizzaProgresso(this);
    qApp->installEventFilter(this);
}

frmMain::~frmMain()
{
    // No event of the window's own destruction may reach its filter.
    qApp->removeEventFilter(this);
    if (g_finestra == this)
        g_finestra = nullptr;
    FinestraPrincipale *installata = setFinestraPrincipale(nullptr);
    if (installata != this)
        setFinestraPrincipale(installata);
    VisualizzaProgresso *attuale = ImpostaVisualizzaProgresso(nullptr);
    if (attuale != this)
        ImpostaVisualizzaProgresso(attuale);
}

// ---------------------------------------------------------------- menus

QAction *frmMain::aggiungiVoce(QMenu *menu, const QString &testo, const QString &chiave, int immagine,
                               bool abilitata)
{
    QAction *a = nullptr;
    if (testo == QLatin1String("-"))
        a = menu->addSeparator();
    else if (testo.startsWith(QLatin1Char('-')))
        a = menu->addSection(testo.mid(1)); // a group heading
    else
        a = menu->addAction(testo);
    registraVoce(a, chiave, immagine, abilitata);
    return a;
}

QMenu *frmMain::aggiungiSottomenu(QMenu *menu, const QString &testo, const QString &chiave, int immagine,
                                  bool abilitata)
{
    QMenu *sotto = menu->addMenu(testo);
    registraVoce(sotto->menuAction(), chiave, immagine, abilitata);
    return sotto;
}

void frmMain::registraVoce(QAction *a, const QString &chiave, int immagine, bool abilitata)
{
    if (!a->isSeparator()) {
        if (immagine >= 0)
            a->setIcon(IconaComando(immagine));
        a->setEnabled(abilitata);
    }
    a->setProperty(kChiave, chiave);
    voci_.append({chiave, a});
    // Each item hands its key to the dispatcher, wherever the menu holding it
    // is shown (menu bar or a toolbar button's drop-down).
    if (!a->isSeparator() && !a->menu())
        connect(a, &QAction::triggered, this, [this, a] { clicMenu(a); });
}

void frmMain::creaMenu()
{
    QMenuBar *barra = menuBar();
    auto principale = [&](const QString &testo, const QString &chiave) {
        QMenu *m = barra->addMenu(testo);
        registraVoce(m->menuAction(), chiave, -1, true);
        return m;
    };
    const QString sep = QStringLiteral("-");
    const QString nessuna;
    const QString separatore = QStringLiteral("Separatore");

    QMenu *file = principale(QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QMenu *nuovo = aggiungiSottomenu(file, QStringLiteral("&Nuovo"), QStringLiteral("Nuovo"), 0, true);
    aggiungiVoce(nuovo, QStringLiteral("Comunicazione annuale dati"), QStringLiteral("NuovoIVC"), -1, true);
    aggiungiVoce(nuovo, QStringLiteral("Modello Iva annuale"), QStringLiteral("NuovoIVA"), -1, true);
    aggiungiVoce(file, QStringLiteral("&Apri"), QStringLiteral("Apri"), 1, true);
    aggiungiVoce(file, QStringLiteral("&Chiudi"), QStringLiteral("Chiudi"), 2, true);
    aggiungiVoce(file, sep, nessuna, -1, true);
    aggiungiVoce(file, QStringLiteral("&Salva"), QStringLiteral("Salva"), 4, false);
    aggiungiVoce(file, QStringLiteral("&Salva con nome"), QStringLiteral("SalvaConNome"), -1, false);
    QMenu *elimina = aggiungiSottomenu(file, QStringLiteral("&Elimina"), QStringLiteral("Elimina"), 26, false);
    aggiungiVoce(elimina, QStringLiteral("Contribuente"), QStringLiteral("Elimina"), -1, true);
    aggiungiVoce(elimina, sep, nessuna, -1, true);
    aggiungiVoce(elimina, QStringLiteral("Comunicazione annuale dati"), QStringLiteral("EliminaIVC"), -1, true);
    aggiungiVoce(elimina, QStringLiteral("Modello Iva annuale"), QStringLiteral("EliminaIVA"), -1, false);
    aggiungiVoce(file, sep, nessuna, -1, true);
    QMenu *stampa = aggiungiSottomenu(file, QStringLiteral("Stam&pa"), QStringLiteral("Stampa"), 5, true);
    aggiungiVoce(stampa, QStringLiteral("-Comunicazione annuale dati"), nessuna, -1, true);
    aggiungiVoce(stampa, QStringLiteral("&Dichiarazione corrente"), QStringLiteral("StampaSingolaIVC"), -1, true);
    aggiungiVoce(stampa, QStringLiteral("&Tutte le dichiarazioni"), QStringLiteral("StampaTutteIVC"), -1, true);
    aggiungiVoce(stampa, QStringLiteral("-Dichiarazione annuale"), nessuna, -1, true);
    aggiungiVoce(stampa, QStringLiteral("Dichiarazione &corrente"), QStringLiteral("StampaSingola"), -1, false);
    aggiungiVoce(stampa, QStringLiteral("Tutte &le dichiarazioni"), QStringLiteral("StampaTutte"), -1, false);
    aggiungiVoce(file, sep, nessuna, -1, true);
    for (int n = 1; n <= kVociRecenti; ++n) {
        QAction *a = aggiungiVoce(file, QString(), QStringLiteral("MRUList%1").arg(n), -1, false);
        // An empty slot is not shown at all rather than as an empty row.
        a->setVisible(false);
    }
    aggiungiVoce(file, sep, nessuna, -1, true);
    aggiungiVoce(file, QStringLiteral("&Esci"), QStringLiteral("Esci"), 3, true);

    QMenu *modifica = principale(QStringLiteral("&Modifica"), QStringLiteral("mnuModifica"));
    aggiungiVoce(modifica, QStringLiteral("&Comunicazione annuale dati"), QStringLiteral("QuadroComunicazione"), -1,
                 false);
    aggiungiVoce(modifica, QStringLiteral("-Dichiarazione annuale"), separatore, -1, true);
    aggiungiVoce(modifica, QStringLiteral("&Informativa"), QStringLiteral("QuadroInformativa"), -1, false);
    aggiungiVoce(modifica, QStringLiteral("Da&ti anagrafici"), QStringLiteral("QuadroDatiAnagrafici"), -1, false);
    aggiungiVoce(modifica, QStringLiteral("&Attestazioni"), QStringLiteral("QuadroAttestazioni"), -1, false);
    aggiungiVoce(modifica, sep, separatore, -1, true);
    for (const char *p : {"VA", "VB", "VC", "VD", "VE", "VF", "VJ", "VH", "VK", "VL", "VT", "VX", "VO"}) {
        const QString lettere = QString::fromLatin1(p);
        aggiungiVoce(modifica, QStringLiteral("Quadro V&") + lettere.mid(1), QStringLiteral("Quadro") + lettere, -1,
                     false);
    }

    QMenu *telematico = principale(QStringLiteral("&Telematico"), QStringLiteral("mnuTelematico"));
    aggiungiVoce(telematico, QStringLiteral("&Assegna dati intermediario"), QStringLiteral("AssegnaIntermediario"), -1,
                 true);
    aggiungiVoce(telematico, sep, separatore, -1, true);
    aggiungiVoce(telematico, QStringLiteral("&Comunicazione annuale dati"), QStringLiteral("TelematicoComunicazione"),
                 -1, true);
    QMenu *dichiarazione = aggiungiSottomenu(telematico, QStringLiteral("&Dichiarazione annuale"),
                                             QStringLiteral("TelematicoDichiarazione"), -1, true);
    aggiungiVoce(dichiarazione, QStringLiteral("&Presentazione in via autonoma"), QStringLiteral("CreaTelematico"), -1,
                 true);

    QMenu *strumenti = principale(QStringLiteral("&Strumenti"), QStringLiteral("mnuServizi"));
    aggiungiVoce(strumenti, QStringLiteral("Configurazione &rete"), QStringLiteral("ConfigurazioneRete"), 30, true);
    aggiungiVoce(strumenti, QStringLiteral("&Aggiornamento programma"), QStringLiteral("Aggiornamento"), -1, true);
    aggiungiVoce(strumenti, sep, nessuna, -1, true);
    aggiungiVoce(strumenti, QStringLiteral("&Servizio assistenza"), QStringLiteral("ServizioAssistenza"), -1, true);
    aggiungiVoce(strumenti, QStringLiteral("&TeleAssistenza"), QStringLiteral("TeleAssistenza"), 39, true);

    QMenu *aiuto = principale(QStringLiteral("&?"), QStringLiteral("mnuHelp"));
    QAction *guida = aggiungiVoce(aiuto, QStringLiteral("&Guida utente"), QStringLiteral("Guida"), 31, true);
    guida->setShortcut(QKeySequence(Qt::Key_F1));
    QMenu *istruzioni = aggiungiSottomenu(aiuto, QStringLiteral("Istruzioni per la &compilazione"),
                                          QStringLiteral("Istruzioni"), 31, true);
    aggiungiVoce(istruzioni, QStringLiteral("&Comunicazione annuale dati"), QStringLiteral("IstruzioniComunicazione"),
                 36, true);
    aggiungiVoce(istruzioni, QStringLiteral("-Dichiarazione annuale"), nessuna, -1, true);
    aggiungiVoce(istruzioni, QStringLiteral("&Novità del modello 2016"), QStringLiteral("Novità"), 36, false);
    aggiungiVoce(istruzioni, QStringLiteral("&Istruzioni complete"), QStringLiteral("IstruzioniDichiarazione"), 36,
                 false);
    aggiungiVoce(aiuto, sep, nessuna, -1, true);
    aggiungiVoce(aiuto, QStringLiteral("&Dezodivavav Falvena On Line"), QStringLiteral("Internet"), 33, true);
    aggiungiVoce(aiuto, QStringLiteral("Invia &E-Mail a Dezodivavav Falvena"), QStringLiteral("E-Mail"), 35, true);
    aggiungiVoce(aiuto, sep, nessuna, -1, true);
    aggiungiVoce(aiuto, QStringLiteral("&Storico aggiornamenti"), QStringLiteral("Storico"), 34, true);
    aggiungiVoce(aiuto, QStringLiteral("Informazioni su &DICOR 20") + QStringLiteral("16"),
                 QStringLiteral("Informazioni"), 32, true);

}

QAction *frmMain::vocemenu(const QString &chiave) const
{
    for (const auto &[k, a] : voci_)
        if (k == chiave)
            return a;
    return nullptr;
}

namespace {

void segna(QAction *a, bool segno)
{
    // Only a marked item is checkable, so that an unmarked one shows no
    // empty box.
    a->setProperty(kSegno, segno);
    a->setCheckable(segno);
    a->setChecked(segno);
}

} // namespace

void frmMain::ImpostaSegnoMenu(const QString &chiave, bool segno)
{
    if (QAction *a = vocemenu(chiave))
        segna(a, segno);
}

void frmMain::clicMenu(QAction *a)
{
    // A click toggles a checkable item: the mark belongs to the program.
    if (a->property(kSegno).isValid())
        segna(a, a->property(kSegno).toBool());
    EsegueOpzione(a->property(kChiave).toString());
}

// ---------------------------------------------------------------- toolbars

void frmMain::aggiungiPulsante(int barra, const QString &chiave, int immagine, const QString &suggerimento,
                               QMenu *tendina)
{
    QToolBar *tb = barre_[barra];
    if (chiave.isEmpty()) {
        tb->addSeparator();
        return;
    }
    QAction *a = tb->addAction(IconaComando(immagine), QString());
    a->setToolTip(suggerimento);
    a->setProperty(kChiave, chiave);
    a->setObjectName(QStringLiteral("pulsante") + chiave);
    connect(a, &QAction::triggered, this, [this, tb, a, chiave] {
        // A button whose own command is not available in this state (print
        // the open return, with none open) offers its drop-down instead of
        // doing nothing.
        if (!ComandoDisponibile(chiave, abilita_))
            if (auto *b = qobject_cast<QToolButton *>(tb->widgetForAction(a)); b && b->menu()) {
                b->showMenu();
                return;
            }
        EsegueOpzione(chiave);
    });
    if (tendina) {
        // The arrow opens the File menu's entries of the same command.
        if (auto *b = qobject_cast<QToolButton *>(tb->widgetForAction(a))) {
            b->setMenu(tendina);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    pulsanti_[barra].append({chiave, a});
}

void frmMain::creaBarre()
{
    for (int i = 0; i < 2; ++i) {
        barre_[i] = new QToolBar(this);
        barre_[i]->setMovable(false);
        barre_[i]->setFloatable(false);
        barre_[i]->setIconSize(QSize(16, 16));
        barre_[i]->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    barre_[0]->setObjectName(QStringLiteral("ToolbarFile"));
    barre_[0]->setWindowTitle(QStringLiteral("File"));
    barre_[1]->setObjectName(QStringLiteral("ToolbarModifica"));
    barre_[1]->setWindowTitle(QStringLiteral("Quadri"));

    auto sottomenu = [this](const QString &chiave) { return vocemenu(chiave)->menu(); };
    const QString sep;
    aggiungiPulsante(0, QStringLiteral("NuovoIVA"), 0, QStringLiteral("Crea nuova dichiarazione"),
                     sottomenu(QStringLiteral("Nuovo")));
    aggiungiPulsante(0, QStringLiteral("Apri"), 1, QStringLiteral("Apre dichiarazione esistente"));
    aggiungiPulsante(0, QStringLiteral("Chiudi"), 2, QStringLiteral("Chiude dichiarazione"));
    aggiungiPulsante(0, sep, 0, sep);
    aggiungiPulsante(0, QStringLiteral("Salva"), 4, QStringLiteral("Salva dichiarazione corrente"));
    aggiungiPulsante(0, QStringLiteral("EliminaIVA"), 26, QStringLiteral("Elimina dichiarazione"),
                     sottomenu(QStringLiteral("Elimina")));
    aggiungiPulsante(0, sep, 0, sep);
    aggiungiPulsante(0, QStringLiteral("StampaSingola"), 5, QStringLiteral("Stampa dichiarazione"),
                     sottomenu(QStringLiteral("Stampa")));
    aggiungiPulsante(0, sep, 0, sep);
    aggiungiPulsante(0, QStringLiteral("TeleAssistenza"), 39, QStringLiteral("TeleAssistenza"));
    aggiungiPulsante(0, sep, 0, sep);
    aggiungiPulsante(0, QStringLiteral("Esci"), 3, QStringLiteral("Esce dal programma"));

    aggiungiPulsante(1, QStringLiteral("QuadroComunicazione"), 28, QStringLiteral("Modello Comunicazione annuale dati IVA"));
    aggiungiPulsante(1, sep, 0, sep);
    aggiungiPulsante(1, QStringLiteral("QuadroInformativa"), 27,
                     QStringLiteral("Informativa sul trattamente dei dati personali"));
    aggiungiPulsante(1, QStringLiteral("QuadroDatiAnagrafici"), 7, QStringLiteral("Quadro Dati Anagrafici"));
    aggiungiPulsante(1, QStringLiteral("QuadroAttestazioni"), 8,
                     QStringLiteral("Quadro attestazioni dei CAF, dei professionisti e degli intermediari autorizzati"));
    aggiungiPulsante(1, sep, 0, sep);
    aggiungiPulsante(1, QStringLiteral("QuadroVA"), 9, QStringLiteral("Quadro VA - Informazioni sull'attività"));
    aggiungiPulsante(1, QStringLiteral("QuadroVB"), 10,
                     QStringLiteral("Quadro VB - Estremi identificativi rapporti finanziari"));
    aggiungiPulsante(1, QStringLiteral("QuadroVC"), 11, QStringLiteral("Quadro VC - Esportatori e operatori assimilati"));
    aggiungiPulsante(1, QStringLiteral("QuadroVD"), 12, QStringLiteral("Quadro VD - Cessione del credito iva"));
    aggiungiPulsante(1, QStringLiteral("QuadroVE"), 13, QStringLiteral("Quadro VE - Determinazione del volume d'affari"));
    aggiungiPulsante(1, QStringLiteral("QuadroVF"), 14, QStringLiteral("Quadro VF - Operazioni attive e passive"));
    aggiungiPulsante(1, QStringLiteral("QuadroVJ"), 37,
                     QStringLiteral("Quadro VJ - Imposta relativa a particolari tipologie di operazioni"));
    aggiungiPulsante(1, QStringLiteral("QuadroVH"), 16, QStringLiteral("Quadro VH - Liquidazioni periodiche"));
    aggiungiPulsante(1, QStringLiteral("QuadroVK"), 17, QStringLiteral("Quadro VK - Società controllanti e controllate"));
    aggiungiPulsante(1, QStringLiteral("QuadroVL"), 18, QStringLiteral("Quadro VL - Liquidazione dell'imposta annuale"));
    aggiungiPulsante(1, QStringLiteral("QuadroVT"), 38,
                     QStringLiteral("Quadro VT - Operazioni consumatori finali e soggetti iva"));
    aggiungiPulsante(1, QStringLiteral("QuadroVX"), 23,
                     QStringLiteral("Quadro VX - Determinazione dell'iva da versare o a credito"));
    aggiungiPulsante(1, QStringLiteral("QuadroVO"), 19, QStringLiteral("Quadro VO - Opzioni"));

    // The bands: file toolbar, the maker's small logo, page toolbar.
    barLogo_ = new QToolBar(this);
    barLogo_->setObjectName(QStringLiteral("picBar"));
    barLogo_->setMovable(false);
    barLogo_->setFloatable(false);
    auto *picTest = new Collegamento(barLogo_, [this] { apriDocumento(IndirizzoSitoWeb()); });
    picTest->setObjectName(QStringLiteral("imgLogo0"));
    picTest->setPixmap(ImmagineProgramma(QStringLiteral("FvLogo"))
                           .scaled(px(556), px(315), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    picTest->setToolTip(kSuggerimentoSito);
    picTest->setContentsMargins(4, 0, 4, 0);
    barLogo_->addWidget(picTest);

    addToolBar(Qt::TopToolBarArea, barre_[0]);
    addToolBar(Qt::TopToolBarArea, barLogo_);
    addToolBar(Qt::TopToolBarArea, barre_[1]);
}

QAction *frmMain::pulsante(int barra, const QString &chiave) const
{
    if (barra < 0 || barra > 1)
        return nullptr;
    for (const auto &[k, a] : pulsanti_[barra])
        if (k == chiave)
            return a;
    return nullptr;
}

QToolBar *frmMain::barraStrumenti(int barra) const
{
    return barra >= 0 && barra <= 1 ? barre_[barra] : nullptr;
}

// ---------------------------------------------------------------- client area

void frmMain::creaDesktop()
{
    desktop_ = new QWidget(this);
    desktop_->setObjectName(QStringLiteral("desktop"));
    desktop_->setAutoFillBackground(true);
    QPalette pal = desktop_->palette();
    pal.setColor(QPalette::Window, kColoreSfondo);
    desktop_->setPalette(pal);
    setCentralWidget(desktop_);

    imgDesktop_ = new QLabel(desktop_);
    imgDesktop_->setObjectName(QStringLiteral("imgDesktop"));
    imgDesktop_->setPixmap(ImmagineProgramma(QStringLiteral("Logo")));
    imgDesktop_->adjustSize();

    // The maker's logo and the two links form one block, in the places they
    // have among themselves, just below the picture (which carries text of
    // its own at its foot) and moving with it.
    auto *logo = new Collegamento(desktop_, [this] { apriDocumento(IndirizzoSitoWeb()); });
    logo->setObjectName(QStringLiteral("imgLogo1"));
    logo->setPixmap(ImmagineProgramma(QStringLiteral("FvLogo"))
                        .scaled(px(945), px(540), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    logo->resize(px(945), px(540));
    logo->setToolTip(kSuggerimentoSito);
    const int cima = px(4300); // top of the block
    sulDesktop_.append({logo, QPoint(px(420), px(4325) - cima)});

    QFont carattere(QStringLiteral("Arial"));
    carattere.setPointSizeF(9.75);
    carattere.setUnderline(true);
    auto etichetta = [&](const QString &nome, const QString &testo, const QString &suggerimento, int top,
                         std::function<void()> azione) {
        auto *l = new Collegamento(desktop_, std::move(azione));
        l->setObjectName(nome);
        l->setText(testo);
        l->setFont(carattere);
        l->setToolTip(suggerimento);
        l->setAttribute(Qt::WA_TranslucentBackground);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(20, 50, 140));
        l->setPalette(p);
        l->adjustSize();
        sulDesktop_.append({l, QPoint(px(1500), px(top) - cima)});
    };
    etichetta(QStringLiteral("etcVelnix2"), QStringLiteral("Home page: ") + IndirizzoSitoWeb(), kSuggerimentoSito,
              4300, [this] { apriDocumento(IndirizzoSitoWeb()); });
    etichetta(QStringLiteral("etcVelnix3"), QStringLiteral("E-mail: ") + IndirizzoPostaAssistenza(),
              kSuggerimentoPosta, 4635,
              [this] { apriDocumento(QStringLiteral("mailto:") + IndirizzoPostaAssistenza()); });
}

void frmMain::centraDesktop()
{
    if (!imgDesktop_ || !desktop_)
        return;
    // The picture's centre lies at three quarters of the width and halfway
    // down the area below the menu and toolbars.
    const int h = desktop_->geometry().top();
    const int altezza = height();
    const int larghezza = width();
    const int top = h + ((altezza - h) / 2 - imgDesktop_->height() / 2);
    const int left = larghezza - larghezza / 4 - imgDesktop_->width() / 2;
    const QPoint nelDesktop = desktop_->mapFrom(this, QPoint(left, top));
    imgDesktop_->move(qMax(0, nelDesktop.x()), qMax(0, nelDesktop.y()));
    const QPoint blocco = imgDesktop_->pos() + QPoint(0, imgDesktop_->height() + kDistanzaCollegamenti);
    for (const auto &[controllo, posizione] : sulDesktop_) {
        controllo->move(blocco + posizione);
        controllo->raise();
    }
}

void frmMain::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    centraDesktop();
}

void frmMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    centraDesktop();
}

// ---------------------------------------------------------------- status bar

void frmMain::creaStatusBar()
{
    QStatusBar *barra = statusBar();
    barra->setObjectName(QStringLiteral("barStatus"));
    barra->setSizeGripEnabled(false);
    const QStringList chiavi = {QStringLiteral("CONTRIBUENTE"), QStringLiteral("VALUTA"), QStringLiteral("MODULI"),
                                QStringLiteral("MSG"), QString()};
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(barra);
        l->setObjectName(chiavi[i].isEmpty() ? QStringLiteral("pannello5") : chiavi[i]);
        // Names and messages are shown as typed, never read as markup.
        l->setTextFormat(Qt::PlainText);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        l->setMinimumWidth(i == 4 ? 160 : 40);
        barra->addWidget(l, i == 4 ? 1 : 0);
        pannelli_[i] = l;
    }
    pannelli_[1]->setText(TestoValuta());

    barProgress_ = new QProgressBar(this);
    barProgress_->setObjectName(QStringLiteral("barProgress"));
    barProgress_->setTextVisible(false);
    barProgress_->hide();
}

QLabel *frmMain::pannello(const QString &chiave) const
{
    static const QStringList chiavi = {QStringLiteral("CONTRIBUENTE"), QStringLiteral("VALUTA"),
                                       QStringLiteral("MODULI"), QStringLiteral("MSG"), QString()};
    const qsizetype i = chiavi.indexOf(chiave);
    return i < 0 ? nullptr : pannelli_[i];
}

bool frmMain::eventFilter(QObject *oggetto, QEvent *evento)
{
    if (evento->type() == QEvent::Show && oggetto->isWidgetType() && oggetto != this) {
        auto *w = static_cast<QWidget *>(oggetto);
        if (w->isWindow() && w->objectName().startsWith(QLatin1String("frm"))) {
            finestreCaricate_.removeAll(QPointer<QWidget>(w));
            finestreCaricate_.append(w);
        }
    }
    return QMainWindow::eventFilter(oggetto, evento);
}

QString frmMain::UltimaFinestraCaricata() const
{
    for (auto it = finestreCaricate_.crbegin(); it != finestreCaricate_.crend(); ++it)
        if (!it->isNull())
            return (*it)->objectName();
    return objectName();
}

void frmMain::AggiornaStatusBar()
{
    const bool aperta = DichiarazioneAperta();
    pannello(QStringLiteral("CONTRIBUENTE"))->setVisible(aperta);
    pannello(QStringLiteral("MODULI"))->setVisible(aperta);
    pannello(QStringLiteral("MSG"))->setVisible(false);
    if (!aperta) {
        // Nothing of a closed return is left for the next one to show (a
        // new return has no number of modules until its first page closes).
        pannello(QStringLiteral("CONTRIBUENTE"))->clear();
        pannello(QStringLiteral("MODULI"))->clear();
        return;
    }
    pannello(QStringLiteral("CONTRIBUENTE"))->setText(TestoContribuente(DescrizioneDichiarazione(false, true)));
    if (const std::optional<QString> moduli = TestoModuli())
        pannello(QStringLiteral("MODULI"))->setText(*moduli);
}

void frmMain::DisplayMRUList()
{
    for (int n = 1; n <= MRUList_.FileCount(); ++n) {
        if (!MRUList_.FileExists(n))
            continue;
        QAction *a = vocemenu(QStringLiteral("MRUList%1").arg(n));
        if (!a)
            continue;
        if (n == 1)
            ImpostaSegnoMenu(QStringLiteral("MRUList1"), true);
        a->setEnabled(true);
        a->setText(TestoVoceRecente(MRUList_.MenuCaption(n)));
        a->setVisible(true);
    }
}

// ---------------------------------------------------------------- progress

void frmMain::mostra(int minimo, int massimo, const QString &messaggio)
{
    pannello(QStringLiteral("CONTRIBUENTE"))->setVisible(false);
    pannello(QStringLiteral("VALUTA"))->setVisible(false);
    pannello(QStringLiteral("MODULI"))->setVisible(false);
    if (!messaggio.isEmpty()) {
        pannello(QStringLiteral("MSG"))->setVisible(true);
        pannello(QStringLiteral("MSG"))->setText(messaggio);
    }
    barProgress_->setMinimum(minimo);
    barProgress_->setMaximum(massimo);
    barProgress_->setValue(0);
    barProgress_->setVisible(true);
    PosizionaInPannello(barProgress_, statusBar(), pannelli_[4]);
}

void frmMain::imposta(int valore)
{
    barProgress_->setValue(qBound(barProgress_->minimum(), valore, barProgress_->maximum()));
}

int frmMain::valore() const
{
    return barProgress_->value();
}

void frmMain::nascondi()
{
    barProgress_->setVisible(false);
    AggiornaStatusBar();
}

void PosizionaInPannello(QWidget *controllo, QStatusBar *barra, QWidget *pannello)
{
    QWidget *finestra = controllo ? controllo->parentWidget() : nullptr;
    if (!finestra || !barra || !pannello)
        return;
    // The panels' places follow the ones just hidden or shown.
    if (barra->layout())
        barra->layout()->activate();
    const QPoint inizio = pannello->mapTo(finestra, QPoint(0, 0));
    controllo->setGeometry(inizio.x() + 2, finestra->height() - barra->height() + 3, pannello->width() - 3,
                           barra->height() - 4);
    controllo->raise();
    controllo->setFocus();
}

// ---------------------------------------------------------------- closing

void frmMain::closeEvent(QCloseEvent *e)
{
    QCoreApplication::processEvents();
    if (!chiusa_) {
        cRegistry registro = fvsettings::programRegistry();
        MRUList_.Save(registro); // a list that cannot be written is lost, without message
        chiusa_ = true;
    }
    e->accept();
}

// ---------------------------------------------------------------- state

void frmMain::AttivaOpzione(int chiave, bool abilita)
{
    if (chiave != 0)
        return;
    abilita_ = abilita;

    for (const QString &k : ChiaviConDichiarazione())
        if (QAction *a = vocemenu(k))
            a->setEnabled(abilita);
    if (QAction *a = vocemenu(QStringLiteral("ConfigurazioneRete")))
        a->setEnabled(!abilita);
    for (const char *k : {"Novità", "IstruzioniDichiarazione"})
        if (QAction *a = vocemenu(QString::fromUtf8(k)))
            a->setEnabled(true);

    const QSet<QString> segni = PagineConSegno(abilita);
    for (const QString &k : ChiaviPagine())
        ImpostaSegnoMenu(k, segni.contains(k));

    for (const QString &k : PulsantiConDichiarazione())
        if (QAction *a = pulsante(0, k))
            a->setEnabled(abilita);
    barre_[1]->setVisible(abilita);
}

// ---------------------------------------------------------------- dispatcher

void frmMain::nonDisponibile()
{
    fv::MsgBox(QStringLiteral("Opzione non ancora disponibile!"), fv::vbInformation);
}

void frmMain::mostraPagina(const QString &finestra)
{
    if (serviziComandi().MostraPagina)
        serviziComandi().MostraPagina(finestra);
    else
        nonDisponibile();
}

void frmMain::apriDocumento(const QString &documento)
{
    if (serviziComandi().ApriDocumento)
        serviziComandi().ApriDocumento(documento);
}

void frmMain::apriIstruzioni(const QString &documento)
{
    // The authority's instruction documents do not come with the program:
    // the user places them in the program folder.
    const QString cartella = fv::places::programDir();
    if (!QFileInfo(cartella + documento).isFile()) {
        fv::MsgBox(QStringLiteral("Il documento di istruzioni \"") + documento +
                       QStringLiteral("\" non \u00e8 installato.\nCopiarlo nella cartella del programma:\n") +
                       QDir::toNativeSeparators(cartella),
                   fv::vbExclamation, QStringLiteral("Istruzioni per la compilazione"));
        return;
    }
    apriDocumento(cartella + documento);
}

void frmMain::EsegueOpzione(const QString &chiave)
{
    if (!ComandoDisponibile(chiave, abilita_))
        return;

    ServiziComandi &s = serviziComandi();
    // Runs a routine when its part of the program is installed.
    auto esegui = [this](const auto &routine, auto &&...argomenti) {
        if (routine)
            routine(std::forward<decltype(argomenti)>(argomenti)...);
        else
            nonDisponibile();
    };

    if (chiave == QLatin1String("StampaElenco")) {
        fv::MsgBox(QStringLiteral("Opzione non ancora disponibile!"), fv::vbInformation);
    } else if (chiave == QLatin1String("NuovoIVA")) {
        esegui(s.NuovaDichiarazione, false);
    } else if (chiave == QLatin1String("NuovoIVC")) {
        esegui(s.NuovaDichiarazione, true);
    } else if (chiave == QLatin1String("Apri")) {
        esegui(s.ApriElenco);
    } else if (chiave == QLatin1String("Chiudi")) {
        esegui(s.ChiudiDichiarazione, false);
    } else if (chiave == QLatin1String("Salva")) {
        esegui(s.SalvaDichiarazione);
    } else if (chiave == QLatin1String("SalvaConNome")) {
        esegui(s.SalvaDichiarazioneConNome);
    } else if (chiave == QLatin1String("Elimina")) {
        esegui(s.EliminaDichiarazione, QString(), QString());
    } else if (chiave == QLatin1String("EliminaIVA")) {
        esegui(s.EliminaDatiDichiarazione);
    } else if (chiave == QLatin1String("EliminaIVC")) {
        esegui(s.EliminaDatiComunicazione);
    } else if (chiave == QLatin1String("StampaSingola")) {
        esegui(s.StampaDichiarazioneCorrente);
    } else if (chiave == QLatin1String("StampaTutte")) {
        esegui(s.StampaDichiarazioni, false);
    } else if (chiave == QLatin1String("StampaSingolaIVC")) {
        if (CodiceDichiarazione().trimmed().isEmpty())
            esegui(s.StampaDichiarazioni, true);
        else
            esegui(s.StampaComunicazioneCorrente);
    } else if (chiave == QLatin1String("StampaTutteIVC")) {
        esegui(s.StampaDichiarazioni, true);
    } else if (const int n = NumeroVoceRecente(chiave); n > 0) {
        // Only an entry that the list holds opens anything; its code is the
        // text before the first colon.
        if (n > MRUList_.FileCount())
            return;
        const QString codice = CodiceVoceRecente(MRUList_.file(n));
        if (codice.isEmpty())
            return;
        esegui(s.ApriDichiarazione, codice, false);
    } else if (chiave == QLatin1String("Esci")) {
        // The open pages first, each through its own question while the
        // database is still open: Annulla there keeps the program running.
        if (s.ChiudiPagine && !s.ChiudiPagine())
            return;
        if (s.ChiudiProgramma)
            s.ChiudiProgramma();
        QCoreApplication::processEvents();
        close();
    } else if (chiave == QLatin1String("QuadroComunicazione")) {
        mostraPagina(QStringLiteral("frmComunicazione"));
    } else if (chiave == QLatin1String("QuadroInformativa")) {
        mostraPagina(QStringLiteral("frmInformativa"));
    } else if (chiave == QLatin1String("QuadroDatiAnagrafici")) {
        mostraPagina(QStringLiteral("frmDatiAnagrafici"));
    } else if (chiave == QLatin1String("QuadroAttestazioni")) {
        mostraPagina(QStringLiteral("frmAttestazioni"));
    } else if (chiave.startsWith(QLatin1String("Quadro")) && ChiaviPagine().contains(chiave)) {
        mostraPagina(QStringLiteral("frm") + chiave);
    } else if (chiave == QLatin1String("AssegnaIntermediario")) {
        esegui(s.AssegnaIntermediario);
    } else if (chiave == QLatin1String("TelematicoComunicazione")) {
        esegui(s.MostraSelezione, false, true);
    } else if (chiave == QLatin1String("CreaTelematico")) {
        esegui(s.MostraSelezione, false, false);
    } else if (chiave == QLatin1String("FusioneUnico")) {
        fv::MsgBox(QStringLiteral("Opzione non disponibile in questa versione!"), fv::vbInformation,
                   QStringLiteral("Telematico"));
    } else if (chiave == QLatin1String("ConfigurazioneRete")) {
        esegui(s.ConfiguraPercorsoArchivi, false);
    } else if (chiave == QLatin1String("ServizioAssistenza")) {
        if (!s.MostraServizioAssistenza) {
            nonDisponibile();
            return;
        }
        // The support window works on the declaration database file itself:
        // closed while it is open, opened again as start-up does however the
        // window ends.
        if (DatabaseAperto(QStringLiteral("dbIVA")))
            ChiudiDatabase(QStringLiteral("dbIVA"), false);
        struct Riapri {
            ~Riapri() { ApriDatabase(PercorsoArchivi, QStringLiteral("ModelloDicor"), QStringLiteral("dbIVA"), QString(), true); }
        } riapri;
        s.MostraServizioAssistenza();
    } else if (chiave == QLatin1String("TeleAssistenza")) {
        esegui(s.MostraTeleAssistenza);
    } else if (chiave == QLatin1String("Aggiornamento")) {
        if (!s.ConfiguraAggiornamento)
            nonDisponibile();
        else if (s.ConfiguraAggiornamento(QString()))
            EsegueOpzione(QStringLiteral("Esci"));
    } else if (chiave == QLatin1String("Guida")) {
        esegui(s.MostraGuida, QString());
    } else if (chiave == QLatin1String("Internet")) {
        apriDocumento(IndirizzoSitoWeb());
    } else if (chiave == QLatin1String("E-Mail")) {
        apriDocumento(QStringLiteral("mailto:") + IndirizzoPostaAssistenza());
    } else if (chiave == QLatin1String("IstruzioniComunicazione")) {
        apriIstruzioni(QStringLiteral("Comunicazione.pdf"));
    } else if (chiave == QLatin1String("IstruzioniDichiarazione")) {
        apriIstruzioni(QStringLiteral("Dichiarazione.pdf"));
    } else if (chiave == QString::fromUtf8("Novità")) {
        apriIstruzioni(QString::fromUtf8("Novità.pdf"));
    } else if (chiave == QLatin1String("IstruzioniRimborso")) {
        apriIstruzioni(QStringLiteral("Rimborso.pdf"));
    } else if (chiave == QLatin1String("Storico")) {
        esegui(s.MostraGuida, QStringLiteral("Upgrade.htm"));
    } else if (chiave == QLatin1String("Informazioni")) {
        esegui(s.MostraInformazioni);
    }
}

} // namespace dicor
