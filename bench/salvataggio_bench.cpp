// Saving and reopening a full five-module annual return with its
// communication, in a data folder holding 2,000 stored returns.
#include "bench/ArchivioBench.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "platform/Currency.h"
#include <benchmark/benchmark.h>

using namespace dicor;
using namespace benchdicor;

namespace {

constexpr int kModuli = 5;

QVariant euro(int64_t n)
{
    return QVariant::fromValue(fv::Currency::fromUnits(n));
}

void riempi(DatiQuadro &q, const char *pagina, int campi, int base)
{
    for (int c = 1; c <= campi; ++c)
        AggiungiDato(q, QStringLiteral("%1%2%3").arg(QLatin1String(pagina)).arg(c, 3, 10, QChar(u'0')).arg(
                            1 + c % 4, 3, 10, QChar(u'0')),
                     euro(base + c * 7));
}

// A return with every page filled in every module.
void compila()
{
    InizializzaDati();
    CodiceCorrente = QStringLiteral("PIENA     ");
    for (int b = 1; b <= 104; ++b)
        AggiungiDato(collIVA, QStringLiteral("B%1").arg(b), QStringLiteral("Valore %1").arg(b));
    AggiungiDato(collIVA, "B29", kModuli);
    for (int b = 1; b <= 53; ++b)
        AggiungiDato(collIVC, QStringLiteral("B%1").arg(b), QStringLiteral("Comunicazione %1").arg(b));
    RidimensionaModuli();
    for (int i = 1; i <= kModuli; ++i) {
        riempi(collVA(i), "VA", 20, i);
        riempi(collVB(i), "VB", 10, i);
        riempi(collVE(i), "VE", 40, i);
        riempi(collVF(i), "VF", 60, i);
        riempi(collVJ(i), "VJ", 20, i);
        riempi(collVL(i), "VL", 40, i);
    }
    riempi(collVC, "VC", 20, 0);
    riempi(collVD, "VD", 20, 0);
    riempi(collVH, "VH", 30, 0);
    riempi(collVK, "VK", 10, 0);
    riempi(collVO, "VO", 20, 0);
    riempi(collVT, "VT", 10, 0);
    riempi(collVX, "VX", 5, 0);
}

// Reads the stored return back into the model.
void riapri(const QString &codice)
{
    InizializzaDati();
    const QString origine = QStringLiteral("SELECT * FROM %1 ORDER BY NomeCampo,Modulo");
    if (!ApriTabella("dbIVA", origine.arg(TabellaDelCodice("Dichiarazione0", codice)), dbOpenSnapshot, 0,
                     "Dichiarazione") ||
        !ApriTabella("dbIVA", origine.arg(TabellaDelCodice("Comunicazione0", codice)), dbOpenSnapshot, 0,
                     "Comunicazione"))
        std::abort();
    for (Recordset &rs = Tabella("Dichiarazione"); !rs.Eof(); rs.MoveNext())
        CaricaRigaDichiarazione(rs.Campo(0).toString(), rs.Campo(1), rs.Campo(2).toInt());
    for (Recordset &rs = Tabella("Comunicazione"); !rs.Eof(); rs.MoveNext())
        AggiungiDato(collIVC, rs.Campo(0).toString(), rs.Campo(1));
    ChiudiTabella("Dichiarazione");
    ChiudiTabella("Comunicazione");
    CodiceCorrente = codice.leftJustified(10, u' ');
}

void SalvaERiapri(benchmark::State &state)
{
    preparaArchivio();
    servizi().CreaRecordB = [](bool) { return QString(1900, u'B'); };
    compila();
    int righe = 0;
    for (auto _ : state) {
        if (!SalvaDichiarazione())
            std::abort();
        riapri(QStringLiteral("PIENA"));
        righe = collIVA.Count();
    }
    state.counters["righe"] = DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM \"Dichiarazione0PIENA\"").toInt();
    state.counters["intestazione"] = righe;
}
BENCHMARK(SalvaERiapri)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdicor::eseguiBenchmark(argc, argv);
}
