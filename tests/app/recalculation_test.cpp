/*
 * Checks the recalculation that works out derived fields from what was entered on the pages of a
 * declaration. A test clears the data, sets the number of modules, writes a few fields, runs
 * RicalcolaDichiarazione and reads the pages again. The pages are global objects, so this order
 * matters: clearing comes first and the modules must be set again after it. A balance that comes
 * to nothing is removed rather than stored as zero, so the tests check that a field is present
 * before they check its amount. A fake main window and scripted answers catch the calls and
 * messages that go along with it.
 */
#include "FakeMainWindow.h"
#include "common/ScriptedInteraction.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdRicalcolo.h"
#include <gtest/gtest.h>
#include <optional>

using namespace dicor;
using fv::Currency;

namespace {

// euro() wraps an amount for storing in a page, eur() gives the plain amount to compare with
// ValoreImporto.
QVariant euro(int64_t units) { return QVariant::fromValue(Currency::fromUnits(units)); }
Currency eur(int64_t units) { return Currency::fromUnits(units); }

class Recalculation : public ::testing::Test {
protected:
    void SetUp() override
    {
        InizializzaDati();
        CodiceCorrente = "ROSSI     ";
    }
    // The pages outlive the fixture, so the declaration is closed to keep its data out of the next
    // test.
    void TearDown() override { ChiudiDichiarazione(true); }
    // RidimensionaModuli takes no argument, so the number has to be in B29 before it is called.
    void moduli(int n)
    {
        AggiungiDato(collIVA, "B29", n);
        RidimensionaModuli();
    }
    fvtest::FakeMainWindow finestra;
    fvtest::ScriptedInteraction ui;
};

} // namespace

TEST_F(Recalculation, PageVtTotalsAddEveryModuleAndReplaceWhatWasTyped)
{
    moduli(2);
    // VE23 = 5000 (tax 200) and VE25 = 1000 in module 1, VE23 = 2500 (tax
    // 100) and VE25 = 500 in module 2, worked out from their lines.
    AggiungiDato(collVE(1), "VE020001", euro(5000));
    // Added to the tax of 200 on the line above, this makes the 1000 of module 1. In module 2, 100
    // + 400 makes 500.
    AggiungiDato(collVE(1), "VE024002", euro(800));
    AggiungiDato(collVE(2), "VE020001", euro(2500));
    AggiungiDato(collVE(2), "VE024002", euro(400));
    // Typed values that the totals must replace, not add to.
    AggiungiDato(collVT, "VT001001", euro(9));
    AggiungiDato(collVT, "VT001002", euro(9));
    // Final consumers: 1000 with tax 100, from the regional lines.
    AggiungiDato(collVT, "VT002001", euro(1000));
    AggiungiDato(collVT, "VT002002", euro(100));
    RicalcolaDichiarazione();
    // 5000 + 2500 = 7500 and 1000 + 500 = 1500. Taking off the final consumers' 1000 and 100
    // leaves 6500 and 1400.
    EXPECT_EQ(ValoreImporto(collVT, "VT001001"), eur(7500));
    EXPECT_EQ(ValoreImporto(collVT, "VT001002"), eur(1500));
    EXPECT_EQ(ValoreImporto(collVT, "VT001005"), eur(6500));
    EXPECT_EQ(ValoreImporto(collVT, "VT001006"), eur(1400));
}

