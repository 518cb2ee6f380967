// A small program for the single-instance tests, started as a real process:
//   IstanzaHelper finestra <title> <report>   guard, then a window with that title
//   IstanzaHelper blocco   <title> <report>   guard only, no window
//   IstanzaHelper figlio   <title> <report> <command line>
//                                             guard, then runs and waits for a program
// It ends with 3 when the guard says another instance runs. Lines written to
// the report: "pronta" once the guard passed (and the window is up), then
// "massimizzata" or "normale" after a later start asked for the window.
#include "app/fvSistema.h"
#include "app/ui/AttivazioneFinestra.h"
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString modo = a.value(1);
    const QString titolo = a.value(2);
    const QString rapporto = a.value(3);
    auto scrivi = [&](const char *riga) {
        QFile f(rapporto);
        if (f.open(QIODevice::Append)) {
            f.write(riga);
            f.write("\n");
        }
    };

    if (!dicor::VerificaIstanzaUnica(titolo))
        return 3;
    // Never outlive the test that started it.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);

    QWidget finestra;
    if (modo == QLatin1String("finestra")) {
        finestra.setWindowTitle(titolo);
        finestra.show();
        dicor::ImpostaAttivazioneFinestra([&](const QString &t) {
            const bool trovata = dicor::PortaInPrimoPiano(t);
            if (trovata) {
                QTimer::singleShot(0, &app, [&] {
                    scrivi(finestra.isMaximized() ? "massimizzata" : "normale");
                    app.quit();
                });
            }
            return trovata;
        });
        scrivi("pronta");
    } else if (modo == QLatin1String("figlio")) {
        scrivi("pronta");
        dicor::EseguiEAttendi(a.value(4));
        return 0;
    } else {
        scrivi("pronta");
    }
    return app.exec();
}
