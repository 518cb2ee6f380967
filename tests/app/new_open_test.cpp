#include "DatabaseFixture.h"
#include "FakeMainWindow.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "common/ScriptedInteraction.h"

using namespace dicor;

namespace {

// A fiscal code whose last letter is the right check character; the same code ending in X serves
// below as the invalid one.
const QString kCf = QStringLiteral("RSSMRA80A01H501U");

// GoogleTest builds a new fixture for each test, so the counters start from zero and `cfDaPagina`
// from a valid code. A test changes what the simulated pages do through `cfDaPagina`, or by
// replacing a service after SetUp.
class NuovaApri : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        // The argument is ignored and the record is blank, so no expectation here may depend on
        // its content.
        servizi().CreaRecordB = [](bool) { return QString(1900, u' '); };
        // Leaves two traces: the counter tells whether the import ran, and B50 tells whether its
        // data reached the collection and, after a later save, the table.
        servizi().ImportaDichiarazionePrecedente = [this] {
            ++importazioni;
            AggiungiDato(collIVA, "B50", QStringLiteral("dall'anno precedente"));
        };
        // The modal pages, as a user who fills them in and confirms: the
        // page's confirmation stores it and saves the declaration.
        servizi().MostraInformativa = [this] {
            paginaMostrata = "Informativa";
            // Taken while the page is showing, to prove that the code is already set, padded to
            // ten characters, before the user sees anything.
            codiceDuranteLaPagina = CodiceCorrente;
            // An empty `cfDaPagina` plays a page left without confirming: nothing is written and
            // nothing saved.
            if (!cfDaPagina.isEmpty()) {
                AggiungiDato(collIVA, "B2", cfDaPagina);
                AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
                // The save's bool is added as 0 or 1, so the counter holds the successful saves
                // made by the page, not those made by NuovaDichiarazione.
                salvataggiDellaPagina += SalvaDichiarazione();
            }
        };
        servizi().MostraComunicazione = [this] {
            paginaMostrata = "Comunicazione";
            // Read before the page writes anything, so it can only be the year preset by
            // NuovaDichiarazione.
            annoDuranteLaPagina = TestoDato(collIVC.Valore("B12"));
            if (!cfDaPagina.isEmpty()) {
                AggiungiDato(collIVC, "B2", cfDaPagina);
                AggiungiDato(collIVC, "B10", QStringLiteral("BIANCHI"));
                AggiungiDato(collIVC, "B11", QStringLiteral("ANNA"));
                AggiungiDato(collIVC, "B18", QStringLiteral("ROMA"));
                salvataggiDellaPagina += SalvaDichiarazione();
            }
        };
    }
    void TearDown() override
    {
        // The lambdas hold `this`, and the fixture is destroyed after TearDown; they are dropped
        // first so that nothing run later, the closing below included, can call into it.
        servizi() = ServiziEsterni{};
        ChiudiDichiarazione(true);
        fvtest::DatabaseFixture::TearDown();
    }

    // Stores a declaration under `codice` as a save leaves it, then closes it.
    void memorizza(const QString &codice, int moduli = 1, int moduloExtra = 0)
    {
        // Starts from clean data, so that nothing of an earlier declaration ends up in the tables
        // of this one.
        InizializzaDati();
        // CodiceCorrente is kept ten characters wide, filled with blanks: "ROSSI" becomes "ROSSI"
        // and five blanks. Ten blanks mean that no declaration is open.
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, "B2", kCf);
        AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
        AggiungiDato(collIVA, "B29", moduli);
        // Must follow B29, which gives the number of modules, and come before the module pages are
        // filled: with `moduli` at 3, collVE(3) has to exist for the VE row below.
        RidimensionaModuli();
        AggiungiDato(collVA(1), "VA002001", QStringLiteral("011100"));
        // VE25 comes from VE24 at the save.
        AggiungiDato(collVE(moduli), "VE024002", QStringLiteral("1500"));
        AggiungiDato(collVO, "VO001001", 1);
        AggiungiDato(collIVC, "B40", QStringLiteral("01234567890"));
        // ASSERT_TRUE needs a void function, so the helper returns no result; a failure leaves the
        // helper but not the test that called it.
        ASSERT_TRUE(SalvaDichiarazione());
        // Written by SQL after the save, so that B29 still says `moduli` while the table holds a
        // row of a higher module. The table's name is joined into the text because SQL cannot bind
        // names; the module is bound.
        if (moduloExtra > 0)
            DatabaseRegistrato("dbIVA").Execute("INSERT INTO " + TabellaDelCodice("Dichiarazione0", codice) +
                                                    " (NomeCampo, Valore, Modulo) VALUES ('VB001001', 'X', ?)",
                                                {moduloExtra});
        ChiudiDichiarazione(true);
    }
    int contaCatalogo() { return DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo").toInt(); }
    // The names under which the code under test opens its tables. Checked after refusals and
    // failures too, since a table left open would still be there for the next operation.
    bool nessunaTabellaAperta()
    {
        return !TabellaAperta("Catalogo") && !TabellaAperta("Dichiarazione") && !TabellaAperta("Comunicazione");
    }

    fvtest::FakeMainWindow finestra;
    fvtest::ScriptedInteraction ui;
    QString cfDaPagina = kCf;
    QString paginaMostrata;
    QString codiceDuranteLaPagina;
    QString annoDuranteLaPagina;
    int salvataggiDellaPagina = 0;
    int importazioni = 0;
};

