/*
 * Screens left clicks, arrow keys and wheel turns before QTabBar acts on them. Each handler works
 * out the tab the event points to and asks consenti. A refused event is accepted and dropped, so
 * the tab stays; otherwise QTabBar handles it.
 */
#include "pages/ui/SchedeModuli.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace dicor {

SchedeModuli::SchedeModuli(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("tabModulo"));
    setExpanding(false);
    setDrawBase(true);
    setUsesScrollButtons(true);
}

bool SchedeModuli::consenti(int nuova)
{
    // A click beside the tabs gives -1 and passes without a question, as does the current tab.
    if (nuova < 0 || nuova == currentIndex() || !verifica_)
        return true;
    return !verifica_(nuova);
}

int SchedeModuli::vicina(int passo) const
{
    // Disabled and hidden tabs are stepped over: from tab 1, with tab 2 disabled, a step of 1
    // gives 3.
    for (int i = currentIndex() + passo; i >= 0 && i < count(); i += passo)
        if (isTabEnabled(i) && isTabVisible(i))
            return i;
    return -1;
}

void SchedeModuli::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && !consenti(tabAt(e->position().toPoint()))) {
        e->accept();
        return;
    }
    QTabBar::mousePressEvent(e);
}

void SchedeModuli::keyPressEvent(QKeyEvent *e)
{
    int nuova = -1;
    switch (e->key()) {
    case Qt::Key_Left:
        // In a right-to-left layout the tab on the left has the higher index.
        nuova = vicina(layoutDirection() == Qt::RightToLeft ? 1 : -1);
        break;
    case Qt::Key_Right:
        nuova = vicina(layoutDirection() == Qt::RightToLeft ? -1 : 1);
        break;
    default:
        break;
    }
    if (nuova >= 0 && !consenti(nuova)) {
        e->accept();
        return;
    }
    QTabBar::keyPressEvent(e);
}

void SchedeModuli::wheelEvent(QWheelEvent *e)
{
    // The horizontal angle counts only when there is no vertical one.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    const int nuova = delta == 0 ? -1 : vicina(delta > 0 ? -1 : 1);
    if (nuova >= 0 && !consenti(nuova)) {
        e->accept();
        return;
    }
    QTabBar::wheelEvent(e);
}

} // namespace dicor
