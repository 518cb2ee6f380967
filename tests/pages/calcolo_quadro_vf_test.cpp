// The deductible VAT of page VF as a pure function: the deduction percentage
// and its rounding, VF37 under the exempt-operations method, VF57 under each
// method, the adjustments and the occasional taxable operations.
#include "pages/CalcoloQuadroVF.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dicor;
using fv::Currency;

namespace {

// Feeds filled-in VF modules to CalcolaQuadroVF and PercentualeDetrazioneVF and compares the
// results with fixed figures. A row of the first table starts from an empty module or from the one
// esenti() returns, changes a few fields through its own function, and states the whole
// percentage, VF37 and VF57 expected. The second test looks at the percentage before it is rounded
// to a whole number, the third at sums too large to be calculated.
Currency euro(int64_t e) { return Currency::fromUnits(e); }
// The result is dereferenced directly, so the text must be a valid decimal.
Currency decimale(const char *testo) { return *Currency::fromDecimalString(QString::fromLatin1(testo)); }

// The exempt-operations method with nothing else filled and VF23 = 10,000.
DatiCalcoloVF esenti()
{
    DatiCalcoloVF d;
    d.metodo[2] = true;
    d.vf023002 = euro(10000);
    return d;
}

// dati changes the starting module; a vf034009 of 0 stands both for a percentage of zero and for
// none at all.
struct Caso {
    const char *nome;
    std::function<void(DatiCalcoloVF &)> dati;
    bool conEsenti; // start from esenti(), else from an empty module
    int vf034009;
    int64_t vf037001;
    int64_t vf057002;
};

} // namespace

