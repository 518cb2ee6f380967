// Pages VO, VT and VX: the 113 option boxes of VO, each free and stored as
// 1; the split of line VT1 kept from the regions (and never a question on a
// page just opened); VX5 = VX2 - VX4, the code fields of VX4 and the boxes
// that only show what the save of the return wrote.
#include "PaginaFixture.h"

#include "classlib/ui/FVButton.h"
#include "pages/CodiciQuadroVO.h"
#include "pages/RipartizioneVT.h"
#include "pages/ui/frmQuadroVO.h"
#include "pages/ui/frmQuadroVT.h"
#include "pages/ui/frmQuadroVX.h"

#include <QCheckBox>
#include <QLineEdit>

#include <map>

using namespace dicor;
using fv::Currency;

namespace {

class QuadriVOVTVX : public fvtest::PaginaTest {
protected:
    static void Clic(FormQuadro &p, const QString &codice)
    {
        QWidget *w = p.Controllo(codice);
        ASSERT_NE(w, nullptr) << codice.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    static QStringList Codici(const FormQuadro &p)
    {
        QStringList c;
        for (FVControls *f : p.aControlli())
            c << f->FVOggetto()->objectName();
        return c;
    }
    // A return of one module, so that every save recomputes the pages.
    static void UnModulo() { Moduli(1); }
};

} // namespace

// ------------------------------------------------------------------ page VO

TEST(CodiciVO, LeRigheStampateEIlNumeroDelleLoroCaselle)
{
    // Line -> boxes, as printed on the page.
    const std::map<int, int> righe{{1, 1},  {2, 2},  {3, 6},  {4, 2},  {5, 2},  {6, 2},  {7, 2},
                                   {8, 2},  {9, 5},  {10, 28}, {11, 27}, {12, 2}, {13, 4}, {14, 2},
                                   {15, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}, {24, 2}, {25, 2},
                                   {30, 2}, {31, 2}, {32, 2}, {33, 1}, {34, 1}, {40, 2}, {50, 2}};
    QStringList attesi;
    for (const auto &[rigo, caselle] : righe)
        for (int c = 1; c <= caselle; ++c)
            attesi << QString::asprintf("VO%03d%03d", rigo, c);
    EXPECT_EQ(CodiciQuadroVO(), attesi);
    EXPECT_EQ(CodiciQuadroVO().size(), 113);
    EXPECT_EQ(CodiciQuadroVO().front(), QStringLiteral("VO001001"));
    EXPECT_EQ(CodiciQuadroVO().back(), QStringLiteral("VO050002"));
    for (const char *assente : {"VO016001", "VO019001", "VO026001", "VO035001", "VO041001", "VO049001", "VO010029",
                                "VO011028", "VO001002"})
        EXPECT_FALSE(CodiciQuadroVO().contains(QString::fromLatin1(assente))) << assente;
}

TEST_F(QuadriVOVTVX, VOLegaEsattamenteLeCaselleDellaPaginaStampata)
{
    frmQuadroVO pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.windowTitle(), QStringLiteral("Quadro VO - OPZIONI"));
    EXPECT_EQ(pagina.tabModulo(), nullptr);
    EXPECT_EQ(pagina.txtHidden(), nullptr);
    // The codes in order, each a check box unticked on an empty page.
    EXPECT_EQ(Codici(pagina), CodiciQuadroVO());
    for (FVControls *f : pagina.aControlli()) {
        EXPECT_NE(qobject_cast<QCheckBox *>(f->FVOggetto()), nullptr) << f->FVOggetto()->objectName().toStdString();
        EXPECT_FALSE(f->CampoPieno());
    }
    // Every box the page prints is bound, and nothing else.
    QStringList stampate;
    for (const CampoPagina &c : pagina.Layout()->campi)
        stampate << c.codice;
    stampate.sort();
    QStringList legate = CodiciQuadroVO();
    legate.sort();
    EXPECT_EQ(stampate, legate);
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVOVTVX, VOOgniCasellaSiSpuntaDaSolaESiMemorizzaCome1)
{
    struct Caso {
        const char *nome;
        QStringList memorizzate; // before opening
        QStringList cliccate;    // by the user, in this order
        QStringList attese;      // stored after OK
    };
    const Caso casi[] = {
        {"pagina vuota", {}, {}, {}},
        {"le due caselle di un rigo restano entrambe", {}, {"VO002001", "VO002002"}, {"VO002001", "VO002002"}},
        {"la prima e l'ultima", {}, {"VO001001", "VO050002"}, {"VO001001", "VO050002"}},
        {"una tolta, una messa", {"VO010028", "VO033001"}, {"VO010028", "VO011027"}, {"VO011027", "VO033001"}},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVO.Clear();
        for (const QString &c : k.memorizzate)
            AggiungiDato(collVO, c, 1);
        frmQuadroVO pagina;
        Mostra(pagina);
        for (const QString &c : CodiciQuadroVO())
            EXPECT_EQ(Spuntata(pagina, c), k.memorizzate.contains(c)) << c.toStdString();
        for (const QString &c : k.cliccate)
            Clic(pagina, c);
        pagina.PulsanteQuadro(FVButton::OK);
        EXPECT_TRUE(pagina.Scaricata());
        std::map<QString, QString> attesi;
        for (const QString &c : k.attese)
            attesi[c] = QStringLiteral("1");
        EXPECT_EQ(Memorizzati(collVO), attesi);
    }
}

