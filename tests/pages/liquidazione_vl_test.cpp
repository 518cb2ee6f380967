// The annual settlement of page VL as a pure function: the results, the
// fields shown, enabled and bounded in the debit and the credit case, the
// results of module 1 computed from its stored values while another module
// is shown, and one run being a fixed point of itself.
#include "pages/LiquidazioneVL.h"
#include "platform/FvError.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

using namespace dicor;
using fv::Currency;
using namespace Qt::StringLiterals;

namespace {

using Euro = std::initializer_list<std::pair<const char *, int64_t>>;
// Lists held in a vector own their rows: an initializer list inside a
// vector would point at rows gone with the expression that wrote them.
using Righe = std::vector<std::pair<const char *, int64_t>>;

template <typename Elenco>
ImportiVL Importi(const Elenco &euro)
{
    ImportiVL out;
    for (const auto &[codice, valore] : euro)
        out[QString::fromLatin1(codice)] = Currency::fromUnits(valore);
    return out;
}

std::set<QString> Codici(std::initializer_list<const char *> codici)
{
    std::set<QString> out;
    for (const char *c : codici)
        out.insert(QString::fromLatin1(c));
    return out;
}

std::string Testo(const ImportiVL &importi)
{
    std::string out;
    for (const auto &[codice, valore] : importi)
        out += codice.toStdString() + "=" + std::to_string(valore.units()) + " ";
    return out;
}

struct Caso {
    const char *nome;
    int moduli;
    int corrente;
    Euro schermo;
    std::vector<Righe> memorizzati;
    // Module 1 shown: every value the run writes, the results and bounded
    // lines it shows and enables, and the maxima it sets.
    Euro scritti;
    std::initializer_list<const char *> visibili;   // among VL32, VL33, VL38, VL39
    std::initializer_list<const char *> abilitati;  // among VL34 to VL37
    Euro massimi;
    // Another module shown: module 1's results to store.
    Euro primoModulo;
};

const char *const Risultati[] = {"VL032001", "VL033001", "VL038001", "VL039001"};
const char *const Limitati[] = {"VL034001", "VL035001", "VL036001", "VL037001"};

// The screen after a run: the input with what the run wrote.
ImportiVL Applica(ImportiVL schermo, const EsitoLiquidazione &e)
{
    for (const auto &[codice, stato] : e.schermo)
        if (stato.valore)
            schermo[codice] = *stato.valore;
    return schermo;
}

} // namespace

