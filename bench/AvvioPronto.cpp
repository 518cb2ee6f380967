// Loaded into a program started by the start-up benchmark (LD_PRELOAD): it
// stands in front of QApplication::exec, so that the first turn of the event
// loop (the program's start-up has run and its main window is shown) writes
// the monotonic clock on standard output and ends the process there. The
// program itself is the one the user starts, unchanged.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

int QApplication::exec()
{
    using Esegui = int (*)();
    static const auto reale = reinterpret_cast<Esegui>(dlsym(RTLD_NEXT, "_ZN12QApplication4execEv"));
    QTimer::singleShot(0, [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::printf("\npronto %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return reale ? reale() : 1;
}
