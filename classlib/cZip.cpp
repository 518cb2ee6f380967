/*
 * Creates, updates or trims a zip archive through libzip, working from a list of file
 * specifications. Zip() and Delete() both go through esegui(), which resets the per-run flags and
 * starts a new Esecuzione; avvia() then resolves the base folder and the archive path and branches
 * to scrivi() or elimina(). Writing first collects elements from the disk and checks their names,
 * then asks for the password, opens the archive, queues the entries and closes it. libzip applies
 * queued changes only in zip_close, called from chiudi(). The flag stop_ is shared by the event
 * methods: after a refusal or a cancel, later requests of that run return empty text.
 */
#include "classlib/cZip.h"
#include "classlib/fvModelliNome.h"
#include "classlib/fvZipComune.h"
#include "platform/Cp1252.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVector>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include "classlib/LibreriaZip.h"

namespace {

// Result codes of a run, as zip writers report them (0 = success).
enum Esito : int32_t {
    EsitoOk = 0,
    EsitoArchivioNonValido = 3,
    EsitoAnnullato = 9,
    // Given when no element was collected or no entry matched a deletion, so Success() is false
    // then. A run whose files are all skipped as up to date does not end with this code.
    EsitoNienteDaFare = 12,
    EsitoScrittura = 14,
    EsitoCreazione = 15,
    EsitoParametri = 16,
    EsitoApertura = 18,
};

// Decides whether raccogli() looks up one exact path or matches a pattern. It is applied to the
// last path component only, so these characters in a folder part are taken literally.
bool haJolly(const QString &s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')) || s.contains(QLatin1Char('['));
}

} // namespace

// One run of the archive. It reads options and specifications from the cZip it refers to and holds
// the collected elements and the open archive, so each run starts with empty tables.
class cZip::Esecuzione {
public:
    explicit Esecuzione(cZip &z) : z_(z) {}
    int32_t avvia();

private:
    // One entry to write. For a folder, scrivi() uses only the name; disco is empty when the
    // folder was derived from the path of a stored file.
    struct Elemento {
        QString disco; // absolute path on disk
        QString nome;  // name in the archive ("/" at the end for a folder)
        bool cartella = false;
    };

    const Opzioni &o() const { return z_.opz_; }
    // Ordinary progress lines, dropped when the silenzioso switch is set. Warnings, errors and
    // cancellations go through avvisa(), which ignores that switch.
    void informa(const QString &testo)
    {
        if (!o().silenzioso)
            z_.ReportProgress(testo);
    }
    void avvisa(const QString &testo) { z_.ReportProgress(testo); }
    QString nomeInArchivio(const QString &assoluto) const;
    bool aggiungi(const QString &assoluto, bool cartella);
    void aggiungiCartelleSuperiori(const QString &nome);
    bool raccogli();
    int32_t scrivi();
    int32_t elimina();
    int32_t chiudi();

