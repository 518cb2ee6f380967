// The update launcher: installing a verified installer package beside the
// running version and switching the installation link to it, and refusing
// everything else with the running version left as it was.
#include "PacchettiProva.h"
#include "common/LimiteDimensioneFile.h"
#include "common/TempHome.h"
#include "platform/Places.h"
#include "update/InstallazioneAggiornamento.h"
#include "platform/OutsideFile.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace pacchettiprova;
using namespace installazioneaggiornamento;
using zipfixture::contenuto;

// The link's target as written in it.
QString destinazioneLink(const QString &link)
{
    char buf[4096];
    // readlink() reads the link itself and does not follow it, and it writes no closing zero byte,
    // so the returned count sets the length. A missing link or an error gives -1, and with it an
    // empty string.
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buf, sizeof buf);
    return n > 0 ? QFile::decodeName(QByteArray(buf, static_cast<qsizetype>(n))) : QString();
}

// Lays out a small installation in a temporary home: the version folder Dicor2016-1.0.0, the link
// Dicor2016 beside it that names the version in use, and an update folder for the package. The
// tests call Installa() with parametri, or start the real launcher, and then look at the link and
// the folders.
class Lanciatore : public ::testing::Test {
protected:
    fvtest::TempHome home;
    FirmaDiProva firma;
    QString base;
    QString vecchia;
    QString link;
    QString aggiornamenti;
    Parametri parametri;

    void SetUp() override
    {
        base = home.path() + QStringLiteral("opt/");
        vecchia = base + QStringLiteral("Dicor2016-1.0.0/");
        link = base + QStringLiteral("Dicor2016");
        QDir().mkpath(vecchia);
        // A shell script stands in for the program: when it is started again it leaves the file
        // riavviato in the data folder, which a test can see from outside.
        zipfixture::scriviFile(vecchia + QStringLiteral("Dicor2016"),
                               "#!/bin/sh\necho avviato > \"$DICOR_DATA_DIR/riavviato\"\n");
        QFile::setPermissions(vecchia + QStringLiteral("Dicor2016"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        zipfixture::scriviFile(vecchia + QStringLiteral("libfvupdate2.so"), "libreria 1.0.0");
        // The target is relative and is later compared as written, so a launcher that replaced it
        // with an absolute path would fail the checks although it led to the same folder.
        ASSERT_EQ(::symlink("Dicor2016-1.0.0", QFile::encodeName(link).constData()), 0);
        aggiornamenti = fv::places::dataDir() + QStringLiteral("Update/");
        QDir().mkpath(aggiornamenti);
        parametri.nomeProgramma = QStringLiteral("Dicor2016");
        parametri.cartellaInstallazione = vecchia;
        parametri.pacchetto = aggiornamenti + QStringLiteral("Dicor2016.msi");
        parametri.versioneInstallata = QStringLiteral("1.0.0");
        // The same lock file that the launcher works out from the program's name. A test that
        // holds a lock on it plays a program still running.
        parametri.fileBlocco = ParametriPredefiniti(QStringLiteral("Dicor2016")).fileBlocco;
        ASSERT_FALSE(parametri.fileBlocco.isEmpty());
        parametri.attesaMs = 10000;
    }

    // A signed installer package of `versione` in the update folder.
    QByteArray preparaPacchetto(const char *versione = "1.2.0")
    {
        const QByteArray msi = installatore(parametri.pacchetto, versione);
        // Signed last, because the signature covers the bytes of the finished file. The bytes are
        // returned for tests that alter or measure them.
        firma.firmaFile(parametri.pacchetto);
        return msi;
    }
    // The running version is untouched: the link, its files, no other folder.
    void versioneInUsoIntatta(const char *caso)
    {
        EXPECT_EQ(destinazioneLink(link), QStringLiteral("Dicor2016-1.0.0")) << caso;
        QStringList file = contenuto(vecchia);
        // Tests of the real launcher copy rodizar into this folder, so it is taken out of the list
        // before comparing.
        file.removeAll(QStringLiteral("rodizar"));
        EXPECT_EQ(file, (QStringList{QStringLiteral("Dicor2016"), QStringLiteral("libfvupdate2.so")})) << caso;
        // Hidden entries are listed too, otherwise a partial folder or a new link whose name
        // begins with a dot would go unnoticed.
        EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("Dicor2016"), QStringLiteral("Dicor2016-1.0.0")}))
            << caso;
        EXPECT_TRUE(QDir(fv::places::tempDir()).entryList({QStringLiteral("rodizar-*")}, QDir::AllEntries).isEmpty())
            << caso;
    }
    // The private folders of this installation's launchers.
    QStringList cartellePrivate() const
    {
        // The prefix is made from the installation's link, so launchers of two installations that
        // share the temporary folder do not mistake each other's folders for their own.
        const QString prefisso = PrefissoCartellaPrivata(CollegamentoInstallazione(vecchia, QStringLiteral("Dicor2016")));
        return QDir(fv::places::tempDir()).entryList({prefisso + u'*'}, QDir::AllEntries | QDir::Hidden);
    }
};

