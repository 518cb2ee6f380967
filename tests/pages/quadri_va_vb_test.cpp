// Pages VA and VB, the first pages with modules: the module tabs and their
// captions, the sections that live on module 1 only, the activity code that
// every module needs, the rules of page VA and a declaration with three
// activities stored and opened again.
#include "PaginaFixture.h"

#include "app/mdApriDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/ui/FVTooltip.h"
#include "pages/ui/ApriPagina.h"
#include "pages/ui/SchedeModuli.h"
#include "pages/ui/frmQuadroVA.h"
#include "pages/ui/frmQuadroVB.h"

#include <QCheckBox>
#include <QComboBox>

#include <memory>

using namespace dicor;

namespace {

// These helpers act on the page's widgets with clicks and keys rather than calling its methods, so
// the handlers a user would trigger run too. Tab indexes count from 0, module numbers from 1.
class QuadriConModuli : public fvtest::PaginaTest {
protected:
    // A declaration with `n` modules.

    // The user picks tab `i` (0-based).
    static void scheda(FormQuadro &p, int i)
    {
        // The page can refuse the switch, so callers check ModuloCorrente() afterwards instead of
        // relying on the click.
        SchedeModuli *t = p.tabModulo();
        QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(i).center());
    }

    // Types into a field and leaves it with Tab, as the user does.
    static void scriviEEsci(FormQuadro &p, const QString &codice, const QString &testo)
    {
        // Scrivi leaves the focus in the field. The Tab key makes the page handle the exit, where
        // a typed value is accepted.
        Scrivi(p, codice, testo);
        QTest::keyClick(p.Controllo(codice), Qt::Key_Tab);
    }

    static bool visibile(FormQuadro &p, const QString &codice)
    {
        // isVisibleTo ignores whether the page's own window is on screen; it tells whether the
        // field, or a parent below the page, was hidden explicitly.
        return p.Controllo(codice)->isVisibleTo(&p);
    }

    static std::unique_ptr<FormQuadro> pagina(const QString &paginaId)
    {
        // Every id other than QuadroVA gives page VB, so a new page in the case table needs a
        // branch here. The caller owns the page.
        if (paginaId == QLatin1String("QuadroVA"))
            return std::make_unique<frmQuadroVA>();
        return std::make_unique<frmQuadroVB>();
    }
};

QStringList sezione2VA()
{
    // A code is the page's two letters, three digits of row and three of column: VA011002 is row
    // 11, column 2.
    return {"VA010001", "VA011001", "VA011002", "VA012001", "VA012002", "VA013001", "VA014001", "VA015001"};
}

QStringList tuttoVB()
{
    QStringList c;
    // Seven rows of four columns give 28 codes, from VB001001 to VB007004. The padding to three
    // digits matters, because the codes are compared as text: r = 2 and b = 3 give VB002003.
    for (int r = 1; r <= 7; ++r)
        for (int b = 1; b <= 4; ++b)
            c << QStringLiteral("VB%1%2").arg(r, 3, 10, QLatin1Char('0')).arg(b, 3, 10, QLatin1Char('0'));
    return c;
}

} // namespace

