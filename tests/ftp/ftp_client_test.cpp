// The FTP client against a real server on the loopback interface.
#include "ServerFtp.h"
#include "platform/FvError.h"
#include "platform/ftp/FVFtp.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <map>

using fv::AttendiFtp;
using fv::FVFtp;
using fvtest::ServerFtp;

namespace {

// Everything an FTP object reports, with the thread it arrived on.
struct Registro {
    std::map<std::string, int> completamenti;
    std::vector<int32_t> esiti;
    QStringList messaggi;
    std::vector<int> tipi;
    std::vector<int> stati;
    std::vector<qint64> progressi;
    bool threadEstraneo = false;

    explicit Registro(FVFtp &f)
    {
        auto completamento = [this](const char *nome) {
            return [this, nome](int32_t esito) {
                ++completamenti[nome];
                esiti.push_back(esito);
                controllaThread();
            };
        };
        QObject::connect(&f, &FVFtp::OnConnect, completamento("Connect"));
        QObject::connect(&f, &FVFtp::OnSetCurrentDirectory, completamento("SetCurrentDirectory"));
        QObject::connect(&f, &FVFtp::OnEnumFiles, completamento("EnumFiles"));
        QObject::connect(&f, &FVFtp::OnDownloadFile, completamento("DownloadFile"));
        QObject::connect(&f, &FVFtp::OnUploadFile, completamento("UploadFile"));
        QObject::connect(&f, &FVFtp::OnRenameFile, completamento("RenameFile"));
        QObject::connect(&f, &FVFtp::OnDeleteFile, completamento("DeleteFile"));
        QObject::connect(&f, &FVFtp::OnQuitSession, completamento("QuitSession"));
        QObject::connect(&f, &FVFtp::SessionProtocolMessage, [this](const QString &m, int t) {
            messaggi << m;
            tipi.push_back(t);
            controllaThread();
        });
        QObject::connect(&f, &FVFtp::OnStateChange, [this](int s) {
            stati.push_back(s);
            controllaThread();
        });
        QObject::connect(&f, &FVFtp::OnDataTransferProgress, [this](qint64 n) {
            progressi.push_back(n);
            controllaThread();
        });
    }
    void controllaThread()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            threadEstraneo = true;
    }
    int totaleCompletamenti() const
    {
        int n = 0;
        for (const auto &[k, v] : completamenti)
            n += v;
        return n;
    }
};

