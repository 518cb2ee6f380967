#include "common/FinestraElenco.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include "platform/ui/QtInteraction.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace fv;

TEST(Interaction, ScriptedAnswersInOrderAndRecords)
{
    fvtest::ScriptedInteraction ui;
    ui.answer(vbYes, "Salvare").input(QString("abc")).answer(vbCancel);
    EXPECT_EQ(MsgBox("Salvare le modifiche?", vbYesNoCancel + vbQuestion), vbYes);
    EXPECT_EQ(InputBox("Codice", "Nuova", "X"), QString("abc"));
    EXPECT_EQ(MsgBox("Ancora?", vbOKCancel), vbCancel);
    ASSERT_EQ(ui.asked().size(), 3);
    EXPECT_EQ(ui.asked()[0].style, vbYesNoCancel + vbQuestion);
    EXPECT_EQ(ui.asked()[1].kind, fvtest::Asked::Input);
    EXPECT_EQ(ui.asked()[1].defaultText, "X");
    EXPECT_EQ(ui.pending(), 0);
}

TEST(Interaction, UnexpectedQuestionFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            fvtest::ScriptedInteraction ui;
            MsgBox("nobody expects this");
        },
        "unexpected message box");
    EXPECT_NONFATAL_FAILURE(
        {
            fvtest::ScriptedInteraction ui;
            ui.input(QString("x"));
            MsgBox("wrong kind");
            ui.clear();
        },
        "unexpected message box");
    EXPECT_NONFATAL_FAILURE({ fvtest::ScriptedInteraction ui; ui.answer(vbOK); }, "never asked");
}

TEST(Interaction, CancelledInputAndRestore)
{
    Interaction *before = &interaction();
    {
        fvtest::ScriptedInteraction ui;
        ui.input(std::nullopt);
        EXPECT_FALSE(InputBox("Codice"));
        EXPECT_EQ(&interaction(), &ui);
    }
    EXPECT_EQ(&interaction(), before);
}

TEST(Interaction, DefaultAnswers)
{
    EXPECT_EQ(defaultAnswer(vbOKOnly), vbOK);
    EXPECT_EQ(defaultAnswer(vbYesNo + vbDefaultButton2), vbNo);
    EXPECT_EQ(defaultAnswer(vbYesNoCancel + vbDefaultButton3 + vbQuestion), vbCancel);
    EXPECT_EQ(applicationTitle(), "Modello Dicor 2016");
}

// The way out of a box, answered without showing it when the program is
// ending, is what the real box answers to its Esc key, whichever its
// default button.
TEST(Interaction, EscapeAnswerIsTheAnswerOfTheEscKey)
{
    QtInteraction qt;
    const int stili[] = {vbOKOnly,
                         vbOKCancel,
                         vbAbortRetryIgnore + vbDefaultButton2,
                         vbYesNoCancel,
                         vbYesNo,
                         vbYesNo + vbDefaultButton2 + vbQuestion,
                         vbRetryCancel + vbExclamation};
    for (const int stile : stili) {
        SCOPED_TRACE(stile);
        bool premuto = false;
        QTimer::singleShot(0, [&] {
            QWidget *box = nullptr;
            if (!QTest::qWaitFor([&] { return (box = QApplication::activeModalWidget()) != nullptr; }, 5000))
                return;
            QTest::keyClick(box, Qt::Key_Escape);
            premuto = true;
        });
        EXPECT_EQ(qt.messageBox(QStringLiteral("L'archivio delle dichiarazioni è in uso."), stile, QString()),
                  escapeAnswer(stile));
        EXPECT_TRUE(premuto);
    }
}

// The real dialogs are at least as wide as their whole title, however short
// their text.
TEST(Interaction, QtDialogsShowTheirWholeTitle)
{
    QtInteraction qt;
    const QString titolo = QStringLiteral("Annulla inserimento DATI ANAGRAFICI - Modello IVA annuale 2016");
    int larghezza = 0;
    const auto misura = [&] {
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), titolo);
            larghezza = w->width();
            QTest::keyClick(w, Qt::Key_Escape);
        });
    };
    misura();
    EXPECT_EQ(qt.messageBox(QStringLiteral("Salvare?"), vbYesNoCancel + vbQuestion, titolo), vbCancel);
    EXPECT_GE(larghezza, QFontMetrics(QApplication::font()).horizontalAdvance(titolo));
    EXPECT_GE(larghezza, LarghezzaPerTitolo(titolo));
    misura();
    EXPECT_EQ(qt.inputBox(QStringLiteral("Codice"), titolo, QString()), std::nullopt);
    EXPECT_GE(larghezza, LarghezzaPerTitolo(titolo));
}