// Both modules start with the same value in a field reserved to module 1. Module 2 must show it as
// hidden and empty, and must lose it once stored, while module 1 keeps its own. Without the value
// in module 2 the test would pass even if nothing were dropped.
TEST_F(QuadriConModuli, LeSezioniDelPrimoModuloSparisconoEDaiModuliSuperioriSiPerdono)
{
    struct Caso {
        const char *pagina;
        // Points to the whole array of modules; (*dati)(m) picks module m, counted from 1.
        ArrayModuli *dati;
        QStringList soloPrimo; // the fields of module 1 only
        const char *unValore;  // one of them, with a value both modules hold
        const char *testo;
    };
    const Caso casi[] = {
        {"QuadroVA", &collVA, sezione2VA(), "VA013001", "500"},
        {"QuadroVB", &collVB, tuttoVB(), "VB002003", "BANCA ROSSI"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.pagina);
        // The modules are global data shared by the cases, so each case starts again from an
        // initialised declaration.
        InizializzaDati();
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        Moduli(2);
        for (int m = 1; m <= 2; ++m) {
            // Each module needs an activity code, here 011101 and 011102; without it the page
            // would refuse the tab switches below.
            AggiungiDato(collVA(m), "VA002001", QStringLiteral("01110%1").arg(m));
            AggiungiDato((*c.dati)(m), c.unValore, QString::fromLatin1(c.testo));
        }
        auto p = pagina(QString::fromLatin1(c.pagina));
        Mostra(*p);
        for (const QString &codice : c.soloPrimo)
            EXPECT_TRUE(visibile(*p, codice)) << codice.toStdString();
        EXPECT_EQ(Testo(*p, c.unValore), QString::fromLatin1(c.testo));

        // Module 2: hidden and empty; storing it drops them.
        scheda(*p, 1);
        // If the switch were refused, the checks below would look at module 1, so the test stops
        // here.
        ASSERT_EQ(p->ModuloCorrente(), 2);
        for (const QString &codice : c.soloPrimo) {
            EXPECT_FALSE(visibile(*p, codice)) << codice.toStdString();
            // Hidden is not enough: a hidden field that still held its value could be written back
            // when the module is stored.
            EXPECT_FALSE(p->Campo(codice)->CampoPieno()) << codice.toStdString();
        }
        // Leaving module 2 is what stores it, so its data can be checked for the dropped value
        // only after this click.
        scheda(*p, 0);
        ASSERT_EQ(p->ModuloCorrente(), 1);
        EXPECT_FALSE((*c.dati)(2).Contiene(c.unValore));
        // Module 1 shows them again with its own values.
        for (const QString &codice : c.soloPrimo)
            EXPECT_TRUE(visibile(*p, codice)) << codice.toStdString();
        // Module 1 was stored on leaving and loaded again on return, so this also proves that
        // emptying the fields for module 2 did not reach its data.
        EXPECT_EQ(Testo(*p, c.unValore), QString::fromLatin1(c.testo));
        EXPECT_TRUE((*c.dati)(1).Contiene(c.unValore));
        p->ChiudiQuadro();
    }
}

// Runs three ways of storing a module (OK, Applica, a click on the other tab) on each of two
// modules. With the activity code emptied, each must leave page, data and save counter as they
// were and lead the user back to the field.
TEST_F(QuadriConModuli, IlCodiceAttivitaMancanteFermaOkApplicaEIlCambioDiScheda)
{
    // OK and Applica are the numbers handed to PulsanteQuadro. Scheda is no button: its -1 makes
    // the test click the other tab instead.
    enum Azione { OK = 0, Applica = 2, Scheda = -1 };
    const struct {
        int modulo;
        Azione azione;
    } casi[] = {{1, OK}, {1, Applica}, {1, Scheda}, {2, OK}, {2, Applica}, {2, Scheda}};
    for (const auto &c : casi) {
        SCOPED_TRACE(testing::Message() << "modulo " << c.modulo << " azione " << c.azione);
        InizializzaDati();
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        Moduli(2);
        AggiungiDato(collVA(1), "VA002001", QStringLiteral("011100"));
        // Both codes are present at first, otherwise the page could not leave module 1 to reach
        // module 2.
        AggiungiDato(collVA(2), "VA002001", QStringLiteral("452000"));
        frmQuadroVA p;
        Mostra(p);
        if (c.modulo == 2)
            scheda(p, 1);
        ASSERT_EQ(p.ModuloCorrente(), c.modulo);
        // An unsaved edit that serves as a marker: if it turned up in the data, the refused action
        // would have stored part of the module.
        Scrivi(p, "VA004001", "FONDO");
        // Emptied only now, once the module under test is showing, because the switch to module 2
        // needs a complete module 1.
        p.Campo("VA002001")->Valore(QString());
        // Compared as a difference, so saves made by earlier cases or while reaching module 2 do
        // not count.
        const int salvatiPrima = salvataggi;
        if (c.azione == Scheda)
            scheda(p, c.modulo == 1 ? 1 : 0);
        else
            p.PulsanteQuadro(c.azione);
        EXPECT_FALSE(p.Scaricata());
        EXPECT_EQ(p.ModuloCorrente(), c.modulo);
        // The module shown and the selected tab are two separate states; a refused click must
        // leave both in place, or the tab would name a module that is not on screen.
        EXPECT_EQ(p.tabModulo()->currentIndex(), c.modulo - 1);
        EXPECT_EQ(salvataggi, salvatiPrima);
        EXPECT_FALSE(collVA(c.modulo).Contiene("VA004001"));
        // The stored code survives although the field is empty, which shows that the refusal came
        // before any write or removal.
        EXPECT_TRUE(collVA(c.modulo).Contiene("VA002001"));
        // Polled instead of read once, because the focus may arrive only after pending events have
        // been handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.Controllo("VA002001")->hasFocus(); }));
        const FVTooltip *fumetto = p.Campo("VA002001")->TipMessaggio();
        ASSERT_TRUE(fumetto && fumetto->Finestra());
        EXPECT_EQ(fumetto->Finestra()->testo(), QStringLiteral("Il campo Codice attività è obbligatorio!"));
        p.ChiudiQuadro();
    }
}