    cZip &z_;
    QDir base_;
    QString archivio_;
    fvzip::Archivio a_;
    // Kept in the order of collection, which is also the order in which entries are added to the
    // archive.
    QVector<Elemento> elementi_;
    // Detects repeated names. Folder keys end in "/", so a folder "x/" and a file "x" do not
    // clash; folders derived from a file's path are stored with an empty disk path.
    QHash<QString, QString> nomi_; // name in the archive -> path on disk
    // Remembers errors that do not stop the run. The remaining files are still processed, and the
    // last code set here is returned at the end unless closing fails.
    int32_t esito_ = EsitoOk;
};

// Turns a disk path into an entry name relative to the base folder. Leading "../" steps are cut
// off: with base /a/b, the file /a/c/x.txt gives "../c/x.txt" and is stored as "c/x.txt". An empty
// result means that there is nothing to name, and aggiungi() skips the item.
QString cZip::Esecuzione::nomeInArchivio(const QString &assoluto) const
{
    if (o().senzaPercorsi) // folder names are not kept
        return QFileInfo(assoluto).fileName();
    QString rel = QDir::cleanPath(base_.relativeFilePath(assoluto));
    while (rel.startsWith(QLatin1String("../")))
        rel.remove(0, 3);
    // The base folder itself, or one above it, has no name of its own inside the archive.
    if (rel == QLatin1String("..") || rel == QLatin1String("."))
        rel.clear();
    // Entry names must stay relative, so no leading slash may remain.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return rel;
}

// With folder entries kept, every folder above a stored name gets its entry.
void cZip::Esecuzione::aggiungiCartelleSuperiori(const QString &nome)
{
    if (o().senzaCartelle || o().senzaPercorsi)
        return;
    const QStringList passi = nome.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cartella;
    // Stops before the last step, which is the item itself: "a/b/c.txt" yields "a/" and "a/b/",
    // and the folder "a/b/" yields only "a/", because aggiungi() adds its own entry.
    for (qsizetype i = 0; i + 1 < passi.size(); ++i) {
        cartella += passi[i] + QLatin1Char('/');
        if (!nomi_.contains(cartella)) {
            // Registering the name at once keeps the next file in the same folder from adding the
            // entry again.
            nomi_.insert(cartella, QString());
            elementi_.append({QString(), cartella, true});
        }
    }
}

// Adds one file or folder; false on a name already used by another file.
bool cZip::Esecuzione::aggiungi(const QString &assoluto, bool cartella)
{
    // Folder entries are pointless without paths, so either switch drops them. True means that
    // collection goes on, not that something was added.
    if (cartella && (o().senzaCartelle || o().senzaPercorsi))
        return true;
    if (!cartella && QFileInfo(assoluto).absoluteFilePath() == QFileInfo(archivio_).absoluteFilePath())
        return true; // never the archive into itself
    QString nome = nomeInArchivio(assoluto);
    if (nome.isEmpty())
        return true;
    if (cartella)
        nome += QLatin1Char('/');
    const auto esistente = nomi_.constFind(nome);
    if (esistente != nomi_.constEnd()) {
        // The same file reached through two specifications is accepted once, and a folder may
        // already be there as the parent of a file. Only two different files with one name are an
        // error, for example d1/x.txt and d2/x.txt when folder names are not kept.
        if (esistente.value() == assoluto || cartella)
            return true;
        avvisa(QStringLiteral("Errore: nome ripetuto nell'archivio: %1 (%2 e %3)").arg(nome, esistente.value(), assoluto));
        // scrivi() returns this code directly when collection fails, before the archive is opened.
        esito_ = EsitoParametri;
        return false;
    }
    // Parents go first, so that folder entries precede the item in elementi_.
    aggiungiCartelleSuperiori(nome);
    nomi_.insert(nome, assoluto);
    elementi_.append({assoluto, nome, cartella});
    return true;
}

// Expands the specifications into elementi_, resolving relative ones against the base folder.
// False means a name clash, with the code in esito_; a specification that matches nothing only
// causes a warning.
bool cZip::Esecuzione::raccogli()
{
    QDir::Filters filtri = QDir::NoDotAndDotDot;
    if (o().nascosti)
        filtri |= QDir::Hidden;
    for (const QString &spec : std::as_const(z_.specifiche_)) {
        if (spec.isEmpty())
            continue;
        const QString assoluto = QDir::cleanPath(base_.absoluteFilePath(spec));
        const QFileInfo fi(assoluto);
        bool trovato = false;
        if (!haJolly(fi.fileName())) {
            if (fi.isDir()) {
                trovato = true;
                // The folder itself is offered even without recursion; its contents are collected
                // only when recursion is on.
                if (!aggiungi(assoluto, true))
                    return false;
                if (o().ricorsione) {
                    QDirIterator it(assoluto, filtri | QDir::Files | QDir::Dirs, QDirIterator::Subdirectories);
                    while (it.hasNext()) {
                        it.next();
                        const QFileInfo voce = it.fileInfo();
                        if (!aggiungi(voce.absoluteFilePath(), voce.isDir()))
                            return false;
                    }
                }
            } else if (fi.exists()) {
                trovato = true;
                if (!aggiungi(assoluto, false))
                    return false;
            }
        } else {
            const QString cartella = fi.absolutePath();
            const QStringList modello{fi.fileName()};
            if (o().ricorsione) {
                // The recursive search matches files only. Their folders still get entries,
                // through aggiungiCartelleSuperiori(), when folder entries are kept.
                QDirIterator it(cartella, modello, filtri | QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    it.next();
                    trovato = true;
                    if (!aggiungi(it.fileInfo().absoluteFilePath(), false))
                        return false;
                }
            } else {
                // Without recursion the pattern can match folders too, which may get an entry of
                // their own, but their contents are not collected. The matches come sorted by
                // name.
                const QFileInfoList voci =
                    QDir(cartella).entryInfoList(modello, filtri | QDir::Files | QDir::Dirs, QDir::Name);
                for (const QFileInfo &voce : voci) {
                    trovato = true;
                    if (!aggiungi(voce.absoluteFilePath(), voce.isDir()))
                        return false;
                }
            }
        }
        if (!trovato)
            avvisa(QStringLiteral("Attenzione: nessun file corrisponde a %1").arg(spec));
    }
    return true;
}

// Commits the queued changes and turns a libzip failure into a result code. A failure to open the
// temporary file or to rename it counts as a creation error, any other as a write error.
int32_t cZip::Esecuzione::chiudi()
{
    if (fvzip::libzip().zip_close(a_.z) != 0) {
        const int e = fvzip::libzip().zip_error_code_zip(fvzip::libzip().zip_get_error(a_.z));
        avvisa(QStringLiteral("Errore: impossibile scrivere l'archivio %1: %2")
                   .arg(archivio_, fvzip::motivoErrore(*fvzip::libzip().zip_get_error(a_.z))));
        return e == ZIP_ER_TMPOPEN || e == ZIP_ER_RENAME ? EsitoCreazione : EsitoScrittura;
    }
    // A successful zip_close has already freed the handle, so it must not be used again. After a
    // failure libzip keeps it allocated, which is why the error can still be read above and the
    // handle stays in a_.
    a_.z = nullptr;
    return EsitoOk;
}

// Runs the whole writing sequence. Collection and password checks come before zip_open, so a name
// clash, an empty selection or a refused password ends the run with the archive untouched.
int32_t cZip::Esecuzione::scrivi()
{
    if (!raccogli())
        return esito_;
    if (elementi_.isEmpty()) {
        avvisa(QStringLiteral("Nessun file da aggiungere a %1").arg(archivio_));
        return EsitoNienteDaFare;
    }

    QByteArray password;
    if (o().cifra) {
        const QString prima = z_.RequestPassword(256);
        // The second request serves as confirmation; RequestPassword() passes the handler
        // passwordChiesta_, by then true, so that it can tell the two apart. It is skipped when
        // the first was refused.
        const QString seconda = prima.isEmpty() ? QString() : z_.RequestPassword(256);
        if (prima.isEmpty() || seconda.isEmpty()) {
            avvisa(QStringLiteral("Operazione annullata: password non fornita"));
            return EsitoAnnullato;
        }
        if (prima != seconda) {
            avvisa(QStringLiteral("Errore: le due password non coincidono"));
            return EsitoParametri;
        }
        // The two answers are compared as full texts; only then is the password encoded and cut to
        // 255 bytes, so the part beyond that does not count for encryption.
        password = fv::cp1252::encode(prima).left(255);
    }

    if (!fvzip::LibreriaZip()) {
        avvisa(fvzip::ErroreLibreriaZip());
        return EsitoApertura;
    }
    int err = 0;
    // ZIP_CREATE starts a new archive when none exists. An existing one is opened with its
    // entries, and those not named in elementi_ stay as they are.
    a_.z = fvzip::libzip().zip_open(QFile::encodeName(archivio_).constData(), ZIP_CREATE, &err);
    if (!a_.z) {
        avvisa(QStringLiteral("Errore: impossibile aprire l'archivio %1").arg(archivio_));
        return err == ZIP_ER_NOZIP || err == ZIP_ER_INCONS ? EsitoArchivioNonValido : EsitoApertura;
    }

    int scritti = 0;
    for (const Elemento &el : std::as_const(elementi_)) {
        // Cancelling returns before chiudi(), so the changes queued so far are not committed by
        // this run.
        if (z_.ServiceCancel(el.nome)) {
            avvisa(QStringLiteral("Operazione annullata"));
            return EsitoAnnullato;
        }
        const QByteArray nome = el.nome.toUtf8();
        // The index of an entry already in the archive, or a negative value. It decides below
        // between adding, replacing and skipping.
        const zip_int64_t presente = fvzip::libzip().zip_name_locate(a_.z, nome.constData(), ZIP_FL_ENC_GUESS);
        if (el.cartella) {
            // An existing folder entry is left alone, and a freshen run adds none, since it only
            // touches what the archive already holds.
            if (presente < 0 && !o().rinfresca) {
                QByteArray senzaBarra = nome;
                // The name is passed without its final "/", because zip_dir_add appends one
                // itself.
                senzaBarra.chop(1);
                if (fvzip::libzip().zip_dir_add(a_.z, senzaBarra.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                    avvisa(QStringLiteral("Errore: impossibile aggiungere %1").arg(el.nome));
                    esito_ = EsitoScrittura;
                } else {
                    informa(QStringLiteral("  aggiunta: %1").arg(el.nome));
                }
            }
            continue;
        }
        const QFileInfo fi(el.disco);
        // Zip's DOS timestamps have two-second steps. The same adjusted value is compared with the
        // stored entry and later written as the entry's time, so an unchanged file is not taken
        // for a newer one.
        const time_t data = fvzip::risoluzioneDos(static_cast<time_t>(fi.lastModified().toSecsSinceEpoch()));
        if (o().rinfresca && presente < 0)
            continue;
        // Freshen and update both replace an entry only when the disk file is strictly newer;
        // equal times skip it. They differ for files not yet in the archive: update adds them,
        // freshen has skipped them above. With neither option an existing entry is always
        // replaced.
        if ((o().rinfresca || o().aggiorna) && presente >= 0) {
            zip_stat_t st;
            fvzip::libzip().zip_stat_init(&st);
            if (fvzip::libzip().zip_stat_index(a_.z, static_cast<zip_uint64_t>(presente), 0, &st) == 0 && data <= st.mtime)
                continue;
        }

        QFile file(el.disco);
        if (!file.open(QIODevice::ReadOnly)) {
            avvisa(QStringLiteral("Attenzione: impossibile leggere %1").arg(el.disco));
            // An unreadable file does not stop the run: the others are still stored, but the final
            // result is a failure.
            esito_ = EsitoApertura;
            continue;
        }
        zip_source_t *sorgente = nullptr;
        // Line-end conversion needs the whole file in memory. Data that does not look like text
        // passes unchanged, and when both options are on, LF to CRLF wins.
        if (o().crlfInLf || o().lfInCrlf) {
            QByteArray dati = file.readAll();
            if (fvzip::sembraTesto(dati))
                dati = o().lfInCrlf ? fvzip::aCrLf(dati) : fvzip::aLf(dati);
            // The buffer must come from malloc because libzip releases it with free(), as the last
            // argument of zip_source_buffer requests. At least one byte is asked for, since
            // malloc(0) may return null and an empty file would then look like a failure.
            void *copia = std::malloc(static_cast<size_t>(std::max<qsizetype>(dati.size(), 1)));
            if (copia)
                std::memcpy(copia, dati.constData(), static_cast<size_t>(dati.size()));
            sorgente = copia ? fvzip::libzip().zip_source_buffer(a_.z, copia, static_cast<zip_uint64_t>(dati.size()), 1) : nullptr;
            // libzip takes the buffer over only when the source is created; otherwise it is still
            // ours to release.
            if (!sorgente)
                std::free(copia);
        } else {
            // libzip reads this source by path when the archive is closed, so the file must still
            // be there when chiudi() runs.
            sorgente = fvzip::libzip().zip_source_file(a_.z, QFile::encodeName(el.disco).constData(), 0, 0);
        }
        file.close();
        zip_int64_t indice = presente;
        bool ok = sorgente != nullptr;
        // Replacing keeps the entry's index, while adding returns a new one; the settings below
        // need the right index in either case.
        if (ok && presente >= 0)
            ok = fvzip::libzip().zip_file_replace(a_.z, static_cast<zip_uint64_t>(presente), sorgente, 0) == 0;
        else if (ok)
            ok = (indice = fvzip::libzip().zip_file_add(a_.z, nome.constData(), sorgente, ZIP_FL_ENC_UTF_8)) >= 0;
        if (!ok) {
            // A source belongs to the archive only after a successful add or replace, so on
            // failure it must be freed here.
            if (sorgente)
                fvzip::libzip().zip_source_free(sorgente);
            avvisa(QStringLiteral("Errore: impossibile aggiungere %1").arg(el.nome));
            esito_ = EsitoScrittura;
            continue;
        }
        const zip_uint64_t i = static_cast<zip_uint64_t>(indice);
        fvzip::libzip().zip_file_set_mtime(a_.z, i, data, 0);
        struct stat sst;
        // Unix permissions go in the upper 16 bits of the external attributes: a file with mode
        // 0644 gives 0x81A4, stored as 0x81A40000. Only the nine rwx bits are kept. If stat fails,
        // the attributes are left unset.
        if (::stat(QFile::encodeName(el.disco).constData(), &sst) == 0)
            fvzip::libzip().zip_file_set_external_attributes(a_.z, i, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFREG | (sst.st_mode & 0777)) << 16);
        // A failure here ends the run before chiudi(), instead of committing an entry that should
        // have been encrypted.
        if (!password.isEmpty() && fvzip::libzip().zip_file_set_encryption(a_.z, i, ZIP_EM_AES_256, password.constData()) != 0) {
            avvisa(QStringLiteral("Errore: impossibile cifrare %1").arg(el.nome));
            return EsitoParametri;
        }
        informa(QStringLiteral("%1: %2").arg(presente >= 0 ? QStringLiteral("aggiornamento")
                                                            : QStringLiteral("  aggiunta"),
                                              el.nome));
        ++scritti;
    }

    if (o().commento && !z_.stop_) {
        // An empty answer leaves the archive's present comment in place, and the archive is still
        // written.
        QString commento = z_.RequestComment();
        if (!commento.isEmpty()) {
            // The limit counts UTF-16 units, not bytes: 255 of them take at most 765 bytes in
            // UTF-8, well within the 16-bit length.
            const QByteArray testo = commento.left(255).toUtf8();
            fvzip::libzip().zip_set_archive_comment(a_.z, testo.constData(), static_cast<zip_uint16_t>(testo.size()));
        }
    }
    if (const int32_t e = chiudi())
        return e;
    if (o().verboso)
        informa(QStringLiteral("Archivio %1 scritto: %2 file").arg(archivio_).arg(scritti));
    // Can be non-zero even though the archive was written, when single entries failed along the
    // way.
    return esito_;
}

// Deletes the entries whose names match a specification. Here the specifications are matched
// against names in the archive, not expanded on the disk.
int32_t cZip::Esecuzione::elimina()
{
    if (!fvzip::LibreriaZip()) {
        avvisa(fvzip::ErroreLibreriaZip());
        return EsitoApertura;
    }
    int err = 0;
    // Without ZIP_CREATE a missing archive is an error rather than a new, empty one.
    a_.z = fvzip::libzip().zip_open(QFile::encodeName(archivio_).constData(), 0, &err);
    if (!a_.z) {
        avvisa(QStringLiteral("Errore: impossibile aprire l'archivio %1").arg(archivio_));
        return err == ZIP_ER_NOZIP || err == ZIP_ER_INCONS ? EsitoArchivioNonValido : EsitoApertura;
    }
    int eliminati = 0;
    const zip_int64_t n = fvzip::libzip().zip_get_num_entries(a_.z, 0);
    // zip_delete only marks an entry and does not renumber the others, so the count and the
    // indexes stay valid throughout the loop.
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *c = fvzip::libzip().zip_get_name(a_.z, static_cast<zip_uint64_t>(i), 0);
        if (!c)
            continue;
        const QString nome = QString::fromUtf8(c);
        for (const QString &spec : std::as_const(z_.specifiche_)) {
            QString modello = spec;
            modello.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (CorrispondeModello(modello, nome)) {
                fvzip::libzip().zip_delete(a_.z, static_cast<zip_uint64_t>(i));
                informa(QStringLiteral("eliminazione: %1").arg(nome));
                ++eliminati;
                // One match is enough; going on could count the same entry twice.
                break;
            }
        }
    }
    if (eliminati == 0) {
        avvisa(QStringLiteral("Nessun elemento da eliminare in %1").arg(archivio_));
        return EsitoNienteDaFare;
    }
    if (const int32_t e = chiudi())
        return e;
    return esito_;
}

