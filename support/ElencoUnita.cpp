/*
 * Turns the system's table of mounts into two lists for choosing where data goes: the drives, and
 * the network shares, which include those the desktop mounts below its gvfs folder. Both lists
 * collect the mounts first, then ask the sizes of all their folders together with a deadline, and
 * fill their rows last, matching sizes to rows by position. A folder that does not answer keeps
 * its row, with blanks for its sizes. The remaining functions judge one chosen folder: whether it
 * is the root of a fixed disk, whether it can be written, and whether several workstations can use
 * it at once.
 */
#include "support/ElencoUnita.h"
#include "platform/ItalianText.h"
#include "platform/Places.h"
#include "support/AttesaLimitata.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace dicor {

namespace {

const QString kNessunaEtichetta = QStringLiteral("nessuna etichetta");
// Fills a column whose value is not known, as when a drive does not answer.
const QString kSegnaposto = QStringLiteral(" ");
const QString kTipoGvfs = QStringLiteral("fuse.gvfsd-fuse");

// "/mnt/dati//" becomes "/mnt/dati", while "/" stays as it is, so that the result can be compared
// with a mount point.
QString senzaBarraFinale(const QString &cartella)
{
    QString c = cartella;
    while (c.size() > 1 && c.endsWith(u'/'))
        c.chop(1);
    return c;
}

// A root names a place unless it is empty or the lone "/" that stands for
// "no data folder yet".
bool radiceNota(const QString &radice)
{
    return !radice.isEmpty() && radice != u"/";
}

// The sizes of each folder, each asked on a thread of its own; nullopt for a
// folder that failed or did not answer in time.
QList<std::optional<SpazioDisco>> spaziDi(const QStringList &cartelle, const FonteElenchi &fonte)
{
    // Each question holds copies of the reader and of the folder, because its thread may still be
    // running after this function has returned.
    QList<std::function<std::optional<SpazioDisco>()>> domande;
    for (const QString &cartella : cartelle)
        domande.append([lettore = fonte.spazio, cartella] { return lettore(cartella); });
    QList<std::optional<SpazioDisco>> risultato;
    // Two levels become one: the outer value is missing when the deadline passed, the inner one
    // when the reader failed. The answers keep the order of the folders, on which the callers'
    // indexes rely.
    for (const auto &risposta : EseguiConAttesa(domande, fonte.attesaMs))
        risultato.append(risposta ? *risposta : std::nullopt);
    return risultato;
}

// The volume's UUID comes first, then the file system's id in hexadecimal: 48879 reads "BEEF". An
// id of 0 counts as unknown and, without a UUID, gives an empty text.
QString numeroSerie(const VolumeBlocco &volume, const SpazioDisco &spazio)
{
    if (!volume.uuid.isEmpty())
        return volume.uuid.toUpper();
    if (spazio.idFileSystem != 0)
        return QString::number(spazio.idFileSystem, 16).toUpper();
    return QString();
}

// Writes three columns in a row starting at `prima`, which must already exist: the drives' list
// passes 2, the shares' list 3.
void impostaDimensioni(QStringList &colonne, qsizetype prima, const SpazioDisco &s)
{
    colonne[prima] = FormattaDimensione(s.totali);
    colonne[prima + 1] = FormattaDimensione(s.usati);
    colonne[prima + 2] = FormattaDimensione(s.liberi);
}

// The prefix test takes in "nfs4" as well as "nfs". A type not known here is shown under its own
// name.
QString fornitoreDi(const QString &tipo)
{
    if (tipo == u"cifs" || tipo == u"smb3" || tipo == u"smbfs")
        return QStringLiteral("Rete Microsoft Windows");
    if (tipo.startsWith(QLatin1String("nfs")))
        return QStringLiteral("NFS");
    if (tipo == u"fuse.sshfs")
        return QStringLiteral("SSHFS");
    return tipo;
}

} // namespace

// Sizes below 1024 are whole bytes; larger ones have two decimals in units of 1024. So 1536 reads
// "1,50 KB" and 1100 reads "1,07 KB".
QString FormattaDimensione(qint64 byte)
{
    using fv::italiano::formatInteger;
    if (byte < 1024)
        return formatInteger(byte, true) + QStringLiteral(" bytes");
    double divisore = 1073741824.0;
    QString unita = QStringLiteral(" GB");
    if (byte < 1048576) {
        divisore = 1024.0;
        unita = QStringLiteral(" KB");
    } else if (byte < 1073741824) {
        divisore = 1048576.0;
        unita = QStringLiteral(" MB");
    }
    // The value is rounded once, in hundredths, and then split, so that a carry reaches the whole
    // part. 1100 bytes give 107: 1 before the comma, and 7 padded to "07" after it.
    const long long centesimi = std::llround(static_cast<double>(byte) / divisore * 100.0);
    return formatInteger(centesimi / 100, true) + u',' + QStringLiteral("%1").arg(centesimi % 100, 2, 10, QChar(u'0'))
           + unita;
}

