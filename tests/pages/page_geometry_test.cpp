// Where a page editor puts its viewport, scroll bar, tabs, window and buttons.
#include "pages/GeometriaPagina.h"

#include <gtest/gtest.h>

using dicor::GeometriaPagina;

TEST(GeometriaPagina, VistaEBarraSecondoLAltezzaDellImmagine)
{
    struct Caso {
        int altezza;     // picture height, pixels
        int altezzaVista;// pixels
        bool barra;
        int massimo;
        int passo;
    };
    const Caso casi[] = {
        // Lower than 5900 twips: 60 twips more than the picture, nothing hidden.
        {297, 301, false, 0, 0},
        {393, 397, false, 0, 0},   // 5895 twips, the highest without a bar
        // From 5900 twips: a 5900-twip viewport and a bar over the hidden part.
        {394, 393, true, 4, 4},    // (5910 - 5840) \ 15 hidden
        {1038, 393, true, 648, 324},
        {1488, 393, true, 1098, 366},
    };
    for (const Caso &c : casi) {
        GeometriaPagina g;
        g.immagine = {753, c.altezza};
        g.larghezzaBarra = 16;
        g.schermo = {1920, 1080};
        g.Calcola();
        SCOPED_TRACE(c.altezza);
        EXPECT_EQ(g.vista.height(), c.altezzaVista);
        EXPECT_EQ(g.vista.topLeft(), QPoint(8, 8));
        EXPECT_EQ(g.conBarra, c.barra);
        EXPECT_EQ(g.massimo, c.massimo);
        EXPECT_EQ(g.passoPagina, c.passo);
        // 50 twips wider than the picture, and the bar's width on top of it.
        EXPECT_EQ(g.vista.width(), 756 + (c.barra ? 16 : 0));
        if (c.barra)
            EXPECT_EQ(g.barra, QRect(764, 8, 16, 393));
        // The window: 300 twips wider and 1150 higher than the viewport.
        EXPECT_EQ(g.finestraEsterna.width(), g.vista.width() + 20);
        EXPECT_NEAR(g.finestraEsterna.height(), g.vista.height() + 77, 1);
        // The button bar inside, 500 twips up from the bottom.
        EXPECT_NEAR(g.posizioneBottoni.y(), g.areaInterna.height() - 33, 1);
        EXPECT_NEAR(g.posizioneBottoni.x(), g.areaInterna.width() - 239, 1);
    }
}

TEST(GeometriaPagina, FinestraCentrataMaiSopraIl1060Twips)
{
    struct Caso {
        QSize schermo;
        QSize immagine;
        QPoint posizione;
    };
    const Caso casi[] = {
        // Window 11885 x 7050 twips (viewport and bar 11585 wide, 5900 high).
        // (1920*15 - 11885) / 2 = 8457 twips; (1080*15 - 7050) / 2 = 4575.
        {{1920, 1080}, {753, 1038}, {564, 305}},
        // A tall page on a low screen: (600*15 - 7050) / 2 = 975 < 1060.
        {{800, 600}, {753, 1038}, {4, 71}},
        // A window wider than the screen still keeps its top at 1060 twips.
        {{640, 480}, {753, 1038}, {-76, 71}},
    };
    for (const Caso &c : casi) {
        GeometriaPagina g;
        g.immagine = c.immagine;
        g.larghezzaBarra = 16;
        g.schermo = c.schermo;
        g.Calcola();
        EXPECT_EQ(g.posizioneFinestra, c.posizione) << c.schermo.width();
    }
}

TEST(GeometriaPagina, SchedeSottoLaVistaLargheQuantoLei)
{
    GeometriaPagina g;
    g.immagine = {753, 458};
    g.larghezzaBarra = 16;
    g.schermo = {1280, 1024};
    g.conSchede = true;
    g.altezzaSchede = 24;
    g.Calcola();
    EXPECT_EQ(g.schede, QRect(g.vista.left(), g.vista.bottom() + 1, g.vista.width(), 24));

    g.conSchede = false;
    g.Calcola();
    EXPECT_TRUE(g.schede.isNull());
}

// A taller window: the viewport and its bar take the extra height, the tabs
// and the buttons move down, less is left to scroll; never beyond the
// height that shows the whole picture, never below the first one, never
// wider.
TEST(GeometriaPagina, UnaFinestraPiuAltaMostraPiuPagina)
{
    struct Caso {
        int altezzaImmagine;
        int aggiunta;          // pixels asked beyond the first inner height
        int aggiuntaOttenuta;  // pixels given
    };
    const Caso casi[] = {
        {1038, 100, 100},
        {1038, 648, 648},  // the whole picture
        {1038, 900, 648},  // no more than the whole picture
        {1038, -50, 0},    // never lower than at first
        {297, 200, 0},     // a picture shown whole does not grow
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(testing::Message() << c.altezzaImmagine << " + " << c.aggiunta);
        GeometriaPagina g;
        g.immagine = {753, c.altezzaImmagine};
        g.schermo = {1600, 1000};
        g.conSchede = true;
        g.altezzaSchede = 20;
        g.Calcola();
        const GeometriaPagina a = g.Allungata(g.areaInterna.height() + c.aggiunta);
        const int d = c.aggiuntaOttenuta;
        EXPECT_EQ(a.areaInterna, g.areaInterna + QSize(0, d));
        EXPECT_EQ(a.finestraEsterna, g.finestraEsterna + QSize(0, d));
        EXPECT_EQ(a.vista, g.vista.adjusted(0, 0, 0, d));
        EXPECT_EQ(a.altezzaInternaVista, g.altezzaInternaVista + d);
        EXPECT_EQ(a.massimo, g.massimo - d);
        EXPECT_EQ(a.schede, g.schede.translated(0, d));
        EXPECT_EQ(a.posizioneBottoni, g.posizioneBottoni + QPoint(0, d));
        EXPECT_EQ(a.conBarra, g.conBarra);
        if (g.conBarra)
            EXPECT_EQ(a.barra, g.barra.adjusted(0, 0, 0, d));
        EXPECT_LE(a.areaInterna.height(), g.AltezzaMassimaArea());
        // The page step follows what is left to scroll.
        if (a.massimo > 0)
            EXPECT_EQ(a.passoPagina, a.massimo / (a.massimo / a.altezzaInternaVista + 1));
        else
            EXPECT_EQ(a.passoPagina, 0);
    }
}
