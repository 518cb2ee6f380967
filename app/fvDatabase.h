#pragma once
// The database engine of the program: SQLite files reached through a small
// layer that offers what the rest of the program expects of a database and of
// its record sets (open, execute, table definitions; move, find, add, edit,
// update, bookmarks).
//
// Conventions of the layer:
// - every value is a bound parameter ("?" in the text, values in `parametri`);
// - table names that come from data go through TabellaDelCodice or
//   IdentificatoreSql, never straight into a statement;
// - the text columns of the program's tables compare without regard to case
//   (COLLATE NOCASE); a condition that compares the result of a function, such
//   as TRIM(Codice) = ?, adds COLLATE NOCASE itself;
// - the files keep a rollback journal and a full synchronous flush, so that a
//   data folder on a network share used by several installations stays sound.
#include "platform/FvError.h"
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dicor {

// Record-set kinds (the classic engine's codes).
enum TipoRecordset : int {
    dbOpenTable = 1,
    dbOpenDynaset = 2,    // updatable
    dbOpenSnapshot = 4,   // read-only
    dbOpenForwardOnly = 8 // read-only
};

// Numbers of the errors the layer raises (FvError, source "fvGestioneTabelle").
enum ErroreDatabase : int32_t {
    ErrDbNessunRecordCorrente = 3021,
    ErrDbSolaLettura = 3027,
    ErrDbTransazioneAssente = 3034,
    ErrDbImpossibileAprire = 3044,
    ErrDbDanneggiato = 3049,
    ErrDbOggettoNonTrovato = 3078,
    ErrDbBloccato = 3260,
    ErrDbElementoNonTrovato = 3265,
    ErrDbNomeNonValido = 3125,
    ErrDbEdit = 3020,
    ErrDbChiuso = 3420,
    ErrDbGenerico = 3146,
    ErrDbFormatoNonRiconosciuto = 3343,
};

// The mark (SQLite application id) that every database file the program
// creates carries: "DC16".
constexpr int IdApplicazioneProgramma = 0x44433136;

// Why the engine's call on `db` failed with `rc`, as the program words it
// for the user (Italian; the system's reason for a file that could not be
// opened, read or written), never the engine's own English text.
QString MotivoErroreMotore(sqlite3 *db, int rc);

// The table-name quoting helper: `nome` as an SQL identifier in double quotes
// (inner quotes doubled). Throws FvError(ErrDbNomeNonValido) for an empty name
// or one holding control characters.
QString IdentificatoreSql(const QString &nome);
// The name of the per-return table of `famiglia` ("Dichiarazione0" or
// "Comunicazione0") for a declaration code, unquoted. The code is checked:
// trimmed, 1 to 10 characters, no control characters; otherwise
// FvError(ErrDbNomeNonValido).
QString NomeTabellaDelCodice(const QString &famiglia, const QString &codice);
// The same, quoted for a statement.
QString TabellaDelCodice(const QString &famiglia, const QString &codice);

class Recordset;
class Lettura;
class Scrittura;

// The shared handle of one open file; record sets keep it so that using a
// record set after its database was closed raises an error instead of crashing.
struct Connessione {
    sqlite3 *db = nullptr;
    QString file;
    // The reading of the schema that a database opened with its schema in
    // the background is still doing; every use of the handle waits for it
    // first, so the connection is never used by two threads at once.
    struct Preparazione;
    mutable std::shared_ptr<Preparazione> preparazione;
    // Set when the connection closes: a reading in the background that is
    // waiting to look at the file again gives up at once.
    std::atomic<bool> inChiusura{false};
    // Set while the reading in the background has waited for a moment for
    // another installation's lock: a use meanwhile waits as the window's
    // wait, which says so.
    mutable std::atomic<bool> letturaInAttesaBlocco{false};
    // The failure of the reading in the background, kept once it has been
    // raised (SQLITE_OK when it went well or is not over).
    mutable int rcLettura = 0;
    mutable int32_t numeroLettura = 0;
    mutable QString erroreLettura;
    // How long a statement waits while another installation holds the file
    // locked (ms), and since when the statement under way has waited.
    int attesaBlocco = 15000;
    qint64 inAttesaDal = 0;
    ~Connessione();
    void chiudi();
    // Throws FvError(ErrDbChiuso) once closed, and the error of the reading
    // in the background, once, when it failed.
    sqlite3 *handle() const;

private:
    void attendiPreparazione(bool sollevaErrore) const;
};

class Database {
public:
    // Opens the file (read-write, shared). With `crea`, a missing file is
    // created empty; an existing file is never replaced. Throws FvError with a
    // clear Italian description when the file is missing (without `crea`),
    // locked by another installation or damaged.
    static std::unique_ptr<Database> Apri(const QString &file, bool crea, bool solaLettura = false);
    // The same for a file that exists and is written to, but its schema
    // (every table's definition, long to read in a file of thousands of
    // returns) and the table `tabellaDaLeggere` are read in the background:
    // the call returns at once, and the first use of the database waits for
    // that reading and raises its error, if any. On a network or FUSE mount
    // (VistaInRitardo), a reading that finds the file damaged reads it again
    // once the mount's memory has gone (AttendiVitaCache, on its thread; a
    // use meanwhile waits as the window's wait, Attese.h), and then fails.
    static std::unique_ptr<Database> ApriSchemaInSottofondo(const QString &file, const QString &tabellaDaLeggere);
    // Its first half, which writes nothing to the file: opened the same way,
    // with the schema and the table read in the background, so that the
    // reading can start before the program may write to the file.
    // CompletaAperturaInSottofondo is the second half (the file's settings,
    // written in the background once the reading is over); until then the
    // database is only read.
    static std::unique_ptr<Database> LeggiSchemaInAnticipo(const QString &file, const QString &tabellaDaLeggere);
    void CompletaAperturaInSottofondo();
    // How those readings in the background are started: each on a thread of
    // its own. When none can be had (std::system_error, as std::thread
    // throws it) the opening fails with FvError(ErrDbImpossibileAprire) and
    // the system's reason. Tests put a starter that fails in its place;
    // empty: the usual one.
    using AvvioLettura = std::function<std::thread(std::function<void()>)>;
    static void ImpostaAvvioLettura(AvvioLettura avvio);
    ~Database();

    // The file's mark (0 when it has none).
    int IdApplicazione();
    // Puts the program's mark on the file.
    void Contrassegna();

    // Lets go of the pages the engine keeps of the file (none is in use
    // between statements), so that the next statement reads them from the
    // file.
    void DimenticaPagine();

    // Full file name.
    QString Name() const;
    bool Aperto() const;
    // Whether the reading in the background of an opening (the schema and
    // the table, then the file's settings) is still under way; it never
    // waits for it.
    bool LetturaInSottofondoInCorso() const;
    // The error of that reading once it is over (nullopt while it is under
    // way, when it went well, or when there was none); it never waits, and
    // it answers the error also after a use of the database has raised it.
    std::optional<fv::FvError> ErroreLetturaInSottofondo() const;
    void Close();

    // How long a statement waits for the file while another installation
    // holds it locked, before it fails with ErrDbBloccato (default 15 s).
    // On the main window's thread the wait is the window's (Attese.h): after
    // its first moments the status bar says what the program waits for.
    void ImpostaAttesaBlocco(int millisecondi);
    int AttesaBlocco() const;
    // The same for the databases opened from now on.
    static void ImpostaAttesaPredefinita(int millisecondi);
    static int AttesaPredefinita();

    // Runs one statement; answers the number of rows changed.
    int Execute(const QString &sql, const QVariantList &parametri = {});
    // Runs a query and answers the first column of the first row (null when none).
    QVariant Valore(const QString &sql, const QVariantList &parametri = {});

    bool EsisteTabella(const QString &nome);
    // Drops the table when it exists (no error when it does not).
    void EliminaTabella(const QString &nome);
    // Creates table `nome` with the definition of table `modello` of the
    // database file `fileModello` (opened read-only).
    void CreaTabellaDaModello(const QString &nome, const QString &fileModello, const QString &modello);

    // `origine`: a table name or an SQL SELECT text.
    std::unique_ptr<Recordset> OpenRecordset(const QString &origine, int tipo = dbOpenDynaset,
                                             const QVariantList &parametri = {});

    // The rows of a SELECT read once, in their order, straight from the
    // engine (no record set is built). The statement is prepared, and the
    // first row read, by this call: a failure raises FvError here.
    std::unique_ptr<Lettura> Leggi(const QString &sql, const QVariantList &parametri = {});
    // A statement that writes, run many times over with new values (the
    // rows of a save): prepared by this call, once for every run. A failure
    // raises FvError here.
    std::unique_ptr<Scrittura> Scrivi(const QString &sql);

    std::shared_ptr<Connessione> connessione() const { return conn_; }

private:
    Database() = default;
    std::shared_ptr<Connessione> conn_;
};

// A record set: the rows of a table or query, read when it is opened, with a
// current record. A dynaset (or table-type record set) over one table writes
// its additions, edits and deletions straight to the table; snapshots and
// forward-only record sets are read-only.
class Recordset {
public:
    enum ModoModifica { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

    QString Name() const { return origine_; }
    int Tipo() const { return tipo_; }
    bool Aggiornabile() const { return !tabella_.isEmpty(); }
    // The table a dynaset writes to (empty for a read-only record set).
    QString Tabella() const { return tabella_; }

    int RecordCount() const;
    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    int NumeroCampi() const { return static_cast<int>(campi_.size()); }
    QString NomeCampo(int indice) const;
    // The type a field was declared with in its table ("VARCHAR(10)",
    // "INTEGER"); empty for an expression or a missing field.
    QString TipoDichiarato(int indice) const;
    // Index of a field by name, without regard to case; -1 when missing.
    int IndiceCampo(const QString &nome) const;
    // Value of a field of the current record (of the pending record while
    // adding or editing). Null for SQL NULL. Missing field or no current
    // record: FvError.
    QVariant Campo(const QString &nome) const;
    QVariant Campo(int indice) const;
    // Sets a field of the pending record (after AddNew or Edit).
    void ImpostaCampo(const QString &nome, const QVariant &valore);

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    int EditMode() const { return modo_; }

    // Bookmarks: positions that stay valid while the record set is open.
    qint64 Bookmark() const;
    void SetBookmark(qint64 segnalibro);
    qint64 LastModified() const;

    // Finds from the first record (FindFirst) or from the one after the
    // current one (FindNext) a record meeting `criterio`, an SQL condition
    // over the record set's fields ("?" for the values in `parametri`).
    // Found: it becomes current and NoMatch() is false. Not found: the
    // current record stays where it was and NoMatch() is true.
    void FindFirst(const QString &criterio, const QVariantList &parametri = {});
    void FindNext(const QString &criterio, const QVariantList &parametri = {});
    bool NoMatch() const { return noMatch_; }

    void Close();
    // False once the record set or its database was closed.
    bool connessioneAperta() const { return !chiuso_ && conn_ && conn_->db; }

private:
    friend class Database;
    struct Riga {
        qint64 rowid = -1;
        std::vector<QVariant> valori;
        bool eliminata = false;
    };
    struct InfoCampo {
        QString nome;
        QString tipoDichiarato;
        bool vero = false; // a truth-value column: its integers read as bool
    };
    Recordset() = default;
    void carica(sqlite3_stmt *st);
    sqlite3 *db() const;
    void richiediCorrente() const;
    void trova(int da, const QString &criterio, const QVariantList &parametri);
    struct Inserimento;
    const Inserimento &inserimento();
    QVariant convertiLettura(const QVariant &v, int indice) const;

    std::shared_ptr<Connessione> conn_;
    QString origine_;
    QString tabella_;
    int tipo_ = dbOpenDynaset;
    std::vector<InfoCampo> campi_;
    std::vector<Riga> righe_;
    int pos_ = 0; // -1 = before the first (BOF), size = past the last (EOF)
    int modo_ = dbEditNone;
    std::vector<QVariant> buffer_;
    std::vector<bool> buffer_modificato_;
    int vive_ = 0; // rows not deleted
    // The insert of each set of columns written, made once: its text and,
    // per column it gives back, the field it fills (-1: the row id, -2:
    // none).
    struct Inserimento {
        QString sql;
        std::vector<int> campi;
    };
    std::vector<std::pair<std::vector<bool>, Inserimento>> inserimenti_;
    qint64 ultimoModificato_ = -1;
    bool noMatch_ = true;
    bool chiuso_ = false;
};

// A forward-only pass over the rows of a query (Database::Leggi): one row
// at a time, each field read from the engine as it is asked for.
class Lettura {
public:
    enum TipoColonna { ColonnaNulla, ColonnaIntera, ColonnaDecimale, ColonnaTesto, ColonnaBinaria };

    ~Lettura();
    Lettura(const Lettura &) = delete;
    Lettura &operator=(const Lettura &) = delete;

    // Moves to the next row (the first one at the first call); false past
    // the last. Raises FvError when the engine fails.
    bool Avanza();
    int NumeroCampi() const;
    // The name of a field, and the type it was declared with in its table
    // (empty for an expression); empty for a missing field.
    QString NomeCampo(int indice) const;
    QString TipoDichiarato(int indice) const;
    // Index of a field by name, without regard to case; -1 when missing.
    int IndiceCampo(const QString &nome) const;
    // The field of the current row as a record set gives it (null for SQL
    // NULL, integers of a truth-value column as bool).
    QVariant Campo(int indice) const;
    // The field as text, as Campo(indice).toString() gives it.
    QString Testo(int indice) const;
    // The field when it holds an integer; nullopt otherwise.
    std::optional<qint64> Intero(int indice) const;
    // What the current row holds in a field (ColonnaNulla with no current row).
    TipoColonna Tipo(int indice) const;
    // The text of a field as UTF-8, as it is stored (other kinds as the
    // engine writes them as text; null for SQL NULL or no current row),
    // seen in place: valid until the next row.
    QByteArrayView Utf8(int indice) const;

private:
    friend class Database;
    struct Stato;
    explicit Lettura(std::unique_ptr<Stato> stato);
    std::unique_ptr<Stato> s_;
};

// A statement run many times over (Database::Scrivi): each run takes the
// values set since the previous one, as Execute binds them.
class Scrittura {
public:
    ~Scrittura();
    Scrittura(const Scrittura &) = delete;
    Scrittura &operator=(const Scrittura &) = delete;

    // The value of parameter `indice` (from 1) for the next runs: a text,
    // stored as UTF-8 (an empty one, null or not, as an empty text), or a
    // whole number.
    void Testo(int indice, QStringView testo);
    void Intero(int indice, qint64 valore);
    // Runs the statement; answers the rows changed. Raises FvError when the
    // engine fails or the database was closed.
    int Esegui();

private:
    friend class Database;
    struct Stato;
    explicit Scrittura(std::unique_ptr<Stato> stato);
    std::unique_ptr<Stato> s_;
};

} // namespace dicor
