/*
 * Lists, tests and extracts zip archives through libzip. Directory() and Unzip() fill the option
 * record and hand over to esegui(), which creates one Esecuzione for the run; that object opens
 * the archive, checks the entry count and then either fills the entry list or extracts. Extraction
 * first collects the selected entries, then checks names, link targets and declared sizes, and
 * only then opens the destination and writes. Failures pass through fallisci(), which keeps the
 * highest code while the run goes on with other entries where it can; an entry that would leave
 * the destination ends the run with an exception instead. Callbacks for progress, passwords,
 * overwriting and cancelling are reached through the owning cUnzip.
 */
#include "classlib/cUnzip.h"
#include "classlib/fvZipComune.h"
#include "platform/Cp1252.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "classlib/LibreriaZip.h"
#include "platform/OutsideFile.h"

namespace {

// Result codes of a run, as zip readers report them (0 = success).
enum Esito : int32_t {
    // The numeric order is also the order of severity: fallisci() keeps the highest code of a run,
    // so the value given to a new code decides which others it hides.
    EsitoOk = 0,
    EsitoAvviso = 1,
    EsitoErrore = 2,
    EsitoArchivioDanneggiato = 3,
    EsitoArchivioMancante = 9,
    EsitoNomiNonTrovati = 11,
    EsitoDisco = 50,
    EsitoAnnullato = 80,
    EsitoNonGestito = 81,
    EsitoPasswordErrata = 82,
};

QString sorgenteRun()
{
    return fvzip::nomeLibreria() + QStringLiteral(".VBUnzip");
}

// Owns an open entry and closes it on whichever path leggi() ends, including an exception from a
// consumer. It must not be copied, as both copies would close the same handle.
struct FileVoce {
    zip_file_t *f = nullptr;
    ~FileVoce()
    {
        if (f)
            fvzip::libzip().zip_fclose(f);
    }
};

// Owns a file descriptor, with -1 for none. Declaring the move operations removes the copy
// operations, so a descriptor has one owner and is closed once.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(Fd &&o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd &operator=(Fd &&o) noexcept
    {
        // Without this test a self-assignment would close the descriptor and then keep its dead
        // number. Assigning an empty Fd is the way to close a file early.
        if (this != &o) {
            if (fd >= 0)
                ::close(fd);
            fd = o.fd;
            o.fd = -1;
        }
        return *this;
    }
};

QString testoMetodo(zip_uint16_t metodo)
{
    switch (metodo) {
    case ZIP_CM_STORE: return QStringLiteral("Stored");
    case ZIP_CM_SHRINK: return QStringLiteral("Shrunk");
    case ZIP_CM_REDUCE_1: return QStringLiteral("Reduce1");
    case ZIP_CM_REDUCE_2: return QStringLiteral("Reduce2");
    case ZIP_CM_REDUCE_3: return QStringLiteral("Reduce3");
    case ZIP_CM_REDUCE_4: return QStringLiteral("Reduce4");
    case ZIP_CM_IMPLODE: return QStringLiteral("Implode");
    case ZIP_CM_DEFLATE: return QStringLiteral("Defl:N");
    case ZIP_CM_DEFLATE64: return QStringLiteral("Def64");
    case ZIP_CM_BZIP2: return QStringLiteral("BZip2");
    case ZIP_CM_LZMA: return QStringLiteral("LZMA");
    case ZIP_CM_LZMA2: return QStringLiteral("LZMA2");
    case ZIP_CM_XZ: return QStringLiteral("XZ");
    case ZIP_CM_PPMD: return QStringLiteral("PPMd");
    // An unlisted method shows its number padded to three digits, so 97 reads "Unk:097".
    default: return QStringLiteral("Unk:%1").arg(metodo, 3, 10, QLatin1Char('0'));
    }
}

// The share of the size that compression saved, in per cent, rounded half
// away from zero (negative when the entry grew).
int32_t fattoreCompressione(zip_uint64_t originale, zip_uint64_t compresso)
{
    if (originale == 0)
        return 0;
    // The sizes become floating point before the subtraction, because the unsigned difference
    // would wrap when the entry grew. 1000 bytes packed to 250 give 75; 100 bytes packed to 112
    // give -12.
    const long double risparmio = (static_cast<long double>(originale) - static_cast<long double>(compresso)) * 100.0L
                                  / static_cast<long double>(originale);
    return static_cast<int32_t>(std::llround(risparmio));
}

// Caps instead of wrapping: a 5 GB size is shown as 2147483647, not as some unrelated or negative
// number.
int32_t a32(zip_uint64_t v)
{
    return static_cast<int32_t>(std::min<zip_uint64_t>(v, std::numeric_limits<int32_t>::max()));
}

// An archive entry's name taken apart into the steps of its path.
struct NomeVoce {
    QStringList passi;     // without empty and "." steps
    bool cartella = false; // ends with a separator: a folder entry
    bool assoluto = false; // "/..." or "X:..."
    bool risale = false;   // holds a ".." step
};

// Judges the text alone, on every platform: "C:x" counts as having a drive, and so does a plain
// name such as "a:b".
bool iniziaConUnita(const QString &n)
{
    return n.size() >= 2 && n[1] == QLatin1Char(':') && n[0].isLetter();
}

// Turns a name into checked parts without touching the disk. "a\.\b\" gives the steps a and b and
// is a folder entry; "/" is absolute and has no steps. A ".." step is kept in the list and
// flagged, and it is for controllaSicurezza() to refuse it.
NomeVoce analizzaNome(const QString &nome)
{
    QString n = nome;
    // Done first so that "..\x" is recognised as climbing, whichever separator the archive's
    // writer used.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    NomeVoce r;
    r.assoluto = n.startsWith(QLatin1Char('/')) || iniziaConUnita(n);
    r.cartella = n.endsWith(QLatin1Char('/'));
    const QStringList parti = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : parti) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String(".."))
            r.risale = true;
        r.passi << p;
    }
    return r;
}