// Only the fixed disk changes its wording. IconaDelTipo and the grey flag of a drive compare with
// this wording, not with TipiDrive::Fisso.
QString DescrizioneTipoUnita(const Montaggio &montaggio, const DispositiviBlocco &dispositivi)
{
    const QString tipo = TipoDiMontaggio(montaggio, dispositivi);
    if (tipo == TipiDrive::Fisso)
        return TipoDiscoFisso;
    return tipo; // the other kinds read the same
}

// Expects the text made by DescrizioneTipoUnita; a kind without a picture of its own gets
// IconaNessuna.
int IconaDelTipo(const QString &tipo)
{
    if (tipo == TipiDrive::Floppy)
        return IconaFloppy;
    if (tipo == TipoDiscoFisso)
        return IconaDiscoFisso;
    if (tipo == TipiDrive::CdRom)
        return IconaCdRom;
    if (tipo == TipiDrive::Removibile)
        return IconaRimovibile;
    if (tipo == TipiDrive::Rete)
        return IconaRete;
    return IconaNessuna;
}

// Splits the source of a network mount into computer and share. The result is nullopt for a mount
// that is not on the network and for a source without the expected form or without a computer, and
// ElencaCondivisioni then falls back to the whole source.
std::optional<Condivisione> CondivisioneDi(const Montaggio &m)
{
    if (!MontaggioDiRete(m))
        return std::nullopt;
    Condivisione c;
    c.fornitore = fornitoreDi(m.tipo);
    const QString &sorgente = m.sorgente;
    if (m.tipo == u"cifs" || m.tipo == u"smb3" || m.tipo == u"smbfs") {
        // "//srv/dati", also written with backslashes.
        QString nome = sorgente;
        // With one kind of slash a single parse is enough: "\\srv\dati\" becomes "//srv/dati/",
        // then computer "srv", share "dati" and remote name "//srv/dati".
        nome.replace(u'\\', u'/');
        if (!nome.startsWith(QLatin1String("//")))
            return std::nullopt;
        nome = nome.mid(2);
        const qsizetype barra = nome.indexOf(u'/');
        c.computer = barra < 0 ? nome : nome.left(barra);
        c.condivisione = barra < 0 ? QString() : senzaBarraFinale(nome.mid(barra + 1));
        // senzaBarraFinale never shortens a lone "/", so "//srv//" would otherwise give a share
        // called "/".
        if (c.condivisione == u"/")
            c.condivisione.clear();
        c.nomeRemoto = QStringLiteral("//") + c.computer + u'/' + c.condivisione;
    } else {
        // computer:path, the computer perhaps "[ipv6]" or "user@computer".
        qsizetype duePunti = -1;
        if (sorgente.startsWith(u'[')) {
            const qsizetype chiusa = sorgente.indexOf(u']');
            // An IPv6 address has colons of its own, so the separator is the one right after the
            // bracket: "[fe80::1]:/dati" splits into "[fe80::1]" and "/dati".
            if (chiusa > 0 && sorgente.mid(chiusa + 1, 1) == u":")
                duePunti = chiusa + 1;
        } else {
            duePunti = sorgente.indexOf(u':');
        }
        if (duePunti < 0)
            return std::nullopt;
        c.computer = sorgente.left(duePunti);
        // The user is dropped from the computer's name only: "utente@srv:/dati" shows "srv", while
        // the remote name below keeps the source whole.
        if (const qsizetype chiocciola = c.computer.lastIndexOf(u'@'); chiocciola >= 0)
            c.computer = c.computer.mid(chiocciola + 1);
        c.condivisione = sorgente.mid(duePunti + 1);
        // sshfs "srv:" is the remote user's home folder.
        if (c.condivisione.isEmpty() && m.tipo == u"fuse.sshfs")
            c.condivisione = QStringLiteral("~");
        c.nomeRemoto = sorgente;
    }
    if (c.computer.isEmpty())
        return std::nullopt;
    return c;
}

