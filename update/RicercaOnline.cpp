#include "update/RicercaOnline.h"
#include "classlib/ClassePercorso.h"
#include "classlib/cInifile.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include "update/FirmaAggiornamento.h"
#include "update/ImpostazioniInstallazione.h"
#include "update/MainUpdate.h"
#include "update/PacchettoAggiornamento.h"
#include "update/StatoAggiornamento.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace MainUpdate;

namespace {

const QString kElenco = QStringLiteral("Update.lst");
const QString kFirmaElenco = QStringLiteral("Update.lst.sig");
const QString kScaricato = QStringLiteral("UPDATE.ZIP");
const QString kTitoloAggiornamento = QStringLiteral("Aggiornamento automatico");

// What each download may be at most: the version list (a short INI text),
// its signature (one line); the package may be only the size the signed list
// gives it.
constexpr qint64 kMassimoElenco = 1024 * 1024;
constexpr qint64 kMassimoFirma = 4 * 1024;

QString Impostazione(const char *nome)
{
    return impostazioniaggiornamento::Decodificata(QLatin1String(nome));
}

void Attendi()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The file `nome` of the server went beyond the `massimo` bytes it may be.
QString MessaggioOltreMassimo(const QString &nome, qint64 massimo)
{
    return QStringLiteral("Il file %1 ricevuto dal server degli aggiornamenti supera la dimensione massima "
                          "ammessa di %2 byte: l'aggiornamento non è stato eseguito.")
        .arg(nome)
        .arg(massimo);
}

QString LeggiElenco(const QString &sezione, const QString &chiave)
{
    cInifile ini;
    ini.setPath(PercorsoTemporaneo() + kElenco);
    ini.setSection(sezione);
    ini.setKey(chiave);
    return ini.Value();
}

} // namespace

RicercaOnline::RicercaOnline(VistaRicerca &vista, QObject *parent) : QObject(parent), vista_(vista) {}

RicercaOnline::~RicercaOnline() = default;

QString RicercaOnline::CartellaCopia(const QString &pathUpdate, const QString &pathArchivi)
{
    const QString nome = QStringLiteral("ARCHIVI.FV");
    for (const QString &percorso : {pathUpdate, pathArchivi}) {
        const QString p = QDir::fromNativeSeparators(percorso);
        const qsizetype pos = p.toUpper().lastIndexOf(nome);
        if (pos < 0)
            continue;
        const qsizetype fine = pos + nome.size();
        // Only a whole folder name counts.
        if ((pos > 0 && p[pos - 1] != u'/') || (fine < p.size() && p[fine] != u'/'))
            continue;
        return fv::places::withSlash(p.left(fine)) + QStringLiteral("Aggiornamenti/");
    }
    if (pathArchivi.isEmpty())
        return {};
    QString dati = QDir::cleanPath(QDir::fromNativeSeparators(pathArchivi));
    const qsizetype taglio = dati.lastIndexOf(u'/');
    if (taglio < 0 || dati == u"/")
        return {};
    return fv::places::withSlash(dati.left(taglio + 1)) + QStringLiteral("Aggiornamenti/");
}

void RicercaOnline::EseguiRicerca()
{
    StatoAggiornamento &s = statoAggiornamento();
    avviata_ = true;
    if (s.Server <= 1)
        s.Server = s.Server == 0 ? 1 : 0;
    vista_.MostraServer(QStringLiteral("Server: ") + Impostazione("ServerAggiornamento"));
    Attendi();
    vista_.AbilitaAnnulla(false);

    lEsitoNoto = false;
    Connetti();
    if (!lFtpErrore)
        ScaricaElenco();
    if (!lFtpErrore)
        ConfrontaVersione();
    if (!lEsitoNoto) {
        fv::MsgBox(QStringLiteral("ATTENZIONE!\r\nNon è stato possibile aggiornare il programma.\r\n"
                                  "Contattare l'Amministratore di sistema per verificare le autorizzazioni "
                                  "di Firewall o Antivirus."),
                   fv::vbCritical, QStringLiteral("Ricerca Aggiornamento"));
    }
    ChiudiSessione();
    ChiudiConnessione();
}

