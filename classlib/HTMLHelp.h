#pragma once
// HTMLHelp: the program's access to its help file (Dicor2016.chm, a compiled
// HTML help file) and to the help viewer. One object keeps the help file's
// name and the settings of the next request; the display members open the
// viewer on a topic, a context number, the contents, the index, the search,
// or a keyword / associative-link lookup; HHDisplayPopup shows a text popup;
// HHRegister / HHUnRegister record help-file folders in the settings registry
// (HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\HTML Help) and the version
// members report the installed viewer.
//
// The viewer itself is a HelpViewer (below): the program installs the Qt one
// (classlib/ui/HelpViewerWindow.h) with setHelpViewer(); tests install a
// recorder. Without a viewer every display request ends silently.
//
// Folders: a help file name is "bare" when it holds no folder separator ("/"
// or "\"); a bare name is looked up in the registry and otherwise in the
// class library's own folder. Messages go through fv::MsgBox with the title
// "HTML Help Class".
#include <QPoint>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

using HelpWindowHandle = quintptr; // 0: no window; the Qt viewer takes a QWidget*

// Commands of a viewer request.
enum HelpCommand : int {
    HH_DISPLAY_TOPIC = 0,
    HH_DISPLAY_TOC = 1,
    HH_DISPLAY_INDEX = 2,
    HH_DISPLAY_SEARCH = 3,
    HH_KEYWORD_LOOKUP = 13,
    HH_DISPLAY_TEXT_POPUP = 14,
    HH_HELP_CONTEXT = 15,
    HH_CLOSE_ALL = 18,
    HH_ALINK_LOOKUP = 19,
};

enum PopupType : int { HH_CHM_POPUP = 1, HH_RESOURCE_POPUP = 2, HH_TEXT_POPUP = 4 };

enum HHVersionValue : int {
    HH_1_0 = 16, HH_1_1 = 17, HH_1_1A = 18, HH_1_1B = 19, HH_1_2 = 20, HH_1_21 = 21,
    HH_1_21A = 22, HH_1_22 = 23, HH_1_3_WIN2K_BETA = 24, HH_1_3_IE5_5_BETA = 25, HH_1_3 = 26,
};

enum IEVersionValue : int {
    IE_3_0 = 256, IE_3_0_OSR2 = 257, IE_3_01 = 258, IE_3_02 = 259, IE_4_0_PP2 = 260, IE_4_0 = 261,
    IE_4_01 = 262, IE_4_01_SP1 = 263, IE_4_01_SP2 = 264, IE_5_0_Beta1 = 265, IE_5_0_Beta2 = 266,
    IE_5_0 = 267, IE_5_0A = 268, IE_5_0B = 269, IE_5_0C = 270, IE_5_0D = 271, IE_5_Win2K_RC1 = 272,
    IE_5_Win2K_RC2 = 273, IE_5_01 = 274, IE_5_5_PLAT_PREV = 275,
};

enum HHWIN_NAVTAB_ : int { HHWIN_NAVTAB_TOP = 0, HHWIN_NAVTAB_LEFT = 1, HHWIN_NAVTAB_BOTTOM = 2 };

// Keyword / associative-link lookup. A field left nullopt reaches the viewer
// as "no text"; a lookup that finds nothing shows url when given, else a
// message box with msgText and msgTitle when a text is given.
struct HHAKLink {
    int cbStruct = 28;
    bool fReserved = false;
    std::optional<QString> keywords;
    std::optional<QString> url;
    std::optional<QString> msgText;
    std::optional<QString> msgTitle;
    std::optional<QString> window;
    bool fIndexOnFail = false;
};

// Full-text search.
struct HHFtsQuery {
    int cbStruct = 32;
    bool fUniCodeStrings = false;
    QString searchQuery;
    long iProximity = 0;
    bool fStemmedSearch = false;
    bool fTitleOnly = false;
    bool fExecute = true;
    QString window;
};

// A text popup at pt (screen coordinates).
struct HHPopup {
    int cbStruct = 50;
    long hinst = 0;
    long idString = 0;
    std::optional<QString> text;
    QPoint pt;
    uint32_t clrForeground = 0;
    uint32_t clrBackground = 0;
    std::array<int, 4> rcMargins{-1, -1, -1, -1};
    QString font;
};

