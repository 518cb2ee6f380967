/*
 * Turns the help settings of a program (help file, topic, keyword, window, popup text) into
 * HelpRequest records and hands them to a HelpViewer, either the object's own or the shared one.
 * Most display calls pass through display(), which first lets prepare() check the file and
 * complete its name, then sends the request and keeps the window handle that comes back. A bare
 * help file name is looked up in a registry key that HHRegister and HHUnRegister maintain, with
 * the library's own folder as the fallback. The version calls read a component's path from the
 * registry, ask versionSource_ for its four numbers and compare the formatted text with fixed
 * tables. Lookup results stay in members such as regFileName_, hhVersion_ and wndHandle_, so the
 * order of calls matters.
 */
#include "classlib/HTMLHelp.h"
#include "classlib/RegistryStore.h"
#include "classlib/cRegistry.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include <QFileInfo>
#include <dlfcn.h>

namespace {

// Fallback for objects without a viewer of their own. It is a plain pointer that nothing here
// deletes, so whoever sets it must keep the viewer alive while it is in use.
HelpViewer *g_viewer = nullptr;

const QString kCaption = QStringLiteral("HTML Help Class");
const QString kSource = QStringLiteral("FVClass.HTMLHelp");
// Under this key in HKLM each help file has one value: the name is the bare file name, the data
// its folder with the closing separator.
const QString kLocationKey = QStringLiteral("Software\\Microsoft\\Windows\\HTML Help");
const QString kHHServerKey = QStringLiteral("CLSID\\{4662DAB0-D393-11D0-9A56-00C04FB68B66}\\InprocServer32");
const QString kIEServerKey = QStringLiteral("CLSID\\{0A89A860-D7B1-11CE-8350-444553540000}\\InProcServer32");
const QString kTypeLibKey = QStringLiteral("SOFTWARE\\Classes\\TypeLib\\{ADB880A2-D8FF-11CF-9377-00AA003B7A11}");

void showHelpError(const QString &t) { fv::MsgBox(t, fv::vbOKOnly | fv::vbCritical, kCaption); }
void showHelpWarning(const QString &t) { fv::MsgBox(t, fv::vbOKOnly | fv::vbExclamation, kCaption); }
void showHelpInfo(const QString &t) { fv::MsgBox(t, fv::vbOKOnly | fv::vbInformation, kCaption); }


// Accepts both kinds of slash and gives -1 when there is none, so adding 1 yields the start of the
// file name in either case: "a/b\c.chm" gives 3 and the name starts at 4, while "c.chm" gives -1
// and starts at 0.
qsizetype lastSeparator(const QString &s)
{
    return std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\'));
}

bool hasFolder(const QString &s) { return lastSeparator(s) >= 0; }

// Looks only at the last three characters, in any letter case, and does not touch the disk. A
// refusal shows a warning, even for an empty name, which is why callers that must stay silent test
// for empty first.
bool isChmFile(const QString &name)
{
    if (name.right(3).compare(QStringLiteral("chm"), Qt::CaseInsensitive) == 0)
        return true;
    showHelpWarning(name + QStringLiteral(" is not a valid HTML Help file."));
    return false;
}

// Returns 0 for an unknown name; readRegistryValue takes that as "no such value".
uint32_t hiveFromName(const QString &hive)
{
    const QString h = hive.toUpper();
    if (h == QLatin1String("HKCU")) return fvreg::RootCurrentUser;
    if (h == QLatin1String("HKLM")) return fvreg::RootLocalMachine;
    if (h == QLatin1String("HKU")) return fvreg::RootUsers;
    if (h == QLatin1String("HKDD")) return fvreg::RootDynData;
    if (h == QLatin1String("HKCC")) return fvreg::RootCurrentConfig;
    if (h == QLatin1String("HKCR")) return fvreg::RootClassesRoot;
    return 0;
}

QString trimAtNull(const QString &s)
{
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

// The text data of the first text value named valueName (ignoring case).
std::optional<QString> readRegistryValue(const QString &hive, const QString &key, const QString &valueName)
{
    const uint32_t root = hiveFromName(hive);
    if (!root)
        return std::nullopt;
    const auto values = fvreg::RegistryStore::values(root, key);
    if (!values)
        return std::nullopt;
    for (const fvreg::StoredValue &v : *values) {
        if ((v.type != REG_SZ && v.type != REG_EXPAND_SZ) || v.name.compare(valueName, Qt::CaseInsensitive) != 0)
            continue;
        QString data = trimAtNull(v.text);
        // Only the expandable type has its variables replaced. The result is limited to 2047
        // characters and then cut again at the first null character.
        if (v.type == REG_EXPAND_SZ)
            data = trimAtNull(ExpandEnvironmentText(data).left(2047));
        return data;
    }
    return std::nullopt;
}

// Pairs a release constant with the lowest version text that satisfies it.
struct MinimumVersion {
    int value;
    const char *text;
};

// These texts are compared as text with the output of FormatFileVersion, not number by number. A
// shorter text sorts before a longer one that begins with it, so an installed "4.72.7290.00" meets
// the minimum "4.72.7290".
const MinimumVersion kHHMinimums[] = {
    {HH_1_0, "4.72.7290"}, {HH_1_1, "4.72.7323"}, {HH_1_1A, "4.72.7325"}, {HH_1_1B, "4.72.8164.0"},
    {HH_1_2, "4.73.8252"}, {HH_1_21, "4.73.8412"}, {HH_1_21A, "4.73.8474"}, {HH_1_22, "4.73.8561"},
    {HH_1_3_WIN2K_BETA, "4.74.8566"}, {HH_1_3_IE5_5_BETA, "4.74.8637"}, {HH_1_3, "4.74.8702"},
};

const MinimumVersion kIEMinimums[] = {
    {IE_3_0, "4.70.1155"}, {IE_3_0_OSR2, "4.70.1158"}, {IE_3_01, "4.70.1215"}, {IE_3_02, "4.70.1300"},
    {IE_4_0_PP2, "4.71.1008.3"}, {IE_4_0, "4.71.1712.5"}, {IE_4_01, "4.72.2106.7"},
    {IE_4_01_SP1, "4.72.3110.03"}, {IE_4_01_SP2, "4.72.3612.1707"}, {IE_5_0_Beta1, "5.00.0518.5"},
    {IE_5_0_Beta2, "5.00.0910.1308"}, {IE_5_0, "5.00.2014.213"}, {IE_5_0A, "5.00.2314.1000"},
    {IE_5_0B, "5.00.2614.3500"}, {IE_5_0C, "5.0.2717.2000"}, {IE_5_0D, "5.00.2721.1400"},
    {IE_5_Win2K_RC1, "5.00.2919.800"}, {IE_5_Win2K_RC2, "5.00.2919.3800"}, {IE_5_01, "5.00.2919.6307"},
    {IE_5_5_PLAT_PREV, "5.50.3825.1300"},
};

// The keys must be spelled exactly as FormatFileVersion writes them, padding included: the parts
// 4, 74, 8702, 0 become "4.74.8702.00", which is found here as "1.3".
const std::pair<const char *, const char *> kHHNames[] = {
    {"4.72.7290.00", "1.0"}, {"4.72.7323.00", "1.1"}, {"4.72.7325.00", "1.1a"}, {"4.72.8164.00", "1.1b"},
    {"4.73.8252.00", "1.2"}, {"4.73.8412.00", "1.21"}, {"4.73.8474.00", "1.21a"}, {"4.73.8561.00", "1.22"},
    {"4.74.8566.00", "1.3 Windows 2000 Beta"}, {"4.74.8637.00", "1.3 IE 5.5 Platform Preview Beta"},
    {"4.74.8702.00", "1.3"},
};

const std::pair<const char *, const char *> kIENames[] = {
    {"4.70.1155.0000", "3.0"}, {"4.70.1158.0000", "3.0 OSR2"}, {"4.70.1215.0000", "3.02"},
    {"4.70.1300.0000", "3.02"}, {"4.71.1008.3000", "4.0 PP2"}, {"4.71.1712.5000", "4.0"},
    {"4.72.2106.7000", "4.01"}, {"4.72.3110.0300", "4.0 SP1"}, {"4.72.3612.1707", "4.0 SP2"},
    {"5.00.0518.5000", "5.0 beta 1"}, {"5.00.0910.1308", "5.0 beta 2"}, {"5.00.2014.2130", "5.0"},
    {"5.00.2314.1000", "5.0a (Office 2000)"}, {"5.00.2614.3500", "5.0b (Windows 98 SE)"},
    {"5.00.2717.2000", "5.0c (Icon Security Issue Update)"},
    {"5.00.2721.1400", "5.0d (ImportExport Favorites Issue Update)"},
    {"5.00.2919.800", "5.x (Windows 2000 RC1, build 5.00.2072)"},
    {"5.00.2919.3800", "5.x (Windows 2000 RC2, build 5.00.2128)"}, {"5.00.2919.6307", "5.01"},
    {"5.50.3825.1300", "5.5 Platform Preview"},
};

// The table size comes from the array type, so a row can be added without changing a count. Only a
// whole match counts; a version between two rows gives "unknown".
template <size_t N>
QString friendlyName(const std::pair<const char *, const char *> (&table)[N], const QString &version)
{
    for (const auto &[v, name] : table)
        if (version.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
            return QLatin1String(name);
    return QStringLiteral("unknown");
}

// A null result means the constant is not in the table; HHVerifyMinConfig treats that as a minimum
// not met.
template <size_t N>
const char *minimumText(const MinimumVersion (&table)[N], int value)
{
    for (const MinimumVersion &m : table)
        if (m.value == value)
            return m.text;
    return nullptr;
}

// Pads with zeros to at least the given width and never cuts a longer number. The sign is put in
// front after padding, so -5 with width 2 becomes "-05".
QString digits(int n, int width)
{
    QString s = QString::number(std::abs(n)).rightJustified(width, u'0');
    return n < 0 ? u'-' + s : s;
}

} // namespace

// Hands back the previous viewer so that the caller can restore it later. Objects that use the
// shared viewer see the change at their next request, because viewer() looks it up each time.
HelpViewer *setHelpViewer(HelpViewer *viewer)
{
    HelpViewer *old = g_viewer;
    g_viewer = viewer;
    return old;
}

HelpViewer *helpViewer() { return g_viewer; }

// One shared object, built at the first call; settings made through it stay for the next caller.
HTMLHelp &ProgramHelp()
{
    static HTMLHelp help;
    return help;
}

// With a third part above zero all four parts are written: 5, 0, 2919, 800 gives "5.00.2919.800".
// Otherwise the third part is left out and the fourth is padded to four digits: 6, 0, 0, 12 gives
// "6.00.0012". The version tables depend on this form.
QString FormatFileVersion(const std::array<int16_t, 4> &p)
{
    QString s = QString::number(p[0]) + u'.' + digits(p[1], 2) + u'.';
    if (p[2] > 0)
        s += digits(p[2], 2) + u'.' + digits(p[3], 2);
    else
        s += digits(p[3], 4);
    return s;
}

HTMLHelp::HTMLHelp(HelpViewer *viewer) : viewer_(viewer) {}

HelpViewer *HTMLHelp::viewer() const { return viewer_ ? viewer_ : g_viewer; }

// An empty result stands for "no viewer"; callers then leave the window handle they hold
// unchanged.
std::optional<HelpWindowHandle> HTMLHelp::call(const HelpRequest &r) const
{
    HelpViewer *v = viewer();
    if (!v)
        return std::nullopt;
    return v->request(r);
}

// Asks the dynamic loader which binary contains setHelpViewer, a function of this very module, and
// takes that binary's folder. This is independent of the current directory. The string is null
// when the loader cannot tell.
QString HTMLHelp::libraryFolder()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&setHelpViewer), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
}

