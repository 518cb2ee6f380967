/*
 * Brings the support database to the column list of ColonneServizioAssistenza: opens or creates
 * the file, compares the stored columns with the list, adds what is missing and closes. One Stato
 * passes through all the steps, and their order matters: ApriDefinizioneTabella fills it,
 * AggiungiCampo works on it, AccodaTabella finishes. For a new table the definitions are collected
 * and run as a single CREATE TABLE; a stored table is altered at once, column by column. A table
 * that already has all the columns is left unchanged.
 */
#include "support/mStruttureMDB.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "classlib/ClassePercorso.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include <QFileInfo>
#include <memory>

namespace dicor {

namespace {

const QString kTabella = QStringLiteral("ServizioAssistenza");

// What one run of CreaArchivioSupporto keeps: the open database and the
// table definition being examined.
struct Stato {
    // Null after ApriOCreaArchivio means that no archive could be opened; CreaArchivioSupporto
    // then stops with false.
    std::unique_ptr<Database> db;
    QString tabella;
    bool lTabellaEsistente = false;
    QStringList colonne;          // columns of the table (stored, or to create)
    QStringList definizioniNuove; // definitions of a table still to create
};

// Builds one column definition for CREATE TABLE or ADD COLUMN. A text of 20 that may be empty
// gives: id TEXT(20) DEFAULT '' CHECK (length(id) <= 20), with id as IdentificatoreSql writes the
// name.
QString colonnaSql(const QString &nome, TipoCampo tipo, int dimensione, bool zeroLength, bool required,
                   bool autoincrement)
{
    const QString id = IdentificatoreSql(nome);
    QString d = id + u' ';
    switch (tipo) {
    case dbLong:
        // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY; such a column is the rowid
        // itself, and numbers of deleted rows are not used again.
        d += autoincrement ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("INTEGER DEFAULT 0");
        break;
    case dbBoolean:
        d += QStringLiteral("BOOLEAN DEFAULT 0");
        break;
    case dbDate:
        d += QStringLiteral("DATETIME");
        break;
    case dbText:
        d += QStringLiteral("TEXT(%1) DEFAULT ''").arg(dimensione);
        // SQLite ignores the number in TEXT(n), so this CHECK is what enforces the limit.
        d += QStringLiteral(" CHECK (length(%1) <= %2)").arg(id).arg(dimensione);
        if (!zeroLength)
            d += QStringLiteral(" CHECK (%1 <> '')").arg(id);
        break;
    case dbMemo:
        d += QStringLiteral("TEXT DEFAULT ''");
        if (!zeroLength)
            d += QStringLiteral(" CHECK (%1 <> '')").arg(id);
        break;
    }
    // Dates have no default, and SQLite refuses to add a NOT NULL column without one to a stored
    // table; the auto-numbered key needs no such clause.
    if (required && tipo != dbDate && !autoincrement)
        d += QStringLiteral(" NOT NULL");
    return d;
}

// Opens folder + name, or creates folder and database when the file is
// missing. A file that is there but does not open: the message, and no
// database.
void ApriOCreaArchivio(Stato &s, const QString &cartella, const QString &nome)
{
    // The engine adds the extension to a name that has none.
    const QString file = cartella + nome + (QFileInfo(nome).suffix().isEmpty() ? QStringLiteral(".mdb") : QString());
    if (QFileInfo::exists(file)) {
        try {
            s.db = Database::Apri(file, false);
        } catch (const fv::FvError &) {
            // The error ends here as a null database, so a failed opening leads to the message
            // below and the existing file is not created anew.
            s.db.reset();
        }
        if (!s.db)
            fv::MsgBox(QStringLiteral("Impossibile continuare: l'archivio\r\n") + cartella + nome + QStringLiteral(".mdb") +
                           QStringLiteral("\r\npotrebbe essere danneggiato!"),
                       fv::vbCritical, QStringLiteral("Errore sugli archivi"));
        return;
    }
    // The folder comes first because SQLite creates a missing file but not a missing folder. No
    // handler surrounds these two calls, so their errors reach the caller.
    ClassePercorso().CreaDirectory(cartella);
    s.db = Database::Apri(file, true);
}

void ApriDefinizioneTabella(Stato &s, const QString &nome)
{
    s.tabella = nome;
    s.colonne.clear();
    s.definizioniNuove.clear();
    s.lTabellaEsistente = false;
    try {
        s.lTabellaEsistente = s.db->EsisteTabella(nome);
        if (s.lTabellaEsistente) {
            auto rs = s.db->OpenRecordset(QStringLiteral("SELECT name FROM pragma_table_info(?)"), dbOpenSnapshot,
                                          {nome});
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                s.colonne << rs->Campo(0).toString();
        }
    } catch (const fv::FvError &) {
        // A failed reading counts as no table, and a partly read list is dropped: names left in it
        // would be skipped by AggiungiCampo and be missing from the new table.
        s.lTabellaEsistente = false;
        s.colonne.clear();
    }
}

// A stored table without its auto-numbered first column: the table is built
// again with that column in front of the others, its rows copied in their
// order (which numbers them), inside one transaction.
void AggiungiContatore(Stato &s, const QString &definizione)
{
    // SQLite keeps the text of each CREATE TABLE in sqlite_master; reusing it preserves the types,
    // defaults and checks of the old columns.
    const QString sql = s.db->Valore(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=? "
                                                    "COLLATE NOCASE"),
                                     {s.tabella})
                            .toString();
    const qsizetype parentesi = sql.indexOf(u'(');
    if (parentesi < 0)
        throw fv::FvError(ErrDbOggettoNonTrovato, QStringLiteral("mStruttureMDB"),
                          QStringLiteral("Definizione della tabella '%1' non leggibile.").arg(s.tabella));
    const QString tabella = IdentificatoreSql(s.tabella);
    const QString nuova = IdentificatoreSql(s.tabella + QStringLiteral("_Ricostruita"));
    QStringList elenco;
    for (const QString &c : s.colonne)
        elenco << IdentificatoreSql(c);
    const QString colonne = elenco.join(QStringLiteral(", "));
    // A savepoint, unlike BEGIN, also works when a transaction is already open.
    s.db->Execute(QStringLiteral("SAVEPOINT AggiungiContatore"));
    try {
        s.db->Execute(QStringLiteral("DROP TABLE IF EXISTS ") + nuova);
        // The stored text is cut after its first parenthesis and the new column put in front: from
        // "CREATE TABLE T (A INTEGER, B TEXT)" remains "A INTEGER, B TEXT)", whose closing
        // parenthesis also ends the new statement.
        s.db->Execute(QStringLiteral("CREATE TABLE ") + nuova + QStringLiteral(" (") + definizione +
                      QStringLiteral(", ") + sql.mid(parentesi + 1));
        // The new column is not in the list, so SQLite numbers it: rows with rowid 3, 7 and 9
        // receive 1, 2 and 3.
        s.db->Execute(QStringLiteral("INSERT INTO ") + nuova + QStringLiteral(" (") + colonne +
                      QStringLiteral(") SELECT ") + colonne + QStringLiteral(" FROM ") + tabella +
                      QStringLiteral(" ORDER BY rowid"));
        // The old table must go before the renaming, which needs its name free.
        s.db->Execute(QStringLiteral("DROP TABLE ") + tabella);
        s.db->Execute(QStringLiteral("ALTER TABLE ") + nuova + QStringLiteral(" RENAME TO ") + tabella);
        s.db->Execute(QStringLiteral("RELEASE AggiungiContatore"));
    } catch (...) {
        s.db->Execute(QStringLiteral("ROLLBACK TO AggiungiContatore"));
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE removes it.
        s.db->Execute(QStringLiteral("RELEASE AggiungiContatore"));
        throw;
    }
}

// Adds one column unless the definition has one of that name (without
// regard to case). The validation text has no counterpart in the database.
void AggiungiCampo(Stato &s, const QString &nome, const QString & /*testoConvalida*/, TipoCampo tipo, int dimensione,
                   bool zeroLength, bool required, bool autoincrement)
{
    for (const QString &c : s.colonne)
        if (c.compare(nome, Qt::CaseInsensitive) == 0)
            return;
    const QString definizione = colonnaSql(nome, tipo, dimensione, zeroLength, required, autoincrement);
    // A stored table takes an ordinary column at its end through ALTER TABLE, but SQLite cannot
    // add a primary key that way, hence the rebuilding for the counter.
    if (!s.lTabellaEsistente)
        s.definizioniNuove << definizione;
    else if (autoincrement)
        AggiungiContatore(s, definizione);
    else
        s.db->Execute(QStringLiteral("ALTER TABLE ") + IdentificatoreSql(s.tabella) + QStringLiteral(" ADD COLUMN ") +
                      definizione);
    // Recording the name makes a repeated one be ignored, and lets a later rebuilding copy this
    // column too.
    s.colonne << nome;
}

// Creates the table only when it was not found; for a stored one the columns are already in place
// and just the lists are emptied.
void AccodaTabella(Stato &s)
{
    if (!s.lTabellaEsistente && !s.definizioniNuove.isEmpty())
        s.db->Execute(QStringLiteral("CREATE TABLE ") + IdentificatoreSql(s.tabella) + QStringLiteral(" (") +
                      s.definizioniNuove.join(QStringLiteral(", ")) + u')');
    s.definizioniNuove.clear();
    s.colonne.clear();
}

void ChiudiArchivio(Stato &s)
{
    if (s.db)
        s.db->Close();
    s.db.reset();
}

void CreaTabellaServizioAssistenza(Stato &s)
{
    ApriDefinizioneTabella(s, kTabella);
    // Empty texts are allowed and no column is required, so neither the non-empty CHECK nor NOT
    // NULL is produced. ID alone is auto-numbered.
    for (const ColonnaSupporto &c : ColonneServizioAssistenza())
        AggiungiCampo(s, QString::fromLatin1(c.nome), QString(), c.tipo, c.dimensione, true, false,
                      QLatin1String(c.nome) == QLatin1String("ID"));
    AccodaTabella(s);
}

} // namespace

