#include "platform/ItalianText.h"
#include "platform/FvError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <cmath>

namespace fv::italiano {

namespace {

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u'.';
        out += digits[i];
    }
    return out;
}

} // namespace

QString formatAmount(Currency amount, int decimals, bool thousands)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    const Currency r = amount.rounded(decimals);
    const QString plain = r.toDecimalString(); // "-1234.5000"
    const bool neg = plain.startsWith(u'-');
    const QString body = neg ? plain.mid(1) : plain;
    const int dot = body.indexOf(u'.');
    QString whole = body.left(dot);
    const QString frac = body.mid(dot + 1, decimals);
    QString out = thousands ? groupThousands(whole) : whole;
    if (decimals > 0)
        out += u',' + frac;
    return (neg ? QStringLiteral("-") : QString()) + out;
}

QString amountText(Currency amount)
{
    QString plain = amount.toDecimalString();
    while (plain.endsWith(u'0'))
        plain.chop(1);
    if (plain.endsWith(u'.'))
        plain.chop(1);
    if (plain == QLatin1String("-0"))
        plain = QStringLiteral("0");
    plain.replace(u'.', u',');
    return plain;
}

namespace {

// The usual shape of a stored amount, a sign, up to 14 digits, a comma and
// up to 4 decimals ("-1234,56"), read at once; nullopt for any other shape,
// which the full reading below takes.
std::optional<Currency> importoSemplice(QStringView t)
{
    qsizetype i = 0;
    const bool neg = t.startsWith(u'-');
    if (neg || t.startsWith(u'+'))
        ++i;
    const auto cifra = [&t, &i] { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    int64_t intero = 0;
    int cifreIntere = 0;
    for (; cifra(); ++i, ++cifreIntere) {
        if (cifreIntere == 14)
            return std::nullopt;
        intero = intero * 10 + (t[i].unicode() - u'0');
    }
    int64_t decimali = 0;
    int cifreDecimali = 0;
    if (i < t.size() && t[i] == u',') {
        for (++i; cifra(); ++i, ++cifreDecimali) {
            if (cifreDecimali == 4)
                return std::nullopt;
            decimali = decimali * 10 + (t[i].unicode() - u'0');
        }
    }
    if (i != t.size() || cifreIntere + cifreDecimali == 0)
        return std::nullopt;
    for (int k = cifreDecimali; k < 4; ++k)
        decimali *= 10;
    const int64_t valore = intero * Currency::Scale + decimali;
    return Currency::fromRaw(neg ? -valore : valore);
}

} // namespace

std::optional<Currency> parseAmount(const QString &textIn)
{
    // Read in place: the chain of a save reads thousands of amounts.
    QStringView t = QStringView(textIn).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (const auto semplice = importoSemplice(t))
        return semplice;
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t.startsWith(u'-');
        t = t.mid(1).trimmed();
    } else if (t.endsWith(u'-')) {
        neg = true;
        t.chop(1);
        t = t.trimmed();
    }
    if (t.isEmpty())
        return std::nullopt;
    QVarLengthArray<char16_t, 32> c;
    int commas = 0;
    bool afterComma = false;
    bool anyDigit = false;
    for (QChar ch : t) {
        if (ch >= u'0' && ch <= u'9') {
            c.append(ch.unicode());
            anyDigit = true;
        } else if (ch == u'.') {
            if (afterComma)
                return std::nullopt; // a thousands point among the decimals
        } else if (ch == u',') {
            if (++commas > 1)
                return std::nullopt;
            afterComma = true;
            c.append(u'.');
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (neg)
        c.insert(c.begin(), u'-');
    return Currency::fromDecimalString(QStringView(c.data(), c.size()));
}

QString formatNumber(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QString();
    // Up to 7 significant digits, as a single-precision value is written.
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e') || s.contains(u'E'))
        s = QString::number(value, 'f', 6);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(u'.', u',');
    return s;
}

std::optional<double> parseNumber(const QString &text)
{
    auto a = parseAmount(text);
    if (a)
        return static_cast<double>(a->raw()) / Currency::Scale;
    // Beyond the amount range: parse directly.
    QString t = text.trimmed();
    t.remove(u'.');
    t.replace(u',', u'.');
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

QString formatInteger(long long value, bool thousands)
{
    const bool neg = value < 0;
    QString digits = QString::number(value);
    if (neg)
        digits = digits.mid(1);
    return (neg ? QStringLiteral("-") : QString()) + (thousands ? groupThousands(digits) : digits);
}

QString formatDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

std::optional<QDate> parseDate(const QString &textIn)
{
    const QString t = textIn.trimmed();
    static const QRegularExpression sep(QStringLiteral("^(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{2}|\\d{4})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    QRegularExpressionMatch m = sep.match(t);
    if (!m.hasMatch())
        m = compact.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const int d = m.captured(1).toInt();
    const int mo = m.captured(2).toInt();
    int y = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        y += (y < 30) ? 2000 : 1900;
    QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace fv::italiano

namespace fv {

namespace {

// A single-precision number as it is written: up to seven significant digits.
QString testoSingolo(float n)
{
    QString s = QString::number(double(n), 'g', 7);
    if (s.contains(u'e'))
        s = QString::number(double(n), 'f', 0);
    s.replace(u'.', u',');
    return s;
}

} // namespace

bool interoBreve(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

std::optional<Currency> importoDiValore(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    try {
        if (interoBreve(v))
            return Currency::fromUnits(v.toLongLong());
        switch (v.metaType().id()) {
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return Currency::fromUnits(v.toLongLong());
        case QMetaType::Bool:
            return Currency::fromUnits(v.toBool() ? 1 : 0);
        case QMetaType::Double:
        case QMetaType::Float:
            if (!std::isfinite(v.toDouble()))
                return std::nullopt;
            return Currency::fromDecimalString(QString::number(v.toDouble(), 'f', 8));
        case QMetaType::QString:
            return italiano::parseAmount(v.toString());
        default:
            return std::nullopt;
        }
    } catch (const FvError &) {
        return std::nullopt;
    }
}

QString testoDiValore(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return italiano::amountText(v.value<Currency>());
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return italiano::formatNumber(v.toDouble());
    case QMetaType::Float:
        return testoSingolo(v.toFloat());
    case QMetaType::QDate:
        return italiano::formatDate(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return italiano::formatDate(dt.date());
        return italiano::formatDate(dt.date()) + u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

} // namespace fv
