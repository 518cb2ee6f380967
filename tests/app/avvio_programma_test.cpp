// The real program started as a process, offscreen, in a temporary home:
// first start without a data folder, start with a configured folder, the
// diagnostic log, a second start, and closing; and on a desktop, the
// system's request to end while start-up asks the user and while the
// support window, opened from the menu, sends a request on a slow link.
#include "app/FileBlocco.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "classlib/ProgramSettings.h"
#include "classlib/cMRUFileList.h"
#include "common/ArchivioZavorrato.h"
#include "common/DesktopReale.h"
#include "common/DesktopX.h"
#include "common/TabelleDanneggiate.h"
#include "common/TempHome.h"
#include "ftp/ServerFtp.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace dicor;

namespace {

const QString kTitolo =
    QStringLiteral("DICOR 2016 - Modello DICOR 2016 (Periodo d'imposta 2015) e Comunicazione Annuale Dati IVA");

class Programma {
public:
    ~Programma()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    // `sulDesktop`: on the display of the test, its windows seen by the
    // window manager; otherwise offscreen.
    void avvia(const QStringList &argomenti = {}, const QString &provaArchivi = QString(), bool sulDesktop = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!sulDesktop)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DICOR_PROVA_ARCHIVI"));
        if (!provaArchivi.isNull())
            env.insert(QStringLiteral("DICOR_PROVA_ARCHIVI"), provaArchivi);
        p_.setProcessEnvironment(env);
        p_.start(QStringLiteral(DICOR_PROGRAMMA), argomenti);
        ASSERT_TRUE(p_.waitForStarted(10000));
    }
    // Exit code; -1 still running, -2 crashed.
    int fine(int ms = 20000)
    {
        if (!p_.waitForFinished(ms) && p_.state() != QProcess::NotRunning)
            return -1;
        return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -2;
    }
    bool inCorso() const { return p_.state() == QProcess::Running; }
    qint64 pid() const { return p_.processId(); }
    void termina() { p_.terminate(); }
    QString errori() { return QString::fromLocal8Bit(p_.readAllStandardError()); }

private:
    QProcess p_;
};

// Asks the running instance for its main window the way a later start does:
// true when a window with the program's title was there to bring forward.
bool FinestraPrincipaleMostrata()
{
    QLocalSocket canale;
    canale.connectToServer(PercorsoTemporaneo() + QStringLiteral("FV-Dicor2016.sock"));
    if (!canale.waitForConnected(1000))
        return false;
    canale.write(kTitolo.toUtf8() + '\n');
    canale.flush();
    while (!canale.canReadLine() && canale.waitForReadyRead(5000)) {
    }
    return canale.readLine() == "1\n";
}

