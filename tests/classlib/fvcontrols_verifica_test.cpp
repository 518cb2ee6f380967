// Input fields: checks and balloon messages, totals and dependent fields.
#include "fvcontrols_fixture.h"
#include "common/ScriptedInteraction.h"
#include "platform/ItalianText.h"

#include <functional>
#include <random>

using fv::Currency;
using fvtest::PaginaCampi;

namespace {

// Exercises FVControls, the wrapper round a Qt input widget, by setting or typing values and
// reading back text, enabled state and balloon. The tests fall into three groups, on fixtures
// derived from PaginaCampi, which supplies the window, the widgets and the helpers for moving the
// focus and typing. The first checks field contents against style, bounds and a caller's own
// check; the second follows amounts through registered formulas into totals; the third follows the
// emptying and enabling of dependent fields. Lists and formulas have to be registered before the
// values whose effect is tested. Expected amounts come from decimal text with a point, which must
// parse because the result is dereferenced at once.
Currency importo(const char *testo) { return *Currency::fromDecimalString(QString::fromLatin1(testo)); }

// ---------------------------------------------------------------------------
// Checks and messages

struct CasoVerifica {
    // Goes into the trace, so a failed expectation in the loop tells which row it belongs to.
    const char *nome;
    enumSTILE stile;
    // An empty QVariant means no bound on that side. A bound may be a number, a QDate or Italian
    // text: "10,5" is read as ten and a half and quoted in the message as 10,50.
    QVariant minimo, massimo;
    bool obbligatorio;
    QString descrizione;
    QString testo;
    // Passed to TestoCorretto in this order. With the first, 150 over a maximum of 100 becomes
    // 100,00 and passes, though the balloon still tells the user. The second silences the balloon
    // for bounds and dates, but the mandatory zero row expects its message even so.
    bool autoCorrezione, noErrorMsg;
    bool esito;
    QString messaggio; // empty: no balloon
    // The field's description, or "Errore!!!" when it has none. The mandatory message uses
    // "Errore!!!" even for a described field, because the description is already inside its text.
    QString titolo;
    QString testoDopo; // text after a passed check (empty: not looked at)
};

class Verifica : public PaginaCampi {};

// The rows also fix the order of the checks: style, then minimum, then maximum. 31/02/1980 is
// refused as a date although both bounds lie in 1980, and 3 with minimum 10 and maximum 5 reports
// only the minimum. An empty amount that is not mandatory skips its minimum and becomes 0,00,
// while a 0 in a NUMERI field is still held to a minimum of 1.
TEST_F(Verifica, BoundsMandatoryFieldsAndStyleChecks)
{
    // The description is inserted as it is, so a field without one gives two spaces in a row, as
    // the row "vuoto senza descrizione" expects.
    const QString obbl = QStringLiteral("Il campo Imponibile è obbligatorio!");
    const CasoVerifica casi[] = {
        {"sopra il massimo", FvTextBoxVALUTA, {}, 100, false, "Imponibile", "150", false, false, false,
         "Valore massimo consentito: 100,00", "Imponibile", ""},
        {"corretto al massimo", FvTextBoxVALUTA, {}, 100, false, "Imponibile", "150", true, false, true,
         "Valore massimo consentito: 100,00", "Imponibile", "100,00"},
        {"corretto in silenzio", FvTextBoxVALUTA, {}, 100, false, "Imponibile", "150", true, true, true, "", "",
         "100,00"},
        {"sotto il minimo senza titolo", FvTextBoxVALUTA, QStringLiteral("10,5"), {}, false, "", "3", false, false,
         false, "Valore minimo consentito: 10,50", "Errore!!!", ""},
        {"il minimo ferma il massimo", FvTextBoxVALUTA, 10, 5, false, "", "3", false, false, false,
         "Valore minimo consentito: 10,00", "Errore!!!", ""},
        {"zero obbligatorio", FvTextBoxVALUTA, {}, {}, true, "Imponibile", "0", false, true, false, obbl,
         "Errore!!!", ""},
        {"zero non obbligatorio senza limiti", FvTextBoxVALUTA, 10, {}, false, "Imponibile", "", false, false, true,
         "", "", "0,00"},
        {"vuoto senza descrizione", FvTextBoxNORMALE, {}, {}, true, "", " ", false, false, false,
         "Il campo  è obbligatorio!", "Errore!!!", ""},
        {"incollato non numero: minimo", FvTextBoxVALUTA, 10, {}, false, "", "abc", false, false, true, "", "", ""},
        {"incollato non numero: massimo", FvTextBoxVALUTA, {}, 10, false, "", "abc", false, false, false,
         "Valore massimo consentito: 10,00", "Errore!!!", ""},
        {"data impossibile", FvTextBoxDATA, {}, {}, false, "", "32/13/2015", false, false, false, "Data non valida",
         "Errore!!!", ""},
        {"data impossibile in silenzio", FvTextBoxDATA, {}, {}, false, "", "32/13/2015", false, true, false, "", "",
         ""},
        {"data vuota", FvTextBoxDATA, {}, {}, false, "", "", false, false, true, "", "", ""},
        {"data prima del minimo", FvTextBoxDATA, QDate(2015, 1, 1), {}, false, "Data", "31/12/2014", false, false,
         false, "Valore minimo consentito: 01/01/2015", "Data", ""},
        {"data riscritta", FvTextBoxDATA, {}, {}, false, "", "1/2/15", false, false, true, "", "", "01/02/2015"},
        {"31 febbraio", FvTextBoxDATA, {}, {}, false, "", "31/02/1980", false, false, false, "Data non valida", "Errore!!!", ""},
        {"29 febbraio non bisestile", FvTextBoxDATA, {}, {}, false, "", "29/02/2015", false, false, false,
         "Data non valida", "Errore!!!", ""},
        {"29 febbraio bisestile", FvTextBoxDATA, {}, {}, false, "", "29/02/2016", false, false, true, "", "",
         "29/02/2016"},
        {"giorno zero", FvTextBoxDATA, {}, {}, false, "", "00/01/2015", false, false, false, "Data non valida", "Errore!!!", ""},
        {"32 gennaio", FvTextBoxDATA, {}, {}, false, "", "32/01/2015", false, false, false, "Data non valida", "Errore!!!", ""},
        {"mese 13", FvTextBoxDATA, {}, {}, false, "", "15/13/2015", false, false, false, "Data non valida", "Errore!!!", ""},
        {"31 dicembre", FvTextBoxDATA, {}, {}, false, "", "31/12/2015", false, false, true, "", "", "31/12/2015"},
        {"31 febbraio entro i limiti", FvTextBoxDATA, QDate(1980, 1, 1), QDate(1980, 12, 31), false, "Data",
         "31/02/1980", false, false, false, "Data non valida", "Data", ""},
        {"numero sopra il massimo", FvTextBoxNUMERI, {}, 9, false, "Codice carica", "12", false, false, false,
         "Valore massimo consentito: 9", "Codice carica", ""},
        {"numero zero sotto il minimo", FvTextBoxNUMERI, 1, 255, true, "Numero di moduli", "0", false, false, false,
         "Valore minimo consentito: 1", "Numero di moduli", ""},
        {"numero zero senza minimo", FvTextBoxNUMERI, {}, 9, false, "", "0", false, false, true, "", "", ""},
        {"numero vuoto obbligatorio", FvTextBoxNUMERI, 1, 255, true, "Numero di moduli", "", false, false, false,
         "Il campo Numero di moduli è obbligatorio!", "Errore!!!", ""},
        {"codice fiscale errato", FvTextBoxCODICEFISCALE, {}, {}, false, "", "RSSMRA80A01H501A", false, false, false,
         "Codice fiscale non valido", "Errore!!!", ""},
        {"codice fiscale giusto", FvTextBoxCODICEFISCALE, {}, {}, false, "", "RSSMRA80A01H501U", false, false, true,
         "", "", "RSSMRA80A01H501U"},
        {"codice fiscale vuoto", FvTextBoxCODICEFISCALE, {}, {}, false, "", "", false, false, true, "", "", ""},
        {"partita iva errata", FvTextBoxPARTITAIVA, {}, {}, false, "Partita iva", "12345678901", false, false, false,
         "Partita IVA non valida", "Partita iva", ""},
        {"partita iva estera", FvTextBoxPARTITAIVA, {}, {}, false, "", "DE123456789", false, false, true, "", "",
         "DE123456789"},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(k.nome);
        // A new wrapper for each row on the same line edit, so bounds and balloon of one row
        // cannot reach the next.
        FVControls f(c, k.stile);
        f.ValoreMinimo(k.minimo).ValoreMassimo(k.massimo).Obbligatorio(k.obbligatorio).Descrizione(k.descrizione);
        // The text is set after the bounds and without typing, which lets in content such as "abc"
        // in an amount field, as a paste would.
        c->setText(k.testo);
        EXPECT_EQ(f.TestoCorretto(k.autoCorrezione, k.noErrorMsg), k.esito);
        EXPECT_EQ(balloonVisibile(f), !k.messaggio.isEmpty());
        EXPECT_EQ(testoBalloon(f), k.messaggio);
        EXPECT_EQ(titoloBalloon(f), k.titolo);
        // The icon is read only where a message is expected, since TipMessaggio can be null when
        // nothing has been shown.
        if (!k.messaggio.isEmpty()) {
            EXPECT_EQ(f.TipMessaggio()->Finestra()->icona(), TTIconError);
        }
        // A refused text is left wholly selected, so that the next key typed replaces it.
        if (!k.esito) {
            EXPECT_EQ(c->selectedText(), c->text());
        }
        if (!k.testoDopo.isEmpty()) {
            EXPECT_EQ(c->text(), k.testoDopo);
        }
    }
}

// The check of what the box may hold gets the value as it would be stored
// (an amount without its thousands points, a date in full, a text in the
// field's letter case) and refuses it with its reason in the balloon; a
// field it passes goes on to its bounds and is reformatted as ever.
TEST_F(Verifica, TheBoxCheckSeesTheStoredValueAndNamesItsReason)
{
    struct Caso {
        const char *nome;
        enumSTILE stile;
        bool maiuscolo;
        QString testo;
        QString visto;     // what the check is given ("": not called)
        bool esito;
        QString messaggio; // empty: no balloon
    } const casi[] = {
        {"importo negativo", FvTextBoxVALUTA, false, "-1.500", "-1500", false, "Il segno non è ammesso"},
        {"importo positivo", FvTextBoxVALUTA, false, "1.500", "1500", true, ""},
        {"data", FvTextBoxDATA, false, "1/2/15", "01/02/2015", true, ""},
        {"testo in maiuscolo", FvTextBoxNORMALE, true, "rm", "RM", true, ""},
        {"testo con un TAB", FvTextBoxNORMALE, false, "A\tB", "A\tB", false, "Contiene un carattere non ammesso"},
        {"vuoto: nessun controllo", FvTextBoxNORMALE, false, "", "", true, ""},
        {"lo stile rifiuta prima", FvTextBoxDATA, false, "32/13/2015", "", false, "Data non valida"},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        FVControls f(c, k.stile);
        f.TuttoMaiuscolo(k.maiuscolo);
        // Stays empty when the check is not called, which is how the rows for an empty field and
        // for an impossible date prove that it was skipped.
        QString visto;
        // The check returns an empty string to accept and a reason to refuse. The reasons start in
        // lower case here and with a capital in the expected balloon, so the field has to raise
        // the first letter itself.
        f.Controllo([&visto](const QString &valore) {
            visto = valore;
            if (valore.startsWith(u'-'))
                return QStringLiteral("il segno non è ammesso");
            return valore.contains(u'\t') ? QStringLiteral("contiene un carattere non ammesso") : QString();
        });
        c->setText(k.testo);
        EXPECT_EQ(f.TestoCorretto(), k.esito);
        // Compares with the normalised form and not the typed one: "-1.500" must arrive as "-1500"
        // and "1/2/15" as "01/02/2015".
        EXPECT_EQ(visto, k.visto);
        EXPECT_EQ(testoBalloon(f), k.messaggio);
        // Without messages, refused all the same.
        if (!k.esito) {
            // Replaces the message of the first check with an empty one that is not shown, before
            // the silent second check.
            f.ToolTipMessage(QString(), QString(), TTIconInfo, false);
            // Set again so that the second check starts from the typed text, whatever the first
            // one did to it.
            c->setText(k.testo);
            EXPECT_FALSE(f.TestoCorretto(false, true));
        }
    }
}

TEST_F(Verifica, ComboBoxBalloonPointsAtTheComboBox)
{
    FVControls f(combo, FvTextBoxNUMERI);
    f.ValoreMassimo(9);
    combo->setEditText(QStringLiteral("12"));
    EXPECT_FALSE(f.TestoCorretto());
    ASSERT_TRUE(balloonVisibile(f));
    EXPECT_EQ(testoBalloon(f), QStringLiteral("Valore massimo consentito: 9"));
    // An editable combo box takes its text in an inner line edit, but the balloon has to be
    // attached to the combo box itself.
    EXPECT_EQ(f.TipMessaggio()->Finestra()->tool(), combo);
}

// Disabling the tooltip removes the message and not the check: 150 over a maximum of 100 is still
// refused.
TEST_F(Verifica, DisabledTooltipFailsSilently)
{
    fa->Stile(FvTextBoxVALUTA);
    fa->ValoreMassimo(100).DisableTooltip(true);
    // Even a message asked for directly creates no balloon object, so callers must be ready for a
    // null TipMessaggio.
    fa->ToolTipMessage(QStringLiteral("x"), QString(), TTIconError, true);
    EXPECT_EQ(fa->TipMessaggio(), nullptr);
    a->setText(QStringLiteral("150"));
    EXPECT_FALSE(fa->TestoCorretto());
    EXPECT_EQ(fa->TipMessaggio(), nullptr);
}

TEST_F(Verifica, MessageTitlesAndColoursByIcon)
{
    struct Caso {
        ttIconType icona;
        QString titolo;
        QString atteso;
        // Whether the background is the pink compared below; warnings and errors have it, plain
        // information does not.
        bool rosso;
    };
    const Caso casi[] = {
        {TTIconWarning, "", "Avvertimento!!!", true},
        {TTIconError, "", "Errore!!!", true},
        {TTIconError, "Imponibile", "Imponibile", true},
        {TTIconInfo, "", "", false},
    };
    // The same field serves all rows, so the last one also shows that neither the pink nor a
    // default title is carried over from the error before it.
    for (const auto &k : casi) {
        fa->ToolTipMessage(QStringLiteral("testo"), k.titolo, k.icona, false);
        ASSERT_NE(fa->TipMessaggio(), nullptr);
        FVFinestraTip *w = fa->TipMessaggio()->Finestra();
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(w->balloon());
        EXPECT_EQ(w->titolo(), k.atteso);
        EXPECT_EQ(w->sfondo() == QColor(255, 192, 192), k.rosso);
    }
}

TEST_F(Verifica, FilledFieldsByKindAndStyle)
{
    // Declared before its wrapper, so the wrapper is destroyed first and never outlives the box it
    // refers to.
    QCheckBox ck(&finestra);
    FVControls fck(&ck);
    // The half-checked state counts as not filled; only a full check does.
    ck.setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(fck.CampoPieno());
    ck.setCheckState(Qt::Checked);
    EXPECT_TRUE(fck.CampoPieno());

    // What zero means depends on the style: an amount of 0 is an empty field, while "0" in a
    // NUMERI field further down is a filled one.
    fa->Stile(FvTextBoxVALUTA);
    fa->Valore(0);
    EXPECT_FALSE(fa->CampoPieno());
    fa->Valore(1);
    EXPECT_TRUE(fa->CampoPieno());
    // A NOINPUT field does not count as filled even when it holds text.
    fb->Stile(FvTextBoxNOINPUT);
    b->setText(QStringLiteral("testo"));
    EXPECT_FALSE(fb->CampoPieno());
    fc->Stile(FvTextBoxNUMERI);
    c->setText(QStringLiteral("0"));
    EXPECT_TRUE(fc->CampoPieno());
}

// ---------------------------------------------------------------------------
// Totals

class Totali : public PaginaCampi {
protected:
    // A VALUTA field on the page.
    FVControls *campo(int decimali = 2)
    {
        // The window is its Qt parent and deletes it, so the tests can create fields freely
        // without cleaning up.
        auto *e = new QLineEdit(&finestra);
        // A widget added to a window already on screen stays hidden until shown, and a hidden one
        // cannot take the focus that typing needs.
        e->show();
        auto *f = new FVControls(e, FvTextBoxVALUTA, &finestra);
        f->Decimali(decimali);
        return f;
    }
    // The cast holds only for fields made by campo, which wrap a QLineEdit.
    static QLineEdit *testo(FVControls *f) { return static_cast<QLineEdit *>(f->FVOggetto()); }
    // The user types the amount into the field and leaves it.
    void digita(FVControls *f, const QString &importo)
    {
        fuoco(f->FVOggetto());
        scrivi(importo);
        // Moving the focus away ends the edit; the tests look at the totals only after this.
        fuoco(annulla);
    }
};

TEST_F(Totali, PageTotalFollowsItsLinesWhateverTheOrder)
{
    FVControls *righe[] = {campo(), campo(), campo()};
    FVControls *totale = campo();
    for (auto *r : righe)
        ASSERT_TRUE(r->AggiungiFormula(FvSOMMA, totale));
    // Registering a formula is enough to turn the target into a total: it is disabled for the user
    // and set in bold before any amount arrives.
    EXPECT_FALSE(totale->FVOggetto()->isEnabled());
    EXPECT_TRUE(totale->FVOggetto()->font().bold());

    digita(righe[0], "100");
    digita(righe[1], "200");
    digita(righe[2], "50");
    EXPECT_EQ(testo(totale)->text(), QStringLiteral("350,00"));
    EXPECT_TRUE(totale->CampoModificato());
    // The new amount has to take the place of the old one: 100 + 20 + 50 is 170, whereas adding it
    // to the 350 already there would give 370.
    digita(righe[1], "20");
    EXPECT_EQ(totale->Valore().value<Currency>(), importo("170"));
    // Leaving or checking a line again adds nothing.
    fuoco(righe[0]->FVOggetto());
    fuoco(annulla);
    EXPECT_TRUE(righe[2]->TestoCorretto());
    EXPECT_EQ(totale->Valore().value<Currency>(), importo("170"));
}

TEST_F(Totali, CrosswisePairShowsBothDifferences)
{
    // Two sources feed two targets with opposite signs: 300 - 120,50 gives 179,50 in one and
    // -179,50 in the other. A total may therefore be negative.
    FVControls *a1 = campo(), *b1 = campo(), *diff = campo(), *gemello = campo();
    a1->AggiungiFormula(FvSOMMA, diff);
    b1->AggiungiFormula(FvSOTTRAI, diff);
    b1->AggiungiFormula(FvSOMMA, gemello);
    a1->AggiungiFormula(FvSOTTRAI, gemello);
    a1->Valore(importo("300"));
    b1->Valore(importo("120.5"));
    EXPECT_EQ(testo(diff)->text(), QStringLiteral("179,50"));
    EXPECT_EQ(testo(gemello)->text(), QStringLiteral("-179,50"));
}

TEST_F(Totali, PercentagesAreExactAndDoNotDrift)
{
    struct Caso {
        const char *percentuale;
        int decimali;
        QStringList importi; // typed one after the other
        QString atteso;
    };
    // Rows with several amounts catch a total that is adjusted from its own rounded value. Going
    // from 1003 to 1006, 221 - 220,66 + 221,32 would be 221,66 and show 222, while 22 % of 1006 is
    // 221,32 and shows 221.
    const Caso casi[] = {
        {"50", 2, {"100"}, "50,00"},
        {"22", 0, {"1000"}, "220"},
        {"22", 0, {"1000", "1500"}, "330"},
        // 22 % of 1003 is 220,66 (shown 221), of 1006 is 221,32: the tax is 221.
        {"22", 0, {"1003", "1006"}, "221"},
        {"22", 0, {"1006", "1003", "1006"}, "221"},
        {"7.3", 0, {"1000000000"}, "73.000.000"},
        {"10", 2, {"5"}, "0,50"},
        // A share that falls halfway is rounded to the total's decimals to even.
        {"50", 0, {"5"}, "2"},
        {"50", 0, {"7"}, "4"},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(std::string(k.percentuale) + " " + k.importi.join(' ').toStdString());
        // New fields for each row, so that the share of an earlier percentage cannot remain in the
        // tax box.
        FVControls *imponibile = campo(0);
        FVControls *imposta = campo(k.decimali);
        imponibile->AggiungiFormula(FvSOMMA, imposta, importo(k.percentuale));
        for (const QString &i : k.importi)
            digita(imponibile, i);
        EXPECT_EQ(testo(imposta)->text(), k.atteso);
    }
    // The percentage given as a number is taken as written, not as its
    // nearest binary fraction.
    FVControls *imponibile = campo(0), *imposta = campo(0);
    imponibile->AggiungiFormula(FvSOMMA, imposta, 7.3);
    imponibile->Valore(importo("1000000000"));
    EXPECT_EQ(imposta->Valore().value<Currency>(), importo("73000000"));
}

TEST_F(Totali, TotalsCascadeIntoAGrandTotal)
{
    // The grand total has no decimals but must not add up rounded steps. With 10 subtracted, the
    // first line gives 90,40, shown as 90, and the second brings it to 90,60, shown as 91. Adding
    // 0,20 to the shown 90 would stay at 90.
    FVControls *riga1 = campo(), *riga2 = campo(), *totale = campo(), *altro = campo(), *generale = campo(0);
    riga1->AggiungiFormula(FvSOMMA, totale);
    riga2->AggiungiFormula(FvSOMMA, totale);
    totale->AggiungiFormula(FvSOMMA, generale);
    altro->AggiungiFormula(FvSOTTRAI, generale);
    altro->Valore(importo("10"));
    digita(riga1, "100,4");
    digita(riga2, "0,2");
    EXPECT_EQ(testo(totale)->text(), QStringLiteral("100,60"));
    EXPECT_EQ(testo(generale)->text(), QStringLiteral("91"));
}

TEST_F(Totali, ATotalWorkedOutAgainDropsAValueItWasGiven)
{
    FVControls *riga1 = campo(0), *riga2 = campo(0), *totale = campo(0), *generale = campo(0);
    riga1->AggiungiFormula(FvSOMMA, totale);
    riga2->AggiungiFormula(FvSOTTRAI, totale);
    totale->AggiungiFormula(FvSOMMA, generale);
    // A value given to the total while its lines are empty stays...
    totale->Valore(importo("999"));
    // A value assigned to a total is passed on to the totals it feeds, just like one worked out
    // from lines.
    EXPECT_EQ(generale->Importo(), importo("999"));
    // ...until the total is worked out again, and so is what it feeds.
    totale->RicalcolaTotale();
    EXPECT_TRUE(totale->Importo().isZero());
    EXPECT_TRUE(generale->Importo().isZero());
    riga1->Valore(importo("50"));
    riga2->Valore(importo("20"));
    // The 5 holds only until the recalculation, which goes back to the lines, 50 - 20 = 30, and
    // carries the 30 on to the grand total.
    totale->Valore(importo("5"));
    totale->RicalcolaTotale();
    EXPECT_EQ(totale->Importo(), importo("30"));
    EXPECT_EQ(generale->Importo(), importo("30"));
    // A field that no formula feeds keeps its value.
    riga1->RicalcolaTotale();
    EXPECT_EQ(riga1->Importo(), importo("50"));
}

TEST_F(Totali, CyclesAreRefusedWhenRegistered)
{
    fvtest::ScriptedInteraction dialogo;
    FVControls *x = campo(), *y = campo(), *z = campo();
    // x feeds y and y feeds z, so letting z feed x would close a ring in which a change never
    // stops travelling.
    ASSERT_TRUE(x->AggiungiFormula(FvSOMMA, y));
    ASSERT_TRUE(y->AggiungiFormula(FvSOMMA, z));
    // The answer is queued beforehand because the refusal asks for an OK while AggiungiFormula is
    // still running.
    dialogo.answer(fv::vbOK, QStringLiteral("AggiungiFormula"));
    EXPECT_FALSE(z->AggiungiFormula(FvSOMMA, x));
    dialogo.answer(fv::vbOK, QStringLiteral("AggiungiFormula"));
    // A field feeding itself is the shortest cycle and is refused in the same way.
    EXPECT_FALSE(x->AggiungiFormula(FvSOMMA, x));
    // Has to be an ASSERT, since the next lines index into the list of questions.
    ASSERT_EQ(dialogo.asked().size(), 2);
    EXPECT_EQ(dialogo.asked()[0].title, QStringLiteral("ATTENZIONE"));
    // The mask keeps only the icon bits of the message box style, so the buttons asked for do not
    // matter here.
    EXPECT_EQ(dialogo.asked()[0].style & 0x70, int(fv::vbCritical));
    // The refused formulas must leave the accepted ones working: 5 still goes from x through y to
    // z.
    x->Valore(importo("5"));
    EXPECT_EQ(z->Valore().value<Currency>(), importo("5"));
}

TEST_F(Totali, ProductAndQuotientReportDivisionByZero)
{
    // The summed field is the amount that the other two multiply and divide, and a divisor never
    // filled counts as zero.
    FVControls *base = campo(), *fattore = campo(), *divisore = campo(), *risultato = campo();
    base->AggiungiFormula(FvSOMMA, risultato);
    fattore->AggiungiFormula(FvMOLTIPLICA, risultato);
    divisore->AggiungiFormula(FvDIVIDI, risultato);
    fattore->Valore(importo("3"));
    base->Valore(importo("10")); // 10 × 3 / 0
    // The balloon appears on the field whose change led to the division, not on the disabled
    // result.
    EXPECT_EQ(testoBalloon(*base), QStringLiteral("Divisione per zero"));
    // Filling the divisor is enough to work out the result again from the values already held: 10
    // × 3 / 4 = 7,50.
    divisore->Valore(importo("4"));
    EXPECT_EQ(risultato->Valore().value<Currency>(), importo("7.5"));
}

TEST_F(Totali, RandomEditsLeaveEveryTotalEqualToItsSources)
{
    // Lines feed a page total (one of them subtracted) and a tax box at 22 %
    // with no decimals; both feed a grand total.
    QList<FVControls *> righe;
    for (int i = 0; i < 5; ++i)
        righe << campo();
    FVControls *totale = campo(), *imposta = campo(0), *generale = campo();
    for (int i = 0; i < righe.size(); ++i) {
        // The last line is subtracted from the page total but added to the tax like the others, so
        // the two totals cannot be derived from each other.
        righe[i]->AggiungiFormula(i == 4 ? FvSOTTRAI : FvSOMMA, totale);
        righe[i]->AggiungiFormula(FvSOMMA, imposta, 22.0);
    }
    totale->AggiungiFormula(FvSOMMA, generale);
    imposta->AggiungiFormula(FvSOMMA, generale);

    // A fixed seed repeats the same edits on a later run, so a failing step can be reached again.
    std::mt19937 caso(20151231);
    std::uniform_int_distribution<int> quale(0, 4), centesimi(-500000, 5000000), modo(0, 3);
    for (int passo = 0; passo < 200; ++passo) {
        FVControls *r = righe[quale(caso)];
        // Amounts are drawn in whole cents, negative ones included, so one typed with two decimals
        // is the same as one assigned from code.
        const Currency valore = Currency::fromRaw(int64_t(centesimi(caso)) * 100);
        // The four ways a line can be touched: assigned, typed by the user, emptied, or only
        // checked, which must change nothing.
        switch (modo(caso)) {
        case 0: r->Valore(valore); break;
        case 1: digita(r, fv::italiano::amountText(valore)); break;
        case 2: r->Valore(QString()); break;
        default: r->TestoCorretto(); break;
        }
        Currency somma, base;
        // The expected totals are rebuilt from the lines at every step, so an error in updating
        // them cannot hide in the comparison.
        for (int i = 0; i < righe.size(); ++i) {
            const Currency v = righe[i]->Valore().value<Currency>();
            somma += i == 4 ? -v : v;
            // Shares are added up unrounded and rounded once at the end; rounding line by line
            // would give a different tax.
            base += v.percent(importo("22"));
        }
        // ASSERT stops at the first wrong step, since the later ones start from the totals it left
        // behind.
        ASSERT_EQ(totale->Valore().value<Currency>(), somma) << "step " << passo;
        ASSERT_EQ(imposta->Valore().value<Currency>(), base.rounded(0)) << "step " << passo;
        // The grand total receives the tax as its box holds it, already rounded to whole units, so
        // it agrees with the figures on the page.
        ASSERT_EQ(generale->Valore().value<Currency>(), somma + base.rounded(0)) << "step " << passo;
    }
}

// ---------------------------------------------------------------------------
// Dependent fields

class Dipendenze : public PaginaCampi {};

TEST_F(Dipendenze, FieldsEnabledOnlyWhileTheControllingOneIsFilled)
{
    // The fields in the list depend on the one the call is made on: while it is empty they are
    // emptied and disabled.
    fa->SeVuotoAzzera({fb, fc});
    b->setText(QStringLiteral("vecchio"));
    fa->Valore(QString());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(b->text().isEmpty());

    fuoco(annulla);
    fuoco(a); // entering the empty field leaves them as the rule made them
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(c->isEnabled());
    scrivi(QStringLiteral("x")); // typing enables them at once
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(c->isEnabled());
    a->clear(); // emptied again while typing: grey again, not yet emptied
    EXPECT_FALSE(b->isEnabled());
    scrivi(QStringLiteral("x"));
    // Return moves on to b, which can take the focus only because typing has already enabled it.
    tasto(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_TRUE(b->isEnabled());
    scrivi(QStringLiteral("dato"));

    fuoco(a);
    // Clearing alone only greys the dependants; it is leaving the field that empties the text
    // typed into b.
    a->clear();
    fuoco(annulla);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(b->text().isEmpty());

    // A hidden controlling field counts as empty.
    fa->Valore(QStringLiteral("pieno"));
    EXPECT_TRUE(b->isEnabled());
    a->hide();
    // The value is assigned again to have the rule applied now that the field is hidden; the text
    // is still "pieno", yet b must be disabled.
    fa->Valore(QStringLiteral("pieno"));
    EXPECT_FALSE(b->isEnabled());

    // No argument removes the list.
    a->show();
    fa->SeVuotoAzzera();
    fa->Valore(QString());
    // Removing the list does not undo its last effect: b stays as the rule left it until enabled
    // by hand, and from then on emptying a no longer touches it.
    EXPECT_FALSE(b->isEnabled());
    b->setEnabled(true);
    fa->Valore(QString());
    EXPECT_TRUE(b->isEnabled());
}

// A field that only shows a value follows its controlling field in being
// emptied, never in being enabled.
TEST_F(Dipendenze, AFieldOnlyShownIsEmptiedButNeverEnabled)
{
    // The mark is a property of the widget, not of its wrapper, and is set before the list is
    // registered.
    c->setProperty(FVControls::ProprietaSoloVisualizzato, true);
    c->setEnabled(false);
    fa->SeVuotoAzzera({fb, fc});
    fa->Valore(QStringLiteral("pieno"));
    EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(c->isEnabled());
    // A disabled field can still be given a value from code, which leaves something for the rule
    // to empty.
    fc->Valore(QStringLiteral("risultato"));

    fa->Valore(QString());
    EXPECT_TRUE(c->text().isEmpty());
    fuoco(annulla);
    fuoco(a);
    scrivi(QStringLiteral("x")); // typing enables the others only
    EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(c->isEnabled());
}

// A dependant filled while its controlling field is empty survives
// assigning the same value to the controlling field again or passing through
// it; a real change still empties it (a check does too: see below).
TEST_F(Dipendenze, TheValueAlreadyHeldEmptiesNoDependent)
{
    struct Caso {
        const char *nome;
        // One way of going over the controlling field without changing what it holds.
        std::function<void(FVControls &)> stessoValore;
    };
    const Caso casi[] = {
        {"same value", [](FVControls &f) { f.Valore(f.Valore()); }},
        {"focus in and out", [this](FVControls &) { fuoco(a); fuoco(annulla); }},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        // Both lists are set afresh because the field is shared by the rows, and the exclusion
        // left by the previous one would otherwise still act.
        fa->SeVuotoAzzera({fb});
        fa->SePienoAzzera();
        fa->Valore(QString());
        fb->Valore(QStringLiteral("salvato"));
        // The flag is cleared after filling the field, so that finding it set later would mean the
        // rule had written to it.
        fb->CampoModificato(false);
        k.stessoValore(*fa);
        EXPECT_EQ(b->text(), QStringLiteral("salvato"));
        EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(fb->CampoModificato());
        // Filled and emptied again: now the dependant goes.
        fa->Valore(QStringLiteral("1"));
        EXPECT_TRUE(b->isEnabled());
        fa->Valore(QString());
        EXPECT_TRUE(b->text().isEmpty());

        // A filled field rechecked keeps what its exclusions hold.
        fa->SeVuotoAzzera();
        fa->SePienoAzzera({fc});
        fa->Valore(QStringLiteral("x"));
        fc->Valore(QStringLiteral("altro"));
        k.stessoValore(*fa);
        EXPECT_EQ(c->text(), QStringLiteral("altro"));
        // Going from one text to another counts as a change even though the field was filled
        // before, so the excluded field is emptied.
        fa->Valore(QStringLiteral("y"));
        EXPECT_TRUE(c->text().isEmpty());
        // Leaves the field empty and without the focus, the state the next row starts from.
        fa->Valore(QString());
        fuoco(annulla);
    }
}

// A value left in a field that depends on an empty one (loaded from a stored
// return, or written from code) cannot be reached by the user: checking the
// controlling field, or applying its list as a page does after loading,
// empties it so that it is never stored again. A filled controlling field
// keeps what its exclusions hold.
TEST_F(Dipendenze, AnEmptyFieldCheckedOrAppliedEmptiesWhatDependsOnIt)
{
    auto *ck = new QCheckBox(&finestra);
    ck->show();
    FVControls fck(ck);
    // Two ways to apply the rule to an unchanged value: the check made on the field, and the
    // direct call.
    const std::pair<const char *, std::function<void()>> modi[] = {
        {"check", [&] { EXPECT_TRUE(fck.TestoCorretto()); }},
        {"applied", [&] { fck.AzzeraDipendenti(); }},
    };
    for (const auto &[nome, applica] : modi) {
        SCOPED_TRACE(nome);
        fck.SeVuotoAzzera({fa});
        fck.Valore(0);
        fa->Valore(QStringLiteral("firmato"));
        fa->CampoModificato(false);
        fck.Valore(0);
        EXPECT_EQ(a->text(), QStringLiteral("firmato")); // the same value again: kept
        // Cleared so that the last expectation on the unchecked box can show that emptying a
        // dependant does not mark the controlling field as modified.
        fck.CampoModificato(false);
        applica();
        EXPECT_TRUE(a->text().isEmpty());
        EXPECT_FALSE(fa->CampoPieno());
        EXPECT_FALSE(a->isEnabled());
        EXPECT_FALSE(fck.CampoModificato());

        ck->setCheckState(Qt::Checked);
        fa->Valore(QStringLiteral("firmato"));
        applica();
        EXPECT_EQ(a->text(), QStringLiteral("firmato"));
        EXPECT_TRUE(a->isEnabled());
        // Unchecked again for the next way of applying the rule.
        ck->setCheckState(Qt::Unchecked);
    }
}

TEST_F(Dipendenze, FillingOneOfTwoExclusiveFieldsEmptiesTheOther)
{
    // The two lists point at each other but act only on filling, so emptying one field does not
    // come back to empty the one just filled.
    fa->SePienoAzzera({fb});
    fb->SePienoAzzera({fa});
    fa->Valore(QStringLiteral("uno"));
    fb->Valore(QStringLiteral("due"));
    EXPECT_TRUE(a->text().isEmpty());
    EXPECT_EQ(b->text(), QStringLiteral("due"));
    fa->Valore(QStringLiteral("tre"));
    EXPECT_TRUE(b->text().isEmpty());
}

TEST_F(Dipendenze, CheckBoxSwitchesItsDependentsAtTheClick)
{
    auto *ck = new QCheckBox(&finestra);
    ck->show();
    FVControls fck(ck);
    fck.SeVuotoAzzera({fa});
    fck.Valore(0);
    EXPECT_FALSE(a->isEnabled());
    // A click takes effect at once, with no need to leave the box as a text field requires before
    // its dependants are emptied.
    ck->click();
    EXPECT_TRUE(a->isEnabled());
    fa->Valore(QStringLiteral("dato"));
    ck->click();
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(a->text().isEmpty());
    EXPECT_TRUE(fck.CampoModificato());
}

TEST_F(Dipendenze, MutualClearingEnds)
{
    // Emptying a empties b, whose own list points back at a. The test finishes only if that chain
    // stops once both are empty.
    fa->SeVuotoAzzera({fb});
    fb->SeVuotoAzzera({fa});
    fa->Valore(QString());
    EXPECT_TRUE(a->text().isEmpty());
    EXPECT_TRUE(b->text().isEmpty());
}

TEST_F(Dipendenze, AListMustStartWithAField)
{
    fvtest::ScriptedInteraction dialogo;
    fa->SePienoAzzera({fb});
    dialogo.answer(fv::vbOK, QStringLiteral("'SePienoAzzera' deve essere di tipo 'FVControls'"));
    // A null first entry rejects the whole list, so the valid fc after it is not registered
    // either.
    EXPECT_FALSE(fa->SePienoAzzera({nullptr, fc}));
    // value(0) gives a default entry when nothing was asked, so a missing message fails the
    // comparison without reading past the end of the list.
    EXPECT_EQ(dialogo.asked().value(0).title, QStringLiteral("ATTENZIONE"));
    b->setText(QStringLiteral("resta?"));
    fa->Valore(QStringLiteral("pieno"));
    EXPECT_TRUE(b->text().isEmpty()); // the earlier list still holds
}

} // namespace
