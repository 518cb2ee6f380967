// Balloon and hover tips on a window, offscreen.
#include "classlib/ui/FVTooltip.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        finestra.resize(300, 200);
        campo = new QLineEdit(&finestra);
        campo->setGeometry(20, 40, 120, 24);
        finestra.show();
    }

    int finestreTip() const
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<FVFinestraTip *>(w))
                ++n;
        return n;
    }

    QWidget finestra;
    QLineEdit *campo = nullptr;
};

TEST_F(TooltipTest, BalloonShowsAtTheTopRightCornerOfTheControlAndHides)
{
    FVTooltip tip;
    tip.Style(TTBalloon);
    tip.TipText(QStringLiteral("Valore massimo consentito: 100"));
    tip.Icon(TTIconError);
    tip.Title(QStringLiteral("Errore!!!"));
    tip.BackColor(0xC0C0FF);
    ASSERT_TRUE(tip.Create(campo));
    FVFinestraTip *w = tip.Finestra();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());

    const QPoint cursore = QCursor::pos();
    tip.Show(campo);
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), finestra.focusWidget());
    EXPECT_TRUE(w->balloon());
    EXPECT_EQ(w->titolo(), QStringLiteral("Errore!!!"));
    EXPECT_EQ(w->icona(), TTIconError);
    EXPECT_EQ(w->testo(), QStringLiteral("Valore massimo consentito: 100"));
    EXPECT_EQ(w->sfondo(), QColor(255, 192, 192));
    // The stem points at the field's top-right corner and stays there.
    const QPoint angolo = campo->mapToGlobal(QPoint(campo->width(), 0));
    EXPECT_LE(std::abs(w->geometry().top() - angolo.y()), 1);
    EXPECT_GT(w->geometry().right(), angolo.x());
    EXPECT_LT(w->geometry().left(), angolo.x());
    EXPECT_EQ(QCursor::pos(), cursore);

    // A tip opened by Show stays until Hide.
    QTest::qWait(50);
    EXPECT_TRUE(w->isVisible());
    tip.Hide();
    EXPECT_FALSE(w->isVisible());
}

