#include "app/ui/AvvioProgramma.h"
#include "classlib/HTMLHelp.h"
#include "app/ServiziComandi.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvVersioni.h"
#include "app/mdPercorsi.h"
#include "app/ui/AttesaPrincipale.h"
#include "app/ui/AttivazioneFinestra.h"
#include "app/ui/frmAbout.h"
#include "app/ui/StileProgramma.h"
#include "app/ui/frmMain.h"
#include "platform/LavoroInCorso.h"
#include "platform/Places.h"
#include "platform/ui/QtInteraction.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace dicor {

namespace {

int g_segnale[2] = {-1, -1};

void GestoreSegnale(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_segnale[0], &c, 1);
}

// Once the system has asked the program to end during start-up, nothing is
// shown any more: each question is answered as by its Esc key or close box,
// each message as read.
class InterazioneInChiusura : public fv::Interaction {
public:
    fv::MsgAnswer messageBox(const QString &, int style, const QString &) override
    {
        return fv::escapeAnswer(style);
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
};

// Gives `finestra` its Esc key: a question gets its way out as its answer, a
// wizard is cancelled, an import stops after the file in hand, a page drops
// what was typed, a window's own work (a transfer, a pass) is asked to stop.
void DaiEsc(QWidget *finestra)
{
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(finestra, &esc);
}

// Leaves `finestra` as its Esc key does. One that takes no Esc now is
// rejected, or closed.
void AnnullaComeEsc(QWidget *finestra)
{
    QPointer<QWidget> guardia(finestra);
    DaiEsc(finestra);
    if (!guardia || !guardia->isVisible())
        return;
    if (auto *dialogo = qobject_cast<QDialog *>(guardia.data()))
        dialogo->reject();
    else
        guardia->close();
}

} // namespace

// The end the system asks for (SIGTERM, SIGINT, SIGHUP), carried out one
// window at a time from the top. From the request on nothing more is shown:
// each question is answered as by its Esc key, and the stop question of a
// window's own work as by the user's Yes. The window on top (a message, a
// question, a list, a wizard, a page shown modally, the support window) is
// left as by its Esc key. While a window's own work is under way
// (fv::LavoroInCorso: a transfer, a pass over the returns, an import,
// writing a file, a wait for the companion program) that Esc is all it gets:
// the work ends as its own stop ends it, at its next safe point, and nothing
// is closed meanwhile. The window under one left by its Esc goes only once
// the loop of the one above (fv::CicloFinestra) has returned, and with it
// the code that showed it: no window is closed, and deleted, under a message
// it owns or under its own code still running. With no window, no work and
// no loop left: during start-up, start-up ends the program after the step in
// hand; later, the windows left (the pages, dropping what was typed) go as
// by their Esc key and the main window closes as by its close box.
class TermineRichiesto : public QObject {
public:
    explicit TermineRichiesto(FinestreQt &finestre) : QObject(&finestre), finestre_(finestre) {}
    ~TermineRichiesto() override
    {
        if (richiesto_) {
            fv::ImpostaTermineRichiesto(false);
            fv::Interaction *attuale = fv::setInteraction(precedente_);
            if (attuale != &inChiusura_)
                fv::setInteraction(attuale);
        }
    }

    void Richiesto()
    {
        if (richiesto_)
            return;
        richiesto_ = true;
        fv::ImpostaTermineRichiesto(true);
        precedente_ = fv::setInteraction(&inChiusura_);
        if (AvvioInCorso())
            RichiediTermineAvvio();
        prosegui();
    }

private:
    void piuTardi() { QTimer::singleShot(kPasso, this, &TermineRichiesto::prosegui); }

