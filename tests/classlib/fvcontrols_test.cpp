// Input fields: binding, styles, value, typing, formatting, navigation and the
// check that guards leaving a field. Driven by real key and mouse events.
#include "fvcontrols_fixture.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using fv::Currency;
using fvtest::PaginaCampi;

namespace {

// The result is dereferenced unchecked, so pass only literals that parse, written with a decimal
// point and no thousands separator: "1000.5", not the "1.000,5" that a field shows.
Currency importo(const char *testo) { return *Currency::fromDecimalString(QString::fromLatin1(testo)); }

// ---------------------------------------------------------------------------
// Binding and styles

TEST(FVControlsLegame, StyleAndBoundsFollowTheOrderOfSetUp)
{
    QLineEdit e;
    FVControls f;
    EXPECT_EQ(f.FVOggetto(), nullptr);
    EXPECT_TRUE(f.TestoCorretto()); // never bound: passed over
    f.Stile(FvTextBoxVALUTA);       // refused before binding
    EXPECT_EQ(f.Stile(), FvTextBoxNORMALE);
    EXPECT_EQ(f.Decimali(), 0);

    f.FVOggetto(&e);
    EXPECT_EQ(f.TipoControllo(), QStringLiteral("TextBox"));
    EXPECT_TRUE(f.NavigazioneTasti());
    // The colour number holds blue in its high byte: 0xC0FFFF is blue 192, green 255, red 255, the
    // same colour that the focus test reads as QColor(255, 255, 192).
    EXPECT_EQ(f.SfondoInput(), 0xC0FFFFu);
    // Set while the style is still NORMALE, this 4 does not survive: choosing VALUTA below brings
    // the decimals back to 2. Callers set the style first, then decimals and bounds.
    f.Decimali(4);
    f.ValoreMassimo(100); // lost: NORMALE keeps no bound
    EXPECT_FALSE(f.ValoreMassimo().isValid());
    f.Stile(FvTextBoxVALUTA);
    EXPECT_EQ(f.Decimali(), 2);
    f.ValoreMassimo(QStringLiteral("abc")); // no amount: ignored
    EXPECT_FALSE(f.ValoreMassimo().isValid());
    // A bound given as text is read the way a field's text is: the point groups thousands and the
    // comma starts the decimals, so "1.000,5" is one thousand and a half.
    f.ValoreMassimo(QStringLiteral("1.000,5"));
    EXPECT_EQ(f.ValoreMassimo().value<Currency>(), importo("1000.5"));
    f.Stile(FvTextBoxVALUTA); // a new style clears both bounds
    EXPECT_FALSE(f.ValoreMassimo().isValid());
}

// One row for each style tried. A lunghezza of 0 means that the style sets no limit, and the line
// edit must then keep Qt's default maximum of 32767 characters.
struct CasoStile {
    enumSTILE stile;
    int lunghezza;
    bool maiuscolo;
};

TEST(FVControlsLegame, EachStyleSetsItsLengthAndCase)
{
    const CasoStile casi[] = {
        {FvTextBoxNORMALE, 0, false},       {FvTextBoxDATA, 10, false},
        {FvTextBoxCODICEFISCALE, 16, true}, {FvTextBoxPARTITAIVA, 11, true},
        {FvTextBoxNUMERI, 0, false},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(int(k.stile));
        QLineEdit e;
        FVControls f(&e, k.stile);
        EXPECT_EQ(f.Stile(), k.stile);
        EXPECT_EQ(f.Lunghezza(), k.lunghezza);
        // No limit must not become a limit of zero characters.
        EXPECT_EQ(e.maxLength(), k.lunghezza ? k.lunghezza : 32767);
        EXPECT_EQ(f.TuttoMaiuscolo(), k.maiuscolo);
    }
    QLineEdit p;
    FVControls percorso(&p, FvTextBoxPATH);
    EXPECT_NE(p.completer(), nullptr);
}

TEST(FVControlsLegame, OtherKindsOfControl)
{
    QCheckBox ck;
    // An amount style asked of a check box is dropped without error: the style stays NORMALE, and
    // so the bound given below is not kept either.
    FVControls f(&ck, FvTextBoxVALUTA);
    EXPECT_EQ(f.TipoControllo(), QStringLiteral("CheckBox"));
    EXPECT_EQ(f.Stile(), FvTextBoxNORMALE);
    f.ValoreMassimo(9);
    EXPECT_FALSE(f.ValoreMassimo().isValid());

    QPushButton pulsante;
    // A control of an unsupported kind is reported by its Qt class name but is not bound:
    // FVOggetto() stays null, the value is an invalid QVariant and the field does not count as
    // filled.
    FVControls g(&pulsante);
    EXPECT_EQ(g.TipoControllo(), QStringLiteral("QPushButton"));
    EXPECT_EQ(g.FVOggetto(), nullptr);
    EXPECT_FALSE(g.Valore().isValid());
    EXPECT_FALSE(g.CampoPieno());

    QLineEdit e;
    FVControls t(&e);
    t.LarghezzaCombo(400); // nothing for a text box
    QComboBox cb;
    FVControls c(&cb);
    c.LarghezzaCombo(310);
    EXPECT_EQ(cb.view()->minimumWidth(), 310);
}

TEST(FVControlsLegame, FieldsAndTheirWindowMayEndInEitherOrder)
{
    // The window ends first, with a focused field showing a balloon and
    // feeding a total that outlives it.
    FVControls totale;
    // Declared after totale and therefore destroyed before it, so at the end of the test this
    // control too outlives the box it is bound to.
    QLineEdit perTotale;
    totale.FVOggetto(&perTotale).Stile(FvTextBoxVALUTA);
    {
        // The window owns both the line edit and its control. The closing brace destroys them
        // while the field has the focus, a tip has been requested and totale is still linked to it
        // through the formula.
        auto finestra = std::make_unique<QWidget>();
        auto *e = new QLineEdit(finestra.get());
        auto *f = new FVControls(e, FvTextBoxVALUTA, finestra.get());
        f->AggiungiFormula(FvSOMMA, &totale);
        finestra->show();
        QApplication::setActiveWindow(finestra.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
        e->setFocus();
        f->Valore(5);
        f->ToolTipMessage(QStringLiteral("x"), QString(), TTIconError, true);
    }
    // Writing to the total after its contributing field has gone checks that no use of the dead
    // field is left behind; the text must simply be the assigned 1 in amount format.
    totale.Valore(1);
    EXPECT_EQ(perTotale.text(), QStringLiteral("1,00"));

    // The field ends first: its control no longer answers to it.
    QLineEdit e;
    {
        FVControls f(&e, FvTextBoxVALUTA);
        f.AggiungiFormula(FvSOMMA, &totale);
    }
    // An amount field would drop both letters, so their arrival shows that the destroyed control
    // no longer filters the keys of the box.
    QTest::keyClicks(&e, QStringLiteral("ab"));
    EXPECT_EQ(e.text(), QStringLiteral("ab"));
}

TEST(FVControlsLegame, ParametriVariKeepsWhatWasGiven)
{
    FVControls f;
    EXPECT_FALSE(f.ParametriVari().isValid());
    // The call with an argument stores the list yet returns an invalid value here; the stored list
    // is read back by the call without arguments.
    EXPECT_FALSE(f.ParametriVari({1, QStringLiteral("b")}).isValid());
    EXPECT_EQ(f.ParametriVari().toList(), (QVariantList{1, QStringLiteral("b")}));
}

// ---------------------------------------------------------------------------
// Value

struct CasoValore {
    enumSTILE stile;
    int decimali; // -1: the style's own
    QVariant valore;
    QString testo;
    QVariant letto;
};

// Amounts come back as Currency, valid dates as QDate, number and code fields as the text shown.
// An empty date gives an empty string, while an impossible date keeps its text but gives an
// invalid QVariant, as a NOINPUT field does.
TEST(FVControlsValore, AssignedValuesAreFormattedAndReadBackByStyle)
{
    const auto imp = [](const char *t) { return QVariant::fromValue(importo(t)); };
    // Ties round to the even digit: 0,125 becomes 0,12 but 0,375 becomes 0,38, and with no
    // decimals 2,5 becomes 2 and 3,5 becomes 4. Text that is no amount turns into 0,00, whereas a
    // NUMERI field leaves "x1" alone. NUMERI also pads decimals without grouping thousands, so
    // 1234 becomes 1234,00.
    const CasoValore casi[] = {
        {FvTextBoxVALUTA, -1, QString(), "0,00", imp("0")},
        {FvTextBoxVALUTA, -1, QStringLiteral("0,125"), "0,12", imp("0.12")},
        {FvTextBoxVALUTA, -1, QStringLiteral("0,375"), "0,38", imp("0.38")},
        {FvTextBoxVALUTA, -1, imp("1234.5"), "1.234,50", imp("1234.5")},
        {FvTextBoxVALUTA, -1, -7, "-7,00", imp("-7")},
        {FvTextBoxVALUTA, -1, QStringLiteral("1.234.567,891"), "1.234.567,89", imp("1234567.89")},
        {FvTextBoxVALUTA, 0, QStringLiteral("2,5"), "2", imp("2")},
        {FvTextBoxVALUTA, 0, QStringLiteral("3,5"), "4", imp("4")},
        {FvTextBoxVALUTA, -1, QStringLiteral("abc"), "0,00", imp("0")},
        {FvTextBoxDATA, -1, QStringLiteral("1/2/2015"), "01/02/2015", QDate(2015, 2, 1)},
        {FvTextBoxDATA, -1, QDate(2015, 12, 31), "31/12/2015", QDate(2015, 12, 31)},
        {FvTextBoxDATA, -1, QStringLiteral("32/13/2015"), "32/13/2015", QVariant()},
        {FvTextBoxDATA, -1, QString(), "", QString()},
        {FvTextBoxNUMERI, 2, QStringLiteral("12,5"), "12,50", QStringLiteral("12,50")},
        {FvTextBoxNUMERI, 2, QStringLiteral("1234"), "1234,00", QStringLiteral("1234,00")},
        {FvTextBoxNUMERI, 0, QStringLiteral("007"), "007", QStringLiteral("007")},
        {FvTextBoxNUMERI, 2, QStringLiteral("x1"), "x1", QStringLiteral("x1")},
        {FvTextBoxCODICEFISCALE, -1, QStringLiteral("rssmra80a01h501u"), "RSSMRA80A01H501U",
         QStringLiteral("RSSMRA80A01H501U")},
        {FvTextBoxNOINPUT, -1, QStringLiteral("abc"), "abc", QVariant()},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.stile).arg(k.valore.toString()).toStdString());
        QLineEdit e;
        FVControls f(&e, k.stile);
        if (k.decimali >= 0)
            f.Decimali(k.decimali);
        // Decimals have to be in place before this call, because the assignment formats the text
        // at once; the constructor has already set those of the style.
        f.Valore(k.valore);
        EXPECT_EQ(e.text(), k.testo);
        EXPECT_EQ(f.Valore(), k.letto);
    }
}

