/*
 * Reads and writes registry values in the file-backed store at the place the cRegistry object's
 * fields describe, and converts between stored bytes and QVariant. Value() decodes by the type
 * found in the store, while setValue() encodes by the type held in the object and creates the key
 * first. File type registration is a series of setValue() calls that move the object's own root,
 * section, value name and type as they go, so a caller finds those fields changed afterwards. A
 * store status other than Ok becomes an FvError; a value that cannot be read gives the default
 * instead.
 */
#include "classlib/cRegistry.h"
#include "classlib/RegistryStore.h"
#include "platform/OutsideFile.h"
#include <QProcessEnvironment>
#include <limits>

using fvreg::RegistryStore;
using fvreg::StoredValue;
using fvreg::StoreStatus;

namespace {

const QString kSource = QStringLiteral("FVClass.cRegistry");

// The casts show the root as a signed 32-bit number, so HKEY_CLASSES_ROOT (0x80000000) stands in
// error texts as -2147483648.
QString rootText(ERegistryClassConstants k)
{
    return QString::number(static_cast<int32_t>(static_cast<uint32_t>(k)));
}

// Being noreturn matters to setValue(): its default case ends in this call without a break, and
// control must not go on to store a half-filled record.
[[noreturn]] void raise(int32_t number, const QString &text)
{
    throw fv::FvError(number, kSource, text);
}

// Uses at most four bytes and ignores the rest. The little-endian bytes 10 27 are filled up to 10
// 27 00 00 and give 10000; the big-endian bytes 00 00 27 10 are reversed first and give the same
// number.
int32_t dwordFrom(QByteArray bytes, bool bigEndian)
{
    bytes = bytes.left(4);
    // Zeros are added before the reversal, so they count as the low bytes of a short big-endian
    // value: the single byte 01 reads as 0x01000000, not as 1.
    while (bytes.size() < 4)
        bytes.append('\0');
    if (bigEndian)
        std::reverse(bytes.begin(), bytes.end());
    // Read as unsigned so that a byte above 7F is not sign-extended and does not spill ones into
    // the higher bytes when the parts are combined.
    const auto b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return static_cast<int32_t>(u);
}

// The argument as a 32-bit value when it is an integer that fits 32 bits.
std::optional<uint32_t> dwordArgument(const QVariant &v)
{
    // Looks at the type the variant holds, not at what it could be converted to: the text "5", a
    // double or a bool ends in the default case and gives no number.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar: {
        const qlonglong n = v.toLongLong();
        // The range joins the signed and the unsigned 32-bit readings. Both -1 and 4294967295 pass
        // and give the same bits, FFFFFFFF; 4294967296 is refused.
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        return static_cast<uint32_t>(n);
    }
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        // Unsigned types are read as unsigned, since a value beyond the signed 64-bit range would
        // turn negative on the way through toLongLong().
        const qulonglong n = v.toULongLong();
        if (n > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        return static_cast<uint32_t>(n);
    }
    default:
        return std::nullopt;
    }
}

// Tries the exact spelling first and only then scans the names ignoring case, so that "Path" finds
// PATH where the platform tells them apart. If several names differ only in case, the first in
// keys() order wins. found separates a variable that is empty from one that does not exist.
QString environmentValue(const QString &name, bool *found)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(name)) {
        *found = true;
        return env.value(name);
    }
    for (const QString &k : env.keys()) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) {
            *found = true;
            return env.value(k);
        }
    }
    *found = false;
    return QString();
}

} // namespace

// Walks the text once from left to right. With HOME set to /u, "%HOME%/x" gives "/u/x". A replaced
// value goes straight to the output and is not searched again, so a "%" inside it starts no new
// reference.
QString ExpandEnvironmentText(const QString &text)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            out += text[i++];
            continue;
        }
        const qsizetype j = text.indexOf(u'%', i + 1);
        if (j < 0) {
            out += text.mid(i);
            break;
        }
        const QString name = text.mid(i + 1, j - i - 1);
        bool found = false;
        // "%%" encloses an empty name, which is not looked up: the first "%" is copied and the
        // second is tried as an opening one.
        const QString value = name.isEmpty() ? QString() : environmentValue(name, &found);
        if (found) {
            out += value;
            i = j + 1;
        } else {
            out += text.mid(i, j - i); // "%NAME" stays; the second "%" may open the next reference
            // j is greater than i, so the walk still advances. In "%A%HOME%" with A unknown, "%A"
            // is copied and "%HOME%" is then replaced.
            i = j;
        }
    }
    return out;
}

bool cRegistry::KeyExists() const
{
    return RegistryStore::keyExists(classKey_, sectionKey_);
}

bool cRegistry::CreateKey()
{
    if (RegistryStore::createKey(classKey_, sectionKey_) != StoreStatus::Ok)
        raise(ErrRegistryFailed, QStringLiteral("Failed to create registry Key: '") + sectionKey_);
    return true;
}

