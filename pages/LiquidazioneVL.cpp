#include "pages/LiquidazioneVL.h"

namespace dicor {

using fv::Currency;
using namespace Qt::StringLiterals;

// The codes as texts made once: a run makes no text of its own (the check
// of a supply runs it for every return).
std::span<const QString> RighiDebitoVL()
{
    static const QString righi[] = {u"VL020001"_s, u"VL021001"_s, u"VL022001"_s, u"VL023001"_s, u"VL024001"_s};
    return righi;
}

std::span<const QString> RighiCreditoVL()
{
    static const QString righi[] = {u"VL025001"_s, u"VL026001"_s, u"VL027001"_s, u"VL028001"_s,
                                    u"VL029001"_s, u"VL030001"_s, u"VL031001"_s};
    return righi;
}

Currency ImportoVL(const ImportiVL &importi, const QString &codice)
{
    const auto it = importi.find(codice);
    return it == importi.end() ? Currency() : it->second;
}

EsitoLiquidazione CalcolaLiquidazione(const IngressoLiquidazione &in)
{
    EsitoLiquidazione esito;
    // The screen as this run leaves it: later steps read what earlier steps
    // wrote, as they would read the fields.
    ImportiVL schermo = in.schermo;
    auto leggi = [&schermo](const QString &codice) { return ImportoVL(schermo, codice); };
    auto stato = [&esito](const QString &codice) -> StatoCampoVL & { return esito.schermo[codice]; };
    auto scrivi = [&](const QString &codice, Currency valore) {
        schermo[codice] = valore;
        stato(codice).valore = valore;
    };

    const bool sezioneSulloSchermo = in.moduloCorrente == 1;
    Currency d = leggi(u"VL003001"_s);
    Currency c = leggi(u"VL004001"_s);

    // The previous year's excess credit, on every module: the other lines of
    // section 3 belong to module 1 only, this one follows each module's own
    // section 2.
    scrivi(u"VL026001"_s, leggi(u"VL008001"_s) - leggi(u"VL009001"_s));

    // The tax due and the tax credit of every other module, as last stored.
    for (int i = 1; i <= in.moduli; ++i) {
        if (i == in.moduloCorrente || i > static_cast<int>(in.memorizzati.size()))
            continue;
        d += ImportoVL(in.memorizzati[i - 1], u"VL003001"_s);
        c += ImportoVL(in.memorizzati[i - 1], u"VL004001"_s);
    }

    // The first netting changes neither the difference nor any result.
    if (d > c) {
        d -= c;
        c = Currency();
    } else {
        c -= d;
        d = Currency();
    }

    if (sezioneSulloSchermo) {
        for (const QString &codice : RighiDebitoVL())
            d += leggi(codice);
        for (const QString &codice : RighiCreditoVL())
            c += leggi(codice);
        stato(u"VL032001"_s).visibile = d > c;
        stato(u"VL033001"_s).visibile = c > d;
        if (d > c) {
            scrivi(u"VL032001"_s, d - c);
            scrivi(u"VL033001"_s, Currency());
            stato(u"VL034001"_s).massimo = leggi(u"VL032001"_s) - leggi(u"VL035001"_s);
            stato(u"VL035001"_s).massimo = leggi(u"VL032001"_s) - leggi(u"VL034001"_s);
            for (const QString &codice : {u"VL034001"_s, u"VL035001"_s, u"VL036001"_s})
                stato(codice).abilitato = true;
            scrivi(u"VL037001"_s, Currency());
            stato(u"VL037001"_s).abilitato = false;
        } else {
            // Equal sides take this branch: both results 0 and hidden.
            scrivi(u"VL033001"_s, c - d);
            scrivi(u"VL032001"_s, Currency());
            for (const QString &codice : {u"VL034001"_s, u"VL035001"_s, u"VL036001"_s}) {
                scrivi(codice, Currency());
                stato(codice).abilitato = false;
            }
            stato(u"VL037001"_s).massimo = leggi(u"VL033001"_s);
            stato(u"VL037001"_s).abilitato = true;
        }
        d = d - leggi(u"VL034001"_s) - leggi(u"VL035001"_s) + leggi(u"VL036001"_s);
        c -= leggi(u"VL037001"_s);
        stato(u"VL038001"_s).visibile = d > c;
        stato(u"VL039001"_s).visibile = c > d;
        if (d > c) {
            scrivi(u"VL038001"_s, d - c);
            scrivi(u"VL039001"_s, Currency());
        } else {
            scrivi(u"VL039001"_s, c - d);
            scrivi(u"VL038001"_s, Currency());
        }
        return esito;
    }

    // Another module shown: module 1's section 3 as stored.
    const ImportiVL vuoto;
    const ImportiVL &primo = in.memorizzati.empty() ? vuoto : in.memorizzati.front();
    for (const QString &codice : RighiDebitoVL())
        d += ImportoVL(primo, codice);
    for (const QString &codice : RighiCreditoVL())
        c += ImportoVL(primo, codice);
    auto memorizza = [&esito](const QString &codice, Currency valore) { esito.primoModulo[codice] = valore; };
    memorizza(u"VL032001"_s, d > c ? d - c : Currency());
    memorizza(u"VL033001"_s, d > c ? Currency() : c - d);
    d = d - ImportoVL(primo, u"VL034001"_s) - ImportoVL(primo, u"VL035001"_s) + ImportoVL(primo, u"VL036001"_s);
    c -= ImportoVL(primo, u"VL037001"_s);
    memorizza(u"VL038001"_s, d > c ? d - c : Currency());
    memorizza(u"VL039001"_s, d > c ? Currency() : c - d);
    return esito;
}

} // namespace dicor
