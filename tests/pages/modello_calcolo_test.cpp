// The calculation model alone: one table of cases per page (its rate lines,
// totals, own results and bounds), the chain of the whole return (values
// passing between pages, the lines a save removes, module 1's settlement),
// and the content check over stored values.
#include "pages/ModelloCalcolo.h"
#include "pages/CaselleModulo.h"
#include "pageimages/LayoutPagina.h"
#include "app/CatalogoPagine.h"
#include "platform/FvError.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dicor;
using fv::Currency;

namespace {

struct Valore {
    const char *codice;
    int64_t euro;
    int modulo = 1;
};
using Valori = std::vector<Valore>;

ValoriInMemoria conValori(const Valori &valori)
{
    ValoriInMemoria v;
    for (const Valore &x : valori)
        v.Imposta(QString::fromLatin1(x.codice), x.modulo, Currency::fromUnits(x.euro));
    return v;
}

void controlla(const ValoriInMemoria &v, const Valori &attesi)
{
    for (const Valore &x : attesi)
        EXPECT_EQ(v.Importo(QString::fromLatin1(x.codice), x.modulo), Currency::fromUnits(x.euro))
            << x.codice << " modulo " << x.modulo;
}

// A typed value beyond its bound, as the check names it.
struct Limite {
    const char *codice;
    int64_t valore;
    int64_t limite;
};

struct CasoPagina {
    const char *nome;
    const char *pagina;
    int modulo;
    int moduli;
    Valori dati;
    Valori attesi;
    std::vector<Limite> limiti;
};

const CasoPagina casiPagine[] = {
    {"VE: 1.225 al 2 % fa 24,50, al pari 24", "QuadroVE", 1, 1, {{"VE001001", 1225}},
     {{"VE001002", 24}, {"VE023001", 1225}, {"VE023002", 24}, {"VE025002", 24}, {"VE050001", 1225}}, {}},
    {"VE: 1.275 al 2 % fa 25,50, al pari 26", "QuadroVE", 1, 1, {{"VE001001", 1275}}, {{"VE001002", 26}}, {}},
    {"VE: totali, VE35 e VE50", "QuadroVE", 2, 2,
     {{"VE022001", 1000, 2}, {"VE024002", 5, 2}, {"VE035002", 10, 2}, {"VE035009", 20, 2}, {"VE039001", 100, 2},
      {"VE040001", 50, 2}},
     {{"VE022002", 220, 2}, {"VE023001", 1000, 2}, {"VE023002", 220, 2}, {"VE025002", 225, 2}, {"VE035001", 30, 2},
      {"VE050001", 880, 2}},
     {}},
    {"VJ: le imposte fanno VJ20", "QuadroVJ", 1, 1, {{"VJ001001", 100}, {"VJ001002", 10}, {"VJ019002", 5}},
     {{"VJ020002", 15}}, {}},
    {"VF: righi aliquota, VF21, VF23 e VF57 senza metodo", "QuadroVF", 1, 1,
     {{"VF001001", 1000}, {"VF011001", 100}, {"VF012001", 50}, {"VF020001", 30}, {"VF022002", 8}},
     {{"VF001002", 20}, {"VF011002", 22}, {"VF021001", 1120}, {"VF021002", 42}, {"VF023002", 50}, {"VF057002", 50}},
     {}},
    {"VF: agriturismo detrae metà di VE25, al pari", "QuadroVF", 1, 1, {{"VF030004", 1}, {"VE025002", 1001}},
     {{"VF057002", 500}}, {}},
    {"VF: sezione agricola", "QuadroVF", 1, 1, {{"VF039001", 1000}, {"VF048002", 5}, {"VF051002", 3}},
     {{"VF039002", 20}, {"VF049001", 1000}, {"VF049002", 25}, {"VF052002", 28}}, {}},
    {"VC: i mesi fanno VC13 colonna per colonna", "QuadroVC", 1, 1,
     {{"VC001001", 10}, {"VC012001", 5}, {"VC003006", 7}}, {{"VC013001", 15}, {"VC013006", 7}}, {}},
    {"VD: totali e VD56", "QuadroVD", 1, 1,
     {{"VD002002", 100}, {"VD021002", 50}, {"VD031002", 40}, {"VD052001", 10}, {"VD054001", 5}, {"VD055001", 20}},
     {{"VD001001", 150}, {"VD051001", 40}, {"VD053001", 50}, {"VD056001", 25}}, {}},
    {"VD: VD55 oltre VD53 - VD54", "QuadroVD", 1, 1, {{"VD052001", 50}, {"VD054001", 5}, {"VD055001", 60}},
     {{"VD056001", -15}}, {{"VD055001", 60, 45}}},
    {"VK: eccedenza a credito e VK24 oltre il limite", "QuadroVK", 1, 1,
     {{"VK020001", 100}, {"VK021001", 30}, {"VK024001", 80}}, {{"VK022001", 0}, {"VK023001", 70}},
     {{"VK024001", 80, 70}}},
    {"VK: eccedenza a debito", "QuadroVK", 1, 1, {{"VK020001", 30}, {"VK021001", 100}, {"VK022001", 5}},
     {{"VK022001", 70}, {"VK023001", 0}}, {}},
    {"VL: debito con eccedenza dell'anno precedente", "QuadroVL", 1, 1,
     {{"VL003001", 1000}, {"VL008001", 300}, {"VL009001", 100}, {"VL034001", 100}},
     {{"VL026001", 200}, {"VL032001", 800}, {"VL033001", 0}, {"VL038001", 700}, {"VL039001", 0}}, {}},
    {"VL: a credito VL34 non è ammesso", "QuadroVL", 1, 1, {{"VL004001", 500}, {"VL034001", 50}},
     {{"VL033001", 500}, {"VL039001", 500}, {"VL034001", 50}}, {{"VL034001", 50, 0}}},
    {"VL: VL37 oltre VL33", "QuadroVL", 1, 1, {{"VL004001", 500}, {"VL037001", 600}},
     {{"VL033001", 500}}, {{"VL037001", 600, 500}}},
    {"VL: i moduli si compensano", "QuadroVL", 1, 2, {{"VL003001", 100, 1}, {"VL004001", 300, 2}},
     {{"VL032001", 0}, {"VL033001", 200}, {"VL039001", 200}}, {}},
    {"VT: le regioni fanno VT1.3 e VT1.4, il resto ai soggetti IVA", "QuadroVT", 1, 1,
     {{"VT001001", 1000}, {"VT001002", 220}, {"VT002001", 100}, {"VT022001", 50}, {"VT002002", 22}},
     {{"VT001003", 150}, {"VT001004", 22}, {"VT001005", 850}, {"VT001006", 198}}, {}},
    {"VX: VX5 è VX2 meno VX4", "QuadroVX", 1, 1, {{"VX002001", 500}, {"VX004001", 200}}, {{"VX005001", 300}}, {}},
    {"Comunicazione: credito", "QuadroComunicazione", 1, 1, {{"B35", 100}, {"B36", 300}, {"B37", 7}},
     {{"B37", 0}, {"B38", 200}}, {}},
    {"Comunicazione: dovuta", "QuadroComunicazione", 1, 1, {{"B35", 300}, {"B36", 100}}, {{"B37", 200}, {"B38", 0}},
     {}},
};

TEST(ModelloCalcolo, OgniPagina)
{
    for (const CasoPagina &k : casiPagine) {
        SCOPED_TRACE(k.nome);
        const CalcoloPagina *pagina = CalcoloDellaPagina(QString::fromLatin1(k.pagina));
        ASSERT_NE(pagina, nullptr);
        ValoriInMemoria v = conValori(k.dati);
        Rilievi rilievi;
        CalcolaPagina(*pagina, v, k.modulo, k.moduli, &rilievi);
        controlla(v, k.attesi);
        ASSERT_EQ(rilievi.size(), k.limiti.size());
        for (size_t i = 0; i < rilievi.size(); ++i) {
            EXPECT_EQ(rilievi[i].tipo, Discordanza::FuoriLimite);
            EXPECT_EQ(rilievi[i].campo, QString::fromLatin1(k.limiti[i].codice));
            EXPECT_EQ(rilievi[i].memorizzato, Currency::fromUnits(k.limiti[i].valore));
            EXPECT_EQ(rilievi[i].atteso, Currency::fromUnits(k.limiti[i].limite));
        }
    }
}

// Every box a page computes is one the model lists, and no box is both
// computed and typed on another page's behalf.
TEST(ModelloCalcolo, CalcolatiDistintiDaiValoriDiAltriQuadri)
{
    for (const CalcoloPagina &p : ModelloCalcolo()) {
        SCOPED_TRACE(p.chiave.toStdString());
        const QStringList calcolati = p.Calcolati();
        for (const QString &k : p.daAltriQuadri)
            EXPECT_FALSE(calcolati.contains(k)) << k.toStdString();
        for (const SommaCalcolo &s : p.somme)
            for (const QString &k : s.piu + s.meno)
                EXPECT_NE(k, s.totale);
    }
}

struct CasoCatena {
    const char *nome;
    int moduli;
    Valori dati;
    Valori attesi;
};

const CasoCatena casiCatena[] = {
    {"una modifica di VE e VF arriva a VL, VX e VT", 1, {{"VE022001", 1000}, {"VF001001", 500}},
     {{"VE022002", 220}, {"VE025002", 220}, {"VF001002", 10}, {"VF057002", 10}, {"VL001001", 220},
      {"VL002001", 10}, {"VL003001", 210}, {"VL004001", 0}, {"VL032001", 210}, {"VL038001", 210},
      {"VX001001", 210}, {"VX002001", 0}, {"VT001001", 1000}, {"VT001002", 220}, {"VT001005", 1000},
      {"VT001006", 220}}},
    {"due moduli: VT1 somma i moduli, la liquidazione anche", 2,
     {{"VE024002", 1000, 1}, {"VE024002", 500, 2}, {"VT001001", 9}, {"VT001002", 9}},
     {{"VE025002", 1000, 1}, {"VE025002", 500, 2}, {"VL003001", 1000, 1}, {"VL003001", 500, 2},
      {"VT001001", 0}, {"VT001002", 1500}, {"VL032001", 1500}, {"VL038001", 1500}, {"VX001001", 1500}}},
    {"senza VK e VD le righe del gruppo e VL35 vanno", 1,
     {{"VE024002", 100}, {"VL021001", 50}, {"VL030001", 20}, {"VL035001", 40}},
     {{"VL021001", 0}, {"VL030001", 0}, {"VL035001", 0}, {"VL032001", 100}, {"VL038001", 100}}},
    {"con la controllante di VK le righe del gruppo restano", 1,
     {{"VK001001", 1234567}, {"VE024002", 100}, {"VL021001", 50}},
     {{"VL021001", 50}, {"VL032001", 150}, {"VL038001", 150}, {"VX001001", 150}}},
    {"credito: VX2 e VX5", 1, {{"VF022002", 300}, {"VX004001", 100}},
     {{"VF057002", 300}, {"VL002001", 300}, {"VL004001", 300}, {"VL033001", 300}, {"VL039001", 300},
      {"VX002001", 300}, {"VX001001", 0}, {"VX005001", 200}, {"VX004001", 100}}},
    {"VL40 riduce il saldo", 1, {{"VE024002", 100}, {"VL040001", 30}}, {{"VX001001", 70}}},
    {"nessun modulo: nulla si calcola", 0, {{"VE001001", 1000}, {"VE001002", 3}}, {{"VE001002", 3}}},
    {"VL26 su ogni modulo, dal suo VL8 - VL9", 3,
     {{"VL008001", 300, 1}, {"VL008001", 500, 2}, {"VL009001", 200, 2}, {"VL026001", 999, 3}},
     {{"VL026001", 300, 1}, {"VL026001", 300, 2}, {"VL026001", 0, 3}, {"VL033001", 300}, {"VL039001", 300}}},
};

TEST(ModelloCalcolo, CatenaDellaDichiarazione)
{
    for (const CasoCatena &k : casiCatena) {
        SCOPED_TRACE(k.nome);
        ValoriInMemoria v = conValori(k.dati);
        RicalcolaValori(v, k.moduli);
        controlla(v, k.attesi);
        // A return the chain has worked out passes the check, and a second
        // run changes nothing.
        EXPECT_TRUE(ControllaValori(v, k.moduli).empty());
    }
}

TEST(ModelloCalcolo, ControlloNominaCaselleEValori)
{
    ValoriInMemoria v = conValori({{"VE022001", 1000}, {"VL034001", 500}});
    RicalcolaValori(v, 1);
    // A typed value beyond its new bound stays and is reported.
    EXPECT_EQ(v.Importo(QStringLiteral("VL034001"), 1), Currency::fromUnits(500));
    Rilievi r = ControllaValori(v, 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].tipo, Discordanza::FuoriLimite);
    EXPECT_EQ(r[0].Testo(), QStringLiteral("modulo 1, VL034001: 500 oltre il limite di 220"));

