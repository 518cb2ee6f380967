/*
 * Forwards page loading, storing and closing to routines held in one shared table, with a fixed
 * outcome for each empty entry.
 */
#include "pages/ui/ServiziPagina.h"

namespace dicor {

ServiziPagina &serviziPagina()
{
    // Built on the first call; returned by reference, so a routine installed through it serves
    // later calls.
    static ServiziPagina servizi;
    return servizi;
}

void CaricaPagina(DatiQuadro &dati, const ControlliPagina &campi)
{
    if (serviziPagina().CaricaPagina)
        serviziPagina().CaricaPagina(dati, campi);
}

bool SalvaPagina(DatiQuadro &dati, const ControlliPagina &campi, bool salva)
{
    return serviziPagina().SalvaPagina && serviziPagina().SalvaPagina(dati, campi, salva);
}

bool ConfermaChiusura(DatiQuadro &dati, const ControlliPagina &campi)
{
    return serviziPagina().ConfermaChiusura && serviziPagina().ConfermaChiusura(dati, campi);
}

} // namespace dicor
