// Input fields as the user meets them: realistic key sequences on a small
// page, and what the field then shows and gives back.
#include "fvcontrols_fixture.h"

#include "classlib/SegnaleAcustico.h"
#include "common/ContaBip.h"

#include <QClipboard>
#include <QRegularExpression>
#include <QGuiApplication>

using fv::Currency;
using fvtest::PaginaCampi;

namespace {

Currency importo(const char *testo) { return *Currency::fromDecimalString(QString::fromLatin1(testo)); }

class Utente : public PaginaCampi {};

struct Sequenza {
    const char *nome;
    enumSTILE stile;
    int decimali;      // -1: the style's own
    QVariant iniziale; // value before the field is entered
    QString tasti;     // typed over the whole text selected on arrival
    bool incolla;      // the keys are pasted instead of typed
    QString mostrato;  // after Enter
    QVariant letto;
};

TEST_F(Utente, TypedSequencesShowAndGiveTheRightValue)
{
    const auto imp = [](const char *t) { return QVariant::fromValue(importo(t)); };
    const Sequenza casi[] = {
        {"importo", FvTextBoxVALUTA, -1, {}, "1234,5", false, "1.234,50", imp("1234.5")},
        {"meno zero", FvTextBoxVALUTA, -1, {}, "-0", false, "0,00", imp("0")},
        {"punto come virgola", FvTextBoxVALUTA, -1, {}, "12.345", false, "12,34", imp("12.34")},
        {"negativo sopra un valore", FvTextBoxVALUTA, -1, imp("1234.5"), "-5", false, "-5,00", imp("-5")},
        {"negativo grande", FvTextBoxVALUTA, -1, {}, "-1234567,891", false, "-1.234.567,89", imp("-1234567.89")},
        {"meno in fondo", FvTextBoxVALUTA, -1, {}, "75-", false, "-75,00", imp("-75")},
        {"senza decimali", FvTextBoxVALUTA, 0, imp("10"), "1234,5", false, "12.345", imp("12345")},
        {"incollato con lettere", FvTextBoxVALUTA, -1, imp("10"), "12abc", true, "10,00", imp("10")},
        {"incollato con migliaia", FvTextBoxVALUTA, -1, {}, "1.234,56", true, "1.234,56", imp("1234.56")},
        {"numero con virgola iniziale", FvTextBoxNUMERI, 2, {}, ",5", false, "0,50", QStringLiteral("0,50")},
        {"data a sei cifre", FvTextBoxDATA, -1, {}, "311215", false, "31/12/2015", QDate(2015, 12, 31)},
        {"data sopra una data", FvTextBoxDATA, -1, QDate(2015, 12, 31), "01022015", false, "01/02/2015",
         QDate(2015, 2, 1)},
        {"codice fiscale", FvTextBoxCODICEFISCALE, -1, {}, "rssmra80a01h501u", false, "RSSMRA80A01H501U",
         QStringLiteral("RSSMRA80A01H501U")},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(k.nome);
        FVControls f(a, k.stile);
        fa->FVOggetto(nullptr);
        if (k.decimali >= 0)
            f.Decimali(k.decimali);
        f.Valore(k.iniziale);
        fuoco(b);
        fuoco(a);
        if (k.incolla) {
            QGuiApplication::clipboard()->setText(k.tasti);
            tasto(Qt::Key_V, Qt::ControlModifier);
        } else {
            scrivi(k.tasti);
        }
        tasto(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), b);
        EXPECT_EQ(a->text(), k.mostrato);
        EXPECT_EQ(f.Valore(), k.letto);
        f.FVOggetto(nullptr);
        a->clear();
    }
}

TEST_F(Utente, AmountsBeyondWhatTheFieldCanHoldAreRefused)
{
    struct Caso {
        int decimali;
        QString testo; // pasted
        QString messaggio;
    };
    const Caso casi[] = {
        {2, "99999999999999999999", "Valore massimo consentito: 922.337.203.685.477,58"},
        {2, "-99999999999999999999", "Valore minimo consentito: -922.337.203.685.477,58"},
        // Within the amount range, but not once rounded to no decimals.
        {0, "922337203685477,55", "Valore massimo consentito: 922.337.203.685.477"},
        {3, "922337203685477,5807", "Valore massimo consentito: 922.337.203.685.477,580"},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(k.testo.toStdString());
        FVControls f(a, FvTextBoxVALUTA);
        fa->FVOggetto(nullptr);
        f.Decimali(k.decimali);
        f.Valore(QStringLiteral("5"));
        fuoco(annulla);
        fuoco(a);
        QGuiApplication::clipboard()->setText(k.testo);
        tasto(Qt::Key_V, Qt::ControlModifier);
        tasto(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), a);
        EXPECT_EQ(testoBalloon(f), k.messaggio);
        // Leaving without a check and coming back keeps what was typed.
        fuoco(annulla);
        fuoco(a);
        EXPECT_EQ(a->text(), k.testo);
        EXPECT_FALSE(f.TestoCorretto());
        fuoco(annulla);
        f.FVOggetto(nullptr);
    }
}

