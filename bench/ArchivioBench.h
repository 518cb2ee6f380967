#pragma once
#include <benchmark/benchmark.h>
// A data folder holding 2,000 stored returns, made once per benchmark run.
#include "app/fvGestioneTabelle.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace benchdicor {

constexpr int kDichiarazioni = 2000;
constexpr int kRigheDichiarazione = 150;
constexpr int kRigheComunicazione = 20;

inline QString codice(int i)
{
    return QStringLiteral("C%1").arg(i, 6, 10, QChar(u'0'));
}

inline std::unique_ptr<QTemporaryDir> &cartella()
{
    static std::unique_ptr<QTemporaryDir> c;
    return c;
}

// The template lies beside the benchmark program.
inline void impostaModelli(const char *argv0)
{
    dicor::Percorsi(dicor::PercorsoModelli, QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath() + u'/');
}

// Opens "dbIVA" in a fresh temporary data folder, with an empty catalogue,
// and begins the transaction in which the caller fills it.
inline dicor::Database &iniziaArchivio()
{
    using namespace dicor;
    cartella() = std::make_unique<QTemporaryDir>();
    Percorsi(PercorsoArchivi, cartella()->path() + u'/');
    if (!ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true))
        std::abort();
    IniziaTransazione();
    if (!ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true))
        std::abort();
    ChiudiTabella("Catalogo");
    return DatabaseRegistrato("dbIVA");
}

// Opens "dbIVA" in a fresh folder filled with the catalogue and both tables of
// every return.
inline void preparaArchivio()
{
    using namespace dicor;
    if (cartella())
        return;
    Database &db = iniziaArchivio();
    for (int i = 0; i < kDichiarazioni; ++i) {
        const QString c = codice(i);
        for (const char *famiglia : {"Dichiarazione0", "Comunicazione0"}) {
            CreaTabellaDaModello("dbIVA", NomeTabellaDelCodice(famiglia, c), dbOpenDynaset);
            const int n = QString(famiglia).startsWith('D') ? kRigheDichiarazione : kRigheComunicazione;
            const QString ins = "INSERT INTO " + TabellaDelCodice(famiglia, c) + " VALUES (?,?,1)";
            for (int r = 0; r < n; ++r)
                db.Execute(ins, {QStringLiteral("VE%1").arg(r, 6, 10, QChar(u'0')), QString::number(r * 10)});
        }
        db.Execute("INSERT INTO Catalogo (Codice, CodiceFiscale, Denominazione, ChiaveAnagrafica, CampiCompilati, "
                   "RecordB) VALUES (?,?,?,?,?,?)",
                   {c, "RSSMRA80A01H501U", "Contribuente " + c + " ", "CONTRIBUENTE" + c, kRigheDichiarazione,
                    QString(1900, u' ')});
    }
    ConfermaTransazione();
}

inline void chiudiArchivio()
{
    dicor::ChiudiTutto();
    cartella().reset();
}

// The main of a benchmark over a temporary archive.
inline int eseguiBenchmark(int argc, char **argv)
{
    impostaModelli(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    chiudiArchivio();
    return 0;
}

} // namespace benchdicor