namespace {

using fvtest::EsaminaElenco;
using fvtest::FinestraVista;

QStringList Dichiarazioni(int n)
{
    QStringList voci;
    for (int i = 1; i <= n; ++i)
        voci << QStringLiteral("DICH%1 - DITTA NUMERO %1 S.R.L. (0123456789%1)").arg(i, 3, 10, QLatin1Char('0'));
    return voci;
}

} // namespace

// However long its list, a question stays within the screen (here 1,024
// pixels high at most), its buttons on it; the whole list is in its
// scrollable area, and a line says how many are out of view. Enter gives
// the default button, Esc No.
TEST(Interaction, AQuestionWithALongListFitsTheScreen)
{
    QtInteraction qt;
    struct Caso {
        const char *nome;
        QStringList elenco;
        Qt::Key tasto;
        MsgAnswer attesa;
    };
    QStringList rilievi;
    for (int i = 1; i <= 200; ++i)
        rilievi << QStringLiteral("DICH%1 - DITTA (RSSMRA80A01H501U)\n   VE50: 1.000 invece di 2.000\n   VL1: troppo").arg(i);
    const Caso casi[] = {
        {"200 dichiarazioni, Invio", Dichiarazioni(200), Qt::Key_Return, vbYes},
        {"200 dichiarazioni, Esc", Dichiarazioni(200), Qt::Key_Escape, vbNo},
        {"200 dichiarazioni di tre righe", rilievi, Qt::Key_Return, vbYes},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        FinestraVista vista;
        EsaminaElenco(vista, c.tasto);
        EXPECT_EQ(qt.messageBoxElenco(QStringLiteral("Le seguenti dichiarazioni non verranno inserite:"), c.elenco,
                                      QStringLiteral("Creare il file senza queste dichiarazioni?"),
                                      vbYesNo | vbExclamation | vbDefaultButton1, QStringLiteral("Crea file telematico")),
                  c.attesa);
        EXPECT_TRUE(vista.NelloSchermo()) << vista.geometria.y() << "+" << vista.geometria.height();
        EXPECT_TRUE(vista.partiIntere);
        EXPECT_TRUE(vista.pulsanti.contains(QStringLiteral("S\u00ec")));
        EXPECT_TRUE(vista.pulsanti.contains(QStringLiteral("No")));
        EXPECT_EQ(vista.domanda, QStringLiteral("Creare il file senza queste dichiarazioni?"));
        for (const QString &voce : {c.elenco.first(), c.elenco.last()})
            EXPECT_TRUE(vista.elenco.contains(voce.section(u'\n', 0, 0))) << voce.toStdString();
        EXPECT_GE(vista.altezzaElenco, 3 * QFontMetrics(QApplication::font()).lineSpacing());
        EXPECT_TRUE(vista.conteggio.contains(QStringLiteral("di 200"))) << vista.conteggio.toStdString();
        EXPECT_TRUE(vista.conteggio.contains(QStringLiteral("le altre"))) << vista.conteggio.toStdString();
    }

    // A short list shows whole, with no line about more.
    FinestraVista vista;
    EsaminaElenco(vista, Qt::Key_Return);
    EXPECT_EQ(qt.messageBoxElenco(QStringLiteral("Non lette:"), Dichiarazioni(2), QString(), vbOKOnly | vbCritical,
                                  QString()),
              vbOK);
    EXPECT_EQ(vista.elenco.split(u'\n').size(), 2);
    EXPECT_FALSE(vista.conteggio.contains(QStringLiteral("altre")));
    EXPECT_EQ(vista.titolo, applicationTitle());
}