TEST_F(Lanciatore, InstallaUnPacchettoVerificatoInUnaNuovaCartellaEPassaAEssa)
{
    preparaPacchetto();
    const Esito esito = Installa(parametri);
    ASSERT_TRUE(esito.installato) << esito.errore.toStdString();
    EXPECT_EQ(esito.cartellaNuova, base + QStringLiteral("Dicor2016-1.2.0/"));
    EXPECT_EQ(destinazioneLink(link), QStringLiteral("Dicor2016-1.2.0"));
    EXPECT_EQ(contenuto(esito.cartellaNuova),
              (QStringList{QStringLiteral("Dicor2016"), QStringLiteral("libfvupdate2.so"), QStringLiteral("modelli/"),
                           QStringLiteral("modelli/mdbModelloDicor.mdb")}));
    EXPECT_TRUE(QFileInfo(link + QStringLiteral("/Dicor2016")).isExecutable());
    EXPECT_EQ(zipfixture::leggiFile(link + QStringLiteral("/libfvupdate2.so")), QByteArray("libreria 1.2.0"));
    // The older version stays for a manual return; nothing else is left.
    EXPECT_EQ(zipfixture::leggiFile(vecchia + QStringLiteral("libfvupdate2.so")), QByteArray("libreria 1.0.0"));
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Dicor2016"), QStringLiteral("Dicor2016-1.0.0"), QStringLiteral("Dicor2016-1.2.0")}));
    // An empty update folder means that both the package and its .sig were removed after the
    // installation.
    EXPECT_TRUE(contenuto(aggiornamenti).isEmpty());
    EXPECT_TRUE(QDir(fv::places::tempDir()).entryList({QStringLiteral("rodizar-*")}, QDir::AllEntries).isEmpty());
}

