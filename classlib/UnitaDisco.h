#pragma once
// Drives and network disks on Linux. What the program calls a "drive" is a
// mounted file system, named by its mount point; a network disk is a mounted
// share (cifs, nfs, sshfs, ...). The mount table comes from
// /proc/self/mountinfo, the removable flag of a disk from /sys/block.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Kinds of drive, with the texts the program shows and compares.
namespace TipiDrive {
inline const QString NonDeterminabile = QStringLiteral("Il tipo di drive non può essere determinato!");
inline const QString SenzaRadice = QStringLiteral("Non esiste la cartella principale!");
inline const QString Floppy = QStringLiteral("Floppy drive");
inline const QString Removibile = QStringLiteral("Disco removibile");
inline const QString Fisso = QStringLiteral("Disco fisso locale");
inline const QString Rete = QStringLiteral("Disco di rete");
inline const QString CdRom = QStringLiteral("CD-ROM drive");
inline const QString RamDisk = QStringLiteral("RAM disk");
} // namespace TipiDrive

// One line of the mount table.
struct Montaggio {
    QString id;             // the mount's number in the table
    QString genitore;       // the number of the mount it was made on
    QString puntoMontaggio; // where it is mounted ("/", "/media/usb"), escapes decoded
    QString radice;         // the folder of the file system shown there ("/" unless bound)
    QString tipo;           // file-system type ("ext4", "cifs", "fuse.sshfs")
    QString sorgente;       // what is mounted ("/dev/sdb1", "//srv/dati", "srv:/export")
    QString numero;         // device number "major:minor"
    QStringList opzioni;    // the mount's options and the file system's, in that order ("rw", "nobrl")
};

// The lines of a mountinfo text in the system's order; lines that do not
// have the mountinfo shape are skipped.
QList<Montaggio> LeggiTabellaMontaggi(const QString &testo);

// A block device as /sys/block describes it: a disk or one of its partitions.
struct DispositivoBlocco {
    QString disco;          // the disk's name ("sdb" also for "sdb1")
    bool rimovibile = false;
    QString numero;         // its own device number "major:minor"
};

// Block devices by device number ("8:17") and by name ("sdb1").
struct DispositiviBlocco {
    QHash<QString, DispositivoBlocco> perNumero;
    QHash<QString, DispositivoBlocco> perNome;
};

// The kind of drive of one mounted file system (one of TipiDrive).
QString TipoDiMontaggio(const Montaggio &montaggio, const DispositiviBlocco &dispositivi);

// True for file systems on another computer.
bool MontaggioDiRete(const Montaggio &montaggio);

// True when the mount of line `indice` cannot be reached: another was made
// over it (on its own point), a mount made later on the same file system
// covers a folder that holds its point (a sibling with a shorter point:
// had it come first, this one would have been made on it), the same point
// comes again later, or the mount it was made on is hidden itself.
bool MontaggioCoperto(const QList<Montaggio> &montaggi, qsizetype indice);

// The mounted file systems that are drives a user can choose: neither the
// kernel's own (proc, sysfs, ...) nor those in the system's folders (/proc,
// /sys, /dev, /run except /run/media, /snap), nor a mount point that is a
// file, nor one that is hidden (MontaggioCoperto). System's order.
QList<Montaggio> MontaggiVisibili(const QList<Montaggio> &montaggi);

// The mount point whose folder holds `percorso` (an absolute path, symbolic
// links of its existing part resolved): the longest matching mount point of
// those that are not hidden (MontaggioCoperto), the later line when two are
// equal. Empty when the path is not absolute or no line matches.
QString PuntoMontaggioDi(const QString &percorso, const QList<Montaggio> &montaggi);
// The same line itself; nullopt when none matches.
std::optional<Montaggio> MontaggioDi(const QString &percorso, const QList<Montaggio> &montaggi);

// True when the record locks that a program takes on a file of this file
// system are seen by every computer that mounts it, so that several
// installations can work on one database file at the same time: the local
// file systems, cifs/smb3 mounted without "nobrl", NFS mounted without
// "nolock" and without a local lock ("local_lock=" other than "none").
// False for everything else: sshfs, the desktop's gvfs mounts, every other
// FUSE file system, and any type this list does not know.
bool BlocchiCondivisi(const Montaggio &montaggio);

// Label and identifier of the file system on a block device.
struct VolumeBlocco {
    QString etichetta;      // empty when it has none
    QString uuid;           // as the system writes it ("3f2a-...", "1A2B-3C4D")
};

// Sizes of a mounted file system, in bytes.
struct SpazioDisco {
    qint64 totali = 0;
    qint64 liberi = 0;       // free on the volume
    qint64 liberiUtente = 0; // free to this user
    qint64 usati = 0;        // totali - liberi
    quint64 idFileSystem = 0; // the system's identifier of the file system
    bool solaLettura = false;
};

// statvfs of the folder: nullopt when it fails or a size does not fit.
// On a share that does not answer this may not return: ask it from a
// thread that can be left behind.
std::optional<SpazioDisco> LeggiSpazioDisco(const QString &cartella);

// Where the system's drive information is read. The defaults are the running
// system's; tests point them at fixture files.
struct FonteUnita {
    QString fileMontaggi = QStringLiteral("/proc/self/mountinfo");
    QString cartellaSys = QStringLiteral("/sys");
    QString cartellaDischi = QStringLiteral("/dev/disk");

    // The mount table; nullopt when it cannot be read.
    std::optional<QList<Montaggio>> montaggi() const;
    // The block devices listed under <cartellaSys>/block.
    DispositiviBlocco dispositivi() const;
    // Labels and identifiers by device number, from the links in
    // <cartellaDischi>/by-label and by-uuid to the devices of `dispositivi`.
    QHash<QString, VolumeBlocco> volumi(const DispositiviBlocco &dispositivi) const;
};

// BlocchiCondivisi for the file system that holds `cartella` (a folder that
// need not exist yet). False when the mount table cannot be read or names
// no file system for it.
bool CartellaConBlocchiCondivisi(const QString &cartella, const FonteUnita &fonte = FonteUnita());
