// Two workstations on one data folder mounted twice with sshfs (served by a
// private sshd on 127.0.0.1): record locks taken through one mount are not
// seen through the other, so the program uses such a folder one
// installation at a time. Both save new declarations and save them again,
// each in sessions of its own, at the same time: nothing the user was told
// saved is lost or damaged, nothing the user was told failed is stored, and
// the database stays sound.
#include "DatabaseFixture.h"
#include "common/ScriptedInteraction.h"
#include "app/BloccoArchivio.h"
#include "app/FileBlocco.h"
#include "app/fvGestioneTabelle.h"
#include "classlib/UnitaDisco.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

using namespace dicor;
using fvtest::ScriptedInteraction;

namespace {

QString programma(const QString &nome)
{
    return QStandardPaths::findExecutable(nome, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
}

// A free TCP port of 127.0.0.1 (0 when none).
int portaLibera()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        porta = ntohs(a.sin_port);
    ::close(s);
    return porta;
}

bool risponde(int porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool montato(const QString &punto)
{
    QFile f("/proc/self/mountinfo");
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(" " + QFile::encodeName(punto) + " ");
}

QStringList righe(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// A private sshd on a free port of 127.0.0.1, with its own host and user
// keys, serving `cartella`, and sshfs mounts of it; everything stopped and
// unmounted when it goes, whatever happened.
class ServerSsh {
public:
    explicit ServerSsh(const QString &cartella) : cartella_(cartella) {}
    ~ServerSsh()
    {
        for (const QString &punto : punti_)
            QProcess::execute(fusermount_, {"-u", "-z", punto});
        for (auto &p : sshfs_) {
            p->kill();
            p->waitForFinished(5000);
        }
        if (sshd_.state() != QProcess::NotRunning) {
            sshd_.kill();
            sshd_.waitForFinished(5000);
        }
    }

    // Empty when it runs; otherwise why it cannot run here.
    QString avvia()
    {
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0)
            return "/dev/fuse is missing or cannot be opened: FUSE mounts are not available here";
        ::close(fuse);
        sshd = programma("sshd");
        keygen = programma("ssh-keygen");
        sshfs = programma("sshfs");
        fusermount_ = programma("fusermount3");
        if (fusermount_.isEmpty())
            fusermount_ = programma("fusermount");
        if (sshd.isEmpty() || keygen.isEmpty() || sshfs.isEmpty() || fusermount_.isEmpty())
            return "sshd, ssh-keygen, sshfs or fusermount is missing (scripts/setup installs openssh-server and sshfs)";
        if (!chiavi_.isValid())
            return "no temporary folder";
        const QString k = chiavi_.path() + u'/';
        for (const char *chiave : {"host", "utente"})
            if (QProcess::execute(keygen, {"-q", "-t", "ed25519", "-N", "", "-f", k + chiave}) != 0)
                return "ssh-keygen failed";
        QFile::copy(k + "utente.pub", k + "authorized_keys");
        porta_ = portaLibera();
        if (porta_ == 0)
            return "no free port on 127.0.0.1";
        QFile conf(k + "sshd_config");
        if (!conf.open(QIODevice::WriteOnly))
            return "cannot write the sshd configuration";
        conf.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2host\nAuthorizedKeysFile %2authorized_keys\n"
                                  "PidFile none\nUsePAM no\nStrictModes no\nPasswordAuthentication no\n"
                                  "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                                  "Subsystem sftp internal-sftp\n")
                       .arg(porta_)
                       .arg(k)
                       .toUtf8());
        conf.close();
        // sshd started by root wants its privilege-separation folder.
        if (::geteuid() == 0)
            QDir().mkpath("/run/sshd");
        sshd_.setProcessChannelMode(QProcess::MergedChannels);
        sshd_.start(sshd, {"-D", "-e", "-f", k + "sshd_config"});
        if (!sshd_.waitForStarted(10000))
            return "sshd does not start";
        QDeadlineTimer scadenza(10000);
        while (!risponde(porta_)) {
            if (scadenza.hasExpired() || sshd_.state() == QProcess::NotRunning)
                return "sshd does not answer: " + QString::fromLocal8Bit(sshd_.readAll());
            QThread::msleep(50);
        }
        return {};
    }

    // Mounts the served folder at `punto` (created); empty when done.
    QString monta(const QString &punto)
    {
        QDir().mkpath(punto);
        const passwd *pw = getpwuid(geteuid());
        const QString utente = pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
        const QString k = chiavi_.path() + u'/';
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(sshfs, {"-f", utente + "@127.0.0.1:" + cartella_, punto, "-o",
                         QStringLiteral("IdentityFile=%1utente,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                                        "BatchMode=yes,port=%2")
                             .arg(k)
                             .arg(porta_)});
        if (!p->waitForStarted(10000))
            return "sshfs does not start";
        QProcess *sshfsInCorso = p.get();
        sshfs_.push_back(std::move(p));
        punti_ << punto;
        QDeadlineTimer scadenza(15000);
        while (!montato(punto)) {
            if (scadenza.hasExpired() || sshfsInCorso->state() == QProcess::NotRunning)
                return "sshfs cannot mount: " + QString::fromLocal8Bit(sshfsInCorso->readAll());
            QThread::msleep(50);
        }
        return {};
    }

    QString sshd, keygen, sshfs;

private:
    QString cartella_;
    QTemporaryDir chiavi_;
    QString fusermount_;
    int porta_ = 0;
    QProcess sshd_;
    std::vector<std::unique_ptr<QProcess>> sshfs_;
    QStringList punti_;
};

// What the workstations' reports tell.
struct Esito {
    QStringList salvate, fallite, risalvate;
    QMap<QString, QString> valori; // the last value each re-saved declaration was saved with
};

class ArchivioSshfs : public fvtest::DatabaseFixture {
protected:
    // The database made, the data folder served and mounted through sshfs
    // at each of `nomi`; empty when done, otherwise why it cannot be here.
    QString servi(const QStringList &nomi)
    {
        apriIva();
        ChiudiTutto();
        servita = QDir(archivi).canonicalPath();
        server_ = std::make_unique<ServerSsh>(servita);
        if (const QString motivo = server_->avvia(); !motivo.isEmpty())
            return motivo;
        for (const QString &nome : nomi) {
            punti << home.file("montaggi/" + nome);
            if (const QString motivo = server_->monta(punti.last()); !motivo.isEmpty())
                return motivo;
        }
        return {};
    }

    // Starts one helper per data folder, with `opzioni`, and waits for them.
    void lavora(const QStringList &cartelle, int quante, const QString &opzioni, int secondi)
    {
        const QStringList sigle = {"PA", "PB"};
        std::vector<std::unique_ptr<QProcess>> postazioni;
        for (int i = 0; i < cartelle.size(); ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->start(QStringLiteral(DICOR_ARCHIVIO_HELPER),
                     {cartelle[i], home.file(QStringLiteral("rapporto%1.txt").arg(i)), sigle[i],
                      QString::number(quante), "DITTA", "", opzioni});
            ASSERT_TRUE(p->waitForStarted(10000));
            postazioni.push_back(std::move(p));
        }
        for (auto &p : postazioni) {
            ASSERT_TRUE(p->waitForFinished(secondi * 1000)) << "a workstation did not end in time";
            ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
    }

    Esito rapporti(int quanti)
    {
        Esito e;
        for (int i = 0; i < quanti; ++i) {
            const QStringList r = righe(home.file(QStringLiteral("rapporto%1.txt").arg(i)));
            SCOPED_TRACE(r.join('\n').toStdString());
            EXPECT_EQ(r.value(r.size() - 1), "fine");
            EXPECT_TRUE(r.filter("chiusa ").isEmpty());
            EXPECT_TRUE(r.filter("non aperta").isEmpty());
            EXPECT_TRUE(r.filter("non risalvata").isEmpty());
            for (const QString &riga : r) {
                const QString codice = riga.section(u' ', -1);
                if (riga.startsWith("salvata "))
                    e.salvate << codice;
                else if (riga.startsWith("aperta "))
                    e.fallite << riga.section(u' ', 1, 1);
                else if (riga.startsWith("risalvata "))
                    e.risalvate << codice;
                else if (riga.startsWith("valore "))
                    e.valori[riga.section(u' ', 1, 1)] = riga.section(u' ', 2, 2);
            }
        }
        return e;
    }

    // The truth: the served folder itself holds every declaration the users
    // were told saved, with what they last saved, and nothing else.
    void verifica(const Esito &e)
    {
        EXPECT_FALSE(QFile::exists(archivi + "ArchivioInUso.lck"));
        apriIva();
        Database &db = DatabaseRegistrato("dbIVA");
        EXPECT_EQ(db.Valore("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(db.Valore("SELECT count(*) FROM Catalogo").toInt(), e.salvate.size());
        for (const QString &codice : e.salvate) {
            SCOPED_TRACE(codice.toStdString());
            const QString ve = e.valori.value(codice, e.risalvate.contains(codice) ? "2500" : "1500");
            EXPECT_EQ(db.Valore("SELECT Denominazione FROM Catalogo WHERE Codice = ?", {codice}).toString(),
                      "DITTA " + codice);
            EXPECT_EQ(db.Valore("SELECT group_concat(NomeCampo || '=' || Valore, ',') FROM (SELECT * FROM " +
                                TabellaDelCodice("Dichiarazione0", codice) +
                                " WHERE NomeCampo IN ('B2', 'B14', 'VE025002') ORDER BY NomeCampo)")
                          .toString()
                          .toStdString(),
                      ("B14=DITTA " + codice + ",B2=RSSMRA80A01H501U,VE025002=" + ve).toStdString());
        }
        for (const QString &codice : e.fallite) {
            SCOPED_TRACE(codice.toStdString());
            EXPECT_EQ(db.Valore("SELECT count(*) FROM Catalogo WHERE Codice = ?", {codice}).toInt(), 0);
        }
    }

    QString servita;
    QStringList punti;

private:
    std::unique_ptr<ServerSsh> server_;
};

} // namespace

TEST_F(ArchivioSshfs, DueMontaggiDiUnaCartellaNonPerdonoNulla)
{
    // The database exists before the two workstations start.
    if (const QString motivo = servi({"postazione1", "postazione2"}); !motivo.isEmpty())
        GTEST_SKIP() << motivo.toStdString();

    constexpr int kPerPostazione = 5;
    lavora({punti[0] + u'/', punti[1] + u'/'}, kPerPostazione, "riapri,risalva", 50);
    if (HasFatalFailure())
        return;
    const Esito e = rapporti(2);
    // One at a time, nobody's save meets another's.
    EXPECT_EQ(e.salvate.size(), 2 * kPerPostazione);
    EXPECT_EQ(e.risalvate.size(), e.salvate.size());
    verifica(e);
}

// One workstation has the folder on its own disk (record locks shared: no
// archive lock of its own), the other reaches it through sshfs (one at a
// time, under the archive lock). Each creates declarations and saves three
// of them again and again, in sessions of their own, at the same time: the
// first's presence marks keep the second out while it works, the second's
// lock keeps the first out, and so nothing is lost or damaged.
TEST_F(ArchivioSshfs, CartellaLocaleEMontaggioSshfsNonPerdonoNulla)
{
    if (const QString motivo = servi({"postazione2"}); !motivo.isEmpty())
        GTEST_SKIP() << motivo.toStdString();
    const QString punto = punti.first();
    ASSERT_TRUE(CartellaConBlocchiCondivisi(servita));
    ASSERT_FALSE(CartellaConBlocchiCondivisi(punto));

    constexpr int kPerPostazione = 30;
    constexpr int kGiri = 30;
    lavora({servita + u'/', punto + u'/'}, kPerPostazione, QStringLiteral("riapri,ripeti%1").arg(kGiri), 280);
    if (HasFatalFailure())
        return;
    const Esito e = rapporti(2);
    EXPECT_EQ(e.salvate.size(), 2 * kPerPostazione);
    EXPECT_EQ(e.valori.size(), 6);
    for (const QString &valore : e.valori)
        EXPECT_EQ(valore, QString::number(3000 + kGiri));
    // Neither lock nor mark nor anything of their making stays behind: on
    // the mount, the lock's staging folder alone, empty.
    const QDir::Filters tutti = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    QStringList resto = QDir(servita).entryList({"ArchivioInUso*"}, tutti);
    if (resto.removeAll("ArchivioInUso.appoggio") != 0) {
        EXPECT_EQ(QDir(servita + "/ArchivioInUso.appoggio").entryList(tutti).join(u' ').toStdString(), "");
    }
    EXPECT_EQ(resto.join(u' ').toStdString(), "");
    verifica(e);
}

// A workstation that looks at the archive through sshfs, which goes on
// showing the size it saw for a while, opens it right after another
// workstation has grown it: nothing is told damaged, and the whole archive
// opens (what looks damaged at first is looked at again once sshfs has
// surely forgotten the old size). An archive that is truly damaged is still
// told damaged, after that wait, and is left as it is.
TEST_F(ArchivioSshfs, UnArchivioCresciutoAltroveSiApreAttraversoIlMontaggio)
{
    if (const QString motivo = servi({"postazione"}); !motivo.isEmpty())
        GTEST_SKIP() << motivo.toStdString();
    const QString cartella = punti.first() + u'/';
    const QString visto = cartella + "ModelloDicor.mdb";
    const QString vero = servita + "/ModelloDicor.mdb";
    constexpr int kDichiarazioni = 400;
    // The archive stays this workstation's between its openings (as while
    // the program moves from one declaration to the next): the opening
    // takes nothing, and goes straight to the file.
    std::shared_ptr<BloccoArchivio> blocco;
    {
        ScriptedInteraction ui;
        ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", cartella, true));
        ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
        blocco = BloccoArchivioDi("dbIVA");
        ChiudiTutto();
    }
    ASSERT_NE(blocco, nullptr);
    // sshfs keeps the size it has shown for a while.
    const qint64 vecchia = QFileInfo(visto).size();
    {
        auto altra = Database::Apri(vero, false);
        altra->Execute("BEGIN");
        for (int i = 0; i < kDichiarazioni; ++i)
            altra->Execute("INSERT INTO Catalogo (Codice, CodiceFiscale) VALUES (?, ?)",
                           {QStringLiteral("C%1").arg(i), QString(400, 'x')});
        altra->Execute("COMMIT");
    }
    ASSERT_GT(QFileInfo(vero).size(), vecchia);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(visto).constData(), &st), 0);
    if (st.st_size != vecchia)
        GTEST_SKIP() << "this sshfs shows the new size at once";

    {
        SCOPED_TRACE("grown elsewhere");
        ScriptedInteraction ui; // nothing is told
        ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", cartella, true));
        Database &db = DatabaseRegistrato("dbIVA");
        EXPECT_EQ(db.Valore("SELECT count(*) FROM Catalogo").toInt(), kDichiarazioni);
        EXPECT_EQ(db.Valore("PRAGMA integrity_check").toString(), "ok");
        EXPECT_TRUE(ui.messages().isEmpty());
        ChiudiTutto();
    }
    {
        SCOPED_TRACE("truly damaged");
        // Cut short on the server, while the mount still shows it whole.
        ASSERT_TRUE(QFile::resize(vero, 16 * 1024));
        blocco.reset();
        const qint64 vita = ImpostaVitaCacheAttributi(3000);
        const auto ripristina = qScopeGuard([vita] { ImpostaVitaCacheAttributi(vita); });
        QElapsedTimer tempo;
        tempo.start();
        ScriptedInteraction ui;
        ui.answer(fv::vbOK, "Errore nell'apertura del database '" + cartella + "ModelloDicor'\r\nErrore 3049 ");
        EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", cartella, true));
        EXPECT_TRUE(ui.messages().value(0).contains("danneggiato"));
        EXPECT_GE(tempo.elapsed(), 3000);
        EXPECT_EQ(QFileInfo(vero).size(), 16 * 1024);
    }
}
