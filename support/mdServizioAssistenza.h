#pragma once
// The support service's rules that need no window: protocol numbers, the
// request file, the names on the server, the transfer line, the history of
// the support archive, the copy of the declaration database that goes with a
// request and the data files that come with an answer.
//
// Connection values are settings of the installation (the program's key),
// kept scrambled with the two key words ChiaveTesto1 / ChiaveTesto2 of the
// same key and unscrambled only when a connection is made:
//   ServerAssistenza    host name, optionally with ":port"
//   UtenteAssistenza    user name
//   PasswordAssistenza  password (never shown nor logged)
//   CartellaAssistenza  base folder on the server, ending with its separator
// There are no built-in values: without them the service is not configured.
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace dicor {

inline const QString CodiceProgrammaAssistenza = QStringLiteral("Dicor2016");
inline const QString TitoloAssistenza = QStringLiteral("Servizio assistenza");
inline const QString TitoloAssistenzaMaiuscolo = QStringLiteral("Servizio Assistenza");
inline const QString FileRichiesta = QStringLiteral("RICHIESTA.TMP");
inline const QString VoceDatabasePacchetto = QStringLiteral("MODELLODICOR.MDB");
// The declaration database in the data folder, as the program names it.
inline const QString FileDatabaseDichiarazioni = QStringLiteral("ModelloDicor.mdb");
inline const QString MarcaProva = QStringLiteral("PROVA");
inline const QString TestoProvaTrasmissione =
    QStringLiteral("Il messaggio di test trasmissione è stato ricevuto correttamente dal Servizio Assistenza!");
inline const QString MessaggioNonConfigurato =
    QStringLiteral("Il Servizio Assistenza non è configurato in questa installazione: mancano i dati di "
                   "collegamento al server.\nRivolgersi a chi ha installato il programma.");

// ---- Protocol numbers and names --------------------------------------------

// Seconds since midnight of `ora`, with its milliseconds.
double SecondiDaMezzanotte(const QTime &ora);
// A new request's number: "yyyymmdd" of `adesso`, "-", then the seconds since
// midnight times 100 kept in single precision and written with at most seven
// significant digits, no grouping and the locale's decimal separator.
QString NuovoProtocollo(const QDateTime &adesso, const QLocale &locale = QLocale());
// The number a request is sent under: test mode appends "PROVA" once.
QString ProtocolloInvio(const QString &protocollo, bool prova);
// The package's name on the server for a protocol, and the name it has while
// it is uploaded.
QString NomePacchettoRemoto(const QString &protocollo);
QString NomeTemporaneoRemoto(const QString &protocollo);
// The protocol of a package name of the answers' folder: upper-cased, every
// "DICOR2016-" and every ".FVB" removed.
QString ProtocolloDaNomeFile(const QString &nome);
// A name of the answers' folder that may be fetched: a plain file name
// (no folder, no "..", no control characters).
bool NomeRemotoAccettabile(const QString &nome);
// A test protocol or package: its upper-cased text holds "PROVA".
bool EProva(const QString &testo);

// ---- Request file ----------------------------------------------------------------

// RICHIESTA.TMP in Windows-1252: "OGGETTO:" CR LF subject CR LF
// "DESCRIZIONE:" CR LF text (test mode: the fixed test text), no final line end.
QByteArray TestoFileRichiesta(const QString &oggetto, const QString &descrizione, bool prova);
// The description of an answer's request file: the text after the first
// CR LF "DESCRIZIONE:" CR LF; without that marker, from the 16th character.
QString DescrizioneRisposta(const QString &testo);
// A subject cut to the archive's column; `tagliato` tells whether it was cut.
QString OggettoPerArchivio(const QString &oggetto, bool *tagliato = nullptr);

// ---- Transfer line --------------------------------------------------------------

// The line under the progress bar: percentage, speed, what is left and,
// after 5 seconds, the time left. `base` is the bar's numeric tag (2000 for a
// send, whose counted bytes are the transferred ones alone). An elapsed time
// of 0 shows no speed.
QString RigaTrasferimento(qint64 trasferiti, qint64 base, qint64 massimo, double trascorsi,
                          const QLocale &locale = QLocale());
// The question before fetching n answers.
QString DomandaNuoviMessaggi(int n);

// ---- Connection settings ---------------------------------------------------------

struct ImpostazioniAssistenza {
    QString server;
    QString utente;
    QString password;
    QString cartella; // ends with "/"
};
// The four values unscrambled; nullopt when one of them (or a key word) is
// missing: the service is then not configured.
std::optional<ImpostazioniAssistenza> LeggiImpostazioniAssistenza();
// The remote folder of a sub-folder ("INVIO", "RICEZIONE").
QString CartellaRemota(const ImpostazioniAssistenza &impostazioni, const QString &sottocartella);

// ---- Support archive --------------------------------------------------------------

struct RigaSupporto {
    qint64 id = 0;
    QString utente;
    QDateTime dataOra;
    QString protocollo;
    QString oggetto;
    QString descrizione;
    bool allegati = false;
    QString tipo;  // "I" sent, "R" received
    QString stato; // "A" open, "C" closed
    QDateTime dataUltimoMsg;
};

struct GruppoCronologia {
    QString protocollo;
    QString oggetto; // subject of the group's oldest row
    bool aperto = false;
    std::vector<RigaSupporto> righe;
};

// The keys of the support archive in the database registry.
inline const QString ChiaveDbSupporto = QStringLiteral("dbSupporto");

// Date and time as the archive stores them ("yyyy-MM-dd HH:mm:ss").
QString TestoDataArchivio(const QDateTime &t);
QDateTime DataDaArchivio(const QVariant &v);

// This program's rows in history order (newest protocol first, then by ID).
std::vector<RigaSupporto> LeggiCronologia();
// Rows in that order, one group per protocol.
std::vector<GruppoCronologia> RaggruppaCronologia(const std::vector<RigaSupporto> &righe);
// Whether this program's rows hold `protocollo`.
bool ProtocolloNostro(const QString &protocollo);

// Gives every row of this program with `protocollo` the state `stato` and, as
// the time of the last message, the newest DataOra among them. The support
// database must be open under ChiaveDbSupporto.
void AggiornaStatoProtocollo(const QString &protocollo, const QString &stato);
// Records a sent request and opens its protocol, in one transaction. Raises
// fv::FvError when the archive cannot be written.
void RegistraRichiesta(const RigaSupporto &riga);
// Records an answer and closes its protocol, in one transaction committed
// before returning; an answer already recorded (same protocol, time and
// text) is not recorded twice. Raises fv::FvError.
void RegistraRisposta(const RigaSupporto &riga);

// ---- Declaration database ---------------------------------------------------------

enum class EsitoCopia { Copiato, Mancante, Bloccato, Errore };
struct RisultatoCopia {
    EsitoCopia esito = EsitoCopia::Errore;
    QString messaggio; // for Errore
};
// A consistent copy of the database `origine` written to `destinazione`,
// taken while holding the database's write lock, so that nobody writes to it
// meanwhile. Bloccato: another installation is writing (the lock was not
// obtained within `attesaMs`).
RisultatoCopia CopiaDatabaseBloccato(const QString &origine, const QString &destinazione, int attesaMs = 2000);
// A backup file of its own: `cartella` + `base` + "_yyyyMMdd_HHmmss" of `ora`
// + ".bak", or, when that name is taken by anything, the same with "_2",
// "_3", ... before ".bak". The file is created empty here, exclusively, so
// that no other file is ever replaced; empty when none can be created.
QString NuovaCopiaSicurezza(const QString &cartella, const QString &base, const QDateTime &ora);
// The copy of CopiaDatabaseBloccato into `destinazione`, a file just made by
// NuovaCopiaSicurezza: it is written as it is (never through a link) and is
// removed again only when the copy fails.
RisultatoCopia CopiaDatabaseSuNuovoFile(const QString &origine, const QString &destinazione, int attesaMs = 2000);

// ---- Request package --------------------------------------------------------------

// Builds the zip package `cartella` + "Dicor2016.FVB" holding the given files
// of `cartella` at its top level. nullopt when done, else the reason.
std::optional<QString> CreaPacchetto(const QString &cartella, const QStringList &nomiFile);
QString NomePacchettoLocale();

// ---- Data files of an answer ------------------------------------------------------

// What an answer package may be: its size as downloaded, the bytes its
// entries expand to and the number of its entries. An answer carries the
// request file and, at most, a copy of the declaration database.
constexpr qint64 MassimoPacchettoRisposta = qint64(256) * 1024 * 1024;
constexpr qint64 MassimoEspansioneRisposta = qint64(512) * 1024 * 1024;
constexpr int MassimoVociRisposta = 64;

// The names an answer may bring into the data folder (compared without
// regard to case) and the name each one takes there.
std::optional<QString> NomeAllegatoAmmesso(const QString &nome);

struct EsitoAllegati {
    QStringList copiati;  // names in the data folder
    QStringList rifiutati; // names outside the allow-list, or files that are not a declaration database
    QString errore;       // not empty: nothing more was copied
    QString copiaSicurezza; // the backup of the database replaced
};
// Copies the allowed files of `cartellaRisposta` into `cartellaDati`. The
// declaration database is first backed up beside it, into a new file of its
// own (NuovaCopiaSicurezza) that the program never removes, then replaced
// through the database engine under its write lock, so that the change is
// whole or nothing; a file that is not a database of the program is refused.
EsitoAllegati ApplicaAllegati(const QString &cartellaRisposta, const QString &cartellaDati, int attesaMs = 2000);

} // namespace dicor
