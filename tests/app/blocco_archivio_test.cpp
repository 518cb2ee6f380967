// The archive lock of a data folder on a file system that keeps its record
// locks to itself (here a mount table that says so): taken before the
// database is opened, refused with its holder named, waited for, taken over
// from a process that no longer runs or, after confirmation, from another
// workstation, and given back on closing and after a crash of its holder.
#include "DatabaseFixture.h"
#include "app/BloccoArchivio.h"
#include "common/FileNonOrdinari.h"
#include "common/ScriptedInteraction.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <thread>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dicor;

namespace {

class BloccoArchivioTest : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        tabella = home.file("mountinfo");
        scrivi(tabella, "1 0 0:99 / / rw - fuse.sshfs srv:/ rw,user_id=0\n");
        FonteUnita fonte;
        fonte.fileMontaggi = tabella;
        ImpostaFonteMontaggi(fonte);
        BloccoArchivio::ImpostaAttesaRiprova(2000);
    }
    void TearDown() override
    {
        fvtest::DatabaseFixture::TearDown();
        ImpostaFonteMontaggi(FonteUnita());
        BloccoArchivio::ImpostaAttesaRiprova(3000);
        BloccoArchivio::ImpostaAttesaScrittura(2000);
    }
    static void scrivi(const QString &file, const QByteArray &testo)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    QString fileBlocco() const { return archivi + FileBloccoArchivio; }
    // The entries of the data folder named `filtro`; the lock's staging
    // folder stands for what it holds.
    QStringList voci(const QString &filtro = "*") const
    {
        const QDir::Filters tutti = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
        QStringList v = QDir(archivi).entryList({filtro}, tutti);
        const QString appoggio = "ArchivioInUso.appoggio";
        if (v.removeAll(appoggio) != 0)
            for (const QString &dentro : QDir(archivi + appoggio).entryList(tutti))
                v << appoggio + u'/' + dentro;
        return v;
    }
    QByteArray blocco() const
    {
        QFile f(fileBlocco());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool apri(const QString &chiave = "dbIVA", const QString &nome = "ModelloDicor")
    {
        return ApriDatabase(PercorsoArchivi, nome, chiave, {}, true);
    }
    // A holder on this workstation, of the running parent process.
    static TitolareArchivio vivoQui()
    {
        TitolareArchivio t = TitolareArchivio::Corrente();
        t.processo = ::getppid();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(t.processo));
        EXPECT_TRUE(stat.open(QIODevice::ReadOnly));
        const QString riga = QString::fromLatin1(stat.readAll());
        t.avvioProcesso = riga.mid(riga.lastIndexOf(u')') + 1).split(u' ', Qt::SkipEmptyParts).value(19);
        t.utente = "mario";
        t.dal = QDateTime(QDate(2026, 2, 3), QTime(9, 15));
        return t;
    }
    // The number of a process of this workstation that has ended.
    static qint64 processoFinito()
    {
        QProcess finito;
        finito.start("/bin/sleep", {"30"});
        EXPECT_TRUE(finito.waitForStarted(10000));
        const qint64 numero = finito.processId();
        finito.kill();
        EXPECT_TRUE(finito.waitForFinished(10000));
        return numero;
    }
    // A holder on this workstation whose process has ended.
    static TitolareArchivio terminatoQui()
    {
        TitolareArchivio t = vivoQui();
        t.processo = processoFinito();
        return t;
    }
    static TitolareArchivio altraPostazione()
    {
        TitolareArchivio t = vivoQui();
        t.postazione = "UFFICIO2";
        t.macchina = "0123456789abcdef";
        t.utente = "anna";
        return t;
    }

    // Starts a real installation (after `prima`, the program it is started
    // through) that takes the archive one at a time and waits on the page of
    // the declaration `codice` until `via` exists; true once the page shows.
    bool titolareInAttesa(QProcess &helper, const QString &codice, const QString &via, QStringList prima = {})
    {
        const QString rapporto = home.file("rapporto.txt");
        prima << QStringLiteral(DICOR_ARCHIVIO_HELPER) << archivi << rapporto << codice << "1" << "Ditta" << via
              << "unapostazione";
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(prima.takeFirst(), prima);
        if (!helper.waitForStarted(10000))
            return false;
        QDeadlineTimer scadenza(60000);
        const auto pagina = [&] {
            QFile f(rapporto);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("pagina " + codice.toUtf8());
        };
        while (!pagina() && !scadenza.hasExpired() && helper.state() == QProcess::Running)
            QThread::msleep(20);
        return pagina();
    }

    fvtest::ScriptedInteraction ui;
    QString tabella;
};

} // namespace

// Taken before the file is opened, one for the folder however many of its
// databases are open, given back when the last one closes. A folder on a
// file system with shared locks gets none.
TEST_F(BloccoArchivioTest, PresoAllAperturaERestituitoAllaChiusura)
{
    ASSERT_TRUE(apri());
    const auto titolare = TitolareArchivio::DaTesto(blocco());
    ASSERT_TRUE(titolare);
    EXPECT_EQ(titolare->processo, ::getpid());
    EXPECT_TRUE(titolare->stessaPostazione());
    EXPECT_FALSE(titolare->processoTerminato());
    EXPECT_LE(titolare->dal.secsTo(QDateTime::currentDateTimeUtc()), 60);

    ASSERT_TRUE(apri("altro", "Altro"));
    ChiudiDatabase("dbIVA");
    EXPECT_TRUE(QFile::exists(fileBlocco()));
    ChiudiDatabase("altro", true);
    EXPECT_FALSE(QFile::exists(fileBlocco()));

    ImpostaFonteMontaggi(FonteUnita());
    ASSERT_TRUE(apri());
    EXPECT_FALSE(QFile::exists(fileBlocco()));
    EXPECT_TRUE(ui.messages().isEmpty());
}

// A lock that another installation took over (after its user confirmed) is
// not removed by the one that held it before.
TEST_F(BloccoArchivioTest, LaChiusuraLasciaIlBloccoPresoDaUnAltro)
{
    ASSERT_TRUE(apri());
    const QByteArray altro = altraPostazione().testo();
    scrivi(fileBlocco(), altro);
    ChiudiDatabase("dbIVA");
    EXPECT_EQ(blocco(), altro);
}