TEST_F(QuadriVOVTVX, VOContaTraIQuadriCompilatiSoloConUnaCasellaSpuntata)
{
    UnModulo();
    for (const bool spunta : {false, true}) {
        SCOPED_TRACE(spunta);
        collVO.Clear();
        frmQuadroVO pagina;
        Mostra(pagina);
        if (spunta)
            Clic(pagina, QStringLiteral("VO040002"));
        pagina.PulsanteQuadro(FVButton::OK);
        EXPECT_EQ(TestoDato(collV1(1).Valore(QStringLiteral("V1000001"))).endsWith(QLatin1String("VO")), spunta);
    }
}

TEST_F(QuadriVOVTVX, VOEscPerdeLeSpunteLaChiusuraChiede)
{
    struct Caso {
        const char *nome;
        bool esc;
        fv::MsgAnswer risposta; // to the question of the close box
        bool memorizzata;
    };
    const Caso casi[] = {
        {"Esc", true, fv::vbOK, false},
        {"chiusura, No", false, fv::vbNo, false},
        {"chiusura, Sì", false, fv::vbYes, true},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVO.Clear();
        fvtest::ScriptedInteraction domande;
        if (!k.esc)
            domande.answer(k.risposta, QStringLiteral("Salvare le modifiche prima di chiudere?"));
        frmQuadroVO pagina;
        Mostra(pagina);
        Clic(pagina, QStringLiteral("VO013003"));
        if (k.esc)
            QTest::keyClick(pagina.Controllo(QStringLiteral("VO013003")), Qt::Key_Escape);
        else
            pagina.close();
        EXPECT_TRUE(pagina.Scaricata());
        EXPECT_EQ(collVO.Contiene(QStringLiteral("VO013003")), k.memorizzata);
        EXPECT_EQ(domande.asked().size(), k.esc ? 0 : 1);
    }
}

// ------------------------------------------------------------------ page VT

namespace {

// Amounts of line VT1 and of the regions (what the page stored), and the
// split of line VT1 they give.
struct CasoVT {
    const char *nome;
    std::map<QString, int64_t> importi;
    int64_t vt3, vt4, vt5, vt6;
};

const CasoVT kCasiVT[] = {
    {"vuota", {}, 0, 0, 0, 0},
    {"totali senza regioni", {{"VT001001", 1000}, {"VT001002", 220}}, 0, 0, 1000, 220},
    {"VT1.3 e VT1.4 in disaccordo con la prima e l'ultima regione",
     {{"VT001001", 1000}, {"VT001002", 220}, {"VT001003", 999}, {"VT001004", 1}, {"VT001005", 1}, {"VT002001", 300},
      {"VT002002", 66}, {"VT022001", 200}, {"VT022002", 44}},
     500, 110, 500, 110},
    {"regioni oltre il totale: VT1.5 negativo", {{"VT001001", 100}, {"VT001002", 22}, {"VT014001", 160}, {"VT014002", 35}},
     160, 35, -60, -13},
    {"regione negativa", {{"VT001001", 100}, {"VT009001", 40}, {"VT010001", -10}}, 30, 0, 70, 0},
    {"nessun salvataggio con il quadro VE: VT1.5 è la somma col segno meno", {{"VT005001", 70}, {"VT019002", 15}}, 70,
     15, -70, -15},
};

} // namespace

