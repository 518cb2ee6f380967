#include "app/BloccoArchivio.h"
#include "app/fvDatabase.h"
#include "platform/Interaction.h"
#include "platform/ItalianText.h"
#include "platform/Places.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dicor {

namespace {

const QString kSorgente = QStringLiteral("fvGestioneTabelle");
const QByteArray kIntestazione = QByteArrayLiteral("Dicor2016 archivio in uso");
const QString kTitolo = QStringLiteral("Archivio in uso");

std::atomic<int> attesaRiprovaMs{3000};

FonteUnita &fonteMontaggi()
{
    static FonteUnita fonte;
    return fonte;
}

QByteArray nomeFile(const QString &file)
{
    return QFile::encodeName(file);
}

// The start time of a process as /proc counts it and its state letter;
// empty when the process is not there.
struct StatoProcesso {
    QString avvio;
    QChar stato;
};
std::optional<StatoProcesso> statoProcesso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString riga = QString::fromLatin1(f.readAll());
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

enum class Creazione { Creato, Esiste, Errore };

bool scriviTutto(int fd, const QByteArray &testo)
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
    return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS;
}

// A file created only when no file has the name, with the whole text in it.
Creazione creaEsclusivo(const QString &file, const QByteArray &testo, int &errore)
{
    const int fd = ::open(nomeFile(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        errore = errno;
        return errore == EEXIST ? Creazione::Esiste : Creazione::Errore;
    }
    const bool ok = scriviTutto(fd, testo);
    errore = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(nomeFile(file).constData());
        return Creazione::Errore;
    }
    return Creazione::Creato;
}

// The lock file made in one step: a temporary file written whole, then
// linked to the lock's name, which fails on the server when the name is
// taken. Where the file system offers no links, an exclusive create (a
// reader may then find the file still empty for a moment).
Creazione crea(const QString &file, const QByteArray &testo, int &errore)
{
    static std::atomic<int> contatore{0};
    const QString temporaneo = file + QStringLiteral(".%1.%2.%3")
                                          .arg(QSysInfo::machineHostName())
                                          .arg(::getpid())
                                          .arg(++contatore);
    ::unlink(nomeFile(temporaneo).constData());
    if (creaEsclusivo(temporaneo, testo, errore) != Creazione::Creato)
        return creaEsclusivo(file, testo, errore);
    const int rc = ::link(nomeFile(temporaneo).constData(), nomeFile(file).constData());
    errore = errno;
    ::unlink(nomeFile(temporaneo).constData());
    if (rc == 0)
        return Creazione::Creato;
    if (errore == EEXIST)
        return Creazione::Esiste;
    if (errore == EPERM || errore == ENOSYS || errore == EOPNOTSUPP || errore == EMLINK || errore == EXDEV)
        return creaEsclusivo(file, testo, errore);
    return Creazione::Errore;
}

// The lock file's text; nullopt with `errore` when it cannot be read. Every
// read opens the file anew, which also makes a network file system forget
// what it kept of a lock that is gone.
std::optional<QByteArray> leggi(const QString &file, int &errore)
{
    const int fd = ::open(nomeFile(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errore = errno;
        return std::nullopt;
    }
    QByteArray testo;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || testo.size() > 65536)
            break;
        testo.append(buffer, n);
    }
    ::close(fd);
    return testo;
}

// Takes the lock file `letto` over: moved aside under a name of this process
// (which only one taker can do), then removed when it is the one judged, or
// put back when another installation's lock was there meanwhile.
void subentra(const QString &file, const QByteArray &letto)
{
    const QString aParte = file + QStringLiteral(".vecchio.%1.%2").arg(QSysInfo::machineHostName()).arg(::getpid());
    if (::rename(nomeFile(file).constData(), nomeFile(aParte).constData()) != 0)
        return;
    int errore = 0;
    const std::optional<QByteArray> spostato = leggi(aParte, errore);
    if (spostato && *spostato != letto)
        ::link(nomeFile(aParte).constData(), nomeFile(file).constData());
    ::unlink(nomeFile(aParte).constData());
}

QString quando(const QDateTime &dal)
{
    const QDateTime locale = dal.toLocalTime();
    return fv::italiano::formatDate(locale.date()) + QStringLiteral(" alle ")
           + locale.time().toString(QStringLiteral("HH:mm"));
}