// Besides checking, this may rewrite chmFile_: EnsureFileExists takes it by reference and replaces
// a bare name with a full path. Later calls then find a folder in it and skip the registry lookup.
bool HTMLHelp::prepare()
{
    if (!isChmFile(chmFile_))
        return false;
    return EnsureFileExists(chmFile_);
}

// Joins the two as "file>window", the form in which HTML Help takes a target window. A window name
// made only of blanks counts as none.
QString HTMLHelp::fileWithWindow() const
{
    return window_.trimmed().isEmpty() ? chmFile_ : chmFile_ + u'>' + window_;
}

// The common path of the display calls. The base request carries only what is special to the
// command; owner, command and file are filled in here. If the file check fails nothing is sent,
// and the user has already seen the warning.
void HTMLHelp::display(int command, HelpWindowHandle callingForm, const HelpRequest &base, bool withWindow)
{
    if (!prepare())
        return;
    HelpRequest r = base;
    // Owner 0 leaves the help window without an owner, so it is not tied to the calling form.
    r.owner = showOnTop_ ? callingForm : 0;
    r.command = command;
    // Taken after prepare(): a bare name has just become its full path.
    r.file = withWindow ? fileWithWindow() : chmFile_;
    if (const auto h = call(r))
        wndHandle_ = *h;
}

