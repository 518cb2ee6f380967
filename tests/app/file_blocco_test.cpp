// The lock files among installations that race: of many that create one
// name at once, or take one abandoned lock over at once, exactly one holds
// it and its file is the one at the name; a take-over or a release never
// removes a lock written after it was judged. On every kind of file system
// the program meets: with hard links, without them but with a rename that
// replaces nothing, and with neither.
#include "app/FileBlocco.h"
#include "common/FileNonOrdinari.h"
#include "common/TempHome.h"
#include "platform/OutsideFile.h"
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dicor;

namespace {

struct FileSystem {
    const char *nome;
    bool collegamenti;
    bool rinominaEsclusiva;
};

const FileSystem kFileSystem[] = {
    {"con collegamenti", true, true},
    {"senza collegamenti", false, true},
    {"senza collegamenti né rinomina esclusiva", false, false},
};

void PrintTo(const FileSystem &f, std::ostream *os)
{
    *os << f.nome;
}

int rifiuta(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

int nonSupportata(const char *, const char *)
{
    errno = EINVAL;
    return -1;
}

// Every entry of `cartella` but the lock: what the parties left behind. The
// staging folder beside the lock stands for what it holds.
QStringList avanziIn(const QString &cartella)
{
    const QDir::Filters tutti = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    QStringList voci = QDir(cartella).entryList(tutti);
    voci.removeAll(FileBloccoArchivio);
    const QString appoggio = QStringLiteral("ArchivioInUso.appoggio");
    if (voci.removeAll(appoggio) != 0)
        for (const QString &dentro : QDir(cartella + appoggio).entryList(tutti))
            voci << appoggio + u'/' + dentro;
    return voci;
}

class FileBloccoTest : public ::testing::TestWithParam<FileSystem> {
protected:
    void SetUp() override
    {
        ChiamateFile c = ChiamateDiSistema();
        if (!GetParam().collegamenti)
            c.collega = rifiuta;
        if (!GetParam().rinominaEsclusiva)
            c.rinominaSenzaSostituire = nonSupportata;
        prima_ = ImpostaChiamateFile(c);
        cartella = home.file("cartella/");
        QDir().mkpath(cartella);
        file = cartella + FileBloccoArchivio;
    }
    void TearDown() override { ImpostaChiamateFile(prima_); }

    static QByteArray testo(int n)
    {
        TitolareArchivio t = TitolareArchivio::Corrente();
        t.postazione = QStringLiteral("POSTAZIONE%1").arg(n);
        return t.testo();
    }
    QByteArray contenuto() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every file of the folder but the lock: what a race left behind.
    QStringList avanzi() const { return avanziIn(cartella); }

    fvtest::TempHome home;
    QString cartella, file;

private:
    ChiamateFile prima_;
};

constexpr int kConcorrenti = 8;

// Runs `corsa(n)` on kConcorrenti threads released together.
template <typename F>
void insieme(F corsa)
{
    std::atomic<bool> via{false};
    std::vector<std::thread> fili;
    for (int n = 0; n < kConcorrenti; ++n)
        fili.emplace_back([&, n] {
            while (!via)
                std::this_thread::yield();
            corsa(n);
        });
    via = true;
    for (auto &f : fili)
        f.join();
}

} // namespace

TEST_P(FileBloccoTest, UnoSoloCreaIlBlocco)
{
    for (int giro = 0; giro < 20; ++giro) {
        SCOPED_TRACE(giro);
        std::atomic<int> creati{0};
        std::vector<QByteArray> testi(kConcorrenti);
        std::atomic<int> vincitore{-1};
        insieme([&](int n) {
            testi[n] = testo(n);
            int errore = 0;
            const Creazione c = CreaBlocco(file, testi[n], errore);
            EXPECT_NE(c, Creazione::Errore) << errore;
            if (c == Creazione::Creato) {
                ++creati;
                vincitore = n;
            }
        });
        ASSERT_EQ(creati, 1);
        EXPECT_EQ(contenuto(), testi[vincitore]);
        EXPECT_EQ(avanzi(), QStringList());
        ASSERT_TRUE(QFile::remove(file));
    }
}

// An abandoned lock taken over by many at once: each removes it only while
// it is still the one judged, then creates its own. One holds the archive,
// and its lock is the one at the name.
TEST_P(FileBloccoTest, SubentroConcorrenteLasciaUnSoloTitolare)
{
    for (int giro = 0; giro < 20; ++giro) {
        SCOPED_TRACE(giro);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(testo(99));
        }
        const LetturaBlocco abbandonato = LeggiBlocco(file);
        ASSERT_TRUE(abbandonato.titolare);
        std::atomic<int> creati{0};
        std::atomic<int> vincitore{-1};
        std::vector<QByteArray> testi(kConcorrenti);
        insieme([&](int n) {
            testi[n] = testo(n);
            SubentraBlocco(file, abbandonato);
            int errore = 0;
            if (CreaBlocco(file, testi[n], errore) == Creazione::Creato) {
                ++creati;
                vincitore = n;
            }
        });
        ASSERT_EQ(creati, 1);
        EXPECT_EQ(contenuto(), testi[vincitore]);
        EXPECT_EQ(avanzi(), QStringList());
        // Another round of the same judgement, late: the new lock stays.
        EXPECT_FALSE(SubentraBlocco(file, abbandonato));
        EXPECT_EQ(contenuto(), testi[vincitore]);
        ASSERT_TRUE(QFile::remove(file));
    }
}

