/*
 * Forwards progress calls to one installed display; while none is installed they have no effect
 * and the value reads as 0.
 */
#include "app/Progresso.h"

#include <QCoreApplication>

namespace dicor {

namespace {
VisualizzaProgresso *g_visualizza = nullptr;
}

VisualizzaProgresso *ImpostaVisualizzaProgresso(VisualizzaProgresso *v)
{
    VisualizzaProgresso *prima = g_visualizza;
    g_visualizza = v;
    return prima;
}

void MostraProgresso(int minimo, int massimo, const QString &messaggio)
{
    if (g_visualizza)
        g_visualizza->mostra(minimo, massimo, messaggio);
}

void AvanzaProgresso(int passi)
{
    // Without a display the message loop is not run either. With one, user input events stay
    // queued, so a click cannot start another command halfway through the operation.
    if (!g_visualizza)
        return;
    g_visualizza->imposta(g_visualizza->valore() + passi);
    // One thread: the window repaints only while the message loop runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ImpostaProgresso(int valore)
{
    if (g_visualizza)
        g_visualizza->imposta(valore);
}

int ValoreProgresso()
{
    return g_visualizza ? g_visualizza->valore() : 0;
}

void NascondiProgresso()
{
    if (g_visualizza)
        g_visualizza->nascondi();
}

} // namespace dicor