std::optional<Condivisione> CondivisioneGvfs(const QString &nomeCartella)
{
    const qsizetype duePunti = nomeCartella.indexOf(u':');
    if (duePunti < 0 || nomeCartella.left(duePunti) != u"smb-share")
        return std::nullopt;
    Condivisione c;
    for (const QString &parametro : nomeCartella.mid(duePunti + 1).split(u',')) {
        const QString chiave = parametro.section(u'=', 0, 0);
        // Decoding comes after the split at commas and at the first "=", so an encoded separator
        // stays inside its value: "share=a%2Cb" gives "a,b".
        const QString valore = QUrl::fromPercentEncoding(parametro.section(u'=', 1).toUtf8());
        if (chiave == u"server")
            c.computer = valore;
        else if (chiave == u"share")
            c.condivisione = valore;
    }
    if (c.computer.isEmpty() || c.condivisione.isEmpty())
        return std::nullopt;
    c.fornitore = fornitoreDi(QStringLiteral("cifs"));
    c.nomeRemoto = QStringLiteral("smb://") + c.computer + u'/' + c.condivisione;
    return c;
}

// Without XDG_RUNTIME_DIR the usual folder for the user's number is taken, for example
// "/run/user/1000/gvfs". Whether it exists is not checked here; a folder that is absent simply
// lists no shares.
QString FonteElenchi::CartellaGvfsPredefinita()
{
    QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/") + QString::number(::getuid());
    return runtime + QStringLiteral("/gvfs");
}

QString FonteElenchi::cartellaHome() const
{
    return fv::places::withSlash(home.isEmpty() ? fv::places::homeDir() : home);
}

// Builds one row for each visible mount, sorted by mount point. When the table of mounts cannot be
// read, the list has its column titles and no rows.
ElencoUnita ElencaUnitaLocali(const FonteElenchi &fonte, const QString &percorsoPrecedente)
{
    ElencoUnita elenco;
    elenco.intestazioni = {QStringLiteral("Unità"),       QStringLiteral("Etichetta"),   QStringLiteral("Dimensioni"),
                           QStringLiteral("Utilizzato"),  QStringLiteral("Disponibile"), QStringLiteral("Tipo"),
                           QStringLiteral("File System"), QStringLiteral("Numero di serie")};
    elenco.allineaDestra = {false, false, true, true, true, false, false, false};

    const auto tabella = fonte.unita.montaggi();
    if (!tabella)
        return elenco;
    QList<Montaggio> montaggi = MontaggiVisibili(*tabella);
    // The desktop's folder of shares is listed, share by share, as CLIENT.
    montaggi.removeIf([](const Montaggio &m) { return m.tipo == kTipoGvfs; });
    // The order must be settled before the folders are collected, since the sizes are matched to
    // the mounts by index. Mounts on the same point keep the table's order.
    std::stable_sort(montaggi.begin(), montaggi.end(),
                     [](const Montaggio &a, const Montaggio &b) { return a.puntoMontaggio < b.puntoMontaggio; });
    const DispositiviBlocco dispositivi = fonte.unita.dispositivi();
    const QHash<QString, VolumeBlocco> volumi = fonte.unita.volumi(dispositivi);
    const QString home = fonte.cartellaHome();
    // Looked up in the whole table, not in the filtered list.
    const QString puntoHome = PuntoMontaggioDi(home, *tabella);

    QStringList cartelle;
    for (const Montaggio &m : montaggi)
        cartelle.append(m.puntoMontaggio);
    // All drives are asked at the same time, so several silent ones together cost one wait of
    // `attesaMs`, not one each.
    const QList<std::optional<SpazioDisco>> spazi = spaziDi(cartelle, fonte);

    const QString precedente = radiceNota(percorsoPrecedente) ? senzaBarraFinale(percorsoPrecedente) : QString();
    int diHome = -1;
    int diPrecedente = -1;
    for (qsizetype i = 0; i < montaggi.size(); ++i) {
        const Montaggio &m = montaggi.at(i);
        VoceUnita v;
        v.cartella = m.puntoMontaggio;
        // On the drive that holds the home folder the base is that folder, not the drive's root:
        // with home on "/", the base is the home folder itself.
        v.base = m.puntoMontaggio == puntoHome ? home : fv::places::withSlash(m.puntoMontaggio);
        v.tipo = DescrizioneTipoUnita(m, dispositivi);
        // The row starts with blanks and is completed below only if the sizes arrived, so a drive
        // that does not answer is still listed with its mount point and kind.
        v.colonne = {m.puntoMontaggio, kSegnaposto, kSegnaposto, kSegnaposto, kSegnaposto,
                     v.tipo,           kSegnaposto, QString()};
        if (const auto &spazio = spazi.at(i)) {
            const VolumeBlocco volume = volumi.value(m.numero);
            // A label made only of blanks counts as none; any other is shown exactly as it is.
            v.colonne[1] = volume.etichetta.trimmed().isEmpty() ? kNessunaEtichetta : volume.etichetta;
            impostaDimensioni(v.colonne, 2, *spazio);
            v.colonne[6] = m.tipo;
            v.colonne[7] = numeroSerie(volume, *spazio);
        }
        v.etichetta = v.colonne.at(1);
        v.grigia = v.tipo != TipoDiscoFisso;
        v.icona = IconaDelTipo(v.tipo);
        if (m.puntoMontaggio == puntoHome)
            diHome = static_cast<int>(i);
        if (!precedente.isEmpty() && m.puntoMontaggio == precedente)
            diPrecedente = static_cast<int>(i);
        elenco.voci.append(v);
    }
    // The previous choice wins over the home folder's drive. It must be a mount point itself:
    // "/mnt/dati/" finds "/mnt/dati", a folder below it finds nothing. With neither found the
    // value is -1.
    elenco.preselezionata = diPrecedente >= 0 ? diPrecedente : diHome;
    return elenco;
}

