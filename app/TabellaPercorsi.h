#pragma once
// The path table: the program's folders by index, filled at start-up from
// the data folder (see mdPercorsi.h). Every entry ends with "/".
#include <QString>

namespace dicor {

enum IndicePercorso : int {
    PercorsoProgramma = 0,
    PercorsoModelli = 1,
    PercorsoArchivi = 2,
    PercorsoAggiornamenti = 3,
    PercorsoAnnoPrecedente = 4,
    PercorsoSupporto = 5,
};

// Entry `indice` as it was before the call (empty when the index lies outside
// the table, which then grows to it). A non-empty `nuovoValore` is stored; an
// empty one changes nothing. Negative index: empty text, nothing changes.
QString Percorsi(int indice, const QString &nuovoValore = QString());
// Empties the path table.
void AzzeraPercorsi();

} // namespace dicor
