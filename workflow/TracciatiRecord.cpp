/*
 * Keeps the sections of the record-type files in one memory for the whole process, shared by the
 * readers of a file. The constructor picks the Memoria that matches the file's path, time and
 * size, or starts a new one; voce then fills it section by section. mutexMemorie guards both the
 * table of files and the sections inside each Memoria. Older readers hold their own Memoria
 * through the shared pointer when a newer one takes its place.
 */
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
    // -1 stands for a missing file, a size no real file has, so an empty file (0) is told apart
    // from it.
    qint64 dimensione = -1;
    // Per section (case-folded): key (case-folded) -> the entry. A section
    // is read whole, from one reading of the file, the first time one of
    // its keys is asked for.
    QHash<QString, std::shared_ptr<const QHash<QString, QString>>> sezioni;
};

namespace {

QMutex mutexMemorie;
QHash<QString, std::shared_ptr<LettoreTracciati::Memoria>> memorie;

// Every entry of one section through the class library's INI class.
std::shared_ptr<const QHash<QString, QString>> leggiSezioneIni(const QString &percorso, const QString &sezione)
{
    cInifile ini;
    ini.setPath(percorso);
    ini.setSection(sezione);
    auto voci = std::make_shared<QHash<QString, QString>>();
    for (const auto &[chiave, valore] : ini.SectionEntries())
        voci->insert(chiave.toCaseFolded(), valore);
    return voci;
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
    // A path seen for the first time gets a null pointer here, which the next test replaces.
    auto &m = memorie[info.absoluteFilePath()];
    if (!m || m->modificato != modificato || m->dimensione != dimensione) {
        // A new object, not the old one emptied: earlier readers still use the old one, and
        // versione() tells a change by the object's identity.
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
    const QString s = sezione.toCaseFolded();
    std::shared_ptr<const QHash<QString, QString>> voci;
    {
        // The lock covers the lookup only, so reading the file does not hold up other readers.
        QMutexLocker lock(&mutexMemorie);
        voci = memoria_->sezioni.value(s);
    }
    // Null means not read yet. A section without entries is stored as an empty table and not read
    // again. Two threads may both read the same section: the later insert replaces the table, and
    // each goes on with the one it holds.
    if (!voci) {
        voci = leggiSezioneIni(percorso_, sezione);
        QMutexLocker lock(&mutexMemorie);
        memoria_->sezioni.insert(s, voci);
    }
    // A key stored without a value gives an empty text, while a missing key gives nullopt.
    const auto it = voci->constFind(chiave.toCaseFolded());
    if (it == voci->constEnd())
        return std::nullopt;
    return *it;
}

} // namespace dicor
