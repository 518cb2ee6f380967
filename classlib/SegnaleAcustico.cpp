#include "classlib/SegnaleAcustico.h"

#include <utility>

namespace {

SegnaleAcustico &segnaleCorrente()
{
    static SegnaleAcustico segnale;
    return segnale;
}

} // namespace

SegnaleAcustico ImpostaSegnaleAcustico(SegnaleAcustico segnale)
{
    return std::exchange(segnaleCorrente(), std::move(segnale));
}

void EmettiSegnaleAcustico()
{
    // A copy, so that a routine that replaces itself while it runs is safe.
    const SegnaleAcustico segnale = segnaleCorrente();
    if (segnale)
        segnale();
}