TEST_F(NuovaApri, TheAnswerBecomesTheCodeOrIsRefused)
{
    // The answer is cut to ten characters, then upper-cased and stripped of what is not a letter
    // or digit. The cut counts leading blanks: "  rossi mario 1" becomes "  rossi ma", hence
    // ROSSIMA. Three characters left are enough (ABC), two are not (AB).
    struct Caso {
        std::optional<QString> risposta;
        QString codice; // empty: refused
    } casi[] = {
        {QString("ab-c"), "ABC"},
        {QString("a-b"), ""},
        {QString("A.B.C.D.E.FGH"), "ABCDE"}, // cut to 10 before the symbols go
        {QString("  rossi mario 1"), "ROSSIMA"},
        // One character for one when upper-casing: a letter without a single
        // capital (ß) is dropped, so the code never grows past 10 characters.
        {QString::fromUtf8("abcdefghi\u00DF"), "ABCDEFGHI"},
        {QString::fromUtf8("\u00DFtra\u00DFe"), "TRAE"},
        {QString(""), ""},
        {std::nullopt, ""}, // the box cancelled
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.risposta.value_or("<annulla>").toStdString());
        // The fixture lasts for the whole loop: without this, the page shown for an accepted code
        // would still be recorded when the next one is refused.
        paginaMostrata.clear();
        ui.input(c.risposta, "Inserire un codice di 10 caratteri da assegnare alla nuova dichiarazione.");
        // The error box is scripted for refused codes alone; an accepted one has to go through
        // with no message.
        if (c.codice.isEmpty())
            ui.answer(fv::vbOK, "Codice dichiarazione non valido");
        const bool esito = NuovaDichiarazione(false);
        EXPECT_EQ(esito, !c.codice.isEmpty());
        if (c.codice.isEmpty()) {
            EXPECT_EQ(ui.asked().last().title, "Nuova dichiarazione");
            EXPECT_EQ(ui.asked().last().style, fv::vbCritical);
            EXPECT_TRUE(paginaMostrata.isEmpty());
            EXPECT_EQ(CodiceCorrente, QString(10, u' '));
        } else {
            EXPECT_EQ(codiceDuranteLaPagina, c.codice.leftJustified(10, u' '));
            EXPECT_EQ(CodiceDichiarazione(), c.codice);
            EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("SELECT CodiceFiscale FROM Catalogo WHERE Codice = ?",
                                                         {c.codice}),
                      kCf);
        }
        EXPECT_TRUE(nessunaTabellaAperta());
    }
    // Of the eight answers five are accepted, each with a different code; the three refused ones
    // leave no row.
    EXPECT_EQ(contaCatalogo(), 5);
}

