#pragma once
// The two-key character scrambler under which the installation keeps its
// connection settings. This is obfuscation, not protection: anyone holding
// the two key words (or the program) can turn the texts back. It only keeps
// the values from being read at a glance in the settings.
#include <QString>

namespace fv::scrambler {

// direzione +1 scrambles, -1 unscrambles. Pass 1 moves each character's
// Windows-1252 code by the code of the first key word's character at the same
// position (minus 100), the key word repeating; pass 2 moves it by the digit of
// the second key word at that position (a character that is not a digit
// counts 0). A character whose new code leaves 0..255 is left out while the key
// position still advances. A character with no Windows-1252 code counts as
// '?'. Texts or key words over 32,767 characters throw FvError(ErrOverflow);
// an empty key word with a non-empty text throws FvError(ErrInvalidProcedureCall).
QString trasforma(int direzione, const QString &testo, const QString &chiave1, const QString &chiave2,
                  const QString &origine);

} // namespace fv::scrambler
