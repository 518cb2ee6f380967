/*
 * Checks reading, writing, deleting and listing in an INI file through cInifile, and the saving
 * and loading of a window's place on the screen through the same class. The fixture gives a test a
 * file path in a temporary home; a test puts raw bytes there, works on them with objects made by
 * ini(), then compares the answers or the bytes left on disk. Path, section and key are state of
 * the object, so they are set before a call and stay set for the next one. Window positions are
 * tested first with FakeWindow, whose numbers are fixed, then with real QWidgets.
 */
#include "classlib/cInifile.h"
#include "classlib/ui/QtFormPosition.h"
#include "common/TempHome.h"
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class IniTest : public ::testing::Test {
protected:
    // Must stay above path, whose initialiser calls home.file(): members are built in the order
    // they are declared.
    fvtest::TempHome home;
    QString path = home.file(QStringLiteral("prova.ini"));

    // Writes the bytes untranslated, with no QIODevice::Text, so line ends and Latin-1 letters
    // reach the disk exactly as the test spells them. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    void writeFile(const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same to the caller.
    QByteArray readFile() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Section and key are taken as Latin-1, one byte per character. Names with accented letters in
    // this UTF-8 source would come out wrong, so tests that need them use QString::fromUtf8
    // instead. The empty default key serves calls that work on a whole section or on the list of
    // sections.
    cInifile ini(const char *section, const char *key = "") const
    {
        cInifile i;
        i.setPath(path);
        i.setSection(QLatin1String(section));
        i.setKey(QLatin1String(key));
        return i;
    }
};

// Has one example of what the parser must cope with: comment lines, spaces around "=" and at the
// line's end, a quoted value with inner spaces, a blank line between sections, and accented
// letters as single Latin-1 bytes (\xe0 is à, \xec is ì). Several tests compare the file with
// these exact bytes, so a change here must be carried into their expected texts.
const QByteArray kSample =
    "; impostazioni\r\n"
    "[Informazioni]\r\n"
    "Versione = 201601150001 \r\n"
    "Nome=Dicor 2016\r\n"
    "; nota del redattore\r\n"
    "Citato=\"  tra virgolette \"\r\n"
    "\r\n"
    "[RecordTipoB]\r\n"
    "B1=16,AN\r\n"
    "Citt\xe0=Forl\xec\r\n";