void RicercaOnline::Connetti()
{
    const QString host = Impostazione("ServerAggiornamento");
    const QString utente = Impostazione("UtenteAggiornamento");
    const QString password = Impostazione("PasswordAggiornamento");
    const QString cartella = Impostazione("CartellaAggiornamento");
    try {
        if (host.isEmpty() || utente.isEmpty())
            throw fv::FvError(5, QStringLiteral("frmRicerca"),
                              QStringLiteral("Il server degli aggiornamenti non è impostato."));
        objFtp = std::make_unique<fv::FVFtp>();
        connect(objFtp.get(), &fv::FVFtp::OperazioneCompletata, this, &RicercaOnline::Completato);
        connect(objFtp.get(), &fv::FVFtp::SessionProtocolMessage, this, &RicercaOnline::MessaggioProtocollo);
        connect(objFtp.get(), &fv::FVFtp::OnStateChange, this,
                [this](int stato) { vista_.MostraStatoFtp(fv::TestoStatoFtp(stato)); });
        connect(objFtp.get(), &fv::FVFtp::OnDataTransferProgress, this, [this](qint64 byte) {
            if (nDimensione != 0)
                vista_.ImpostaProgresso(qMin(byte, nDimensione));
        });
        objFtp->SetHostName(host);
        objFtp->SetUserName(utente);
        objFtp->SetPassword(password);
        objFtp->SetOptions(fv::FtpOpzionePassiva);
        objFtp->Connect();
        AttendiFtp();
        objFtp->SetCurrentDirectory(cartella + QStringLiteral("Update"));
        AttendiFtp();
    } catch (const fv::FvError &) {
        lFtpErrore = true;
        fv::MsgBox(QStringLiteral("Impossibile collegarsi al Servizio Assistenza: accertarsi di essere connessi ad "
                                  "internet, quindi ritentare!"),
                   fv::vbExclamation, QStringLiteral("Servizio Assistenza"));
    }
}

void RicercaOnline::ScaricaElenco()
{
    const QString temp = PercorsoTemporaneo();
    const std::pair<QString, qint64> file[] = {{kElenco, kMassimoElenco}, {kFirmaElenco, kMassimoFirma}};
    for (const auto &[nome, massimo] : file)
        QFile::remove(temp + nome);
    try {
        for (const auto &[nome, massimo] : file) {
            objFtp->DownloadFile(nome, temp + nome, true, massimo);
            AttendiFtp();
            if (!lFtpErrore)
                continue;
            // A file beyond its cap (an endless one too) is no fault of the
            // connection: the cause is told as it is.
            if (objFtp->UltimoEsito() == fv::FtpEsitoOltreMassimo) {
                lEsitoNoto = true;
                fv::MsgBox(MessaggioOltreMassimo(nome, massimo), fv::vbCritical, kTitoloAggiornamento);
            }
            return;
        }
    } catch (const fv::FvError &) {
        lFtpErrore = true;
    }
}

void RicercaOnline::ConfrontaVersione()
{
    StatoAggiornamento &s = statoAggiornamento();
    const QString temp = PercorsoTemporaneo();
    // A list that the maker did not sign is not read at all.
    if (!firmaaggiornamento::FileFirmato(temp + kElenco, temp + kFirmaElenco)) {
        lEsitoNoto = true;
        fv::MsgBox(QStringLiteral("L'elenco degli aggiornamenti ricevuto dal server non è firmato dal produttore "
                                  "del programma: l'aggiornamento non è stato eseguito."),
                   fv::vbCritical, kTitoloAggiornamento);
        return;
    }
    const QString v = LeggiElenco(QStringLiteral("Versioni"), s.NomeAggiornamento).trimmed();
    s.UltimaVerifica = Adesso();
    SalvaConfigurazione();

    if (VersionePiuRecente(VersioneConfrontabile(v), s.VersioneProgramma)) {
        nDimensione = NumeroIniziale(LeggiElenco(QStringLiteral("Dimensioni"), s.NomeAggiornamento));
        cImpronta = LeggiElenco(QStringLiteral("Impronte"), s.NomeAggiornamento).trimmed();
        lEsitoNoto = true;
        const QString testo =
            QStringLiteral("E' disponibile una versione aggiornata (") + v
            + (s.VersioneBeta ? QStringLiteral(" BETA") : QString()) + QStringLiteral(") di ") + s.NomeProgramma
            + QStringLiteral(". Si vuole eseguire adesso l'aggiornamento automatico del programma ?\r\n\r\n"
                             "Selezionare SI per procedere adesso all'aggiornamento automatico di ")
            + s.NomeProgramma
            + QStringLiteral(", NO per ignorare l'operazione ed aggiornare eventualmente in seguito.");
        if (fv::MsgBox(testo, fv::vbYesNo | fv::vbInformation | fv::vbDefaultButton1,
                       QStringLiteral("Rilevato aggiornamento"))
            == fv::vbYes)
            ScaricaAggiornamento();
        return;
    }
    lEsitoNoto = true;
    if (s.AvvisaSeAggiornato)
        fv::MsgBox(QStringLiteral("La versione in uso non necessita di aggiornamento!"), fv::vbInformation,
                   QStringLiteral("Ricerca aggiornamento"));
}

