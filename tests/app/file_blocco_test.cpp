// The lock files among installations that race: of many that create one
// name at once, or take one abandoned lock over at once, exactly one holds
// it and its file is the one at the name; a take-over or a release never
// removes a lock written after it was judged. On every kind of file system
// the program meets: with hard links, without them but with a rename that
// replaces nothing, and with neither.
#include "app/FileBlocco.h"
#include "common/FileNonOrdinari.h"
#include "common/TempHome.h"
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <thread>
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
    QStringList avanzi() const
    {
        QStringList tutti = QDir(cartella).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        tutti.removeAll(FileBloccoArchivio);
        return tutti;
    }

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

// A take-over cut short leaves its turn file behind: the next take-over
// sees it unchanged for long enough, clears it and goes on, within its one
// wait; nothing of either stays.
TEST(FileBloccoTurno, UnTurnoLasciatoIndietroNonFermaIlSubentro)
{
    fvtest::TempHome home;
    const QString cartella = home.file("c/");
    QDir().mkpath(cartella);
    const QString file = cartella + FileBloccoArchivio;
    const auto scrivi = [](const QString &nome, const QByteArray &testo) {
        QFile f(nome);
        return f.open(QIODevice::WriteOnly) && f.write(testo) == testo.size();
    };
    TitolareArchivio abbandonato = TitolareArchivio::Corrente();
    abbandonato.postazione = QStringLiteral("UFFICIO9");
    ASSERT_TRUE(scrivi(file, abbandonato.testo()));
    ASSERT_TRUE(scrivi(file + ".subentro", TitolareArchivio::Corrente().testo()));
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_TRUE(SubentraBlocco(file, LeggiBlocco(file)));
    EXPECT_LT(tempo.elapsed(), 10000);
    EXPECT_EQ(QDir(cartella).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

// A folder at the turn's name is never removed: take-overs give up at once
// (the lock judged stays), a release removes its own lock all the same.
TEST(FileBloccoTurno, UnaCartellaAlPostoDelTurnoNonFaAttendere)
{
    fvtest::TempHome home;
    const QString cartella = home.file("c/");
    QDir().mkpath(cartella + FileBloccoArchivio + ".subentro");
    const QString file = cartella + FileBloccoArchivio;
    const QByteArray mio = TitolareArchivio::Corrente().testo();
    int errore = 0;
    ASSERT_EQ(CreaBlocco(file, mio, errore), Creazione::Creato);
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_FALSE(SubentraBlocco(file, LeggiBlocco(file)));
    EXPECT_TRUE(QFile::exists(file));
    RilasciaBlocco(file, mio);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_LT(tempo.elapsed(), 1000);
}