// One call of the viewer. file is the help file, optionally followed by
// ">" and a window type, or by "::/" and a file inside the help file.
struct HelpRequest {
    HelpWindowHandle owner = 0;
    std::optional<QString> file;
    int command = HH_DISPLAY_TOPIC;
    std::optional<QString> topic; // HH_DISPLAY_TOPIC: nullopt or empty shows the default topic
    long contextId = 0;           // HH_HELP_CONTEXT
    std::optional<HHAKLink> link; // the two lookups
    std::optional<HHFtsQuery> query;
    std::optional<HHPopup> popup;
};

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Carries out a request: the handle of the window that shows it (0 when
    // none), or nullopt when the viewer could not carry it out at all.
    virtual std::optional<HelpWindowHandle> request(const HelpRequest &r) = 0;
    // The mouse pointer on the screen.
    virtual QPoint cursorPosition() const = 0;
    // Removes the "jump to address" item from a viewer window's menu.
    virtual void deleteJumpMenuItem(HelpWindowHandle window) {}
    // Puts a window into what's-this help mode.
    virtual void enterWhatsThisMode(HelpWindowHandle window) {}
};

// The installed viewer (not owned); nullptr: none. Returns the previous one.
HelpViewer *setHelpViewer(HelpViewer *viewer);
HelpViewer *helpViewer();

// Where the version members find the version of an installed file.
class HelpVersionSource {
public:
    virtual ~HelpVersionSource() = default;
    // Major, minor, build and revision of the file; nullopt when it carries none.
    virtual std::optional<std::array<int16_t, 4>> fileVersion(const QString &path) const = 0;
};

class HTMLHelp;
// The program's one help object, shared by the main window and the record
// explorer control; created on first use, alive until the program ends.
HTMLHelp &ProgramHelp();

// "4.72.7290.00" from 4, 72, 7290, 0 (the file-version text of the viewer tables).
QString FormatFileVersion(const std::array<int16_t, 4> &parts);

class HTMLHelp {
public:
    // Viewer: nullptr uses the installed one (helpViewer()) at each request.
    explicit HTMLHelp(HelpViewer *viewer = nullptr);

    // Fields left for a window hook; no member uses them.
    void *frm = nullptr;
    long hwnd = 0;
    long lpPrevWndFunc = 0;

    void HHDeleteJumpURLSysMenu(HelpWindowHandle HH_hWnd);
    void HHDisplayTopicURL(HelpWindowHandle CallingForm = 0);
    void HHDisplayTopicID(HelpWindowHandle CallingForm = 0);
    void HHDisplaySearch(HelpWindowHandle CallingForm = 0);
    void HHDisplayKeyword(HelpWindowHandle CallingForm = 0);
    void HHDisplayIndex(HelpWindowHandle CallingForm = 0);
    void HHDisplayContents(HelpWindowHandle CallingForm = 0);
    void HHDisplayALink(HelpWindowHandle CallingForm = 0);

    // Records the folder of a help file under its name; the caller's text
    // becomes the bare file name when the member gets that far.
    void HHRegister(QString &FileToRegister);
    void HHUnRegister(QString &FileToUnRegister);
    // Looks the file's name up among the recorded help files: an invalid
    // QVariant for an empty name, else false; the outcome is in
    // HHRegFileName / HHRegFilePath / HHRegFileExists.
    QVariant HHCheckRegistry(const QString &FileToCheck);
    void HHClose();
    // Shows a text popup at the mouse pointer, owned by CallingForm. Raises
    // fv::FvError when the viewer cannot show it or for a resource popup
    // (the library holds no string resources).
    void HHDisplayPopup(HelpWindowHandle CallingForm);
    void HHInvokeWhatsThisHelp(HelpWindowHandle CallingForm);
    bool HHVerifyMinConfig(int MinHHVersion, int MinIEVersion);
    // Resolves a bare name (registry, then the library's folder) and checks
    // that the file exists; rewrites FileToFind when it was bare.
    bool EnsureFileExists(QString &FileToFind);
    QString HHSetHelpFile(int16_t intSelHelpFile);

