#pragma once
// Reading and writing a whole small file in a test, without ceremony.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace fvtest {

// The whole file; empty when it cannot be read.
inline QByteArray ContenutoFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's content with `dati`; false when not all was written.
inline bool ScriviFile(const QString &file, const QByteArray &dati)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

} // namespace fvtest
