// The waits of the program for what lies outside it (a network mount's
// memory of the archive, a staging folder of another user) with the real
// main window: a timer of the event loop ticks while they last, the status
// bar says what is waited for and where, and no command can be started
// meanwhile; afterwards the window is as it was. Without a window, and on
// any other thread, the same waits are plain sleeps.
#include "DatabaseFixture.h"
#include "MontaggiDiProva.h"
#include "common/FileInteri.h"
#include "app/Attese.h"
#include "app/BloccoArchivio.h"
#include "app/FileBlocco.h"
#include "app/ServiziComandi.h"
#include "app/VistaMontaggio.h"
#include "app/ui/AttesaPrincipale.h"
#include "app/ui/frmMain.h"
#include "common/DesktopReale.h"
#include "common/ScriptedInteraction.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace dicor;

namespace {

using fvtest::ContenutoFile;
using fvtest::ScriviFile;

// What a timer of the event loop saw at each of its ticks during a wait.
struct Battito {
    QString messaggio;   // the status bar's message
    bool barra = false;  // the bar of the time gone shown
    bool comandi = true; // the menu bar or a toolbar enabled
};

class AtteseFinestra : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        servizi_ = serviziComandi();
        serviziComandi().ApriElenco = [this] { comandi << QStringLiteral("ApriElenco"); };
        serviziComandi().NuovaDichiarazione = [this](bool) {
            comandi << QStringLiteral("Nuova");
            return true;
        };
        sistema_ = ImpostaChiamateFile(ChiamateDiSistema());
        vita_ = ImpostaVitaCacheAttributi(kVita);
        finestra = std::make_unique<frmMain>();
        finestra->resize(1200, 700);
        finestra->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
        attese = std::make_unique<AttesaPrincipale>();
        connect();
    }
    void TearDown() override
    {
        orologio.stop();
        attese.reset();
        finestra.reset();
        ImpostaVitaCacheAttributi(vita_);
        ImpostaChiamateFile(sistema_);
        ImpostaFonteMontaggi(FonteUnita());
        serviziComandi() = servizi_;
        DatabaseFixture::TearDown();
    }
    // The data folder taken for a network mount.
    void suMontaggio()
    {
        ChiamateFile c = sistema_;
        c.elencabile = [](const char *) { return false; };
        ImpostaChiamateFile(c);
    }
    // A timer of the event loop, ticking all along; each tick during a wait
    // notes what the window shows and tries the user's ways to a command.
    void connect()
    {
        orologio.setInterval(20);
        QObject::connect(&orologio, &QTimer::timeout, [this] {
            if (!AttesaInCorso())
                return;
            Battito b;
            b.messaggio = finestra->pannello("MSG")->isHidden() ? QString() : finestra->pannello("MSG")->text();
            b.barra = finestra->barProgress()->isVisible();
            b.comandi = finestra->menuBar()->isEnabled() || finestra->barraStrumenti(0)->isEnabled();
            battiti << b;
            if (battiti.size() == 1 && alPrimoBattito)
                alPrimoBattito();
            // By key, by the toolbar's button and by its shortcut.
            finestra->EsegueOpzione("Apri");
            if (QAction *apri = finestra->pulsante(0, "Apri"))
                if (QWidget *pulsante = finestra->barraStrumenti(0)->widgetForAction(apri))
                    QTest::mouseClick(pulsante, Qt::LeftButton);
            QTest::keyClick(finestra.get(), Qt::Key_F, Qt::AltModifier);
        });
        orologio.start();
    }
    // The archive with enough declarations to span many pages; its bytes.
    QByteArray archivioDiMoltePagine()
    {
        riempiCatalogoDiMoltePagine();
        return ContenutoFile(fileIva());
    }
    // The archive as a mount shows it while another computer's writing of
    // its catalogue is not yet seen: its size right, the pages of the
    // catalogue and of its index still blank.
    QByteArray catalogoNonVisto(const QByteArray &intero)
    {
        auto db = Database::Apri(fileIva(), false, true);
        const int pagina = db->Valore("PRAGMA page_size").toInt();
        QByteArray vista = intero;
        for (auto l = db->Leggi("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'Catalogo'"); l->Avanza();)
            vista.replace((l->Campo(0).toInt() - 1) * pagina, pagina, QByteArray(pagina, '\0'));
        db->Close();
        EXPECT_NE(vista, intero);
        return vista;
    }
    int catalogo() { return DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo").toInt(); }

    // Every tick of a wait showed `messaggio` over the bar, with the
    // commands disabled, and none of them ran; the window is as before.
    void controllaAttesa(const QString &messaggio)
    {
        ASSERT_GE(battiti.size(), 3) << "the event loop did not run during the wait";
        for (const Battito &b : std::as_const(battiti)) {
            EXPECT_EQ(b.messaggio.toStdString(), messaggio.toStdString());
            EXPECT_TRUE(b.barra);
            EXPECT_FALSE(b.comandi);
        }
        EXPECT_EQ(comandi.join(u',').toStdString(), "");
        EXPECT_TRUE(finestra->isVisible());
        EXPECT_FALSE(AttesaInCorso());
        EXPECT_TRUE(finestra->menuBar()->isEnabled());
        EXPECT_TRUE(finestra->barraStrumenti(0)->isEnabled());
        EXPECT_FALSE(finestra->barProgress()->isVisible());
        EXPECT_TRUE(finestra->pannello("MSG")->isHidden());
        // The rules of the state hold again: no return open, no command of one.
        EXPECT_FALSE(finestra->vocemenu("Elimina")->isEnabled());
        EXPECT_FALSE(finestra->vocemenu("Chiudi")->isEnabled());
        // And the commands run again.
        finestra->EsegueOpzione("Apri");
        EXPECT_EQ(comandi.join(u',').toStdString(), "ApriElenco");
    }

    static constexpr qint64 kVita = 1000;
    std::unique_ptr<frmMain> finestra;
    std::unique_ptr<AttesaPrincipale> attese;
    QTimer orologio;
    QList<Battito> battiti;
    QStringList comandi;
    std::function<void()> alPrimoBattito;

private:
    ServiziComandi servizi_;
    ChiamateFile sistema_;
    qint64 vita_ = 0;
};

} // namespace

