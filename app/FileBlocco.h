#pragma once
// The files of the archive lock and of the installations' presence marks,
// without any question to the user: who a file names, whether that holder
// still runs, how long this process has seen a file unchanged, and the
// creation, take-over and removal of a file so that no installation ever
// removes a file that another one has just written.
//
// A lock or a mark is made whole under a temporary name and then given its
// name in one step that fails when the name is taken (a link, else a rename
// that replaces nothing, else an exclusive create), and what was written is
// read back.
//
// The removals of one name (take-overs and releases) go one at a time,
// through a turn beside it: the folder <name>.subentro, made whole under a
// name of its holder's (with a value drawn at random for the turn) and put
// in place by a rename that takes no name already taken. A removal moves
// the file at the name into its own turn's folder, by a path through the
// turn's name: the move succeeds only while that turn is the one at the
// name, so that one removal at most can move a file at any moment, and, as
// nothing can be created over a file, what it read at the name inside its
// turn is what it moved. It then looks at what it moved, and removes it
// only when that is the file it judged (a take-over) or its own (a
// release). Anything else goes back under its name only where nobody is,
// and otherwise stays aside, untouched: nothing is ever put back over a
// file, a take-over or a release never removes a file that another has
// written (but the one it judged), and it reports that it removed nothing,
// so that its caller looks again and asks as for any lock held.
//
// A turn lasts a few file operations. One that this process sees unchanged
// for longer than its abandonment age, 5 seconds by this process's own
// steady clock (a take-over cut short, a stalled mount, a suspended
// computer), is judged abandoned, and any installation waiting for the turn
// may end it: it moves the turn's folder away from the name under a name
// that bears the turn's value, then takes the turn itself. A party makes
// its own turn only while no turn stands at the name, and takes it apart
// when one is put there first: a party killed while it waits for the turn
// leaves nothing behind, however many in a row. Ending a turn
// removes nothing: its holder removes its folder and what it put in it,
// each found still its own (by the turn's value and text, the file it moved
// by the judgement it moved it on), when it comes back. Its holder can move
// nothing more once its turn has ended, however late its moves reach the
// file system (they name a turn folder that is no longer at the name), so
// the lock another installation holds meanwhile stays. A release that
// cannot have the turn within a few seconds leaves its lock, judged later
// like any other: nothing is ever moved without the turn.
//
// Anything else at the turn's name (a file an earlier build left there, a
// FIFO, a link, a folder empty or holding other files, one this user may
// not read) is ended the same way once it is seen unchanged for a turn's
// life: moved aside whole, under a name of its own (<name>.<value>.estraneo),
// and never removed. A name that the file system shows but that cannot be
// opened (a network mount answers from what it keeps in memory: sshfs keeps
// attributes for 20 seconds) is judged again once that memory has surely
// gone; the wait for the turn lasts so much longer.
//
// What the parties leave beside the names (a file or turn being made, a
// turn given back or ended, cut short by a crash) is cleared by whoever
// holds a turn, once none of them can still be using it: its party ran on
// this system and the system says it has ended, or it has lain there far
// longer than any party uses one, by the file server's clock against the
// turn just put in place. Each is read before it goes; a lock its party had
// moved goes back under its name unless it was that party's own or its
// holder has ended. So what the lock leaves behind stays bounded, however
// many parties are killed on the way. Finding them takes a listing. The
// data folder is listed only where that is the disk's own: the client of a
// network or FUSE mount keeps what a listing shows and answers the
// database's look-ups from it (a journal removed by another computer would
// seem still there). There the parties make their files and turns, and
// put what they give back, in a folder of their own beside the lock,
// ArchivioInUso.appoggio, which alone is listed; it stays, empty. A turn
// ended whose holder has ended is cleared at once by the one that ended it.
// A party that finds what it was making cleared as such a leftover (it
// stalled for longer than any party uses one) makes it again.
//
// A staging folder that this user may not write to (another user's, made
// under a server's directory mask, or one of a data folder copied or
// restored) says nothing of the data folder, which is tried on its own: it
// is judged as anything foreign at the turn's name, moved aside whole
// (ArchivioInUso.appoggio.<value>.estraneo) once it has stood unchanged for
// a turn's life, and otherwise named with its owner and why; nothing is
// made without the staging folder then, so no installation ever has the
// archive without its lock or mark. What this user may not move from the
// turn's name (a data folder with the sticky bit keeps another user's
// things where they are) ends the wait for the turn at once, named the same
// way.
//
// This holds on file systems whose server looks each name up when a file
// is moved (local disks, sftp, SMB). Where a rename that replaces nothing is
// missing, the turn is put in place by a plain rename, which replaces
// neither a file nor a folder with anything in it, as a turn always has
// (there, and there alone, an empty folder at the turn's name is taken for
// a free name).
//
// Every file is read as any file from outside: regular files only (a link
// at the name is not followed), of a bounded size, never waiting (a FIFO in
// its place answers at once).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace dicor {

