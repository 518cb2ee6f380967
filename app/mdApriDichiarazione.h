#pragma once
// Bringing a declaration into the model and taking it out again: "new" asks
// for a code and creates a new annual return or communication (or opens the
// stored one with that code), "open" loads a stored declaration, and the list
// shows the stored declarations. Closing is ChiudiDichiarazione
// (mdDatiDichiarazione.h).
//
// The modal Informativa and communication pages, the open dialog and the
// previous year's import are reached through servizi() (ServiziEsterni.h).
#include <QString>

namespace dicor {

// Asks for the code of a new declaration (the answer upper-cased, cut to 10
// characters, then reduced to letters and digits; fewer than 3 are refused).
// An existing code opens that declaration instead. Otherwise shows the
// Informativa page (annual return) or the communication page, checks the
// fiscal code, takes over the previous year's data (annual return; the user
// is told of each value of it left out or changed on the way in) and saves.
// True when a new declaration was created and saved, or an existing one opened.
// Without the page the new declaration needs, says that the option is not
// available yet before anything else (the open declaration stays open).
// Without a valid fiscal code the new declaration is closed again; when its
// save fails (the database busy past its time-out, the code stored meanwhile
// by another installation) it stays open with everything typed, and the
// answer is false.
bool NuovaDichiarazione(bool perComunicazione);

// Loads the stored declaration `codice` (trimmed). Without `silenzioso` a
// missing table means "not found" (the user is told); with it nothing is
// shown or refreshed and missing tables are created. Rows the model has no
// place for are kept aside unchanged (righeNonGestite) for every later save;
// the user is warned of them unless silent. An annual return never filled
// takes over the previous year's header; unless silent the user is told of
// each value of it left out or changed on the way in (silent, the notes are
// left to the caller: PrendiNoteAnnoPrecedente) and the return is saved
// with it, so that it is taken and told once. True when loaded.
bool ApriDichiarazione(const QString &codice, bool silenzioso);

// Shows the list of stored declarations; tells the user when there is none.
void ApriElenco();

// The code that "new" makes of the user's answer: upper-cased, cut to its
// first 10 characters, then only A-Z and 0-9 kept. May be shorter than 3.
QString CodiceNuovaDichiarazione(const QString &risposta);

} // namespace dicor