const std::vector<ColonnaSupporto> &ColonneServizioAssistenza()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the column order of a new table.
    static const std::vector<ColonnaSupporto> colonne = {
        {"ID", dbLong, 0},          {"Programma", dbText, 20}, {"Utente", dbText, 20},
        {"DataOra", dbDate, 0},     {"Protocollo", dbText, 25}, {"Oggetto", dbText, 50},
        {"Descrizione", dbMemo, 0}, {"Allegati", dbBoolean, 0}, {"Tipo", dbText, 1},
        {"Stato", dbText, 1},       {"DataUltimoMsg", dbDate, 0},
    };
    return colonne;
}

int LunghezzaColonnaSupporto(const QString &colonna)
{
    // "oggetto" finds Oggetto and gives 50; DataOra is found too, but its stored size is 0.
    for (const ColonnaSupporto &c : ColonneServizioAssistenza())
        if (colonna.compare(QLatin1String(c.nome), Qt::CaseInsensitive) == 0)
            return c.dimensione;
    return 0;
}

bool CreaArchivioSupporto(const QString &cNome)
{
    // The folder is later joined to the name as it stands, with no separator put between them.
    const QString cartella = Percorsi(PercorsoSupporto);
    // Without a support folder the name would land in the working folder; a
    // name is a file name, never a path.
    if (cartella.isEmpty() || cNome.trimmed().isEmpty() || cNome.contains(u'/') || cNome.contains(u'\\') ||
        cNome == QLatin1String(".."))
        return false;
    Stato s;
    ApriOCreaArchivio(s, cartella, cNome);
    if (!s.db)
        return false;
    try {
        CreaTabellaServizioAssistenza(s);
    } catch (...) {
        // The database is closed before the error goes on to the caller, so a failed change does
        // not leave the archive open.
        ChiudiArchivio(s);
        throw;
    }
    ChiudiArchivio(s);
    return true;
}

} // namespace dicor
