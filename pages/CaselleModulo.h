#pragma once
// The boxes of the form whose values the calculation model reads and the D
// records carry: every box of the pages VA to VX and of the communication
// (its codes "B2", "B9" to "B45"), with the list of the pages that hold data
// ("V1000001"), found by their packed code in one table. They come from the
// page layouts and the record-type files, read when the program is built, so
// that the checks of stored returns and of supply files know them without the
// page pictures. Each carries its rule: what it may hold (RegoleCaselle.h,
// where the rules of the frontispiece's boxes are found too).
//
// For the checks of the calculation model: only a box that holds an amount
// (the field style of an amount) can hold a number too large for one; what
// any box may hold is its rule's. And a page without modules has its boxes in
// module 1 only.
#include "pages/RegoleCaselle.h"
#include <QByteArrayView>
#include <QStringView>
#include <cstdint>

namespace dicor {

struct CasellaModulo {
    bool importo = false;   // the box holds an amount
    bool conModuli = false; // its page has one set of values per module
    // The box is the communication's ("B35"), which no D record carries.
    bool comunicazione = false;
    const RegolaCasella *regola = nullptr; // what the box may hold; never null
};

// The box of a packed code (ChiaveCodice); nullptr for a code that is no box
// of those pages. The packed code folds small letters: a stored code in
// small letters is no box (RegolaDellaCasella tells it).
const CasellaModulo *CasellaDelModulo(uint64_t chiave);

// Whether the page of the letters "VA" has modules: VA, VB, VE, VF, VJ, VL
// and the list of the pages that hold data ("V1"); the others have one set
// of values, in module 1.
bool QuadroConModuli(QStringView lettere);

// Whether a box of the form may stand in module `modulo` (1 or more): any
// module of a page with modules, module 1 of any other.
inline bool ModuloDellaCasella(const CasellaModulo &casella, int64_t modulo)
{
    return modulo == 1 || (casella.conModuli && modulo > 1);
}

} // namespace dicor
