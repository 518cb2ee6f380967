// Reading the listings of FTP servers.
#include "platform/ftp/ElencoFtp.h"
#include <QTimeZone>
#include <random>
#include <gtest/gtest.h>

using namespace fv;

namespace {

TEST(ElencoMlsd, KeepsFilesWithSizeAndUtcDate)
{
    const QByteArray dati =
        "modify=20160301123456;perm=radfwMT;size=1234;type=file;unique=fe00g; Dicor2016-1.FVB\r\n"
        "modify=20160301123456.123;size=7;type=FILE; nome con spazi.txt\r\n"
        "modify=20160301000000;perm=el;type=dir;unique=1; cartella\r\n"
        "type=cdir; .\r\n"
        "type=pdir; ..\r\n"
        "garbage-without-space\r\n"
        "size=3;type=file; a/b\r\n";
    const auto voci = LeggiElencoMlsd(dati);
    ASSERT_EQ(voci.size(), 2u);
    EXPECT_EQ(voci[0].Name, QStringLiteral("Dicor2016-1.FVB"));
    EXPECT_EQ(voci[0].Size, 1234);
    EXPECT_EQ(voci[0].Date.toUTC(), QDateTime(QDate(2016, 3, 1), QTime(12, 34, 56), QTimeZone::utc()));
    EXPECT_EQ(voci[1].Name, QStringLiteral("nome con spazi.txt"));
    EXPECT_EQ(voci[1].Size, 7);
}

TEST(ElencoList, UnixAndDosLines)
{
    const QDateTime adesso(QDate(2016, 3, 10), QTime(12, 0));
    struct Caso {
        const char *riga;
        const char *nome; // nullptr: left out
        qint64 dimensione;
        QDateTime data;
    };
    const Caso casi[] = {
        {"-rw-r--r--   1 ftp      ftp          1234 Mar  1 12:34 Dicor2016-1.FVB", "Dicor2016-1.FVB", 1234,
         QDateTime(QDate(2016, 3, 1), QTime(12, 34))},
        // A date ahead of today without year belongs to the year before.
        {"-rw-r--r--   1 ftp      ftp            10 Dec 24 08:00 natale.txt", "natale.txt", 10,
         QDateTime(QDate(2015, 12, 24), QTime(8, 0))},
        {"-rw-r--r--   1 ftp      ftp             5 Jun  3  2014 vecchio file.txt", "vecchio file.txt", 5,
         QDateTime(QDate(2014, 6, 3), QTime(0, 0))},
        {"-rw-r--r--   1 ftp             77 Jan 15 09:05 senza gruppo", "senza gruppo", 77,
         QDateTime(QDate(2016, 1, 15), QTime(9, 5))},
        {"drwxr-xr-x   2 ftp      ftp          4096 Mar  1 12:34 cartella", nullptr, 0, {}},
        {"lrwxrwxrwx   1 ftp      ftp            11 Mar  1 12:34 link -> altro", nullptr, 0, {}},
        {"03-01-16  01:05PM                 4321 DOS.FVB", "DOS.FVB", 4321, QDateTime(QDate(2016, 3, 1), QTime(13, 5))},
        {"12-31-15  12:00AM                    1 mezzanotte", "mezzanotte", 1,
         QDateTime(QDate(2015, 12, 31), QTime(0, 0))},
        {"03-01-16  01:05PM       <DIR>          Cartella", nullptr, 0, {}},
        {"total 12", nullptr, 0, {}},
    };
    for (const Caso &c : casi) {
        const auto voci = LeggiElencoList(QByteArray(c.riga) + "\r\n", adesso);
        if (!c.nome) {
            EXPECT_TRUE(voci.empty()) << c.riga;
            continue;
        }
        ASSERT_EQ(voci.size(), 1u) << c.riga;
        EXPECT_EQ(voci[0].Name, QString::fromUtf8(c.nome)) << c.riga;
        EXPECT_EQ(voci[0].Size, c.dimensione) << c.riga;
        EXPECT_EQ(voci[0].Date, c.data) << c.riga;
    }
}


// Whatever a server sends as a listing, both readers end, keep only plain
// file names with sizes that are not negative, and never take more entries
// than lines.
TEST(ElencoFuzz, ListingsOfAnyBytesAreReadSafely)
{
    const QByteArray semi[] = {
        "modify=20160301123456;perm=radfwMT;size=1234;type=file;unique=fe00g; Dicor2016-1.FVB\r\n"
        "modify=20160301000000;perm=el;type=dir;unique=1; cartella\r\n"
        "size=-3;type=file; negativo.FVB\r\n",
        "-rw-r--r--   1 ftp      ftp          1234 Mar  1 12:34 Dicor2016-1.FVB\r\n"
        "drwxr-xr-x   2 ftp      ftp          4096 Feb 29  2016 cartella\r\n"
        "03-01-16  12:34PM                 1234 Dicor2016-2.FVB\r\n"
        "03-01-16  12:34PM       <DIR>          sotto\r\n",
    };
    const char alfabeto[] = "-=;: ./\r\n0123456789abcdefmodifysizetypeFILEdirAMPM<DIR>\xE8\xFF\x00";
    std::mt19937 caso(20160315);
    const QDateTime adesso(QDate(2016, 3, 10), QTime(12, 0));
    for (int i = 0; i < 3000; ++i) {
        QByteArray dati = semi[i % 2];
        const int modifiche = 1 + static_cast<int>(caso() % 12);
        for (int m = 0; m < modifiche; ++m) {
            const int dove = static_cast<int>(caso() % static_cast<unsigned>(dati.size() + 1));
            const char c = alfabeto[caso() % (sizeof alfabeto - 1)];
            switch (caso() % 4) {
            case 0: dati.insert(dove, c); break;
            case 1: if (dove < dati.size()) dati[dove] = c; break;
            case 2: dati.remove(dove, static_cast<int>(caso() % 8)); break;
            default: dati.insert(dove, QByteArray(static_cast<int>(caso() % 40), c)); break;
            }
        }
        const qsizetype righe = dati.count('\n') + 1;
        for (const auto &voci : {LeggiElencoMlsd(dati), LeggiElencoList(dati, adesso)}) {
            EXPECT_LE(static_cast<qsizetype>(voci.size()), righe) << i;
            for (const FtpFile &f : voci) {
                EXPECT_FALSE(f.Name.isEmpty()) << i;
                EXPECT_FALSE(f.Name.contains(u'/')) << i;
                EXPECT_FALSE(f.Name.contains(u'\n') || f.Name.contains(u'\r')) << i;
                EXPECT_GE(f.Size, 0) << i << " " << f.Name.toStdString();
            }
        }
    }
}

} // namespace
