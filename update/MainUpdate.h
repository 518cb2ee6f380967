#pragma once
// The update component's module: its state shared by every cFVUpdate object
// of the process, the settings file UPDATE.INI, the schedule of the automatic
// check, the search driver, and the small routines the rest of the component
// uses (comparable versions, the temporary folder, the descrambler).
#include "update/StatoAggiornamento.h"
#include <QDateTime>
#include <QString>
#include <functional>

namespace MainUpdate {

// ---- Clock ------------------------------------------------------------------

// The current local date and time; tests install their own clock (an empty
// function restores the system's).
QDateTime Adesso();
void ImpostaOrologio(std::function<QDateTime()> orologio);

// ---- Settings file UPDATE.INI ---------------------------------------------

// PathUpdate followed by "UPDATE.INI"; empty while PathUpdate is empty (the
// settings then live in memory only, never in the current folder).
QString FileConfigurazione();

// Loads FrequenzaVerifica, UltimaVerifica, RichiediConferma and Server from
// section [Configurazione]. A missing file or key gives the defaults (daily,
// with the notice, server 0); a missing or unreadable UltimaVerifica is taken
// as "now" and written back at once, so a new installation makes its first
// check one interval after its first start.
void LeggiConfigurazione();
// Stores the same four values (no write is checked).
void SalvaConfigurazione();
// Any other value of section [Configurazione]: `predefinito` when the key
// or the settings file is missing; without a settings file nothing is written.
QString LeggiValore(const QString &chiave, const QString &predefinito = QString());
void ScriviValore(const QString &chiave, const QString &valore);

// The one form in which dates and Booleans are written: "dd/MM/yyyy HH:mm:ss"
// and "1" / "0".
QString TestoDataOra(const QDateTime &momento);
QString TestoBooleano(bool valore);
// Reading accepts that form and the forms of earlier versions: the date
// alone, day/month/year with "/", "-" or "." and a time with ":" or ".",
// the ISO form, and a day number counted from 30 December 1899 (1 is the
// "never checked" mark). Invalid when none of them fits.
QDateTime LeggiDataOra(const QString &testo);
// "1", "-1" or any number other than 0, "True", "Vero", "Yes", "Sì" are
// true; "0", "False", "Falso", "No" are false (letter case aside); anything
// else gives `predefinito`.
bool LeggiBooleano(const QString &testo, bool predefinito);
// The number at the start of a text (blanks before it, a sign, digits and a
// decimal part), rounded half to even; 0 when it starts with no number.
long NumeroIniziale(const QString &testo);
// The number itself as it stands at the start of the text (possibly empty).
QString TestoNumeroIniziale(const QString &testo);

// ---- Schedule -----------------------------------------------------------

// The interval of a schedule added to `ultima`: a day, a week or a calendar
// month (the day of the month clamped to the month's last day). Invalid for
// the manual schedule.
QDateTime ProssimaVerifica(int32_t frequenza, const QDateTime &ultima);
// True when a check is due at `adesso`: always for a beta build, never for the
// manual schedule, otherwise once the interval since `ultima` has passed
// (the time of day counts).
bool VerificaDovuta(int32_t frequenza, const QDateTime &ultima, const QDateTime &adesso, bool beta);

// ---- Driver -------------------------------------------------------------

// With `lAvviso` and RichiediConferma, the notice first (declined: false);
// then the online search, whose result it answers.
bool CercaAggiornamento(bool lAvviso);

// ---- Small routines -----------------------------------------------------

// The comparable 12-digit form of a version text; the empty text counts as
// "0.0.0". A number above 9999 keeps its digits: compare with VersionePiuRecente.
QString VersioneConfrontabile(const QString &cVersione);
// True when `offerta` (a version text or a comparable form) is newer than
// `installata`, comparing major, minor and revision as numbers. False when
// either cannot be read.
bool VersionePiuRecente(const QString &offerta, const QString &installata);
// The private temporary folder of the user, with its trailing separator.
QString PercorsoTemporaneo();
// The two-key character transform (+1 scrambles, -1 unscrambles); see
// platform/TextScrambler.h. Obfuscation only, not protection.
QString TrasformaTesto(int nDirezione, const QString &cTesto, const QString &cChiave1, const QString &cChiave2);
QString DecodificaTesto(const QString &cTesto, const QString &cChiave1, const QString &cChiave2);

} // namespace MainUpdate
