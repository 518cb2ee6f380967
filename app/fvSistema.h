#pragma once
// System services of the program.
#include <QString>

namespace dicor {

// The two-key character scrambler: direzione +1 scrambles, -1 unscrambles.
// Works on the Windows-1252 codes of the characters; a character whose new
// code leaves 0..255 is left out. Texts or keys over 32,767 characters throw
// FvError(ErrOverflow).
QString TrasformaTesto(int direzione, const QString &testo, const QString &chiave1, const QString &chiave2);
QString DecodificaTesto(const QString &testo, const QString &chiave1, const QString &chiave2);

} // namespace dicor
