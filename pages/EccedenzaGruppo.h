#pragma once
// The excess of a group's VAT settlement (page VK): the credits and the debts
// that the controlled companies transferred to the controlling one give a
// debit excess (VK22) or a credit excess (VK23), never both. The credit
// excess bounds the part of it that is set off (VK24); what remains of it
// after that bounds the part whose refund is asked (VK25).
#include "platform/Currency.h"

namespace dicor {

struct EccedenzaGruppo {
    fv::Currency debito;  // VK22: debts above credits, else 0
    fv::Currency credito; // VK23: credits above debts, else 0
};

// VK22 and VK23 from the credits (VK20) and the debts (VK21) transferred.
// Throws fv::FvError(ErrOverflow) when the difference leaves the range of an
// amount.
EccedenzaGruppo CalcolaEccedenzaGruppo(fv::Currency crediti, fv::Currency debiti);

struct LimitiEccedenza {
    fv::Currency compensabile; // upper bound of VK24: the credit excess
    fv::Currency rimborsabile; // upper bound of VK25: the excess less what is set off (may be negative)
};

// The bounds of VK24 and VK25 from the credit excess (VK23) and the part set
// off (VK24). A bound beyond the range of an amount is the range's end.
LimitiEccedenza LimitiEccedenzaCredito(fv::Currency credito, fv::Currency compensato);

} // namespace dicor