TEST(FVControlsValore, UpperCaseAndVatPrefixOnAssignment)
{
    QLineEdit e;
    FVControls f(&e);
    f.TuttoMaiuscolo(true);
    f.Valore(QStringLiteral("abcè"));
    EXPECT_EQ(e.text(), QStringLiteral("ABCÈ"));
    // The two case settings exclude each other: turning lower case on clears upper case.
    f.TuttoMinuscolo(true);
    EXPECT_FALSE(f.TuttoMaiuscolo());

    QLineEdit p;
    FVControls iva(&p, FvTextBoxPARTITAIVA);
    // The style starts with a limit of 11 characters, and QLineEdit cuts assigned text to its
    // maxLength. The limit must therefore grow to 14 before the text is written, or the last three
    // characters would be lost.
    iva.Valore(QStringLiteral("NL123456789B01"));
    EXPECT_EQ(p.text(), QStringLiteral("NL123456789B01"));
    EXPECT_EQ(p.maxLength(), 14);
    EXPECT_EQ(iva.Lunghezza(), 14); // the change follows the country prefix
}

TEST(FVControlsValore, CheckBoxAndRadioButtonValues)
{
    QCheckBox ck;
    FVControls f(&ck);
    // The values do not follow Qt's own numbering: here 1 is checked and 2 is greyed, while
    // Qt::Checked is 2 and Qt::PartiallyChecked is 1. Casting between the two would swap the
    // states. An empty string clears the box and reads back as 0.
    f.Valore(QStringLiteral("1"));
    EXPECT_EQ(ck.checkState(), Qt::Checked);
    EXPECT_EQ(f.Valore(), QVariant(1));
    EXPECT_TRUE(f.CampoModificato());
    f.Valore(2);
    EXPECT_EQ(ck.checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(f.CampoPieno()); // greyed is not filled
    f.Valore(QString());
    EXPECT_EQ(f.Valore(), QVariant(0));

    QWidget gruppo;
    auto *r1 = new QRadioButton(&gruppo);
    auto *r2 = new QRadioButton(&gruppo);
    FVControls o1(r1), o2(r2);
    o1.Valore(true);
    EXPECT_TRUE(r1->isChecked());
    o1.Valore(QString()); // does not convert: left as it was
    EXPECT_TRUE(r1->isChecked());
    // Qt ignores setChecked(false) on the checked button of an exclusive set, so clearing it needs
    // the exclusivity lifted for a moment. That r2 stays unchecked shows that the choice does not
    // jump to a sibling.
    o1.Valore(false); // an exclusive group can still be cleared
    EXPECT_FALSE(r1->isChecked());
    EXPECT_FALSE(r2->isChecked());
    EXPECT_EQ(o1.Valore(), QVariant(false));

    QButtonGroup pulsanti;
    auto *r3 = new QRadioButton(&gruppo);
    // In a QButtonGroup the exclusivity belongs to the group instead of the button. Clearing has
    // to work here as well and must leave the group exclusive afterwards, or several buttons could
    // later be checked together.
    pulsanti.addButton(r3);
    FVControls o3(r3);
    o3.Valore(1);
    o3.Valore(0);
    EXPECT_FALSE(r3->isChecked());
    EXPECT_TRUE(pulsanti.exclusive());
}

TEST(FVControlsValore, ListOnlyComboBoxIsNotWritten)
{
    QComboBox cb;
    cb.addItems({"A", "B"});
    cb.setCurrentIndex(1);
    FVControls f(&cb);
    // "Z" is not in the list and the box is not editable, so the assignment is dropped: the
    // current entry stays and is what Valore() returns.
    f.Valore(QStringLiteral("Z"));
    EXPECT_EQ(cb.currentText(), QStringLiteral("B"));
    EXPECT_EQ(f.Valore(), QVariant(QStringLiteral("B")));
}

TEST(FVControlsValore, EditMarksOnlyRealChanges)
{
    QLineEdit e;
    FVControls f(&e, FvTextBoxVALUTA);
    // Assignment from code sets the modified mark just as typing does, so a caller that loads a
    // stored value clears the mark afterwards. Assigning 100 again gives the same "100,00" and
    // leaves the mark clear.
    f.Valore(100);
    EXPECT_TRUE(f.CampoModificato());
    f.CampoModificato(false);
    f.Valore(100); // same text: no change
    EXPECT_FALSE(f.CampoModificato());
    EXPECT_TRUE(f.TestoCorretto()); // reformatting after a check is no edit
    EXPECT_FALSE(f.CampoModificato());
}

// ---------------------------------------------------------------------------
// Typing

struct CasoTasti {
    // One typing case: tasti is typed into the emptied box and dopo is the text while the field
    // still has the focus, so no formatting on leaving shows in it.
    enumSTILE stile;
    int decimali; // -1: the style's own
    QString prima;
    QString tasti;
    QString dopo;
};

// Adds nothing to the page; it gives the typing tests a suite name of their own.
class Digitazione : public PaginaCampi {};

TEST_F(Digitazione, KeyFiltersByStyle)
{
    // A minus typed last moves to the front, and a point becomes the decimal comma; a second comma
    // is dropped, as are both separators when there are no decimals. Dates gain their slashes and
    // stop at 10 characters. The VAT limit follows the prefix: 11 characters without one, 13 for
    // IT and FR, 11 for DE, 14 for NL. The B typed in the NL number is dropped, so the digits
    // after it fill the 14 places.
    const CasoTasti casi[] = {
        {FvTextBoxVALUTA, -1, "", "12-", "-12"},
        {FvTextBoxVALUTA, -1, "", "-12-", "-12"},
        {FvTextBoxVALUTA, -1, "", "1.5", "1,5"},
        {FvTextBoxVALUTA, -1, "", "1,5,2", "1,52"},
        {FvTextBoxVALUTA, 0, "", "1,.2", "12"},
        {FvTextBoxVALUTA, -1, "", "1a2 b", "12"},
        {FvTextBoxNUMERI, 2, "", "-3,5", "3,5"},
        {FvTextBoxNUMERI, 0, "", "0,07", "007"},
        {FvTextBoxDATA, -1, "", "31122015", "31/12/2015"},
        {FvTextBoxDATA, -1, "", "3a", "3"},
        {FvTextBoxDATA, -1, "", "0102201599", "01/02/2015"},
        {FvTextBoxCODICEFISCALE, -1, "", "rss-mra 80", "RSSMRA80"},
        {FvTextBoxCODICEALFANUMERICO, -1, "", "ab-1 c", "ab1c"},
        {FvTextBoxPARTITAIVA, -1, "", "atu12345678", "ATU12345678"},
        {FvTextBoxPARTITAIVA, -1, "", "123a45", "12345"},
        {FvTextBoxPARTITAIVA, -1, "", "IT12345678901999", "IT12345678901"},
        {FvTextBoxPARTITAIVA, -1, "", "FR123456789019", "FR12345678901"},
        {FvTextBoxPARTITAIVA, -1, "", "DE1234567890", "DE123456789"},
        {FvTextBoxPARTITAIVA, -1, "", "NL123456789B019", "NL123456789019"},
        {FvTextBoxPARTITAIVA, -1, "", "123456789012", "12345678901"},
        {FvTextBoxNORMALE, -1, "", "l'ab", "l'ab"},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE((QString::number(k.stile) + " " + k.tasti).toStdString());
        // A child created after its window was shown stays hidden until show() is called, and a
        // hidden widget cannot receive the focus that the typed keys depend on.
        auto *e = new QLineEdit(&finestra);
        e->show();
        FVControls f(e, k.stile);
        if (k.decimali >= 0)
            f.Decimali(k.decimali);
        f.Valore(k.prima);
        fuoco(e);
        // An empty amount shows a 0 on arrival; clearing it makes each row start from an empty
        // text.
        e->clear();
        scrivi(k.tasti);
        EXPECT_EQ(e->text(), k.dopo);
        // The focus moves away first, so the box is not deleted while focused and the next row
        // starts with a real arrival. The control is a local of the loop and ends just after its
        // box.
        fuoco(b);
        delete e;
    }
}

TEST_F(Digitazione, DateSlashGoesByLengthOnly)
{
    fa->Stile(FvTextBoxDATA);
    fuoco(a);
    // Five characters with no slash at the end: the next digit must bring the slash with it, so
    // "31/12" and 2 give "31/12/2".
    a->setText(QStringLiteral("31/12"));
    scrivi(QStringLiteral("2"));
    EXPECT_EQ(a->text(), QStringLiteral("31/12/2"));
}

TEST_F(Digitazione, ApostropheCanBeRefusedAndBackspacePasses)
{
    fa->Stile(FvTextBoxVALUTA);
    fb->DisabilitaApostrofo(true);
    fuoco(a);
    a->clear();
    scrivi(QStringLiteral("125"));
    tasto(Qt::Key_Backspace);
    EXPECT_EQ(a->text(), QStringLiteral("12"));
    fuoco(b);
    scrivi(QStringLiteral("l'a"));
    EXPECT_EQ(b->text(), QStringLiteral("la"));
}

TEST_F(Digitazione, AmountShowsPlainWhileFocusedAndFormattedAfter)
{
    fa->Stile(FvTextBoxVALUTA);
    fa->Valore(importo("1234.5"));
    fa->CampoModificato(false);
    // The focus goes elsewhere first, so that the colour read next is the one the box has when it
    // is not focused.
    fuoco(c);
    const QColor prima = a->palette().color(QPalette::Base);
    fuoco(a);
    EXPECT_EQ(a->text(), QStringLiteral("1234,5"));
    EXPECT_EQ(a->selectedText(), QStringLiteral("1234,5"));
    EXPECT_EQ(a->palette().color(QPalette::Base), QColor(255, 255, 192));
    EXPECT_TRUE(fa->Validate());
    fuoco(b);
    EXPECT_EQ(a->text(), QStringLiteral("1.234,50"));
    EXPECT_EQ(a->palette().color(QPalette::Base), prima);
    EXPECT_FALSE(fa->CampoModificato());

    // While typing, the value is still the amount last assigned.
    fuoco(a);
    // Arrival selected the whole text, so these digits replace "1234,5" instead of being added to
    // it. The typed amount becomes the value only when the field is left, as the second reading
    // shows.
    scrivi(QStringLiteral("99"));
    EXPECT_EQ(fa->Valore().value<Currency>(), importo("1234.5"));
    EXPECT_TRUE(fa->CampoModificato());
    fuoco(b);
    EXPECT_EQ(fa->Valore().value<Currency>(), importo("99"));
    EXPECT_EQ(a->text(), QStringLiteral("99,00"));
}

TEST_F(Digitazione, AmountBeyondTheRangeIsRefusedNotZeroed)
{
    fa->Stile(FvTextBoxVALUTA);
    fa->Descrizione(QStringLiteral("Imponibile"));
    fuoco(a);
    a->clear();
    // Twenty nines exceed the largest amount, 922.337.203.685.477,58, so the text has no Currency
    // value. The check must keep both the focus and the text, and the field does not count as
    // filled.
    scrivi(QStringLiteral("99999999999999999999"));
    tasto(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), a);
    EXPECT_EQ(a->text(), QStringLiteral("99999999999999999999"));
    EXPECT_TRUE(balloonVisibile(*fa));
    // Only the start is compared, because the figure that follows can depend on the width of the
    // box: an amount box also refuses what it cannot show whole.
    EXPECT_TRUE(testoBalloon(*fa).startsWith(QStringLiteral("Valore massimo consentito: ")));
    EXPECT_EQ(titoloBalloon(*fa), QStringLiteral("Imponibile"));
    EXPECT_FALSE(fa->CampoPieno());
    // Leaving through a control that causes no check keeps the text for the
    // next check instead of turning it into 0,00.
    annulla->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->text(), QStringLiteral("99999999999999999999"));
    EXPECT_FALSE(fa->TestoCorretto());
}