// A plain message too tall for the screen is shown the same way.
TEST(Interaction, APlainMessageTallerThanTheScreenFitsIt)
{
    QtInteraction qt;
    FinestraVista vista;
    EsaminaElenco(vista, Qt::Key_Escape);
    const QString testo = QStringLiteral("Le seguenti dichiarazioni:\r\n\r\n") + Dichiarazioni(300).join("\r\n")
        + QStringLiteral("\r\n\r\nProseguire?");
    EXPECT_EQ(qt.messageBox(testo, vbYesNo | vbQuestion, QStringLiteral("Prova")), vbNo);
    EXPECT_TRUE(vista.NelloSchermo());
    EXPECT_EQ(vista.domanda, QStringLiteral("Proseguire?"));
    EXPECT_EQ(vista.elenco.split(u'\n').size(), 300);
    EXPECT_EQ(vista.pulsanti.size(), 3); // S\u00ec, No and the save button

    // One paragraph of many lines: its first line opens it.
    FinestraVista riga;
    EsaminaElenco(riga, Qt::Key_Return);
    EXPECT_EQ(qt.messageBox(QStringLiteral("Errori:\n") + Dichiarazioni(300).join("\n"), vbOKOnly, QString()), vbOK);
    EXPECT_TRUE(riga.NelloSchermo());
    EXPECT_EQ(riga.elenco.split(u'\n').size(), 300);
}

namespace {

// Sentences that make a paragraph of any length, with no line end in it.
QString Paragrafo(int frasi, int da = 1)
{
    QStringList p;
    for (int i = da; i < da + frasi; ++i)
        p << QStringLiteral("La dichiarazione numero %1 contiene valori calcolati che non concordano con i dati da "
                            "cui derivano e va aperta e confermata quadro per quadro.")
                 .arg(i);
    return p.join(u' ');
}

QString Semplificato(const QString &t)
{
    return t.simplified();
}

} // namespace

// A message taller than the screen, whatever its line ends, fits the
// screen with its buttons: what does not fit beside them is in the
// scrollable area, wrapped at its width, as tall as the text and read to
// its end by scrolling; no part of the window is cut off.
TEST(Interaction, ATallMessageIsReadWholeByScrolling)
{
    QtInteraction qt;
    struct Caso {
        const char *nome;
        QString testo;      // a plain message, or the opening of a list
        QStringList elenco; // a message with a list when not empty
        int stile;
        QString domanda;    // the question shown by the buttons
        QString conteggio;  // in the count line
    };
    QStringList paragrafi;
    for (int i = 0; i < 120; ++i)
        paragrafi << Paragrafo(3, i * 3 + 1);
    const QString domanda = QStringLiteral("Proseguire?");
    const Caso casi[] = {
        {"un solo paragrafo", Paragrafo(300), {}, vbOKOnly | vbCritical, QString(), QString()},
        {"molti paragrafi", paragrafi.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n\r\n") + domanda, {},
         vbYesNo | vbQuestion, domanda, QString()},
        {"un paragrafo e un elenco, righe chiuse da CR", Paragrafo(80) + u'\r' + Dichiarazioni(200).join(u'\r')
             + QStringLiteral("\r\r") + domanda, {}, vbYesNo | vbExclamation, domanda, QString()},
        {"elenco con un'apertura lunga", Paragrafo(200), Dichiarazioni(5), vbYesNo | vbExclamation, domanda,
         QStringLiteral("5 in tutto")},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        FinestraVista vista;
        EsaminaElenco(vista, Qt::Key_Return);
        const MsgAnswer risposta = c.elenco.isEmpty() ? qt.messageBox(c.testo, c.stile, QStringLiteral("Prova"))
                                                      : qt.messageBoxElenco(c.testo, c.elenco, c.domanda, c.stile,
                                                                            QStringLiteral("Prova"));
        EXPECT_EQ(risposta, defaultAnswer(c.stile));
        ASSERT_TRUE(vista.aperta);
        EXPECT_TRUE(vista.NelloSchermo()) << vista.geometria.y() << "+" << vista.geometria.height();
        EXPECT_LE(vista.geometria.height(), vista.area.height() * 4 / 5);
        EXPECT_TRUE(vista.partiIntere);
        EXPECT_TRUE(vista.pulsanti.contains(msgButtons(c.stile) == vbYesNo ? QStringLiteral("S\u00ec")
                                                                             : QStringLiteral("OK")));
        EXPECT_EQ(vista.domanda, c.domanda);

        // Every word of the message, in its order, and nothing else.
        const QString atteso = c.elenco.isEmpty() ? c.testo : TestoConElenco(c.testo, c.elenco, c.domanda);
        EXPECT_EQ(Semplificato(vista.testo + u' ' + vista.elenco + u' ' + vista.domanda), Semplificato(atteso));
        EXPECT_LT(vista.testo.size(), 300);

        // The area holds the text wrapped at its width, all of it within reach.
        const QFontMetrics fm(QApplication::font());
        ASSERT_GT(vista.larghezzaRighe, 100);
        qreal altezzaTesto = 0;
        for (const QString &riga : vista.elenco.split(u'\n'))
            altezzaTesto += std::max(fm.lineSpacing(), fm.boundingRect(QRect(0, 0, vista.larghezzaRighe, 1 << 24),
                                                                        Qt::TextWordWrap, riga)
                                                           .height());
        EXPECT_NEAR(vista.altezzaContenuto, altezzaTesto, altezzaTesto * 0.03 + 2 * fm.lineSpacing());
        EXPECT_GT(altezzaTesto, vista.altezzaElenco);
        EXPECT_GT(vista.scorrimento, 0);
        EXPECT_TRUE(vista.fineRaggiunta);
        if (c.conteggio.isEmpty())
            EXPECT_EQ(vista.conteggio.toStdString(), "Scorrere il testo per leggerlo tutto.");
        else
            EXPECT_TRUE(vista.conteggio.contains(c.conteggio)) << vista.conteggio.toStdString();
    }
}

