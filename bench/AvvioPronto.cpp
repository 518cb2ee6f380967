// Loaded into a program started by the start-up benchmark (LD_PRELOAD). It
// writes two instants of the monotonic clock on standard output:
//
//   "pronto <ns>"  the first turn of the event loop (QApplication::exec);
//   "dipinto <ns>" the first turn of the event loop once the main window
//                  (the first top-level QMainWindow) has been painted, so
//                  that what it drew has been handed to the window system:
//                  what the user waits for.
//
// The process ends at "dipinto". The second is the measure; the first is kept
// beside it, as it was measured before. The watch on the paint is an event
// filter on the application, set when the application object is built; the
// program itself is the one the user starts, unchanged.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

bool g_inCiclo = false;  // exec has been entered
bool g_dipinta = false;  // the main window has had its first paint
bool g_dopo = false;     // and the loop has turned once since

long long adesso()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Called at a turn of the loop: writes and ends once exec runs and the main
// window's first paint is over.
void forseDipinto()
{
    if (!g_inCiclo || !g_dopo)
        return;
    std::printf("\ndipinto %lld\n", adesso());
    std::fflush(stdout);
    std::_Exit(0);
}

class Osservatore : public QObject
{
public:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (!g_dipinta && evento->type() == QEvent::Paint && oggetto->isWidgetType()
            && static_cast<QWidget *>(oggetto)->isWindow() && qobject_cast<QMainWindow *>(oggetto)) {
            g_dipinta = true;
            // Once the paint is over and flushed: the loop's next turn.
            QTimer::singleShot(0, [] {
                g_dopo = true;
                forseDipinto();
            });
        }
        return false;
    }
};

void installaOsservatore()
{
    qApp->installEventFilter(new Osservatore);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installaOsservatore)

int QApplication::exec()
{
    using Esegui = int (*)();
    static const auto reale = reinterpret_cast<Esegui>(dlsym(RTLD_NEXT, "_ZN12QApplication4execEv"));
    QTimer::singleShot(0, [] {
        std::printf("\npronto %lld\n", adesso());
        std::fflush(stdout);
        g_inCiclo = true;
        forseDipinto();
    });
    return reale ? reale() : 1;
}
