/*
 * Splits a path into its parts and reads the attributes of the entry it names, keeping both as a
 * snapshot in the members. Setting a path runs analizza(), which ends in leggiFileSystem(); the
 * getters then answer from the snapshot. A getter given a path first makes it the current one, so
 * it also changes what later calls without a path return. Changes on disk show only after
 * Aggiorna() or a new path. The drive and share lists, the drive type and the folder creation work
 * apart from this snapshot, on the mount table or the disk itself.
 */
#include "classlib/ClassePercorso.h"
#include "platform/Places.h"
#include "classlib/fvModelliNome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// The date a file system's empty entry carries: the start of its time count.
QDateTime dataVuota()
{
    return QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
}

// stat follows symbolic links, so a link whose target is gone counts as missing.
bool esistePercorso(const QString &percorso)
{
    struct stat st {};
    return !percorso.isEmpty() && ::stat(QFile::encodeName(percorso).constData(), &st) == 0;
}

} // namespace

ClassePercorso::ClassePercorso(FonteUnita fonte) : fonte_(std::move(fonte)) {}

// An empty argument means "the path already held", so the getters cannot be used to ask about an
// empty path; only Percorso() can set one.
void ClassePercorso::rileggiSe(const QString &cPath)
{
    if (!cPath.isEmpty())
        Percorso(cPath);
}

void ClassePercorso::Percorso(const QString &valore)
{
    percorso_ = valore;
    analizza();
}

// Reads the same path again, for when the entry may have changed on disk since the last analysis.
void ClassePercorso::Aggiorna()
{
    analizza();
}

void ClassePercorso::analizza()
{
    // Root: the mount point holding an absolute path ("/" when the table
    // cannot be read: every absolute path lies under it); none for a
    // relative one.
    radice_.clear();
    if (percorso_.startsWith(u'/')) {
        const auto montaggi = fonte_.montaggi();
        radice_ = montaggi ? PuntoMontaggioDi(percorso_, *montaggi) : QString();
        if (radice_.isEmpty())
            radice_ = QStringLiteral("/");
    }

    percorsoDos_ = esistePercorso(percorso_) ? percorso_ : QString();

    drive_.clear();
    const qsizetype barra = percorso_.lastIndexOf(u'/');
    // The parts are stored in upper case, for comparing and showing; percorso_ keeps the real
    // case, which file access on Linux needs. "/mnt/Dati/nota.txt" gives "/MNT/DATI/", "NOTA.TXT",
    // "NOTA" and "TXT". Without any "/", lastIndexOf gives -1, the folder is empty and the whole
    // path is the name.
    directory_ = percorso_.left(barra + 1).toUpper();
    const QString nome = percorso_.mid(barra + 1);
    file_ = nome.toUpper();
    // Only the last dot separates: "a.tar.gz" gives "A.TAR" and "GZ", while ".profile" gives an
    // empty name and the extension "PROFILE".
    const qsizetype punto = nome.lastIndexOf(u'.');
    if (punto >= 0) {
        nomeFile_ = nome.left(punto).toUpper();
        estensione_ = nome.mid(punto + 1).toUpper();
    } else {
        nomeFile_ = file_;
        estensione_.clear();
    }

    leggiFileSystem();
}