// Judged, then replaced by another installation's lock before the take-over
// or the release: that lock stays.
TEST_P(FileBloccoTest, SubentroERilascioLascianoIlBloccoAltrui)
{
    const QByteArray mio = testo(1);
    const QByteArray altrui = testo(2);
    int errore = 0;
    ASSERT_EQ(CreaBlocco(file, mio, errore), Creazione::Creato);
    const LetturaBlocco giudicato = LeggiBlocco(file);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(CreaBlocco(file, altrui, errore), Creazione::Creato);
    EXPECT_EQ(CreaBlocco(file, mio, errore), Creazione::Esiste);
    EXPECT_FALSE(SubentraBlocco(file, giudicato));
    RilasciaBlocco(file, mio);
    EXPECT_EQ(contenuto(), altrui);
    RilasciaBlocco(file, altrui);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(avanzi(), QStringList());
}

// Releases and take-overs racing one holder's lock: while its holder keeps
// it, none of the others' take-overs of an older judgement removes it.
TEST_P(FileBloccoTest, RilascioConcorrenteConNuoviTitolari)
{
    for (int giro = 0; giro < 20; ++giro) {
        SCOPED_TRACE(giro);
        const QByteArray vecchio = testo(100);
        int errore = 0;
        ASSERT_EQ(CreaBlocco(file, vecchio, errore), Creazione::Creato);
        const LetturaBlocco giudicato = LeggiBlocco(file);
        std::atomic<int> titolari{0};
        std::vector<QByteArray> testi(kConcorrenti);
        std::vector<bool> tiene(kConcorrenti, false);
        insieme([&](int n) {
            testi[n] = testo(n);
            if (n == 0) {
                RilasciaBlocco(file, vecchio); // its holder gives it back
                return;
            }
            SubentraBlocco(file, giudicato);
            int e = 0;
            if (CreaBlocco(file, testi[n], e) == Creazione::Creato) {
                ++titolari;
                tiene[n] = true;
            }
        });
        EXPECT_LE(titolari, 1);
        const QByteArray ora = contenuto();
        for (int n = 1; n < kConcorrenti; ++n)
            if (tiene[n]) {
                EXPECT_EQ(ora, testi[n]);
            }
        EXPECT_EQ(avanzi(), QStringList());
        QFile::remove(file);
    }
}

