// Page VL: the settlement rerun by every edit, the maxima that stop the
// confirmation, section 3 on module 1 only, the group lines that follow page
// VK, the marks of the pages holding data, what the settlement writes into
// module 1 asked about like any edit, and the road from the amounts of pages
// VE and VF through the save to the results of pages VL and VX.
#include "PaginaFixture.h"

#include "app/mdSalvaDichiarazione.h"
#include "classlib/ui/FVButton.h"
#include "pages/ui/SchedeModuli.h"
#include "pages/ui/frmQuadroVL.h"

#include <QLabel>

using namespace dicor;
using fv::Currency;
using fvtest::ScriptedInteraction;

namespace {

const char *const Sezione3[] = {"VL020001", "VL021001", "VL022001", "VL023001", "VL024001", "VL025001",
                                "VL026001", "VL027001", "VL028001", "VL028002", "VL029001", "VL029002",
                                "VL029003", "VL030001", "VL031001", "VL032001", "VL033001", "VL034001",
                                "VL035001", "VL036001", "VL037001", "VL038001", "VL039001", "VL040001"};

class QuadroVL : public fvtest::PaginaTest {
protected:
    static void Memorizza(DatiQuadro &q, const char *codice, int64_t euro)
    {
        AggiungiDato(q, QString::fromLatin1(codice), QVariant::fromValue(Currency::fromUnits(euro)));
    }
    static int64_t Memorizzato(const DatiQuadro &q, const char *codice)
    {
        return ValoreImporto(q, QString::fromLatin1(codice)).units();
    }
    static bool Visibile(FormQuadro &p, const char *codice)
    {
        return p.Controllo(QString::fromLatin1(codice))->isVisibleTo(&p);
    }
    static bool Abilitato(FormQuadro &p, const char *codice)
    {
        return p.Controllo(QString::fromLatin1(codice))->isEnabled();
    }
    static void Scheda(FormQuadro &p, int modulo)
    {
        SchedeModuli *t = p.tabModulo();
        QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(modulo - 1).center());
    }
    // VL32, VL33, VL38 and VL39 hold these amounts, each shown only while
    // positive.
    static void Risultati(FormQuadro &p, int64_t vl32, int64_t vl33, int64_t vl38, int64_t vl39)
    {
        const std::pair<const char *, int64_t> attesi[] = {
            {"VL032001", vl32}, {"VL033001", vl33}, {"VL038001", vl38}, {"VL039001", vl39}};
        for (const auto &[codice, euro] : attesi) {
            EXPECT_EQ(EuroDi(p, codice), euro) << codice;
            EXPECT_EQ(Visibile(p, codice), euro > 0) << codice;
        }
    }
};

} // namespace

TEST_F(QuadroVL, DigitareInUnRigoRicalcolaSubitoIRisultati)
{
    Moduli(1);
    Memorizza(collVL(1), "VL001001", 1500);
    Memorizza(collVL(1), "VL002001", 500);
    Memorizza(collVL(1), "VL003001", 1000);
    frmQuadroVL pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.windowTitle(), QStringLiteral("Quadro VL - LIQUIDAZIONE DELL'IMPOSTA ANNUALE"));
    EXPECT_EQ(pagina.aControlli().size(), 32);
    // Section 1 shows the last save and cannot be typed in.
    EXPECT_EQ(EuroDi(pagina, "VL001001"), 1500);
    EXPECT_EQ(EuroDi(pagina, "VL003001"), 1000);
    for (const char *c : {"VL001001", "VL002001", "VL003001", "VL004001", "VL010001", "VL026001"})
        EXPECT_FALSE(Abilitato(pagina, c)) << c;
    // One module: section 3 is there.
    for (const char *c : {"VL020001", "VL022001", "VL029001", "VL034001", "VL040001"})
        EXPECT_TRUE(Visibile(pagina, c)) << c;
    Risultati(pagina, 1000, 0, 1000, 0);

    Digita(pagina, "VL020001", "500");
    Risultati(pagina, 1500, 0, 1500, 0);
    EXPECT_TRUE(Abilitato(pagina, "VL034001"));
    EXPECT_FALSE(Abilitato(pagina, "VL037001"));

    // The credit lines turn it into a credit: the debit side empties and
    // the credit transferred by an asset-management company opens.
    Digita(pagina, "VL036001", "20");
    Digita(pagina, "VL029001", "2000");
    Risultati(pagina, 0, 500, 0, 500);
    EXPECT_EQ(EuroDi(pagina, "VL036001"), 0);
    EXPECT_FALSE(Abilitato(pagina, "VL036001"));
    EXPECT_TRUE(Abilitato(pagina, "VL037001"));

    // Section 2 feeds VL26, and through it the credit.
    Digita(pagina, "VL008001", "300");
    Digita(pagina, "VL009001", "100");
    EXPECT_EQ(EuroDi(pagina, "VL026001"), 200);
    Risultati(pagina, 0, 700, 0, 700);
    pagina.ChiudiQuadro();
}

