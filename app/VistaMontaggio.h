#pragma once
// What a network or FUSE mount shows of a database file may be old: its
// client keeps a file's attributes, its size above all, for a while (sshfs
// for 20 seconds; VitaCacheAttributi), and dropping the pages it keeps does
// not drop the size. A database that another computer has just grown then
// looks shorter than its own header says, and the engine takes it for
// damaged; a file just made elsewhere looks empty; a journal another
// computer has just removed may still be shown, and one that is there may be
// shown shorter than it is, so that rolling it back would put back only
// part of it.
//
// So an opening on such a mount looks at the file first without changing
// anything, and when that look finds it damaged, short, empty or beside a
// journal, it waits until that memory has surely gone and looks again
// before it tells the user of damage, asks what to do with an empty file
// or lets the engine roll a journal back.
#include <QString>
#include <atomic>
#include <functional>

struct sqlite3;

namespace dicor {

// Whether what the file system shows of `file` may be old: its folder lies
// on a network or FUSE mount.
bool VistaInRitardo(const QString &file);

// Asks the file system for the size of `file` afresh: the file opened anew,
// its attributes asked of the server past what the system keeps, so that
// the next look at its size (the engine's too) is the server's. -1 when it
// cannot be opened. Only for a file that no connection of this process has
// open: closing any descriptor of a file gives up the process's record
// locks on it.
qint64 RinfrescaVista(const QString &file);

// What a look at a database file found.
enum class Sguardo {
    Sano,          // a whole file as far as can be seen without reading it all
    DaRiguardare,  // damaged, shorter than its header says, empty, gone, with
                   // a journal that the engine would roll back, or with a
                   // journal shown that is no longer there
};
// Looks at `file` as the engine will, reading only: its header against its
// size, and whether the engine finds the file sound and would roll back a
// journal beside it. Nothing in the file or its journal changes.
Sguardo GuardaDatabase(const QString &file);

// Waits out what the mount keeps in memory of `file` (VitaCacheAttributi);
// in the main window the wait names the file and its folder (Attese.h).
// False when `interrompi` was set meanwhile (the wait then ends early).
bool AttendiVitaCache(const QString &file, const std::atomic<bool> *interrompi = nullptr);
// What that wait says.
QString MessaggioAttesaVista(const QString &file);

// The second look at a file on such a mount, the one every reading makes
// before it believes what its first look found there (the file damaged,
// short or empty, a journal beside it): waits out the mount's memory
// (AttendiVitaCache), then drops what this process keeps of the file, so
// that the next reading sees it as the server has it: the pages the engine
// keeps of it on the connection `motore` (when given) and, with
// `senzaConnessioni` (no connection of this process has the file open:
// closing a descriptor gives up the process's record locks on it), its size
// and that of its journal as the system shows them (RinfrescaVista) and the
// system's pages of it. False when `interrompi` was set meanwhile (nothing
// is then dropped).
bool SecondoSguardo(const QString &file, sqlite3 *motore, bool senzaConnessioni,
                    const std::atomic<bool> *interrompi = nullptr);

// How the wait is made: `millisecondi` in slices, ended early when
// `interrompi` is set (the usual one: an AttesaConMessaggio). Tests put in
// their own (which may change the file meanwhile, as another computer
// would). Returns the one in place before; empty: the usual one.
using AttesaVista = std::function<void(qint64 millisecondi, const std::atomic<bool> *interrompi)>;
AttesaVista ImpostaAttesaVista(AttesaVista attesa);

// Looks at `file` on such a mount (GuardaDatabase) until the look is sound,
// with a wait (AttendiVitaCache), its size asked afresh (RinfrescaVista, of
// its journal too) and the pages kept of it dropped before each look again,
// at most twice:
// the second time only when the file changed between the looks (it is still
// being written). Answers the waits made. A file that still does not look
// sound is left to the opening, which tells what is wrong as ever.
int GuardaConPazienza(const QString &file);

// Whether an error of the engine (its primary code) is one that an old
// view of the file gives: the file damaged, not a database, or a journal to
// roll back on a read-only look.
bool ErroreDaVistaVecchia(int codiceMotore);

} // namespace dicor
