#pragma once
// The deductible VAT of page VF for one module: the deduction percentage
// (VF34 column 9), the VAT deductible under the exempt-operations method
// (VF37) and the VAT deductible for the year (VF57), from the boxes of the
// module and three amounts of page VE of the same module.
//
// A pure function of its inputs: the page reads its fields into
// DatiCalcoloVF, calls CalcolaQuadroVF and writes the three results back.
// Amounts are whole euros as the fields hold them; the results are whole
// euros, rounded half to even where the law's formula gives cents.
#include "platform/Currency.h"

#include <array>

namespace dicor {

struct DatiCalcoloVF {
    // VF030001 ... VF030008: the method used (only the first ticked counts).
    std::array<bool, 8> metodo{};
    fv::Currency vf023002;            // total tax on purchases
    fv::Currency vf031002;            // tax on purchases for occasional taxable operations
    bool vf032001 = false;            // only exempt operations in the year
    bool vf033001 = false;            // art. 36-bis option
    std::array<fv::Currency, 8> vf034{}; // VF034001 ... VF034008
    fv::Currency vf035001;            // VAT not paid on the VF12 purchases
    fv::Currency vf036001;            // deductible VAT on gold purchases
    fv::Currency vf052002;            // agricultural businesses: total deductible VAT
    bool vf053002 = false;            // occasional taxable operations: nothing deductible
    fv::Currency vf055002;            // occasional related agricultural operations: tax
    fv::Currency vf056002;            // adjustments (signed)
    // Page VE of the same module: VE40, VE33 and VE25 (0 when absent).
    fv::Currency ve040001;
    fv::Currency ve033001;
    fv::Currency ve025002;
};

struct RisultatoCalcoloVF {
    // Whole percentage 0..100; 0 unless the exempt-operations method computes
    // it from the turnover data.
    int vf034009 = 0;
    fv::Currency vf037001;
    fv::Currency vf057002;
};

// The percentage of deduction in four decimals (0 to 100) from the turnover
// data: 0 when the ratio cannot be formed (zero denominator, amounts beyond
// range).
fv::Currency PercentualeDetrazioneVF(const DatiCalcoloVF &d);

// The results of the module. Amounts so large that a step leaves the range
// of an amount give 0 for the result of that step.
RisultatoCalcoloVF CalcolaQuadroVF(const DatiCalcoloVF &d);

} // namespace dicor
