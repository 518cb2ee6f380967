#include "app/fvGestioneStringhe.h"
#include "platform/FvError.h"
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dicor;

TEST(StringHelpers, SoloAlfanumerici)
{
    struct Case { const char *in; bool senzaSpazi; const char *out; } cases[] = {
        {"  Rossi & C. s.n.c.  ", false, "ROSSI  C SNC"},
        {"  Rossi & C. s.n.c.  ", true, "ROSSICSNC"},
        {"\xC3\xA0" "b-1", false, "B1"},
        {"ab-c", true, "ABC"},
        {"Stra\xC3\x9F" "e", true, "STRAE"}, // no single capital: dropped, never "SS"
        {"", false, ""},
        {"\t x \t", false, "\t X \t"},  // only blanks are trimmed; the tabs then drop
    };
    for (const auto &c : cases) {
        QString expected = QString::fromUtf8(c.out);
        expected.remove('\t');
        EXPECT_EQ(SoloAlfanumerici(QString::fromUtf8(c.in), c.senzaSpazi), expected) << c.in;
    }
}

TEST(StringHelpers, Alignment)
{
    EXPECT_EQ(AllineaDestra("123", 5, "0"), "00123");
    EXPECT_EQ(AllineaDestra("1234567", 5, "0"), "34567");
    EXPECT_EQ(AllineaDestra("x", 3, "ab"), "aax");
    EXPECT_EQ(AllineaSinistra("AB", 4, " "), "AB  ");
    EXPECT_EQ(AllineaSinistra("ABCDEF", 4, " "), "ABCD");
    EXPECT_EQ(AllineaSinistra("ABC", 0, " "), "");
    EXPECT_EQ(AllineaSinistraVar(QVariant(), 3, " "), "   ");
    EXPECT_EQ(AllineaSinistraVar(QVariant(QDate(2015, 12, 31)), 12, " "), "31/12/2015  ");
    EXPECT_EQ(AllineaSinistraVar(QVariant(7.5), 4, "*"), "7,5*");
    EXPECT_EQ(AllineaSinistraVar(QVariant::fromValue(*fv::Currency::fromDecimalString("-12.5")), 6, " "), "-12,5 ");
}

TEST(StringHelpers, AlignmentRefusesBadArguments)
{
    EXPECT_THROW(AllineaDestra("a", -1, " "), fv::FvError);
    EXPECT_THROW(AllineaSinistra("a", 2, ""), fv::FvError);
    EXPECT_THROW(AllineaSinistraVar(QVariant(1), 2, ""), fv::FvError);
    try {
        AllineaDestra("a", 1, "");
    } catch (const fv::FvError &e) {
        EXPECT_EQ(e.number(), 5);
    }
}

TEST(StringHelpers, AllineaNumero)
{
    EXPECT_EQ(AllineaNumero(" 42 ", 5), "   42");
    EXPECT_EQ(AllineaNumero("a1", 5), "A1");
    EXPECT_EQ(AllineaNumero("   ", 5), "");
    EXPECT_EQ(AllineaNumero("1234567", 3), "567");
    EXPECT_EQ(AllineaNumero("12 3", 6), "12 3");
}

TEST(StringHelpers, SoloCifreAndValutaSicura)
{
    EXPECT_TRUE(SoloCifre(""));
    EXPECT_TRUE(SoloCifre("0123"));
    EXPECT_FALSE(SoloCifre("12 3"));
    EXPECT_FALSE(SoloCifre("-1"));
    EXPECT_EQ(ValutaSicura("abc"), fv::Currency());
    EXPECT_EQ(ValutaSicura(""), fv::Currency());
    EXPECT_EQ(ValutaSicura(" 1.234,5 "), *fv::Currency::fromDecimalString("1234.5"));
    EXPECT_EQ(ValutaSicura("999999999999999999999"), fv::Currency());
}

TEST(StringHelpers, CercaFile)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("ModelloDicor.MDB"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QDir(dir.path()).mkdir("LUMORA");
    const QString base = dir.path() + "/";
    EXPECT_EQ(CercaFile(base + "modellodicor.mdb", 0), "ModelloDicor.MDB");
    EXPECT_EQ(CercaFile(base + "Modello*.m?b", 0), "ModelloDicor.MDB");
    EXPECT_EQ(CercaFile(base + "DM110*.DAT", 0), "");
    EXPECT_EQ(CercaFile(base + "LUMORA", 0), "");
    EXPECT_EQ(CercaFile(base + "LUMORA", 16), "LUMORA");
    EXPECT_EQ(CercaFile(base + "nessuna/cartella/*.*", 0), "");
    EXPECT_EQ(CercaFile("", 0), "");
}
