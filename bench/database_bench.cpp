// The declaration database under load: a data folder holding 2,000 stored
// returns, in which one return's tables are dropped and rebuilt with 3,000
// rows inside one transaction, the way every save does it.
#include "app/fvGestioneTabelle.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace dicor;

namespace {

constexpr int kDichiarazioni = 2000;
constexpr int kRigheDichiarazione = 150;
constexpr int kRigheComunicazione = 20;

std::unique_ptr<QTemporaryDir> cartella;

QString codice(int i)
{
    return QStringLiteral("C%1").arg(i, 6, 10, QChar(u'0'));
}

// Fills the data folder once: the catalogue and both tables of every return.
void preparaArchivio()
{
    if (cartella)
        return;
    cartella = std::make_unique<QTemporaryDir>();
    Percorsi(PercorsoArchivi, cartella->path() + u'/');
    if (!ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true))
        std::abort();
    Database &db = DatabaseRegistrato("dbIVA");
    IniziaTransazione();
    if (!ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true))
        std::abort();
    ChiudiTabella("Catalogo");
    for (int i = 0; i < kDichiarazioni; ++i) {
        const QString c = codice(i);
        for (const char *famiglia : {"Dichiarazione0", "Comunicazione0"}) {
            auto rs = CreaTabellaDaModello("dbIVA", NomeTabellaDelCodice(famiglia, c), dbOpenDynaset);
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

void RicostruzioneTabelle(benchmark::State &state)
{
    preparaArchivio();
    const QString c = codice(kDichiarazioni / 2);
    Database &db = DatabaseRegistrato("dbIVA");
    for (auto _ : state) {
        IniziaTransazione();
        db.EliminaTabella(NomeTabellaDelCodice("Dichiarazione0", c));
        db.EliminaTabella(NomeTabellaDelCodice("Comunicazione0", c));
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
                rs.ImpostaCampo("NomeCampo", QStringLiteral("VA%1").arg(r, 6, 10, QChar(u'0')));
                rs.ImpostaCampo("Valore", QString::number(r));
                rs.ImpostaCampo("Modulo", 1 + r % 5);
                AggiornaRecord(t.chiave);
            }
            ChiudiTabella(t.chiave);
        }
        ConfermaTransazione();
    }
    state.counters["righe"] = 3000;
}
BENCHMARK(RicostruzioneTabelle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The template lies beside the program.
    Percorsi(PercorsoModelli, QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + u'/');
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ChiudiTutto();
    cartella.reset();
    return 0;
}
