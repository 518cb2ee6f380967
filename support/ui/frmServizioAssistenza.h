#pragma once
// The support window: requests to the maker's support service, their sending
// over FTP with an optional copy of the declaration database, the answers and
// the history of every message.
//
// The window hosts the explorer control, which shows the menu page and the
// three cards (0 history, 1 request, 2 service), owns OK ("&Invia") and
// Chiudi/Annulla and raises the events handled here. While it is open the
// main window keeps the declaration database closed: the window copies it
// under its write lock into the private temporary folder to send it, and may
// replace it with the one an answer brings.
//
// Everything the window exchanges goes through the private temporary folder
// (the request file, the copy of the database, the package, the fetched
// answers and their unpacked files); nothing is written into the shared data
// folder except an allowed data file of an answer, after its backup.
#include "explorer/ui/EventiExplorerBar.h"
#include "support/mdServizioAssistenza.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QFrame;

namespace fv {
class FVFtp;
}

namespace dicor {

class fvExplorerBar;

class frmServizioAssistenza : public QWidget, public EventiExplorerBar {
    Q_OBJECT
public:
    explicit frmServizioAssistenza(QWidget *parent = nullptr);
    ~frmServizioAssistenza() override;

    // Shows the window modally over `proprietario` and returns when it has
    // closed.
    static void Mostra(QWidget *proprietario);

    fvExplorerBar *fvExplorerBar1 = nullptr;
    std::array<QGroupBox *, 3> corInput{};
    QTableWidget *grdCronologia = nullptr;
    // 0 "&Annulla", 1 "&Rispondi", 2 "&Nuova richiesta".
    std::array<QPushButton *, 3> cmdButton{};
    QLabel *etcNessunaRichiesta = nullptr; // etcLabel(11)
    QLabel *etcProva = nullptr;            // etcLabel(6)
    // The service card's links: 14 request, 15 answers, 16 history, 17 test.
    QLabel *etcLink(int indice) const;
    QLineEdit *txtMittente = nullptr;
    QPlainTextEdit *txtProblema = nullptr;
    QLineEdit *txtOggetto = nullptr;
    QCheckBox *chkInviaArchivi = nullptr;
    QLineEdit *txtUtente = nullptr;
    QCheckBox *chkProva = nullptr;
    QFrame *corProgress = nullptr;
    QLabel *etcUserInfo = nullptr;
    QProgressBar *barProgress = nullptr;
    QLabel *etcFTPInfo = nullptr;

    // The protocol of the request being written or answered.
    QString Protocollo() const { return cProtocollo; }
    bool RichiesteAperte() const { return lRichiesteAperte; }
    // The clock of new protocol numbers and of the rows (tests set their own).
    std::function<QDateTime()> orologio;
    // How long the lock test and the copy of answered data wait for the
    // database, in milliseconds.
    int attesaBloccoMs = 2000;
    // What an answer package may be (tests set smaller limits).
    qint64 massimoPacchettoRisposta = MassimoPacchettoRisposta;
    qint64 massimoEspansioneRisposta = MassimoEspansioneRisposta;
    // Called whenever an FTP operation is started (tests step in here).
    std::function<void(const QString &operazione)> osservaFtp;

    // ---- The control's events ----------------------------------------------
    void InizializzaForm(QString &cDatabase, int &nInput) override;
    void InizializzaInput(DatiInput &aDati) override;
    void MenuComando(int32_t &nTipo, QString &cComando, int &nScheda, bool &AnnullaComando) override;
    void SchedaAzzera(DatiInput &aDati, QString &cIntestazione) override;
    void SchedaCarica(DatiInput &aDati, int32_t &IDRecord, QString &cIntestazione, int &nScheda) override;
    void SchedaVisualizza(DatiInput &aDati, int32_t &nTipo, int &nScheda) override;
    void SchedaModificata(DatiInput &aDati, bool &lModificata) override;
    void SchedaValidate(DatiInput &aDati, bool &Annulla, int &nControllo) override;
    void SchedaConferma(DatiInput &aDati, int32_t &IDRecord) override;

    // ---- Commands ------------------------------------------------------------
    void PremiPulsante(int indice);
    void CliccaLink(int indice);
    void RiceviMessaggi();
    void CaricaCronologia();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    struct EntrataRisposta;

    void CostruisciSchede();
    void ImpostaGriglia();
    void MostraScheda(int n);
    void Rispondi();
    void AbilitaRichiesta(bool abilita);
    void MostraProgresso(bool visibile);
    void AggiungiBarra(qint64 passo);
    void ColoreProva();

    // FTP.
    bool ConnettiServerFtp(const QString &cartella);
    void TrasferisciPacchetto(const QString &pacchetto);
    void DisconnettiServerFtp();
    void ChiudiFtp();
    // Waits for the running operation; true when it succeeded.
    bool AttendiFtp();
    void Avviata(const QString &operazione);
    void ErroreFtp(const QString &operazione);
    void ProgressoTrasferimento(qint64 byte);
    void StatoFtp(int stato);
    void ScaricaMessaggi();
    bool RiceviPacchetto(const EntrataRisposta &voce, int i, int n);

    QString cProtocollo;
    bool lFtpErrore = false;
    bool lInvioAnnullato = false;
    bool lInvioInCorso = false;
    bool lRicezioneInCorso = false;
    qint64 nByteTotali = 0;
    double nInizioTrasferimento = 0;
    double nPausa_ = 0; // time spent between two downloads
    bool lRichiesteAperte = false;
    bool lRisposta_ = false; // the request card holds a reply
    bool lCronologiaVuota = true;
    qint64 nBarraBase = 0; // the bar's tag
    std::unique_ptr<fv::FVFtp> objFtp;
    std::optional<ImpostazioniAssistenza> impostazioni_;
    QString ultimoErroreFtp_;
    std::array<QLabel *, 4> link_{};
    QLabel *etcTestoProva_ = nullptr; // the test box's text
    std::array<QIcon, 5> imgList;
    bool centrata_ = false;
};

// Makes the window the program's command "ServizioAssistenza".
void RegistraServizioAssistenza();

} // namespace dicor