    void prosegui()
    {
        // The innermost window loop still running: when its window has been
        // left (hidden, or gone), that loop is on its way back, and what lies
        // under it waits for it.
        const bool inCiclo = fv::CicloFinestra::Aperto();
        auto *ultima = qobject_cast<QWidget *>(fv::CicloFinestra::Ultima());
        if (inCiclo && !(ultima && ultima->isVisible())) {
            piuTardi();
            return;
        }
        QWidget *modale = QApplication::activeModalWidget();
        if (!modale && ultima)
            modale = ultima;
        if (modale) {
            if (fv::LavoroInCorso::Attivo()) {
                // Its Esc once: the work stops as by the user's stop, and the
                // window stays until the work is over.
                if (modale != escDuranteLavoro_) {
                    escDuranteLavoro_ = modale;
                    DaiEsc(modale);
                }
            } else {
                escDuranteLavoro_ = nullptr;
                AnnullaComeEsc(modale);
            }
            piuTardi();
            return;
        }
        if (AvvioInCorso())
            return;
        // A work of the main window (writing a supply, a wait for the
        // companion program) still under way: it ends first.
        if (fv::LavoroInCorso::Attivo() || inCiclo) {
            piuTardi();
            return;
        }
        const QPointer<frmMain> principale = finestre_.principale();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != principale && w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup
                && w->windowType() != Qt::ToolTip)
                AnnullaComeEsc(w);
        if (!principale || !principale->isVisible()) {
            QCoreApplication::quit();
            return;
        }
        principale->close();
        // Refused while the program waits for one it started: again later.
        if (principale && principale->isVisible())
            QTimer::singleShot(kRiprova, this, &TermineRichiesto::prosegui);
    }

    static constexpr int kPasso = 10;
    static constexpr int kRiprova = 250;
    FinestreQt &finestre_;
    InterazioneInChiusura inChiusura_;
    fv::Interaction *precedente_ = nullptr;
    bool richiesto_ = false;
    QPointer<QWidget> escDuranteLavoro_;
};

FinestreQt::FinestreQt() : termine_(new TermineRichiesto(*this))
{
    // The main window's commands that belong to start-up and shut-down.
    ServiziComandi &s = serviziComandi();
    s.ChiudiProgramma = [] { ChiudiProgramma(); };
    s.ConfiguraPercorsoArchivi = [](bool avvio) { ConfiguraPercorsoArchivi(avvio); };
    // "Aggiornamento": the update dialog. When it has prepared an update the
    // launcher is started and the program ends, so that it can install it.
    s.ConfiguraAggiornamento = [](const QString &suffisso) {
        if (!ConfiguraAggiornamento(suffisso))
            return false;
        AvviaAggiornamentoPronto(NomeProgramma());
        return true;
    };
    s.MostraInformazioni = [this] { MostraInformazioni(false); };
    s.MostraGuida = [](const QString &argomento) {
        HTMLHelp &guida = ProgramHelp();
        if (argomento.isEmpty()) {
            // The topic in hand (empty: the help file's default topic).
            guida.setHHShowOnTop(true);
            guida.HHDisplayTopicURL(0);
            return;
        }
        // A topic of its own, then back to the default one.
        guida.setHHShowOnTop(false);
        guida.setHHTopicURL(argomento);
        guida.setHHShowOnTop(true);
        guida.HHDisplayTopicURL(0);
        guida.setHHShowOnTop(false);
        guida.setHHTopicURL(QString());
        guida.setHHShowOnTop(true);
    };
}

FinestreQt::~FinestreQt()
{
    serviziComandi().MostraInformazioni = nullptr;
    serviziComandi().MostraGuida = nullptr;
    ImpostaFinestreProgramma(nullptr);
    if (principale_)
        principale_->removeEventFilter(this);
    delete principale_.data();
}

void FinestreQt::MostraFinestraPrincipale()
{
    if (!principale_) {
        principale_ = new frmMain;
        principale_->installEventFilter(this);
    }
    // Maximised, also where no window manager does it.
    if (const QScreen *schermo = QGuiApplication::primaryScreen())
        principale_->setGeometry(schermo->availableGeometry());
    principale_->showMaximized();
    // Later starts of the program bring this window to the front.
    AttivaRispostaIstanzaUnica();
}

void FinestreQt::Cedi()
{
    QCoreApplication::processEvents();
}

void FinestreQt::ScaricaFinestraPrincipale()
{
    if (principale_)
        principale_->close();
}

void FinestreQt::ScaricaFinestre()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == principale_ || !w->isWindow() || w->windowType() == Qt::Popup
            || w->windowType() == Qt::ToolTip)
            continue;
        if (w->isVisible())
            w->close();
        // A window that refuses to close while the program unloads it, or
        // one loaded hidden, goes all the same.
        if (w->isVisible() || !w->testAttribute(Qt::WA_DeleteOnClose))
            w->hide();
    }
}

