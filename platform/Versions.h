#pragma once
// Version texts ("1.0.58": major, minor and revision separated by ".") and
// their comparable form of 12 digits ("000100000058": each of the three
// numbers written with at least four digits).
#include <QString>
#include <array>
#include <optional>

namespace fv::versioni {

// The comparable form of a version text: its first three "."-separated parts,
// each a number written with at least four digits, joined; a part that is not
// a number stays as it is and parts after the third are ignored. A number
// above 9999 keeps all its digits, so such a form is longer than 12
// characters and does not sort as text: compare versions with confronta().
QString confrontabile(const QString &versione);

// The three numbers of a version given either as a version text (missing
// parts count 0, parts after the third are ignored) or as a comparable form
// of exactly 12 digits. Empty for a text with a part that is not a whole
// number (an empty part included) or with no part at all.
std::optional<std::array<quint64, 3>> numeri(const QString &versione);

// Compares two versions (either form) number by number: <0, 0 or >0.
// Empty when either cannot be read.
std::optional<int> confronta(const QString &a, const QString &b);

// True only when `offerta` can be read and is newer than `installata`.
bool piuRecente(const QString &offerta, const QString &installata);

} // namespace fv::versioni
