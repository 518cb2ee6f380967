#pragma once
// The window that tells the outcome of a check or a print when the
// companion is not run with --batch. Its findings (one a line, as many as
// the file holds) are listed in a message that stays within the screen,
// with its OK button on it, through the program's message boxes
// (platform/Interaction.h; the companion installs the Qt ones).
#include <QString>
#include <QStringList>

namespace sendrix {

// `testo` opens the message, `rilievi` are listed below it, `percorso`
// (the file's full path, as the system writes it) closes it; `corretto`
// chooses the information icon, else the error one.
void MostraVerdetto(bool perStampa, bool corretto, const QString &testo, const QStringList &rilievi,
                    const QString &percorso);

// The title of the window.
QString TitoloVerdetto(bool perStampa);

} // namespace sendrix
