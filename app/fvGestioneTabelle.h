#pragma once
// The one gateway to the program's databases: the registries of open
// databases and record sets by string key ("dbIVA", "Catalogo",
// "Dichiarazione", ...), the record and transaction routines that default to
// the record set opened last, and the path table.
//
// The databases are SQLite files that keep the names the program has always
// used (ModelloDicor.mdb in the data folder; the template mdbModelloDicor.mdb
// in the program folder). They carry no password: SQLite has none, and the
// files are protected by the folder's permissions instead.
//
// Transactions: IniziaTransazione begins one transaction on every registered
// database (a database opened while one is running joins it); a nested begin
// opens a savepoint, so that an inner rollback undoes only the inner work.
#include "app/fvDatabase.h"
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace dicor {

class BloccoArchivio;

// Keys of the declaration database and of its record sets in the registry.
inline const QString ChiaveDbIva = QStringLiteral("dbIVA");
inline const QString ChiaveCatalogo = QStringLiteral("Catalogo");
inline const QString ChiaveDichiarazione = QStringLiteral("Dichiarazione");
inline const QString ChiaveComunicazione = QStringLiteral("Comunicazione");

// The entries of the path table; every folder ends with a separator.
enum IndicePercorso : int {
    PercorsoProgramma = 0,
    PercorsoModelli = 1,
    PercorsoArchivi = 2,
    PercorsoAggiornamenti = 3,
    PercorsoAnnoPrecedente = 4,
    PercorsoSupporto = 5,
};

// Entry `indice` of the path table as it was before the call (empty when the
// index lies outside the table, which then grows to it). A non-empty
// `nuovoValore` is stored; an empty one changes nothing. Negative index: empty
// text, nothing changes. Never raises.
QString Percorsi(int indice, const QString &nuovoValore = QString());
// Empties the path table (start-up fills it afresh).
void AzzeraPercorsi();

// Opens `cartella` + `nome` (".mdb" added when the name has no extension) and
// registers it under `chiave` (default `nome`). Empty `cartella`: the path
// table's entry `indice`. `crea`: a missing file is created, and a failure is
// reported to the user, but for the user's own No to preparing an empty file,
// whose outcome the caller tells. True when the database is open and
// registered.
// `schemaInSottofondo`: an existing file of the program is read in the
// background (Database::ApriSchemaInSottofondo): the call returns before its
// schema and catalogue are read, and a damage found there is raised by the
// first use of the database instead of here.
// On a network or FUSE mount, which may show an old size or an old journal
// of a file another computer has just written (VistaMontaggio.h), a file
// that looks damaged, short or empty, or beside a journal, is looked at
// again after the mount's memory has gone before the user is told of damage,
// asked about an empty file, or a journal is rolled back.
bool ApriDatabase(int indice, const QString &nome, const QString &chiave = QString(),
                  const QString &cartella = QString(), bool crea = false, bool schemaInSottofondo = false);
// Starts reading in the background the schema and the catalogue of the
// database `cartella` + `nome` (".mdb" added as above), ahead of its opening
// by ApriDatabase with `schemaInSottofondo`, which then takes the reading over
// when it is of the same file opened the same way. Only an existing file of
// the program, in a folder that needs no archive lock and with no journal
// beside it, is read; nothing is written to it, and nothing is asked or told:
// a reading that fails is told by the opening as ever. The next ApriDatabase
// of any file ends the reading that it does not take over.
void AnticipaLetturaSchema(const QString &cartella, const QString &nome);
// Ends the reading ahead, if any (also done by ChiudiTutto).
void AbbandonaLetturaAnticipata();
// The connection of the reading ahead under way (null when there is none).
std::shared_ptr<Connessione> ConnessioneLetturaAnticipata();
// The error that made the last ApriDatabase fail (number 0 and empty text
// when it succeeded), for callers that report it in their own message.
struct ErroreApertura {
    int32_t numero = 0;
    QString descrizione;
};
ErroreApertura UltimoErroreApriDatabase();
// Closes and unregisters; `compatta` rewrites the file compactly afterwards.
// An unknown key raises FvError.
void ChiudiDatabase(const QString &chiave, bool compatta = false);
bool DatabaseAperto(const QString &chiave);
// The archive lock or presence mark that the database registered under
// `chiave` holds (null when the key is unknown). Whoever keeps it keeps
// the folder this installation's after the database is closed, until the
// database is opened again.
std::shared_ptr<BloccoArchivio> BloccoArchivioDi(const QString &chiave);
// The database registered under `chiave`; FvError when there is none.
Database &DatabaseRegistrato(const QString &chiave);

// Opens a record set from a table name or SELECT text (values bound from
// `parametri`) on the database `chiaveDatabase` and registers it under
// `chiave` (default `origine`). A key already open only becomes current.
// `tipo`: dbOpenDynaset to write, dbOpenSnapshot to read. `crea`: a missing
// table is created from the template, and a failure is reported to the user.
// A table that cannot be read (known so, or found damaged now) is never
// created: the call fails, telling the damage when `crea` is given.
bool ApriTabella(const QString &chiaveDatabase, const QString &origine, int tipo = dbOpenDynaset,
                 int opzioni = 0, const QString &chiave = QString(), bool crea = false,
                 const QVariantList &parametri = {});
// Closes and unregisters; empties TabellaCorrente. An unknown key raises FvError.
void ChiudiTabella(const QString &chiave);
// Closes the record set registered under `chiave` when there is one; never raises.
void ChiudiTabellaSeAperta(const QString &chiave);
bool TabellaAperta(const QString &chiave);
// The record set registered under `chiave` (empty: TabellaCorrente); FvError
// when there is none.
Recordset &Tabella(const QString &chiave = QString());
// The key of the record set opened last; empty after any ChiudiTabella.
QString TabellaCorrente();

// Creates the table that `origine` names from the template database (the
// table family is the name up to its first "0") and opens it. Raises FvError.
std::unique_ptr<Recordset> CreaTabellaDaModello(const QString &chiaveDatabase, const QString &origine, int tipo);
// The template database for a database file: PercorsoModelli (else the
// program folder) + "mdb" + the file's name.
QString FileModello(const QString &fileDatabase);

// Record routines; an empty key means TabellaCorrente. They raise FvError.
void NuovoRecord(const QString &chiave = QString());
void ModificaRecord(const QString &chiave = QString());
// Saves the pending record and makes it current.
void AggiornaRecord(const QString &chiave = QString());
bool NonFineTabella(const QString &chiave = QString());
// Finds from the first record (from the one after the current) a record that
// meets `criterio`, an SQL condition on the record set's fields with "?" for
// the values of `parametri`. Not found: the record set stands past its end.
bool CercaPrimo(const QString &criterio, const QString &chiave = QString(), const QVariantList &parametri = {});
bool CercaSuccessivo(const QString &criterio, const QString &chiave = QString(), const QVariantList &parametri = {});

// Transactions over every registered database; they raise FvError.
// ConfermaTransazione returns only after the files are flushed to disk.
void IniziaTransazione(const QString &chiave = QString());
void ConfermaTransazione(const QString &chiave = QString());
void AnnullaTransazione(const QString &chiave = QString());
// Depth of the running transaction (0: none).
int LivelloTransazione();

// A transaction for one piece of work: begun by the constructor (which
// raises FvError when it cannot be), confirmed by Conferma; leaving the
// scope without it undoes the work, also the inner transactions left open,
// and never throws. A transaction that a caller began around it (an import
// wrapping a save) stays open.
//
//     Transazione t;
//     ... writes ...
//     t.Conferma();
class Transazione {
public:
    explicit Transazione(const QString &chiave = QString());
    ~Transazione();
    Transazione(const Transazione &) = delete;
    Transazione &operator=(const Transazione &) = delete;
    void Conferma();

private:
    QString chiave_;
    int livello_ = 0; // the depth before it began
    bool finita_ = false;
};

// Tables that cannot be read. The engine's word that a file is damaged
// (SQLITE_CORRUPT, SQLITE_NOTADB: FvError ErrDbDanneggiato) on a read of a
// table marks the table unreadable until its database is closed: it is then
// never taken for a missing or empty table, nothing reads it again and
// nothing is written to it. Only LeggiTabella marks a table, after the second
// look the opening makes; the catalogue of a database whose opening read it
// in the background and found it damaged (after the same second look) is
// marked so too.
//
// Whether `e` tells that the file is damaged.
bool ErroreDiDanno(const fv::FvError &e);
// The text that tells the user that table `tabella` of the database file
// `file` cannot be read: which file, which table (for a return's table, which
// return), what it was found so after, what the program does meanwhile and
// what to do.
QString TestoTabellaDanneggiata(const QString &file, const QString &tabella);
// Whether `tabella` of the database `chiaveDatabase` is known unreadable.
// It never waits for the reading in the background of the opening.
bool TabellaIlleggibile(const QString &chiaveDatabase, const QString &tabella);
// Before reading or writing `tabella`: waits for the reading in the
// background of the database's opening, as any use does (so that its
// failure is not taken for one of this table), and raises
// FvError(ErrDbDanneggiato) with TestoTabellaDanneggiata when the table is
// known unreadable. An unknown key raises FvError.
void ControllaTabellaLeggibile(const QString &chiaveDatabase, const QString &tabella);
// Every read of a table whose damage is to be told: runs `lettura`, which
// reads `tabella` of the database `chiaveDatabase` and must start afresh
// each time it runs (it may run twice). A table known unreadable raises
// first (ControllaTabellaLeggibile). When `lettura` finds the file damaged on
// a mount that may show it late (VistaInRitardo), it runs once more after
// the second look (SecondoSguardo, the engine's pages of the file dropped);
// only a damage found on the local disk, or found again, marks the table and
// raises FvError(ErrDbDanneggiato) with TestoTabellaDanneggiata. Any other
// error goes through as it is. `tabella` is looked at when the read fails:
// a read of several tables names the one in hand.
void LeggiTabella(const QString &chiaveDatabase, const QString &tabella, const std::function<void()> &lettura);
// The text that tells the user why a read of `tabella` failed with `e`
// (TestoTabellaDanneggiata for a damage). It marks nothing.
QString TabellaNonLetta(const QString &chiaveDatabase, const QString &tabella, const fv::FvError &e);
// The error that made the last ApriTabella fail (number 0 when it succeeded).
ErroreApertura UltimoErroreApriTabella();

// Closes every record set and database (end of the run).
void ChiudiTutto();

} // namespace dicor
