#include "app/FileBlocco.h"
#include "app/Attese.h"
#include "app/VistaMontaggio.h"
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace dicor {

namespace {

const QByteArray kIntestazione = QByteArrayLiteral("Dicor2016 archivio in uso");
// A lock is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMassimo = 16 * 1024;
// How long a turn may stay unchanged, as this process sees it, before it is
// judged left behind (see FileBlocco.h).
constexpr qint64 kTurnoAbbandonatoMs = 5000;
// How long a network mount may show a name from what it keeps in memory after
// the name has gone on the server (sshfs keeps attributes 20 seconds).
constexpr qint64 kVitaCacheAttributiMs = 25000;
// At most so many leftovers are cleared in one turn: a folder full of them
// is cleared over several turns, none of which lasts long.
constexpr int kAvanziPerTurno = 64;

QByteArray nomeFile(const QString &file)
{
    return QFile::encodeName(file);
}

int renameNoReplace(const char *da, const char *a)
{
#ifdef RENAME_NOREPLACE
    return ::renameat2(AT_FDCWD, da, AT_FDCWD, a, RENAME_NOREPLACE);
#else
    errno = ENOSYS;
    return -1;
#endif
}

std::atomic<qint64> etaTurnoAbbandonatoMs{kTurnoAbbandonatoMs};
std::atomic<qint64> vitaCacheAttributiMs{kVitaCacheAttributiMs};

// How old a leftover must be, by the file server's own clock, before it is
// cleared though its party cannot be judged ended: far longer than any
// party uses one (a turn waited for, a mark written, a turn given back).
qint64 vitaAvanziMs()
{
    return std::max(24 * etaTurnoAbbandonatoMs.load(), 3 * vitaCacheAttributiMs.load());
}

QMutex &mutexChiamate()
{
    static QMutex m;
    return m;
}

ChiamateFile &chiamate()
{
    static ChiamateFile c = ChiamateDiSistema();
    return c;
}

ChiamateFile chiamateInUso()
{
    QMutexLocker l(&mutexChiamate());
    return chiamate();
}

// The attributes of `nome` itself (a link not followed), as the file system
// shows them.
int statoDi(const QString &nome, struct stat *st)
{
    const ChiamateFile c = chiamateInUso();
    const QByteArray n = nomeFile(nome);
    return c.stato ? c.stato(n.constData(), st) : ::lstat(n.constData(), st);
}

// The start time of a process as /proc counts it and its state letter;
// nullopt when its entry cannot be read (gone, or hidden from this user).
struct StatoProcesso {
    QString avvio;
    QChar stato;
};
std::optional<StatoProcesso> statoProcesso(qint64 pid)
{
    const fv::outside::FileRead r = fv::outside::readFile(QStringLiteral("/proc/%1/stat").arg(pid), 4096);
    if (r.result != fv::outside::ReadResult::Ok)
        return std::nullopt;
    const QString riga = QString::fromLatin1(r.bytes);
    // "pid (name) state ppid ..."; the name may hold blanks and parentheses.
    const qsizetype chiusa = riga.lastIndexOf(u')');
    if (chiusa < 0)
        return std::nullopt;
    const QStringList campi = riga.mid(chiusa + 1).split(u' ', Qt::SkipEmptyParts);
    // Field 3 (state) is the first after the name, field 22 the start time.
    if (campi.size() < 20)
        return std::nullopt;
    return StatoProcesso{campi.at(19), campi.at(0).at(0)};
}

QString nomeUtente()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString idMacchina()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QSysInfo::machineHostName() : QString::fromLatin1(id);
}

QString avvioSistemaCorrente()
{
    return QString::fromLatin1(QSysInfo::bootUniqueId());
}

// The process-number space of this process ("pid:[4026531836]"); empty
// when the system does not tell.
QString spazioProcessiCorrente()
{
    char buffer[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", buffer, sizeof buffer - 1);
    return n > 0 ? QString::fromLatin1(buffer, n) : QString();
}

QString casuale()
{
    quint64 n[2];
    QRandomGenerator::system()->fillRange(n);
    return QString::number(n[0], 16) + QString::number(n[1], 16);
}

// This workstation's system starts, as far as this user has seen them.
QString fileAvvii()
{
    return fv::places::dataDir() + QStringLiteral("AvviiSistema.txt");
}

QStringList avviiNoti()
{
    const fv::outside::FileRead r = fv::outside::readFile(fileAvvii(), kMassimo, fv::outside::Links::Refuse);
    if (r.result != fv::outside::ReadResult::Ok)
        return {};
    return QString::fromLatin1(r.bytes).split(u'\n', Qt::SkipEmptyParts);
}

bool scriviTutto(int fd, const QByteArray &testo, bool suDisco)
{
    qsizetype scritti = 0;
    while (scritti < testo.size()) {
        const ssize_t n = ::write(fd, testo.constData() + scritti, static_cast<size_t>(testo.size() - scritti));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        scritti += n;
    }
    return !suDisco || ::fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS;
}

// A file created only when no file has the name, with the whole text in it.
Creazione creaEsclusivo(const QString &file, const QByteArray &testo, int &errore, bool suDisco)
{
    const int fd = ::open(nomeFile(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        errore = errno;
        return errore == EEXIST ? Creazione::Esiste : Creazione::Errore;
    }
    // Read by every installation, whatever this user's umask.
    ::fchmod(fd, 0644);
    const bool ok = scriviTutto(fd, testo, suDisco);
    errore = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(nomeFile(file).constData());
        return Creazione::Errore;
    }
    return Creazione::Creato;
}

// The folder of a file's name ("" or ending with "/").
QString cartellaDi(const QString &file)
{
    const qsizetype barra = file.lastIndexOf(u'/');
    return barra < 0 ? QString() : file.left(barra + 1);
}

// What a wait for another installation's turn beside the lock `file` says.
QString messaggioTurno(const QString &file)
{
    return QStringLiteral("Attesa che un'altra postazione finisca di riservare o liberare l'archivio nella cartella "
                          "'%1'...")
        .arg(CartellaPerMessaggio(cartellaDi(file)));
}

// Whether a listing of `cartella` is the disk's own. The client of a
// network or FUSE mount (sshfs above all) keeps the attributes a listing
// shows and answers the database's own look-ups from them for a while, so
// that the database would take a journal another computer has just removed
// for one still there: such a folder is never listed. Asked of the system
// once a folder.
bool elencoDelDisco(const QString &cartella)
{
    if (const ChiamateFile c = chiamateInUso(); c.elencabile)
        return c.elencabile(nomeFile(cartella).constData());
    static QMutex mutex;
    static QHash<QString, bool> visti;
    QMutexLocker l(&mutex);
    if (const auto v = visti.constFind(cartella); v != visti.constEnd())
        return *v;
    struct statfs fs {};
    if (::statfs(cartella.isEmpty() ? "." : nomeFile(cartella).constData(), &fs) != 0)
        return false;
    bool proprio = true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546UL: // FUSE: sshfs, gvfs and the like
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
        proprio = false;
        break;
    default:
        break;
    }
    visti.insert(cartella, proprio);
    return proprio;
}

// On a folder that is not listed (elencoDelDisco), the folder beside the
// lock where the parties make their files and turns and put what they give
// back, so that their leftovers are found by a listing of it alone. It
// stays, empty, while nobody is at work: removed, it would still be shown
// by such a mount to the others, who could then make nothing in it.
const QString kAppoggio = QStringLiteral("ArchivioInUso.appoggio");

// The name of a party's own `tipo` of `file`, by `valore`: beside `file`
// where the folder is listed, otherwise in the staging folder (made when
// missing, for every installation), or beside `file` where that folder
// cannot be had.
QString nomeProprio(const QString &file, const QString &valore, const char *tipo)
{
    if (elencoDelDisco(cartellaDi(file)))
        return file + u'.' + valore + u'.' + QLatin1String(tipo);
    const QString cartella = cartellaDi(file) + kAppoggio;
    const QByteArray nome = nomeFile(cartella);
    bool pronta = ::mkdir(nome.constData(), 0777) == 0;
    if (pronta) {
        ::chmod(nome.constData(), 0777);
    } else if (errno == EEXIST) {
        struct stat st {};
        pronta = ::lstat(nome.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    const QString proprio = file.mid(file.lastIndexOf(u'/') + 1) + u'.' + valore + u'.' + QLatin1String(tipo);
    return pronta ? cartella + u'/' + proprio : cartellaDi(file) + proprio;
}

// Makes a name nomeProprio gives with `fai`, again under a new name while
// the staging folder vanishes under it (removed by someone meanwhile): true
// when `fai` succeeded.
bool nelloAppoggio(const std::function<QString()> &nome, const std::function<bool(const QString &)> &fai)
{
    for (int volta = 0;; ++volta) {
        if (fai(nome()))
            return true;
        if (errno != ENOENT || volta >= 5)
            return false;
    }
}

// A failure to create a new file in a folder that says nothing can be
// created there: read-only, no permission, no room.
bool nullaSiCrea(int e)
{
    return e == EACCES || e == EPERM || e == EROFS || e == ENOSPC || e == EDQUOT;
}

bool senzaCollegamenti(int e)
{
    return e == EPERM || e == ENOSYS || e == EOPNOTSUPP || e == EMLINK || e == EXDEV || e == EACCES;
}

bool senzaRinominaEsclusiva(int e)
{
    return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EPERM;
}

// How long a take-over or a release waits for its turn: long enough to see
// a turn left behind for what it is, and end it, within one wait.
int attesaTurnoMs()
{
    return static_cast<int>(etaTurnoAbbandonatoMs + 1000);
}

// Every failure of a rename that means "the name is taken": by a file, by a
// folder with something in it (a server over sftp answers EPERM).
bool nomeOccupato(int e)
{
    return e == EEXIST || e == ENOTEMPTY || e == ENOTDIR || e == EISDIR || e == EPERM || e == EBUSY;
}

// Puts `da` back at `a` only where nobody is: a rename that replaces
// nothing, else a link (then only this party's second name for the file
// goes). False when the name is taken or the file system can do neither:
// `da` then stays where it is.
bool rimetti(const QString &da, const QString &a)
{
    const ChiamateFile c = chiamateInUso();
    if (c.rinominaSenzaSostituire(nomeFile(da).constData(), nomeFile(a).constData()) == 0)
        return true;
    if (c.collega(nomeFile(da).constData(), nomeFile(a).constData()) == 0) {
        ::unlink(nomeFile(da).constData());
        return true;
    }
    return false;
}

// How many times a party makes again what another cleared or moved aside
// under it (it stalled for longer than any party uses one, or the staging
// folder was another user's) before it gives up.
constexpr int kRifatti = 5;

// Whether `nome` is in the staging folder beside `file`.
bool nelloAppoggioDi(const QString &file, const QString &nome)
{
    return nome.startsWith(cartellaDi(file) + kAppoggio + u'/');
}

// What tells the thing at `nome` from another made there later, or the same
// after anything was made in it or taken from it; empty when nothing is
// there.
QByteArray segnoDi(const QString &nome, struct stat *visto = nullptr)
{
    struct stat st {};
    if (statoDi(nome, &st) != 0)
        return {};
    if (visto)
        *visto = st;
    return QByteArray::number(quint64(st.st_ino)) + ':' + QByteArray::number(st.st_mode) + ':'
           + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec))
           + ':' + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

// The name of the user `uid`, else its number.
QString nomeDiUtente(uid_t uid)
{
    if (const passwd *pw = getpwuid(uid); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

// Why `nome` (a folder when `cartella`) could not be moved: `errore` of the
// rename, read against its folder's permissions.
QString perchéNonSiSposta(const QString &nome, bool cartella, int errore)
{
    const QString pronome = cartella ? QStringLiteral("spostarla") : QStringLiteral("spostarlo");
    struct stat dati {};
    struct stat cosa {};
    const QString cartellaDati = cartellaDi(nome);
    if ((errore == EPERM || errore == EACCES)
        && ::stat(cartellaDati.isEmpty() ? "." : nomeFile(cartellaDati).constData(), &dati) == 0
        && (dati.st_mode & S_ISVTX) != 0 && statoDi(nome, &cosa) == 0 && cosa.st_uid != ::geteuid()
        && dati.st_uid != ::geteuid())
        return QStringLiteral("la cartella dati ha il permesso speciale 'sticky' (come /tmp), per il quale solo il suo "
                              "proprietario, quello della cartella dati o l'amministratore possono %1")
            .arg(pronome);
    if (errore == EPERM || errore == EACCES)
        return QStringLiteral("questo utente non ha il permesso di %1").arg(pronome);
    if (errore == EROFS)
        return QStringLiteral("la cartella dati è in sola lettura");
    return fv::outside::systemReason(errore);
}

// `nome` as what stands in the way: its kind and owner as the file system
// shows them.
Intralcio intralcioDi(const QString &nome)
{
    Intralcio i;
    i.nome = nome;
    struct stat st {};
    if (statoDi(nome, &st) == 0) {
        i.cartella = S_ISDIR(st.st_mode);
        i.proprietario = nomeDiUtente(st.st_uid);
    }
    return i;
}

// A failure that says this user may not do it.
bool senzaPermesso(int e)
{
    return e == EACCES || e == EPERM;
}

// What a creation in the staging folder refused for permission means.
enum class Appoggio {
    Libero,    // the staging folder is gone or was moved aside: the caller makes its name again
    Rifiutato, // the data folder itself refuses: `errno` tells
    Intralcio  // the staging folder stays in the way: named in the Intralcio
};

// After a creation in the staging folder beside `file` was refused for
// permission: whether the data folder refuses as well (nothing can be
// created there), or the staging folder alone, another user's that this
// one cannot write to. That is judged as anything foreign at the turn's
// name: once it has stood unchanged for a turn's life (no party is making
// or giving back anything in it) it is moved aside whole, under a name of
// its own (ArchivioInUso.appoggio.<value>.estraneo), and never removed;
// otherwise it is named with its owner and why.
Appoggio liberaAppoggio(const QString &file, Intralcio *ostacolo)
{
    const QString cartella = cartellaDi(file);
    {
        // The data folder itself, tried with a name of this party's own,
        // removed at once.
        int errore = 0;
        const QString prova = file + u'.' + casuale() + QStringLiteral(".tmp");
        if (creaEsclusivo(prova, QByteArray(), errore, false) == Creazione::Creato) {
            ::unlink(nomeFile(prova).constData());
        } else if (nullaSiCrea(errore)) {
            errno = errore;
            return Appoggio::Rifiutato;
        }
    }
    const QString appoggio = cartella + kAppoggio;
    const QDeadlineTimer scadenza(attesaTurnoMs());
    QByteArray primo;
    std::optional<AttesaConMessaggio> attesa;
    for (;;) {
        struct stat st {};
        LetturaBlocco visto;
        visto.firma = segnoDi(appoggio, &st);
        // Gone, replaced by a new one, or no folder any more: made again
        // (beside the lock where it is no folder).
        if (visto.firma.isEmpty() || !S_ISDIR(st.st_mode))
            return Appoggio::Libero;
        const QByteArray nodo = visto.firma.left(visto.firma.indexOf(':'));
        if (primo.isEmpty())
            primo = nodo;
        else if (nodo != primo)
            return Appoggio::Libero;
        Intralcio i = intralcioDi(appoggio);
        i.rimedio = QStringLiteral("L'utente %1 o l'amministratore del sistema può rimuovere la cartella '%2', o "
                                   "permettere a tutti di scrivervi; poi premere 'Riprova'.")
                        .arg(i.proprietario, appoggio);
        if (MsInvariato(appoggio, visto) > etaTurnoAbbandonatoMs) {
            const QString aParte = appoggio + u'.' + casuale() + QStringLiteral(".estraneo");
            const ChiamateFile c = chiamateInUso();
            if (c.rinomina(nomeFile(appoggio).constData(), nomeFile(aParte).constData()) == 0) {
                // Another may have put a new one in its place since the
                // look: that goes back where nobody is.
                struct stat mosso {};
                if (::lstat(nomeFile(aParte).constData(), &mosso) == 0 && mosso.st_ino != st.st_ino)
                    rimetti(aParte, appoggio);
                return Appoggio::Libero;
            }
            const int errore = errno;
            if (errore == ENOENT || errore == ESTALE)
                return Appoggio::Libero;
            i.motivo = QStringLiteral(", nella quale questo utente non può scrivere e che non si è potuta mettere da "
                                      "parte: ")
                       + perchéNonSiSposta(appoggio, true, errore);
            i.spostabile = false;
            if (ostacolo)
                *ostacolo = i;
            return Appoggio::Intralcio;
        }
        if (scadenza.hasExpired()) {
            // Changed all along: other parties are at work in it.
            i.motivo = QStringLiteral(", nella quale questo utente non può scrivere e che altre installazioni stanno "
                                      "usando");
            if (ostacolo)
                *ostacolo = i;
            return Appoggio::Intralcio;
        }
        if (!attesa)
            attesa.emplace(QStringLiteral("Attesa che la cartella di appoggio '%1' dell'utente %2 non sia più in "
                                          "uso...")
                               .arg(CartellaPerMessaggio(appoggio), i.proprietario),
                           attesaTurnoMs());
        attesa->pausa(10);
    }
}

// Whether the file system shows `nome` from what it keeps in memory though
// it is gone on the server (a network mount caching attributes): what it
// shows cannot be opened. Devices are never opened, a FIFO without waiting.
bool mostratoMaAssente(const QString &nome, const struct stat &st)
{
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return false;
    const int fd = ::open(nomeFile(nome).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ENOENT || errno == ESTALE;
}

// The same process on the same system start.
bool stessoProcesso(const TitolareArchivio &a, const TitolareArchivio &b)
{
    return a.postazione == b.postazione && a.macchina == b.macchina && a.processo == b.processo
           && a.avvioProcesso == b.avvioProcesso && a.avvioSistema == b.avvioSistema
           && a.spazioProcessi == b.spazioProcessi;
}

// What the parties leave in the staging folder (and earlier builds beside
// the lock and the presence marks), each under the name it belongs to, a
// value and its kind: a file being made (.tmp), a turn being made (.turno),
// given back (.fine), ended by another (.tolto, then .revocato), a lock
// moved aside by an earlier build (.via). What stood at a turn's name and
// was no turn (.estraneo) is not among them: it is never removed.
const QRegularExpression &nomeAvanzo()
{
    static const QRegularExpression re(QStringLiteral("^(%1|ArchivioInUso\\.\\d+\\.pre)\\.[0-9a-f]+\\.(tmp|turno|fine|tolto|revocato|via)$")
                                           .arg(QRegularExpression::escape(FileBloccoArchivio)));
    return re;
}

// A turn: the removals at one name (take-overs and releases) go one at a
// time through it. It is the folder `file`.subentro, made whole under a name
// of its holder's and put in place by a rename that takes no name already
// taken. It holds the file "titolare" (a value drawn at random for the turn,
// then its holder) and a folder named by that value, into which the holder
// moves the file it removes: such a move names the turn's folder, so it
// succeeds only while that folder is the one at the turn's name. A turn
// ended by another (moved away from the name) can therefore move nothing
// any more, however late its moves reach the file system.
class Turno {
public:
    explicit Turno(const QString &file) : file_(file), turno_(file + QStringLiteral(".subentro")) {}
    ~Turno() { restituisci(); }
    Turno(const Turno &) = delete;
    Turno &operator=(const Turno &) = delete;

    // True once this party holds the turn. Otherwise the wait ended with
    // something at the turn's name, or the staging folder in the way
    // (`ostacolo()`), or the folder refused the turn (nothing can be
    // created there). A turn being made that another party cleared (this
    // one stalled for longer than any party uses one) is made again.
    bool prendi()
    {
        ostacolo_ = {};
        for (int volta = 0;; ++volta) {
            switch (tenta(volta < kRifatti)) {
            case Esito::Preso:
                return true;
            case Esito::NonPreso:
                return false;
            case Esito::Daccapo:
                break;
            }
        }
    }

    // What stood at the turn's name when the wait for the turn ended, or
    // the staging folder that stood in the way.
    const Intralcio &ostacolo() const { return ostacolo_; }

    // Moves `file` into this turn's folder and removes it when `stesso`
    // holds for what was moved; anything else goes back under its name
    // where nobody is, and otherwise stays, untouched. True when removed.
    bool rimuovi(const std::function<bool(const LetturaBlocco &)> &stesso)
    {
        if (!preso_)
            return false;
        const QString dentro = turno_ + u'/' + valore_ + u'/' + nomeBase();
        const ChiamateFile c = chiamateInUso();
        // Fails when the turn is no longer this one: nothing moved. A file
        // this user may not move (another user's, in a data folder with the
        // sticky bit) is named with its owner and why.
        if (c.rinomina(nomeFile(file_).constData(), nomeFile(dentro).constData()) != 0) {
            const int errore = errno;
            if (senzaPermesso(errore) || errore == EROFS) {
                ostacolo_ = intralcioDi(file_);
                ostacolo_.motivo =
                    QStringLiteral(", che non si è potuto togliere: ") + perchéNonSiSposta(file_, false, errore);
                ostacolo_.rimedio = QStringLiteral("L'utente %1 o l'amministratore del sistema può rimuovere '%2'; "
                                                   "poi premere 'Riprova'.")
                                        .arg(ostacolo_.proprietario, file_);
                ostacolo_.spostabile = false;
            }
            return false;
        }
        stesso_ = stesso;
        spostato_ = true;
        const LetturaBlocco l = LeggiBlocco(dentro);
        if (l.stato == LetturaBlocco::Stato::Assente)
            return false; // the turn ended meanwhile: looked at where it went, on giving the turn back
        if (stesso(l)) {
            if (::unlink(nomeFile(dentro).constData()) == 0)
                spostato_ = false;
            return true;
        }
        // Another's, though no other removal could run: back where nobody is.
        if (rimetti(dentro, file_))
            spostato_ = false;
        return false;
    }

private:
    enum class Esito { Preso, NonPreso, Daccapo };

    // One try at the turn; Daccapo (only when `ancora`) when what this
    // party made for it was cleared or moved aside under it. While a turn
    // stands at the name (its "titolare" read from the file system), it is
    // judged before this party makes one of its own, and one made already
    // is taken apart: a party killed while it waits leaves nothing behind,
    // however many are killed in a row before one lives to hold the turn.
    Esito tenta(bool ancora)
    {
        QString pronto;
        QDeadlineTimer scadenza(attesaTurnoMs());
        // What a mount shows from memory may keep the wait this much longer.
        const QDeadlineTimer limite(attesaTurnoMs() + vitaCacheAttributiMs);
        const auto attendiAncora = [&](qint64 ms) {
            if (scadenza.remainingTime() < ms)
                scadenza.setRemainingTime(std::min(ms, limite.remainingTime()));
        };
        const auto lascia = [&] {
            if (!pronto.isEmpty())
                smonta(pronto);
            pronto.clear();
        };
        // Whether the wait, once it is one, is for what a mount shows from
        // memory.
        std::optional<AttesaConMessaggio> attesa;
        bool attesaVista = false;
        for (;;) {
            int messo = 1;
            if (titolare(turno_)) {
                lascia();
            } else {
                if (pronto.isEmpty()) {
                    if (const std::optional<Esito> e = prepara(pronto, ancora))
                        return *e;
                }
                messo = metti(pronto);
                const int erroreMetti = errno;
                if (messo == 0) {
                    preso_ = true;
                    sgombra();
                    return Esito::Preso;
                }
                // Cleared under this party by the one that held the turn.
                if (messo < 0 && ancora && (erroreMetti == ENOENT || erroreMetti == ESTALE) && !esiste(pronto))
                    return Esito::Daccapo;
            }
            if (messo < 0 || scadenza.hasExpired()) {
                if (messo > 0) {
                    ostacolo_ = intralcioDi(turno_);
                    ostacolo_.motivo = ostacolo_.cartella ? QStringLiteral(", che non si è potuta mettere da parte")
                                                          : QStringLiteral(", che non si è potuto mettere da parte");
                }
                lascia();
                return Esito::NonPreso;
            }
            // What stands at the name: a turn, judged by its "titolare" file,
            // or anything else (a file an earlier build left, a FIFO, a
            // link, a folder, one this user may not read), judged by what
            // the name shows. Either is ended once it is seen unchanged for
            // a turn's life; what a mount shows from memory only once that
            // memory has surely gone too. What this user cannot move at
            // all ends the wait at once: it is named.
            LetturaBlocco visto;
            qint64 vita = etaTurnoAbbandonatoMs;
            if (const std::optional<QByteArray> chi = titolare(turno_)) {
                visto.firma = *chi;
            } else {
                struct stat st {};
                visto.firma = segnoDi(turno_, &st);
                if (visto.firma.isEmpty()) {
                    QThread::msleep(5); // given back meanwhile
                    continue;
                }
                if (mostratoMaAssente(turno_, st)) {
                    vita = std::max(vita, vitaCacheAttributiMs.load());
                    visto.firma += ":assente";
                }
            }
            const qint64 eta = MsInvariato(turno_, visto);
            if (vita > etaTurnoAbbandonatoMs)
                attendiAncora(vita - eta + 1000);
            if (eta > vita) {
                switch (termina()) {
                case Fine::Tolto:
                    break;
                case Fine::Assente:
                    attendiAncora(vitaCacheAttributiMs + 1000); // shown, not there: the same
                    break;
                case Fine::Rifiutato:
                    lascia();
                    return Esito::NonPreso;
                }
            }
            const bool vista = vita > etaTurnoAbbandonatoMs;
            if (!attesa || vista != attesaVista) {
                attesa.reset();
                attesa.emplace(vista ? MessaggioAttesaVista(turno_) : messaggioTurno(file_),
                               vista ? limite.remainingTime() : scadenza.remainingTime());
                attesaVista = vista;
            }
            attesa->pausa(10);
        }
    }

    // Makes this party's turn whole under a name of its own (`pronto`),
    // ready to be put in place, with a new value: nullopt once made,
    // otherwise how the try ends.
    std::optional<Esito> prepara(QString &pronto, bool ancora)
    {
        valore_ = casualeTurno();
        testo_ = valore_.toLatin1() + '\n' + TitolareArchivio::Corrente().testo();
        int errore = 0;
        if (!nelloAppoggio([&] { return pronto = proprio("turno"); },
                           [](const QString &n) { return ::mkdir(nomeFile(n).constData(), 0777) == 0; })) {
            const int errorePronto = errno;
            const QString dove = pronto;
            pronto.clear();
            // The staging folder of another user, this one may not write
            // to: moved aside, or named.
            if (ancora && senzaPermesso(errorePronto) && nelloAppoggioDi(file_, dove)
                && liberaAppoggio(file_, &ostacolo_) == Appoggio::Libero)
                return Esito::Daccapo;
            return Esito::NonPreso;
        }
        // Read, and moved when ended, by every installation, whatever this
        // user's umask.
        ::chmod(nomeFile(pronto).constData(), 0777);
        if (::mkdir(nomeFile(pronto + u'/' + valore_).constData(), 0777) != 0
            || creaEsclusivo(pronto + QStringLiteral("/titolare"), testo_, errore, false) != Creazione::Creato) {
            const bool tolto = !esiste(pronto);
            smonta(pronto);
            pronto.clear();
            return ancora && tolto ? Esito::Daccapo : Esito::NonPreso;
        }
        return std::nullopt;
    }

    static bool esiste(const QString &nome)
    {
        struct stat st {};
        return ::lstat(nomeFile(nome).constData(), &st) == 0;
    }

    static QString casualeTurno()
    {
        quint64 n[2];
        QRandomGenerator::system()->fillRange(n);
        return QStringLiteral("%1%2").arg(n[0], 16, 16, QLatin1Char('0')).arg(n[1], 16, 16, QLatin1Char('0'));
    }

    // The names of this party's own, beside the file, by the turn's value.
    QString proprio(const char *cosa) const { return proprioDi(valore_, cosa); }
    QString proprioDi(const QString &valore, const char *cosa) const { return nomeProprio(file_, valore, cosa); }
    // Beside the file, where a listed folder has them all (and earlier
    // builds put them everywhere).
    QString accanto(const QString &valore, const char *cosa) const
    {
        return file_ + u'.' + valore + u'.' + QLatin1String(cosa);
    }
    QString nomeBase() const { return file_.mid(file_.lastIndexOf(u'/') + 1); }

    // The "titolare" file of the turn folder `cartella`, when it is one
    // (read from the file system, never from what it keeps in memory).
    static std::optional<QByteArray> titolare(const QString &cartella)
    {
        const fv::outside::FileRead r =
            fv::outside::readFile(cartella + QStringLiteral("/titolare"), kMassimo, fv::outside::Links::Refuse);
        if (r.result != fv::outside::ReadResult::Ok)
            return std::nullopt;
        const QByteArray valore = r.bytes.left(r.bytes.indexOf('\n'));
        const auto esadecimale = [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; };
        if (valore.size() != 32 || !std::all_of(valore.begin(), valore.end(), esadecimale))
            return std::nullopt;
        return r.bytes;
    }
    static QString valoreDi(const QByteArray &titolare) { return QString::fromLatin1(titolare.left(32)); }
    static std::optional<TitolareArchivio> parteDi(const QByteArray &titolare)
    {
        return TitolareArchivio::DaTesto(titolare.mid(titolare.indexOf('\n') + 1));
    }

    // 0 when this turn was put at the turn's name, 1 when the name is taken,
    // -1 when the folder refuses it.
    int metti(const QString &pronto) const
    {
        const ChiamateFile c = chiamateInUso();
        if (c.rinominaSenzaSostituire(nomeFile(pronto).constData(), nomeFile(turno_).constData()) == 0)
            return 0;
        int errore = errno;
        if (!senzaRinominaEsclusiva(errore))
            return nomeOccupato(errore) ? 1 : -1;
        // A plain rename: it replaces neither a file nor a folder with
        // anything in it (a turn always has), only an empty folder.
        if (c.rinomina(nomeFile(pronto).constData(), nomeFile(turno_).constData()) == 0)
            return 0;
        errore = errno;
        return nomeOccupato(errore) ? 1 : -1;
    }

    // Ends what stands at the turn's name, judged left behind: a turn is
    // moved away under a name of its holder's, who alone removes it while
    // it may still come back; anything else is moved aside whole, under a
    // name of its own, and never removed. Whatever turn is there by then
    // ends so (a stall may have let the name change hands since the
    // judgement): its holder can move nothing more, and asks again.
    // Assente when the name showed what is not there; Rifiutato when this
    // user may not move it (the folder's permissions: a folder with the
    // sticky bit keeps another user's things where they are): it is then
    // named in `ostacolo_`, with its owner and why.
    enum class Fine { Tolto, Assente, Rifiutato };
    Fine termina()
    {
        const ChiamateFile c = chiamateInUso();
        // Into the staging folder where it has one; beside the file when it
        // cannot go there (what another user may keep others from moving
        // out of the folder).
        QString tolto;
        if (!nelloAppoggio([&] { return tolto = nomeProprio(file_, casuale(), "tolto"); },
                           [&](const QString &n) {
                               return c.rinomina(nomeFile(turno_).constData(), nomeFile(n).constData()) == 0;
                           })) {
            if (errno == ENOENT || errno == ESTALE)
                return Fine::Assente;
            tolto = accanto(casuale(), "tolto");
            if (c.rinomina(nomeFile(turno_).constData(), nomeFile(tolto).constData()) != 0) {
                const int errore = errno;
                if (errore == ENOENT || errore == ESTALE)
                    return Fine::Assente;
                if (!senzaPermesso(errore) && errore != EROFS)
                    return Fine::Tolto; // looked at again, until the wait ends
                ostacolo_ = intralcioDi(turno_);
                ostacolo_.motivo = (ostacolo_.cartella ? QStringLiteral(", che non si è potuta mettere da parte: ")
                                                       : QStringLiteral(", che non si è potuto mettere da parte: "))
                                   + perchéNonSiSposta(turno_, ostacolo_.cartella, errore);
                ostacolo_.rimedio = QStringLiteral("L'utente %1 o l'amministratore del sistema può rimuovere '%2'; "
                                                   "poi premere 'Riprova'.")
                                        .arg(ostacolo_.proprietario, turno_);
                ostacolo_.spostabile = false;
                return Fine::Rifiutato;
            }
        }
        if (const std::optional<QByteArray> chi = titolare(tolto)) {
            // Into the staging folder; beside the file when it cannot go
            // there (a turn of an earlier build that others may not move).
            const QString valore = valoreDi(*chi);
            QString revocato;
            bool messo = nelloAppoggio([&] { return revocato = proprioDi(valore, "revocato"); },
                                       [&](const QString &n) {
                                           return c.rinomina(nomeFile(tolto).constData(), nomeFile(n).constData()) == 0;
                                       });
            if (!messo) {
                revocato = accanto(valore, "revocato");
                messo = c.rinomina(nomeFile(tolto).constData(), nomeFile(revocato).constData()) == 0;
            }
            if (messo) {
                // Its holder has ended: nobody will come back for it, and it
                // is cleared now, where no listing finds it later.
                const std::optional<TitolareArchivio> parte = parteDi(*chi);
                if (parte && parte->vita() == TitolareArchivio::Vita::Terminato)
                    sgombraAvanzo(cartellaDi(file_), revocato, timespec{}, false);
            }
            return Fine::Tolto;
        }
        c.rinomina(nomeFile(tolto).constData(), nomeFile(file_ + u'.' + casuale() + QStringLiteral(".estraneo")).constData());
        return Fine::Tolto;
    }

    // Gives the turn back: off the name when it is still this one, then
    // what is left of it removed, found by its value; never anything else.
    void restituisci()
    {
        if (!preso_)
            return;
        preso_ = false;
        const ChiamateFile c = chiamateInUso();
        bool fuori = true; // ended by another
        if (titolare(turno_) == testo_) {
            QString fine;
            const auto via = [&](const QString &n) {
                return c.rinomina(nomeFile(turno_).constData(), nomeFile(n).constData()) == 0;
            };
            // Beside the file when the staging folder refuses it (another
            // user's, put there meanwhile).
            if (nelloAppoggio([&] { return fine = proprio("fine"); }, via)
                || (senzaPermesso(errno) && nelloAppoggioDi(file_, fine) && via(fine = accanto(valore_, "fine")))) {
                // A stall between the look and the move may have moved another's.
                const std::optional<QByteArray> chi = titolare(fine);
                if (chi == testo_) {
                    smonta(fine);
                    fuori = false;
                } else if (chi) {
                    if (c.rinomina(nomeFile(fine).constData(), nomeFile(proprioDi(valoreDi(*chi), "revocato")).constData()) != 0)
                        c.rinomina(nomeFile(fine).constData(), nomeFile(accanto(valoreDi(*chi), "revocato")).constData());
                } else {
                    rimetti(fine, turno_);
                }
            }
        }
        if (!fuori)
            return;
        // Ended by another: what it left of this turn, under this turn's
        // value, once the one that ended it has named it so (right after
        // moving it away: it is given that long).
        const QString revocati[] = {proprio("revocato"), accanto(valore_, "revocato")};
        QDeadlineTimer scadenza(etaTurnoAbbandonatoMs.load());
        std::optional<AttesaConMessaggio> attesa;
        for (;;) {
            for (const QString &revocato : revocati) {
                if (titolare(revocato) == testo_) {
                    smonta(revocato);
                    return;
                }
            }
            if (scadenza.hasExpired())
                return;
            if (!attesa)
                attesa.emplace(messaggioTurno(file_), scadenza.remainingTime());
            attesa->pausa(10);
        }
    }

    // Removes this turn's folder `cartella` (away from the turn's name) and
    // what this turn put in it, each found still its own: the "titolare"
    // file by its text, the file it moved by the judgement it was moved on.
    // A file of another's that could not be put back keeps the folder.
    void smonta(const QString &cartella)
    {
        const QString interna = cartella + u'/' + valore_;
        if (spostato_) {
            const QString mosso = interna + u'/' + nomeBase();
            const LetturaBlocco l = LeggiBlocco(mosso);
            if (l.stato == LetturaBlocco::Stato::Assente)
                spostato_ = false;
            else if (stesso_(l))
                spostato_ = ::unlink(nomeFile(mosso).constData()) != 0;
            else
                spostato_ = !rimetti(mosso, file_);
        }
        ::rmdir(nomeFile(interna).constData());
        const QString chi = cartella + QStringLiteral("/titolare");
        if (LeggiBlocco(chi).testo == testo_)
            ::unlink(nomeFile(chi).constData());
        ::rmdir(nomeFile(cartella).constData());
    }

    // Inside the turn, which no other party holds: clears what the lock's
    // parties left beside it (nomeAvanzo) that none of them can still be
    // using, a few at a time. One is cleared when the party it names ran on
    // this system and the system says it has ended, or when it has lain
    // there far longer than any party uses one, as the file server's clock
    // tells against the turn just put in place (two times of one clock).
    // Each is read before it goes: a file only when it is a lock, a turn's
    // folder only with what its party put in it; a lock that its party had
    // moved in goes back under its name where nobody is, unless it was the
    // party's own or its holder has ended. Anything else stays.
    void sgombra()
    {
        struct stat ora {};
        if (statoDi(turno_, &ora) != 0)
            return;
        const QString cartella = cartellaDi(file_);
        QStringList avanzi;
        const auto elenca = [&](const QString &dove) {
            DIR *d = ::opendir(dove.isEmpty() ? "." : nomeFile(dove).constData());
            if (!d)
                return;
            while (const dirent *e = ::readdir(d)) {
                const QString nome = QFile::decodeName(e->d_name);
                if (nomeAvanzo().match(nome).hasMatch())
                    avanzi << dove + nome;
            }
            ::closedir(d);
        };
        elenca(cartella + kAppoggio + u'/');
        if (elencoDelDisco(cartella))
            elenca(cartella);
        int tolti = 0;
        for (const QString &avanzo : std::as_const(avanzi)) {
            if (tolti >= kAvanziPerTurno)
                break;
            if (sgombraAvanzo(cartella, avanzo, ora.st_ctim))
                ++tolti;
        }
    }

    // `ora`: the file server's time now (zero: unknown); `rimettere`: a lock
    // its party had moved and that must go back may be put back (inside a
    // turn alone), otherwise the leftover stays.
    static bool sgombraAvanzo(const QString &cartella, const QString &avanzo, const timespec &ora,
                              bool rimettere = true)
    {
        struct stat st {};
        if (::lstat(nomeFile(avanzo).constData(), &st) != 0)
            return false;
        const qint64 eta = (qint64(ora.tv_sec) - qint64(st.st_ctim.tv_sec)) * 1000
                           + (qint64(ora.tv_nsec) - qint64(st.st_ctim.tv_nsec)) / 1000000;
        const bool vecchio = ora.tv_sec != 0 && eta > vitaAvanziMs();
        const auto finito = [&](const std::optional<TitolareArchivio> &t) {
            return vecchio || (t && t->vita() == TitolareArchivio::Vita::Terminato);
        };
        const QString tipo = avanzo.mid(avanzo.lastIndexOf(u'.') + 1);
        // The file it belongs to, beside the lock: the name without its
        // value and kind.
        const QString nome = avanzo.mid(avanzo.lastIndexOf(u'/') + 1);
        const QString base = cartella + nome.left(nome.lastIndexOf(u'.', nome.lastIndexOf(u'.') - 1));
        if (tipo == u"tmp" || tipo == u"via") {
            // A lock or mark being made, or one moved aside to be removed:
            // its party's own.
            if (!S_ISREG(st.st_mode))
                return false;
            const LetturaBlocco l = LeggiBlocco(avanzo);
            // An empty one was cut short before a word of it was written.
            const bool vuoto = l.stato == LetturaBlocco::Stato::Letto && l.testo.isEmpty();
            return ((l.titolare && finito(l.titolare)) || (vuoto && vecchio))
                   && ::unlink(nomeFile(avanzo).constData()) == 0;
        }
        if (!S_ISDIR(st.st_mode))
            return false;
        const std::optional<QByteArray> chi = titolare(avanzo);
        // Not a turn, not to be read, or one cut short while it was made or
        // taken apart: only what holds nothing goes, and a turn being made
        // (which its party may yet fill) only once old.
        if (!chi)
            return (vecchio || tipo != u"turno") && rimuoviSeVuota(avanzo);
        const std::optional<TitolareArchivio> parte = parteDi(*chi);
        if (!finito(parte))
            return false;
        const QString interna = avanzo + u'/' + valoreDi(*chi);
        const QString mosso = interna + u'/' + base.mid(base.lastIndexOf(u'/') + 1);
        const LetturaBlocco l = LeggiBlocco(mosso);
        if (l.stato != LetturaBlocco::Stato::Assente) {
            // Not a lock (it holds nobody), the party's own given back, or
            // one whose holder has ended: removed. Any other goes back.
            const bool via = !l.titolare || (parte && stessoProcesso(*l.titolare, *parte))
                             || l.titolare->vita() == TitolareArchivio::Vita::Terminato;
            if (!(via ? ::unlink(nomeFile(mosso).constData()) == 0 : rimettere && rimetti(mosso, base)))
                return false;
        }
        ::rmdir(nomeFile(interna).constData());
        const QString fileTitolare = avanzo + QStringLiteral("/titolare");
        if (LeggiBlocco(fileTitolare).testo == *chi)
            ::unlink(nomeFile(fileTitolare).constData());
        return ::rmdir(nomeFile(avanzo).constData()) == 0;
    }

    // Removes a turn's folder cut short while it was made or taken apart:
    // when it holds nothing but an empty "titolare" file and an empty folder
    // of a value.
    static bool rimuoviSeVuota(const QString &cartella)
    {
        DIR *d = ::opendir(nomeFile(cartella).constData());
        if (!d)
            return false;
        QStringList dentro;
        while (const dirent *e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                dentro << QFile::decodeName(e->d_name);
        ::closedir(d);
        for (const QString &nome : std::as_const(dentro)) {
            const QString percorso = cartella + u'/' + nome;
            if (nome == u"titolare") {
                const LetturaBlocco l = LeggiBlocco(percorso);
                if (l.stato == LetturaBlocco::Stato::Letto && l.testo.isEmpty())
                    ::unlink(nomeFile(percorso).constData());
            } else if (nome.size() == 32) {
                ::rmdir(nomeFile(percorso).constData());
            }
        }
        return ::rmdir(nomeFile(cartella).constData()) == 0;
    }

    QString file_, turno_, valore_;
    Intralcio ostacolo_;
    QByteArray testo_;
    bool preso_ = false;
    bool spostato_ = false;
    std::function<bool(const LetturaBlocco &)> stesso_;
};

} // namespace

ChiamateFile ChiamateDiSistema()
{
    return ChiamateFile{[](const char *da, const char *a) { return ::link(da, a); }, renameNoReplace,
                        [](const char *da, const char *a) { return ::rename(da, a); },
                        [](const char *nome, struct stat *st) { return ::lstat(nome, st); }, {}};
}

ChiamateFile ImpostaChiamateFile(const ChiamateFile &nuove)
{
    QMutexLocker l(&mutexChiamate());
    return std::exchange(chiamate(), nuove);
}

qint64 ImpostaEtaTurnoAbbandonato(qint64 millisecondi)
{
    return etaTurnoAbbandonatoMs.exchange(millisecondi);
}

qint64 ImpostaVitaCacheAttributi(qint64 millisecondi)
{
    return vitaCacheAttributiMs.exchange(millisecondi);
}

qint64 VitaCacheAttributi()
{
    return vitaCacheAttributiMs.load();
}

bool CartellaDiMontaggio(const QString &cartella)
{
    return !elencoDelDisco(cartella);
}

namespace {

// The lines of a lock's text, one a field: its key and the field.
struct Campo {
    const char *chiave;
    QString TitolareArchivio::*testo = nullptr;
    qint64 TitolareArchivio::*numero = nullptr;
};
const Campo kCampi[] = {
    {"postazione", &TitolareArchivio::postazione},  {"macchina", &TitolareArchivio::macchina},
    {"utente", &TitolareArchivio::utente},          {"uid", nullptr, &TitolareArchivio::uid},
    {"processo", nullptr, &TitolareArchivio::processo}, {"avvio", &TitolareArchivio::avvioProcesso},
    {"sistema", &TitolareArchivio::avvioSistema},   {"spazio", &TitolareArchivio::spazioProcessi},
    {"istanza", &TitolareArchivio::istanza},
};

} // namespace

QByteArray TitolareArchivio::testo() const
{
    QByteArray t = kIntestazione + '\n';
    // One line each, whatever the value holds.
    for (const Campo &c : kCampi)
        t += c.chiave + QByteArray("=")
             + (c.testo ? (this->*c.testo).simplified().toUtf8() : QByteArray::number(this->*c.numero)) + '\n';
    t += "dal=" + dal.toUTC().toString(Qt::ISODate).toUtf8() + '\n';
    return t;
}

std::optional<TitolareArchivio> TitolareArchivio::DaTesto(const QByteArray &testo)
{
    const QList<QByteArray> righe = testo.split('\n');
    if (righe.isEmpty() || righe.first() != kIntestazione)
        return std::nullopt;
    TitolareArchivio t;
    for (const QByteArray &riga : righe) {
        const qsizetype uguale = riga.indexOf('=');
        if (uguale <= 0)
            continue;
        const QByteArray chiave = riga.left(uguale);
        const QString valore = QString::fromUtf8(riga.mid(uguale + 1)).simplified();
        if (chiave == "dal")
            t.dal = QDateTime::fromString(valore, Qt::ISODate);
        for (const Campo &c : kCampi) {
            if (chiave != c.chiave)
                continue;
            if (c.testo)
                t.*c.testo = valore;
            else
                t.*c.numero = valore.toLongLong();
        }
    }
    if (t.processo <= 0 || !t.dal.isValid() || t.postazione.isEmpty())
        return std::nullopt;
    return t;
}

TitolareArchivio TitolareArchivio::Corrente()
{
    // What does not change while the process runs, read once for it.
    static QMutex mutex;
    static TitolareArchivio fisso;
    TitolareArchivio t;
    {
        QMutexLocker l(&mutex);
        if (fisso.processo != ::getpid()) {
            fisso.postazione = QSysInfo::machineHostName();
            fisso.macchina = idMacchina();
            fisso.utente = nomeUtente();
            fisso.uid = ::geteuid();
            fisso.processo = ::getpid();
            if (const auto s = statoProcesso(fisso.processo))
                fisso.avvioProcesso = s->avvio;
            fisso.avvioSistema = avvioSistemaCorrente();
            fisso.spazioProcessi = spazioProcessiCorrente();
            // Whatever this process writes tells of this start.
            RicordaAvvioSistema(fisso.avvioSistema);
        }
        t = fisso;
    }
    t.istanza = casuale();
    t.dal = QDateTime::currentDateTimeUtc();
    return t;
}

bool TitolareArchivio::stessaPostazione() const
{
    // Both: copies of one system image share the identifier, not the name.
    return postazione == QSysInfo::machineHostName() && macchina == idMacchina();
}

TitolareArchivio::Vita TitolareArchivio::vita() const
{
    if (!stessaPostazione())
        return Vita::NonVerificabile;
    const QString sistema = avvioSistemaCorrente();
    if (sistema.isEmpty() || avvioSistema.isEmpty())
        return Vita::NonVerificabile;
    if (avvioSistema != sistema) {
        // An earlier start of this system, or a copy of it started elsewhere.
        return avviiNoti().contains(avvioSistema) ? Vita::Terminato : Vita::NonVerificabile;
    }
    // Process numbers mean something only in the space they were given in.
    const QString spazio = spazioProcessiCorrente();
    if (spazio.isEmpty() || spazioProcessi != spazio)
        return Vita::NonVerificabile;
    if (::kill(static_cast<pid_t>(processo), 0) != 0 && errno == ESRCH)
        return Vita::Terminato;
    // It is there: one that ended and waits for its parent, or the number
    // given meanwhile to another process. Hidden from this user (/proc
    // mounted with hidepid), it may be either: the user decides.
    const auto s = statoProcesso(processo);
    if (!s)
        return Vita::NonVerificabile;
    if (s->stato == u'Z' || (!avvioProcesso.isEmpty() && s->avvio != avvioProcesso))
        return Vita::Terminato;
    return Vita::Vivo;
}

void RicordaAvvioSistema(const QString &avvio)
{
    if (avvio.isEmpty())
        return;
    QStringList noti = avviiNoti();
    if (noti.contains(avvio))
        return;
    noti << avvio;
    while (noti.size() > 100)
        noti.removeFirst();
    const QString file = fileAvvii();
    if (!fv::places::ensureDir(fv::places::dataDir()))
        return;
    const QString nuovo = file + u'.' + casuale();
    int errore = 0;
    if (creaEsclusivo(nuovo, noti.join(u'\n').toLatin1() + '\n', errore, false) == Creazione::Creato
        && ::rename(nomeFile(nuovo).constData(), nomeFile(file).constData()) != 0)
        ::unlink(nomeFile(nuovo).constData());
}

LetturaBlocco LeggiBlocco(const QString &file)
{
    using fv::outside::ReadResult;
    LetturaBlocco l;
    struct stat st {};
    if (::lstat(nomeFile(file).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return l;
    const fv::outside::FileRead r = fv::outside::readFile(file, kMassimo, fv::outside::Links::Refuse);
    QCryptographicHash firma(QCryptographicHash::Sha1);
    firma.addData(QByteArray::number(st.st_mode) + ':' + QByteArray::number(qint64(st.st_size)) + ':'
                  + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
                  + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':');
    switch (r.result) {
    case ReadResult::Missing:
        return l;
    case ReadResult::Ok:
        l.stato = LetturaBlocco::Stato::Letto;
        l.testo = r.bytes;
        l.titolare = TitolareArchivio::DaTesto(r.bytes);
        if (!l.titolare)
            l.motivo = r.bytes.isEmpty() ? QStringLiteral("il file è vuoto")
                                         : QStringLiteral("il file non contiene i dati di un blocco");
        firma.addData(r.bytes);
        break;
    case ReadResult::NotRegular:
        l.stato = LetturaBlocco::Stato::Illeggibile;
        l.cartella = S_ISDIR(st.st_mode);
        l.motivo = S_ISLNK(st.st_mode)   ? QStringLiteral("è un collegamento")
                   : S_ISDIR(st.st_mode) ? QStringLiteral("è una cartella")
                                         : QStringLiteral("non è un file ordinario");
        break;
    case ReadResult::TooLarge:
        l.stato = LetturaBlocco::Stato::Illeggibile;
        l.motivo = QStringLiteral("il file è troppo grande per essere un blocco");
        break;
    case ReadResult::Unreadable:
        l.stato = LetturaBlocco::Stato::Illeggibile;
        l.motivo = r.error;
        break;
    }
    l.firma = firma.result();
    return l;
}

qint64 MsInvariato(const QString &file, const LetturaBlocco &letto)
{
    struct Visto {
        QByteArray firma;
        QElapsedTimer da;
    };
    static QMutex mutex;
    static QHash<QString, Visto> visti;
    QMutexLocker l(&mutex);
    Visto &v = visti[file];
    if (v.firma != letto.firma || !v.da.isValid()) {
        v.firma = letto.firma;
        v.da.start();
        return 0;
    }
    return v.da.elapsed();
}

Creazione CreaBlocco(const QString &file, const QByteArray &testo, int &errore, bool suDisco, Intralcio *ostacolo)
{
    if (ostacolo)
        *ostacolo = {};
    const ChiamateFile c = chiamateInUso();
    const QByteArray nome = nomeFile(file);
    bool esclusivo = true;
    for (int volta = 0;; ++volta) {
        QString temporaneo;
        const bool fatto = nelloAppoggio([&] { return temporaneo = nomeProprio(file, casuale(), "tmp"); },
                                         [&](const QString &n) {
                                             return creaEsclusivo(n, testo, errore, suDisco) == Creazione::Creato
                                                    || (errno = errore, false);
                                         });
        if (!fatto) {
            // The staging folder of another user, this one may not write
            // to: moved aside, or named; the data folder is said to refuse
            // only when it does.
            if (senzaPermesso(errore) && nelloAppoggioDi(file, temporaneo)) {
                Intralcio i;
                switch (volta < kRifatti ? liberaAppoggio(file, &i) : Appoggio::Intralcio) {
                case Appoggio::Libero:
                    continue;
                case Appoggio::Rifiutato:
                    errore = errno;
                    return Creazione::Errore;
                case Appoggio::Intralcio:
                    if (i.vuoto()) {
                        i = intralcioDi(cartellaDi(file) + kAppoggio);
                        i.motivo = QStringLiteral(", nella quale questo utente non può scrivere");
                    }
                    if (ostacolo)
                        *ostacolo = i;
                    return Creazione::Intralcio;
                }
            }
            // Nothing can be created in the folder: told so, whatever is at the name.
            if (nullaSiCrea(errore))
                return Creazione::Errore;
            esclusivo = true;
            break;
        }
        const QByteArray nomeTemporaneo = nomeFile(temporaneo);
        esclusivo = false;
        int rc = c.collega(nomeTemporaneo.constData(), nome.constData());
        errore = errno;
        if (rc != 0 && senzaCollegamenti(errore)) {
            rc = c.rinominaSenzaSostituire(nomeTemporaneo.constData(), nome.constData());
            errore = errno;
            esclusivo = rc != 0 && senzaRinominaEsclusiva(errore);
        }
        struct stat st {};
        if (rc != 0 && (errore == ENOENT || errore == ESTALE) && ::lstat(nomeTemporaneo.constData(), &st) != 0) {
            // The file being made was cleared by the party holding a turn
            // (this one stalled for longer than any party makes one), or
            // went with the staging folder moved aside: made again.
            if (volta < kRifatti)
                continue;
            errore = ETIMEDOUT;
            return Creazione::Errore;
        }
        ::unlink(nomeTemporaneo.constData());
        if (!esclusivo && rc != 0)
            return errore == EEXIST ? Creazione::Esiste : Creazione::Errore;
        break;
    }
    if (esclusivo) {
        // Neither links nor a rename that replaces nothing: created in
        // place, where a reader may find it still empty for a moment.
        const Creazione e = creaEsclusivo(file, testo, errore, suDisco);
        if (e != Creazione::Creato)
            return e;
    }
    // What the name holds now: this text, unless another installation's
    // take-over or a file system that answered wrongly says otherwise.
    return LeggiBlocco(file).testo == testo ? Creazione::Creato : Creazione::Esiste;
}

bool SubentraBlocco(const QString &file, const LetturaBlocco &letto, Intralcio *ostacolo)
{
    if (ostacolo)
        *ostacolo = {};
    if (letto.stato == LetturaBlocco::Stato::Assente || letto.cartella)
        return false;
    Turno turno(file);
    if (!turno.prendi()) {
        if (ostacolo)
            *ostacolo = turno.ostacolo();
        return false;
    }
    // Inside the turn nothing else removes a file at the name, and nothing
    // can be created over one: what is read now is what the turn moves.
    if (LeggiBlocco(file).firma != letto.firma)
        return false;
    const bool tolto = turno.rimuovi([&](const LetturaBlocco &s) { return s.firma == letto.firma; });
    if (!tolto && ostacolo)
        *ostacolo = turno.ostacolo();
    return tolto;
}

void RilasciaBlocco(const QString &file, const QByteArray &testo)
{
    const auto mio = [&](const LetturaBlocco &s) { return s.stato == LetturaBlocco::Stato::Letto && s.testo == testo; };
    Turno turno(file);
    // In turn with take-overs and other releases, which alone remove a file
    // at the name: what is read there is what is moved. Without the turn
    // the lock stays, this process's own, judged like any other by whoever
    // meets it.
    if (turno.prendi() && mio(LeggiBlocco(file)))
        turno.rimuovi(mio);
}

QString FilePresenza(const QString &cartella, int posto)
{
    return fv::places::withSlash(cartella) + QStringLiteral("ArchivioInUso.%1.pre").arg(posto, 2, 10, QLatin1Char('0'));
}

} // namespace dicor
