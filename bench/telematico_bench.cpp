// Time to build the D records of 1,000 full annual returns (three modules,
// every field of every page filled), as the supply writer does for a large
// supply. The record-type file is the one beside the program.
#include "bench/DichiarazioneCompletaBench.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <benchmark/benchmark.h>

using namespace dicor;

namespace {

void BM_RecordD_1000Dichiarazioni(benchmark::State &state)
{
    const QList<RigaPagina> righe = benchdicor::righeDichiarazioneCompleta(3);
    if (righe.isEmpty()) {
        state.SkipWithError("Dicor2016.INF non trovato accanto al programma");
        return;
    }
    const QString fileTipi = PercorsoFileTracciati(NomeFileTipiD);
    qint64 caratteri = 0;
    for (auto _ : state) {
        for (int d = 0; d < 1000; ++d) {
            qsizetype i = 0;
            const QString testo = CreaRecordD(
                [&](RigaPagina &r) {
                    if (i >= righe.size())
                        return false;
                    r = righe[i++];
                    return true;
                },
                QStringLiteral("RSSMRA80A01H501U"), false, fileTipi);
            caratteri += testo.size();
            benchmark::DoNotOptimize(testo.data());
        }
    }
    state.counters["righe_per_dichiarazione"] = double(righe.size());
    state.counters["record_D"] = benchmark::Counter(double(caratteri / LunghezzaRecord), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecordD_1000Dichiarazioni)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
