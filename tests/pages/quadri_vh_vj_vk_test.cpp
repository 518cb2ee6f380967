// Pages VH, VJ and VK: the credit and debit of a settlement month that
// exclude each other, the total tax of VJ rebuilt from its lines, the group's
// excess of VK with the bounds it sets, and VK's controlling VAT number on
// which every other field of the page depends.
#include "CampiProva.h"
#include "PaginaFixture.h"

#include "app/FakeMainWindow.h"
#include "classlib/ui/FVButton.h"
#include "pages/ui/SchedeModuli.h"
#include "pages/ui/frmQuadroVH.h"
#include "pages/ui/frmQuadroVJ.h"
#include "pages/ui/frmQuadroVK.h"

#include <QLabel>
#include <QScrollBar>

using namespace dicor;
using namespace fvtest;
using fv::Currency;

namespace {

using QuadriVHVJVK = fvtest::PaginaTest;

using Scritti = std::vector<std::pair<QString, QString>>;
using Attesi = std::map<QString, QString>;

const QString PartitaIva = QStringLiteral("01234567897");

// The field code of a line and column of a page ("VH", 3, 2: "VH003002").
QString codice(const char *pagina, int rigo, int colonna)
{
    return QString::asprintf("%s%03d%03d", pagina, rigo, colonna);
}

// The field codes of page VK after VK1.1, in the page's order.
QStringList dipendentiVK()
{
    QStringList codici{"VK001002", "VK001003", "VK002001"};
    for (int rigo : {20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36})
        codici << codice("VK", rigo, 1);
    codici << QStringLiteral("VK000001");
    return codici;
}

// The whole picture shows in the window, and it stays put whichever field
// has the focus.
void nonScorreMai(FormQuadro &p)
{
    EXPECT_FALSE(p.VScroll()->isVisible());
    EXPECT_GE(p.picForm()->height(), p.picClient()->height());
    for (FVControls *f : {p.aControlli().first(), p.aControlli().last()}) {
        f->FVOggetto()->setFocus();
        EXPECT_EQ(p.picClient()->pos(), QPoint(0, 0));
    }
}

// Takes the focus from the page's fields (a field left is checked and
// applies its dependent fields).
void senzaFuoco(FormQuadro &p)
{
    if (QWidget *w = p.focusWidget())
        w->clearFocus();
}

// Empties a field as the user does: select all, delete, leave with Tab.
void Cancella(FormQuadro &p, const QString &codice)
{
    QWidget *w = p.Controllo(codice);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClick(w, Qt::Key_Tab);
}

} // namespace

// ------------------------------------------------------------------ page VH

TEST_F(QuadriVHVJVK, VHCreditoEDebitoDelloStessoMeseSiEscludono)
{
    struct Caso {
        const char *nome;
        Scritti scritti; // typed in this order
        Attesi memorizzati;
    };
    const Caso casi[] = {
        {"il debito svuota il credito", {{"VH005001", "300"}, {"VH005002", "120"}}, {{"VH005002", "120"}}},
        {"di nuovo il credito svuota il debito",
         {{"VH005001", "300"}, {"VH005002", "120"}, {"VH005001", "80"}},
         {{"VH005001", "80"}}},
        {"uno zero non svuota nulla e non si memorizza",
         {{"VH005001", "300"}, {"VH005002", "0"}},
         {{"VH005001", "300"}}},
        {"mesi diversi non si toccano",
         {{"VH004001", "10"}, {"VH005002", "20"}, {"VH006001", "30"}},
         {{"VH004001", "10"}, {"VH005002", "20"}, {"VH006001", "30"}}},
        {"il metodo dell'acconto ha una cifra sola", {{"VH013002", "34"}}, {{"VH013002", "3"}}},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVH.Clear();
        frmQuadroVH pagina;
        Mostra(pagina);
        for (const auto &[codice, testo] : k.scritti)
            Digita(pagina, codice, testo);
        pagina.PulsanteQuadro(FVButton::Applica);
        EXPECT_EQ(Memorizzati(collVH), k.memorizzati);
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadriVHVJVK, VHAllaRiaperturaOgniCampoEUnMeseConEntrambiGliImportiSoloColDebito)
{
    Attesi attesi;
    auto memorizza = [&](const QString &campo, int valore) {
        AggiungiDato(collVH, campo, valore);
        attesi[campo] = QString::number(valore);
    };
    for (int mese = 1; mese <= 12; ++mese) {
        memorizza(codice("VH", mese, mese % 2 ? 1 : 2), mese * 100);
        memorizza(codice("VH", mese, 3), 1);
    }
    memorizza(QStringLiteral("VH013001"), 5000);
    memorizza(QStringLiteral("VH013002"), 2);
    memorizza(QStringLiteral("VH014001"), 1);
    for (int rigo = 20; rigo <= 31; ++rigo)
        memorizza(codice("VH", rigo, 1), rigo);
    // March holds a credit (300) and a debit: it opens with the debit.
    AggiungiDato(collVH, "VH003002", 777);
    attesi.erase(QStringLiteral("VH003001"));
    attesi[QStringLiteral("VH003002")] = QStringLiteral("777");

    frmQuadroVH pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.aControlli().size(), 51);
    EXPECT_EQ(Euro(pagina, "VH003001"), 0);
    EXPECT_EQ(Euro(pagina, "VH003002"), 777);
    EXPECT_TRUE(Spuntata(pagina, "VH014001"));
    pagina.PulsanteQuadro(FVButton::Applica);
    EXPECT_EQ(salvataggi, 1);
    EXPECT_EQ(Memorizzati(collVH), attesi);
    nonScorreMai(pagina);
    pagina.ChiudiQuadro();
}