// Held by another installation: the user is told who holds it since when;
// giving up leaves the lock as it was and the database file untouched (not
// even created). Another workstation's lock is freed only on confirmation.
TEST_F(BloccoArchivioTest, RifiutatoConIlTitolareNominato)
{
    struct Caso {
        const char *nome;
        QByteArray testo;
        QString chi;
        bool altraPostazione;
    };
    const Caso casi[] = {
        {"viva qui", vivoQui().testo(),
         "in uso dalla postazione " + QSysInfo::machineHostName() + " (utente mario) dal 03/02/2026 alle 09:15", false},
        {"altra postazione", altraPostazione().testo(),
         "in uso dalla postazione UFFICIO2 (utente anna) dal 03/02/2026 alle 09:15", true},
        // A file is in the way, not a workstation: the file is named.
        {"illeggibile", QByteArray("\x01\x02 non un blocco"),
         "bloccato dal file '" + fileBlocco() + "', che non si può leggere", true},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        {
            // Written a minute ago: not one being written right now.
            QFile f(fileBlocco());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.testo);
            f.flush();
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        ui.answer(fv::vbCancel, c.chi);
        if (c.altraPostazione)
            ui.answer(fv::vbNo, "Liberare l'archivio " + c.chi.section(u',', 0, 0).replace("in uso ", "riservato "));
        ui.answer(fv::vbOK, "e non è stato aperto"); // the opening's own report
        EXPECT_FALSE(apri());
        EXPECT_EQ(UltimoErroreApriDatabase().numero, ErrDbBloccato);
        EXPECT_TRUE(UltimoErroreApriDatabase().descrizione.contains(c.chi));
        EXPECT_EQ(blocco(), c.testo);
        EXPECT_FALSE(QFile::exists(fileIva()));
        EXPECT_EQ(ui.asked().first().style & 0x0F, fv::vbRetryCancel);
        EXPECT_EQ(ui.asked().first().title, "Archivio in uso");
        EXPECT_EQ(ui.pending(), 0);
        ui.clear();
    }
}

// Confirmed: another workstation's lock becomes this one's.
TEST_F(BloccoArchivioTest, AltraPostazioneLiberataDopoLaConferma)
{
    scrivi(fileBlocco(), altraPostazione().testo());
    ui.answer(fv::vbCancel, "UFFICIO2");
    ui.answer(fv::vbYes, "UFFICIO2");
    ASSERT_TRUE(apri());
    const auto titolare = TitolareArchivio::DaTesto(blocco());
    ASSERT_TRUE(titolare);
    EXPECT_EQ(titolare->processo, ::getpid());
}

// Confirmed, but the take-over's turn is ended by another installation
// (one that judged it abandoned) right before the lock is moved: the lock
// stays as it is, nothing of the other's is removed, and the user is asked
// again, as for any lock held.
TEST_F(BloccoArchivioTest, SubentroColTurnoFinitoRichiedeAllUtente)
{
    const QByteArray testo = altraPostazione().testo();
    scrivi(fileBlocco(), testo);
    struct stat prima {};
    ASSERT_EQ(::lstat(QFile::encodeName(fileBlocco()).constData(), &prima), 0);
    const QByteArray turno = QFile::encodeName(fileBlocco() + ".subentro");
    const QString altrove = archivi + "turno finito";
    const qint64 eta = ImpostaEtaTurnoAbbandonato(50);
    const ChiamateFile sistema = ImpostaChiamateFile(ChiamateDiSistema());
    ChiamateFile c = sistema;
    const QByteArray nome = QFile::encodeName(fileBlocco());
    bool finito = false;
    c.rinomina = [&, rinomina = sistema.rinomina](const char *da, const char *a) {
        if (nome == da && !finito) {
            finito = true;
            rinomina(turno.constData(), QFile::encodeName(altrove).constData());
        }
        return rinomina(da, a);
    };
    ImpostaChiamateFile(c);
    const auto ripristina = qScopeGuard([&] {
        ImpostaChiamateFile(sistema);
        ImpostaEtaTurnoAbbandonato(eta);
    });
    const QString chi = "dalla postazione UFFICIO2 (utente anna)";
    ui.answer(fv::vbCancel, chi);
    ui.answer(fv::vbYes, "Liberare l'archivio riservato " + chi);
    ui.answer(fv::vbCancel, chi);
    ui.answer(fv::vbNo, "Liberare l'archivio riservato " + chi);
    ui.answer(fv::vbOK, "e non è stato aperto");
    EXPECT_FALSE(apri());
    EXPECT_TRUE(finito);
    EXPECT_EQ(UltimoErroreApriDatabase().numero, ErrDbBloccato);
    struct stat dopo {};
    ASSERT_EQ(::lstat(QFile::encodeName(fileBlocco()).constData(), &dopo), 0);
    EXPECT_EQ(dopo.st_ino, prima.st_ino);
    EXPECT_EQ(blocco(), testo);
    EXPECT_FALSE(QDir(altrove).isEmpty());
    EXPECT_FALSE(QFile::exists(fileIva()));
    EXPECT_EQ(ui.pending(), 0);
}

// Riprova waits until the other installation gives the archive back.
TEST_F(BloccoArchivioTest, RiprovaAttendeIlRilascio)
{
    scrivi(fileBlocco(), vivoQui().testo());
    ui.answer(fv::vbRetry, "Premere 'Riprova' per attendere");
    std::thread altro([this] {
        QThread::msleep(300);
        QFile::remove(fileBlocco());
    });
    const bool aperto = apri();
    altro.join();
    ASSERT_TRUE(aperto);
    EXPECT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(TitolareArchivio::DaTesto(blocco())->processo, ::getpid());
}

// A lock of a process that no longer runs on this workstation is taken over
// without a question: a process that ended, a number that now belongs to
// another process, a lock of before the workstation was started again.
TEST_F(BloccoArchivioTest, ProcessoTerminatoSubentraSenzaDomande)
{
    TitolareArchivio terminato = terminatoQui();
    TitolareArchivio riusato = vivoQui();
    riusato.avvioProcesso = "1";
    // A start this workstation had before: noted by the installation then.
    TitolareArchivio primaDelRiavvio = vivoQui();
    primaDelRiavvio.avvioSistema = "00000000-0000-0000-0000-000000000000";
    RicordaAvvioSistema(primaDelRiavvio.avvioSistema);
    for (const TitolareArchivio &t : {terminato, riusato, primaDelRiavvio}) {
        SCOPED_TRACE(t.testo().toStdString());
        scrivi(fileBlocco(), t.testo());
        EXPECT_TRUE(t.processoTerminato());
        ASSERT_TRUE(apri());
        EXPECT_EQ(TitolareArchivio::DaTesto(blocco())->processo, ::getpid());
        ChiudiDatabase("dbIVA");
        EXPECT_FALSE(QFile::exists(fileBlocco()));
    }
    EXPECT_TRUE(ui.asked().isEmpty());
}