TEST_F(QuadriConModuli, LeSchedeDiOgniPaginaConModuliPortanoIlCodiceAttivita)
{
    Moduli(3);
    AggiungiDato(collVA(1), "VA002001", QStringLiteral("011100"));
    AggiungiDato(collVA(3), "VA002001", QStringLiteral("452000"));
    // Module 2 has no activity code, so its tab falls back to the module number.
    const QStringList attese{"Attività 011100", "Attività 2", "Attività 452000"};
    std::vector<std::unique_ptr<FormQuadro>> pagine;
    pagine.push_back(std::make_unique<frmQuadroVA>());
    pagine.push_back(std::make_unique<frmQuadroVB>());
    // PaginaProva takes an id and a data array, so the captions are also checked for these four
    // pages without their real forms. All of them must read the codes from VA, not from their own
    // data.
    for (auto [id, dati] : {std::pair{"QuadroVE", &collVE}, std::pair{"QuadroVF", &collVF},
                            std::pair{"QuadroVJ", &collVJ}, std::pair{"QuadroVL", &collVL}})
        pagine.push_back(std::make_unique<fvtest::PaginaProva>(QString::fromLatin1(id), dati));
    for (auto &p : pagine) {
        SCOPED_TRACE(p->PaginaId().toStdString());
        Mostra(*p);
        SchedeModuli *t = p->tabModulo();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isVisible());
        QStringList didascalie;
        for (int i = 0; i < t->count(); ++i)
            didascalie << t->tabText(i);
        // Comparing the whole list checks the number of tabs and their order as well as the texts.
        EXPECT_EQ(didascalie, attese);
        p->ChiudiQuadro();
    }

    // A new code captions its tab from the next opening on.
    {
        frmQuadroVA p;
        Mostra(p);
        Scrivi(p, "VA002001", "620100");
        // Button 2 is Applica: it stores the new code and keeps the page open, so the old caption
        // can still be read on the next line.
        p.PulsanteQuadro(2);
        EXPECT_EQ(p.tabModulo()->tabText(0), QStringLiteral("Attività 011100"));
        p.ChiudiQuadro();
    }
    frmQuadroVB p;
    Mostra(p);
    // VB shows the code just stored by VA: captions are built from the data when a page opens.
    EXPECT_EQ(p.tabModulo()->tabText(0), QStringLiteral("Attività 620100"));
    p.ChiudiQuadro();

    // One module: no tabs, and section 2 stays.
    Moduli(1);
    frmQuadroVA uno;
    Mostra(uno);
    // With one module the tab widget still exists and is only hidden, so it can be queried without
    // a null check.
    EXPECT_FALSE(uno.tabModulo()->isVisible());
    EXPECT_TRUE(visibile(uno, "VA013001"));
}

