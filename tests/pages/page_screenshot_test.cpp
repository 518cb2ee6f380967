// A picture of an open page as the user sees it, saved beside the test
// programs (schermata_QuadroVA.png); run under a real X server (xvfb-run with
// QT_QPA_PLATFORM=xcb) it shows the window as the desktop draws it.
#include "PaginaFixture.h"

#include "classlib/ui/FVButton.h"
#include "pages/ui/frmAttestazioni.h"
#include "pages/ui/frmComunicazione.h"
#include "pages/ui/frmDatiAnagrafici.h"
#include "pages/ui/frmInformativa.h"
#include "pages/ui/frmQuadroVA.h"
#include "pages/ui/frmQuadroVB.h"
#include "pages/ui/frmQuadroVC.h"
#include "pages/ui/frmQuadroVD.h"
#include "pages/ui/frmQuadroVE.h"
#include "pages/ui/frmQuadroVF.h"
#include "pages/ui/frmQuadroVH.h"
#include "pages/ui/frmQuadroVJ.h"
#include "pages/ui/frmQuadroVK.h"
#include "pages/ui/frmQuadroVL.h"
#include "pages/ui/frmQuadroVO.h"
#include "pages/ui/frmQuadroVT.h"
#include "pages/ui/frmQuadroVX.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

using namespace dicor;

namespace {
// A test fills the collections first; Fotografa then builds the page over them, Mostra shows it,
// and Salva takes the picture and runs the checks. The page must be visible by then:
// CaselleNeiRiquadri passes over hidden widgets, so the boxes of a page not shown would go
// unexamined. No amount is compared here.
class SchermataPagina : public fvtest::PaginaTest {
protected:
    // Saves the window as DICOR_BIN_DIR/schermata_<page id>.png and checks
    // that the viewport shows the picture and the buttons lie below it.
    void Salva(FormQuadro &pagina)
    {
        const QImage schermata = pagina.grab().toImage();
        // The positions below are window coordinates used as pixel positions, which holds only
        // while both sizes agree: at a display scale of 2 the image would be twice as wide and
        // high.
        ASSERT_EQ(schermata.size(), pagina.size());
        const QString file = QDir(QStringLiteral(DICOR_BIN_DIR))
                                 .filePath(QStringLiteral("schermata_%1.png").arg(pagina.PaginaId()));
        ASSERT_TRUE(schermata.save(file));
        // picForm's geometry is relative to its parent; adding the parent's own position turns it
        // into window coordinates.
        const QRect vista = pagina.picForm()->geometry().translated(pagina.picForm()->parentWidget()->pos());
        // Every third pixel of every third row is sampled. A viewport left blank would give one
        // colour; a drawn page must give at least nine.
        QSet<QRgb> colori;
        for (int y = vista.top(); y < vista.bottom(); y += 3)
            for (int x = vista.left(); x < vista.right(); x += 3)
                colori.insert(schermata.pixel(x, y));
        EXPECT_GT(colori.size(), 8);
        EXPECT_TRUE(pagina.rect().contains(pagina.cmdButton()->geometry()));
        // bottom() is the last row inside the viewport: with its top at 8 and 393 rows it is 400,
        // so buttons from row 401 on pass.
        EXPECT_GT(pagina.cmdButton()->y(), vista.bottom());
        CaselleNeiRiquadri(pagina);
    }
    // Every text box and list of the page lies in its printed box, also the
    // one with the focus; the digits of a value stand inside the lines round
    // the box, a row free above and below, never over them.
    static void CaselleNeiRiquadri(FormQuadro &pagina)
    {
        for (const CampoPagina &c : pagina.Layout()->campi) {
            if (c.tipo != TipoControllo::TextBox && c.tipo != TipoControllo::ComboBox)
                continue;
            // A code without a widget, or with a hidden one, is skipped and is no failure here.
            QWidget *w = pagina.Controllo(c.codice);
            if (!w || !w->isVisible())
                continue;
            SCOPED_TRACE(c.codice.toStdString());
            EXPECT_TRUE(c.rect.contains(w->geometry())) << "printed box " << c.rect.x() << ',' << c.rect.y() << ' '
                                                        << c.rect.width() << 'x' << c.rect.height();
            // A widget that is not a line edit gives null here, so only its position is checked.
            auto *testo = qobject_cast<QLineEdit *>(w);
            // The box being typed in shows its selection, not its digits.
            if (!testo || testo->text().trimmed().isEmpty() || w->hasFocus())
                continue;
            const QImage immagine = w->grab().toImage();
            int prima = -1, ultima = -1;
            // A row counts as soon as it has one pixel darker than grey 100 of 255. The first and
            // last columns are left out, so a dark side edge is not taken for a digit.
            for (int y = 0; y < immagine.height(); ++y)
                for (int x = 1; x + 1 < immagine.width(); ++x)
                    if (qGray(immagine.pixel(x, y)) < 100) {
                        if (prima < 0)
                            prima = y;
                        ultima = y;
                        break;
                    }
            // A fatal check leaves only this function: the fields after this one go unchecked,
            // while the test itself goes on.
            ASSERT_GE(prima, 0) << "no digits shown";
            // In a box 20 pixels high the digits may use rows 2 to 17; rows 0, 1, 18 and 19 must
            // stay free.
            EXPECT_GE(prima, 2) << "digits over the top line of a box " << immagine.height() << " pixels high";
            EXPECT_LE(ultima, immagine.height() - 3)
                << "digits over the bottom line of a box " << immagine.height() << " pixels high";
        }
    }
    // Opens the page of editor P over the declaration and saves its picture.
    template <class P>
    void Fotografa()
    {
        // The page lives only for this call, so it is destroyed before the next one opens.
        P pagina;
        Mostra(pagina);
        Salva(pagina);
    }
};
} // namespace

