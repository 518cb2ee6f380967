// Pages VC and VD: the totals kept from their lines whatever the order of
// the edits, the stored totals shown only where their lines are empty, the
// two exclusive method boxes of VC14 and the upper bound of VD55.
#include "CampiProva.h"
#include "PaginaFixture.h"

#include "classlib/ui/FVButton.h"
#include "pages/ui/frmQuadroVC.h"
#include "pages/ui/frmQuadroVD.h"

using namespace dicor;
using namespace fvtest;
using fv::Currency;

namespace {
using QuadriVCVD = fvtest::PaginaTest;
} // namespace

// ------------------------------------------------------------------ page VC

TEST_F(QuadriVCVD, VCOgniColonnaSommaIDodiciMesiInQualsiasiOrdine)
{
    // A list of pairs and not a map, because a case may write the same field twice and the order
    // of the edits is what is tested.
    struct Caso {
        const char *nome;
        std::vector<std::pair<const char *, const char *>> scritti; // typed in this order
        std::vector<std::pair<const char *, int64_t>> totali;
    };
    // In the first case 1000 + 500 is followed by 200 over the 1000, so the total must be 200 +
    // 500 = 700; adding the change to the old total would give 1700. Column 6 sums two months, 50
    // + 5 = 55, and a negative month subtracts: 300 - 120 = 180.
    const Caso casi[] = {
        {"due mesi, poi il primo cambiato",
         {{"VC001001", "1000"}, {"VC012001", "500"}, {"VC001001", "200"}},
         {{"VC013001", 700}, {"VC013002", 0}}},
        {"ogni colonna per conto suo",
         {{"VC003002", "10"}, {"VC004003", "20"}, {"VC005004", "30"}, {"VC006005", "40"}, {"VC007006", "50"},
          {"VC008006", "5"}},
         {{"VC013001", 0}, {"VC013002", 10}, {"VC013003", 20}, {"VC013004", 30}, {"VC013005", 40},
          {"VC013006", 55}}},
        {"negativo riduce il totale", {{"VC002004", "300"}, {"VC011004", "-120"}}, {{"VC013004", 180}}},
        {"svuotato torna a zero", {{"VC005003", "90"}, {"VC005003", ""}}, {{"VC013003", 0}}},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        // The page reads and writes the shared VC data, so what an earlier case left there must go
        // before a new page opens.
        collVC.Clear();
        frmQuadroVC pagina;
        Mostra(pagina);
        for (const auto &[codice, testo] : k.scritti) {
            // A case without text to type empties the field from code, through the same Valore
            // call that the page's other code uses to set a field.
            if (*testo)
                Digita(pagina, codice, testo);
            else
                pagina.Campo(codice)->Valore(QVariant(QString()));
        }
        for (const auto &[codice, euro] : k.totali) {
            EXPECT_EQ(EuroDi(pagina, codice), euro) << codice;
            // Totals are disabled whether or not their column has lines, so the user can never
            // make them disagree.
            EXPECT_FALSE(pagina.Controllo(codice)->isEnabled()) << codice;
        }
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadriVCVD, VCAllaRiaperturaITotaliDaiMesiEQuelliSenzaMesiConservati)
{
    // Column 1 has months and a wrong total, column 5 a total and no months, and both method boxes
    // are ticked although they exclude each other. Opening the page must settle all three.
    AggiungiDato(collVC, "VC001001", 100);
    AggiungiDato(collVC, "VC002001", 50);
    AggiungiDato(collVC, "VC013001", 999);  // disagrees with its months
    AggiungiDato(collVC, "VC013005", 4321); // imported without months
    AggiungiDato(collVC, "VC014002", 1);
    AggiungiDato(collVC, "VC014003", 1);
    frmQuadroVC pagina;
    Mostra(pagina);
    // Where months exist their sum wins: 100 + 50 = 150 replaces the stored 999. In column 5 there
    // is nothing to sum, so 4321 stays.
    EXPECT_EQ(EuroDi(pagina, "VC013001"), 150);
    EXPECT_EQ(EuroDi(pagina, "VC013005"), 4321);
    // With both boxes stored as ticked, VC014003 is the one that survives.
    EXPECT_FALSE(Spuntata(pagina, "VC014002"));
    EXPECT_TRUE(Spuntata(pagina, "VC014003"));

    pagina.PulsanteQuadro(FVButton::Applica);
    ASSERT_EQ(salvataggi, 1);
    // The map is compared whole: VC014002 must be gone, and the totals of the columns that stay at
    // zero must not appear at all.
    const std::map<QString, QString> attesi{{"VC001001", "100"}, {"VC002001", "50"}, {"VC013001", "150"},
                                            {"VC013005", "4321"}, {"VC014003", "1"}};
    EXPECT_EQ(Memorizzati(collVC), attesi);

    // Ticking one method clears the other; clearing one never ticks the other.
    QTest::mouseClick(pagina.Controllo("VC014002"), Qt::LeftButton);
    EXPECT_TRUE(Spuntata(pagina, "VC014002"));
    EXPECT_FALSE(Spuntata(pagina, "VC014003"));
    QTest::mouseClick(pagina.Controllo("VC014002"), Qt::LeftButton);
    EXPECT_FALSE(Spuntata(pagina, "VC014002"));
    // Neither box ticked is an accepted state; the exclusion only forbids both together.
    EXPECT_FALSE(Spuntata(pagina, "VC014003"));
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVCVD, VCPaginaVuotaNonMemorizzaNulla)
{
    frmQuadroVC pagina;
    Mostra(pagina);
    // Pins the number of fields; a field added to the page or taken away has to change it here as
    // well.
    EXPECT_EQ(pagina.aControlli().size(), 81);
    pagina.PulsanteQuadro(FVButton::Applica);
    // The save takes place even though there is nothing to write, and the zero totals shown on the
    // page leave no keys behind.
    EXPECT_EQ(salvataggi, 1);
    EXPECT_TRUE(Memorizzati(collVC).empty());
    pagina.ChiudiQuadro();
}

// ------------------------------------------------------------------ page VD

TEST_F(QuadriVCVD, VDTotaliEConfiniDiVD55)
{
    struct Caso {
        const char *nome;
        std::vector<std::pair<const char *, const char *>> scritti;
        bool accettata; // confirmation of the page
        // Expected amounts of VD001001, VD051001, VD053001 and VD056001, read before the page is
        // confirmed.
        int64_t vd1, vd51, vd53, vd56;
    };
    // VD53 is VD51 + VD52, the bound of VD55 is VD53 - VD54, and VD56 is that bound less VD55. At
    // the bound: 200 + 100 = 300, less 30 is 270, so 270 leaves 0 and 271 is refused with -1. A
    // negative bound (100 - 150 = -50) refuses even 1, yet an empty VD55 passes. In the last case
    // the amount without a tax code counts and the tax code without an amount adds nothing.
    const Caso casi[] = {
        {"pagina vuota", {}, true, 0, 0, 0, 0},
        {"VD53 e VD54 vuoti: il confine è zero", {{"VD055001", "1"}}, false, 0, 0, 0, -1},
        {"le due sezioni e i loro totali",
         {{"VD002002", "100"}, {"VD021002", "-30"}, {"VD031002", "200"}, {"VD050002", "50"}, {"VD052001", "10"}},
         true, 70, 250, 260, 260},
        {"VD55 esattamente al confine",
         {{"VD031002", "200"}, {"VD052001", "100"}, {"VD054001", "30"}, {"VD055001", "270"}}, true, 0, 200, 300, 0},
        {"VD55 un euro oltre il confine",
         {{"VD031002", "200"}, {"VD052001", "100"}, {"VD054001", "30"}, {"VD055001", "271"}}, false, 0, 200, 300,
         -1},
        {"VD54 oltre VD53: confine negativo, VD55 vuoto passa",
         {{"VD052001", "100"}, {"VD054001", "150"}}, true, 0, 0, 100, -50},
        {"VD54 oltre VD53: confine negativo, VD55 rifiutato",
         {{"VD052001", "100"}, {"VD054001", "150"}, {"VD055001", "1"}}, false, 0, 0, 100, -51},
        {"righe senza codice fiscale o senza importo",
         {{"VD003001", "RSSMRA80A01H501U"}, {"VD004002", "40"}, {"VD032001", "RSSMRA80A01H501U"}}, true, 40, 0, 0,
         0},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVD.Clear();
        const int salvatiPrima = salvataggi;
        frmQuadroVD pagina;
        Mostra(pagina);
        // Set from code: the bound is checked at confirmation only.
        for (const auto &[codice, testo] : k.scritti)
            pagina.Campo(codice)->Valore(QString::fromLatin1(testo));
        // Read before the button is pressed: the totals must follow each change and not wait for
        // the confirmation, even when the page will be refused.
        EXPECT_EQ(EuroDi(pagina, "VD001001"), k.vd1);
        EXPECT_EQ(EuroDi(pagina, "VD051001"), k.vd51);
        EXPECT_EQ(EuroDi(pagina, "VD053001"), k.vd53);
        EXPECT_EQ(EuroDi(pagina, "VD056001"), k.vd56);
        for (const char *totale : {"VD001001", "VD051001", "VD053001", "VD056001"})
            EXPECT_FALSE(pagina.Controllo(totale)->isEnabled()) << totale;

        pagina.PulsanteQuadro(FVButton::Applica);
        EXPECT_EQ(salvataggi, salvatiPrima + (k.accettata ? 1 : 0));
        if (k.accettata) {
            // An accepted page leaves data exactly when something was set; the empty page is
            // accepted and stores nothing.
            EXPECT_EQ(Memorizzati(collVD).empty(), k.scritti.empty());
        } else {
            // One value out of bounds blocks the whole page, valid fields included.
            EXPECT_TRUE(Memorizzati(collVD).empty());
            // Only the start is compared, since the bound after it changes with the case.
            EXPECT_TRUE(Fumetto(pagina.Campo("VD055001")).startsWith(QStringLiteral("Valore massimo consentito: ")));
            EXPECT_TRUE(Fuoco(pagina, "VD055001"));
        }
        pagina.ChiudiQuadro();
    }
}

// VD55 is valid when typed and goes wrong through an edit elsewhere. The bound must be worked out
// again on each change of its inputs, and confirmation must check it again although the user never
// went back to the field.
TEST_F(QuadriVCVD, VDUnVD55AccettatoDiventaFuoriConfineQuandoVD52Scende)
{
    frmQuadroVD pagina;
    Mostra(pagina);
    Digita(pagina, "VD052001", "100");
    Digita(pagina, "VD055001", "80"); // within the bound: leaving it is accepted
    EXPECT_FALSE(pagina.Controllo("VD055001")->hasFocus());
    // VD53 is 100, so VD55 may reach 100, and 100 - 80 leaves 20.
    EXPECT_EQ(EuroDi(pagina, "VD056001"), 20);

    // VD55 is not touched again: its bound follows VD52 all the same.
    Digita(pagina, "VD052001", "50");
    // The bound is now 50 while VD55 still holds 80, hence -30 in VD56 below. The page shows the
    // excess without correcting what the user typed.
    EXPECT_EQ(pagina.Campo("VD055001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(50));
    EXPECT_EQ(EuroDi(pagina, "VD056001"), -30);
    pagina.PulsanteQuadro(FVButton::OK);
    // The page stays open after the refusal, with the user's values still in it.
    EXPECT_FALSE(pagina.Scaricata());
    EXPECT_EQ(salvataggi, 0);
    EXPECT_TRUE(collVD.isEmpty());
    EXPECT_TRUE(Fuoco(pagina, "VD055001"));
    EXPECT_EQ(Fumetto(pagina.Campo("VD055001")), QStringLiteral("Valore massimo consentito: 50"));

    // Leaving the field is refused too, until VD55 fits again.
    QTest::keyClick(pagina.Controllo("VD055001"), Qt::Key_Tab);
    EXPECT_TRUE(Fuoco(pagina, "VD055001"));
    // 50 equals the bound, which is itself allowed.
    Digita(pagina, "VD055001", "50");
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_EQ(salvataggi, 1);
    // VD56 is now 50 - 50 = 0 and has no key in the data: a total at zero is not stored.
    const std::map<QString, QString> attesi{{"VD052001", "50"}, {"VD053001", "50"}, {"VD055001", "50"}};
    EXPECT_EQ(Memorizzati(collVD), attesi);
}

TEST_F(QuadriVCVD, VDAllaRiaperturaITotaliDalleRigheEQuelliSenzaRigheConservati)
{
    // Section 1 has a line that contradicts its total, section 2 a total without lines. VD53 and
    // VD56 carry stale values, which the page has to work out again from the two sections.
    AggiungiDato(collVD, "VD002002", 100);
    AggiungiDato(collVD, "VD001001", 300); // disagrees with its lines
    AggiungiDato(collVD, "VD051001", 500); // imported without lines
    AggiungiDato(collVD, "VD052001", 20);
    AggiungiDato(collVD, "VD053001", 999);
    AggiungiDato(collVD, "VD054001", 120);
    AggiungiDato(collVD, "VD055001", 150);
    AggiungiDato(collVD, "VD056001", 1);
    frmQuadroVD pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.aControlli().size(), 87);
    EXPECT_EQ(EuroDi(pagina, "VD001001"), 100);
    EXPECT_EQ(EuroDi(pagina, "VD051001"), 500);
    // 500 + 20 = 520; the imported VD51 counts here like a summed one. Less 120 the bound is 400,
    // and less the 150 of VD55 it leaves 250 in VD56.
    EXPECT_EQ(EuroDi(pagina, "VD053001"), 520);
    EXPECT_EQ(EuroDi(pagina, "VD056001"), 250);
    EXPECT_EQ(pagina.Campo("VD055001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(400));

    // The first line typed into an imported section makes the total the sum.
    Digita(pagina, "VD031002", "60");
    // 60 and not 560: the imported amount is replaced, not added to. VD53 follows with 60 + 20 =
    // 80, and the bound falls to 80 - 120 = -40.
    EXPECT_EQ(EuroDi(pagina, "VD051001"), 60);
    EXPECT_EQ(EuroDi(pagina, "VD053001"), 80);
    EXPECT_EQ(pagina.Campo("VD055001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(-40));
    pagina.ChiudiQuadro();
}