TEST_F(NuovaApri, NewAnnualReturnIsSavedTwiceTakesOverLastYearAndJoinsTheRecentList)
{
    ui.input(QString("rossi"));
    ASSERT_TRUE(NuovaDichiarazione(false));
    EXPECT_EQ(paginaMostrata, "Informativa");
    // One save is the page's own. The second, made by NuovaDichiarazione after the import, is not
    // counted here and shows in the stored B50 below.
    EXPECT_EQ(salvataggiDellaPagina, 1);
    EXPECT_EQ(importazioni, 1);
    // The page does not write B29: a new return is given its single module by the program.
    EXPECT_EQ(TestoDato(collIVA.Valore("B29")), "1");
    EXPECT_EQ(TestoDato(collIVC.Valore("B2")), kCf); // copied after the page
    // The second save stored the previous year's data as well.
    EXPECT_EQ(DatabaseRegistrato("dbIVA")
                  .Valore("SELECT Valore FROM " + TabellaDelCodice("Dichiarazione0", "ROSSI") + " WHERE NomeCampo = 'B50'")
                  .toString(),
              "dall'anno precedente");
    EXPECT_EQ(finestra.recenti, QStringList{"ROSSI: ROSSI SRL (" + kCf + ")"});
    EXPECT_TRUE(finestra.calls.contains("AttivaOpzione(0,True)"));
    EXPECT_EQ(finestra.calls.last(), "DisplayMRUList");
}

TEST_F(NuovaApri, NewCommunicationPresetsTheYearAndCopiesTheFiscalCode)
{
    ui.input(QString("bianchi"));
    ASSERT_TRUE(NuovaDichiarazione(true));
    EXPECT_EQ(paginaMostrata, "Comunicazione");
    EXPECT_EQ(annoDuranteLaPagina, "2015");
    // The copy goes the other way from an annual return: the page writes the code in collIVC and
    // it is carried over to collIVA.
    EXPECT_EQ(TestoDato(collIVA.Valore("B2")), kCf);
    EXPECT_EQ(importazioni, 0); // only an annual return takes over last year's data
    EXPECT_EQ(finestra.recenti, QStringList{"BIANCHI: BIANCHI ANNA (" + kCf + ")"});
}

TEST_F(NuovaApri, APageLeftWithoutAValidFiscalCodeEndsWithNoDeclarationOpen)
{
    // The order of the cases matters. Both use the code "verdi", and the second leaves it in the
    // catalogue: run first, it would make the other case find an existing declaration, and a count
    // of one instead of zero.
    struct Caso {
        QString cf;
        int righeCatalogo; // a confirmed page has saved already, and that stays
    } casi[] = {{"", 0}, {"RSSMRA80A01H501X", 1}};
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.cf.toStdString());
        cfDaPagina = c.cf;
        ui.input(QString("verdi"));
        finestra.calls.clear();
        EXPECT_FALSE(NuovaDichiarazione(false));
        EXPECT_EQ(CodiceCorrente, QString(10, u' '));
        EXPECT_TRUE(collIVA.isEmpty());
        EXPECT_EQ(finestra.calls.last(), "AttivaOpzione(0,False)");
        EXPECT_TRUE(finestra.recenti.isEmpty());
        EXPECT_EQ(contaCatalogo(), c.righeCatalogo);
        EXPECT_EQ(importazioni, 0);
    }
}