// Three installations after one abandoned lock, and the first of them
// stalls (a stalled mount, a suspended computer) past the age at which its
// turn is judged abandoned, at each of its moves in turn; when it goes on,
// its moves reach the file system late and slowly. The other two end its
// turn, one takes the lock over and holds it. At no moment do two of them
// hold the lock, the late moves never take away the lock that is held, and
// nothing of any of them stays behind once the holder gives it back.
TEST_P(FileBloccoTest, TurnoInStalloNonLasciaDueTitolari)
{
    constexpr qint64 kEta = 40;      // the age of an abandoned turn, here
    constexpr int kStallo = 3 * kEta; // the stall
    constexpr int kLento = kEta / 4;  // each later move of the stalled one
    constexpr int kPunti = 4;         // stalled at its 1st, 2nd, ... move
    constexpr int kGiri = 2 * kPunti;
    const qint64 etaPrima = ImpostaEtaTurnoAbbandonato(kEta);
    // The calls of this kind of file system, slowed down in the stalled
    // installation's thread.
    const ChiamateFile base = ImpostaChiamateFile(ChiamateDiSistema());
    ImpostaChiamateFile(base);

    static thread_local bool inStallo = false; // the stalled installation's thread
    std::atomic<int> mosse{0};
    std::atomic<int> alla{1};
    std::atomic<bool> fermato{false};
    const auto lenta = [&](const std::function<int(const char *, const char *)> &chiamata) {
        return [&, chiamata](const char *da, const char *a) {
            if (inStallo) {
                const int n = ++mosse;
                if (n == alla) {
                    fermato = true;
                    QThread::msleep(kStallo);
                } else if (n > alla) {
                    QThread::msleep(kLento);
                }
            }
            return chiamata(da, a);
        };
    };
    ImpostaChiamateFile({lenta(base.collega), lenta(base.rinominaSenzaSostituire), lenta(base.rinomina), base.stato,
                         base.elencabile});
    const auto ripristina = qScopeGuard([&] {
        ImpostaChiamateFile(base);
        ImpostaEtaTurnoAbbandonato(etaPrima);
    });

    for (int giro = 0; giro < kGiri; ++giro) {
        SCOPED_TRACE(giro);
        mosse = 0;
        alla = giro % kPunti + 1;
        fermato = false;
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(testo(99));
        }
        const LetturaBlocco abbandonato = LeggiBlocco(file);
        ASSERT_TRUE(abbandonato.titolare);
        std::atomic<int> titolari{0}, massimo{0}, tolti{0};
        std::atomic<bool> primoPassaggio{false}, fine{false};
        // Takes the abandoned lock over while it is there, otherwise tries
        // to create its own, until the end; the lock held is looked at
        // before it is given back: still this very file, with this text.
        const auto installazione = [&](int n) {
            const QByteArray mio = testo(n);
            bool tengo = false;
            ino_t nodo = 0;
            while (!fine) {
                if (!tengo) {
                    if (LeggiBlocco(file).firma == abbandonato.firma)
                        SubentraBlocco(file, abbandonato);
                    int errore = 0;
                    if (CreaBlocco(file, mio, errore) == Creazione::Creato) {
                        struct stat st {};
                        ::stat(QFile::encodeName(file).constData(), &st);
                        nodo = st.st_ino;
                        tengo = true;
                        const int ora = ++titolari;
                        int m = massimo;
                        while (ora > m && !massimo.compare_exchange_weak(m, ora)) {
                        }
                    }
                }
                if (inStallo)
                    primoPassaggio = true;
                QThread::msleep(2);
            }
            if (tengo) {
                struct stat st {};
                if (::stat(QFile::encodeName(file).constData(), &st) != 0 || st.st_ino != nodo || contenuto() != mio)
                    ++tolti;
                --titolari;
                RilasciaBlocco(file, mio);
            }
        };
        std::thread fermo([&] {
            inStallo = true;
            installazione(0);
        });
        // The others start once the first stands still (at its turn, for
        // every move but the last); the end comes once its late moves have
        // all landed and one of them holds the lock.
        QDeadlineTimer attesa(10000);
        while (!fermato && !primoPassaggio && !attesa.hasExpired())
            QThread::msleep(1);
        std::thread altra1(installazione, 1), altra2(installazione, 2);
        while ((!primoPassaggio || titolari == 0) && !attesa.hasExpired())
            QThread::msleep(5);
        QThread::msleep(2 * kEta);
        fine = true;
        fermo.join();
        altra1.join();
        altra2.join();
        EXPECT_TRUE(fermato);
        EXPECT_EQ(massimo, 1) << "installations that held the lock at once";
        EXPECT_EQ(tolti, 0) << "locks taken away from their holder";
        EXPECT_EQ(avanzi().join(u' ').toStdString(), "");
        QFile::remove(file);
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystem, FileBloccoTest, ::testing::ValuesIn(kFileSystem),
                         [](const ::testing::TestParamInfo<FileSystem> &i) {
                             return std::string(i.param.collegamenti ? "Collegamenti" : "SenzaCollegamenti")
                                    + (i.param.rinominaEsclusiva ? "RinominaEsclusiva" : "");
                         });