void HTMLHelp::HHDisplayTopicURL(HelpWindowHandle CallingForm)
{
    HelpRequest r;
    r.topic = topicURL_.isNull() ? QStringLiteral("") : topicURL_; // an empty text, never "no text"
    display(HH_DISPLAY_TOPIC, CallingForm, r);
}

void HTMLHelp::HHDisplayTopicID(HelpWindowHandle CallingForm)
{
    HelpRequest r;
    r.contextId = topicID_;
    display(HH_HELP_CONTEXT, CallingForm, r);
}

void HTMLHelp::HHDisplaySearch(HelpWindowHandle CallingForm)
{
    HelpRequest r;
    r.query = HHFtsQuery{};
    display(HH_DISPLAY_SEARCH, CallingForm, r);
}

void HTMLHelp::HHDisplayIndex(HelpWindowHandle CallingForm)
{
    display(HH_DISPLAY_INDEX, CallingForm, HelpRequest{});
}

void HTMLHelp::HHDisplayContents(HelpWindowHandle CallingForm)
{
    display(HH_DISPLAY_TOC, CallingForm, HelpRequest{});
}

// Empty texts are sent as "no text" rather than as empty strings. The window name travels inside
// this record, so the lookups that use it send the file name without ">window".
HHAKLink HTMLHelp::linkRecord(const QString &keywords) const
{
    auto orNull = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
    HHAKLink l;
    l.keywords = keywords;
    l.url = orNull(defaultURL_);
    l.msgText = orNull(msgText_);
    l.msgTitle = orNull(msgTitle_);
    if (!window_.trimmed().isEmpty())
        l.window = window_;
    return l;
}

