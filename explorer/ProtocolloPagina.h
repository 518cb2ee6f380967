#pragma once
// The language between the explorer control and its menu page.
//
// Page -> control: the page sets its document title to a command text. Any
// text before the first "#" is ignored; then four characters give the kind
// (compared in upper case) and the rest is the value:
//   "#MNU:" 0  a main-window command key, optionally "_" and a number
//   "#HLP:" 1  a topic inside the program's help file
//   "#CMD:" 2  a command of the control, optionally followed by one digit n
//   "#WEB:" 3  a web address or a document to open with its own program
// Control -> page: a message is written into the page's hidden input
// txtInterfaceVB, which is then clicked ("EditMode1", "EditModeOFF",
// "InsertMode", "macro<text>:<value>", "var<name>:<value>").
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <optional>

namespace dicor {

class VariabiliGlobali;

enum TipoComandoPagina : int32_t {
    ComandoMenu = 0,
    ComandoGuida = 1,
    ComandoControllo = 2,
    ComandoWeb = 3,
};

struct ComandoPagina {
    int32_t nTipo = ComandoMenu;
    QString cComando;
    int nScheda = 0; // the final digit of a "#CMD:" value, else 0

    bool operator==(const ComandoPagina &) const = default;
};

// The command of a title; nullopt when the title holds no "#" or its kind is
// none of the four (such titles are ignored).
std::optional<ComandoPagina> AnalizzaTitolo(const QString &titolo);

// The one title that is carried out again when it repeats the title in hand.
inline const QString TitoloRicerca = QStringLiteral("#CMD:Ricerca");

// Messages to the page.
QString MessaggioEditMode(int nScheda1); // card counted from 1
QString MessaggioEditModeOff();
QString MessaggioInsertMode();

// What the view macros look at.
struct StatoVista {
    int32_t visualizza = 0; // 0 none, 2 input card, 3 list, 4 print card
    int schedaInput = 255; // 0-based, 255 none
    int schedaStampa = 255;
};

// The message of one macro text (three forms: "fv..." view macros, a
// name "_" expected-text comparison, anything else a named value). A named
// value that is missing counts as an empty text.
QString MessaggioMacro(const QString &macro, const StatoVista &stato, const VariabiliGlobali &valori);
// The message of one variable.
QString MessaggioVariabile(const QString &variabile, const VariabiliGlobali &valori);
// Every macro message, then every variable message, in order.
QStringList MessaggiMacro(const QStringList &macro, const QStringList &variabili, const StatoVista &stato,
                          const VariabiliGlobali &valori);

// A text as a script string literal (double quotes, every special
// character escaped), so that no message can become script code.
QString LetteraleScript(const QString &testo);
// The script that hands a message to the page: sets txtInterfaceVB's value
// and clicks it. Its result is false when the page lacks the element.
QString ScriptMessaggio(const QString &messaggio);

// A "#MNU:" value split at its first "_": the key and a number 0..255
// (0 when there is no "_" or the rest is not such a number).
struct ComandoMenuPrincipale {
    QString chiave;
    int numero = 0;
};
ComandoMenuPrincipale SeparaComandoMenu(const QString &valore);

// What a "#WEB:" value may open: an http, https or mailto address, or a
// document (a file that exists and is no program, no launcher, no folder).
// A relative path is taken from `cartellaBase`. nullopt: refused.
std::optional<QUrl> IndirizzoApribile(const QString &valore, const QString &cartellaBase);

} // namespace dicor
