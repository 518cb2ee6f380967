#pragma once
#include <benchmark/benchmark.h>
// Data folders holding many full returns (every page field of the type file
// in five modules, one of the headers of DichiarazioneCompletaBench.h and the
// communication), made once with plain
// SQLite inserts and kept in the build folder ("archivi-bench/<n>/"), so that
// a later run finds them ready. Also the helpers the benchmarks share: a
// median, a plain read of rows and the figures beside their floor.
#include "pages/RegoleCaselle.h"
#include "app/fvGestioneTabelle.h"
#include "bench/DichiarazioneCompletaBench.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

namespace benchdicor {

constexpr int kModuliCompleti = 5;

inline QString codice(int i)
{
    return QStringLiteral("C%1").arg(i, 6, 10, QChar(u'0'));
}

// The template and the type files lie beside the benchmark program.
inline QString &cartellaProgramma()
{
    static QString c;
    return c;
}

inline void impostaModelli(const char *argv0)
{
    cartellaProgramma() = QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath() + u'/';
    dicor::Percorsi(dicor::PercorsoModelli, cartellaProgramma());
}

// The communication: the amounts b * 100.
inline QList<dicor::RigaPagina> comunicazioneCompleta()
{
    QList<dicor::RigaPagina> righe;
    righe.append({QStringLiteral("B2"), QStringLiteral("RSSMRA80A01H501U"), 1});
    for (int b = 3; b <= 53; ++b) {
        const QString codice = QStringLiteral("B%1").arg(b);
        if (const QString v = valoreDiProva(codice, dicor::ModuloDiCasella::Comunicazione, QString::number(b * 100));
            !v.isEmpty())
            righe.append({codice, v, 1});
    }
    return righe;
}

inline void esegui(sqlite3 *db, const char *sql)
{
    char *errore = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &errore) != SQLITE_OK) {
        std::fprintf(stderr, "archivio: %s (%s)\n", errore ? errore : "?", sql);
        std::abort();
    }
}

inline sqlite3_stmt *prepara(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray t = sql.toUtf8();
    if (sqlite3_prepare_v2(db, t.constData(), int(t.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "archivio: %s (%s)\n", sqlite3_errmsg(db), t.constData());
        std::abort();
    }
    return st;
}

inline void legaTesto(sqlite3_stmt *st, int i, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

inline void passo(sqlite3 *db, sqlite3_stmt *st)
{
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "archivio: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
    sqlite3_reset(st);
}

// Inserts rows into a per-return table with one prepared statement.
inline void inserisciRighe(sqlite3 *db, const QString &tabella, const QList<dicor::RigaPagina> &righe)
{
    sqlite3_stmt *ins = prepara(db, "INSERT INTO \"" + tabella + "\" (NomeCampo, Valore, Modulo) VALUES (?,?,?)");
    for (const dicor::RigaPagina &r : righe) {
        legaTesto(ins, 1, r.nomeCampo);
        legaTesto(ins, 2, r.valore);
        sqlite3_bind_int(ins, 3, r.modulo);
        passo(db, ins);
    }
    sqlite3_finalize(ins);
}

// Writes the archive of `n` full returns with the header `tipo` into `file`
// (beside, then renamed).
inline void creaArchivio(const QString &file, int n, Intestazione tipo)
{
    const QList<dicor::RigaPagina> pagine = righeDichiarazioneCompleta(kModuliCompleti);
    if (pagine.isEmpty()) {
        std::fprintf(stderr, "archivio: Dicor2016.INF non trovato accanto al programma\n");
        std::abort();
    }
    const QList<dicor::RigaPagina> intestazione = intestazioneCompleta(tipo, kModuliCompleti);
    const QList<dicor::RigaPagina> dichiarazione = intestazione + pagine;
    const QList<dicor::RigaPagina> comunicazione = comunicazioneCompleta();
    const QString provvisorio = file + QStringLiteral(".tmp");
    QFile::remove(provvisorio);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(provvisorio).constData(), &db) != SQLITE_OK)
        std::abort();
    esegui(db, "PRAGMA application_id=1145254198");
    esegui(db, "PRAGMA journal_mode=OFF");
    esegui(db, "PRAGMA synchronous=OFF");
    esegui(db, "PRAGMA cache_size=-200000");
    const QByteArray modello = QFile::encodeName(cartellaProgramma() + QStringLiteral("mdbModelloDicor.mdb"));
    sqlite3_stmt *att = prepara(db, QStringLiteral("ATTACH ? AS modello"));
    sqlite3_bind_text(att, 1, modello.constData(), int(modello.size()), SQLITE_TRANSIENT);
    passo(db, att);
    sqlite3_finalize(att);
    QString definizioneD, definizioneC;
    {
        sqlite3_stmt *st = prepara(db, QStringLiteral("SELECT name, sql FROM modello.sqlite_master WHERE type='table'"));
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString nome = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            const QString corpo = sql.mid(sql.indexOf(u'('));
            if (nome == u"Catalogo")
                esegui(db, ("CREATE TABLE \"Catalogo\" " + corpo).toUtf8().constData());
            else if (nome == u"Dichiarazione0")
                definizioneD = corpo;
            else if (nome == u"Comunicazione0")
                definizioneC = corpo;
        }
        sqlite3_finalize(st);
    }
    esegui(db, "DETACH modello");
    esegui(db, "BEGIN");
    // Record B as the save stores it, from the header rows, with the
    // intermediary's fiscal code (element 89) that lets every return join
    // one supply.
    dicor::CampiIntestazione campiB;
    for (const dicor::RigaPagina &r : intestazione)
        campiB.append({r.nomeCampo, r.valore});
    campiB.append({QStringLiteral("B89"), QStringLiteral("NTRMDR70C03L219U")});
    const QString recordB =
        dicor::CreaRecordB(campiB, false, dicor::PercorsoFileTracciati(dicor::NomeFileTracciatiB));
    sqlite3_stmt *cat = prepara(db, QStringLiteral("INSERT INTO Catalogo (Codice, CodiceFiscale, Denominazione, "
                                                   "ChiaveAnagrafica, CampiCompilati, RecordB) VALUES (?,?,?,?,?,?)"));
    for (int i = 0; i < n; ++i) {
        const QString c = codice(i);
        esegui(db, ("CREATE TABLE \"Dichiarazione0" + c + "\" " + definizioneD).toUtf8().constData());
        esegui(db, ("CREATE TABLE \"Comunicazione0" + c + "\" " + definizioneC).toUtf8().constData());
        inserisciRighe(db, "Dichiarazione0" + c, dichiarazione);
        inserisciRighe(db, "Comunicazione0" + c, comunicazione);
        legaTesto(cat, 1, c);
        const QString nome = tipo == Intestazione::Ente ? QStringLiteral("ROSSI COSTRUZIONI SRL")
                                                         : QStringLiteral("ROSSI MARIO");
        legaTesto(cat, 2, intestazione.front().valore);
        legaTesto(cat, 3, nome + u' ' + c + u' ');
        legaTesto(cat, 4, QString(nome).remove(u' ') + c);
        sqlite3_bind_int(cat, 5, int(pagine.size()));
        legaTesto(cat, 6, recordB);
        passo(db, cat);
    }
    sqlite3_finalize(cat);
    esegui(db, "COMMIT");
    sqlite3_close(db);
    if (!QFile::rename(provvisorio, file))
        std::abort();
}

