#include "classlib/cUnzip.h"
#include "classlib/cZip.h"
#include "ZipFixture.h"
#include "platform/FvError.h"
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zipfixture;

namespace {

class ZipTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString base() const { return tmp.filePath("base"); }
    QString zip() const { return tmp.filePath("out.zip"); }

    void SetUp() override
    {
        scriviFile(base() + "/docs/a.txt", "alfa");
        scriviFile(base() + "/docs/b.txt", "beta");
        scriviFile(base() + "/docs/sub/c.txt", "gamma");
        scriviFile(base() + "/docs/.nascosto.txt", "h");
        scriviFile(base() + "/top.txt", "cima");
        scriviFile(base() + "/img/logo.bmp", QByteArray("BM\0\0", 4));
        scriviFile(tmp.filePath("fuori.txt"), "fuori");
    }

    void prepara(cZip &z, const QStringList &specifiche) const
    {
        z.setZipFile(zip());
        z.setBasePath(base());
        for (const QString &s : specifiche)
            z.AddFileSpec(s);
    }

    static QStringList ordinati(QStringList l)
    {
        l.sort();
        return l;
    }
};

// ---------------------------------------------------------------------------
// What is stored and under which name

TEST_F(ZipTest, StoredNamesFollowTheFolderOptions)
{
    struct Caso {
        const char *nome;
        QStringList specifiche;
        bool cartelle, percorsi, ricorsione, nascosti;
        QStringList attesi;
    };
    const std::vector<Caso> casi = {
        {"defaults keep only file names", {"docs/a.txt"}, false, false, false, false, {"a.txt"}},
        {"folder names", {"docs/a.txt"}, false, true, false, false, {"docs/a.txt"}},
        {"folder entries", {"docs/a.txt"}, true, true, false, false, {"docs/", "docs/a.txt"}},
        {"pattern in one folder", {"docs/*.txt"}, false, true, false, false, {"docs/a.txt", "docs/b.txt"}},
        {"folder walked", {"docs"}, false, true, true, false, {"docs/a.txt", "docs/b.txt", "docs/sub/c.txt"}},
        {"folder walked with hidden files", {"docs"}, false, true, true, true,
         {"docs/.nascosto.txt", "docs/a.txt", "docs/b.txt", "docs/sub/c.txt"}},
        {"folder walked with folder entries", {"docs"}, true, true, true, false,
         {"docs/", "docs/a.txt", "docs/b.txt", "docs/sub/", "docs/sub/c.txt"}},
        {"pattern in every sub-folder", {"*.txt"}, false, true, true, false,
         {"docs/a.txt", "docs/b.txt", "docs/sub/c.txt", "top.txt"}},
        {"absolute name below the base", {QString()}, false, true, false, false, {"docs/sub/c.txt"}},
        {"name above the base loses its climb", {"../fuori.txt"}, false, true, false, false, {"fuori.txt"}},
    };
    for (Caso c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.specifiche == QStringList{QString()})
            c.specifiche = {base() + "/docs/sub/c.txt"};
        QFile::remove(zip());
        cZip z;
        prepara(z, c.specifiche);
        z.setStoreDirectories(c.cartelle);
        z.setStoreFolderNames(c.percorsi);
        z.setRecurseSubDirs(c.ricorsione);
        z.setIncludeSystemAndHiddenFiles(c.nascosti);
        z.Zip();
        EXPECT_TRUE(z.Success());
        EXPECT_EQ(ordinati(nomiInArchivio(zip())), c.attesi);
    }
    EXPECT_EQ(leggiVoce(zip(), "fuori.txt"), "fuori");
}

TEST_F(ZipTest, BaseFolderLeavesTheCurrentFolderAlone)
{
    const QString corrente = QDir::currentPath();
    cZip z;
    z.setBasePath(base());
    z.setZipFile("relativo.zip");
    z.AddFileSpec("top.txt");
    z.Zip();
    EXPECT_TRUE(z.Success());
    EXPECT_EQ(QDir::currentPath(), corrente);
    EXPECT_EQ(nomiInArchivio(base() + "/relativo.zip"), QStringList{"top.txt"});
}

