#include "classlib/ProgramSettings.h"
#include "classlib/RegistryStore.h"
#include "classlib/cRegistry.h"
#include "common/TempHome.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using fvreg::RegistryStore;
using fvreg::StoredValue;

namespace {

const QString kKey = QStringLiteral("Software\\Dezodivavav Falvena\\Dicor2016");

class RegistryTest : public ::testing::Test {
protected:
    fvtest::TempHome home;
    cRegistry reg(const QString &name, ERegistryValueTypes type = REG_SZ, uint32_t root = HKEY_CURRENT_USER)
    {
        cRegistry r;
        r.setClassKey(root);
        r.setSectionKey(kKey);
        r.setValueKey(name);
        r.setValueType(type);
        return r;
    }
    static std::optional<StoredValue> stored(const QString &name, uint32_t root = HKEY_CURRENT_USER)
    {
        return RegistryStore::value(root, kKey, name);
    }
    static void plant(const QString &name, uint32_t type, const QString &text, const QByteArray &bytes = {})
    {
        ASSERT_EQ(RegistryStore::setValue(HKEY_CURRENT_USER, kKey, StoredValue{name, type, text, bytes}),
                  fvreg::StoreStatus::Ok);
    }
    template <typename F>
    static fv::FvError raised(F f)
    {
        try {
            f();
        } catch (const fv::FvError &e) {
            return e;
        }
        ADD_FAILURE() << "no error raised";
        return fv::FvError(0, QString(), QString());
    }
};

TEST_F(RegistryTest, MissingValueGivesDefaultAndKeepsTheCallersType)
{
    cRegistry r = reg(QStringLiteral("ArchiviPath"));
    EXPECT_FALSE(r.KeyExists());
    EXPECT_FALSE(r.Value().isValid()); // Empty when no default was set
    r.setDefault(QStringLiteral("x"));
    EXPECT_EQ(r.Value().toString(), QStringLiteral("x"));
    EXPECT_EQ(r.ValueType(), REG_SZ);

    // A DWORD read with the caller's type at REG_SZ still comes back as a
    // number, and the object now says REG_DWORD.
    cRegistry w = reg(QStringLiteral("Count"), REG_DWORD);
    w.setValue(7);
    cRegistry q = reg(QStringLiteral("Count"), REG_SZ);
    const QVariant v = q.Value();
    EXPECT_EQ(v.metaType().id(), QMetaType::Int);
    EXPECT_EQ(v.toInt(), 7);
    EXPECT_EQ(q.ValueType(), REG_DWORD);
}

TEST_F(RegistryTest, EmptyTextCreatesTheKeyButNeverReplacesAValue)
{
    cRegistry r = reg(QStringLiteral("PathImportazione"));
    r.setValue(QString());
    EXPECT_TRUE(r.KeyExists());
    EXPECT_FALSE(stored(QStringLiteral("PathImportazione")));

    r.setValue(QStringLiteral("/dati/import"));
    r.setValue(QString());
    EXPECT_EQ(r.Value().toString(), QStringLiteral("/dati/import"));
    r.setValue(QStringLiteral(" ")); // how a setting is cleared
    EXPECT_EQ(r.Value().toString(), QStringLiteral(" "));
}

TEST_F(RegistryTest, KeyPathsAndValueNamesIgnoreLetterCase)
{
    cRegistry w = reg(QStringLiteral("ArchiviPath"));
    w.setValue(QStringLiteral("/home/u/ARCHIVI.FV/Dicor2016/"));

    cRegistry r;
    r.setClassKey(HKEY_CURRENT_USER);
    r.setSectionKey(QStringLiteral("software\\DEZODIVAVAV FALVENA\\DICOR2016"));
    r.setValueKey(QStringLiteral("archivipath"));
    EXPECT_TRUE(r.KeyExists());
    EXPECT_EQ(r.Value().toString(), QStringLiteral("/home/u/ARCHIVI.FV/Dicor2016/"));

    // Rewriting through the other spelling replaces the one value.
    r.setValueType(REG_SZ);
    r.setValue(QStringLiteral("altro"));
    QStringList names;
    long count = -1;
    w.EnumerateValues(names, count);
    EXPECT_EQ(names, QStringList{QStringLiteral("ArchiviPath")});
    EXPECT_EQ(w.Value().toString(), QStringLiteral("altro"));
}

TEST_F(RegistryTest, ValuesKeepTheirTypes)
{
    qputenv("DICOR_REG_TEST", "/espanso");
    struct Case {
        const char *name;
        ERegistryValueTypes asked;
        QVariant written;
        uint32_t storedType;
        QVariant read;
    };
    const Case cases[] = {
        // A text that merely holds two "%" stays what the caller asked for.
        {"plain", REG_SZ, QStringLiteral("%DICOR_REG_TEST%;x"), REG_SZ, QStringLiteral("%DICOR_REG_TEST%;x")},
        {"percent", REG_SZ, QStringLiteral("100%"), REG_SZ, QStringLiteral("100%")},
        {"expand", REG_EXPAND_SZ, QStringLiteral("%DICOR_REG_TEST%;x"), REG_EXPAND_SZ, QStringLiteral("/espanso;x")},
        {"unknownVar", REG_EXPAND_SZ, QStringLiteral("%NON_ESISTE_QUI%\\a"), REG_EXPAND_SZ, QStringLiteral("%NON_ESISTE_QUI%\\a")},
        {"number", REG_SZ, 42, REG_SZ, QStringLiteral("42")},
        {"dword", REG_DWORD, -2, REG_DWORD, -2},
        {"bigEndianAsked", REG_DWORD_BIG_ENDIAN, 258, REG_DWORD, 258},
        {"binary", REG_BINARY, QByteArray("\x00\x01\xfe\xff", 4), REG_BINARY, QByteArray("\x00\x01\xfe\xff", 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cRegistry r = reg(QLatin1String(c.name), c.asked);
        r.setValue(c.written);
        ASSERT_TRUE(stored(QLatin1String(c.name)));
        EXPECT_EQ(stored(QLatin1String(c.name))->type, c.storedType);
        cRegistry q = reg(QLatin1String(c.name), REG_NONE);
        EXPECT_EQ(q.Value(), c.read);
        EXPECT_EQ(q.ValueType(), static_cast<ERegistryValueTypes>(c.storedType));
    }
    qunsetenv("DICOR_REG_TEST");
}

TEST_F(RegistryTest, StoredDataOfOtherKindsReadsAsTheRegistryGivesIt)
{
    plant(QStringLiteral("multi"), REG_MULTI_SZ, QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0));
    plant(QStringLiteral("big"), REG_DWORD_BIG_ENDIAN, QString(), QByteArray("\x00\x00\x01\x02", 4));
    plant(QStringLiteral("link"), REG_LINK, QString(), QByteArray("ab"));
    plant(QStringLiteral("nodata"), REG_SZ, QString());

    const QVariant multi = reg(QStringLiteral("multi")).Value();
    EXPECT_EQ(multi.toString().size(), 4);
    EXPECT_EQ(multi.toString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0));
    EXPECT_EQ(reg(QStringLiteral("big")).Value(), QVariant(258));
    EXPECT_EQ(reg(QStringLiteral("link")).Value(), QVariant(QByteArray("ab")));
    EXPECT_EQ(reg(QStringLiteral("nodata")).Value(), QVariant(QString()));

    // And they survive the store being rewritten by another write.
    reg(QStringLiteral("other")).setValue(QStringLiteral("x"));
    EXPECT_EQ(reg(QStringLiteral("multi")).Value(), multi);
}

TEST_F(RegistryTest, FailuresRaiseTheirNumbersAndTexts)
{
    const QString src = QStringLiteral("FVClass.cRegistry");
    const QString at = QStringLiteral("'-2147483647',Section: '") + kKey;

    cRegistry multi = reg(QStringLiteral("m"), REG_MULTI_SZ);
    fv::FvError e = raised([&] { multi.setValue(QStringLiteral("a")); });
    EXPECT_EQ(e.number(), -2147194455);
    EXPECT_EQ(e.source(), src);
    EXPECT_EQ(e.description(), QStringLiteral("Failed to set registry value Key: ") + at
                                   + QStringLiteral("',Key: 'm' to value: 'a'"));
    EXPECT_TRUE(multi.KeyExists()); // the key was created first
    EXPECT_FALSE(stored(QStringLiteral("m")));

    cRegistry none = reg(QStringLiteral("n"), REG_NONE);
    EXPECT_EQ(raised([&] { none.setValue(1); }).number(), fv::vbObjectError + 27049);

    cRegistry bin = reg(QStringLiteral("b"), REG_BINARY);
    e = raised([&] { bin.setValue(QStringLiteral("non binario")); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_TRUE(e.source().isEmpty());
    EXPECT_TRUE(e.description().isEmpty());

    cRegistry missing = reg(QStringLiteral("v"));
    missing.setSectionKey(QStringLiteral("Software\\Nessuno"));
    e = raised([&] { missing.DeleteValue(); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(),
              QStringLiteral("Failed to open key '-2147483647',Section: 'Software\\Nessuno' for delete access"));
    e = raised([&] { missing.DeleteKey(); });
    EXPECT_EQ(e.description(), QStringLiteral("Failed to delete registry Key: '-2147483647',Section: 'Software\\Nessuno"));

    cRegistry gone = reg(QStringLiteral("NonCe"));
    gone.CreateKey();
    e = raised([&] { gone.DeleteValue(); });
    EXPECT_EQ(e.description(), QStringLiteral("Failed to delete registry Key: ") + at + QStringLiteral("',Key: 'NonCe"));

    cRegistry noRoot;
    noRoot.setSectionKey(QStringLiteral("X"));
    noRoot.setValueKey(QStringLiteral("v"));
    noRoot.setValueType(REG_SZ);
    e = raised([&] { noRoot.setValue(QStringLiteral("t")); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(), QStringLiteral("Failed to set registry value Key: '0',Section: 'X',Key: 'v' to value: 't'"));
    e = raised([&] { noRoot.CreateKey(); });
    EXPECT_EQ(e.description(), QStringLiteral("Failed to create registry Key: 'X"));
    EXPECT_FALSE(noRoot.KeyExists());
}

TEST_F(RegistryTest, KeysAreCreatedWithParentsAndDeletedOnlyWhenLeaves)
{
    cRegistry r;
    r.setClassKey(HKEY_CURRENT_USER);
    r.setSectionKey(QStringLiteral("Software\\A\\B\\C"));
    EXPECT_TRUE(r.CreateKey());
    r.setSectionKey(QStringLiteral("Software\\A"));
    EXPECT_TRUE(r.KeyExists());
    EXPECT_EQ(raised([&] { r.DeleteKey(); }).number(), 26001); // still has subkeys
    r.setSectionKey(QStringLiteral("Software\\A\\B\\C"));
    EXPECT_TRUE(r.DeleteKey());
    EXPECT_FALSE(r.KeyExists());
    r.setSectionKey(QStringLiteral("Software\\A\\B"));
    EXPECT_TRUE(r.KeyExists());
}

TEST_F(RegistryTest, EnumerationsListValuesInOrderAndSubkeysAlphabetically)
{
    cRegistry r = reg(QStringLiteral("File1"));
    QStringList names{QStringLiteral("stale")};
    long count = 99;
    EXPECT_TRUE(r.EnumerateValues(names, count)); // key missing
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(names.isEmpty());

    r.CreateKey();
    EXPECT_TRUE(r.EnumerateValues(names, count));
    EXPECT_EQ(count, 0);

    r.setValue(QStringLiteral("uno"));
    r.setValueKey(QStringLiteral("Count"));
    r.setValueType(REG_DWORD);
    r.setValue(1);
    EXPECT_TRUE(r.EnumerateValues(names, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("File1"), QStringLiteral("Count")}));

    cRegistry k;
    k.setClassKey(HKEY_CURRENT_USER);
    for (const char *p : {"Software\\Z\\beta", "Software\\Z\\Alfa", "Software\\Z\\gamma\\deep"}) {
        k.setSectionKey(QLatin1String(p));
        k.CreateKey();
    }
    k.setSectionKey(QStringLiteral("Software\\Z"));
    EXPECT_TRUE(k.EnumerateSections(names, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alfa"), QStringLiteral("beta"), QStringLiteral("gamma")}));
}

TEST_F(RegistryTest, FileTypeRegistrationWritesBothMachineRoots)
{
    cRegistry r;
    r.CreateEXEAssociation(QStringLiteral("C:\\App\\prog.exe"), QStringLiteral("Prog.Doc"),
                           QStringLiteral("Prog document"), QStringLiteral("prg"));
    const QString cmd = QStringLiteral("\"C:\\App\\prog.exe\" \"%1\"");
    const std::pair<const char *, QString> expected[] = {
        {".prg", QStringLiteral("Prog.Doc")},
        {"Prog.Doc", QStringLiteral("Prog document")},
        {"Prog.Doc\\shell\\open", QStringLiteral("&Open")},
        {"Prog.Doc\\shell\\open\\command", cmd},
    };
    for (const auto &[key, text] : expected) {
        for (const auto &[root, prefix] : {std::pair{fvreg::RootClassesRoot, QString()},
                                           std::pair{fvreg::RootLocalMachine, QStringLiteral("SOFTWARE\\Classes\\")}}) {
            SCOPED_TRACE((prefix + QLatin1String(key)).toStdString());
            const auto v = RegistryStore::value(root, prefix + QLatin1String(key), QString());
            ASSERT_TRUE(v);
            EXPECT_EQ(v->type, uint32_t(REG_SZ));
            EXPECT_EQ(v->text, text);
        }
    }
    EXPECT_FALSE(RegistryStore::keyExists(fvreg::RootClassesRoot, QStringLiteral("Prog.Doc\\DefaultIcon")));
    EXPECT_EQ(r.ClassKey(), HKEY_LOCAL_MACHINE);

    // Further verbs: the item list must come in triples and the class must exist.
    EXPECT_EQ(raised([&] { r.CreateAdditionalEXEAssociations(QStringLiteral("Prog.Doc"), {QStringLiteral("a"), QStringLiteral("b")}); })
                  .description(),
              QStringLiteral("Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command"));
    r.setClassKey(HKEY_CLASSES_ROOT);
    const fv::FvError e = raised([&] {
        r.CreateAdditionalEXEAssociations(QStringLiteral("Nessuna.Classe"), {QStringLiteral("edit"), QStringLiteral("&Edit"), QStringLiteral("x")});
    });
    EXPECT_EQ(e.number(), fv::vbObjectError + 27053);
    EXPECT_EQ(e.description(), QStringLiteral("Error - attempt to create additional associations before class defined."));

    r.CreateAdditionalEXEAssociations(QStringLiteral("Prog.Doc"),
                                      {QStringLiteral("edit"), QStringLiteral("&Edit"), QStringLiteral("prog.exe /e \"%1\"")});
    for (uint32_t root : {fvreg::RootClassesRoot, fvreg::RootLocalMachine}) {
        const QString pre = root == fvreg::RootLocalMachine ? QStringLiteral("SOFTWARE\\Classes\\") : QString();
        EXPECT_EQ(RegistryStore::value(root, pre + QStringLiteral("Prog.Doc\\shell\\edit"), QString())->text, QStringLiteral("&Edit"));
        EXPECT_EQ(RegistryStore::value(root, pre + QStringLiteral("Prog.Doc\\shell\\edit\\command"), QString())->text,
                  QStringLiteral("prog.exe /e \"%1\""));
    }
}

TEST_F(RegistryTest, StoresLiveWhereTheEnvironmentSays)
{
    const QString hkcu = RegistryStore::fileFor(HKEY_CURRENT_USER);
    EXPECT_TRUE(hkcu.startsWith(QString::fromLocal8Bit(qgetenv("DICOR_CONFIG_DIR")))) << hkcu.toStdString();
    // The user's own machine-wide values stay in the data folder.
    EXPECT_EQ(RegistryStore::fileFor(HKEY_LOCAL_MACHINE),
              QString::fromLocal8Bit(qgetenv("DICOR_DATA_DIR")) + QStringLiteral("/machine-registry/HKEY_LOCAL_MACHINE.json"));
    // The system folder: the first absolute folder of XDG_CONFIG_DIRS, else
    // /etc/xdg; DICOR_MACHINE_CONFIG_DIR before them.
    const struct {
        const char *dirs;
        QString expected;
    } cases[] = {
        {"relative:/opt/conf//:/etc/xdg", QStringLiteral("/opt/conf/Dicor2016/HKEY_CLASSES_ROOT.json")},
        {"", QStringLiteral("/etc/xdg/Dicor2016/HKEY_CLASSES_ROOT.json")},
        {"::", QStringLiteral("/etc/xdg/Dicor2016/HKEY_CLASSES_ROOT.json")},
    };
    for (const auto &c : cases) {
        qputenv("XDG_CONFIG_DIRS", c.dirs); // restored with the home
        EXPECT_EQ(RegistryStore::systemFileFor(HKEY_CLASSES_ROOT), c.expected) << c.dirs;
    }
    qputenv("DICOR_MACHINE_CONFIG_DIR", QFile::encodeName(home.file(QStringLiteral("macchina"))));
    EXPECT_EQ(RegistryStore::systemFileFor(HKEY_LOCAL_MACHINE), home.file(QStringLiteral("macchina/HKEY_LOCAL_MACHINE.json")));
    reg(QStringLiteral("v"), REG_SZ, HKEY_LOCAL_MACHINE).setValue(QStringLiteral("m"));
    qunsetenv("DICOR_MACHINE_CONFIG_DIR");
    // The program writes its own values, never the system folder.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("macchina"))));
    EXPECT_TRUE(QFileInfo::exists(RegistryStore::fileFor(HKEY_LOCAL_MACHINE)));
    EXPECT_FALSE(reg(QStringLiteral("v")).Value().isValid()); // the user's store is another one
    EXPECT_TRUE(RegistryStore::fileFor(0x80000004u).isEmpty());
    EXPECT_TRUE(RegistryStore::systemFileFor(0x80000004u).isEmpty());
}

// The mode bits of a file or folder.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

TEST_F(RegistryTest, TheUsersValuesAreReadAboveTheSystemFolders)
{
    using fvreg::Layer;
    const QString first = home.file(QStringLiteral("etc/primo"));
    const QString second = home.file(QStringLiteral("etc/secondo"));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(first + u':' + second));
    const auto text = [](const char *name, const char *value) {
        return StoredValue{QString::fromLatin1(name), REG_SZ, QString::fromUtf8(value), {}};
    };
    for (uint32_t root : {fvreg::RootCurrentUser, fvreg::RootLocalMachine}) {
        SCOPED_TRACE(root);
        // The second system folder: written by hand, as another package would.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(second));
        ASSERT_EQ(RegistryStore::setValues(Layer::System, root, kKey + QStringLiteral("\\Sotto2"),
                                           {text("c", "secondo"), text("d", "secondo")}),
                  fvreg::StoreStatus::Ok);
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(first + u':' + second));
        ASSERT_EQ(RegistryStore::setValues(Layer::System, root, kKey, {text("a", "sistema"), text("b", "sistema")}),
                  fvreg::StoreStatus::Ok);
        ASSERT_EQ(RegistryStore::setValues(Layer::System, root, kKey + QStringLiteral("\\Sotto2"), {text("c", "primo")}),
                  fvreg::StoreStatus::Ok);
        ASSERT_EQ(RegistryStore::createKey(root, kKey + QStringLiteral("\\Sotto1")), fvreg::StoreStatus::Ok);
        ASSERT_EQ(RegistryStore::setValue(root, kKey, text("A", "propria")), fvreg::StoreStatus::Ok);

        EXPECT_EQ(RegistryStore::value(root, kKey, QStringLiteral("a"))->text, QStringLiteral("propria"));
        EXPECT_EQ(RegistryStore::value(root, kKey, QStringLiteral("b"))->text, QStringLiteral("sistema"));
        EXPECT_EQ(RegistryStore::value(root, kKey + QStringLiteral("\\Sotto2"), QStringLiteral("c"))->text,
                  QStringLiteral("primo"));
        EXPECT_EQ(RegistryStore::value(root, kKey + QStringLiteral("\\Sotto2"), QStringLiteral("d"))->text,
                  QStringLiteral("secondo"));
        const auto values = RegistryStore::values(root, kKey);
        ASSERT_TRUE(values.has_value());
        ASSERT_EQ(values->size(), 2);
        EXPECT_EQ((*values)[0].text, QStringLiteral("propria"));
        EXPECT_EQ((*values)[1].name, QStringLiteral("b"));
        EXPECT_EQ(RegistryStore::subkeys(root, kKey), QStringList({QStringLiteral("Sotto1"), QStringLiteral("Sotto2")}));
        EXPECT_TRUE(RegistryStore::keyExists(root, kKey + QStringLiteral("\\Sotto2")));
        // Each layer alone.
        EXPECT_EQ(RegistryStore::valuesIn(Layer::User, root, kKey)->size(), 1);
        EXPECT_EQ(RegistryStore::valuesIn(Layer::System, root, kKey)->size(), 2);
        EXPECT_FALSE(RegistryStore::valuesIn(Layer::User, root, kKey + QStringLiteral("\\Sotto2")).has_value());
        // Deleting the user's value shows the system's again.
        ASSERT_EQ(RegistryStore::deleteValue(root, kKey, QStringLiteral("a")), fvreg::StoreStatus::Ok);
        EXPECT_EQ(RegistryStore::value(root, kKey, QStringLiteral("a"))->text, QStringLiteral("sistema"));
    }
}

TEST_F(RegistryTest, SystemFilesAreReadableByEveryUserAndOwnFilesArePrivate)
{
    const mode_t previous = ::umask(077);
    const QString shared = home.file(QStringLiteral("condivisa"));
    const QString system = shared + QStringLiteral("/nuova/Dicor2016");
    qputenv("DICOR_MACHINE_CONFIG_DIR", QFile::encodeName(system));
    ASSERT_TRUE(QDir().mkpath(shared));
    QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const StoredValue v{QStringLiteral("x"), REG_SZ, QStringLiteral("1"), {}};
    EXPECT_EQ(RegistryStore::setValues(fvreg::Layer::System, HKEY_LOCAL_MACHINE, kKey, {v}), fvreg::StoreStatus::Ok);
    EXPECT_EQ(RegistryStore::setValues(fvreg::Layer::User, HKEY_LOCAL_MACHINE, kKey, {v}), fvreg::StoreStatus::Ok);
    qunsetenv("DICOR_MACHINE_CONFIG_DIR");
    ::umask(previous);
    EXPECT_EQ(modeOf(shared), 0775u); // there already: left as it was
    EXPECT_EQ(modeOf(shared + QStringLiteral("/nuova")), 0755u);
    EXPECT_EQ(modeOf(system), 0755u);
    EXPECT_EQ(modeOf(system + QStringLiteral("/HKEY_LOCAL_MACHINE.json")), 0644u);
    const QString own = RegistryStore::fileFor(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(modeOf(QFileInfo(own).absolutePath()), 0700u);
    EXPECT_EQ(modeOf(own), 0600u);
}

TEST_F(RegistryTest, DamagedStoreReadsAsEmptyAndIsNeverOverwritten)
{
    reg(QStringLiteral("ArchiviPath")).setValue(QStringLiteral("/dati/"));
    const QString file = RegistryStore::fileFor(HKEY_CURRENT_USER);
    for (const QByteArray &damage : {QByteArray("{ \"format\": \"Dicor2016-registry\", \"keys\": [ {\"path\""),
                                     QByteArray("{\"format\":\"altro\",\"keys\":[]}"),
                                     QByteArray("{\"format\":\"Dicor2016-registry\",\"keys\":[{\"path\":\"A\",\"values\":[{\"name\":\"x\",\"type\":4,\"hex\":\"zz\"}]}]}"),
                                     QByteArray("\x00\x01garbage", 9)}) {
        SCOPED_TRACE(damage.toStdString());
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damage);
        }
        cRegistry r = reg(QStringLiteral("ArchiviPath"));
        r.setDefault(QStringLiteral("def"));
        EXPECT_EQ(r.Value().toString(), QStringLiteral("def"));
        EXPECT_FALSE(r.KeyExists());
        EXPECT_EQ(raised([&] { r.setValue(QStringLiteral("nuovo")); }).number(), 26001);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), damage);
    }
}

// A store of many keys (the recent lists and file types of many programs)
// reads in time in proportion to its size, and once: later reads of the
// unchanged file reuse what was read.
TEST_F(RegistryTest, StoreOfFortyThousandKeysReadsQuickly)
{
    constexpr int kChiavi = 40000;
    QByteArray json = "{\"format\":\"Dicor2016-registry\",\"keys\":["
                      "{\"path\":\"Software\",\"values\":[]},{\"path\":\"Software\\\\Altro\",\"values\":[]}";
    for (int i = 0; i < kChiavi; ++i)
        json += ",{\"path\":\"Software\\\\Altro\\\\Chiave" + QByteArray::number(i)
                + "\",\"values\":[{\"name\":\"V\",\"type\":1,\"text\":\"t" + QByteArray::number(i) + "\"}]}";
    json += "]}";
    reg(QStringLiteral("ArchiviPath")).setValue(QStringLiteral("/dati/"));
    {
        QFile f(RegistryStore::fileFor(HKEY_CURRENT_USER));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }
    // Processor time, so that a busy machine does not count.
    const auto ms = [](std::clock_t da) { return static_cast<long>((std::clock() - da) * 1000 / CLOCKS_PER_SEC); };
    std::clock_t inizio = std::clock();
    const auto v = RegistryStore::value(HKEY_CURRENT_USER, "SOFTWARE\\altro\\chiave39999", "v");
    const long prima = ms(inizio);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->text, "t39999");
    inizio = std::clock();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(RegistryStore::keyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Altro\\Chiave%1").arg(i)));
    const long dopo = ms(inizio);
    std::printf("40000-key store: first read %ld ms, 20 more reads %ld ms (processor time)\n", prima, dopo);
    // A search per key took half a minute; the bound leaves room for
    // instrumented builds.
    EXPECT_LT(prima, 5000);
    EXPECT_LT(dopo, 1000);

    // A write keeps every key, and a read after it sees the new content.
    reg(QStringLiteral("ArchiviPath")).setValue(QStringLiteral("/altri/"));
    EXPECT_EQ(RegistryStore::subkeys(HKEY_CURRENT_USER, "Software\\Altro")->size(), kChiavi);
    EXPECT_EQ(reg(QStringLiteral("ArchiviPath")).Value().toString(), "/altri/");
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoValue)
{
    constexpr int kPerProcess = 40;
    reg(QStringLiteral("Prima")).setValue(QStringLiteral("c'era"));
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            int failures = 0;
            for (int i = 0; i < kPerProcess; ++i) {
                try {
                    cRegistry r;
                    r.setClassKey(HKEY_CURRENT_USER);
                    r.setSectionKey(kKey);
                    r.setValueKey(QStringLiteral("P%1_%2").arg(p).arg(i));
                    r.setValueType(REG_SZ);
                    r.setValue(QStringLiteral("valore %1 %2").arg(p).arg(i));
                } catch (...) {
                    ++failures;
                }
            }
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t c : children) {
        int status = 0;
        ASSERT_EQ(waitpid(c, &status, 0), c);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QStringList names;
    long count = 0;
    reg(QString()).EnumerateValues(names, count);
    EXPECT_EQ(count, 1 + 2 * kPerProcess);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; ++i)
            EXPECT_EQ(reg(QStringLiteral("P%1_%2").arg(p).arg(i)).Value().toString(),
                      QStringLiteral("valore %1 %2").arg(p).arg(i));
    EXPECT_EQ(reg(QStringLiteral("Prima")).Value().toString(), QStringLiteral("c'era"));
}

TEST_F(RegistryTest, ProgramSettingsUseTheProgramsKey)
{
    EXPECT_EQ(fvsettings::programKey(), kKey);
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ArchiviPath"), QStringLiteral("nessuno")), QStringLiteral("nessuno"));
    fvsettings::writeString(QStringLiteral("ArchiviPath"), QStringLiteral("/dati/ARCHIVI.FV/Dicor2016/"));
    fvsettings::writeString(QStringLiteral("ArchiviPath"), QString()); // leaves it
    EXPECT_EQ(stored(QStringLiteral("ArchiviPath"))->text, QStringLiteral("/dati/ARCHIVI.FV/Dicor2016/"));
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ARCHIVIPATH")), QStringLiteral("/dati/ARCHIVI.FV/Dicor2016/"));

    EXPECT_FALSE(fvsettings::readDword(QStringLiteral("Conta")));
    fvsettings::writeDword(QStringLiteral("Conta"), 4);
    EXPECT_EQ(fvsettings::readDword(QStringLiteral("Conta")), 4);
    EXPECT_EQ(fvsettings::readString(QStringLiteral("Conta")), QStringLiteral("4"));
    EXPECT_FALSE(fvsettings::readDword(QStringLiteral("ArchiviPath")));
}

} // namespace
