#pragma once
// Update packages on disk.
//
// An update package (the server's "<name>update.exe", or a local
// "<program>*UPDATE.exe") is a zip archive that holds the installer package
// <program>.msi and its signature <program>.msi.sig. The installer package is
// itself a zip archive of the program folder. Both end with an information
// block: the archive's comment, in INI form,
//   [Informazioni]
//   Versione=1.2.0
// which is the text from the last "[Informazioni]" to the end of the file,
// within the file's last 20,001 bytes.
#include <QString>
#include <optional>

namespace pacchettoaggiornamento {

// At most this many bytes at the end of a file make its information block.
constexpr qint64 MassimoBlocco = 20001;

// The information block at the end of the file; nullopt when the file cannot
// be read or its last 20,001 bytes hold no "[Informazioni]".
std::optional<QString> BloccoInformazioni(const QString &percorso);

// Key Versione of the block, read as the INI file `fileInfo` (written with the
// block, replacing an earlier one); empty when the key is missing.
QString VersioneDelBlocco(const QString &blocco, const QString &fileInfo);

// Waits (without yielding to the event loop) until `percorso` exists, at most
// `attesaMs` milliseconds; true when it does.
bool AttendiFile(const QString &percorso, int attesaMs);

// How long the extracted installer package is waited for.
constexpr int AttesaPacchettoMs = 2000;

// The installer package and its signature in the update folder.
QString FileInstallatore(const QString &cartellaAggiornamento, const QString &nomeProgramma);
QString FileFirmaInstallatore(const QString &cartellaAggiornamento, const QString &nomeProgramma);

// Copies the package file `da` (never through a link) into the new file `a`
// of a private folder. Empty when done, else the reason in Italian, with the
// system's own for a copy that failed half-way (a full disk).
QString CopiaFile(const QString &da, const QString &a);

// Removes the installer package and its signature from the update folder.
void RimuoviInstallatore(const QString &cartellaAggiornamento, const QString &nomeProgramma);

// Extracts the installer package of the update package `archivio` into the
// update folder. The archive is first extracted into a private folder inside
// the update folder; only when it was read whole, stayed inside that folder
// and holds one <program>.msi signed by its one <program>.msi.sig (a second
// spelling of either name in another letter case refuses the archive) are
// those two moved into the update folder, under their usual names. Nothing
// else of the archive is kept. Empty when done, else the reason in Italian.
QString EstraiPacchetto(const QString &archivio, const QString &cartellaAggiornamento,
                        const QString &nomeProgramma);

} // namespace pacchettoaggiornamento