// The data folder of `n` full returns with the header `tipo` (made on first
// use), with the declaration database in it as "ModelloDicor.mdb". The name
// changes with what the returns hold (3: every value one its box may hold;
// 4: record B as the save stores it; 6: the VAT number in every header, the
// header's name after it), so that an archive made before is never taken
// for this one.
inline QString cartellaArchivio(int n, Intestazione tipo = Intestazione::Breve)
{
    const QString cartella = cartellaProgramma()
        + QStringLiteral("archivi-bench/6-%1-%2/").arg(QLatin1String(nomeIntestazione(tipo))).arg(n);
    const QString file = cartella + QStringLiteral("ModelloDicor.mdb");
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(cartella);
        std::fprintf(stderr, "Preparazione dell'archivio di %d dichiarazioni complete (intestazione %s)...\n", n,
                     nomeIntestazione(tipo));
        QElapsedTimer t;
        t.start();
        creaArchivio(file, n, tipo);
        std::fprintf(stderr, "  fatto in %.1f s\n", double(t.elapsed()) / 1000);
    }
    return cartella;
}

// Opens the archive of `n` returns with the header `tipo` as "dbIVA"
// (closing another one).
inline void apriArchivio(int n, Intestazione tipo = Intestazione::Breve)
{
    static int aperto = -1;
    static Intestazione apertoTipo = Intestazione::Breve;
    if (aperto == n && apertoTipo == tipo && dicor::DatabaseAperto(dicor::ChiaveDbIva))
        return;
    dicor::ChiudiTutto();
    const QString cartella = cartellaArchivio(n, tipo);
    dicor::Percorsi(dicor::PercorsoArchivi, cartella);
    if (!dicor::ApriDatabase(dicor::PercorsoArchivi, "ModelloDicor", dicor::ChiaveDbIva, cartella, false))
        std::abort();
    aperto = n;
    apertoTipo = tipo;
}

inline sqlite3 *connessioneGrezza()
{
    return dicor::DatabaseRegistrato(dicor::ChiaveDbIva).connessione()->handle();
}

// Steps through every row of a query reading each column as text; answers
// the characters read, so that nothing is optimised away.
inline qint64 letturaSemplice(const QString &sql)
{
    sqlite3 *db = connessioneGrezza();
    sqlite3_stmt *st = prepara(db, sql);
    qint64 n = 0;
    const int colonne = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < colonne; ++c)
            n += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
    sqlite3_finalize(st);
    return n;
}

inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The time of `opera` in milliseconds.
template <typename F>
double misura(F &&opera)
{
    QElapsedTimer t;
    t.start();
    opera();
    return double(t.nsecsElapsed()) / 1e6;
}

// Sets the counters of a benchmark that measured `tempi` beside `minimi`:
// both medians and their ratio.
inline void riporta(benchmark::State &state, const std::vector<double> &tempi, const std::vector<double> &minimi)
{
    const double t = mediana(tempi);
    const double m = mediana(minimi);
    state.counters["mediana_ms"] = t;
    state.counters["minimo_ms"] = m;
    state.counters["rapporto"] = m > 0 ? t / m : 0;
}

inline int eseguiBenchmark(int argc, char **argv)
{
    impostaModelli(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dicor::ChiudiTutto();
    return 0;
}

} // namespace benchdicor