// A link placed `profondita` folders below the destination stays inside it
// when its target is relative, climbs ("..") only at its start and no higher
// than the destination, and then only descends. Links are never followed while
// extracting, so a chain of such links cannot lead out either.
bool collegamentoInterno(const QString &destinazione, int profondita)
{
    QString t = destinazione;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (t.isEmpty() || t.startsWith(QLatin1Char('/')) || iniziaConUnita(t))
        return false;
    int salite = 0;
    bool scende = false;
    for (const QString &p : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            // "a/../b" looks harmless as text, but if "a" is itself a link, the ".." climbs from
            // wherever that link leads, so counting steps no longer proves anything.
            if (scende)
                return false;
            ++salite;
        } else {
            scende = true;
        }
    }
    return salite <= profondita;
}

// One write() may take only part of the data, so the loop goes on from where it stopped. On false,
// errno still holds the reason, and estraiVoce() uses it to tell a full disk from other errors.
bool scriviTutto(int fd, const char *dati, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, dati, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        dati += w;
        n -= w;
    }
    return true;
}

} // namespace

// One listing or extraction over the reader library.
class cUnzip::Esecuzione {
public:
    explicit Esecuzione(cUnzip &u) : u_(u) {}
    int32_t elenca();
    int32_t estrai(const QStringList &includi);
    // The reason of the most severe failure of the run; empty when none.
    const QString &motivo() const { return motivo_; }

private:
    // One selected entry with what the first pass in estrai() learned about it. destinazioneLink
    // and saltata are filled later by controllaSicurezza(), before extraction begins.
    struct Scelta {
        zip_uint64_t indice = 0;
        QString nome;
        NomeVoce parti;
        zip_stat_t st{};
        bool cifrato = false;
        bool collegamento = false;
        // The target as raw bytes, passed to symlinkat() without being decoded and encoded again.
        QByteArray destinazioneLink;
        bool saltata = false;
    };

    const Opzioni &o() const { return u_.opz_; }
    void informa(const QString &testo);
    void avvisa(const QString &testo);
    // The run fails with `esito`: the text is reported, and kept as the
    // reason when nothing worse happened before.
    void fallisci(int32_t esito, const QString &testo);
    int32_t apri();
    bool controllaNumeroVoci();
    bool leggiStat(zip_uint64_t i, zip_stat_t &st);
    zip_file_t *apriVoce(const Scelta &s);
    // Streams the entry's bytes to `consuma` (false from it stops); counts them
    // against the run's limit. False when the entry could not be read whole.
    bool leggi(const Scelta &s, const std::function<bool(const char *, qsizetype)> &consuma);
    bool leggiCollegamento(Scelta &s);
    void controllaSicurezza(QVector<Scelta> &scelte);
    bool controllaDimensioni(const QVector<Scelta> &scelte);
    Fd cartella(const QStringList &passi);
    bool decidiSovrascrittura(const QString &percorso, time_t dataFile, time_t dataVoce);
    void estraiVoce(const Scelta &s, QStringList passi);
    void verificaVoce(const Scelta &s);
    QString percorsoDisco(const QStringList &passi) const;

    cUnzip &u_;
    fvzip::Archivio a_;
    // The opened destination folder. Folders and files are reached from this descriptor step by
    // step, not through full path texts. It stays empty in a test run.
    Fd radice_;
    QString destinazione_;
    int32_t esito_ = EsitoOk;
    QString motivo_;
    qint64 espansi_ = 0;        // bytes expanded so far in the run
    bool oltreLimite_ = false;  // the run stopped at the size limit
    // Kept from one entry to the next, so an archive with a single password asks for it once.
    QByteArray password_;
    // The user's "all" and "none" answers last for this run only, since each run has a new
    // Esecuzione.
    bool sovrascriviTutti_ = false;
    bool nessunaSovrascrittura_ = false;
};

// The message level is a threshold: the text goes out when the level set is not above
// euzAllMessages. avvisa() does the same with euzPartialMessages.
void cUnzip::Esecuzione::informa(const QString &testo)
{
    if (o().livelloMessaggi <= euzAllMessages)
        u_.ReportProgress(testo);
}

void cUnzip::Esecuzione::avvisa(const QString &testo)
{
    if (o().livelloMessaggi <= euzPartialMessages)
        u_.ReportProgress(testo);
}

// Records a failure without stopping; the caller decides whether to go on. After code 3, a later
// code 2 changes neither the code nor the reason, and a second code 3 leaves the first reason in
// place.
void cUnzip::Esecuzione::fallisci(int32_t esito, const QString &testo)
{
    if (!testo.isEmpty())
        avvisa(testo);
    // Must come before the maximum is taken, as it compares the new code with the worst one so
    // far.
    if (esito > esito_ || motivo_.isEmpty())
        motivo_ = testo;
    esito_ = std::max(esito_, esito);
}

// Returns 0 only with the archive open in a_; otherwise the failure has been recorded and its code
// is returned. The plain file checks come first because each can give a clearer reason than
// libzip's error code.
int32_t cUnzip::Esecuzione::apri()
{
    const QString &archivio = o().archivio;
    if (archivio.isEmpty()) {
        fallisci(EsitoArchivioMancante, QStringLiteral("Archivio non indicato."));
        return esito_;
    }
    const QFileInfo info(archivio);
    if (!info.exists()) {
        fallisci(EsitoArchivioMancante, QStringLiteral("L'archivio %1 non esiste.").arg(archivio));
        return esito_;
    }
    if (!info.isFile()) {
        fallisci(EsitoArchivioMancante, QStringLiteral("%1 non è un archivio: è una cartella.").arg(archivio));
        return esito_;
    }
    // A file of zero bytes is reported as a warning (1), not as a damaged archive (3).
    if (info.size() == 0) {
        fallisci(EsitoAvviso, QStringLiteral("L'archivio %1 è vuoto.").arg(archivio));
        return esito_;
    }
    // The functions behind libzip() are used only after this test has passed; GetVersion() follows
    // the same rule.
    if (!fvzip::LibreriaZip()) {
        fallisci(EsitoArchivioMancante, fvzip::ErroreLibreriaZip());
        return esito_;
    }
    int err = 0;
    const QByteArray nome = QFile::encodeName(archivio);
    a_.z = fvzip::libzip().zip_open(nome.constData(), ZIP_RDONLY, &err);
    if (a_.z)
        return EsitoOk;
    // zip_open() hands back only a number, as there is no archive object to ask. The error object
    // turns it into a text, which must be taken before zip_error_fini() releases it.
    zip_error_t errore;
    fvzip::libzip().zip_error_init_with_code(&errore, err);
    const QString dettaglio = fvzip::motivoErrore(errore);
    fvzip::libzip().zip_error_fini(&errore);
    // A file that cannot be opened or read counts as a missing archive; a file that was read but
    // not understood counts as damaged.
    if (err == ZIP_ER_OPEN || err == ZIP_ER_READ || err == ZIP_ER_NOENT)
        fallisci(EsitoArchivioMancante, QStringLiteral("Impossibile leggere l'archivio %1 (%2).").arg(archivio, dettaglio));
    else
        fallisci(EsitoArchivioDanneggiato,
                 QStringLiteral("L'archivio %1 è danneggiato o incompleto (%2).").arg(archivio, dettaglio));
    return esito_;
}

