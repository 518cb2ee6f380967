#pragma once
// The rules behind the main window's commands that need no window: the
// program title, which command needs an open return, which page commands
// carry a check mark, the status-bar texts and the recent-entry codes.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dicor {

// "DICOR 2016 - Modello DICOR 2016 (Periodo d'imposta 2015) e Comunicazione
// Annuale Dati IVA": the main window's caption and the title the
// single-instance guard looks for.
QString TitoloProgramma();

// Number of recent-declaration items of the File menu.
inline constexpr int kVociRecenti = 4;

// The page commands in the order of the Modifica menu.
const QStringList &ChiaviPagine();

// ---------------------------------------------------------------- commands
//
// Every command of the main window is one record of a registry by key: when
// it may run and what it does. The menus and the toolbars are data that
// name the commands by key; the window builds itself from them, enables its
// items by their rules and hands every key to EseguiComando. The page
// commands come from the page catalogue.

// When a command may run. "StampaSingolaIVC" runs in both states: with no
// return open it offers the selection of communications to print.
enum class Disponibilita {
    Sempre,
    ConDichiarazione,   // only while a return is open
    SenzaDichiarazione, // only while none is ("ConfigurazioneRete")
};

// What the main window's state does to a menu item or a button.
enum class Abilitazione {
    Sempre,             // always enabled
    Mai,                // always disabled
    ConDichiarazione,   // enabled while a return is open
    SenzaDichiarazione, // enabled while none is
    Propria,            // disabled until the window itself enables it (the recent entries)
};
// The state of an item under its rule; Propria gives the initial state.
bool Abilitato(Abilitazione regola, bool dichiarazioneAperta);

// What a command may ask of the main window.
class ContestoComandi {
public:
    virtual ~ContestoComandi() = default;
    // The entry n (1..kVociRecenti) of the recent list; empty when none.
    virtual QString VoceRecente(int n) const = 0;
    // Ends the program: the window closes.
    virtual void Chiudi() = 0;
};

struct Comando {
    QString chiave;
    Disponibilita disponibilita = Disponibilita::Sempre;
    std::function<void(ContestoComandi &)> esegui;
};

// The command of a key (case-sensitive); nullptr for a key that names none
// (menu titles, submenus, separators).
const Comando *TrovaComando(const QString &chiave);

// True when the command acts on the open return: it is available only while
// a return is open (Chiudi, Salva, the Elimina entries, Stampa > Dichiarazione
// corrente of the annual return, every page).
bool RichiedeDichiarazioneAperta(const QString &chiave);
// True when the command may run in the given state; a key that names no
// command is never refused (it does nothing).
bool ComandoDisponibile(const QString &chiave, bool dichiarazioneAperta);

// While the program waits for a program it started (ProgrammaAtteso: the
// companion's check of a supply or its print) it cannot end: the user is
// told why and the answer is true. False, saying nothing, otherwise. The
// close box, "Esci", a termination request and the session's end ask it
// first.
bool ChiusuraRifiutataDuranteAttesa();

// Carries out the command of `chiave` when it may run in the state (never
// during a wait for a network folder, AttesaInCorso); a command whose part of
// the program is not installed tells the user that the option is not
// available yet.
void EseguiComando(const QString &chiave, bool dichiarazioneAperta, ContestoComandi &contesto);

// One element of the menu bar, in the order shown. `livello` 0 is a menu of
// the bar, 1 an element of that menu, 2 an element of the submenu above it.
struct VoceMenu {
    enum class Tipo { Menu, Sottomenu, Voce, Separatore, Intestazione };
    Tipo tipo = Tipo::Voce;
    int livello = 1;
    QString chiave;
    QString testo;
    int icona = -1; // number of the command picture; -1 none
    Abilitazione abilitazione = Abilitazione::Sempre;
    QString scorciatoia; // "F1"
};
const QList<VoceMenu> &VociMenu();

// One button of the file (0) or page (1) toolbar, in the order shown; an
// empty key is a separator. `tendina` names the submenu that the button's
// arrow offers.
struct PulsanteBarra {
    int barra = 0;
    QString chiave;
    int icona = -1;
    QString suggerimento;
    QString tendina;
    Abilitazione abilitazione = Abilitazione::Sempre;
};
const QList<PulsanteBarra> &PulsantiBarre();

// True while a return is open: the open declaration has a code.
bool DichiarazioneAperta();

// Keys of the page items that carry a check mark ("QuadroVA", ...) for the
// open declaration. Empty when `abilita` is false. The pages with modules
// count modules 1 to "B29" (taken as a byte; none when it cannot be read);
// pages VA and VB share one mark: both are marked when any module of either
// holds data.
QSet<QString> PagineConSegno(bool abilita);

// Status-bar texts.
QString TestoContribuente(const QString &descrizione);
// "Numero di moduli: " + "B29" of the open declaration + one blank; nullopt
// when "B29" is absent (the panel keeps its text).
std::optional<QString> TestoModuli();
// The currency panel: the amounts of the return are in euro.
QString TestoValuta();

// The text of a recent item of the File menu from the list's caption
// ("&1)  " and the entry): the leading ampersand stays the item's
// accelerator, every ampersand of the entry itself ("ROSSI & C. SNC") is
// shown as it is.
QString TestoVoceRecente(const QString &didascalia);

// 1..4 for "MRUList1".."MRUList4", 0 for any other key.
int NumeroVoceRecente(const QString &chiave);
// The code of a recent entry: the trimmed text before its first ":"; empty
// when the entry holds no ":" (such an entry opens nothing).
QString CodiceVoceRecente(const QString &voce);

} // namespace dicor