// The window is dragged while a balloon is open: the balloon goes with it and
// still points at its field; a closed one stays closed.
TEST_F(TooltipTest, BalloonFollowsItsWindowWhenItMoves)
{
    FVTooltip tip;
    tip.Style(TTBalloon);
    tip.TipText(QStringLiteral("Valore massimo consentito: 100"));
    ASSERT_TRUE(tip.Create(campo));
    FVFinestraTip *w = tip.Finestra();
    finestra.move(100, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.pos() == QPoint(100, 100); }));
    tip.Show(campo);
    ASSERT_TRUE(w->isVisible());
    const QPoint scosto = w->pos() - campo->mapToGlobal(QPoint(0, 0));

    for (const QPoint &dove : {QPoint(260, 180), QPoint(40, 300), QPoint(41, 300)}) {
        const QPoint campoPrima = campo->mapToGlobal(QPoint(0, 0));
        finestra.move(dove);
        ASSERT_TRUE(QTest::qWaitFor([&] { return campo->mapToGlobal(QPoint(0, 0)) != campoPrima; }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        const QPoint ora = w->pos() - campo->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(ora.x(), scosto.x()) << dove.x() << "," << dove.y();
        EXPECT_EQ(ora.y(), scosto.y()) << dove.x() << "," << dove.y();
    }

    tip.Hide();
    finestra.move(120, 120);
    QTest::qWait(20);
    EXPECT_FALSE(w->isVisible());
}

// A balloon on a field of a scrolling page (a viewport holding a taller
// panel that moves): it follows the field while the page scrolls, hides
// while the field is out of view or the window is minimised, and comes
// back with it, pointing at its field again.
TEST_F(TooltipTest, BalloonFollowsItsFieldWhenThePageScrolls)
{
    QWidget pagina;
    pagina.resize(320, 200);
    auto *vista = new QWidget(&pagina);
    vista->setGeometry(10, 10, 240, 100);
    auto *pannello = new QWidget(vista);
    pannello->setGeometry(0, 0, 240, 400);
    auto *casella = new QLineEdit(pannello);
    casella->setGeometry(20, 150, 120, 24);
    pagina.move(100, 100);
    pagina.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pagina));

    FVTooltip tip;
    tip.Style(TTBalloon);
    tip.TipText(QStringLiteral("Valore massimo consentito: 100"));
    ASSERT_TRUE(tip.Create(casella));
    FVFinestraTip *w = tip.Finestra();
    pannello->move(0, -100); // the field at 50-74 of the view
    tip.Show(casella);
    ASSERT_TRUE(w->isVisible());
    const QPoint scosto = w->pos() - casella->mapToGlobal(QPoint(0, 0));
    const auto alSuoPosto = [&] { return w->isVisible() && w->pos() - casella->mapToGlobal(QPoint(0, 0)) == scosto; };

    struct Passo {
        int pannello;   // the panel's top (the page scrolled by as much)
        bool minimizzata;
        bool visibile;
    };
    const Passo passi[] = {
        {-120, false, true},  // scrolled on by 20: the balloon with it
        {-80, false, true},   // back, the field lower in the view
        {-170, false, false}, // the field above the view (4 of its 24 pixels in it)
        {0, false, false},    // the field below the view
        {-100, false, true},  // back in view
        {-100, true, false},  // the window minimised
        {-100, false, true},  // restored
    };
    for (const Passo &p : passi) {
        SCOPED_TRACE(testing::Message() << p.pannello << (p.minimizzata ? " minimised" : ""));
        pannello->move(0, p.pannello);
        if (p.minimizzata)
            pagina.showMinimized();
        else if (pagina.isMinimized())
            pagina.showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->isVisible(), p.visibile);
        EXPECT_TRUE(w->aperto());
        if (p.visibile)
            EXPECT_TRUE(alSuoPosto()) << w->pos().y() << " " << casella->mapToGlobal(QPoint(0, 0)).y();
    }

    // A closed balloon stays closed whatever the page does.
    tip.Hide();
    pannello->move(0, -90);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->aperto());
}

TEST_F(TooltipTest, ShowOnAHiddenControlHidesTheTip)
{
    FVTooltip tip;
    tip.TipText(QStringLiteral("x"));
    tip.Create(campo);
    tip.Show(campo);
    ASSERT_TRUE(tip.Finestra()->isVisible());
    campo->hide();
    tip.Show(campo);
    EXPECT_FALSE(tip.Finestra()->isVisible());
}

TEST_F(TooltipTest, TitleAndColoursBeforeAndAfterCreate)
{
    // Before Create: a title with no icon shows, a black background keeps the default.
    FVTooltip prima;
    prima.Title(QStringLiteral("Titolo"));
    prima.BackColor(0);
    prima.ForeColor(0);
    prima.Create(campo);
    EXPECT_EQ(prima.Finestra()->titolo(), QStringLiteral("Titolo"));
    EXPECT_FALSE(prima.Finestra()->sfondo().isValid());
    EXPECT_FALSE(prima.Finestra()->coloreTesto().isValid());

    // After Create: a title with no icon leaves the window's title unchanged,
    // a black background paints it black.
    FVTooltip dopo;
    dopo.Create(campo);
    dopo.Title(QStringLiteral("Titolo"));
    EXPECT_EQ(dopo.Title(), QStringLiteral("Titolo"));
    EXPECT_TRUE(dopo.Finestra()->titolo().isEmpty());
    dopo.Icon(TTIconWarning);
    EXPECT_EQ(dopo.Finestra()->titolo(), QStringLiteral("Titolo"));
    EXPECT_EQ(dopo.Finestra()->icona(), TTIconWarning);
    dopo.BackColor(0);
    EXPECT_EQ(dopo.Finestra()->sfondo(), QColor(Qt::black));
    dopo.ForeColor(0x0000FF);
    EXPECT_EQ(dopo.Finestra()->coloreTesto(), QColor(255, 0, 0));
    dopo.TipText(QStringLiteral("nuovo"));
    EXPECT_EQ(dopo.TipText(), QStringLiteral("nuovo"));
    EXPECT_EQ(dopo.Finestra()->testo(), QStringLiteral("nuovo"));
}