    // VE changed without its recalculation: its tax and every result
    // downstream are stale.
    v.Imposta(QStringLiteral("VL034001"), 1, Currency());
    v.Imposta(QStringLiteral("VE022001"), 1, Currency::fromUnits(2000));
    r = ControllaValori(v, 1);
    QStringList campi;
    for (const Discordanza &d : r) {
        EXPECT_EQ(d.tipo, Discordanza::Calcolato);
        campi << d.campo;
    }
    for (const char *k : {"VE022002", "VE023001", "VE025002", "VL001001", "VL032001", "VL038001", "VX001001",
                          "VT001001", "VT001002"})
        EXPECT_TRUE(campi.contains(QString::fromLatin1(k))) << k;
    EXPECT_FALSE(campi.contains(QStringLiteral("VE022001")));
    EXPECT_EQ(r[0].Testo(), QStringLiteral("modulo 1, VE022002: 220 invece di 440"));
}

TEST(ModelloCalcolo, ImportiFuoriScala)
{
    const int64_t enorme = 900000000000000;
    ValoriInMemoria v = conValori({{"VE024002", enorme}, {"VJ001002", enorme}});
    EXPECT_THROW(RicalcolaValori(v, 1), fv::FvError);
    const Rilievi r = ControllaValori(v, 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].tipo, Discordanza::Incalcolabile);
}

