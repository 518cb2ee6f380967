#include "platform/ItalianText.h"
#include <QLocale>
#include <gtest/gtest.h>

using fv::Currency;
namespace it = fv::italiano;

namespace {
Currency C(const char *s) { return *Currency::fromDecimalString(QString::fromLatin1(s)); }
}

TEST(ItalianText, AmountsFormatWithPointAndComma)
{
    struct Case { const char *amount; int decimals; const char *text; } cases[] = {
        {"1234.5", 2, "1.234,50"}, {"-7", 2, "-7,00"}, {"0", 2, "0,00"}, {"0", 0, "0"},
        {"1234567.891", 0, "1.234.568"}, {"999", 0, "999"}, {"-1000", 0, "-1.000"},
        {"2.5", 0, "2"}, {"0.125", 2, "0,12"}, {"-0.4", 0, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(it::formatAmount(C(c.amount), c.decimals), QString::fromLatin1(c.text)) << c.amount;
    EXPECT_EQ(it::formatAmount(C("1234.5"), 2, false), "1234,50");
}

TEST(ItalianText, StoredAmountText)
{
    EXPECT_EQ(it::amountText(C("1234")), "1234");
    EXPECT_EQ(it::amountText(C("-7")), "-7");
    EXPECT_EQ(it::amountText(C("12.5")), "12,5");
    EXPECT_EQ(it::amountText(C("0")), "0");
}

TEST(ItalianText, AmountsRoundTrip)
{
    const char *amounts[] = {"0", "1", "-1", "1234.56", "-98765432.1", "0.0001", "922337203685477.5807"};
    for (const char *a : amounts) {
        EXPECT_EQ(it::parseAmount(it::formatAmount(C(a), 4)), C(a)) << a;
        EXPECT_EQ(it::parseAmount(it::amountText(C(a))), C(a)) << a;
    }
}

TEST(ItalianText, AmountParsingIndependentOfProcessLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    EXPECT_EQ(it::parseAmount("1.234,5"), C("1234.5"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(it::parseAmount("1.234,5"), C("1234.5"));
    EXPECT_EQ(it::parseAmount(" -12 "), C("-12"));
    EXPECT_EQ(it::parseAmount("12-"), C("-12"));
    EXPECT_EQ(it::parseAmount("1.5"), C("15")); // the point groups thousands
    EXPECT_FALSE(it::parseAmount(""));
    EXPECT_FALSE(it::parseAmount("abc"));
    EXPECT_FALSE(it::parseAmount("1,2,3"));
    EXPECT_FALSE(it::parseAmount("1,2.3"));
    EXPECT_FALSE(it::parseAmount("-"));
    EXPECT_FALSE(it::parseAmount("99999999999999999999"));
}

TEST(ItalianText, Dates)
{
    EXPECT_EQ(it::formatDate(QDate(2015, 3, 7)), "07/03/2015");
    EXPECT_EQ(it::formatDate(QDate()), "");
    EXPECT_EQ(it::parseDate("07/03/2015"), QDate(2015, 3, 7));
    EXPECT_EQ(it::parseDate("7-3-15"), QDate(2015, 3, 7));
    EXPECT_EQ(it::parseDate("07031985"), QDate(1985, 3, 7));
    EXPECT_EQ(it::parseDate("1.1.45"), QDate(1945, 1, 1));
    EXPECT_FALSE(it::parseDate("31/02/2015"));
    EXPECT_FALSE(it::parseDate("2015-03-07"));
    EXPECT_FALSE(it::parseDate(""));
}

TEST(ItalianText, Numbers)
{
    EXPECT_EQ(it::formatNumber(7.3), "7,3");
    EXPECT_EQ(it::formatNumber(9), "9");
    EXPECT_EQ(it::formatNumber(-0.5), "-0,5");
    EXPECT_EQ(it::parseNumber("7,3"), 7.3);
    EXPECT_FALSE(it::parseNumber("x"));
    EXPECT_EQ(it::formatInteger(1234567, true), "1.234.567");
    EXPECT_EQ(it::formatInteger(-42), "-42");
}
