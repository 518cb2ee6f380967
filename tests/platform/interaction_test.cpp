#include "common/ScriptedInteraction.h"
#include "platform/ui/QtInteraction.h"
#include <QApplication>
#include <QFontMetrics>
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