// A stored number too large for an amount reads as 0 and is a finding
// naming its box; a text is no number at all.
TEST(ModelloCalcolo, NumeriOltreLaValutaNominatiDalControllo)
{
    ValoriInMemoria v;
    v.ImpostaTesto(QByteArrayView("VE020001"), 2, QByteArrayView("999999999999999"));
    v.ImpostaTesto(QStringView(u"VE021001"), 1, QStringView(u"9.999.999.999.999.999"));
    v.ImpostaTesto(QByteArrayView("VA002001"), 1, QByteArrayView("DESCRIZIONE 999999999999999"));
    EXPECT_TRUE(v.Pieno(QStringLiteral("VE020001"), 2));
    EXPECT_EQ(v.Importo(QStringLiteral("VE020001"), 2), Currency());
    const Rilievi r = ControllaValori(v, 2);
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].tipo, Discordanza::FuoriMisura);
    EXPECT_EQ(r[0].Testo(), QStringLiteral("modulo 2, VE020001: 999999999999999 supera il massimo di un importo "
                                           "(922.337.203.685.477)"));
    EXPECT_EQ(r[1].campo, QStringLiteral("VE021001"));
    for (size_t i = 2; i < r.size(); ++i)
        EXPECT_NE(r[i].tipo, Discordanza::FuoriMisura) << r[i].Testo().toStdString();
    v.Svuota();
    EXPECT_TRUE(ControllaValori(v, 1).empty());
}

