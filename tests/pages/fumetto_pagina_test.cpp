// A field's balloon on a page that scrolls: it goes with its field, hides
// while the field is scrolled out of the viewport and comes back with it.
#include "PaginaFixture.h"

#include "classlib/ui/FVTooltip.h"
#include "pages/ui/frmQuadroVF.h"

#include <QScrollBar>

using namespace dicor;

namespace {

class FumettoPagina : public fvtest::PaginaTest {};

} // namespace

TEST_F(FumettoPagina, IlFumettoSegueLaSuaCasellaQuandoLaPaginaScorre)
{
    Moduli(1);
    frmQuadroVF pagina;
    Mostra(pagina);
    ASSERT_FALSE(pagina.VScroll()->isHidden());
    FVControls *campo = pagina.Campo("VF001001");
    ASSERT_NE(campo, nullptr);
    QWidget *casella = pagina.Controllo("VF001001");
    campo->ToolTipMessage(QStringLiteral("Valore non valido"), QString(), TTIconError, true);
    FVFinestraTip *tip = campo->TipMessaggio()->Finestra();
    ASSERT_TRUE(tip && tip->isVisible());
    const QPoint scosto = tip->pos() - casella->mapToGlobal(QPoint(0, 0));
    const QPoint primo = tip->pos();

    // Scrolled by 20 pixels: the balloon 20 pixels higher, still at its box.
    pagina.VScroll()->setValue(20);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->pos(), primo - QPoint(0, 20));
    EXPECT_EQ(tip->pos() - casella->mapToGlobal(QPoint(0, 0)), scosto);

    // Scrolled to the bottom: the box is out of view, and so is the balloon.
    pagina.VScroll()->setValue(pagina.VScroll()->maximum());
    QCoreApplication::processEvents();
    EXPECT_FALSE(tip->isVisible());

    // Back at the top: the balloon is back at its box.
    pagina.VScroll()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->pos(), primo);
    pagina.ChiudiQuadro();
}
