// The archive lock of a data folder on a file system that keeps its record
// locks to itself (here a mount table that says so): taken before the
// database is opened, refused with its holder named, waited for, taken over
// from a process that no longer runs or, after confirmation, from another
// workstation, and given back on closing and after a crash of its holder.
#include "DatabaseFixture.h"
#include "app/BloccoArchivio.h"
#include "common/ScriptedInteraction.h"
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <thread>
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
    }
    static void scrivi(const QString &file, const QByteArray &testo)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    QString fileBlocco() const { return archivi + FileBloccoArchivio; }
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
    static TitolareArchivio altraPostazione()
    {
        TitolareArchivio t = vivoQui();
        t.postazione = "UFFICIO2";
        t.macchina = "0123456789abcdef";
        t.utente = "anna";
        return t;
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
        {"illeggibile", QByteArray("\x01\x02 non un blocco"), "in uso da un'altra postazione", true},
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
            ui.answer(fv::vbNo, "Liberare l'archivio riservato " + c.chi.mid(QStringLiteral("in uso ").size()));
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
    QProcess finito;
    finito.start("/bin/sleep", {"30"});
    ASSERT_TRUE(finito.waitForStarted(10000));
    TitolareArchivio terminato = vivoQui();
    terminato.processo = finito.processId();
    finito.kill();
    ASSERT_TRUE(finito.waitForFinished(10000));
    TitolareArchivio riusato = vivoQui();
    riusato.avvioProcesso = "1";
    TitolareArchivio primaDelRiavvio = vivoQui();
    primaDelRiavvio.avvioSistema = "00000000-0000-0000-0000-000000000000";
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
    const QString rapporto = home.file("rapporto.txt");
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QStringLiteral(DICOR_ARCHIVIO_HELPER),
                 {archivi, rapporto, "CRASH", "1", "Ditta", home.file("via-mai"), "unapostazione"});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QDeadlineTimer scadenza(60000);
    const auto pagina = [&] {
        QFile f(rapporto);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("pagina CRASH");
    };
    while (!pagina() && !scadenza.hasExpired() && helper.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(pagina());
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
