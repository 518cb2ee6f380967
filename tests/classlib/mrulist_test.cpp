/*
 * Checks the list of recently used files: its order, its capacity, its menu captions, and its
 * saving to and loading from the registry through cRegistry. The helpers build a list by adding
 * entries one after another and read it back as a QStringList, newest first. A list has no room
 * until setMaxFileCount is called or a stored capacity is loaded, so that step comes before
 * AddFile. The store tests write values by hand, some of them damaged, to show that Load checks
 * capacity and count before it touches the list.
 */
#include "classlib/cMRUFileList.h"
#include "classlib/RegistryStore.h"
#include "common/TempHome.h"
#include <gtest/gtest.h>

namespace {

// Entries are numbered from 1, not 0, with 1 the most recent, so the loop includes FileCount()
// itself.
QStringList entries(const cMRUFileList &m)
{
    QStringList out;
    for (long i = 1; i <= m.FileCount(); ++i)
        out << m.file(i);
    return out;
}

// The last text added becomes entry 1, so the result reads in reverse of the argument: {"4", "3",
// "2", "1"} gives 1, 2, 3, 4. The capacity has to be set first, since adding to a list without
// room throws.
cMRUFileList listOf(long capacity, const QStringList &added)
{
    cMRUFileList m;
    m.setMaxFileCount(capacity);
    for (const QString &s : added)
        m.AddFile(s);
    return m;
}

TEST(MRUList, AddFileKeepsTheMostRecentFirst)
{
    // Adding a name already present moves it to the top and shifts down only the entries that were
    // above it: 1, 2, 3, 4 becomes 3, 1, 2, 4. Letter case does not make a new entry, but the
    // newest spelling replaces the old one. A fifth name pushes out the oldest.
    struct Case {
        const char *name;
        QStringList added;
        QStringList expected;
    } cases[] = {
        {"sameInOtherCase", {"a.mdb", "b.mdb", "A.MDB"}, {"A.MDB", "b.mdb"}},
        {"fiveIntoFour", {"1", "2", "3", "4", "5"}, {"5", "4", "3", "2"}},
        {"thirdOfFullToTop", {"4", "3", "2", "1", "3"}, {"3", "1", "2", "4"}},
        {"lastToTop", {"4", "3", "2", "1", "4"}, {"4", "1", "2", "3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const cMRUFileList m = listOf(4, c.added);
        EXPECT_EQ(entries(m), c.expected);
        EXPECT_EQ(m.FileCount(), c.expected.size());
    }
}

TEST(MRUList, IndexesOutsideTheCapacityRaiseSubscriptErrors)
{
    cMRUFileList m;
    // A new list has capacity 0, so even the first entry is out of range.
    EXPECT_THROW(m.AddFile(QStringLiteral("x")), fv::FvError);
    m.setMaxFileCount(2);
    m.AddFile(QStringLiteral("x"));
    EXPECT_TRUE(m.FileExists(1));
    EXPECT_FALSE(m.FileExists(2)); // inside the capacity but unused
    // With a capacity of 2 the valid indexes are 1 and 2, so these are the nearest wrong ones on
    // both sides and a negative one.
    for (long bad : {0L, 3L, -1L}) {
        try {
            m.MenuCaption(bad);
            ADD_FAILURE() << bad;
        } catch (const fv::FvError &e) {
            // 9 is the Visual Basic number for "Subscript out of range".
            EXPECT_EQ(e.number(), 9);
        }
    }
}

TEST(MRUList, CapacityChangesKeepTheEntriesThatStillFit)
{
    cMRUFileList m = listOf(4, {"4", "3", "2", "1"});
    // Shrinking drops the oldest entries, here 3 and 4, and raising the capacity again does not
    // bring them back.
    m.setMaxFileCount(2);
    EXPECT_EQ(m.FileCount(), 2);
    EXPECT_EQ(entries(m), (QStringList{"1", "2"}));
    m.setMaxFileCount(4);
    EXPECT_EQ(m.FileCount(), 2);
    m.AddFile(QStringLiteral("n"));
    EXPECT_EQ(entries(m), (QStringList{"n", "1", "2"}));
}

TEST(MRUList, MenuCaptionsShortenLongPaths)
{
    const QString tail33 = QStringLiteral("\\") + QString(32, u't');       // 33 characters with its backslash
    // Entries of up to 32 characters are shown whole, and so are longer ones without a backslash.
    // A longer path loses its beginning up to a backslash: "\ARCHIVI.FV\Dicor2016\Modello.mdb" has
    // 33 characters and is kept after the dots, where starting one folder earlier would give 39.
    // When even the last part is too long, the cut is made at the first backslash. In the last
    // case the path has 36 characters, but its longest tail has just 6, and it stays whole.
    struct Case {
        const char *name;
        QString entry;
        QString caption;
    } cases[] = {
        {"short", QStringLiteral("ROSSI MARIO - RSSMRA80A01H501U"), QStringLiteral("ROSSI MARIO - RSSMRA80A01H501U")},
        {"exactly32", QString(32, u'x'), QString(32, u'x')},
        {"longNoBackslash", QString(50, u'y'), QString(50, u'y')},
        {"leftmostShortTail", QStringLiteral("C:\\Programmi\\Dezodivavav\\Dicor\\ARCHIVI.FV\\Dicor2016\\Modello.mdb"),
         QStringLiteral("...\\ARCHIVI.FV\\Dicor2016\\Modello.mdb")},
        {"tailOf33", QStringLiteral("C:\\dir") + tail33, QStringLiteral("...") + tail33},
        {"everyTailLong", QStringLiteral("C:\\") + QString(40, u'a') + QStringLiteral("\\") + QString(40, u'b'),
         QStringLiteral("...\\") + QString(40, u'a') + QStringLiteral("\\") + QString(40, u'b')},
        {"onlyShortTails", QStringLiteral("abcdefghijabcdefghijabcdefghij\\abc\\d"),
         QStringLiteral("abcdefghijabcdefghijabcdefghij\\abc\\d")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tested entry is added last and so is number 1; "primo" shows that the number in the
        // caption follows the position.
        cMRUFileList m = listOf(4, {QStringLiteral("primo"), c.entry});
        EXPECT_EQ(m.MenuCaption(1), QStringLiteral("&1)  ") + c.caption);
        EXPECT_EQ(m.MenuCaption(2), QStringLiteral("&2)  primo"));
    }
}

class MRUStoreTest : public ::testing::Test {
protected:
    fvtest::TempHome home;
    // A new cRegistry for each call, so value name and type set on one object do not carry over to
    // another.
    cRegistry reg(const QString &key = QStringLiteral("Software\\Dezodivavav Falvena\\DICOR2016"))
    {
        cRegistry r;
        r.setClassKey(HKEY_CURRENT_USER);
        r.setSectionKey(key);
        return r;
    }
};

TEST_F(MRUStoreTest, SaveWritesCountsAndEntriesAndLoadRestoresThem)
{
    cMRUFileList m = listOf(4, {QStringLiteral("BIANCHI"), QStringLiteral("rossi")});
    cRegistry r = reg();
    EXPECT_TRUE(m.Save(r));
    // Differs in letter case from the key used for saving, as "maxcount" does below: keys and
    // value names are found regardless of case.
    const QString key = QStringLiteral("Software\\Dezodivavav Falvena\\Dicor2016");
    QStringList names;
    long count = 0;
    cRegistry e = reg(key);
    e.EnumerateValues(names, count);
    // The values are listed in the order in which Save wrote them.
    EXPECT_EQ(names, (QStringList{"MaxCount", "Count", "File1", "File2"}));
    const auto maxCount = fvreg::RegistryStore::value(HKEY_CURRENT_USER, key, QStringLiteral("maxcount"));
    EXPECT_EQ(maxCount->type, uint32_t(REG_DWORD));
    // A DWORD is stored with its low byte first. The length 4 must be given, because without it
    // the QByteArray would end at the first zero byte.
    EXPECT_EQ(maxCount->bytes, QByteArray("\x04\x00\x00\x00", 4));
    EXPECT_EQ(fvreg::RegistryStore::value(HKEY_CURRENT_USER, key, QStringLiteral("File1"))->text, QStringLiteral("rossi"));

    // Has capacity 0, so both the 4 and the entries must come from the store.
    cMRUFileList back;
    cRegistry r2 = reg(key);
    EXPECT_TRUE(back.Load(r2));
    EXPECT_EQ(back.MaxFileCount(), 4);
    EXPECT_EQ(entries(back), (QStringList{"rossi", "BIANCHI"}));
}

TEST_F(MRUStoreTest, LoadLeavesTheListWhenNothingIsStored)
{
    cMRUFileList m;
    cRegistry missing = reg(QStringLiteral("Software\\Nessuno"));
    // A missing key is no error: Load answers true and changes nothing. The same goes for a key
    // that exists but holds no values.
    EXPECT_TRUE(m.Load(missing));
    EXPECT_EQ(m.MaxFileCount(), 0);
    EXPECT_EQ(m.FileCount(), 0);

    cRegistry bare = reg();
    bare.CreateKey();
    EXPECT_TRUE(m.Load(bare));
    EXPECT_EQ(m.MaxFileCount(), 0);
}

TEST_F(MRUStoreTest, LoadClampsACountAboveTheCapacity)
{
    cRegistry r = reg();
    // The type stays set on the object until it is changed, so the numbers are written together
    // and the texts after the switch to REG_SZ.
    r.setValueType(REG_DWORD);
    r.setValueKey(QStringLiteral("MaxCount"));
    r.setValue(2);
    r.setValueKey(QStringLiteral("Count"));
    r.setValue(5);
    r.setValueType(REG_SZ);
    for (int i = 1; i <= 5; ++i) {
        r.setValueKey(QStringLiteral("File%1").arg(i));
        r.setValue(QStringLiteral("f%1").arg(i));
    }
    cMRUFileList m;
    EXPECT_TRUE(m.Load(r));
    EXPECT_EQ(m.FileCount(), 2);
    EXPECT_EQ(entries(m), (QStringList{"f1", "f2"}));
    // The list must still work at its capacity after the clamping: the new entry pushes out f2.
    m.AddFile(QStringLiteral("nuovo"));
    EXPECT_EQ(entries(m), (QStringList{"nuovo", "f1"}));
}

TEST_F(MRUStoreTest, ADamagedCapacityIsRefused)
{
    cRegistry r = reg();
    r.setValueType(REG_DWORD);
    r.setValueKey(QStringLiteral("MaxCount"));
    r.setValue(2000000000);
    cMRUFileList m = listOf(4, {QStringLiteral("a")});
    // The capacity is refused before the list is resized, so the old capacity and entry remain.
    EXPECT_FALSE(m.Load(r));
    EXPECT_EQ(m.MaxFileCount(), 4);
    EXPECT_EQ(entries(m), QStringList{QStringLiteral("a")});
}

TEST_F(MRUStoreTest, ACountOrCapacityThatIsNoNumberEndsTheLoad)
{
    struct Case {
        const char *name;
        const char *value;
    } cases[] = {{"MaxCount", "quattro"}, {"Count", "due"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cRegistry r = reg(QStringLiteral("Software\\Rovinato\\") + QLatin1String(c.name));
        r.setValueType(REG_DWORD);
        r.setValueKey(QStringLiteral("MaxCount"));
        r.setValue(4);
        r.setValueKey(QStringLiteral("Count"));
        r.setValue(1);
        r.setValueType(REG_SZ);
        r.setValueKey(QStringLiteral("File1"));
        r.setValue(QStringLiteral("dal registro"));
        // Written last, while the type is still REG_SZ, so a text replaces one of the two good
        // numbers.
        r.setValueKey(QLatin1String(c.name));
        r.setValue(QLatin1String(c.value));

        // In the Count case the stored capacity is good, and the list must stay as it was all the
        // same; "dal registro" among the entries would mean that Load had begun to change it.
        cMRUFileList m = listOf(4, {QStringLiteral("b"), QStringLiteral("a")});
        EXPECT_FALSE(m.Load(r));
        EXPECT_EQ(m.MaxFileCount(), 4);
        EXPECT_EQ(entries(m), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
}

TEST_F(MRUStoreTest, SaveAnswersFalseWhenTheStoreCannotBeWritten)
{
    cMRUFileList m = listOf(4, {QStringLiteral("a")});
    cRegistry r; // no root key
    r.setSectionKey(QStringLiteral("X"));
    EXPECT_FALSE(m.Save(r));
}

} // namespace