TEST_F(IniTest, ReadsFindTheRawTextIgnoringCase)
{
    writeFile(kSample);
    // Spaces around the value are dropped, but quotes stay and protect the spaces inside them.
    // Accented letters also match without regard to case: "CITTÀ" finds the key stored as
    // "Citt\xe0". A comment line is no key, so asking for its text gives the default.
    struct Case {
        const char *section, *key;
        QString expected;
    } cases[] = {
        {"Informazioni", "Versione", QStringLiteral("201601150001")},
        {"INFORMAZIONI", "nome", QStringLiteral("Dicor 2016")},
        {"informazioni", "Citato", QStringLiteral("\"  tra virgolette \"")},
        {"RecordTipoB", "b1", QStringLiteral("16,AN")},
        {"recordtipob", "CITTÀ", QStringLiteral("Forlì")},
        {"Informazioni", "Manca", QStringLiteral("def")},
        {"Manca", "Nome", QStringLiteral("def")},
        {"Informazioni", "; nota del redattore", QStringLiteral("def")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        cInifile i;
        i.setPath(path);
        i.setSection(QString::fromUtf8(c.section));
        i.setKey(QString::fromUtf8(c.key));
        i.setDefault(QStringLiteral("def"));
        EXPECT_EQ(i.Value(), c.expected);
        EXPECT_EQ(i.LastReturnCode(), 0); // reads never set it
    }

    // With no file to read, the answer is the default, which is empty until setDefault is called.
    cInifile nofile = ini("Informazioni", "Nome");
    nofile.setPath(home.file(QStringLiteral("manca.ini")));
    EXPECT_EQ(nofile.Value(), QString());
    nofile.setDefault(QStringLiteral("x"));
    EXPECT_EQ(nofile.Value(), QStringLiteral("x"));
}

// A whole section from one reading: each key once, with the text Value()
// gives for it.
TEST_F(IniTest, SectionEntriesGiveWhatValueGivesForEveryKey)
{
    // The added text repeats a section and a key on purpose. The second [recordtipob] must not add
    // B2 to the first one, and [RecordTipoB2] must not be taken for [RecordTipoB], though it
    // begins with the same letters. Inside it "B1=ripetuto" is the same key as "b1", so the first
    // value, 17,NU, wins.
    writeFile(kSample + "[recordtipob]\r\nB2=secondo\r\n[RecordTipoB2]\r\nb1 = 17,NU\r\nB1=ripetuto\r\nLunga="
              + QByteArray(300, 'z') + "\r\n");
    using Voci = QList<std::pair<QString, QString>>;
    EXPECT_EQ(ini("recordtipob").SectionEntries(), (Voci{{"B1", "16,AN"}, {QStringLiteral("Citt\u00e0"), QStringLiteral("Forl\u00ec")}}));
    const Voci voci = ini("RecordTipoB2").SectionEntries();
    // Keys come back spelled as in the file, and the 300 characters of Lunga are cut to 254 just
    // as in Value().
    EXPECT_EQ(voci, (Voci{{"b1", "17,NU"}, {"Lunga", QString(254, u'z')}}));
    // Reading the keys again one at a time ties the two ways of reading together, so neither can
    // change its trimming or cutting alone.
    for (const auto &[chiave, valore] : voci)
        EXPECT_EQ(ini("RecordTipoB2", chiave.toLatin1().constData()).Value(), valore);
    EXPECT_TRUE(ini("Manca").SectionEntries().isEmpty());
    cInifile nofile = ini("Informazioni");
    nofile.setPath(home.file(QStringLiteral("manca.ini")));
    EXPECT_TRUE(nofile.SectionEntries().isEmpty());
}

TEST_F(IniTest, LongValuesAreCutTo254Characters)
{
    // 300 is well over the limit, so the 46 characters past the 254th must be lost without an
    // error.
    writeFile("[S]\r\nK=" + QByteArray(300, 'z') + "\r\n");
    EXPECT_EQ(ini("S", "K").Value(), QString(254, u'z'));
}

TEST_F(IniTest, WritesChangeOnlyTheirLinesAndKeepTheFilesForm)
{
    writeFile(kSample);
    // The caller's capitals serve only to find the line: the file keeps its own spelling,
    // "Versione", while the spaces around "=" and after the value go away.
    cInifile i = ini("informazioni", "VERSIONE");
    i.setValue(QStringLiteral("201602010001"));
    EXPECT_TRUE(i.Success());
    // A key not yet in the section goes after its last filled line, before the blank line that
    // parts it from the next section.
    i.setKey(QStringLiteral("Nuova"));
    i.setValue(QStringLiteral("sì"));
    // A section that does not exist is added at the end of the file, header first and then the
    // key.
    i = ini("Aggiunta", "Chiave");
    i.setValue(QStringLiteral("valore"));
    EXPECT_EQ(i.LastReturnCode(), 1);

    // Comparing the whole file shows that comments, blank lines and the other keys were not
    // touched. The new "sì" is stored in Latin-1, as the single byte \xec.
    EXPECT_EQ(readFile(), QByteArray("; impostazioni\r\n"
                                     "[Informazioni]\r\n"
                                     "Versione=201602010001\r\n"
                                     "Nome=Dicor 2016\r\n"
                                     "; nota del redattore\r\n"
                                     "Citato=\"  tra virgolette \"\r\n"
                                     "Nuova=s\xec\r\n"
                                     "\r\n"
                                     "[RecordTipoB]\r\n"
                                     "B1=16,AN\r\n"
                                     "Citt\xe0=Forl\xec\r\n"
                                     "[Aggiunta]\r\n"
                                     "Chiave=valore\r\n"));

    // A file with LF line ends keeps them.
    writeFile("[A]\nx=1\n");
    ini("a", "y").setValue(QStringLiteral("2"));
    EXPECT_EQ(readFile(), QByteArray("[A]\nx=1\ny=2\n"));

    // A new file is created with CR LF.
    QFile::remove(path);
    // With the file removed there are no line ends to copy, so the write has to choose them
    // itself, and it makes the section as well as the key.
    ini("Nuova", "k").setValue(QStringLiteral("v"));
    EXPECT_EQ(readFile(), QByteArray("[Nuova]\r\nk=v\r\n"));
}

TEST_F(IniTest, NulCharactersAreRemovedAlsoFromTheCallersText)
{
    cInifile i = ini("S", "K");
    // One NUL is in the middle and one at the end, so cutting the text at the first NUL would give
    // "a" and fail.
    QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0);
    i.setValue(text);
    // setValue works on the caller's own string, so the variable passed in is changed too, not
    // just what is stored.
    EXPECT_EQ(text, QStringLiteral("ab"));
    EXPECT_EQ(i.Value(), QStringLiteral("ab"));
}

