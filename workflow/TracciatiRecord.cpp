#include "workflow/TracciatiRecord.h"
#include "classlib/cInifile.h"
#include "platform/Places.h"
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace dicor {

struct LettoreTracciati::Memoria {
    QDateTime modificato;
    qint64 dimensione = -1;
    // "sezione\nchiave" in lower case -> the entry, or nothing when missing.
    QHash<QString, std::optional<QString>> voci;
};

namespace {

QMutex mutexMemorie;
QHash<QString, std::shared_ptr<LettoreTracciati::Memoria>> memorie;

QString chiaveMemoria(const QString &sezione, const QString &chiave)
{
    return sezione.toLower() + u'\n' + chiave.toLower();
}

// One entry of the file through the class library's INI class; a default no
// entry can hold tells a missing entry from an empty one.
std::optional<QString> leggiVoceIni(const QString &percorso, const QString &sezione, const QString &chiave)
{
    static const QString mancante = QStringLiteral("\x01\x02");
    cInifile ini;
    ini.setPath(percorso);
    ini.setSection(sezione);
    ini.setKey(chiave);
    ini.setDefault(mancante);
    QString v = ini.Value();
    if (v == mancante)
        return std::nullopt;
    return v;
}

} // namespace

QString PercorsoFileTracciati(const char *nomeFile)
{
    return fv::places::programDir() + QString::fromLatin1(nomeFile);
}

LettoreTracciati::LettoreTracciati(const QString &percorso) : percorso_(percorso)
{
    const QFileInfo info(percorso);
    esiste_ = info.isFile();
    const QDateTime modificato = info.lastModified();
    const qint64 dimensione = esiste_ ? info.size() : -1;
    QMutexLocker lock(&mutexMemorie);
    auto &m = memorie[info.absoluteFilePath()];
    if (!m || m->modificato != modificato || m->dimensione != dimensione) {
        m = std::make_shared<Memoria>();
        m->modificato = modificato;
        m->dimensione = dimensione;
    }
    memoria_ = m;
}

std::optional<QString> LettoreTracciati::voce(const QString &sezione, const QString &chiave) const
{
    if (!esiste_)
        return std::nullopt;
    const QString k = chiaveMemoria(sezione, chiave);
    {
        QMutexLocker lock(&mutexMemorie);
        const auto it = memoria_->voci.constFind(k);
        if (it != memoria_->voci.constEnd())
            return *it;
    }
    std::optional<QString> v = leggiVoceIni(percorso_, sezione, chiave);
    QMutexLocker lock(&mutexMemorie);
    memoria_->voci.insert(k, v);
    return v;
}

} // namespace dicor