// ------------------------------------------------------------------ page VJ

TEST_F(QuadriVHVJVK, VJIlTotaleSommaLeImposteDelleDiciannoveRighe)
{
    Scritti tutte;
    for (int rigo = 1; rigo <= 19; ++rigo)
        tutte.emplace_back(codice("VJ", rigo, 2), QString::number(rigo));

    struct Caso {
        const char *nome;
        Scritti scritti;
        int64_t totale;
    };
    const Caso casi[] = {
        {"due imposte", {{"VJ003002", "100"}, {"VJ017002", "250"}}, 350},
        {"gli imponibili non contano", {{"VJ003001", "9000"}, {"VJ003002", "100"}, {"VJ019001", "5"}}, 100},
        {"un'imposta negativa abbassa il totale", {{"VJ001002", "500"}, {"VJ002002", "-120"}}, 380},
        {"solo imposte negative", {{"VJ004002", "-30"}, {"VJ005002", "-20"}}, -50},
        {"un'imposta cambiata", {{"VJ010002", "70"}, {"VJ010002", "30"}}, 30},
        {"tutte le righe", tutte, 190},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVJ.Azzera();
        frmQuadroVJ pagina;
        Mostra(pagina);
        for (const auto &[codice, testo] : k.scritti)
            Digita(pagina, codice, testo);
        EXPECT_EQ(Euro(pagina, "VJ020002"), k.totale);
        EXPECT_FALSE(pagina.Controllo("VJ020002")->isEnabled());
        pagina.PulsanteQuadro(FVButton::Applica);
        EXPECT_EQ(ValoreImporto(collVJ(1), "VJ020002"), Currency::fromUnits(k.totale));
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadriVHVJVK, VJOgniModuloRicostruisceIlSuoTotaleESalvandoRimandaAlQuadroVL)
{
    fvtest::FakeMainWindow finestra;
    finestra.ultimaFinestra = QStringLiteral("frmQuadroVJ");
    AggiungiDato(collIVA, "B29", 2);
    RidimensionaModuli();
    AggiungiDato(collVJ(1), "VJ003002", 100);
    AggiungiDato(collVJ(1), "VJ008002", 200);
    AggiungiDato(collVJ(1), "VJ020002", 999); // disagrees with its lines
    AggiungiDato(collVJ(2), "VJ020002", 4321); // imported without lines

    frmQuadroVJ pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.aControlli().size(), 39);
    EXPECT_EQ(Euro(pagina, "VJ020002"), 300);
    SchedeModuli *schede = pagina.tabModulo();
    QTest::mouseClick(schede, Qt::LeftButton, {}, schede->tabRect(1).center());
    ASSERT_EQ(pagina.ModuloCorrente(), 2);
    EXPECT_EQ(Euro(pagina, "VJ020002"), 4321);
    Digita(pagina, "VJ001002", "10"); // the first line makes the total the sum
    EXPECT_EQ(Euro(pagina, "VJ020002"), 10);

    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, QStringLiteral("controllare il quadro VL!"));
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_EQ(domande.messages(),
              QStringList{QStringLiteral(
                  "Alcuni dati di questo quadro influenzano i valori di altri quadri: controllare il quadro VL!")});
    EXPECT_EQ(ValoreImporto(collVJ(1), "VJ020002"), Currency::fromUnits(300));
    EXPECT_EQ(ValoreImporto(collVJ(2), "VJ020002"), Currency::fromUnits(10));
    // The totals reach the settlement of their modules.
    EXPECT_EQ(ValoreImporto(collVL(1), "VL001001"), Currency::fromUnits(300));
    EXPECT_EQ(ValoreImporto(collVL(2), "VL001001"), Currency::fromUnits(10));
}

