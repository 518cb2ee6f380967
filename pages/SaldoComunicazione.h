#pragma once
// The balance of the annual VAT data communication: the VAT due ("B37") and
// the VAT credit ("B38") follow from the VAT on sales ("B35") and the VAT
// deducted ("B36"). At most one of the two is above zero and neither is ever
// below it, so the page, the stored rows and record B always agree.
#include "platform/Currency.h"

namespace dicor {

struct SaldoComunicazione {
    fv::Currency dovuta;  // B37: what sales VAT exceeds deducted VAT by, else 0
    fv::Currency credito; // B38: what deducted VAT exceeds sales VAT by, else 0
};

SaldoComunicazione CalcolaSaldoComunicazione(fv::Currency esigibile, fv::Currency detratta);

} // namespace dicor
