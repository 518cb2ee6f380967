// Start-up with data folders holding 10 and 10,000 full returns (or the
// sizes given), beside a bare Qt Widgets window (finestra_nuda) started the
// same way in the same run.
//
// The start-up time (avvio_ms, finestra_nuda_ms, and their ratio) runs from
// the exec of the program (build/bin/Dicor2016, the very file the user
// starts) to the first turn of its event loop after its main window has been
// painted: its start-up is done and the user sees the window. Both programs
// are measured to that same point: libavvio_pronto.so (AvvioPronto.cpp),
// preloaded, watches the first paint of the first QMainWindow and the event
// loop, and writes the clock. cpu_ms and nuda_cpu are their processor time
// (user and system) up to that point, which reads well on a loaded host.
// ciclo_ms and nuda_ciclo are the older, shorter measure: from the exec to the
// first turn of the event loop, whether the main window has been painted or
// not (the bare window has not been, then). finestra_testo_ms is a second
// floor, measured the same way: the bare window with a menu title and one
// label, the least a window that shows text costs (the bare window draws no
// text, and so never reads the system's font configuration nor loads a
// font); rapporto_testo is the program's start-up over it.
//
// Then the peak memory once a return is open with page VF on it; the first
// and the later openings of the open dialog and of the supply selection list,
// right after the start-up, at the first turn of the event loop (apri_primo,
// apri_dopo, seleziona_primo, seleziona_dopo: the first opening then also
// waits for the archive's schema that the start-up reads in the background);
// the same once that reading has ended, the moment a user can first reach the
// menu (apri_utente, apri_utente_dopo, seleziona_utente,
// seleziona_utente_dopo); and the reading of the archive's schema alone (each
// in a process of its own); the line below gives the processor time of those
// eight openings, in the same order. Every start
// is a process of its own, in a temporary home whose settings point to the
// data folder; the starts of the program and of the bare window alternate,
// and the figures are medians. The platform is QT_QPA_PLATFORM's (offscreen
// when not set), so the same run measures under an X server too:
//
//   build-rel/bin/avvio_bench [avvii, 9 if not given] [dichiarazioni ...]
//   build-rel/bin/avvio_bench --schema <file>   (the schema reading alone)
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build-rel/bin/avvio_bench
#include "bench/ArchivioBench.h"
#include "app/ComandiPrincipali.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdGenerale.h"
#include "app/ui/AvvioProgramma.h"
#include "app/ui/frmApriDichiarazione.h"
#include "classlib/ProgramSettings.h"
#include "pages/ui/ApriPagina.h"
#include "platform/ui/QtInteraction.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/frmSeleziona.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace dicor;
using namespace benchdicor;

namespace {

// The peak resident memory of this process, in MB.
double piccoMemoriaMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &riga : f.readAll().split('\n'))
        if (riga.startsWith("VmHWM:"))
            return riga.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

double processoreMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Tempo {
    double ms = 0;  // wall
    double cpu = 0; // processor, every thread of the process
};

// Opens a list window, lets it show and paint, closes it: its time in ms.
template <typename Finestra, typename Prepara>
Tempo aperturaElenco(Prepara &&prepara)
{
    const double cpu = processoreMs();
    const double ms = misura([&] {
        Finestra f;
        prepara(f);
        f.show();
        QCoreApplication::processEvents();
        f.hide();
    });
    return {ms, processoreMs() - cpu};
}

// Whether the start-up's reading of the archive in the background is over.
bool letturaArchivioFinita()
{
    return !DatabaseAperto(QStringLiteral("dbIVA"))
           || !DatabaseRegistrato(QStringLiteral("dbIVA")).LetturaInSottofondoInCorso();
}

