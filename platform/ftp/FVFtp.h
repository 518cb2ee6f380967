#pragma once
// FVFtp: the FTP client object of the support service and of the online
// update.
//
// The caller sets host, user, password and options, then starts operations
// one at a time. Each operation returns at once, runs on a worker thread of
// its own over libcurl and ends with exactly one completion event (OnConnect,
// OnSetCurrentDirectory, ...) carrying its status: 0 for success, else the
// libcurl error code of the failure. Every event is delivered on the thread
// that owns the object (the window's), through its event loop:
//
//   FVFtp ftp;
//   ftp.SetHostName("ftp.example.it"); ftp.SetUserName(u); ftp.SetPassword(p);
//   ftp.SetOptions(FtpOpzionePassiva);
//   ftp.Connect();
//   AttendiFtp(ftp);                       // yields until OnConnect
//   ftp.SetCurrentDirectory("ASSISTENZA/INVIO");
//   if (AttendiFtp(ftp) != 0) ...
//
// No wait is endless: the connection (greeting and login included) has a
// time-out, every server response has one, and a transfer slower than the
// minimum speed for too long fails. A cancelled operation (Abort) ends with
// one failure completion like any other.
//
// The password never leaves the object: the login command is reported as
// "PASS ****", and the password's text is masked in every message.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace fv {

// Bits of FVFtp::Options.
enum OpzioniFtp : int32_t {
    // Passive data connections (the client connects to the server); without
    // it the server connects back to the client (active mode).
    FtpOpzionePassiva = 1,
    // Explicit TLS (AUTH TLS) on the control and data connections, with the
    // server's certificate and name verified. A server that does not offer
    // TLS, or whose certificate is not trusted, fails the connection.
    FtpOpzioneTls = 2,
};

// Kinds of SessionProtocolMessage.
enum TipoMessaggioFtp : int {
    FtpComandoUtente = 0,    // a command sent to the server
    FtpRispostaServer = 1,   // a server response
    FtpRispostaErrata = 2,   // a server response that reports a failure (4xx, 5xx)
    FtpMessaggioApplicazione = 3, // a message of the component itself
};

// States reported by OnStateChange, 0 to 18.
enum StatoFtp : int {
    FtpPronto = 0,
    FtpConnessioneChiusa = 1,
    FtpConnessioneInCorso = 2,
    FtpConnesso = 3,
    FtpAutenticazione = 4,
    FtpUtenteCollegato = 5,
    FtpCambioCartella = 6,
    FtpEliminazioneFile = 7,
    FtpRimozioneCartella = 8,
    FtpCreazioneCartella = 9,
    FtpRinominaFile = 10,
    FtpAperturaDati = 11,
    FtpDatiAperti = 12,
    FtpLetturaElenco = 13,
    FtpElencoLetto = 14,
    FtpDownloadInCorso = 15,
    FtpDownloadCompleto = 16,
    FtpUploadInCorso = 17,
    FtpUploadCompleto = 18,
};

// The text shown for a state ("Ready", "Connecting to the server...", ...);
// empty outside 0 to 18.
QString TestoStatoFtp(int stato);

// The limits of every wait. Defaults suit a slow line; tests use short ones.
struct LimitiFtp {
    int attesaConnessioneMs = 30000;  // TCP connection, greeting, TLS and login
    int attesaRispostaMs = 60000;     // any one server response
    int velocitaMinima = 16;          // bytes per second ...
    int durataLentezzaS = 60;         // ... below which a transfer fails after this long
    // PEM file of the certificates trusted for TLS; empty: the system's.
    QString fileCertificati;
};

// One entry of a listing.
struct FtpFile {
    QString Name;
    QDateTime Date; // local time
    qint64 Size = 0;
};

// The files of the last listing (folders are left out), numbered from 1.
class FtpFileList {
public:
    int Count() const { return static_cast<int>(voci_.size()); }
    // 1 to Count; FvError 9 outside.
    FtpFile &Item(int i);
    const FtpFile &Item(int i) const;
    void Remove(int i);
    void Add(FtpFile f) { voci_.push_back(std::move(f)); }

private:
    std::vector<FtpFile> voci_;
};

// The largest file a download takes when its caller names no smaller cap.
constexpr qint64 MassimoScaricamento = qint64(1) << 30;
// The status of a download stopped at its cap (libcurl's
// CURLE_FILESIZE_EXCEEDED).
constexpr int32_t FtpEsitoOltreMassimo = 63;

// Number of the error raised when an operation is started while another one
// runs, or QuitSession while busy.
constexpr int32_t ErrFtpOccupato = -2147221504 + 12001;

class FVFtp : public QObject {
    Q_OBJECT
public:
    explicit FVFtp(QObject *parent = nullptr);
    // Aborts a running operation and waits for its worker to end; its
    // completion event is not delivered any more.
    ~FVFtp() override;

