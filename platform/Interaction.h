#pragma once
// The one way the program's logic talks to the user: message boxes and input
// boxes. The program installs the Qt implementation (platform/ui); tests
// install a scripted double that answers from a queue.
#include <QString>
#include <QStringList>
#include <optional>

namespace fv {

// Buttons, icon and default button combine as in the classic message box:
// Pulsanti | Icona | default button.
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgAnswer : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

inline int msgButtons(int style) { return style & 0x0F; }
inline int msgIcon(int style) { return style & 0x70; }
inline int msgDefaultButton(int style) { return (style & 0x300) >> 8; } // 0-based

// The application title that a message box shows when it has none of its own.
QString applicationTitle();

class Interaction {
public:
    virtual ~Interaction() = default;
    // A message box; title empty -> the application title. Returns the button pressed.
    virtual MsgAnswer messageBox(const QString &text, int style, const QString &title) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                            const QString &defaultText) = 0;
    // A message box that names a list of any length (the returns left out
    // of a file, the findings of a check): `text` opens it, the items of
    // `elenco` follow (an item may span lines), `domanda` closes it (may be
    // empty). However long the list, the box stays within the screen with
    // its buttons on it: it shows the first items, tells how many more
    // there are, and holds the whole list in a scrollable area that the
    // user can also save. By default the three parts go into one message
    // box, as TestoConElenco joins them.
    virtual MsgAnswer messageBoxElenco(const QString &text, const QStringList &elenco, const QString &domanda,
                                       int style, const QString &title);
};

// The text of a message with a list as one text: the opening, the items
// (one a line, or with a blank line between them when an item spans
// lines) and the closing question, separated by blank lines.
QString TestoConElenco(const QString &text, const QStringList &elenco, const QString &domanda);

// The current interaction (never null: until one is installed, a silent one
// that answers every question with its default button and cancels every input).
Interaction &interaction();
// Installs i (not owned); nullptr goes back to the silent one. Returns the previous.
Interaction *setInteraction(Interaction *i);

// Shorthands.
inline MsgAnswer MsgBox(const QString &text, int style = vbOKOnly, const QString &title = QString())
{
    return interaction().messageBox(text, style, title);
}
inline MsgAnswer MsgBoxElenco(const QString &text, const QStringList &elenco, const QString &domanda = QString(),
                              int style = vbOKOnly, const QString &title = QString())
{
    return interaction().messageBoxElenco(text, elenco, domanda, style, title);
}
inline std::optional<QString> InputBox(const QString &prompt, const QString &title = QString(),
                                       const QString &defaultText = QString())
{
    return interaction().inputBox(prompt, title, defaultText);
}

// The answer a box gives when closed without choosing: the default button of
// its kind (Cancel, No or OK).
MsgAnswer defaultAnswer(int style);

// The answer of a box's Esc key and close box, the user's way out of it:
// Cancel where the box has it, else No, else Abort, else OK.
MsgAnswer escapeAnswer(int style);

} // namespace fv