// Waits until the program's main window is up.
bool AttendiFinestra(Programma &p, int ms = 20000)
{
    QDeadlineTimer scadenza(ms);
    while (!scadenza.hasExpired() && p.inCorso()) {
        if (FinestraPrincipaleMostrata())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The main window is up before the data folder and the database are: waits
// for a file the start-up writes.
bool AttendiFile(const QString &percorso, int ms = 20000)
{
    QDeadlineTimer scadenza(ms);
    while (!scadenza.hasExpired()) {
        if (QFileInfo(percorso).isFile())
            return true;
        QThread::msleep(50);
    }
    return false;
}

// True when nobody holds the lock of the running instance.
bool BloccoLibero()
{
    const QByteArray percorso = QFile::encodeName(PercorsoTemporaneo() + QStringLiteral("FV-Dicor2016.EXEC"));
    const int fd = ::open(percorso.constData(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    const bool libero = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return libero;
}

// An archive of the program in `cartella` (the data folder the settings
// name), made by a start of the program, whose catalogue is then damaged as
// a failing disk damages it. False when it could not be made.
bool ArchivioConCatalogoDanneggiato(const QString &cartella, bool sulDesktop)
{
    const QString archivio = cartella + QStringLiteral("ModelloDicor.mdb");
    {
        Programma p;
        p.avvia({}, QString(), sulDesktop);
        if (!AttendiFinestra(p) || !AttendiFile(archivio))
            return false;
        p.termina();
        if (p.fine() != 0)
            return false;
    }
    {
        // A catalogue of a few returns.
        std::unique_ptr<Database> db = Database::Apri(archivio, false);
        if (!db->EsisteTabella(QStringLiteral("Catalogo")))
            db->CreaTabellaDaModello(QStringLiteral("Catalogo"), FileModello(archivio), QStringLiteral("Catalogo"));
        for (const char *codice : {"ROSSI", "BIANCHI", "VERDI"})
            db->Execute(QStringLiteral("INSERT INTO Catalogo (Codice, RecordB) VALUES (?, ?)"),
                        {QString::fromLatin1(codice), QString(1900, u'B')});
        db->Close();
    }
    return !fvtest::DanneggiaTabella(archivio, QStringLiteral("Catalogo")).isEmpty();
}

class AvvioProgramma : public ::testing::Test {
protected:
    fvtest::TempHome home;

    QString configuraArchivi()
    {
        const QString cartella = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
        EXPECT_TRUE(QDir().mkpath(cartella));
        fvsettings::writeString(QStringLiteral("ArchiviPath"), cartella);
        return cartella;
    }
};

TEST_F(AvvioProgramma, PrimoAvvioSenzaCartellaAnnullatoFinisceSenzaArchivi)
{
    Programma p;
    p.avvia({}, QStringLiteral("annulla"));
    EXPECT_EQ(p.fine(), 0);
    EXPECT_TRUE(p.errori().contains(QStringLiteral("scelta annullata")));
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ArchiviPath")).isEmpty());
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ProgrammaVersione")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("ARCHIVI.FV")));
    EXPECT_TRUE(BloccoLibero());
}

TEST_F(AvvioProgramma, PrimoAvvioConCartellaSceltaLaMemorizzaECreaIlDatabase)
{
    Programma p;
    p.avvia({}, home.path());
    ASSERT_TRUE(AttendiFinestra(p));
    const QString cartella = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
    EXPECT_TRUE(AttendiFile(cartella + QStringLiteral("ModelloDicor.mdb")));
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ArchiviPath")), cartella);
    // The update folder is the user's own.
    EXPECT_TRUE(QFileInfo(fv::places::dataDir() + QStringLiteral("Update")).isDir());
    p.termina();
    EXPECT_EQ(p.fine(), 0);
}

TEST_F(AvvioProgramma, AvvioConCartellaConfigurataMostraLaFinestraERegistraLaDescrizione)
{
    const QString cartella = configuraArchivi();
    Programma p;
    p.avvia();
    ASSERT_TRUE(AttendiFinestra(p));
    EXPECT_TRUE(AttendiFile(cartella + QStringLiteral("ModelloDicor.mdb")));
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ProgrammaVersione")).size(), 12);
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ProgrammaExe")),
              QFileInfo(QStringLiteral(DICOR_PROGRAMMA)).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(fv::places::dataDir() + QStringLiteral("Dicor2016.LOG")));
    EXPECT_FALSE(BloccoLibero());

    // Closing the main window (as a session end does, through its close
    // box) ends the process and frees the lock.
    p.termina();
    EXPECT_EQ(p.fine(), 0);
    EXPECT_TRUE(BloccoLibero());
}

TEST_F(AvvioProgramma, InterruttoreLogScriveIlLogAlPostoDelleImpostazioni)
{
    const QString cartella = configuraArchivi();
    Programma p;
    p.avvia({QStringLiteral("/log")});
    ASSERT_TRUE(AttendiFinestra(p));
    QFile log(fv::places::dataDir() + QStringLiteral("Dicor2016.LOG"));
    ASSERT_TRUE(AttendiFile(log.fileName()));
    ASSERT_TRUE(AttendiFile(cartella + QStringLiteral("ModelloDicor.mdb")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString testo = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(testo.startsWith(QStringLiteral("LOG Verifica nuovo aggiornamento Dicor2016\r\n"
                                                "--------------------------\r\n")));
    EXPECT_TRUE(testo.contains(QStringLiteral("ArchiviPath=") + cartella + QStringLiteral("\r\n----")));
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ProgrammaVersione")).isEmpty());
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ProgrammaPath")).isEmpty());
    p.termina();
    EXPECT_EQ(p.fine(), 0);
}

// An archive whose catalogue cannot be read: the start tells it (the
// message owned by the main window, not by the opening picture, which goes
// when the message comes up) and the program goes on, answering a later
// start; the system's request to end, with the message still open, ends it
// as when it finds the program idle. The file is left as it was.
TEST_F(AvvioProgramma, ConIlCatalogoDanneggiatoLAvvioLoDiceEVaAvanti)
{
    const QString cartella = configuraArchivi();
    ASSERT_TRUE(ArchivioConCatalogoDanneggiato(cartella, false));
    const QByteArray danneggiato = fvtest::ContenutoFile(cartella + QStringLiteral("ModelloDicor.mdb"));
    for (int avvio = 0; avvio < 2; ++avvio) {
        SCOPED_TRACE(avvio);
        Programma p;
        p.avvia();
        ASSERT_TRUE(AttendiFinestra(p)) << p.errori().toStdString();
        // The message is up by now, and the opening picture gone.
        QThread::msleep(1500);
        EXPECT_TRUE(p.inCorso());
        EXPECT_TRUE(FinestraPrincipaleMostrata());
        p.termina();
        EXPECT_EQ(p.fine(5000), 0);
        const QString errori = p.errori();
        EXPECT_FALSE(errori.contains(QStringLiteral("free()"))) << errori.toStdString();
        EXPECT_TRUE(BloccoLibero());
    }
    EXPECT_TRUE(fvtest::ContenutoFile(cartella + QStringLiteral("ModelloDicor.mdb")) == danneggiato);
}

// A limit on the size of the files the user may write does not end the
// program in the middle of a write: it ignores the limit's signal (as do the
// programs it starts, the companion among them), so such a write fails as
// on a full disk and is told.
TEST_F(AvvioProgramma, UnLimiteSullaDimensioneDeiFileNonFermaIlProgramma)
{
    // Started as a shell leaves the signal: the program ignores it itself.
    struct sigaction attuale {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &attuale), 0);
    ASSERT_EQ(attuale.sa_handler, SIG_DFL);
    configuraArchivi();
    Programma p;
    p.avvia();
    ASSERT_TRUE(AttendiFinestra(p));
    QFile stato(QStringLiteral("/proc/%1/status").arg(p.pid()));
    ASSERT_TRUE(stato.open(QIODevice::ReadOnly));
    quint64 ignorati = 0;
    for (const QByteArray &riga : stato.readAll().split('\n'))
        if (riga.startsWith("SigIgn:"))
            ignorati = riga.mid(7).trimmed().toULongLong(nullptr, 16);
    EXPECT_TRUE(ignorati & (quint64(1) << (SIGXFSZ - 1))) << std::hex << ignorati;
    p.termina();
    EXPECT_EQ(p.fine(), 0);
}

TEST_F(AvvioProgramma, SecondoAvvioPassaLaManoAlPrimo)
{
    configuraArchivi();
    Programma primo;
    primo.avvia();
    ASSERT_TRUE(AttendiFinestra(primo));

    Programma secondo;
    secondo.avvia({}, QStringLiteral("annulla"));
    EXPECT_EQ(secondo.fine(), 0);
    EXPECT_FALSE(secondo.errori().contains(QStringLiteral("scelta annullata")));
    EXPECT_TRUE(primo.inCorso());
    EXPECT_TRUE(FinestraPrincipaleMostrata());

    primo.termina();
    EXPECT_EQ(primo.fine(), 0);
}

// The window of the program `pid` titled `titolo` (or beginning with it,
// with `inizio`), as the window manager lists it; waits for it up to `ms`.
bool AttendiFinestraX(qint64 pid, const QString &titolo, bool inizio = false, int ms = 30000)
{
    QDeadlineTimer scadenza(ms);
    while (!scadenza.hasExpired()) {
        for (const fvtest::FinestraX &f : fvtest::FinestreImpilate())
            if (f.pid == pid && (inizio ? f.titolo.startsWith(titolo) : f.titolo == titolo))
                return true;
        QThread::msleep(100);
    }
    return false;
}

// What a folder holds, of every kind.
QStringList Voci(const QString &cartella)
{
    return QDir(cartella).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                    QDir::Name);
}

// The system asks the program to end (SIGTERM, as at the session's end)
// while start-up waits on the user: the question of an archive that another
// workstation holds, the choice of the data folder at the first start, the
// question of an empty archive file. The question is cancelled, nothing more
// is asked, and the process ends at once as when the request finds it idle,
// leaving nothing of its own in the data folder and no lock; the next start,
// once what stopped the first one is gone, is a start like any other.
TEST(AvvioProgrammaSulDesktop, LaRichiestaDiTermineDuranteUnaDomandaDellAvvioChiudeIlProgramma)
{
    DICOR_SUL_DESKTOP();
    struct Caso {
        const char *nome;
        QString titolo;    // of the question
        bool inizio;       // the title begins so
        bool configurata;  // the data folder known
        QByteArray blocco; // the lock of another workstation
        bool vuoto;        // an empty archive file
        bool danneggiato;  // an archive whose catalogue cannot be read
    };
    TitolareArchivio altra = TitolareArchivio::Corrente();
    altra.postazione = QStringLiteral("UFFICIO2");
    altra.macchina = QStringLiteral("0123456789abcdef");
    altra.utente = QStringLiteral("anna");
    altra.processo = 4242;
    altra.dal = QDateTime(QDate(2026, 2, 3), QTime(9, 15));
    const Caso casi[] = {
        {"archivio in uso", QStringLiteral("Archivio in uso"), false, true, altra.testo(), false, false},
        {"scelta della cartella", QStringLiteral("Localizzazione archivi"), true, false, {}, false, false},
        {"archivio vuoto", fv::applicationTitle(), false, true, {}, true, false},
        // The last message of the start, once the opening picture is up.
        {"catalogo danneggiato", fv::applicationTitle(), false, true, {}, false, true},
    };
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        fvtest::TempHome home;
        const QString cartella = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
        const QString archivio = cartella + QStringLiteral("ModelloDicor.mdb");
        if (caso.configurata) {
            ASSERT_TRUE(QDir().mkpath(cartella));
            fvsettings::writeString(QStringLiteral("ArchiviPath"), cartella);
        }
        if (!caso.blocco.isEmpty()) {
            QFile f(cartella + FileBloccoArchivio);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(caso.blocco);
        }
        if (caso.vuoto) {
            QFile f(archivio);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        if (caso.danneggiato)
            ASSERT_TRUE(ArchivioConCatalogoDanneggiato(cartella, true));
        const QStringList prima = Voci(cartella);
        const QByteArray contenuto = fvtest::ContenutoFile(archivio);

        Programma p;
        p.avvia({}, QString(), true);
        ASSERT_TRUE(AttendiFinestraX(p.pid(), caso.titolo, caso.inizio)) << fvtest::DescriviDesktop().toStdString();
        if (caso.danneggiato) {
            // The program goes on under its message, which stays on top.
            QThread::msleep(1000);
            EXPECT_TRUE(p.inCorso()) << p.errori().toStdString();
            EXPECT_TRUE(FinestraPrincipaleMostrata());
            const QList<fvtest::FinestraX> pila = fvtest::FinestreImpilate();
            ASSERT_FALSE(pila.isEmpty());
            EXPECT_EQ(pila.last().titolo, caso.titolo) << fvtest::DescriviDesktop().toStdString();
            fvtest::FotografaDesktop(QStringLiteral("avvio_catalogo_danneggiato"));
        }
        p.termina();
        EXPECT_EQ(p.fine(5000), 0) << fvtest::DescriviDesktop().toStdString();
        EXPECT_EQ(Voci(cartella), prima);
        EXPECT_TRUE(fvtest::ContenutoFile(archivio) == contenuto);
        EXPECT_TRUE(BloccoLibero());
        if (!caso.configurata) {
            EXPECT_TRUE(fvsettings::readString(QStringLiteral("ArchiviPath")).isEmpty());
            EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("ARCHIVI.FV")));
        }

        // The other workstation has left the archive, the empty file is
        // gone, the folder is chosen: the program starts and opens it.
        QFile::remove(cartella + FileBloccoArchivio);
        QFile::remove(archivio);
        Programma dopo;
        dopo.avvia({}, caso.configurata ? QString() : home.path(), true);
        ASSERT_TRUE(AttendiFinestraX(dopo.pid(), kTitolo)) << fvtest::DescriviDesktop().toStdString();
        EXPECT_TRUE(AttendiFile(archivio));
        EXPECT_TRUE(FinestraPrincipaleMostrata());
        dopo.termina();
        EXPECT_EQ(dopo.fine(), 0);
        EXPECT_TRUE(BloccoLibero());
    }
}

// The window of the program `pid` titled `titolo` that the window manager
// lists, waited for up to `ms`; 0 when there is none.
uint32_t AttendiIdFinestraX(qint64 pid, const QString &titolo, int ms)
{
    QDeadlineTimer scadenza(ms);
    for (;;) {
        for (const fvtest::FinestraX &f : fvtest::FinestreImpilate())
            if (f.pid == pid && f.titolo == titolo)
                return f.id;
        if (scadenza.hasExpired())
            return 0;
        QThread::msleep(100);
    }
}

// An empty archive file that the user does not want prepared: Return on
// the question (its default is No), and the start says once that the
// archive was not opened; one more Return and the program goes on, with no
// other message, the file left empty.
TEST(AvvioProgrammaSulDesktop, ArchivioVuotoNonPreparatoDueInvioESiProsegue)
{
    DICOR_SUL_DESKTOP();
    fvtest::TempHome home;
    const QString cartella = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
    const QString archivio = cartella + QStringLiteral("ModelloDicor.mdb");
    ASSERT_TRUE(QDir().mkpath(cartella));
    fvsettings::writeString(QStringLiteral("ArchiviPath"), cartella);
    {
        QFile f(archivio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Programma p;
    p.avvia({}, QString(), true);
    int invii = 0;
    for (int attesa = 30000; invii < 5; attesa = 3000) {
        const uint32_t messaggio = AttendiIdFinestraX(p.pid(), fv::applicationTitle(), attesa);
        if (!messaggio)
            break;
        ASSERT_TRUE(QTest::qWaitFor([&] { return fvtest::FinestraAttivaX() == messaggio; }, 5000))
            << fvtest::DescriviDesktop().toStdString();
        ASSERT_TRUE(fvtest::TastoReale(0xff0d));
        ++invii;
        QDeadlineTimer via(5000);
        while (!via.hasExpired() && AttendiIdFinestraX(p.pid(), fv::applicationTitle(), 0) == messaggio)
            QThread::msleep(50);
    }
    EXPECT_EQ(invii, 2) << fvtest::DescriviDesktop().toStdString();
    EXPECT_TRUE(p.inCorso());
    EXPECT_TRUE(FinestraPrincipaleMostrata());
    p.termina();
    EXPECT_EQ(p.fine(5000), 0);
    EXPECT_EQ(QFileInfo(archivio).size(), 0);
}

// The opening picture of a start whose archive has a damaged catalogue goes
// for good once the first message comes up: it is neither behind the
// start's message nor back once that is answered, nor behind the message of
// the recent list's entry that the catalogue's damage stops from opening.
TEST(AvvioProgrammaSulDesktop, LImmagineDiAperturaNonTornaDopoIlPrimoMessaggio)
{
    DICOR_SUL_DESKTOP();
    fvtest::TempHome home;
    const QString cartella = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
    ASSERT_TRUE(QDir().mkpath(cartella));
    fvsettings::writeString(QStringLiteral("ArchiviPath"), cartella);
    ASSERT_TRUE(ArchivioConCatalogoDanneggiato(cartella, true));
    {
        cMRUFileList recenti;
        recenti.setMaxFileCount(4);
        recenti.AddFile(QStringLiteral("ROSSI: ROSSI MARIO (RSSMRA80A01H501U)"));
        cRegistry registro = fvsettings::programRegistry();
        ASSERT_TRUE(recenti.Save(registro));
    }
    const QString titoloImmagine = QStringLiteral("DICOR 2016");
    Programma p;
    p.avvia({}, QString(), true);
    // What the window manager lists of the program, the opening picture seen
    // at any time before the start's message.
    bool immagineVista = false;
    const auto finestraDi = [&](const QString &titolo, uint32_t tranne = 0) -> uint32_t {
        for (const fvtest::FinestraX &f : fvtest::FinestreImpilate()) {
            if (f.pid != p.pid())
                continue;
            if (f.titolo == titoloImmagine)
                immagineVista = true;
            if (f.titolo == titolo && f.id != tranne)
                return f.id;
        }
        return 0;
    };
    const auto immagine = [&] { return finestraDi(titoloImmagine) != 0; };
    // A start on a busy machine may take long: the program's first window
    // is waited for as long as it runs, up to a minute.
    uint32_t messaggio = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !p.inCorso() || (messaggio = finestraDi(fv::applicationTitle())) != 0; }, 60000))
        << fvtest::DescriviDesktop().toStdString();
    ASSERT_NE(messaggio, 0u) << p.errori().toStdString() << fvtest::DescriviDesktop().toStdString();
    EXPECT_TRUE(immagineVista) << fvtest::DescriviDesktop().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !immagine(); }, 5000)) << fvtest::DescriviDesktop().toStdString();

    // The message answered, the main window is the user's again, alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fvtest::FinestraAttivaX() == messaggio; }, 5000))
        << fvtest::DescriviDesktop().toStdString();
    ASSERT_TRUE(fvtest::TastoReale(0xff0d));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestraDi(fv::applicationTitle()) != messaggio; }, 5000));
    const uint32_t principale = finestraDi(kTitolo);
    ASSERT_NE(principale, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fvtest::FinestraAttivaX() == principale; }, 5000))
        << fvtest::DescriviDesktop().toStdString();
    EXPECT_FALSE(immagine()) << fvtest::DescriviDesktop().toStdString();

    // File, first recent entry, from the keyboard: its message is on top,
    // with no picture behind it.
    for (const uint32_t tasto : {0xffe9u /* Alt */, 0xff54u /* Down */, 0x31u /* 1 */})
        ASSERT_TRUE(fvtest::TastoReale(tasto));
    uint32_t secondo = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const fvtest::FinestraX &f : fvtest::FinestreImpilate())
                if (f.pid == p.pid() && f.id != principale && f.id != messaggio && f.titolo != titoloImmagine)
                    secondo = f.id;
            return secondo != 0 && fvtest::FinestraAttivaX() == secondo;
        },
        10000))
        << fvtest::DescriviDesktop().toStdString();
    EXPECT_FALSE(immagine()) << fvtest::DescriviDesktop().toStdString();
    const QList<fvtest::FinestraX> pila = fvtest::FinestreImpilate();
    ASSERT_FALSE(pila.isEmpty());
    EXPECT_EQ(pila.last().id, secondo) << fvtest::DescriviDesktop().toStdString();

    p.termina();
    EXPECT_EQ(p.fine(5000), 0) << fvtest::DescriviDesktop().toStdString();
}

