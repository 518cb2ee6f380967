#pragma once
// Per-user folders that stand in for the Windows places (home drive, temporary
// folder, the program's own folder). Every place can be moved through the
// environment, so tests never touch a real home:
//   DICOR_HOME        the user's "drive root" (default: $HOME)
//   DICOR_CONFIG_DIR  settings (default: $XDG_CONFIG_HOME/Dicor2016)
//   DICOR_DATA_DIR    per-user writable data (default: $XDG_DATA_HOME/Dicor2016)
//   DICOR_TMP_DIR     the private temporary folder (default: under
//                     $XDG_RUNTIME_DIR, else under the system temporary folder)
//   DICOR_PROGRAM_DIR the installed program's read-only files (default: the
//                     executable's folder)
#include <QString>

namespace fv::places {

// Every folder is returned absolute, with a trailing "/".
QString homeDir();
QString configDir();
QString dataDir();
QString programDir();
// The private temporary folder: created on first use with mode 0700, owned by
// the current user; a folder in its place that belongs to someone else, is a
// link, or is open to others is not used (a fresh private one is made instead).
QString tempDir();
// The folder of the single-instance lock: $DICOR_TMP_DIR when set, else the
// per-user folder of that name under $XDG_RUNTIME_DIR or the system
// temporary folder - always the same one, never a fresh one, so that every
// start of the user finds the same lock. Created with mode 0700 when missing;
// empty when the folder in its place belongs to someone else, is a link or is
// open to others (another user could then hold or remove the lock).
QString instanceDir();

// Creates folder (and parents) when missing; true when it exists afterwards.
bool ensureDir(const QString &folder);
// Folder with exactly one trailing "/".
QString withSlash(const QString &folder);

} // namespace fv::places