// ------------------------------------------------------------------ page VK

TEST_F(QuadriVHVJVK, VKSenzaPartitaIvaDellaControllanteGliAltriCampiVuotiEDisabilitati)
{
    frmQuadroVK pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.aControlli().size(), 20);
    // Grey from the start, while the empty VAT number holds the focus, and
    // after it is left.
    for (const QString &codice : dipendentiVK())
        EXPECT_FALSE(pagina.Controllo(codice)->isEnabled()) << codice.toStdString();
    senzaFuoco(pagina);
    for (const QString &codice : dipendentiVK())
        EXPECT_FALSE(pagina.Controllo(codice)->isEnabled()) << codice.toStdString();

    Digita(pagina, "VK001001", PartitaIva);
    for (const QString &codice : dipendentiVK()) {
        const bool calcolato = codice == QLatin1String("VK022001") || codice == QLatin1String("VK023001");
        EXPECT_EQ(pagina.Controllo(codice)->isEnabled(), !calcolato) << codice.toStdString();
    }
    Digita(pagina, "VK001002", "12");
    Digita(pagina, "VK001003", "CAPOGRUPPO SPA");
    Digita(pagina, "VK002001", "3");
    Digita(pagina, "VK020001", "1000");
    Digita(pagina, "VK021001", "400");
    Digita(pagina, "VK024001", "250");
    Digita(pagina, "VK030001", "75");
    QTest::mouseClick(pagina.Controllo("VK000001"), Qt::LeftButton);
    ASSERT_TRUE(Spuntata(pagina, "VK000001"));
    EXPECT_EQ(Euro(pagina, "VK023001"), 600);

    // Entering the empty number leaves what depends on it grey and empty.
    Cancella(pagina, "VK001001");
    pagina.Controllo("VK001001")->setFocus();
    for (const QString &codice : dipendentiVK()) {
        SCOPED_TRACE(codice.toStdString());
        FVControls *f = pagina.Campo(codice);
        EXPECT_FALSE(f->CampoPieno());
        EXPECT_EQ(f->Importo(), Currency());
        EXPECT_FALSE(pagina.Controllo(codice)->isEnabled());
    }
    senzaFuoco(pagina);
    for (const QString &codice : dipendentiVK())
        EXPECT_FALSE(pagina.Controllo(codice)->isEnabled()) << codice.toStdString();

    pagina.PulsanteQuadro(FVButton::Applica);
    EXPECT_EQ(salvataggi, 1);
    EXPECT_TRUE(collVK.isEmpty());
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVHVJVK, VKEccedenzeEConfiniDiVK24EVK25)
{
    struct Caso {
        const char *nome;
        Scritti scritti; // set from code: the bounds are checked at confirmation
        int64_t vk22, vk23, massimo24, massimo25;
        const char *rifiutato; // nullptr: the page is stored
    };
    const Caso casi[] = {
        {"VK20 pari a VK21: VK24 solo zero",
         {{"VK020001", "500"}, {"VK021001", "500"}, {"VK024001", "1"}}, 0, 0, 0, -1, "VK024001"},
        {"crediti oltre i debiti", {{"VK020001", "1000"}, {"VK021001", "400"}}, 0, 600, 600, 600, nullptr},
        {"VK24 al confine", {{"VK020001", "1000"}, {"VK021001", "400"}, {"VK024001", "600"}}, 0, 600, 600, 0,
         nullptr},
        {"VK24 oltre il confine", {{"VK020001", "1000"}, {"VK021001", "400"}, {"VK024001", "601"}}, 0, 600, 600,
         -1, "VK024001"},
        {"VK25 al confine",
         {{"VK020001", "1000"}, {"VK021001", "400"}, {"VK024001", "250"}, {"VK025001", "350"}}, 0, 600, 600, 350,
         nullptr},
        {"VK25 oltre il confine",
         {{"VK020001", "1000"}, {"VK021001", "400"}, {"VK024001", "250"}, {"VK025001", "351"}}, 0, 600, 600, 350,
         "VK025001"},
        {"debiti oltre i crediti: VK24 solo zero",
         {{"VK020001", "400"}, {"VK021001", "1000"}, {"VK024001", "1"}}, 600, 0, 0, -1, "VK024001"},
        {"debiti oltre i crediti: VK25 solo zero",
         {{"VK020001", "400"}, {"VK021001", "1000"}, {"VK025001", "1"}}, 600, 0, 0, 0, "VK025001"},
        {"i debiti prima dei crediti", {{"VK021001", "1000"}, {"VK020001", "1400"}}, 0, 400, 400, 400, nullptr},
        {"crediti svuotati dopo", {{"VK020001", "1000"}, {"VK021001", "400"}, {"VK020001", ""}}, 400, 0, 0, 0,
         nullptr},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVK.Clear();
        const int salvatiPrima = salvataggi;
        frmQuadroVK pagina;
        Mostra(pagina);
        pagina.Campo("VK001001")->Valore(PartitaIva);
        for (const auto &[codice, testo] : k.scritti)
            pagina.Campo(codice)->Valore(testo);
        EXPECT_EQ(Euro(pagina, "VK022001"), k.vk22);
        EXPECT_EQ(Euro(pagina, "VK023001"), k.vk23);
        EXPECT_EQ(pagina.Campo("VK024001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(k.massimo24));
        EXPECT_EQ(pagina.Campo("VK025001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(k.massimo25));

        pagina.PulsanteQuadro(FVButton::Applica);
        if (!k.rifiutato) {
            EXPECT_EQ(salvataggi, salvatiPrima + 1);
            EXPECT_EQ(ValoreImporto(collVK, "VK022001"), Currency::fromUnits(k.vk22));
            EXPECT_EQ(ValoreImporto(collVK, "VK023001"), Currency::fromUnits(k.vk23));
        } else {
            EXPECT_EQ(salvataggi, salvatiPrima);
            EXPECT_TRUE(collVK.isEmpty());
            const QString rifiutato = QString::fromLatin1(k.rifiutato);
            EXPECT_TRUE(Fuoco(pagina, rifiutato));
            EXPECT_TRUE(Fumetto(pagina.Campo(rifiutato)).startsWith(QStringLiteral("Valore massimo consentito: ")));
        }
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadriVHVJVK, VKUnVK24AccettatoDiventaFuoriConfineQuandoVK20Scende)
{
    frmQuadroVK pagina;
    Mostra(pagina);
    Digita(pagina, "VK001001", PartitaIva);
    Digita(pagina, "VK020001", "1000");
    Digita(pagina, "VK021001", "400");
    // Leaving VK24 above its bound is refused at once.
    Digita(pagina, "VK024001", "700");
    EXPECT_TRUE(Fuoco(pagina, "VK024001"));
    EXPECT_EQ(Fumetto(pagina.Campo("VK024001")), QStringLiteral("Valore massimo consentito: 600"));
    Digita(pagina, "VK024001", "500");
    EXPECT_FALSE(pagina.Controllo("VK024001")->hasFocus());

    Digita(pagina, "VK020001", "600");
    EXPECT_EQ(Euro(pagina, "VK023001"), 200);
    EXPECT_EQ(pagina.Campo("VK024001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(200));
    EXPECT_EQ(pagina.Campo("VK025001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(-300));
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_FALSE(pagina.Scaricata());
    EXPECT_TRUE(collVK.isEmpty());
    EXPECT_TRUE(Fuoco(pagina, "VK024001"));
    EXPECT_EQ(Fumetto(pagina.Campo("VK024001")), QStringLiteral("Valore massimo consentito: 200"));
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVHVJVK, VKMeseDiControlloDaZeroATrediciECodiceDiUnaCifra)
{
    struct Caso {
        const char *codice, *scritto;
        const char *memorizzato; // nullptr: refused at confirmation
    };
    const Caso casi[] = {
        {"VK001002", "0", "0"},     {"VK001002", "13", "13"}, {"VK001002", "14", nullptr},
        {"VK001002", "99", nullptr}, {"VK002001", "45", "4"},  {"VK002001", "7", "7"},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(std::string(k.codice) + " " + k.scritto);
        collVK.Clear();
        frmQuadroVK pagina;
        Mostra(pagina);
        pagina.Campo("VK001001")->Valore(PartitaIva);
        Scrivi(pagina, k.codice, k.scritto);
        pagina.PulsanteQuadro(FVButton::Applica);
        if (k.memorizzato) {
            EXPECT_EQ(TestoDato(collVK.Valore(k.codice)), QString::fromLatin1(k.memorizzato));
        } else {
            EXPECT_TRUE(collVK.isEmpty());
            EXPECT_TRUE(Fuoco(pagina, k.codice));
            EXPECT_EQ(Fumetto(pagina.Campo(k.codice)), QStringLiteral("Valore massimo consentito: 13"));
        }
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadriVHVJVK, VKAllaRiaperturaLeEccedenzeDaiCreditiEDaiDebiti)
{
    struct Caso {
        const char *nome;
        Attesi memorizzati, attesi; // before opening, after Applica
    };
    const Attesi controllante{{"VK001001", PartitaIva}, {"VK001002", "12"}, {"VK001003", "CAPOGRUPPO SPA"},
                              {"VK002001", "3"},        {"VK026001", "40"}, {"VK030001", "75"},
                              {"VK036001", "9"},        {"VK000001", "1"}};
    auto con = [&](Attesi altri) {
        Attesi m = controllante;
        m.insert(altri.begin(), altri.end());
        return m;
    };
    const Caso casi[] = {
        {"eccedenze memorizzate giuste",
         con({{"VK020001", "1000"}, {"VK021001", "400"}, {"VK023001", "600"}, {"VK024001", "100"},
              {"VK025001", "200"}}),
         con({{"VK020001", "1000"}, {"VK021001", "400"}, {"VK023001", "600"}, {"VK024001", "100"},
              {"VK025001", "200"}})},
        {"eccedenze memorizzate che non tornano",
         con({{"VK020001", "1000"}, {"VK021001", "400"}, {"VK022001", "999"}, {"VK023001", "5"}}),
         con({{"VK020001", "1000"}, {"VK021001", "400"}, {"VK023001", "600"}})},
        {"eccedenza a debito senza crediti e debiti", con({{"VK022001", "300"}}), con({{"VK022001", "300"}})},
        {"senza la partita IVA della controllante nulla resta",
         {{"VK001003", "CAPOGRUPPO SPA"}, {"VK020001", "1000"}, {"VK000001", "1"}},
         {}},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVK.Clear();
        for (const auto &[codice, valore] : k.memorizzati)
            AggiungiDato(collVK, codice, valore);
        frmQuadroVK pagina;
        Mostra(pagina);
        EXPECT_EQ(Memorizzati(collVK), k.memorizzati) << "opening changes nothing stored";
        senzaFuoco(pagina);
        EXPECT_EQ(pagina.Controllo("VK024001")->isEnabled(), k.memorizzati.count("VK001001") > 0);
        pagina.PulsanteQuadro(FVButton::Applica);
        EXPECT_EQ(Memorizzati(collVK), k.attesi);
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadriVHVJVK, VKNonScorreMai)
{
    frmQuadroVK pagina;
    Mostra(pagina);
    nonScorreMai(pagina);
    pagina.ChiudiQuadro();
}