TEST_F(IniTest, DeletingKeysAndSectionsRemovesTheirLines)
{
    writeFile(kSample);
    cInifile i = ini("Informazioni", "nome");
    // Only the line of the key goes; the comment line that follows it stays.
    i.DeleteKey();
    EXPECT_TRUE(i.Success());
    i.setSection(QStringLiteral("RECORDTIPOB"));
    // The section runs from its header to the next header or the end of the file. The blank line
    // above [RecordTipoB] belongs to the section before and is kept.
    i.DeleteSection();
    EXPECT_TRUE(i.Success());
    EXPECT_EQ(readFile(), QByteArray("; impostazioni\r\n"
                                     "[Informazioni]\r\n"
                                     "Versione = 201601150001 \r\n"
                                     "; nota del redattore\r\n"
                                     "Citato=\"  tra virgolette \"\r\n"
                                     "\r\n"));
    // Setting a section's text deletes the section, whatever the text says. The object still
    // points to RECORDTIPOB here, which is already gone, so this first call finds nothing to
    // remove; the second one takes [Informazioni] with its blank line. The comment above the first
    // header belongs to no section and survives.
    i.setINISection(QStringLiteral("ignorato"));
    i.setSection(QStringLiteral("Informazioni"));
    i.setINISection(QStringLiteral("ignorato"));
    EXPECT_EQ(readFile(), QByteArray("; impostazioni\r\n"));
}

TEST_F(IniTest, FailedWritesLeaveTheFileAndReportZero)
{
    writeFile(kSample);
    // Without write permission the file can still be read, so the failure comes from the writing
    // itself.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    cInifile i = ini("Informazioni", "Nome");
    i.setValue(QStringLiteral("altro"));
    EXPECT_EQ(i.LastReturnCode(), 0);
    EXPECT_FALSE(i.Success());
    i.DeleteSection();
    EXPECT_EQ(i.LastReturnCode(), 0);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Neither the failed value nor the failed deletion may have left a shortened or half-written
    // file.
    EXPECT_EQ(readFile(), kSample);

    // The folder "cartella" does not exist, and a write does not create it.
    i.setPath(home.file(QStringLiteral("cartella/mancante.ini")));
    i.setValue(QStringLiteral("x"));
    EXPECT_EQ(i.LastReturnCode(), 0);
    i.setPath(home.path()); // a folder, not a file
    i.setValue(QStringLiteral("x"));
    EXPECT_EQ(i.LastReturnCode(), 0);
}

// Texts that would break the file or never read back are refused: nothing
// written, the write reports failure, and a good write still works after.
TEST_F(IniTest, TextsThatWouldBreakTheFileAreRefused)
{
    struct Caso {
        const char *nome;
        const char *section, *key;
        // A line feed is the worst case: written as it is, the first value would add a section
        // [Altra] with a key of its own.
        QString value;
    } const casi[] = {
        {"line feed in the value", "Informazioni", "Nome", QStringLiteral("uno\n[Altra]\nChiave=due")},
        {"carriage return in the value", "Informazioni", "Nome", QStringLiteral("uno\rdue")},
        {"equals sign in the key", "Informazioni", "Nome=Cognome", QStringLiteral("x")},
        {"line break in the key", "Informazioni", "No\nme", QStringLiteral("x")},
        {"bracket in the section", "Info]rmazioni", "Nome", QStringLiteral("x")},
        {"line break in the section", "Nuova\r\nSezione", "Nome", QStringLiteral("x")},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // The sample is written again for each case, so damage done by one cannot show up in the
        // next.
        writeFile(kSample);
        cInifile i = ini(c.section, c.key);
        i.setValue(c.value);
        EXPECT_EQ(i.LastReturnCode(), 0);
        EXPECT_FALSE(i.Success());
        EXPECT_EQ(readFile(), kSample);
    }
    cInifile i = ini("Informazioni", "Nome");
    // In a value "=" and brackets do no harm: the first "=" on the line ends the key, and a header
    // has to begin the line.
    i.setValue(QStringLiteral("Dicor = 2016 [nuovo]"));
    EXPECT_TRUE(i.Success());
    EXPECT_EQ(i.Value(), QStringLiteral("Dicor = 2016 [nuovo]"));
}

