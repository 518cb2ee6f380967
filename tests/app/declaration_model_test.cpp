/*
 * Exercises the declaration held in memory: ordered collections of coded fields, the shared header
 * and page collections, and the arrays that give some pages one collection per module. Values go
 * in through AggiungiDato or row by row through CaricaRigaDichiarazione, and come out through
 * ValoreImporto, ValoreDichiarazione and DescrizioneDichiarazione. The page collections and
 * CodiceCorrente are global, so the fixture resets them before each test and closes the
 * declaration afterwards. Module counts take effect in two steps: field B29 is written first, then
 * RidimensionaModuli resizes the arrays.
 */
#include "FakeMainWindow.h"
#include "app/mdDatiDichiarazione.h"
#include "platform/Currency.h"
#include "platform/FvError.h"
#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace dicor;
using fv::Currency;

namespace {

// Wraps whole units as a Currency, so the variant's kind is an amount and not an integer. The zero
// rules and the text conversions tested below depend on that kind.
QVariant euro(int64_t units) { return QVariant::fromValue(Currency::fromUnits(units)); }

// Gives the codes in iteration order and in their stored spelling, so a comparison checks position
// and letter case as well as presence.
QStringList chiavi(const DatiQuadro &q)
{
    QStringList out;
    for (const mdDato &d : q)
        out << d.NomeCampo;
    return out;
}

class DeclarationModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ten blanks is the state with no declaration open, the same value ChiudiDichiarazione
        // leaves behind.
        CodiceCorrente = QString(10, u' ');
        InizializzaDati();
    }
    void TearDown() override { ChiudiDichiarazione(true); }
};

} // namespace

// AggiungiDato treats some values as "no value": writing one removes a field already there instead
// of storing it.
TEST_F(DeclarationModel, AggiungiDatoKeepsNoZeroAmountNoZeroSmallIntegerNoEmptyText)
{
    // The variant's type decides, not just its value: an int 0 is dropped, while a qlonglong 0, a
    // double 0.0 and false are kept. Text is dropped only when empty, so "0" and a single blank
    // stay.
    struct Caso { const char *nome; QVariant valore; bool presente; } casi[] = {
        {"amount 0", euro(0), false},
        {"small integer 0", QVariant(0), false},
        {"empty text", QVariant(QString()), false},
        {"text 0", QVariant(QStringLiteral("0")), true},
        {"blank text", QVariant(QStringLiteral(" ")), true},
        {"amount", euro(1500), true},
        {"check box", QVariant(1), true},
        {"long integer 0", QVariant(qlonglong(0)), true},
        {"real 0", QVariant(0.0), true},
        {"false", QVariant(false), true},
        {"date", QVariant(QDate(2015, 12, 31)), true},
    };
    for (const auto &c : casi) {
        DatiQuadro q;
        // VA001001 starts with an old value to test replacement, VA002001 starts absent to test a
        // first write. A kept value therefore leaves 2 fields, and a dropped one leaves 0 because
        // the old text goes too.
        AggiungiDato(q, "VA001001", QStringLiteral("vecchio"));
        AggiungiDato(q, "VA002001", c.valore);
        AggiungiDato(q, "VA001001", c.valore);
        EXPECT_EQ(q.Contiene("VA001001"), c.presente) << c.nome;
        EXPECT_EQ(q.Count(), c.presente ? 2 : 0) << c.nome;
        if (c.presente) {
            EXPECT_EQ(q.Valore("VA001001"), c.valore) << c.nome;
        }
    }
}

TEST_F(DeclarationModel, CodesAreTrimmedForTheCallerAndKeysIgnoreCase)
{
    DatiQuadro q;
    // A named variable is needed here: the trimming is done on the caller's own string, which is
    // checked after the call.
    QString codice = QStringLiteral("  VE025002 ");
    AggiungiDato(q, codice, euro(10));
    EXPECT_EQ(codice, "VE025002");
    EXPECT_EQ(chiavi(q), QStringList{"VE025002"});
    EXPECT_TRUE(q.Contiene("ve025002"));

    // A replaced field moves to the end, whatever the case of its code.
    AggiungiDato(q, "VE023001", euro(1));
    AggiungiDato(q, "VE024001", euro(2));
    AggiungiDato(q, "ve025002", euro(20));
    EXPECT_EQ(chiavi(q), (QStringList{"VE023001", "VE024001", "ve025002"}));
    EXPECT_EQ(ValoreImporto(q, "VE025002"), Currency::fromUnits(20));
    // Aggiungi throws on a code already present, where AggiungiDato replaces it. Rimuovi reports
    // an absent code by returning false.
    EXPECT_THROW(q.Aggiungi({"VE023001", 1}), fv::FvError);
    EXPECT_FALSE(q.Rimuovi("VX999999"));
}

