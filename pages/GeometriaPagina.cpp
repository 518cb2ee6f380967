#include "pages/GeometriaPagina.h"

#include <algorithm>
#include <cmath>

namespace dicor {

namespace {
constexpr int tpp = GeometriaPagina::TwipsPerPixel;
// Twips to whole pixels, to the nearest.
int px(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / tpp)); }
} // namespace

void GeometriaPagina::Calcola()
{
    const int altezzaImmagine = immagine.height() * tpp;
    const int larghezzaImmagine = immagine.width() * tpp;

    // The viewport.
    const int altezzaVista =
        altezzaImmagine < AltezzaMassimaVista ? altezzaImmagine + AggiuntaAltezzaVista : AltezzaMassimaVista;
    int larghezzaVista = larghezzaImmagine + AggiuntaLarghezzaVista;
    const int altezzaInterna = altezzaVista - 2 * bordoVista * tpp;
    altezzaInternaVista = altezzaInterna / tpp;

    // The scroll bar.
    const int nascosta = (altezzaImmagine - altezzaInterna) / tpp;
    conBarra = nascosta >= 1;
    massimo = 0;
    passoPagina = 0;
    barra = QRect();
    if (conBarra) {
        const int visibile = altezzaInterna / tpp;
        massimo = nascosta;
        passoPagina = nascosta / (nascosta / visibile + 1);
        barra = QRect(px(MargineVista + larghezzaVista), px(MargineVista), larghezzaBarra, px(altezzaVista));
        larghezzaVista += larghezzaBarra * tpp;
    }
    vista = QRect(px(MargineVista), px(MargineVista), px(larghezzaVista), px(altezzaVista));

    // The module tabs under the viewport.
    schede = conSchede ? QRect(px(MargineVista), px(MargineVista + altezzaVista), px(larghezzaVista), altezzaSchede)
                       : QRect();

    // The window, centred, its top never above the limit.
    const int larghezzaFinestra = larghezzaVista + AggiuntaLarghezzaFinestra;
    const int altezzaFinestra = altezzaVista + AggiuntaAltezzaFinestra;
    finestraEsterna = QSize(px(larghezzaFinestra), px(altezzaFinestra));
    areaInterna = QSize(px(larghezzaFinestra - CorniceOrizzontale), px(altezzaFinestra - CorniceVerticale));
    const int sinistra = (schermo.width() * tpp - larghezzaFinestra) / 2;
    int cima = (schermo.height() * tpp - altezzaFinestra) / 2;
    if (cima < CimaMinimaFinestra)
        cima = CimaMinimaFinestra;
    posizioneFinestra = QPoint(px(sinistra), px(cima));

    // The button bar.
    posizioneBottoni = QPoint(px(larghezzaFinestra - CorniceOrizzontale - DistanzaBarraDaDestra),
                              px(altezzaFinestra - CorniceVerticale - DistanzaBarraDalBasso));
}

GeometriaPagina GeometriaPagina::Allungata(int altezzaArea) const
{
    GeometriaPagina g = *this;
    const int aggiunta = std::min(altezzaArea, AltezzaMassimaArea()) - areaInterna.height();
    if (aggiunta <= 0)
        return g;
    g.vista.setHeight(vista.height() + aggiunta);
    g.altezzaInternaVista = altezzaInternaVista + aggiunta;
    if (conBarra)
        g.barra.setHeight(barra.height() + aggiunta);
    g.massimo = std::max(0, massimo - aggiunta);
    g.passoPagina = g.massimo > 0 ? g.massimo / (g.massimo / g.altezzaInternaVista + 1) : 0;
    if (conSchede)
        g.schede.translate(0, aggiunta);
    g.finestraEsterna.setHeight(finestraEsterna.height() + aggiunta);
    g.areaInterna.setHeight(areaInterna.height() + aggiunta);
    g.posizioneBottoni.ry() += aggiunta;
    return g;
}

} // namespace dicor
