#pragma once
// Where the explorer control places its parts and the host's frames, in
// twips, from the control's inner size in twips and the screen's twips per
// pixel. The menu pane is 3400 twips wide; header and title span the rest;
// the content area stands 135 twips inside the right side, between the title
// (or the header, when titles are hidden) and the rule above the buttons.
#include <QRect>

namespace dicor {

struct GeometriaExplorer {
    QRect menu;       // picHelp
    QRect browser;    // the page inside the menu pane
    QRect intestazione; // barTitle
    QRect titolo;     // etcTitolo
    QRect ok, annulla, guida; // cmdButton(0), (1), (2)
    QPoint ricerca;   // cmdRicerca's top-left corner (its size is its own)
    QRect riga;       // lineButton
    QRect contenuto;  // list grid, input and print card frames
};

// `larghezza`, `altezza`: the control's inner size in twips;
// `twipsPixelX`, `twipsPixelY`: twips of one screen pixel (15 at 96 dpi);
// `titoli`: the card titles are shown; `altezzaRiga`: the rule's height in
// twips (15, one pixel at 96 dpi).
GeometriaExplorer CalcolaGeometriaExplorer(int larghezza, int altezza, double twipsPixelX, double twipsPixelY,
                                           bool titoli, int altezzaRiga = 15);

} // namespace dicor