TEST_F(ZipTest, ArchiveIsNeverAddedToItself)
{
    cZip z;
    z.setBasePath(base());
    z.setZipFile("tutto.zip");
    z.AddFileSpec("*");
    z.Zip();
    z.Zip(); // the archive now exists and matches the pattern
    EXPECT_TRUE(z.Success());
    EXPECT_FALSE(nomiInArchivio(base() + "/tutto.zip").contains("tutto.zip"));
    EXPECT_TRUE(nomiInArchivio(base() + "/tutto.zip").contains("top.txt"));
}

TEST_F(ZipTest, SameNameFromTwoFilesFailsAndWritesNothing)
{
    scriviFile(base() + "/img/a.txt", "altra");
    cZip z;
    prepara(z, {"docs/a.txt", "img/a.txt"});
    z.Zip();
    EXPECT_FALSE(z.Success());
    EXPECT_FALSE(QFileInfo::exists(zip()));
}

// ---------------------------------------------------------------------------
// Options and file patterns

TEST_F(ZipTest, NewObjectOptionsAndSwitchesThatStandAlone)
{
    cZip z;
    EXPECT_FALSE(z.StoreDirectories());
    EXPECT_FALSE(z.StoreFolderNames());
    EXPECT_FALSE(z.RecurseSubDirs());
    EXPECT_EQ(z.MessageLevel(), ezpNoMessages);
    z.setMessageLevel(ezpPartialMessages);
    z.setMessageLevel(static_cast<EZPMsgLevel>(5));
    EXPECT_EQ(z.MessageLevel(), ezpPartialMessages);
    z.setFreshenFiles(true);
    EXPECT_FALSE(z.UpdateOnlyIfNewer());
    z.setStoreDirectories(true);
    EXPECT_TRUE(z.StoreDirectories());
    EXPECT_FALSE(z.StoreFolderNames());
}

