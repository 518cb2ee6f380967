#pragma once
// Writing the open declaration into the declaration database ("dbIVA") and
// removing stored declarations. Every save and every deletion runs in one
// transaction: it is stored whole or not at all.
#include "app/fvDatabase.h"
#include "app/mdDatiDichiarazione.h"
#include <QString>

namespace dicor {

// Recomputes the cross-page values, then replaces the rows of both tables of
// the open declaration (Dichiarazione0<code>, Comunicazione0<code>) and
// rewrites its catalogue row with record B. True when committed; on any failure the
// transaction is rolled back, the user is told, and the answer is false.
bool SalvaDichiarazione();
// Adds one row per item of `quadro` (in its order) with `inserimento`, the
// INSERT of a table of the declaration ("INSERT INTO <table> (NomeCampo,
// Valore, Modulo) VALUES (?, ?, ?)"): code, value as trimmed text, module.
// Answers the rows written. Raises FvError on a database error.
int ScriviDati(Scrittura &inserimento, const DatiQuadro &quadro, int modulo);
// Whether the catalogue of `db` holds the declaration code `codice`; false
// without a catalogue. Codes are stored trimmed and compare without regard
// to case, so the row is found through the catalogue's unique index. Raises
// FvError on a database error.
bool CodiceMemorizzato(Database &db, const QString &codice);
// Asks for a new code and saves the open declaration under it. False for an
// invalid code, a code that could not be looked up in the catalogue, or when
// the save failed (the open declaration then keeps its code); true
// otherwise, also when the code exists and nothing was saved.
bool SalvaDichiarazioneConNome();
// Deletes a taxpayer: catalogue row and both tables, after the user
// confirmed. Empty codice: the open declaration; empty testo: its description.
bool EliminaDichiarazione(const QString &codice = QString(), const QString &testo = QString());
// Clears the annual return (or the communication) down to its fiscal code.
bool EliminaDatiDichiarazione(const QString &codice = QString(), const QString &testo = QString());
bool EliminaDatiComunicazione(const QString &codice = QString(), const QString &testo = QString());

} // namespace dicor