TEST(CalcoloQuadroVF, IRisultatiDelModulo)
{
    const Caso casi[] = {
        // The exempt-operations method: the percentage from page VE.
        {"percentuale 80", [](DatiCalcoloVF &d) { d.ve040001 = euro(1000000); d.ve033001 = euro(200000); }, true,
         80, 8000, 8000},
        {"percentuale 80 con rettifiche",
         [](DatiCalcoloVF &d) {
             // (1,000,000 - 200,000) / 1,000,000 is 80 %, so VF37 is 8,000 of the 10,000 in VF23.
             // The adjustment of 15 enters VF57 only.
             d.ve040001 = euro(1000000);
             d.ve033001 = euro(200000);
             d.vf056002 = euro(15);
         },
         true, 80, 8000, 8015},
        {"66,5 resta 66", [](DatiCalcoloVF &d) { d.ve040001 = euro(1000000); d.ve033001 = euro(335000); }, true, 66,
         6600, 6600},
        {"66,501 sale a 67", [](DatiCalcoloVF &d) { d.ve040001 = euro(1000000); d.ve033001 = euro(334990); }, true,
         67, 6700, 6700},
        {"66,5005 resta 66", [](DatiCalcoloVF &d) { d.ve040001 = euro(1000000); d.ve033001 = euro(334995); }, true,
         66, 6600, 6600},
        {"rapporto negativo: 0", [](DatiCalcoloVF &d) { d.ve040001 = euro(1000); d.ve033001 = euro(2000); }, true, 0,
         0, 0},
        {"oltre 100: 100", [](DatiCalcoloVF &d) { d.ve040001 = euro(1000); d.vf034[0] = euro(500); }, true, 100,
         10000, 10000},
        {"denominatore zero: VF37 = VF36 - VF35",
         [](DatiCalcoloVF &d) {
             // VE40 is left empty, so the divisor is zero and the percentage 0. VF37 is then 500 -
             // 300 = 200; the 10,000 in VF23 count for nothing.
             d.vf035001 = euro(300);
             d.vf036001 = euro(500);
         },
         true, 0, 200, 200},
        {"oro e IVA non assolta entrano nella base",
         [](DatiCalcoloVF &d) {
             d.ve040001 = euro(1000000);
             d.ve033001 = euro(200000);
             // 80 % of 10,000 + 1,000 - 500 is 8,400; adding 500 and taking off 1,000, the same
             // term the zero-divisor row leaves alone, gives 7,900.
             d.vf035001 = euro(1000);
             d.vf036001 = euro(500);
         },
         true, 80, 7900, 7900},
        {"50 % di 1.001: 500,5 al pari", [](DatiCalcoloVF &d) {
             d.ve040001 = euro(1000000);
             d.ve033001 = euro(500000);
             // Half of 1,001 is 500.5, a tie that goes to the even 500; the 501.5 of the next row
             // goes to 502. Rounding ties upwards would fail here.
             d.vf023002 = euro(1001);
         }, true, 50, 500, 500},
        {"50 % di 1.003: 501,5 al pari", [](DatiCalcoloVF &d) {
             d.ve040001 = euro(1000000);
             d.ve033001 = euro(500000);
             d.vf023002 = euro(1003);
         }, true, 50, 502, 502},
        {"VF31 imposta vince sui dati della percentuale",
         [](DatiCalcoloVF &d) {
             // The 700 become VF37 as they stand and the percentage stays 0, although VE40 and the
             // first VF34 box would give more than 100 %. VF57 is 700 - 1 = 699.
             d.vf031002 = euro(700);
             d.ve040001 = euro(1000000);
             d.vf034[0] = euro(5000);
             d.vf056002 = euro(-1);
         },
         true, 0, 700, 699},
        {"solo operazioni esenti", [](DatiCalcoloVF &d) { d.vf032001 = true; d.ve040001 = euro(1000000); }, true, 0,
         0, 0},
        {"opzione 36-bis", [](DatiCalcoloVF &d) { d.vf033001 = true; d.ve040001 = euro(1000000); }, true, 0, 0, 0},

        // Without the exempt-operations method VF37 is 0 and no percentage.
        {"nessun metodo: VF23 + metà di VF55",
         [](DatiCalcoloVF &d) {
             d.vf023002 = euro(100);
             // Half of 1 makes 100.5, which goes to the even 100. VE40 is filled to show that it
             // yields no percentage without the exempt-operations method.
             d.vf055002 = euro(1);
             d.ve040001 = euro(1000000);
         },
         false, 0, 0, 100},
        {"nessun metodo, 101,5 al pari", [](DatiCalcoloVF &d) { d.vf023002 = euro(100); d.vf055002 = euro(3); },
         false, 0, 0, 102},
        {"agenzie di viaggio: VF23 soltanto",
         [](DatiCalcoloVF &d) {
             d.metodo[0] = true;
             d.vf023002 = euro(100);
             d.vf055002 = euro(40);
         },
         false, 0, 0, 100},
        {"beni usati: VF23 soltanto", [](DatiCalcoloVF &d) { d.metodo[1] = true; d.vf023002 = euro(90); }, false, 0,
         0, 90},
        {"agriturismo: metà di VE25, al pari", [](DatiCalcoloVF &d) { d.metodo[3] = true; d.ve025002 = euro(1001); },
         false, 0, 0, 500},
        {"agriturismo, 501,5", [](DatiCalcoloVF &d) { d.metodo[3] = true; d.ve025002 = euro(1003); }, false, 0, 0,
         502},
        {"associazioni: un terzo di VE25", [](DatiCalcoloVF &d) { d.metodo[4] = true; d.ve025002 = euro(1000); },
         false, 0, 0, 333},
        {"associazioni, 333,67", [](DatiCalcoloVF &d) { d.metodo[4] = true; d.ve025002 = euro(1001); }, false, 0, 0,
         334},
        {"spettacoli viaggianti", [](DatiCalcoloVF &d) { d.metodo[5] = true; d.ve025002 = euro(600); }, false, 0, 0,
         300},
        {"attività agricole connesse",
         [](DatiCalcoloVF &d) {
             d.metodo[6] = true;
             d.ve025002 = euro(600);
             // Ignored under this method: VF57 is half of the 600 in VE25.
             d.vf023002 = euro(5000);
         },
         false, 0, 0, 300},
        {"imprese agricole: VF52 + metà di VF55",
         [](DatiCalcoloVF &d) {
             d.metodo[7] = true;
             d.vf052002 = euro(1000);
             d.vf055002 = euro(100);
             d.vf023002 = euro(5000);
         },
         false, 0, 0, 1050},
        {"rettifica negativa", [](DatiCalcoloVF &d) { d.vf023002 = euro(100); d.vf056002 = euro(-20); }, false, 0, 0,
         80},
        {"operazioni occasionali imponibili: zero",
         [](DatiCalcoloVF &d) {
             d.vf023002 = euro(100);
             d.vf056002 = euro(5);
             // The flag overrides the whole sum: neither the 100 nor the adjustment of 5 is left.
             d.vf053002 = true;
         },
         false, 0, 0, 0},
        {"il primo metodo spuntato decide",
         [](DatiCalcoloVF &d) {
             d.metodo[4] = true;
             // Index 4 comes before 7, so a third of 900 is taken; method 7 would have given 1.
             d.metodo[7] = true;
             d.ve025002 = euro(900);
             d.vf052002 = euro(1);
         },
         false, 0, 0, 300},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        // A fresh module for each row, so no field set by one can reach the next.
        DatiCalcoloVF d = k.conEsenti ? esenti() : DatiCalcoloVF{};
        k.dati(d);
        const RisultatoCalcoloVF r = CalcolaQuadroVF(d);
        EXPECT_EQ(r.vf034009, k.vf034009);
        EXPECT_EQ(r.vf037001, euro(k.vf037001));
        EXPECT_EQ(r.vf057002, euro(k.vf057002));
    }
}

