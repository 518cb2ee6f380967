#include "update/ImpostazioniInstallazione.h"
#include "classlib/ProgramSettings.h"
#include "classlib/cRegistry.h"
#include "update/MainUpdate.h"
#include <QUrl>

namespace impostazioniaggiornamento {

QString chiave()
{
    return fvsettings::makerKey() + QStringLiteral("FVUpdate2");
}

QString leggi(const QString &nome)
{
    cRegistry reg;
    reg.setClassKey(HKEY_LOCAL_MACHINE);
    reg.setSectionKey(chiave());
    reg.setValueKey(nome);
    reg.setValueType(REG_SZ);
    reg.setDefault(QString());
    try {
        const QVariant v = reg.Value();
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    } catch (const fv::FvError &) {
        return QString();
    }
}

QString ChiaveTesto1()
{
    return leggi(QStringLiteral("ChiaveTesto1"));
}

QString ChiaveTesto2()
{
    return leggi(QStringLiteral("ChiaveTesto2"));
}

QString Decodificata(const QString &nome)
{
    const QString k1 = ChiaveTesto1();
    const QString k2 = ChiaveTesto2();
    const QString valore = leggi(nome);
    if (k1.isEmpty() || k2.isEmpty() || valore.isEmpty())
        return QString();
    try {
        return MainUpdate::DecodificaTesto(valore, k1, k2);
    } catch (const fv::FvError &) {
        return QString();
    }
}

QString IndirizzoDownload()
{
    return leggi(QStringLiteral("IndirizzoDownload")).trimmed();
}

QString IndirizzoScaricamento(const QString &nomeAggiornamento)
{
    const QString base = IndirizzoDownload();
    if (base.isEmpty())
        return QString();
    const QString indirizzo = base + nomeAggiornamento + QStringLiteral("Update.exe");
    const QUrl url(indirizzo, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (schema != u"http" && schema != u"https"))
        return QString();
    return indirizzo;
}

} // namespace impostazioniaggiornamento