// The code typed decides, not the kind asked for: a communication is requested, but ROSSI exists,
// so both its annual and its communication data are loaded and no page appears.
TEST_F(NuovaApri, AnExistingCodeOpensThatDeclarationWithoutItsPage)
{
    memorizza("ROSSI");
    ui.input(QString("Rossi"));
    ASSERT_TRUE(NuovaDichiarazione(true));
    EXPECT_TRUE(paginaMostrata.isEmpty());
    EXPECT_EQ(CodiceDichiarazione(), "ROSSI");
    EXPECT_EQ(TestoDato(collVA(1).Valore("VA002001")), "011100");
    EXPECT_EQ(TestoDato(collIVC.Valore("B40")), "01234567890");
    EXPECT_EQ(finestra.recenti, QStringList{"ROSSI: ROSSI SRL (" + kCf + ")"});
    EXPECT_TRUE(nessunaTabellaAperta());
}

TEST_F(NuovaApri, OpenRoutesEveryRowToItsPageAndModule)
{
    memorizza("ROSSI", 3);
    // Drops the calls recorded while the declaration was being stored, since the whole list is
    // compared below.
    finestra.calls.clear();
    ASSERT_TRUE(ApriDichiarazione(" ROSSI ", false));
    EXPECT_EQ(CodiceCorrente, "ROSSI     ");
    // Three modules, also where module 3 holds nothing.
    for (const ArrayModuli *a : {&collVA, &collVB, &collVE, &collVF, &collVJ, &collVL, &collV1})
        EXPECT_EQ(a->UBound(), 3);
    EXPECT_TRUE(collVA(3).isEmpty());
    EXPECT_EQ(TestoDato(collVE(3).Valore("VE025002")), "1500");
    EXPECT_EQ(TestoDato(collVO.Valore("VO001001")), "1");
    EXPECT_EQ(TestoDato(collIVA.Valore("B14")), "ROSSI SRL");
    EXPECT_EQ(TestoDato(collIVC.Valore("B40")), "01234567890");
    // The full sequence is compared, so an extra or moved call fails as well. The option is
    // switched off while the old declaration goes and on again only once the new one is loaded and
    // in the recent list.
    EXPECT_EQ(finestra.calls, (QStringList{"TogliSegnoRecente", "AggiornaStatusBar", "AttivaOpzione(0,False)",
                                           "AggiungiRecente", "DisplayMRUList", "AttivaOpzione(0,True)",
                                           "AggiornaStatusBar"}));
    // The annual data are already there, so last year's must not be brought in over them.
    EXPECT_EQ(importazioni, 0);
}

TEST_F(NuovaApri, AnExistingCodeIsFoundWhateverItsLetterCaseAndTheBlanksTyped)
{
    struct Caso {
        const char *memorizzato; // the code as the catalogue holds it
        const char *risposta;
    } casi[] = {
        {"ROSSI", " rossi "},
        {"Rossi", "ROSSI"},
        {"ros12", "Ros-12"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.memorizzato);
        memorizza(c.memorizzato);
        paginaMostrata.clear();
        ui.input(QString(c.risposta));
        ASSERT_TRUE(NuovaDichiarazione(false));
        EXPECT_TRUE(paginaMostrata.isEmpty());
        EXPECT_EQ(TestoDato(collVA(1).Valore("VA002001")), "011100");
        // Still one row: the stored declaration was opened, not doubled under the upper-case code.
        EXPECT_EQ(contaCatalogo(), 1);
        EXPECT_TRUE(nessunaTabellaAperta());
        ChiudiDichiarazione(true);
        // Only the catalogue is emptied, after the closing, so that the count of one holds for the
        // next case too.
        DatabaseRegistrato("dbIVA").Execute("DELETE FROM Catalogo");
    }
}

