// The single-instance guard: a lock file held for the whole run, and a local
// socket over which a later start asks the running instance to bring its
// window to the front.
//
// Both live in the user's private temporary folder (mode 0700), so only the
// same user's starts see them. The lock is an flock() on a descriptor opened
// close-on-exec: the system drops it when the process ends, however it ends,
// and programs started by the instance never hold it.
//
// The channel is a Unix stream socket of its own (one line asked, one line
// answered), on the system's calls and the event loop's socket notifiers:
// no network library is loaded for it at start.
#include "app/fvSistema.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dicor {

namespace {

int g_bloccoIstanza = -1;
AttivaFinestra g_attivaFinestra;

constexpr int AttesaConnessioneMs = 1000;
constexpr int AttesaRispostaMs = 5000;
// A question longer than this is no window title: the channel drops it.
constexpr qsizetype MassimaDomanda = 4096;

// Lock and channel live in a folder that only this user can own: a folder
// of another user there could answer for the instance or hold its lock.
QString NomeCanale()
{
    const QString cartella = fv::places::instanceDir();
    return cartella.isEmpty() ? QString() : cartella + QStringLiteral("FV-") + NomeProgramma() + QStringLiteral(".sock");
}

// The socket address of `percorso`; false when it does not fit.
bool Indirizzo(const QString &percorso, sockaddr_un &indirizzo)
{
    const QByteArray nome = QFile::encodeName(percorso);
    std::memset(&indirizzo, 0, sizeof indirizzo);
    indirizzo.sun_family = AF_UNIX;
    if (nome.isEmpty() || size_t(nome.size()) >= sizeof indirizzo.sun_path)
        return false;
    std::memcpy(indirizzo.sun_path, nome.constData(), size_t(nome.size()));
    return true;
}

// Waits for `eventi` on `fd` until `scadenza`; false on time-out or error.
bool Attendi(int fd, short eventi, const QDeadlineTimer &scadenza)
{
    for (;;) {
        pollfd p{fd, eventi, 0};
        const int n = ::poll(&p, 1, int(std::max<qint64>(0, scadenza.remainingTime())));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Asks a running instance to show its window. True when one answered the
// connection: an instance is running, whether or not it found the window.
bool ChiediAllIstanzaInCorso(const QString &titolo)
{
    sockaddr_un indirizzo;
    if (!Indirizzo(NomeCanale(), indirizzo))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const QDeadlineTimer connessione(AttesaConnessioneMs);
    int esito = ::connect(fd, reinterpret_cast<const sockaddr *>(&indirizzo), sizeof indirizzo);
    if (esito != 0 && (errno == EINPROGRESS || errno == EAGAIN) && Attendi(fd, POLLOUT, connessione)) {
        int errore = 0;
        socklen_t lunghezza = sizeof errore;
        esito = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &errore, &lunghezza) == 0 && errore == 0 ? 0 : -1;
    }
    if (esito != 0) {
        ::close(fd); // nobody listens: no instance is running
        return false;
    }
    // Wait for the answer, so that the window is in front before this start
    // ends; a busy instance that does not answer in time changes nothing.
    const QByteArray domanda = titolo.toUtf8() + '\n';
    const QDeadlineTimer risposta(AttesaRispostaMs);
    qsizetype scritti = 0;
    while (scritti < domanda.size() && Attendi(fd, POLLOUT, risposta)) {
        const ssize_t n = ::send(fd, domanda.constData() + scritti, size_t(domanda.size() - scritti), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
        if (n > 0)
            scritti += n;
    }
    char c = 0;
    while (scritti == domanda.size() && c != '\n' && Attendi(fd, POLLIN, risposta)) {
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            break;
    }
    ::close(fd);
    return true;
}

bool BloccaFileIstanza()
{
    const QByteArray percorso = QFile::encodeName(FileBloccoIstanza());
    const int fd = ::open(percorso.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_bloccoIstanza = fd; // held until the process ends
    return true;
}

// One later start's connection: its question (the window title, one line)
// and then the answer, "1" when the window was brought to the front.
class Richiesta : public QObject
{
public:
    Richiesta(int fd, QObject *genitore) : QObject(genitore), fd_(fd), notifica_(fd, QSocketNotifier::Read, this)
    {
        connect(&notifica_, &QSocketNotifier::activated, this, [this] { leggi(); });
    }
    ~Richiesta() override { ::close(fd_); }

private:
    void leggi()
    {
        char blocco[512];
        for (;;) {
            const ssize_t n = ::recv(fd_, blocco, sizeof blocco, 0);
            if (n > 0) {
                domanda_.append(blocco, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            chiudi(); // the other side went, or failed
            return;
        }
        const qsizetype fine = domanda_.indexOf('\n');
        if (fine < 0) {
            if (domanda_.size() > MassimaDomanda)
                chiudi();
            return;
        }
        const QString titolo = QString::fromUtf8(domanda_.left(fine));
        const bool attivata = g_attivaFinestra ? g_attivaFinestra(titolo) : false;
        // Two bytes on a fresh local socket: they fit its buffer at once.
        [[maybe_unused]] const ssize_t n = ::send(fd_, attivata ? "1\n" : "0\n", 2, MSG_NOSIGNAL);
        chiudi();
    }

    void chiudi()
    {
        notifica_.setEnabled(false);
        deleteLater();
    }

    int fd_;
    QSocketNotifier notifica_;
    QByteArray domanda_;
};

// The channel on which the running instance listens for later starts.
class Canale : public QObject
{
public:
    Canale(int fd, QObject *genitore) : QObject(genitore), fd_(fd), notifica_(fd, QSocketNotifier::Read, this)
    {
        connect(&notifica_, &QSocketNotifier::activated, this, [this] {
            for (;;) {
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (c < 0) {
                    if (errno == EINTR)
                        continue;
                    break;
                }
                new Richiesta(c, this);
            }
        });
    }
    ~Canale() override { ::close(fd_); }

private:
    int fd_;
    QSocketNotifier notifica_;
};

void AscoltaAvviSuccessivi()
{
    if (!QCoreApplication::instance())
        return;
    const QString nome = NomeCanale();
    sockaddr_un indirizzo;
    if (!Indirizzo(nome, indirizzo)) {
        qWarning("Single-instance channel %s not available: path too long", qPrintable(nome));
        return;
    }
    // A channel left by a run that crashed: it is ours to replace, since
    // this process holds the lock.
    ::unlink(indirizzo.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Only this user may connect (the folder is private already).
    const bool pronto = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&indirizzo), sizeof indirizzo) == 0
                        && ::chmod(indirizzo.sun_path, S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 16) == 0;
    const int errore = errno;
    if (!pronto) {
        qWarning("Single-instance channel %s not available: %s", qPrintable(nome), std::strerror(errore));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    new Canale(fd, QCoreApplication::instance());
}

} // namespace

QString FileBloccoIstanza()
{
    const QString cartella = fv::places::instanceDir();
    return cartella.isEmpty() ? QString() : cartella + QStringLiteral("FV-") + NomeProgramma() + QStringLiteral(".EXEC");
}

bool VerificaIstanzaUnica(const QString &titolo)
{
    if (g_bloccoIstanza >= 0)
        return true; // this process already is the running instance
    if (fv::places::instanceDir().isEmpty()) {
        qWarning("Single-instance folder not private to the user: start refused");
        fv::MsgBox(QStringLiteral("Impossibile avviare il programma: la cartella temporanea riservata all'utente "
                                  "appartiene a un altro utente, è un collegamento o è accessibile ad altri."),
                   fv::vbCritical);
        return false;
    }
    if (ChiediAllIstanzaInCorso(titolo))
        return false;
    if (!BloccaFileIstanza())
        return false;
    AscoltaAvviSuccessivi();
    return true;
}

void ImpostaAttivazioneFinestra(AttivaFinestra attiva)
{
    g_attivaFinestra = std::move(attiva);
}

} // namespace dicor
