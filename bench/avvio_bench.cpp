// Start-up with data folders holding 10, 2,000 and 10,000 full returns: the
// time from starting the process to a usable main window (the start-up has
// run and the event loop turns with the window shown), and the peak memory
// once a return is open with a page editor on it. Each start is a process of
// its own (this program, started again as a child, offscreen, in a temporary
// home whose settings point to the data folder); the figures are medians.
//
//   build-rel/bin/avvio_bench [avvii per archivio, 9 if not given]
#include "bench/ArchivioBench.h"
#include "app/ComandiPrincipali.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdGenerale.h"
#include "app/ui/AvvioProgramma.h"
#include "classlib/ProgramSettings.h"
#include "pages/ui/ApriPagina.h"
#include "platform/ui/QtInteraction.h"
#include "workflow/mdTelematico.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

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

// The child: the program's start-up, then a return and one of its pages.
int figlio(int argc, char **argv, const QString &codiceAperto)
{
    QElapsedTimer orologio;
    orologio.start();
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
    QTimer::singleShot(0, &app, [&] {
        std::printf("pronto %.2f\n", double(orologio.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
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

struct Avvio {
    double processo_ms = -1; // from starting the process
    double interno_ms = -1;  // from the child's main
    double memoria_mb = -1;
};

Avvio avvia(const QString &programma, const QString &codiceAperto)
{
    Avvio a;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(programma, {QStringLiteral("--figlio"), codiceAperto});
    while (p.waitForReadyRead(30000) || p.canReadLine()) {
        while (p.canReadLine()) {
            const QByteArray riga = p.readLine().trimmed();
            if (riga.startsWith("pronto ")) {
                a.processo_ms = double(t.nsecsElapsed()) / 1e6;
                a.interno_ms = riga.mid(7).toDouble();
            } else if (riga.startsWith("memoria ")) {
                a.memoria_mb = riga.mid(8).toDouble();
            }
        }
        if (a.memoria_mb >= 0)
            break;
    }
    if (!p.waitForFinished(10000))
        p.kill();
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    impostaModelli(argv[0]);
    if (argc >= 3 && QByteArray(argv[1]) == "--figlio")
        return figlio(argc, argv, QString::fromLocal8Bit(argv[2]));

    const int avvii = argc >= 2 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir casa;
    const QString radice = casa.path();
    const std::pair<const char *, QString> ambiente[] = {
        {"HOME", radice + "/home"},
        {"DICOR_HOME", radice + "/home"},
        {"XDG_CONFIG_HOME", radice + "/config"},
        {"XDG_DATA_HOME", radice + "/data"},
        {"XDG_RUNTIME_DIR", radice + "/runtime"},
        {"DICOR_CONFIG_DIR", radice + "/config/Dicor2016"},
        {"DICOR_DATA_DIR", radice + "/data/Dicor2016"},
        {"DICOR_TMP_DIR", radice + "/runtime/tmp"},
        {"QT_QPA_PLATFORM", QStringLiteral("offscreen")},
    };
    for (const auto &[nome, valore] : ambiente) {
        if (valore.startsWith(radice)) {
            QDir().mkpath(valore);
            // Private folders, as the single-instance lock wants them.
            QFile::setPermissions(valore, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv(nome, valore.toLocal8Bit());
    }
    const QString programma = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    std::printf("%-10s %14s %14s %12s\n", "archivio", "avvio_ms", "interno_ms", "picco_MB");
    for (int n : {10, 2000, 10000}) {
        const QString cartella = cartellaArchivio(n);
        fvsettings::writeString(QStringLiteral("ArchiviPath"), cartella);
        avvia(programma, codice(0)); // the first start writes the settings of the installation
        std::vector<double> processo, interno, memoria;
        for (int i = 0; i < avvii; ++i) {
            const Avvio a = avvia(programma, codice(n / 2));
            if (a.processo_ms < 0) {
                std::fprintf(stderr, "avvio non riuscito (%d dichiarazioni)\n", n);
                return 1;
            }
            processo.push_back(a.processo_ms);
            interno.push_back(a.interno_ms);
            memoria.push_back(a.memoria_mb);
        }
        std::printf("%-10d %14.1f %14.1f %12.1f\n", n, mediana(processo), mediana(interno), mediana(memoria));
        std::fflush(stdout);
    }
    return 0;
}