TEST_F(NuovaApri, StoredCodesWithBlanksAroundThemFindTheirFields)
{
    memorizza("ROSSI", 2);
    Database &db = DatabaseRegistrato("dbIVA");
    const QString annuale = TabellaDelCodice("Dichiarazione0", "ROSSI");
    // Both the blanks around the name and the module stored as text must be resolved: the value
    // has to arrive in collVB(2) under the plain name.
    db.Execute("INSERT INTO " + annuale + " (NomeCampo, Valore, Modulo) VALUES (' VB001001 ', 'X', '2')");
    db.Execute("INSERT INTO " + annuale + " (NomeCampo, Valore, Modulo) VALUES ('VD001001', 12, 1)");
    db.Execute("INSERT INTO " + TabellaDelCodice("Comunicazione0", "ROSSI") +
               " (NomeCampo, Valore, Modulo) VALUES ('B41 ', 'Y', 1)");
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
    EXPECT_EQ(TestoDato(collVB(2).Valore("VB001001")), "X");
    // The key is given in lower case on purpose: collections find their fields whatever the case.
    // The number 12 comes back as text.
    EXPECT_EQ(TestoDato(collVD.Valore("vd001001")), "12");
    EXPECT_EQ(TestoDato(collIVC.Valore("B41")), "Y");
    EXPECT_EQ(TestoDato(collIVC.Valore("B40")), "01234567890");
    // Rows with blanks around a known name count as handled; they must not be set aside as ones
    // the model cannot hold.
    EXPECT_TRUE(righeNonGestite.empty());

    // Silent, with only the communication's table missing: it is created
    // while the annual rows are read, and they all arrive.
    ChiudiDichiarazione(true);
    db.EliminaTabella("Comunicazione0ROSSI");
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
    EXPECT_EQ(TestoDato(collVE(2).Valore("VE025002")), "1500");
    EXPECT_EQ(TestoDato(collVB(2).Valore("VB001001")), "X");
    // The communication's table was made anew and is empty, so the B40 loaded earlier must not
    // linger in memory.
    EXPECT_TRUE(collIVC.isEmpty());
    EXPECT_TRUE(db.EsisteTabella("Comunicazione0ROSSI"));
    EXPECT_TRUE(nessunaTabellaAperta());
}

TEST_F(NuovaApri, AMissingTableIsNotFoundUnlessSilentWhichCreatesIt)
{
    memorizza("ROSSI");
    ui.answer(fv::vbOK, "Impossibile trovare la dichiarazione 'NESSUNO'!");
    EXPECT_FALSE(ApriDichiarazione("NESSUNO", false));
    EXPECT_EQ(ui.asked().last().title, "Errore");
    EXPECT_EQ(ui.asked().last().style, fv::vbCritical);
    EXPECT_EQ(CodiceCorrente, QString(10, u' '));
    EXPECT_TRUE(nessunaTabellaAperta());
    // A failed search must leave the archive as it was, without creating the table it looked for.
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0NESSUNO"));

    // Only one of the two tables there: still not found, and nothing open.
    DatabaseRegistrato("dbIVA").EliminaTabella("Comunicazione0ROSSI");
    ui.answer(fv::vbOK, "Impossibile trovare la dichiarazione 'ROSSI'!");
    EXPECT_FALSE(ApriDichiarazione("ROSSI", false));
    EXPECT_TRUE(nessunaTabellaAperta());
    EXPECT_TRUE(collIVA.isEmpty());

    // Silent: no message, the tables are created and the declaration is open.
    finestra.calls.clear();
    EXPECT_TRUE(ApriDichiarazione("NUOVO", true));
    EXPECT_TRUE(DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0NUOVO"));
    EXPECT_TRUE(DatabaseRegistrato("dbIVA").EsisteTabella("Comunicazione0NUOVO"));
    EXPECT_EQ(CodiceDichiarazione(), "NUOVO");
    // With nothing stored under the code, the option stays off and the recent list is not touched.
    EXPECT_EQ(finestra.calls, QStringList{"AttivaOpzione(0,False)"});
    EXPECT_TRUE(nessunaTabellaAperta());
}

TEST_F(NuovaApri, ACommunicationOnlyDeclarationOpensAsAFreshAnnualReturn)
{
    ui.input(QString("bianchi"));
    ASSERT_TRUE(NuovaDichiarazione(true));
    ChiudiDichiarazione(true);

    ASSERT_TRUE(ApriDichiarazione("BIANCHI", false));
    // Creating the communication imported nothing, so this one import comes from the opening,
    // which finds no annual data and prepares the return as a new one.
    EXPECT_EQ(importazioni, 1);
    EXPECT_EQ(TestoDato(collIVA.Valore("B29")), "1");
    // The communication's fields have other names in the annual return: B10 goes to B12, B11 to
    // B13 and B18 to B66.
    EXPECT_EQ(TestoDato(collIVA.Valore("B12")), "BIANCHI"); // surname
    EXPECT_EQ(TestoDato(collIVA.Valore("B13")), "ANNA");    // first name
    EXPECT_EQ(TestoDato(collIVA.Valore("B66")), "ROMA");
    EXPECT_FALSE(collIVA.Contiene("B14"));
    EXPECT_EQ(TestoDato(collIVA.Valore("B50")), "dall'anno precedente");
    EXPECT_EQ(collVA.UBound(), 1);
}

TEST_F(NuovaApri, RowsOfModulesBeyondTheCountAreKeptAndTheCountFollowsThem)
{
    memorizza("ROSSI", 2, /*moduloExtra*/ 4);
    ui.answer(fv::vbOK, "contiene dati di 4 moduli, ma il numero dei moduli indicato è 2");
    ASSERT_TRUE(ApriDichiarazione("ROSSI", false));
    EXPECT_EQ(collVB.UBound(), 4);
    EXPECT_EQ(TestoDato(collVB(4).Valore("VB001001")), "X");
    // The count is raised from 2 to the highest module found. The save below stores it, so the
    // next opening finds count and rows in agreement.
    EXPECT_EQ(TestoDato(collIVA.Valore("B29")), "4");

    // The next save keeps module 4.
    ASSERT_TRUE(SalvaDichiarazione());
    ChiudiDichiarazione(true);
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true)); // silent: nothing asked
    EXPECT_EQ(TestoDato(collVB(4).Valore("VB001001")), "X");
}

