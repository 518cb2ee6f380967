#pragma once
#include "platform/Interaction.h"
#include <QObject>
#include <QString>

class QWidget;

namespace fv {

// The width that a dialog needs for its title bar to show `titolo` whole.
int LarghezzaPerTitolo(const QString &titolo);

// A word of more characters than this (a folder's path, a file name)
// gets places to break in a message.
inline constexpr qsizetype ParolaSpezzabile = 24;
// Where a message's line may break without a visible sign (zero width).
inline constexpr QChar SpezzaturaInvisibile = QChar(0x200B);

// The text as a message shows it: a word longer than ParolaSpezzabile
// characters (a path without blanks longer than the message's line) may
// break after each "/" or "\\" and, in a piece between them longer than
// that, after each character past its first ParolaSpezzabile: it wraps, and
// every character is shown. The places are
// SpezzaturaInvisibile characters, which AppuntiFedeli keeps out of a copy.
QString TestoACapo(const QString &testo);

// While it lives, whatever the program copies (the clipboard and the
// selection) holds no SpezzaturaInvisibile: a message's text copied by the
// user is its text as it is.
class AppuntiFedeli : public QObject {
public:
    explicit AppuntiFedeli(QObject *parent);
};

// A window that closes itself as soon as another window of the program
// becomes active (the opening picture) carries this property, true: it never
// owns a message, which would go with it.
inline constexpr const char *FinestraDiPassaggio = "fvFinestraDiPassaggio";

// The owner of a message shown now: the active window, or, for a window of
// passage, the window that owns it (none when nobody does). A message thus
// outlives every window that closes itself because the message came up.
QWidget *ProprietarioMessaggio();

// Message and input boxes as Qt dialogs, in Italian, each at least as wide
// as its whole title. A message with a list (messageBoxElenco), and any
// message too tall for its screen, is a dialog no taller than four fifths
// of the screen's free area: its opening text, a scrollable area sized to
// what the screen leaves, whose lines wrap at its width, the closing
// question and the buttons, always on the screen. A list's area shows its
// first items and a line tells how many more there are; an opening or a
// question too long to stand beside the area is read in it. A plain message
// too tall for the screen keeps a short first line as its opening and a
// short last paragraph as its question, and its whole text between them,
// whatever its line ends, is read in the area. A button saves the list, or
// the text, as a text file. Enter presses the default button; Esc and the
// close box give Cancel, else No, else the only button. Each is owned by
// ProprietarioMessaggio().
class QtInteraction : public Interaction {
public:
    MsgAnswer messageBox(const QString &text, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    MsgAnswer messageBoxElenco(const QString &text, const QStringList &elenco, const QString &domanda, int style,
                               const QString &title) override;
};

// The names of the parts of a message with a list, for whoever looks at it:
// the opening text, the list, the line with the count, the save button, the
// question.
inline constexpr const char *NomeTestoElenco = "testo";
inline constexpr const char *NomeElenco = "elenco";
inline constexpr const char *NomeConteggioElenco = "conteggio";
inline constexpr const char *NomeSalvaElenco = "salvaElenco";
inline constexpr const char *NomeDomandaElenco = "domanda";

} // namespace fv
