#pragma once
// One online update search, start to finish: log in to the update server
// over FTP, fetch the signed version list Update.lst, compare the version on
// offer with the installed one, ask, download the package with progress,
// check its size and its SHA-256 against the list, keep a copy beside the
// data folders and extract the installer package into the update folder.
// The session is closed on every path.
//
// The connection values are settings of the installation (never built in),
// kept scrambled under the component's settings key and unscrambled at the
// moment of use (update/ImpostazioniInstallazione.h):
//   ServerAggiornamento    host name, optionally with ":port"
//   UtenteAggiornamento    user name
//   PasswordAggiornamento  password
//   CartellaAggiornamento  base folder on the server, ending with its own
//                          separator ("Update" is appended)
//
// Version list (INI): [Versioni] and [Dimensioni] as before, and [Impronte]
// with the package's SHA-256 under the same update name; the list is signed
// by Update.lst.sig beside it (update/FirmaAggiornamento.h).
//
// No download takes more than it may be: the list at most 1 MiB, its
// signature 4 KiB, the package exactly the size the list gives it; a larger
// file is stopped there and leaves nothing behind.
#include "platform/ftp/FVFtp.h"
#include <QObject>
#include <QString>
#include <memory>

// What the search shows; the search window implements it.
class VistaRicerca {
public:
    virtual ~VistaRicerca() = default;
    virtual void MostraServer(const QString &testo) = 0;   // etcServer
    virtual void MostraInfo(const QString &testo) = 0;     // etcInfo
    virtual void MostraStatoFtp(const QString &testo) = 0; // etcFTP
    // The progress bar: shown with range 0..massimo, or hidden.
    virtual void MostraProgresso(bool visibile, qint64 massimo) = 0;
    virtual void ImpostaProgresso(qint64 valore) = 0;
    virtual void AbilitaAnnulla(bool abilitato) = 0;
};

class RicercaOnline : public QObject {
    Q_OBJECT
public:
    // `vista` not owned; it must outlive the search.
    explicit RicercaOnline(VistaRicerca &vista, QObject *parent = nullptr);
    ~RicercaOnline() override;

    // The search (the window runs it once, on its first activation).
    void EseguiRicerca();
    // "Annulla": possible only while the package downloads.
    void Annulla();

    // The installer package was downloaded, verified and extracted.
    bool EseguiAggiornamento = false;
    // True once a search has started (an FTP object was made).
    bool Avviata() const { return avviata_; }

    // The kept-copy folder for an update folder and a data folder: the part
    // of either up to its last "ARCHIVI.FV" folder (any letter case), followed
    // by "Aggiornamenti/"; else the data folder's parent + "Aggiornamenti/";
    // empty when neither is known.
    static QString CartellaCopia(const QString &pathUpdate, const QString &pathArchivi);

private:
    void Connetti();
    void ScaricaElenco();
    void ConfrontaVersione();
    void ScaricaAggiornamento();
    void Interrompi();
    void ChiudiSessione();
    void ChiudiConnessione();
    void AttendiFtp();
    void Completato(int32_t stato);
    void MessaggioProtocollo(const QString &testo, int tipo);

    VistaRicerca &vista_;
    std::unique_ptr<fv::FVFtp> objFtp;
    bool avviata_ = false;
    bool lFtpErrore = false;
    bool lEsitoNoto = false;
    bool lElencoFirmato = false;
    qint64 nDimensione = 0;
    QString cImpronta;
    QString cUltimoMessaggio;
};
