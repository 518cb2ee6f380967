/*
 * Brings an already open top-level window to the front by its exact title, and registers that
 * function as the answer to a later start of the program.
 */
#include "app/ui/AttivazioneFinestra.h"
#include "app/fvSistema.h"
#include <QApplication>
#include <QWidget>

namespace dicor {

bool PortaInPrimoPiano(const QString &titolo)
{
    const QWidgetList finestre = QApplication::topLevelWidgets();
    for (QWidget *w : finestre) {
        if (!w->isWindow() || w->windowTitle() != titolo)
            continue;
        // Only the minimised bit is cleared and the maximised one added; other state bits stay.
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        w->show();
        w->raise();
        w->activateWindow();
        return true;
    }
    return false;
}

void AttivaRispostaIstanzaUnica()
{
    ImpostaAttivazioneFinestra(&PortaInPrimoPiano);
}

} // namespace dicor