// A real installation holds the archive (waiting on its page) and is
// killed: while it runs it is named and refused; after the crash its lock is
// taken over at once, and the database is whole.
TEST_F(BloccoArchivioTest, CrashDelTitolare)
{
    ASSERT_TRUE(apri());
    ChiudiTutto();
    QProcess helper;
    ASSERT_TRUE(titolareInAttesa(helper, "CRASH", home.file("via-mai")));
    const auto titolare = TitolareArchivio::DaTesto(blocco());
    ASSERT_TRUE(titolare);
    EXPECT_EQ(titolare->processo, helper.processId());

    ui.answer(fv::vbCancel, "in uso dalla postazione " + QSysInfo::machineHostName());
    ui.answer(fv::vbOK, "e non è stato aperto");
    EXPECT_FALSE(apri());
    EXPECT_EQ(ui.asked().size(), 2);

    helper.kill();
    ASSERT_TRUE(helper.waitForFinished(10000));
    ASSERT_TRUE(apri());
    EXPECT_EQ(ui.asked().size(), 2);
    EXPECT_EQ(TitolareArchivio::DaTesto(blocco())->processo, ::getpid());
    EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA integrity_check").toString(), "ok");
}

// Whatever stands at the lock's name, the opening ends within seconds in
// the question that names the holder or says the lock cannot be read, and
// giving up leaves it as it was. Dates, in the file's time or in its text,
// weigh nothing: a server's clock may be wrong by any amount. Both kinds of
// installation honour the lock: one at a time, and one with shared locks
// (the folder on this computer's own disk).
TEST_F(BloccoArchivioTest, OgniBloccoStranoFiniscePrestoInUnaDomanda)
{
    BloccoArchivio::ImpostaAttesaScrittura(500);
    const QString illeggibile = "non si può leggere";
    const QString altrove = home.file("altrove.lck");
    scrivi(altrove, altraPostazione().testo());
    TitolareArchivio futuro = altraPostazione();
    futuro.dal = QDateTime::currentDateTimeUtc().addYears(3);
    TitolareArchivio antico = altraPostazione();
    antico.dal = QDateTime(QDate(2001, 1, 1), QTime(8, 0), Qt::UTC);
    const auto file = [this](const QByteArray &testo, int secondi) {
        return [this, testo, secondi](const QString &p) {
            QFile f(p);
            if (!f.open(QIODevice::WriteOnly) || f.write(testo) != testo.size())
                return false;
            f.close();
            return f.open(QIODevice::ReadWrite)
                   && f.setFileTime(QDateTime::currentDateTime().addSecs(secondi), QFileDevice::FileModificationTime);
        };
    };
    struct Caso {
        const char *nome;
        std::function<bool(const QString &)> crea;
        QString chi;          // in the question
        bool liberabile;      // the user is asked whether to free it
    };
    const Caso casi[] = {
        {"vuoto, data nel futuro", file("", 86400), illeggibile + ": il file è vuoto", true},
        {"vuoto, data passata", file("", -86400), illeggibile + ": il file è vuoto", true},
        {"binario", file(QByteArray("\x7f\x00\xff\x01" "Dicor\x00", 10), 3600), illeggibile, true},
        {"troppo grande", [](const QString &p) { return fvtest::creaFileSparso(p, 200 * 1024 * 1024); },
         illeggibile + ": il file è troppo grande", true},
        {"coda (FIFO)", fvtest::creaCoda, illeggibile + ": non è un file ordinario", true},
        {"collegamento a un blocco", [&](const QString &p) { return fvtest::collega(altrove, p); },
         illeggibile + ": è un collegamento", true},
        {"collegamento a /dev/zero", [](const QString &p) { return fvtest::collega("/dev/zero", p); },
         illeggibile + ": è un collegamento", true},
        {"cartella", [](const QString &p) { return QDir().mkdir(p); }, illeggibile + ": è una cartella", false},
        {"senza permessi",
         [&](const QString &p) {
             return file(altraPostazione().testo(), -60)(p) && ::chmod(QFile::encodeName(p).constData(), 0) == 0;
         },
         // The administrator reads it all the same.
         ::geteuid() == 0 ? QString("dalla postazione UFFICIO2 (utente anna)") : illeggibile, true},
        {"titolare con data nel futuro", file(futuro.testo(), 86400), "dalla postazione UFFICIO2 (utente anna)", true},
        {"titolare di molto tempo fa", file(antico.testo(), -86400 * 3000),
         "dalla postazione UFFICIO2 (utente anna) dal 01/01/2001", true},
    };
    for (const bool unaPostazione : {true, false}) {
        ImpostaFonteMontaggi(FonteUnita());
        if (unaPostazione)
            ImpostaFonteMontaggi([&] {
                FonteUnita f;
                f.fileMontaggi = tabella;
                return f;
            }());
        ASSERT_EQ(ArchivioUnaPostazioneAllaVolta(archivi), unaPostazione);
        for (const Caso &c : casi) {
            SCOPED_TRACE(std::string(c.nome) + (unaPostazione ? " (una postazione)" : " (blocchi condivisi)"));
            ASSERT_TRUE(c.crea(fileBlocco()));
            struct stat prima {};
            ASSERT_EQ(::lstat(QFile::encodeName(fileBlocco()).constData(), &prima), 0);
            ui.answer(fv::vbCancel, c.chi);
            if (c.liberabile)
                ui.answer(fv::vbNo, "Liberare l'archivio");
            ui.answer(fv::vbOK, "e non è stato aperto");
            QElapsedTimer tempo;
            tempo.start();
            EXPECT_FALSE(apri());
            EXPECT_LT(tempo.elapsed(), 5000);
            EXPECT_EQ(UltimoErroreApriDatabase().numero, ErrDbBloccato);
            EXPECT_TRUE(UltimoErroreApriDatabase().descrizione.contains(c.chi));
            struct stat dopo {};
            ASSERT_EQ(::lstat(QFile::encodeName(fileBlocco()).constData(), &dopo), 0);
            EXPECT_EQ(dopo.st_ino, prima.st_ino);
            EXPECT_EQ(dopo.st_mode, prima.st_mode);
            EXPECT_FALSE(QFile::exists(fileIva()));
            // Nothing of this installation stays behind.
            EXPECT_EQ(voci(), QStringList{FileBloccoArchivio});
            EXPECT_EQ(ui.pending(), 0);
            // A lock that cannot be read names the file, never a workstation.
            if (!c.chi.startsWith("dalla postazione"))
                for (const auto &domanda : ui.asked()) {
                    EXPECT_FALSE(domanda.text.contains("dalla postazione") || domanda.text.contains("un'altra postazione"))
                        << domanda.text.toStdString();
                }
            ui.clear();
            if (!QDir().rmdir(fileBlocco())) {
                ASSERT_TRUE(QFile::remove(fileBlocco()));
            }
        }
    }
}