TEST_F(Recalculation, PageVlBalancesTaxDueAndDeductible)
{
    // The difference goes to VL3 when tax due is higher and to VL4 when the deductible tax is. 200
    // + 100 - 50 puts 250 in VL3, 100 - 400 puts 300 in VL4, and 300 against 300 leaves both out.
    struct Caso { int64_t ve25, vj20, vf57; std::optional<int64_t> vl3, vl4; } casi[] = {
        {300, 0, 300, std::nullopt, std::nullopt},
        {200, 100, 50, 250, std::nullopt},
        {100, 0, 400, std::nullopt, 300},
        {0, 0, 0, std::nullopt, std::nullopt},
    };
    for (const auto &c : casi) {
        InizializzaDati();
        moduli(1);
        // VE25, VJ20 and VF57 from the lines of their pages.
        AggiungiDato(collVE(1), "VE024002", euro(c.ve25));
        AggiungiDato(collVJ(1), "VJ001002", euro(c.vj20));
        AggiungiDato(collVF(1), "VF022002", euro(c.vf57));
        AggiungiDato(collVL(1), "VL003001", euro(77)); // stale values
        AggiungiDato(collVL(1), "VL004001", euro(77));
        RicalcolaDichiarazione();
        const DatiQuadro &vl = collVL(1);
        EXPECT_EQ(ValoreImporto(vl, "VL001001"), eur(c.ve25 + c.vj20));
        EXPECT_EQ(ValoreImporto(vl, "VL002001"), eur(c.vf57));
        // The 77 stored above must be gone from the side that has no balance, not just set to
        // zero.
        EXPECT_EQ(vl.Contiene("VL003001"), c.vl3.has_value()) << c.ve25;
        EXPECT_EQ(vl.Contiene("VL004001"), c.vl4.has_value()) << c.ve25;
        if (c.vl3) {
            EXPECT_EQ(ValoreImporto(vl, "VL003001"), eur(*c.vl3));
        }
        if (c.vl4) {
            EXPECT_EQ(ValoreImporto(vl, "VL004001"), eur(*c.vl4));
        }
    }
}

TEST_F(Recalculation, PageVxTakesTheBalanceOfModuleOne)
{
    // Module 1's settlement gives VL38 (debt above credit) or VL39: the tax
    // on sales (VE24) and the deductible tax (VF22) of module 1.
    struct Caso { int64_t vl38, vl39, vl40; std::optional<int64_t> vx1, vx2; } casi[] = {
        {100, 300, 0, std::nullopt, 200},
        {300, 100, 0, 200, std::nullopt},
        {300, 100, 200, std::nullopt, std::nullopt},
        {300, 100, 250, std::nullopt, 50},
    };
    for (const auto &c : casi) {
        InizializzaDati();
        moduli(2);
        AggiungiDato(collVE(1), "VE024002", euro(c.vl38));
        AggiungiDato(collVF(1), "VF022002", euro(c.vl39));
        AggiungiDato(collVL(1), "VL040001", euro(c.vl40));
        AggiungiDato(collVL(2), "VL038001", euro(10000)); // other modules do not count
        // Both lines start with an old value, so the one that does not apply must be removed.
        AggiungiDato(collVX, "VX001001", euro(1));
        AggiungiDato(collVX, "VX002001", euro(1));
        RicalcolaDichiarazione();
        EXPECT_EQ(collVX.Contiene("VX001001"), c.vx1.has_value()) << c.vl38 << "/" << c.vl39;
        EXPECT_EQ(collVX.Contiene("VX002001"), c.vx2.has_value()) << c.vl38 << "/" << c.vl39;
        if (c.vx1) {
            EXPECT_EQ(ValoreImporto(collVX, "VX001001"), eur(*c.vx1));
        }
        if (c.vx2) {
            EXPECT_EQ(ValoreImporto(collVX, "VX002001"), eur(*c.vx2));
        }
    }
}