int32_t cZip::Esecuzione::avvia()
{
    const QString radice = o().radice.trimmed();
    // An empty or blank base path means the current folder, and a relative one is resolved against
    // it.
    base_ = QDir(radice.isEmpty() ? QDir::currentPath() : QDir::current().absoluteFilePath(radice));
    if (z_.zipFile_.isEmpty()) {
        avvisa(QStringLiteral("Errore: archivio non indicato"));
        return EsitoParametri;
    }
    // A relative archive path starts from the base folder, not from the current one: base /data
    // with out/a.zip gives /data/out/a.zip.
    archivio_ = QDir::cleanPath(base_.absoluteFilePath(z_.zipFile_));
    return o().elimina ? elimina() : scrivi();
}

// ---------------------------------------------------------------------------

cZip::cZip()
{
    // The first two options are stored inverted, so false sets their switches to 1. By default a
    // run therefore stores bare file names, without folder entries or recursion.
    setStoreDirectories(false);
    setStoreFolderNames(false);
    setRecurseSubDirs(false);
}

QString cZip::ZipFile() const { return zipFile_; }
void cZip::setZipFile(const QString &v) { zipFile_ = v; }
QString cZip::BasePath() const { return opz_.radice; }
void cZip::setBasePath(const QString &v) { opz_.radice = v; }
bool cZip::Encrypt() const { return opz_.cifra != 0; }
void cZip::setEncrypt(bool v) { opz_.cifra = v ? 1 : 0; }
bool cZip::AddComment() const { return opz_.commento != 0; }
void cZip::setAddComment(bool v) { opz_.commento = v ? 1 : 0; }
bool cZip::IncludeSystemAndHiddenFiles() const { return opz_.nascosti != 0; }
void cZip::setIncludeSystemAndHiddenFiles(bool v) { opz_.nascosti = v ? 1 : 0; }
bool cZip::StoreVolumeLabel() const { return opz_.etichetta != 0; }
void cZip::setStoreVolumeLabel(bool v) { opz_.etichetta = v ? 1 : 0; }
bool cZip::StoreDirectories() const { return opz_.senzaCartelle == 0; }
void cZip::setStoreDirectories(bool v) { opz_.senzaCartelle = v ? 0 : 1; }
bool cZip::StoreFolderNames() const { return opz_.senzaPercorsi == 0; }
void cZip::setStoreFolderNames(bool v) { opz_.senzaPercorsi = v ? 0 : 1; }
bool cZip::RecurseSubDirs() const { return opz_.ricorsione != 0; }
void cZip::setRecurseSubDirs(bool v) { opz_.ricorsione = v ? 2 : 0; }
bool cZip::UpdateOnlyIfNewer() const { return opz_.aggiorna != 0; }
void cZip::setUpdateOnlyIfNewer(bool v) { opz_.aggiorna = v ? 1 : 0; }
bool cZip::FreshenFiles() const { return opz_.rinfresca != 0; }
void cZip::setFreshenFiles(bool v) { opz_.rinfresca = v ? 1 : 0; }

