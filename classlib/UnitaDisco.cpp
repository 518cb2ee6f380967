#include "classlib/UnitaDisco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <limits>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Mount tables escape blanks, tabs, new lines and backslashes as \ooo.
QString decodificaCampo(const QString &campo)
{
    const QByteArray in = campo.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '\\' && i + 3 < in.size()) {
            const QByteArray ottale = in.mid(i + 1, 3);
            bool ok = ottale.size() == 3;
            for (char o : ottale)
                ok = ok && o >= '0' && o <= '7';
            if (ok) {
                out.append(char(ottale.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QFile::decodeName(out);
}

const QSet<QString> &tipiDiRete()
{
    static const QSet<QString> tipi = {
        "cifs", "smb3", "smbfs", "nfs", "nfs4", "ncpfs", "afs", "ceph", "9p", "coda",
        "glusterfs", "lustre", "davfs", "orangefs", "fuse.sshfs", "fuse.glusterfs",
        "fuse.s3fs", "fuse.rclone", "fuse.davfs2", "fuse.curlftpfs", "fuse.cephfs",
    };
    return tipi;
}

// File systems of the kernel itself, which hold no user's files.
const QSet<QString> &tipiDiSistema()
{
    static const QSet<QString> tipi = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
        "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs",
        "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "nfsd",
    };
    return tipi;
}

bool dentroCartella(const QString &percorso, const QString &cartella)
{
    return percorso == cartella || percorso.startsWith(cartella + u'/');
}

bool cartellaDiSistema(const QString &puntoMontaggio)
{
    if (dentroCartella(puntoMontaggio, QStringLiteral("/run/media")))
        return false;
    for (const char *cartella : {"/proc", "/sys", "/dev", "/run", "/snap"})
        if (dentroCartella(puntoMontaggio, QLatin1String(cartella)))
            return true;
    return false;
}

QString leggiRiga(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readLine(256)).trimmed();
}

bool iniziaCon(const QString &nome, std::initializer_list<const char *> prefissi)
{
    for (const char *p : prefissi)
        if (nome.startsWith(QLatin1String(p)))
            return true;
    return false;
}

} // namespace

QList<Montaggio> LeggiTabellaMontaggi(const QString &testo)
{
    QList<Montaggio> montaggi;
    const QStringList righe = testo.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &riga : righe) {
        const QStringList campi = riga.split(u' ', Qt::SkipEmptyParts);
        // id, parent, major:minor, root, mount point, options, [optional...], "-", type, source, ...
        const qsizetype trattino = campi.indexOf(QStringLiteral("-"), 6);
        if (trattino < 0 || trattino + 2 >= campi.size())
            continue;
        Montaggio m;
        m.id = campi.at(0);
        m.genitore = campi.at(1);
        m.numero = campi.at(2);
        m.radice = decodificaCampo(campi.at(3));
        m.puntoMontaggio = decodificaCampo(campi.at(4));
        m.tipo = decodificaCampo(campi.at(trattino + 1));
        m.sorgente = decodificaCampo(campi.at(trattino + 2));
        for (const QString &o : campi.at(5).split(u',', Qt::SkipEmptyParts))
            m.opzioni << decodificaCampo(o);
        if (trattino + 3 < campi.size())
            for (const QString &o : campi.at(trattino + 3).split(u',', Qt::SkipEmptyParts))
                m.opzioni << decodificaCampo(o);
        if (!m.puntoMontaggio.startsWith(u'/') || !m.numero.contains(u':'))
            continue;
        montaggi.append(m);
    }
    return montaggi;
}

bool MontaggioDiRete(const Montaggio &montaggio)
{
    return tipiDiRete().contains(montaggio.tipo);
}

QString TipoDiMontaggio(const Montaggio &m, const DispositiviBlocco &dispositivi)
{
    if (MontaggioDiRete(m))
        return TipiDrive::Rete;
    if (tipiDiSistema().contains(m.tipo))
        return TipiDrive::NonDeterminabile;
    if (m.tipo == u"tmpfs" || m.tipo == u"ramfs")
        return TipiDrive::RamDisk;
    if (m.tipo == u"iso9660" || m.tipo == u"udf")
        return TipiDrive::CdRom;

    std::optional<DispositivoBlocco> dispositivo;
    if (auto it = dispositivi.perNumero.constFind(m.numero); it != dispositivi.perNumero.constEnd())
        dispositivo = *it;
    else if (m.sorgente.startsWith(QLatin1String("/dev/"))) {
        const QString nome = m.sorgente.section(u'/', -1);
        if (auto n = dispositivi.perNome.constFind(nome); n != dispositivi.perNome.constEnd())
            dispositivo = *n;
    }
    if (!dispositivo) // a file system without a disk of its own (overlay, zfs, ...)
        return TipiDrive::Fisso;

    const QString &disco = dispositivo->disco;
    if (iniziaCon(disco, {"ram", "zram", "brd"}))
        return TipiDrive::RamDisk;
    if (iniziaCon(disco, {"sr", "scd"}))
        return TipiDrive::CdRom;
    if (disco.startsWith(QLatin1String("fd")))
        return TipiDrive::Floppy;
    return dispositivo->rimovibile ? TipiDrive::Removibile : TipiDrive::Fisso;
}