TEST(RipartizioneVT, IConsumatoriSonoLeRegioniISoggettiIvaIlResto)
{
    for (const CasoVT &k : kCasiVT) {
        SCOPED_TRACE(k.nome);
        const RipartizioneVT r = RipartisciVT([&](const QString &c) {
            const auto it = k.importi.find(c);
            return Currency::fromUnits(it == k.importi.end() ? 0 : it->second);
        });
        EXPECT_EQ(r.consumatori, Currency::fromUnits(k.vt3));
        EXPECT_EQ(r.impostaConsumatori, Currency::fromUnits(k.vt4));
        EXPECT_EQ(r.soggettiIva, Currency::fromUnits(k.vt5));
        EXPECT_EQ(r.impostaSoggettiIva, Currency::fromUnits(k.vt6));
    }
    EXPECT_EQ(CampiRegioniVT(1).size(), 21);
    EXPECT_EQ(CampiRegioniVT(2).front(), QStringLiteral("VT002002"));
    EXPECT_EQ(CampiRegioniVT(2).back(), QStringLiteral("VT022002"));
}

TEST_F(QuadriVOVTVX, VTAllAperturaLeSommeDelleRegioniSenzaChiedereNullaAllaChiusura)
{
    for (const CasoVT &k : kCasiVT) {
        SCOPED_TRACE(k.nome);
        collVT.Clear();
        for (const auto &[c, euro] : k.importi)
            AggiungiDato(collVT, c, QVariant::fromValue(Currency::fromUnits(euro)));
        fvtest::ScriptedInteraction domande; // nothing may be asked
        frmQuadroVT pagina;
        Mostra(pagina);
        EXPECT_EQ(EuroDi(pagina, "VT001003"), k.vt3);
        EXPECT_EQ(EuroDi(pagina, "VT001004"), k.vt4);
        EXPECT_EQ(EuroDi(pagina, "VT001005"), k.vt5);
        EXPECT_EQ(EuroDi(pagina, "VT001006"), k.vt6);
        for (FVControls *f : pagina.aControlli())
            EXPECT_FALSE(f->CampoModificato()) << f->FVOggetto()->objectName().toStdString();
        pagina.close(); // the close box: an untouched page closes at once
        EXPECT_TRUE(pagina.Scaricata());
        EXPECT_TRUE(domande.asked().isEmpty());
    }
}

