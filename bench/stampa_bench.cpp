// The companion's print of 100 and 1,000 typical annual returns (one module;
// Dati anagrafici, Attestazioni, VA, VE, VF on two sheets, VL and VX: eight
// sheets each) as the form, from the print file to the PDF (both readings of
// the file, every sheet drawn into the PDF writer), beside the floor: the
// same number of sheets with the same number of lines, boxes and text items
// drawn into the same kind of PDF writer in the same run. The counts come
// from drawing the sheets of one return on a counting device; every return
// has the same sheets. The counters give both times, their ratio, sheets a
// second, the processor time of both (the machine may be shared) and the
// peak resident memory of the process.
//
//   build-rel/bin/stampa_bench --benchmark_counters_tabular=true
#include "bench/ArchivioBench.h"
#include "pageimages/LayoutPagina.h"
#include "platform/Cp1252.h"
#include "platform/Places.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include "workflow/sendrix/StampaFornitura.h"
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <sys/resource.h>

using namespace dicor;
using benchdicor::misura;

namespace {

// The boxes of a page filled in a typical return: every `passo`-th amount
// box, at most `quanti`.
QList<QString> caselleImporto(const char *pagina, int passo, int quanti)
{
    QList<QString> codici;
    const PageLayout *l = LayoutPagina(QString::fromLatin1(pagina));
    int n = 0;
    for (const CampoPagina &c : l->campi)
        if (c.formato == FormatoCampo::Importo && n++ % passo == 0 && codici.size() < quanti)
            codici.append(c.codice);
    return codici;
}

// The print file of `quante` typical returns.
QByteArray fileStampa(int quante)
{
    const QString tracciati = PercorsoFileTracciati(NomeFileTracciatiB);
    const QString tipi = PercorsoFileTracciati(NomeFileTipiD);
    QList<QString> codici;
    codici += caselleImporto("QuadroVA", 1, 4);
    codici += caselleImporto("QuadroVE", 2, 20);
    codici += caselleImporto("QuadroVF", 3, 28);
    codici += caselleImporto("QuadroVL", 3, 8);
    codici += caselleImporto("QuadroVX", 1, 3);
    codici.sort();
    QString testo = CreaRecordA(QStringLiteral("IVA16"));
    for (int i = 0; i < quante; ++i) {
        const QString cf = QStringLiteral("RSSMRA80A01H%1").arg(i % 10000, 4, 10, QChar(u'0'));
        const CampiIntestazione testata = {
            {"B2", cf},
            {"B14", QStringLiteral("DITTA DI PROVA NUMERO %1 SRL").arg(i)},
            {"B15", QStringLiteral("0%1").arg(1000000000 + i)},
            {"B18", QStringLiteral("amministrazione@ditta%1.it").arg(i)},
            {"B25", "2"},
            {"B29", "1"},
            {"B30", 1},
            {"B89", "VRDLGU70B02F205X"},
            {"B91", "1"},
            {"B92", "15/09/2016"},
        };
        testo += CreaRecordB(testata, false, tracciati);
        QList<RigaPagina> righe{{QStringLiteral("V1000001"), QStringLiteral(" VAVEVFVLVX"), 1}};
        for (qsizetype k = 0; k < codici.size(); ++k)
            righe.append({codici[k], QString::number(1000 + (i * 37 + k * 1013) % 900000), 1});
        qsizetype r = 0;
        testo += CreaRecordD(
            [&](RigaPagina &riga) {
                if (r >= righe.size())
                    return false;
                riga = righe[r++];
                return true;
            },
            cf, false, tipi);
    }
    testo += CreaRecordZ(0, 0);
    return fv::cp1252::encode(testo);
}

// What reaches a paint device: lines, boxes (rectangles and other shapes) and
// text items.
struct Conteggio {
    qint64 linee = 0;
    qint64 caselle = 0;
    qint64 testi = 0;
};

class MotoreConta : public QPaintEngine {
public:
    explicit MotoreConta(Conteggio &c) : QPaintEngine(QPaintEngine::AllFeatures), c_(c) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++c_.caselle; }
    void drawRects(const QRect *, int n) override { c_.caselle += n; }
    void drawRects(const QRectF *, int n) override { c_.caselle += n; }
    void drawLines(const QLine *, int n) override { c_.linee += n; }
    void drawLines(const QLineF *, int n) override { c_.linee += n; }
    void drawEllipse(const QRectF &) override { ++c_.caselle; }
    void drawEllipse(const QRect &) override { ++c_.caselle; }
    void drawPath(const QPainterPath &) override { ++c_.caselle; }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++c_.caselle; }
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { ++c_.caselle; }
    void drawTextItem(const QPointF &, const QTextItem &) override { ++c_.testi; }
    Type type() const override { return QPaintEngine::User; }

private:
    Conteggio &c_;
};