// A lock that this workstation cannot judge: another process-number space
// on this computer, a copy of this system started elsewhere (same name and
// identifier, a start this workstation never had). Never taken over without
// the user; one of this very system whose process the system says has
// ended is.
TEST_F(BloccoArchivioTest, SoloIlSistemaDiceCheIlTitolareEFinito)
{
    const qint64 numero = processoFinito();

    TitolareArchivio altroSpazio = vivoQui();
    altroSpazio.processo = numero;
    altroSpazio.spazioProcessi = "pid:[1]";
    TitolareArchivio copia = vivoQui();
    copia.processo = numero;
    copia.avvioSistema = "11111111-2222-3333-4444-555555555555";
    TitolareArchivio vecchio = vivoQui(); // written before the process space was told
    vecchio.processo = numero;
    vecchio.spazioProcessi.clear();
    for (const TitolareArchivio &t : {altroSpazio, copia, vecchio}) {
        SCOPED_TRACE(t.testo().toStdString());
        EXPECT_EQ(t.vita(), TitolareArchivio::Vita::NonVerificabile);
        scrivi(fileBlocco(), t.testo());
        ui.answer(fv::vbCancel, "dalla postazione " + QSysInfo::machineHostName());
        ui.answer(fv::vbNo, "Liberare l'archivio riservato");
        ui.answer(fv::vbOK, "e non è stato aperto");
        EXPECT_FALSE(apri());
        EXPECT_EQ(blocco(), t.testo());
        EXPECT_EQ(ui.pending(), 0);
        ui.clear();
    }
    TitolareArchivio finitoQui = vivoQui();
    finitoQui.processo = numero;
    EXPECT_EQ(finitoQui.vita(), TitolareArchivio::Vita::Terminato);
    EXPECT_EQ(vivoQui().vita(), TitolareArchivio::Vita::Vivo);
}

// A real installation in a process-number space of its own holds the
// archive: this one, which cannot see its process, asks instead of taking
// the lock over.
TEST_F(BloccoArchivioTest, TitolareInUnAltroSpazioDiProcessi)
{
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare is missing (util-linux)";
    QProcess prova;
    prova.start(unshare, {"--pid", "--fork", "--mount-proc", "/bin/true"});
    if (!prova.waitForFinished(10000) || prova.exitCode() != 0)
        GTEST_SKIP() << "a new process-number space is not allowed here: "
                     << QString::fromLocal8Bit(prova.readAllStandardError()).trimmed().toStdString();

    ASSERT_TRUE(apri());
    ChiudiTutto();
    const QString via = home.file("via");
    QProcess helper;
    ASSERT_TRUE(titolareInAttesa(helper, "SPAZIO", via, {unshare, "--pid", "--fork", "--mount-proc"}));
    const auto titolare = TitolareArchivio::DaTesto(blocco());
    ASSERT_TRUE(titolare);
    EXPECT_NE(titolare->spazioProcessi, TitolareArchivio::Corrente().spazioProcessi);
    EXPECT_EQ(titolare->vita(), TitolareArchivio::Vita::NonVerificabile);

    ui.answer(fv::vbCancel, "in uso dalla postazione " + QSysInfo::machineHostName());
    ui.answer(fv::vbNo, "Liberare l'archivio riservato");
    ui.answer(fv::vbOK, "e non è stato aperto");
    EXPECT_FALSE(apri());
    EXPECT_EQ(TitolareArchivio::DaTesto(blocco())->istanza, titolare->istanza);

    // Its user confirms; it then saves and gives the archive back.
    scrivi(via, "");
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(fileBlocco()));
    ASSERT_TRUE(apri());
    EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo WHERE Codice = 'SPAZIO'").toInt(), 1);
}

// The schema read ahead of the opening, on a folder with shared locks:
// under a presence mark of its own, and not at all while another
// installation holds the archive lock (whose journal would look left
// behind to this reading, and be rolled back).
TEST_F(BloccoArchivioTest, LaLetturaAnticipataRispettaIlBlocco)
{
    ImpostaFonteMontaggi(FonteUnita());
    apriIva();
    ChiudiTutto();
    const QString presenza = FilePresenza(archivi, 0);

    scrivi(fileBlocco(), altraPostazione().testo());
    AnticipaLetturaSchema(archivi, "ModelloDicor");
    EXPECT_FALSE(ConnessioneLetturaAnticipata());
    EXPECT_FALSE(QFile::exists(presenza));
    ASSERT_TRUE(QFile::remove(fileBlocco()));

    AnticipaLetturaSchema(archivi, "ModelloDicor");
    EXPECT_TRUE(ConnessioneLetturaAnticipata());
    EXPECT_TRUE(QFile::exists(presenza));
    // The opening keeps the same mark; closing gives it back.
    apriIva();
    EXPECT_EQ(BloccoArchivioDi("dbIVA")->file(), presenza);
    EXPECT_FALSE(QFile::exists(FilePresenza(archivi, 1)));
    ChiudiTutto();
    EXPECT_FALSE(QFile::exists(presenza));

    AnticipaLetturaSchema(archivi, "ModelloDicor");
    EXPECT_TRUE(QFile::exists(presenza));
    AbbandonaLetturaAnticipata();
    EXPECT_FALSE(QFile::exists(presenza));
}