// Sends two requests after a single file check, which is why it does not use display(). The same
// record is reused: the first opens the file at its default topic without a link, the second adds
// the keyword link. The handle of the last request that got an answer is kept.
void HTMLHelp::HHDisplayKeyword(HelpWindowHandle CallingForm)
{
    if (!prepare())
        return;
    HelpRequest r;
    r.owner = showOnTop_ ? CallingForm : 0;
    r.file = chmFile_;
    r.command = HH_DISPLAY_TOPIC; // the default topic first
    if (const auto h = call(r))
        wndHandle_ = *h;
    r.command = HH_KEYWORD_LOOKUP;
    r.link = linkRecord(keyword_);
    if (const auto h = call(r))
        wndHandle_ = *h;
}

void HTMLHelp::HHDisplayALink(HelpWindowHandle CallingForm)
{
    HelpRequest r;
    r.link = linkRecord(aLink_);
    // False keeps the window name out of the file text, since linkRecord has already put it in the
    // link.
    display(HH_ALINK_LOOKUP, CallingForm, r, false);
}

void HTMLHelp::HHDeleteJumpURLSysMenu(HelpWindowHandle HH_hWnd)
{
    if (HelpViewer *v = viewer())
        v->deleteJumpMenuItem(HH_hWnd);
}

void HTMLHelp::HHInvokeWhatsThisHelp(HelpWindowHandle CallingForm)
{
    if (HelpViewer *v = viewer())
        v->enterWhatsThisMode(CallingForm);
}

// Goes straight to call() and not through display(), because closing needs no help file and must
// work even when chmFile_ is empty or missing.
void HTMLHelp::HHClose()
{
    HelpRequest r;
    r.file = QStringLiteral("");
    r.command = HH_CLOSE_ALL;
    call(r);
}

// Warns the user when no window has been recorded yet, and still returns 0, so the caller must
// test the result.
HelpWindowHandle HTMLHelp::HHWndHandle() const
{
    if (wndHandle_ == 0)
        showHelpWarning(QStringLiteral("No HTML Help window handle to retrieve."));
    return wndHandle_;
}