// The child. `cosa`: "memoria" (a return and one of its pages open, then
// the peak memory) or "apri"/"seleziona" (the open dialog or the supply
// selection list: its first opening, then later ones), each right after the
// start-up, at the first turn of the event loop; "apri-utente"/
// "seleziona-utente": the same once the start-up's reading of the archive in
// the background has ended, the event loop turning meanwhile.
int figlio(int argc, char **argv, const QString &codiceAperto, const QString &cosa)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicor2016"));
    RegistraServiziWorkflow();
    RegistraPagine();
    fv::QtInteraction interazione;
    fv::setInteraction(&interazione);
    FinestreQt finestre;
    ImpostaFinestreProgramma(&finestre);
    if (!Main(finestre, {}))
        return 3;
    const bool utente = cosa.endsWith(u"-utente");
    const QString elenco = utente ? cosa.chopped(7) : cosa;
    const auto misuraElenco = [&] {
        const auto apertura = [&] {
            if (elenco == u"apri")
                return aperturaElenco<frmApriDichiarazione>([](frmApriDichiarazione &) {});
            return aperturaElenco<frmSeleziona>([](frmSeleziona &f) { f.IsStampa = false; });
        };
        const Tempo prima = apertura();
        std::vector<double> dopo, dopoCpu;
        for (int i = 0; i < 3; ++i) {
            const Tempo t = apertura();
            dopo.push_back(t.ms);
            dopoCpu.push_back(t.cpu);
        }
        std::printf("elenco %.1f %.1f %.1f %.1f %.1f\n", prima.ms, mediana(dopo), piccoMemoriaMb(), prima.cpu,
                    mediana(dopoCpu));
        std::fflush(stdout);
        std::_Exit(0);
    };
    QTimer attesaLettura;
    QTimer::singleShot(0, &app, [&] {
        if (elenco == u"apri" || elenco == u"seleziona") {
            if (!utente) {
                misuraElenco();
                return;
            }
            QObject::connect(&attesaLettura, &QTimer::timeout, &app, [&] {
                if (letturaArchivioFinita())
                    misuraElenco();
            });
            attesaLettura.start(1);
            return;
        }
        if (!ApriDichiarazione(codiceAperto, true))
            std::exit(4);
        EseguiComando(QStringLiteral("QuadroVF"), 0);
        QTimer::singleShot(200, &app, [] {
            std::printf("memoria %.1f\n", piccoMemoriaMb());
            std::fflush(stdout);
            std::_Exit(0);
        });
    });
    return app.exec();
}

qint64 orologioMonotono()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The reading of the schema of the archive alone, in a process of its own
// (the first reading in a process also pays for its memory): wall and
// processor ms.
std::pair<double, double> letturaSchema(const QString &file)
{
    const qint64 inizio = orologioMonotono();
    const double cpu = processoreMs();
    auto db = Database::Apri(file, false, true);
    return {double(orologioMonotono() - inizio) / 1e6, processoreMs() - cpu};
}

// The processor time (user and system) of the children waited for so far, in ms.
double tempoFigli()
{
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

struct Partenza {
    double dipinto_ms = -1; // exec to the loop's first turn after the main window's first paint
    double ciclo_ms = -1;   // exec to the loop's first turn
    double cpu_ms = -1;     // the processor time of the process, up to its end at the first
};

// Starts `programma` with the library in front of its event loop and answers
// its times from its exec; -1 where it did not get there.
Partenza avvioDaEsterno(const QString &programma, const QString &libreriaPronto, const QStringList &argomenti = {})
{
    Partenza a;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), libreriaPronto);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const double cpu = tempoFigli();
    const qint64 inizio = orologioMonotono();
    p.start(programma, argomenti);
    while (a.dipinto_ms < 0 && (p.waitForReadyRead(60000) || p.canReadLine())) {
        while (p.canReadLine()) {
            const QByteArray riga = p.readLine().trimmed();
            if (riga.startsWith("pronto "))
                a.ciclo_ms = double(riga.mid(7).toLongLong() - inizio) / 1e6;
            else if (riga.startsWith("dipinto "))
                a.dipinto_ms = double(riga.mid(8).toLongLong() - inizio) / 1e6;
        }
    }
    if (!p.waitForFinished(10000))
        p.kill();
    a.cpu_ms = tempoFigli() - cpu;
    return a;
}

struct Avvio {
    double memoria_mb = -1;
    double primo_ms = -1; // a list window's first opening
    double dopo_ms = -1;  // its later openings
    double primo_cpu = -1; // their processor time
    double dopo_cpu = -1;
};

