#pragma once
// A small page for the input-field tests: a window with three line edits in
// tab order (a, b, c), a combo box, a check box and an "Annulla" button that
// causes no validation, shown and active offscreen.
#include "classlib/ui/FVControls.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace fvtest {

class PaginaCampi : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *l = new QVBoxLayout(&finestra);
        a = nuovoCampo("txtA");
        b = nuovoCampo("txtB");
        c = nuovoCampo("txtC");
        combo = new QComboBox(&finestra);
        combo->setObjectName("cmbD");
        combo->setEditable(true);
        combo->addItems({"PRIMA VOCE LUNGA", "SECONDA"});
        combo->setEditText(QString());
        annulla = new QPushButton("Annulla", &finestra);
        FVControls::SenzaConvalida(annulla);
        for (QWidget *w : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(c),
                           static_cast<QWidget *>(combo), static_cast<QWidget *>(annulla)})
            l->addWidget(w);
        fa = new FVControls(a, FvTextBoxNORMALE, &finestra);
        fb = new FVControls(b, FvTextBoxNORMALE, &finestra);
        fc = new FVControls(c, FvTextBoxNORMALE, &finestra);
        finestra.resize(300, 300);
        finestra.show();
        QApplication::setActiveWindow(&finestra);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
    }

    QLineEdit *nuovoCampo(const char *nome)
    {
        auto *e = new QLineEdit(&finestra);
        e->setObjectName(nome);
        return e;
    }

    // Gives the focus as the user's Tab does and lets it arrive.
    static void fuoco(QWidget *w)
    {
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Keys go where the focus is; posted moves are delivered.
    static void tasto(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QCoreApplication::processEvents();
    }
    static void scrivi(const QString &testo)
    {
        QTest::keyClicks(QApplication::focusWidget(), testo);
        QCoreApplication::processEvents();
    }
    // A click as the user makes it: through the window, at the widget's centre.
    static void clic(QWidget *w)
    {
        const QPoint centro = w->mapTo(w->window(), w->rect().center());
        QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, centro);
        QCoreApplication::processEvents();
    }
    static bool balloonVisibile(const FVControls &f)
    {
        return f.TipMessaggio() && f.TipMessaggio()->Finestra() && f.TipMessaggio()->Finestra()->isVisible();
    }
    static QString testoBalloon(const FVControls &f)
    {
        return f.TipMessaggio() && f.TipMessaggio()->Finestra() ? f.TipMessaggio()->Finestra()->testo() : QString();
    }
    static QString titoloBalloon(const FVControls &f)
    {
        return f.TipMessaggio() && f.TipMessaggio()->Finestra() ? f.TipMessaggio()->Finestra()->titolo()
                                                                : QString();
    }

    QWidget finestra;
    QLineEdit *a = nullptr, *b = nullptr, *c = nullptr;
    QComboBox *combo = nullptr;
    QPushButton *annulla = nullptr;
    FVControls *fa = nullptr, *fb = nullptr, *fc = nullptr;
};

} // namespace fvtest
