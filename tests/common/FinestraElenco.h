#pragma once
// What a test sees of a message with a list (fv::QtInteraction's
// messageBoxElenco, platform/ui/QtInteraction.h, or a message too tall for
// the screen) when it opens: its place on the screen, its buttons, its
// opening, its scrollable area, its count line and its question.
#include "platform/ui/QtInteraction.h"
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace fvtest {

struct FinestraVista {
    bool aperta = false;
    QRect geometria;      // the window, on the screen
    QRect area;           // the screen's free area
    QStringList pulsanti; // the buttons shown whole inside the window
    QString testo;        // the opening, when shown above the scrollable area
    QString elenco;       // the text of the scrollable list
    int altezzaElenco = 0;
    QString conteggio;
    QString domanda;
    QString titolo;
    // Every part shown (texts, the area, the buttons) lies whole inside the
    // window, and every text label is as tall as its wrapped text.
    bool partiIntere = false;
    // The scrollable area: the height of its contents, the width its lines
    // wrap in, how far it scrolls, and whether the end of its text comes
    // into view when it is scrolled to the end.
    qreal altezzaContenuto = 0;
    int larghezzaRighe = 0;
    int scorrimento = 0;
    bool fineRaggiunta = false;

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
        vista.partiIntere = true;
        for (QWidget *parte : w->findChildren<QWidget *>()) {
            if (!parte->isVisible() || !(qobject_cast<QLabel *>(parte) || qobject_cast<QPushButton *>(parte)
                                         || qobject_cast<QPlainTextEdit *>(parte)))
                continue;
            if (!w->rect().contains(QRect(parte->mapTo(w, QPoint()), parte->size())))
                vista.partiIntere = false;
            if (auto *l = qobject_cast<QLabel *>(parte); l && l->wordWrap() && l->height() < l->heightForWidth(l->width()))
                vista.partiIntere = false;
        }
        if (auto *t = w->findChild<QLabel *>(QLatin1String(fv::NomeTestoElenco)); t && t->isVisible())
            vista.testo = t->text();
        if (auto *e = w->findChild<QPlainTextEdit *>(QLatin1String(fv::NomeElenco))) {
            vista.elenco = e->toPlainText();
            vista.altezzaElenco = e->height();
            QTextDocument *d = e->document();
            for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
                vista.altezzaContenuto += d->documentLayout()->blockBoundingRect(b).height();
            vista.larghezzaRighe = e->viewport()->width() - int(2 * d->documentMargin());
            QScrollBar *barra = e->verticalScrollBar();
            vista.scorrimento = barra->maximum();
            barra->setValue(barra->maximum());
            QTextCursor fine(d);
            fine.movePosition(QTextCursor::End);
            vista.fineRaggiunta = e->viewport()->rect().contains(e->cursorRect(fine));
            barra->setValue(0);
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
