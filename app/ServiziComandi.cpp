#include "app/ServiziComandi.h"

#include "platform/Places.h"

#include <QFileInfo>
#include <QSettings>

namespace dicor {

ServiziComandi &serviziComandi()
{
    static ServiziComandi servizi;
    return servizi;
}

namespace {

// The links are installation settings: the file "Collegamenti.ini" beside the
// program may replace them (section [Collegamenti], keys SitoWeb and
// PostaAssistenza).
QString impostazione(const char *chiave, const QString &predefinito)
{
    const QString file = fv::places::programDir() + QStringLiteral("Collegamenti.ini");
    if (!QFileInfo::exists(file))
        return predefinito;
    QSettings ini(file, QSettings::IniFormat);
    const QString valore =
        ini.value(QStringLiteral("Collegamenti/") + QLatin1String(chiave)).toString().trimmed();
    return valore.isEmpty() ? predefinito : valore;
}

} // namespace

QString IndirizzoSitoWeb()
{
    return impostazione("SitoWeb", QStringLiteral("https://www.dezodivavavfalvena.it"));
}

QString IndirizzoPostaAssistenza()
{
    return impostazione("PostaAssistenza", QStringLiteral("assistenza@dezodivavavfalvena.it"));
}

} // namespace dicor