// What is read from the lock's name: regular files only, bounded, never
// waiting; the same file keeps its age by this process's clock alone.
TEST(LetturaBlocco, NomiNonOrdinariSonoIlleggibiliSubito)
{
    fvtest::TempHome home;
    const QString cartella = home.file("c/");
    QDir().mkpath(cartella);
    for (const auto &caso : fvtest::NomiNonOrdinari()) {
        SCOPED_TRACE(caso.caso);
        const QString file = cartella + FileBloccoArchivio;
        QFile::remove(file);
        QFile::remove(file + ".coda");
        ASSERT_TRUE(caso.crea(file));
        const LetturaBlocco l = LeggiBlocco(file);
        EXPECT_EQ(l.stato, LetturaBlocco::Stato::Illeggibile);
        EXPECT_FALSE(l.motivo.isEmpty());
        EXPECT_FALSE(l.titolare);
    }
}

// The age of a lock is how long this process has watched it unchanged,
// whatever date the server put on it; a change starts the watch anew.
TEST(LetturaBlocco, EtaDalleOsservazioniDiQuestaPostazione)
{
    fvtest::TempHome home;
    const QString file = home.file("eta.lck");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addYears(-5), QFileDevice::FileModificationTime));
    f.close();
    const LetturaBlocco vecchio = LeggiBlocco(file);
    EXPECT_EQ(MsInvariato(file, vecchio), 0);
    QThread::msleep(200);
    EXPECT_GE(MsInvariato(file, LeggiBlocco(file)), 150);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addYears(5), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(MsInvariato(file, LeggiBlocco(file)), 0);
}

// A take-over cut short (its process ended inside its turn) leaves its turn
// behind: the next take-over sees it unchanged for long enough, ends it and
// goes on, within its one wait. The turn left behind is first moved away
// from the turn's name under its own value, whole; as its holder has ended
// (the system says so), the one that holds the turn then clears it.
TEST(FileBloccoTurno, UnTurnoLasciatoIndietroNonFermaIlSubentro)
{
    fvtest::TempHome home;
    const QString cartella = home.file("c/");
    QDir().mkpath(cartella);
    const QString file = cartella + FileBloccoArchivio;
    TitolareArchivio abbandonato = TitolareArchivio::Corrente();
    abbandonato.postazione = QStringLiteral("UFFICIO9");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(abbandonato.testo());
    }
    const LetturaBlocco giudicato = LeggiBlocco(file);
    // The process that takes it over ends as it is about to move the lock.
    const ChiamateFile prima = ImpostaChiamateFile(ChiamateDiSistema());
    ChiamateFile c = prima;
    const QByteArray nome = QFile::encodeName(file);
    c.rinomina = [nome, rinomina = prima.rinomina](const char *da, const char *a) {
        if (nome == da)
            ::_exit(0);
        return rinomina(da, a);
    };
    ImpostaChiamateFile(c);
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        SubentraBlocco(file, giudicato);
        ::_exit(1);
    }
    ImpostaChiamateFile(prima);
    ASSERT_GT(figlio, 0);
    int stato = 0;
    ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
    ASSERT_TRUE(WIFEXITED(stato));
    ASSERT_EQ(WEXITSTATUS(stato), 0);
    const QDir::Filters tutti = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    ASSERT_TRUE(QDir(cartella).entryList(tutti).contains(FileBloccoArchivio + ".subentro"));
    const QStringList lasciato = QDir(file + ".subentro").entryList(tutti);

    QElapsedTimer tempo;
    tempo.start();
    EXPECT_TRUE(SubentraBlocco(file, LeggiBlocco(file)));
    EXPECT_LT(tempo.elapsed(), 10000);
    EXPECT_EQ(lasciato.size(), 2) << lasciato.join(u' ').toStdString(); // "titolare" and its value's folder
    EXPECT_EQ(avanziIn(cartella), QStringList());
}

