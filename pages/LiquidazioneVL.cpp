#include "pages/LiquidazioneVL.h"

namespace dicor {

using fv::Currency;

namespace {

const char *const RighiDebito[] = {"VL020001", "VL021001", "VL022001", "VL023001", "VL024001"};
const char *const RighiCredito[] = {"VL025001", "VL026001", "VL027001", "VL028001",
                                    "VL029001", "VL030001", "VL031001"};

Currency importo(const ImportiVL &importi, const char *codice)
{
    return ImportoVL(importi, QString::fromLatin1(codice));
}

} // namespace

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
    auto leggi = [&schermo](const char *codice) { return importo(schermo, codice); };
    auto stato = [&esito](const char *codice) -> StatoCampoVL & { return esito.schermo[QString::fromLatin1(codice)]; };
    auto scrivi = [&](const char *codice, Currency valore) {
        schermo[QString::fromLatin1(codice)] = valore;
        stato(codice).valore = valore;
    };

    const bool sezioneSulloSchermo = in.moduloCorrente == 1;
    Currency d = leggi("VL003001");
    Currency c = leggi("VL004001");

    // The previous year's excess credit. It belongs to section 3, which is
    // shown and stored on module 1 only.
    if (sezioneSulloSchermo)
        scrivi("VL026001", leggi("VL008001") - leggi("VL009001"));

    // The tax due and the tax credit of every other module, as last stored.
    for (int i = 1; i <= in.moduli; ++i) {
        if (i == in.moduloCorrente || i > static_cast<int>(in.memorizzati.size()))
            continue;
        d += importo(in.memorizzati[i - 1], "VL003001");
        c += importo(in.memorizzati[i - 1], "VL004001");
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
        for (const char *codice : RighiDebito)
            d += leggi(codice);
        for (const char *codice : RighiCredito)
            c += leggi(codice);
        stato("VL032001").visibile = d > c;
        stato("VL033001").visibile = c > d;
        if (d > c) {
            scrivi("VL032001", d - c);
            scrivi("VL033001", Currency());
            stato("VL034001").massimo = leggi("VL032001") - leggi("VL035001");
            stato("VL035001").massimo = leggi("VL032001") - leggi("VL034001");
            for (const char *codice : {"VL034001", "VL035001", "VL036001"})
                stato(codice).abilitato = true;
            scrivi("VL037001", Currency());
            stato("VL037001").abilitato = false;
        } else {
            // Equal sides take this branch: both results 0 and hidden.
            scrivi("VL033001", c - d);
            scrivi("VL032001", Currency());
            for (const char *codice : {"VL034001", "VL035001", "VL036001"}) {
                scrivi(codice, Currency());
                stato(codice).abilitato = false;
            }
            stato("VL037001").massimo = leggi("VL033001");
            stato("VL037001").abilitato = true;
        }
        d = d - leggi("VL034001") - leggi("VL035001") + leggi("VL036001");
        c -= leggi("VL037001");
        stato("VL038001").visibile = d > c;
        stato("VL039001").visibile = c > d;
        if (d > c) {
            scrivi("VL038001", d - c);
            scrivi("VL039001", Currency());
        } else {
            scrivi("VL039001", c - d);
            scrivi("VL038001", Currency());
        }
        return esito;
    }

    // Another module shown: module 1's section 3 as stored.
    const ImportiVL vuoto;
    const ImportiVL &primo = in.memorizzati.empty() ? vuoto : in.memorizzati.front();
    for (const char *codice : RighiDebito)
        d += importo(primo, codice);
    for (const char *codice : RighiCredito)
        c += importo(primo, codice);
    auto memorizza = [&esito](const char *codice, Currency valore) {
        esito.primoModulo[QString::fromLatin1(codice)] = valore;
    };
    memorizza("VL032001", d > c ? d - c : Currency());
    memorizza("VL033001", d > c ? Currency() : c - d);
    d = d - importo(primo, "VL034001") - importo(primo, "VL035001") + importo(primo, "VL036001");
    c -= importo(primo, "VL037001");
    memorizza("VL038001", d > c ? d - c : Currency());
    memorizza("VL039001", d > c ? Currency() : c - d);
    return esito;
}

} // namespace dicor