void RicercaOnline::ScaricaAggiornamento()
{
    StatoAggiornamento &s = statoAggiornamento();
    const QString scaricato = PercorsoTemporaneo() + kScaricato;
    const QString remoto = s.NomeAggiornamento.toLower() + QStringLiteral("update.exe");
    QFile::remove(scaricato);
    vista_.MostraInfo(QStringLiteral("Attendere prego, download aggiornamento ") + s.NomeProgramma
                      + QStringLiteral(" in corso..."));
    vista_.MostraProgresso(true, nDimensione);
    vista_.ImpostaProgresso(0);
    vista_.AbilitaAnnulla(true);
    try {
        objFtp->DownloadFile(remoto, scaricato, true,
                             std::max<qint64>(nDimensione, 0));
        AttendiFtp();
    } catch (const fv::FvError &) {
        lFtpErrore = true;
    }
    vista_.AbilitaAnnulla(false);
    vista_.MostraProgresso(false, nDimensione);

    const QFileInfo info(scaricato);
    if (!info.isFile() || info.size() != nDimensione) {
        // An interrupted or failed download leaves no part of the package.
        QFile::remove(scaricato);
        // A package larger than the signed list gives it is named as such.
        const QString motivo =
            objFtp && objFtp->UltimoEsito() == fv::FtpEsitoOltreMassimo
                ? QStringLiteral("il file %1 supera la dimensione di %2 byte indicata nell'elenco degli aggiornamenti")
                      .arg(remoto)
                      .arg(nDimensione)
                : cUltimoMessaggio;
        fv::MsgBox(QStringLiteral("Errore nell'operazione di download dell'aggiornamento\r\n(") + motivo
                       + QStringLiteral(").\r\nL'aggiornamento non è stato eseguito, ritentare in seguito."),
                   fv::vbCritical, kTitoloAggiornamento);
        return;
    }
    // The package must be the one the signed list describes, before it is
    // kept or opened.
    if (!firmaaggiornamento::ImprontaCorrisponde(scaricato, cImpronta)) {
        QFile::remove(scaricato);
        fv::MsgBox(QStringLiteral("Il pacchetto di aggiornamento scaricato non corrisponde all'elenco firmato dal "
                                  "produttore del programma.\r\nL'aggiornamento non è stato eseguito, ritentare "
                                  "in seguito."),
                   fv::vbCritical, kTitoloAggiornamento);
        return;
    }

    const QString copia = CartellaCopia(s.PathUpdate, s.PathArchivi);
    if (!copia.isEmpty()) {
        ClassePercorso percorso;
        percorso.CreaDirectory(copia);
        const QString destinazione = copia + s.NomeAggiornamento + QStringLiteral("Update.EXE");
        QFile::remove(destinazione);
        QFile::copy(scaricato, destinazione);
    }

    pacchettoaggiornamento::RimuoviInstallatore(s.PathUpdate, s.NomeProgramma);
    const QString errore = pacchettoaggiornamento::EstraiPacchetto(scaricato, s.PathUpdate, s.NomeProgramma);
    Attendi();
    if (!errore.isEmpty()) {
        fv::MsgBox(QStringLiteral("Errore nell'estrazione dell'aggiornamento:\r\n") + errore
                       + QStringLiteral("\r\nL'aggiornamento non è stato eseguito, ritentare in seguito."),
                   fv::vbCritical, kTitoloAggiornamento);
        return;
    }
    s.UltimaVerifica = Adesso();
    SalvaConfigurazione();
    EseguiAggiornamento = true;
}

void RicercaOnline::Annulla()
{
    fv::MsgBox(QStringLiteral("L'aggiornamento automatico è stato interrotto dall'utente!"), fv::vbExclamation,
               kTitoloAggiornamento);
    lEsitoNoto = true;
    Interrompi();
}

void RicercaOnline::Interrompi()
{
    lFtpErrore = true;
    if (objFtp && objFtp->IsBusy())
        objFtp->Abort();
}

void RicercaOnline::ChiudiSessione()
{
    if (!objFtp)
        return;
    try {
        if (!objFtp->IsBusy())
            objFtp->QuitSession();
    } catch (const fv::FvError &) {
        lFtpErrore = true;
    }
}

void RicercaOnline::ChiudiConnessione()
{
    if (!objFtp)
        return;
    try {
        objFtp->Close();
    } catch (const fv::FvError &) {
        lFtpErrore = true;
    }
}

void RicercaOnline::AttendiFtp()
{
    lFtpErrore = fv::AttendiFtp(*objFtp) != 0;
}

void RicercaOnline::Completato(int32_t stato)
{
    lFtpErrore = stato != 0;
}

void RicercaOnline::MessaggioProtocollo(const QString &testo, int tipo)
{
    static const char *const prefissi[] = {"FTP_USER_COMMAND: ", "FTP_SERVER_RESPONSE: ",
                                           "FTP_SERVER_BAD_RESPONSE: ", "FTP_APPLICATION_MESSAGE: "};
    cUltimoMessaggio = (tipo >= 0 && tipo <= 3 ? QLatin1String(prefissi[tipo]) : QString()) + testo;
}