TEST_F(IniTest, ListsAndEnumerationsFollowFileOrder)
{
    // The second [informazioni] must neither add Doppia to the keys nor appear as a third section.
    writeFile(kSample + "[informazioni]\r\nDoppia=1\r\n");
    const QChar nul(0);
    // Each name is closed by a NUL, the last one too, so a reader can split the text without
    // knowing its length.
    EXPECT_EQ(ini("Informazioni").INISection(),
              QStringLiteral("Versione") + nul + QStringLiteral("Nome") + nul + QStringLiteral("Citato") + nul);
    EXPECT_EQ(ini("").Sections(), QStringLiteral("Informazioni") + nul + QStringLiteral("RecordTipoB") + nul);

    // Old contents and a count of -1 show that the call replaces both, and does not append to the
    // list it is given.
    QStringList names{QStringLiteral("vecchio")};
    long count = -1;
    ini("RecordTipoB").EnumerateCurrentSection(names, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("B1"), QStringLiteral("Città")}));
    ini("Manca").EnumerateCurrentSection(names, count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(names.isEmpty());
    ini("").EnumerateAllSections(names, count);
    EXPECT_EQ(count, 2);

    // A list too long for its buffer loses the name that was cut in two.
    QByteArray big = "[L]\r\n";
    for (int k = 0; k < 1000; ++k)
        big += "Chiave" + QByteArray::number(k).rightJustified(3, '0') + "=1\r\n"; // 10 characters with NUL
    writeFile(big);
    ini("L").EnumerateCurrentSection(names, count);
    // 819 names of 10 characters take 8190; one more would reach 8200 and is cut by the end of the
    // buffer. Numbering starts at 0, so the 819th name is Chiave818.
    EXPECT_EQ(count, 819);
    EXPECT_EQ(names.last(), QStringLiteral("Chiave818"));
}

TEST(IniNumbers, CLngDefaultConvertsOrFallsBack)
{
    // Halves round to the even neighbour: 2.5 gives 2, "3,5" gives 4 and -2.5 gives -2, with a
    // comma accepted as decimal sign. The range is that of 32 bits, so 2147483648 already falls
    // back to 99. The lowest value is written as a subtraction because 2147483648 does not fit a
    // 32-bit long before the minus is applied.
    const std::pair<const char *, long> cases[] = {
        {"12", 12}, {"-7", -7}, {"  42 ", 42}, {"+3", 3}, {"2.5", 2}, {"3,5", 4}, {"-2.5", -2},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647L - 1},
        {"abc", 99}, {"", 99}, {"2147483648", 99}, {"99999999999999999999", 99}, {"1 2", 99}, {"12abc", 99}, {"-", 99},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(cInifile::CLngDefault(QLatin1String(text), 99), expected) << text;
}

// A window double in twips: 15 twips per pixel, screen 1024 x 768 pixels.
class FakeWindow : public FormPositionTarget {
public:
    // 0 is a normal window, 1 a minimised one and 2 a maximised one.
    int state = 0;
    long l = 1500, t = 1500, w = 6000, h = 4500;
    bool failMove = false;
    // Counts only moves that succeeded, so a test can tell a window left alone from one moved to
    // where it already was.
    int moves = 0;
    int WindowState() const override { return state; }
    void setWindowState(int s) override { state = s; }
    long Left() const override { return l; }
    long Top() const override { return t; }
    long Width() const override { return w; }
    long Height() const override { return h; }
    void Move(long nl, long nt, long nw, long nh) override
    {
        // Throws before anything is stored, so position and count stay as they were.
        if (failMove)
            throw std::runtime_error("cannot move");
        ++moves;
        l = nl, t = nt, w = nw, h = nh;
    }
    long ScreenWidth() const override { return 1024 * 15; }
    long ScreenHeight() const override { return 768 * 15; }
    long TwipsPerPixelX() const override { return 15; }
    long TwipsPerPixelY() const override { return 15; }
};