    // Connection settings, read by Connect. The host may carry a port
    // ("host:2121").
    void SetHostName(const QVariant &host);
    QString HostName() const { return host_; }
    void SetUserName(const QString &utente);
    QString UserName() const { return utente_; }
    void SetPassword(const QString &password);
    void SetOptions(int32_t opzioni);
    int32_t Options() const { return opzioni_; }

    // Limits for the objects created from now on, and for this one.
    static void ImpostaLimitiPredefiniti(const LimitiFtp &limiti);
    static LimitiFtp LimitiPredefiniti();
    void ImpostaLimiti(const LimitiFtp &limiti);
    const LimitiFtp &Limiti() const { return limiti_; }

    // Operations: each returns at once; FvError(ErrFtpOccupato) while
    // another one runs.
    void Connect();
    // A path starting with "/" is absolute; otherwise it is taken from the
    // current folder ("." and ".." understood).
    void SetCurrentDirectory(const QString &cartella);
    void EnumFiles();
    // The file appears at `percorsoLocale` only once it is whole; a failed or
    // aborted download leaves what was there before. Without `sovrascrivi`
    // an existing local file fails the download. A remote file larger than
    // `massimoByte` fails it (status FtpEsitoOltreMassimo): the transfer
    // stops at that size, or before it starts when the server announces a
    // larger one.
    void DownloadFile(const QString &nomeRemoto, const QString &percorsoLocale, bool sovrascrivi = true,
                      qint64 massimoByte = MassimoScaricamento);
    // `modo` 0 stores the file (replacing a remote one of that name), 1
    // appends to the remote file.
    void UploadFile(const QString &percorsoLocale, const QString &nomeRemoto, int32_t modo = 0);
    void RenameFile(const QString &vecchioNome, const QString &nuovoNome);
    void DeleteFile(const QString &nomeRemoto);
    // Ends the session (QUIT); FvError(ErrFtpOccupato) while busy.
    void QuitSession();

    bool IsBusy() const { return occupato_; }
    // Stops the running operation, which then completes with a failure
    // status; nothing happens when none runs.
    void Abort();
    // Drops the connection at once (aborting a running operation).
    void Close();

    // Nothing (nullptr) before a listing and after a failed one.
    FtpFileList *FileList() { return elenco_.get(); }

    // The folder operations work in, as a path from the login folder ("" at
    // login) or absolute ("/...").
    QString CartellaCorrente() const;
    // Status and text of the last completed operation.
    int32_t UltimoEsito() const { return ultimoEsito_; }
    QString UltimoErrore() const { return ultimoErrore_; }
    // Completions delivered so far and operations started so far.
    quint64 OperazioniCompletate() const { return completate_; }
    quint64 OperazioniAvviate() const { return avviate_; }

signals:
    void OnConnect(int32_t AsyncResultStatus);
    void OnSetCurrentDirectory(int32_t AsyncResultStatus);
    void OnEnumFiles(int32_t AsyncResultStatus);
    void OnDownloadFile(int32_t AsyncResultStatus);
    void OnUploadFile(int32_t AsyncResultStatus);
    void OnRenameFile(int32_t AsyncResultStatus);
    void OnDeleteFile(int32_t AsyncResultStatus);
    void OnQuitSession(int32_t AsyncResultStatus);
    void OnDataTransferProgress(qint64 lngBytesTransferred);
    void SessionProtocolMessage(const QString &strMessage, int MessageType);
    void OnStateChange(int SessionState);
    // After every completion event, with the same status.
    void OperazioneCompletata(int32_t AsyncResultStatus);

public:
    // What the worker of one operation needs; internal.
    struct Lavoro;
    enum class Operazione { Connetti, Cartella, Elenco, Scarica, Invia, Rinomina, Elimina, Esci };

private:
    void avvia(Operazione op, std::shared_ptr<Lavoro> lavoro);
    void completa(Operazione op, int32_t esito, const QString &errore, std::shared_ptr<FtpFileList> elenco,
                  const QStringList &cartella, bool sessione);
    void attendiLavoratore();

    QString host_;
    QString utente_;
    QString password_;
    int32_t opzioni_ = FtpOpzionePassiva;
    LimitiFtp limiti_;

    struct Maniglia;
    std::shared_ptr<Maniglia> maniglia_; // the libcurl handle, which keeps the connection
    bool sessione_ = false; // logged in, or able to log in again with the same settings
    QStringList cartella_;  // current folder: components; first "/" when absolute
    std::shared_ptr<FtpFileList> elenco_;
    std::thread lavoratore_;
    std::shared_ptr<std::atomic<bool>> annulla_;
    bool occupato_ = false;
    bool chiuso_ = false; // Close ran while an operation was running
    int32_t ultimoEsito_ = 0;
    QString ultimoErrore_;
    quint64 avviate_ = 0;
    quint64 completate_ = 0;
};

// Yields to the event loop until the operation started last on `ftp` has
// delivered its completion event, then answers its status (at once when it
// has already been delivered). It has no time limit of its own: every
// operation ends by itself within its limits. A destroyed object ends the
// wait with a failure status.
int32_t AttendiFtp(FVFtp &ftp);

} // namespace fv