namespace {

// `escluso`: the mount made on this one whose own reach is in question
// (it is not hidden by being on top of it).
bool coperto(const QList<Montaggio> &montaggi, qsizetype indice, qsizetype escluso, int profondita)
{
    const Montaggio &m = montaggi.at(indice);
    for (qsizetype j = 0; j < montaggi.size(); ++j) {
        if (j == indice || j == escluso)
            continue;
        const Montaggio &c = montaggi.at(j);
        const bool sopra = !m.id.isEmpty() && c.genitore == m.id;
        const bool sotto = !c.id.isEmpty() && m.genitore == c.id;
        if (c.puntoMontaggio == m.puntoMontaggio && (sopra || (j > indice && !sotto)))
            return true;
        if (!m.genitore.isEmpty() && c.genitore == m.genitore && c.puntoMontaggio != m.puntoMontaggio
            && dentroCartella(m.puntoMontaggio, c.puntoMontaggio))
            return true;
    }
    if (profondita > 64 || m.genitore.isEmpty() || m.genitore == m.id)
        return false;
    for (qsizetype j = 0; j < montaggi.size(); ++j)
        if (j != indice && montaggi.at(j).id == m.genitore)
            return coperto(montaggi, j, indice, profondita + 1);
    return false;
}

} // namespace

bool MontaggioCoperto(const QList<Montaggio> &montaggi, qsizetype indice)
{
    return indice >= 0 && indice < montaggi.size() && coperto(montaggi, indice, -1, 0);
}

QList<Montaggio> MontaggiVisibili(const QList<Montaggio> &montaggi)
{
    QList<Montaggio> visibili;
    for (qsizetype i = 0; i < montaggi.size(); ++i) {
        const Montaggio &m = montaggi.at(i);
        if (tipiDiSistema().contains(m.tipo) || cartellaDiSistema(m.puntoMontaggio))
            continue;
        if (MontaggioCoperto(montaggi, i))
            continue;
        // A share is a folder by nature; asking a share that does not answer
        // would hang, so only local mount points are looked at.
        if (!MontaggioDiRete(m)) {
            struct stat st {};
            if (::stat(QFile::encodeName(m.puntoMontaggio).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        visibili.append(m);
    }
    return visibili;
}

std::optional<Montaggio> MontaggioDi(const QString &percorso, const QList<Montaggio> &montaggi)
{
    if (!percorso.startsWith(u'/'))
        return std::nullopt;
    // The existing part of the path as the system names it, then the rest.
    QString esistente = QDir::cleanPath(percorso);
    QString resto;
    while (!QFileInfo::exists(esistente) && esistente != u"/") {
        const qsizetype barra = esistente.lastIndexOf(u'/');
        resto.prepend(esistente.mid(barra));
        esistente = barra == 0 ? QStringLiteral("/") : esistente.left(barra);
    }
    QString reale = QFileInfo(esistente).canonicalFilePath();
    if (reale.isEmpty())
        reale = esistente;
    const QString completo = QDir::cleanPath(reale + resto);

    // Of the mounts that hold the path and can be reached, the deepest.
    const Montaggio *migliore = nullptr;
    for (qsizetype i = 0; i < montaggi.size(); ++i) {
        const Montaggio &m = montaggi.at(i);
        const QString &punto = m.puntoMontaggio;
        const bool contiene = punto == u"/" || dentroCartella(completo, punto);
        if (contiene && (!migliore || punto.size() >= migliore->puntoMontaggio.size())
            && !MontaggioCoperto(montaggi, i))
            migliore = &m;
    }
    if (!migliore)
        return std::nullopt;
    return *migliore;
}

QString PuntoMontaggioDi(const QString &percorso, const QList<Montaggio> &montaggi)
{
    const std::optional<Montaggio> m = MontaggioDi(percorso, montaggi);
    return m ? m->puntoMontaggio : QString();
}

bool BlocchiCondivisi(const Montaggio &m)
{
    // File systems of this computer's own disks and memory: every program
    // that uses them runs here, under the one kernel that keeps the locks.
    static const QSet<QString> locali = {
        "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs", "zfs", "bcachefs", "nilfs2",
        "vfat", "msdos", "exfat", "ntfs", "ntfs3", "hfs", "hfsplus", "udf", "iso9660", "squashfs",
        "tmpfs", "ramfs", "overlay", "ecryptfs", "fuseblk",
    };
    if (locali.contains(m.tipo))
        return true;
    if (m.tipo == u"cifs" || m.tipo == u"smb3")
        return !m.opzioni.contains(QStringLiteral("nobrl"));
    if (m.tipo == u"nfs" || m.tipo == u"nfs4") {
        for (const QString &o : m.opzioni) {
            if (o == u"nolock")
                return false;
            if (o.startsWith(QLatin1String("local_lock=")) && o != u"local_lock=none")
                return false;
        }
        return true;
    }
    return false;
}

std::optional<QList<Montaggio>> FonteUnita::montaggi() const
{
    QFile f(fileMontaggi);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file of the proc file system reports no size: read to its end.
    return LeggiTabellaMontaggi(QString::fromUtf8(f.readAll()));
}

DispositiviBlocco FonteUnita::dispositivi() const
{
    DispositiviBlocco risultato;
    const QDir blocchi(cartellaSys + QStringLiteral("/block"));
    const QStringList dischi = blocchi.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &disco : dischi) {
        const QDir cartella(blocchi.filePath(disco));
        const bool rimovibile = leggiRiga(cartella.filePath("removable")) == u"1";
        const auto registra = [&](const QString &nome, const QString &numero) {
            const DispositivoBlocco d{disco, rimovibile, numero};
            risultato.perNome.insert(nome, d);
            if (!numero.isEmpty())
                risultato.perNumero.insert(numero, d);
        };
        registra(disco, leggiRiga(cartella.filePath("dev")));
        // Partitions are sub-folders with a "partition" file.
        for (const QString &parte : cartella.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir p(cartella.filePath(parte));
            if (QFileInfo::exists(p.filePath("partition")))
                registra(parte, leggiRiga(p.filePath("dev")));
        }
    }
    return risultato;
}

namespace {

// udev writes the characters of a link name that are not plain as \xHH.
QString decodificaNomeUdev(const QString &nome)
{
    const QByteArray in = QFile::encodeName(nome);
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            bool ok = false;
            const int c = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(c));
                i += 3;
                continue;
            }
        }
        out.append(in.at(i));
    }
    return QString::fromUtf8(out);
}

} // namespace