TEST_F(IniTest, FormPositionSavesOnlyWhatTheStateAllows)
{
    cInifile i = ini("Finestra", "Chiave");
    FakeWindow f;
    i.SaveFormPosition(&f);
    EXPECT_EQ(readFile(), QByteArray("[Finestra]\r\nMaximised=0\r\nLeft=1500\r\nTop=1500\r\nWidth=6000\r\nHeight=4500\r\n"));
    // Saving goes through five keys of its own on the same object, so it must put the caller's key
    // back.
    EXPECT_EQ(i.Key(), QStringLiteral("Chiave"));

    f.state = 2;
    // The 0 must not reach the file: while maximised only the Maximised flag is saved, and Left
    // keeps the 1500 of the normal window.
    f.l = 0;
    i.SaveFormPosition(&f);
    EXPECT_EQ(readFile(), QByteArray("[Finestra]\r\nMaximised=1\r\nLeft=1500\r\nTop=1500\r\nWidth=6000\r\nHeight=4500\r\n"));

    f.state = 1;
    // A minimised window saves nothing, so the flag from the maximised save is still there.
    i.SaveFormPosition(&f);
    EXPECT_TRUE(readFile().contains("Maximised=1"));

    // Loading restores the last normal position, then maximises.
    FakeWindow g;
    // Starts away from the saved place, so that 1500 can only come from the file.
    g.l = g.t = 0;
    i.LoadFormPosition(&g);
    EXPECT_EQ(g.moves, 1);
    EXPECT_EQ(g.l, 1500);
    EXPECT_EQ(g.w, 6000);
    EXPECT_EQ(g.state, 2);
    EXPECT_EQ(i.Key(), QStringLiteral("Chiave"));
    EXPECT_EQ(i.Default(), QString());

    // A null window is accepted and answered with code 0.
    i.SaveFormPosition(nullptr);
    EXPECT_EQ(i.LastReturnCode(), 0);
}

TEST_F(IniTest, FormPositionIsClampedToTheScreen)
{
    // The screen is 15360 by 11520 twips, and a margin of 60 is kept at its edges. A window at
    // 20000 is pulled back to 15360 - 60 - 6000 = 9300, one at -900 goes to 60, and one too wide
    // shrinks to 15360 - 120 = 15240. A width of 1500 is raised to the default minimum of 3000.
    // Values that are missing or no number are replaced by the window's current ones, and the
    // window is still moved once.
    struct Case {
        const char *name;
        QByteArray saved;
        long l, t, w, h;
        int moves;
    } cases[] = {
        {"narrow", "Left=600\r\nTop=600\r\nWidth=1500\r\nHeight=4000\r\n", 600, 600, 3000, 4000, 1},
        {"offRight", "Left=20000\r\nTop=600\r\nWidth=6000\r\nHeight=4000\r\n", 15360 - 60 - 6000, 600, 6000, 4000, 1},
        {"offTopLeft", "Left=-900\r\nTop=-10\r\nWidth=6000\r\nHeight=4000\r\n", 60, 60, 6000, 4000, 1},
        {"tooWide", "Left=0\r\nTop=0\r\nWidth=99999\r\nHeight=4000\r\n", 60, 60, 15360 - 120, 4000, 1},
        {"garbage", "Left=abc\r\nWidth=\r\n", 1500, 1500, 6000, 4500, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("[F]\r\n" + c.saved);
        FakeWindow f;
        cInifile i = ini("F");
        i.LoadFormPosition(&f);
        EXPECT_EQ(f.moves, c.moves);
        EXPECT_EQ(f.l, c.l);
        EXPECT_EQ(f.t, c.t);
        EXPECT_EQ(f.w, c.w);
        EXPECT_EQ(f.h, c.h);
        EXPECT_EQ(f.state, 0);
    }

    // A minimum larger than the screen keeps the window where it is.
    writeFile("[F]\r\nWidth=6000\r\nHeight=4000\r\n");
    FakeWindow f;
    // 20000 twips is more than either side of the screen, so no size could satisfy both limits.
    ini("F").LoadFormPosition(&f, 20000, 3000);
    EXPECT_EQ(f.moves, 0);

    // An error while moving ends the load: no maximising, code 0.
    writeFile("[F]\r\nMaximised=1\r\n");
    f.failMove = true;
    cInifile i = ini("F", "K");
    i.setDefault(QStringLiteral("d"));
    // Sets the code to 1 first, so the 0 checked below must come from the failed load.
    i.setValue(QStringLiteral("x")); // LastReturnCode 1
    i.LoadFormPosition(&f);
    EXPECT_EQ(i.LastReturnCode(), 0);
    EXPECT_EQ(f.state, 0);
    // Key and default are put back even when the load ends with an error.
    EXPECT_EQ(i.Key(), QStringLiteral("K"));
    EXPECT_EQ(i.Default(), QStringLiteral("d"));
}

TEST_F(IniTest, QtWindowsRoundTripTheirGeometry)
{
    QWidget w;
    w.setGeometry(100, 80, 400, 300);
    w.show();
    cInifile i = ini("Finestra");
    SaveFormPosition(i, &w);
    EXPECT_TRUE(i.Success());
    QWidget other;
    // Differs from the first window in place and size, so a load that did nothing would fail the
    // comparison.
    other.setGeometry(10, 10, 250, 250);
    other.show();
    LoadFormPosition(i, &other);
    EXPECT_EQ(other.frameGeometry(), w.frameGeometry());
}

} // namespace