TEST_F(Digitazione, MouseClickSelectsTheWholeText)
{
    fb->Valore(QStringLiteral("testo"));
    // The click has to cause an arrival, since that is when the text is selected. A click in a box
    // that already has the focus just places the caret.
    fuoco(a);
    clic(b);
    ASSERT_EQ(QApplication::focusWidget(), b);
    EXPECT_EQ(b->selectedText(), QStringLiteral("testo"));
}

// ---------------------------------------------------------------------------
// Navigation

TEST_F(PaginaCampi, EnterDownAndUpCheckThenMove)
{
    fuoco(a);
    tasto(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), b);
    tasto(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), c);
    tasto(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), b);

    // A failing check keeps the focus, on every key.
    fb->Stile(FvTextBoxVALUTA);
    // The bound comes after the style, because setting a style clears the bounds. With 100 as the
    // maximum, the 150 below fails on each of the three keys, and the text is selected again for
    // retyping.
    fb->ValoreMassimo(100);
    b->setText(QStringLiteral("150"));
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
        tasto(k);
        EXPECT_EQ(QApplication::focusWidget(), b);
        EXPECT_EQ(b->selectedText(), QStringLiteral("150"));
    }
    EXPECT_TRUE(balloonVisibile(*fb));
    // Any key hides the balloon.
    tasto(Qt::Key_End);
    EXPECT_FALSE(balloonVisibile(*fb));

    // With a focus target, Enter goes there.
    b->setText(QStringLiteral("50"));
    // The target replaces the next field in tab order, which would be c, but not the check: the
    // text is still verified and formatted to "50,00" before the focus moves.
    fb->ObjFuocoInvio(annulla);
    tasto(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), annulla);
    EXPECT_EQ(b->text(), QStringLiteral("50,00"));
}

