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
#include <QString>

namespace impostazioniaggiornamento {

// "Software\Dezodivavav Falvena\FVUpdate2".
QString chiave();
QString leggi(const QString &nome);

// The descrambler's key words. They only obfuscate the stored connection
// settings: they are not a protection, and are kept out of the program so
// that each installation can have its own.
QString ChiaveTesto1();
QString ChiaveTesto2();
// The stored setting `nome` turned back into text with the two key words;
// empty when the setting or a key word is missing or unusable.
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
    QString server;   // host name, optionally ":port"
    QString utente;
    QString password;
    QString cartella; // base folder on the server; "/" is added when missing; may be empty
};

// Checks the values: empty when they can be written, else the reason in
// Italian.
QString ControllaDatiServer(const DatiServer &dati);

// Writes the four values of `servizio`, each scrambled under two new key
// words drawn at random (8 letters and 7 digits), together with those key
// words; every value is read back and unscrambled before the call returns,
// so that what the program reads is what was given. Empty when done, else
// the reason in Italian. The password is never part of a reason.
QString ScriviServer(ServizioServer servizio, const DatiServer &dati);

} // namespace impostazioniaggiornamento