bool cUnzip::Esecuzione::controllaNumeroVoci()
{
    const zip_int64_t n = fvzip::libzip().zip_get_num_entries(a_.z, 0);
    // The limit itself is allowed: with a limit of 1000, an archive of 1000 entries passes and one
    // of 1001 is refused before its entries are looked at.
    if (n <= u_.maxVoci_)
        return true;
    fallisci(EsitoErrore, QStringLiteral("L'archivio %1 contiene %2 elementi, oltre il limite di %3: non viene letto.")
                              .arg(o().archivio)
                              .arg(n)
                              .arg(u_.maxVoci_));
    return false;
}

// Only the name is required here. Other fields may be absent, so users of sizes and encryption
// test their own bits in st.valid. A failure is recorded, and both callers go on with the next
// entry. The message counts entries from 1.
bool cUnzip::Esecuzione::leggiStat(zip_uint64_t i, zip_stat_t &st)
{
    fvzip::libzip().zip_stat_init(&st);
    if (fvzip::libzip().zip_stat_index(a_.z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
        fallisci(EsitoArchivioDanneggiato,
                 QStringLiteral("L'archivio %1 è danneggiato: l'elemento %2 non è leggibile.").arg(o().archivio).arg(i + 1));
        return false;
    }
    return true;
}

int32_t cUnzip::Esecuzione::elenca()
{
    if (const int32_t r = apri())
        return r;
    if (!controllaNumeroVoci())
        return esito_;
    const zip_int64_t n = fvzip::libzip().zip_get_num_entries(a_.z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (!leggiStat(static_cast<zip_uint64_t>(i), st))
            continue;
        // An entry without a declared size counts as 0, which fattoreCompressione() answers with 0
        // instead of dividing by it.
        const zip_uint64_t originale = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        const zip_uint64_t compresso = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        QDateTime data = QDateTime::fromSecsSinceEpoch(st.mtime);
        // Seconds are dropped: 14:05:38 is listed as 14:05:00.
        data.setTime(QTime(data.time().hour(), data.time().minute(), 0));
        const bool cifrato = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        // The cast keeps the 32 bits of the CRC, so a value above 7FFFFFFF appears as a negative
        // number.
        u_.AddDirectoryEntry(QString::fromUtf8(st.name), data, a32(compresso), static_cast<int32_t>(st.crc),
                             cifrato, fattoreCompressione(originale, compresso),
                             testoMetodo(st.comp_method));
    }
    return esito_;
}

// Opens an entry for reading or returns null with the failure already recorded. A plain entry is
// opened directly. An encrypted one is first tried with the password left from earlier entries,
// and the user is asked only if there is none or it is wrong.
zip_file_t *cUnzip::Esecuzione::apriVoce(const Scelta &s)
{
    if (!s.cifrato) {
        zip_file_t *f = fvzip::libzip().zip_fopen_index(a_.z, s.indice, 0);
        if (!f) {
            const int e = fvzip::libzip().zip_error_code_zip(fvzip::libzip().zip_get_error(a_.z));
            // The error belongs to the archive object, so it is read first and then cleared;
            // otherwise it would linger while other entries are handled.
            fvzip::libzip().zip_error_clear(a_.z);
            fallisci(e == ZIP_ER_COMPNOTSUPP ? EsitoNonGestito : EsitoArchivioDanneggiato,
                     QStringLiteral("Impossibile leggere %1 dall'archivio").arg(s.nome));
        }
        return f;
    }
    int domande = 0;
    for (;;) {
        if (!password_.isEmpty()) {
            zip_file_t *f = fvzip::libzip().zip_fopen_index_encrypted(a_.z, s.indice, 0, password_.constData());
            if (f)
                return f;
            const int e = fvzip::libzip().zip_error_code_zip(fvzip::libzip().zip_get_error(a_.z));
            fvzip::libzip().zip_error_clear(a_.z);
            // Only a wrong password is worth another question. An unsupported method or damaged
            // data would fail with each password, so the entry is given up.
            if (e != ZIP_ER_WRONGPASSWD) {
                fallisci(e == ZIP_ER_ENCRNOTSUPP || e == ZIP_ER_COMPNOTSUPP ? EsitoNonGestito : EsitoArchivioDanneggiato,
                         QStringLiteral("Impossibile leggere %1 dall'archivio").arg(s.nome));
                return nullptr;
            }
        }
        // A wrong password is asked again, a few times at most.
        if (domande >= 3 || u_.passwordRifiutata_)
            break;
        // This counter is per entry, so each encrypted entry may ask three times. An empty answer
        // works differently: it sets passwordRifiutata_ and ends the questions for the whole run.
        ++domande;
        const QString risposta = u_.RequestPassword();
        if (risposta.isEmpty())
            break;
        // The password goes to libzip as Windows-1252 bytes, not UTF-8: "é" is the one byte E9.
        // The cut to 254 counts bytes after encoding.
        password_ = fv::cp1252::encode(risposta).left(254);
    }
    // The text depends on whether some password was tried: a remembered one that failed gives the
    // "wrong" text even if the user then declined to enter another.
    fallisci(EsitoPasswordErrata, password_.isEmpty() ? QStringLiteral("Saltato %1: password non fornita").arg(s.nome)
                                                      : QStringLiteral("Saltato %1: password errata").arg(s.nome));
    return nullptr;
}

// The single reading loop behind extraction, testing and link targets. Failures of the archive are
// recorded here; when consuma stops the reading nothing is recorded, so reporting that is up to
// whoever supplied it.
bool cUnzip::Esecuzione::leggi(const Scelta &s, const std::function<bool(const char *, qsizetype)> &consuma)
{
    FileVoce fv;
    fv.f = apriVoce(s);
    if (!fv.f)
        return false;
    std::vector<char> buf(64 * 1024);
    for (;;) {
        const zip_int64_t n = fvzip::libzip().zip_fread(fv.f, buf.data(), buf.size());
        // An error can come after many good pieces, so a consumer must not treat its data as
        // complete until this function has returned true.
        if (n < 0) {
            fallisci(EsitoErrore, QStringLiteral("Errore nella lettura di %1: archivio danneggiato").arg(s.nome));
            return false;
        }
        if (n == 0)
            return true;
        // Counts the bytes really produced, over all entries of the run, because the declared
        // sizes may be absent or false. The piece that passes the limit is not handed to the
        // consumer, and oltreLimite_ makes estrai() stop before the next entry.
        espansi_ += n;
        if (espansi_ > u_.maxTotale_) {
            oltreLimite_ = true;
            fallisci(EsitoErrore, QStringLiteral("L'archivio %1 si espande oltre il limite di %2 byte: l'estrazione è "
                                                 "stata interrotta a %3.")
                                      .arg(o().archivio)
                                      .arg(u_.maxTotale_)
                                      .arg(s.nome));
            return false;
        }
        if (!consuma(buf.data(), static_cast<qsizetype>(n)))
            return false;
    }
}

// The target of a link entry: a short text, read whole.
bool cUnzip::Esecuzione::leggiCollegamento(Scelta &s)
{
    constexpr qsizetype kMassimo = 4096;
    s.destinazioneLink.clear();
    // The length is checked while reading, which also covers entries whose declared size is absent
    // or too small. 4096 bytes are accepted, one more is not.
    return leggi(s, [&](const char *dati, qsizetype n) {
        s.destinazioneLink.append(dati, n);
        if (s.destinazioneLink.size() <= kMassimo)
            return true;
        fallisci(EsitoErrore, QStringLiteral("Il collegamento %1 non è valido.").arg(s.nome));
        return false;
    });
}

// One bad entry refuses the whole selection by exception, instead of being left out. As this runs
// before the destination is created, nothing has been written by then. Reading the link targets
// may already ask for a password.
void cUnzip::Esecuzione::controllaSicurezza(QVector<Scelta> &scelte)
{
    const auto rifiuta = [this](const QString &testo) {
        throw fv::FvError(fvzip::ErrElementoNonSicuro, sorgenteRun(),
                          QStringLiteral("L'archivio %1 non può essere estratto: %2").arg(o().archivio, testo));
    };
    for (Scelta &s : scelte) {
        if (s.parti.assoluto || s.parti.risale)
            rifiuta(QStringLiteral("l'elemento \"%1\" uscirebbe dalla cartella di destinazione.").arg(s.nome));
        // Only entries that will be written as links go on. A link whose name ends with a
        // separator is treated as a folder entry later and needs no target.
        if (!s.collegamento || s.parti.cartella || s.parti.passi.isEmpty())
            continue;
        if ((s.st.valid & ZIP_STAT_SIZE) && s.st.size > 4096)
            rifiuta(QStringLiteral("il collegamento \"%1\" non è valido.").arg(s.nome));
        if (!leggiCollegamento(s)) {
            s.saltata = true; // unreadable: already reported
            continue;
        }
        // The link "a/b/l" lies two folders deep and may climb twice. Without folder names it is
        // placed directly in the destination, so its depth is 0 and "../x" is refused.
        const int profondita = o().usaCartelle ? static_cast<int>(s.parti.passi.size()) - 1 : 0;
        // symlinkat() would stop at a NUL byte, so the target created would differ from the one
        // checked here.
        if (s.destinazioneLink.contains('\0')
            || !collegamentoInterno(QFile::decodeName(s.destinazioneLink), profondita))
            rifiuta(QStringLiteral("il collegamento \"%1\" punta fuori dalla cartella di destinazione.").arg(s.nome));
        // The check took backslashes for separators; the link is written in that same form so that
        // the disk holds what was checked.
        s.destinazioneLink.replace('\\', '/');
    }
}

// The sizes the archive declares, against the run's limit, before anything
// is written.
bool cUnzip::Esecuzione::controllaDimensioni(const QVector<Scelta> &scelte)
{
    qint64 totale = 0;
    for (const Scelta &s : scelte) {
        if (!(s.st.valid & ZIP_STAT_SIZE))
            continue;
        // The single size is tested first, which keeps the cast to a signed number in range.
        // Reaching the limit exactly is allowed. Entries without a declared size are passed over
        // here and counted by leggi().
        if (s.st.size > static_cast<zip_uint64_t>(u_.maxTotale_) || (totale += static_cast<qint64>(s.st.size)) > u_.maxTotale_) {
            fallisci(EsitoErrore, QStringLiteral("L'archivio %1 si espande oltre il limite di %2 byte: non viene "
                                                 "estratto.")
                                      .arg(o().archivio)
                                      .arg(u_.maxTotale_));
            return false;
        }
    }
    return true;
}

// The result serves messages and overwrite questions only; files are opened through folder
// descriptors, not through this text.
QString cUnzip::Esecuzione::percorsoDisco(const QStringList &passi) const
{
    return QDir(destinazione_).filePath(passi.join(QLatin1Char('/')));
}

// The folder `passi` below the destination, created when missing; -1 when it
// cannot be made or one of its steps is a link.
Fd cUnzip::Esecuzione::cartella(const QStringList &passi)
{
    // Works on a duplicate because the loop closes each folder as it moves on, and radice_ must
    // stay open for the next entry. With no steps the duplicate itself is the result.
    Fd corrente(::dup(radice_.fd));
    for (const QString &p : passi) {
        const QByteArray nome = QFile::encodeName(p);
        // An existing name is no error yet; the opening below finds out whether it is really a
        // folder.
        if (::mkdirat(corrente.fd, nome.constData(), 0777) != 0 && errno != EEXIST)
            return Fd();
        // O_NOFOLLOW refuses a link and O_DIRECTORY a plain file. As each step is opened from its
        // parent's descriptor, a link already on disk cannot redirect any part of the path, which
        // opening the whole path at once would allow.
        Fd figlio(::openat(corrente.fd, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (figlio.fd < 0)
            return Fd();
        corrente = std::move(figlio);
    }
    return corrente;
}

// The order of the tests is the rule. An existing file of the same age or newer is kept under
// only-newer even when overwriting is on; earlier "all" and "none" answers come next, then the
// question. With no option set, the existing file stays.
bool cUnzip::Esecuzione::decidiSovrascrittura(const QString &percorso, time_t dataFile, time_t dataVoce)
{
    if (o().soloPiuRecenti && dataFile >= dataVoce)
        return false;
    if (o().sovrascrivi || sovrascriviTutti_)
        return true;
    if (nessunaSovrascrittura_)
        return false;
    if (o().chiediSovrascrittura) {
        switch (u_.RequestOverwrite(percorso)) {
        case euzOverwriteThisFile:
            return true;
        case euzOverwriteAllFiles:
            sovrascriviTutti_ = true;
            return true;
        case euzOverwriteNone:
            nessunaSovrascrittura_ = true;
            return false;
        // Other answers, euzDoNotOverwrite among them, keep this file only; the question comes
        // again for the next one.
        default:
            return false;
        }
    }
    // Only-newer alone replaces an older file without a question.
    return o().soloPiuRecenti;
}

// Writes one file or link. passi is a copy, as its last step is taken off as the file name and the
// rest is the folder to create. The caller guarantees at least one step.
void cUnzip::Esecuzione::estraiVoce(const Scelta &s, QStringList passi)
{
    const QString nomeFile = passi.takeLast();
    const QString percorso = percorsoDisco(passi + QStringList{nomeFile});
    Fd dir = cartella(passi);
    if (dir.fd < 0) {
        fallisci(EsitoErrore, QStringLiteral("Errore: impossibile creare la cartella di %1").arg(percorso));
        return;
    }
    const QByteArray nome = QFile::encodeName(nomeFile);
    struct stat esistente;
    // Looks at the name itself and not at what a link points to: a link to a folder is not taken
    // for a folder here, and the rename below replaces the link.
    if (::fstatat(dir.fd, nome.constData(), &esistente, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(esistente.st_mode)) {
            fallisci(EsitoErrore, QStringLiteral("Errore: %1 è una cartella").arg(percorso));
            return;
        }
        // A file kept by choice is no failure, so the entry ends without changing the result.
        if (!decidiSovrascrittura(percorso, esistente.st_mtime, s.st.mtime))
            return;
    }

    // The entry is written under a temporary name and renamed into place once
    // complete: an existing file is replaced whole or not at all, and a link in
    // its place is replaced, never followed. A new file gets the permissions
    // of the user's umask.
    QByteArray temporaneo;
    Fd out;
    if (s.collegamento) {
        bool creato = false;
        // A new random name is tried only when the last one was taken; another error ends the
        // attempts at once. An empty temporaneo tells the code below that none worked.
        for (int tentativo = 0; tentativo < 100 && !creato; ++tentativo) {
            temporaneo = ".fvunzip-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            creato = ::symlinkat(s.destinazioneLink.constData(), dir.fd, temporaneo.constData()) == 0;
            if (!creato && errno != EEXIST)
                break;
        }
        if (!creato)
            temporaneo.clear();
    } else {
        for (int tentativo = 0; tentativo < 100 && out.fd < 0; ++tentativo) {
            temporaneo = ".fvunzip-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            // O_EXCL makes the call fail if the name exists, so the file opened here is new and
            // not somebody else's.
            out = Fd(::openat(dir.fd, temporaneo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0666));
            if (out.fd < 0 && errno != EEXIST)
                break;
        }
        if (out.fd < 0)
            temporaneo.clear();
    }
    if (temporaneo.isEmpty()) {
        // errno still comes from the failed creation above; a system call put in between could
        // replace it and lose the disk-full case.
        fallisci(errno == ENOSPC ? EsitoDisco : EsitoErrore, QStringLiteral("Errore: impossibile scrivere %1").arg(percorso));
        return;
    }
    // Whatever way the entry ends (an exception included), the temporary
    // name does not stay behind once the file is not renamed into place.
    struct Temporaneo {
        int dir;
        const QByteArray &nome;
        bool inPosto = false;
        ~Temporaneo()
        {
            if (!inPosto)
                ::unlinkat(dir, nome.constData(), 0);
        }
    } guardia{dir.fd, temporaneo};
    // Closes and removes the temporary file before reporting. The guard removes the same name
    // again when the function returns and finds nothing.
    const auto scarta = [&](int32_t esito, const QString &testo) {
        out = Fd();
        ::unlinkat(dir.fd, temporaneo.constData(), 0);
        fallisci(esito, testo);
    };

    if (!s.collegamento) {
        // Text entries get CR LF line ends; whether an entry is text is told
        // by its first piece (no NUL byte in it).
        bool scritturaFallita = false;
        bool primo = true;
        bool testo = false;
        fvzip::ConvertitoreCrLf convertitore;
        QByteArray convertiti;
        const bool letta = leggi(s, [&](const char *dati, qsizetype n) {
            if (primo) {
                primo = false;
                // Decided once, on the first piece, and kept for the whole entry, so a file cannot
                // change from converted to unconverted halfway. fromRawData() looks at the buffer
                // without copying it.
                testo = o().convertiCrLf && fvzip::sembraTesto(QByteArray::fromRawData(dati, n));
            }
            if (testo) {
                convertiti.clear();
                convertitore.converti(dati, n, convertiti);
                // dati now points into convertiti, which therefore lives outside the lambda and is
                // refilled only on the next piece.
                dati = convertiti.constData();
                n = convertiti.size();
            }
            scritturaFallita = !scriviTutto(out.fd, dati, n);
            return !scritturaFallita;
        });
        // The converter is finished only after the whole entry was read; its last output must be
        // written before the times are set and the file is closed.
        if (letta && testo) {
            convertiti.clear();
            convertitore.fine(convertiti);
            scritturaFallita = !scriviTutto(out.fd, convertiti.constData(), convertiti.size());
        }
        // If reading failed, leggi() has recorded it, and EsitoOk with an empty text makes
        // scarta() clean up without changing the result. If writing failed, leggi() stayed silent
        // and the report is made below.
        if (!letta && !scritturaFallita)
            return scarta(EsitoOk, QString()); // already reported
        if (scritturaFallita)
            return scarta(errno == ENOSPC ? EsitoDisco : EsitoErrore,
                          QStringLiteral("Errore: impossibile scrivere %1").arg(percorso));
        // Set after the last write, since writing would move the modification time again. Both
        // access and modification time take the entry's date, which later only-newer runs compare
        // with.
        const struct timespec tempi[2] = {{s.st.mtime, 0}, {s.st.mtime, 0}};
        ::futimens(out.fd, tempi);
        // Some file systems report a failed write only on closing, so the result is checked before
        // the file takes its final name. The descriptor is then set to -1 so that Fd does not
        // close it a second time.
        if (::close(out.fd) != 0) {
            out.fd = -1;
            return scarta(EsitoErrore, QStringLiteral("Errore: impossibile scrivere %1").arg(percorso));
        }
        out.fd = -1;
    }
    // Both names are in the same folder, so this is a plain rename within one file system, and it
    // replaces an existing file in one step.
    if (::renameat(dir.fd, temporaneo.constData(), dir.fd, nome.constData()) != 0)
        return scarta(EsitoErrore, QStringLiteral("Errore: impossibile scrivere %1").arg(percorso));
    // From here on the temporary name is gone and the guard must leave it alone.
    guardia.inPosto = true;
    informa(QStringLiteral("  estrazione: %1").arg(percorso));
}

// Reads the entry to its end and throws the data away. There is no message on failure because
// leggi() has already given one.
void cUnzip::Esecuzione::verificaVoce(const Scelta &s)
{
    if (leggi(s, [](const char *, qsizetype) { return true; }))
        informa(QStringLiteral("    verifica: %1  OK").arg(s.nome));
}

// An empty includi selects every entry. Otherwise an entry is taken when its full path, with
// forward slashes, equals one of the names; there are no wildcards.
int32_t cUnzip::Esecuzione::estrai(const QStringList &includi)
{
    if (const int32_t r = apri())
        return r;
    if (!controllaNumeroVoci())
        return esito_;
    const Qt::CaseSensitivity cs = o().ignoraMaiuscole ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QVector<bool> trovati(includi.size(), false);
    QVector<Scelta> scelte;
    const zip_int64_t n = fvzip::libzip().zip_get_num_entries(a_.z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        Scelta s;
        s.indice = static_cast<zip_uint64_t>(i);
        if (!leggiStat(s.indice, s.st))
            continue;
        s.nome = QString::fromUtf8(s.st.name);
        if (!includi.isEmpty()) {
            QString cercato = s.nome;
            cercato.replace(QLatin1Char('\\'), QLatin1Char('/'));
            bool preso = false;
            // The loop does not stop at the first match: when case is ignored, two requested names
            // can mean the same entry, and both must be marked as found.
            for (qsizetype j = 0; j < includi.size(); ++j) {
                if (includi[j].compare(cercato, cs) == 0) {
                    trovati[j] = true;
                    preso = true;
                }
            }
            if (!preso)
                continue;
        }
        s.parti = analizzaNome(s.nome);
        s.cifrato = (s.st.valid & ZIP_STAT_ENCRYPTION_METHOD) && s.st.encryption_method != ZIP_EM_NONE;
        zip_uint8_t sistema = 0;
        zip_uint32_t attributi = 0;
        // Only Unix attributes carry a file mode, in their upper 16 bits. For A1FF0000 the shift
        // gives A1FF and the mask A000, which is the type of a symbolic link.
        if (fvzip::libzip().zip_file_get_external_attributes(a_.z, s.indice, 0, &sistema, &attributi) == 0
            && sistema == ZIP_OPSYS_UNIX)
            s.collegamento = ((attributi >> 16) & S_IFMT) == S_IFLNK;
        scelte.append(s);
    }
    // A requested name that is missing does not stop the others from being extracted, but the
    // result becomes at least 11, so Unzip() returns false.
    for (qsizetype j = 0; j < includi.size(); ++j) {
        if (!trovati[j])
            fallisci(EsitoNomiNonTrovati, QStringLiteral("Attenzione: %1 non si trova nell'archivio").arg(includi[j]));
    }

    // A test run writes nothing, so it skips the name checks, the declared sizes and the
    // destination. Its real size is still limited in leggi().
    if (!o().verifica) {
        controllaSicurezza(scelte);
        if (!controllaDimensioni(scelte))
            return esito_;
        destinazione_ = o().destinazione.isEmpty() ? QDir::currentPath() : o().destinazione;
        if (!QDir().mkpath(destinazione_)) {
            fallisci(EsitoErrore, QStringLiteral("Errore: impossibile creare la cartella %1").arg(destinazione_));
            return esito_;
        }
        // Links are followed here, unlike in cartella(): the destination is the caller's choice
        // and may itself be a link.
        radice_ = Fd(::open(QFile::encodeName(destinazione_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (radice_.fd < 0) {
            fallisci(EsitoErrore, QStringLiteral("Errore: impossibile aprire la cartella %1").arg(destinazione_));
            return esito_;
        }
    }

    for (const Scelta &s : scelte) {
        if (oltreLimite_)
            break;
        // Asked once before each entry, including those skipped below. Files already extracted
        // stay in place after a cancellation.
        if (u_.ServiceCancel(s.nome)) {
            fallisci(EsitoAnnullato, QStringLiteral("Operazione annullata"));
            break;
        }
        // A name without steps, such as ".", also counts as a folder: it stands for the
        // destination itself and there is nothing to create.
        const bool voceCartella = s.parti.cartella || s.parti.passi.isEmpty();
        if (o().verifica) {
            if (!voceCartella)
                verificaVoce(s);
            continue;
        }
        // Past this point there is at least one step, which passi.last() and estraiVoce() rely on.
        if (s.saltata || (voceCartella && (!o().usaCartelle || s.parti.passi.isEmpty())))
            continue;
        // Without folder names "a/b.txt" becomes "b.txt". Entries of the same name from different
        // folders then meet in one place, and the later ones go through the overwrite rules.
        QStringList passi = o().usaCartelle ? s.parti.passi : QStringList{s.parti.passi.last()};
        if (o().spaziInSottolineature) {
            for (QString &p : passi)
                p.replace(QLatin1Char(' '), QLatin1Char('_'));
        }
        if (!voceCartella) {
            estraiVoce(s, passi);
        } else if (cartella(passi).fd < 0) {
            fallisci(EsitoErrore, QStringLiteral("Errore: impossibile creare la cartella %1").arg(percorsoDisco(passi)));
        }
    }
    return esito_;
}

// ---------------------------------------------------------------------------

cUnzip::cUnzip() = default;

// These options are stored as 0 or 1 in opz_, which a running Esecuzione reads directly through
// o(): a change made from a callback takes effect in the middle of the run.
bool cUnzip::ExtractOnlyNewer() const { return opz_.soloPiuRecenti != 0; }
void cUnzip::setExtractOnlyNewer(bool v) { opz_.soloPiuRecenti = v ? 1 : 0; }
bool cUnzip::SpaceToUnderScore() const { return opz_.spaziInSottolineature != 0; }
void cUnzip::setSpaceToUnderScore(bool v) { opz_.spaziInSottolineature = v ? 1 : 0; }
bool cUnzip::PromptToOverwrite() const { return opz_.chiediSovrascrittura != 0; }
void cUnzip::setPromptToOverwrite(bool v) { opz_.chiediSovrascrittura = v ? 1 : 0; }
EUZMsgLevel cUnzip::MessageLevel() const { return static_cast<EUZMsgLevel>(opz_.livelloMessaggi); }
void cUnzip::setMessageLevel(EUZMsgLevel v) { opz_.livelloMessaggi = v; }
bool cUnzip::TestZip() const { return opz_.verifica != 0; }
void cUnzip::setTestZip(bool v) { opz_.verifica = v ? 1 : 0; }
bool cUnzip::UseFolderNames() const { return opz_.usaCartelle != 0; }
void cUnzip::setUseFolderNames(bool v) { opz_.usaCartelle = v ? 1 : 0; }
bool cUnzip::OverwriteExisting() const { return opz_.sovrascrivi != 0; }
void cUnzip::setOverwriteExisting(bool v) { opz_.sovrascrivi = v ? 1 : 0; }
bool cUnzip::ConvertCRToCRLF() const { return opz_.convertiCrLf != 0; }
void cUnzip::setConvertCRToCRLF(bool v) { opz_.convertiCrLf = v ? 1 : 0; }
bool cUnzip::CaseSensitiveFileNames() const { return opz_.ignoraMaiuscole != 0; }
void cUnzip::setCaseSensitiveFileNames(bool v) { opz_.ignoraMaiuscole = v ? 1 : 0; }

int32_t cUnzip::FileCount() const { return static_cast<int32_t>(voci_.size()); }

// Entries are numbered from 1. Index 0, a negative one or one above FileCount() raises an error,
// which is how the accessors below check their argument.
const cUnzip::Voce &cUnzip::voce(int32_t lIndex) const
{
    if (lIndex < 1 || lIndex > voci_.size())
        fvzip::sollevaErrore(fvzip::ErrIndiceFuoriIntervallo, fvzip::nomeLibreria());
    return voci_[lIndex - 1];
}

cUnzip::Voce &cUnzip::voce(int32_t lIndex)
{
    return const_cast<Voce &>(std::as_const(*this).voce(lIndex));
}

QString cUnzip::FileName(int32_t lIndex) const { return voce(lIndex).nome; }
QString cUnzip::FileDirectory(int32_t lIndex) const { return voce(lIndex).cartella; }
int32_t cUnzip::FileSize(int32_t lIndex) const { return voce(lIndex).dimensione; }

int32_t cUnzip::FilePackedSize(int32_t lIndex) const
{
    const Voce &v = voce(lIndex);
    const int64_t prodotto = static_cast<int64_t>(v.dimensione) * v.rapporto;
    if (prodotto > std::numeric_limits<int32_t>::max() || prodotto < std::numeric_limits<int32_t>::min())
        fvzip::sollevaErrore(fv::ErrOverflow, fvzip::nomeLibreria());
    return static_cast<int32_t>(prodotto / 100);
}

int32_t cUnzip::FileCompressionRatio(int32_t lIndex) const { return voce(lIndex).rapporto; }
QDateTime cUnzip::FileDate(int32_t lIndex) const { return voce(lIndex).data; }
int32_t cUnzip::FileCRC(int32_t lIndex) const { return voce(lIndex).crc; }
QString cUnzip::FileCompressionMethod(int32_t lIndex) const { return voce(lIndex).metodo; }
bool cUnzip::FileEncrypted(int32_t lIndex) const { return voce(lIndex).cifrato; }
bool cUnzip::FileSelected(int32_t lIndex) const { return voce(lIndex).selezionato; }
void cUnzip::setFileSelected(int32_t lIndex, bool v) { voce(lIndex).selezionato = v; }

int32_t cUnzip::MaxEntryCount() const { return maxVoci_; }
// A negative limit becomes 0, and with 0 an archive holding even one entry is refused.
void cUnzip::setMaxEntryCount(int32_t v) { maxVoci_ = std::max<int32_t>(v, 0); }
qint64 cUnzip::MaxTotalSize() const { return maxTotale_; }
void cUnzip::setMaxTotalSize(qint64 v) { maxTotale_ = std::max<qint64>(v, 0); }
QString cUnzip::ErrorDescription() const { return errore_; }

// The common path of listing and extraction. errore_ is cleared at the start and filled from the
// run's reason when the result is not 0. An FvError passes on unchanged after its text is kept,
// while other standard exceptions are turned into one.
int32_t cUnzip::esegui(const QStringList &includi)
{
    errore_.clear();
    // Counts requested names, not the archive's entries: extracting a whole archive passes an
    // empty list and is not affected.
    if (includi.size() >= 1024)
        fvzip::sollevaErrore(fvzip::ErrIndiceFuoriIntervallo, sorgenteRun());
    // A refusal to give a password holds for one run; the next run may ask again.
    passwordRifiutata_ = false;
    try {
        Esecuzione run(*this);
        const int32_t esito = opz_.elenco ? run.elenca() : run.estrai(includi);
        if (esito != EsitoOk)
            errore_ = run.motivo().isEmpty() ? QStringLiteral("Errore %1 nella lettura dell'archivio.").arg(esito)
                                             : run.motivo();
        return esito;
    } catch (const fv::FvError &e) {
        errore_ = e.description();
        throw;
    } catch (const std::bad_alloc &) {
        // This handler must stand before the one for std::exception, from which bad_alloc derives,
        // or it would not be reached.
        fvzip::sollevaErrore(fvzip::ErrMemoriaEsaurita, sorgenteRun());
    } catch (const std::exception &e) {
        throw fv::FvError(fv::ErrInvalidProcedureCall, sorgenteRun(), fv::outside::exceptionReason(e));
    }
}

// Returns the run's code, 0 for success. If single entries were unreadable, the code is not 0 but
// the readable ones are in the list.
int32_t cUnzip::Directory()
{
    opz_.archivio = zipFile_;
    opz_.destinazione.clear();
    opz_.elenco = 1;
    // A listing always starts afresh: listing the same archive twice gives it once.
    voci_.clear();
    return esegui(QStringList());
}

// Without a previous listing the whole archive is extracted. After one, the files still selected
// are passed on by name.
bool cUnzip::Unzip()
{
    if (zipFile_.isEmpty()) {
        errore_ = QStringLiteral("Archivio non indicato.");
        return false;
    }
    QStringList includi;
    if (!voci_.isEmpty()) {
        bool tutti = true;
        for (const Voce &v : std::as_const(voci_)) {
            if (!v.selezionato) {
                tutti = false;
                continue;
            }
            // Undoes the split made by AddDirectoryEntry(): the folder "a\b" and the name "c.txt"
            // become "a/b/c.txt", the form estrai() compares with.
            QString spec = v.cartella.isEmpty() ? v.nome : v.cartella + QLatin1Char('/') + v.nome;
            spec.replace(QLatin1Char('\\'), QLatin1Char('/'));
            includi << spec;
        }
        // With everything selected the names are dropped, so the run also covers folder entries,
        // which the listing does not hold, and is free of the limit on the number of names.
        if (tutti)
            includi.clear();
    }
    opz_.archivio = zipFile_;
    opz_.destinazione = unzipFolder_;
    opz_.elenco = 0;
    return esegui(includi) == EsitoOk;
}

QString cUnzip::UnzipFolder() const { return unzipFolder_; }
void cUnzip::setUnzipFolder(const QString &v) { unzipFolder_ = v; }
QString cUnzip::ZipFile() const { return zipFile_; }

void cUnzip::setZipFile(const QString &v)
{
    zipFile_ = v;
    // The list and its selections belong to the previous archive; left in place, they would choose
    // entries by name in the new one.
    voci_.clear();
}

void cUnzip::GetVersion(int32_t &lMajor, int32_t &lMinor, int32_t &lRevision, QDateTime &,
                        QString &sExtraInfo) const
{
    // "1.10.1" gives 1, 10 and 1. If the library is unavailable the list is empty, and value()
    // with toInt() makes all three numbers 0. The date argument is left as it was.
    const QStringList parti = fvzip::LibreriaZip()
                                  ? QString::fromLatin1(fvzip::libzip().zip_libzip_version()).split(QLatin1Char('.'))
                                  : QStringList();
    lMajor = parti.value(0).toInt();
    lMinor = parti.value(1).toInt();
    lRevision = parti.value(2).toInt();
    sExtraInfo = QString().leftJustified(10, QLatin1Char(' '));
}

// "a/b/c.txt" is stored as the folder "a\b" and the name "c.txt"; a path without separators has an
// empty folder.
void cUnzip::AddDirectoryEntry(const QString &percorso, const QDateTime &data, int32_t dimensione, int32_t crc,
                               bool cifrato, int32_t rapporto, const QString &metodo)
{
    QString p = percorso;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const qsizetype taglio = p.lastIndexOf(QLatin1Char('\\'));
    Voce v;
    v.cartella = taglio < 0 ? QString() : p.left(taglio);
    v.nome = taglio < 0 ? p : p.mid(taglio + 1);
    if (v.nome.isEmpty())
        return; // a folder entry
    v.dimensione = dimensione;
    v.rapporto = rapporto;
    v.metodo = metodo;
    v.data = data;
    v.crc = crc;
    v.cifrato = cifrato;
    // Entries start out selected, so Directory() followed directly by Unzip() extracts everything.
    v.selezionato = true;
    voci_.append(v);
}

bool cUnzip::ServiceCancel(const QString &nome)
{
    QString t = nome;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return fvzip::chiediAnnullamento(onCancel, t);
}

// The answer starts as "do not overwrite", so with no callback the existing file is kept.
// Exceptions from the callback are stopped here and do not end the extraction.
EUZOverWriteResponse cUnzip::RequestOverwrite(const QString &file)
{
    EUZOverWriteResponse risposta = euzDoNotOverwrite;
    if (onOverwritePrompt) {
        try {
            onOverwritePrompt(file, risposta);
        } catch (...) {
        }
    }
    return risposta;
}

QString cUnzip::RequestPassword()
{
    // Once the user has given an empty answer the callback is not called again in this run, so an
    // archive with many encrypted entries does not repeat the question for each.
    if (passwordRifiutata_)
        return QString();
    const QString password = fvzip::chiediTesto(onPasswordRequest);
    if (password.isEmpty())
        passwordRifiutata_ = true;
    return password;
}

void cUnzip::ReportProgress(const QString &messaggio)
{
    fvzip::riportaProgresso(onProgress, messaggio);
}