TEST_F(ZipTest, FilePatternList)
{
    cZip z;
    EXPECT_EQ(z.AddFileSpec("uno"), 0);
    z.AddFileSpec("due");
    EXPECT_EQ(z.FileSpecCount(), 2);
    EXPECT_EQ(z.FileSpec(1), "uno");
    EXPECT_EQ(z.FileSpec(2), "due");
    for (const int indice : {0, 3}) {
        try {
            z.FileSpec(indice);
            ADD_FAILURE() << indice;
        } catch (const fv::FvError &e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    z.ClearFileSpecs();
    EXPECT_EQ(z.FileSpecCount(), 0);
}

TEST_F(ZipTest, UpdateAndFreshenCompareDates)
{
    const time_t dataVoce = locale(2015, 3, 7, 14, 0);
    struct Caso {
        const char *nome;
        bool aggiorna, rinfresca, fileRecente;
        QByteArray atteso;
        QStringList nomi;
    };
    const std::vector<Caso> casi = {
        {"plain add replaces and adds", false, false, false, "nuovo", {"a.txt", "b.txt"}},
        {"update with a newer file", true, false, true, "nuovo", {"a.txt", "b.txt"}},
        {"update with an older file", true, false, false, "vecchio", {"a.txt", "b.txt"}},
        {"freshen with a newer file", false, true, true, "nuovo", {"a.txt"}},
        {"freshen with an older file", false, true, false, "vecchio", {"a.txt"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        creaZip(zip(), {file("a.txt", "vecchio", dataVoce)});
        scriviFile(base() + "/a.txt", "nuovo", dataVoce + (c.fileRecente ? 86400 : -86400));
        scriviFile(base() + "/b.txt", "bi");
        cZip z;
        prepara(z, {"a.txt", "b.txt"});
        z.setUpdateOnlyIfNewer(c.aggiorna);
        z.setFreshenFiles(c.rinfresca);
        z.Zip();
        EXPECT_TRUE(z.Success());
        EXPECT_EQ(leggiVoce(zip(), "a.txt"), c.atteso);
        EXPECT_EQ(ordinati(nomiInArchivio(zip())), c.nomi);
    }
}

TEST_F(ZipTest, UpdatingTwiceLeavesAnUnchangedArchiveAlone)
{
    scriviFile(base() + "/dispari.txt", "x", locale(2015, 3, 7, 14, 0, 13)); // odd seconds
    cZip z;
    prepara(z, {"dispari.txt"});
    z.Zip();
    const time_t segno = locale(2001, 1, 1, 0, 0);
    struct utimbuf t{segno, segno};
    ASSERT_EQ(utime(QFile::encodeName(zip()).constData(), &t), 0);
    z.setUpdateOnlyIfNewer(true);
    z.Zip();
    EXPECT_TRUE(z.Success());
    EXPECT_EQ(QFileInfo(zip()).lastModified().toSecsSinceEpoch(), segno); // not rewritten
}

TEST_F(ZipTest, LineEndConversionOfTextFiles)
{
    scriviFile(base() + "/testo.txt", "a\nb\r\nc");
    scriviFile(base() + "/dati.bin", QByteArray("x\0\ny", 4));
    struct Caso {
        bool inLf, inCrLf;
        QByteArray atteso;
    };
    for (const Caso &c : {Caso{false, true, "a\r\nb\r\nc"}, Caso{true, false, "a\nb\nc"}}) {
        QFile::remove(zip());
        cZip z;
        prepara(z, {"testo.txt", "dati.bin"});
        z.setConvertCRLFToLF(c.inLf);
        z.setConvertLFToCRLF(c.inCrLf);
        z.Zip();
        EXPECT_TRUE(z.Success());
        EXPECT_EQ(leggiVoce(zip(), "testo.txt"), c.atteso);
        EXPECT_EQ(leggiVoce(zip(), "dati.bin"), QByteArray("x\0\ny", 4));
    }
}

// ---------------------------------------------------------------------------
// Password and comment

TEST_F(ZipTest, EncryptedArchiveAsksThePasswordTwiceAndOpensWithIt)
{
    cZip z;
    prepara(z, {"top.txt", "docs/a.txt"});
    z.setEncrypt(true);
    QList<bool> conferme;
    z.onPasswordRequest = [&](QString &p, int32_t massimo, bool conferma, bool &) {
        EXPECT_EQ(massimo, 256);
        conferme << conferma;
        p = " Segreta ";
    };
    z.Zip();
    ASSERT_TRUE(z.Success());
    EXPECT_EQ(conferme, (QList<bool>{false, true}));
    EXPECT_EQ(leggiVoce(zip(), "top.txt"), QByteArray()); // unreadable without it
    EXPECT_EQ(leggiVoce(zip(), "top.txt", "Segreta"), "cima");

    cUnzip u;
    u.setZipFile(zip());
    u.setUnzipFolder(tmp.filePath("estratti"));
    u.onPasswordRequest = [](QString &p, bool &) { p = "Segreta"; };
    u.Directory();
    EXPECT_TRUE(u.FileEncrypted(1));
    EXPECT_TRUE(u.Unzip());
    EXPECT_EQ(leggiFile(tmp.filePath("estratti/a.txt")), "alfa");
}

TEST_F(ZipTest, PasswordNotGivenOrNotConfirmedWritesNothing)
{
    struct Caso {
        const char *nome;
        QStringList risposte;
        int domande;
    };
    const std::vector<Caso> casi = {
        {"blanks only", {"   "}, 1},
        {"confirmation differs", {"uno", "due"}, 2},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        cZip z;
        prepara(z, {"top.txt"});
        z.setEncrypt(true);
        z.setAddComment(true);
        int domande = 0, commenti = 0;
        z.onPasswordRequest = [&](QString &p, int32_t, bool, bool &) { p = c.risposte.value(domande++); };
        z.onCommentRequest = [&](QString &, bool &) { ++commenti; };
        z.Zip();
        EXPECT_FALSE(z.Success());
        EXPECT_EQ(domande, c.domande);
        EXPECT_EQ(commenti, 0);
        EXPECT_FALSE(QFileInfo::exists(zip()));
    }
}

TEST_F(ZipTest, ArchiveComment)
{
    cZip z;
    prepara(z, {"top.txt"});
    z.setAddComment(true);
    z.onCommentRequest = [](QString &c, bool &) { c = "  Dichiarazioni 2016  "; };
    z.Zip();
    ASSERT_TRUE(z.Success());
    int err = 0;
    zip_t *a = zip_open(QFile::encodeName(zip()).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(zip_get_archive_comment(a, nullptr, 0), "Dichiarazioni 2016");
    zip_discard(a);
}

// ---------------------------------------------------------------------------
// Delete, failures and events

TEST_F(ZipTest, DeleteRemovesTheNamedEntriesAndReportsNothingFound)
{
    creaZip(zip(), {file("a.txt", "a"), file("b.txt", "b"), file("docs/c.txt", "c"), file("docs/d.txt", "d")});
    cZip z;
    prepara(z, {"docs/*", "a.txt"});
    z.Delete();
    EXPECT_TRUE(z.Success());
    EXPECT_EQ(nomiInArchivio(zip()), QStringList{"b.txt"});

    z.ClearFileSpecs();
    z.AddFileSpec("nessuno.txt");
    z.Delete();
    EXPECT_FALSE(z.Success());
    EXPECT_EQ(nomiInArchivio(zip()), QStringList{"b.txt"});

    // Afterwards the object adds again.
    z.ClearFileSpecs();
    z.AddFileSpec("top.txt");
    z.Zip();
    EXPECT_TRUE(z.Success());
    EXPECT_EQ(ordinati(nomiInArchivio(zip())), (QStringList{"b.txt", "top.txt"}));
}

TEST_F(ZipTest, FailuresReadAsFailures)
{
    {
        cZip z;
        prepara(z, {"top.txt"});
        z.setZipFile(tmp.filePath("manca/out.zip"));
        z.Zip();
        EXPECT_FALSE(z.Success());
    }
    {
        scriviFile(zip(), "non sono un archivio");
        cZip z;
        prepara(z, {"top.txt"});
        z.Zip();
        EXPECT_FALSE(z.Success());
        EXPECT_EQ(leggiFile(zip()), "non sono un archivio");
        QFile::remove(zip());
    }
    {
        cZip z;
        prepara(z, {});
        for (int i = 0; i < 1022; ++i)
            z.AddFileSpec("top.txt");
        z.Zip();
        EXPECT_TRUE(z.Success());
        z.AddFileSpec("top.txt");
        try {
            z.Zip();
            ADD_FAILURE() << "1023 file patterns accepted";
        } catch (const fv::FvError &e) {
            EXPECT_EQ(e.number(), 9);
        }
        EXPECT_FALSE(z.Success());
    }
}

TEST_F(ZipTest, CancelLeavesTheArchiveAsItWas)
{
    creaZip(zip(), {file("prima.txt", "p")});
    cZip z;
    prepara(z, {"docs/a.txt", "docs/b.txt"});
    QStringList visti;
    z.onCancel = [&](const QString &nome, bool &annulla) {
        visti << nome;
        annulla = nome == "b.txt";
    };
    z.Zip();
    EXPECT_FALSE(z.Success());
    EXPECT_EQ(visti, (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(nomiInArchivio(zip()), QStringList{"prima.txt"});
}

TEST_F(ZipTest, ProgressFollowsTheMessageLevel)
{
    for (const auto livello : {ezpAllMessages, ezpNoMessages, ezpPartialMessages}) {
        SCOPED_TRACE(livello);
        QFile::remove(zip());
        cZip z;
        prepara(z, {"top.txt", "manca.txt"});
        z.setMessageLevel(livello);
        QStringList messaggi;
        z.onProgress = [&](int32_t n, const QString &m) {
            EXPECT_EQ(n, 1);
            messaggi << m;
        };
        z.Zip();
        EXPECT_TRUE(z.Success());
        EXPECT_EQ(messaggi.filter("top.txt").size(), livello == ezpPartialMessages ? 0 : 1);
        EXPECT_EQ(messaggi.filter("manca.txt").size(), 1); // warnings always
    }
}

} // namespace
