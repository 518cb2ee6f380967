#include "pages/EccedenzaGruppo.h"

#include "platform/FvError.h"

namespace dicor {

using fv::Currency;

EccedenzaGruppo CalcolaEccedenzaGruppo(Currency crediti, Currency debiti)
{
    EccedenzaGruppo e;
    if (debiti > crediti)
        e.debito = debiti - crediti;
    else if (crediti > debiti)
        e.credito = crediti - debiti;
    return e;
}

LimitiEccedenza LimitiEccedenzaCredito(Currency credito, Currency compensato)
{
    // A bound beyond the range of an amount lets every amount pass, as the
    // exact bound would.
    Currency resto;
    try {
        resto = credito - compensato;
    } catch (const fv::FvError &) {
        resto = compensato.isNegative() ? Currency::max() : Currency::min();
    }
    return {credito, resto};
}

} // namespace dicor