TEST_F(SchermataPagina, IFrontespizi)
{
    AggiungiDato(collIVA, "B12", QStringLiteral("ROSSI"));
    AggiungiDato(collIVA, "B13", QStringLiteral("MARIO"));
    AggiungiDato(collIVA, "B15", QStringLiteral("07643520567"));
    AggiungiDato(collIVA, "B29", QStringLiteral("1"));
    Fotografa<frmInformativa>();
    Fotografa<frmDatiAnagrafici>();
    Fotografa<frmAttestazioni>();
}

TEST_F(SchermataPagina, LaPaginaConModuliDisegnataConICampiSopra)
{
    // B29 is the number of modules; it is stored before RidimensionaModuli runs, and only then are
    // the module collections filled. Both pages are pictured with data on the first of two
    // modules.
    AggiungiDato(collIVA, "B29", QStringLiteral("2"));
    RidimensionaModuli();
    AggiungiDato(collVA(1), "VA002001", QStringLiteral("474110"));
    AggiungiDato(collVA(1), "VA004001", QStringLiteral("COMMERCIO AL DETTAGLIO"));
    AggiungiDato(collVA(1), "VA010001", QStringLiteral("8"));
    AggiungiDato(collVA(1), "VA013001", QStringLiteral("1250"));
    AggiungiDato(collVB(1), "VB001001", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collVB(1), "VB001003", QStringLiteral("BANCA DI PROVA SPA"));
    AggiungiDato(collVB(1), "VB001004", QStringLiteral("12"));
    Fotografa<frmQuadroVA>();
    Fotografa<frmQuadroVB>();
}

TEST_F(SchermataPagina, IQuadriVCEVD)
{
    AggiungiDato(collVC, "VC001001", 125000);
    AggiungiDato(collVC, "VC012006", 9876543);
    AggiungiDato(collVC, "VC014003", 1);
    AggiungiDato(collVD, "VD002001", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collVD, "VD002002", 1234567);
    AggiungiDato(collVD, "VD052001", 50000);
    AggiungiDato(collVD, "VD055001", 20000);
    Fotografa<frmQuadroVC>();
    Fotografa<frmQuadroVD>();
}

TEST_F(SchermataPagina, IQuadriVHVJEVK)
{
    AggiungiDato(collVH, "VH001001", 1500);
    AggiungiDato(collVH, "VH002002", 98765);
    AggiungiDato(collVH, "VH002003", 1);
    AggiungiDato(collVH, "VH013002", 2);
    AggiungiDato(collVH, "VH031001", 4400);
    // collVJ is indexed by module, collVH and collVK are not; module 1 is used without storing B29
    // or calling RidimensionaModuli in this test.
    AggiungiDato(collVJ(1), "VJ003001", 100000);
    AggiungiDato(collVJ(1), "VJ003002", 22000);
    AggiungiDato(collVJ(1), "VJ017002", 1250);
    AggiungiDato(collVK, "VK001001", QStringLiteral("01234567897"));
    AggiungiDato(collVK, "VK001002", QStringLiteral("12"));
    AggiungiDato(collVK, "VK001003", QStringLiteral("CAPOGRUPPO DI PROVA SPA"));
    AggiungiDato(collVK, "VK020001", 1000);
    AggiungiDato(collVK, "VK021001", 400);
    AggiungiDato(collVK, "VK024001", 250);
    AggiungiDato(collVK, "VK000001", 1);
    Fotografa<frmQuadroVH>();
    Fotografa<frmQuadroVJ>();
    Fotografa<frmQuadroVK>();
}