TEST_F(NuovaApri, RowsTheModelCannotHoldOpenWithAWarningAndSurviveEverySave)
{
    const QString tabella = TabellaDelCodice("Dichiarazione0", "ROSSI");
    // The stray rows as stored, values and modules quoted.
    auto righeEstranee = [&] {
        // quote() keeps text, numbers and blanks apart and turns NULL into the word NULL, which
        // would otherwise make the whole joined row null. The inner ORDER BY keeps the rows in the
        // same order from one reading to the next, so that the strings can be compared.
        return DatabaseRegistrato("dbIVA")
            .Valore("SELECT group_concat(quote(NomeCampo) || '=' || quote(Valore) || '@' || quote(Modulo), '|') "
                    "FROM (SELECT * FROM " + tabella + " WHERE NomeCampo IN ('VB001001', 'VZ001001', ' VZ002001') "
                    "ORDER BY NomeCampo, Modulo)")
            .toString();
    };
    memorizza("ROSSI", 1);
    // A row of module 0 of a known page, a row of a page the model does not
    // know (its code with a leading blank, its value and module as stored,
    // a null module among them).
    Database &db = DatabaseRegistrato("dbIVA");
    db.Execute("INSERT INTO " + tabella + " (NomeCampo, Valore, Modulo) VALUES ('VB001001', 'X', 0)");
    db.Execute("INSERT INTO " + tabella + " (NomeCampo, Valore, Modulo) VALUES ('VZ001001', ' 12,50 ', 3)");
    db.Execute("INSERT INTO " + tabella + " (NomeCampo, Valore, Modulo) VALUES (' VZ002001', 'Y', NULL)");
    const QString prima = righeEstranee();
    // Two separators mean three rows. Without this check, an empty string before and after would
    // pass for rows kept intact.
    ASSERT_EQ(prima.count('|'), 2) << prima.toStdString();

    ui.answer(fv::vbOK, "contiene dati che il programma non gestisce");
    // The warning does not stop the opening: the declaration is usable and the stray rows wait in
    // `righeNonGestite` for the next save.
    ASSERT_TRUE(ApriDichiarazione("ROSSI", false));
    EXPECT_EQ(ui.asked().last().style, fv::vbExclamation);
    EXPECT_TRUE(ui.asked().last().text.contains("VZ001001 (modulo 3)"));
    EXPECT_EQ(CodiceDichiarazione(), "ROSSI");
    EXPECT_EQ(TestoDato(collVA(1).Valore("VA002001")), "011100");

    // Saved, saved again after a change, and saved under another code: the
    // rows go back exactly as they were.
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(righeEstranee(), prima);
    AggiungiDato(collVA(1), "VA002001", QStringLiteral("471100"));
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(righeEstranee(), prima);
    ChiudiDichiarazione(true);
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true)); // silent: opened without a word
    EXPECT_EQ(TestoDato(collVA(1).Valore("VA002001")), "471100");
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(righeEstranee(), prima);

    // Closing forgets them: a new return does not inherit them.
    ChiudiDichiarazione(true);
    EXPECT_TRUE(righeNonGestite.empty());
}