TEST_F(PaginaCampi, WithoutKeyNavigationKeysAreThePlatformsOwn)
{
    fb->NavigazioneTasti(false);
    // QLineEdit emits returnPressed only when the key reaches it, so a count of 1 shows that the
    // control let Return through instead of using it to move on.
    QSignalSpy invio(b, &QLineEdit::returnPressed);
    fb->Valore(QStringLiteral("abc"));
    fuoco(a);
    clic(b);
    EXPECT_TRUE(b->selectedText().isEmpty());
    tasto(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_EQ(invio.count(), 1);
    tasto(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), b);
}

TEST_F(PaginaCampi, PageKeysMoveTheScrollBarWithinItsRange)
{
    QScrollBar barra(Qt::Vertical);
    barra.setRange(0, 100);
    barra.setPageStep(20);
    fa->ScrollBar(&barra);
    fuoco(a);
    // The value is held at the ends of the range: 90 plus a page of 20 would be 110 and stops at
    // 100, and 5 minus 20 would be -15 and stops at 0.
    barra.setValue(90);
    tasto(Qt::Key_PageDown);
    EXPECT_EQ(barra.value(), 100);
    barra.setValue(5);
    tasto(Qt::Key_PageUp);
    EXPECT_EQ(barra.value(), 0);
}

