#pragma once
// The archive lock: on a file system whose record locks do not reach every
// computer that mounts it (sshfs, the desktop's gvfs mounts, other FUSE
// file systems), two installations writing one database at once would each
// believe they hold it alone and overwrite each other's pages. There the
// data folder is used by one installation at a time: before its database is
// opened, the installation creates the lock file in the folder, and it
// removes it when the database is closed.
//
// An installation that sees the folder on a file system with shared record
// locks (its own disk, a cifs mount) works beside others of its kind, but
// honours the lock all the same, and while it has the archive open it
// leaves a presence mark that keeps the lock from being taken.
//
// Another installation is told who holds the archive since when and may
// wait or give up; a lock of a process that the system says no longer runs
// is taken over at once, any other only when the user confirms that the
// program does not run there any more. This unit asks; the files themselves
// are FileBlocco's.
#include "app/FileBlocco.h"
#include "classlib/UnitaDisco.h"
#include "platform/FvError.h"
#include <QString>
#include <memory>

namespace dicor {

// True when the data folder `cartella` is used by one installation at a
// time: its file system does not carry record locks to every computer that
// mounts it (BlocchiCondivisi).
bool ArchivioUnaPostazioneAllaVolta(const QString &cartella);
// Where the mount table is read for it; tests point it at one of their own.
void ImpostaFonteMontaggi(const FonteUnita &fonte);

// Drops what the system keeps in memory of the file's contents, so that the
// next read comes from the file system (a network file system that does not
// tell of other computers' writes may otherwise hand back old pages).
void DimenticaPagineInMemoria(const QString &file);

// A lock or a presence mark held by this process; given back when destroyed.
class BloccoArchivio {
public:
    // Takes the archive of `cartella`: with `unaPostazione` its lock, which
    // no other installation may hold and which is not taken while an
    // installation with shared locks has the archive open; otherwise a
    // presence mark, once no other installation holds the lock. Asks the user
    // while another installation is in the way; every wait is bounded and
    // ends in a question that names it: the workstation a lock names, or
    // the file in the way when that is what stops the archive (a lock that
    // cannot be read, something where a take-over needs its turn, or the
    // staging folder of another user where the parties make their files:
    // named with its owner and why; what this user cannot move is never
    // offered to be freed, the question says what can be done). Raises
    // FvError(ErrDbBloccato) when the user gives up,
    // FvError(ErrDbImpossibileAprire) when the file cannot be created at all:
    // a folder where nothing can be created is named as read-only or without
    // permission, whatever lock is in it. Without the lock, in such a folder
    // an installation with shared locks reads without a mark, as it does
    // when the lock found there is of a holder that has ended (or one the
    // user said to free): that lock cannot be taken over, and holds nobody.
    static std::unique_ptr<BloccoArchivio> Prendi(const QString &cartella, bool unaPostazione = true);
    // A presence mark in `cartella` when nothing is in the way, without a
    // question; null otherwise (the opening then asks).
    static std::unique_ptr<BloccoArchivio> PresenzaSenzaChiedere(const QString &cartella);
    ~BloccoArchivio();
    BloccoArchivio(const BloccoArchivio &) = delete;
    BloccoArchivio &operator=(const BloccoArchivio &) = delete;

    // Removes the file when it is still this process's own. Never raises.
    void Rilascia();
    // Empty for an installation that may not write to the folder (no mark).
    QString file() const { return file_; }
    // The lock (true) or a presence mark (false).
    bool unaPostazione() const { return unaPostazione_; }

    // How long "Riprova" watches the lock file before it asks again (ms).
    static void ImpostaAttesaRiprova(int millisecondi);
    // How long a file that is not yet a whole lock is watched, as one still
    // being written, before the user is told it cannot be read (ms).
    static void ImpostaAttesaScrittura(int millisecondi);

private:
    BloccoArchivio(const QString &file, const QByteArray &testo, bool unaPostazione)
        : file_(file), testo_(testo), unaPostazione_(unaPostazione)
    {
    }
    QString file_;
    QByteArray testo_;
    bool unaPostazione_ = true;
    bool rilasciato_ = false;
};

} // namespace dicor
