// The supply file of 1,000 full annual returns (every return when the archive
// holds fewer), in data folders holding 10, 2,000 and 10,000 full returns.
//
// BM_RecordFornitura: the records read from the declaration database, built
// and written to a file (ScriviRecordFile), beside the floor: a plain read of
// the same rows with the same query, nothing built. BM_FileFornitura: the whole
// CreaFileTelematico (records, the file put in place, the supply number
// stored in every catalogue row). BM_ControlloFornitura: the same records
// written with the content check of every return (the calculation model over
// its stored rows) beside the floor of writing them without it; its ratio is
// what the check adds. BM_ControlloSendrix: the companion (sendrix --batch)
// checking the supply of every return of the archive, beside the floor of
// one plain reading of the same file; with the peak memory of the companion
// (MB_picco) beside that of the companion doing nothing (MB_base): the check
// reads the file once, one return at a time, so its memory does not grow
// with the file. BM_ControlloOltreMisura: the companion given one return far
// larger than the writer writes, refused early in flat memory;
// BM_ControlloRecordDVuoti the same for a return of D records that hold no
// slot. The counters give the medians and ratios.
//
// Each archive is measured with three headers (the second argument, the
// label): "breve", the one first measured, a person without sex, birth data
// or telephone; "persona", a full person's (sex, birth data, telephone,
// declarant); "ente", an entity's with a declarant (ArchivioBench.h).
//
//   build-rel/bin/fornitura_bench --benchmark_counters_tabular=true
#include "bench/ArchivioBench.h"
#include "tests/common/PiccoMemoria.h"
#include "platform/Cp1252.h"
#include "workflow/ElencoSelezione.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include "workflow/mdFileTelematico.h"
#include <cstdio>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <optional>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/wait.h>
#include <benchmark/benchmark.h>

extern char **environ;

using namespace dicor;
using namespace benchdicor;

namespace {

constexpr int kForniture = 1000;

QList<VoceCatalogo> vociFornitura(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Intestazione tipo = intestazioneDi(state.range(1));
    state.SetLabel(nomeIntestazione(tipo));
    apriArchivio(n, tipo);
    const std::optional<QList<VoceCatalogo>> catalogo = LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica);
    if (!catalogo || catalogo->size() != n)
        std::abort();
    return catalogo->mid(0, kForniture);
}

// The floor: the rows the writer reads of every return, with its query
// (every row as stored; the writer keeps the page rows and orders them).
qint64 leggiRighe(const QList<VoceCatalogo> &voci)
{
    qint64 caratteri = 0;
    for (const VoceCatalogo &v : voci)
        caratteri += letturaSemplice("SELECT NomeCampo, Valore, Modulo FROM \"Dichiarazione0" + v.codice.trimmed() + "\"");
    return caratteri;
}

