// The declaration database under load: a data folder holding 2,000 stored
// returns, in which one return's tables are dropped and rebuilt with 3,000
// rows inside one transaction, the way every save does it.
#include "bench/ArchivioBench.h"
#include "app/fvGestioneTabelle.h"
#include <benchmark/benchmark.h>

using namespace dicor;

namespace {

using namespace benchdicor;

// Each iteration drops both tables of one return, refills them row by row and commits, so the time
// covers drops, inserts and commit; the archive and the connection are prepared once, before the
// timed loop.
void RicostruzioneTabelle(benchmark::State &state)
{
    preparaArchivio();
    const QString c = codice(kDichiarazioni / 2);
    Database &db = DatabaseRegistrato("dbIVA");
    for (auto _ : state) {
        IniziaTransazione();
        db.EliminaTabella(NomeTabellaDelCodice("Dichiarazione0", c));
        db.EliminaTabella(NomeTabellaDelCodice("Comunicazione0", c));
        // The family and the return's code name the stored table; the key is what the calls from
        // opening to closing use to reach it.
        struct { const char *famiglia; const char *chiave; int righe; } tabelle[] = {
            {"Dichiarazione0", "Dichiarazione", 2950},
            {"Comunicazione0", "Comunicazione", 50},
        };
        for (const auto &t : tabelle) {
            if (!ApriTabella("dbIVA", NomeTabellaDelCodice(t.famiglia, c), dbOpenDynaset, 0, t.chiave, true))
                std::abort();
            for (int r = 0; r < t.righe; ++r) {
                NuovoRecord(t.chiave);
                Recordset &rs = Tabella(t.chiave);
                // Row r = 7 becomes field VA000007 with value 7 in module 3, as modules cycle from
                // 1 to 5.
                rs.ImpostaCampo("NomeCampo", QStringLiteral("VA%1").arg(r, 6, 10, QChar(u'0')));
                rs.ImpostaCampo("Valore", QString::number(r));
                rs.ImpostaCampo("Modulo", 1 + r % 5);
                AggiornaRecord(t.chiave);
            }
            ChiudiTabella(t.chiave);
        }
        ConfermaTransazione();
    }
    // Written by hand as 2950 + 50, so it must change with the row counts in the array above.
    state.counters["righe"] = 3000;
}
BENCHMARK(RicostruzioneTabelle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdicor::eseguiBenchmark(argc, argv);
}
