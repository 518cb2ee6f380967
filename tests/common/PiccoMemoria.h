#pragma once
// The peak resident memory of a spawned program's own image, for the tests
// and the benchmarks that bound it. The resource usage that waiting for a
// child gives also counts the memory of the process it was spawned from, so
// the peak (VmHWM) is read from the child while it runs.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace memoria {

struct FineMisurata {
    bool attesa = false; // false when the child could not be waited for
    int stato = 0;       // as waitpid gives it
    long piccoKb = 0;
};

// Waits for the child `pid`, reading its peak every `intervalloUs`.
inline FineMisurata AttendiMisurando(pid_t pid, useconds_t intervalloUs = 1000)
{
    const QString percorso = QStringLiteral("/proc/%1/status").arg(pid);
    FineMisurata fine;
    for (;;) {
        QFile f(percorso);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray testo = f.readAll();
            if (const qsizetype i = testo.indexOf("VmHWM:"); i >= 0)
                fine.piccoKb = std::max(
                    fine.piccoKb, testo.mid(i + 6, testo.indexOf('\n', i) - i - 6).trimmed().split(' ').value(0).toLong());
        }
        const pid_t finito = waitpid(pid, &fine.stato, WNOHANG);
        if (finito == pid) {
            fine.attesa = true;
            return fine;
        }
        if (finito < 0)
            return fine;
        usleep(intervalloUs);
    }
}

} // namespace memoria