// A line a little wider than the measure the window is sized to, which
// fits the area beside no scroll bar, stands on one line with no scroll bar
// and no line about scrolling, alone or after a short one: the area is never
// laid out narrower than it was sized for.
TEST(Interaction, UnaRigaCheEntraSenzaBarraRestaIntera)
{
    QtInteraction qt;
    const QFontMetrics fm(QApplication::font());
    const int misura = std::max(fm.averageCharWidth() * 100, 480);
    QString lunga = QStringLiteral("B19 (\"0461 123456\") scritto come prefisso e numero");
    // Wider than the lines beside a scroll bar, narrower than without it.
    const int barra = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    while (fm.horizontalAdvance(lunga) <= misura + barra + 2)
        lunga += QStringLiteral(" x");
    for (const QStringList &elenco : {QStringList{lunga}, QStringList{lunga, QStringLiteral("B13 (\"MARIO\") tolto")}}) {
        SCOPED_TRACE(elenco.size());
        FinestraVista vista;
        EsaminaElenco(vista, Qt::Key_Return);
        EXPECT_EQ(qt.messageBoxElenco(QStringLiteral("Valori tolti o cambiati:"), elenco, QString(),
                                      vbOKOnly | vbExclamation, QStringLiteral("Salva dichiarazione")),
                  vbOK);
        EXPECT_GE(vista.larghezzaRighe, fm.horizontalAdvance(lunga)) << misura << " " << vista.altezzaElenco << " " << vista.altezzaContenuto;
        EXPECT_EQ(vista.scorrimento, 0);
        EXPECT_LE(vista.altezzaContenuto, vista.altezzaElenco);
        EXPECT_FALSE(vista.conteggio.contains(QStringLiteral("correre"))) << vista.conteggio.toStdString();
    }
}

// The scripted double records the list apart, and the joined text as any
// message.
TEST(Interaction, ScriptedDoubleRecordsTheList)
{
    fvtest::ScriptedInteraction ui;
    ui.answer(vbYes, "B - DUE");
    EXPECT_EQ(MsgBoxElenco("Escluse:", {"A - UNO", "B - DUE"}, "Proseguire?", vbYesNo), vbYes);
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked()[0].text, "Escluse:\r\n\r\nA - UNO\r\nB - DUE\r\n\r\nProseguire?");
    EXPECT_EQ(ui.asked()[0].elenco, QStringList({"A - UNO", "B - DUE"}));
    EXPECT_EQ(ui.asked()[0].domanda, "Proseguire?");
    EXPECT_EQ(TestoConElenco("X:", {"uno\r\n  a", "due"}, QString()), "X:\r\n\r\nuno\r\n  a\r\n\r\ndue");
}