Avvio avvia(const QString &programma, const QString &codiceAperto, const QString &cosa = QStringLiteral("memoria"))
{
    Avvio a;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(programma, {QStringLiteral("--figlio"), codiceAperto, cosa});
    while (p.waitForReadyRead(30000) || p.canReadLine()) {
        while (p.canReadLine()) {
            const QByteArray riga = p.readLine().trimmed();
            if (riga.startsWith("memoria ")) {
                a.memoria_mb = riga.mid(8).toDouble();
            } else if (riga.startsWith("elenco ")) {
                const QList<QByteArray> v = riga.mid(7).split(' ');
                a.primo_ms = v.value(0).toDouble();
                a.dopo_ms = v.value(1).toDouble();
                a.memoria_mb = v.value(2).toDouble();
                a.primo_cpu = v.value(3).toDouble();
                a.dopo_cpu = v.value(4).toDouble();
            }
        }
        if (a.memoria_mb >= 0)
            break;
    }
    if (!p.waitForFinished(10000))
        p.kill();
    return a;
}

// The reading of the schema of `file` in a process of its own.
std::pair<double, double> schemaDaEsterno(const QString &programma, const QString &file)
{
    QProcess p;
    p.start(programma, {QStringLiteral("--schema"), file});
    p.waitForFinished(60000);
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
    return {v.value(1).toDouble(), v.value(2).toDouble()};
}

} // namespace

