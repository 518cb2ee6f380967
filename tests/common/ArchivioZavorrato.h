#pragma once
// A table of a megabyte of noise added to an archive, which no package
// shrinks: sending the archive to a slow server takes a while.
#include "app/fvDatabase.h"
#include <QByteArray>
#include <QString>

namespace fvtest {

inline void AggiungiZavorra(const QString &archivio)
{
    auto db = dicor::Database::Apri(archivio, false);
    QByteArray casuale(1024 * 1024, '\0');
    quint32 x = 12345;
    for (auto &c : casuale) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    db->Execute(QStringLiteral("CREATE TABLE Zavorra (Dati BLOB)"));
    db->Execute(QStringLiteral("INSERT INTO Zavorra VALUES (?)"), {casuale});
    db->Close();
}

} // namespace fvtest