TEST_F(QuadroVL, UnMassimoSuperatoFermaLaConferma)
{
    Moduli(1);
    Memorizza(collVE(1), "VE024002", 1000);
    Memorizza(collVE(1), "VE025002", 1000);
    Memorizza(collVL(1), "VL001001", 1000);
    Memorizza(collVL(1), "VL003001", 1000);
    Memorizza(collVL(1), "VL022001", 300);
    Memorizza(collVL(1), "VL029001", 500);
    frmQuadroVL pagina;
    Mostra(pagina);
    ASSERT_EQ(EuroDi(pagina, "VL032001"), 800);
    EXPECT_EQ(pagina.Campo("VL034001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(800));
    EXPECT_EQ(pagina.Campo("VL035001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(800));

    Digita(pagina, "VL034001", "900");
    EXPECT_TRUE(Fumetto(pagina.Campo("VL034001")).startsWith(QStringLiteral("Valore massimo consentito: ")));
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_EQ(salvataggi, 0);
    EXPECT_FALSE(pagina.Scaricata());
    EXPECT_FALSE(collVL(1).Contiene("VL034001"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo("VL034001")->hasFocus(); }, 2000));

    Digita(pagina, "VL034001", "200");
    Digita(pagina, "VL036001", "10");
    EXPECT_EQ(EuroDi(pagina, "VL038001"), 610);
    EXPECT_EQ(pagina.Campo("VL035001")->ValoreMassimo().value<Currency>(), Currency::fromUnits(600));
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_EQ(salvataggi, 1);
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_EQ(Memorizzato(collVL(1), "VL032001"), 800);
    EXPECT_EQ(Memorizzato(collVL(1), "VL038001"), 610);
    EXPECT_EQ(Memorizzato(collVX, "VX001001"), 610);
}

TEST_F(QuadroVL, LaSezione3ViveSoloSulModulo1)
{
    Moduli(3);
    Memorizza(collVL(1), "VL022001", 300);
    // Module 2 as an older save left it: section 3 values that belong to
    // module 1 only.
    Memorizza(collVL(2), "VL008001", 500);
    Memorizza(collVL(2), "VL009001", 200);
    Memorizza(collVL(2), "VL026001", 300);
    Memorizza(collVL(2), "VL020001", 70);
    frmQuadroVL pagina;
    Mostra(pagina);
    EXPECT_EQ(EuroDi(pagina, "VL032001"), 300);
    Scheda(pagina, 2);
    ASSERT_EQ(pagina.ModuloCorrente(), 2);
    for (const char *c : Sezione3) {
        EXPECT_FALSE(Visibile(pagina, c)) << c;
        // VL26 follows the module's own VL8 - VL9.
        EXPECT_EQ(EuroDi(pagina, c), qstrcmp(c, "VL026001") == 0 ? 300 : 0) << c;
    }
    for (const char *c : {"VL001001", "VL008001", "VL008002", "VL009001", "VL010001"})
        EXPECT_TRUE(Visibile(pagina, c)) << c;
    // Module 1's results, as when module 1 itself is shown.
    EXPECT_EQ(Memorizzato(collVL(1), "VL032001"), 300);
    EXPECT_EQ(Memorizzato(collVL(1), "VL038001"), 300);

    Digita(pagina, "VL008001", "600");
    EXPECT_EQ(EuroDi(pagina, "VL026001"), 400);
    pagina.PulsanteQuadro(FVButton::Applica);
    ASSERT_EQ(salvataggi, 1);
    EXPECT_EQ(Memorizzato(collVL(2), "VL008001"), 600);
    EXPECT_EQ(Memorizzato(collVL(2), "VL009001"), 200);
    // Of section 3 the module stores its own VL26 alone.
    EXPECT_EQ(Memorizzato(collVL(2), "VL026001"), 400);
    for (const char *c : Sezione3)
        if (qstrcmp(c, "VL026001") != 0)
            EXPECT_FALSE(collVL(2).Contiene(QString::fromLatin1(c))) << c;
    EXPECT_EQ(Memorizzato(collVL(1), "VL022001"), 300);
    EXPECT_EQ(Memorizzato(collVX, "VX001001"), 300);
    pagina.ChiudiQuadro();
}

TEST_F(QuadroVL, VL21EVL30SeguonoLaControllanteDelQuadroVK)
{
    struct Caso {
        const char *nome;
        QString vk001001; // empty: page VK does not name it
        bool abilitati;
        int64_t vl21, vl30, vl32;
    };
    const Caso casi[] = {
        {"controllante indicata", QStringLiteral("01234567897"), true, 100, 40, 60},
        {"quadro VK senza controllante", QString(), false, 0, 0, 0},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        Moduli(1);
        collVK.Clear();
        AggiungiDato(collVK, "VK002001", 3);
        if (!k.vk001001.isEmpty())
            AggiungiDato(collVK, "VK001001", k.vk001001);
        collVL(1).Clear();
        Memorizza(collVL(1), "VL021001", 100);
        Memorizza(collVL(1), "VL030001", 40);
        frmQuadroVL pagina;
        Mostra(pagina);
        EXPECT_EQ(Abilitato(pagina, "VL021001"), k.abilitati);
        EXPECT_EQ(Abilitato(pagina, "VL030001"), k.abilitati);
        EXPECT_EQ(EuroDi(pagina, "VL021001"), k.vl21);
        EXPECT_EQ(EuroDi(pagina, "VL030001"), k.vl30);
        EXPECT_EQ(EuroDi(pagina, "VL032001"), k.vl32);
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadroVL, ISegniMostranoIQuadriCompilatiDelModulo)
{
    Moduli(2);
    AggiungiDato(collV1(1), "V1000001", QStringLiteral(" VAVEVL"));
    AggiungiDato(collV1(2), "V1000001", QStringLiteral("VE"));
    frmQuadroVL pagina;
    Mostra(pagina);
    const QStringList tutti{"VA", "VB", "VC", "VD", "VE", "VF", "VJ", "VI", "VH", "VK", "VL", "VT", "VX", "VO"};
    auto visibili = [&] {
        QStringList v;
        for (const QString &s : tutti) {
            QLabel *segno = pagina.Segno(s);
            EXPECT_NE(segno, nullptr) << s.toStdString();
            if (segno && segno->isVisibleTo(&pagina))
                v << s;
        }
        return v;
    };
    EXPECT_EQ(visibili(), (QStringList{"VA", "VE", "VL"}));
    Scheda(pagina, 2);
    EXPECT_EQ(visibili(), QStringList{"VE"});
    pagina.ChiudiQuadro();
}

TEST_F(QuadroVL, CioCheLaLiquidazioneScriveNelModulo1SiChiedeComeOgniModifica)
{
    struct Caso {
        const char *nome;
        std::optional<fv::MsgAnswer> risposta; // Annulla and its answer; none: Esc
        bool aperta;
        int salvataggi;
        int64_t vl32; // module 1's stored VL32 afterwards
    };
    const Caso casi[] = {
        {"Annulla, Sì", fv::vbYes, false, 1, 1100},
        {"Annulla, No", fv::vbNo, false, 0, 600},
        {"Annulla, Annulla", fv::vbCancel, true, 0, 1100},
        {"Esc", std::nullopt, false, 0, 600},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        salvataggi = 0;
        Moduli(3);
        for (int i = 1; i <= 3; ++i)
            collVL(i).Clear();
        // As the last save left them: module 1 due 1.000, module 2 a credit
        // of 400, and module 1's settlement in step with them.
        for (int i = 1; i <= 3; ++i) {
            collVE(i).Clear();
            collVF(i).Clear();
        }
        Memorizza(collVE(1), "VE024002", 1000);
        Memorizza(collVE(1), "VE025002", 1000);
        Memorizza(collVF(2), "VF022002", 400);
        Memorizza(collVF(2), "VF023002", 400);
        Memorizza(collVF(2), "VF057002", 400);
        Memorizza(collVL(1), "VL001001", 1000);
        Memorizza(collVL(1), "VL003001", 1000);
        Memorizza(collVL(1), "VL032001", 600);
        Memorizza(collVL(1), "VL038001", 600);
        Memorizza(collVL(2), "VL002001", 400);
        Memorizza(collVL(2), "VL004001", 400);
        frmQuadroVL pagina;
        Mostra(pagina);
        EXPECT_EQ(EuroDi(pagina, "VL032001"), 600);
        Scheda(pagina, 2);
        ASSERT_EQ(pagina.ModuloCorrente(), 2);
        // Module 1's stored section 3 changes while module 2 is shown (as
        // an import would change it): the next load settles module 1 again,
        // with no field edited on screen.
        Memorizza(collVL(1), "VL024001", 500);
        Scheda(pagina, 3);
        ASSERT_EQ(pagina.ModuloCorrente(), 3);
        EXPECT_EQ(Memorizzato(collVL(1), "VL032001"), 1100);
        EXPECT_EQ(Memorizzato(collVL(1), "VL038001"), 1100);
        {
            ScriptedInteraction domande;
            if (k.risposta) {
                domande.answer(*k.risposta, QStringLiteral("Salvare le modifiche prima di chiudere?"));
                pagina.PulsanteQuadro(FVButton::Annulla);
            } else {
                QTest::keyClick(pagina.Controllo("VL009001"), Qt::Key_Escape);
            }
        }
        EXPECT_EQ(pagina.Scaricata(), !k.aperta);
        EXPECT_EQ(salvataggi, k.salvataggi);
        EXPECT_EQ(Memorizzato(collVL(1), "VL032001"), k.vl32);
        pagina.ChiudiQuadro();
    }
}

TEST_F(QuadroVL, DaiQuadriVEEVFAttraversoIlSalvataggioAiRisultatiDiVLEVX)
{
    struct Caso {
        const char *nome;
        int64_t ve25, vf57, vl29;
        int64_t vl3, vl4, vl32, vl33, vl38, vl39, vx1, vx2;
    };
    const Caso casi[] = {
        {"IVA da versare", 10000, 4000, 1500, 6000, 0, 4500, 0, 4500, 0, 4500, 0},
        {"IVA a credito", 2000, 5000, 500, 0, 3000, 0, 3500, 0, 3500, 0, 3500},
        {"in pareggio", 3000, 2000, 1000, 1000, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        InizializzaDati();
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        Moduli(1);
        // What pages VE and VF store.
        Memorizza(collVE(1), "VE024002", k.ve25);
        Memorizza(collVE(1), "VE025002", k.ve25);
        Memorizza(collVF(1), "VF022002", k.vf57);
        Memorizza(collVF(1), "VF023002", k.vf57);
        Memorizza(collVF(1), "VF057002", k.vf57);
        ASSERT_TRUE(SalvaDichiarazione());
        EXPECT_EQ(Memorizzato(collVL(1), "VL001001"), k.ve25);
        EXPECT_EQ(Memorizzato(collVL(1), "VL002001"), k.vf57);

        frmQuadroVL pagina;
        Mostra(pagina);
        EXPECT_EQ(EuroDi(pagina, "VL001001"), k.ve25);
        EXPECT_EQ(EuroDi(pagina, "VL002001"), k.vf57);
        EXPECT_EQ(EuroDi(pagina, "VL003001"), k.vl3);
        EXPECT_EQ(EuroDi(pagina, "VL004001"), k.vl4);
        Digita(pagina, "VL029001", QByteArray::number(static_cast<qlonglong>(k.vl29)).constData());
        Risultati(pagina, k.vl32, k.vl33, k.vl38, k.vl39);
        pagina.PulsanteQuadro(FVButton::OK);
        ASSERT_TRUE(pagina.Scaricata());
        EXPECT_EQ(Memorizzato(collVL(1), "VL038001"), k.vl38);
        EXPECT_EQ(Memorizzato(collVL(1), "VL039001"), k.vl39);
        EXPECT_EQ(Memorizzato(collVX, "VX001001"), k.vx1);
        EXPECT_EQ(Memorizzato(collVX, "VX002001"), k.vx2);
    }
}