namespace {

// A folder's path without blanks, far longer than a message's line, with a
// folder name that alone is longer than a line.
QString PercorsoLungo()
{
    return QStringLiteral("/home/studio.commercialista/ARCHIVI.FV/Dicor2016/")
        + QStringLiteral("CartellaDelleFornitureTelematicheDelloStudio").repeated(6)
        + QStringLiteral("/Anno2016/Forniture_Telematiche_Inviate/IVA16001.FV");
}

// The label's text laid out at its own width: the lines as the label
// breaks them, none wider than the label and all within its height.
void ControllaTestoIntero(const QLabel *etichetta, const QString &atteso)
{
    ASSERT_NE(etichetta, nullptr);
    const QRect spazio = etichetta->contentsRect();
    const QFontMetrics fm(etichetta->font());
    const QRect necessario =
        fm.boundingRect(QRect(0, 0, spazio.width(), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, etichetta->text());
    EXPECT_LE(necessario.width(), spazio.width()) << etichetta->text().toStdString();
    EXPECT_LE(necessario.height(), spazio.height()) << etichetta->text().toStdString();
    const QRect schermo = etichetta->screen()->availableGeometry();
    EXPECT_LE(etichetta->sizeHint().width(), schermo.width());
    EXPECT_LE(etichetta->window()->width(), schermo.width());
    // What shows is the text itself, with only invisible places to break.
    EXPECT_EQ(QString(etichetta->text()).remove(SpezzaturaInvisibile), atteso);
}

} // namespace

// A plain message that names a folder longer than its line wraps it: the
// message stays within the screen and shows every character; the text
// selected and copied is the text as it is, without the places to break.
TEST(Interaction, UnNomeDiCartellaPiuLungoDellaRigaVaACapoIntero)
{
    QtInteraction qt;
    const QString testo = QStringLiteral("Impossibile creare la cartella ") + PercorsoLungo() + u'.';
    bool esaminato = false;
    QString copiato;
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        auto *etichetta = w->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ControllaTestoIntero(etichetta, testo);
        QApplication::clipboard()->clear();
        etichetta->setSelection(0, int(etichetta->text().size()));
        QTest::keySequence(etichetta, QKeySequence::Copy);
        copiato = QApplication::clipboard()->text();
        esaminato = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(qt.messageBox(testo, vbOKOnly | vbCritical, QStringLiteral("Prova")), vbOK);
    EXPECT_TRUE(esaminato);
    EXPECT_TRUE(copiato.contains(testo)) << copiato.toStdString() << "\n" << testo.toStdString();
    EXPECT_FALSE(copiato.contains(SpezzaturaInvisibile));

    // A message with a list (the companion's verdict, its file's path as the
    // closing line): the path wraps the same, and what is copied from it
    // comes as it is.
    esaminato = false;
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        ControllaTestoIntero(w->findChild<QLabel *>(QLatin1String(NomeDomandaElenco)), PercorsoLungo());
        ControllaTestoIntero(w->findChild<QLabel *>(QLatin1String(NomeTestoElenco)), testo);
        // The opening, selected whole with the mouse and copied.
        auto *apertura = w->findChild<QLabel *>(QLatin1String(NomeTestoElenco));
        apertura->setSelection(0, int(apertura->text().size()));
        QApplication::clipboard()->setText(apertura->selectedText());
        copiato = QApplication::clipboard()->text();
        esaminato = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(qt.messageBoxElenco(testo, {QStringLiteral("Dichiarazione 1: un rilievo")}, PercorsoLungo(),
                                  vbOKOnly | vbCritical, QStringLiteral("Prova")),
              vbOK);
    EXPECT_TRUE(esaminato);
    EXPECT_EQ(copiato, testo);
}

// Where a long word may break: after each separator of a path, and inside a
// piece longer than a short name after each of its characters past the
// first ParolaSpezzabile; short words and blanks stay as they are.
TEST(Interaction, DoveUnaParolaLungaPuoAndareACapo)
{
    const QChar z = SpezzaturaInvisibile;
    const QString lunga(ParolaSpezzabile + 3, u'A');
    struct Caso {
        QString testo;
        QString atteso;
    } const casi[] = {
        {QStringLiteral("Il file /tmp/x.FV non esiste."), QStringLiteral("Il file /tmp/x.FV non esiste.")},
        {QStringLiteral("/home/utente/ARCHIVI.FV/Dicor2016/"),
         QStringLiteral("/") + z + QStringLiteral("home/") + z + QStringLiteral("utente/") + z
             + QStringLiteral("ARCHIVI.FV/") + z + QStringLiteral("Dicor2016/")},
        {QStringLiteral("C:\\SENDRIX\\Forniture\\IVA16001.FV"),
         QStringLiteral("C:\\") + z + QStringLiteral("SENDRIX\\") + z + QStringLiteral("Forniture\\") + z
             + QStringLiteral("IVA16001.FV")},
        {QStringLiteral("x ") + lunga + QStringLiteral(" y"),
         QStringLiteral("x ") + lunga.left(ParolaSpezzabile) + z + u'A' + z + u'A' + z + u'A' + QStringLiteral(" y")},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.testo.toStdString());
        EXPECT_EQ(TestoACapo(c.testo), c.atteso);
        EXPECT_EQ(TestoACapo(c.testo).remove(z), c.testo);
    }
}