void BM_RecordFornitura(benchmark::State &state)
{
    const QList<VoceCatalogo> voci = vociFornitura(state);
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("fornitura.fv"));
    std::vector<double> tempi, minimi;
    qint64 byte = 0;
    ConteggioRecord conteggio;
    for (auto _ : state) {
        minimi.push_back(misura([&] { benchmark::DoNotOptimize(leggiRighe(voci)); }));
        const double t = misura([&] {
            QFile file(percorso);
            if (!file.open(QIODevice::WriteOnly))
                std::abort();
            conteggio = ScriviRecordFile(file, voci, false);
            byte = file.size();
        });
        tempi.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    riporta(state, tempi, minimi);
    state.counters["dichiarazioni"] = double(conteggio.recordB);
    state.counters["recordD"] = double(conteggio.recordD);
    state.counters["MB"] = double(byte) / 1e6;
}
BENCHMARK(BM_RecordFornitura)->ArgsProduct({{10, 2000, 10000}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(5);

void BM_ControlloFornitura(benchmark::State &state)
{
    const QList<VoceCatalogo> voci = vociFornitura(state);
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("fornitura.fv"));
    const auto scrivi = [&](bool controllo) {
        QFile file(percorso);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        const ConteggioRecord c = ScriviRecordFile(file, voci, false, false, {}, controllo);
        // Every return of the archive is consistent: the check leaves none out.
        if (c.recordB != voci.size()) {
            std::fprintf(stderr, "%s\n", qPrintable(c.incoerenti.value(0) + c.escluse.value(0)));
            std::abort();
        }
    };
    // Beside the wall time, the thread's processor time: on a machine that
    // runs other work at once it is the steadier measure of what the check
    // adds.
    const auto cpu = [](auto &&opera) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        opera();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        return double(b.tv_sec - a.tv_sec) * 1000 + double(b.tv_nsec - a.tv_nsec) / 1e6;
    };
    std::vector<double> tempi, minimi, cpuCon, cpuSenza;
    for (auto _ : state) {
        double c = 0;
        minimi.push_back(misura([&] { c = cpu([&] { scrivi(false); }); }));
        cpuSenza.push_back(c);
        const double t = misura([&] { c = cpu([&] { scrivi(true); }); });
        cpuCon.push_back(c);
        tempi.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    riporta(state, tempi, minimi);
    state.counters["dichiarazioni"] = double(voci.size());
    state.counters["cpu_ms"] = mediana(cpuCon);
    state.counters["cpu_minimo_ms"] = mediana(cpuSenza);
    state.counters["cpu_rapporto"] = mediana(cpuSenza) > 0 ? mediana(cpuCon) / mediana(cpuSenza) : 0;
}
BENCHMARK(BM_ControlloFornitura)->ArgsProduct({{2000}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5);

// A run of a program: its wall time in milliseconds (the polling of its
// memory adds at most a couple of them), its peak resident memory in MB and
// its exit status.
struct Esecuzione {
    double ms = 0;
    double mb = 0;
    int uscita = -1;
};

Esecuzione esegui(std::vector<std::string> argomenti)
{
    std::vector<char *> argv;
    for (std::string &a : argomenti)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    posix_spawn_file_actions_addopen(&azioni, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &azioni, nullptr, argv.data(), environ) != 0)
        std::abort();
    // The peak of the program's own image, read while it runs.
    const memoria::FineMisurata fine = memoria::AttendiMisurando(pid, 2000);
    if (!fine.attesa)
        std::abort();
    Esecuzione e;
    e.ms = double(t.nsecsElapsed()) / 1e6;
    posix_spawn_file_actions_destroy(&azioni);
    e.mb = double(fine.piccoKb) / 1024;
    e.uscita = WIFEXITED(fine.stato) ? WEXITSTATUS(fine.stato) : -1;
    return e;
}

// Times `sendrix --batch` over the file, each run beside its floor, the
// file read once as plainly as can be, and reports its peak memory
// (MB_picco) beside that of the companion doing nothing (MB_base). The
// median time in ms; nothing, with the run marked as failed, when sendrix
// ends otherwise than `uscita`.
std::optional<double> misuraSendrix(benchmark::State &state, const QString &percorso, int uscita, const char *errore)
{
    const std::string sendrix = DICOR_SENDRIX;
    const std::string fornitura = QFile::encodeName(percorso).toStdString();
    const Esecuzione base = esegui({sendrix, "--version"});
    std::vector<double> tempi, minimi, memoria;
    for (auto _ : state) {
        minimi.push_back(misura([&] {
            QFile file(percorso);
            if (!file.open(QIODevice::ReadOnly))
                std::abort();
            QByteArray blocco(1 << 20, Qt::Uninitialized);
            qint64 letti = 0;
            while (const qint64 r = file.read(blocco.data(), blocco.size()))
                letti += r > 0 ? r : 0;
            benchmark::DoNotOptimize(letti);
        }));
        const Esecuzione e = esegui({sendrix, "--batch", fornitura});
        if (e.uscita != uscita) {
            state.SkipWithError(errore);
            return std::nullopt;
        }
        tempi.push_back(e.ms);
        memoria.push_back(e.mb);
        state.SetIterationTime(e.ms / 1000);
    }
    riporta(state, tempi, minimi);
    state.counters["MB_picco"] = mediana(memoria);
    state.counters["MB_base"] = base.mb;
    return mediana(tempi);
}

void BM_ControlloSendrix(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Intestazione tipo = intestazioneDi(state.range(1));
    state.SetLabel(nomeIntestazione(tipo));
    apriArchivio(n, tipo);
    const std::optional<QList<VoceCatalogo>> catalogo = LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica);
    if (!catalogo || catalogo->size() != n)
        std::abort();
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    {
        QFile file(percorso);
        const ConteggioRecord c = file.open(QIODevice::WriteOnly) ? ScriviRecordFile(file, *catalogo, false) : ConteggioRecord{};
        if (c.recordB != n) {
            std::fprintf(stderr, "%s\n", qPrintable(c.incoerenti.value(0) + c.escluse.value(0)));
            std::abort();
        }
    }
    const std::optional<double> ms = misuraSendrix(state, percorso, 0, "la fornitura non è corretta per sendrix");
    if (!ms)
        return;
    state.counters["dichiarazioni"] = double(n);
    state.counters["file_MB"] = double(QFileInfo(percorso).size()) / 1e6;
    state.counters["us_per_dichiarazione"] = *ms * 1000 / n;
}
BENCHMARK(BM_ControlloSendrix)->ArgsProduct({{2000, 10000}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A supply of one return of module 1 whose record B is followed by
// `recordD` copies of the D record `d`.
void scriviDichiarazioneOltreMisura(const QString &percorso, const QByteArray &d, int recordD)
{
    QFile file(percorso);
    if (!file.open(QIODevice::WriteOnly) || d.size() != LunghezzaRecord)
        std::abort();
    file.write(fv::cp1252::encode(
        CreaRecordA(QStringLiteral("IVA16"))
        + CreaRecordB({{QStringLiteral("B2"), QString::fromLatin1(d.mid(1, 16))}, {QStringLiteral("B29"), QStringLiteral("1")}},
                      false, PercorsoFileTracciati(NomeFileTracciatiB))));
    for (int i = 0; i < recordD; ++i)
        file.write(d);
    file.write(fv::cp1252::encode(CreaRecordZ(1, recordD)));
}

const QByteArray testataRecordD = "DRSSMRA80A01H501U00000001" + QByteArray(64, ' ');
const QByteArray codaRecordD = QByteArray(8, ' ') + "A\r\n";

// One return of 30,000 D records (57 MB), far beyond what the writer
// writes for a return: the companion refuses it once its module passes
// what the pages hold. Its peak memory (MB_picco) stays beside that of the
// companion doing nothing (MB_base), its time beside one plain reading of
// the file.
void BM_ControlloOltreMisura(benchmark::State &state)
{
    const int recordD = int(state.range(0));
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    QByteArray d = testataRecordD;
    for (int k = 0; k < 75; ++k)
        d += "VE001001" + QByteArray("1000").rightJustified(16, ' ');
    scriviDichiarazioneOltreMisura(percorso, d + codaRecordD, recordD);
    if (!misuraSendrix(state, percorso, 1, "sendrix non rifiuta la dichiarazione oltre misura"))
        return;
    state.counters["recordD"] = double(recordD);
    state.counters["file_MB"] = double(QFileInfo(percorso).size()) / 1e6;
}
BENCHMARK(BM_ControlloOltreMisura)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One return of 100,000 D records of module 1 (190 MB) that hold no slot:
// the writer writes one record for a module unless the one before is full,
// so the companion refuses the second, and its peak memory (MB_picco) stays
// beside that of the companion doing nothing (MB_base) however many follow.
void BM_ControlloRecordDVuoti(benchmark::State &state)
{
    const int recordD = int(state.range(0));
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    scriviDichiarazioneOltreMisura(percorso, testataRecordD + QByteArray(1800, ' ') + codaRecordD, recordD);
    if (!misuraSendrix(state, percorso, 1, "sendrix non rifiuta i record D vuoti"))
        return;
    state.counters["recordD"] = double(recordD);
    state.counters["file_MB"] = double(QFileInfo(percorso).size()) / 1e6;
}
BENCHMARK(BM_ControlloRecordDVuoti)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FileFornitura(benchmark::State &state)
{
    RichiestaFile richiesta;
    richiesta.voci = vociFornitura(state);
    richiesta.numeroFornitura = 1;
    richiesta.fornitureNote = {1};
    QTemporaryDir cartella;
    Percorsi(PercorsoProgramma, cartella.path() + u'/');
    std::vector<double> tempi, minimi;
    for (auto _ : state) {
        QFile::remove(PercorsoFileTelematico(false, false, 1));
        minimi.push_back(misura([&] { benchmark::DoNotOptimize(leggiRighe(richiesta.voci)); }));
        EsitoFile esito;
        const double t = misura([&] { esito = CreaFileTelematico(richiesta); });
        if (esito.stato != EsitoFile::Scritto) {
            state.SkipWithError("file non scritto");
            return;
        }
        tempi.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    riporta(state, tempi, minimi);
}
BENCHMARK(BM_FileFornitura)->ArgsProduct({{10, 2000, 10000}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(5);

} // namespace

int main(int argc, char **argv)
{
    return benchdicor::eseguiBenchmark(argc, argv);
}
