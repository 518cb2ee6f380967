#pragma once
// The support archive: the database Supporto.mdb in the support folder (path
// table entry 5), one row per support message sent or received, in table
// ServizioAssistenza.
//
// The support folder is shared by the maker's programs: every row carries the
// code of the program that wrote it in Programma.
//
// The database is a file of the program's own database layer (app/fvDatabase).
// The text columns hold at most their size in characters: the table refuses a
// longer text (the write fails with the layer's error), as the classic engine
// did; writers fit their values with ColonneServizioAssistenza().
#include <QString>
#include <vector>

namespace dicor {

// Column types, with the classic engine's numbers.
enum TipoCampo : int {
    dbBoolean = 1,
    dbLong = 4,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12,
};

struct ColonnaSupporto {
    const char *nome;
    TipoCampo tipo;
    int dimensione; // characters of a Text column; 0 otherwise
};

// The columns of ServizioAssistenza in their order: ID, Programma, Utente,
// DataOra, Protocollo, Oggetto, Descrizione, Allegati, Tipo, Stato,
// DataUltimoMsg.
const std::vector<ColonnaSupporto> &ColonneServizioAssistenza();
// The size of a Text column (by name, without regard to case); 0 for the
// other columns and unknown names.
int LunghezzaColonnaSupporto(const QString &colonna);

// Opens the database `cNome` in the support folder, creating folder and
// database when the file is missing; creates table ServizioAssistenza, or
// adds the columns it lacks (compared by name without regard to case; a
// column that exists keeps its type and properties); closes the database.
// True when all this was done. A file that is there but cannot be opened
// (damaged, not a database, locked) is reported to the user ("Impossibile
// continuare: l'archivio ... potrebbe essere danneggiato!") and gives false,
// and so does an empty support folder entry. A failure to create the folder
// or the database, or to change the table, raises fv::FvError.
bool CreaArchivioSupporto(const QString &cNome);

} // namespace dicor
