#pragma once
// The window that tells the outcome of a check or a print when the
// companion is not run with --batch. Its findings (as many as the file
// holds) are listed by return in a message that stays within the screen,
// with its OK button on it, through the program's message boxes
// (platform/Interaction.h; the companion installs the Qt ones).
#include <QString>
#include <QStringList>

namespace sendrix {

// `testo` opens the message, `rilievi` (one finding a line, each naming
// its return, as the check gives them) are listed below it by return, the
// file's full path (as the system writes it) closes it; `corretto` chooses
// the information icon, else the error one. A print's verdict closes with
// the print file read and, when one was written, the PDF (`pdf`), each
// named for what it is.
void MostraVerdetto(bool perStampa, bool corretto, const QString &testo, const QStringList &rilievi,
                    const QString &percorso, const QString &pdf = QString());

// The findings of one return as one item of the list, so that the list
// counts returns, as the verdict's text does: the return on the first line
// ("Dichiarazione 2 (RSSMRA80A01H501U):"), then each of its findings
// indented on a line of its own. The findings of a return follow one
// another; a finding that names no return is an item by itself.
QStringList RilieviPerDichiarazione(const QStringList &rilievi);

// The title of the window.
QString TitoloVerdetto(bool perStampa);

} // namespace sendrix
