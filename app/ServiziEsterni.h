#pragma once
// Services of other parts of the program that the core calls without
// linking them: the program wires them at start, tests set their own.
#include <QString>
#include <functional>

namespace dicor {

struct ServiziEsterni {
    // The 1900-character telematic record B built from the header fields of
    // collIVA (false: annual return) or collIVC (true: communication).
    std::function<QString(bool comunicazione)> CreaRecordB;
    // Takes over into collIVA the previous year's frontispiece data for the
    // fiscal code "B2" of collIVA.
    std::function<void()> ImportaDichiarazionePrecedente;
};

ServiziEsterni &servizi();

} // namespace dicor
