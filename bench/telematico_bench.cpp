// Time to build the D records of 1,000 full annual returns (three modules,
// every field of every page filled), as the supply writer does for a large
// supply. The record-type file is the one beside the program.
//
// BM_ControlloRecord_1000Dichiarazioni: the check of the records of 1,000
// such returns (record B and D records, as the writer and the companion run
// it on every return), with each header of DichiarazioneCompletaBench.h (the
// argument, the label: "breve", the one first measured, without sex;
// "persona", a full person's with sex, birth data, telephone and declarant;
// "ente", an entity's), beside its floor: building the same records with one
// reading of the record-type files, as the writer does.
//
//   build-rel/bin/telematico_bench --benchmark_counters_tabular=true
#include "bench/DichiarazioneCompletaBench.h"
#include "platform/Cp1252.h"
#include "platform/Places.h"
#include "workflow/ControlloRecord.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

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

// The page rows as the writer takes them: by module, then by code, each
// module with the list of its pages that hold data as a save stores it.
QList<RigaPagina> righeComeLoScrittore(QList<RigaPagina> righe)
{
    righe.removeIf([](const RigaPagina &r) { return r.nomeCampo == QLatin1String(sendrix::CodiceListaPagine); });
    std::map<int, sendrix::PagineConDati> pagine;
    for (const RigaPagina &r : righe)
        pagine[r.modulo].aggiungi(r.nomeCampo.toLatin1());
    for (const auto &[modulo, p] : pagine)
        righe.append({QLatin1String(sendrix::CodiceListaPagine), QString::fromLatin1(p.lista()), modulo});
    std::sort(righe.begin(), righe.end(), [](const RigaPagina &a, const RigaPagina &b) {
        return a.modulo != b.modulo ? a.modulo < b.modulo : a.nomeCampo < b.nomeCampo;
    });
    return righe;
}

// The records of one full return with the header `tipo` (three modules), as
// the writer builds them, with one reading of the record-type files: record
// B, then the D records.
QString recordDichiarazione(const QList<RigaPagina> &righe, benchdicor::Intestazione tipo,
                            const LettoreTracciati &tracciati, TipiRecordD &tipi)
{
    CampiIntestazione campi;
    for (const RigaPagina &r : benchdicor::intestazioneCompleta(tipo, 3))
        campi.append({r.nomeCampo, r.valore});
    const QString codiceFiscale = campi.front().valore.toString();
    qsizetype i = 0;
    return CreaRecordB(campi, false, tracciati)
        + CreaRecordD(
               [&](RigaPagina &r) {
                   if (i >= righe.size())
                       return false;
                   r = righe[i++];
                   return true;
               },
               codiceFiscale, false, tipi);
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ControlloRecord_1000Dichiarazioni(benchmark::State &state)
{
    const benchdicor::Intestazione tipo = benchdicor::intestazioneDi(state.range(0));
    state.SetLabel(benchdicor::nomeIntestazione(tipo));
    const QList<RigaPagina> righe = righeComeLoScrittore(benchdicor::righeDichiarazioneCompleta(3));
    if (righe.isEmpty()) {
        state.SkipWithError("Dicor2016.INF non trovato accanto al programma");
        return;
    }
    const LettoreTracciati fileTracciati(PercorsoFileTracciati(NomeFileTracciatiB));
    TipiRecordD tipi(PercorsoFileTracciati(NomeFileTipiD));
    const QByteArray record = fv::cp1252::encode(recordDichiarazione(righe, tipo, fileTracciati, tipi));
    const sendrix::Tracciati tracciati(fv::places::programDir());
    const auto ms = [](auto &&opera) {
        QElapsedTimer t;
        t.start();
        opera();
        return double(t.nsecsElapsed()) / 1e6;
    };
    std::vector<double> tempi, minimi;
    for (auto _ : state) {
        minimi.push_back(ms([&] {
            for (int d = 0; d < 1000; ++d)
                benchmark::DoNotOptimize(recordDichiarazione(righe, tipo, fileTracciati, tipi).size());
        }));
        const double t = ms([&] {
            sendrix::RecordScrivibili controllo(tracciati);
            controllo.impostaComunicazioni(false);
            for (int d = 0; d < 1000; ++d) {
                for (qsizetype inizio = 0; inizio < record.size(); inizio += LunghezzaRecord)
                    controllo.record(QByteArrayView(record).sliced(inizio, LunghezzaRecord));
                // Every return is one the writer writes: the check accepts it.
                if (!controllo.chiudi() || !controllo.difetti().empty()) {
                    static std::string motivo;
                    motivo = controllo.difetti().empty() ? std::string("dichiarazione non controllabile")
                                                         : controllo.difetti().front().testo.toStdString();
                    state.SkipWithError(motivo.c_str());
                    return;
                }
            }
        });
        tempi.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    state.counters["mediana_ms"] = mediana(tempi);
    state.counters["minimo_ms"] = mediana(minimi);
    state.counters["rapporto"] = mediana(minimi) > 0 ? mediana(tempi) / mediana(minimi) : 0;
}
BENCHMARK(BM_ControlloRecord_1000Dichiarazioni)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
