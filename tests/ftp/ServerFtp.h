#pragma once
// A throw-away FTP server on the loopback interface for one test: a python
// pyftpdlib server with its own root folder and user, on a port the system
// chooses, killed by its process id when the object goes (also when the test
// fails). Variants: a throttled one, one that requires TLS, and a silent one
// that accepts connections and never answers.
#include "platform/ftp/FVFtp.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

// The server script; other folders' tests name it through DICOR_SERVER_FTP.
#ifndef DICOR_SERVER_FTP
#define DICOR_SERVER_FTP DICOR_TEST_DATA_DIR "/server_ftp.py"
#endif

namespace fvtest {

class ServerFtp {
public:
    struct Opzioni {
        int limiteByte = 0; // bytes per second of the data connections; 0: no limit
        bool tls = false;
        bool silenzioso = false;
        bool senzaMlsd = false; // only the classic listing
        QString permessi;       // the user's pyftpdlib permissions; empty: all
        QString senzaFine;      // a file of the root read without end (it must exist)
    };

    explicit ServerFtp(Opzioni o) { avvia(o); }
    ServerFtp() { avvia(Opzioni{}); }
    ~ServerFtp()
    {
        if (processo_.state() != QProcess::NotRunning) {
            processo_.kill();
            processo_.waitForFinished(10000);
        }
    }
    ServerFtp(const ServerFtp &) = delete;
    ServerFtp &operator=(const ServerFtp &) = delete;

    bool avviato() const { return porta_ > 0; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(porta_); }
    int porta() const { return porta_; }
    // The server's root folder, with a trailing "/".
    QString radice() const { return radice_.path() + u'/'; }
    QString utente() const { return QStringLiteral("utente"); }
    QString password() const { return password_; }
    // The certificate the TLS variant presents (PEM), to be trusted.
    QString fileCa() const { return certificati_.path() + QStringLiteral("/ca.pem"); }

    // A file of `dimensione` bytes below the root.
    QByteArray scrivi(const QString &relativo, qsizetype dimensione, char riempimento = 'x') const
    {
        QByteArray dati(dimensione, riempimento);
        for (qsizetype i = 0; i < dimensione; i += 97)
            dati[i] = static_cast<char>('A' + (i / 97) % 26);
        QFile f(radice() + relativo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(f.fileName());
        f.write(dati);
        return dati;
    }

    // An FTP object set up for this server.
    void imposta(fv::FVFtp &ftp) const
    {
        ftp.SetHostName(host());
        ftp.SetUserName(utente());
        ftp.SetPassword(password());
        ftp.SetOptions(fv::FtpOpzionePassiva);
    }

private:
    void avvia(const Opzioni &o)
    {
        password_ = QStringLiteral("Segreto-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        QStringList argomenti{QStringLiteral(DICOR_SERVER_FTP)};
        if (o.silenzioso) {
            argomenti << QStringLiteral("--silent");
        } else {
            argomenti << QStringLiteral("--root") << radice_.path() << QStringLiteral("--user") << utente()
                      << QStringLiteral("--password") << password_;
            if (o.limiteByte > 0)
                argomenti << QStringLiteral("--limit") << QString::number(o.limiteByte);
            if (o.tls)
                argomenti << QStringLiteral("--tls") << certificati_.path();
            if (o.senzaMlsd)
                argomenti << QStringLiteral("--no-mlsd");
            if (!o.permessi.isEmpty())
                argomenti << QStringLiteral("--perm") << o.permessi;
            if (!o.senzaFine.isEmpty())
                argomenti << QStringLiteral("--endless") << o.senzaFine;
        }
        processo_.setProcessChannelMode(QProcess::SeparateChannels);
        processo_.start(QStringLiteral(DICOR_PYTHON3), argomenti);
        ASSERT_TRUE(processo_.waitForStarted(20000)) << "python3 non avviato";
        // The first line is "PORT <n>"; bounded wait for it.
        QByteArray uscita;
        QElapsedTimer t;
        t.start();
        while (!uscita.contains('\n') && t.elapsed() < 60000 && processo_.state() == QProcess::Running) {
            processo_.waitForReadyRead(500);
            uscita += processo_.readAllStandardOutput();
        }
        const QByteArray riga = uscita.left(uscita.indexOf('\n')).trimmed();
        ASSERT_TRUE(riga.startsWith("PORT ")) << "server FTP non avviato: " << uscita.constData()
                                              << processo_.readAllStandardError().constData();
        porta_ = riga.mid(5).toInt();
        ASSERT_GT(porta_, 0);
    }

    QTemporaryDir radice_;
    QTemporaryDir certificati_;
    QString password_;
    QProcess processo_;
    int porta_ = 0;
};

} // namespace fvtest
