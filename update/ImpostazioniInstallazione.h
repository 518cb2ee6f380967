#pragma once
// Settings of the installation that the update component reads: values that
// the installer writes under the machine-wide key
//   HKEY_LOCAL_MACHINE\Software\Dezodivavav Falvena\FVUpdate2
// of the settings store (classlib/RegistryStore.h), never built into the
// program. A missing value reads as an empty text.
//
//   ChiaveTesto1       the first key word of the descrambler (8 characters)
//   ChiaveTesto2       the second key word (7 characters)
//   IndirizzoDownload  the web folder of the packages for manual download,
//                      ending with its own separator
#include "classlib/RegistryStore.h"
#include <QString>

namespace impostazioniaggiornamento {

// "Software\Dezodivavav Falvena\FVUpdate2".
QString chiave();
QString leggi(const QString &nome);

// The stored setting `nome` turned back into text with the two key words
// stored beside it (ChiaveTesto1, ChiaveTesto2). They only obfuscate the
// stored connection settings: they are not a protection, and are kept out of
// the program so that each installation can have its own. Empty when the
// setting or a key word is missing or unusable.
QString Decodificata(const QString &nome);

QString IndirizzoDownload();
// The manual-download address of the update `nomeAggiornamento`:
// IndirizzoDownload + name + "Update.exe". Empty unless it is an http or
// https address (nothing else is handed to the browser).
QString IndirizzoScaricamento(const QString &nomeAggiornamento);

// ---- Writing the servers' settings (the installer's command) -------------

// The two servers whose connection an installation keeps:
//   Assistenza     the support service: ServerAssistenza, UtenteAssistenza,
//                  PasswordAssistenza, CartellaAssistenza and their key
//                  words ChiaveTesto1 / ChiaveTesto2, under the program's
//                  key of the current user (Software\Dezodivavav
//                  Falvena\Dicor2016), where the support window reads them;
//   Aggiornamento  the update server: ServerAggiornamento,
//                  UtenteAggiornamento, PasswordAggiornamento,
//                  CartellaAggiornamento and their key words, under the
//                  machine-wide key above, where the online search reads them.
enum class ServizioServer { Assistenza, Aggiornamento };

struct DatiServer {
    QString server;   // host name, optionally ":port" (1 to 65535)
    QString utente;
    QString password;
    QString cartella; // base folder on the server; "/" is added when missing; may be empty
};

// The longest value the scrambler keeps whole, in characters.
constexpr qsizetype LunghezzaMassima = 32767;
// The longest host name (without its port).
constexpr qsizetype LunghezzaMassimaServer = 253;

// Checks the values: empty when they can be written whole, else the reason
// in Italian.
QString ControllaDatiServer(const DatiServer &dati);

// The file that ScriviServer(servizio, dati, dove) writes.
QString FileServer(ServizioServer servizio, fvreg::Layer dove);

// Writes the four values of `servizio`, each scrambled under two new key
// words drawn at random (8 letters and 7 digits), together with those key
// words, in one write of the settings file: a reader finds either the old
// values or the new ones, never a mixture. An empty folder is written as an
// empty value, so that nothing of another layer shows through.
// dove User:   the current user's own values;
// dove System: the values of every user of the computer, in the system
//              folder; refused when that file would not be readable by every
//              user (a folder on its way that others cannot enter).
// Every value is read back and unscrambled before the call returns, from the
// file every user reads for System, so that what the program reads is what
// was given. Empty when done, else the reason in Italian. The password is
// never part of a reason. `scritto`, when given, tells whether the file was
// replaced before the reason was found (what was read back is not what was
// given, or others cannot read it), so that the caller never says that
// nothing was written when something was.
QString ScriviServer(ServizioServer servizio, const DatiServer &dati, fvreg::Layer dove = fvreg::Layer::User,
                     bool *scritto = nullptr);

} // namespace impostazioniaggiornamento