bool cRegistry::DeleteKey()
{
    if (RegistryStore::deleteKey(classKey_, sectionKey_) != StoreStatus::Ok)
        raise(ErrRegistryFailed, QStringLiteral("Failed to delete registry Key: '") + rootText(classKey_)
                                     + QStringLiteral("',Section: '") + sectionKey_);
    return true;
}

bool cRegistry::DeleteValue()
{
    // Tested apart from the deletion so that a missing key and a value that cannot be deleted give
    // different texts, although both carry the same number.
    if (!RegistryStore::keyExists(classKey_, sectionKey_))
        raise(ErrRegistryFailed, QStringLiteral("Failed to open key '") + rootText(classKey_)
                                     + QStringLiteral("',Section: '") + sectionKey_
                                     + QStringLiteral("' for delete access"));
    if (RegistryStore::deleteValue(classKey_, sectionKey_, valueKey_) != StoreStatus::Ok)
        raise(ErrRegistryFailed, QStringLiteral("Failed to delete registry Key: '") + rootText(classKey_)
                                     + QStringLiteral("',Section: '") + sectionKey_
                                     + QStringLiteral("',Key: '") + valueKey_);
    return true;
}

QVariant cRegistry::Value()
{
    const std::optional<StoredValue> v = RegistryStore::value(classKey_, sectionKey_, valueKey_);
    // Leaves before valueType_ is touched, so the caller's type survives a failed read.
    if (!v)
        return default_;
    // The type read replaces the one the caller set, and a later setValue() on the same object
    // uses it. After reading a REG_BINARY value, for example, assigning a text raises an error
    // until the type is set again.
    valueType_ = static_cast<ERegistryValueTypes>(v->type);
    switch (v->type) {
    case REG_SZ:
    case REG_MULTI_SZ:
        return v->text;
    case REG_EXPAND_SZ:
        return ExpandEnvironmentText(v->text);
    case REG_DWORD:
        // The result is signed: the stored bytes FF FF FF FF come back as -1.
        return dwordFrom(v->bytes, false);
    case REG_DWORD_BIG_ENDIAN:
        return dwordFrom(v->bytes, true);
    default:
        return v->bytes;
    }
}

QString cRegistry::setValueText(const QVariant &value) const
{
    return QStringLiteral("Failed to set registry value Key: '") + rootText(classKey_)
           + QStringLiteral("',Section: '") + sectionKey_ + QStringLiteral("',Key: '") + valueKey_
           + QStringLiteral("' to value: '") + value.toString() + QStringLiteral("'");
}

void cRegistry::setValue(const QVariant &value)
{
    // The key is created before the argument is looked at, so it exists afterwards even when the
    // value turns out to be unsuitable and is not written.
    if (RegistryStore::createKey(classKey_, sectionKey_) != StoreStatus::Ok)
        raise(ErrRegistryFailed, setValueText(value));

    StoredValue stored;
    stored.name = valueKey_;
    switch (valueType_) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        const QString text = value.toString();
        if (text.isEmpty())
            return; // the empty text leaves what is stored
        // Stored as the type the caller asked for: a text that merely holds
        // two "%" stays a plain text.
        stored.type = static_cast<uint32_t>(valueType_);
        stored.text = text;
        break;
    }
    case REG_BINARY:
        // The held type is compared because toByteArray() would also convert a text; only a real
        // byte array may be stored as binary.
        if (value.metaType().id() != QMetaType::QByteArray)
            throw fv::FvError(ErrRegistryFailed, QString(), QString());
        stored.type = REG_BINARY;
        stored.bytes = value.toByteArray();
        break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        const std::optional<uint32_t> n = dwordArgument(value);
        if (!n)
            return; // not a 32-bit integer: nothing is written
        // A big-endian request is stored little-endian too, and the type is changed to match the
        // byte order written below. 258 (0x102) becomes 02 01 00 00.
        stored.type = REG_DWORD;
        for (int i = 0; i < 4; ++i)
            stored.bytes.append(static_cast<char>((*n >> (8 * i)) & 0xFF));
        break;
    }
    default:
        raise(ErrRegistrySetValue, setValueText(value));
    }
    if (RegistryStore::setValue(classKey_, sectionKey_, stored) != StoreStatus::Ok)
        raise(ErrRegistrySetValue, setValueText(value));
}

bool cRegistry::EnumerateValues(QStringList &sKeyNames, long &iKeyCount)
{
    iKeyCount = 0;
    sKeyNames.clear();
    if (const auto values = RegistryStore::values(classKey_, sectionKey_)) {
        for (const StoredValue &v : *values)
            sKeyNames.append(v.name);
        iKeyCount = sKeyNames.size();
    }
    return true;
}

