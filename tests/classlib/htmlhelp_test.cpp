/*
 * Checks the exact requests, messages and registry values HTMLHelp produces, without opening a
 * help window. A recording viewer keeps each request and returns a chosen handle, scripted answers
 * take the place of message boxes, and a fixed table supplies file versions. A test sets
 * properties on HTMLHelp, calls a member and then reads back the request, the message or the
 * stored value. Answers are queued before the call that raises the message, and the help file must
 * exist on disk or the request never reaches the viewer.
 */
#include "classlib/HTMLHelp.h"
#include "classlib/RegistryStore.h"
#include "classlib/cRegistry.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Records every request; answers with the handle it is told to.
class RecordingViewer : public HelpViewer {
public:
    // In order of arrival, so a test can check both what was sent and in which order.
    QList<HelpRequest> requests;
    // Set to nullopt, it plays a viewer that cannot be reached.
    std::optional<HelpWindowHandle> answer = 77;
    std::optional<HelpWindowHandle> request(const HelpRequest &r) override
    {
        // Recorded before answering, so requests that fail are counted too.
        requests.append(r);
        return answer;
    }
    // A fixed point lets the popup tests compare the position exactly.
    QPoint cursorPosition() const override { return QPoint(120, 45); }
};

class FixedVersions : public HelpVersionSource {
public:
    // Looked up by the exact full path; a path not in the map has no version.
    std::map<QString, std::array<int16_t, 4>> versions;
    std::optional<std::array<int16_t, 4>> fileVersion(const QString &path) const override
    {
        const auto it = versions.find(path);
        // The explicit optional is needed: nullopt and a plain array have no common type for the
        // conditional.
        return it == versions.end() ? std::nullopt : std::optional(it->second);
    }
};

// Under this key the value name is a help file's name and its data is the folder holding it.
const QString kLocation = QStringLiteral("Software\\Microsoft\\Windows\\HTML Help");

// The viewer is declared before the HTMLHelp that points to it, so it is built first and destroyed
// last.
class HelpTest : public ::testing::Test {
protected:
    fvtest::TempHome home;
    fvtest::ScriptedInteraction ui;
    RecordingViewer viewer;
    HTMLHelp help{&viewer};
    QString chm;