TEST(LiquidazioneVL, CasiDellaLiquidazione)
{
    const Caso casi[] = {
        {"debito: VL3 1.000, VL22 300, VL29 500", 1, 1,
         {{"VL003001", 1000}, {"VL022001", 300}, {"VL029001", 500}}, {},
         {{"VL026001", 0}, {"VL032001", 800}, {"VL033001", 0}, {"VL037001", 0}, {"VL038001", 800},
          {"VL039001", 0}},
         {"VL032001", "VL038001"}, {"VL034001", "VL035001", "VL036001"},
         {{"VL034001", 800}, {"VL035001", 800}}, {}},
        {"debito con VL34 200 e VL36 10", 1, 1,
         {{"VL003001", 1000}, {"VL022001", 300}, {"VL029001", 500}, {"VL034001", 200}, {"VL036001", 10}}, {},
         {{"VL026001", 0}, {"VL032001", 800}, {"VL033001", 0}, {"VL037001", 0}, {"VL038001", 610},
          {"VL039001", 0}},
         {"VL032001", "VL038001"}, {"VL034001", "VL035001", "VL036001"},
         {{"VL034001", 800}, {"VL035001", 600}}, {}},
        {"debito: VL34 e VL35 si limitano a vicenda, VL37 rimasto si azzera", 1, 1,
         {{"VL020001", 1000}, {"VL034001", 300}, {"VL035001", 200}, {"VL037001", 50}}, {},
         {{"VL026001", 0}, {"VL032001", 1000}, {"VL033001", 0}, {"VL037001", 0}, {"VL038001", 500},
          {"VL039001", 0}},
         {"VL032001", "VL038001"}, {"VL034001", "VL035001", "VL036001"},
         {{"VL034001", 800}, {"VL035001", 700}}, {}},
        {"debito e credito uguali: tutto a zero e nascosto", 1, 1,
         {{"VL003001", 500}, {"VL029001", 500}, {"VL034001", 40}, {"VL036001", 7}}, {},
         {{"VL026001", 0}, {"VL032001", 0}, {"VL033001", 0}, {"VL034001", 0}, {"VL035001", 0}, {"VL036001", 0},
          {"VL038001", 0}, {"VL039001", 0}},
         {}, {"VL037001"}, {{"VL037001", 0}}, {}},
        {"credito con VL37", 1, 1, {{"VL004001", 1000}, {"VL037001", 300}, {"VL036001", 25}}, {},
         {{"VL026001", 0}, {"VL032001", 0}, {"VL033001", 1000}, {"VL034001", 0}, {"VL035001", 0},
          {"VL036001", 0}, {"VL038001", 0}, {"VL039001", 700}},
         {"VL033001", "VL039001"}, {"VL037001"}, {{"VL037001", 1000}}, {}},
        {"credito dell'anno precedente in VL26: VL8 - VL9", 1, 1,
         {{"VL003001", 1000}, {"VL008001", 500}, {"VL009001", 200}, {"VL026001", 999}}, {},
         {{"VL026001", 300}, {"VL032001", 700}, {"VL033001", 0}, {"VL037001", 0}, {"VL038001", 700},
          {"VL039001", 0}},
         {"VL032001", "VL038001"}, {"VL034001", "VL035001", "VL036001"},
         {{"VL034001", 700}, {"VL035001", 700}}, {}},
        {"VL9 oltre VL8: VL26 negativo riduce il credito", 1, 1,
         {{"VL003001", 100}, {"VL008001", 200}, {"VL009001", 500}}, {},
         {{"VL026001", -300}, {"VL032001", 400}, {"VL033001", 0}, {"VL037001", 0}, {"VL038001", 400},
          {"VL039001", 0}},
         {"VL032001", "VL038001"}, {"VL034001", "VL035001", "VL036001"},
         {{"VL034001", 400}, {"VL035001", 400}}, {}},
        {"due moduli: il credito del modulo 2 dall'ultimo salvataggio", 2, 1, {{"VL003001", 1000}},
         {{{"VL003001", 1000}}, {{"VL004001", 400}}},
         {{"VL026001", 0}, {"VL032001", 600}, {"VL033001", 0}, {"VL037001", 0}, {"VL038001", 600},
          {"VL039001", 0}},
         {"VL032001", "VL038001"}, {"VL034001", "VL035001", "VL036001"},
         {{"VL034001", 600}, {"VL035001", 600}}, {}},
        {"un modulo mancante fra quelli memorizzati si salta", 3, 1, {{"VL004001", 100}},
         {{}, {{"VL003001", 250}}},
         {{"VL026001", 0}, {"VL032001", 150}, {"VL033001", 0}, {"VL037001", 0}, {"VL038001", 150},
          {"VL039001", 0}},
         {"VL032001", "VL038001"}, {"VL034001", "VL035001", "VL036001"},
         {{"VL034001", 150}, {"VL035001", 150}}, {}},
        {"senza numero di moduli conta solo lo schermo", 0, 1, {{"VL004001", 80}},
         {{{"VL003001", 5000}}},
         {{"VL026001", 0}, {"VL032001", 0}, {"VL033001", 80}, {"VL034001", 0}, {"VL035001", 0},
          {"VL036001", 0}, {"VL038001", 0}, {"VL039001", 80}},
         {"VL033001", "VL039001"}, {"VL037001"}, {{"VL037001", 80}}, {}},
        {"modulo 2: i risultati del modulo 1 dai suoi valori memorizzati", 2, 2,
         {{"VL008001", 500}, {"VL009001", 200}, {"VL004001", 100}},
         {{{"VL003001", 1000}, {"VL022001", 300}, {"VL026001", 50}, {"VL034001", 100}, {"VL036001", 5},
           {"VL032001", 1}, {"VL039001", 9}}},
         {}, {}, {}, {},
         {{"VL032001", 1150}, {"VL033001", 0}, {"VL038001", 1055}, {"VL039001", 0}}},
        {"modulo 2: VL22 300 soltanto, come a modulo 1 mostrato", 2, 2, {},
         {{{"VL022001", 300}}, {}},
         {}, {}, {}, {},
         {{"VL032001", 300}, {"VL033001", 0}, {"VL038001", 300}, {"VL039001", 0}}},
        {"modulo 3: credito del modulo 1 ridotto da VL37", 3, 3, {{"VL004001", 200}},
         {{{"VL004001", 100}, {"VL037001", 50}}, {{"VL003001", 50}}},
         {}, {}, {}, {},
         {{"VL032001", 0}, {"VL033001", 250}, {"VL038001", 0}, {"VL039001", 200}}},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        IngressoLiquidazione in;
        in.moduli = k.moduli;
        in.moduloCorrente = k.corrente;
        in.schermo = Importi(k.schermo);
        for (const Righe &m : k.memorizzati)
            in.memorizzati.push_back(Importi(m));

        const EsitoLiquidazione e = CalcolaLiquidazione(in);
        EXPECT_EQ(Testo(e.primoModulo), Testo(Importi(k.primoModulo)));
        if (k.corrente != 1) {
            // Another module's screen gets its own VL26 alone, hidden with
            // the rest of section 3.
            const ImportiVL schermo = Importi(k.schermo);
            ASSERT_EQ(e.schermo.size(), 1u);
            const StatoCampoVL &vl26 = e.schermo.begin()->second;
            EXPECT_EQ(e.schermo.begin()->first, u"VL026001");
            EXPECT_EQ(vl26.valore, ImportoVL(schermo, u"VL008001"_s) - ImportoVL(schermo, u"VL009001"_s));
            EXPECT_FALSE(vl26.visibile.has_value());
            continue;
        }

        ImportiVL scritti;
        std::set<QString> visibili, abilitati, nonAbilitati;
        ImportiVL massimi;
        for (const auto &[codice, stato] : e.schermo) {
            if (stato.valore)
                scritti[codice] = *stato.valore;
            if (stato.visibile.value_or(false))
                visibili.insert(codice);
            if (stato.abilitato)
                (*stato.abilitato ? abilitati : nonAbilitati).insert(codice);
            if (stato.massimo)
                massimi[codice] = *stato.massimo;
        }
        EXPECT_EQ(Testo(scritti), Testo(Importi(k.scritti)));
        EXPECT_EQ(visibili, Codici(k.visibili));
        EXPECT_EQ(abilitati, Codici(k.abilitati));
        EXPECT_EQ(Testo(massimi), Testo(Importi(k.massimi)));
        // Every result's visibility and every bounded line's enabled state is
        // decided on each run.
        for (const char *c : Risultati)
            EXPECT_TRUE(e.schermo.at(QString::fromLatin1(c)).visibile.has_value()) << c;
        for (const char *c : Limitati)
            EXPECT_EQ(abilitati.count(QString::fromLatin1(c)) + nonAbilitati.count(QString::fromLatin1(c)), 1u)
                << c;

        // A second run over the screen the first one left changes nothing.
        IngressoLiquidazione di_nuovo = in;
        di_nuovo.schermo = Applica(in.schermo, e);
        const EsitoLiquidazione e2 = CalcolaLiquidazione(di_nuovo);
        EXPECT_TRUE(e2.schermo == e.schermo);
        EXPECT_EQ(Applica(di_nuovo.schermo, e2), di_nuovo.schermo);
    }
}

TEST(LiquidazioneVL, ImportiFuoriScalaSonoUnErrore)
{
    IngressoLiquidazione in;
    in.schermo = {{QStringLiteral("VL003001"), Currency::max()}, {QStringLiteral("VL020001"), Currency::max()}};
    EXPECT_THROW(CalcolaLiquidazione(in), fv::FvError);
}