// Receiver for the search call. The routine is looked up by its name, "Cerca", so it must stay
// Q_INVOKABLE and take a QObject pointer; Q_OBJECT in a .cpp file is also why the .moc file is
// included at the end.
class Ricerca : public QObject {
    Q_OBJECT
public:
    int chiamate = 0;
    QObject *ricevuto = nullptr;
    Q_INVOKABLE void Cerca(QObject *p)
    {
        ++chiamate;
        ricevuto = p;
    }
};

TEST_F(PaginaCampi, F2AndF4OpenTheListOrRunTheSearch)
{
    FVControls fd(combo);
    fuoco(combo);
    tasto(Qt::Key_F2);
    EXPECT_TRUE(combo->view()->isVisible());
    // The open list would take the keys that follow, so it is closed and pending events are
    // delivered before the test goes back to the fields.
    combo->hidePopup();
    QCoreApplication::processEvents();

    fuoco(a);
    tasto(Qt::Key_F2); // no search routine: nothing happens
    Ricerca r;
    // The last argument is the object handed to the routine on each call. Setting a routine also
    // creates the tip that names the key. Only the F4 and F2 pressed after this line count, which
    // makes two calls.
    fa->FunzioneRicerca(&r, "Cerca", a);
    ASSERT_NE(fa->TipRicerca(), nullptr);
    EXPECT_EQ(fa->TipRicerca()->TipText(), QStringLiteral("F4 = Ricerca"));
    EXPECT_EQ(fa->TipRicerca()->DelayTime(), 500);
    tasto(Qt::Key_F4);
    tasto(Qt::Key_F2);
    EXPECT_EQ(r.chiamate, 2);
    EXPECT_EQ(r.ricevuto, a);
}

