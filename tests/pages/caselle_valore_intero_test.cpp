// What a box shows of what it holds: the whole value wherever the box's
// width allows (a smaller type if need be), else its start, with the end
// scrolling within the box; after typing and after the page is opened again.
#include "PaginaFixture.h"

#include "app/CatalogoPagine.h"
#include "pages/ui/ApriPagina.h"
#include "pages/ui/frmQuadroVB.h"

#include <QLineEdit>

using namespace dicor;

namespace {

// The whole text is in view: it fits the box without scrolling (the line
// edit's own margins and the caret beside it).
bool TuttoInVista(const QLineEdit *e)
{
    return QFontMetrics(e->font()).horizontalAdvance(e->text()) + 1 <= e->width() - 4;
}

// The text would fit the box in the smallest type a box that takes input
// is given (6.5 points).
bool StaNelTipoPiuPiccolo(const QLineEdit *e)
{
    QFont f = e->font();
    f.setPointSizeF(6.5);
    return QFontMetrics(f).horizontalAdvance(e->text()) + 1 <= e->width() - 4;
}

// At least its start is in view: whole, or its caret before the first
// character, at the box's left edge (not scrolled out to the left).
bool InizioInVista(QLineEdit *e)
{
    e->repaint();
    return TuttoInVista(e)
        || (e->cursorPosition() == 0 && e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() >= -4);
}

class CaselleTest : public fvtest::PaginaTest {};

} // namespace

// An 18-digit foreign tax code in VB1.2: whole after typing and after the
// page is opened again.
TEST_F(CaselleTest, IlCodiceEsteroDi18CifreSiVedeIntero)
{
    Moduli(1);
    const QString codice = QStringLiteral("913100007109367990");
    {
        frmQuadroVB pagina;
        Mostra(pagina);
        auto *e = qobject_cast<QLineEdit *>(pagina.Controllo("VB001002"));
        ASSERT_NE(e, nullptr);
        Scrivi(pagina, "VB001002", codice);
        EXPECT_EQ(e->text(), codice);
        EXPECT_TRUE(TuttoInVista(e)) << e->font().pointSizeF();
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_TRUE(TuttoInVista(e));
        pagina.PulsanteQuadro(0);
        ASSERT_TRUE(pagina.Scaricata());
    }
    frmQuadroVB riaperta;
    Mostra(riaperta);
    auto *e = qobject_cast<QLineEdit *>(riaperta.Controllo("VB001002"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), codice);
    EXPECT_TRUE(TuttoInVista(e)) << e->font().pointSizeF();
    EXPECT_EQ(e->cursorPosition(), 0);
    riaperta.ChiudiQuadro();
}

// Every text box of every page, loaded with the longest value it can hold
// (of its widest letters): the value shows whole when it has a length (the
// style's or the page's) that the box's width can show, else its start.
TEST_F(CaselleTest, OgniCasellaMostraIlValorePiuLungoInteroOIlSuoInizio)
{
    RegistraPagine();
    Moduli(1);
    int caselle = 0;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (p.nomeForm.isEmpty() || !PaginaRegistrata(p.nomeForm))
            continue;
        SCOPED_TRACE(p.nomeForm.toStdString());
        FormQuadro *f = ApriPagina(p.nomeForm);
        ASSERT_NE(f, nullptr);
        for (FVControls *c : f->aControlli()) {
            auto *e = qobject_cast<QLineEdit *>(c->FVOggetto());
            if (!e || e->isHidden() || c->Stile() == FvTextBoxVALUTA)
                continue;
            SCOPED_TRACE(e->objectName().toStdString());
            const bool limitata = e->maxLength() < 1000;
            QString valore;
            switch (c->Stile()) {
            case FvTextBoxDATA: valore = QStringLiteral("28/12/2015"); break;
            case FvTextBoxNUMERI: valore = QString(e->maxLength() < 1000 ? e->maxLength() : 20, u'8'); break;
            default: valore = QString(limitata ? e->maxLength() : 60, u'M'); break;
            }
            c->Valore(valore);
            ++caselle;
            if (limitata && StaNelTipoPiuPiccolo(e))
                EXPECT_TRUE(TuttoInVista(e)) << e->text().toStdString() << " " << e->width() << " px "
                                             << e->font().pointSizeF() << " pt " << e->isEnabled() << " "
                                             << QFontMetrics(e->font()).horizontalAdvance(e->text());
            else
                EXPECT_TRUE(InizioInVista(e)) << e->text().toStdString() << " pos " << e->cursorPosition() << " rect "
                                              << e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() << " vis "
                                              << e->isVisible();
        }
        f->ChiudiQuadro();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(caselle, 100);
}