namespace {

// What the user does with the save button of the next message with a list:
// the name typed in the file dialog, "Tutti i file" chosen in place of the
// text filter, and whether the dialog adds the chosen filter's extension
// itself (Qt's own dialog does, a platform's may not). `sostituisci`
// answers a question about replacing a file. The message is then closed.
struct SalvataggioVisto {
    bool dialogo = false;
    QString domanda; // the question about replacing a file, when asked
};

// With `domandaAttesa` the message is closed only once the question about
// replacing a file has been answered: it may open after the dialog has gone,
// and a message closed before it would leave it with no one to answer.
void SalvaDallElenco(SalvataggioVisto &visto, const QString &nome, bool tuttiIFile, bool dialogoAggiunge,
                     QMessageBox::StandardButton sostituisci, bool domandaAttesa = false)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto *passo = new int(0);
    auto *prove = new int(0);
    // Every action is queued, so that the modal windows it opens do not
    // run inside this timer's slot.
    QObject::connect(timer, &QTimer::timeout, [=, &visto] {
        QWidget *w = QApplication::activeModalWidget();
        const auto fine = [&] {
            timer->stop();
            timer->deleteLater();
            delete passo;
            delete prove;
        };
        if (++*prove > 1000) {
            ADD_FAILURE() << "la finestra attesa non si e' aperta (passo " << *passo << ")";
            fine();
            if (w)
                w->close();
            return;
        }
        if (!w)
            return;
        if (auto *dialogo = qobject_cast<QFileDialog *>(w)) {
            if (*passo != 1)
                return;
            visto.dialogo = true;
            if (tuttiIFile) {
                // As the user chooses it, with the keyboard.
                auto *filtri = dialogo->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                if (!filtri) {
                    ADD_FAILURE() << "il dialogo non ha l'elenco dei filtri";
                } else {
                    filtri->setFocus();
                    QTest::keyClick(filtri, Qt::Key_Down);
                }
            }
            if (!dialogoAggiunge)
                dialogo->setDefaultSuffix(QString());
            auto *campo = dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!campo) {
                ADD_FAILURE() << "il dialogo non ha il campo del nome";
                dialogo->reject();
                return;
            }
            campo->setText(nome);
            *passo = 2;
            QMetaObject::invokeMethod(dialogo, "accept", Qt::QueuedConnection);
            return;
        }
        if (auto *domanda = qobject_cast<QMessageBox *>(w)) {
            if (*passo != 2)
                return;
            visto.domanda = domanda->text();
            QAbstractButton *b = domanda->button(sostituisci);
            if (!b) {
                ADD_FAILURE() << "domanda senza il pulsante atteso: " << domanda->text().toStdString();
                domanda->reject();
                return;
            }
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            *passo = 3;
            return;
        }
        auto *salva = w->findChild<QPushButton *>(QLatin1String(NomeSalvaElenco));
        if (!salva)
            return;
        if (*passo == 0) {
            *passo = 1;
            QMetaObject::invokeMethod(salva, "click", Qt::QueuedConnection);
        } else if (*passo == 3 || (*passo == 2 && !domandaAttesa)) {
            fine();
            QTest::keyClick(w, Qt::Key_Return);
        }
    });
    timer->start();
}