// Only returns a name: it neither checks that the file exists nor changes chmFile_. Choice 1 is a
// full path beside the library, choice 2 a bare name, and other numbers give a null string.
QString HTMLHelp::HHSetHelpFile(int16_t intSelHelpFile)
{
    switch (intSelHelpFile) {
    case 1: return libraryFolder() + QStringLiteral("/Library.chm");
    case 2: return QStringLiteral("Library.txt");
    default: return QString();
    }
}

// Completes the caller's string in place. A registered "Guide.chm" with the folder "/opt/help/"
// becomes "/opt/help/Guide.chm"; an unregistered one is looked for in the library's folder. A name
// that already has a folder is only tested for existence.
bool HTMLHelp::EnsureFileExists(QString &FileToFind)
{
    if (!hasFolder(FileToFind)) {
        // HHCheckRegistry calls back into this method, but with a path that contains "/", so the
        // nested call skips this branch and the recursion ends there.
        HHCheckRegistry(FileToFind);
        if (!regFileName_.isEmpty())
            FileToFind = regFilePath_ + regFileName_;
        else
            FileToFind = libraryFolder() + u'/' + FileToFind;
    }
    if (!QFileInfo::exists(FileToFind)) {
        showHelpWarning(QStringLiteral("The file ") + FileToFind + QStringLiteral(" does not exist.") + QChar(10)
                        + QStringLiteral("Please make sure the correct path and file name have been specified."));
        return false;
    }
    return true;
}

// The outcome is left in regFileName_, regFilePath_ and regFileExists_; the callers here test
// regFileName_ and ignore the return value. An empty name changes none of them.
QVariant HTMLHelp::HHCheckRegistry(const QString &FileToCheck)
{
    if (FileToCheck.isEmpty())
        return QVariant();
    regFileExists_ = false;
    if (!isChmFile(FileToCheck))
        return false;
    const QString name = FileToCheck.mid(lastSeparator(FileToCheck) + 1);
    const std::optional<QString> folder = readRegistryValue(QStringLiteral("HKLM"), kLocationKey, name);
    if (!folder) {
        regFileName_.clear();
        regFilePath_.clear();
        return false;
    }
    // Filled in before the disk is checked: a file can be registered and yet missing, and only
    // regFileExists_ tells the two apart.
    regFileName_ = name;
    regFilePath_ = *folder;
    QString full = regFilePath_ + u'/' + regFileName_;
    if (EnsureFileExists(full))
        regFileExists_ = true;
    return false;
}

// Records the file's folder under its bare name. A name already recorded is left alone even if its
// folder differs, so moving a file means calling HHUnRegister first. The caller's string is cut
// down to the bare name once the checks have passed.
void HTMLHelp::HHRegister(QString &FileToRegister)
{
    if (FileToRegister.isEmpty() || !isChmFile(FileToRegister))
        return;
    HHCheckRegistry(FileToRegister);
    if (!regFileName_.isEmpty()) {
        showHelpInfo(QStringLiteral("The file ") + FileToRegister + QStringLiteral(" is already registered.  ")
                     + QStringLiteral("HHRegister will not be run as no action need be taken."));
        return;
    }
    if (!hasFolder(FileToRegister)) {
        showHelpWarning(QStringLiteral("Cannot register ") + FileToRegister
                        + QStringLiteral(" without having a supplied path.\""));
        return;
    }
    QString check = FileToRegister;
    if (!isChmFile(check) || !EnsureFileExists(check))
        return;
    // The folder keeps its separator: "/opt/help/Guide.chm" splits into "/opt/help/" and
    // "Guide.chm". EnsureFileExists relies on this when it joins them again.
    const qsizetype cut = lastSeparator(FileToRegister);
    const QString fileName = FileToRegister.mid(cut + 1);
    const QString folder = FileToRegister.left(cut + 1);
    FileToRegister = fileName;
    if (fvreg::RegistryStore::createKey(fvreg::RootLocalMachine, kLocationKey) != fvreg::StoreStatus::Ok) {
        showHelpWarning(QStringLiteral("HTML Help Class: HHRegister Error"));
        return;
    }
    const fvreg::StoredValue value{fileName, REG_SZ, folder, {}};
    if (fvreg::RegistryStore::setValue(fvreg::RootLocalMachine, kLocationKey, value) != fvreg::StoreStatus::Ok)
        HHCheckRegistry(fileName);
}