TEST_F(NuovaApri, ANewReturnWhosePageIsMissingSaysSoBeforeTouchingTheOpenOne)
{
    memorizza("ROSSI");
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
    // An empty service means that the page is not available. This has to be found before the code
    // is asked for and the open declaration closed, or the user would lose it for nothing.
    servizi().MostraComunicazione = nullptr;
    ui.answer(fv::vbOK, "Opzione non ancora disponibile!");
    EXPECT_FALSE(NuovaDichiarazione(true));
    EXPECT_EQ(ui.asked().size(), 1); // no code asked
    EXPECT_EQ(CodiceDichiarazione(), "ROSSI");
    EXPECT_EQ(TestoDato(collVA(1).Valore("VA002001")), "011100");
    EXPECT_EQ(contaCatalogo(), 1);
}

TEST_F(NuovaApri, TheProgramClosedWhileThePageIsOpenEndsTheNewReturnWithoutAWord)
{
    // Takes the place of the page set in SetUp. The save must come before the database is closed,
    // as it writes there.
    servizi().MostraInformativa = [this] {
        AggiungiDato(collIVA, "B2", cfDaPagina);
        // The shut-down closes the page (saving it) and then the database.
        EXPECT_TRUE(SalvaDichiarazione());
        ChiudiDatabase("dbIVA", false);
    };
    ui.input(QString("nuovo"));
    // When the page returns, the database is gone: NuovaDichiarazione has to notice it and stop
    // before the import and the second save, which need it.
    EXPECT_FALSE(NuovaDichiarazione(false));
    EXPECT_EQ(ui.asked().size(), 1); // the code only: no error about the database
    // Trimmed, so that both an empty code and one of ten blanks count as no declaration open.
    EXPECT_TRUE(CodiceCorrente.trimmed().isEmpty());
}

TEST_F(NuovaApri, TheListIsShownOnlyWhenTheCatalogueHoldsADeclaration)
{
    int mostrato = 0;
    // Captures a local by reference, which is fine as long as the list is opened only within this
    // test; TearDown then removes the service.
    servizi().MostraElenco = [&] { ++mostrato; };
    ui.answer(fv::vbOK, "Nessuna dichiarazione memorizzata!");
    ApriElenco(); // no catalogue at all
    EXPECT_EQ(ui.asked().last().title, "Apri dichiarazione");
    EXPECT_EQ(ui.asked().last().style, fv::vbExclamation);
    memorizza("ROSSI");
    ApriElenco();
    EXPECT_EQ(mostrato, 1);
    EXPECT_TRUE(nessunaTabellaAperta());

    // A catalogue that is there but empty holds nothing to list.
    DatabaseRegistrato("dbIVA").Execute("DELETE FROM Catalogo");
    ui.answer(fv::vbOK, "Nessuna dichiarazione memorizzata!");
    ApriElenco();
    // Still one, from the call made while ROSSI was in the catalogue: neither the missing nor the
    // empty catalogue shows the list.
    EXPECT_EQ(mostrato, 1);
    EXPECT_TRUE(nessunaTabellaAperta());
}

} // namespace
