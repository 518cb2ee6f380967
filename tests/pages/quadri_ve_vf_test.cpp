// Pages VE and VF: the rate lines and totals, VE35 and VE50 after every load,
// the method boxes of VF with their exclusions and dependencies, and the
// deductible VAT worked out by the page: after loading, after a module
// switch, after any change of its inputs and right before storing, without
// emptying what the user typed and without making an untouched page ask.
#include "PaginaFixture.h"

#include "classlib/ui/FVButton.h"
#include "pages/ui/SchedeModuli.h"
#include "pages/ui/frmQuadroVE.h"
#include "pages/ui/frmQuadroVF.h"

#include <QCheckBox>

#include <map>

using namespace dicor;

namespace {

using Valori = std::vector<std::pair<const char *, int64_t>>;

// Fields set in this order, and the amounts the page shows then.
struct CasoTotali {
    // Shown by SCOPED_TRACE when a check of this case fails.
    const char *nome;
    Valori scritti;
    Valori attesi;
};

// Two ways of giving values: memorizza writes to the module's data before a page opens, Imposta
// sets the fields of an open page. Clic and scheda use the mouse, for the tests that need the
// user's path.
class QuadriVEVF : public fvtest::PaginaTest {
protected:
    static void memorizza(DatiQuadro &q, const Valori &valori)
    {
        // Whole euros, written without going through a page, so inconsistent values can be stored.
        // A ticked box is stored the same way, as the amount 1.
        for (const auto &[codice, valore] : valori)
            AggiungiDato(q, codice, QVariant::fromValue(fv::Currency::fromUnits(valore)));
    }
    static void ControllaEuro(FormQuadro &p, const Valori &attesi)
    {
        // EXPECT and not ASSERT, so one wrong amount does not hide the others.
        for (const auto &[codice, euro] : attesi)
            EXPECT_EQ(EuroDi(p, codice), euro) << codice;
    }
    // Sets fields from code, in order: an amount, or 1 / 0 for a box.
    static void Imposta(FormQuadro &p, const Valori &valori)
    {
        // The order of the list matters: a field set later can empty or disable one set earlier.
        for (const auto &[codice, valore] : valori) {
            FVControls *f = p.Campo(QString::fromLatin1(codice));
            // An ASSERT inside a helper ends only the helper; the failure is recorded, but the
            // calling test goes on.
            ASSERT_NE(f, nullptr) << codice;
            // A box takes a plain number, the other fields an amount in Currency.
            if (f->TipoControllo() == QLatin1String("CheckBox"))
                f->Valore(int(valore));
            else
                f->Valore(fv::Currency::fromUnits(valore));
        }
    }
    // Each case on a fresh page over an empty module.
    template <class Pagina, size_t N>
    void ProvaTotali(ArrayModuli &dati, const CasoTotali (&casi)[N])
    {
        for (const CasoTotali &k : casi) {
            SCOPED_TRACE(k.nome);
            // The pages work on shared module data, so each case clears it before it opens its own
            // page.
            dati.Azzera();
            Pagina pagina;
            Mostra(pagina);
            Imposta(pagina, k.scritti);
            ControllaEuro(pagina, k.attesi);
            pagina.ChiudiQuadro();
        }
    }
    // Ticks or unticks a box with the mouse.
    static void Clic(FormQuadro &p, const char *codice)
    {
        QWidget *w = p.Controllo(QString::fromLatin1(codice));
        ASSERT_NE(w, nullptr) << codice;
        // A click on a disabled box does nothing, and a check that something stays unchanged would
        // then pass for the wrong reason.
        ASSERT_TRUE(w->isEnabled()) << codice;
        QTest::mouseClick(w, Qt::LeftButton);
    }
    static bool Abilitato(FormQuadro &p, const char *codice)
    {
        return p.Controllo(QString::fromLatin1(codice))->isEnabled();
    }
    static void scheda(FormQuadro &p, int i)
    {
        SchedeModuli *t = p.tabModulo();
        QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(i).center());
        // Confirms that the switch took place: the checks that follow read the fields of module i
        // + 1, and the module left has been stored by now.
        EXPECT_EQ(p.ModuloCorrente(), i + 1);
    }
    static QString Memorizzato(const DatiQuadro &q, const char *codice)
    {
        // Reads the data and not the widgets, so it shows what was really stored. A code that is
        // not there gives an empty text.
        return TestoDato(q.Valore(QString::fromLatin1(codice)));
    }
};