// A holder whose process the system hides from this user (/proc mounted
// with hidepid): a real installation of another user, which cannot see
// this one's process, does not take its live lock over, and its user is
// asked whether to free it.
TEST_F(BloccoArchivioTest, TitolareNascostoDaHidepidNonEGiudicatoFinito)
{
    const QString unshare = QStandardPaths::findExecutable("unshare");
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (::geteuid() != 0 || unshare.isEmpty() || setpriv.isEmpty())
        GTEST_SKIP() << "needs root, unshare and setpriv (util-linux) to mount /proc with hidepid for another user";
    const QString nascosto = QStringLiteral("mount -t proc -o hidepid=2 proc /proc && exec %1 --reuid=65534 "
                                            "--regid=65534 --clear-groups \"$@\"")
                                 .arg(setpriv);
    QProcess prova;
    prova.start(unshare, {"-m", "sh", "-c", nascosto, "sh", "/bin/true"});
    if (!prova.waitForFinished(10000) || prova.exitCode() != 0)
        GTEST_SKIP() << "/proc cannot be mounted with hidepid here: "
                     << QString::fromLocal8Bit(prova.readAllStandardError()).trimmed().toStdString();

    ASSERT_TRUE(apri());
    const QByteArray nostro = blocco();
    // The other user may read the folder and write its report.
    // (the temporary home's own folder, its home and the data folder).
    for (const QString &cartella : {QDir(home.path() + "..").absolutePath(), home.path(), archivi})
        ASSERT_EQ(::chmod(QFile::encodeName(QDir::cleanPath(cartella)).constData(), 0777), 0);
    const QString rapporto = archivi + "rapporto-nascosto.txt";
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(unshare, {"-m", "sh", "-c", nascosto, "sh", QStringLiteral(DICOR_ARCHIVIO_HELPER), archivi,
                           rapporto, "NASCOSTO", "1", "Ditta", "", "unapostazione"});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QDeadlineTimer scadenza(30000);
    QByteArray letto;
    while (!letto.contains("messaggio") && !scadenza.hasExpired() && helper.state() == QProcess::Running) {
        QThread::msleep(50);
        QFile f(rapporto);
        letto = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    helper.kill();
    helper.waitForFinished(10000);
    SCOPED_TRACE(letto.toStdString());
    EXPECT_TRUE(letto.contains("in uso dalla postazione " + QSysInfo::machineHostName().toUtf8()));
    EXPECT_TRUE(letto.contains("sarà chiesto se liberare"));
    EXPECT_FALSE(letto.contains("pagina"));
    EXPECT_EQ(blocco(), nostro);
}

// A folder with shared locks that this user may only read: no presence
// mark can be left there, and none is needed (nothing can be written
// either); the archive opens all the same, and a lock held there is still
// honoured.
TEST_F(BloccoArchivioTest, CartellaInSolaLetturaApreSenzaSegnoDiPresenza)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the administrator may write to any folder";
    ImpostaFonteMontaggi(FonteUnita());
    apriIva();
    ChiudiTutto();
    ASSERT_EQ(::chmod(QFile::encodeName(archivi).constData(), 0555), 0);
    struct Ripristina {
        QString cartella;
        ~Ripristina() { ::chmod(QFile::encodeName(cartella).constData(), 0755); }
    } ripristina{archivi};

    ASSERT_TRUE(apri());
    EXPECT_TRUE(BloccoArchivioDi("dbIVA")->file().isEmpty());
    EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA integrity_check").toString(), "ok");
    ChiudiTutto();
    scrivi(home.file("altrove.lck"), altraPostazione().testo());
    ASSERT_EQ(::chmod(QFile::encodeName(archivi).constData(), 0755), 0);
    ASSERT_TRUE(QFile::rename(home.file("altrove.lck"), fileBlocco()));
    ASSERT_EQ(::chmod(QFile::encodeName(archivi).constData(), 0555), 0);
    ui.answer(fv::vbCancel, "UFFICIO2");
    ui.answer(fv::vbNo, "Liberare l'archivio riservato");
    ui.answer(fv::vbOK, "e non è stato aperto");
    EXPECT_FALSE(apri());
    EXPECT_EQ(QDir(archivi).entryList({"ArchivioInUso*"}, QDir::AllEntries | QDir::System | QDir::Hidden),
              QStringList(FileBloccoArchivio));
}

// Whatever stands where a take-over's turn goes and is no live turn (a file
// an earlier build left there, a FIFO, links, a folder empty or holding
// other files) keeps nobody out: once it has stood unchanged for a turn's
// life it is moved aside whole, never removed. A lock of a process of this
// workstation that has ended is then taken over without a question; another
// workstation's after one "Yes", and that frees the archive. No question
// names a workstation for what is a file.
TEST_F(BloccoArchivioTest, CioCheStaAlPostoDelTurnoNonFermaIlSubentro)
{
    const qint64 eta = ImpostaEtaTurnoAbbandonato(150);
    const auto ripristina = qScopeGuard([&] { ImpostaEtaTurnoAbbandonato(eta); });
    TitolareArchivio terminato = terminatoQui();
    ASSERT_EQ(terminato.vita(), TitolareArchivio::Vita::Terminato);

    const QString turno = fileBlocco() + ".subentro";
    const auto file = [](const QByteArray &testo) {
        return [testo](const QString &p) {
            QFile f(p);
            return f.open(QIODevice::WriteOnly) && f.write(testo) == testo.size();
        };
    };
    struct Caso {
        const char *nome;
        std::function<bool(const QString &)> crea;
    };
    const Caso casi[] = {
        {"file di una versione precedente", file(terminato.testo())},
        {"file vuoto", file("")},
        {"coda (FIFO)", fvtest::creaCoda},
        {"collegamento a una cartella", [](const QString &p) { return fvtest::collega("/", p); }},
        {"collegamento che non porta a nulla", [this](const QString &p) { return fvtest::collega(archivi + "nulla", p); }},
        {"cartella vuota", [](const QString &p) { return QDir().mkdir(p); }},
        {"cartella con altri file",
         [&](const QString &p) { return QDir().mkdir(p) && QDir().mkdir(p + "/sotto") && file("dati")(p + "/titolare"); }},
    };
    const QDir::Filters tutti = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    for (const bool altraPostazione : {false, true}) {
        for (const Caso &c : casi) {
            SCOPED_TRACE(std::string(c.nome) + (altraPostazione ? " (altra postazione)" : " (processo terminato)"));
            const QByteArray stantio = altraPostazione ? this->altraPostazione().testo() : terminato.testo();
            scrivi(fileBlocco(), stantio);
            ASSERT_TRUE(c.crea(turno));
            struct stat prima {};
            ASSERT_EQ(::lstat(QFile::encodeName(turno).constData(), &prima), 0);
            if (altraPostazione) {
                ui.answer(fv::vbCancel, "dalla postazione UFFICIO2");
                ui.answer(fv::vbYes, "Liberare l'archivio riservato dalla postazione UFFICIO2");
            }
            QElapsedTimer tempo;
            tempo.start();
            ASSERT_TRUE(apri());
            EXPECT_LT(tempo.elapsed(), 5000);
            EXPECT_EQ(TitolareArchivio::DaTesto(blocco())->processo, ::getpid());
            EXPECT_EQ(ui.pending(), 0);
            EXPECT_EQ(ui.asked().size(), altraPostazione ? 2 : 0);
            // Moved aside whole, the very thing that stood there.
            const QStringList aParte =
                QDir(archivi).entryList({FileBloccoArchivio + ".*.estraneo"}, tutti);
            ASSERT_EQ(aParte.size(), 1);
            struct stat dopo {};
            ASSERT_EQ(::lstat(QFile::encodeName(archivi + aParte.first()).constData(), &dopo), 0);
            EXPECT_EQ(dopo.st_ino, prima.st_ino);
            EXPECT_EQ(dopo.st_mode, prima.st_mode);
            EXPECT_FALSE(QFileInfo::exists(turno) || QFileInfo(turno).isSymLink());
            // Closing gives the archive back; nothing else stays.
            ChiudiDatabase("dbIVA");
            EXPECT_FALSE(QFile::exists(fileBlocco()));
            QStringList resto = voci("ArchivioInUso*");
            resto.removeAll(aParte.first());
            EXPECT_EQ(resto, QStringList());
            ASSERT_TRUE(QFileInfo(archivi + aParte.first()).isDir() && !QFileInfo(archivi + aParte.first()).isSymLink()
                            ? QDir(archivi + aParte.first()).removeRecursively()
                            : QFile::remove(archivi + aParte.first()));
            ui.clear();
        }
    }
}