TEST_F(Lanciatore, RifiutaCioCheNonEVerificatoOUtilizzabileELasciaLaVersioneInUso)
{
    // prepara fills the emptied update folder for one case, errore is a piece of the message
    // expected. Except for the cases about the signature, and the one without a package, the
    // packages are properly signed, so the refusal comes from a check on the contents or the
    // version.
    const struct {
        const char *caso;
        std::function<void()> prepara;
        const char *errore;
    } casi[] = {
        {"pacchetto alterato dopo la firma",
         [&] {
             QByteArray msi = preparaPacchetto();
             // One flipped bit is enough: the .sig written for the former bytes stays beside the
             // altered package.
             msi[50] = static_cast<char>(msi[50] ^ 1);
             zipfixture::scriviFile(parametri.pacchetto, msi);
         },
         "non è firmato"},
        {"senza firma",
         [&] {
             preparaPacchetto();
             QFile::remove(parametri.pacchetto + ".sig");
         },
         "non è firmato"},
        {"firma di un'altra chiave",
         [&] {
             preparaPacchetto();
             {
                 // The inner block ends the life of the second key before the list is set, so that
                 // afterwards just the key of firma is trusted, while the .sig on disk is from the
                 // other one.
                 FirmaDiProva altra;
                 altra.firmaFile(parametri.pacchetto);
             }
             firmaaggiornamento::ImpostaChiaviDiProva({firma.pubblica()});
         },
         "non è firmato"},
        {"senza il programma",
         [&] {
             archivio(parametri.pacchetto, {zipfixture::file("libfvupdate2.so", "x")}, blocco("1.2.0"));
             firma.firmaFile(parametri.pacchetto);
         },
         "non contiene il programma"},
        {"voce che esce dalla cartella",
         [&] {
             // Unpacked in a folder beside the others, the second entry would land on the library
             // of the version in use, in Dicor2016-1.0.0.
             archivio(parametri.pacchetto,
                      {zipfixture::file("Dicor2016", "x"), zipfixture::file("../Dicor2016-1.0.0/libfvupdate2.so", "x")},
                      blocco("1.2.0"));
             firma.firmaFile(parametri.pacchetto);
         },
         "uscirebbe"},
        {"senza versione",
         [&] {
             archivio(parametri.pacchetto, {zipfixture::file("Dicor2016", "x")}, "[Informazioni]\r\nNote=x\r\n");
             firma.firmaFile(parametri.pacchetto);
         },
         "non indica la sua versione"},
        {"versione che non è un numero",
         [&] {
             // The version becomes part of the new folder's name: opt/Dicor2016-1.2.0/../../x
             // would lead to x beside opt, outside the installation.
             archivio(parametri.pacchetto, {zipfixture::file("Dicor2016", "x")}, blocco("1.2.0/../../x"));
             firma.firmaFile(parametri.pacchetto);
         },
         "non indica la sua versione"},
        {"nessun pacchetto", [] {}, "non esiste"},
        {"la versione installata", [&] { preparaPacchetto("1.0.0"); }, "non è più recente di quella installata (1.0.0)"},
        {"una versione più vecchia", [&] { preparaPacchetto("0.9.12"); }, "non è più recente"},
    };
    for (const auto &c : casi) {
        // Each case starts from an empty folder, since a refused package is set aside there and
        // not deleted.
        QDir(aggiornamenti).removeRecursively();
        QDir().mkpath(aggiornamenti);
        c.prepara();
        const Esito esito = Installa(parametri);
        EXPECT_FALSE(esito.installato) << c.caso;
        EXPECT_FALSE(esito.programmaInEsecuzione) << c.caso;
        EXPECT_TRUE(esito.errore.contains(QString::fromUtf8(c.errore))) << c.caso << ": " << esito.errore.toStdString();
        versioneInUsoIntatta(c.caso);
        // The package is set aside, so that the program does not hand it
        // over again.
        EXPECT_FALSE(QFile::exists(parametri.pacchetto)) << c.caso;
    }
}