// Every file below `cartella`, its subfolders' included, with its path.
QStringList FileSotto(const QString &cartella)
{
    QStringList file;
    QDirIterator it(cartella, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        file << it.next().mid(cartella.size());
    file.sort();
    return file;
}

// Waits until window `id` is the active one.
bool AttendiAttivaX(uint32_t id)
{
    return QTest::qWaitFor([id] { return fvtest::FinestraAttivaX() == id; }, 10000);
}

// The system asks the program to end (a logout) while its support window,
// opened from the menu as a user opens it, sends a request with the copy of
// the archive on a slow link: the program ends with exit 0 once the upload
// has stopped as the window's Annulla stops it, leaving nothing on the
// server, no package in its temporary folder, the archive as it was and no
// lock.
TEST(AvvioProgrammaSulDesktop, LaRichiestaDiTermineDuranteLInvioAlServizioAssistenzaChiudeIlProgramma)
{
    DICOR_SUL_DESKTOP();
    fvtest::TempHome home;
    // The installer's command, run as root, writes only where every user
    // can read.
    const QString radice = QDir::cleanPath(home.path() + QStringLiteral("/.."));
    QFile::setPermissions(radice, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString cartella = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
    const QString archivio = cartella + QStringLiteral("ModelloDicor.mdb");
    ASSERT_TRUE(QDir().mkpath(cartella));
    fvsettings::writeString(QStringLiteral("ArchiviPath"), cartella);

    // A slow link.
    fvtest::ServerFtp::Opzioni lento;
    lento.limiteByte = 64 * 1024;
    fvtest::ServerFtp server(lento);
    ASSERT_TRUE(server.avviato());
    const QString invio = server.radice() + QStringLiteral("base/ASSISTENZA/INVIO/");
    ASSERT_TRUE(QDir().mkpath(invio));
    ASSERT_TRUE(QDir().mkpath(server.radice() + QStringLiteral("base/ASSISTENZA/RICEZIONE")));
    {
        QProcess imposta;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(DICOR_BIN_DIR));
        imposta.setProcessEnvironment(env);
        imposta.setProcessChannelMode(QProcess::MergedChannels);
        imposta.start(QStringLiteral(DICOR_IMPOSTASERVER),
                      {QStringLiteral("--servizio"), QStringLiteral("assistenza"), QStringLiteral("--server"),
                       server.host(), QStringLiteral("--utente"), server.utente(), QStringLiteral("--cartella"),
                       QStringLiteral("base/")});
        ASSERT_TRUE(imposta.waitForStarted(10000));
        imposta.write(server.password().toUtf8() + '\n');
        imposta.closeWriteChannel();
        ASSERT_TRUE(imposta.waitForFinished(30000));
        ASSERT_EQ(imposta.exitCode(), 0) << imposta.readAll().toStdString();
    }
    // The archive made by a first start.
    {
        Programma primo;
        primo.avvia({}, QString(), true);
        ASSERT_TRUE(AttendiFinestraX(primo.pid(), kTitolo)) << fvtest::DescriviDesktop().toStdString();
        ASSERT_TRUE(AttendiFile(archivio));
        primo.termina();
        ASSERT_EQ(primo.fine(), 0);
    }
    // The upload takes a while.
    fvtest::AggiungiZavorra(archivio);
    const QByteArray contenuto = fvtest::ContenutoFile(archivio);
    ASSERT_FALSE(contenuto.isEmpty());
    const QStringList prima = Voci(cartella);

    // The request comes during the upload, and while the upload's own
    // question (Esc: "interrompere?") is open.
    for (const bool conDomanda : {false, true}) {
        SCOPED_TRACE(conDomanda ? "con la domanda di interruzione aperta" : "durante l'invio");
        Programma p;
        p.avvia({}, QString(), true);
        const uint32_t principale = AttendiIdFinestraX(p.pid(), kTitolo, 30000);
        ASSERT_NE(principale, 0u) << fvtest::DescriviDesktop().toStdString();
        // The opening picture comes over it; a key sends it away.
        const uint32_t apertura = AttendiIdFinestraX(p.pid(), QStringLiteral("DICOR 2016"), 30000);
        ASSERT_NE(apertura, 0u) << fvtest::DescriviDesktop().toStdString();
        ASSERT_TRUE(AttendiAttivaX(apertura)) << fvtest::DescriviDesktop().toStdString();
        ASSERT_TRUE(fvtest::TastoReale(0xff1b));
        ASSERT_TRUE(AttendiAttivaX(principale)) << fvtest::DescriviDesktop().toStdString();
        const QStringList temporaneiPrima = FileSotto(PercorsoTemporaneo());

        // Strumenti > Servizio assistenza.
        ASSERT_TRUE(fvtest::TastiReali({0xffe9, 's'}));
        QTest::qWait(300);
        ASSERT_TRUE(fvtest::TastoReale('s'));
        const uint32_t finestra = AttendiIdFinestraX(p.pid(), QStringLiteral("Servizio assistenza"), 30000);
        ASSERT_NE(finestra, 0u) << fvtest::DescriviDesktop().toStdString();
        ASSERT_TRUE(AttendiAttivaX(finestra)) << fvtest::DescriviDesktop().toStdString();
        // Its first card, once drawn, links to the request's card ("Richiesta
        // assistenza"); the request's card shows its first box white.
        const QRect r = fvtest::RettangoloX(finestra);
        ASSERT_FALSE(r.isEmpty());
        const QPoint link = r.topLeft() + QPoint(309, 143), azienda = r.topLeft() + QPoint(517, 87);
        const auto colore = [](const QPoint &punto) {
            return QGuiApplication::primaryScreen()->grabWindow(0, punto.x(), punto.y(), 1, 1).toImage().pixel(0, 0);
        };
        const QPoint sfondo = r.topLeft() + QPoint(604, 343);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRgb c = colore(sfondo);
                return qRed(c) > 200 && qRed(c) - qBlue(c) > 30;
            },
            20000))
            << "la prima scheda non si vede";
        fvtest::FotografaDesktop(QStringLiteral("termine_assistenza_aperta"));
        // A click as the window has just come may go by: the user clicks again.
        bool richiesta = false;
        for (int clic = 0; clic < 5 && !richiesta; ++clic) {
            ASSERT_TRUE(fvtest::ClicReale(link));
            richiesta = QTest::qWaitFor([&] { return colore(azienda) == qRgb(255, 255, 255); }, 2000);
        }
        ASSERT_TRUE(richiesta) << "la scheda della richiesta non si vede";
        // The card opens with the focus on Utente, its box yellow; the other
        // boxes come before it.
        const QPoint utente = r.topLeft() + QPoint(517, 372);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRgb c = colore(utente);
                return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 245;
            },
            5000))
            << "la casella Utente non ha il fuoco";
        const uint32_t indietro = 0xfe20; // ISO_Left_Tab, Shift+Tab
        ASSERT_TRUE(fvtest::ScriviReale(QStringLiteral("Mario")));
        ASSERT_TRUE(fvtest::TastiReali({0xffe1, indietro}));
        ASSERT_TRUE(fvtest::TastiReali({0xffe1, indietro}));
        ASSERT_TRUE(fvtest::ScriviReale(QStringLiteral("Stampa quadro VE")));
        ASSERT_TRUE(fvtest::TastiReali({0xffe1, indietro}));
        ASSERT_TRUE(fvtest::ScriviReale(
            QStringLiteral("Il programma non stampa il quadro VE quando la dichiarazione ha due moduli.")));
        ASSERT_TRUE(fvtest::TastiReali({0xffe1, indietro}));
        ASSERT_TRUE(fvtest::ScriviReale(QStringLiteral("Rossi srl")));
        // Invia, and OK on the question of the connection.
        ASSERT_TRUE(fvtest::TastiReali({0xffe9, 'i'}));
        const uint32_t domanda = AttendiIdFinestraX(p.pid(), QStringLiteral("Servizio Assistenza"), 20000);
        ASSERT_NE(domanda, 0u) << fvtest::DescriviDesktop().toStdString();
        ASSERT_TRUE(AttendiAttivaX(domanda)) << fvtest::DescriviDesktop().toStdString();
        fvtest::FotografaDesktop(QStringLiteral("termine_assistenza_domanda"));
        ASSERT_TRUE(fvtest::TastoReale(0xff0d));

        // Once the upload is under way (its temporary file on the server), the
        // system asks the program to end.
        const auto temporaneoSulServer = [&] {
            for (const QString &f : QDir(invio).entryList(QDir::Files))
                if (f.endsWith(QStringLiteral(".TMP")))
                    return true;
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(temporaneoSulServer, 60000)) << fvtest::DescriviDesktop().toStdString();
        fvtest::FotografaDesktop(QStringLiteral("termine_assistenza_invio"));
        if (conDomanda) {
            // Esc asks whether to stop; the request comes with the question open.
            ASSERT_TRUE(fvtest::TastoReale(0xff1b));
            uint32_t interrompere = 0;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const fvtest::FinestraX &f : fvtest::FinestreImpilate())
                        if (f.pid == p.pid() && f.titolo == QStringLiteral("Servizio assistenza") && f.id != finestra)
                            interrompere = f.id;
                    return interrompere != 0 && fvtest::FinestraAttivaX() == interrompere;
                },
                20000))
                << fvtest::DescriviDesktop().toStdString();
            fvtest::FotografaDesktop(QStringLiteral("termine_assistenza_interrompere"));
        }
        p.termina();
        EXPECT_EQ(p.fine(30000), 0) << p.errori().toStdString();
        EXPECT_TRUE(QDir(invio).entryList(QDir::Files).isEmpty()) << QDir(invio).entryList(QDir::Files).join(u' ').toStdString();
        EXPECT_EQ(FileSotto(PercorsoTemporaneo()), temporaneiPrima);
        EXPECT_TRUE(fvtest::ContenutoFile(archivio) == contenuto);
        EXPECT_EQ(Voci(cartella), prima);
        EXPECT_TRUE(BloccoLibero());
    }
}

} // namespace

// The browser engine of the menu pages (with the Qt Quick and positioning
// modules it brings) is not among the libraries the program loads at start:
// it comes as a module of its own when a window with a menu page opens. Nor
// are the transfer library of the FTP client, Qt's network library and the
// archive library, with the many libraries they bring (cryptography among
// them): they are opened on their first use.
TEST(ProgrammaEseguibile, NonCaricaIlMotoreWebAllAvvio)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QFileInfo(QStringLiteral(DICOR_PROGRAMMA)).absoluteFilePath()});
    if (!ldd.waitForStarted(10000))
        GTEST_SKIP() << "ldd non disponibile";
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString librerie = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(librerie.contains(QLatin1String("libQt6Widgets"))) << librerie.toStdString();
    for (const char *vietata : {"WebEngine", "libQt6Quick", "libQt6Qml", "libQt6Positioning", "libcurl", "libQt6Network", "libzip", "libcrypto"})
        EXPECT_FALSE(librerie.contains(QLatin1String(vietata))) << vietata;
    // The module lies beside the program.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(QStringLiteral(DICOR_PROGRAMMA)).absolutePath()
                                  + QStringLiteral("/libDicor2016Web.so")));
}
