/*
 * Checks cUnzip end to end on archives written by creaZip into a temporary folder. A test sets the
 * archive and the destination, may call Directory to fill the listing and change the selection by
 * index, then calls Unzip and compares the files on disk with what was packed. Failures show up in
 * three ways: a nonzero code from Directory, false from Unzip, or an fv::FvError for a bad index,
 * too many selected entries or an entry that leaves the destination. Overwriting, passwords,
 * cancelling and progress go through callbacks that the tests assign before the run.
 */
#include "classlib/cUnzip.h"
#include "classlib/fvZipComune.h"
#include "ZipFixture.h"
#include <QFileInfo>
#include <gtest/gtest.h>
#include <QtEndian>
#include <cmath>
#include <optional>
#include <sys/stat.h>

using namespace zipfixture;

namespace {

// Computes the CRC-32 used by zip one bit at a time, so the expected value does not come from the
// library under test. An empty string gives 0, the inverse of the starting value.
uint32_t crc32(const std::string &s)
{
    uint32_t c = 0xFFFFFFFFu;
    // The unsigned type matters: a byte of 0x80 or more taken as a signed char would be
    // sign-extended and disturb the upper 24 bits of c.
    for (unsigned char b : s) {
        c ^= b;
        // The subtraction turns the low bit into a mask: 1 becomes 0xFFFFFFFF and applies the
        // polynomial, 0 stays 0 and leaves a plain shift.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Base of all the tests here. GoogleTest builds a new fixture for each test, so each starts with
// an empty temporary folder, which QTemporaryDir removes at the end.
class UnzipTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString zip() const { return tmp.filePath("archivio.zip"); }
    // Not created beforehand: extraction makes it.
    QString dest() const { return tmp.filePath("dest"); }

    // Sets only the two paths. Every other option stays at the default of cUnzip, so a test shows
    // exactly the options it depends on. Loops call it again for each new object.
    void prepara(cUnzip &u) const
    {
        u.setZipFile(zip());
        u.setUnzipFolder(dest());
    }
};

// ---------------------------------------------------------------------------
// Listing

TEST_F(UnzipTest, ListingDescribesEveryFileEntryInArchiveOrder)
{
    // A long run of one letter deflates to far less than 3000 bytes, which makes the compressed
    // size easy to tell from the original one below.
    const std::string testo(3000, 'a');
    Voce memorizzato = file("logo.bmp", std::string(100, '\x07'));
    memorizzato.metodo = ZIP_CM_STORE;
    Voce segreto = file("segreto.txt", "riservato");
    segreto.password = "Parola1";
    // Five entries go in, but the folder takes no index: readme.txt is 1, logo.bmp 2, c.txt 3 and
    // segreto.txt 4.
    creaZip(zip(), {cartella("docs"), file("docs/readme.txt", testo, locale(2015, 3, 7, 14, 5, 37)), memorizzato,
                    file("a/b/c.txt", "x"), segreto});

    cUnzip u;
    u.setZipFile(zip());
    EXPECT_EQ(u.Directory(), 0);
    ASSERT_EQ(u.FileCount(), 4); // the folder entry is not listed

    // docs/readme.txt
    EXPECT_EQ(u.FileName(1), "readme.txt");
    EXPECT_EQ(u.FileDirectory(1), "docs");
    // The entry was packed at 14:05:37, but the listing gives the time to the minute, with the
    // seconds at zero.
    EXPECT_EQ(u.FileDate(1), QDateTime(QDate(2015, 3, 7), QTime(14, 5, 0)));
    EXPECT_EQ(u.FileCompressionMethod(1), "Defl:N");
    // The cast compares the 32 bits as they are, so a checksum with its top bit set does not fail
    // because of its sign.
    EXPECT_EQ(static_cast<uint32_t>(u.FileCRC(1)), crc32(testo));
    EXPECT_FALSE(u.FileEncrypted(1));
    const int32_t compresso = u.FileSize(1);
    EXPECT_GT(compresso, 0);
    EXPECT_LT(compresso, 3000); // the compressed size, not the original one
    const int32_t rapporto = u.FileCompressionRatio(1);
    // The ratio is the percentage saved, rounded to the nearest integer. With 30 compressed bytes
    // it would be (3000 - 30) * 100 / 3000 = 99.
    EXPECT_EQ(rapporto, std::lround((3000.0 - compresso) * 100.0 / 3000.0));
    // FilePackedSize is the compressed size times the ratio, cut by integer division: 30 bytes at
    // 99 percent would give 29. It is neither the compressed nor the original size.
    EXPECT_EQ(u.FilePackedSize(1), compresso * rapporto / 100);

    // logo.bmp, stored
    EXPECT_EQ(u.FileName(2), "logo.bmp");
    EXPECT_EQ(u.FileDirectory(2), "");
    EXPECT_EQ(u.FileCompressionMethod(2), "Stored");
    EXPECT_EQ(u.FileSize(2), 100);
    EXPECT_EQ(u.FileCompressionRatio(2), 0);

    // a/b/c.txt: folder with "\" separators
    EXPECT_EQ(u.FileName(3), "c.txt");
    EXPECT_EQ(u.FileDirectory(3), "a\\b");

    EXPECT_TRUE(u.FileEncrypted(4));
    // A fresh listing has every entry selected, the encrypted one included.
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(u.FileSelected(i)) << i;
}

TEST_F(UnzipTest, ListingStartsAfreshAndAssigningTheArchiveEmptiesIt)
{
    creaZip(zip(), {file("a.txt", "a"), file("b.txt", "b")});
    cUnzip u;
    u.setZipFile(zip());
    u.Directory();
    u.setFileSelected(1, false);
    // The second listing has to replace the first: appending would give 4 entries, and keeping the
    // old flags would leave entry 1 deselected.
    u.Directory();
    EXPECT_EQ(u.FileCount(), 2);
    EXPECT_TRUE(u.FileSelected(1));
    // Assigning the very same path is enough to drop the listing; Directory has to be called again
    // before any index is valid.
    u.setZipFile(zip());
    EXPECT_EQ(u.FileCount(), 0);
}

TEST_F(UnzipTest, EntryIndexOutsideTheListingRaisesError9)
{
    creaZip(zip(), {file("a.txt", "a")});
    // This object has no archive and no listing, so even index 1 is out of range for it.
    cUnzip vuoto;
    cUnzip u;
    u.setZipFile(zip());
    u.Directory();
    const std::vector<std::pair<const char *, std::function<void()>>> casi = {
        {"before any listing", [&] { vuoto.FileName(1); }},
        {"index 0", [&] { u.FileName(0); }},
        {"past the end", [&] { u.FileSize(2); }},
        {"set past the end", [&] { u.setFileSelected(2, false); }},
    };
    // Indexes start at 1, so with one entry both 0 and 2 are outside, for reading as well as for
    // setting. ADD_FAILURE does not stop the test, so the remaining cases still run.
    for (const auto &[nome, azione] : casi) {
        try {
            azione();
            ADD_FAILURE() << nome << ": no error";
        } catch (const fv::FvError &e) {
            EXPECT_EQ(e.number(), 9) << nome;
        }
    }
}

TEST_F(UnzipTest, MissingArchiveIsReportedAsFailure)
{
    cUnzip u;
    prepara(u);
    EXPECT_NE(u.Directory(), 0);
    EXPECT_EQ(u.FileCount(), 0);
    EXPECT_FALSE(u.Unzip());

    // Here no archive path is set at all, unlike the object above, whose path names a file that
    // does not exist. In both cases the destination must not be created.
    cUnzip senzaArchivio;
    senzaArchivio.setUnzipFolder(dest());
    EXPECT_FALSE(senzaArchivio.Unzip());
    EXPECT_FALSE(QFileInfo::exists(dest()));
}

// ---------------------------------------------------------------------------
// Selection and layout

TEST_F(UnzipTest, SelectionAndFolderLayout)
{
    creaZip(zip(), {file("docs/readme.txt", "leggimi"), file("docs/other.txt", "altro"),
                    file("img/logo.bmp", "BM"), file("top.txt", "cima"), cartella("empty")});
    struct Caso {
        const char *nome;
        bool elenca;
        std::vector<int> selezionati; // indexes left selected after the listing
        bool usaCartelle;
        QStringList attesi;
    };
    // In the expected lists a trailing slash marks a folder. Flat runs drop the folder part and
    // create no folder, not even the empty one; a partial selection creates just the folders its
    // files need, so empty/ is absent from the {1, 3} case. Deselecting everything works like
    // selecting everything.
    const std::vector<Caso> casi = {
        {"no listing, flat", false, {}, false, {"logo.bmp", "other.txt", "readme.txt", "top.txt"}},
        {"no listing, folders kept", false, {}, true,
         {"docs/", "docs/other.txt", "docs/readme.txt", "empty/", "img/", "img/logo.bmp", "top.txt"}},
        {"one selected, flat", true, {1}, false, {"readme.txt"}},
        {"two selected, folders kept", true, {1, 3}, true, {"docs/", "docs/readme.txt", "img/", "img/logo.bmp"}},
        {"none selected extracts every entry", true, {}, false, {"logo.bmp", "other.txt", "readme.txt", "top.txt"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // The whole content of the destination is compared, so files left by the previous case
        // would make this one fail.
        QDir(dest()).removeRecursively();
        cUnzip u;
        prepara(u);
        u.setUseFolderNames(c.usaCartelle);
        if (c.elenca) {
            ASSERT_EQ(u.Directory(), 0);
            // Both values are set for each index because the listing starts with everything
            // selected. An empty selezionati therefore deselects all the entries.
            for (int i = 1; i <= u.FileCount(); ++i)
                u.setFileSelected(i, std::find(c.selezionati.begin(), c.selezionati.end(), i) != c.selezionati.end());
        }
        EXPECT_TRUE(u.Unzip());
        EXPECT_EQ(contenuto(dest()), c.attesi);
    }
    // Reads what the last case of the table left on disk, so that case has to extract top.txt
    // flat.
    EXPECT_EQ(leggiFile(dest() + "/top.txt"), "cima");
}

TEST_F(UnzipTest, CaseInsensitiveMatchingOfTheSelection)
{
    // Two names that differ only in case need a file system that tells them apart; otherwise the
    // second would land on the first.
    creaZip(zip(), {file("Doc.txt", "maiuscola"), file("doc.txt", "minuscola"), file("altro.txt", "x")});
    for (const bool ignora : {false, true}) {
        SCOPED_TRACE(ignora);
        QDir(dest()).removeRecursively();
        cUnzip u;
        prepara(u);
        // Mind the direction: passing true makes the matching ignore case. Only entry 2, doc.txt,
        // stays selected, yet with true Doc.txt is extracted as well, because entries are matched
        // to the selection by name.
        u.setCaseSensitiveFileNames(ignora);
        u.Directory();
        u.setFileSelected(1, false);
        u.setFileSelected(3, false);
        EXPECT_TRUE(u.Unzip());
        EXPECT_EQ(contenuto(dest()), (ignora ? QStringList{"Doc.txt", "doc.txt"} : QStringList{"doc.txt"}));
    }
}

TEST_F(UnzipTest, TooManySelectedEntriesFailBeforeExtracting)
{
    std::vector<Voce> voci;
    // Names padded to four digits, f0000.txt to f1024.txt, give 1025 distinct entries, one more
    // than needed so that both sides of the limit can be reached by deselecting.
    for (int i = 0; i < 1025; ++i)
        voci.push_back(file(QString("f%1.txt").arg(i, 4, 10, QChar('0')).toStdString(), "x"));
    creaZip(zip(), voci);
    cUnzip u;
    prepara(u);
    u.Directory();
    u.setFileSelected(1, false); // 1024 selected
    try {
        u.Unzip();
        ADD_FAILURE() << "no error";
    } catch (const fv::FvError &e) {
        EXPECT_EQ(e.number(), 9);
        EXPECT_EQ(e.source(), "FVClass.VBUnzip");
    }
    EXPECT_FALSE(QFileInfo::exists(dest()));
    // The same object goes on after the error without a new listing: the earlier deselection still
    // counts, so 1025 - 2 = 1023 entries are left, the largest number accepted.
    u.setFileSelected(2, false); // 1023 selected
    EXPECT_TRUE(u.Unzip());
    EXPECT_EQ(contenuto(dest()).size(), 1023);
}

// ---------------------------------------------------------------------------
// Existing files

TEST_F(UnzipTest, ExistingFileOverwriteRules)
{
    const time_t dataVoce = locale(2015, 3, 7, 14, 0);
    creaZip(zip(), {file("a.txt", "nuovo", dataVoce)});
    struct Caso {
        const char *nome;
        bool sovrascrivi, soloPiuRecenti, chiedi;
        // Zero doubles as "no handler", so a response used in the table must have a nonzero value,
        // or its handler would not be installed.
        int risposta; // 0: no handler
        bool fileEsistentePiuRecente;
        const char *atteso;
        int domande;
    };
    // The rows fix which option wins. Only newer beats overwrite, and it also decides before the
    // prompt, so a newer file is kept without a question. A prompt with nobody to answer it keeps
    // the existing file.
    const std::vector<Caso> casi = {
        {"left alone by default", false, false, false, 0, false, "vecchio", 0},
        {"overwrite existing", true, false, false, 0, true, "nuovo", 0},
        {"only newer replaces an older file", false, true, false, 0, false, "nuovo", 0},
        {"only newer keeps a newer file", true, true, false, 0, true, "vecchio", 0},
        {"prompt: overwrite this file", false, false, true, euzOverwriteThisFile, true, "nuovo", 1},
        {"prompt: do not overwrite", false, false, true, euzDoNotOverwrite, false, "vecchio", 1},
        {"prompt without handler", false, false, true, 0, false, "vecchio", 0},
        {"prompt and only newer: newer file not asked", false, true, true, euzOverwriteThisFile, true, "vecchio", 0},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // The existing file is dated one day, 86400 seconds, after or before the entry, far beyond
        // the two-second steps of zip times. It is written again for each case because the
        // previous one may have replaced it.
        scriviFile(dest() + "/a.txt", "vecchio", dataVoce + (c.fileEsistentePiuRecente ? 86400 : -86400));
        cUnzip u;
        prepara(u);
        u.setOverwriteExisting(c.sovrascrivi);
        u.setExtractOnlyNewer(c.soloPiuRecenti);
        u.setPromptToOverwrite(c.chiedi);
        int domande = 0;
        QString chiesto;
        if (c.risposta) {
            u.onOverwritePrompt = [&](const QString &f, EUZOverWriteResponse &r) {
                ++domande;
                chiesto = f;
                r = static_cast<EUZOverWriteResponse>(c.risposta);
            };
        }
        // Keeping an existing file is a regular outcome, so the run succeeds in every row.
        EXPECT_TRUE(u.Unzip());
        EXPECT_EQ(leggiFile(dest() + "/a.txt"), c.atteso);
        EXPECT_EQ(domande, c.domande);
        // Comparing QFileInfo objects checks that both paths name the same file, whatever the
        // spelling of the path passed to the handler.
        if (domande) {
            EXPECT_EQ(QFileInfo(chiesto), QFileInfo(dest() + "/a.txt"));
        }
        // A replaced file takes the date of its entry, not the time of extraction.
        if (QByteArray(c.atteso) == "nuovo") {
            EXPECT_EQ(QFileInfo(dest() + "/a.txt").lastModified().toSecsSinceEpoch(), dataVoce);
        }
    }
}

TEST_F(UnzipTest, OverwriteAllAndNoneAnswerForTheRestOfTheRun)
{
    creaZip(zip(), {file("a.txt", "nuovo"), file("b.txt", "nuovo")});
    for (const auto risposta : {euzOverwriteAllFiles, euzOverwriteNone}) {
        SCOPED_TRACE(risposta);
        // Both files go back to the old text on each round, since the overwrite-all round leaves
        // the new one in them.
        scriviFile(dest() + "/a.txt", "vecchio");
        scriviFile(dest() + "/b.txt", "vecchio");
        cUnzip u;
        prepara(u);
        u.setPromptToOverwrite(true);
        int domande = 0;
        u.onOverwritePrompt = [&](const QString &, EUZOverWriteResponse &r) {
            ++domande;
            r = risposta;
        };
        EXPECT_TRUE(u.Unzip());
        // Two files conflict but one question is asked: the answer given for a.txt also settles
        // b.txt.
        EXPECT_EQ(domande, 1);
        const QByteArray atteso = risposta == euzOverwriteAllFiles ? "nuovo" : "vecchio";
        EXPECT_EQ(leggiFile(dest() + "/a.txt"), atteso);
        EXPECT_EQ(leggiFile(dest() + "/b.txt"), atteso);
    }
}

// ---------------------------------------------------------------------------
// Encrypted entries

class UnzipPasswordTest : public UnzipTest {
protected:
    // Runs before each test of this class. The same password protects two entries with different
    // encryption methods, and a plain entry sits between them, so the tests can see that it is
    // extracted whatever happens to the other two.
    void SetUp() override
    {
        Voce aes = file("uno.txt", "primo segreto");
        aes.password = "Parola1";
        Voce tradizionale = file("due.txt", "secondo segreto");
        tradizionale.password = "Parola1";
        tradizionale.cifratura = ZIP_EM_TRAD_PKWARE;
        creaZip(zip(), {aes, file("chiaro.txt", "pubblico"), tradizionale});
    }
};

TEST_F(UnzipPasswordTest, PasswordAskedOnceAndTrimmed)
{
    cUnzip u;
    prepara(u);
    int domande = 0;
    u.onPasswordRequest = [&](QString &p, bool &) {
        ++domande;
        // The blanks are not part of the password: unless they are trimmed, neither entry would
        // decrypt. The single question means the accepted password is kept for the second entry.
        p = "  Parola1 ";
    };
    EXPECT_TRUE(u.Unzip());
    EXPECT_EQ(domande, 1);
    EXPECT_EQ(leggiFile(dest() + "/uno.txt"), "primo segreto");
    EXPECT_EQ(leggiFile(dest() + "/due.txt"), "secondo segreto");
    EXPECT_EQ(leggiFile(dest() + "/chiaro.txt"), "pubblico");
}

TEST_F(UnzipPasswordTest, WrongPasswordIsAskedAgain)
{
    cUnzip u;
    prepara(u);
    QStringList risposte{"sbagliata", "Parola1"};
    int domande = 0;
    // The answers are given in order. QStringList::value returns an empty string past the end, so
    // an unexpected third question fails the count instead of reading out of bounds.
    u.onPasswordRequest = [&](QString &p, bool &) { p = risposte.value(domande++); };
    EXPECT_TRUE(u.Unzip());
    EXPECT_EQ(domande, 2);
    EXPECT_EQ(leggiFile(dest() + "/due.txt"), "secondo segreto");
}

TEST_F(UnzipPasswordTest, RefusedPasswordSkipsEncryptedEntriesForTheRun)
{
    struct Caso {
        const char *nome;
        std::function<void(QString &, bool &)> gestore;
        int domandePerRun;
    };
    // Blanks alone count as a refusal, the cancel flag wins even over the right password, and an
    // exception from the handler is absorbed by Unzip instead of reaching the caller. After any of
    // these the second encrypted entry brings no further question.
    const std::vector<Caso> casi = {
        {"blanks only", [](QString &p, bool &) { p = "   "; }, 1},
        {"cancelled", [](QString &p, bool &c) { p = "Parola1"; c = true; }, 1},
        {"handler fails", [](QString &, bool &) { throw std::runtime_error("guasto"); }, 1},
        {"no handler", nullptr, 0},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(dest()).removeRecursively();
        cUnzip u;
        prepara(u);
        int domande = 0;
        if (c.gestore) {
            u.onPasswordRequest = [&](QString &p, bool &annulla) {
                // Counted before the call, because one of the handlers throws and an increment
                // after it would be skipped.
                ++domande;
                c.gestore(p, annulla);
            };
        }
        EXPECT_FALSE(u.Unzip());
        EXPECT_EQ(domande, c.domandePerRun);
        EXPECT_EQ(contenuto(dest()), QStringList{"chiaro.txt"});
        // A refusal lasts for one run only. The same object asks again, which doubles the count: 2
        // with a handler, still 0 without one.
        EXPECT_FALSE(u.Unzip()); // the next run asks again
        EXPECT_EQ(domande, 2 * c.domandePerRun);
    }
}

// ---------------------------------------------------------------------------
// Entries that would leave the destination

TEST_F(UnzipTest, EntryLeavingTheDestinationRefusesTheArchive)
{
    // Names that climb with either separator, absolute names and link targets outside the
    // destination. The last two targets stay inside if read as text, altro/../../evil.txt from sub
    // being evil.txt in the destination, but they are refused too: a ".." after a component that
    // is itself a link is resolved from where that link leads.
    const std::vector<Voce> ostili = {
        file("../evil.txt", "x"),
        file("sub/../../evil.txt", "x"),
        file("sub\\..\\..\\evil.txt", "x"),
        file("/evil.txt", "x"),
        file("C:/evil.txt", "x"),
        collegamento("link", "/etc"),
        collegamento("link", "../evil.txt"),
        collegamento("sub/link", "../../evil.txt"),
        collegamento("sub/link", "altro/../../evil.txt"),
        collegamento("sub/l2", "l1/.."),
    };
    for (const Voce &ostile : ostili) {
        // Flat extraction would drop the folder part of the name, yet the archive is refused in
        // that mode as well.
        for (const bool usaCartelle : {false, true}) {
            SCOPED_TRACE(ostile.nome + " -> " + ostile.dati + (usaCartelle ? " (folders)" : " (flat)"));
            // The harmless entry comes first, so a check made entry by entry during extraction
            // would already have written it.
            creaZip(zip(), {file("buono.txt", "ok"), ostile});
            cUnzip u;
            prepara(u);
            u.setUseFolderNames(usaCartelle);
            u.setOverwriteExisting(true);
            try {
                u.Unzip();
                ADD_FAILURE() << "archive accepted";
            } catch (const fv::FvError &e) {
                EXPECT_EQ(e.number(), fvzip::ErrElementoNonSicuro);
                EXPECT_EQ(e.source(), "FVClass.VBUnzip");
                EXPECT_TRUE(e.description().contains(QString::fromStdString(ostile.nome))) << e.description().toStdString();
            }
            // Lists the folder above the destination, so a file that escaped by one level would
            // show up as well.
            EXPECT_EQ(contenuto(tmp.path()), QStringList{"archivio.zip"}); // nothing written anywhere
        }
    }
}

// A missing, empty, cut or damaged archive (a download that stopped, a page
// of the server in its place) is a failure with its reason, and writes nothing.
TEST_F(UnzipTest, ArchiveThatCannotBeReadFailsWithItsReasonAndWritesNothing)
{
    creaZip(zip(), {file("a.txt", std::string(4000, 'a')), file("b.txt", "b")});
    const QByteArray intero = leggiFile(zip());
    QByteArray centraleRotta = intero;
    // Breaks the signature of every central directory record. The length does not change, so the
    // local headers, the data and the end record stay where they were.
    centraleRotta.replace(QByteArray("PK\x01\x02"), QByteArray("PX\x01\x02"));
    struct Caso {
        const char *nome;
        std::optional<QByteArray> dati; // nullopt: no file at all
        int32_t esito;
        const char *motivo;
    };
    // The second column is the code of Directory: 9 for no file, 1 for an empty one, 3 for content
    // that cannot be read as an archive. A zip end record takes at least 22 bytes, so losing the
    // last 10 leaves it incomplete.
    const std::vector<Caso> casi = {
        {"missing", std::nullopt, 9, "non esiste"},
        {"empty file", QByteArray(), 1, "è vuoto"},
        {"a page of text", QByteArrayLiteral("<html>404 Not Found</html>"), 3, "danneggiato o incompleto"},
        {"cut in half", intero.left(intero.size() / 2), 3, "danneggiato o incompleto"},
        {"end record cut off", intero.left(intero.size() - 10), 3, "danneggiato o incompleto"},
        {"central directory damaged", centraleRotta, 3, "danneggiato"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // The intact archive made above, or that of the previous case, is still there; without
        // this the missing case would find a file.
        QFile::remove(zip());
        if (c.dati)
            scriviFile(zip(), *c.dati);
        cUnzip u;
        prepara(u);
        QStringList messaggi;
        u.onProgress = [&](int32_t, const QString &m) { messaggi << m; };
        EXPECT_EQ(u.Directory(), c.esito);
        EXPECT_TRUE(u.ErrorDescription().contains(QString::fromUtf8(c.motivo))) << u.ErrorDescription().toStdString();
        EXPECT_TRUE(u.ErrorDescription().contains(zip()));
        // The library's reason in Italian, never its own English text.
        for (const char *inglese : {"Not a zip archive", "Zip archive inconsistent", "No such file", "Read error",
                                    "Premature end of file", "Can't open file"})
            EXPECT_FALSE(u.ErrorDescription().contains(QLatin1StringView(inglese))) << u.ErrorDescription().toStdString();
        // An implication written as one condition: only the page of text has to carry this reason,
        // and the other cases pass whatever their text is.
        EXPECT_FALSE(c.dati && c.dati->startsWith("<html>")
                     && !u.ErrorDescription().contains(QStringLiteral("(il file non è un archivio compresso)")))
            << u.ErrorDescription().toStdString();
        EXPECT_EQ(u.FileCount(), 0);
        // Unzip has to find the same fault on its own and report it again, still without creating
        // the destination.
        EXPECT_FALSE(u.Unzip());
        EXPECT_TRUE(u.ErrorDescription().contains(QString::fromUtf8(c.motivo)));
        EXPECT_FALSE(messaggi.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dest()));
    }
    // A run that succeeds leaves no reason behind.
    scriviFile(zip(), intero);
    cUnzip u;
    prepara(u);
    EXPECT_EQ(u.Directory(), 0);
    EXPECT_TRUE(u.ErrorDescription().isEmpty());
    EXPECT_TRUE(u.Unzip());
    EXPECT_TRUE(u.ErrorDescription().isEmpty());
}

// An archive that expands far beyond its size: an honest one is refused
// before anything is written, one that hides its sizes is stopped at the
// limit; under the limit it is extracted, streamed to the disk.
TEST_F(UnzipTest, ArchiveExpandingBeyondTheLimitIsStopped)
{
    const std::string zeri(8 << 20, '\0');
    creaZip(zip(), {file("piccolo.txt", "ok"), file("bomba.bin", zeri)});
    ASSERT_LT(QFileInfo(zip()).size(), 64 * 1024);
    const QByteArray onesto = leggiFile(zip());
    // The same archive with the sizes it declares lowered to 1000 bytes.
    QByteArray nascosto = onesto;
    // Walks all the records with the given signature and overwrites the 32-bit field at offset
    // campo in those of bomba.bin. The name starts at byte 30 in a local header and at byte 46 in
    // a central record, so both places are tried.
    const auto abbassa = [&](const QByteArray &firma, int campo) {
        for (qsizetype p = nascosto.indexOf(firma); p >= 0; p = nascosto.indexOf(firma, p + 4)) {
            if (nascosto.mid(p + 30, 9) == "bomba.bin" || nascosto.mid(p + 46, 9) == "bomba.bin")
                qToLittleEndian<quint32>(1000, nascosto.data() + p + campo);
        }
    };
    // The uncompressed size is at offset 22 in the local header and 24 in the central record. Both
    // are lowered so that the two declarations agree.
    abbassa(QByteArray("PK\x03\x04"), 22);
    abbassa(QByteArray("PK\x01\x02"), 24);
    // Without a match nothing would be patched, and the hidden case would silently repeat the
    // honest one.
    ASSERT_NE(nascosto, onesto);

    for (const auto &[nome, dati] : {std::pair{"honest", onesto}, std::pair{"hidden sizes", nascosto}}) {
        SCOPED_TRACE(nome);
        scriviFile(zip(), dati);
        QDir(dest()).removeRecursively();
        cUnzip u;
        prepara(u);
        // The limit is 1048576 bytes. The honest archive declares 8388608 + 2 and is refused up
        // front; the patched one declares 1000 + 2, passes that check and has to be stopped while
        // its data is unpacked.
        u.setMaxTotalSize(1 << 20);
        EXPECT_FALSE(u.Unzip());
        EXPECT_FALSE(u.ErrorDescription().isEmpty());
        if (QString(nome) == "honest") {
            EXPECT_TRUE(u.ErrorDescription().contains("oltre il limite di 1048576 byte")) << u.ErrorDescription().toStdString();
            EXPECT_FALSE(QFileInfo::exists(dest())); // refused before writing
        }
        for (const QString &f : contenuto(dest())) // nothing of the bomb is left
            EXPECT_EQ(f, "piccolo.txt");
    }

    scriviFile(zip(), onesto);
    QDir(dest()).removeRecursively();
    cUnzip u;
    prepara(u);
    // 16777216 bytes leave room for the 8388610 of the archive. Line end conversion is on, but
    // zeros hold no line ends, so the size must stay at 8388608.
    u.setMaxTotalSize(16 << 20);
    u.setConvertCRToCRLF(true);
    EXPECT_TRUE(u.Unzip()) << u.ErrorDescription().toStdString();
    EXPECT_EQ(QFileInfo(dest() + "/bomba.bin").size(), 8 << 20);
}

TEST_F(UnzipTest, ArchiveWithTooManyEntriesIsRefused)
{
    std::vector<Voce> voci;
    for (int i = 0; i < 30; ++i)
        voci.push_back(file("f" + std::to_string(i) + ".txt", "x"));
    creaZip(zip(), voci);
    cUnzip u;
    prepara(u);
    u.setMaxEntryCount(29);
    EXPECT_NE(u.Directory(), 0);
    EXPECT_TRUE(u.ErrorDescription().contains("contiene 30 elementi, oltre il limite di 29"));
    EXPECT_EQ(u.FileCount(), 0);
    EXPECT_FALSE(u.Unzip());
    EXPECT_FALSE(QFileInfo::exists(dest()));
    // The limit is inclusive: 30 entries pass with 30 and fail with 29. The same object works
    // again once it is raised, so the failed listing leaves nothing that blocks it.
    u.setMaxEntryCount(30);
    EXPECT_EQ(u.Directory(), 0);
    EXPECT_TRUE(u.Unzip());
}

// Extracted files take the permissions of the user's umask: an archive
// cannot make them writable by others, or executable.
TEST_F(UnzipTest, ExtractedFilesTakeTheUmaskNotTheArchivesModes)
{
    // The umask belongs to the whole process, so the old value is kept to be put back. With 022 a
    // new file gets 0666 less the write bits of group and others, that is 0644.
    const mode_t prima = umask(022);
    Voce aperto = file("aperto.sh", "#!/bin/sh\n");
    aperto.modo = 0777;
    Voce scrivibile = file("scrivibile.txt", "x");
    scrivibile.modo = 0666;
    Voce privato = file("privato.txt", "y");
    privato.modo = 0600;
    creaZip(zip(), {aperto, scrivibile, privato, file("senza.txt", "z")});
    cUnzip u;
    prepara(u);
    u.setUseFolderNames(true);
    EXPECT_TRUE(u.Unzip());
    // Restored before the checks, since a failing ASSERT leaves the test at once and would pass
    // 022 on to the next ones.
    umask(prima);
    for (const char *nome : {"aperto.sh", "scrivibile.txt", "privato.txt", "senza.txt"}) {
        SCOPED_TRACE(nome);
        struct stat st;
        ASSERT_EQ(stat(QFile::encodeName(dest() + "/" + nome).constData(), &st), 0);
        // The mask drops the file type and keeps the permission and special bits. All four files
        // must agree, so the archive's 0600 is widened to 0644 just as 0777 is narrowed to it.
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
}

// Text is converted while it streams: a CR LF split between two pieces read
// from the archive still becomes one CR LF.
TEST_F(UnzipTest, LineEndsAreConvertedAcrossThePiecesOfALongEntry)
{
    // Puts the CR at offset 65535 and the LF at 65536, so pieces of 64 KiB, or of any smaller
    // power of two, split the pair.
    std::string testo(65535, 'a');
    // After the split pair come a lone LF and a CR that ends the entry. The final CR has no byte
    // after it to decide its meaning and must still be written as CR LF.
    testo += "\r\nb\nc\r";
    creaZip(zip(), {file("lungo.txt", testo)});
    cUnzip u;
    prepara(u);
    u.setConvertCRToCRLF(true);
    EXPECT_TRUE(u.Unzip());
    EXPECT_EQ(leggiFile(dest() + "/lungo.txt"), QByteArray(65535, 'a') + "\r\nb\r\nc\r\n");
}

TEST_F(UnzipTest, EntryNameTooLongForTheDiskIsAFailureAndLeavesNoTemporaryFile)
{
    // With its extension the name has 304 characters, above the 255 bytes that common file systems
    // allow. The short entry after it must still be extracted, so one failure does not end the
    // run.
    creaZip(zip(), {file(std::string(300, 'n') + ".txt", "x"), file("corto.txt", "y")});
    cUnzip u;
    prepara(u);
    EXPECT_FALSE(u.Unzip());
    EXPECT_EQ(contenuto(dest()), QStringList{"corto.txt"});
}

TEST_F(UnzipTest, LinkStayingInsideIsCreated)
{
    creaZip(zip(), {file("top.txt", "cima"), collegamento("sub/link", "../top.txt")});
    cUnzip u;
    prepara(u);
    // Folders are kept because the target is relative to the link: seen from sub, ../top.txt is
    // top.txt in the destination, which is why this leading ".." is accepted.
    u.setUseFolderNames(true);
    EXPECT_TRUE(u.Unzip());
    const QFileInfo link(dest() + "/sub/link");
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(leggiFile(link.filePath()), "cima");
}

TEST_F(UnzipTest, FolderLinkInTheDestinationIsNeverFollowed)
{
    const QString esterno = tmp.filePath("esterno");
    QDir().mkpath(esterno);
    QDir().mkpath(dest());
    // The name fuori/x.txt is harmless in itself; it is this link, already on the disk, that would
    // carry the file into esterno. Only that entry fails: no error is thrown, and dentro.txt is
    // still extracted.
    ASSERT_TRUE(QFile::link(esterno, dest() + "/fuori"));
    creaZip(zip(), {file("fuori/x.txt", "x"), file("dentro.txt", "y")});
    cUnzip u;
    prepara(u);
    u.setUseFolderNames(true);
    EXPECT_FALSE(u.Unzip());
    EXPECT_TRUE(QDir(esterno).isEmpty());
    EXPECT_EQ(leggiFile(dest() + "/dentro.txt"), "y");
}

// ---------------------------------------------------------------------------
// Events, testing and conversions

TEST_F(UnzipTest, CancelStopsTheRun)
{
    creaZip(zip(), {file("a.txt", "a"), file("b.txt", "b"), file("c.txt", "c")});
    cUnzip u;
    prepara(u);
    QStringList visti;
    // The handler is asked before each entry is written. Cancelling at b.txt therefore leaves
    // a.txt on disk, does not write b.txt, and c.txt is not even announced.
    u.onCancel = [&](const QString &nome, bool &annulla) {
        visti << nome;
        annulla = nome == "b.txt";
    };
    EXPECT_FALSE(u.Unzip());
    EXPECT_EQ(visti, (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(contenuto(dest()), QStringList{"a.txt"});
}

TEST_F(UnzipTest, ProgressFollowsTheMessageLevel)
{
    Voce segreto = file("segreto.txt", "s");
    segreto.password = "pw";
    creaZip(zip(), {file("a.txt", "a"), segreto});
    struct Caso {
        EUZMsgLevel livello;
        bool estrazione, avviso;
    };
    // All messages report both the extracted file and the skipped one, partial messages just the
    // skipped one, and the last level neither.
    for (const Caso &c : {Caso{euzAllMessages, true, true}, Caso{euzPartialMessages, false, true},
                          Caso{euzNoMessages, false, false}}) {
        SCOPED_TRACE(c.livello);
        QDir(dest()).removeRecursively();
        cUnzip u;
        prepara(u);
        u.setMessageLevel(c.livello);
        QStringList messaggi;
        u.onProgress = [&](int32_t n, const QString &m) {
            EXPECT_EQ(n, 1);
            messaggi << m;
        };
        EXPECT_FALSE(u.Unzip()); // no password for segreto.txt
        // The filter uses the full destination path, so only a message that names the extracted
        // file on disk is counted.
        const QString percorso = QDir(dest()).filePath("a.txt");
        EXPECT_EQ(messaggi.filter(percorso).size(), c.estrazione ? 1 : 0) << messaggi.join('|').toStdString();
        EXPECT_EQ(messaggi.filter("segreto.txt").size(), c.avviso ? 1 : 0) << messaggi.join('|').toStdString();
    }
}

TEST_F(UnzipTest, DamagedEntryLeavesNoFileBehind)
{
    Voce dati = file("dati.bin", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Stored data appears in the archive as it is, which lets the test find the letters and change
    // one of them further down.
    dati.metodo = ZIP_CM_STORE;
    creaZip(zip(), {file("buono.txt", "ok"), dati});
    // On the intact archive both modes succeed. The test run goes first, and the second one writes
    // the files.
    for (const bool verifica : {true, false}) {
        cUnzip u;
        prepara(u);
        u.setTestZip(verifica);
        EXPECT_TRUE(u.Unzip()) << verifica;
    }
    EXPECT_EQ(contenuto(dest()), (QStringList{"buono.txt", "dati.bin"}));

    QByteArray grezzo = leggiFile(zip());
    const qsizetype pos = grezzo.indexOf("KLMNOP");
    ASSERT_GE(pos, 0);
    // One byte changes and no length does, so the headers remain valid and only the checksum of
    // dati.bin reveals the damage.
    grezzo[pos] = 'k';
    scriviFile(zip(), grezzo);
    QDir(dest()).removeRecursively();
    for (const bool verifica : {true, false}) {
        SCOPED_TRACE(verifica);
        cUnzip u;
        prepara(u);
        u.setTestZip(verifica);
        EXPECT_FALSE(u.Unzip());
    }
    EXPECT_EQ(contenuto(dest()), QStringList{"buono.txt"}); // testing writes nothing, the damaged entry is not kept
}

TEST_F(UnzipTest, LineEndsAndBlanksInNames)
{
    // The text holds the three kinds of line end, LF, CR LF and CR, and each must become one CR
    // LF. The binary entry holds a zero byte and an LF and must come out unchanged with conversion
    // on; its length is given because a plain C string would stop at the zero.
    creaZip(zip(), {cartella("la mia cartella"), file("la mia cartella/mio file.txt", "a\nb\r\nc\rd"),
                    file("dati.bin", std::string("x\0\ny", 4))});
    cUnzip u;
    prepara(u);
    u.setUseFolderNames(true);
    u.setConvertCRToCRLF(true);
    // The replacement covers the folder part as well as the file name, so the folder entry and the
    // file inside it end up in the same la_mia_cartella.
    u.setSpaceToUnderScore(true);
    EXPECT_TRUE(u.Unzip());
    EXPECT_EQ(contenuto(dest()), (QStringList{"dati.bin", "la_mia_cartella/", "la_mia_cartella/mio_file.txt"}));
    EXPECT_EQ(leggiFile(dest() + "/la_mia_cartella/mio_file.txt"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(leggiFile(dest() + "/dati.bin"), QByteArray("x\0\ny", 4));
}

} // namespace