// The archive on a network mount looks short at first sight (another
// computer has just grown it): on each road that opens it, its opening, a
// table opened later (the open dialog, the imports) and the first use of an
// archive whose schema is read in the background (the start), the wait for
// the mount's memory runs the window's events, names the folder and the
// file, and takes no command; the archive then opens whole.
TEST_F(AtteseFinestra, LAttesaDelMontaggioLasciaVivaLaFinestra)
{
    const QByteArray intero = archivioDiMoltePagine();
    const QByteArray nonVisto = catalogoNonVisto(intero);
    const QString messaggio = "Attesa che la cartella di rete '" + archivi.chopped(1)
                              + "' mostri aggiornato il file ModelloDicor.mdb...";
    enum class Strada { Apertura, Tabella, LetturaInSottofondo };
    for (const Strada strada : {Strada::Apertura, Strada::Tabella, Strada::LetturaInSottofondo}) {
        SCOPED_TRACE(static_cast<int>(strada));
        suMontaggio();
        battiti.clear();
        comandi.clear();
        ASSERT_TRUE(ScriviFile(fileIva(), intero));
        if (strada == Strada::Tabella)
            apriIva();
        // What the mount shows until its memory of the file has gone: a
        // file shorter than its header says, or one whose catalogue is
        // found damaged only when it is read.
        ASSERT_TRUE(ScriviFile(fileIva(), strada == Strada::Apertura ? intero.left(intero.size() / 2) : nonVisto));
        alPrimoBattito = [&] { ASSERT_TRUE(ScriviFile(fileIva(), intero)); };
        fvtest::ScriptedInteraction ui; // nothing is told or asked
        QElapsedTimer tempo;
        tempo.start();
        if (strada == Strada::Tabella) {
            ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenSnapshot, 0, "Catalogo", true));
            EXPECT_EQ(Tabella("Catalogo").RecordCount(), 300);
        } else {
            ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true,
                                     strada == Strada::LetturaInSottofondo));
            EXPECT_EQ(catalogo(), 300);
        }
        // Nothing else changes in what is judged or when.
        EXPECT_GE(tempo.elapsed(), kVita);
        EXPECT_TRUE(ui.messages().isEmpty());
        controllaAttesa(messaggio);
        ChiudiTutto();
    }
}