QHash<QString, VolumeBlocco> FonteUnita::volumi(const DispositiviBlocco &dispositivi) const
{
    QHash<QString, VolumeBlocco> risultato;
    const auto leggi = [&](const char *sottocartella, QString VolumeBlocco::*campo) {
        const QDir cartella(cartellaDischi + u'/' + QLatin1String(sottocartella));
        for (const QFileInfo &link : cartella.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            if (!link.isSymLink())
                continue;
            // The link leads to the device: "../../sdb1".
            const QString dispositivo = link.symLinkTarget().section(u'/', -1);
            const auto d = dispositivi.perNome.constFind(dispositivo);
            if (d == dispositivi.perNome.constEnd() || d->numero.isEmpty())
                continue;
            risultato[d->numero].*campo = decodificaNomeUdev(link.fileName());
        }
    };
    leggi("by-label", &VolumeBlocco::etichetta);
    leggi("by-uuid", &VolumeBlocco::uuid);
    return risultato;
}

std::optional<SpazioDisco> LeggiSpazioDisco(const QString &cartella)
{
    struct statvfs vfs {};
    if (cartella.isEmpty() || ::statvfs(QFile::encodeName(cartella).constData(), &vfs) != 0)
        return std::nullopt;
    const auto byte = [&](unsigned long long blocchi, qint64 &valore) {
        unsigned long long prodotto = 0;
        if (__builtin_mul_overflow(blocchi, static_cast<unsigned long long>(vfs.f_frsize), &prodotto)
            || prodotto > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
            return false;
        valore = static_cast<qint64>(prodotto);
        return true;
    };
    SpazioDisco s;
    if (!byte(vfs.f_blocks, s.totali) || !byte(vfs.f_bfree, s.liberi) || !byte(vfs.f_bavail, s.liberiUtente))
        return std::nullopt;
    s.usati = s.totali >= s.liberi ? s.totali - s.liberi : 0;
    s.idFileSystem = vfs.f_fsid;
    s.solaLettura = (vfs.f_flag & ST_RDONLY) != 0;
    return s;
}

bool CartellaConBlocchiCondivisi(const QString &cartella, const FonteUnita &fonte)
{
    const std::optional<QList<Montaggio>> montaggi = fonte.montaggi();
    if (!montaggi)
        return false;
    const std::optional<Montaggio> m = MontaggioDi(QDir::cleanPath(QDir(cartella).absolutePath()), *montaggi);
    return m && BlocchiCondivisi(*m);
}
