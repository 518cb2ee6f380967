#include "app/FileBlocco.h"
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dicor {

namespace {

const QByteArray kIntestazione = QByteArrayLiteral("Dicor2016 archivio in uso");
// A lock is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMassimo = 16 * 1024;
// How long a turn file may stay unchanged before it is judged left behind
// by a take-over that was cut short.
constexpr qint64 kTurnoAbbandonatoMs = 5000;
// How long a take-over or a release waits for its turn: long enough to see
// a turn file left behind for what it is, and clear it, within one wait.
constexpr int kAttesaTurnoMs = kTurnoAbbandonatoMs + 1000;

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
    const bool ok = scriviTutto(fd, testo, suDisco);
    errore = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(nomeFile(file).constData());
        return Creazione::Errore;
    }
    return Creazione::Creato;
}

bool senzaCollegamenti(int e)
{
    return e == EPERM || e == ENOSYS || e == EOPNOTSUPP || e == EMLINK || e == EXDEV || e == EACCES;
}

bool senzaRinominaEsclusiva(int e)
{
    return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EPERM;
}

// Moves what is at `file` aside and removes it when `stesso` holds for it;
// what was not is put back under its name, never over another file.
bool rimuoviSeStesso(const QString &file, const std::function<bool(const LetturaBlocco &)> &stesso)
{
    const QString aParte = file + u'.' + casuale() + QStringLiteral(".via");
    if (::rename(nomeFile(file).constData(), nomeFile(aParte).constData()) != 0)
        return false;
    const LetturaBlocco spostato = LeggiBlocco(aParte);
    if (stesso(spostato)) {
        if (::unlink(nomeFile(aParte).constData()) != 0)
            ::rmdir(nomeFile(aParte).constData());
        return true;
    }
    // Another installation's file, written after the judgement: back it goes.
    const ChiamateFile c = chiamateInUso();
    if (c.rinominaSenzaSostituire(nomeFile(aParte).constData(), nomeFile(file).constData()) == 0)
        return false;
    if (c.collega(nomeFile(aParte).constData(), nomeFile(file).constData()) == 0) {
        ::unlink(nomeFile(aParte).constData());
        return false;
    }
    struct stat st {};
    if (::lstat(nomeFile(file).constData(), &st) != 0)
        ::rename(nomeFile(aParte).constData(), nomeFile(file).constData());
    else
        ::unlink(nomeFile(aParte).constData()); // a third one holds the name now
    return false;
}

// The turn of `file`'s take-overs: the text of this process's turn file, or
// nullopt when it could not be had within a few seconds.
std::optional<QByteArray> prendiTurno(const QString &file)
{
    const QString turno = file + QStringLiteral(".subentro");
    TitolareArchivio io = TitolareArchivio::Corrente();
    const QByteArray mio = io.testo();
    QDeadlineTimer scadenza(kAttesaTurnoMs);
    for (;;) {
        // Only its existence counts: created in place, in one step.
        int errore = 0;
        const Creazione c = creaEsclusivo(turno, mio, errore, false);
        if (c == Creazione::Creato)
            return mio;
        if (c == Creazione::Errore || scadenza.hasExpired())
            return std::nullopt;
        const LetturaBlocco l = LeggiBlocco(turno);
        // A folder at its name is never removed: no turn is to be had.
        if (l.cartella)
            return std::nullopt;
        if (l.stato != LetturaBlocco::Stato::Assente && MsInvariato(turno, l) > kTurnoAbbandonatoMs)
            rimuoviSeStesso(turno, [&](const LetturaBlocco &s) { return s.firma == l.firma; });
        else
            QThread::msleep(10);
    }
}

void restituisciTurno(const QString &file, const QByteArray &turno)
{
    rimuoviSeStesso(file + QStringLiteral(".subentro"), [&](const LetturaBlocco &s) { return s.testo == turno; });
}

} // namespace

ChiamateFile ChiamateDiSistema()
{
    return ChiamateFile{[](const char *da, const char *a) { return ::link(da, a); }, renameNoReplace};
}

ChiamateFile ImpostaChiamateFile(const ChiamateFile &nuove)
{
    QMutexLocker l(&mutexChiamate());
    return std::exchange(chiamate(), nuove);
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

Creazione CreaBlocco(const QString &file, const QByteArray &testo, int &errore, bool suDisco)
{
    const ChiamateFile c = chiamateInUso();
    const QByteArray nome = nomeFile(file);
    const QString temporaneo = file + u'.' + casuale() + QStringLiteral(".tmp");
    const QByteArray nomeTemporaneo = nomeFile(temporaneo);
    bool esclusivo = true;
    if (creaEsclusivo(temporaneo, testo, errore, suDisco) == Creazione::Creato) {
        esclusivo = false;
        int rc = c.collega(nomeTemporaneo.constData(), nome.constData());
        errore = errno;
        if (rc != 0 && senzaCollegamenti(errore)) {
            rc = c.rinominaSenzaSostituire(nomeTemporaneo.constData(), nome.constData());
            errore = errno;
            esclusivo = rc != 0 && senzaRinominaEsclusiva(errore);
        }
        ::unlink(nomeTemporaneo.constData());
        if (!esclusivo && rc != 0)
            return errore == EEXIST ? Creazione::Esiste : Creazione::Errore;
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

bool SubentraBlocco(const QString &file, const LetturaBlocco &letto)
{
    if (letto.stato == LetturaBlocco::Stato::Assente || letto.cartella)
        return false;
    const std::optional<QByteArray> turno = prendiTurno(file);
    if (!turno)
        return false;
    bool fatto = false;
    if (LeggiBlocco(file).firma == letto.firma)
        fatto = rimuoviSeStesso(file, [&](const LetturaBlocco &s) { return s.firma == letto.firma; });
    restituisciTurno(file, *turno);
    return fatto;
}

void RilasciaBlocco(const QString &file, const QByteArray &testo)
{
    const auto mio = [&](const LetturaBlocco &s) { return s.stato == LetturaBlocco::Stato::Letto && s.testo == testo; };
    // In turn with take-overs and other releases, which alone remove a file
    // at the name: what is read there inside the turn is what is moved aside.
    // Without the turn, the move aside still removes only this file.
    const std::optional<QByteArray> turno = prendiTurno(file);
    if (mio(LeggiBlocco(file)))
        rimuoviSeStesso(file, mio);
    if (turno)
        restituisciTurno(file, *turno);
}

QString FilePresenza(const QString &cartella, int posto)
{
    return fv::places::withSlash(cartella) + QStringLiteral("ArchivioInUso.%1.pre").arg(posto, 2, 10, QLatin1Char('0'));
}

} // namespace dicor