TEST_F(PaginaCampi, ComboChoiceIsCutToTheLength)
{
    FVControls fd(combo);
    fd.Lunghezza(5);
    fuoco(combo);
    // Changing the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the test emits it by hand. "PRIMA VOCE LUNGA" is then cut to its first 5
    // characters.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("PRIMA"));
    EXPECT_TRUE(fd.CampoModificato());
}

TEST_F(PaginaCampi, ComboBoxFieldFocusAndFormatting)
{
    FVControls fd(combo, FvTextBoxNUMERI);
    fd.Decimali(2);
    fuoco(combo);
    // An editable combo box shows its text in an inner line edit, so that is where the focus
    // colour has to be set.
    EXPECT_EQ(combo->lineEdit()->palette().color(QPalette::Base), QColor(255, 255, 192));
    scrivi(QStringLiteral("12.5"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("12,5"));
    tasto(Qt::Key_Down); // checks and moves on; never walks the list
    EXPECT_EQ(QApplication::focusWidget(), annulla);
    EXPECT_EQ(combo->currentText(), QStringLiteral("12,50"));
    // The typed text must not be added to the list, which keeps the two entries of the page.
    EXPECT_EQ(combo->count(), 2);
    EXPECT_TRUE(fd.CampoModificato());
}

TEST(FVControlsScorrimento, FocusScrollsTheFieldIntoView)
{
    QScrollArea area;
    area.setFixedSize(200, 200);
    auto *pannello = new QWidget;
    // The panel is much taller than the 200 pixel area, so the bar has room to reach both expected
    // positions without being stopped at its limits.
    pannello->resize(180, 1000);
    auto *alto = new QLineEdit(pannello);
    alto->setGeometry(10, 100, 100, 20);
    auto *basso = new QLineEdit(pannello);
    basso->setGeometry(10, 600, 100, 20);
    area.setWidget(pannello);
    area.show();
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    QScrollBar *barra = area.verticalScrollBar();
    // Read after the area is shown, and not taken as 200, since the frame uses part of the height.
    const int v = area.viewport()->height();
    FVControls fAlto(alto), fBasso(basso);
    fAlto.ScrollBar(barra);
    fBasso.ScrollBar(barra);

    basso->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // The field ends at 620 and one more height gives 640, which must meet the lower edge of the
    // view: with a view of 198 the bar stands at 442. Going back up, the field at 100 less one
    // height puts the bar at 80.
    EXPECT_EQ(barra->value(), 600 + 2 * 20 - v); // one field height below it shows
    alto->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->value(), 100 - 20); // one field height above it shows
}