QString chi(const std::optional<TitolareArchivio> &t)
{
    if (!t)
        return QStringLiteral("da un'altra postazione");
    QString s = QStringLiteral("dalla postazione %1").arg(t->postazione);
    if (!t->utente.isEmpty())
        s += QStringLiteral(" (utente %1)").arg(t->utente);
    return s + QStringLiteral(" dal ") + quando(t->dal);
}

// Watches the lock file for up to `ms`: back as soon as it is gone or changed.
void attendiCambio(const QString &file, const QByteArray &letto, int ms)
{
    const QDateTime fine = QDateTime::currentDateTimeUtc().addMSecs(ms);
    while (QDateTime::currentDateTimeUtc() < fine) {
        QThread::msleep(100);
        int errore = 0;
        const std::optional<QByteArray> ora = leggi(file, errore);
        if (!ora || *ora != letto)
            return;
    }
}

} // namespace

bool ArchivioUnaPostazioneAllaVolta(const QString &cartella)
{
    return !CartellaConBlocchiCondivisi(cartella, fonteMontaggi());
}

void ImpostaFonteMontaggi(const FonteUnita &fonte)
{
    fonteMontaggi() = fonte;
}

void DimenticaPagineInMemoria(const QString &file)
{
    const int fd = ::open(nomeFile(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

QByteArray TitolareArchivio::testo() const
{
    QByteArray t = kIntestazione + '\n';
    t += "postazione=" + postazione.toUtf8() + '\n';
    t += "macchina=" + macchina.toUtf8() + '\n';
    t += "utente=" + utente.toUtf8() + '\n';
    t += "processo=" + QByteArray::number(processo) + '\n';
    t += "avvio=" + avvioProcesso.toUtf8() + '\n';
    t += "sistema=" + avvioSistema.toUtf8() + '\n';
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
        if (chiave == "postazione")
            t.postazione = valore;
        else if (chiave == "macchina")
            t.macchina = valore;
        else if (chiave == "utente")
            t.utente = valore;
        else if (chiave == "processo")
            t.processo = valore.toLongLong();
        else if (chiave == "avvio")
            t.avvioProcesso = valore;
        else if (chiave == "sistema")
            t.avvioSistema = valore;
        else if (chiave == "dal")
            t.dal = QDateTime::fromString(valore, Qt::ISODate);
    }
    if (t.processo <= 0 || !t.dal.isValid() || t.postazione.isEmpty())
        return std::nullopt;
    return t;
}

TitolareArchivio TitolareArchivio::Corrente()
{
    TitolareArchivio t;
    t.postazione = QSysInfo::machineHostName();
    t.macchina = idMacchina();
    t.utente = nomeUtente();
    t.processo = ::getpid();
    if (const auto s = statoProcesso(t.processo))
        t.avvioProcesso = s->avvio;
    t.avvioSistema = QString::fromLatin1(QSysInfo::bootUniqueId());
    t.dal = QDateTime::currentDateTimeUtc();
    return t;
}

bool TitolareArchivio::stessaPostazione() const
{
    // Both: copies of one system image share the identifier, not the name.
    return postazione == QSysInfo::machineHostName() && macchina == idMacchina();
}

bool TitolareArchivio::processoTerminato() const
{
    if (!stessaPostazione())
        return false;
    const QString sistema = QString::fromLatin1(QSysInfo::bootUniqueId());
    if (!sistema.isEmpty() && !avvioSistema.isEmpty() && sistema != avvioSistema)
        return true;
    if (const auto s = statoProcesso(processo))
        return s->stato == u'Z' || (!avvioProcesso.isEmpty() && s->avvio != avvioProcesso);
    if (QFileInfo::exists(QStringLiteral("/proc/self/stat")))
        return true;
    return ::kill(static_cast<pid_t>(processo), 0) != 0 && errno == ESRCH;
}

void BloccoArchivio::ImpostaAttesaRiprova(int millisecondi)
{
    attesaRiprovaMs = millisecondi;
}

std::unique_ptr<BloccoArchivio> BloccoArchivio::Prendi(const QString &cartella)
{
    const QString file = fv::places::withSlash(cartella) + FileBloccoArchivio;
    const TitolareArchivio io = TitolareArchivio::Corrente();
    const QByteArray mio = io.testo();
    int assenti = 0;
    for (;;) {
        int errore = 0;
        const Creazione c = crea(file, mio, errore);
        if (c == Creazione::Creato)
            return std::unique_ptr<BloccoArchivio>(new BloccoArchivio(file, mio));
        if (c == Creazione::Errore)
            throw fv::FvError(ErrDbImpossibileAprire, kSorgente,
                              QStringLiteral("Impossibile riservare l'archivio nella cartella '%1': %2")
                                  .arg(QDir::toNativeSeparators(cartella), QString::fromLocal8Bit(std::strerror(errore))));

        const std::optional<QByteArray> letto = leggi(file, errore);
        if (!letto) {
            // Given back meanwhile (or what was kept of it was stale): again.
            if (errore != ENOENT || ++assenti > 50)
                throw fv::FvError(ErrDbImpossibileAprire, kSorgente,
                                  QStringLiteral("Impossibile leggere il blocco dell'archivio '%1': %2")
                                      .arg(QDir::toNativeSeparators(file),
                                           QString::fromLocal8Bit(std::strerror(errore))));
            if (assenti > 3)
                QThread::msleep(20);
            continue;
        }
        assenti = 0;
        const std::optional<TitolareArchivio> titolare = TitolareArchivio::DaTesto(*letto);
        if (!titolare) {
            // Still being written by an exclusive create: a moment more.
            const QDateTime scritto = QFileInfo(file).lastModified();
            if (scritto.isValid() && scritto.secsTo(QDateTime::currentDateTime()) < 10) {
                QThread::msleep(100);
                continue;
            }
        }
        const bool mioProcesso = titolare && titolare->stessaPostazione() && titolare->processo == io.processo
                                 && titolare->avvioProcesso == io.avvioProcesso;
        if (titolare && (mioProcesso || titolare->processoTerminato())) {
            subentra(file, *letto);
            continue;
        }

        const bool altraPostazione = !titolare || !titolare->stessaPostazione();
        QString domanda = QStringLiteral("L'archivio delle dichiarazioni è in uso %1.\r\n"
                                         "La cartella dati si trova su un'unità di rete che può essere usata da una "
                                         "sola postazione alla volta.\r\n\r\n"
                                         "Premere 'Riprova' per attendere che l'archivio sia liberato, 'Annulla' per "
                                         "rinunciare.")
                              .arg(chi(titolare));
        if (altraPostazione)
            domanda += QStringLiteral("\r\nSe su quella postazione il programma non è più in esecuzione (ad esempio "
                                      "dopo uno spegnimento improvviso), premere 'Annulla': sarà chiesto se liberare "
                                      "l'archivio.");
        if (fv::MsgBox(domanda, fv::vbRetryCancel | fv::vbExclamation, kTitolo) == fv::vbRetry) {
            attendiCambio(file, *letto, attesaRiprovaMs);
            continue;
        }
        if (altraPostazione) {
            const QString conferma =
                QStringLiteral("Liberare l'archivio riservato %1?\r\n"
                               "Farlo solo se su quella postazione il programma non è in esecuzione: altrimenti le "
                               "dichiarazioni salvate dalle due postazioni potrebbero andare perse.")
                    .arg(chi(titolare));
            if (fv::MsgBox(conferma, fv::vbYesNo | fv::vbQuestion | fv::vbDefaultButton2, kTitolo) == fv::vbYes) {
                subentra(file, *letto);
                continue;
            }
        }
        throw fv::FvError(ErrDbBloccato, kSorgente,
                          QStringLiteral("L'archivio delle dichiarazioni è in uso %1 e non è stato aperto.")
                              .arg(chi(titolare)));
    }
}

BloccoArchivio::~BloccoArchivio()
{
    Rilascia();
}

void BloccoArchivio::Rilascia()
{
    if (rilasciato_)
        return;
    rilasciato_ = true;
    int errore = 0;
    // Only this process's own: another installation may have taken it over.
    const std::optional<QByteArray> letto = leggi(file_, errore);
    if (letto && *letto == testo_)
        ::unlink(nomeFile(file_).constData());
}

} // namespace dicor