TEST_F(Utente, VatNumberAssignedInLowerCaseKeepsAllItsCharacters)
{
    FVControls iva(a, FvTextBoxPARTITAIVA);
    fa->FVOggetto(nullptr);
    iva.Valore(QStringLiteral("it12345678901"));
    EXPECT_EQ(a->text(), QStringLiteral("IT12345678901"));
}

// Pasted text obeys the rules of typed text: an edit that would bring in a
// character the field does not take is refused whole (the field keeps what it
// held), letters follow the field's case, and no field takes a character
// that Windows-1252 cannot hold, typed or pasted.
TEST_F(Utente, PastedTextObeysTheRulesOfTypedText)
{
    struct Caso {
        const char *nome;
        enumSTILE stile;
        QString incollato;
        QString mostrato; // before the field is left
    } const casi[] = {
        {"lettere in un numero", FvTextBoxNUMERI, "12a", "7"},
        {"meno in un numero", FvTextBoxNUMERI, "-3", "7"},
        {"numero", FvTextBoxNUMERI, "1.234", "1.234"},
        {"lettere in un importo", FvTextBoxVALUTA, "1O0", "7"},
        {"importo", FvTextBoxVALUTA, "-1.234,50", "-1.234,50"},
        {"trattini in una data", FvTextBoxDATA, "31-12-2015", "7"},
        {"data", FvTextBoxDATA, "31/12/2015", "31/12/2015"},
        {"codice fiscale in minuscolo", FvTextBoxCODICEFISCALE, "rssmra80a01h501u", "RSSMRA80A01H501U"},
        {"blanco in un codice fiscale", FvTextBoxCODICEFISCALE, "RSS MRA", "7"},
        {"partita iva estera", FvTextBoxPARTITAIVA, "de123456789", "DE123456789"},
        {"lettere dentro la partita iva", FvTextBoxPARTITAIVA, "0764352O567", "7"},
        {"testo con euro e accenti", FvTextBoxNORMALE, QString::fromUtf8("Più € à"), QString::fromUtf8("Più € à")},
        {"testo fuori da Windows-1252", FvTextBoxNORMALE, QString::fromUtf8("Łódź"), "7"},
        {"emoji", FvTextBoxNORMALE, QString::fromUtf8("ok \U0001F600"), "7"},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        FVControls f(a, k.stile);
        fa->FVOggetto(nullptr);
        f.Valore(QStringLiteral("7"));
        fuoco(b);
        fuoco(a);
        a->selectAll();
        QGuiApplication::clipboard()->setText(k.incollato);
        tasto(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(a->text(), k.mostrato);
        fuoco(annulla);
        f.FVOggetto(nullptr);
        a->clear();
    }

    // Typed: a character outside Windows-1252 is not taken either.
    FVControls f(a, FvTextBoxNORMALE);
    fa->FVOggetto(nullptr);
    fuoco(a);
    scrivi(QStringLiteral("a"));
    QKeyEvent polacco(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("Ł"));
    QApplication::sendEvent(a, &polacco);
    scrivi(QStringLiteral("b"));
    EXPECT_EQ(a->text(), QStringLiteral("ab"));
    // A text that came in some other way stays editable.
    f.Valore(QString::fromUtf8("Łx"));
    a->end(false);
    tasto(Qt::Key_Backspace);
    EXPECT_EQ(a->text(), QString::fromUtf8("Ł"));
    fuoco(annulla);
}

} // namespace

namespace {

using fvtest::ContaBip;

// An empty amount shows its lone 0 on arrival. A click in the box after the
// Tab that selected it leaves the caret before or after that 0: what is
// typed then takes its place instead of running into it.
TEST_F(Utente, TypingOverTheLoneZeroOfAnEmptyAmountReplacesIt)
{
    struct Caso {
        const char *nome;
        enumSTILE stile;
        int cursore;    // where the click left the caret; -1: a real click at the centre
        QString tasti;
        QString mostrato; // after Enter
    } const casi[] = {
        {"clic al centro di un importo a destra", FvTextBoxVALUTA, -1, "250", "250,00"},
        {"cursore prima dello zero", FvTextBoxVALUTA, 0, "250", "250,00"},
        {"cursore dopo lo zero", FvTextBoxVALUTA, 1, "7", "7,00"},
        {"virgola dopo lo zero", FvTextBoxVALUTA, 0, ",5", "0,50"},
        {"meno e cifre", FvTextBoxVALUTA, 0, "-40", "-40,00"},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        FVControls f(a, k.stile);
        fa->FVOggetto(nullptr);
        a->setAlignment(Qt::AlignRight);
        fuoco(b);
        tasto(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), a);
        ASSERT_EQ(a->text(), QStringLiteral("0"));
        if (k.cursore < 0) {
            clic(a);
            ASSERT_FALSE(a->hasSelectedText());
        } else {
            a->setCursorPosition(k.cursore);
        }
        scrivi(k.tasti);
        tasto(Qt::Key_Return);
        EXPECT_EQ(a->text(), k.mostrato);
        fuoco(annulla);
        f.FVOggetto(nullptr);
        a->clear();
        a->setAlignment(Qt::AlignLeft);
    }
}

