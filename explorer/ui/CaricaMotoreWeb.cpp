#include "explorer/ui/CaricaMotoreWeb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <cstdio>

namespace dicor {

namespace {

// The folder of the running program (the module is code, so it is looked
// for beside the executable whatever folder the read-only files come from).
QString CartellaEseguibile()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QtMessageHandler g_messaggiPrecedenti = nullptr;

// The engine starts, by design, after the application object, which sets up
// no shared drawing context (so that a start of the program does not load
// the system's OpenGL stack): the engine's module sets it up when loaded.
// The engine's two notices about a start "from a plugin" say just that and
// are left out; every other message goes on as ever.
void FiltraAvvisiAvvioTardivo(QtMsgType tipo, const QMessageLogContext &contesto, const QString &testo)
{
    if (tipo == QtWarningMsg
        && (testo.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin."))
            || testo.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts must be set before"))))
        return;
    if (g_messaggiPrecedenti)
        g_messaggiPrecedenti(tipo, contesto, testo);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contesto, testo)));
}

struct Modulo {
    FabbricaMotoreWeb *fabbrica = nullptr;
    QString errore;
};

Modulo CaricaModulo()
{
    Modulo m;
    g_messaggiPrecedenti = qInstallMessageHandler(&FiltraAvvisiAvvioTardivo);
    // The loader object may go: the module stays loaded for the process.
    QPluginLoader caricatore(CartellaEseguibile() + u'/' + QLatin1String(kModuloMotoreWeb));
    QObject *radice = caricatore.instance();
    m.fabbrica = qobject_cast<FabbricaMotoreWeb *>(radice);
    if (!m.fabbrica)
        m.errore = radice ? QStringLiteral("%1: modulo non valido").arg(caricatore.fileName()) : caricatore.errorString();
    return m;
}

} // namespace

FabbricaMotoreWeb *FabbricaWeb(QString *errore)
{
    static const Modulo modulo = CaricaModulo();
    if (errore)
        *errore = modulo.errore;
    return modulo.fabbrica;
}

} // namespace dicor