// What is written after a mark is found from it, whatever the case of its
// code and also when it replaces a field that was there; a field given a
// value where it stands, or one that was removed, is not.
TEST_F(DeclarationModel, FieldsWrittenAfterAMarkAreFoundFromIt)
{
    DatiQuadro q;
    AggiungiDato(q, "VE023001", euro(1));
    AggiungiDato(q, "VE024001", euro(2));
    AggiungiDato(q, "VE025001", euro(3));
    const uint64_t marca = q.Marca();
    EXPECT_EQ(q.DopoLaMarca(marca), q.end());
    // VE024001 is replaced and so moves behind the mark under its new spelling, VE026001 is new,
    // and the zero amount removes VE025001. ImpostaValore then changes VE023001 in place, which
    // keeps it ahead of the mark. Two fields remain to be found.
    AggiungiDato(q, "ve024001", euro(20));
    AggiungiDato(q, "VE026001", euro(4));
    AggiungiDato(q, "VE025001", euro(0));
    q.ImpostaValore("VE023001", euro(10));
    QStringList dopo;
    for (auto it = q.DopoLaMarca(marca); it != q.end(); ++it)
        dopo << it->NomeCampo;
    EXPECT_EQ(dopo, (QStringList{"ve024001", "VE026001"}));
    // Emptied and filled again: what is there now came after the mark.
    q.Clear();
    AggiungiDato(q, "VE023001", euro(1));
    // The mark was taken before Clear and must still work: if numbering started again when the
    // collection is emptied, the new VE023001 would seem older than the mark.
    EXPECT_EQ(q.DopoLaMarca(marca), q.begin());
    // Without this check an empty collection would satisfy the previous line, since begin and end
    // would be equal.
    EXPECT_NE(q.begin(), q.end());
}

// A copy of a collection (what the save keeps to put back when it is
// refused) is its own: whatever changes one, by any road, leaves the other
// as it was, and the marks of each go on from where they stood.
TEST_F(DeclarationModel, ACopyIsChangedApartFromItsCollection)
{
    // Takes a snapshot as "code=value" texts, which stays fixed whatever later happens to the
    // collection.
    const auto valori = [](const DatiQuadro &q) {
        QStringList v;
        for (const mdDato &d : q)
            v << d.NomeCampo + u'=' + d.Valore.toString();
        return v;
    };
    using Modifica = std::function<void(DatiQuadro &)>;
    // Each change must visibly alter a collection holding VE023001=1 and VE024001=2, because the
    // loop also checks that the changed side differs from the snapshot.
    const std::pair<const char *, Modifica> modifiche[] = {
        {"Aggiungi", [](DatiQuadro &q) { q.Aggiungi(mdDato{"VE030001", 7}); }},
        {"AggiungiDato", [](DatiQuadro &q) { AggiungiDato(q, "ve024001", 9); }},
        {"ImpostaValore", [](DatiQuadro &q) { q.ImpostaValore("VE023001", 8); }},
        {"Rimuovi", [](DatiQuadro &q) { q.Rimuovi("VE024001"); }},
        {"Clear", [](DatiQuadro &q) { q.Clear(); }},
    };
    for (const auto &[nome, modifica] : modifiche) {
        SCOPED_TRACE(nome);
        // Both directions are run: changing the copy must spare the source, and changing the
        // source must spare the copy.
        for (const bool laCopia : {true, false}) {
            DatiQuadro q;
            q.Aggiungi(mdDato{"VE023001", 1});
            q.Aggiungi(mdDato{"VE024001", 2});
            const QStringList prima = valori(q);
            const uint64_t marca = q.Marca();
            DatiQuadro copia = q;
            modifica(laCopia ? copia : q);
            const DatiQuadro &intatta = laCopia ? q : copia;
            EXPECT_EQ(valori(intatta), prima);
            EXPECT_EQ(intatta.Marca(), marca);
            // Looks the field up by code as well as iterating, so that both ways of reading the
            // untouched side are checked.
            EXPECT_EQ(intatta.Valore("VE023001").toInt(), 1);
            EXPECT_NE(valori(laCopia ? copia : q), prima);
        }
    }
    // Nothing there to change: the copy stays one with its collection.
    DatiQuadro q;
    q.Aggiungi(mdDato{"VE023001", 1});
    DatiQuadro copia = q;
    EXPECT_FALSE(copia.Rimuovi("VE099001"));
    EXPECT_FALSE(copia.ImpostaValore("VE099001", 3));
    // The two results are equal while both collections share their storage, so a call that finds
    // nothing must not separate them.
    EXPECT_EQ(copia.Trova("VE023001"), q.Trova("VE023001"));
}

