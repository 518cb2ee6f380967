// Input fields as the user meets them: realistic key sequences on a small
// page, and what the field then shows and gives back.
#include "fvcontrols_fixture.h"

#include <QClipboard>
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
        {2, "99999999999999999999", "Valore massimo consentito: 922337203685477,58"},
        {2, "-99999999999999999999", "Valore minimo consentito: -922337203685477,58"},
        // Within the amount range, but not once rounded to no decimals.
        {0, "922337203685477,55", "Valore massimo consentito: 922337203685477"},
        {3, "922337203685477,5807", "Valore massimo consentito: 922337203685477,58"},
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