// The staging folder beside the lock on a network mount is another user's
// and this user may not write to it: the wait until it has stood unchanged
// long enough to be moved aside runs the window's events, names that folder
// and its owner, and takes no command; the archive is then taken.
TEST_F(AtteseFinestra, LAttesaDellaCartellaDiAppoggioLasciaVivaLaFinestra)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the administrator to act as another user";
    const qint64 eta = ImpostaEtaTurnoAbbandonato(400);
    const auto ripristina = qScopeGuard([&] { ImpostaEtaTurnoAbbandonato(eta); });
    ASSERT_TRUE(fvtest::MontaggiSoloUnaPostazione(home.file("mountinfo")));
    suMontaggio();
    for (const QString &cartella : {QDir(home.path() + "..").absolutePath(), home.path(), archivi})
        ASSERT_EQ(::chmod(QFile::encodeName(QDir::cleanPath(cartella)).constData(), 0777), 0);
    const QString appoggio = archivi + "ArchivioInUso.appoggio";
    ASSERT_TRUE(QDir().mkdir(appoggio));
    ASSERT_EQ(::chmod(QFile::encodeName(appoggio).constData(), 0755), 0);

    // This thread's files as another user's: the staging folder, root's,
    // refuses it.
    ::setfsgid(65534);
    ::setfsuid(65534);
    std::unique_ptr<BloccoArchivio> blocco;
    {
        const auto comeRoot = qScopeGuard([] {
            ::setfsuid(0);
            ::setfsgid(0);
        });
        fvtest::ScriptedInteraction ui;
        blocco = BloccoArchivio::Prendi(archivi, true);
        EXPECT_TRUE(ui.asked().isEmpty());
    }
    ASSERT_TRUE(blocco);
    EXPECT_EQ(blocco->file(), archivi + FileBloccoArchivio);
    controllaAttesa("Attesa che la cartella di appoggio '" + appoggio + "' dell'utente root non sia più in uso...");
    blocco.reset();
    const QStringList aParte = QDir(archivi).entryList({"ArchivioInUso.appoggio.*.estraneo"},
                                                       QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(aParte.size(), 1);
    for (const QString &voce : aParte)
        QDir(archivi + voce).removeRecursively();
}