// ---------------------------------------------------------------------------
// The check that guards leaving a field

class Convalida : public PaginaCampi {
protected:
    // The base set-up must run first, because it creates fa. The tests of this suite then start
    // with an amount field that accepts at most 100.
    void SetUp() override
    {
        PaginaCampi::SetUp();
        fa->Stile(FvTextBoxVALUTA);
        fa->ValoreMassimo(100);
    }
};

TEST_F(Convalida, TabLeavesOnlyAValidField)
{
    fuoco(a);
    scrivi(QStringLiteral("150"));
    tasto(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), a);
    EXPECT_TRUE(balloonVisibile(*fa));
    // Setting the text from code neither moves the focus nor runs the check; the Tab that follows
    // checks the new 50, which is within the bound.
    a->setText(QStringLiteral("50"));
    tasto(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_EQ(fa->Valore().value<Currency>(), importo("50"));
}

TEST_F(Convalida, AClickOnAnotherFieldChecksFirst)
{
    fuoco(a);
    scrivi(QStringLiteral("150"));
    // The refused click must leave no trace: the focus stays in a, with its text selected so that
    // the next key replaces it. The accepted click further down also formats the text on the way
    // out.
    clic(c);
    EXPECT_EQ(QApplication::focusWidget(), a);
    EXPECT_EQ(a->selectedText(), QStringLiteral("150"));

    a->setText(QStringLiteral("80"));
    clic(c);
    EXPECT_EQ(QApplication::focusWidget(), c);
    EXPECT_EQ(a->text(), QStringLiteral("80,00"));
}