TEST_F(Recalculation, PageListsNameThePagesHoldingData)
{
    moduli(3);
    AggiungiDato(collVA(1), "VA002001", QStringLiteral("011100"));
    // This field puts page VE on the list but brings no tax into VL, which is why VL is missing
    // from the first lists below.
    AggiungiDato(collVE(1), "VE030002", euro(10));
    AggiungiDato(collVE(2), "VE030002", euro(10));
    AggiungiDato(collV1(3), "V1000001", QStringLiteral("VA")); // stale
    RicalcolaDichiarazione();
    // The list of module 1 starts with a blank, followed by page codes of two letters each. The
    // lists of the other modules have no blank.
    EXPECT_EQ(collV1(1).Valore("V1000001").toString(), " VAVE");
    EXPECT_EQ(collV1(2).Valore("V1000001").toString(), "VE");
    EXPECT_FALSE(collV1(3).Contiene("V1000001"));

    // Tax on page VE feeds VL of its module and VT, and module 1's
    // settlement of every module gives its VL and VX.
    AggiungiDato(collVE(2), "VE024002", euro(10));
    RicalcolaDichiarazione();
    EXPECT_EQ(collV1(1).Valore("V1000001").toString(), " VAVEVLVTVX");
    EXPECT_EQ(collV1(2).Valore("V1000001").toString(), "VEVL");
    EXPECT_FALSE(collV1(3).Contiene("V1000001"));

    InizializzaDati();
    moduli(1);
    RicalcolaDichiarazione();
    // Module 1 keeps its leading blank even when no page holds data.
    EXPECT_EQ(collV1(1).Valore("V1000001").toString(), " ");
}

TEST_F(Recalculation, FullListFollowsTheOfficialPageOrder)
{
    moduli(1);
    // Filled in the reverse of the expected order, so the list cannot simply follow the order of
    // entry. It is not alphabetical either, since VX comes before VO.
    DatiQuadro *pagine[] = {&collVO, &collVX, &collVK, &collVH, &collVD, &collVC, &collVB(1)};
    for (DatiQuadro *q : pagine)
        AggiungiDato(*q, "X", QStringLiteral("1"));
    AggiungiDato(collVK, "VK001001", QStringLiteral("01234567890"));
    // Puts VL on the list as well, between VK and VX.
    AggiungiDato(collVL(1), "VL040001", euro(5));
    RicalcolaDichiarazione();
    EXPECT_EQ(collV1(1).Valore("V1000001").toString(), " VBVCVDVHVKVLVXVO");
}

TEST_F(Recalculation, TransferredCreditsNeedTheControllingCompany)
{
    moduli(2);
    for (int i = 1; i <= 2; ++i)
        for (const char *c : {"VL021001", "VL030001", "VL035001"})
            AggiungiDato(collVL(i), c, euro(50));
    RicalcolaDichiarazione(); // page VK and VD empty
    for (int i = 1; i <= 2; ++i) {
        EXPECT_FALSE(collVL(i).Contiene("VL021001")) << i;
        EXPECT_FALSE(collVL(i).Contiene("VL030001")) << i;
    }
    EXPECT_FALSE(collVL(1).Contiene("VL035001"));
    // VL035001 is cleared in module 1 only, while the other two fields are cleared in both
    // modules.
    EXPECT_TRUE(collVL(2).Contiene("VL035001"));

    // The first run removed these values, so they are entered again before the run that must keep
    // them.
    for (int i = 1; i <= 2; ++i)
        AggiungiDato(collVL(i), "VL021001", euro(50));
    AggiungiDato(collVK, "VK001001", QStringLiteral("01234567890"));
    AggiungiDato(collVD, "VD052001", euro(1));
    AggiungiDato(collVL(1), "VL035001", euro(50));
    RicalcolaDichiarazione();
    EXPECT_TRUE(collVL(1).Contiene("VL021001"));
    EXPECT_TRUE(collVL(2).Contiene("VL021001"));
    EXPECT_TRUE(collVL(1).Contiene("VL035001"));
}