// The name of the lock file in the data folder.
inline const QString FileBloccoArchivio = QStringLiteral("ArchivioInUso.lck");

// Who holds an archive (or has it open with shared locks), as its file tells.
struct TitolareArchivio {
    QString postazione;     // the workstation's name as shown
    QString macchina;       // the workstation's own identifier (machine id, else its name)
    QString utente;
    qint64 uid = -1;        // the user's number on that workstation
    qint64 processo = 0;
    QString avvioProcesso;  // when the process started, as the system counts it
    QString avvioSistema;   // the system's start identifier (new, at random, at every start)
    QString spazioProcessi; // the process-number space the process number belongs to
    QString istanza;        // drawn at random for each file: no two files are alike
    QDateTime dal;

    // The file's text, and the holder read back from one (nullopt when the
    // text is not a lock of the program, as a file still being written).
    QByteArray testo() const;
    static std::optional<TitolareArchivio> DaTesto(const QByteArray &testo);
    // This process on this workstation, with a new `istanza`.
    static TitolareArchivio Corrente();
    // True when it names this workstation by its name and identifier.
    bool stessaPostazione() const;

    enum class Vita {
        Vivo,           // runs on this system: the system shows its process
        Terminato,      // the system says so: no such process, or this workstation started again since
        NonVerificabile // another workstation, another start of a copy of this one, another process
                        // space, a process that the system hides from this user
    };
    Vita vita() const;
    bool processoTerminato() const { return vita() == Vita::Terminato; }
};

// Notes `avvio` among this workstation's own system starts (kept in the
// user's data folder): a lock of an earlier start of this very system is of
// a process that no longer runs; one of a start this workstation never had
// is of a copy of it, which goes on running elsewhere.
void RicordaAvvioSistema(const QString &avvio);

// What is at a lock's name.
struct LetturaBlocco {
    enum class Stato {
        Assente,
        Letto,      // a regular file of sensible size, read (`titolare` when it is a lock of the program)
        Illeggibile // something else, or a file that cannot be read: `motivo` tells
    };
    Stato stato = Stato::Assente;
    QByteArray testo;
    std::optional<TitolareArchivio> titolare;
    QString motivo;
    bool cartella = false; // a folder: never removed
    // What tells this very file from any other at the name: its kind, size,
    // time and contents (the server's time is only part of it, never judged).
    QByteArray firma;
};
LetturaBlocco LeggiBlocco(const QString &file);

// How long this process has seen `letto` at `file` unchanged, by its own
// steady clock (0 the first time). The age of a file is judged by this
// alone: another computer's clock may be wrong by any amount.
qint64 MsInvariato(const QString &file, const LetturaBlocco &letto);

// What stands where the lock's parties need a name of their own (the
// take-over's turn, the staging folder beside the lock) and was not moved
// aside, as the user is told: the thing, its owner, why it is in the way and
// what can be done.
struct Intralcio {
    QString nome;
    bool cartella = false;
    QString proprietario; // the owner's user name (its number when it has none)
    QString motivo;       // a clause that follows the name: ", che non si è potuta mettere da parte: …"
    QString rimedio;      // what the user can do, when this user cannot move it
    // False when this user cannot move it at all (its folder forbids it, or
    // this user may not): only its owner or the administrator can.
    bool spostabile = true;
    bool vuoto() const { return nome.isEmpty(); }
};

