#include "pages/CalcoloQuadroVF.h"

#include "platform/FvError.h"

#include <algorithm>

namespace dicor {

using fv::Currency;

namespace {

constexpr int AgenzieViaggio = 0;
constexpr int BeniUsati = 1;
constexpr int OperazioniEsenti = 2;
constexpr int Agriturismo = 3;
constexpr int AssociazioniAgricoltura = 4;
constexpr int SpettacoliViaggianti = 5;
constexpr int AttivitaAgricoleConnesse = 6;
constexpr int ImpreseAgricole = 7;

Currency meta(Currency c) { return c.percent(Currency::fromUnits(50)); }

// The VAT deductible under the exempt-operations method, to the cent.
Currency detraibileOperazioniEsenti(const DatiCalcoloVF &d, int percentuale)
{
    if (!d.vf031002.isZero())
        return d.vf031002;
    if (d.vf032001 || d.vf033001)
        return Currency();
    return (d.vf023002 + d.vf035001 - d.vf036001).percent(Currency::fromUnits(percentuale)) - d.vf035001
           + d.vf036001;
}

} // namespace

Currency PercentualeDetrazioneVF(const DatiCalcoloVF &d)
{
    const auto &f = d.vf034;
    try {
        const Currency numeratore =
            (d.ve040001 - f[7] + f[0] + f[4] + f[5] + f[6]) - (d.ve033001 - f[3]);
        const Currency denominatore = d.ve040001 - f[7] + f[4] + f[5] - f[1] - f[2];
        if (denominatore.isZero())
            return Currency();
        Currency r;
        try {
            r = (numeratore * 100).div(denominatore);
        } catch (const fv::FvError &) {
            // A numerator too large to scale first: the ratio, then the scale.
            r = numeratore.div(denominatore) * 100;
        }
        return std::clamp(r, Currency(), Currency::fromUnits(100));
    } catch (const fv::FvError &) {
        return Currency();
    }
}

RisultatoCalcoloVF CalcolaQuadroVF(const DatiCalcoloVF &d)
{
    RisultatoCalcoloVF r;
    if (d.metodo[OperazioniEsenti]) {
        // The percentage goes up to the next whole number only from a
        // decimal part of 0.501 on.
        const bool calcolata = d.vf031002.isZero() && !d.vf032001 && !d.vf033001;
        if (calcolata)
            r.vf034009 = int((PercentualeDetrazioneVF(d) + Currency::fromRaw(4990)).units());
        try {
            r.vf037001 = detraibileOperazioniEsenti(d, r.vf034009).rounded(0);
        } catch (const fv::FvError &) {
            r.vf037001 = Currency();
        }
    }

    try {
        Currency detraibile = d.vf023002 + meta(d.vf055002);
        int scelto = -1;
        for (int i = 0; i < int(d.metodo.size()) && scelto < 0; ++i)
            if (d.metodo[i])
                scelto = i;
        switch (scelto) {
        case AgenzieViaggio:
        case BeniUsati:
            detraibile = d.vf023002;
            break;
        case OperazioniEsenti:
            detraibile = r.vf037001;
            break;
        case Agriturismo:
        case SpettacoliViaggianti:
        case AttivitaAgricoleConnesse:
            detraibile = meta(d.ve025002);
            break;
        case AssociazioniAgricoltura:
            detraibile = d.ve025002.div(Currency::fromUnits(3));
            break;
        case ImpreseAgricole:
            detraibile = d.vf052002 + meta(d.vf055002);
            break;
        default:
            break;
        }
        r.vf057002 = (detraibile + d.vf056002).rounded(0);
    } catch (const fv::FvError &) {
        r.vf057002 = Currency();
    }
    if (d.vf053002)
        r.vf057002 = Currency();
    return r;
}

} // namespace dicor
