// The single-instance guard between real processes of a small program that
// runs the guard as the program does at start-up.
#include "app/fvSistema.h"
#include "common/TempHome.h"
#include "platform/Places.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace dicor;

namespace {

const QString kTitolo =
    QStringLiteral("DICOR 2016 - Modello DICOR 2016 (Periodo d'imposta 2015) e Comunicazione Annuale Dati IVA");

// One start of the helper program.
class Avvio {
public:
    Avvio(const QString &cartella, const QString &nome) : rapporto_(cartella + nome + QStringLiteral(".txt")) {}
    ~Avvio()
    {
        if (processo_.state() != QProcess::NotRunning) {
            processo_.kill();
            processo_.waitForFinished(5000);
        }
    }

    void avvia(const QString &modo, const QString &titolo, const QStringList &altro = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        processo_.setProcessEnvironment(env);
        processo_.setProcessChannelMode(QProcess::ForwardedChannels);
        processo_.start(QStringLiteral(DICOR_ISTANZA_HELPER), QStringList{modo, titolo, rapporto_} + altro);
        ASSERT_TRUE(processo_.waitForStarted(10000));
    }

    QStringList righe() const
    {
        QFile f(rapporto_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Waits until the report holds `riga` (or the process ended).
    bool attendi(const QString &riga, int ms = 15000)
    {
        QDeadlineTimer scadenza(ms);
        while (!scadenza.hasExpired()) {
            if (righe().contains(riga))
                return true;
            if (processo_.state() == QProcess::NotRunning)
                return righe().contains(riga);
            processo_.waitForFinished(50);
        }
        return false;
    }

    // Waits for the end; the exit code, or -1 when it is still running.
    int fine(int ms = 15000)
    {
        if (!processo_.waitForFinished(ms) && processo_.state() != QProcess::NotRunning)
            return -1;
        return processo_.exitStatus() == QProcess::NormalExit ? processo_.exitCode() : -2;
    }

    bool inCorso() const { return processo_.state() == QProcess::Running; }

    // Ends it the way a crash does: no clean-up of any kind.
    void uccidi()
    {
        processo_.kill();
        processo_.waitForFinished(5000);
    }

private:
    QString rapporto_;
    QProcess processo_;
};

constexpr int FineSecondaIstanza = 3;

class SingleInstance : public ::testing::Test {
protected:
    fvtest::TempHome home;
    QString cartella() const { return home.path(); }
};

TEST_F(SingleInstance, SecondStartBringsTheFirstWindowToTheFrontAndEnds)
{
    Avvio prima(cartella(), QStringLiteral("prima"));
    prima.avvia(QStringLiteral("finestra"), kTitolo);
    ASSERT_TRUE(prima.attendi(QStringLiteral("pronta")));
    EXPECT_TRUE(QFileInfo::exists(FileBloccoIstanza()));
    EXPECT_EQ(FileBloccoIstanza(), PercorsoTemporaneo() + QStringLiteral("FV-Dicor2016.EXEC"));

    // A start looking for another title finds no window, and still ends.
    Avvio estranea(cartella(), QStringLiteral("estranea"));
    estranea.avvia(QStringLiteral("finestra"), QStringLiteral("Un altro titolo"));
    EXPECT_EQ(estranea.fine(), FineSecondaIstanza);
    EXPECT_TRUE(estranea.righe().isEmpty());
    EXPECT_TRUE(prima.inCorso());
    EXPECT_FALSE(prima.righe().contains(QStringLiteral("massimizzata")));

    Avvio seconda(cartella(), QStringLiteral("seconda"));
    seconda.avvia(QStringLiteral("finestra"), kTitolo);
    EXPECT_EQ(seconda.fine(), FineSecondaIstanza);
    EXPECT_TRUE(seconda.righe().isEmpty());

    // The first instance was asked for its window, showed it maximised
    // (and, for the test, then ends by itself).
    EXPECT_TRUE(prima.attendi(QStringLiteral("massimizzata")));
    EXPECT_EQ(prima.fine(), 0);
}

TEST_F(SingleInstance, SecondStartBeforeTheWindowExistsEndsSilently)
{
    Avvio prima(cartella(), QStringLiteral("prima"));
    prima.avvia(QStringLiteral("blocco"), kTitolo);
    ASSERT_TRUE(prima.attendi(QStringLiteral("pronta")));

    Avvio seconda(cartella(), QStringLiteral("seconda"));
    seconda.avvia(QStringLiteral("finestra"), kTitolo);
    EXPECT_EQ(seconda.fine(), FineSecondaIstanza);
    EXPECT_TRUE(prima.inCorso());
}

TEST_F(SingleInstance, LockLeftByACrashedRunDoesNotBlockTheNextStart)
{
    Avvio prima(cartella(), QStringLiteral("prima"));
    prima.avvia(QStringLiteral("blocco"), kTitolo);
    ASSERT_TRUE(prima.attendi(QStringLiteral("pronta")));
    prima.uccidi();
    // The lock file (and the channel's socket) stay behind.
    ASSERT_TRUE(QFileInfo::exists(FileBloccoIstanza()));

    Avvio seconda(cartella(), QStringLiteral("seconda"));
    seconda.avvia(QStringLiteral("finestra"), kTitolo);
    ASSERT_TRUE(seconda.attendi(QStringLiteral("pronta")));
    EXPECT_TRUE(seconda.inCorso());

    // And the new instance answers later starts again.
    Avvio terza(cartella(), QStringLiteral("terza"));
    terza.avvia(QStringLiteral("finestra"), kTitolo);
    EXPECT_EQ(terza.fine(), FineSecondaIstanza);
    EXPECT_TRUE(seconda.attendi(QStringLiteral("massimizzata")));
}

TEST_F(SingleInstance, LockFileThatCannotBeOpenedEndsTheStart)
{
    // A folder stands where the lock file should be.
    ASSERT_TRUE(QDir().mkpath(FileBloccoIstanza()));
    Avvio prima(cartella(), QStringLiteral("prima"));
    prima.avvia(QStringLiteral("finestra"), kTitolo);
    EXPECT_EQ(prima.fine(), FineSecondaIstanza);
    EXPECT_TRUE(prima.righe().isEmpty());
}

// Another user cannot defeat the guard with a folder of the lock's name
// that is open to others: the start is refused rather than moved elsewhere.
TEST_F(SingleInstance, LockFolderOpenToOthersRefusesTheStart)
{
    const QString cartella = fv::places::instanceDir();
    ASSERT_FALSE(cartella.isEmpty());
    ASSERT_EQ(chmod(QFile::encodeName(cartella).constData(), 0777), 0);
    Avvio prima(home.path(), QStringLiteral("prima"));
    prima.avvia(QStringLiteral("finestra"), kTitolo);
    EXPECT_EQ(prima.fine(), FineSecondaIstanza);
    EXPECT_TRUE(prima.righe().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cartella + "FV-Dicor2016.EXEC"));
    chmod(QFile::encodeName(cartella).constData(), 0700);
}

// A program started by the instance (and still running after the instance
// crashed) must not keep the lock.
TEST_F(SingleInstance, ProgramsStartedByTheInstanceDoNotHoldTheLock)
{
    const QString filePid = cartella() + QStringLiteral("figlio.pid");
    Avvio prima(cartella(), QStringLiteral("prima"));
    prima.avvia(QStringLiteral("figlio"), kTitolo,
                {QStringLiteral("sh -c \"echo $$ > '%1'; exec sleep 30\"").arg(filePid)});
    ASSERT_TRUE(prima.attendi(QStringLiteral("pronta")));
    QDeadlineTimer scadenza(10000);
    qint64 pid = 0;
    while (!scadenza.hasExpired() && pid <= 0) {
        QFile f(filePid);
        if (f.open(QIODevice::ReadOnly))
            pid = f.readAll().trimmed().toLongLong();
        if (pid <= 0)
            QThread::msleep(20);
    }
    ASSERT_GT(pid, 0);
    std::shared_ptr<void> fermaFiglio(nullptr, [pid](void *) { ::kill(static_cast<pid_t>(pid), SIGKILL); });
    prima.uccidi();

    Avvio seconda(cartella(), QStringLiteral("seconda"));
    seconda.avvia(QStringLiteral("blocco"), kTitolo);
    EXPECT_TRUE(seconda.attendi(QStringLiteral("pronta")));
    EXPECT_TRUE(seconda.inCorso());
}

} // namespace
