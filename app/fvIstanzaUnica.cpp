// The single-instance guard: a lock file held for the whole run, and a local
// socket over which a later start asks the running instance to bring its
// window to the front.
//
// Both live in the user's private temporary folder (mode 0700), so only the
// same user's starts see them. The lock is an flock() on a descriptor opened
// close-on-exec: the system drops it when the process ends, however it ends,
// and programs started by the instance never hold it.
#include "app/fvSistema.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dicor {

namespace {

int g_bloccoIstanza = -1;
QPointer<QLocalServer> g_server;
AttivaFinestra g_attivaFinestra;

constexpr int AttesaConnessioneMs = 1000;
constexpr int AttesaRispostaMs = 5000;

// Lock and channel live in a folder that only this user can own: a folder
// of another user there could answer for the instance or hold its lock.
QString NomeCanale()
{
    const QString cartella = fv::places::instanceDir();
    return cartella.isEmpty() ? QString() : cartella + QStringLiteral("FV-") + NomeProgramma() + QStringLiteral(".sock");
}

// Asks a running instance to show its window. True when one answered the
// connection: an instance is running, whether or not it found the window.
bool ChiediAllIstanzaInCorso(const QString &titolo)
{
    QLocalSocket canale;
    canale.connectToServer(NomeCanale());
    if (!canale.waitForConnected(AttesaConnessioneMs))
        return false;
    canale.write(titolo.toUtf8() + '\n');
    canale.flush();
    // Wait for the answer, so that the window is in front before this start
    // ends; a busy instance that does not answer in time changes nothing.
    while (!canale.canReadLine() && canale.state() == QLocalSocket::ConnectedState
           && canale.waitForReadyRead(AttesaRispostaMs)) {
    }
    canale.disconnectFromServer();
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

void RispondiA(QLocalSocket *canale)
{
    if (!canale->canReadLine())
        return;
    const QString titolo = QString::fromUtf8(canale->readLine()).chopped(1);
    const bool attivata = g_attivaFinestra ? g_attivaFinestra(titolo) : false;
    canale->write(attivata ? "1\n" : "0\n");
    canale->flush();
    canale->disconnectFromServer();
}

void AscoltaAvviSuccessivi()
{
    if (!QCoreApplication::instance())
        return;
    // A channel left by a run that crashed: it is ours to replace, since
    // this process holds the lock.
    QLocalServer::removeServer(NomeCanale());
    auto *server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(NomeCanale())) {
        qWarning("Single-instance channel %s not available: %s", qPrintable(NomeCanale()),
                 qPrintable(server->errorString()));
        delete server;
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *canale = server->nextPendingConnection()) {
            QObject::connect(canale, &QLocalSocket::disconnected, canale, &QObject::deleteLater);
            QObject::connect(canale, &QLocalSocket::readyRead, canale, [canale] { RispondiA(canale); });
            RispondiA(canale);
        }
    });
    g_server = server;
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