// The window asked to close during a wait (its close box, "Esci", the
// system's termination request all close it) stays, and the status bar says
// that it will close. It closes once the program is idle again in its event
// loop, not while a message opened by the work after the wait is up, however
// that work comes to it: at once, as its next step posted to the event loop
// (which takes it before anything posted after it), from a timer already due
// when the loop takes over again, or from a wait outside any event loop (as
// at start-up); a dialog open at the same time does the same.
TEST_F(AtteseFinestra, LaChiusuraChiestaDuranteLAttesaAvvieneAlSuoTermine)
{
    const QString file = archivi + "ModelloDicor.mdb";
    enum class Messaggio { Subito, InCoda, TimerScaduto, FuoriDalCiclo };
    for (const Messaggio modo : {Messaggio::Subito, Messaggio::InCoda, Messaggio::TimerScaduto,
                                 Messaggio::FuoriDalCiclo}) {
        SCOPED_TRACE(static_cast<int>(modo));
        finestra->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
        battiti.clear();
        QDialog finestraAperta(finestra.get());
        finestraAperta.show();
        bool aperteDurante = false;
        alPrimoBattito = [&] {
            EXPECT_FALSE(finestra->close());
            EXPECT_FALSE(finestraAperta.close());
            aperteDurante = finestra->isVisible() && finestraAperta.isVisible();
        };
        // The message of the work after the wait, which the user closes a
        // moment later.
        bool messaggioMostrato = false;
        bool aperteSottoIlMessaggio = false;
        const auto mostraMessaggio = [&] {
            QDialog messaggio(finestra.get());
            messaggio.setModal(true);
            QTimer::singleShot(300, &messaggio, [&] {
                messaggioMostrato = true;
                aperteSottoIlMessaggio = finestra->isVisible() && finestraAperta.isVisible();
                messaggio.reject();
            });
            messaggio.exec();
        };
        // The program's event loop.
        QEventLoop programma;
        const auto lavoro = [&] {
            EXPECT_TRUE(AttendiVitaCache(file));
            switch (modo) {
            case Messaggio::InCoda:
                QMetaObject::invokeMethod(&programma, mostraMessaggio, Qt::QueuedConnection);
                break;
            case Messaggio::TimerScaduto:
                QTimer::singleShot(1, &programma, mostraMessaggio);
                QThread::msleep(30);
                break;
            default:
                mostraMessaggio();
                break;
            }
        };
        if (modo == Messaggio::FuoriDalCiclo)
            lavoro();
        else
            QTimer::singleShot(0, &programma, lavoro);
        QTimer fine;
        QObject::connect(&fine, &QTimer::timeout, [&] {
            if (messaggioMostrato && !finestra->isVisible() && !finestraAperta.isVisible())
                programma.quit();
        });
        fine.start(20);
        QTimer::singleShot(10000, &programma, &QEventLoop::quit);
        programma.exec();

        EXPECT_TRUE(aperteDurante);
        EXPECT_TRUE(messaggioMostrato);
        EXPECT_TRUE(aperteSottoIlMessaggio);
        EXPECT_FALSE(finestra->isVisible());
        EXPECT_FALSE(finestraAperta.isVisible());
        ASSERT_GE(battiti.size(), 3);
        EXPECT_EQ(battiti.first().messaggio.toStdString(), MessaggioAttesaVista(file).toStdString());
        EXPECT_EQ(battiti.last().messaggio.toStdString(),
                  (PrefissoChiusuraRinviata + MessaggioAttesaVista(file)).toStdString());
    }

    // A later wait starts afresh: nothing asked to close, nothing closes.
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
    battiti.clear();
    alPrimoBattito = nullptr;
    EXPECT_TRUE(AttendiVitaCache(file));
    ASSERT_GE(battiti.size(), 3);
    EXPECT_EQ(battiti.last().messaggio.toStdString(), MessaggioAttesaVista(file).toStdString());
    QEventLoop ancora;
    QTimer::singleShot(200, &ancora, &QEventLoop::quit);
    ancora.exec();
    EXPECT_TRUE(finestra->isVisible());
}

// Without a window the wait is a plain sleep, as on any other thread while
// the window shows a wait of its own thread.
TEST_F(AtteseFinestra, SenzaFinestraOFuoriDalSuoThreadSiDorme)
{
    const QString file = archivi + "ModelloDicor.mdb";
    const auto dorme = [&] {
        QElapsedTimer tempo;
        tempo.start();
        EXPECT_TRUE(AttendiVitaCache(file));
        EXPECT_GE(tempo.elapsed(), kVita);
    };
    std::thread altro(dorme);
    altro.join();
    EXPECT_TRUE(battiti.isEmpty());

    finestra->hide();
    dorme();
    EXPECT_TRUE(battiti.isEmpty());

    finestra->show();
    attese.reset();
    dorme();
    EXPECT_TRUE(battiti.isEmpty());
}

// On the desktop, under a window manager: the message reads whole in the
// status bar of the maximised window (a picture of it is kept).
TEST_F(AtteseFinestra, IlMessaggioSiLeggeSulDesktop)
{
    DICOR_SUL_DESKTOP();
    finestra->showMaximized();
    ASSERT_TRUE(fvtest::AttendiCornice(finestra.get()));
    QTest::qWait(300);
    const QString file = archivi + "ModelloDicor.mdb";
    int larghezza = 0, voluta = 0;
    // Halfway through the wait, the bar half gone.
    QTimer::singleShot(kVita / 2, [&] {
        fvtest::FotografaDesktop(QStringLiteral("desktop_attesa_montaggio"));
        larghezza = finestra->pannello("MSG")->contentsRect().width();
        voluta = finestra->pannello("MSG")->fontMetrics().horizontalAdvance(MessaggioAttesaVista(file));
        EXPECT_GT(finestra->barProgress()->value(), 0);
    });
    AttendiVitaCache(file);
    ASSERT_FALSE(battiti.isEmpty());
    EXPECT_EQ(battiti.first().messaggio.toStdString(), MessaggioAttesaVista(file).toStdString());
    EXPECT_GT(voluta, 0);
    EXPECT_GE(larghezza, voluta);
}