// Only a box that holds an amount can hold a number too large for one: a
// long string of digits in a text box (a foreign tax code in VB1.2, a code
// in VA10.1) is text, and a code that is no box of the form is no amount.
TEST(ModelloCalcolo, SoloUnImportoPuoSuperareLaValuta)
{
    const struct {
        const char *codice;
        bool fuoriMisura;
    } casi[] = {
        {"VE020001", true}, {"VL033001", true}, {"B35", true},
        {"VB001002", false}, {"VA002001", false}, {"VA010001", false}, {"VB001001", false}, {"ZZ001004", false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        ValoriInMemoria v;
        v.ImpostaTesto(QByteArrayView(c.codice), 1, QByteArrayView("913100007109367990"));
        Rilievi r;
        v.ImportiFuoriMisura(r);
        EXPECT_EQ(r.size(), c.fuoriMisura ? 1u : 0u);
    }
}

// The table of the boxes the checks read is the form's: every box of the
// pages VA to VX and of the communication, an amount exactly where the page
// edits an amount; modules where the page has them.
TEST(ModelloCalcolo, LeCaselleDeiControlliSonoQuelleDelModello)
{
    int caselle = 0;
    for (const PageLayout *pagina : LayoutPagine()) {
        const bool comunicazione = pagina->nome == QStringLiteral("ModelloCAD");
        if (!comunicazione && !pagina->nome.startsWith(QStringLiteral("QuadroV")))
            continue;
        for (const CampoPagina &campo : pagina->campi) {
            SCOPED_TRACE(campo.codice.toStdString());
            const std::optional<uint64_t> k = ChiaveCodice(QStringView(campo.codice));
            ASSERT_TRUE(k);
            const CasellaModulo *c = CasellaDelModulo(*k);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->importo, campo.tipo == TipoControllo::TextBox && campo.stile == StileCampo::Valuta);
            const DescrizionePagina *d = comunicazione ? nullptr : PaginaDaLettere(QStringView(campo.codice).left(2));
            EXPECT_EQ(c->conModuli, d && d->conModuli());
            ++caselle;
        }
    }
    EXPECT_GT(caselle, 600);
    EXPECT_NE(CasellaDelModulo(*ChiaveCodice(QStringView(u"V1000001"))), nullptr);
    for (const DescrizionePagina &p : CatalogoPagine())
        if (!p.lettere.isEmpty())
            EXPECT_EQ(QuadroConModuli(p.lettere), p.conModuli()) << p.lettere.toStdString();
}