int main(int argc, char **argv)
{
    impostaModelli(argv[0]);
    if (argc >= 4 && QByteArray(argv[1]) == "--figlio")
        return figlio(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 3 && QByteArray(argv[1]) == "--schema") {
        const auto [ms, cpu] = letturaSchema(QString::fromLocal8Bit(argv[2]));
        std::printf("schema %.1f %.1f\n", ms, cpu);
        return 0;
    }

    const int avvii = argc >= 2 ? std::max(1, atoi(argv[1])) : 9;
    std::vector<int> archivi;
    for (int i = 2; i < argc; ++i)
        archivi.push_back(std::max(1, atoi(argv[i])));
    if (archivi.empty())
        archivi = {10, 10000};
    QTemporaryDir casa;
    const QString radice = casa.path();
    const QByteArray piattaforma = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QByteArray("offscreen")
                                                                                   : qgetenv("QT_QPA_PLATFORM");
    const std::pair<const char *, QString> ambiente[] = {
        {"HOME", radice + "/home"},
        {"DICOR_HOME", radice + "/home"},
        {"XDG_CONFIG_HOME", radice + "/config"},
        {"XDG_DATA_HOME", radice + "/data"},
        {"XDG_RUNTIME_DIR", radice + "/runtime"},
        {"DICOR_CONFIG_DIR", radice + "/config/Dicor2016"},
        {"DICOR_DATA_DIR", radice + "/data/Dicor2016"},
        {"DICOR_TMP_DIR", radice + "/runtime/tmp"},
        {"QT_QPA_PLATFORM", QString::fromLocal8Bit(piattaforma)},
    };
    for (const auto &[nome, valore] : ambiente) {
        if (valore.startsWith(radice)) {
            QDir().mkpath(valore);
            // Private folders, as the single-instance lock wants them.
            QFile::setPermissions(valore, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv(nome, valore.toLocal8Bit());
    }
    const QString questo = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    const QString cartella = QFileInfo(questo).absolutePath() + u'/';
    const QString programma = cartella + QStringLiteral("Dicor2016");
    const QString nuda = cartella + QStringLiteral("finestra_nuda");
    const QString pronto = cartella + QStringLiteral("libavvio_pronto.so");
    const QStringList testo{QStringLiteral("--testo")};
    for (const QString &f : {programma, nuda, pronto})
        if (!QFileInfo(f).isFile()) {
            std::fprintf(stderr, "%s non trovato\n", qPrintable(f));
            return 1;
        }
    std::printf("piattaforma %s, %d avvii per archivio (mediane)\n", piattaforma.constData(), avvii);
    std::printf("%-10s %9s %16s %9s %8s %9s %10s %10s %9s %11s %11s %14s %14s %11s %16s %16s %21s %10s %10s %17s "
                "%14s\n",
                "archivio", "avvio_ms", "finestra_nuda_ms", "rapporto", "cpu_ms", "nuda_cpu", "ciclo_ms", "nuda_ciclo",
                "picco_MB", "apri_primo", "apri_dopo", "seleziona_primo", "seleziona_dopo", "apri_utente",
                "apri_utente_dopo", "seleziona_utente", "seleziona_utente_dopo", "schema_ms", "schema_cpu",
                "finestra_testo_ms", "rapporto_testo");
    for (int n : archivi) {
        const QString dati = cartellaArchivio(n);
        fvsettings::writeString(QStringLiteral("ArchiviPath"), dati);
        avvia(questo, codice(0)); // the first start writes the settings of the installation
        avvioDaEsterno(programma, pronto);
        avvioDaEsterno(nuda, pronto);
        avvioDaEsterno(nuda, pronto, testo);
        std::vector<double> tempi, minimi, cpu, cpuNuda, ciclo, cicloNuda, memoria, conTesto;
        for (int i = 0; i < avvii; ++i) {
            const Partenza t = avvioDaEsterno(programma, pronto);
            const Partenza m = avvioDaEsterno(nuda, pronto);
            const Partenza w = avvioDaEsterno(nuda, pronto, testo);
            if (t.dipinto_ms < 0 || m.dipinto_ms < 0 || w.dipinto_ms < 0) {
                std::fprintf(stderr, "avvio non riuscito (%d dichiarazioni)\n", n);
                return 1;
            }
            tempi.push_back(t.dipinto_ms);
            minimi.push_back(m.dipinto_ms);
            cpu.push_back(t.cpu_ms);
            cpuNuda.push_back(m.cpu_ms);
            ciclo.push_back(t.ciclo_ms);
            cicloNuda.push_back(m.ciclo_ms);
            conTesto.push_back(w.dipinto_ms);
        }
        std::vector<double> apriPrimo, apriDopo, selPrimo, selDopo, schema, schemaCpu;
        std::vector<double> apriUtente, apriUtenteDopo, selUtente, selUtenteDopo;
        // The processor time of the openings, in the order of the columns.
        std::vector<double> cpuElenchi[8];
        // A list's first and later openings, in a child started for them;
        // `colonna`: where its processor times go in cpuElenchi.
        const auto elenco = [&](const QString &cosa, std::vector<double> &primo, std::vector<double> &dopo,
                                int colonna) {
            const Avvio a = avvia(questo, codice(0), cosa);
            primo.push_back(a.primo_ms);
            dopo.push_back(a.dopo_ms);
            cpuElenchi[colonna].push_back(a.primo_cpu);
            cpuElenchi[colonna + 1].push_back(a.dopo_cpu);
        };
        for (int i = 0; i < std::max(1, avvii / 3); ++i) {
            const auto [msSchema, cpuSchema] = schemaDaEsterno(questo, dati + QStringLiteral("ModelloDicor.mdb"));
            schema.push_back(msSchema);
            schemaCpu.push_back(cpuSchema);
            memoria.push_back(avvia(questo, codice(n / 2)).memoria_mb);
            elenco(QStringLiteral("apri"), apriPrimo, apriDopo, 0);
            elenco(QStringLiteral("seleziona"), selPrimo, selDopo, 2);
            elenco(QStringLiteral("apri-utente"), apriUtente, apriUtenteDopo, 4);
            elenco(QStringLiteral("seleziona-utente"), selUtente, selUtenteDopo, 6);
        }
        const double t = mediana(tempi), m = mediana(minimi);
        const double w = mediana(conTesto);
        std::printf("%-10d %9.1f %16.1f %9.2f %8.1f %9.1f %10.1f %10.1f %9.1f %11.1f %11.1f %14.1f %14.1f %11.1f "
                    "%16.1f %16.1f %21.1f %10.1f %10.1f %17.1f %14.2f\n",
                    n, t, m, m > 0 ? t / m : 0, mediana(cpu), mediana(cpuNuda), mediana(ciclo), mediana(cicloNuda),
                    mediana(memoria), mediana(apriPrimo), mediana(apriDopo), mediana(selPrimo), mediana(selDopo),
                    mediana(apriUtente), mediana(apriUtenteDopo), mediana(selUtente), mediana(selUtenteDopo),
                    mediana(schema), mediana(schemaCpu), w, w > 0 ? t / w : 0);
        std::printf("%-10s processore_ms delle aperture:", "");
        for (const std::vector<double> &c : cpuElenchi)
            std::printf(" %.1f", mediana(c));
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