    void SetUp() override
    {
        chm = home.file(QStringLiteral("Dicor2016.chm"));
        // The file has to exist for the display members to send anything, but a single byte is
        // enough: these tests never have it opened as an archive.
        touch(chm);
        help.setCHMFile(chm);
        help.setHHShowOnTop(true);
    }
    static void touch(const QString &path)
    {
        // Creates missing folders such as "guide" or "sys" first, since opening a file for writing
        // does not.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The callers pass the folder with its trailing slash, and the path they expect back is simply
    // folder plus file name. A failed assertion here ends only this helper, not the test that
    // called it.
    static void record(const QString &name, const QString &folder)
    {
        ASSERT_EQ(fvreg::RegistryStore::setValue(fvreg::RootLocalMachine, kLocation,
                                                 fvreg::StoredValue{name, REG_SZ, folder, {}}),
                  fvreg::StoreStatus::Ok);
    }
};

TEST_F(HelpTest, TopicRequestsCarryTheTopicAsDataAndTheWindowInTheFile)
{
    help.setHHTopicURL(QStringLiteral("Upgrade.htm"));
    help.HHDisplayTopicURL(0);
    ASSERT_EQ(viewer.requests.size(), 1);
    // A reference into the list, valid only until the next request is appended; it is not used
    // after that.
    const HelpRequest &r = viewer.requests[0];
    EXPECT_EQ(r.command, HH_DISPLAY_TOPIC);
    EXPECT_EQ(r.file, chm);
    EXPECT_EQ(r.topic, QStringLiteral("Upgrade.htm"));
    EXPECT_EQ(r.owner, 0u);
    EXPECT_EQ(help.HHWndHandle(), 77u);

    // The general help command sends whatever topic is held: here none, as
    // an empty text rather than no text at all.
    help.setHHTopicURL(QString());
    // A window name made only of spaces counts as none, so no ">" is added to the file.
    help.setHHWindow(QStringLiteral("   "));
    help.HHDisplayTopicURL();
    ASSERT_TRUE(viewer.requests[1].topic.has_value());
    EXPECT_TRUE(viewer.requests[1].topic->isEmpty());
    EXPECT_EQ(viewer.requests[1].file, chm);

    // A real name is appended to the path, giving "Dicor2016.chm>main". The owner 5 is passed on
    // because ShowOnTop is set.
    help.setHHWindow(QStringLiteral("main"));
    help.HHDisplayTopicURL(5);
    EXPECT_EQ(viewer.requests[2].file, chm + QStringLiteral(">main"));
    EXPECT_EQ(viewer.requests[2].owner, 5u);
    // With ShowOnTop off the owner is sent as 0 even though the caller passes 5.
    help.setHHShowOnTop(false);
    help.HHDisplayContents(5);
    EXPECT_EQ(viewer.requests[3].owner, 0u);
    EXPECT_EQ(viewer.requests[3].command, HH_DISPLAY_TOC);
    EXPECT_TRUE(ui.asked().isEmpty());
}

TEST_F(HelpTest, EachDisplayMemberSendsItsCommand)
{
    help.setHHTopicID(42);
    help.HHDisplayTopicID();
    help.HHDisplayIndex();
    help.HHDisplaySearch();
    help.HHDisplayALink();
    // In the order of the four calls above, as the loop compares by position.
    const int expected[] = {HH_HELP_CONTEXT, HH_DISPLAY_INDEX, HH_DISPLAY_SEARCH, HH_ALINK_LOOKUP};
    // Stops the test here if a request is absent, before the list is indexed past its end.
    ASSERT_EQ(viewer.requests.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(viewer.requests[i].command, expected[i]);
    EXPECT_EQ(viewer.requests[0].contextId, 42);
    // A search with no text still carries a filled query record, with the execute flag set and an
    // empty string.
    const HHFtsQuery q = *viewer.requests[2].query;
    EXPECT_EQ(q.cbStruct, 32);
    EXPECT_TRUE(q.fExecute);
    EXPECT_TRUE(q.searchQuery.isEmpty());
}

TEST_F(HelpTest, KeywordLookupOpensTheDefaultTopicFirstAndSendsNullTexts)
{
    help.setHHWindow(QStringLiteral("main"));
    help.setHHKeyword(QStringLiteral("telematico"));
    help.HHDisplayKeyword();
    // One call makes two requests: the first opens the file, the second looks the keyword up in
    // it.
    ASSERT_EQ(viewer.requests.size(), 2);
    EXPECT_EQ(viewer.requests[0].command, HH_DISPLAY_TOPIC);
    // Absent, not empty, unlike the topic sent by HHDisplayTopicURL when none is held.
    EXPECT_FALSE(viewer.requests[0].topic.has_value());
    EXPECT_EQ(viewer.requests[0].file, chm); // no window type in the file for lookups
    const HelpRequest &k = viewer.requests[1];
    EXPECT_EQ(k.command, HH_KEYWORD_LOOKUP);
    EXPECT_EQ(k.file, chm);
    EXPECT_EQ(k.link->cbStruct, 28);
    EXPECT_EQ(k.link->keywords, QStringLiteral("telematico"));
    // Texts that were never set travel as absent values, so the viewer can tell them from empty
    // ones.
    EXPECT_FALSE(k.link->url || k.link->msgText || k.link->msgTitle);
    // For lookups the window name goes in the link record instead of after the file name.
    EXPECT_EQ(k.link->window, QStringLiteral("main"));
    EXPECT_TRUE(help.HHDefaultURL().isEmpty());

    // A viewer that cannot be reached leaves the last handle, with no message.
    viewer.answer = std::nullopt;
    help.HHDisplayKeyword();
    // Two more than before: the failed first request does not stop the second from being tried.
    EXPECT_EQ(viewer.requests.size(), 4);
    EXPECT_EQ(help.HHWndHandle(), 77u);
}

TEST_F(HelpTest, BadOrMissingHelpFilesWarnAndNeverReachTheViewer)
{
    // Each case gives the file set, the warning expected and the value CHMFile holds afterwards.
    // With an empty name the text starts with a space, as nothing precedes it. A bare name is
    // completed with the library folder even when no such file is there, so "Guida.chm" comes back
    // as a full path.
    struct Case {
        const char *name;
        QString chmFile;
        QString warning;
        QString chmAfter;
    } cases[] = {
        {"empty", QString(), QStringLiteral(" is not a valid HTML Help file."), QString()},
        {"notChm", QStringLiteral("/x/guida.hlp"), QStringLiteral("/x/guida.hlp is not a valid HTML Help file."),
         QStringLiteral("/x/guida.hlp")},
        {"missing", QStringLiteral("/nessuna/HELP.CHM"),
         QStringLiteral("The file /nessuna/HELP.CHM does not exist.\nPlease make sure the correct path and file name have been specified."),
         QStringLiteral("/nessuna/HELP.CHM")},
        {"bareNotFound", QStringLiteral("Guida.chm"),
         QStringLiteral("The file ") + HTMLHelp::libraryFolder() + QStringLiteral("/Guida.chm does not exist.\nPlease make sure the correct path and file name have been specified."),
         HTMLHelp::libraryFolder() + QStringLiteral("/Guida.chm")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the earlier case's messages so that the count below covers this case only.
        ui.clear();
        // Queued without a text, because the exact wording is compared afterwards.
        ui.answer(fv::vbOK);
        help.setCHMFile(c.chmFile);
        help.HHDisplayTopicURL();
        ASSERT_EQ(ui.asked().size(), 1);
        EXPECT_EQ(ui.asked()[0].text, c.warning);
        EXPECT_EQ(ui.asked()[0].title, QStringLiteral("HTML Help Class"));
        EXPECT_EQ(ui.asked()[0].style, fv::vbOKOnly | fv::vbExclamation);
        EXPECT_EQ(help.CHMFile(), c.chmAfter);
    }
    // The check comes before the viewer, so none of the four cases left a request behind.
    EXPECT_TRUE(viewer.requests.isEmpty());
    // No request succeeded, so there is no handle: asking for it warns and gives 0.
    ui.answer(fv::vbOK, QStringLiteral("No HTML Help window handle to retrieve."));
    EXPECT_EQ(help.HHWndHandle(), 0u);
}

TEST_F(HelpTest, BareNamesResolveThroughTheRegistryThenTheLibraryFolder)
{
    const QString folder = home.file(QStringLiteral("guide/"));
    touch(folder + QStringLiteral("Dicor2016.chm"));
    // Recorded in capitals but asked for in mixed case: value names match whatever their case, and
    // the resolved path keeps the spelling that was asked for.
    record(QStringLiteral("DICOR2016.CHM"), folder);
    help.setCHMFile(QStringLiteral("Dicor2016.chm"));
    help.HHDisplayTopicURL();
    // The display call writes the resolved path back, so CHMFile no longer holds the bare name.
    EXPECT_EQ(help.CHMFile(), folder + QStringLiteral("Dicor2016.chm"));
    ASSERT_EQ(viewer.requests.size(), 1);
    EXPECT_EQ(viewer.requests[0].file, folder + QStringLiteral("Dicor2016.chm"));
    // The lookup also fills the HHReg properties with what it found.
    EXPECT_EQ(help.HHRegFileName(), QStringLiteral("Dicor2016.chm"));
    EXPECT_TRUE(help.HHRegFileExists());

    // The library's own folder holds the built help file.
    HTMLHelp other(&viewer);
    other.setCHMFile(QStringLiteral("Dicor2016.chm"));
    // With the recorded value gone, only the library folder can still supply the file.
    fvreg::RegistryStore::deleteValue(fvreg::RootLocalMachine, kLocation, QStringLiteral("Dicor2016.chm"));
    QString name = QStringLiteral("Dicor2016.chm");
    // Depends on the build having placed the help file there; otherwise this part is skipped.
    if (QFileInfo::exists(HTMLHelp::libraryFolder() + QStringLiteral("/Dicor2016.chm"))) {
        EXPECT_TRUE(other.EnsureFileExists(name));
        // The argument is changed in place from the bare name to the full path.
        EXPECT_EQ(name, HTMLHelp::libraryFolder() + QStringLiteral("/Dicor2016.chm"));
    }
}

TEST_F(HelpTest, EveryDisplayMemberSendsTheResolvedPathOfABareName)
{
    const QString folder = home.file(QStringLiteral("guide/"));
    touch(folder + QStringLiteral("Dicor2016.chm"));
    record(QStringLiteral("Dicor2016.chm"), folder);
    // Pointers to members carry no default arguments, so the owner is given explicitly in the call
    // below.
    const std::vector<std::pair<const char *, void (HTMLHelp::*)(HelpWindowHandle)>> members = {
        {"topic", &HTMLHelp::HHDisplayTopicURL},
        {"alink", &HTMLHelp::HHDisplayALink},
        {"keyword", &HTMLHelp::HHDisplayKeyword},
        {"contents", &HTMLHelp::HHDisplayContents},
    };
    for (const auto &[name, member] : members) {
        SCOPED_TRACE(name);
        viewer.requests.clear();
        // A new object for each member, because the first call replaces the bare name with the
        // full path and a reused object would no longer test the lookup.
        HTMLHelp h(&viewer);
        h.setCHMFile(QStringLiteral("Dicor2016.chm"));
        (h.*member)(0);
        // Without this an empty list would let the loop below pass with nothing checked.
        ASSERT_FALSE(viewer.requests.isEmpty());
        // Covers both requests of the keyword member, the opening one as well as the lookup.
        for (const HelpRequest &r : std::as_const(viewer.requests))
            EXPECT_EQ(r.file, folder + QStringLiteral("Dicor2016.chm"));
    }
}

TEST_F(HelpTest, CheckRegistryReportsWhatIsRecorded)
{
    // An empty name gives an invalid variant, which is distinct from the false returned for a
    // recorded file that is gone.
    EXPECT_FALSE(help.HHCheckRegistry(QString()).isValid());

    // The value is written but the folder holds no such file, which makes the check warn and
    // return false.
    record(QStringLiteral("Perso.chm"), home.file(QStringLiteral("via/")));
    ui.answer(fv::vbOK, QStringLiteral("does not exist"));
    // Only the last part of the path is looked up, so the folder given here plays no role; the
    // folder reported is the recorded one.
    const QVariant r = help.HHCheckRegistry(QStringLiteral("/qualsiasi/perso.chm"));
    EXPECT_EQ(r, QVariant(false));
    EXPECT_EQ(help.HHRegFileName(), QStringLiteral("perso.chm"));
    EXPECT_EQ(help.HHRegFilePath(), home.file(QStringLiteral("via/")));
    EXPECT_FALSE(help.HHRegFileExists());

    // A name that is not recorded clears what the previous check left in the properties.
    help.HHCheckRegistry(QStringLiteral("Altro.chm"));
    EXPECT_TRUE(help.HHRegFileName().isEmpty());
    EXPECT_TRUE(help.HHRegFilePath().isEmpty());
}

TEST_F(HelpTest, RegisterAndUnregisterKeepOneValuePerFile)
{
    QString file = chm;
    // The argument is also an output: on success it is cut down to the bare file name, and on
    // refusal it keeps its path.
    help.HHRegister(file);
    EXPECT_EQ(file, QStringLiteral("Dicor2016.chm"));
    const auto v = fvreg::RegistryStore::value(fvreg::RootLocalMachine, kLocation, QStringLiteral("Dicor2016.chm"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, uint32_t(REG_SZ));
    // The data is the folder alone; the file name is already the value's name.
    EXPECT_EQ(v->text, home.path());
    EXPECT_TRUE(help.HHRegFileName().isEmpty()); // not refreshed after a successful write

    // The first call shortened its argument, so a second variable starts again from the full path.
    // The value now exists, so the call warns and leaves the path as it was.
    QString again = chm;
    ui.answer(fv::vbOK, QStringLiteral("The file ") + chm + QStringLiteral(" is already registered.  HHRegister will not be run as no action need be taken."));
    help.HHRegister(again);
    EXPECT_EQ(again, chm);

    // A name without a folder gives nothing to record, so it is refused with a message.
    QString bare = QStringLiteral("Nuovo.chm");
    ui.answer(fv::vbOK, QStringLiteral("Cannot register Nuovo.chm without having a supplied path.\""));
    help.HHRegister(bare);

    QString gone = home.file(QStringLiteral("manca.chm"));
    ui.answer(fv::vbOK, QStringLiteral("does not exist"));
    help.HHRegister(gone);
    // A path whose file is absent must leave no value behind.
    EXPECT_FALSE(fvreg::RegistryStore::value(fvreg::RootLocalMachine, kLocation, QStringLiteral("manca.chm")));

    QString un = chm;
    help.HHUnRegister(un);
    EXPECT_EQ(un, QStringLiteral("Dicor2016.chm"));
    EXPECT_FALSE(fvreg::RegistryStore::value(fvreg::RootLocalMachine, kLocation, QStringLiteral("Dicor2016.chm")));
    EXPECT_TRUE(help.HHRegFileName().isEmpty());

    // The value was removed just above, so this second attempt warns and leaves its argument
    // unchanged.
    QString notThere = chm;
    ui.answer(fv::vbOK, QStringLiteral("The file ") + chm + QStringLiteral(" is not registered.  HHUnRegister will not be run as no action need be taken."));
    help.HHUnRegister(notThere);
    EXPECT_EQ(notThere, chm);

    QString empty;
    help.HHRegister(empty);
    help.HHUnRegister(empty);
}

TEST_F(HelpTest, TextPopupsUseTheDefaultsAndResetTheLookAfterwards)
{
    help.setHHPopupType(HH_TEXT_POPUP);
    help.setHHPopupText(QStringLiteral("Codice fiscale del contribuente"));
    // With ShowOnTop set in SetUp, the owner 9 reaches the request.
    help.HHDisplayPopup(9);
    ASSERT_EQ(viewer.requests.size(), 1);
    // A copy, since the next popup appends to the list and could move its elements.
    HelpRequest r = viewer.requests[0];
    EXPECT_EQ(r.command, HH_DISPLAY_TEXT_POPUP);
    EXPECT_FALSE(r.file.has_value());
    EXPECT_EQ(r.owner, 9u);
    EXPECT_EQ(r.popup->cbStruct, 50);
    EXPECT_EQ(r.popup->text, QStringLiteral("Codice fiscale del contribuente"));
    EXPECT_EQ(r.popup->idString, 0);
    // The point comes from the recorder's cursorPosition.
    EXPECT_EQ(r.popup->pt, QPoint(120, 45));
    // The parts are face, size, character set and styles. With no style the text still ends in a
    // comma and a space, and the comparison includes them.
    EXPECT_EQ(r.popup->font, QStringLiteral("Arial, 10, ascii, "));
    EXPECT_EQ(r.popup->clrForeground, 0u);
    EXPECT_EQ(r.popup->rcMargins, (std::array<int, 4>{-1, -1, -1, -1}));

    // The two colours below are sent while this flag is on. The styles are joined with spaces in
    // the order bold, italic, underline.
    help.setHHPopupCustomColors(true);
    help.setHHPopupCustomTextColor(0xFF);
    help.setHHPopupCustomBackColor(0xFFFFFF);
    help.setHHPopupTextSize(QStringLiteral("12"));
    help.setHHPopupTextBold(true);
    help.setHHPopupTextItalic(true);
    help.setHHPopupTextUnderline(true);
    help.HHDisplayPopup(9);
    r = viewer.requests[1];
    EXPECT_EQ(r.popup->clrForeground, 0xFFu);
    EXPECT_EQ(r.popup->clrBackground, 0xFFFFFFu);
    EXPECT_EQ(r.popup->font, QStringLiteral("Arial, 12, ascii, Bold Italic Underline"));

    help.HHDisplayPopup(9); // the look went back to its defaults, the flag stays
    r = viewer.requests[2];
    EXPECT_TRUE(help.HHPopupCustomColors());
    EXPECT_EQ(r.popup->clrForeground, 0u);
    EXPECT_EQ(r.popup->clrBackground, 0u);
    EXPECT_EQ(r.popup->font, QStringLiteral("Arial, 10, ascii, "));
}

TEST_F(HelpTest, PopupSourcesAndTheirFailures)
{
    // The file is the archive path, then "::/", then the name of the text file inside it. The text
    // is found by its number, so no text is sent.
    help.setHHPopupType(HH_CHM_POPUP);
    help.setHHPopupFile(QStringLiteral("popups.txt"));
    help.setHHPopupID(12);
    help.HHDisplayPopup(0);
    ASSERT_EQ(viewer.requests.size(), 1);
    EXPECT_EQ(viewer.requests[0].file, chm + QStringLiteral("::/popups.txt"));
    EXPECT_EQ(viewer.requests[0].popup->idString, 12);
    EXPECT_FALSE(viewer.requests[0].popup->text.has_value());

    help.setHHPopupFile(QStringLiteral("popups.htm"));
    // Set before a popup that is refused. The look is reset only after a popup is sent, so this
    // size has to survive the two calls that send nothing.
    help.setHHPopupTextSize(QStringLiteral("14"));
    ui.answer(fv::vbOK, QStringLiteral("The file specified as the text popup source, 'popups.htm', is not a valid popup file."));
    help.HHDisplayPopup(0);
    // Still one: the ".htm" name was rejected before reaching the viewer.
    EXPECT_EQ(viewer.requests.size(), 1);

    // Type 3 builds the record but calls nothing and resets nothing.
    help.setHHPopupType(3);
    help.HHDisplayPopup(0);
    help.setHHPopupType(HH_TEXT_POPUP);
    help.setHHPopupText(QStringLiteral("t"));
    help.HHDisplayPopup(0);
    EXPECT_EQ(viewer.requests.last().popup->font, QStringLiteral("Arial, 14, ascii, ")); // still the size set above

    const qsizetype before = viewer.requests.size();
    // Type 0 and a text popup without text both return quietly, leaving the request count as it
    // was.
    for (int type : {0, int(HH_TEXT_POPUP)}) {
        help.setHHPopupType(type);
        help.setHHPopupText(QString());
        help.HHDisplayPopup(0);
    }
    EXPECT_EQ(viewer.requests.size(), before);

    help.setHHPopupType(HH_RESOURCE_POPUP);
    EXPECT_THROW(help.HHDisplayPopup(0), fv::FvError);
    help.setHHPopupType(HH_TEXT_POPUP);
    help.setHHPopupText(QStringLiteral("t"));
    // An unreachable viewer makes a popup throw, while a keyword lookup just keeps its last
    // handle.
    viewer.answer = std::nullopt;
    EXPECT_THROW(help.HHDisplayPopup(0), fv::FvError);
}

// The minor number takes at least two digits, so 5, 0, 2919, 6307 reads "5.00.2919.6307", and a
// zero revision is written as "00". With a zero build the text has only three groups: 6, 0, 0, 1
// gives "6.00.0001".
TEST(HelpVersions, FileVersionTexts)
{
    const std::pair<std::array<int16_t, 4>, const char *> cases[] = {
        {{4, 72, 7290, 0}, "4.72.7290.00"},
        {{5, 0, 2919, 6307}, "5.00.2919.6307"},
        {{6, 0, 0, 1}, "6.00.0001"},
        {{11, 0, 9600, 17416}, "11.00.9600.17416"},
    };
    for (const auto &[parts, text] : cases)
        EXPECT_EQ(FormatFileVersion(parts), QLatin1String(text));
}

class HelpVersionTest : public HelpTest {
protected:
    FixedVersions versions;
    QString hh, ie;
    void SetUp() override
    {
        // The base part comes first, as it sets up the help file and properties these tests share.
        HelpTest::SetUp();
        help.setVersionSource(&versions);
        // The two files only need to exist at the registered paths; their versions come from the
        // table, not from their contents.
        hh = home.file(QStringLiteral("sys/hhctrl.ocx"));
        ie = home.file(QStringLiteral("sys/shdocvw.dll"));
        touch(hh);
        touch(ie);
        server(QStringLiteral("CLSID\\{4662DAB0-D393-11D0-9A56-00C04FB68B66}\\InprocServer32"), hh);
        server(QStringLiteral("CLSID\\{0A89A860-D7B1-11CE-8350-444553540000}\\InProcServer32"), ie);
    }
    // The empty value name writes the key's default value, which is where a COM server's path is
    // kept.
    static void server(const QString &key, const QString &path)
    {
        ASSERT_EQ(fvreg::RegistryStore::setValue(fvreg::RootClassesRoot, key, fvreg::StoredValue{QString(), REG_SZ, path, {}}),
                  fvreg::StoreStatus::Ok);
    }
};

// Versions are compared as texts, character by character. Version 11 therefore sorts below one
// starting with 4 or 5, and "modernSortsLow" fails even the lowest minimum. A minimum that is not
// in the table, such as 15, fails too, and the friendly name then reads "unknown" although the
// same control gives "1.3" elsewhere.
TEST_F(HelpVersionTest, MinimumConfigurationComparesTheTextsOfTheTables)
{
    struct Case {
        const char *name;
        std::array<int16_t, 4> hhv, iev;
        int minHH, minIE;
        bool ok;
        const char *hhFriendly, *ieFriendly;
    } cases[] = {
        {"exactlyTheNewest", {4, 74, 8702, 0}, {5, 0, 2919, 6307}, HH_1_3, IE_5_01, true, "1.3", "5.01"},
        {"belowIE55", {4, 74, 8702, 0}, {5, 0, 2919, 6307}, HH_1_3, IE_5_5_PLAT_PREV, false, "1.3", "5.01"},
        {"modernSortsLow", {4, 74, 8702, 0}, {11, 0, 9600, 17416}, HH_1_0, IE_3_0, false, "1.3", "unknown"},
        {"unknownMinimum", {4, 74, 8702, 0}, {5, 0, 2919, 6307}, 15, IE_3_0, false, "unknown", "5.01"},
        {"ie401sp2", {4, 72, 7290, 0}, {4, 72, 3612, 1707}, HH_1_0, IE_4_01_SP2, true, "1.0", "4.0 SP2"},
        {"hh13", {4, 74, 8702, 0}, {4, 72, 3612, 1707}, HH_1_3, IE_4_01_SP2, true, "1.3", "4.0 SP2"},
    };
    // One object serves all the cases, so the row after "unknownMinimum" also shows that its
    // result does not carry over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced on each turn, so the versions have to be read anew by each check.
        versions.versions[hh] = c.hhv;
        versions.versions[ie] = c.iev;
        EXPECT_EQ(help.HHVerifyMinConfig(c.minHH, c.minIE), c.ok);
        EXPECT_EQ(help.HHFriendlyName(), QLatin1String(c.hhFriendly));
        EXPECT_EQ(help.IEFriendlyName(), QLatin1String(c.ieFriendly));
    }
    EXPECT_EQ(help.HHVersion(), QStringLiteral("4.74.8702.00")); // read again: "unknown" is gone
    EXPECT_TRUE(ui.asked().isEmpty());
}

TEST_F(HelpVersionTest, MissingControlsReportAndKeepThePreviousText)
{
    versions.versions[hh] = {4, 73, 8561, 0};
    // This first reading leaves the text that must come back once the control is gone.
    EXPECT_EQ(help.HHVersion(), QStringLiteral("4.73.8561.00"));
    QFile::remove(hh);
    ui.answer(fv::vbOK, QStringLiteral("Hhctrl.ocx is not in its registered location.  Please reinstall HTML Help."));
    // The file is gone but its registration remains: the call reports it and returns the text read
    // before.
    EXPECT_EQ(help.HHVersion(), QStringLiteral("4.73.8561.00"));
    EXPECT_EQ(ui.asked().last().style, fv::vbOKOnly | fv::vbCritical);

    // Here the registration itself is removed, which gives a different message from a file that is
    // absent.
    fvreg::RegistryStore::deleteValue(fvreg::RootClassesRoot,
                                      QStringLiteral("CLSID\\{0A89A860-D7B1-11CE-8350-444553540000}\\InProcServer32"), QString());
    ui.answer(fv::vbOK, QStringLiteral("Shdocvw.dll is not registered.  Please install Internet Explorer."));
    // This version was never read before, so there is no earlier text to keep.
    EXPECT_EQ(help.IEVersion(), QString());

    EXPECT_FALSE(help.HHInstalled());
    // The key alone is enough: no value is written under it.
    fvreg::RegistryStore::createKey(fvreg::RootLocalMachine,
                                    QStringLiteral("SOFTWARE\\Classes\\TypeLib\\{ADB880A2-D8FF-11CF-9377-00AA003B7A11}"));
    EXPECT_TRUE(help.HHInstalled());
}

TEST_F(HelpTest, SmallMembers)
{
    EXPECT_EQ(help.HHSetHelpFile(1), HTMLHelp::libraryFolder() + QStringLiteral("/Library.chm"));
    EXPECT_EQ(help.HHSetHelpFile(2), QStringLiteral("Library.txt"));
    // A number other than 1 or 2, here 3, gives no file.
    EXPECT_EQ(help.HHSetHelpFile(3), QString());
    EXPECT_EQ(HTMLHelp::libraryFolder(), QFileInfo(QStringLiteral(DICOR_BIN_DIR)).absoluteFilePath());
    help.HHClose();
    ASSERT_EQ(viewer.requests.size(), 1);
    EXPECT_EQ(viewer.requests[0].command, HH_CLOSE_ALL);
    // Closing names no file even though one is set, as the command is not tied to a single help
    // file.
    EXPECT_EQ(viewer.requests[0].file, QString(QStringLiteral("")));
    EXPECT_EQ(viewer.requests[0].owner, 0u);
}

} // namespace