TEST(ModelloCalcolo, BilancioDellaComunicazione)
{
    ValoriInMemoria v;
    for (const auto &[codice, testo] : {std::pair{"B35", "2500"}, {"B36", "200"}, {"B37", "9999"}})
        v.ImpostaTesto(QByteArrayView(codice), 1, QByteArrayView(testo));
    const Rilievi r = ControllaComunicazione(v);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Testo(), QStringLiteral("B37: 9.999 invece di 2.300"));
    v.ImpostaTesto(QByteArrayView("B37"), 1, QByteArrayView("2300"));
    EXPECT_TRUE(ControllaComunicazione(v).empty());
}

// One rule for a return's module count wherever its content is checked.
TEST(ModelloCalcolo, NumeroDeiModuliDelControllo)
{
    const struct {
        const char *recordB;
        int64_t moduloPiuAlto;
        int64_t moduli;
    } casi[] = {
        {"00000002", 1, 2}, {"       3", 0, 3}, {"        ", 4, 4}, {"00000000", 2, 2},
        {"0000000X", 3, 3}, {"-0000001", 1, 1}, {"00000300", 1, 300},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(k.recordB);
        EXPECT_EQ(ModuliDaControllare(NumeroModuliRecordB(QByteArrayView(k.recordB)), k.moduloPiuAlto), k.moduli);
    }
    EXPECT_TRUE(ModuliNonAmmessi(2, 1, 2).isEmpty());
    EXPECT_EQ(ModuliNonAmmessi(2, 1, 3), QStringLiteral("il modulo 3 supera il numero dei moduli della dichiarazione (2)"));
    EXPECT_EQ(ModuliNonAmmessi(255, 1, 99999999), QStringLiteral("il modulo 99999999 supera il massimo di 255 moduli"));
    EXPECT_EQ(ModuliNonAmmessi(300, 1, 1), QStringLiteral("il numero dei moduli (300) supera il massimo di 255"));
    EXPECT_EQ(ModuliNonAmmessi(1, 0, 1), QStringLiteral("il modulo 0 non è un numero di modulo"));
}