namespace {

// A folder of its own with a stale lock at the lock's name, and the ages of
// the turn shortened for the test.
class FileBloccoAvanzi : public ::testing::Test {
protected:
    void SetUp() override
    {
        cartella = home.file("c/");
        QDir().mkpath(cartella);
        file = cartella + FileBloccoArchivio;
        turno = file + ".subentro";
        etaPrima_ = ImpostaEtaTurnoAbbandonato(kEta);
        vitaPrima_ = ImpostaVitaCacheAttributi(kVita);
    }
    void TearDown() override
    {
        ImpostaEtaTurnoAbbandonato(etaPrima_);
        ImpostaVitaCacheAttributi(vitaPrima_);
    }
    // Everything beside the lock's name, the turn's name included.
    QStringList avanzi() const { return avanziIn(cartella); }
    void scriviBlocco(const QByteArray &testo) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }

    static constexpr qint64 kEta = 60;
    static constexpr qint64 kVita = 100;
    fvtest::TempHome home;
    QString cartella, file, turno;

private:
    qint64 etaPrima_ = 0, vitaPrima_ = 0;
};

} // namespace

// A folder of another user's at the turn's name, which this user may not
// read (made under umask 077): ended once it has stood there unchanged for
// a turn's life, moved aside whole; the take-over goes on.
TEST_F(FileBloccoAvanzi, UnaCartellaIlleggibileAlPostoDelTurnoVieneMessaDaParte)
{
    scriviBlocco(TitolareArchivio::Corrente().testo());
    ASSERT_TRUE(QDir().mkdir(turno));
    {
        QFile f(turno + "/titolare");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("di un altro utente\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(turno).constData(), ::geteuid() == 0 ? 0700 : 0), 0);
    struct stat prima {};
    ASSERT_EQ(::lstat(QFile::encodeName(turno).constData(), &prima), 0);
    // The administrator reads any folder: the take-over runs as another user.
    for (const QString &c : {QDir::cleanPath(home.path() + ".."), QDir::cleanPath(home.path()), QDir::cleanPath(cartella)})
        ASSERT_EQ(::chmod(QFile::encodeName(c).constData(), 0777), 0);
    const pid_t figlio = ::fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        if (fv::outside::readFile(turno + "/titolare", 100).result == fv::outside::ReadResult::Ok)
            ::_exit(4); // readable after all: nothing to try
        QElapsedTimer tempo;
        tempo.start();
        const bool preso = SubentraBlocco(file, LeggiBlocco(file));
        ::_exit(!preso ? 1 : tempo.elapsed() > 3000 ? 2 : 0);
    }
    int stato = 0;
    ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
    ::chmod(QFile::encodeName(turno).constData(), 0700);
    ASSERT_TRUE(WIFEXITED(stato));
    ASSERT_EQ(WEXITSTATUS(stato), 0);
    EXPECT_FALSE(QFile::exists(file));
    const QStringList dopo = avanzi();
    ASSERT_EQ(dopo.size(), 1) << dopo.join(u' ').toStdString();
    EXPECT_TRUE(dopo.first().endsWith(".estraneo")) << dopo.first().toStdString();
    struct stat aParte {};
    ASSERT_EQ(::lstat(QFile::encodeName(cartella + dopo.first()).constData(), &aParte), 0);
    EXPECT_EQ(aParte.st_ino, prima.st_ino);
    ::chmod(QFile::encodeName(cartella + dopo.first()).constData(), 0700);
}

// A network mount that goes on showing a turn another workstation has just
// given back (from the attributes it keeps in memory): what it shows cannot
// be opened, so it is judged again once that memory has gone, not moved
// aside nor called foreign; the take-over then has its turn, within its one
// wait, and without a question.
TEST_F(FileBloccoAvanzi, UnTurnoMostratoDallaMemoriaDelMontaggioVieneGiudicatoDiNuovo)
{
    constexpr qint64 kCache = 1500;  // the mount's memory, in this test
    constexpr qint64 kMostrato = 1200; // how long the turn given back is still shown
    ImpostaVitaCacheAttributi(kCache);
    scriviBlocco(TitolareArchivio::Corrente().testo());
    struct stat cartellaTurno {};
    QDir().mkdir(cartella + "era un turno");
    ASSERT_EQ(::lstat(QFile::encodeName(cartella + "era un turno").constData(), &cartellaTurno), 0);
    QDir().rmdir(cartella + "era un turno");
    QElapsedTimer tempo;
    tempo.start();
    const QByteArray nomeTurno = QFile::encodeName(turno);
    const ChiamateFile sistema = ImpostaChiamateFile(ChiamateDiSistema());
    ChiamateFile c = sistema;
    c.stato = [&](const char *nome, struct stat *st) {
        if (nomeTurno == nome && tempo.elapsed() < kMostrato) {
            *st = cartellaTurno;
            return 0;
        }
        return ::lstat(nome, st);
    };
    c.rinominaSenzaSostituire = [&, rinomina = sistema.rinominaSenzaSostituire](const char *da, const char *a) {
        if (nomeTurno == a && tempo.elapsed() < kMostrato) {
            errno = EEXIST;
            return -1;
        }
        return rinomina(da, a);
    };
    ImpostaChiamateFile(c);
    const auto ripristina = qScopeGuard([&] { ImpostaChiamateFile(sistema); });
    EXPECT_TRUE(SubentraBlocco(file, LeggiBlocco(file)));
    EXPECT_GE(tempo.elapsed(), kMostrato);
    EXPECT_LT(tempo.elapsed(), kCache + 2000);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(avanzi(), QStringList());
}

// Parties that wait for the take-over's turn while another party holds it,
// each killed as it waits, one after the other: none of them leaves
// anything beside the lock, on the disk and on a network mount (where the
// parties work in the staging folder).
TEST_F(FileBloccoAvanzi, ChiVieneUccisoMentreAttendeIlTurnoNonLasciaNulla)
{
    ImpostaEtaTurnoAbbandonato(60000); // the turn held is not judged abandoned meanwhile
    TitolareArchivio abbandonato = TitolareArchivio::Corrente();
    abbandonato.postazione = QStringLiteral("UFFICIO9");
    scriviBlocco(abbandonato.testo());
    // The turn of a party that runs: this process's.
    const QByteArray valore(32, 'a');
    ASSERT_TRUE(QDir().mkpath(turno + u'/' + QString::fromLatin1(valore)));
    {
        QFile f(turno + "/titolare");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(valore + '\n' + TitolareArchivio::Corrente().testo());
    }
    const ChiamateFile sistema = ImpostaChiamateFile(ChiamateDiSistema());
    const auto ripristina = qScopeGuard([&] { ImpostaChiamateFile(sistema); });
    for (const bool rete : {false, true}) {
        SCOPED_TRACE(rete ? "rete" : "disco");
        ChiamateFile c = sistema;
        if (rete)
            c.elencabile = [](const char *) { return false; };
        ImpostaChiamateFile(c);
        for (int n = 0; n < 4; ++n) {
            const pid_t figlio = ::fork();
            ASSERT_GE(figlio, 0);
            if (figlio == 0) {
                SubentraBlocco(file, LeggiBlocco(file));
                ::_exit(0);
            }
            QThread::msleep(300);
            ::kill(figlio, SIGKILL);
            int stato = 0;
            ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
            // Still waiting when it was killed.
            ASSERT_TRUE(WIFSIGNALED(stato));
        }
        EXPECT_EQ(avanzi().join(u' ').toStdString(), (FileBloccoArchivio + ".subentro").toStdString());
    }
}

// Parties killed at random moments while they create, take over and give
// back the lock, hundreds of times: what they leave behind stays bounded
// all along, the next party always has the archive within a few turns'
// lives, and once one holds a turn nothing of the killed ones stays.
class FileBloccoUccisioni : public FileBloccoAvanzi, public ::testing::WithParamInterface<bool> {};

TEST_P(FileBloccoUccisioni, AvanziLimitatiDopoCentinaiaDiUccisioni)
{
    // A network mount, whose folder is never listed: the parties work in
    // the staging folder beside the lock.
    const ChiamateFile sistema = ImpostaChiamateFile(ChiamateDiSistema());
    ChiamateFile c = sistema;
    if (GetParam())
        c.elencabile = [](const char *) { return false; };
    ImpostaChiamateFile(c);
    const auto ripristina = qScopeGuard([&] { ImpostaChiamateFile(sistema); });
    constexpr int kUccisioni = 200;
    constexpr qint64 kEtaQui = 20;
    ImpostaEtaTurnoAbbandonato(kEtaQui);
    std::mt19937 caso(20260217);
    // Before the kill: from at once to a few turns' lives (µs).
    std::uniform_int_distribution<int> attesa(0, 3 * kEtaQui * 1000);
    int massimo = 0;
    QElapsedTimer tempo;
    tempo.start();
    for (int n = 0; n < kUccisioni; ++n) {
        const pid_t figlio = ::fork();
        ASSERT_GE(figlio, 0);
        if (figlio == 0) {
            const QByteArray mio = TitolareArchivio::Corrente().testo();
            for (;;) {
                const LetturaBlocco l = LeggiBlocco(file);
                if (l.titolare && l.titolare->processoTerminato())
                    SubentraBlocco(file, l);
                int errore = 0;
                if (CreaBlocco(file, mio, errore) == Creazione::Creato)
                    RilasciaBlocco(file, mio);
            }
        }
        ::usleep(static_cast<useconds_t>(attesa(caso)));
        ::kill(figlio, SIGKILL);
        int stato = 0;
        ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
        massimo = std::max<int>(massimo, static_cast<int>(avanzi().size()));
    }
    SCOPED_TRACE(tempo.elapsed());
    // Kills in a row, each within a turn's life, each leave a turn being
    // made until one party lives long enough to hold a turn: a few, never
    // a number that grows with the kills (before, one for nearly each).
    EXPECT_LE(massimo, kUccisioni / 5) << "entries left beside the lock at one time";
    // The next party has the archive, and its turn clears what is left (a
    // turn cut short before its party was written in it, once it is old).
    QThread::msleep(static_cast<unsigned long>(std::max(24 * kEtaQui, 3 * kVita) + 100));
    const QByteArray mio = TitolareArchivio::Corrente().testo();
    QElapsedTimer presa;
    presa.start();
    for (;;) {
        int errore = 0;
        if (CreaBlocco(file, mio, errore) == Creazione::Creato)
            break;
        const LetturaBlocco l = LeggiBlocco(file);
        ASSERT_TRUE(!l.titolare || l.titolare->processoTerminato());
        SubentraBlocco(file, l);
        ASSERT_LT(presa.elapsed(), 3000);
    }
    RilasciaBlocco(file, mio);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(avanzi().join(u' ').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Cartella, FileBloccoUccisioni, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "MontaggioDiRete" : "Disco");
                         });

