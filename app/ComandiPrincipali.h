#pragma once
// The rules behind the main window's commands that need no window: the
// program title, which command needs an open return, which page commands
// carry a check mark, the status-bar texts and the recent-entry codes.
#include <QSet>
#include <QString>
#include <QStringList>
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

// True when the command acts on the open return: it is available only while
// a return is open (Chiudi, Salva, the Elimina entries, Stampa > Dichiarazione
// corrente of the annual return, every page).
bool RichiedeDichiarazioneAperta(const QString &chiave);
// True when the command may run in the given state. Besides the commands
// above, "ConfigurazioneRete" (moving the data folder) runs only while no
// return is open. "StampaSingolaIVC" runs in both states: with no return open
// it offers the selection of communications to print.
bool ComandoDisponibile(const QString &chiave, bool dichiarazioneAperta);

// Keys of the menu items that AttivaOpzione enables when a return is open and
// disables otherwise, in the order they are set.
const QStringList &ChiaviConDichiarazione();
// Keys of the file-toolbar buttons that follow the open-return state.
const QStringList &PulsantiConDichiarazione();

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