QStringList codici(const char *prefisso, int rigoDa, int rigoA, int colonna)
{
    // codici("VE", 20, 22, 2) gives VE020002, VE021002 and VE022002; both end rows are included.
    QStringList l;
    for (int r = rigoDa; r <= rigoA; ++r)
        l << QStringLiteral("%1%2%3")
                 .arg(QLatin1String(prefisso))
                 .arg(r, 3, 10, QLatin1Char('0'))
                 .arg(colonna, 3, 10, QLatin1Char('0'));
    return l;
}

} // namespace

// ------------------------------------------------------------------ page VE

TEST_F(QuadriVEVF, VERighiAliquotaETotali)
{
    // Tax is rounded to whole euros, halves to the even number: 24.50 gives 24 and 25.50 gives 26.
    // The ten taxes of 1000 each add up to 924. For the turnover, 1 + 10 + 20 + 30 + 40 + 50 + 60
    // + 70 + 80 + 90 = 451, less 5 of VE39 and 6 of VE40, is 440; the total may go below zero, as
    // 100 - 300 - 50 = -250 shows.
    const CasoTotali casi[] = {
        {"1.225 al 2 %: 24,50 al pari",
         {{"VE001001", 1225}},
         {{"VE001002", 24}, {"VE023001", 1225}, {"VE023002", 24}, {"VE025002", 24}, {"VE050001", 1225}}},
        {"1.275 al 2 %: 25,50 al pari", {{"VE001001", 1275}}, {{"VE001002", 26}, {"VE025002", 26}}},
        {"7,3 % di un miliardo, esatto", {{"VE004001", 1000000000}}, {{"VE004002", 73000000}}},
        {"ogni aliquota",
         {{"VE002001", 1000}, {"VE003001", 1000}, {"VE005001", 1000}, {"VE006001", 1000}, {"VE007001", 1000},
          {"VE008001", 1000}, {"VE009001", 1000}, {"VE020001", 1000}, {"VE021001", 1000}, {"VE022001", 1000}},
         {{"VE002002", 40}, {"VE003002", 70}, {"VE005002", 75}, {"VE006002", 83}, {"VE007002", 85},
          {"VE008002", 88}, {"VE009002", 123}, {"VE020002", 40}, {"VE021002", 100}, {"VE022002", 220},
          {"VE023001", 10000}, {"VE023002", 924}, {"VE050001", 10000}}},
        {"VE24 negativo abbassa VE25", {{"VE022001", 100}, {"VE024002", -5}}, {{"VE023002", 22}, {"VE025002", 17}}},
        {"VE50 negativo",
         {{"VE031001", 100}, {"VE039001", 300}, {"VE040001", 50}},
         {{"VE050001", -250}, {"VE023001", 0}}},
        {"ogni rigo del volume d'affari",
         {{"VE001001", 1}, {"VE030001", 10}, {"VE031001", 20}, {"VE032001", 30}, {"VE033001", 40},
          {"VE034001", 50}, {"VE035009", 60}, {"VE036001", 70}, {"VE037001", 80}, {"VE038001", 90},
          {"VE039001", 5}, {"VE040001", 6}},
         {{"VE035001", 60}, {"VE050001", 440}}},
        {"i dettagli non entrano nei totali",
         {{"VE030002", 10}, {"VE030003", 20}, {"VE030004", 30}, {"VE030005", 40}, {"VE037002", 50}},
         {{"VE030001", 0}, {"VE037001", 0}, {"VE050001", 0}}},
        {"VE35 somma le sue voci", {{"VE035002", 600}, {"VE035008", 400}}, {{"VE035001", 1000}, {"VE050001", 1000}}},
    };
    ProvaTotali<frmQuadroVE>(collVE, casi);
}