EZPMsgLevel cZip::MessageLevel() const
{
    if (opz_.verboso)
        return ezpAllMessages;
    return opz_.silenzioso ? ezpPartialMessages : ezpNoMessages;
}

void cZip::setMessageLevel(EZPMsgLevel v)
{
    switch (v) {
    case ezpAllMessages:
        opz_.verboso = 1;
        opz_.silenzioso = 0;
        break;
    case ezpPartialMessages:
        opz_.verboso = 0;
        opz_.silenzioso = 1;
        break;
    case ezpNoMessages:
        opz_.verboso = 0;
        opz_.silenzioso = 0;
        break;
    // An unknown level leaves both switches as they were.
    default:
        break;
    }
}

bool cZip::ConvertCRLFToLF() const { return opz_.crlfInLf != 0; }
void cZip::setConvertCRLFToLF(bool v) { opz_.crlfInLf = v ? 1 : 0; }
bool cZip::ConvertLFToCRLF() const { return opz_.lfInCrlf != 0; }
void cZip::setConvertLFToCRLF(bool v) { opz_.lfInCrlf = v ? 1 : 0; }

void cZip::ClearFileSpecs() { specifiche_.clear(); }

int32_t cZip::AddFileSpec(const QString &sSpec)
{
    specifiche_.append(sSpec);
    return 0;
}

