#include "classlib/cMRUFileList.h"
#include <stdexcept>

namespace {

constexpr long kCaptionWidth = 32;
// A stored capacity beyond this can only come from a damaged store.
constexpr long kMaxStoredCapacity = 1024;

[[noreturn]] void subscriptError()
{
    throw fv::FvError(ErrSubscriptOutOfRange, QStringLiteral("FVClass.cMRUFileList"),
                      QStringLiteral("Indice non compreso nell'intervallo"));
}

} // namespace

void cMRUFileList::check(long iIndex) const
{
    if (iIndex < 1 || iIndex > max_)
        subscriptError();
}

void cMRUFileList::setMaxFileCount(long count)
{
    if (count < 0)
        count = 0;
    if (count != max_) {
        while (entries_.size() > count)
            entries_.removeLast();
        while (entries_.size() < count)
            entries_.append(QString());
    }
    max_ = count;
    if (count_ > max_)
        count_ = max_;
}

QString cMRUFileList::file(long iIndex) const
{
    check(iIndex);
    return entries_[iIndex - 1];
}

bool cMRUFileList::FileExists(long iIndex) const
{
    return !file(iIndex).isEmpty();
}

QString cMRUFileList::MenuCaption(long iIndex) const
{
    QString s = file(iIndex);
    const qsizetype n = s.size();
    if (n > kCaptionWidth) {
        const QString whole = s;
        qsizetype remembered = 0; // 1-based position, 0: none yet
        for (qsizetype p = n; p >= 1; --p) {
            if (whole[p - 1] != u'\\')
                continue;
            if (n - p <= kCaptionWidth)
                remembered = p;
            else
                s = QStringLiteral("...") + whole.mid((remembered ? remembered : p) - 1);
        }
    }
    return u'&' + QString::number(iIndex) + QStringLiteral(")  ") + s;
}

void cMRUFileList::AddFile(const QString &sfileName)
{
    if (max_ < 1)
        subscriptError();
    long k = 0;
    for (long i = 1; i <= count_; ++i) {
        if (entries_[i - 1].toUpper() == sfileName.toUpper()) {
            k = i;
            break;
        }
    }
    if (k == 0) {
        if (count_ < max_)
            ++count_;
        k = count_;
    }
    for (long j = k - 1; j >= 1; --j)
        entries_[j] = entries_[j - 1];
    entries_[0] = sfileName;
}

void cMRUFileList::SetFile(long iIndex, const QString &sfileName)
{
    if (iIndex < 1 || iIndex > count_)
        subscriptError();
    entries_[iIndex - 1] = sfileName;
}

bool cMRUFileList::Save(cRegistry &cR) const
{
    try {
        cR.setValueKey(QStringLiteral("MaxCount"));
        cR.setValueType(REG_DWORD);
        cR.setValue(QVariant::fromValue<int>(static_cast<int>(max_)));
        cR.setValueKey(QStringLiteral("Count"));
        cR.setValueType(REG_DWORD);
        cR.setValue(QVariant::fromValue<int>(static_cast<int>(count_)));
        for (long i = 1; i <= count_; ++i) {
            cR.setValueKey(QStringLiteral("File") + QString::number(i));
            cR.setValueType(REG_SZ);
            cR.setValue(entries_[i - 1]);
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

namespace {

// A number read from the registry: a missing value (the registry object's
// unset default) counts as 0; a value that is there but holds no number is
// a type mismatch and ends the load.
long numberOf(const QVariant &v)
{
    if (!v.isValid())
        return 0;
    bool ok = false;
    const long n = v.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("not a number");
    return n;
}

} // namespace

bool cMRUFileList::Load(cRegistry &cR)
{
    try {
        cR.setValueKey(QStringLiteral("MaxCount"));
        if (cR.KeyExists()) {
            cR.setValueType(REG_DWORD);
            const long capacity = numberOf(cR.Value());
            if (capacity < 0 || capacity > kMaxStoredCapacity)
                return false;
            setMaxFileCount(capacity);
            if (max_ > 0) {
                cR.setValueKey(QStringLiteral("Count"));
                cR.setValueType(REG_DWORD);
                long count = numberOf(cR.Value());
                count_ = std::clamp(count, 0L, max_);
                for (long i = 1; i <= count_; ++i) {
                    cR.setValueKey(QStringLiteral("File") + QString::number(i));
                    cR.setValueType(REG_SZ);
                    const QVariant v = cR.Value();
                    entries_[i - 1] = v.metaType().id() == QMetaType::QByteArray ? QString() : v.toString();
                }
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