// The printable area of the print's sheet (190 x 277 mm at 1,200 dpi).
class FoglioConta : public QPaintDevice {
public:
    explicit FoglioConta(Conteggio &c) : motore_(c) {}
    QPaintEngine *paintEngine() const override { return &motore_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 8976;
        case PdmHeight: return 13087;
        case PdmWidthMM: return 190;
        case PdmHeightMM: return 277;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 1200;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    mutable MotoreConta motore_;
};

// The sheets of the first return, each with what it draws.
QList<Conteggio> contaFogli(QFile &file, const sendrix::Tracciati &tracciati)
{
    file.seek(0);
    sendrix::LettoreStampa lettore(file, tracciati);
    sendrix::DichiarazioneStampata d;
    QList<Conteggio> fogli;
    if (!lettore.prossima(d))
        return fogli;
    for (const sendrix::FoglioStampa &f : sendrix::FogliDichiarazione(d)) {
        Conteggio c;
        FoglioConta foglio(c);
        QPainter p(&foglio);
        sendrix::DisegnoFogli(p, QSize(8976, 13087), 1200 / 25.4).disegna(d, f, 1, 1);
        p.end();
        fogli.append(c);
    }
    return fogli;
}

void impostaPdf(QPdfWriter &pdf)
{
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                  QPageLayout::Millimeter));
}

// The floor: `fogli` sheets, drawing in turn what the sheets of one return
// draw, into a PDF writer.
void pavimento(const QString &pdf, int fogli, const QList<Conteggio> &perFoglio)
{
    QFile file(pdf);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QPdfWriter scrittore(&file);
    impostaPdf(scrittore);
    QPainter p(&scrittore);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(48);
    p.setFont(f);
    for (int n = 0; n < fogli; ++n) {
        if (n > 0)
            scrittore.newPage();
        const Conteggio &c = perFoglio[n % perFoglio.size()];
        for (qint64 i = 0; i < c.linee; ++i)
            p.drawLine(0, int(i * 13 % 13000), 8900, int(i * 13 % 13000));
        for (qint64 i = 0; i < c.caselle; ++i)
            p.drawRect(int(i * 97 % 8000), int(i * 41 % 13000), 600, 70);
        for (qint64 i = 0; i < c.testi; ++i)
            p.drawText(QPointF(double(i * 97 % 8000), double(i * 41 % 13000)),
                       QStringLiteral("Rigo %1 della pagina").arg(i));
    }
    p.end();
}

// The processor time of the process, in milliseconds: on a shared machine it
// tells the work apart from the wait for a processor.
double tempoCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long piccoMb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024;
}

void BM_StampaModelli(benchmark::State &state)
{
    const int quante = int(state.range(0));
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("DICOR2016.DAT"));
    {
        QFile f(percorso);
        if (!f.open(QIODevice::WriteOnly) || f.write(fileStampa(quante)) < 0)
            std::abort();
    }
    const sendrix::Tracciati tracciati(fv::places::programDir());
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QList<Conteggio> perFoglio = contaFogli(file, tracciati);
    std::vector<double> tempi, minimi, cpu, cpuMinimo;
    sendrix::RiepilogoStampa riepilogo;
    for (auto _ : state) {
        file.seek(0);
        double inizio = tempoCpu();
        const double t = misura([&] {
            riepilogo = sendrix::ContaStampa(file, tracciati);
            QFile pdf(cartella.filePath(QStringLiteral("stampa.pdf")));
            if (!pdf.open(QIODevice::WriteOnly) || !file.seek(0) || !sendrix::ScriviPdf(file, tracciati, pdf, riepilogo))
                std::abort();
        });
        cpu.push_back(tempoCpu() - inizio);
        inizio = tempoCpu();
        minimi.push_back(misura([&] { pavimento(cartella.filePath(QStringLiteral("minimo.pdf")), riepilogo.fogli, perFoglio); }));
        cpuMinimo.push_back(tempoCpu() - inizio);
        tempi.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    benchdicor::riporta(state, tempi, minimi);
    Conteggio foglio;
    for (const Conteggio &c : perFoglio) {
        foglio.linee += c.linee;
        foglio.caselle += c.caselle;
        foglio.testi += c.testi;
    }
    const double n = perFoglio.isEmpty() ? 1 : double(perFoglio.size());
    state.counters["dichiarazioni"] = riepilogo.dichiarazioni;
    state.counters["fogli"] = riepilogo.fogli;
    state.counters["fogli_al_s"] = riepilogo.fogli / (benchdicor::mediana(tempi) / 1000);
    state.counters["minimo_fogli_al_s"] = riepilogo.fogli / (benchdicor::mediana(minimi) / 1000);
    state.counters["cpu_ms"] = benchdicor::mediana(cpu);
    state.counters["cpu_minimo_ms"] = benchdicor::mediana(cpuMinimo);
    state.counters["rapporto_cpu"] = benchdicor::mediana(cpu) / benchdicor::mediana(cpuMinimo);
    state.counters["linee_foglio"] = double(foglio.linee) / n;
    state.counters["caselle_foglio"] = double(foglio.caselle) / n;
    state.counters["testi_foglio"] = double(foglio.testi) / n;
    state.counters["picco_MB"] = double(piccoMb());
}
BENCHMARK(BM_StampaModelli)->Arg(100)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Fonts are laid out as the companion lays them out, without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return benchdicor::eseguiBenchmark(argc, argv);
}