enum class Creazione {
    Creato,
    Esiste,
    Errore,
    Intralcio // the staging folder of another user stands in the way: `ostacolo` names it
};
// Creates `file` with `testo` when the name is free; Creato only when it was
// read back whole. `errore` holds the system's error of an Errore, which is
// also the answer, whatever is at the name, in a folder where nothing can be
// created (read-only, no permission, no room: EROFS, EACCES, EPERM, ENOSPC,
// EDQUOT). A staging folder that this user cannot write to, in a data folder
// that this user can, is no such folder: it is moved aside once it has stood
// unchanged for a turn's life, or else is the answer (Intralcio, named in
// `ostacolo`). A file being made that another party cleared meanwhile (this
// one stalled for longer than any party uses one) is made again.
// `suDisco`: made durable before it is named (a lock); a presence mark is not.
Creazione CreaBlocco(const QString &file, const QByteArray &testo, int &errore, bool suDisco = true,
                     Intralcio *ostacolo = nullptr);

// Removes the file found at `file` when it is still `letto` (its firma),
// in turn; false when the file has changed, is a folder, the turn could not
// be had or was ended meanwhile: the caller then looks again and asks as
// for a held lock. When the turn could not be had, `ostacolo` (if given)
// names what stood at the turn's name (or the staging folder that stood in
// the way), or is empty when the folder refused the turn. What this user
// cannot move at all ends the wait at once; the file at `file` itself, when
// this user may not move it, is named so as well.
bool SubentraBlocco(const QString &file, const LetturaBlocco &letto, Intralcio *ostacolo = nullptr);

// Removes `file` when it still holds `testo`, in turn; a file that another
// installation has put there meanwhile stays. When the turn cannot be had
// within the wait, the lock stays too (judged later as any other lock of
// this process). Never raises.
void RilasciaBlocco(const QString &file, const QByteArray &testo);

// The presence marks: an installation that works on the folder with shared
// locks has one of them while it has the archive open, at one of a fixed
// number of names (so that an installation on a file system that hands out
// old folder listings still finds every one of them by its name).
inline constexpr int PostiPresenza = 32;
QString FilePresenza(const QString &cartella, int posto);

// The system calls that give a file its name or move it, and the look at
// the turn's name; tests put in their own to stand for file systems without
// hard links or without a rename that replaces nothing, for a mount that
// stalls, for one that shows a name from what it keeps in memory, or for a
// network mount that is not listed.
struct ChiamateFile {
    std::function<int(const char *da, const char *a)> collega;
    std::function<int(const char *da, const char *a)> rinominaSenzaSostituire;
    std::function<int(const char *da, const char *a)> rinomina; // a plain rename
    std::function<int(const char *nome, struct stat *st)> stato; // lstat; none: the system's
    // Whether a folder may be listed; none: by its file system's kind.
    std::function<bool(const char *cartella)> elencabile;
};
ChiamateFile ChiamateDiSistema();
// Puts `chiamate` in place; returns those in place before.
ChiamateFile ImpostaChiamateFile(const ChiamateFile &chiamate);

// The age past which a turn is judged abandoned (5000 ms); tests shorten
// it. Returns the age in place before.
qint64 ImpostaEtaTurnoAbbandonato(qint64 millisecondi);
// How long a network mount may show a name that is gone (25000 ms: sshfs
// keeps attributes for 20 s); tests shorten it. Leftovers whose party cannot
// be judged are cleared after many times this and the turn's age. Returns
// the life in place before.
qint64 ImpostaVitaCacheAttributi(qint64 millisecondi);
// That life as it stands.
qint64 VitaCacheAttributi();
// Whether `cartella` lies on a network or FUSE mount, whose client answers
// from what it keeps in memory (names, sizes) for up to that life; a folder
// of the disk's own answers false. Asked of the system once a folder (tests
// put their own answer in ChiamateFile::elencabile).
bool CartellaDiMontaggio(const QString &cartella);

} // namespace dicor
