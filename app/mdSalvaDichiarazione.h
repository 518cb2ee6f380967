#pragma once
// Writing the open declaration into the declaration database ("dbIVA") and
// removing stored declarations. Every save and every deletion runs in one
// transaction: it is stored whole or not at all.
#include "app/fvDatabase.h"
#include "app/mdDatiDichiarazione.h"
#include "pages/RegoleCaselle.h"
#include <QString>

namespace dicor {

// Recomputes the cross-page values, judges every value by its box's rule
// (ValoriAmmessi), then replaces the rows of both tables of the open
// declaration (Dichiarazione0<code>, Comunicazione0<code>) and rewrites its
// catalogue row with record B. True when committed; on any failure (a value
// its box cannot hold included) the transaction is rolled back, the user is
// told, and the answer is false: the open declaration is left as it was,
// without the changes the save made on the way (they and their notes come
// with the save that goes through).
bool SalvaDichiarazione();
// Judges every value of the open declaration (header, pages, communication)
// by the rule of its box (pages/RegoleCaselle.h) before it is stored. A value
// the page would have kept otherwise is corrected where it stands, as the
// page would: a fiscal code in small letters in capitals, an amount "1.000" as
// 1000, a TAB or line end in a text as a blank, a name in small letters in
// capitals on the pages that keep their boxes so; a header value loses the
// blanks at its ends, as it is stored, so that record B is built from the
// values as stored; a text longer than its box is cut to it, which
// SalvaDichiarazione names with the header's notes. The first value that no
// correction makes right (a sign in an amount of the communication, letters
// in an amount, a tick box holding "X") is named in `errore`, the box in
// its one wording (GiudicaValore), and the answer is false: nothing that no
// supply may hold is stored.
// The communication's VAT due and VAT credit (B37, B38), where stored, are
// worked out again from B35 and B36, as its page does. Each header is first
// brought to what its pages would store (pages/RegoleFrontespizio.h: one
// identity, nothing that depends on an empty box, telephone, fax and sex as
// the page keeps them: a sex letter other than M or F goes, as the pages
// drop it), before its values are judged; SalvaDichiarazione names what
// that dropped or changed once the return is stored. Values of header
// elements that no page edits are only cleared of control characters; rows
// the model has no place for are left as they were read.
bool ValoriAmmessi(QString *errore);
// One header (collIVA's rows, or collIVC's with Comunicazione) judged as the
// save judges it before storing it, for a road that stores a header without
// opening the return: every value by the rule of its box, corrected where it
// stands as ValoriAmmessi corrects it (the blanks at its ends dropped); the
// first value the save refuses is named in `errore`, as the save names it,
// and the answer is false. Then the header as its pages would store it
// (FrontespizioComeLePagine), what that dropped or changed in `modifiche`.
bool IntestazioneAmmessa(DatiQuadro &intestazione, ModuloDiCasella modulo, QString *errore,
                         QList<ModificaFrontespizio> *modifiche);
// Replaces the header rows ("B...") of the declaration's table `tabella`
// (quoted, TabellaDelCodice) by `intestazione`, written as the save writes
// them (ScriviDati, module 1); the page rows stay. Inside the caller's
// transaction. Raises FvError on a database error.
void ScriviIntestazione(Database &db, const QString &tabella, const DatiQuadro &intestazione);
// A value of a box judged as the save judges it, for the save and for a
// page that tells, as it loads, what the save would make of a stored value:
// `testo` as stored, without the blanks at its ends, of the box `codice` with
// the rule `regola` (nullptr: an element no page edits, whose characters
// alone are judged), of module `modulo` (0: none) of the annual return or,
// with `comunicazione`, of the communication.
struct ValoreGiudicato {
    QString valore;  // as the box keeps it
    // Why the save refuses it, the box in its one wording (NomeDellaCasella):
    // "Attestazioni, casella B33 (Componente 1 - Codice soggetto) non può
    // contenere \"0\": è inferiore al valore minimo consentito (1)."; empty
    // when it is stored.
    QString rifiuto;
    // A text longer than its box, cut to it, told in the same wording:
    // "Dati anagrafici, casella B12 (Cognome): \"...\" scritto \"...\": la
    // casella tiene al più 24 caratteri"; empty otherwise.
    QString nota;
};
ValoreGiudicato GiudicaValore(const RegolaCasella *regola, const QString &codice, int modulo, bool comunicazione,
                              QStringView testo);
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
// Whether the catalogue takes a save of `codice`: raises
// FvError(ErrDbDanneggiato), with the text that tells the damage, when the
// catalogue is known unreadable or its look-up of the code (as the save
// makes it, through the catalogue's index) finds it damaged, after the
// second look of LeggiTabella. Any other failure of the look-up raises as
// it is. The save checks it before it writes anything; opening a return to
// edit checks it before the return is shown.
void ControllaCatalogoDelCodice(const QString &codice);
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
