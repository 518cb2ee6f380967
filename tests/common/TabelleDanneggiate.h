#pragma once
// A table of an SQLite file damaged as a failing disk damages it: every page
// of its b-trees (the table's and those of its indexes) overwritten with
// junk, while the file's header and its schema stay sound, so that the file
// opens and the damage shows only when the table is read.
#include "common/FileInteri.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <sqlite3.h>

namespace fvtest {

namespace detail {

inline quint32 grandeEndian(const QByteArray &dati, qsizetype da, int byte)
{
    quint32 n = 0;
    for (int i = 0; i < byte; ++i)
        n = (n << 8) | static_cast<quint8>(dati.at(da + i));
    return n;
}

// The pages (numbers from 1) of the b-tree whose root is `radice`.
inline void pagineAlbero(const QByteArray &file, int dimensione, quint32 radice, QList<quint32> &pagine)
{
    if (radice == 0 || qsizetype(radice) * dimensione > file.size() || pagine.contains(radice))
        return;
    pagine << radice;
    const qsizetype inizio = qsizetype(radice - 1) * dimensione;
    const qsizetype testa = inizio + (radice == 1 ? 100 : 0);
    const quint8 tipo = static_cast<quint8>(file.at(testa));
    if (tipo != 0x02 && tipo != 0x05)
        return; // a leaf
    const quint32 celle = grandeEndian(file, testa + 3, 2);
    for (quint32 i = 0; i < celle; ++i) {
        const quint32 cella = grandeEndian(file, testa + 12 + 2 * i, 2);
        pagineAlbero(file, dimensione, grandeEndian(file, inizio + cella, 4), pagine);
    }
    pagineAlbero(file, dimensione, grandeEndian(file, testa + 8, 4), pagine);
}

} // namespace detail

// Overwrites with junk every page of the b-trees of `tabella` (found by
// their root pages in the schema, with the file's page size); answers the
// pages overwritten (none when the table is not there or the file cannot be
// read).
inline QList<quint32> DanneggiaTabella(const QString &file, const QString &tabella)
{
    QList<quint32> radici;
    int dimensione = 0;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            dimensione = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE tbl_name = ?1 AND rootpage > 0", -1, &st,
                               nullptr)
            == SQLITE_OK) {
            const QByteArray nome = tabella.toUtf8();
            sqlite3_bind_text(st, 1, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                radici << quint32(sqlite3_column_int64(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    QByteArray dati = ContenutoFile(file);
    QList<quint32> pagine;
    if (dimensione <= 0)
        return pagine;
    for (const quint32 radice : radici)
        detail::pagineAlbero(dati, dimensione, radice, pagine);
    for (const quint32 pagina : pagine)
        dati.replace(qsizetype(pagina - 1) * dimensione, dimensione, QByteArray(dimensione, '\x5A'));
    if (!ScriviFile(file, dati))
        pagine.clear();
    return pagine;
}

} // namespace fvtest
