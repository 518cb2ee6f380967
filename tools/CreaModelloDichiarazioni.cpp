// Writes the template database mdbModelloDicor.mdb: the definitions of the
// catalogue and of the two per-return table families, from which the program
// creates every table of the declaration database.
//
// Every text column compares without regard to case, as the program's
// queries expect; the catalogue holds each declaration code once.
#include <sqlite3.h>
#include <cstdio>
#include <string>

namespace {

const char *const kDefinizioni[] = {
    "CREATE TABLE \"Catalogo\" ("
    " \"Codice\" TEXT(10) COLLATE NOCASE CHECK (length(\"Codice\") <= 10),"
    " \"CodiceFiscale\" TEXT(16) COLLATE NOCASE,"
    " \"Denominazione\" TEXT(60) COLLATE NOCASE CHECK (length(\"Denominazione\") <= 60),"
    " \"ChiaveAnagrafica\" TEXT(60) COLLATE NOCASE,"
    " \"CampiCompilati\" SMALLINT DEFAULT 0,"
    " \"RecordB\" TEXT(1900) COLLATE NOCASE CHECK (length(\"RecordB\") <= 1900),"
    " \"InvioComunicazione\" BOOLEAN NOT NULL DEFAULT 0,"
    " \"ModelloInLire\" BOOLEAN NOT NULL DEFAULT 0,"
    " \"CodiceFornitura\" TEXT(3) COLLATE NOCASE,"
    " \"CodiceFornituraIVC\" TEXT(3) COLLATE NOCASE,"
    " CONSTRAINT \"CodiceUnico\" UNIQUE (\"Codice\"))",

    "CREATE TABLE \"Dichiarazione0\" ("
    " \"NomeCampo\" TEXT(10) COLLATE NOCASE,"
    " \"Valore\" TEXT(255) COLLATE NOCASE,"
    " \"Modulo\" BYTE CHECK (\"Modulo\" BETWEEN 0 AND 255))",

    "CREATE TABLE \"Comunicazione0\" ("
    " \"NomeCampo\" TEXT(10) COLLATE NOCASE,"
    " \"Valore\" TEXT(255) COLLATE NOCASE,"
    " \"Modulo\" BYTE CHECK (\"Modulo\" BETWEEN 0 AND 255))",
};

bool esegui(sqlite3 *db, const char *sql)
{
    char *errore = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &errore) != SQLITE_OK) {
        std::fprintf(stderr, "CreaModelloDichiarazioni: %s\n", errore ? errore : "errore");
        sqlite3_free(errore);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: CreaModelloDichiarazioni <file>\n");
        return 2;
    }
    // Written beside, then put in place whole.
    const std::string finale = argv[1];
    const std::string provvisorio = finale + ".tmp";
    std::remove(provvisorio.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open(provvisorio.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "CreaModelloDichiarazioni: impossibile creare %s\n", provvisorio.c_str());
        sqlite3_close(db);
        return 1;
    }
    // The mark of the program's database files: "DC16" (0x44433136).
    bool ok = esegui(db, "PRAGMA application_id=1145254198") && esegui(db, "BEGIN");
    for (const char *sql : kDefinizioni)
        ok = ok && esegui(db, sql);
    ok = ok && esegui(db, "COMMIT");
    sqlite3_close(db);
    if (!ok || std::rename(provvisorio.c_str(), finale.c_str()) != 0) {
        std::remove(provvisorio.c_str());
        return 1;
    }
    return 0;
}
