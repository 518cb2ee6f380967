#include "app/ui/frmMain.h"
#include "platform/Twips.h"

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

using fv::px;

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
    // The menus open at each level hold the elements of the next one.
    QMenu *aperti[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < VociMenu().size(); ++i) {
        const VoceMenu &v = VociMenu()[i];
        const bool abilitata = Abilitato(v.abilitazione, false);
        if (v.tipo == VoceMenu::Tipo::Menu) {
            aperti[0] = menuBar()->addMenu(v.testo);
            registraVoce(aperti[0]->menuAction(), v.chiave, -1, true);
            continue;
        }
        QMenu *menu = aperti[qBound(0, v.livello - 1, 1)];
        QAction *a = nullptr;
        switch (v.tipo) {
        case VoceMenu::Tipo::Sottomenu:
            aperti[1] = menu->addMenu(v.testo);
            a = aperti[1]->menuAction();
            break;
        case VoceMenu::Tipo::Separatore:
            a = menu->addSeparator();
            break;
        case VoceMenu::Tipo::Intestazione:
            a = menu->addSection(v.testo); // a group heading
            break;
        default:
            a = menu->addAction(v.testo);
            // An empty slot (a recent entry) is not shown at all rather
            // than as an empty row.
            a->setVisible(!v.testo.isEmpty());
            if (!v.scorciatoia.isEmpty())
                a->setShortcut(QKeySequence(v.scorciatoia));
            break;
        }
        registraVoce(a, v.chiave, v.icona, abilitata);
        regoleVoci_.append({a, v.abilitazione});
    }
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

void frmMain::aggiungiPulsante(const PulsanteBarra &p)
{
    QToolBar *tb = barre_[p.barra];
    if (p.chiave.isEmpty()) {
        tb->addSeparator();
        return;
    }
    const QString chiave = p.chiave;
    QAction *a = tb->addAction(IconaComando(p.icona), QString());
    a->setToolTip(p.suggerimento);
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
    if (!p.tendina.isEmpty()) {
        // The arrow opens the File menu's entries of the same command.
        if (auto *b = qobject_cast<QToolButton *>(tb->widgetForAction(a))) {
            b->setMenu(vocemenu(p.tendina)->menu());
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    pulsanti_[p.barra].append({chiave, a});
    regolePulsanti_.append({a, p.abilitazione});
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
    for (const PulsanteBarra &p : PulsantiBarre())
        aggiungiPulsante(p);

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

namespace {

// The declaration code of a recent entry: the text before its first colon.
QString codiceDellaVoce(const QString &voce)
{
    return voce.section(u':', 0, 0).trimmed();
}

} // namespace

void frmMain::AggiungiRecente(const QString &voce)
{
    // One entry a declaration: the one of its code, under whatever name it
    // was listed, is the one that goes to the top.
    AggiornaRecente(codiceDellaVoce(voce), voce);
    MRUList_.AddFile(voce);
}

void frmMain::AggiornaRecente(const QString &codice, const QString &voce)
{
    for (int n = 1; n <= MRUList_.FileCount(); ++n) {
        const QString attuale = MRUList_.file(n);
        if (codiceDellaVoce(attuale).compare(codice, Qt::CaseInsensitive) != 0)
            continue;
        if (attuale == voce)
            return;
        MRUList_.SetFile(n, voce);
        if (QAction *a = vocemenu(QStringLiteral("MRUList%1").arg(n)))
            a->setText(TestoVoceRecente(MRUList_.MenuCaption(n)));
        return;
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
    // The currency panel comes back with the others once the work is over.
    pannello(QStringLiteral("VALUTA"))->setVisible(true);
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
    applicaRegole();

    const QSet<QString> segni = PagineConSegno(abilita);
    for (const QString &k : ChiaviPagine())
        ImpostaSegnoMenu(k, segni.contains(k));

    barre_[1]->setVisible(abilita);
}

void frmMain::applicaRegole()
{
    for (const auto &[a, regola] : std::as_const(regoleVoci_))
        if (!a->isSeparator() && regola != Abilitazione::Propria)
            a->setEnabled(Abilitato(regola, abilita_));
    for (const auto &[a, regola] : std::as_const(regolePulsanti_))
        a->setEnabled(Abilitato(regola, abilita_));
}

void frmMain::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // A window that disabled this one while it was open enables it again
    // when it closes, and every submenu then enables the item that opens it,
    // whatever the state: the state's rules are applied once more.
    if (e->type() == QEvent::EnabledChange && isEnabled())
        applicaRegole();
}

// ---------------------------------------------------------------- dispatcher

QString frmMain::VoceRecente(int n) const
{
    return n >= 1 && n <= MRUList_.FileCount() ? MRUList_.file(n) : QString();
}

void frmMain::Chiudi()
{
    QCoreApplication::processEvents();
    close();
}

void frmMain::apriDocumento(const QString &documento)
{
    if (serviziComandi().ApriDocumento)
        serviziComandi().ApriDocumento(documento);
}

void frmMain::EsegueOpzione(const QString &chiave)
{
    EseguiComando(chiave, abilita_, *this);
}

} // namespace dicor
