#pragma once
// Exact amounts: a signed 64-bit fixed-point number with four decimal places.
// Every amount of a return is a Currency; no amount ever passes through a
// binary floating-point number.
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <compare>
#include <optional>

namespace fv {

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    // Whole units (euros).
    static Currency fromUnits(int64_t units);
    // Raw value in ten-thousandths.
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }
    // Exact decimal text in C notation ("-1234.5678"); more than four decimals
    // are rounded half to even. Empty when the text is not a number or does
    // not fit.
    static std::optional<Currency> fromDecimalString(const QString &text);
    static std::optional<Currency> fromDecimalString(QStringView text);

    static constexpr Currency max() { return fromRaw(INT64_MAX); }
    static constexpr Currency min() { return fromRaw(INT64_MIN); }

    constexpr int64_t raw() const { return raw_; }
    constexpr bool isZero() const { return raw_ == 0; }
    constexpr bool isNegative() const { return raw_ < 0; }
    // Whole part, truncated towards zero.
    constexpr int64_t units() const { return raw_ / Scale; }
    // Fraction in ten-thousandths, same sign as the amount.
    constexpr int64_t fraction() const { return raw_ % Scale; }

    // Throw FvError(ErrOverflow) when the result leaves the range.
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }
    // Product with a whole number.
    Currency operator*(int64_t n) const;
    // Product of two amounts, rounded to four decimals, ties to even.
    Currency mul(Currency o) const;
    // Quotient, rounded to four decimals, ties to even. Division by zero
    // throws FvError(ErrDivisionByZero).
    Currency div(Currency o) const;
    // rate percent of this amount, exact, rounded to four decimals, ties to even.
    Currency percent(Currency rate) const;

    // Rounded to the given decimals (0..4), ties to even.
    Currency rounded(int decimals) const;
    // Rounded to the given decimals, ties away from zero (the tax authority's
    // rounding of whole euros).
    Currency roundedHalfUp(int decimals) const;
    Currency abs() const;

    constexpr auto operator<=>(const Currency &) const = default;

    // C notation with all four decimals: "-1234.5000".
    QString toDecimalString() const;

private:
    int64_t raw_ = 0;
};

// Numbers of the errors raised by Currency.
constexpr int32_t ErrDivisionByZero = 11;

} // namespace fv

Q_DECLARE_METATYPE(fv::Currency)