TEST(CalcoloQuadroVF, LaPercentualeEsattaAQuattroDecimali)
{
    struct CasoPercentuale {
        const char *nome;
        int64_t ve040001, ve033001;
        // Elements 0 to 7 are F1 to F8 of the formula below; {} leaves them at zero.
        std::array<int64_t, 8> vf034;
        const char *attesa;
    };
    // The 66.5005 row must come out in full here, while the same amounts give a whole 66 in the
    // first test. In the last row the numerator would be 1,800,000,000,000,000, twice the divisor,
    // yet the answer is 0 and not the cap of 100.
    const CasoPercentuale casi[] = {
        {"66,5", 1000000, 335000, {}, "66.5"},
        {"66,501", 1000000, 334990, {}, "66.501"},
        {"66,5005, non arrotondata a 66,5", 1000000, 334995, {}, "66.5005"},
        // N = (A - F8 + F1 + F5 + F6 + F7) - (B - F4) = 950,000;
        // D = A - F8 + F5 + F6 - F2 - F3 = 980,000.
        {"ogni dato al suo posto", 1000000, 200000, {10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000},
         "96.9388"},
        {"denominatore zero", 0, 0, {}, "0"},
        {"negativa: 0", 1000, 2000, {}, "0"},
        {"oltre 100: 100", 1000, 0, {500}, "100"},
        {"importi al limite: 0, senza errore", 900000000000000, -900000000000000, {}, "0"},
    };
    for (const CasoPercentuale &k : casi) {
        SCOPED_TRACE(k.nome);
        DatiCalcoloVF d = esenti();
        d.ve040001 = euro(k.ve040001);
        d.ve033001 = euro(k.ve033001);
        for (size_t i = 0; i < k.vf034.size(); ++i)
            d.vf034[i] = euro(k.vf034[i]);
        EXPECT_EQ(PercentualeDetrazioneVF(d), decimale(k.attesa));
    }
}

TEST(CalcoloQuadroVF, ImportiFuoriMisuraNonSollevanoErrori)
{
    DatiCalcoloVF d;
    // This plus half of VF55 would be 1,350,000,000,000,000; the outcome must be a VF57 of zero,
    // not an exception.
    d.vf023002 = euro(900000000000000);
    d.vf055002 = euro(900000000000000);
    RisultatoCalcoloVF r;
    EXPECT_NO_THROW(r = CalcolaQuadroVF(d));
    EXPECT_EQ(r.vf057002, Currency());

    d = esenti();
    d.vf023002 = euro(900000000000000);
    d.vf035001 = euro(900000000000000);
    // Makes the divisor non-zero, so that the calculation goes through the percentage, 100 here,
    // and its base of VF23 and VF35; with a zero divisor only VF36 - VF35 would count.
    d.ve040001 = euro(1000000);
    EXPECT_NO_THROW(r = CalcolaQuadroVF(d));
    EXPECT_EQ(r.vf037001, Currency());
}
