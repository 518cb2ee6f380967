/*
 * Tests how a page moves its values between a collection and its input fields, and what happens on
 * storing and closing. CaricaPagina fills the fields from the collection and empties those it
 * lacks; SalvaPagina checks the fields, writes them back and, when asked, saves the return to its
 * database table; ConfermaChiusura puts its question only when the page has changed. The fields
 * travel as an ordered list, and some tests vary that order. The page, the current code and the
 * external services are set up afresh for each test, and the return is closed after it.
 */
#include "app/DatabaseFixture.h"
#include "app/FakeMainWindow.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/ui/frmMain.h"
#include "pages/ui/mdServiziPagina.h"
#include "classlib/ui/FVControls.h"
#include "common/ScriptedInteraction.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace dicor;
using fv::Currency;

namespace {

// A small page: two amounts feeding a total, a fiscal code, a check box and a
// plain text, bound to real input fields; the window is active offscreen.
class ServiziPagina : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        // Stands in for the real service with a record of 1900 blanks, whatever the flag; TearDown
        // drops it again.
        servizi().CreaRecordB = [](bool) { return QString(1900, u' '); };
        InizializzaDati();
        // The code is padded with blanks to ten characters, while the table name checked below has
        // none: Dichiarazione0ROSSI.
        CodiceCorrente = "ROSSI     ";
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));

        pagina.setWindowTitle("Quadro VE");
        auto *l = new QVBoxLayout(&pagina);
        importo1 = campo("VE001001", FvTextBoxVALUTA, l);
        importo2 = campo("VE002001", FvTextBoxVALUTA, l);
        totale = campo("VE003001", FvTextBoxVALUTA, l);
        // A fiscal code, a note and a tick under codes of no box of the
        // form, whose rules would refuse them (VE4, VE5, VE6 hold amounts).
        cf = campo("VE004009", FvTextBoxCODICEFISCALE, l);
        nota = campo("VE006009", FvTextBoxNORMALE, l);
        auto *box = new QCheckBox(&pagina);
        box->setObjectName("VE005009");
        l->addWidget(box);
        spunta = new FVControls(box, FvTextBoxNORMALE, &pagina);
        importo1->AggiungiFormula(FvSOMMA, totale);
        importo2->AggiungiFormula(FvSOMMA, totale);
        pagina.show();
        // The focus checks read QApplication::focusWidget(), which needs an active window; if it
        // never becomes active, the test body is skipped.
        QApplication::setActiveWindow(&pagina);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pagina));
    }
    void TearDown() override
    {
        servizi() = ServiziEsterni{};
        ChiudiDichiarazione(true);
        fvtest::DatabaseFixture::TearDown();
    }

    FVControls *campo(const char *codice, enumSTILE stile, QVBoxLayout *l)
    {
        auto *e = new QLineEdit(&pagina);
        e->setObjectName(codice);
        l->addWidget(e);
        return new FVControls(e, stile, &pagina);
    }
    CampiPagina campi() const { return {importo1, importo2, totale, cf, spunta, nota}; }
    // The cast holds only for the fields made by campo(), not for spunta, whose widget is a
    // QCheckBox.
    static QString testo(const FVControls *f) { return static_cast<QLineEdit *>(f->FVOggetto())->text(); }
    // Lists the entries as code=value in the order of the collection, so a comparison covers the
    // order too.
    static QStringList contenuto(const DatiQuadro &q)
    {
        QStringList out;
        for (const mdDato &d : q)
            out << d.NomeCampo + "=" + TestoDato(d.Valore);
        return out;
    }
    int righeSalvate(const QString &codiceCampo)
    {
        // Before the first save the table does not exist and a query on it would fail; that counts
        // as no rows.
        if (!DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0ROSSI"))
            return 0;
        return DatabaseRegistrato("dbIVA")
            .Valore("SELECT count(*) FROM " + TabellaDelCodice("Dichiarazione0", "ROSSI") + " WHERE NomeCampo = ?",
                    {codiceCampo})
            .toInt();
    }

    QWidget pagina;
    FVControls *importo1 = nullptr, *importo2 = nullptr, *totale = nullptr, *cf = nullptr, *spunta = nullptr,
               *nota = nullptr;
    fvtest::FakeMainWindow finestra;
    fvtest::ScriptedInteraction ui;
};

TEST_F(ServiziPagina, LoadingShowsTheSumInPlaceOfAStoredTotalWhateverTheOrder)
{
    DatiQuadro q;
    AggiungiDato(q, "VE001001", QStringLiteral("100"));
    AggiungiDato(q, "VE002001", QStringLiteral("50,5"));
    AggiungiDato(q, "VE003001", QStringLiteral("999")); // stale
    AggiungiDato(q, "VE005009", QStringLiteral("1"));
    // The second list also holds a null entry, which has to be passed over.
    const CampiPagina ordini[] = {
        {importo1, importo2, totale, cf, spunta, nota},
        {totale, nullptr, importo1, importo2, cf, spunta, nota}, // total before its addends
    };
    for (const CampiPagina &ordine : ordini) {
        nota->Valore(QStringLiteral("left from another module"));
        CaricaPagina(q, ordine);
        // 100 + 50.5 must win over the stored 999, both when the total is listed after its addends
        // and when it comes before them.
        EXPECT_EQ(totale->Importo(), *Currency::fromDecimalString("150.5"));
        EXPECT_EQ(importo1->Importo(), Currency::fromUnits(100));
        EXPECT_TRUE(spunta->CampoPieno());
        EXPECT_TRUE(testo(nota).isEmpty()); // absent from the collection: emptied
        EXPECT_FALSE(PaginaModificata(ordine));
    }
}