// Keys match when they differ only in letter case, also in letters beyond
// ASCII, and never merely because they look alike.
TEST_F(DeclarationModel, KeysMatchByCaseFoldingAndNothingElse)
{
    struct Caso {
        QString memorizzata, cercata;
        bool trovata;
    } casi[] = {
        {"VA001001", "va001001", true},
        {"b24m", "B24M", true},
        {QString::fromUtf8("Città"), QString::fromUtf8("CITTÀ"), true},
        {QString::fromUtf8("èB1"), QString::fromUtf8("Èb1"), true},
        {"K1", QString::fromUtf8("K1"), true}, // the Kelvin sign folds to k
        {"B2", "B2 ", false},
        {"B2", "B3", false},
        {QString::fromUtf8("Città"), "Citta", false},
        {"VA001001", "VA00100", false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE((c.memorizzata + " / " + c.cercata).toStdString());
        DatiQuadro q;
        // A second field with another value makes the lookup choose: 2 is the right answer, 1
        // would mean the wrong field was matched.
        q.Aggiungi({"X1", 1});
        q.Aggiungi({c.memorizzata, 2});
        EXPECT_EQ(q.Contiene(c.cercata), c.trovata);
        EXPECT_EQ(q.Valore(c.cercata), c.trovata ? QVariant(2) : QVariant());
        if (c.trovata)
            EXPECT_THROW(q.Aggiungi({c.cercata, 3}), fv::FvError);
        else
            EXPECT_NO_THROW(q.Aggiungi({c.cercata, 3}));
        // Either way the searched code is present by now. If it matched, the refused Aggiungi left
        // 2 fields and removal leaves 1; if not, a third was added and removal leaves 2.
        EXPECT_EQ(q.Rimuovi(c.cercata), true);
        EXPECT_EQ(q.Count(), c.trovata ? 1 : 2);
    }
}

TEST_F(DeclarationModel, ValoreImportoReadsItalianTextAndNeverFails)
{
    // In text the dot groups thousands and the comma starts the decimals: "1.500" is 1500 units.
    // Raw values count ten-thousandths, so "12,5" is 125000. What cannot be read as an amount,
    // such as "ABC" or a date, gives zero.
    struct Caso { QVariant valore; Currency atteso; } casi[] = {
        {QVariant(), Currency()},
        {QVariant(QStringLiteral("ABC")), Currency()},
        {QVariant(QStringLiteral("1500")), Currency::fromUnits(1500)},
        {QVariant(QStringLiteral("1.500")), Currency::fromUnits(1500)},
        {QVariant(QStringLiteral("-20")), Currency::fromUnits(-20)},
        {QVariant(QStringLiteral("12,5")), Currency::fromRaw(125000)},
        {euro(7), Currency::fromUnits(7)},
        {QVariant(1), Currency::fromUnits(1)},
        {QVariant(QDate(2015, 1, 1)), Currency()},
    };
    for (const auto &c : casi) {
        DatiQuadro q;
        // The invalid variant stands for a field that is absent, so nothing is added for it.
        if (c.valore.isValid())
            q.Aggiungi({"VF057002", c.valore});
        EXPECT_EQ(ValoreImporto(q, "VF057002"), c.atteso) << c.valore.toString().toStdString();
    }
}

TEST_F(DeclarationModel, ModuleArraysFollowTheModuleCount)
{
    AggiungiDato(collIVA, "B29", 5);
    RidimensionaModuli();
    // Each module gets its own amount, 100 to 500, so that later checks can tell which modules
    // survived a resize.
    for (int i = 1; i <= 5; ++i)
        AggiungiDato(collVE(i), "VE025002", euro(100 * i));
    EXPECT_EQ(collVL.UBound(), 5);
    EXPECT_EQ(collV1.UBound(), 5);

    // The count is also accepted as text. Going from 5 to 3 drops modules from the end, so module
    // 3 still holds 300.
    AggiungiDato(collIVA, "B29", QStringLiteral("3"));
    RidimensionaModuli();
    for (ArrayModuli *a : {&collVA, &collVB, &collVE, &collVF, &collVJ, &collVL, &collV1})
        EXPECT_EQ(a->UBound(), 3);
    EXPECT_EQ(ValoreImporto(collVE(3), "VE025002"), Currency::fromUnits(300));
    // Modules are numbered from 1 to UBound, and an index outside that range throws instead of
    // growing the array.
    EXPECT_THROW(collVE(4), fv::FvError);
    EXPECT_THROW(collVE(0), fv::FvError);

    // A count that cannot be one (0, above a byte, not a number) leaves the
    // modules in hand; only an absent count means one module.
    for (const QVariant &v : {QVariant(QStringLiteral("0")), QVariant(QStringLiteral("300")),
                              QVariant(QStringLiteral("tre")), QVariant(256)}) {
        // The zero is given as text because AggiungiDato would drop an integer 0, turning this
        // into the absent case.
        AggiungiDato(collIVA, "B29", v);
        RidimensionaModuli();
        EXPECT_EQ(collVE.UBound(), 3) << v.toString().toStdString();
        // ByteModuli tells a readable 0 from a count it cannot use: 300, 256 and "tre" all give
        // -1.
        EXPECT_EQ(ByteModuli(), v.toString() == "0" ? 0 : -1);
    }
    collIVA.Rimuovi("B29");
    RidimensionaModuli();
    EXPECT_EQ(collVE.UBound(), 1);
    EXPECT_EQ(ValoreImporto(collVE(1), "VE025002"), Currency::fromUnits(100));
}

TEST_F(DeclarationModel, StoredRowsFindTheirCollections)
{
    // Ordered by code, then module, as the tables are read.
    struct Riga { const char *codice; const char *valore; int modulo; } righe[] = {
        {"B2", "RSSMRA80A01H501U", 1}, {"B29", "3", 1}, {"V1000001", "VAVE", 1}, {"V1000001", "VE", 3},
        {"VA002001", "011100", 1},     {"VE025002", "500", 3}, {"VK001001", "x", 7}, {"VL001001", "9", 4},
        {"VZ001001", "?", 1},          {"VA001001", "1", 0},
    };
    // RidimensionaModuli is never called here, so loading the rows has to provide the modules they
    // need: B29 asks for 3, and the VL row extends its own array to 4.
    for (const auto &r : righe)
        CaricaRigaDichiarazione(r.codice, QString(r.valore), r.modulo);
    EXPECT_EQ(collIVA.Count(), 2);
    EXPECT_EQ(collV1(1).Valore("V1000001").toString(), "VAVE");
    EXPECT_EQ(collV1(3).Valore("V1000001").toString(), "VE");
    EXPECT_EQ(collVA(1).Valore("VA002001").toString(), "011100");
    EXPECT_EQ(ValoreImporto(collVE(3), "VE025002"), Currency::fromUnits(500));
    EXPECT_TRUE(collVK.Contiene("VK001001")); // single pages ignore the module
    EXPECT_EQ(collVL.UBound(), 4);             // a stored module above the count is kept
    // The row with module 0 has no place, and must not slip into module 1.
    EXPECT_FALSE(collVA(1).Contiene("VA001001"));
}

TEST_F(DeclarationModel, AFieldOfAnyPageIsReadByItsCodeAndModule)
{
    // Two modules must exist before collVJ(2) can be reached.
    AggiungiDato(collIVA, "B29", 2);
    RidimensionaModuli();
    AggiungiDato(collVK, "VK001001", QStringLiteral("01234567897"));
    AggiungiDato(collVJ(2), "VJ020002", euro(350));
    AggiungiDato(collV1(1), "V1000001", QStringLiteral(" VK"));
    struct Caso {
        const char *codice;
        int modulo;
        const char *atteso; // nullptr: no value
    } casi[] = {
        {"VK001001", 1, "01234567897"},
        {" vk001001 ", 1, "01234567897"}, // blanks and letter case as the keys take them
        {"VK001001", 2, nullptr},          // a page without modules has module 1 only
        {"VK001002", 1, nullptr},
        {"VJ020002", 2, "350"},
        {"VJ020002", 1, nullptr},
        {"VJ020002", 3, nullptr}, // beyond the modules
        {"VJ020002", 0, nullptr},
        {"B29", 1, "2"},
        {"B29", 2, nullptr},
        {"V1000001", 1, "VK"},
        {"VZ001001", 1, nullptr}, // no such page
        {"", 1, nullptr},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.codice) + " module " + std::to_string(c.modulo));
        const QVariant v = ValoreDichiarazione(QString::fromLatin1(c.codice), c.modulo);
        // A missing value is an invalid variant, which differs from a field holding empty text.
        EXPECT_EQ(v.isValid(), c.atteso != nullptr);
        if (c.atteso) {
            // TestoDato brings amounts, integers and texts to one form, so the amount 350 compares
            // as "350" and the integer 2 as "2".
            EXPECT_EQ(TestoDato(v), QString::fromLatin1(c.atteso));
        }
    }
}