// A party stalls (a very slow share) while it makes its lock or its turn,
// for longer than any party uses one; meanwhile another holds a turn and
// clears what the stalled one was making, as a leftover. The stalled one,
// when it goes on, makes it again and ends with the lock or the take-over
// done, never with a failure it cannot name. On the disk, where the data
// folder is listed, and on a network mount, where the parties work in the
// staging folder; with hard links, and with a rename that replaces nothing.
TEST_F(FileBloccoAvanzi, UnaParteInStalloRifaCioCheLeEStatoTolto)
{
    struct Caso {
        const char *nome;
        bool rete;
        bool collegamenti;
        bool turno; // stalled while it puts its turn in place, else its lock
    };
    const Caso casi[] = {
        {"blocco, disco", false, true, false},
        {"blocco, disco senza collegamenti", false, false, false},
        {"blocco, rete", true, true, false},
        {"blocco, rete senza collegamenti", true, false, false},
        {"turno, disco", false, true, true},
        {"turno, rete", true, true, true},
    };
    constexpr qint64 kEtaQui = 20; // leftovers are then cleared after 24 times this
    constexpr int kStallo = 900;
    ImpostaEtaTurnoAbbandonato(kEtaQui);
    const ChiamateFile sistema = ImpostaChiamateFile(ChiamateDiSistema());
    const auto ripristina = qScopeGuard([&] { ImpostaChiamateFile(sistema); });
    static thread_local bool inStallo = false;
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QByteArray bersaglio = QFile::encodeName(caso.turno ? turno : file);
        std::atomic<bool> fermo{false};
        bool fermato = false;
        const auto lenta = [&](const std::function<int(const char *, const char *)> &chiamata) {
            return [&, chiamata](const char *da, const char *a) {
                if (inStallo && !fermato && bersaglio == a) {
                    fermato = true;
                    fermo = true;
                    QThread::msleep(kStallo);
                }
                return chiamata(da, a);
            };
        };
        ChiamateFile c = sistema;
        if (!caso.collegamenti)
            c.collega = rifiuta;
        c.collega = lenta(c.collega);
        c.rinominaSenzaSostituire = lenta(c.rinominaSenzaSostituire);
        if (caso.rete)
            c.elencabile = [](const char *) { return false; };
        ImpostaChiamateFile(c);

        TitolareArchivio stantio = TitolareArchivio::Corrente();
        stantio.postazione = QStringLiteral("UFFICIO9");
        if (caso.turno)
            scriviBlocco(stantio.testo());
        const LetturaBlocco giudicato = LeggiBlocco(file);
        const QByteArray mio = TitolareArchivio::Corrente().testo();
        Creazione creato = Creazione::Errore;
        int errore = 0;
        bool subentrato = false;
        std::thread lento([&] {
            inStallo = true;
            if (caso.turno)
                subentrato = SubentraBlocco(file, giudicato);
            else
                creato = CreaBlocco(file, mio, errore);
        });
        QDeadlineTimer attesa(5000);
        while (!fermo && !attesa.hasExpired())
            QThread::msleep(1);
        ASSERT_TRUE(fermo);
        // Past the age of leftovers, another party holds a turn (giving
        // back a lock it does not find) and clears what the stalled one made.
        QThread::msleep(static_cast<unsigned long>(std::max(24 * kEtaQui, 3 * kVita) + 150));
        RilasciaBlocco(file, TitolareArchivio::Corrente().testo());
        const QStringList dopoLaPulizia = avanzi();
        lento.join();
        EXPECT_EQ(dopoLaPulizia.filter(caso.turno ? ".turno" : ".tmp"), QStringList())
            << "what the stalled party made was not cleared: " << dopoLaPulizia.join(u' ').toStdString();
        if (caso.turno) {
            EXPECT_TRUE(subentrato);
            EXPECT_FALSE(QFile::exists(file));
        } else {
            EXPECT_EQ(creato, Creazione::Creato) << std::strerror(errore);
            EXPECT_EQ(LeggiBlocco(file).testo, mio);
            RilasciaBlocco(file, mio);
        }
        EXPECT_EQ(avanzi().join(u' ').toStdString(), "");
        QFile::remove(file);
    }
}