// A text box refuses an amount that it cannot show whole; the message gives
// the largest one it can, written as the box shows it, and that one is taken
// and shown whole.
TEST_F(Utente, AnAmountBoxRefusesWhatItCannotShowWhole)
{
    for (const int larghezza : {60, 95, 130}) {
        SCOPED_TRACE(larghezza);
        a->setFixedWidth(larghezza);
        QCoreApplication::processEvents();
        FVControls f(a, FvTextBoxVALUTA);
        fa->FVOggetto(nullptr);
        f.Decimali(0).Descrizione(QStringLiteral("VE22"));
        fuoco(annulla);
        fuoco(a);
        scrivi(QStringLiteral("999999999999999999"));
        tasto(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), a);
        const QString prefisso = QStringLiteral("Valore massimo consentito: ");
        ASSERT_TRUE(testoBalloon(f).startsWith(prefisso)) << testoBalloon(f).toStdString();
        const QString massimo = testoBalloon(f).mid(prefisso.size());
        static const QRegularExpression nove(QStringLiteral("^9{1,3}(\\.999)*$"));
        EXPECT_TRUE(nove.match(massimo).hasMatch()) << massimo.toStdString();

        a->selectAll();
        scrivi(massimo);
        tasto(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), b);
        EXPECT_EQ(a->text(), massimo);
        const int spazio = a->contentsRect().width() - 4;
        EXPECT_LE(a->fontMetrics().horizontalAdvance(a->text()), spazio);
        // One digit more would not have fitted.
        EXPECT_GT(a->fontMetrics().horizontalAdvance(QStringLiteral("9") + a->text()), spazio - 8);

        // Negative amounts: the sign counts too.
        fuoco(a);
        a->clear();
        scrivi(QStringLiteral("-999999999999999999"));
        tasto(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), a);
        const QString prefissoMinimo = QStringLiteral("Valore minimo consentito: -");
        ASSERT_TRUE(testoBalloon(f).startsWith(prefissoMinimo)) << testoBalloon(f).toStdString();
        const QString minimo = testoBalloon(f).mid(prefissoMinimo.size() - 1);
        EXPECT_LE(minimo.size(), massimo.size() + 1);
        a->clear();
        scrivi(minimo);
        tasto(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), b);
        EXPECT_EQ(a->text(), minimo);
        EXPECT_LE(a->fontMetrics().horizontalAdvance(a->text()), spazio);
        fuoco(annulla);
        f.FVOggetto(nullptr);
        a->clear();
        a->setMinimumWidth(0);
        a->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// A refused key sounds the beep; a refused paste sounds it too and says in
// a balloon what the field takes. What the field takes makes no sound.
TEST_F(Utente, RefusedInputIsNotSilent)
{
    struct Caso {
        const char *nome;
        enumSTILE stile;
        QString tasti;
        bool incolla;
        int bip;
        bool balloon;
        QString mostrato;
    } const casi[] = {
        {"lettera in un importo", FvTextBoxVALUTA, "a", false, 1, false, "7"},
        {"seconda virgola", FvTextBoxVALUTA, "1,2,", false, 1, false, "1,2"},
        {"cifre in un importo", FvTextBoxVALUTA, "12,5", false, 0, false, "12,5"},
        {"trattino in una data", FvTextBoxDATA, "-", false, 1, false, ""},
        {"incollato con lettere", FvTextBoxVALUTA, "12abc", true, 1, true, "7"},
        {"incollato in regola", FvTextBoxVALUTA, "1.234", true, 0, false, "1.234"},
        {"blanco in un codice fiscale", FvTextBoxCODICEFISCALE, " ", false, 1, false, "7"},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        FVControls f(a, k.stile);
        fa->FVOggetto(nullptr);
        f.Valore(k.stile == FvTextBoxDATA ? QStringLiteral("") : QStringLiteral("7"));
        fuoco(b);
        fuoco(a);
        a->selectAll();
        ContaBip conta;
        if (k.incolla) {
            QGuiApplication::clipboard()->setText(k.tasti);
            tasto(Qt::Key_V, Qt::ControlModifier);
        } else {
            scrivi(k.tasti);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(conta.bip, k.bip);
        EXPECT_EQ(a->text(), k.mostrato);
        EXPECT_EQ(balloonVisibile(f), k.balloon);
        if (k.balloon)
            EXPECT_TRUE(testoBalloon(f).contains(QStringLiteral("solo un importo"))) << testoBalloon(f).toStdString();
        fuoco(annulla);
        f.FVOggetto(nullptr);
        a->clear();
    }
}

} // namespace