// Removes the registry entry only; the help file stays on disk. The caller's string is reduced to
// the bare name, as in HHRegister.
void HTMLHelp::HHUnRegister(QString &FileToUnRegister)
{
    if (FileToUnRegister.isEmpty() || !isChmFile(FileToUnRegister))
        return;
    HHCheckRegistry(FileToUnRegister);
    if (regFileName_.isEmpty()) {
        showHelpInfo(QStringLiteral("The file ") + FileToUnRegister + QStringLiteral(" is not registered.  ")
                     + QStringLiteral("HHUnRegister will not be run as no action need be taken."));
        return;
    }
    FileToUnRegister = FileToUnRegister.mid(lastSeparator(FileToUnRegister) + 1);
    if (fvreg::RegistryStore::keyExists(fvreg::RootLocalMachine, kLocationKey)) {
        // The recorded spelling of the name may differ in letter case.
        if (const auto values = fvreg::RegistryStore::values(fvreg::RootLocalMachine, kLocationKey))
            for (const fvreg::StoredValue &v : *values)
                if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ)
                    && v.name.compare(FileToUnRegister, Qt::CaseInsensitive) == 0) {
                    fvreg::RegistryStore::deleteValue(fvreg::RootLocalMachine, kLocationKey, v.name);
                    break;
                }
    }
    // Reads the entry again so that the members match the registry: once the value is gone,
    // regFileName_ and regFilePath_ are cleared.
    HHCheckRegistry(FileToUnRegister);
}

// Tests only for the type library's key, not for a file on disk, and asks the registry again at
// each call.
bool HTMLHelp::HHInstalled()
{
    installed_ = fvreg::RegistryStore::keyExists(fvreg::RootLocalMachine, kTypeLibKey);
    return installed_;
}

// Goes from registry value to file path to version numbers. A missing entry or file shows an
// error; a missing version source, or one without an answer, is passed over silently. In all these
// cases the version text keeps its earlier value.
void HTMLHelp::readVersion(bool ie)
{
    const std::optional<QString> server =
        readRegistryValue(QStringLiteral("HKCR"), ie ? kIEServerKey : kHHServerKey, QString());
    if (!server) {
        showHelpError(ie ? QStringLiteral("Shdocvw.dll is not registered.  Please install Internet Explorer.")
                         : QStringLiteral("Hhctrl.ocx is not registered.  Please install HTML Help."));
        return;
    }
    const QString path = trimAtNull(*server);
    if (!QFileInfo::exists(path)) {
        showHelpError(ie ? QStringLiteral("Internet Explorer is not in its registered location.  Please reinstall Internet Explorer.")
                         : QStringLiteral("Hhctrl.ocx is not in its registered location.  Please reinstall HTML Help."));
        return;
    }
    const auto parts = versionSource_ ? versionSource_->fileVersion(path) : std::nullopt;
    if (parts)
        (ie ? ieVersion_ : hhVersion_) = FormatFileVersion(*parts);
}

QString HTMLHelp::HHVersion()
{
    readVersion(false);
    return hhVersion_;
}

QString HTMLHelp::IEVersion()
{
    readVersion(true);
    return ieVersion_;
}

// Reads the version only when none is held, so a text obtained earlier is reused; HHVersion is the
// call that reads it again.
QString HTMLHelp::HHFriendlyName()
{
    if (hhVersion_.isEmpty())
        readVersion(false);
    hhFriendlyName_ = friendlyName(kHHNames, hhVersion_);
    return hhFriendlyName_;
}

QString HTMLHelp::IEFriendlyName()
{
    if (ieVersion_.isEmpty())
        readVersion(true);
    ieFriendlyName_ = friendlyName(kIENames, ieVersion_);
    return ieFriendlyName_;
}