TEST_F(QuadriVOVTVX, VTLeRegioniDigitateMuovonoVT1_3EVT1_5MaNonIlTotale)
{
    AggiungiDato(collVT, "VT001001", 1000);
    AggiungiDato(collVT, "VT001002", 220);
    frmQuadroVT pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.aControlli().size(), 48);
    // Line VT1 only shows; VT1.1 and VT1.2 bold like the totals.
    for (int c = 1; c <= 6; ++c) {
        QWidget *w = pagina.Controllo(QStringLiteral("VT00100%1").arg(c));
        EXPECT_FALSE(w->isEnabled()) << c;
        EXPECT_TRUE(w->font().bold()) << c;
    }
    EXPECT_TRUE(pagina.Controllo(QStringLiteral("VT002001"))->isEnabled());

    Digita(pagina, QStringLiteral("VT009001"), QStringLiteral("400"));
    Digita(pagina, QStringLiteral("VT011001"), QStringLiteral("700"));
    Digita(pagina, QStringLiteral("VT011002"), QStringLiteral("154"));
    Digita(pagina, QStringLiteral("VT009001"), QStringLiteral("100"));
    EXPECT_EQ(EuroDi(pagina, "VT001001"), 1000);
    EXPECT_EQ(EuroDi(pagina, "VT001003"), 800);
    EXPECT_EQ(EuroDi(pagina, "VT001004"), 154);
    EXPECT_EQ(EuroDi(pagina, "VT001005"), 200);
    EXPECT_EQ(EuroDi(pagina, "VT001006"), 66);

    // Typed: now the close box asks.
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbCancel, QStringLiteral("Salvare le modifiche prima di chiudere?"));
    pagina.close();
    EXPECT_FALSE(pagina.Scaricata());
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVOVTVX, VTIlSalvataggioRicalcolaIlTotaleDalQuadroVEENonChiedeNulla)
{
    UnModulo();
    AggiungiDato(collVT, "VT001001", 5); // from an older save
    AggiungiDato(collVE(1), "VE022001", 2000);
    AggiungiDato(collVE(1), "VE022002", 440);
    AggiungiDato(collVE(1), "VE023001", 2000);
    AggiungiDato(collVE(1), "VE023002", 440);
    AggiungiDato(collVE(1), "VE025002", 440);
    frmQuadroVT pagina;
    Mostra(pagina);
    Digita(pagina, QStringLiteral("VT002001"), QStringLiteral("1500"));
    Digita(pagina, QStringLiteral("VT002002"), QStringLiteral("330"));
    // The page keeps what it loaded; the save writes the totals of page VE.
    pagina.PulsanteQuadro(FVButton::Applica);
    ASSERT_EQ(salvataggi, 1);
    EXPECT_EQ(EuroDi(pagina, "VT001001"), 5);
    const std::map<QString, QString> attesi{{"VT001001", "2000"}, {"VT001002", "440"}, {"VT001003", "1500"},
                                            {"VT001004", "330"},  {"VT001005", "500"}, {"VT001006", "110"},
                                            {"VT002001", "1500"}, {"VT002002", "330"}};
    EXPECT_EQ(Memorizzati(collVT), attesi);
    // Stored and saved: nothing left to ask about.
    fvtest::ScriptedInteraction domande;
    pagina.close();
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_TRUE(domande.asked().isEmpty());
}

// ------------------------------------------------------------------ page VX