int32_t cZip::FileSpecCount() const { return static_cast<int32_t>(specifiche_.size()); }

QString cZip::FileSpec(int32_t nIndex) const
{
    // Indexes run from 1 to FileSpecCount(); index 1 reads element 0 of the list.
    if (nIndex < 1 || nIndex > specifiche_.size())
        fvzip::sollevaErrore(fvzip::ErrIndiceFuoriIntervallo, fvzip::nomeLibreria());
    return specifiche_[nIndex - 1];
}

bool cZip::AllowAppend() const { return opz_.accoda == 1; }
void cZip::setAllowAppend(bool v) { opz_.accoda = v ? 1 : 0; }

int32_t cZip::esegui()
{
    // Both flags belong to one run; left set, a refusal in an earlier run would make the next one
    // refuse its password without asking.
    stop_ = false;
    passwordChiesta_ = false;
    // Up to 1022 specifications are accepted; with 1023 the error is raised before any file is
    // touched.
    if (specifiche_.size() > 1022)
        fvzip::sollevaErrore(fvzip::ErrIndiceFuoriIntervallo, fvzip::nomeLibreria());
    Esecuzione run(*this);
    return run.avvia();
}

void cZip::Zip()
{
    ultimoEsito_ = EsitoOk;
    try {
        ultimoEsito_ = esegui();
    } catch (...) {
        // A run that failed is a failure for Success() too.
        ultimoEsito_ = EsitoParametri;
        throw;
    }
}

