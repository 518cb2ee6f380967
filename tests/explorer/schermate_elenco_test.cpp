// Pictures of the record list and of an open sub-card, kept in the build
// folder (artefacts/*.png) for a person to look at; under xvfb-run with
// QT_QPA_PLATFORM=xcb they show the windows as the desktop draws them. The
// tests also check what the pictures are for: amounts that fit their column,
// headings that fit, bar captions that fit their buttons.
#include "HostElenco.h"
#include "common/Schermata.h"
#include "explorer/ui/FVInternalButton.h"

#include <QHeaderView>
#include <QPushButton>

using namespace dicor;
using namespace explorertest;

namespace {

class SchermateElenco : public HostElencoTest {
protected:
    static void Salva(QWidget *w, const QString &nome) { fvtest::SalvaSchermata(w, nome); }
};

TEST_F(SchermateElenco, ElencoESottoScheda)
{
    avvia(ElementiElenco(QStringLiteral("3*")));
    host->resize(1000, 560);
    QCoreApplication::processEvents();
    Salva(host.get(), QStringLiteral("ExplorerElenco"));
    QTableView *g = host->griglia;
    const QFontMetrics testo(g->font());
    for (int r = 0; r < g->model()->rowCount(); ++r)
        EXPECT_LE(testo.horizontalAdvance(g->model()->index(r, 1).data().toString()) + 6, g->columnWidth(1)) << r;
    const QFontMetrics testata(g->horizontalHeader()->font());
    for (int c = 0; c < g->model()->columnCount(); ++c)
        EXPECT_LE(testata.horizontalAdvance(g->model()->headerData(c, Qt::Horizontal).toString()),
                  g->columnWidth(c)) << c;

    bar->ModificaScheda(30, 1, false, 0);
    bar->cmdGrid_Click(1);
    QCoreApplication::processEvents();
    Salva(host.get(), QStringLiteral("ExplorerSottoScheda"));
    FVInternalButton *barra = bar->ButtonSchedaInterna();
    ASSERT_TRUE(barra);
    for (int i = 0; i < 3; ++i) {
        QPushButton *p = barra->Pulsante(i);
        EXPECT_LE(QFontMetrics(p->font()).horizontalAdvance(QString(p->text()).remove(u'&')), p->width()) << i;
    }
}

} // namespace
