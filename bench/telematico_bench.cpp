// Time to build the D records of 1,000 full annual returns (three modules,
// every field of every page filled), as the supply writer does for a large
// supply. The record-type file is the one beside the program.
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QFile>
#include <benchmark/benchmark.h>

using namespace dicor;

namespace {

// Every field code of the type file with a value of its kind.
QList<RigaPagina> righeDichiarazioneCompleta()
{
    QFile f(PercorsoFileTracciati(NomeFileTipiD));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<RigaPagina> modulo1, altri;
    for (const QByteArray &r : f.readAll().split('\n')) {
        if (!r.startsWith('V') || r.indexOf('=') != 8)
            continue;
        const QString codice = QString::fromLatin1(r.left(8));
        const QByteArray tipo = r.split(';').value(1);
        QString valore = QStringLiteral("1234567");
        if (tipo == "CB")
            valore = QStringLiteral("1");
        else if (tipo == "CF")
            valore = QStringLiteral("RSSMRA80A01H501U");
        else if (tipo == "PI")
            valore = QStringLiteral("01234567890");
        else if (tipo == "AN")
            valore = codice == u"V1000001" ? QStringLiteral(" VAVBVCVDVEVFVJVHVKVLVTVXVO")
                                           : QStringLiteral("DESCRIZIONE DI UNA RIGA DI PROVA");
        modulo1.append({codice, valore, 1});
        const QString quadro = codice.left(2);
        if (quadro == u"VA" || quadro == u"VE" || quadro == u"VF" || quadro == u"VJ" || quadro == u"VL")
            altri.append({codice, valore, 1});
    }
    QList<RigaPagina> righe = modulo1;
    for (int m = 2; m <= 3; ++m)
        for (RigaPagina r : altri) {
            r.modulo = m;
            righe.append(r);
        }
    return righe;
}

void BM_RecordD_1000Dichiarazioni(benchmark::State &state)
{
    const QList<RigaPagina> righe = righeDichiarazioneCompleta();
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