// Lists the network mounts in the table's order, then the desktop's shares by name. An unreadable
// table of mounts does not stop the second group. Unlike the drives' list, this one never falls
// back to the home folder for its preselected row.
ElencoUnita ElencaCondivisioni(const FonteElenchi &fonte, const QString &percorsoPrecedente)
{
    ElencoUnita elenco;
    elenco.intestazioni = {QStringLiteral("Computer"), QStringLiteral("Condivisione"), QStringLiteral("Tipo"),
                           QStringLiteral("Dimensioni"), QStringLiteral("Utilizzato"), QStringLiteral("Disponibile")};
    elenco.allineaDestra = {false, false, false, true, true, true};

    struct Trovata {
        Condivisione condivisione;
        QString cartella;
        QString base;
    };
    QList<Trovata> trovate;
    const QString home = fonte.cartellaHome();
    if (const auto tabella = fonte.unita.montaggi()) {
        const QString puntoHome = PuntoMontaggioDi(home, *tabella);
        for (const Montaggio &m : MontaggiVisibili(*tabella)) {
            if (!MontaggioDiRete(m))
                continue;
            // A share whose source cannot be split keeps its row, filled in from the whole source.
            Condivisione c = CondivisioneDi(m).value_or(
                Condivisione{m.sorgente, QString(), fornitoreDi(m.tipo), m.sorgente});
            trovate.append({c, m.puntoMontaggio,
                            m.puntoMontaggio == puntoHome ? home : fv::places::withSlash(m.puntoMontaggio)});
        }
    }
    // The desktop's own mounts: one folder each below gvfs. Its folder is
    // read on a thread too, in case the desktop's service hangs.
    if (!fonte.cartellaGvfs.isEmpty()) {
        const QString gvfs = fonte.cartellaGvfs;
        // This wait ends before the one for the sizes begins, so a call can last about twice
        // `attesaMs`. With no answer in time, the desktop's shares are left out.
        const auto nomi = EseguiConAttesa<QStringList>(
            [gvfs] { return QDir(gvfs).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); },
            fonte.attesaMs);
        for (const QString &nome : nomi.value_or(QStringList())) {
            if (const auto c = CondivisioneGvfs(nome)) {
                const QString cartella = gvfs + u'/' + nome;
                trovate.append({*c, cartella, cartella + u'/'});
            }
        }
    }

    QStringList cartelle;
    for (const Trovata &t : trovate)
        cartelle.append(t.cartella);
    const QList<std::optional<SpazioDisco>> spazi = spaziDi(cartelle, fonte);

    const QString precedente = radiceNota(percorsoPrecedente) ? senzaBarraFinale(percorsoPrecedente) : QString();
    for (qsizetype i = 0; i < trovate.size(); ++i) {
        const Trovata &t = trovate.at(i);
        VoceUnita v;
        v.cartella = t.cartella;
        v.base = t.base;
        v.nomeRemoto = t.condivisione.nomeRemoto;
        v.icona = IconaRete;
        v.colonne = {t.condivisione.computer, t.condivisione.condivisione, t.condivisione.fornitore,
                     kSegnaposto, kSegnaposto, kSegnaposto};
        if (const auto &spazio = spazi.at(i))
            impostaDimensioni(v.colonne, 3, *spazio);
        if (!precedente.isEmpty() && t.cartella == precedente)
            elenco.preselezionata = static_cast<int>(i);
        elenco.voci.append(v);
    }
    return elenco;
}