// Line VK2 codes 3 to 6 with control for the whole year (month 12): the
// non-transferable excess credit VL10 is cleared, and the value then in hand
// (VL8 - VL9, not below 0) removes VL26 when it equals 12.
TEST_F(Recalculation, GroupCodeClearsNonTransferableCredit)
{
    // 20 - 8 = 12 removes VL26, while 10 - 0 = 10 keeps it, and 0 - 5 is raised to 0 and keeps it
    // too. Month 11 and the codes 2 and 7 fall outside the rule, so there both fields stay
    // although the difference is 12 again.
    struct Caso { const char *vk2; int64_t mese, vl8, vl9; bool vl10, vl26; } casi[] = {
        {"4", 12, 20, 8, false, false},
        {"4", 12, 10, 0, false, true},
        {"3", 12, 0, 5, false, true},
        {"6", 11, 20, 8, true, true},
        {"2", 12, 20, 8, true, true},
        {"7", 12, 20, 8, true, true},
    };
    for (const auto &c : casi) {
        InizializzaDati();
        moduli(1);
        AggiungiDato(collVK, "VK002001", QString(c.vk2));
        // The month is stored as text, like the code of line VK2.
        AggiungiDato(collVK, "VK001002", QString::number(c.mese));
        AggiungiDato(collVL(1), "VL008001", euro(c.vl8));
        AggiungiDato(collVL(1), "VL009001", euro(c.vl9));
        AggiungiDato(collVL(1), "VL010001", euro(40));
        AggiungiDato(collVL(1), "VL026001", euro(60));
        RicalcolaDichiarazione();
        EXPECT_EQ(collVL(1).Contiene("VL010001"), c.vl10) << c.vk2 << " " << c.vl8;
        EXPECT_EQ(collVL(1).Contiene("VL026001"), c.vl26) << c.vk2 << " " << c.vl8;
    }
}

TEST_F(Recalculation, MessageNamesThePageToCheck)
{
    // The window last used decides the message. A null page means that no message is expected for
    // it.
    struct Caso { const char *finestra; const char *quadro; } casi[] = {
        {"frmQuadroVA", "VF"}, {"frmQuadroVE", "VF e il quadro VT"}, {"frmQuadroVF", "VL"},
        {"frmQuadroVK", "VL"}, {"frmQuadroVJ", "VL"}, {"frmQuadroVL", "VX"},
        {"frmDatiAnagrafici", nullptr}, {"frmQuadroVT", nullptr}, {"frmMain", nullptr},
    };
    moduli(1);
    for (const auto &c : casi) {
        finestra.ultimaFinestra = c.finestra;
        // Calls and questions pile up from one case to the next, so both are emptied before each
        // run.
        finestra.calls.clear();
        ui.clear();
        if (c.quadro)
            ui.answer(fv::vbOK, QStringLiteral("Alcuni dati di questo quadro influenzano i valori di altri quadri: "
                                               "controllare il quadro %1!").arg(c.quadro));
        RicalcolaDichiarazione();
        // The scripted answer must have been used up, which shows that the message really
        // appeared.
        EXPECT_EQ(ui.pending(), 0) << c.finestra;
        if (c.quadro) {
            ASSERT_EQ(ui.asked().size(), 1);
            // The length of the page name plus one takes in the closing exclamation mark: for "VF"
            // the last three characters must be "VF!".
            EXPECT_EQ(ui.asked()[0].text.right(QString(c.quadro).size() + 1), QString(c.quadro) + "!");
            EXPECT_EQ(ui.asked()[0].style, fv::vbInformation);
            EXPECT_EQ(ui.asked()[0].title, "");
        }
        // The main window gets the same two calls whether or not a message was shown.
        EXPECT_EQ(finestra.calls, (QStringList{"AttivaOpzione(0,True)", "AttivaOpzione(0,True)"}));
    }
}

TEST_F(Recalculation, CommunicationOnlyIsLeftAlone)
{
    // Three ways of having no module: B29 missing, zero, or not a number.
    for (const QVariant &b29 : {QVariant(), QVariant(QStringLiteral("0")), QVariant(QStringLiteral("abc"))}) {
        InizializzaDati();
        if (b29.isValid())
            AggiungiDato(collIVA, "B29", b29);
        AggiungiDato(collVE(1), "VE025002", euro(100));
        // With modules present this window would bring up a message and calls, so an empty list of
        // calls shows that the recalculation stopped before doing anything.
        finestra.ultimaFinestra = "frmQuadroVE";
        finestra.calls.clear();
        RicalcolaDichiarazione();
        EXPECT_FALSE(collVL(1).Contiene("VL001001"));
        EXPECT_FALSE(collV1(1).Contiene("V1000001"));
        EXPECT_TRUE(finestra.calls.isEmpty());
    }
}