TEST_F(QuadriVEVF, VEDiciassetteCampiCalcolatiNonSiDigitano)
{
    frmQuadroVE pagina;
    Mostra(pagina);
    ASSERT_EQ(pagina.aControlli().size(), 53);
    // Nine rate rows, three more and five single fields make the seventeen of the test's name.
    const QStringList calcolati = codici("VE", 1, 9, 2) + codici("VE", 20, 22, 2)
                                  + QStringList{"VE023001", "VE023002", "VE025002", "VE035001", "VE050001"};
    for (FVControls *f : pagina.aControlli()) {
        const QString codice = f->FVOggetto()->objectName();
        // Compared for all 53 fields, so it fails both for a computed field open to typing and for
        // an input field disabled by mistake.
        EXPECT_EQ(f->FVOggetto()->isEnabled(), !calcolati.contains(codice)) << codice.toStdString();
    }
    // What the user types reaches the totals once the field is left.
    Digita(pagina, "VE001001", "1.225");
    ControllaEuro(pagina, {{"VE001002", 24}, {"VE025002", 24}, {"VE050001", 1225}});
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVEVF, VEAlCaricamentoEAlCambioModuloVE35EVE50SeguonoLeRighe)
{
    fvtest::ScriptedInteraction domande; // an untouched page asks nothing
    Moduli(3);
    // Stored totals that disagree with their lines.
    memorizza(collVE(1), {{"VE001001", 1225}, {"VE001002", 99}, {"VE035002", 600}, {"VE035003", 400},
                          {"VE035001", 999}, {"VE050001", 5}});
    // Module 2 is already consistent. Module 3, set next, has totals and no lines at all, which VE
    // treats differently from an imported total on VC or VD: it falls to zero.
    memorizza(collVE(2), {{"VE035004", 300}, {"VE035001", 300}, {"VE050001", 300}});
    memorizza(collVE(3), {{"VE035001", 700}, {"VE050001", 700}});
    // The stored 99, 999 and 5 give way to 24, to 600 + 400 = 1000 and to 1225 + 1000 = 2225.
    const Valori modulo1{{"VE001002", 24}, {"VE035001", 1000}, {"VE050001", 2225}, {"VE025002", 24}};
    {
        frmQuadroVE pagina;
        Mostra(pagina);
        ControllaEuro(pagina, modulo1);
        scheda(pagina, 1);
        // VE001002 is 0 here, so nothing of module 1 has stayed in the fields after the switch.
        ControllaEuro(pagina, {{"VE035001", 300}, {"VE050001", 300}, {"VE001002", 0}});
        scheda(pagina, 2);
        ControllaEuro(pagina, {{"VE035001", 0}, {"VE050001", 0}});
        scheda(pagina, 0);
        // Module 1 was stored and loaded again in between; working out its totals a second time
        // must not change them.
        ControllaEuro(pagina, modulo1);
        // Cancelling closes the page at once, because correcting stored totals does not count as
        // an edit by the user.
        pagina.PulsanteQuadro(FVButton::Annulla);
        EXPECT_TRUE(pagina.Scaricata());
    }
    EXPECT_TRUE(domande.asked().isEmpty());
    // The switches stored what the modules showed.
    EXPECT_EQ(Memorizzato(collVE(1), "VE035001"), "1000");
    EXPECT_EQ(Memorizzato(collVE(1), "VE050001"), "2225");
    // The total that came down to zero has lost its key, not been stored as 0.
    EXPECT_TRUE(Memorizzato(collVE(3), "VE035001").isEmpty());

    frmQuadroVE pagina;
    Mostra(pagina);
    ControllaEuro(pagina, modulo1);
    // Even without an edit OK saves, and the corrected tax stays in the data.
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_EQ(salvataggi, 1);
    EXPECT_EQ(Memorizzato(collVE(1), "VE001002"), "24");
}

// ------------------------------------------------------------------ page VF

