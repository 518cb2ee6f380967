#include "platform/Currency.h"
#include "platform/FvError.h"

namespace fv {

namespace {

[[noreturn]] void overflow()
{
    throw FvError(ErrOverflow, QStringLiteral("Currency"), QStringLiteral("Overflow"));
}

Currency checked(__int128 v)
{
    if (v > INT64_MAX || v < INT64_MIN)
        overflow();
    return Currency::fromRaw(static_cast<int64_t>(v));
}

// n / d rounded to the nearest integer, ties to even. d > 0.
__int128 divHalfEven(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    if (r == 0)
        return q;
    __int128 twice = (r < 0 ? -r : r) * 2;
    bool neg = (n < 0);
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += neg ? -1 : 1;
    return q;
}

__int128 divHalfUp(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    if (r == 0)
        return q;
    __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice >= d)
        q += (n < 0) ? -1 : 1;
    return q;
}

int64_t pow10(int d)
{
    int64_t p = 1;
    while (d-- > 0)
        p *= 10;
    return p;
}

} // namespace

Currency Currency::fromUnits(int64_t units)
{
    return checked(static_cast<__int128>(units) * Scale);
}

std::optional<Currency> Currency::fromDecimalString(const QString &text)
{
    return fromDecimalString(QStringView(text));
}

std::optional<Currency> Currency::fromDecimalString(QStringView textIn)
{
    const QStringView text = textIn.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int i = 0;
    bool neg = false;
    if (text[i] == u'-' || text[i] == u'+') {
        neg = text[i] == u'-';
        ++i;
    }
    __int128 whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        whole = whole * 10 + (text[i].unicode() - '0');
        if (whole > static_cast<__int128>(INT64_MAX))
            return std::nullopt;
        ++digits;
    }
    __int128 frac = 0;   // scaled to 10^k
    int fracDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
            if (fracDigits < 30) {
                frac = frac * 10 + (text[i].unicode() - '0');
                ++fracDigits;
            }
            ++digits;
        }
    }
    if (i != text.size() || digits == 0)
        return std::nullopt;
    __int128 value = whole * Scale;
    if (fracDigits <= 4) {
        value += frac * pow10(4 - fracDigits);
    } else {
        __int128 d = 1;
        for (int k = 0; k < fracDigits - 4; ++k)
            d *= 10;
        value += divHalfEven(frac, d);
    }
    if (neg)
        value = -value;
    if (value > INT64_MAX || value < INT64_MIN)
        return std::nullopt;
    return Currency::fromRaw(static_cast<int64_t>(value));
}

Currency Currency::operator+(Currency o) const { return checked(static_cast<__int128>(raw_) + o.raw_); }
Currency Currency::operator-(Currency o) const { return checked(static_cast<__int128>(raw_) - o.raw_); }
Currency Currency::operator-() const { return checked(-static_cast<__int128>(raw_)); }
Currency Currency::operator*(int64_t n) const { return checked(static_cast<__int128>(raw_) * n); }

Currency Currency::mul(Currency o) const
{
    return checked(divHalfEven(static_cast<__int128>(raw_) * o.raw_, Scale));
}

Currency Currency::div(Currency o) const
{
    if (o.raw_ == 0)
        throw FvError(ErrDivisionByZero, QStringLiteral("Currency"), QStringLiteral("Division by zero"));
    __int128 n = static_cast<__int128>(raw_) * Scale;
    __int128 d = o.raw_;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return checked(divHalfEven(n, d));
}

Currency Currency::percent(Currency rate) const
{
    // raw * rateRaw / (Scale * 100): the result in ten-thousandths.
    return checked(divHalfEven(static_cast<__int128>(raw_) * rate.raw_, static_cast<__int128>(Scale) * 100));
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const int64_t step = pow10(4 - decimals);
    return checked(divHalfEven(raw_, step) * step);
}

Currency Currency::roundedHalfUp(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const int64_t step = pow10(4 - decimals);
    return checked(divHalfUp(raw_, step) * step);
}

Currency Currency::abs() const { return raw_ < 0 ? -*this : *this; }

QString Currency::toDecimalString() const
{
    __int128 v = raw_;
    bool neg = v < 0;
    if (neg)
        v = -v;
    const auto whole = static_cast<unsigned long long>(v / Scale);
    const auto frac = static_cast<unsigned long long>(v % Scale);
    return QStringLiteral("%1%2.%3").arg(neg ? "-" : "").arg(whole).arg(frac, 4, 10, QLatin1Char('0'));
}

} // namespace fv