    QString HHWindow() const { return window_; }
    void setHHWindow(const QString &s) { window_ = s; }
    QString HHTopicURL() const { return topicURL_; }
    void setHHTopicURL(const QString &s) { topicURL_ = s; }
    int32_t HHTopicID() const { return topicID_; }
    void setHHTopicID(int32_t id) { topicID_ = id; }
    QString HHMsgTitle() const { return msgTitle_; }
    void setHHMsgTitle(const QString &s) { msgTitle_ = s; }
    QString HHMsgText() const { return msgText_; }
    void setHHMsgText(const QString &s) { msgText_ = s; }
    QString HHKeyword() const { return keyword_; }
    void setHHKeyword(const QString &s) { keyword_ = s; }
    QString HHDefaultURL() const { return defaultURL_; }
    void setHHDefaultURL(const QString &s) { defaultURL_ = s; }
    QString HHALink() const { return aLink_; }
    void setHHALink(const QString &s) { aLink_ = s; }
    QString CHMFile() const { return chmFile_; }
    void setCHMFile(const QString &s) { chmFile_ = s; }
    bool HHShowOnTop() const { return showOnTop_; }
    void setHHShowOnTop(bool b) { showOnTop_ = b; }
    QString HHRegFileName() const { return regFileName_; }
    QString HHRegFilePath() const { return regFilePath_; }
    bool HHRegFileExists() const { return regFileExists_; }

    void setHHPopupFile(const QString &s) { popupFile_ = s; }
    void setHHPopupID(int32_t id) { popupID_ = id; }
    void setHHPopupText(const QString &s) { popupText_ = s; }
    void setHHPopupType(int t) { popupType_ = t; }
    void setHHPopupTextColor(uint32_t c) { popupTextColor_ = c; }
    void setHHPopupBackColor(uint32_t c) { popupBackColor_ = c; }
    void setHHPopupCustomTextColor(int32_t c) { popupCustomTextColor_ = c; }
    void setHHPopupCustomBackColor(int32_t c) { popupCustomBackColor_ = c; }
    bool HHPopupCustomColors() const { return popupCustomColors_; }
    void setHHPopupCustomColors(bool b) { popupCustomColors_ = b; }
    void setHHPopupTextFont(const QString &s) { popupTextFont_ = s; }
    void setHHPopupTextSize(const QString &s) { popupTextSize_ = s; }
    void setHHPopupTextBold(bool b) { popupBold_ = b; }
    void setHHPopupTextItalic(bool b) { popupItalic_ = b; }
    void setHHPopupTextUnderline(bool b) { popupUnderline_ = b; }

    // Refreshed on every read.
    bool HHInstalled();
    QString HHVersion();
    QString IEVersion();
    QString HHFriendlyName();
    QString IEFriendlyName();
    // The handle of the last window a request reached; 0 (with a warning) before any.
    HelpWindowHandle HHWndHandle() const;

    // Where the version members read file versions (not owned); nullptr:
    // files carry no version.
    void setVersionSource(const HelpVersionSource *source) { versionSource_ = source; }

    // The class library's own folder (no trailing separator).
    static QString libraryFolder();

private:
    HelpViewer *viewer_;
    const HelpVersionSource *versionSource_ = nullptr;

    QString chmFile_, aLink_, defaultURL_;
    bool installed_ = false;
    QString keyword_, msgText_, msgTitle_;
    bool showOnTop_ = false;
    int32_t topicID_ = 0;
    QString topicURL_, window_;
    QString regFileName_, regFilePath_;
    bool regFileExists_ = false;

    QString popupFile_;
    int popupType_ = 0;
    QString popupText_;
    int32_t popupID_ = 0;
    uint32_t popupTextColor_ = 0, popupBackColor_ = 0;
    int32_t popupCustomTextColor_ = 0, popupCustomBackColor_ = 0;
    bool popupCustomColors_ = false;
    QString popupTextFont_, popupTextSize_;
    bool popupBold_ = false, popupItalic_ = false, popupUnderline_ = false;

    QString hhVersion_, ieVersion_, hhFriendlyName_, ieFriendlyName_;
    HelpWindowHandle wndHandle_ = 0;

    HelpViewer *viewer() const;
    bool prepare();
    QString fileWithWindow() const;
    void display(int command, HelpWindowHandle callingForm, const HelpRequest &base, bool withWindow = true);
    std::optional<HelpWindowHandle> call(const HelpRequest &r) const;
    HHAKLink linkRecord(const QString &keywords) const;
    void readVersion(bool ie);
};
