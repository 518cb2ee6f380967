#include "classlib/cInifile.h"
#include "platform/Cp1252.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr qsizetype kValueBuffer = 255;
constexpr qsizetype kListBuffer = 8192;

// One INI file as lines; only the lines that change are touched.
struct IniText {
    QStringList lines;
    QString eol = QStringLiteral("\r\n");
    bool finalEol = true;

    enum Kind { Other, Section, Entry };

    static Kind kind(const QString &line, QString *name, QString *value = nullptr)
    {
        const QString t = line.trimmed();
        if (t.startsWith(u'[')) {
            qsizetype end = t.indexOf(u']');
            if (end < 0)
                end = t.size();
            *name = t.mid(1, end - 1).trimmed();
            return Section;
        }
        if (t.startsWith(u';'))
            return Other;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return Other;
        *name = line.left(eq).trimmed();
        if (value)
            *value = line.mid(eq + 1).trimmed();
        return name->isEmpty() ? Other : Entry;
    }

    // [first line after the header, end) of the first section with this name; nullopt when none.
    std::optional<std::pair<qsizetype, qsizetype>> section(const QString &wanted) const
    {
        QString name;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (kind(lines[i], &name) != Section || name.compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            qsizetype end = i + 1;
            while (end < lines.size() && kind(lines[end], &name) != Section)
                ++end;
            return std::make_pair(i + 1, end);
        }
        return std::nullopt;
    }