TEST_F(TooltipTest, CreateTwiceLeavesOneWindowAndDestroyIsIdempotent)
{
    const int prima = finestreTip();
    auto tip = std::make_unique<FVTooltip>();
    tip->Create(campo);
    QPointer<FVFinestraTip> primo = tip->Finestra();
    tip->Create(campo);
    EXPECT_TRUE(primo.isNull());
    EXPECT_EQ(finestreTip(), prima + 1);
    tip->Destroy();
    EXPECT_EQ(tip->Finestra(), nullptr);
    tip->Destroy();
    tip->Show(campo); // no window: nothing happens
    tip.reset();
    EXPECT_EQ(finestreTip(), prima);
}

TEST_F(TooltipTest, TipDiesWithItsToolWindow)
{
    FVTooltip tip;
    {
        QWidget altra;
        auto *c = new QLineEdit(&altra);
        tip.Create(c);
        ASSERT_NE(tip.Finestra(), nullptr);
    }
    EXPECT_EQ(tip.Finestra(), nullptr);
    tip.Show();
    tip.Hide();
}

TEST_F(TooltipTest, HoverTipShowsAfterTheDelayAndHidesAfterTheVisibleTime)
{
    FVTooltip tip;
    tip.TipText(QStringLiteral("F4 = Ricerca"));
    tip.Icon(TTIconInfo);
    tip.DelayTime(20);
    tip.VisibleTime(150);
    tip.Create(campo);
    FVFinestraTip *w = tip.Finestra();
    EXPECT_EQ(w->ritardoComparsa(), 20);
    EXPECT_EQ(w->durataVisibile(), 150);
    EXPECT_FALSE(w->balloon());

    QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), campo->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(campo, &entra);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isVisible(); }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 2000));

    // Leaving the tool before the delay shows nothing.
    QApplication::sendEvent(campo, &entra);
    QEvent esce(QEvent::Leave);
    QApplication::sendEvent(campo, &esce);
    QTest::qWait(60);
    EXPECT_FALSE(w->isVisible());
}

} // namespace

// A balloon titled with a field's whole label wraps the title instead of
// cutting it: every word shows, inside the balloon, in lines no wider than
// the balloon's text width.
TEST_F(TooltipTest, ALongTitleWrapsInsideTheBalloon)
{
    const QString titolo = QStringLiteral(
        "VL35 Crediti ricevuti da società di gestione del risparmio utilizzati nella presente "
        "dichiarazione - Importo");
    FVTooltip tip;
    tip.Style(TTBalloon);
    tip.TipText(QStringLiteral("Valore massimo consentito: 69.727"));
    tip.Icon(TTIconError);
    tip.Title(titolo);
    ASSERT_TRUE(tip.Create(campo));
    tip.Show(campo);
    FVFinestraTip *w = tip.Finestra();
    ASSERT_TRUE(w && w->isVisible());
    QLabel *etichetta = nullptr;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->text() == titolo)
            etichetta = l;
    ASSERT_NE(etichetta, nullptr);
    EXPECT_TRUE(w->rect().contains(etichetta->geometry()));
    EXPECT_LE(etichetta->width(), FVFinestraTip::LarghezzaMassimaTesto());
    const QRect servito = etichetta->fontMetrics().boundingRect(QRect(0, 0, etichetta->width(), 10000),
                                                                Qt::TextWordWrap, titolo);
    EXPECT_LE(servito.height(), etichetta->height());
    EXPECT_GE(etichetta->height(), 2 * etichetta->fontMetrics().height()); // wrapped
    EXPECT_LE(w->width(), FVFinestraTip::LarghezzaMassimaTesto() + 80);
    tip.Hide();
}