bool cRegistry::EnumerateSections(QStringList &sSect, long &iSectCount)
{
    iSectCount = 0;
    sSect.clear();
    try {
        if (const auto names = RegistryStore::subkeys(classKey_, sectionKey_)) {
            for (const QString &name : *names) {
                // Names collected before the long one stay in the list, and the count set below
                // covers just those.
                if (name.size() > 254)
                    break; // does not fit the name buffer: the walk ends here
                sSect.append(name);
            }
            iSectCount = sSect.size();
        }
    } catch (const std::exception &e) {
        raise(ErrRegistryEnumerate, fv::outside::exceptionReason(e));
    }
    return true;
}

// Writes one text in two places. For section ".abc" these are HKEY_CLASSES_ROOT\.abc and then
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes\.abc. The root is set anew at the start because the previous
// call left it on HKEY_LOCAL_MACHINE. If the first write raises, the second is not tried.
void cRegistry::writeClassValue(const QString &text)
{
    classKey_ = HKEY_CLASSES_ROOT;
    setValue(text);
    const QString remembered = sectionKey_;
    classKey_ = HKEY_LOCAL_MACHINE;
    sectionKey_ = QStringLiteral("SOFTWARE\\Classes\\") + remembered;
    // sectionKey_ holds the longer path only during the second write; it is put back on failure
    // too, so the prefix cannot pile up in a later call.
    try {
        setValue(text);
    } catch (...) {
        sectionKey_ = remembered;
        throw;
    }
    sectionKey_ = remembered;
}

// Writes the extension, the class, its verbs and the icon in that order. An error ends the series
// at once, and what was written before it stays.
void cRegistry::CreateEXEAssociation(const QString &sExePath, const QString &sClassName,
                                     const QString &sClassDescription, const QString &sAssociation,
                                     const QString &sOpenMenuText, bool bSupportPrint,
                                     const QString &sPrintMenuText, bool bSupportNew,
                                     const QString &sNewMenuText, bool bSupportInstall,
                                     const QString &sInstallMenuText, long lDefaultIconIndex)
{
    QString exe = sExePath.trimmed();
    if (!exe.startsWith(u'"'))
        exe.prepend(u'"');
    // An empty path has become a single quote here, which both starts and ends with one; the size
    // test still gives it its closing quote.
    if (!exe.endsWith(u'"') || exe.size() == 1)
        exe.append(u'"');

    valueType_ = REG_SZ;
    // The empty value name addresses a key's default value, where the shell looks for class names,
    // menu captions and commands.
    valueKey_.clear();
    auto put = [&](const QString &key, const QString &text) {
        sectionKey_ = key;
        writeClassValue(text);
    };
    // Each verb needs two keys: its own for the caption and "command" below it. For print the
    // command becomes "C:\a.exe" /p "%1", for open just "C:\a.exe" "%1". The quotes keep paths
    // with spaces together as one argument.
    auto verb = [&](const QString &name, const QString &text, const QString &fallback, const QString &sw) {
        const QString base = sClassName + QStringLiteral("\\shell\\") + name;
        put(base, text.isEmpty() ? fallback : text);
        put(base + QStringLiteral("\\command"),
            exe + u' ' + (sw.isEmpty() ? QString() : sw + u' ') + QStringLiteral("\"%1\""));
    };

    put(u'.' + sAssociation, sClassName);
    put(sClassName, sClassDescription);
    verb(QStringLiteral("open"), sOpenMenuText, QStringLiteral("&Open"), QString());
    if (bSupportPrint)
        verb(QStringLiteral("print"), sPrintMenuText, QStringLiteral("&Print"), QStringLiteral("/p"));
    if (bSupportInstall)
        verb(QStringLiteral("add"), sInstallMenuText, QStringLiteral("&Install ") + sAssociation,
             QStringLiteral("/a"));
    if (bSupportNew)
        verb(QStringLiteral("new"), sNewMenuText, QStringLiteral("&New"), QStringLiteral("/n"));
    if (lDefaultIconIndex >= 0)
        put(sClassName + QStringLiteral("\\DefaultIcon"), exe + u',' + QString::number(lDefaultIconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const QString &sClassName, const QStringList &vItems)
{
    // The length is tested before the first write, so a list that is not made of whole triples
    // changes nothing in the registry.
    if (vItems.size() % 3 != 0)
        raise(ErrRegistryAssociationItems,
              QStringLiteral("Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command"));
    sectionKey_ = sClassName;
    if (!KeyExists())
        raise(ErrRegistryAssociationClass,
              QStringLiteral("Error - attempt to create additional associations before class defined."));
    for (qsizetype i = 0; i + 2 < vItems.size(); i += 3) {
        valueType_ = REG_SZ;
        valueKey_.clear();
        const QString base = sClassName + QStringLiteral("\\shell\\") + vItems[i];
        // Caption and command have separate try blocks: an FvError in one write is dropped and
        // neither the other write nor the following triples are held up. The caller gets no sign
        // of it.
        try {
            sectionKey_ = base;
            writeClassValue(vItems[i + 1]);
        } catch (const fv::FvError &) {
        }
        try {
            sectionKey_ = base + QStringLiteral("\\command");
            writeClassValue(vItems[i + 2]);
        } catch (const fv::FvError &) {
        }
    }
}