QByteArray Contenuto(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The save button of a message with a list (or of a text too tall for the
// screen) saves under the name typed, with the text filter's ".txt" added
// when the name has no extension: also where the platform's dialog does not
// add it, and then a file of the completed name is replaced only when the
// user says so. A name with an extension, or typed with "Tutti i file"
// chosen, is taken as it is.
TEST(Interaction, IlTestoSalvatoPrendeLEstensioneDelFiltro)
{
    fvtest::TempHome home;
    QtInteraction qt;
    const QString cartella = home.file(QStringLiteral("salvati"));
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString verdetto = cartella + QStringLiteral("/verdetto");
    const QByteArray vecchio("il verdetto di ieri");
    struct Caso {
        const char *nome;
        QString digitato;
        bool tuttiIFile;
        bool dialogoAggiunge;
        bool esisteGia;                          // verdetto.txt is there before
        QMessageBox::StandardButton sostituisci; // the answer, when asked
        QString salvato;                         // empty: nothing saved
    };
    const Caso casi[] = {
        {"il dialogo aggiunge l'estensione", verdetto, false, true, false, QMessageBox::Yes, verdetto + ".txt"},
        {"il dialogo non la aggiunge", verdetto, false, false, false, QMessageBox::Yes, verdetto + ".txt"},
        {"nome con la sua estensione", verdetto + ".log", false, false, false, QMessageBox::Yes, verdetto + ".log"},
        {"tutti i file", verdetto, true, true, false, QMessageBox::Yes, verdetto},
        {"file esistente sostituito", verdetto, false, false, true, QMessageBox::Yes, verdetto + ".txt"},
        {"file esistente lasciato", verdetto, false, false, true, QMessageBox::No, QString()},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(cartella).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(cartella));
        if (c.esisteGia) {
            QFile f(verdetto + ".txt");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(vecchio);
        }
        SalvataggioVisto visto;
        SalvaDallElenco(visto, c.digitato, c.tuttiIFile, c.dialogoAggiunge, c.sostituisci, c.esisteGia);
        EXPECT_EQ(qt.messageBoxElenco(QStringLiteral("Il file non \u00e8 valido:"), Dichiarazioni(3), QString(),
                                      vbOKOnly | vbCritical, QStringLiteral("Sendrix")),
                  vbOK);
        EXPECT_TRUE(visto.dialogo);
        EXPECT_EQ(visto.domanda.isEmpty(), !c.esisteGia) << visto.domanda.toStdString();
        if (c.esisteGia)
            EXPECT_TRUE(visto.domanda.contains(QStringLiteral("verdetto.txt"))) << visto.domanda.toStdString();
        QStringList attesi;
        if (!c.salvato.isEmpty())
            attesi << QFileInfo(c.salvato).fileName();
        else if (c.esisteGia)
            attesi << QStringLiteral("verdetto.txt");
        EXPECT_EQ(QDir(cartella).entryList(QDir::Files), attesi);
        if (!c.salvato.isEmpty()) {
            const QByteArray salvato = Contenuto(c.salvato);
            EXPECT_TRUE(salvato.startsWith("Il file non")) << salvato.toStdString();
            EXPECT_TRUE(salvato.endsWith(Dichiarazioni(3).join("\r\n").toUtf8() + "\r\n")) << salvato.toStdString();
        } else {
            EXPECT_EQ(Contenuto(verdetto + ".txt"), vecchio);
        }
    }

    // The save button of a text too tall for the screen does the same.
    QDir(cartella).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(cartella));
    SalvataggioVisto visto;
    SalvaDallElenco(visto, verdetto, false, false, QMessageBox::Yes);
    EXPECT_EQ(qt.messageBox(QStringLiteral("Errori:\n") + Dichiarazioni(300).join("\n"), vbOKOnly, QString()), vbOK);
    EXPECT_TRUE(visto.dialogo);
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files), QStringList{QStringLiteral("verdetto.txt")});
}