    qsizetype entry(qsizetype from, qsizetype to, const QString &wanted, QString *value = nullptr) const
    {
        QString name;
        for (qsizetype i = from; i < to; ++i)
            if (kind(lines[i], &name, value) == Entry && name.compare(wanted, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QByteArray bytes() const
    {
        QString text = lines.join(eol);
        if (finalEol && !lines.isEmpty())
            text += eol;
        return fv::cp1252::encode(text);
    }
};

enum class Read { Ok, Missing, Failed };

Read readIni(const QString &path, IniText &ini)
{
    ini = IniText();
    if (path.isEmpty())
        return Read::Missing;
    QFile f(path);
    if (!f.exists())
        return Read::Missing;
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return Read::Failed;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Read::Failed;
    QString text = fv::cp1252::decode(data);
    if (text.isEmpty())
        return Read::Ok;
    if (!text.contains(QStringLiteral("\r\n")) && text.contains(u'\n'))
        ini.eol = QStringLiteral("\n");
    ini.finalEol = text.endsWith(u'\n');
    if (ini.finalEol)
        text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    ini.lines = text.split(u'\n');
    for (QString &l : ini.lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return Read::Ok;
}

bool writeIni(const QString &path, const IniText &ini)
{
    const QFileInfo info(path);
    // A file marked read-only is left alone even for a user who could replace it.
    if (info.exists() && (!info.isFile() || !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner)))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = ini.bytes();
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Reads the file, lets change edit it and writes it back when change asks
// for it. A file that exists but cannot be read is never replaced.
template <typename F>
long editIni(const QString &path, F change)
{
    IniText ini;
    const Read r = readIni(path, ini);
    if (r == Read::Failed || path.isEmpty())
        return 0;
    bool write = true;
    if (!change(ini, r == Read::Missing, write))
        return 0;
    if (!write)
        return 1;
    return writeIni(path, ini) ? 1 : 0;
}

// A list cut the way a buffer of kListBuffer characters cuts it.
QString fitList(QString list)
{
    if (list.size() > kListBuffer - 1)
        list.truncate(kListBuffer - 2);
    return list;
}

void splitList(const QString &list, QStringList &out, long &count, bool skipEmpty)
{
    count = 0;
    out.clear();
    if (list.isEmpty())
        return;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nul = list.indexOf(QChar(0), start);
        if (nul < 0)
            break;
        const QString name = list.mid(start, nul - start);
        if (!(skipEmpty && name.isEmpty())) {
            out.append(name);
            ++count;
        }
        start = nul + 1;
    }
}

} // namespace

QString cInifile::Value() const
{
    IniText ini;
    if (readIni(path_, ini) != Read::Ok)
        return default_.left(kValueBuffer - 1);
    const auto sec = ini.section(section_);
    QString value;
    if (!sec || ini.entry(sec->first, sec->second, key_, &value) < 0)
        return default_.left(kValueBuffer - 1);
    return value.left(kValueBuffer - 1);
}

namespace {

bool conAcapo(const QString &t)
{
    return t.contains(u'\n') || t.contains(u'\r');
}

// What a line of the file cannot carry and still read back as written: a
// line break anywhere, a "=" in a key, a "]" in a section name.
bool scrivibile(const QString &section, const QString &key, const QString &value)
{
    return !conAcapo(section) && !section.contains(u']') && !conAcapo(key) && !key.contains(u'=')
           && !conAcapo(value);
}

} // namespace

void cInifile::setValue(QString &sValue)
{
    sValue.remove(QChar(0));
    const QString text = sValue;
    if (!scrivibile(section_, key_, text)) {
        lastReturnCode_ = 0; // nothing written
        return;
    }
    lastReturnCode_ = editIni(path_, [&](IniText &ini, bool, bool &) {
        if (section_.isEmpty() || key_.isEmpty())
            return false;
        const QString line = key_ + u'=' + text;
        const auto sec = ini.section(section_);
        if (!sec) {
            ini.lines.append(u'[' + section_ + u']');
            ini.lines.append(line);
            ini.finalEol = true;
            return true;
        }
        QString name;
        const qsizetype at = ini.entry(sec->first, sec->second, key_);
        if (at >= 0) {
            IniText::kind(ini.lines[at], &name);
            ini.lines[at] = name + u'=' + text; // keeps the key's spelling
            return true;
        }
        qsizetype insert = sec->second; // after the section's last non-blank line
        while (insert > sec->first && ini.lines[insert - 1].trimmed().isEmpty())
            --insert;
        ini.lines.insert(insert, line);
        if (insert == ini.lines.size() - 1)
            ini.finalEol = true;
        return true;
    });
}

void cInifile::setValue(const QString &sValue)
{
    QString copy = sValue;
    setValue(copy);
}

void cInifile::DeleteKey()
{
    lastReturnCode_ = editIni(path_, [&](IniText &ini, bool missing, bool &write) {
        const auto sec = missing ? std::nullopt : ini.section(section_);
        if (!sec) {
            write = false; // nothing to remove
            return true;
        }
        const qsizetype at = ini.entry(sec->first, sec->second, key_);
        if (at < 0) {
            write = false;
            return true;
        }
        ini.lines.removeAt(at);
        return true;
    });
}

void cInifile::DeleteSection()
{
    lastReturnCode_ = editIni(path_, [&](IniText &ini, bool missing, bool &write) {
        const auto sec = missing ? std::nullopt : ini.section(section_);
        if (!sec) {
            write = false;
            return true;
        }
        ini.lines.remove(sec->first - 1, sec->second - sec->first + 1);
        return true;
    });
}

void cInifile::setINISection(const QString &)
{
    DeleteSection();
}

QString cInifile::INISection() const
{
    IniText ini;
    if (readIni(path_, ini) != Read::Ok)
        return default_.left(kListBuffer - 1);
    const auto sec = ini.section(section_);
    if (!sec)
        return default_.left(kListBuffer - 1);
    QString list;
    QString name;
    for (qsizetype i = sec->first; i < sec->second; ++i)
        if (IniText::kind(ini.lines[i], &name) == IniText::Entry)
            list += name + QChar(0);
    return fitList(list);
}

namespace {

QList<std::pair<QString, QString>> entriesOf(const IniText &ini, std::pair<qsizetype, qsizetype> sec)
{
    QList<std::pair<QString, QString>> entries;
    QSet<QString> seen;
    QString name;
    QString value;
    for (qsizetype i = sec.first; i < sec.second; ++i) {
        if (IniText::kind(ini.lines[i], &name, &value) != IniText::Entry)
            continue;
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        entries.append({name, value.left(kValueBuffer - 1)});
    }
    return entries;
}

} // namespace

QList<std::pair<QString, QString>> cInifile::SectionEntries() const
{
    IniText ini;
    if (readIni(path_, ini) != Read::Ok)
        return {};
    const auto sec = ini.section(section_);
    if (!sec)
        return {};
    return entriesOf(ini, *sec);
}

std::optional<QList<std::pair<QString, QString>>> cInifile::SectionEntriesOfText(const QString &text,
                                                                                const QString &section)
{
    IniText ini;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    ini.lines = t.split(u'\n');
    const auto sec = ini.section(section);
    if (!sec)
        return std::nullopt;
    return entriesOf(ini, *sec);
}

QString cInifile::Sections() const
{
    IniText ini;
    if (readIni(path_, ini) != Read::Ok)
        return default_.left(kListBuffer - 1);
    QStringList seen;
    QString list;
    QString name;
    for (const QString &line : ini.lines) {
        if (IniText::kind(line, &name) != IniText::Section)
            continue;
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen.append(name);
        list += name + QChar(0);
    }
    return fitList(list);
}

void cInifile::EnumerateCurrentSection(QStringList &sKey, long &iCount) const
{
    splitList(INISection(), sKey, iCount, false);
}

void cInifile::EnumerateAllSections(QStringList &sSections, long &iCount) const
{
    splitList(Sections(), sSections, iCount, true);
}

long cInifile::CLngDefault(const QString &sString, long lDefault)
{
    const QString t = sString.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    QString whole, fraction;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        whole += t[i++];
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            fraction += t[i++];
    }
    if (i != t.size() || (whole.isEmpty() && fraction.isEmpty()))
        return lDefault;
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 12)
        return lDefault;
    long long n = whole.isEmpty() ? 0 : whole.toLongLong();
    if (!fraction.isEmpty()) {
        const QChar first = fraction[0];
        const bool restZero = fraction.mid(1).count(u'0') == fraction.size() - 1;
        if (first > u'5' || (first == u'5' && !restZero) || (first == u'5' && restZero && (n % 2) == 1))
            ++n;
    }
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        return lDefault;
    return static_cast<long>(n);
}

