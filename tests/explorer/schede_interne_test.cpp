// The button bar under a card's grid and the internal sub-cards: layout by
// the visible buttons, enabled states, stored properties; opening,
// confirming, cancelling and deleting; the keystroke mode.
#include "HostElenco.h"
#include "explorer/ui/FVInternalButton.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace dicor;
using namespace explorertest;

namespace {

TEST(FVInternalButtonTest, DisposizioneSecondoIPulsantiVisibili)
{
    const struct {
        bool aggiungi, modifica, elimina;
        int sinistre[3]; // of the visible buttons, twips
        int larghezza;
    } casi[] = {
        {true, true, true, {0, 980, 1960}, 2860},
        {false, true, false, {-1, 0, -1}, 900},
        {true, false, true, {0, -1, 980}, 1880},
        {false, false, true, {-1, -1, 0}, 900},
    };
    for (const auto &c : casi) {
        FVInternalButton barra;
        barra.fvAggiungiVisible(c.aggiungi);
        barra.fvModificaVisible(c.modifica);
        barra.fvEliminaVisible(c.elimina);
        const bool visibili[3] = {c.aggiungi, c.modifica, c.elimina};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(barra.Pulsante(i)->isHidden(), !visibili[i]);
            if (visibili[i]) {
                EXPECT_EQ(barra.SinistraTwips(i), c.sinistre[i]);
                EXPECT_NEAR(barra.Pulsante(i)->x(), c.sinistre[i] / 15.0, 1.0);
            }
        }
        EXPECT_EQ(barra.LarghezzaTwips(), c.larghezza);
        EXPECT_EQ(barra.AltezzaTwips(), 260);
        EXPECT_NEAR(barra.width(), c.larghezza / 15.0, 1.0);
    }
    // With no button visible the bar keeps the size it had.
    FVInternalButton barra;
    barra.fvModificaVisible(false);
    barra.fvAggiungiVisible(false);
    const QSize prima = barra.size();
    barra.fvEliminaVisible(false);
    EXPECT_EQ(barra.size(), prima);
    EXPECT_EQ(barra.LarghezzaTwips(), 900);
}

