#include "app/Attese.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <utility>

namespace dicor {

namespace {

// Both touched on the window's thread only.
VisualizzaAttesa *g_visualizza = nullptr;
int g_inCorso = 0;

bool sulThreadDellaFinestra()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A plain sleep, in short slices so that `interrompi` is seen soon.
void dormi(qint64 millisecondi, const std::atomic<bool> *interrompi)
{
    constexpr qint64 kFetta = 100;
    for (qint64 passato = 0; passato < millisecondi; passato += kFetta) {
        if (interrompi && interrompi->load())
            return;
        QThread::msleep(static_cast<unsigned long>(std::min(kFetta, millisecondi - passato)));
    }
}

} // namespace

VisualizzaAttesa *ImpostaVisualizzaAttesa(VisualizzaAttesa *v)
{
    return std::exchange(g_visualizza, v);
}

bool AttesaInCorso()
{
    return g_inCorso > 0 && sulThreadDellaFinestra();
}

AttesaConMessaggio::AttesaConMessaggio(QString messaggio, qint64 durata)
    : messaggio_(std::move(messaggio)), durata_(durata)
{
}

AttesaConMessaggio::~AttesaConMessaggio()
{
    if (!mostrata_)
        return;
    --g_inCorso;
    if (g_visualizza)
        g_visualizza->fine();
}

void AttesaConMessaggio::pausa(qint64 millisecondi, const std::atomic<bool> *interrompi)
{
    if (!guardata_) {
        guardata_ = true;
        if (sulThreadDellaFinestra() && g_visualizza && g_visualizza->inizia(messaggio_, durata_)) {
            mostrata_ = true;
            ++g_inCorso;
        }
    }
    if (mostrata_ && g_visualizza)
        g_visualizza->pausa(millisecondi, interrompi);
    else
        dormi(millisecondi, interrompi);
}

QString CartellaPerMessaggio(const QString &cartella)
{
    QString c = QDir::toNativeSeparators(cartella);
    while (c.size() > 1 && c.endsWith(QDir::separator()))
        c.chop(1);
    return c;
}

} // namespace dicor
