#pragma once
// Names that are not regular files, as an attacker or an unlucky user could
// leave them where the program expects a file: devices, FIFOs, links to them,
// links that lead nowhere, a sparse file far beyond any sensible size.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fvtest {

struct NomeNonOrdinario {
    const char *caso;
    std::function<bool(const QString &percorso)> crea; // false: could not be made here
};

inline bool collega(const QString &destinazione, const QString &percorso)
{
    return ::symlink(QFile::encodeName(destinazione).constData(), QFile::encodeName(percorso).constData()) == 0;
}

inline bool creaCoda(const QString &percorso)
{
    return ::mkfifo(QFile::encodeName(percorso).constData(), 0600) == 0;
}

// Devices, FIFOs and links to them: never opened, or opened without waiting.
inline const QList<NomeNonOrdinario> &NomiNonOrdinari()
{
    static const QList<NomeNonOrdinario> casi = {
        {"collegamento a /dev/zero", [](const QString &p) { return collega(QStringLiteral("/dev/zero"), p); }},
        {"collegamento a /dev/urandom", [](const QString &p) { return collega(QStringLiteral("/dev/urandom"), p); }},
        {"collegamento a /dev/null", [](const QString &p) { return collega(QStringLiteral("/dev/null"), p); }},
        {"coda (FIFO)", [](const QString &p) { return creaCoda(p); }},
        {"collegamento a una coda",
         [](const QString &p) { return creaCoda(p + QStringLiteral(".coda")) && collega(p + QStringLiteral(".coda"), p); }},
        {"collegamento a una cartella", [](const QString &p) { return collega(QStringLiteral("/"), p); }},
    };
    return casi;
}

// A file of `dimensione` bytes that takes no room on the disk.
inline bool creaFileSparso(const QString &percorso, qint64 dimensione)
{
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.resize(dimensione);
}

} // namespace fvtest
