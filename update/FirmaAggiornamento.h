#pragma once
// Origin and integrity of what the update component installs.
//
// The maker signs each file it publishes with an Ed25519 key (libsodium,
// detached signature). The signature of a file lies beside it, under the
// file's name followed by ".sig", as one line of base64 text of the 64
// signature bytes. What is signed:
//   - the server's version list Update.lst (Update.lst.sig), which also
//     carries, in section [Impronte], the SHA-256 of each update package;
//   - a local update package (the package file name + ".sig");
//   - the installer package <program>.msi that every update package holds,
//     together with its <program>.msi.sig.
// A signature counts when it verifies under one of the public keys built into
// the component (two, so that the maker can move to a new key).
#include <QByteArray>
#include <QList>
#include <QString>

namespace firmaaggiornamento {

// The public keys a signature is checked against (32 bytes each).
QList<QByteArray> ChiaviPubbliche();

// For tests only: replaces the built-in keys with `chiavi` (an empty list
// restores them).
void ImpostaChiaviDiProva(const QList<QByteArray> &chiavi);

// A signature file's text read back into its 64 bytes; empty when it is not
// a signature.
QByteArray LeggiFirma(const QByteArray &testo);
// True when `firma` (64 bytes) signs `dati` under one of the keys.
bool FirmaValida(const QByteArray &dati, const QByteArray &firma);
// True when the file `percorso` is signed by `percorso` + ".sig". Neither file
// may be a symbolic link; a file that cannot be read is not signed.
bool FileFirmato(const QString &percorso);
// The same with the signature file given.
bool FileFirmato(const QString &percorso, const QString &fileFirma);

// The SHA-256 of the file's content in lower-case hexadecimal; empty when it
// cannot be read.
QString ImprontaFile(const QString &percorso);
// True when `impronta` (64 hexadecimal digits, any case) is the SHA-256 of the
// file.
bool ImprontaCorrisponde(const QString &percorso, const QString &impronta);

} // namespace firmaaggiornamento