TEST_F(QuadriVEVF, VFRighiAliquotaETotali)
{
    // The eight taxes on 100 euros each add up to 76. VF21 leaves out the second columns of VF15
    // and VF19 and subtracts VF20: 1000 + 1 + 2 + 3 + 4 + 5 + 6 - 200 = 821. In the farming case
    // VF49 is 123 + 73 + 2 - 3 = 195 and VF52 adds 7 and 5 for 207; VF038002 has to be filled
    // before VF050002 but is not added itself.
    const CasoTotali casi[] = {
        {"2 %",
         {{"VF001001", 1000}},
         {{"VF001002", 20}, {"VF021001", 1000}, {"VF021002", 20}, {"VF023002", 20}}},
        {"7,3 % e 12,3 %", {{"VF004001", 1000}, {"VF010001", 1000}}, {{"VF004002", 73}, {"VF010002", 123}}},
        {"ogni aliquota di acquisto",
         {{"VF002001", 100}, {"VF003001", 100}, {"VF005001", 100}, {"VF006001", 100}, {"VF007001", 100},
          {"VF008001", 100}, {"VF009001", 100}, {"VF011001", 100}},
         {{"VF002002", 4}, {"VF003002", 7}, {"VF005002", 8}, {"VF006002", 8}, {"VF007002", 8}, {"VF008002", 9},
          {"VF009002", 10}, {"VF011002", 22}, {"VF021001", 800}, {"VF021002", 76}}},
        {"i di cui di VF15 e VF19 fuori dal totale",
         {{"VF015001", 500}, {"VF015002", 100}, {"VF019001", 50}, {"VF019002", 20}},
         {{"VF021001", 550}}},
        {"VF20 sottratto",
         {{"VF001001", 1000}, {"VF012001", 1}, {"VF013001", 2}, {"VF014001", 3}, {"VF016001", 4},
          {"VF017001", 5}, {"VF018001", 6}, {"VF020001", 200}},
         {{"VF021001", 821}}},
        {"VF22 con segno", {{"VF011001", 1000}, {"VF022002", -1}}, {{"VF021002", 220}, {"VF023002", 219}}},
        {"sezione agricola",
         {{"VF030008", 1}, {"VF047001", 1000}, {"VF042001", 1000}, {"VF039001", 100}, {"VF048002", -3},
          {"VF038002", 10}, {"VF050002", 7}, {"VF051002", 5}},
         {{"VF047002", 123}, {"VF042002", 73}, {"VF039002", 2}, {"VF049001", 2100}, {"VF049002", 195},
          {"VF052002", 207}}},
    };
    ProvaTotali<frmQuadroVF>(collVF, casi);
}