TEST(ModelloCalcolo, ValoriMemorizzatiComeTesto)
{
    struct Caso {
        const char *testo;
        bool pieno;
        int64_t grezzo; // ten-thousandths
    } const casi[] = {
        {"1234", true, 12340000}, {"  -7 ", true, -70000}, {"1.234", true, 12340000}, {"12,5", true, 125000},
        {"RSSMRA80A01H501U", true, 0}, {"", false, 0}, {"   ", false, 0},
        {"\t5\r", true, 50000}, {"-", true, 0}, {"12a", true, 0}, {"1 000", true, 0},
        {"12345678901234", true, 123456789012340000}, {"123456789012345", true, 1234567890123450000}, {"1.234.567,8901", true, 12345678901},
        // Whole numbers of every length the quick reading takes, with zeros
        // in every place.
        {"7", true, 70000}, {"10", true, 100000}, {"305", true, 3050000}, {"0042", true, 420000},
        {"90817", true, 908170000}, {"-123450", true, -1234500000}, {"9876543", true, 98765430000},
        {"10000000", true, 100000000000}, {"100000001", true, 1000000010000}, {"0000000000", true, 0},
        {"-20406080900", true, -204060809000000}, {"00000000000001", true, 10000}, {"-99999999999999", true, -999999999999990000},
        {"80000000000007", true, 800000000000070000}, {"4006 ", true, 40060000},
        // A no-break space is blank in either form of the text (UTF-8).
        {"\xC2\xA0", false, 0}, {" \xC2\xA0\t", false, 0}, {"\xC2\xA0x", true, 0},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.testo);
        ValoriInMemoria a, b;
        a.ImpostaTesto(QStringView(u"ve001001"), 2, QString::fromUtf8(k.testo));
        b.ImpostaTesto(QByteArrayView("VE001001"), 2, QByteArrayView(k.testo));
        for (const ValoriInMemoria *v : {&a, &b}) {
            EXPECT_EQ(v->Pieno(QStringLiteral("VE001001"), 2), k.pieno);
            EXPECT_EQ(v->Importo(QStringLiteral("VE001001"), 2), Currency::fromRaw(k.grezzo));
            EXPECT_EQ(v->QuadroVuoto(QStringLiteral("VE"), 2), !k.pieno);
            EXPECT_TRUE(v->QuadroVuoto(QStringLiteral("VE"), 1));
        }
    }
}

// The table of a check is filled and emptied once per return: it grows past
// its first size, forgets everything when emptied, and reads a code however
// it was stored (blanks around it, lower case).
TEST(ModelloCalcolo, ValoriInMemoriaRiempitiESvuotati)
{
    ValoriInMemoria v;
    const auto codice = [](int i) { return QStringLiteral("VF%1").arg(i, 6, 10, QLatin1Char('0')); };
    for (int giro = 0; giro < 2; ++giro) {
        SCOPED_TRACE(giro);
        for (int i = 0; i < 3000; ++i)
            v.ImpostaTesto(QByteArrayView(codice(i).toLatin1()), 1 + i % 5, QByteArrayView(QByteArray::number(i + giro)));
        EXPECT_EQ(v.ModuloMassimo(), 5);
        for (int i = 0; i < 3000; ++i) {
            ASSERT_EQ(v.Importo(codice(i), 1 + i % 5), Currency::fromUnits(i + giro)) << i;
            ASSERT_FALSE(v.Pieno(codice(i), 1 + (i + 1) % 5)) << i;
        }
        EXPECT_FALSE(v.QuadroVuoto(QStringLiteral("VF"), 1));
        v.Svuota();
        EXPECT_EQ(v.ModuloMassimo(), 0);
        EXPECT_TRUE(v.QuadroVuoto(QStringLiteral("VF"), 1));
        for (int i = 0; i < 3000; i += 7)
            ASSERT_FALSE(v.Pieno(codice(i), 1 + i % 5)) << i;
    }

    v.ImpostaTesto(QByteArrayView(" vk024001"), 1, QByteArrayView("300"));
    v.ImpostaTesto(QByteArrayView("VK025001 "), 2, QByteArrayView("40"));
    EXPECT_EQ(v.Importo(QStringLiteral("VK024001"), 1), Currency::fromUnits(300));
    EXPECT_EQ(v.Importo(QStringLiteral("vk025001"), 2), Currency::fromUnits(40));
    // A page empties again when its last box does.
    EXPECT_FALSE(v.QuadroVuoto(QStringLiteral("VK"), 1));
    v.Imposta(QStringLiteral("VK024001"), 1, Currency());
    EXPECT_TRUE(v.QuadroVuoto(QStringLiteral("VK"), 1));
    EXPECT_FALSE(v.QuadroVuoto(QStringLiteral("vk"), 2));
}

} // namespace
