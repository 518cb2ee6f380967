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

// The windows that start-up waits on (a question, the archive-location
// wizard, the import window), the one on top first, each left as by its Esc
// key: a question gets its way out as its answer, a wizard is cancelled, an
// import stops after the file in hand. One that takes no Esc now (while the
// program waits, no key reaches a window) is rejected.
void AnnullaFinestreModali()
{
    QList<QWidget *> annullate;
    while (QWidget *finestra = QApplication::activeModalWidget()) {
        if (annullate.contains(finestra))
            break;
        annullate.append(finestra);
        QPointer<QWidget> guardia(finestra);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(finestra, &esc);
        if (!guardia || !guardia->isVisible())
            continue;
        if (auto *dialogo = qobject_cast<QDialog *>(guardia.data()))
            dialogo->reject();
        else
            guardia->close();
    }
}

} // namespace

FinestreQt::FinestreQt()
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
    InterazioneInChiusura inChiusura;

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

        // A termination request of the system closes the main window. During
        // start-up the questions of the step in hand are cancelled, nothing
        // more is asked, and start-up ends the program once the step is over.
        QSocketNotifier *notifica = nullptr;
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_segnale) == 0) {
            notifica = new QSocketNotifier(g_segnale[1], QSocketNotifier::Read, &finestre);
            QObject::connect(notifica, &QSocketNotifier::activated, &finestre, [&finestre, &inChiusura] {
                char c;
                [[maybe_unused]] const ssize_t n = ::read(g_segnale[1], &c, 1);
                if (AvvioInCorso()) {
                    RichiediTermineAvvio();
                    fv::setInteraction(&inChiusura);
                    AnnullaFinestreModali();
                    return;
                }
                if (finestre.principale() && finestre.principale()->isVisible())
                    finestre.principale()->close();
                else
                    QCoreApplication::quit();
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