// Follows VA001003 through a full cycle. Each change is checked twice, first in the widgets and
// then in the module after SalvaPagina, because an emptied field must also remove the value stored
// earlier.
TEST_F(QuadriConModuli, VA001003EscludeIlSoggettoEstintoEAbilitaIlCreditoTrasferito)
{
    AggiungiDato(collVA(1), "VA002001", QStringLiteral("011100"));
    AggiungiDato(collVA(1), "VA001001", QStringLiteral("01234567897"));
    AggiungiDato(collVA(1), "VA001002", 1);
    frmQuadroVA p;
    Mostra(p);
    // For check box fields only: the result of the cast is used without a test.
    auto spuntata = [&](const char *c) { return qobject_cast<QCheckBox *>(p.Controllo(c))->isChecked(); };
    EXPECT_TRUE(p.Controllo("VA001002")->isEnabled());
    EXPECT_FALSE(p.Controllo("VA001004")->isEnabled());

    // Ticked: the entity taken over is emptied, the credit enabled.
    QTest::mouseClick(p.Controllo("VA001003"), Qt::LeftButton);
    EXPECT_TRUE(spuntata("VA001003"));
    EXPECT_EQ(Testo(p, "VA001001"), QString());
    EXPECT_FALSE(spuntata("VA001002"));
    EXPECT_FALSE(p.Controllo("VA001002")->isEnabled());
    // A disabled field would ignore the typing that follows, so the test stops here if the tick
    // has not enabled it.
    ASSERT_TRUE(p.Controllo("VA001004")->isEnabled());
    scriviEEsci(p, "VA001004", "1500");
    ASSERT_TRUE(SalvaPagina(collVA(1), p.aControlli(), false));
    EXPECT_EQ(TestoDato(collVA(1).Valore("VA001004")), QString::number(1500));
    // Both values were in the data at the start, so their absence shows that storing an emptied
    // field removes its key.
    EXPECT_FALSE(collVA(1).Contiene("VA001001"));
    EXPECT_FALSE(collVA(1).Contiene("VA001002"));

    // Cleared: the credit is emptied and disabled.
    QTest::mouseClick(p.Controllo("VA001003"), Qt::LeftButton);
    EXPECT_FALSE(p.Controllo("VA001004")->isEnabled());
    EXPECT_FALSE(p.Campo("VA001004")->CampoPieno());
    ASSERT_TRUE(SalvaPagina(collVA(1), p.aControlli(), false));
    // The 1500 stored above must disappear too, not just be hidden from view.
    EXPECT_FALSE(collVA(1).Contiene("VA001004"));
}

TEST_F(QuadriConModuli, LaRigaSceltaNellaTabellaEventiLasciaIlSuoCodice)
{
    AggiungiDato(collVA(1), "VA002001", QStringLiteral("011100"));
    // There are more rows than codes: a long description runs over several rows, and each
    // continuation row repeats its code, as the two rows for 9 show.
    EXPECT_EQ(frmQuadroVA::ListaEventiEccezionali().size(), 33);
    const struct {
        const char *riga;
        const char *codice;
    } casi[] = {{"1 Vittime di richieste estorsive", "1"},
                {"4    presso la città di Genova", "4"},
                {"8    2001", "8"},
                {"9 Altri eventi eccezionali non previsti", "9"},
                {"9    nei codici precedenti", "9"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.riga);
        // Removes the code stored by the previous case, so that a leftover cannot make this one
        // pass.
        collVA(1).Rimuovi("VA010001");
        frmQuadroVA p;
        Mostra(p);
        auto *lista = qobject_cast<QComboBox *>(p.Controllo("VA010001"));
        ASSERT_NE(lista, nullptr);
        // findText matches the whole text by default, so the spaces inside the row strings count.
        // It returns -1 when nothing matches.
        const int riga = lista->findText(QString::fromUtf8(c.riga));
        ASSERT_GE(riga, 0);
        lista->setCurrentIndex(riga);
        // Setting the index from code does not emit activated, which Qt reserves for a choice by
        // the user, so the signal is sent by hand.
        emit lista->activated(riga);
        EXPECT_EQ(p.Campo("VA010001")->Valore().toString().trimmed(), QString::fromLatin1(c.codice));
        // Every code of the list passes the field's check.
        ASSERT_TRUE(SalvaPagina(collVA(1), p.aControlli(), false));
        EXPECT_EQ(TestoDato(collVA(1).Valore("VA010001")).trimmed(), QString::fromLatin1(c.codice));
        p.ChiudiQuadro();
    }
}

