/*
 * Checks ClassePercorso, which splits a path into its parts and answers questions about the file
 * it names. The splitting test needs no disk; the others use the fixture's temporary folder,
 * filled with files of known size, dates and permissions. One object is often used for several
 * paths in a row, because it remembers the last path and the last reading of the disk, and nothing
 * from an earlier path may show in a later answer.
 */
#include "classlib/ClassePercorso.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The time defaults to midnight, which is how a date without a time is compared below.
QDateTime utc(int a, int m, int g, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(a, m, g), QTime(h, min, s), Qt::UTC);
}

// A folder with a few files of known size, dates and permissions.
class PercorsoSuDisco : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Resolves symbolic links in the temporary path, so that the paths built from t are
        // already in their final form when PercorsoDos is compared with one.
        t = QDir(dir_.path()).canonicalPath();
        // 5700 bytes, a size no other file here has, so it also tells which file a wildcard has
        // found.
        scrivi("Archivio.mdb", 1900 * 3);
        scrivi("Bilancio.mdb", 10);
        scrivi(".nascosto", 1);
        scrivi("sola.txt", 2);
        // With 0444 nobody has write permission, which is what counts as read-only.
        ASSERT_EQ(::chmod(QFile::encodeName(t + "/sola.txt").constData(), 0444), 0);
        ASSERT_TRUE(QDir(t).mkdir("cartella"));
        // A named pipe is neither a file nor a folder; it stands for the entries reported as
        // Sistema.
        ASSERT_EQ(::mkfifo(QFile::encodeName(t + "/tubo").constData(), 0600), 0);

        // Last write 31/12/2015 23:59:58.7, last access 2/1/2016 10:20:30 (UTC).
        const struct timespec tempi[2] = {{1451730030, 0}, {1451606398, 700000000}};
        // utimensat takes the access time first and the write time second. It comes after the file
        // has been given its size, since writing would change the time again.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(t + "/Archivio.mdb").constData(), tempi, 0), 0);
    }

    void scrivi(const QString &nome, qint64 dimensione)
    {
        QFile f(t + "/" + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(dimensione));
    }

    QTemporaryDir dir_;
    QString t;
};

} // namespace

TEST(ClassePercorso, ParteIlPercorso)
{
    // The parts come back in capitals, while Percorso() returns the path as given. The extension
    // begins after the last dot, so "a.b.c" gives "A.B" and "C", and ".profilo" is an extension
    // with an empty name. Drive() is empty even for "C:\\Dati\\X.mdb", which has no "/" and so
    // counts as one file name.
    struct Caso {
        const char *percorso, *directory, *file, *nomeFile, *estensione;
    } casi[] = {
        {"/dati/anno/Archivio.mdb", "/DATI/ANNO/", "ARCHIVIO.MDB", "ARCHIVIO", "MDB"},
        {"//srv/dati/a.b.c", "//SRV/DATI/", "A.B.C", "A.B", "C"},
        {"nome", "", "NOME", "NOME", ""},                  // after a path with folder and extension
        {"cartella/", "CARTELLA/", "", "", ""},
        {"/dati/.profilo", "/DATI/", ".PROFILO", "", "PROFILO"},
        {"relativo/perch\xC3\xA9.txt", "RELATIVO/", "PERCH\xC3\x89.TXT", "PERCH\xC3\x89", "TXT"},
        {"C:\\Dati\\X.mdb", "", "C:\\DATI\\X.MDB", "C:\\DATI\\X", "MDB"},  // "\" is no separator here
    };
    ClassePercorso p;   // one object for all: nothing may stay from the path before
    for (const auto &c : casi) {
        const QString percorso = QString::fromUtf8(c.percorso);
        p.Percorso(percorso);
        EXPECT_EQ(p.Percorso(), percorso);
        EXPECT_EQ(p.Directory(), QString::fromUtf8(c.directory)) << c.percorso;
        EXPECT_EQ(p.file(), QString::fromUtf8(c.file)) << c.percorso;
        EXPECT_EQ(p.NomeFile(), QString::fromUtf8(c.nomeFile)) << c.percorso;
        EXPECT_EQ(p.Estensione(), QString::fromUtf8(c.estensione)) << c.percorso;
        EXPECT_EQ(p.Drive(), QString()) << c.percorso;
    }
    // A getter given a path parses it first.
    EXPECT_EQ(p.Estensione("/a/b.zip"), "ZIP");
    // The path handed to the getter above has become the current one, so this call without an
    // argument answers for it.
    EXPECT_EQ(p.Directory(), "/A/");
}