namespace {

// Runs `prova` in a child process that cannot create anything in `cartella`:
// as the administrator the folder is mounted read-only for the child alone,
// otherwise its permissions forbid writing. False when neither can be done.
bool inCartellaNonScrivibile(const QString &cartella, const std::function<void()> &prova, int &esito)
{
    const pid_t figlio = ::fork();
    if (figlio < 0)
        return false;
    if (figlio == 0) {
        const QByteArray c = QFile::encodeName(cartella);
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(c.constData(), c.constData(), nullptr, MS_BIND, nullptr) != 0
                || ::mount(nullptr, c.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                ::_exit(77);
        } else if (::chmod(c.constData(), 0555) != 0) {
            ::_exit(77);
        }
        prova();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int stato = 0;
    if (::waitpid(figlio, &stato, 0) != figlio || !WIFEXITED(stato))
        return false;
    ::chmod(QFile::encodeName(cartella).constData(), 0755);
    esito = WEXITSTATUS(stato);
    return esito != 77;
}

} // namespace

// A data folder where nothing can be created: the one-at-a-time opening
// says so, naming the folder, whatever lock lies there, and never asks
// about a workstation. With shared locks, a lock of a process that has
// ended (which cannot be taken over there) is passed by, as the folder is
// read without a lock; another workstation's is asked about, and "Yes"
// frees the archive for this reading.
TEST_F(BloccoArchivioTest, CartellaDoveNullaSiCreaNonEUnaPostazioneInUso)
{
    apriIva();
    ChiudiTutto();
    TitolareArchivio terminato = terminatoQui();

    const QByteArray altrove = altraPostazione().testo();
    for (const QByteArray &stantio : {terminato.testo(), altrove, QByteArray()}) {
        SCOPED_TRACE(stantio.toStdString());
        if (stantio.isEmpty())
            QFile::remove(fileBlocco());
        else
            scrivi(fileBlocco(), stantio);
        int esito = -1;
        const bool fatto = inCartellaNonScrivibile(archivi, [&] {
            ui.answer(fv::vbOK, "Impossibile riservare l'archivio");
            EXPECT_FALSE(apri());
            EXPECT_EQ(UltimoErroreApriDatabase().numero, ErrDbImpossibileAprire);
            const QString detto = UltimoErroreApriDatabase().descrizione;
            EXPECT_TRUE(detto.contains("'" + QDir::toNativeSeparators(archivi)) || detto.contains("'" + archivi.chopped(1)))
                << detto.toStdString();
            EXPECT_TRUE(detto.contains("sola lettura") || detto.contains("permessi")) << detto.toStdString();
            EXPECT_FALSE(detto.contains("postazione")) << detto.toStdString();
            EXPECT_EQ(ui.pending(), 0);
            ui.clear();

            ImpostaFonteMontaggi(FonteUnita());
            const bool altrui = stantio == altrove;
            if (altrui) {
                ui.answer(fv::vbCancel, "dalla postazione UFFICIO2");
                ui.answer(fv::vbYes, "Liberare l'archivio riservato dalla postazione UFFICIO2");
            }
            ASSERT_TRUE(apri());
            EXPECT_TRUE(BloccoArchivioDi("dbIVA")->file().isEmpty());
            EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA integrity_check").toString(), "ok");
            EXPECT_EQ(ui.asked().size(), altrui ? 2 : 0);
            ChiudiTutto();
        }, esito);
        if (!fatto)
            GTEST_SKIP() << "no folder can be made unwritable here";
        EXPECT_EQ(esito, 0);
        EXPECT_EQ(blocco(), stantio);
    }
}

// What stands where a take-over's turn goes and cannot be moved aside (the
// folder refuses to move it) keeps a lock of an ended process from being
// taken over: the user is asked, and told of that file and its owner, never
// of a workstation, and is not offered to free the archive, which could not
// move it either; giving up leaves everything as it was.
TEST_F(BloccoArchivioTest, CioCheNonSiSpostaDalPostoDelTurnoENominatoNellaDomanda)
{
    const qint64 eta = ImpostaEtaTurnoAbbandonato(30);
    TitolareArchivio terminato = terminatoQui();
    scrivi(fileBlocco(), terminato.testo());
    const QString turno = fileBlocco() + ".subentro";
    ASSERT_TRUE(fvtest::creaCoda(turno));
    const QByteArray nomeTurno = QFile::encodeName(turno);
    const ChiamateFile sistema = ImpostaChiamateFile(ChiamateDiSistema());
    ChiamateFile c = sistema;
    c.rinomina = [&, rinomina = sistema.rinomina](const char *da, const char *a) {
        if (nomeTurno == da) {
            errno = EPERM;
            return -1;
        }
        return rinomina(da, a);
    };
    ImpostaChiamateFile(c);
    const auto ripristina = qScopeGuard([&] {
        ImpostaChiamateFile(sistema);
        ImpostaEtaTurnoAbbandonato(eta);
    });
    const QString inMezzo = "bloccato dal file '" + QDir::toNativeSeparators(turno) + "'";
    // Freeing the archive cannot move it either: not offered.
    ui.answer(fv::vbCancel, inMezzo + " dell'utente ");
    ui.answer(fv::vbOK, "e non è stato aperto");
    EXPECT_FALSE(apri());
    EXPECT_EQ(UltimoErroreApriDatabase().numero, ErrDbBloccato);
    EXPECT_TRUE(UltimoErroreApriDatabase().descrizione.contains(inMezzo));
    for (const auto &domanda : ui.asked()) {
        EXPECT_FALSE(domanda.text.contains("dalla postazione")) << domanda.text.toStdString();
        EXPECT_FALSE(domanda.text.contains("liberare")) << domanda.text.toStdString();
    }
    EXPECT_EQ(ui.pending(), 0);
    EXPECT_EQ(blocco(), terminato.testo());
    struct stat st {};
    ASSERT_EQ(::lstat(nomeTurno.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

namespace {

// Runs `prova` in a child process as the user nobody, the other user of
// these tests.
pid_t comeAltroUtente(const std::function<void()> &prova)
{
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        prova();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    return figlio;
}

// The exit status of the child `figlio` (-1 when it did not exit).
int esitoDi(pid_t figlio)
{
    int stato = 0;
    if (figlio <= 0 || ::waitpid(figlio, &stato, 0) != figlio || !WIFEXITED(stato))
        return -1;
    return WEXITSTATUS(stato);
}

bool attendiFile(const QString &file, int ms)
{
    QDeadlineTimer scadenza(ms);
    while (!QFileInfo::exists(file) && !scadenza.hasExpired())
        QThread::msleep(10);
    return QFileInfo::exists(file);
}

} // namespace

// On a mount where the parties make their files in the staging folder
// beside the lock (a network mount, here one with shared record locks as
// well as one used one installation at a time), the staging folder is
// another user's and this user may not write to it (a server's directory
// mask, a copied data folder). Where it can be moved aside, it is, whole,
// once it has stood unchanged for a turn's life, and the installation holds
// the archive by its mark or lock, which keeps the other kind out: never
// two writers. Where it cannot (a data folder with the sticky bit), the
// user is told of that folder, its owner and why, and what can be done,
// never that the data folder cannot be written; the archive stays closed.
TEST_F(BloccoArchivioTest, CartellaDiAppoggioDiUnAltroUtente)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the administrator to act as another user";
    const qint64 eta = ImpostaEtaTurnoAbbandonato(100);
    BloccoArchivio::ImpostaAttesaRiprova(200);
    const ChiamateFile sistema = ImpostaChiamateFile(ChiamateDiSistema());
    ChiamateFile c = sistema;
    c.elencabile = [](const char *) { return false; };
    ImpostaChiamateFile(c);
    const auto ripristina = qScopeGuard([&] {
        ImpostaChiamateFile(sistema);
        ImpostaEtaTurnoAbbandonato(eta);
    });
    for (const QString &cartella : {QDir(home.path() + "..").absolutePath(), home.path()})
        ASSERT_EQ(::chmod(QFile::encodeName(QDir::cleanPath(cartella)).constData(), 0777), 0);
    const auto montaggi = [this](bool unaPostazione) {
        FonteUnita f;
        if (unaPostazione)
            f.fileMontaggi = tabella;
        ImpostaFonteMontaggi(f);
    };
    const QString appoggio = archivi + "ArchivioInUso.appoggio";
    const QString preso = home.file("preso"), via = home.file("via");
    const QDir::Filters tutti = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    for (const bool sticky : {false, true}) {
        for (const bool unaPostazione : {false, true}) {
            SCOPED_TRACE(std::string(unaPostazione ? "una postazione" : "blocchi condivisi")
                         + (sticky ? ", cartella dati sticky" : ""));
            ASSERT_EQ(::chmod(QFile::encodeName(archivi).constData(), sticky ? 01777 : 0777), 0);
            ASSERT_TRUE(QDir().mkdir(appoggio));
            ASSERT_EQ(::chmod(QFile::encodeName(appoggio).constData(), 0755), 0);
            struct stat prima {};
            ASSERT_EQ(::lstat(QFile::encodeName(appoggio).constData(), &prima), 0);
            QFile::remove(preso);
            QFile::remove(via);
            const pid_t figlio = comeAltroUtente([&] {
                montaggi(unaPostazione);
                if (sticky) {
                    const QString detto = "bloccato dalla cartella '" + appoggio + "' dell'utente root";
                    ui.answer(fv::vbRetry, detto);
                    ui.answer(fv::vbCancel, detto);
                    try {
                        BloccoArchivio::Prendi(archivi, unaPostazione);
                        ADD_FAILURE() << "the archive was taken";
                    } catch (const fv::FvError &e) {
                        EXPECT_EQ(e.number(), ErrDbBloccato);
                        EXPECT_TRUE(e.description().contains(detto)) << e.description().toStdString();
                        EXPECT_TRUE(e.description().contains("sticky")) << e.description().toStdString();
                        EXPECT_FALSE(e.description().contains("permessi per scrivere")) << e.description().toStdString();
                    }
                    for (const auto &domanda : ui.asked()) {
                        EXPECT_TRUE(domanda.text.contains("questo utente non può scrivere")) << domanda.text.toStdString();
                        EXPECT_TRUE(domanda.text.contains("L'utente root o l'amministratore del sistema"))
                            << domanda.text.toStdString();
                    }
                    EXPECT_EQ(ui.pending(), 0);
                    return;
                }
                const auto tenuto = BloccoArchivio::Prendi(archivi, unaPostazione);
                EXPECT_FALSE(tenuto->file().isEmpty()) << "the archive is open without a lock or a mark";
                EXPECT_TRUE(ui.asked().isEmpty());
                scrivi(preso, "");
                attendiFile(via, 30000);
                tenuto->Rilascia();
            });
            ASSERT_GT(figlio, 0);
            if (!sticky) {
                EXPECT_TRUE(attendiFile(preso, 30000));
                // The other kind of installation finds the archive in use.
                montaggi(!unaPostazione);
                ui.answer(fv::vbCancel, "in uso dalla postazione " + QSysInfo::machineHostName() + " (utente nobody)");
                try {
                    BloccoArchivio::Prendi(archivi, !unaPostazione);
                    ADD_FAILURE() << "two installations hold the archive";
                } catch (const fv::FvError &e) {
                    EXPECT_EQ(e.number(), ErrDbBloccato) << e.description().toStdString();
                }
                EXPECT_EQ(ui.pending(), 0);
                ui.clear();
                scrivi(via, "");
            }
            EXPECT_EQ(esitoDi(figlio), 0);
            EXPECT_FALSE(QFile::exists(fileBlocco()));
            EXPECT_EQ(voci("ArchivioInUso.*.pre"), QStringList());
            const QStringList aParte = QDir(archivi).entryList({"ArchivioInUso.appoggio.*.estraneo"}, tutti);
            struct stat dopo {};
            if (sticky) {
                EXPECT_EQ(aParte, QStringList());
                ASSERT_EQ(::lstat(QFile::encodeName(appoggio).constData(), &dopo), 0);
            } else {
                ASSERT_EQ(aParte.size(), 1);
                ASSERT_EQ(::lstat(QFile::encodeName(archivi + aParte.first()).constData(), &dopo), 0);
                EXPECT_TRUE(QDir(appoggio).isEmpty());
            }
            EXPECT_EQ(dopo.st_ino, prima.st_ino);
            for (const QString &voce : aParte)
                ASSERT_TRUE(QDir(archivi + voce).removeRecursively());
            ASSERT_TRUE(QDir(appoggio).removeRecursively());
            montaggi(true);
        }
    }
}

// A data folder with the sticky bit (as /tmp): what is another user's
// there cannot be moved by this user, be it a folder at the take-over's
// turn name or the lock of an ended process itself. The lock is not offered
// to be freed (that cannot be done): the question names what is in the
// way, its owner and why, and says what can be done; "Riprova" asks again
// once, "Annulla" ends; nothing of the other user's is touched. Once its
// owner has removed it, the lock is taken over without a question.
TEST_F(BloccoArchivioTest, CioCheEDiUnAltroUtenteInUnaCartellaSticky)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the administrator to act as another user";
    const qint64 eta = ImpostaEtaTurnoAbbandonato(100);
    BloccoArchivio::ImpostaAttesaRiprova(200);
    const auto ripristina = qScopeGuard([&] { ImpostaEtaTurnoAbbandonato(eta); });
    for (const QString &cartella : {QDir(home.path() + "..").absolutePath(), home.path()})
        ASSERT_EQ(::chmod(QFile::encodeName(QDir::cleanPath(cartella)).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(archivi).constData(), 01777), 0);
    const QString turno = fileBlocco() + ".subentro";
    struct Caso {
        const char *nome;
        bool bloccoAltrui; // the lock is the other user's, else this user's own (of a process that ended)
        QString inMezzo;   // what stands in the way, and cannot be moved
        QString detto;     // how the question names it
    };
    const Caso casi[] = {
        {"cartella al posto del turno", false, turno, "bloccato dalla cartella '" + turno + "' dell'utente root"},
        {"blocco di un altro utente", true, fileBlocco(), "il file '" + fileBlocco() + "', dell'utente root"},
    };
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QByteArray stantio = terminatoQui().testo();
        scrivi(fileBlocco(), stantio);
        if (!caso.bloccoAltrui)
            ASSERT_EQ(::chown(QFile::encodeName(fileBlocco()).constData(), 65534, 65534), 0);
        if (caso.inMezzo == turno) {
            ASSERT_TRUE(QDir().mkdir(turno));
            ASSERT_EQ(::chmod(QFile::encodeName(turno).constData(), 0755), 0);
        }
        struct stat prima {};
        ASSERT_EQ(::lstat(QFile::encodeName(caso.inMezzo).constData(), &prima), 0);

        const pid_t figlio = comeAltroUtente([&] {
            ui.answer(fv::vbRetry, caso.detto);
            ui.answer(fv::vbCancel, caso.detto);
            QElapsedTimer tempo;
            tempo.start();
            try {
                BloccoArchivio::Prendi(archivi, true);
                ADD_FAILURE() << "the archive was taken";
            } catch (const fv::FvError &e) {
                EXPECT_EQ(e.number(), ErrDbBloccato);
                EXPECT_TRUE(e.description().contains(caso.detto)) << e.description().toStdString();
            }
            EXPECT_LT(tempo.elapsed(), 10000);
            EXPECT_EQ(ui.asked().size(), 2);
            for (const auto &domanda : ui.asked()) {
                EXPECT_TRUE(domanda.text.contains("non si è potut")) << domanda.text.toStdString();
                EXPECT_TRUE(domanda.text.contains("sticky")) << domanda.text.toStdString();
                EXPECT_TRUE(domanda.text.contains("L'utente root o l'amministratore del sistema può rimuovere '"
                                                  + caso.inMezzo + "'"))
                    << domanda.text.toStdString();
                EXPECT_FALSE(domanda.text.contains("sarà chiesto se liberare")) << domanda.text.toStdString();
            }
            EXPECT_EQ(ui.pending(), 0);
        });
        ASSERT_GT(figlio, 0);
        EXPECT_EQ(esitoDi(figlio), 0);
        struct stat dopo {};
        ASSERT_EQ(::lstat(QFile::encodeName(caso.inMezzo).constData(), &dopo), 0);
        EXPECT_EQ(dopo.st_ino, prima.st_ino);
        EXPECT_EQ(blocco(), stantio);
        QStringList attese{FileBloccoArchivio};
        if (caso.inMezzo == turno)
            attese << FileBloccoArchivio + ".subentro";
        EXPECT_EQ(voci("ArchivioInUso*"), attese);

        // Its owner removes it: the lock is taken over at once.
        if (caso.inMezzo == turno)
            ASSERT_TRUE(QDir().rmdir(turno));
        else
            ASSERT_TRUE(QFile::remove(fileBlocco()));
        const pid_t dopoLaRimozione = comeAltroUtente([&] {
            const auto tenuto = BloccoArchivio::Prendi(archivi, true);
            const auto titolare = TitolareArchivio::DaTesto(blocco());
            EXPECT_TRUE(titolare && titolare->processo == ::getpid());
            EXPECT_TRUE(ui.asked().isEmpty());
        });
        EXPECT_EQ(esitoDi(dopoLaRimozione), 0);
        EXPECT_FALSE(QFile::exists(fileBlocco()));
        EXPECT_EQ(voci("ArchivioInUso*"), QStringList());
    }
}