// A company name (B14) is used alone, otherwise surname and first name are joined. The
// communication's fields (B9, B10, B11) serve when the annual return names nobody. The code goes
// in front as "ABC: " even with no name after it, while the parentheses appear only if there is a
// fiscal code.
TEST_F(DeclarationModel, DescriptionVariants)
{
    struct Caso {
        const char *nome;
        QList<std::pair<const char *, const char *>> iva, ivc;
        bool conCodice, conCf;
        const char *atteso;
    } casi[] = {
        {"company alone", {{"B14", " Rossi Srl "}}, {}, false, false, "Rossi Srl"},
        {"person", {{"B12", "Rossi"}, {"B13", "Mario"}}, {}, false, false, "Rossi Mario"},
        {"first name alone", {{"B13", "Mario"}}, {}, false, false, "Mario"},
        {"from the communication", {}, {{"B10", "Verdi"}, {"B11", "Anna"}}, false, false, "Verdi Anna"},
        {"annual return first", {{"B14", "Alfa Spa"}}, {{"B9", "Beta Spa"}}, false, false, "Alfa Spa"},
        {"fiscal code", {{"B14", "Alfa Spa"}, {"B2", " 01234567890 "}}, {}, false, true, "Alfa Spa (01234567890)"},
        {"fiscal code absent", {{"B14", "Alfa Spa"}}, {}, true, true, "ABC: Alfa Spa"},
        {"everything", {{"B12", "Rossi"}, {"B13", "Mario"}, {"B2", "RSSMRA80A01H501U"}}, {}, true, true,
         "ABC: Rossi Mario (RSSMRA80A01H501U)"},
        {"nothing", {}, {}, false, true, ""},
        {"nothing with the code", {}, {}, true, false, "ABC: "},
    };
    for (const auto &c : casi) {
        // The fixture resets the globals once per test, so each case has to clear what the
        // previous one wrote.
        InizializzaDati();
        // The code is padded with blanks to ten characters, and the description must show it
        // without them.
        CodiceCorrente = "ABC       ";
        for (const auto &[k, v] : c.iva)
            AggiungiDato(collIVA, k, QString(v));
        for (const auto &[k, v] : c.ivc)
            AggiungiDato(collIVC, k, QString(v));
        EXPECT_EQ(DescrizioneDichiarazione(c.conCodice, c.conCf), QString(c.atteso)) << c.nome;
    }
}

