/*
 * Computes every rectangle of the explorer control from its size alone, without touching a widget.
 * Header and title are stacked from the top, the buttons and the rule from the bottom, and the
 * content area takes what is left between them.
 */
#include "explorer/GeometriaExplorer.h"

#include <algorithm>
#include <cmath>

namespace dicor {

namespace {

constexpr int LarghezzaMenu = 3400;
constexpr int Margine = 135;      // content area and buttons from the sides
constexpr int LarghezzaPulsante = 1095;
constexpr int AltezzaPulsante = 375;
constexpr int AltezzaTitolo = 375;
constexpr int SpazioTitolo = 100; // between header and title
constexpr int SpazioPulsanti = 105;
constexpr int SopraRiga = 270;    // between the rule and the content area, and the buttons

int Tw(double pixel, double twipsPixel)
{
    return int(std::lround(pixel * twipsPixel));
}

} // namespace

GeometriaExplorer CalcolaGeometriaExplorer(int W, int H, double tpx, double tpy, bool titoli, int altezzaRiga)
{
    GeometriaExplorer g;
    const int hdr = Tw(32, tpy);
    g.menu = QRect(0, 0, LarghezzaMenu, H);
    // The page is larger than the menu pane on every side: at 15 twips per pixel it starts at
    // -150, -30 and ends 30 twips beyond the pane's right and bottom edges.
    g.browser = QRect(-Tw(10, tpx), -Tw(2, tpy), LarghezzaMenu + Tw(12, tpx), H + Tw(4, tpy));
    g.intestazione = QRect(LarghezzaMenu, 0, W - LarghezzaMenu, hdr);
    g.titolo = QRect(LarghezzaMenu, hdr + SpazioTitolo, W - LarghezzaMenu, AltezzaTitolo);
    const int topPulsanti = H - AltezzaPulsante - Margine;
    g.ok = QRect(W - 2 * LarghezzaPulsante - SpazioPulsanti - Margine, topPulsanti, LarghezzaPulsante,
                 AltezzaPulsante);
    g.annulla = QRect(W - LarghezzaPulsante - Margine, topPulsanti, LarghezzaPulsante, AltezzaPulsante);
    g.guida = QRect(LarghezzaMenu + Margine, topPulsanti, LarghezzaPulsante, AltezzaPulsante);
    g.ricerca = QPoint(g.guida.x() + g.guida.width() + SpazioPulsanti, g.guida.y());
    // Positive only when W is above 3670, the menu pane plus both margins.
    const int destra = W - LarghezzaMenu - 2 * Margine;
    g.riga = QRect(LarghezzaMenu + Margine, H - AltezzaPulsante - SopraRiga, destra, altezzaRiga);
    const int T = titoli ? AltezzaTitolo : 0;
    const int topContenuto = hdr + SpazioTitolo + T + Margine;
    // The height leaves a margin plus one rule height above the rule. With H 9000, 15 twips per
    // pixel, titles and a rule of 15, the area starts at 1090 and is 7115 high, ending at 8205,
    // 150 above the rule at 8355.
    g.contenuto = QRect(LarghezzaMenu + Margine, topContenuto, destra,
                        g.riga.y() - hdr - SpazioTitolo - T - altezzaRiga - SopraRiga);
    return g;
}

} // namespace dicor
