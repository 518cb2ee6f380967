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

} // namespace impostazioniaggiornamento
