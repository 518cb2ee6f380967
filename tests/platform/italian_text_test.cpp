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

// The common shapes are read by a short path; the shapes on both sides of
// its edges (digits, decimals, signs) read as the full rules say.
TEST(ItalianText, AmountShapesAtTheEdgesOfTheShortReading)
{
    const struct {
        const char *testo;
        const char *atteso; // nullptr: not an amount
    } casi[] = {
        {"123456789012345", "123456789012345"},   {"1234567890123456", nullptr},
        {"0000000000000001", "1"},                {"-99999999999999,9999", "-99999999999999.9999"},
        {"922337203685477,5807", "922337203685477.5807"}, {"922337203685477,5808", nullptr},
        {"-922337203685477,5808", "-922337203685477.5808"}, {"1,2345", "1.2345"},
        {"1,23455", "1.2346"},                    {"1,23445", "1.2344"},
        {"-0,5", "-0.5"},                         {"+7", "7"},
        {",5", "0.5"},                            {"5,", "5"},
        {"-,5", "-0.5"},                          {"0007,10", "7.1"},
        {",", nullptr},                           {"+", nullptr},
        {"--5", nullptr},                         {"5,-", "-5"},
        {"- 5", "-5"},                            {"5 -", "-5"},
        {"1 000", nullptr},                       {"١٢", nullptr},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.testo);
        const auto letto = it::parseAmount(QString::fromUtf8(c.testo));
        if (c.atteso)
            EXPECT_EQ(letto, C(c.atteso));
        else
            EXPECT_FALSE(letto);
    }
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

// One reading of a stored value for the whole program: the text that is
// stored and written into the records, and the amount the calculations use.
TEST(StoredValue, OneTextAndOneAmountForEveryType)
{
    const struct {
        const char *nome;
        QVariant valore;
        const char *testo;
        std::optional<fv::Currency> importo;
    } casi[] = {
        {"absent", QVariant(), "", std::nullopt},
        {"ticked box", QVariant(1), "1", fv::Currency::fromUnits(1)},
        {"truth value", QVariant(true), "1", fv::Currency::fromUnits(1)},
        {"false", QVariant(false), "0", fv::Currency()},
        {"amount", QVariant::fromValue(fv::Currency::fromRaw(125000)), "12,5", fv::Currency::fromRaw(125000)},
        {"long integer", QVariant(qlonglong(-7)), "-7", fv::Currency::fromUnits(-7)},
        {"real", QVariant(7.3), "7,3", fv::Currency::fromRaw(73000)},
        {"Italian text", QVariant(QStringLiteral("1.500,25")), "1.500,25", fv::Currency::fromRaw(15002500)},
        {"text", QVariant(QStringLiteral("ABC")), "ABC", std::nullopt},
        {"date", QVariant(QDate(2015, 12, 31)), "31/12/2015", std::nullopt},
        {"date and time", QVariant(QDateTime(QDate(2015, 12, 31), QTime(10, 5))), "31/12/2015 10:05:00", std::nullopt},
    };
    for (const auto &c : casi) {
        EXPECT_EQ(fv::testoDiValore(c.valore), QString::fromUtf8(c.testo)) << c.nome;
        EXPECT_EQ(fv::importoDiValore(c.valore), c.importo) << c.nome;
    }
}