TEST(FVInternalButtonTest, AbilitazioneEProprietaSalvate)
{
    FVInternalButton barra;
    barra.fvEliminaEnabled(false);
    EXPECT_FALSE(barra.Pulsante(2)->isEnabled());
    EXPECT_TRUE(barra.Enabled());
    // Enabled switches the three buttons and leaves the members alone.
    barra.Enabled(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(barra.Pulsante(i)->isEnabled());
    EXPECT_FALSE(barra.Enabled());
    barra.Enabled(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(barra.Pulsante(i)->isEnabled());
    EXPECT_FALSE(barra.fvEliminaEnabled());

    // Only what differs from the defaults is stored; a restored bar takes
    // the stored sizes and states.
    barra.fvModificaVisible(false);
    EXPECT_EQ(barra.Proprieta(), (QVariantMap{{"fvEliminaEnabled", false}, {"fvModificaVisible", false}}));
    FVInternalButton restaurata;
    restaurata.LeggiProprieta({{"ButtonWidth", 600}, {"ButtonDistance", 0}, {"fvAggiungiEnabled", false},
                               {"ButtonHeight", 400}});
    EXPECT_EQ(restaurata.SinistraTwips(2), 1200);
    EXPECT_EQ(restaurata.LarghezzaTwips(), 1800);
    EXPECT_EQ(restaurata.AltezzaTwips(), 400);
    EXPECT_FALSE(restaurata.fvAggiungiEnabled());
    EXPECT_FALSE(restaurata.Pulsante(0)->isEnabled());
    EXPECT_NEAR(restaurata.Pulsante(1)->height(), 400 / 15.0, 1.0);
    EXPECT_EQ(restaurata.Proprieta(), (QVariantMap{{"ButtonWidth", 600}, {"ButtonDistance", 0},
                                                   {"fvAggiungiEnabled", false}, {"ButtonHeight", 400}}));
    // A press reports the button's index.
    QList<int> premuti;
    QObject::connect(&restaurata, &FVInternalButton::Click, [&](int i) { premuti << i; });
    restaurata.Pulsante(2)->click();
    restaurata.Pulsante(1)->click();
    EXPECT_EQ(premuti, QList<int>({2, 1}));
}

class SchedeInterneTest : public HostElencoTest {
protected:
    FVInternalButton *barra = nullptr;

    void avviaScheda(const QString &pulsanti)
    {
        avvia(ElementiElenco(pulsanti));
        barra = bar->ButtonSchedaInterna();
        ASSERT_TRUE(barra);
        EXPECT_EQ(barra->objectName(), "cmdGridButton");
        bar->ModificaScheda(20, 1, false, 0);
        ASSERT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
        registro.clear();
    }
    QStringList eventi() const { return registro.filter(QRegularExpression("^SchedaInterna")); }
    bool aperta() const
    {
        return bar->SottoSchedaAperta() != 0 && !host->sottoScheda->isHidden() && !bar->Enabled() &&
               !barra->Enabled();
    }
    bool chiusa() const
    {
        return bar->SottoSchedaAperta() == 0 && host->sottoScheda->isHidden() && bar->Enabled() && barra->Enabled();
    }
};

TEST_F(SchedeInterneTest, LaBarraSottoLaGrigliaDellaScheda)
{
    avviaScheda(QStringLiteral("2*"));
    EXPECT_EQ(barra->parentWidget(), host->campi[0]->parentWidget());
    EXPECT_FALSE(barra->isHidden());
    EXPECT_TRUE(barra->fvAggiungiVisible());
    EXPECT_FALSE(barra->fvModificaVisible());
    EXPECT_TRUE(barra->fvEliminaVisible());
    // Right-aligned with the grid, 100 twips under it.
    const QRect g = host->grigliaScheda->geometry();
    EXPECT_EQ(barra->x() + barra->width(), g.right() + 1);
    EXPECT_EQ(barra->y(), g.bottom() + 1 + qRound(100 * bar->logicalDpiY() / 1440.0));
    EXPECT_NEAR(barra->width(), 1880 / 15.0, 1.0);
}

TEST_F(SchedeInterneTest, AggiungiConfermaEAnnulla)
{
    avviaScheda(QStringLiteral("3*"));
    barra->Pulsante(0)->click();
    // The host's change of the operation counts for nothing.
    EXPECT_EQ(eventi(), QStringList({"SchedaInternaVisualizza:0:1"}));
    EXPECT_TRUE(aperta());
    EXPECT_EQ(host->cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(host->sottoScheda->cursor().shape(), Qt::ArrowCursor);
    // Only the sub-card's controls take part in the tab order.
    EXPECT_TRUE(host->campoSotto->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(host->campi[0]->focusPolicy() & Qt::TabFocus);

    // A host that refuses the confirmation keeps the sub-card open.
    host->annullaConfermaInterna = true;
    bar->PremiPulsante(0);
    EXPECT_EQ(eventi(), QStringList({"SchedaInternaVisualizza:0:1", "SchedaInternaConferma:0:2"}));
    EXPECT_TRUE(aperta());
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    // Accepted: it closes, the card stays.
    host->annullaConfermaInterna = false;
    bar->PremiPulsante(0);
    EXPECT_TRUE(chiusa());
    EXPECT_EQ(host->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(host->campi[0]->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    EXPECT_EQ(registro.filter("SchedaConferma").size(), 0); // the card itself was not saved

    // Modifica opens it too; Annulla closes it without an event and the
    // card stays in view.
    registro.clear();
    bar->ModificaSchedaInterna();
    EXPECT_TRUE(aperta());
    bar->PremiPulsante(1);
    EXPECT_EQ(eventi(), QStringList({"SchedaInternaVisualizza:0:2"}));
    EXPECT_TRUE(chiusa());
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
}

TEST_F(SchedeInterneTest, EliminaETastoEsc)
{
    avviaScheda(QStringLiteral("3*"));
    // With no sub-card open only the host hears of it.
    barra->Pulsante(2)->click();
    EXPECT_EQ(eventi(), QStringList({"SchedaInternaElimina:0"}));
    EXPECT_TRUE(chiusa());
    // Called while one is open (the bar is disabled then): it closes, unless
    // the host stops it.
    bar->cmdGrid_Click(0);
    host->annullaEliminaInterna = true;
    bar->cmdGrid_Click(2);
    EXPECT_TRUE(aperta());
    host->annullaEliminaInterna = false;
    bar->cmdGrid_Click(2);
    EXPECT_TRUE(chiusa());

    // The page's commands do the same as the bar.
    registro.clear();
    pagina->Assegna("#CMD:AggiungiScheda");
    EXPECT_TRUE(aperta());
    pagina->Assegna("#CMD:EliminaScheda");
    EXPECT_TRUE(chiusa());
    pagina->Assegna("#CMD:ModificaScheda");
    EXPECT_EQ(eventi(), QStringList({"SchedaInternaVisualizza:0:1", "SchedaInternaElimina:0",
                                     "SchedaInternaVisualizza:0:2"}));
    // Esc cancels the sub-card, not the card.
    QApplication::setActiveWindow(host.get());
    host->campoSotto->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->campoSotto->hasFocus(); }, 5000));
    QTest::keyClick(host->campoSotto, Qt::Key_Escape);
    EXPECT_TRUE(chiusa());
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    // Insert on the card presses the bar's Aggiungi.
    host->campi[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->campi[0]->hasFocus(); }, 5000));
    registro.clear();
    QTest::keyClick(host->campi[0], Qt::Key_Insert);
    EXPECT_EQ(eventi(), QStringList({"SchedaInternaVisualizza:0:1"}));
    EXPECT_TRUE(aperta());
}

// Records the keys that reach a widget.
class TastiRicevuti : public QObject {
public:
    QList<int> tasti;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            tasti << static_cast<QKeyEvent *>(e)->key();
        return false;
    }
};

TEST_F(SchedeInterneTest, SenzaSottoSchedeIPulsantiSonoTastiPerLaGriglia)
{
    avviaScheda(QStringLiteral("3"));
    TastiRicevuti ricevuti;
    host->grigliaScheda->installEventFilter(&ricevuti);
    barra->Pulsante(1)->click();
    barra->Pulsante(0)->click();
    barra->Pulsante(2)->click();
    // The keys are handled after the press, in order.
    EXPECT_TRUE(ricevuti.tasti.isEmpty());
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ricevuti.tasti, QList<int>({Qt::Key_Return, Qt::Key_Insert, Qt::Key_Delete}));
    EXPECT_TRUE(eventi().isEmpty());
    EXPECT_TRUE(chiusa());
}

} // namespace