// Both versions are read first, so each missing component shows its own error. A version that is
// still empty sorts before every minimum and fails.
bool HTMLHelp::HHVerifyMinConfig(int MinHHVersion, int MinIEVersion)
{
    readVersion(false);
    readVersion(true);
    bool hhOk = false;
    if (const char *min = minimumText(kHHMinimums, MinHHVersion))
        hhOk = hhVersion_.compare(QLatin1String(min), Qt::CaseInsensitive) >= 0;
    else
        hhVersion_ = QStringLiteral("unknown");
    bool ieOk = false;
    if (const char *min = minimumText(kIEMinimums, MinIEVersion))
        ieOk = ieVersion_.compare(QLatin1String(min), Qt::CaseInsensitive) >= 0;
    else
        ieVersion_ = QStringLiteral("unknown");
    hhFriendlyName_ = friendlyName(kHHNames, hhVersion_);
    ieFriendlyName_ = friendlyName(kIENames, ieVersion_);
    return hhOk && ieOk;
}

// Builds the popup in steps: check the source, read the text or its number, choose colours and
// font, send, then reset the style. A type of 0 and an empty text both end quietly without a
// popup.
void HTMLHelp::HHDisplayPopup(HelpWindowHandle CallingForm)
{
    if (popupType_ == 0)
        return;
    // Only this source reads its text from the help file, so only here must the file exist.
    if (popupType_ == HH_CHM_POPUP && !prepare())
        return;
    HelpViewer *v = viewer();
    HHPopup p;
    // Without a viewer the point stays at 0,0; the missing viewer is reported further down, when
    // the request is due.
    p.pt = v ? v->cursorPosition() : QPoint();
    switch (popupType_) {
    case HH_RESOURCE_POPUP:
        // The library carries no string resources.
        throw fv::FvError(326, kSource,
                          QStringLiteral("Risorsa con identificativo '%1' non trovata").arg(popupID_));
    case HH_TEXT_POPUP:
        if (popupText_.isEmpty())
            return;
        p.text = popupText_;
        break;
    default:
        p.idString = popupID_;
        break;
    }
    p.clrForeground = popupCustomColors_ ? static_cast<uint32_t>(popupCustomTextColor_) : popupTextColor_;
    p.clrBackground = popupCustomColors_ ? static_cast<uint32_t>(popupCustomBackColor_) : popupBackColor_;
    if (popupTextFont_.isEmpty())
        popupTextFont_ = QStringLiteral("Arial");
    if (popupTextSize_.isEmpty())
        popupTextSize_ = QStringLiteral("10");
    // Gives one text with font, size, character set and styles, for example "Arial, 10, ascii,
    // Bold Underline". The blanks after "Bold" and "Italic" separate the styles.
    p.font = popupTextFont_ + QStringLiteral(", ") + popupTextSize_ + QStringLiteral(", ascii, ")
             + (popupBold_ ? QStringLiteral("Bold ") : QString())
             + (popupItalic_ ? QStringLiteral("Italic ") : QString())
             + (popupUnderline_ ? QStringLiteral("Underline") : QString());

    HelpRequest r;
    r.owner = CallingForm;
    r.command = HH_DISPLAY_TEXT_POPUP;
    r.popup = p;
    if (popupType_ == HH_CHM_POPUP) {
        if (popupFile_.right(3).compare(QStringLiteral("txt"), Qt::CaseInsensitive) != 0) {
            showHelpWarning(QStringLiteral("The file specified as the text popup source, '") + popupFile_
                            + QStringLiteral("', is not a valid popup file."));
            return;
        }
        // Addresses a text file inside the compiled help file, as in
        // "/opt/help/Guide.chm::/popups.txt"; popupID_ then selects the entry.
        r.file = chmFile_ + QStringLiteral("::/") + popupFile_;
    } else if (popupType_ != HH_TEXT_POPUP) {
        return; // no such source
    }
    // Unlike display(), a missing viewer or a request without a result raises an exception here.
    if (!v || !v->request(r))
        throw fv::FvError(fv::ErrFileNotFound, kSource, QStringLiteral("Impossibile mostrare il riquadro della guida."));
    // Colours, font and styles hold for one popup shown. They are reset only after success, so
    // they survive an early return or an exception; the type, the text and the custom-colour
    // switch are kept.
    popupCustomTextColor_ = popupCustomBackColor_ = 0;
    popupTextColor_ = popupBackColor_ = 0;
    popupTextFont_ = QStringLiteral("Arial");
    popupTextSize_ = QStringLiteral("10");
    popupBold_ = popupItalic_ = popupUnderline_ = false;
}
