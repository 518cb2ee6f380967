// The supply file of 1,000 full annual returns of five modules each, as
// "CreaTelematico" writes it: the records read from the declaration database,
// built and written, the file put in place and the supply number stored in
// every catalogue row. Beside it the floor: a plain read of the same rows,
// with no record built; the counter "rapporto" is the writer's time over it.
#include "bench/ArchivioBench.h"
#include "bench/DichiarazioneCompletaBench.h"
#include "app/fvGestioneTabelle.h"
#include "workflow/mdFileTelematico.h"
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace dicor;

namespace {

using namespace benchdicor;

constexpr int kForniture = 1000;
constexpr int kModuli = 5;

QList<VoceCatalogo> &voci()
{
    static QList<VoceCatalogo> v;
    return v;
}

qint64 &righeTotali()
{
    static qint64 n = 0;
    return n;
}

// A fresh data folder with the catalogue and the annual return of every
// taxpayer; the files go to the same folder.
void preparaForniture()
{
    if (cartella())
        return;
    const QList<RigaPagina> righe = righeDichiarazioneCompleta(kModuli);
    if (righe.isEmpty())
        std::abort();
    Database &db = iniziaArchivio();
    Percorsi(PercorsoProgramma, Percorsi(PercorsoArchivi));
    const QString recordB = QStringLiteral("BRSSMRA80A01H501U").leftJustified(1723, u' ')
        + QStringLiteral("NTRMDR70C03L219K").leftJustified(1900 - 1723, u' ');
    for (int i = 0; i < kForniture; ++i) {
        const QString c = codice(i);
        const QString tabella = NomeTabellaDelCodice("Dichiarazione0", c);
        CreaTabellaDaModello("dbIVA", tabella, dbOpenDynaset);
        const QString ins = "INSERT INTO " + IdentificatoreSql(tabella) + " (NomeCampo, Valore, Modulo) VALUES (?,?,?)";
        for (const RigaPagina &r : righe)
            db.Execute(ins, {r.nomeCampo, r.valore, r.modulo});
        db.Execute("INSERT INTO Catalogo (Codice, CodiceFiscale, Denominazione, ChiaveAnagrafica, CampiCompilati, "
                   "RecordB) VALUES (?,?,?,?,?,?)",
                   {c, "RSSMRA80A01H501U", "Contribuente " + c, "CONTRIBUENTE" + c, int(righe.size()), recordB});
    }
    ConfermaTransazione();
    const std::optional<QList<VoceCatalogo>> catalogo = LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica);
    if (!catalogo || catalogo->size() != kForniture)
        std::abort();
    voci() = *catalogo;
    righeTotali() = qint64(righe.size()) * kForniture;
}

// The floor: every page row of every return read, nothing built.
qint64 leggiRighe()
{
    Database &db = DatabaseRegistrato("dbIVA");
    qint64 caratteri = 0;
    for (const VoceCatalogo &v : voci()) {
        auto rs = db.OpenRecordset("SELECT NomeCampo, Valore, Modulo FROM "
                                       + TabellaDelCodice("Dichiarazione0", v.codice)
                                       + " WHERE NomeCampo LIKE 'V%' ORDER BY Modulo, NomeCampo",
                                   dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            caratteri += rs->Campo(0).toString().size() + rs->Campo(1).toString().size() + rs->Campo(2).toInt();
    }
    return caratteri;
}

void BM_LetturaRighe_1000Dichiarazioni(benchmark::State &state)
{
    preparaForniture();
    for (auto _ : state)
        benchmark::DoNotOptimize(leggiRighe());
    state.counters["righe"] = double(righeTotali());
}
BENCHMARK(BM_LetturaRighe_1000Dichiarazioni)->Unit(benchmark::kMillisecond);

void BM_FileFornitura_1000Dichiarazioni(benchmark::State &state)
{
    preparaForniture();
    QElapsedTimer orologio;
    orologio.start();
    benchmark::DoNotOptimize(leggiRighe());
    const double minimo = double(orologio.nsecsElapsed());

    RichiestaFile richiesta;
    richiesta.numeroFornitura = 1;
    richiesta.fornitureNote = {1};
    richiesta.voci = voci();
    qint64 byte = 0;
    double scrittura = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(PercorsoFileTelematico(false, false, 1));
        state.ResumeTiming();
        orologio.restart();
        const EsitoFile esito = CreaFileTelematico(richiesta);
        scrittura += double(orologio.nsecsElapsed());
        if (esito.stato != EsitoFile::Scritto) {
            state.SkipWithError("file non scritto");
            return;
        }
        byte = QFileInfo(esito.percorso).size();
    }
    state.counters["MB"] = double(byte) / 1e6;
    state.counters["lettura_ms"] = minimo / 1e6;
    state.counters["rapporto"] = scrittura / double(state.iterations()) / minimo;
}
BENCHMARK(BM_FileFornitura_1000Dichiarazioni)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdicor::eseguiBenchmark(argc, argv);
}