TEST_F(QuadriVEVF, VFCampiDellaPaginaEQuelliCalcolati)
{
    frmQuadroVF pagina;
    Mostra(pagina);
    // The count, the first and the last field pin the list of controls; a field added to the page
    // has to be reflected here.
    ASSERT_EQ(pagina.aControlli().size(), 104);
    EXPECT_EQ(pagina.aControlli().first()->FVOggetto()->objectName(), "VF001001");
    EXPECT_EQ(pagina.aControlli().last()->FVOggetto()->objectName(), "VF057002");
    // Eleven purchase rows, nine farming rows and nine single fields, all closed to typing from
    // the moment the page opens.
    const QStringList calcolati = codici("VF", 1, 11, 2) + codici("VF", 39, 47, 2)
                                  + QStringList{"VF021001", "VF021002", "VF023002", "VF049001", "VF049002",
                                                "VF052002", "VF034009", "VF037001", "VF057002"};
    for (const QString &c : calcolati)
        EXPECT_FALSE(pagina.Controllo(c)->isEnabled()) << c.toStdString();
    // Ticking the exempt-operations method opens its section, never the
    // percentage that the page computes.
    EXPECT_FALSE(Abilitato(pagina, "VF031001"));
    // Without this method the exempt section is disabled as a whole; the click has to open the
    // input fields and leave the two computed ones closed.
    Clic(pagina, "VF030003");
    for (const char *c : {"VF031001", "VF031002", "VF032001", "VF033001", "VF034001", "VF034008", "VF035001",
                          "VF036001"})
        EXPECT_TRUE(Abilitato(pagina, c)) << c;
    EXPECT_FALSE(Abilitato(pagina, "VF034009"));
    EXPECT_FALSE(Abilitato(pagina, "VF037001"));
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVEVF, VFEsclusioniEDipendenze)
{
    // After one action by the user, a case lists the fields that must be empty, those that must
    // still be filled and those that must be disabled. A field may be in more than one list, as
    // emptying it and closing it are separate effects.
    struct Caso {
        const char *nome;
        Valori prima;         // set from code, in this order
        const char *azione;   // a box clicked, or an amount typed
        const char *digitato; // nullptr: a click
        std::vector<const char *> svuotati;
        std::vector<const char *> pieni;
        std::vector<const char *> disabilitati;
    };
    // Three kinds of rule are mixed here. Methods exclude each other; the data of one way of
    // working out the result clears that of the others; and a dependent field is emptied and
    // disabled with its parent. Cases that keep values matter as much: VF030008 leaves VF55 alone,
    // VF031001 leaves its own tax, and typing VF034001 leaves the method ticked.
    const Caso casi[] = {
        {"un metodo toglie l'altro e VF55",
         {{"VF030001", 1}, {"VF055001", 10}, {"VF055002", 2}},
         "VF030002",
         nullptr,
         {"VF030001", "VF055001", "VF055002"},
         {"VF030002"},
         {}},
        {"le imprese agricole tengono VF55",
         {{"VF030005", 1}, {"VF055001", 10}, {"VF055002", 2}},
         "VF030008",
         nullptr,
         {"VF030005"},
         {"VF030008", "VF055001", "VF055002"},
         {}},
        {"togliere le operazioni esenti chiude la sezione 3-A",
         {{"VF030003", 1}, {"VF034001", 100}, {"VF035001", 5}, {"VF036001", 6}},
         "VF030003",
         nullptr,
         {"VF034001", "VF035001", "VF036001", "VF034009"},
         {},
         {"VF031001", "VF031002", "VF032001", "VF033001", "VF034001", "VF034008", "VF035001", "VF036001",
          "VF034009"}},
        {"un dato della percentuale toglie VF31, VF32, VF33 e VF55",
         {{"VF030003", 1}, {"VF031001", 10}, {"VF031002", 2}, {"VF055001", 10}, {"VF055002", 2}},
         "VF034001",
         "100",
         {"VF031001", "VF031002", "VF055001", "VF055002"},
         {"VF034001", "VF030003"},
         {}},
        {"VF32 toglie VF31 e VF55",
         {{"VF030003", 1}, {"VF031001", 10}, {"VF031002", 2}, {"VF055002", 2}},
         "VF032001",
         nullptr,
         {"VF031001", "VF031002", "VF055002"},
         {"VF032001"},
         {}},
        {"VF32 toglie i dati della percentuale",
         {{"VF030003", 1}, {"VF034002", 100}, {"VF034008", 9}, {"VF035001", 3}, {"VF036001", 4}},
         "VF032001",
         nullptr,
         {"VF034002", "VF034008", "VF035001", "VF036001"},
         {"VF032001"},
         {}},
        {"VF33 e VF32 si escludono",
         {{"VF030003", 1}, {"VF032001", 1}},
         "VF033001",
         nullptr,
         {"VF032001"},
         {"VF033001"},
         {}},
        {"VF31 non toglie la sua imposta",
         {{"VF030003", 1}, {"VF031002", 7}},
         "VF031001",
         "100",
         {},
         {"VF031001", "VF031002"},
         {}},
        {"svuotare VF15 svuota il di cui",
         {{"VF015001", 500}, {"VF015002", 100}},
         "VF015001",
         "0",
         {"VF015002"},
         {},
         {"VF015002"}},
        {"svuotare VF38 imposta svuota VF50",
         {{"VF030008", 1}, {"VF038002", 10}, {"VF050002", 7}},
         "VF038002",
         "0",
         {"VF050002"},
         {"VF030008"},
         {"VF050002"}},
        {"togliere le imprese agricole chiude la sezione 3-B",
         {{"VF030008", 1}, {"VF047001", 100}, {"VF051002", 7}},
         "VF030008",
         nullptr,
         {"VF047001", "VF047002", "VF049002", "VF051002", "VF052002"},
         {},
         {"VF038001", "VF047001", "VF048002", "VF051002"}},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVF.Azzera();
        frmQuadroVF pagina;
        Mostra(pagina);
        // Set in dependency order, the method first, so that the values belong to an open section
        // when the action comes.
        Imposta(pagina, k.prima);
        // A typed 0 counts as emptying the field, which is how the cases for VF15 and VF38 remove
        // a parent.
        if (k.digitato)
            Digita(pagina, k.azione, k.digitato);
        else
            Clic(pagina, k.azione);
        // Checked apart from the enabled state, because a disabled field that kept its value would
        // still be stored.
        for (const char *c : k.svuotati)
            EXPECT_FALSE(pagina.Campo(QString::fromLatin1(c))->CampoPieno()) << c;
        for (const char *c : k.pieni)
            EXPECT_TRUE(pagina.Campo(QString::fromLatin1(c))->CampoPieno()) << c;
        for (const char *c : k.disabilitati)
            EXPECT_FALSE(Abilitato(pagina, c)) << c;
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadriVEVF, VFIlRisultatoDopoIlCaricamentoEDopoIlCambioModulo)
{
    Moduli(3);
    // Each module reads page VE of its own: module 3 has none.
    memorizza(collVE(1), {{"VE040001", 1000000}, {"VE033001", 200000}, {"VE024002", 999}, {"VE025002", 999}});
    // Half of 1001 is 500.50, which rounds to the even 500 expected for module 2.
    memorizza(collVE(2), {{"VE024002", 1001}, {"VE025002", 1001}});
    // The results stored here (12, 1 and 2) are wrong on purpose, so that a page which merely
    // showed them would fail.
    memorizza(collVF(1), {{"VF030003", 1}, {"VF001001", 10000}, {"VF021001", 10000}, {"VF023002", 200},
                          {"VF034009", 12}, {"VF037001", 1}, {"VF057002", 2}});
    memorizza(collVF(2), {{"VF030004", 1}, {"VF001001", 50}, {"VF057002", 7}});
    memorizza(collVF(3), {{"VF030005", 1}, {"VF056002", 9}});
    frmQuadroVF pagina;
    Mostra(pagina);
    // 800,000 out of 1,000,000 gives 80 %, and 80 % of the 200 in VF23 is 160.
    ControllaEuro(pagina, {{"VF023002", 200}, {"VF034009", 80}, {"VF037001", 160}, {"VF057002", 160}});
    scheda(pagina, 1);
    // The percentage and its result are back to zero: module 2 uses another method and must not
    // inherit the 80 of module 1.
    ControllaEuro(pagina, {{"VF034009", 0}, {"VF037001", 0}, {"VF057002", 500}});
    scheda(pagina, 2);
    // Module 3 has neither purchases nor a page VE, so only the 9 of VF056002 is left in the
    // result.
    ControllaEuro(pagina, {{"VF057002", 9}});
    scheda(pagina, 0);
    ControllaEuro(pagina, {{"VF034009", 80}, {"VF037001", 160}, {"VF057002", 160}});
    pagina.PulsanteQuadro(FVButton::OK);
    ASSERT_TRUE(pagina.Scaricata());
    EXPECT_EQ(Memorizzato(collVF(1), "VF034009"), "80");
    EXPECT_EQ(Memorizzato(collVF(1), "VF057002"), "160");
    // Modules 2 and 3 were stored by the tab switches, not by OK, so this shows that the results
    // are worked out before a switch stores them.
    EXPECT_EQ(Memorizzato(collVF(2), "VF057002"), "500");
    EXPECT_EQ(Memorizzato(collVF(3), "VF057002"), "9");
}

TEST_F(QuadriVEVF, VFOgniCambioDiUnDatoRifaIlCalcolo)
{
    // With VF030004 ticked the result is half of this tax, 500.50, rounded to 500; without a
    // method it is the VF23 of the purchases.
    AggiungiDato(collVE(1), "VE025002", QStringLiteral("1001"));
    frmQuadroVF pagina;
    Mostra(pagina);
    // A purchase changes VF23 and, with it, VF57.
    Digita(pagina, "VF001001", "1000");
    // 2 % of 1000. The chain has two steps, VF23 from the purchase and VF57 from VF23.
    EXPECT_EQ(EuroDi(pagina, "VF057002"), 20);
    // A method ticked, then unticked again.
    Clic(pagina, "VF030004");
    EXPECT_EQ(EuroDi(pagina, "VF057002"), 500);
    Clic(pagina, "VF030004");
    // Unticking must bring back the earlier result, not leave the 500 of the method or a zero.
    EXPECT_EQ(EuroDi(pagina, "VF057002"), 20);
    // The occasional taxable operations, and back.
    Clic(pagina, "VF053002");
    // VF053002 brings the result to zero while it is ticked, without touching the purchases: the
    // 20 is there again after the next click.
    EXPECT_EQ(EuroDi(pagina, "VF057002"), 0);
    Clic(pagina, "VF053002");
    Digita(pagina, "VF056002", "-5");
    // VF56 carries a sign and is added at the end: 20 - 5 = 15.
    EXPECT_EQ(EuroDi(pagina, "VF057002"), 15);
    // A method box cleared by another one.
    Clic(pagina, "VF030004");
    Clic(pagina, "VF030001");
    EXPECT_FALSE(Spuntata(pagina, "VF030004"));
    // VF030004 was unticked by the page and not by the user. The calculation has to follow that
    // change as well, or it would still use the method that is no longer ticked.
    EXPECT_EQ(EuroDi(pagina, "VF057002"), 15);
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVEVF, VFUnAcquistoCambiatoEConfermatoSubitoMemorizzaVF57Nuovo)
{
    memorizza(collVF(1), {{"VF001001", 1000}, {"VF057002", 20}});
    frmQuadroVF pagina;
    Mostra(pagina);
    // Makes sure that the page starts from the old result, so the 40 below can only come from the
    // new purchase.
    ASSERT_EQ(EuroDi(pagina, "VF057002"), 20);
    // Typed, and OK pressed while the field still has the focus.
    Scrivi(pagina, "VF001001", "2000");
    pagina.PulsanteQuadro(FVButton::OK);
    ASSERT_TRUE(pagina.Scaricata());
    EXPECT_EQ(salvataggi, 1);
    // 2 % of 2000 is 40, and with no method ticked VF57 is the same amount.
    EXPECT_EQ(Memorizzato(collVF(1), "VF023002"), "40");
    EXPECT_EQ(Memorizzato(collVF(1), "VF057002"), "40");
}

// Typing one of the percentage's inputs clears VF31, and the page itself writes the percentage
// VF034009. That write must not set off the same exclusion, neither while the user works nor when
// the page is opened again.
TEST_F(QuadriVEVF, VFLaPercentualeCalcolataNonSvuotaVF31)
{
    memorizza(collVE(1), {{"VE040001", 1000000}, {"VE033001", 200000}});
    {
        frmQuadroVF pagina;
        Mostra(pagina);
        Digita(pagina, "VF001001", "10000");
        Clic(pagina, "VF030003");
        // Entered last, after the method has opened its section; the percentage is worked out
        // again on leaving, which is when VF31 could be lost.
        Digita(pagina, "VF031001", "5000");
        ControllaEuro(pagina, {{"VF031001", 5000}, {"VF034009", 80}, {"VF037001", 160}, {"VF057002", 160}});
        pagina.PulsanteQuadro(FVButton::OK);
        ASSERT_TRUE(pagina.Scaricata());
    }
    EXPECT_EQ(Memorizzato(collVF(1), "VF031001"), "5000");
    EXPECT_EQ(Memorizzato(collVF(1), "VF034009"), "80");

    // Opened again: what was typed is there, with the same results.
    fvtest::ScriptedInteraction domande;
    // A copy of the whole module, compared at the end to show that opening and cancelling left
    // every key as it was.
    const auto memorizzati = Memorizzati(collVF(1));
    frmQuadroVF pagina;
    Mostra(pagina);
    // The results are worked out again during loading, a second moment at which writing the
    // percentage could empty VF31.
    ControllaEuro(pagina, {{"VF031001", 5000}, {"VF034009", 80}, {"VF037001", 160}, {"VF057002", 160}});
    EXPECT_TRUE(Spuntata(pagina, "VF030003"));
    // Nothing was typed: closing asks nothing and stores nothing new.
    pagina.PulsanteQuadro(FVButton::Annulla);
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_TRUE(domande.asked().isEmpty());
    EXPECT_EQ(Memorizzati(collVF(1)), memorizzati);
}

TEST_F(QuadriVEVF, VFRisultatiCalcolatiNonRendonoModificataUnaPaginaIntatta)
{
    fvtest::ScriptedInteraction domande;
    // Stored results that the page works out differently.
    memorizza(collVE(1), {{"VE040001", 1000000}, {"VE033001", 500000}});
    memorizza(collVF(1), {{"VF030003", 1}, {"VF001001", 1001}, {"VF037001", 3}, {"VF057002", 4}});
    frmQuadroVF pagina;
    Mostra(pagina);
    // Shows that the page really replaced the stored values; without a difference the check on the
    // missing question would prove nothing.
    ControllaEuro(pagina, {{"VF034009", 50}, {"VF037001", 10}, {"VF057002", 10}});
    // Closing without edits does not ask.
    pagina.PulsanteQuadro(FVButton::Annulla);
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_TRUE(domande.asked().isEmpty());
}