TEST_F(DeclarationModel, ClosingEmptiesTheModelAndTellsTheMainWindow)
{
    // Records the calls made to the main window, so it has to exist before the declaration is
    // closed.
    fvtest::FakeMainWindow finestra;
    CodiceCorrente = "ROSSI     ";
    AggiungiDato(collIVA, "B29", 2);
    RidimensionaModuli();
    // Fills a second module and a page without modules, so that closing has both kinds to empty.
    AggiungiDato(collVE(2), "VE025002", euro(1));
    AggiungiDato(collVX, "VX001001", euro(1));
    ChiudiDichiarazione(false);
    EXPECT_EQ(CodiceCorrente, QString(10, u' '));
    // Closing leaves one empty module rather than none, so collVE(1) stays valid with no
    // declaration open.
    EXPECT_EQ(collVE.UBound(), 1);
    EXPECT_TRUE(collVE(1).isEmpty());
    EXPECT_TRUE(collVX.isEmpty());
    EXPECT_TRUE(collIVA.isEmpty());
    // With false the close also removes the recent mark and refreshes the status bar, in this
    // order, before it disables the option.
    EXPECT_EQ(finestra.calls, (QStringList{"TogliSegnoRecente", "AggiornaStatusBar", "AttivaOpzione(0,False)"}));

    finestra.calls.clear();
    // With true, the argument TearDown uses, only the option call remains. It also shows that
    // closing an already empty model is allowed.
    ChiudiDichiarazione(true);
    EXPECT_EQ(finestra.calls, QStringList{"AttivaOpzione(0,False)"});
}