TEST_F(PercorsoSuDisco, DatiDelFile)
{
    ClassePercorso p;
    ASSERT_TRUE(p.Esiste(t + "/Archivio.mdb"));
    EXPECT_EQ(p.Dimensione(), 5700);
    // The write time loses its fraction and is not rounded up: 58.7 seconds give 58, not 59.
    EXPECT_EQ(p.UltimaModifica(), utc(2015, 12, 31, 23, 59, 58));
    // Of the last access only the day is kept, so 10:20:30 becomes midnight.
    EXPECT_EQ(p.UltimoAccesso(), utc(2016, 1, 2));
    EXPECT_TRUE(p.Creazione().isValid());
    // 1601-01-01, where Windows file times begin, is the date given for an entry that was not
    // found, so a real file must show another one.
    EXPECT_NE(p.Creazione(), utc(1601, 1, 1));
    EXPECT_TRUE(p.Normale());
    EXPECT_FALSE(p.Nascosto() || p.Sistema() || p.SolaLettura() || p.Archivio() || p.Temporaneo()
                 || p.Compresso());
    EXPECT_EQ(p.PercorsoDos(), t + "/Archivio.mdb");

    // Names are told apart by letter case, as the system does.
    EXPECT_FALSE(p.Esiste(t + "/archivio.mdb"));

    // Normale is true only when nothing else is: being hidden, a pipe, read-only or a folder each
    // turns it off.
    struct Caso {
        const char *nome;
        bool nascosto, sistema, solaLettura, normale;
        qint64 dimensione;
    } casi[] = {
        {"/.nascosto", true, false, false, false, 1},
        {"/sola.txt", false, false, true, false, 2},
        {"/tubo", false, true, false, false, 0},
        {"/cartella", false, false, false, false, 0},   // a folder counts no bytes
    };
    for (const auto &c : casi) {
        ASSERT_TRUE(p.Esiste(t + c.nome)) << c.nome;
        EXPECT_EQ(p.Nascosto(), c.nascosto) << c.nome;
        EXPECT_EQ(p.Sistema(), c.sistema) << c.nome;
        EXPECT_EQ(p.SolaLettura(), c.solaLettura) << c.nome;
        EXPECT_EQ(p.Normale(), c.normale) << c.nome;
        EXPECT_EQ(p.Dimensione(), c.dimensione) << c.nome;
    }
}

TEST_F(PercorsoSuDisco, VoceCercataComeLaCercaIlSistema)
{
    struct Caso {
        QString percorso;
        bool esiste;
        qint64 dimensione;
    } casi[] = {
        {t + "/cartella", true, 0},
        {t + "/cartella/", false, 0},       // a trailing "/" names no entry
        {"/", false, 0},
        {t + "/*.mdb", true, 5700},         // first match in name order
        {t + "/B?lancio.*", true, 10},
        {t + "/*.xyz", false, 0},
        {t + "/cart*/x", false, 0},         // wildcards only in the last part
        {t + "/manca.mdb", false, 0},
    };
    ClassePercorso p;
    // Starts from a path that exists, so that old values would be there to leak into the cases
    // that find nothing.
    p.Percorso(t + "/Archivio.mdb");
    for (const auto &c : casi) {
        EXPECT_EQ(p.Esiste(c.percorso), c.esiste) << qPrintable(c.percorso);
        EXPECT_EQ(p.Dimensione(), c.dimensione) << qPrintable(c.percorso);
        if (!c.esiste) {
            // The values of an empty entry, nothing left from the file before.
            EXPECT_EQ(p.UltimaModifica(), utc(1601, 1, 1));
            EXPECT_EQ(p.Creazione(), utc(1601, 1, 1));
            EXPECT_EQ(p.UltimoAccesso(), utc(1601, 1, 1));
            EXPECT_FALSE(p.Normale() || p.Nascosto() || p.SolaLettura());
        }
    }
    EXPECT_EQ(p.PercorsoDos(t + "/manca.mdb"), QString());
}

TEST_F(PercorsoSuDisco, DimensioneOltreQuattroGigabyte)
{
    // 4294967301 bytes. A size held in 32 bits would wrap round and give 5.
    const qint64 grande = (qint64(1) << 32) + 5;   // sparse: takes no room on disk
    scrivi("grande.bin", grande);
    ClassePercorso p;
    EXPECT_EQ(p.Dimensione(t + "/grande.bin"), grande);
}

TEST_F(PercorsoSuDisco, RispondeDallUltimaLetturaFinoAdAggiorna)
{
    ClassePercorso p;
    ASSERT_TRUE(p.Esiste(t + "/Bilancio.mdb"));
    ASSERT_TRUE(QFile::remove(t + "/Bilancio.mdb"));
    // The file is already gone, but without a new path the object answers from what it read
    // before. Only Aggiorna() looks at the disk again.
    EXPECT_TRUE(p.Esiste());
    EXPECT_EQ(p.Dimensione(), 10);
    p.Aggiorna();
    EXPECT_FALSE(p.Esiste());
    EXPECT_EQ(p.Dimensione(), 0);
}

TEST_F(PercorsoSuDisco, CreaDirectory)
{
    ClassePercorso p;
    // None of the three folders exists yet, so the missing levels above the last one are made too.
    EXPECT_TRUE(p.CreaDirectory(t + "/a/b/c"));
    EXPECT_TRUE(QFileInfo(t + "/a/b/c").isDir());
    EXPECT_TRUE(p.CreaDirectory(t + "/a/b/c/"));      // already there
    EXPECT_TRUE(p.CreaDirectory(t + "/a/d"));         // one level missing
    EXPECT_TRUE(QFileInfo(t + "/a/d").isDir());

    // A file where a folder should be: the folder cannot be made, and the
    // answer says so.
    EXPECT_FALSE(p.CreaDirectory(t + "/Archivio.mdb/sotto"));
    // The name exists, but as a file, so it does not count as a folder that is already there.
    EXPECT_FALSE(p.CreaDirectory(t + "/Archivio.mdb"));
    EXPECT_FALSE(QFileInfo::exists(t + "/Archivio.mdb/sotto"));
}
