#pragma once
// Where the parts of a page editor go: the viewport onto the page picture,
// its scroll bar, the module tabs, the window and the button bar. The rules
// are set in twips (15 to a screen pixel, as the page pictures are drawn);
// every result is in pixels.
//
//  - the viewport stands 115 twips from the window's top-left corner; it is
//    60 twips higher than a picture lower than 5900 twips, else 5900 twips
//    high, and 50 twips wider than the picture;
//  - the hidden part of the picture, in pixels, is the scroll bar's maximum;
//    its page step is hidden \ (hidden \ visible + 1); no hidden part, no bar;
//  - the bar stands at the viewport's right edge and the viewport is then
//    widened by it; the module tabs run under the viewport, as wide as it;
//  - the window is 300 twips wider and 1150 twips higher than the viewport,
//    centred on the screen but never with its top above 1060 twips;
//  - the button bar stands 500 twips above the bottom and 3580 twips left of
//    the right edge of the window's inner area.
//
// The window sizes above include a dialog's frame and caption; the inner
// area is smaller by CorniceOrizzontale and CorniceVerticale twips.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace dicor {

struct GeometriaPagina {
    static constexpr int TwipsPerPixel = 15;
    static constexpr int MargineVista = 115;          // viewport left and top, twips
    static constexpr int AltezzaMassimaVista = 5900;  // twips
    static constexpr int AggiuntaAltezzaVista = 60;   // twips, a viewport that shows the whole picture
    static constexpr int AggiuntaLarghezzaVista = 50; // twips
    static constexpr int AggiuntaLarghezzaFinestra = 300;
    static constexpr int AggiuntaAltezzaFinestra = 1150;
    static constexpr int CimaMinimaFinestra = 1060;
    static constexpr int DistanzaBarraDalBasso = 500;
    static constexpr int DistanzaBarraDaDestra = 3580;
    // A fixed dialog's frame (both sides) and frame plus caption, twips.
    static constexpr int CorniceOrizzontale = 120;
    static constexpr int CorniceVerticale = 465;

    // Inputs.
    QSize immagine;         // the page picture, pixels
    int bordoVista = 2;     // the viewport's border on each side, pixels
    int larghezzaBarra = 16;// the scroll bar's width, pixels
    QSize schermo;          // the screen, pixels
    bool conSchede = false; // the module tabs are shown
    int altezzaSchede = 0;  // pixels

    // Results (pixels; the window's place on the screen, the rest inside its
    // inner area, the viewport's inner area starting at its border).
    QRect vista;            // viewport, scroll bar included when there is one
    int altezzaInternaVista = 0;
    bool conBarra = false;
    QRect barra;            // the scroll bar
    int massimo = 0;        // scroll bar maximum (the hidden part), pixels
    int passoPagina = 0;    // scroll bar page step, pixels
    QRect schede;           // the module tabs (empty without them)
    QSize finestraEsterna;  // the window with frame and caption
    QSize areaInterna;      // the window's inner area
    QPoint posizioneFinestra;// the window's outer top-left corner on the screen
    QPoint posizioneBottoni; // the button bar's top-left corner

    // Works out the results from the inputs.
    void Calcola();

    // The window may grow in height (never in width) until the viewport
    // shows the whole picture: the inner area's height at that point.
    int AltezzaMassimaArea() const { return areaInterna.height() + massimo; }
    // The same results for a window whose inner area is `altezzaArea` pixels
    // high (kept between the computed height and AltezzaMassimaArea): the
    // viewport and its bar take the extra height, the tabs and the button
    // bar move down by it, and less of the picture is left to scroll.
    GeometriaPagina Allungata(int altezzaArea) const;
};

} // namespace dicor