// Lets the event loop run a little, so that a second completion would show.
void lasciaScorrere(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

fv::LimitiFtp limitiBrevi()
{
    fv::LimitiFtp l;
    l.attesaConnessioneMs = 10000;
    l.attesaRispostaMs = 20000;
    l.velocitaMinima = 1;
    l.durataLentezzaS = 30;
    return l;
}

// An FTP object set up for a server, with short limits, and what it reports.
struct Cliente {
    FVFtp ftp;
    Registro registro{ftp};
    explicit Cliente(const ServerFtp &server, const fv::LimitiFtp &limiti = limitiBrevi(),
                     int32_t opzioni = fv::FtpOpzionePassiva)
    {
        server.imposta(ftp);
        ftp.SetOptions(opzioni);
        ftp.ImpostaLimiti(limiti);
    }
};

// A server, a logged-in FTP object and a local folder; afterwards every event
// must have come on the main thread and no message may hold the password.
class ConServer : public ::testing::Test {
protected:
    explicit ConServer(ServerFtp::Opzioni opzioni = {}) : server(opzioni) {}
    ServerFtp server;
    QTemporaryDir locale;
    Cliente cliente{server};
    FVFtp &ftp = cliente.ftp;
    Registro &registro = cliente.registro;

    void connetti()
    {
        ASSERT_TRUE(server.avviato());
        ASSERT_TRUE(locale.isValid());
        ftp.Connect();
        ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    }
    void TearDown() override
    {
        EXPECT_FALSE(registro.threadEstraneo) << "evento consegnato fuori dal thread della finestra";
        for (const QString &m : registro.messaggi)
            EXPECT_FALSE(m.contains(server.password())) << qPrintable(m);
    }
};

class SessioneFtp : public ConServer {
protected:
    void SetUp() override
    {
        QDir(server.radice()).mkpath(QStringLiteral("ASSISTENZA/INVIO"));
        QDir(server.radice()).mkpath(QStringLiteral("ASSISTENZA/RICEZIONE"));
        connetti();
    }
    QString percorsoLocale(const QString &nome) const { return locale.path() + u'/' + nome; }
};

TEST_F(SessioneFtp, ConnectLogsInAndReportsItsStatesAndTheMaskedPassword)
{
    EXPECT_EQ(registro.completamenti["Connect"], 1);
    EXPECT_EQ(registro.totaleCompletamenti(), 1);
    EXPECT_EQ(registro.esiti, std::vector<int32_t>{0});
    // Connecting, authentication, logged in, in this order.
    const auto trova = [&](int s) {
        return std::find(registro.stati.begin(), registro.stati.end(), s) - registro.stati.begin();
    };
    ASSERT_LT(trova(fv::FtpUtenteCollegato), static_cast<long>(registro.stati.size()));
    EXPECT_LT(trova(fv::FtpConnessioneInCorso), trova(fv::FtpAutenticazione));
    EXPECT_LT(trova(fv::FtpAutenticazione), trova(fv::FtpUtenteCollegato));
    EXPECT_TRUE(registro.messaggi.contains(QStringLiteral("USER utente")));
    EXPECT_TRUE(registro.messaggi.contains(QStringLiteral("PASS ****")));
    const qsizetype i = registro.messaggi.indexOf(QStringLiteral("PASS ****"));
    EXPECT_EQ(registro.tipi[static_cast<size_t>(i)], fv::FtpComandoUtente);
    const qsizetype r = registro.messaggi.indexOf(QRegularExpression(QStringLiteral("230 .*")));
    ASSERT_GE(r, 0);
    EXPECT_EQ(registro.tipi[static_cast<size_t>(r)], fv::FtpRispostaServer);
}

TEST_F(SessioneFtp, ListingGivesFilesWithSizesAndDates)
{
    server.scrivi(QStringLiteral("ASSISTENZA/RICEZIONE/Dicor2016-20160301-123.FVB"), 12345);
    server.scrivi(QStringLiteral("ASSISTENZA/RICEZIONE/vuoto.txt"), 0);
    QDir(server.radice()).mkpath(QStringLiteral("ASSISTENZA/RICEZIONE/sottocartella"));
    const QDateTime quando(QDate(2015, 3, 4), QTime(10, 20, 30), QTimeZone::utc());
    {
        QFile f(server.radice() + QStringLiteral("ASSISTENZA/RICEZIONE/Dicor2016-20160301-123.FVB"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(ftp.FileList(), nullptr);

    ftp.SetCurrentDirectory(QStringLiteral("ASSISTENZA/RICEZIONE"));
    ASSERT_EQ(AttendiFtp(ftp), 0);
    ftp.EnumFiles();
    ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    EXPECT_EQ(registro.completamenti["EnumFiles"], 1);
    fv::FtpFileList *elenco = ftp.FileList();
    ASSERT_NE(elenco, nullptr);
    ASSERT_EQ(elenco->Count(), 2); // the folder is left out
    std::map<QString, fv::FtpFile> perNome;
    for (int i = 1; i <= elenco->Count(); ++i)
        perNome[elenco->Item(i).Name] = elenco->Item(i);
    ASSERT_EQ(perNome.count(QStringLiteral("Dicor2016-20160301-123.FVB")), 1u);
    EXPECT_EQ(perNome[QStringLiteral("Dicor2016-20160301-123.FVB")].Size, 12345);
    EXPECT_EQ(perNome[QStringLiteral("Dicor2016-20160301-123.FVB")].Date.toUTC(), quando);
    EXPECT_EQ(perNome[QStringLiteral("vuoto.txt")].Size, 0);
    EXPECT_EQ(registro.stati.back(), fv::FtpElencoLetto);

    // The collection: writable dates, removal, bounds.
    elenco->Item(1).Date = quando.addDays(1);
    EXPECT_EQ(ftp.FileList()->Item(1).Date, quando.addDays(1));
    elenco->Remove(1);
    EXPECT_EQ(ftp.FileList()->Count(), 1);
    EXPECT_THROW(elenco->Item(2), fv::FvError);
    EXPECT_THROW(elenco->Item(0), fv::FvError);

    // An empty folder gives an empty list; a failed listing gives none.
    ftp.SetCurrentDirectory(QStringLiteral("../INVIO"));
    ASSERT_EQ(AttendiFtp(ftp), 0);
    ftp.EnumFiles();
    ASSERT_EQ(AttendiFtp(ftp), 0);
    ASSERT_NE(ftp.FileList(), nullptr);
    EXPECT_EQ(ftp.FileList()->Count(), 0);
    QDir(server.radice() + QStringLiteral("ASSISTENZA/INVIO")).removeRecursively();
    ftp.EnumFiles();
    EXPECT_NE(AttendiFtp(ftp), 0);
    EXPECT_EQ(ftp.FileList(), nullptr);
}

TEST_F(SessioneFtp, FolderChangesAreRelativeAbsoluteAndFailWithoutMoving)
{
    struct Caso {
        QString cartella;
        bool riesce;
        QString dopo;
    };
    const Caso casi[] = {
        {QStringLiteral("ASSISTENZA"), true, QStringLiteral("ASSISTENZA")},
        {QStringLiteral("INVIO"), true, QStringLiteral("ASSISTENZA/INVIO")},
        {QStringLiteral("manca"), false, QStringLiteral("ASSISTENZA/INVIO")},
        {QStringLiteral("../RICEZIONE/"), true, QStringLiteral("ASSISTENZA/RICEZIONE")},
        {QStringLiteral("/ASSISTENZA/INVIO"), true, QStringLiteral("/ASSISTENZA/INVIO")},
        {QStringLiteral("/nessuna"), false, QStringLiteral("/ASSISTENZA/INVIO")},
    };
    for (const Caso &c : casi) {
        ftp.SetCurrentDirectory(c.cartella);
        const int32_t esito = AttendiFtp(ftp);
        EXPECT_EQ(esito == 0, c.riesce) << qPrintable(c.cartella) << " " << esito;
        EXPECT_EQ(ftp.CartellaCorrente(), c.dopo) << qPrintable(c.cartella);
    }
    EXPECT_EQ(registro.completamenti["SetCurrentDirectory"], static_cast<int>(std::size(casi)));
    // The last failure left the folder where it was: a file lands there.
    QFile f(percorsoLocale(QStringLiteral("a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    ftp.UploadFile(f.fileName(), QStringLiteral("a.txt"), 0);
    ASSERT_EQ(AttendiFtp(ftp), 0);
    EXPECT_TRUE(QFileInfo::exists(server.radice() + QStringLiteral("ASSISTENZA/INVIO/a.txt")));
}

TEST_F(SessioneFtp, UploadRenameDownloadAndDelete)
{
    // What the support window does with a request package, and back.
    QFile pacchetto(percorsoLocale(QStringLiteral("pacchetto.zip")));
    ASSERT_TRUE(pacchetto.open(QIODevice::WriteOnly));
    QByteArray contenuto;
    for (int i = 0; i < 300000; ++i)
        contenuto.append(static_cast<char>(i * 7 % 256));
    pacchetto.write(contenuto);
    pacchetto.close();

    ftp.SetCurrentDirectory(QStringLiteral("ASSISTENZA/INVIO"));
    ASSERT_EQ(AttendiFtp(ftp), 0);
    ftp.UploadFile(pacchetto.fileName(), QStringLiteral("_Dicor2016-20160301-1234567.TMP"), 0);
    ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    ASSERT_FALSE(registro.progressi.empty());
    EXPECT_EQ(registro.progressi.back(), contenuto.size());
    EXPECT_EQ(registro.stati.back(), fv::FtpUploadCompleto);

    ftp.RenameFile(QStringLiteral("_Dicor2016-20160301-1234567.TMP"), QStringLiteral("Dicor2016-20160301-1234567.FVB"));
    ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    const QString remoto = server.radice() + QStringLiteral("ASSISTENZA/INVIO/Dicor2016-20160301-1234567.FVB");
    ASSERT_TRUE(QFileInfo::exists(remoto));
    EXPECT_FALSE(QFileInfo::exists(server.radice() + QStringLiteral("ASSISTENZA/INVIO/_Dicor2016-20160301-1234567.TMP")));
    QFile r(remoto);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), contenuto);

    registro.progressi.clear();
    const QString scaricato = percorsoLocale(QStringLiteral("copia.FVB"));
    ftp.DownloadFile(QStringLiteral("Dicor2016-20160301-1234567.FVB"), scaricato, true);
    ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    QFile s(scaricato);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    EXPECT_EQ(s.readAll(), contenuto);
    ASSERT_FALSE(registro.progressi.empty());
    EXPECT_EQ(registro.progressi.back(), contenuto.size());
    EXPECT_TRUE(std::is_sorted(registro.progressi.begin(), registro.progressi.end()));
    EXPECT_EQ(registro.stati.back(), fv::FtpDownloadCompleto);
    // The transfer's states in their order.
    const std::vector<int> coda(registro.stati.end() - 4, registro.stati.end());
    EXPECT_EQ(coda, (std::vector<int>{fv::FtpAperturaDati, fv::FtpDatiAperti, fv::FtpDownloadInCorso,
                                      fv::FtpDownloadCompleto}));

    ftp.DeleteFile(QStringLiteral("Dicor2016-20160301-1234567.FVB"));
    ASSERT_EQ(AttendiFtp(ftp), 0);
    EXPECT_FALSE(QFileInfo::exists(remoto));

    ftp.QuitSession();
    EXPECT_EQ(AttendiFtp(ftp), 0);
    EXPECT_EQ(registro.stati.back(), fv::FtpConnessioneChiusa);
    EXPECT_TRUE(registro.messaggi.contains(QStringLiteral("QUIT")));
    ftp.Close();

    // One completion per operation.
    for (const char *op : {"Connect", "SetCurrentDirectory", "UploadFile", "RenameFile", "DownloadFile",
                           "DeleteFile", "QuitSession"})
        EXPECT_EQ(registro.completamenti[op], 1) << op;
    lasciaScorrere();
    EXPECT_EQ(registro.totaleCompletamenti(), 7);
}

TEST_F(SessioneFtp, FailedOperationsReportTheirStatusAndLeaveLocalFilesAlone)
{
    const QString esistente = percorsoLocale(QStringLiteral("esistente.txt"));
    {
        QFile f(esistente);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dati di prima");
    }
    server.scrivi(QStringLiteral("remoto.txt"), 100);
    auto contenutoLocale = [&] {
        QFile f(esistente);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    struct Caso {
        const char *descrizione;
        std::function<void()> operazione;
        int32_t atteso; // 0: any failure
    };
    const Caso casi[] = {
        {"missing remote file", [&] { ftp.DownloadFile(QStringLiteral("manca.txt"), esistente, true); },
         CURLE_REMOTE_FILE_NOT_FOUND},
        {"existing local file without overwrite",
         [&] { ftp.DownloadFile(QStringLiteral("remoto.txt"), esistente, false); }, CURLE_WRITE_ERROR},
        {"missing local file", [&] { ftp.UploadFile(percorsoLocale(QStringLiteral("manca")), QStringLiteral("x"), 0); },
         CURLE_READ_ERROR},
        {"rename of a missing file", [&] { ftp.RenameFile(QStringLiteral("manca"), QStringLiteral("altro")); },
         CURLE_QUOTE_ERROR},
        {"delete of a missing file", [&] { ftp.DeleteFile(QStringLiteral("manca")); }, CURLE_QUOTE_ERROR},
        {"a name carrying a second command",
         [&] { ftp.DeleteFile(QStringLiteral("manca\r\nDELE remoto.txt")); }, CURLE_URL_MALFORMAT},
        {"a download name carrying a line break",
         [&] { ftp.DownloadFile(QStringLiteral("remoto.txt\nx"), esistente, true); }, CURLE_URL_MALFORMAT},
    };
    for (const Caso &c : casi) {
        const int prima = registro.totaleCompletamenti();
        c.operazione();
        const int32_t esito = AttendiFtp(ftp);
        EXPECT_EQ(esito, c.atteso) << c.descrizione << ": " << qPrintable(ftp.UltimoErrore());
        EXPECT_FALSE(ftp.UltimoErrore().isEmpty()) << c.descrizione;
        EXPECT_EQ(registro.totaleCompletamenti(), prima + 1) << c.descrizione;
        EXPECT_EQ(contenutoLocale(), QByteArray("dati di prima")) << c.descrizione;
        EXPECT_FALSE(ftp.IsBusy());
    }
    EXPECT_TRUE(QFileInfo::exists(server.radice() + QStringLiteral("remoto.txt")));
    // Nothing half-written beside the local file.
    EXPECT_EQ(QDir(locale.path()).entryList(QDir::Files), QStringList{QStringLiteral("esistente.txt")});
    // The session goes on after failures.
    ftp.DownloadFile(QStringLiteral("remoto.txt"), esistente, true);
    EXPECT_EQ(AttendiFtp(ftp), 0);
    EXPECT_EQ(contenutoLocale().size(), 100);
}

// A download takes at most the size its caller allows: a larger remote file
// fails it, the transfer stops there and nothing of it stays on disk.
TEST_F(SessioneFtp, DownloadsStopAtTheirCap)
{
    const QString esistente = percorsoLocale(QStringLiteral("esistente.txt"));
    struct Caso {
        const char *descrizione;
        qsizetype dimensione;
        qint64 massimo;
        bool riesce;
    };
    const Caso casi[] = {
        {"exactly the cap", 1000, 1000, true},
        {"one byte over the cap", 1001, 1000, false},
        {"an empty file under a zero cap", 0, 0, true},
        {"one byte under a zero cap", 1, 0, false},
        {"a large file far over a small cap", 8 * 1024 * 1024, 64 * 1024, false},
    };
    for (const Caso &c : casi) {
        {
            QFile f(esistente);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("dati di prima");
        }
        const QByteArray dati = server.scrivi(QStringLiteral("remoto.bin"), c.dimensione);
        registro.progressi.clear();
        ftp.DownloadFile(QStringLiteral("remoto.bin"), esistente, true, c.massimo);
        const int32_t esito = AttendiFtp(ftp);
        QFile f(esistente);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.descrizione;
        if (c.riesce) {
            EXPECT_EQ(esito, 0) << c.descrizione << ": " << qPrintable(ftp.UltimoErrore());
            EXPECT_EQ(f.readAll(), dati) << c.descrizione;
        } else {
            EXPECT_EQ(esito, CURLE_FILESIZE_EXCEEDED) << c.descrizione << ": " << qPrintable(ftp.UltimoErrore());
            EXPECT_TRUE(ftp.UltimoErrore().contains(QString::number(c.massimo))) << qPrintable(ftp.UltimoErrore());
            EXPECT_EQ(f.readAll(), QByteArray("dati di prima")) << c.descrizione;
            for (qint64 p : registro.progressi)
                EXPECT_LT(p, c.massimo + 1024 * 1024) << c.descrizione;
        }
        f.close();
        EXPECT_EQ(QDir(locale.path()).entryList(QDir::Files), QStringList{QStringLiteral("esistente.txt")})
            << c.descrizione;
    }
    // The session goes on after a download stopped at its cap.
    ftp.DownloadFile(QStringLiteral("remoto.bin"), esistente, true);
    EXPECT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    EXPECT_EQ(QFileInfo(esistente).size(), 8 * 1024 * 1024);
}

TEST_F(SessioneFtp, NamesWithBlanksAndPercentSignsTravelUnchanged)
{
    QDir(server.radice()).mkpath(QStringLiteral("cartella con spazi %20"));
    server.scrivi(QStringLiteral("cartella con spazi %20/file #1 %41.txt"), 10);
    ftp.SetCurrentDirectory(QStringLiteral("cartella con spazi %20"));
    ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    ftp.EnumFiles();
    ASSERT_EQ(AttendiFtp(ftp), 0);
    ASSERT_EQ(ftp.FileList()->Count(), 1);
    EXPECT_EQ(ftp.FileList()->Item(1).Name, QStringLiteral("file #1 %41.txt"));
    ftp.DownloadFile(QStringLiteral("file #1 %41.txt"), percorsoLocale(QStringLiteral("f")), true);
    EXPECT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    ftp.RenameFile(QStringLiteral("file #1 %41.txt"), QStringLiteral("nuovo nome.txt"));
    EXPECT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    EXPECT_TRUE(QFileInfo::exists(server.radice() + QStringLiteral("cartella con spazi %20/nuovo nome.txt")));
}

TEST_F(SessioneFtp, ASecondOperationWhileBusyIsRefused)
{
    server.scrivi(QStringLiteral("grande.bin"), 2 * 1024 * 1024);
    ftp.DownloadFile(QStringLiteral("grande.bin"), percorsoLocale(QStringLiteral("g")), true);
    ASSERT_TRUE(ftp.IsBusy());
    try {
        ftp.EnumFiles();
        ADD_FAILURE() << "no error while busy";
    } catch (const fv::FvError &e) {
        EXPECT_EQ(e.number(), fv::ErrFtpOccupato);
    }
    EXPECT_THROW(ftp.QuitSession(), fv::FvError);
    EXPECT_EQ(AttendiFtp(ftp), 0);
    EXPECT_FALSE(ftp.IsBusy());
    EXPECT_EQ(registro.completamenti["DownloadFile"], 1);
    EXPECT_EQ(registro.completamenti["EnumFiles"], 0);
    // Waiting again returns at once with the same status.
    EXPECT_EQ(AttendiFtp(ftp), 0);
}

// ---------------------------------------------------------------------------

TEST(FtpConnessione, WrongPasswordFailsTheLoginAndTheSessionAfterIt)
{
    ServerFtp server;
    ASSERT_TRUE(server.avviato());
    Cliente cliente(server);
    auto &[ftp, registro] = cliente;
    const QString sbagliata = QStringLiteral("Sbagliata-9f3c");
    ftp.SetPassword(sbagliata);
    ftp.Connect();
    EXPECT_EQ(AttendiFtp(ftp), CURLE_LOGIN_DENIED);
    EXPECT_TRUE(ftp.UltimoErrore().contains(QStringLiteral("password errati"))) << qPrintable(ftp.UltimoErrore());
    EXPECT_EQ(registro.stati.back(), fv::FtpConnessioneChiusa);
    // The folder change that follows fails at once, without a new login.
    const int messaggiPrima = registro.messaggi.size();
    ftp.SetCurrentDirectory(QStringLiteral("x"));
    EXPECT_NE(AttendiFtp(ftp), 0);
    EXPECT_FALSE(registro.messaggi.mid(messaggiPrima).join(u'\n').contains(QStringLiteral("USER")));
    ftp.QuitSession();
    EXPECT_NE(AttendiFtp(ftp), 0);
    EXPECT_EQ(registro.totaleCompletamenti(), 3);

    // The password shows nowhere, masked or not.
    EXPECT_TRUE(registro.messaggi.contains(QStringLiteral("PASS ****")));
    bool rispostaErrata = false;
    for (size_t i = 0; i < registro.tipi.size(); ++i) {
        EXPECT_FALSE(registro.messaggi[static_cast<qsizetype>(i)].contains(sbagliata));
        rispostaErrata |= registro.tipi[i] == fv::FtpRispostaErrata;
    }
    EXPECT_TRUE(rispostaErrata);
    EXPECT_FALSE(ftp.UltimoErrore().contains(sbagliata));
}

TEST(FtpConnessione, AServerThatEchoesThePasswordIsMasked)
{
    // A password that the server repeats in a response (here as a user
    // name) never reaches a message.
    ServerFtp server;
    ASSERT_TRUE(server.avviato());
    Cliente cliente(server);
    auto &[ftp, registro] = cliente;
    ftp.SetUserName(QStringLiteral("Sbagliata-9f3c"));
    ftp.SetPassword(QStringLiteral("Sbagliata-9f3c"));
    ftp.Connect();
    EXPECT_NE(AttendiFtp(ftp), 0);
    for (const QString &m : registro.messaggi)
        EXPECT_FALSE(m.contains(QStringLiteral("Sbagliata-9f3c"))) << qPrintable(m);
}

TEST(FtpConnessione, AClosedPortFailsTheConnection)
{
    int porta = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        porta = s.serverPort();
    }
    FVFtp ftp;
    Registro registro(ftp);
    ftp.ImpostaLimiti(limitiBrevi());
    ftp.SetHostName(QStringLiteral("127.0.0.1:%1").arg(porta));
    ftp.SetUserName(QStringLiteral("u"));
    ftp.SetPassword(QStringLiteral("p"));
    ftp.SetOptions(fv::FtpOpzionePassiva);
    ftp.Connect();
    EXPECT_EQ(AttendiFtp(ftp), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(registro.completamenti["Connect"], 1);
}

TEST(FtpConnessione, AnInvalidHostNameFailsWithoutConnecting)
{
    for (const QString &host : {QString(), QStringLiteral("a b"), QStringLiteral("h/x"), QStringLiteral("u@h")}) {
        FVFtp ftp;
        ftp.SetHostName(host);
        ftp.Connect();
        EXPECT_EQ(AttendiFtp(ftp), CURLE_URL_MALFORMAT) << qPrintable(host);
    }
}

TEST(FtpConnessione, ASilentServerFailsWithinTheConnectionTimeOut)
{
    ServerFtp server(ServerFtp::Opzioni{.silenzioso = true});
    ASSERT_TRUE(server.avviato());
    fv::LimitiFtp l = limitiBrevi();
    l.attesaConnessioneMs = 2000;
    Cliente cliente(server, l);
    auto &[ftp, registro] = cliente;
    QElapsedTimer t;
    t.start();
    ftp.Connect();
    EXPECT_EQ(AttendiFtp(ftp), CURLE_OPERATION_TIMEDOUT) << qPrintable(ftp.UltimoErrore());
    EXPECT_GE(t.elapsed(), 1800);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(registro.totaleCompletamenti(), 1);
}

TEST(FtpConnessione, TheDefaultLimitsOfNewObjectsCanBeSet)
{
    const fv::LimitiFtp prima = FVFtp::LimitiPredefiniti();
    fv::LimitiFtp l;
    l.attesaConnessioneMs = 1234;
    FVFtp::ImpostaLimitiPredefiniti(l);
    FVFtp ftp;
    EXPECT_EQ(ftp.Limiti().attesaConnessioneMs, 1234);
    FVFtp::ImpostaLimitiPredefiniti(prima);
    EXPECT_EQ(prima.attesaConnessioneMs, 30000);
}

// ---------------------------------------------------------------------------
// Interrupted and stalled transfers, on a throttled server.

class TrasferimentoLento : public ConServer {
protected:
    TrasferimentoLento() : ConServer(ServerFtp::Opzioni{.limiteByte = 32 * 1024}) {}
    void SetUp() override { connetti(); }
    // Lets events run until some bytes have moved (bounded).
    void attendiProgresso()
    {
        QElapsedTimer t;
        t.start();
        while ((registro.progressi.empty() || registro.progressi.back() == 0) && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(registro.progressi.empty());
    }
};

TEST_F(TrasferimentoLento, AbortedDownloadEndsOnceAndLeavesNoFile)
{
    server.scrivi(QStringLiteral("UPDATE.EXE"), 4 * 1024 * 1024);
    const QString destinazione = locale.path() + QStringLiteral("/UPDATE.ZIP");
    ftp.DownloadFile(QStringLiteral("UPDATE.EXE"), destinazione, true);
    attendiProgresso();
    ASSERT_TRUE(ftp.IsBusy());
    ftp.Abort();
    EXPECT_EQ(AttendiFtp(ftp), CURLE_ABORTED_BY_CALLBACK);
    lasciaScorrere();
    EXPECT_EQ(registro.completamenti["DownloadFile"], 1);
    EXPECT_EQ(registro.totaleCompletamenti(), 2);
    EXPECT_FALSE(QFileInfo::exists(destinazione));
    EXPECT_TRUE(QDir(locale.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Abort with nothing running does nothing; the session goes on.
    ftp.Abort();
    ftp.EnumFiles();
    EXPECT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
}

TEST_F(TrasferimentoLento, AbortedUploadEndsOnceAndItsRemoteFileCanBeDeleted)
{
    // The support window's interruption: abort the upload, then delete the
    // temporary remote file.
    const QString pacchetto = locale.path() + QStringLiteral("/p.zip");
    {
        QFile f(pacchetto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4 * 1024 * 1024, 'z'));
    }
    ftp.UploadFile(pacchetto, QStringLiteral("_Dicor2016-1.TMP"), 0);
    attendiProgresso();
    ftp.Abort();
    EXPECT_EQ(AttendiFtp(ftp), CURLE_ABORTED_BY_CALLBACK);
    ftp.DeleteFile(QStringLiteral("_Dicor2016-1.TMP"));
    // The server may still be closing the aborted transfer; the file is
    // deleted once it is there.
    int32_t esito = AttendiFtp(ftp);
    for (int i = 0; i < 20 && QFileInfo::exists(server.radice() + QStringLiteral("_Dicor2016-1.TMP")); ++i) {
        lasciaScorrere(200);
        ftp.DeleteFile(QStringLiteral("_Dicor2016-1.TMP"));
        esito = AttendiFtp(ftp);
    }
    EXPECT_EQ(esito, 0) << qPrintable(ftp.UltimoErrore());
    EXPECT_FALSE(QFileInfo::exists(server.radice() + QStringLiteral("_Dicor2016-1.TMP")));
    lasciaScorrere();
    EXPECT_EQ(registro.completamenti["UploadFile"], 1);
}

TEST_F(TrasferimentoLento, AStalledTransferFailsAtTheMinimumSpeed)
{
    server.scrivi(QStringLiteral("lento.bin"), 4 * 1024 * 1024);
    fv::LimitiFtp l = limitiBrevi();
    l.velocitaMinima = 1024 * 1024; // far above what the server gives
    l.durataLentezzaS = 2;
    ftp.ImpostaLimiti(l);
    QElapsedTimer t;
    t.start();
    ftp.DownloadFile(QStringLiteral("lento.bin"), locale.path() + QStringLiteral("/lento.bin"), true);
    EXPECT_EQ(AttendiFtp(ftp), CURLE_OPERATION_TIMEDOUT) << qPrintable(ftp.UltimoErrore());
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_FALSE(QFileInfo::exists(locale.path() + QStringLiteral("/lento.bin")));
}

TEST_F(TrasferimentoLento, DestroyingTheObjectMidTransferStopsIt)
{
    server.scrivi(QStringLiteral("grande.bin"), 4 * 1024 * 1024);
    auto altro = std::make_unique<FVFtp>();
    server.imposta(*altro);
    altro->ImpostaLimiti(limitiBrevi());
    altro->Connect();
    ASSERT_EQ(AttendiFtp(*altro), 0);
    int completamenti = 0;
    QObject::connect(altro.get(), &FVFtp::OperazioneCompletata, [&] { ++completamenti; });
    altro->DownloadFile(QStringLiteral("grande.bin"), locale.path() + QStringLiteral("/g.bin"), true);
    QElapsedTimer t;
    t.start();
    altro.reset();
    EXPECT_LT(t.elapsed(), 10000);
    lasciaScorrere();
    EXPECT_EQ(completamenti, 0);
    EXPECT_FALSE(QFileInfo::exists(locale.path() + QStringLiteral("/g.bin")));
}

TEST_F(TrasferimentoLento, CloseDuringATransferDropsTheSession)
{
    server.scrivi(QStringLiteral("grande.bin"), 4 * 1024 * 1024);
    ftp.DownloadFile(QStringLiteral("grande.bin"), locale.path() + QStringLiteral("/g.bin"), true);
    attendiProgresso();
    ftp.Close();
    // The interrupted operation still ends with its one completion.
    EXPECT_NE(AttendiFtp(ftp), 0);
    lasciaScorrere();
    EXPECT_EQ(registro.completamenti["DownloadFile"], 1);
    ftp.EnumFiles();
    EXPECT_EQ(AttendiFtp(ftp), CURLE_COULDNT_CONNECT);
}

// ---------------------------------------------------------------------------

TEST(FtpTls, ExplicitTlsWithAVerifiedServer)
{
    ServerFtp server(ServerFtp::Opzioni{.tls = true});
    ASSERT_TRUE(server.avviato());
    QDir(server.radice()).mkpath(QStringLiteral("cartella"));

    // Trusted certificate: login and commands run over TLS. (The test
    // server's encrypted data connections do not work with libcurl, so no
    // transfer is tried here.)
    {
        fv::LimitiFtp l = limitiBrevi();
        l.fileCertificati = server.fileCa();
        Cliente cliente(server, l, fv::FtpOpzionePassiva | fv::FtpOpzioneTls);
        auto &[ftp, registro] = cliente;
        ftp.Connect();
        ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
        const qsizetype auth = registro.messaggi.indexOf(QRegularExpression(QStringLiteral("AUTH (TLS|SSL)")));
        const qsizetype user = registro.messaggi.indexOf(QStringLiteral("USER utente"));
        ASSERT_GE(auth, 0) << qPrintable(registro.messaggi.join(u'\n'));
        EXPECT_LT(auth, user);
        EXPECT_TRUE(registro.messaggi.contains(QStringLiteral("PROT P")));
        ftp.SetCurrentDirectory(QStringLiteral("cartella"));
        EXPECT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
        ftp.SetCurrentDirectory(QStringLiteral("manca"));
        EXPECT_NE(AttendiFtp(ftp), 0);
    }
    // A certificate nobody vouches for is refused before the login.
    {
        Cliente cliente(server, limitiBrevi(), fv::FtpOpzionePassiva | fv::FtpOpzioneTls);
        auto &[ftp, registro] = cliente;
        ftp.Connect();
        EXPECT_EQ(AttendiFtp(ftp), CURLE_PEER_FAILED_VERIFICATION) << qPrintable(ftp.UltimoErrore());
        EXPECT_FALSE(registro.messaggi.contains(QStringLiteral("PASS ****")));
    }
}

TEST(FtpTls, ATlsRequestToAPlainServerFails)
{
    ServerFtp server;
    ASSERT_TRUE(server.avviato());
    Cliente cliente(server, limitiBrevi(), fv::FtpOpzionePassiva | fv::FtpOpzioneTls);
    auto &[ftp, registro] = cliente;
    ftp.Connect();
    EXPECT_NE(AttendiFtp(ftp), 0);
    EXPECT_FALSE(registro.messaggi.contains(QStringLiteral("PASS ****")));
}

TEST(FtpElenco, AServerWithoutMlsdIsListedTheClassicWay)
{
    ServerFtp server(ServerFtp::Opzioni{.senzaMlsd = true});
    ASSERT_TRUE(server.avviato());
    server.scrivi(QStringLiteral("Dicor2016-P1.FVB"), 4321);
    QDir(server.radice()).mkpath(QStringLiteral("cartella"));
    Cliente cliente(server);
    auto &[ftp, registro] = cliente;
    ftp.Connect();
    ASSERT_EQ(AttendiFtp(ftp), 0);
    ftp.EnumFiles();
    ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    ASSERT_NE(ftp.FileList(), nullptr);
    ASSERT_EQ(ftp.FileList()->Count(), 1);
    EXPECT_EQ(ftp.FileList()->Item(1).Name, QStringLiteral("Dicor2016-P1.FVB"));
    EXPECT_EQ(ftp.FileList()->Item(1).Size, 4321);
    EXPECT_TRUE(ftp.FileList()->Item(1).Date.isValid());
    EXPECT_TRUE(registro.messaggi.contains(QStringLiteral("LIST")));
}

TEST(FtpElenco, ActiveModeWhenThePassiveOptionIsOff)
{
    ServerFtp server;
    ASSERT_TRUE(server.avviato());
    server.scrivi(QStringLiteral("a.txt"), 5);
    Cliente cliente(server, limitiBrevi(), 0);
    auto &[ftp, registro] = cliente;
    ftp.Connect();
    ASSERT_EQ(AttendiFtp(ftp), 0);
    ftp.EnumFiles();
    ASSERT_EQ(AttendiFtp(ftp), 0) << qPrintable(ftp.UltimoErrore());
    EXPECT_EQ(ftp.FileList()->Count(), 1);
    EXPECT_TRUE(registro.messaggi.indexOf(QRegularExpression(QStringLiteral("(EPRT|PORT) .*"))) >= 0);
}

TEST(FtpStati, TextsOfTheStates)
{
    const std::pair<int, const char *> casi[] = {
        {-1, ""}, {0, "Ready"}, {1, "The control connection is closed"}, {2, "Connecting to the server..."},
        {5, "User has been logged in successfully"}, {13, "Retrieving directory info..."},
        {18, "Upload complete"}, {19, ""},
    };
    for (const auto &[stato, testo] : casi)
        EXPECT_EQ(fv::TestoStatoFtp(stato), QString::fromLatin1(testo)) << stato;
}

} // namespace