// Every value is reset first, so each early return below leaves the picture of a missing entry and
// nothing of the previous path.
void ClassePercorso::leggiFileSystem()
{
    esiste_ = false;
    dimensione_ = 0;
    creazione_ = ultimaModifica_ = ultimoAccesso_ = dataVuota();
    nascosto_ = sistema_ = solaLettura_ = archivio_ = temporaneo_ = normale_ = compresso_ = false;

    // The entry is the last part of the path: a path ending with "/" (a
    // folder so written, or the root) names no entry.
    const qsizetype barra = percorso_.lastIndexOf(u'/');
    const QString cartella = percorso_.left(barra + 1);
    QString nome = percorso_.mid(barra + 1);
    if (nome.isEmpty())
        return;
    // A name with a wildcard stands for the first matching entry in name order, hidden ones
    // included: if a.log and b.log both match, a.log is described. Only the local name changes;
    // file_ and nomeFile_ keep the pattern.
    if (nome.contains(u'*') || nome.contains(u'?')) {
        const QDir dir(cartella.isEmpty() ? QStringLiteral(".") : cartella);
        const QStringList voci = dir.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        QString trovato;
        for (const QString &voce : voci) {
            if (CorrispondeModello(nome, voce)) {
                trovato = voce;
                break;
            }
        }
        if (trovato.isEmpty())
            return;
        nome = trovato;
    }

    const QByteArray percorso = QFile::encodeName(cartella + nome);
    struct statx sx {};
    // A relative path is taken from the working directory. Links are followed, so type, size and
    // dates are those of the target, while the hidden mark below comes from the link's own name.
    if (::statx(AT_FDCWD, percorso.constData(), AT_STATX_SYNC_AS_STAT,
                STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return;
    esiste_ = true;

    const bool cartellaVoce = S_ISDIR(sx.stx_mode);
    const bool fileNormale = S_ISREG(sx.stx_mode);
    // Folders and special files report 0, not the size the file system gives for them.
    dimensione_ = fileNormale ? qint64(sx.stx_size) : 0;

    // Whole seconds only; the nanoseconds are dropped.
    const qint64 modifica = sx.stx_mtime.tv_sec;
    ultimaModifica_ = QDateTime::fromSecsSinceEpoch(modifica, Qt::UTC);
    // Without a birth time (file systems that keep none) the creation is
    // taken as the last write, so that it never comes after it.
    creazione_ = (sx.stx_mask & STATX_BTIME)
        ? QDateTime::fromSecsSinceEpoch(sx.stx_btime.tv_sec, Qt::UTC)
        : ultimaModifica_;
    // Only the day of the access is kept, at midnight UTC: 14:20 on 3 May becomes 00:00 on 3 May.
    ultimoAccesso_ = QDateTime(QDateTime::fromSecsSinceEpoch(sx.stx_atime.tv_sec, Qt::UTC).date(),
                               QTime(0, 0), Qt::UTC);

    nascosto_ = nome.startsWith(u'.');
    sistema_ = !cartellaVoce && !fileNormale; // devices, pipes, sockets
    struct statvfs vfs {};
    const bool volumeSolaLettura =
        ::statvfs(percorso.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    // Read-only means that nobody has a write bit, or that the volume is mounted read-only. It
    // does not tell whether the current user may write: mode 0444 gives true, but 0644 gives false
    // even for someone else's file.
    solaLettura_ = (sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || volumeSolaLettura;
    // The attribute bit means something only where the file system reports that it supports it,
    // hence the mask first.
    compresso_ = (sx.stx_attributes_mask & STATX_ATTR_COMPRESSED)
        && (sx.stx_attributes & STATX_ATTR_COMPRESSED);
    // Linux keeps no archive or temporary mark; a plain file without any
    // other flag is "normal".
    normale_ = fileNormale && !nascosto_ && !solaLettura_ && !compresso_;
}

// The getters from here to Dimensione() share one form: analyse the given path, if any, then
// return the stored value. To ask several things about one path, pass it once and leave it out
// afterwards, which saves reading the disk again.
bool ClassePercorso::Esiste(const QString &cPath)
{
    rileggiSe(cPath);
    return esiste_;
}

QString ClassePercorso::PercorsoDos(const QString &cPath)
{
    rileggiSe(cPath);
    return percorsoDos_;
}

QString ClassePercorso::NomeFile(const QString &cPath)
{
    rileggiSe(cPath);
    return nomeFile_;
}

QString ClassePercorso::file(const QString &cPath)
{
    rileggiSe(cPath);
    return file_;
}

QString ClassePercorso::Estensione(const QString &cPath)
{
    rileggiSe(cPath);
    return estensione_;
}

// In upper case and with its final "/"; empty for a bare file name.
QString ClassePercorso::Directory(const QString &cPath)
{
    rileggiSe(cPath);
    return directory_;
}

QString ClassePercorso::Drive(const QString &cPath)
{
    rileggiSe(cPath);
    return drive_;
}

QDateTime ClassePercorso::Creazione(const QString &cPath)
{
    rileggiSe(cPath);
    return creazione_;
}

QDateTime ClassePercorso::UltimaModifica(const QString &cPath)
{
    rileggiSe(cPath);
    return ultimaModifica_;
}

// Carries the day only, so it can be earlier than UltimaModifica() for a file written and read on
// the same day.
QDateTime ClassePercorso::UltimoAccesso(const QString &cPath)
{
    rileggiSe(cPath);
    return ultimoAccesso_;
}

bool ClassePercorso::Nascosto(const QString &cPath)
{
    rileggiSe(cPath);
    return nascosto_;
}

bool ClassePercorso::Sistema(const QString &cPath)
{
    rileggiSe(cPath);
    return sistema_;
}

bool ClassePercorso::SolaLettura(const QString &cPath)
{
    rileggiSe(cPath);
    return solaLettura_;
}

bool ClassePercorso::Archivio(const QString &cPath)
{
    rileggiSe(cPath);
    return archivio_;
}

bool ClassePercorso::Temporaneo(const QString &cPath)
{
    rileggiSe(cPath);
    return temporaneo_;
}

bool ClassePercorso::Normale(const QString &cPath)
{
    rileggiSe(cPath);
    return normale_;
}

bool ClassePercorso::Compresso(const QString &cPath)
{
    rileggiSe(cPath);
    return compresso_;
}

// For an absolute path this is the mount point that holds it, not simply "/".
QString ClassePercorso::Root(const QString &cPath)
{
    rileggiSe(cPath);
    return fv::places::withSlash(radice_);
}

// Size in bytes of a regular file; 0 also stands for a folder or a missing entry, so ask Esiste()
// to tell them apart.
qint64 ClassePercorso::Dimensione(const QString &cPath)
{
    rileggiSe(cPath);
    return dimensione_;
}

// Makes the folder and any missing parents; one that already exists also gives true. Levels made
// before a failure are left in place.
bool ClassePercorso::CreaDirectory(const QString &cDirectory)
{
    // The loop makes only the parts that end in "/", so the last level needs its slash to be made
    // at all.
    const QString percorso = fv::places::withSlash(cDirectory);
    // Each growing level in turn ("/a/", "/a/b/", ...): one that exists or
    // cannot be made is passed over; whether the whole path is there at the
    // end decides the answer.
    for (qsizetype barra = percorso.indexOf(u'/'); barra >= 0; barra = percorso.indexOf(u'/', barra + 1))
        ::mkdir(QFile::encodeName(percorso.left(barra + 1)).constData(), 0777);
    struct stat st {};
    return ::stat(QFile::encodeName(percorso).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Lists the remote sources of the visible network mounts. The return value holds the sources
// alone; the list box also shows the mount point, as in " [/mnt/dati]", unless NoLogicalDrive is
// set.
QStringList ClassePercorso::ListaCondivisioni(bool NoLogicalDrive, ListaTesti *objListBox, bool lAccoda)
{
    // Cleared before the mount table is read, so if that fails the box is left empty rather than
    // showing old shares.
    if (objListBox && !lAccoda)
        objListBox->Clear();
    QStringList condivisioni;
    const auto montaggi = fonte_.montaggi();
    if (!montaggi)
        return condivisioni;
    for (const Montaggio &m : MontaggiVisibili(*montaggi)) {
        if (!MontaggioDiRete(m))
            continue;
        const QString remoto = fv::places::withSlash(m.sorgente);
        // A share mounted in two places appears once, with the first mount point met. The test
        // covers this call's results only, not lines already in a box that is being appended to.
        if (condivisioni.contains(remoto))
            continue;
        condivisioni.append(remoto);
        if (objListBox) {
            const QString locale = NoLogicalDrive ? QString() : QStringLiteral(" [%1]").arg(m.puntoMontaggio);
            objListBox->AddItem(remoto + locale);
        }
    }
    return condivisioni;
}

// Lists the visible mount points, leaving out the kinds the three flags exclude. Unlike
// ListaCondivisioni(), it always clears the box first.
QStringList ClassePercorso::ListaDrives(bool lNoFloppy, bool lNoCDRom, bool lNoNetwork, ListaTesti *objListBox)
{
    if (objListBox)
        objListBox->Clear();
    QStringList radici;
    const auto montaggi = fonte_.montaggi();
    if (!montaggi)
        return radici;
    // Read once before the loop, so all mounts are judged against the same device data.
    const DispositiviBlocco dispositivi = fonte_.dispositivi();
    for (const Montaggio &m : MontaggiVisibili(*montaggi)) {
        const QString tipo = TipoDiMontaggio(m, dispositivi);
        if ((lNoFloppy && tipo == TipiDrive::Floppy) || (lNoCDRom && tipo == TipiDrive::CdRom)
            || (lNoNetwork && tipo == TipiDrive::Rete))
            continue;
        const QString radice = fv::places::withSlash(m.puntoMontaggio);
        radici.append(radice);
        if (objListBox)
            objListBox->AddItem(QStringLiteral("%1 [%2]").arg(radice, tipo));
    }
    return radici;
}

// Tells three cases apart: no such path (SenzaRadice), a path whose mount cannot be determined
// (NonDeterminabile), and the type of the mount that holds it. The path held by the object plays
// no part.
QString ClassePercorso::TipoDrive(const QString &RootPathName)
{
    struct statvfs vfs {};
    if (RootPathName.isEmpty() || ::statvfs(QFile::encodeName(RootPathName).constData(), &vfs) != 0)
        return TipiDrive::SenzaRadice;
    const auto montaggi = fonte_.montaggi();
    if (!montaggi)
        return TipiDrive::NonDeterminabile;
    const QString punto = PuntoMontaggioDi(QFileInfo(RootPathName).absoluteFilePath(), *montaggi);
    // Searched from the end because several mounts can share one mount point, and on Linux the
    // later one covers those before it.
    for (qsizetype i = montaggi->size() - 1; i >= 0; --i)
        if (montaggi->at(i).puntoMontaggio == punto)
            return TipoDiMontaggio(montaggi->at(i), fonte_.dispositivi());
    return TipiDrive::NonDeterminabile;
}