bool cZip::Success() const { return ultimoEsito_ == EsitoOk; }

void cZip::Delete()
{
    // The switch is on only for this run and must be cleared on both exits, or the next Zip()
    // would delete entries instead of adding files.
    opz_.elimina = 1;
    try {
        ultimoEsito_ = esegui();
    } catch (...) {
        opz_.elimina = 0;
        ultimoEsito_ = EsitoParametri;
        throw;
    }
    opz_.elimina = 0;
}

void cZip::ReportProgress(const QString &messaggio)
{
    fvzip::riportaProgresso(onProgress, messaggio);
}

// Empty text means refused, which is also the outcome without a handler. The size is only passed
// on to the handler; the cut to length happens in scrivi().
QString cZip::RequestPassword(int32_t dimensione)
{
    if (stop_)
        return QString();
    QString password;
    if (onPasswordRequest) {
        password = fvzip::chiediTesto([&](QString &testo, bool &annulla) {
            onPasswordRequest(testo, dimensione, passwordChiesta_, annulla);
        });
    }
    if (password.isEmpty()) {
        stop_ = true;
        return QString();
    }
    passwordChiesta_ = true;
    return password;
}

QString cZip::RequestComment()
{
    if (stop_)
        return QString();
    const QString commento = fvzip::chiediTesto(onCommentRequest);
    if (commento.isEmpty())
        stop_ = true;
    return commento;
}

bool cZip::ServiceCancel(const QString &nome)
{
    const bool annulla = fvzip::chiediAnnullamento(onCancel, nome);
    if (annulla)
        stop_ = true;
    return annulla;
}