TEST_F(SchermataPagina, IQuadriVOVTEVX)
{
    AggiungiDato(collVO, "VO002001", 1);
    AggiungiDato(collVO, "VO010028", 1);
    AggiungiDato(collVO, "VO050002", 1);
    AggiungiDato(collVT, "VT001001", 2500000);
    AggiungiDato(collVT, "VT001002", 550000);
    AggiungiDato(collVT, "VT002001", 120000);
    AggiungiDato(collVT, "VT002002", 26400);
    AggiungiDato(collVT, "VT022001", 9876543);
    AggiungiDato(collVX, "VX002001", 5000);
    AggiungiDato(collVX, "VX004001", 2000);
    AggiungiDato(collVX, "VX004003", QStringLiteral("12"));
    AggiungiDato(collVX, "VX004005", 1);
    AggiungiDato(collVX, "VX00408D", 1);
    AggiungiDato(collVX, "VX006001", QStringLiteral("RSSMRA80A01H501U"));
    Fotografa<frmQuadroVO>();
    Fotografa<frmQuadroVT>();
    Fotografa<frmQuadroVX>();
}

TEST_F(SchermataPagina, IQuadriVEEVF)
{
    AggiungiDato(collIVA, "B29", QStringLiteral("2"));
    RidimensionaModuli();
    AggiungiDato(collVA(1), "VA002001", QStringLiteral("011100"));
    AggiungiDato(collVE(1), "VE004001", 1000000);
    AggiungiDato(collVE(1), "VE022001", 250000);
    AggiungiDato(collVE(1), "VE033001", 200000);
    AggiungiDato(collVE(1), "VE040001", 1000000);
    AggiungiDato(collVF(1), "VF011001", 180000);
    AggiungiDato(collVF(1), "VF030003", 1);
    AggiungiDato(collVF(1), "VF035001", 1200);
    Fotografa<frmQuadroVE>();
    // Opened by hand and not through Fotografa, because the page must still be alive for the
    // second picture.
    frmQuadroVF pagina;
    Mostra(pagina);
    Salva(pagina);
    // The whole page with its boxes, beyond what the viewport shows.
    const QImage intera = pagina.picClient()->grab().toImage();
    // grab() on picClient paints also what the viewport cuts off, the full 753 x 1488 picture. The
    // suffix _intera keeps the file apart from the one Salva wrote.
    ASSERT_EQ(intera.size(), QSize(753, 1488));
    ASSERT_TRUE(intera.save(QDir(QStringLiteral(DICOR_BIN_DIR)).filePath(QStringLiteral("schermata_QuadroVF_intera.png"))));
}

TEST_F(SchermataPagina, IlQuadroVLConISegniEIRisultati)
{
    AggiungiDato(collIVA, "B29", 1);
    RidimensionaModuli();
    // No save runs in this test, so the list of pages holding data is stored by hand: a leading
    // blank for module 1, then two letters a page, here VA, VE, VF, VL and VX.
    AggiungiDato(collV1(1), "V1000001", QStringLiteral(" VAVEVFVLVX"));
    AggiungiDato(collVL(1), "VL001001", 125000);
    AggiungiDato(collVL(1), "VL002001", 25000);
    AggiungiDato(collVL(1), "VL003001", 100000);
    AggiungiDato(collVL(1), "VL008001", 3000);
    AggiungiDato(collVL(1), "VL029001", 40000);
    AggiungiDato(collVL(1), "VL029002", 1234);
    Fotografa<frmQuadroVL>();
}

TEST_F(SchermataPagina, LaComunicazioneConLaListaDelleCaricheAperta)
{
    AggiungiDato(collIVC, "B2", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVC, "B10", QStringLiteral("ROSSI"));
    AggiungiDato(collIVC, "B11", QStringLiteral("MARIO"));
    AggiungiDato(collIVC, "B13", QStringLiteral("07643520567"));
    AggiungiDato(collIVC, "B14", QStringLiteral("461000"));
    AggiungiDato(collIVC, "B18", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVC, "B19", QStringLiteral("1"));
    AggiungiDato(collIVC, "B21", 150000);
    AggiungiDato(collIVC, "B35", 33000);
    AggiungiDato(collIVC, "B36", 41000);
    // Opened by hand, because the focus has to be set between showing the page and taking its
    // picture.
    frmComunicazione pagina;
    Mostra(pagina);
    // The codice carica box with the focus, in its printed box.
    QWidget *carica = pagina.Controllo(QStringLiteral("B19"));
    carica->setFocus();
    // The window system may grant the focus later, so events are run for up to two seconds;
    // without the focus the test stops here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return carica->hasFocus(); }, 2000));
    // Stricter than the check in Salva, which lets a widget be smaller than its printed box: here
    // both rectangles must be equal.
    EXPECT_EQ(carica->geometry(), pagina.Layout()->campo(QStringLiteral("B19"))->rect);
    Salva(pagina);
}
