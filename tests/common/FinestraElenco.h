#pragma once
// What a test sees of a message with a list (fv::QtInteraction's
// messageBoxElenco, platform/ui/QtInteraction.h) when it opens: its place on
// the screen, its buttons, its list, its count line and its question.
#include "platform/ui/QtInteraction.h"
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace fvtest {

struct FinestraVista {
    bool aperta = false;
    QRect geometria;      // the window, on the screen
    QRect area;           // the screen's free area
    QStringList pulsanti; // the buttons shown whole inside the window
    QString elenco;       // the text of the scrollable list
    int altezzaElenco = 0;
    QString conteggio;
    QString domanda;
    QString titolo;

    // The window with what a window manager adds round it lies on the
    // screen's free area, and on a screen 1,024 pixels high.
    bool NelloSchermo() const
    {
        return aperta && area.contains(geometria) && geometria.height() + 48 <= std::min(area.height(), 1024);
    }
};

// Looks at the next modal window once it opens, then presses `tasto` in it.
// It looks from a timer, so that whatever runs before the window opens
// (and lets events through) goes on meanwhile.
inline void EsaminaElenco(FinestraVista &vista, Qt::Key tasto)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto *prove = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, prove, &vista, tasto] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w && ++*prove < 500)
            return;
        timer->stop();
        timer->deleteLater();
        delete prove;
        if (!w) {
            ADD_FAILURE() << "nessuna finestra modale";
            return;
        }
        vista.aperta = true;
        vista.geometria = w->geometry();
        vista.area = w->screen()->availableGeometry();
        vista.titolo = w->windowTitle();
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->isVisible() && w->rect().contains(QRect(b->mapTo(w, QPoint()), b->size())))
                vista.pulsanti << b->text();
        if (auto *e = w->findChild<QPlainTextEdit *>(QLatin1String(fv::NomeElenco))) {
            vista.elenco = e->toPlainText();
            vista.altezzaElenco = e->height();
        }
        if (auto *c = w->findChild<QLabel *>(QLatin1String(fv::NomeConteggioElenco)))
            vista.conteggio = c->text();
        if (auto *d = w->findChild<QLabel *>(QLatin1String(fv::NomeDomandaElenco)))
            vista.domanda = d->text();
        QTest::keyClick(w, tasto);
    });
    timer->start();
}

} // namespace fvtest