TEST_F(Convalida, AClickOnANonValidatingButtonLeavesWithoutCheck)
{
    fuoco(a);
    scrivi(QStringLiteral("150"));
    // Whether a push button takes the focus on a click depends on the platform; StrongFocus makes
    // the click move it here.
    annulla->setFocusPolicy(Qt::StrongFocus);
    clic(annulla);
    EXPECT_EQ(QApplication::focusWidget(), annulla);
    EXPECT_FALSE(balloonVisibile(*fa));
}

TEST_F(Convalida, ValidateFalseHoldsTheFocusUntilSetAgain)
{
    fuoco(a);
    // This has to follow the arrival in the field, which sets Validate back to true. The field
    // holds no invalid amount, so the flag alone is what stops the Tab and the click.
    fa->Validate(false);
    tasto(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), a);
    clic(c);
    EXPECT_EQ(QApplication::focusWidget(), a);
    // A control that causes no check still takes the focus, and the next
    // arrival sets Validate again.
    annulla->setFocusPolicy(Qt::StrongFocus);
    clic(annulla);
    EXPECT_EQ(QApplication::focusWidget(), annulla);
    fuoco(a);
    EXPECT_TRUE(fa->Validate());
    tasto(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b);
}

} // namespace

#include "fvcontrols_test.moc"