void cInifile::SaveFormPosition(FormPositionTarget *frmThis)
{
    const QString keptKey = key_;
    try {
        if (!frmThis)
            throw std::runtime_error("no window");
        const int state = frmThis->WindowState();
        if (state != 1) {
            key_ = QStringLiteral("Maximised");
            setValue(QString(state == 2 ? QStringLiteral("1") : QStringLiteral("0")));
            if (state != 2) {
                const long values[] = {frmThis->Left(), frmThis->Top(), frmThis->Width(), frmThis->Height()};
                const char *names[] = {"Left", "Top", "Width", "Height"};
                for (int i = 0; i < 4; ++i) {
                    key_ = QLatin1String(names[i]);
                    setValue(QString::number(values[i]));
                }
            }
        }
    } catch (...) {
        lastReturnCode_ = 0;
    }
    key_ = keptKey;
}

void cInifile::LoadFormPosition(FormPositionTarget *frmThis, long lMinWidth, long lMinHeight)
{
    const QString keptKey = key_;
    const QString keptDefault = default_;
    try {
        if (!frmThis)
            throw std::runtime_error("no window");
        default_ = QStringLiteral("FAIL");
        auto read = [&](const char *name, long current) {
            key_ = QLatin1String(name);
            return CLngDefault(Value(), current);
        };
        long left = read("Left", frmThis->Left());
        long top = read("Top", frmThis->Top());
        long width = read("Width", frmThis->Width());
        long height = read("Height", frmThis->Height());
        if (width < lMinWidth)
            width = lMinWidth;
        if (height < lMinHeight)
            height = lMinHeight;
        const long mx = 4 * frmThis->TwipsPerPixelX();
        const long my = 4 * frmThis->TwipsPerPixelY();
        if (left < mx)
            left = mx;
        if (top < my)
            top = my;
        const long sw = frmThis->ScreenWidth();
        const long sh = frmThis->ScreenHeight();
        if (left + width > sw - mx) {
            left = sw - mx - width;
            if (left < mx)
                left = mx;
            if (left + width > sw - mx)
                width = sw - left - mx;
        }
        if (top + height > sh - my) {
            top = sh - my - height;
            if (top < my)
                top = my;
            if (top + height > sh - my)
                height = sh - top - my;
        }
        if (width >= lMinWidth && height >= lMinHeight)
            frmThis->Move(left, top, width, height);
        if (read("Maximised", 0) != 0)
            frmThis->setWindowState(2);
    } catch (...) {
        lastReturnCode_ = 0;
    }
    key_ = keptKey;
    default_ = keptDefault;
}
