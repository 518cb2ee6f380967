/*
 * Checks a signed amount with four decimal places through exact sums, percentages, products,
 * quotients, rounding and parsing, up to the limits of its range. Percentages and parsed text that
 * go beyond the fourth place are rounded, ties going to the even digit. A calculation out of range
 * throws FvError, while text that is unreadable or out of range gives an empty result.
 */
#include "platform/Currency.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"
#include <gtest/gtest.h>

using fv::Currency;

namespace {
// The result is dereferenced unchecked, so the text must parse; texts meant to fail call
// fromDecimalString directly.
Currency C(const char *s) { return *Currency::fromDecimalString(QString::fromLatin1(s)); }
}

TEST(Currency, SumsThatBinaryFloatingPointGetsWrong)
{
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += C("0.1");
    EXPECT_EQ(sum, C("1"));
    EXPECT_EQ(C("0.1") + C("0.2"), C("0.3"));
    // Counted in ten-thousandths this amount has 19 digits, more than a double holds exactly, so
    // the last one would be lost.
    EXPECT_EQ(C("922337203685476.5807") - C("0.0001"), C("922337203685476.5806"));
}

TEST(Currency, NegativeAmounts)
{
    EXPECT_EQ(C("-7") + C("2.5"), C("-4.5"));
    EXPECT_EQ((-C("3.25")).toDecimalString(), "-3.2500");
    // The whole part of -0.0001 is 0 and carries no sign, so the sign has to be asked of
    // isNegative.
    EXPECT_EQ(C("-0.0001").units(), 0);
    EXPECT_TRUE(C("-0.0001").isNegative());
    EXPECT_EQ(C("-12.5").abs(), C("12.5"));
}

TEST(Currency, RoundingTiesToEven)
{
    // Only exact ties go to the even digit: 1.005 lies halfway between 1.00 and 1.01 and gives
    // 1.00, while 2.5001 is past the half and gives 3.
    struct Case { const char *in; int decimals; const char *out; } cases[] = {
        {"0.5", 0, "0"}, {"1.5", 0, "2"}, {"2.5", 0, "2"}, {"-2.5", 0, "-2"}, {"-3.5", 0, "-4"},
        {"2.5001", 0, "3"}, {"1.005", 2, "1"}, {"1.015", 2, "1.02"}, {"1.025", 2, "1.02"},
        {"-1.235", 2, "-1.24"}, {"7.4999", 0, "7"}, {"123.4567", 4, "123.4567"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(C(c.in).rounded(c.decimals), C(c.out)) << c.in << " to " << c.decimals;
    EXPECT_EQ(C("2.5").roundedHalfUp(0), C("3"));
    EXPECT_EQ(C("-2.5").roundedHalfUp(0), C("-3"));
}

TEST(Currency, PercentageIsExactDecimal)
{
    EXPECT_EQ(C("1000000000").percent(C("7.3")), C("73000000"));
    EXPECT_EQ(C("1003").percent(C("22")), C("220.66"));
    EXPECT_EQ(C("1006").percent(C("22")).rounded(0), C("221"));
    EXPECT_EQ(C("0.0001").percent(C("50")), C("0")); // 0.00005 -> tie to even
    // The exact result is 0.00015, halfway between 0.0001 and 0.0002, and the even digit is the 2.
    EXPECT_EQ(C("0.0003").percent(C("50")), C("0.0002"));
}

TEST(Currency, MultiplyAndDivide)
{
    EXPECT_EQ(C("1.5").mul(C("1.5")), C("2.25"));
    EXPECT_EQ(C("10").div(C("3")), C("3.3333"));
    EXPECT_EQ(C("-10").div(C("4")), C("-2.5"));
    EXPECT_EQ(C("3").div(C("-2")), C("-1.5"));
    EXPECT_THROW(C("1").div(Currency()), fv::FvError);
}

TEST(Currency, OverflowIsAnErrorNotAZero)
{
    const Currency big = Currency::max();
    try {
        (void)(big + C("0.0001"));
        FAIL() << "no overflow";
    } catch (const fv::FvError &e) {
        EXPECT_EQ(e.number(), fv::ErrOverflow);
    }
    EXPECT_THROW((void)(Currency::min() - C("1")), fv::FvError);
    // The range reaches one ten-thousandth further below zero than above it, so the minimum has no
    // positive counterpart.
    EXPECT_THROW((void)-Currency::min(), fv::FvError);
    EXPECT_THROW((void)(big * 2), fv::FvError);
    EXPECT_THROW((void)big.mul(C("2")), fv::FvError);
    // The argument fits in 64 bits, but not once it is scaled by 10000 to ten-thousandths.
    EXPECT_THROW((void)Currency::fromUnits(INT64_MAX / 100), fv::FvError);
    EXPECT_FALSE(Currency::fromDecimalString("922337203685477.5808"));
    EXPECT_TRUE(Currency::fromDecimalString("922337203685477.5807"));
    EXPECT_TRUE(Currency::fromDecimalString("-922337203685477.5808"));
}

TEST(Currency, DecimalStringParsing)
{
    EXPECT_FALSE(Currency::fromDecimalString(""));
    EXPECT_FALSE(Currency::fromDecimalString("."));
    EXPECT_FALSE(Currency::fromDecimalString("1,5"));
    EXPECT_FALSE(Currency::fromDecimalString("1e3"));
    EXPECT_EQ(C(" +12.34567 "), C("12.3457"));
    EXPECT_EQ(C("12.34565"), C("12.3456"));
    EXPECT_EQ(C(".5"), C("0.5"));
}
