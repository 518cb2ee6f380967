#include "explorer/ui/CaricaMotoreWeb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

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

struct Modulo {
    FabbricaMotoreWeb *fabbrica = nullptr;
    QString errore;
};

Modulo CaricaModulo()
{
    Modulo m;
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
