/*
 * Turns the sign of one difference into the choice of field.
 */
#include "pages/SaldoComunicazione.h"

namespace dicor {

SaldoComunicazione CalcolaSaldoComunicazione(fv::Currency esigibile, fv::Currency detratta)
{
    const fv::Currency differenza = esigibile - detratta;
    SaldoComunicazione s;
    // 100 less 130 gives credito 30; equal amounts take the other branch.
    if (differenza.isNegative())
        s.credito = -differenza;
    else
        s.dovuta = differenza;
    return s;
}

} // namespace dicor