// A launcher killed half-way left its private copy, a hidden partial
// version folder and a new link behind: the next run removes exactly those,
// whether it installs or refuses, and nothing that only looks like them.
TEST_F(Lanciatore, IRestiDiUnLanciatoreInterrottoSonoRimossiDallaCorsaSuccessiva)
{
    const QString temp = fv::places::tempDir();
    const QString fuori = home.path() + QStringLiteral("fuori/");
    zipfixture::scriviFile(fuori + QStringLiteral("dati.txt"), "intatto");
    const QString prefisso = PrefissoCartellaPrivata(CollegamentoInstallazione(vecchia, QStringLiteral("Dicor2016")));
    // These names have the form of a launcher's own: a version and six letters or digits after the
    // hidden folder's name, and the installation's prefix with six of them in the temporary
    // folder.
    const QStringList resti{base + QStringLiteral(".Dicor2016-1.2.0-aB3dE9"), base + QStringLiteral(".Dicor2016-1.1.0-Zz0000"),
                            temp + prefisso + QStringLiteral("Qw12Er")};
    for (const QString &r : resti)
        zipfixture::scriviFile(r + QStringLiteral("/Dicor2016.msi"), "mezzo");
    const QString linkResto = base + QStringLiteral(".Dicor2016-link-1a2b3c4d");
    ASSERT_EQ(::symlink("Dicor2016-1.0.0", QFile::encodeName(linkResto).constData()), 0);
    // Lookalikes that stay: a link in the form of a partial folder (never
    // followed), a real version folder, other hidden entries.
    const QStringList restano{QStringLiteral(".Dicor2016-1.3.0-Ab12Cd"), QStringLiteral("Dicor2016-0.9.0"),
                              QStringLiteral(".Dicor2016-note"), QStringLiteral(".config")};
    // If the clean-up followed this link, it would empty fuori; dati.txt there is checked in both
    // passes.
    ASSERT_EQ(::symlink(QFile::encodeName(fuori).constData(), QFile::encodeName(base + restano[0]).constData()), 0);
    for (int i = 1; i < restano.size(); ++i)
        zipfixture::scriviFile(base + restano[i] + QStringLiteral("/x"), "x");
    zipfixture::scriviFile(temp + QStringLiteral("rodizar.log"), "x");
    // Private folders that are not this installation's: another
    // installation's, and one in the form of no installation at all.
    const QStringList altrui{temp + PrefissoCartellaPrivata(home.path() + QStringLiteral("altrove/Dicor2016"))
                                 + QStringLiteral("Ab12Cd"),
                             temp + QStringLiteral("rodizar-Qw12Er")};
    for (const QString &a : altrui)
        zipfixture::scriviFile(a + QStringLiteral("/Dicor2016.msi"), "altrui");

    // The first pass refuses 0.9.0 as older than 1.0.0 and the second installs 1.2.0. Both must
    // clean up, so the leftovers are made again at the end of a pass.
    for (const char *versione : {"0.9.0", "1.2.0"}) {
        preparaPacchetto(versione);
        const Esito esito = Installa(parametri);
        EXPECT_EQ(esito.installato, QByteArray(versione) == "1.2.0") << versione << esito.errore.toStdString();
        for (const QString &r : resti)
            EXPECT_FALSE(QFileInfo::exists(r)) << versione << " " << r.toStdString();
        // isSymLink() asks about the link itself; exists() would follow it and speak of
        // Dicor2016-1.0.0 instead.
        EXPECT_FALSE(QFileInfo(linkResto).isSymLink()) << versione;
        for (const QString &r : restano)
            EXPECT_TRUE(QFileInfo(base + r).exists()) << versione << " " << r.toStdString();
        EXPECT_EQ(zipfixture::leggiFile(fuori + QStringLiteral("dati.txt")), QByteArray("intatto"));
        EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("rodizar.log")));
        for (const QString &a : altrui)
            EXPECT_EQ(zipfixture::leggiFile(a + QStringLiteral("/Dicor2016.msi")), QByteArray("altrui")) << versione;
        for (const QString &r : resti)
            zipfixture::scriviFile(r + QStringLiteral("/Dicor2016.msi"), "mezzo");
        ::symlink("Dicor2016-1.0.0", QFile::encodeName(linkResto).constData());
    }
}

