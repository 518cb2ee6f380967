#include "workflow/TracciatiRecord.h"
#include "platform/Cp1252.h"
#include "platform/Places.h"
#include <QDateTime>
#include <QFile>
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

// One entry of a private-profile file: section and key names without regard
// to case, the text after the equals sign without the blanks around it.
std::optional<QString> leggiVoceIni(const QString &percorso, const QString &sezione, const QString &chiave)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString testo = fv::cp1252::decode(f.readAll());
    bool nellaSezione = false;
    for (QStringView riga : QStringView(testo).split(u'\n')) {
        riga = riga.trimmed();
        if (riga.isEmpty() || riga.startsWith(u';'))
            continue;
        if (riga.startsWith(u'[')) {
            const qsizetype fine = riga.indexOf(u']');
            nellaSezione = fine > 0 && riga.mid(1, fine - 1).trimmed().compare(sezione, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!nellaSezione)
            continue;
        const qsizetype uguale = riga.indexOf(u'=');
        if (uguale < 0)
            continue;
        if (riga.left(uguale).trimmed().compare(chiave, Qt::CaseInsensitive) == 0)
            return riga.mid(uguale + 1).trimmed().left(254).toString();
    }
    return std::nullopt;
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