TEST_F(ServiziPagina, StoringReplacesThePageFieldsAndLeavesTheOthers)
{
    DatiQuadro q;
    AggiungiDato(q, "VE001001", QStringLiteral("100"));
    AggiungiDato(q, "VE005009", QStringLiteral("1"));
    AggiungiDato(q, "VE006009", QStringLiteral("vecchia"));
    AggiungiDato(q, "VE999001", QStringLiteral("non sulla pagina"));
    CaricaPagina(q, campi());

    importo2->Valore(Currency::fromUnits(20));
    nota->Valore(QString());          // emptied by the user
    spunta->Valore(0);                // cleared check box
    EXPECT_TRUE(PaginaModificata(campi()));
    ASSERT_TRUE(SalvaPagina(q, campi(), false));
    // The page's old entries are removed and the filled fields appended in list order, so
    // VE999001, which is not on the page, ends up first. The total is 100 + 20; the emptied note
    // and tick leave no entry.
    EXPECT_EQ(contenuto(q), (QStringList{"VE999001=non sulla pagina", "VE001001=100", "VE002001=20",
                                         "VE003001=120"}));
    EXPECT_FALSE(PaginaModificata(campi()));
    EXPECT_EQ(righeSalvate("VE001001"), 0); // without Salva nothing reaches the database
}

TEST_F(ServiziPagina, AnInvalidFieldStopsTheStoreWithTheFocusOnTheFirstInListOrder)
{
    DatiQuadro q;
    AggiungiDato(q, "VE001001", QStringLiteral("100"));
    CaricaPagina(q, campi());
    importo1->Valore(Currency::fromUnits(7));
    cf->Valore(QStringLiteral("RSSMRA80A01H501X")); // wrong check letter
    // The focus starts elsewhere, so finding it on the fiscal code shows that SalvaPagina moved
    // it.
    nota->FVOggetto()->setFocus();
    // The page lists the fiscal code before the first amount: that field
    // gets the focus though it comes later on screen.
    const CampiPagina ordine{cf, importo1, importo2, totale, spunta, nota};
    // One invalid field holds back all: the valid 7 is not stored either, and no table is created
    // though a save was asked.
    EXPECT_FALSE(SalvaPagina(q, ordine, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), cf->FVOggetto());
    EXPECT_EQ(contenuto(q), QStringList{"VE001001=100"});
    EXPECT_TRUE(PaginaModificata(ordine));
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0ROSSI"));
}

TEST_F(ServiziPagina, TheClosingQuestionAndItsThreeAnswers)
{
    // Unchanged page: no question, it closes.
    CaricaPagina(collVE(1), campi());
    // True means that the page stays open, false that it may close.
    EXPECT_FALSE(ConfermaChiusura(collVE(1), campi()));

    struct Caso {
        fv::MsgAnswer risposta;
        bool cfValido;
        bool restaAperta;
        bool memorizzato;
    } casi[] = {
        {fv::vbYes, true, false, true},   // stored and saved, the page closes
        {fv::vbYes, false, true, false},  // the invalid field keeps the page open
        {fv::vbNo, true, false, false},   // closes, the changes are dropped
        {fv::vbCancel, true, true, false}, // stays open
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.risposta * 10 + c.cfValido);
        // Each case starts from no table and a stored 10; otherwise the row saved by the first
        // case would be counted in the next ones.
        DatabaseRegistrato("dbIVA").EliminaTabella("Dichiarazione0ROSSI");
        collVE(1).Clear();
        AggiungiDato(collVE(1), "VE001001", QStringLiteral("10"));
        CaricaPagina(collVE(1), campi());
        importo1->Valore(Currency::fromUnits(40));
        cf->Valore(c.cfValido ? QStringLiteral("RSSMRA80A01H501U") : QStringLiteral("XYZ"));
        ui.answer(c.risposta, "Salvare le modifiche prima di chiudere?");
        EXPECT_EQ(ConfermaChiusura(collVE(1), campi()), c.restaAperta);
        EXPECT_EQ(ui.asked().last().title, "Annulla inserimento Quadro VE");
        EXPECT_EQ(ui.asked().last().style, fv::vbQuestion | fv::vbYesNoCancel);
        // Only a Yes with a valid code brings the 40 into the collection and the database; the
        // other cases leave the 10 and no row.
        EXPECT_EQ(TestoDato(collVE(1).Valore("VE001001")), c.memorizzato ? "40" : "10");
        EXPECT_EQ(righeSalvate("VE001001"), c.memorizzato ? 1 : 0);
        if (c.risposta == fv::vbYes && !c.cfValido) {
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), cf->FVOggetto());
        }
    }
}

} // namespace

TEST_F(ServiziPagina, UnaPaginaSalvataAggiornaIlNumeroDeiModuliNellaBarraDiStato)
{
    // Hides the fixture's own finestra: a real main window is needed here for its status bar
    // panel.
    frmMain finestra;
    AggiungiDato(collIVA, "B29", QStringLiteral("1"));
    finestra.AttivaOpzione(0, true);
    finestra.AggiornaStatusBar();
    EXPECT_EQ(finestra.pannello("MODULI")->text(), QStringLiteral("Numero di moduli: 1 "));

    // The page that stores the number of modules, confirmed.
    AggiungiDato(collIVA, "B29", QStringLiteral("3"));
    importo1->Valore(QStringLiteral("5"));
    ASSERT_TRUE(SalvaPagina(collVE(1), campi(), true));
    // AggiornaStatusBar is not called again: the confirmed store itself has to bring the panel
    // from 1 to 3.
    EXPECT_EQ(finestra.pannello("MODULI")->text(), QStringLiteral("Numero di moduli: 3 "));
}