TEST_F(QuadriVOVTVX, VXIlRiportoEIlCreditoMenoIlRimborso)
{
    struct Caso {
        const char *nome;
        int64_t vx2;          // stored by the last save
        const char *rimborso; // typed into VX4 column 1; nullptr: stored 2000 left alone
        int64_t vx5;
    };
    const Caso casi[] = {
        {"credito 5000, rimborso 2000", 5000, "2000", 3000},
        {"rimborso oltre il credito", 5000, "6000", -1000},
        {"senza rimborso", 5000, "", 5000},
        {"rimborso senza credito", 0, "750", -750},
        {"caricato dai valori memorizzati", 5000, nullptr, 3000},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collVX.Clear();
        AggiungiDato(collVX, "VX002001", QVariant::fromValue(Currency::fromUnits(k.vx2)));
        AggiungiDato(collVX, "VX004001", 2000);
        AggiungiDato(collVX, "VX005001", 1); // stale: rebuilt from its sources
        frmQuadroVX pagina;
        Mostra(pagina);
        if (k.rimborso)
            Digita(pagina, QStringLiteral("VX004001"), QString::fromLatin1(k.rimborso));
        EXPECT_EQ(EuroDi(pagina, "VX005001"), k.vx5);
        EXPECT_EQ(EuroDi(pagina, "VX002001"), k.vx2);
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadriVOVTVX, VXICampiEILoroOrdine)
{
    frmQuadroVX pagina;
    Mostra(pagina);
    const QStringList ordine{"VX001001", "VX003001", "VX002001", "VX004001", "VX004002", "VX004003",
                             "VX004004", "VX004005", "VX004006", "VX004007", "VX00408A", "VX00408B",
                             "VX00408C", "VX00408D", "VX005001", "VX006001", "VX006002"};
    EXPECT_EQ(Codici(pagina), ordine);
    for (const char *casella : {"VX004005", "VX004007", "VX00408A", "VX00408B", "VX00408C", "VX00408D"})
        EXPECT_NE(qobject_cast<QCheckBox *>(pagina.Controllo(QString::fromLatin1(casella))), nullptr) << casella;
    // Shown only: the balance of the save and the amount carried forward.
    for (const char *calcolato : {"VX001001", "VX002001", "VX005001"}) {
        QWidget *w = pagina.Controllo(QString::fromLatin1(calcolato));
        EXPECT_FALSE(w->isEnabled()) << calcolato;
        EXPECT_TRUE(w->font().bold()) << calcolato;
    }
    EXPECT_TRUE(pagina.Controllo(QStringLiteral("VX003001"))->isEnabled());
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVOVTVX, VXICodiciDelRimborsoSoloCifreEFinoAllaLoroLunghezza)
{
    struct Caso {
        const char *codice;
        const char *digitato;
        const char *mostrato;
    };
    const Caso casi[] = {
        {"VX004003", "123", "12"}, {"VX004003", "1,5", "15"}, {"VX004003", "a7", "7"},
        {"VX004004", "12", "1"},   {"VX004006", "x9", "9"},   {"VX004006", "-3", "3"},
        {"VX006001", "rssmra80a01h501uX", "RSSMRA80A01H501U"},
    };
    frmQuadroVX pagina;
    Mostra(pagina);
    for (const Caso &k : casi) {
        SCOPED_TRACE(std::string(k.codice) + " " + k.digitato);
        Scrivi(pagina, QString::fromLatin1(k.codice), QString::fromLatin1(k.digitato));
        EXPECT_EQ(Testo(pagina, QString::fromLatin1(k.codice)), QString::fromLatin1(k.mostrato));
    }
    pagina.ChiudiQuadro();
}

TEST_F(QuadriVOVTVX, VXUnCodiceFiscaleErratoFermaLaConferma)
{
    frmQuadroVX pagina;
    Mostra(pagina);
    Scrivi(pagina, QStringLiteral("VX006001"), QStringLiteral("RSSMRA80A01H501X"));
    Scrivi(pagina, QStringLiteral("VX006002"), QStringLiteral("900"));
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_FALSE(pagina.Scaricata());
    EXPECT_EQ(salvataggi, 0);
    EXPECT_TRUE(collVX.isEmpty());
    QWidget *cf = pagina.Controllo(QStringLiteral("VX006001"));
    EXPECT_TRUE(QTest::qWaitFor([cf] { return cf->hasFocus(); }, 2000));

    Scrivi(pagina, QStringLiteral("VX006001"), QStringLiteral("RSSMRA80A01H501U"));
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_TRUE(pagina.Scaricata());
    const std::map<QString, QString> attesi{{"VX006001", "RSSMRA80A01H501U"}, {"VX006002", "900"}};
    EXPECT_EQ(Memorizzati(collVX), attesi);
}

TEST_F(QuadriVOVTVX, VXApplicaRicalcolaIlSaldoMaLaPaginaMostraQuelloCaricato)
{
    UnModulo();
    AggiungiDato(collVX, "VX001001", 800); // from the last save
    // Module 1's settlement: a credit of 5000 from page VF.
    AggiungiDato(collVF(1), "VF022002", 5000);
    AggiungiDato(collVF(1), "VF023002", 5000);
    AggiungiDato(collVF(1), "VF057002", 5000);
    AggiungiDato(collVL(1), "VL039001", 5000);
    {
        frmQuadroVX pagina;
        Mostra(pagina);
        Digita(pagina, QStringLiteral("VX004001"), QStringLiteral("2000"));
        Clic(pagina, QStringLiteral("VX00408B"));
        pagina.PulsanteQuadro(FVButton::Applica);
        ASSERT_EQ(salvataggi, 1);
        EXPECT_EQ(EuroDi(pagina, "VX001001"), 800);
        EXPECT_EQ(EuroDi(pagina, "VX002001"), 0);
        const std::map<QString, QString> attesi{
            {"VX002001", "5000"}, {"VX004001", "2000"}, {"VX00408B", "1"}, {"VX005001", "3000"}};
        EXPECT_EQ(Memorizzati(collVX), attesi);
        pagina.ChiudiQuadro();
    }
    // Opened again: the new balance, and the amount carried forward from it.
    frmQuadroVX pagina;
    Mostra(pagina);
    EXPECT_EQ(EuroDi(pagina, "VX001001"), 0);
    EXPECT_EQ(EuroDi(pagina, "VX002001"), 5000);
    EXPECT_EQ(EuroDi(pagina, "VX005001"), 3000);
    EXPECT_TRUE(Spuntata(pagina, QStringLiteral("VX00408B")));
    pagina.ChiudiQuadro();
}