void FinestreQt::MostraInformazioni(bool splash)
{
    auto *box = new frmAbout(splash ? principale_.data() : nullptr);
    box->show();
    box->raise();
    box->activateWindow();
}

void FinestreQt::TerminaProcesso()
{
    ScaricaFinestre();
    if (principale_)
        principale_->close();
    QCoreApplication::exit(0);
}

void FinestreQt::RichiediTermine()
{
    termine_->Richiesto();
}

void FinestreQt::EsegueOpzione(const QString &comando)
{
    if (principale_)
        principale_->EsegueOpzione(comando);
}

bool FinestreQt::eventFilter(QObject *oggetto, QEvent *evento)
{
    if (oggetto == principale_ && evento->type() == QEvent::Close) {
        // The program waits for a program it started: the wait cannot be
        // left while that one runs, so the program goes on waiting.
        if (ChiusuraRifiutataDuranteAttesa()) {
            evento->ignore();
            return true;
        }
        // The open pages close first, through their own question, while the
        // database is still open; one that stays open cancels the shut-down.
        if (serviziComandi().ChiudiPagine && !serviziComandi().ChiudiPagine()) {
            evento->ignore();
            return true;
        }
        ChiudiProgramma();
        // Once the main window is gone nothing is left to run: the loop ends,
        // and with the process the lock of the running instance.
        QTimer::singleShot(0, this, [this] {
            if (!principale_ || !principale_->isVisible())
                QCoreApplication::quit();
        });
    }
    return QObject::eventFilter(oggetto, evento);
}

std::optional<QString> SceltaArchiviDiProva(const QString &cartellaArchivi)
{
    const QByteArray prova = qgetenv("DICOR_PROVA_ARCHIVI");
    if (prova.isNull())
        return std::nullopt;
    const QString risposta = QString::fromLocal8Bit(prova);
    if (risposta.compare(QStringLiteral("annulla"), Qt::CaseInsensitive) == 0) {
        std::fprintf(stderr, "Cartella degli archivi: scelta annullata\n");
        return QString();
    }
    const QString scelta = fv::places::withSlash(risposta) + cartellaArchivi + u'/';
    std::fprintf(stderr, "Cartella degli archivi: %s\n", qPrintable(scelta));
    return scelta;
}

int EseguiProgramma(QApplication &app)
{
    QApplication::setStyle(new StileProgramma);
    fv::QtInteraction interazione;
    fv::setInteraction(&interazione);

    ServiziAvvio &avvio = serviziAvvio();
    avvio.ConfigurazioneRete = [procedura = avvio.ConfigurazioneRete](const QString &percorsoPrecedente,
                                                                     const QString &cartellaArchivi) {
        if (const auto prova = SceltaArchiviDiProva(cartellaArchivi))
            return *prova;
        return procedura ? procedura(percorsoPrecedente, cartellaArchivi) : QString();
    };

    int esito = 0;
    {
        FinestreQt finestre;
        ImpostaFinestreProgramma(&finestre);
        // The waits for a network mount or another installation, in the
        // main window.
        AttesaPrincipale attese;

        // A termination request of the system: see TermineRichiesto.
        QSocketNotifier *notifica = nullptr;
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_segnale) == 0) {
            notifica = new QSocketNotifier(g_segnale[1], QSocketNotifier::Read, &finestre);
            QObject::connect(notifica, &QSocketNotifier::activated, &finestre, [&finestre] {
                char c;
                [[maybe_unused]] const ssize_t n = ::read(g_segnale[1], &c, 1);
                finestre.RichiediTermine();
            });
            struct sigaction sa {};
            sa.sa_handler = GestoreSegnale;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            for (int segnale : {SIGTERM, SIGINT, SIGHUP})
                ::sigaction(segnale, &sa, nullptr);
        }

        app.setQuitOnLastWindowClosed(true);
        if (Main(finestre, app.arguments().mid(1)) && !ProgrammaTerminato())
            esito = app.exec();
        ChiudiProgramma();
        ChiudiTutto();
        delete notifica;
    }
    fv::setInteraction(nullptr);
    return esito;
}

} // namespace dicor