// A launcher killed after it moved the link but before it removed its
// private copy: the next run removes the copy first, whatever then stops it
// (no package left, the program started again meanwhile), and leaves the
// private folder of a launcher of another installation at work meanwhile.
TEST_F(Lanciatore, LaCopiaDiUnLanciatoreUccisoDopoIlCambioERimossaDallaCorsaSuccessiva)
{
    preparaPacchetto();
    ASSERT_TRUE(Installa(parametri).installato);
    // The parameters follow the switch: the next launcher would be started by version 1.2.0 and
    // from its folder. The package is already used up, which the pass without a package relies on.
    parametri.cartellaInstallazione = base + QStringLiteral("Dicor2016-1.2.0/");
    parametri.versioneInstallata = QStringLiteral("1.2.0");
    const QString collegamentoNuovo = CollegamentoInstallazione(parametri.cartellaInstallazione, QStringLiteral("Dicor2016"));
    ASSERT_FALSE(collegamentoNuovo.isEmpty());
    const QString temp = fv::places::tempDir();
    const QString copia = temp + PrefissoCartellaPrivata(collegamentoNuovo) + QStringLiteral("x1Y2z3");
    // Another installation of the user, its launcher at work under its lock.
    const QString altraBase = home.path() + QStringLiteral("altra/");
    QDir().mkpath(altraBase + QStringLiteral("Dicor2016-1.0.0"));
    ASSERT_EQ(::symlink("Dicor2016-1.0.0", QFile::encodeName(altraBase + QStringLiteral("Dicor2016")).constData()), 0);
    const QString altraCopia =
        temp + PrefissoCartellaPrivata(CollegamentoInstallazione(altraBase + QStringLiteral("Dicor2016-1.0.0"), QStringLiteral("Dicor2016")))
        + QStringLiteral("a1B2c3");
    zipfixture::scriviFile(altraCopia + QStringLiteral("/Dicor2016.msi"), "in uso");
    // A flock() lock belongs to the open file description, so this one also conflicts with a lock
    // that Installa() would take through a descriptor of its own, even in the same process. It is
    // held until the end of the test.
    const int bloccoAltro = ::open(QFile::encodeName(altraBase).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(bloccoAltro, 0);
    ASSERT_EQ(::flock(bloccoAltro, LOCK_EX | LOCK_NB), 0);

    for (const bool programmaAvviato : {false, true}) {
        SCOPED_TRACE(programmaAvviato ? "program started again" : "no package");
        // What the killed launcher left: its copy, 84 MB in real life.
        zipfixture::scriviFile(copia + QStringLiteral("/Dicor2016.msi"), QByteArray(1024 * 1024, 'm'));
        int istanza = -1;
        if (programmaAvviato) {
            // A lock on fileBlocco plays the program started again; the wait is cut to 200 ms
            // because the lock is not released while Installa() runs.
            istanza = ::open(QFile::encodeName(parametri.fileBlocco).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(::flock(istanza, LOCK_EX | LOCK_NB), 0);
            parametri.attesaMs = 200;
        }
        const Esito esito = Installa(parametri);
        if (istanza >= 0)
            ::close(istanza);
        EXPECT_FALSE(esito.installato);
        EXPECT_EQ(esito.programmaInEsecuzione, programmaAvviato);
        EXPECT_TRUE(esito.errore.contains(programmaAvviato ? QStringLiteral("ancora in esecuzione")
                                                           : QStringLiteral("non esiste")))
            << esito.errore.toStdString();
        EXPECT_FALSE(QFileInfo::exists(copia));
        EXPECT_EQ(zipfixture::leggiFile(altraCopia + QStringLiteral("/Dicor2016.msi")), QByteArray("in uso"));
        EXPECT_EQ(destinazioneLink(link), QStringLiteral("Dicor2016-1.2.0"));
    }
    ::close(bloccoAltro);
}

// The real launcher killed while it copies the package: the next run, which
// finds no package any more, removes the copy.
TEST_F(Lanciatore, IlLanciatoreUccisoDuranteLaCopiaNonLasciaNullaAllaCorsaSuccessiva)
{
    // A package large enough that the copy takes a while.
    zipfixture::Voce riempimento = zipfixture::file("dati.bin", std::string(48 * 1024 * 1024, 'q'));
    // Stored without compression, the 48 MB of one repeated letter keep their size; deflated they
    // would shrink to a small file, copied too fast to interrupt.
    riempimento.metodo = ZIP_CM_STORE;
    archivio(parametri.pacchetto, {zipfixture::file("Dicor2016", "#!/bin/sh\n"), riempimento}, blocco("1.2.0"));
    firma.firmaFile(parametri.pacchetto);
    ASSERT_TRUE(QFile::copy(QStringLiteral(DICOR_RODIZAR), vecchia + QStringLiteral("rodizar")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DICOR_PROGRAM_DIR"), vecchia);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The launcher is copied away from the build folder, so the loader is told where its libraries
    // are.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(DICOR_BIN_DIR));

    bool uccisoConLaCopia = false;
    // Killing in the middle of the copy is a race that the test can lose, when the launcher
    // finishes first; up to five tries are made until the private folder is left behind.
    for (int tentativo = 0; tentativo < 5 && !uccisoConLaCopia; ++tentativo) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(vecchia + QStringLiteral("rodizar"), {QStringLiteral("/UPDATE:Dicor2016;")});
        ASSERT_TRUE(p.waitForStarted(30000));
        // Killed as soon as its private folder holds part of the copy.
        QElapsedTimer t;
        t.start();
        // The folder is polled with pauses of 200 microseconds, and the loop also ends when the
        // launcher exits by itself or after 60 seconds.
        while (p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
            const QStringList cartelle = cartellePrivate();
            if (!cartelle.isEmpty()
                && QFileInfo(fv::places::tempDir() + cartelle.first() + QStringLiteral("/Dicor2016.msi")).size() > 0) {
                ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
                break;
            }
            QThread::usleep(200);
        }
        p.waitForFinished(30000);
        // A process ended by SIGKILL is reported as CrashExit. The folder has to be there as well,
        // as a kill that came after the launcher's own clean-up would prove nothing.
        uccisoConLaCopia = p.exitStatus() == QProcess::CrashExit && !cartellePrivate().isEmpty();
        // A launcher that got through has used up or set aside the package, so it is built and
        // signed again for the next try.
        if (!QFile::exists(parametri.pacchetto)) {
            archivio(parametri.pacchetto, {zipfixture::file("Dicor2016", "#!/bin/sh\n"), riempimento}, blocco("1.2.0"));
            firma.firmaFile(parametri.pacchetto);
        }
    }
    ASSERT_TRUE(uccisoConLaCopia);
    EXPECT_EQ(destinazioneLink(link), QStringLiteral("Dicor2016-1.0.0"));

    // The next run finds no package: it stops there, its clean-up done.
    QFile::remove(parametri.pacchetto);
    QFile::remove(parametri.pacchetto + QStringLiteral(".sig"));
    const Esito esito = Installa(parametri);
    EXPECT_TRUE(esito.errore.contains(QStringLiteral("non esiste"))) << esito.errore.toStdString();
    EXPECT_TRUE(cartellePrivate().isEmpty());
    versioneInUsoIntatta("dopo l'uccisione");
}

// A package that cannot be copied into the private folder (here a file
// larger than the process may write, as a full disk would refuse it) is
// refused with the copy's error and its reason, not as an unsigned one.
TEST_F(Lanciatore, UnaCopiaNonRiuscitaDiceIlSuoMotivo)
{
    const QByteArray msi = preparaPacchetto();
    Esito esito;
    {
        // The limit is half the package's size, so the copy starts and fails part of the way with
        // EFBIG. The inner block lifts the limit before the checks, which must not be affected by
        // it.
        const fvtest::LimiteDimensioneFile limite(static_cast<rlim_t>(msi.size() / 2));
        esito = Installa(parametri);
    }
    EXPECT_FALSE(esito.installato);
    EXPECT_TRUE(esito.errore.contains(QStringLiteral("impossibile copiare ") + parametri.pacchetto))
        << esito.errore.toStdString();
    EXPECT_TRUE(esito.errore.contains(fv::outside::systemReason(EFBIG))) << esito.errore.toStdString();
    EXPECT_FALSE(esito.errore.contains(QStringLiteral("non è firmato"))) << esito.errore.toStdString();
    versioneInUsoIntatta("copia non riuscita");
}

TEST_F(Lanciatore, UnaInstallazioneSenzaCollegamentoNonSiAggiorna)
{
    preparaPacchetto();
    // Without the link there is nothing to switch to a new version, so Installa() refuses and
    // leaves no new folder: the base keeps just Dicor2016-1.0.0.
    ASSERT_TRUE(QFile::remove(link));
    const Esito esito = Installa(parametri);
    EXPECT_FALSE(esito.installato);
    EXPECT_TRUE(esito.errore.contains(QStringLiteral("non è installato in una cartella aggiornabile")));
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Dicor2016-1.0.0")});
    // The refused package is renamed with .scartato and not deleted, so the file is kept but no
    // longer found under its own name.
    EXPECT_TRUE(QFile::exists(parametri.pacchetto + QStringLiteral(".scartato")));
}

TEST_F(Lanciatore, AttendeLaFineDelProgrammaEntroUnTempoMassimo)
{
    preparaPacchetto();
    const QByteArray blocco = QFile::encodeName(parametri.fileBlocco);
    int fd = ::open(blocco.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // Still running when the wait ends: nothing is touched.
    parametri.attesaMs = 300;
    Esito esito = Installa(parametri);
    EXPECT_FALSE(esito.installato);
    // programmaInEsecuzione separates this outcome from a refusal: the package is good and stays
    // in place under its own name, ready for a later run.
    EXPECT_TRUE(esito.programmaInEsecuzione);
    versioneInUsoIntatta("in esecuzione");
    EXPECT_TRUE(QFile::exists(parametri.pacchetto));

    // The program ends during the wait.
    parametri.attesaMs = 30000;
    // Closing fd releases the lock after 300 ms, well within the 30 seconds allowed, and
    // Installa() goes on. The thread is joined before the check, since destroying a joinable
    // std::thread would end the process.
    std::thread fine([fd] {
        QThread::msleep(300);
        ::close(fd);
    });
    esito = Installa(parametri);
    fine.join();
    EXPECT_TRUE(esito.installato) << esito.errore.toStdString();
}

TEST(RigaComandoLanciatore, SoloIlNomeDelProgramma)
{
    // The switch is accepted in upper or lower case and with or without the closing semicolon. A
    // name with a path in it, an empty name or a missing switch gives an empty string.
    const struct {
        QStringList argomenti;
        const char *nome;
    } casi[] = {
        {{QStringLiteral("/UPDATE:Dicor2016;")}, "Dicor2016"},
        {{QStringLiteral("/update:Dicor2016")}, "Dicor2016"},
        {{QStringLiteral("/UPDATE:../Dicor2016;")}, ""},
        {{QStringLiteral("/UPDATE:;")}, ""},
        {{QStringLiteral("Dicor2016")}, ""},
        {{}, ""},
    };
    for (const auto &c : casi)
        EXPECT_EQ(NomeDaRigaComando(c.argomenti), QLatin1String(c.nome)) << c.argomenti.join(u' ').toStdString();
}

// The real program: a package signed with a key that is not the maker's is
// refused by the built-in keys, and the running version starts again.
TEST_F(Lanciatore, IlProgrammaRodizarRifiutaUnaFirmaEstraneaERiavviaLaVersioneInUso)
{
    preparaPacchetto();
    QDir().mkpath(vecchia);
    ASSERT_TRUE(QFile::copy(QStringLiteral(DICOR_RODIZAR), vecchia + QStringLiteral("rodizar")));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DICOR_PROGRAM_DIR"), vecchia);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(DICOR_BIN_DIR));
    p.setProcessEnvironment(env);
    // The launcher runs as a process of its own, so a test key trusted in this one does not reach
    // it and the signature of the package is foreign to it.
    p.start(vecchia + QStringLiteral("rodizar"), {QStringLiteral("/UPDATE:Dicor2016;")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Exit code 1 is a refused package; the bad command line at the end of the test gives 2.
    EXPECT_EQ(p.exitCode(), 1);
    versioneInUsoIntatta("programma");
    EXPECT_TRUE(QFile::exists(parametri.pacchetto + QStringLiteral(".scartato")));
    const QString riavviato = fv::places::dataDir() + QStringLiteral("riavviato");
    QElapsedTimer t;
    t.start();
    // The restarted program may write riavviato only after rodizar has ended, so the loop gives it
    // up to 30 seconds and looks again every 50 ms.
    while (!QFile::exists(riavviato) && t.elapsed() < 30000)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(riavviato));
    EXPECT_TRUE(zipfixture::leggiFile(fv::places::dataDir() + QStringLiteral("rodizar.log")).contains("non installato"));

    QProcess sbagliato;
    sbagliato.setProcessEnvironment(env);
    sbagliato.start(vecchia + QStringLiteral("rodizar"), {QStringLiteral("/UPDATE:../x;")});
    ASSERT_TRUE(sbagliato.waitForFinished(60000));
    EXPECT_EQ(sbagliato.exitCode(), 2);
}

} // namespace
