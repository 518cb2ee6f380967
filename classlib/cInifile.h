#pragma once
// cInifile: reads and writes INI files. Point the object at a file (Path),
// a section and a key, then read Value() or assign setValue().
//
// The files are read and written the way the other programs expect them:
// Windows-1252 text, section and key names compared without regard to
// letter case, a value read back as the text after "=" without the blanks
// around it (quotes and all), at most 254 characters. A rewrite changes only
// the lines it must: comments, unknown lines and the file's line ends (CR LF
// or LF) stay as they were, and the new file replaces the old one in one
// step, so a failed write leaves the old file whole.
//
// Lists (INISection, Sections) come back as names each followed by a NUL.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <cstdint>

// A window whose state, position and size cInifile can save and restore
// (classlib/ui/QtFormPosition.h adapts a QWidget). Coordinates are twips;
// WindowState is 0 normal, 1 minimised, 2 maximised. Any member may throw
// to signal that it cannot do what is asked.
class FormPositionTarget {
public:
    virtual ~FormPositionTarget() = default;
    virtual int WindowState() const = 0;
    virtual void setWindowState(int state) = 0;
    virtual long Left() const = 0;
    virtual long Top() const = 0;
    virtual long Width() const = 0;
    virtual long Height() const = 0;
    virtual void Move(long left, long top, long width, long height) = 0;
    // The primary screen as a whole, in twips, and the twips of one pixel.
    virtual long ScreenWidth() const = 0;
    virtual long ScreenHeight() const = 0;
    virtual long TwipsPerPixelX() const = 0;
    virtual long TwipsPerPixelY() const = 0;
};

class cInifile {
public:
    // Result of the last write, key deletion or section deletion (nonzero:
    // success); the form-position members set it to 0 when they fail.
    long LastReturnCode() const { return lastReturnCode_; }
    bool Success() const { return lastReturnCode_ != 0; }

    QString Default() const { return default_; }
    void setDefault(const QString &s) { default_ = s; }
    QString Path() const { return path_; }
    void setPath(const QString &s) { path_ = s; }
    QString Key() const { return key_; }
    void setKey(const QString &s) { key_ = s; }
    QString Section() const { return section_; }
    void setSection(const QString &s) { section_ = s; }

    // The text of Key in Section of Path (at most 254 characters), or
    // Default when the key, the section or the file is missing.
    QString Value() const;
    // Writes Key in Section of Path, creating the file, the section and the
    // key as needed. NUL characters are removed from the text first, also
    // from the caller's variable. A value holding a line break, a key holding
    // "=" or a line break, or a section holding "]" or a line break would
    // break the file or never read back: nothing is written and
    // LastReturnCode is 0.
    void setValue(QString &sValue);
    void setValue(const QString &sValue);

    void DeleteKey();
    void DeleteSection();

    // The key names of Section (NUL after each); Default when the section is missing.
    QString INISection() const;
    // Removes Section with all its keys, the text being ignored (as the
    // private-profile functions do when given a section and no key name).
    void setINISection(const QString &text);
    // Every key of Section with its text, in file order, from one reading of
    // the file (each text as Value() gives it; a key repeated in the section
    // comes once, with its first text). Empty when the file or the section
    // is missing.
    QList<std::pair<QString, QString>> SectionEntries() const;
    // The same reading of a text already in hand (a file that came from
    // outside, read and decoded by the caller), whatever its line ends (CR LF,
    // LF or CR alone); nullopt when the text has no such section.
    static std::optional<QList<std::pair<QString, QString>>> SectionEntriesOfText(const QString &text,
                                                                                 const QString &section);
    // The section names of the file (NUL after each); Default when the file is missing.
    QString Sections() const;

    // The names of INISection() / Sections(); sKey[0] is the first name.
    void EnumerateCurrentSection(QStringList &sKey, long &iCount) const;
    void EnumerateAllSections(QStringList &sSections, long &iCount) const;

    // Save / restore a window's state, position and size under Section
    // (keys "Maximised", "Left", "Top", "Width", "Height").
    void SaveFormPosition(FormPositionTarget *frmThis);
    void LoadFormPosition(FormPositionTarget *frmThis, long lMinWidth = 3000, long lMinHeight = 3000);

    // The text as a 32-bit integer (blanks around it allowed, a fraction
    // after "." or "," rounded half to even), else lDefault. Never throws.
    static long CLngDefault(const QString &sString, long lDefault = 0);

private:
    QString default_;
    QString path_;
    QString key_;
    QString section_;
    long lastReturnCode_ = 0;
};
