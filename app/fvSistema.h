#pragma once
// System services of the program: running another program and waiting for
// it, the temporary and system folders, the single-instance guard with its
// lock file, the program's settings in the registry store, the reading of
// the command line, and the text scrambler.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace dicor {

// The program name, from which the settings key, the lock file and the other
// files of the program are named.
QString NomeProgramma();

// ---- Running another program -------------------------------------------

// Starts the command line as a new program and waits until it ends, letting
// the event loop run meanwhile (the windows repaint and take input; a command
// started meanwhile runs before this returns). The command line is split into
// the program and its arguments the way a shell would split words, with
// double quotes around a word that holds blanks; no shell runs it. The
// started program inherits the environment, the current folder and the
// standard channels. False when it could not be started (missing or not
// executable); true when it ran and ended, whatever its exit code.
bool EseguiEAttendi(const QString &rigaComando);
// The same, with the program and its arguments already apart.
bool EseguiEAttendi(const QString &programma, const QStringList &argomenti);
// The same, telling how the program ended: its exit code, or -1 when it
// crashed or was killed (left alone when it could not be started).
// `attesa` says what the user waits for meanwhile (ProgrammaAtteso).
bool EseguiEAttendi(const QString &programma, const QStringList &argomenti, int &codiceUscita,
                    const QString &attesa = {});

// What the program waits for while a program started by EseguiEAttendi
// runs: the caller's words, else the program's name; the latest wait when
// one runs inside another; empty when it waits for none. Whoever would end
// the program meanwhile tells the user this instead: the wait cannot be
// left while the program runs.
QString ProgrammaAtteso();

// How the desktop learns that a program is started at the user's request,
// so that its first window comes up in front and active: given the program
// and its environment, it adds to the environment what the desktop needs and
// answers what to do once the program has ended (or could not start). The
// windows side installs it; without it programs start as they are.
using AnnuncioAvvio =
    std::function<std::function<void()>(const QString &programma, QProcessEnvironment &ambiente)>;
void ImpostaAnnuncioAvvio(AnnuncioAvvio annuncio);

// ---- Folders ------------------------------------------------------------

// The private temporary folder of the user, ending with "/": callers append
// file names directly.
QString PercorsoTemporaneo();
// The folder where the shared tools of the installation live (the place of
// the system folder on this platform): the installed program's folder,
// ending with "/"; empty when it cannot be told.
QString PercorsoWindows();
// The text up to, not including, its first NUL; the whole text without one.
QString TroncaAlNullo(const QString &testo);
// Appends "/" unless the path already ends with "/" or "\".
void AggiungiBarraFinale(QString &percorso);

// ---- Single instance ----------------------------------------------------

// The lock file held by the running instance: "FV-" + program name + ".EXEC"
// in the private temporary folder.
QString FileBloccoIstanza();

// The single-instance guard, run first thing at start-up (a QCoreApplication
// must exist). When another instance of the program is running for this user
// it is asked to bring its window titled `titolo` to the front, and the
// answer is false: this instance must end at once, without a message. Else
// the lock file is opened and locked exclusively for the rest of the run
// (child programs do not inherit it; a lock left by a run that crashed is
// gone with that run), this instance starts answering later starts, and the
// answer is true. A lock file that cannot be opened or locked also answers
// false.
bool VerificaIstanzaUnica(const QString &titolo);

// What the running instance does when a later start asks for its window:
// bring the top-level window titled `titolo` to the front, maximised, and
// answer true; false when no such window exists (yet). The main window sets
// it once it is shown; until then later starts simply end.
using AttivaFinestra = std::function<bool(const QString &titolo)>;
void ImpostaAttivazioneFinestra(AttivaFinestra attiva);

// ---- Settings -------------------------------------------------------------

// Root key of the current user (the value a root of 0 stands for).
constexpr uint32_t RadiceUtente = 0x80000001u;

// Stores `valore` as value `nome` of type `tipo` (1 text, 4 number) under
// `chiave` of `radice`. A `radice` of 0 becomes the current user's root and
// an empty `chiave` the program's key; the caller's variables take them. A
// failure of the registry store raises fv::FvError. Always true otherwise.
bool SalvaImpostazione(const QString &nome, int32_t tipo, const QVariant &valore, uint32_t &radice,
                       QString &chiave);
bool SalvaImpostazione(const QString &nome, int32_t tipo, const QVariant &valore);
// Reads value `nome` (defaults as above): a text for a text value, an int for
// a number; an invalid QVariant (empty text) when the key or value is missing.
QVariant LeggiImpostazione(const QString &nome, int32_t tipo, uint32_t &radice, QString &chiave);
QVariant LeggiImpostazione(const QString &nome, int32_t tipo = 1);

// ---- Command line ---------------------------------------------------------

struct RigaComando {
    // The folder to import from: the arguments that are not switches, joined
    // by one blank (a folder with blanks may arrive unquoted); empty when none.
    QString cartellaImportazione;
    // "/LOG" given as an argument of its own, in any letter case.
    bool log = false;
};
// `argomenti` without the program's own name (QCoreApplication::arguments()
// from the second on).
RigaComando AnalizzaRigaComando(const QStringList &argomenti);

// ---- Text scrambler -------------------------------------------------------

// The two-key character scrambler: direzione +1 scrambles, -1 unscrambles.
// Works on the Windows-1252 codes of the characters; a character whose new
// code leaves 0..255 is left out. Texts or keys over 32,767 characters throw
// FvError(ErrOverflow).
QString TrasformaTesto(int direzione, const QString &testo, const QString &chiave1, const QString &chiave2);
QString DecodificaTesto(const QString &testo, const QString &chiave1, const QString &chiave2);

} // namespace dicor