// The full round trip: three modules filled through the tabs, stored, the declaration closed and
// opened again, and each module compared with what was typed. Values differ per module, so a
// mix-up between modules would show.
TEST_F(QuadriConModuli, TreAttivitaSalvateERiaperteTengonoOgniModulo)
{
    // Created before anything else so that it collects every question of the test; the last line
    // expects none.
    fvtest::ScriptedInteraction domande;
    RegistraPagine();
    Moduli(3);
    ASSERT_TRUE(SalvaDichiarazione());

    const char *const codici[] = {"011100", "452000", "620100"};
    const char *const fondi[] = {"FONDO UNO", "FONDO DUE", "FONDO TRE"};
    FormQuadro *p = ApriPagina(QStringLiteral("frmQuadroVA"));
    ASSERT_NE(p, nullptr);
    // Focus and Tab work only in the active window, so the typing below has to wait for it.
    QApplication::setActiveWindow(p);
    ASSERT_TRUE(QTest::qWaitForWindowActive(p, 2000));
    for (int m = 0; m < 3; ++m) {
        if (m > 0)
            scheda(*p, m);
        // The page opens on module 1; each later tab click stores the module being left before the
        // next one is filled.
        ASSERT_EQ(p->ModuloCorrente(), m + 1);
        scriviEEsci(*p, "VA002001", QString::fromLatin1(codici[m]));
        scriviEEsci(*p, "VA004001", QString::fromLatin1(fondi[m]));
        scriviEEsci(*p, "VA005001", QString::number(1000 * (m + 1)));
        scriviEEsci(*p, "VA005002", QString::number(220 * (m + 1)));
    }
    // VA013001 belongs to module 1 only, so the page returns there first. The click also stores
    // module 3.
    scheda(*p, 0);
    Scrivi(*p, "VA013001", "700");
    const int salvatiPrima = salvataggi;
    p->PulsanteQuadro(0);
    EXPECT_EQ(salvataggi, salvatiPrima + 1);

    // Checked before closing, so a failure further down points to saving or opening and not to the
    // page.
    for (int m = 1; m <= 3; ++m)
        ASSERT_EQ(TestoDato(collVA(m).Valore("VA005002")), QString::number(220 * m)) << m;
    // After this the values can come only from the saved declaration.
    ChiudiDichiarazione(true);
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("PROVA"), true));
    ASSERT_EQ(ByteModuli(), 3);
    p = ApriPagina(QStringLiteral("frmQuadroVA"));
    ASSERT_NE(p, nullptr);
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m + 1);
        EXPECT_EQ(p->tabModulo()->tabText(m), QStringLiteral("Attività ") + QString::fromLatin1(codici[m]));
        if (m > 0)
            scheda(*p, m);
        EXPECT_EQ(Testo(*p, "VA002001"), QString::fromLatin1(codici[m]));
        EXPECT_EQ(Testo(*p, "VA004001"), QString::fromLatin1(fondi[m]));
        EXPECT_EQ(TestoDato(collVA(m + 1).Valore("VA005001")), QString::number(1000 * (m + 1)));
        EXPECT_EQ(TestoDato(collVA(m + 1).Valore("VA005002")), QString::number(220 * (m + 1)));
        // The section reserved to module 1 must not spread to the other modules on the way through
        // storage.
        EXPECT_EQ(collVA(m + 1).Contiene("VA013001"), m == 0);
    }
    p->ChiudiQuadro();
    EXPECT_TRUE(domande.asked().isEmpty());
}
