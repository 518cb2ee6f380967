// Saving and opening a full five-module annual return with its
// communication, in data folders holding 10, 2,000 and 10,000 full returns.
//
// Save: SalvaDichiarazione of the open return (recalculation, record B, both
// tables and the catalogue row), beside its floor: one SQLite transaction on
// the same connection that empties both tables, inserts the same rows with a
// prepared statement, updates the catalogue row and commits with the same
// flush. Open: ApriDichiarazione, beside a plain read of both tables in the
// order the open asks for. Each iteration measures both; the counters give
// their medians and the ratio. Each archive is measured with three headers
// (the second argument, the label): "breve", the one first measured, a
// person without sex, birth data or telephone; "persona", a full person's
// (sex, birth data, telephone, declarant); "ente", an entity's with a
// declarant (ArchivioBench.h).
//
//   build-rel/bin/salvataggio_bench --benchmark_counters_tabular=true
#include "bench/ArchivioBench.h"
#include "app/ServiziEsterni.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "workflow/mdTelematico.h"
#include <benchmark/benchmark.h>

using namespace dicor;
using namespace benchdicor;

namespace {

struct Riga {
    QByteArray nomeCampo, valore;
    int modulo;
};

std::vector<Riga> righeDi(const QString &tabella)
{
    std::vector<Riga> righe;
    sqlite3_stmt *st = prepara(connessioneGrezza(), "SELECT NomeCampo, Valore, Modulo FROM \"" + tabella + "\"");
    while (sqlite3_step(st) == SQLITE_ROW)
        righe.push_back({QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                         QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                         sqlite3_column_int(st, 2)});
    sqlite3_finalize(st);
    return righe;
}

// The floor of a save: the same rows in one plain transaction.
void salvataggioGrezzo(const QString &c, const std::vector<Riga> &dich, const std::vector<Riga> &com,
                       const QString &recordB)
{
    sqlite3 *db = connessioneGrezza();
    esegui(db, "BEGIN IMMEDIATE");
    for (const auto &[famiglia, righe] : {std::pair{QStringLiteral("Dichiarazione0"), &dich},
                                          std::pair{QStringLiteral("Comunicazione0"), &com}}) {
        const QString tabella = "\"" + famiglia + c + "\"";
        esegui(db, ("DELETE FROM " + tabella).toUtf8().constData());
        sqlite3_stmt *ins = prepara(db, "INSERT INTO " + tabella + " (NomeCampo, Valore, Modulo) VALUES (?,?,?)");
        for (const Riga &r : *righe) {
            sqlite3_bind_text(ins, 1, r.nomeCampo.constData(), int(r.nomeCampo.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, r.valore.constData(), int(r.valore.size()), SQLITE_STATIC);
            sqlite3_bind_int(ins, 3, r.modulo);
            passo(db, ins);
        }
        sqlite3_finalize(ins);
    }
    sqlite3_stmt *cat = prepara(db, QStringLiteral("UPDATE Catalogo SET RecordB = ?, CampiCompilati = ? WHERE Codice = ?"));
    legaTesto(cat, 1, recordB);
    sqlite3_bind_int(cat, 2, int(dich.size()));
    legaTesto(cat, 3, c);
    passo(db, cat);
    sqlite3_finalize(cat);
    esegui(db, "COMMIT");
}

void BM_Salva(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Intestazione tipo = intestazioneDi(state.range(1));
    state.SetLabel(nomeIntestazione(tipo));
    apriArchivio(n, tipo);
    RegistraServiziWorkflow();
    const QString c = codice(n / 2);
    if (!ApriDichiarazione(c, true) || !SalvaDichiarazione())
        std::abort();
    const std::vector<Riga> dich = righeDi("Dichiarazione0" + c);
    const std::vector<Riga> com = righeDi("Comunicazione0" + c);
    const QString recordB = servizi().CreaRecordB(false);
    std::vector<double> tempi, minimi;
    for (auto _ : state) {
        minimi.push_back(misura([&] { salvataggioGrezzo(c, dich, com, recordB); }));
        const double t = misura([&] {
            if (!SalvaDichiarazione())
                std::abort();
        });
        tempi.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    riporta(state, tempi, minimi);
    state.counters["righe"] = double(dich.size() + com.size());
}
BENCHMARK(BM_Salva)->ArgsProduct({{10, 2000, 10000}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_Apri(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Intestazione tipo = intestazioneDi(state.range(1));
    state.SetLabel(nomeIntestazione(tipo));
    apriArchivio(n, tipo);
    const QString c = codice(n / 2 + 1 < n ? n / 2 + 1 : 0);
    const QString ordine = QStringLiteral(" ORDER BY NomeCampo, Modulo");
    const QString lettura1 = "SELECT * FROM \"Dichiarazione0" + c + "\"" + ordine;
    const QString lettura2 = "SELECT * FROM \"Comunicazione0" + c + "\"" + ordine;
    std::vector<double> tempi, minimi;
    int righe = 0;
    for (auto _ : state) {
        minimi.push_back(misura([&] {
            benchmark::DoNotOptimize(letturaSemplice(lettura1) + letturaSemplice(lettura2));
        }));
        const double t = misura([&] {
            if (!ApriDichiarazione(c, true))
                std::abort();
        });
        tempi.push_back(t);
        state.SetIterationTime(t / 1000);
        righe = collIVA.Count() + collIVC.Count();
    }
    riporta(state, tempi, minimi);
    state.counters["intestazione"] = righe;
}
BENCHMARK(BM_Apri)->ArgsProduct({{10, 2000, 10000}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char **argv)
{
    return benchdicor::eseguiBenchmark(argc, argv);
}
