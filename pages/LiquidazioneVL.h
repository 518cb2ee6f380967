#pragma once
// The annual settlement of page VL: the previous year's excess credit VL26,
// the VAT debit or credit of all activities together (VL32 / VL33), the
// bounds of the credits used against a debit, and the final total due VL38
// or total credit VL39.
//
// Section 3 (VL20 to VL40) belongs to module 1. While module 1 is shown the
// settlement works on the screen: it gives the shown fields their values,
// visibility, enabled state and maxima. While another module is shown it
// computes module 1's results from module 1's stored values and hands them
// back to be stored there; on the screen it sets that module's own VL26
// alone (VL8 - VL9, which every module stores).
//
// The settlement is a pure function of its inputs. Applying its result and
// running it again over the screen that result leaves gives the same result:
// one run is a fixed point (the results VL32, VL33, VL38 and VL39 feed
// nothing, VL26 comes from section 2 alone, and the fields a branch empties
// are those that branch ignores), so the page applies one run and lets no
// run start while it applies it.
#include "platform/Currency.h"

#include <QString>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace dicor {

// Amounts of page VL by upper-case field code ("VL032001"); an absent code
// counts as 0.
using ImportiVL = std::map<QString, fv::Currency>;

// The lines of section 3 that add to the debit (VL20 to VL24) and to the
// credit (VL25 to VL31), in the order of their codes.
std::span<const QString> RighiDebitoVL();
std::span<const QString> RighiCreditoVL();

// The amount of `codice` in `importi`, 0 when absent.
fv::Currency ImportoVL(const ImportiVL &importi, const QString &codice);

struct IngressoLiquidazione {
    int moduli = 0;         // the declaration's module count; 0 when unknown
    int moduloCorrente = 1; // the module shown
    ImportiVL schermo;      // the fields of the shown module as shown
    // The stored values of modules 1, 2, ... (element 0 is module 1); a
    // module past the end is skipped.
    std::vector<ImportiVL> memorizzati;
};

// What a run sets on one field of the shown module; an empty member leaves
// that property as it is.
struct StatoCampoVL {
    std::optional<fv::Currency> valore;
    std::optional<bool> visibile;
    std::optional<bool> abilitato;
    std::optional<fv::Currency> massimo;

    bool operator==(const StatoCampoVL &) const = default;
};

struct EsitoLiquidazione {
    // The fields of the shown module to change, by field code (another
    // module than 1: its VL26 alone).
    std::map<QString, StatoCampoVL> schermo;
    // Another module shown: module 1's results to store (0 removes the
    // stored value).
    ImportiVL primoModulo;
};

// One run of the settlement. Amounts out of the Currency range raise
// fv::FvError (ErrOverflow).
EsitoLiquidazione CalcolaLiquidazione(const IngressoLiquidazione &in);

} // namespace dicor
