/*
 * Builds the field codes of a regional column, adds up the amounts the callback answers for them,
 * and takes each sum from its total on line VT1.
 */
#include "pages/RipartizioneVT.h"

namespace dicor {

using fv::Currency;

QStringList CampiRegioniVT(int colonna)
{
    QStringList c;
    // Both numbers are padded to three digits: rigo 2 with colonna 1 gives VT002001.
    for (int rigo = 2; rigo <= 22; ++rigo)
        c << QStringLiteral("VT%1%2").arg(rigo, 3, 10, QLatin1Char('0')).arg(colonna, 3, 10, QLatin1Char('0'));
    return c;
}

RipartizioneVT RipartisciVT(const std::function<Currency(const QString &codice)> &importo)
{
    const auto somma = [&](int colonna) {
        Currency s;
        for (const QString &codice : CampiRegioniVT(colonna))
            s += importo(codice);
        return s;
    };
    RipartizioneVT r;
    r.consumatori = somma(1);
    r.impostaConsumatori = somma(2);
    r.soggettiIva = importo(QStringLiteral("VT001001")) - r.consumatori;
    r.impostaSoggettiIva = importo(QStringLiteral("VT001002")) - r.impostaConsumatori;
    return r;
}

} // namespace dicor