// True only when `radice`, apart from trailing slashes, is itself the mount point of a fixed disk.
// A folder below one, an empty path or an unreadable table gives false.
bool RadiceDiscoFisso(const QString &radice, const FonteUnita &fonte)
{
    if (radice.isEmpty())
        return false;
    const auto tabella = fonte.montaggi();
    if (!tabella)
        return false;
    const QString punto = senzaBarraFinale(radice);
    // Searched from the end because a later mount on the same point covers the earlier ones; the
    // first match decides.
    for (qsizetype i = tabella->size() - 1; i >= 0; --i) {
        const Montaggio &m = tabella->at(i);
        if (m.puntoMontaggio != punto)
            continue;
        // The desktop's folder of network shares has no disk of its own,
        // yet it is no fixed disk.
        if (m.tipo == kTipoGvfs)
            return false;
        return TipoDiMontaggio(m, fonte.dispositivi()) == TipiDrive::Fisso;
    }
    return false;
}

// An empty text means that the folder can be used; otherwise the result is the reason, worded to
// be shown to the user. The check runs on a thread with its own copy of the path, since a dead
// share could block it beyond the deadline.
QString MotivoCartellaNonUtilizzabile(const QString &cartella, int attesaMs)
{
    const auto motivo = EseguiConAttesa<QString>(
        [cartella]() -> QString {
            // The deepest level that exists must be a folder this user can
            // write into; the levels below it are made by the program.
            QString livello = QDir::cleanPath(cartella);
            struct stat st {};
            while (::stat(QFile::encodeName(livello).constData(), &st) != 0) {
                // Only a missing level lets the search climb: for "/mnt/dati/nuovo/arch" with just
                // "/mnt/dati" present, that folder is the one judged. ENOTDIR means that a file
                // stands in the path, so climbing reaches it and the folder test refuses it. Other
                // errors, such as a denied access, end the search here.
                if (errno != ENOENT && errno != ENOTDIR)
                    return QStringLiteral("non è possibile leggere '%1'").arg(livello);
                // The parent of "/" is "/" again, so without this stop the loop would not end.
                if (livello == u"/")
                    break;
                livello = QDir::cleanPath(livello + QStringLiteral("/.."));
            }
            if (!S_ISDIR(st.st_mode))
                return QStringLiteral("'%1' non è una cartella").arg(livello);
            // Making an entry in a folder needs both permissions: to write into it and to pass
            // through it.
            if (::access(QFile::encodeName(livello).constData(), W_OK | X_OK) != 0) {
                if (errno == EROFS)
                    return QStringLiteral("l'unità è di sola lettura");
                return QStringLiteral("non si hanno i permessi per scrivere nella cartella '%1'").arg(livello);
            }
            return QString();
        },
        attesaMs);
    // No value means that the deadline passed, which differs from the empty text of a usable
    // folder.
    if (!motivo)
        return QStringLiteral("l'unità non risponde");
    return *motivo;
}

// The warning is returned only for a folder whose file locks are not shared between workstations,
// as CartellaConBlocchiCondivisi judges it; otherwise, or with no folder to ask about, the text is
// empty.
QString AvvisoUnaPostazioneAllaVolta(const VoceUnita &voce, const FonteElenchi &fonte)
{
    // The base is preferred because it can lie deeper than the mount point, as for the home
    // folder.
    const QString cartella = voce.base.isEmpty() ? voce.cartella : voce.base;
    if (cartella.isEmpty() || CartellaConBlocchiCondivisi(cartella, fonte.unita))
        return QString();
    return QStringLiteral("Su questa unità l'archivio potrà essere usato da una sola postazione alla volta: mentre "
                          "il programma lo usa su una postazione, le altre dovranno attendere.\r\n"
                          "Per l'uso contemporaneo da più postazioni montare la condivisione come cifs (SMB) senza "
                          "l'opzione 'nobrl', oppure come NFS senza le opzioni 'nolock' e 'local_lock'.");
}

} // namespace dicor
