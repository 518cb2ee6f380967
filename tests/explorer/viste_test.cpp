// The explorer control's layout, its three views with their captions,
// messages and events, the tab order inside a view, printing a print card
// and taking a card out of use.
#include "BancoExplorer.h"
#include "explorer/GeometriaExplorer.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace dicor;
using namespace explorertest;

TEST(GeometriaExplorer, SchermoA96Punti)
{
    const auto g = CalcolaGeometriaExplorer(10000, 6000, 15, 15, true);
    EXPECT_EQ(g.menu, QRect(0, 0, 3400, 6000));
    EXPECT_EQ(g.browser, QRect(-150, -30, 3580, 6060));
    EXPECT_EQ(g.intestazione, QRect(3400, 0, 6600, 480));
    EXPECT_EQ(g.titolo, QRect(3400, 580, 6600, 375));
    EXPECT_EQ(g.ok.topLeft(), QPoint(7570, 5490));
    EXPECT_EQ(g.annulla.topLeft(), QPoint(8770, 5490));
    EXPECT_EQ(g.guida, QRect(3535, 5490, 1095, 375));
    EXPECT_EQ(g.ricerca, QPoint(4735, 5490));
    EXPECT_EQ(g.riga, QRect(3535, 5355, 6330, 15));
    EXPECT_EQ(g.contenuto, QRect(3535, 1090, 6330, 4115));

    const auto senzaTitoli = CalcolaGeometriaExplorer(10000, 6000, 15, 15, false);
    EXPECT_EQ(senzaTitoli.contenuto, QRect(3535, 715, 6330, 4490));
}

TEST(GeometriaExplorer, AltreRisoluzioni)
{
    // At 120 dots per inch a pixel is 12 twips: the header is 384 high.
    const auto g = CalcolaGeometriaExplorer(10000, 6000, 12, 12, true);
    EXPECT_EQ(g.intestazione.height(), 384);
    EXPECT_EQ(g.contenuto.top(), 384 + 100 + 375 + 135);
    EXPECT_EQ(g.browser.left(), -120);
}

class VisteTest : public BancoExplorer {};

TEST_F(VisteTest, ControlloDisposto)
{
    avvia(2, false);
    // The control fills its host; the frames stand in the content area.
    EXPECT_EQ(bar->geometry(), host->rect());
    const int W = bar->width(), H = bar->height();
    auto *corInput = host->findChild<QGroupBox *>(QStringLiteral("corInput0"));
    // Logical resolution of the offscreen screen.
    const double t = 1440.0 / bar->logicalDpiX();
    const auto g = CalcolaGeometriaExplorer(qRound(W * t), qRound(H * t), t, 1440.0 / bar->logicalDpiY(), true);
    EXPECT_NEAR(corInput->x(), g.contenuto.x() / t, 1);
    EXPECT_NEAR(corInput->y(), g.contenuto.y() / t, 1);
    EXPECT_NEAR(corInput->width(), g.contenuto.width() / t, 1);
    EXPECT_NEAR(bar->ButtonOK()->x(), g.ok.x() / t, 1);

    const int primaTop = corInput->y();
    bar->MostraTitoliScheda(false);
    EXPECT_TRUE(bar->Titolo()->isHidden());
    EXPECT_NEAR(primaTop - corInput->y(), 375 / t, 1);
    // The card in view stays shown through the layout.
    EXPECT_TRUE(corInput->isVisible());
}

// One view switch: what the test asks, and what the control must show.
struct CasoVista {
    const char *nome;
    bool elenco;
    std::function<void(BarBanco &)> azione;
    int vista;
    int scheda;
    const char *titolo;
    const char *ok;
    bool okVisibile;
    const char *annulla;
    QStringList eventi;
};

class TabellaViste : public VisteTest, public ::testing::WithParamInterface<CasoVista> {};

TEST_P(TabellaViste, VistaDidascalieMessaggio)
{
    const CasoVista &c = GetParam();
    avvia(3, c.elenco, 2);
    c.azione(*bar);
    EXPECT_EQ(bar->Visualizza(), c.vista);
    EXPECT_EQ(c.vista == fvExplorerBar::VistaStampa ? bar->SchedaStampa() : bar->SchedaInput(), c.scheda);
    EXPECT_EQ(bar->Titolo()->text(), QString::fromUtf8(c.titolo));
    EXPECT_EQ(bar->ButtonOK()->text(), QString::fromUtf8(c.ok));
    EXPECT_EQ(!bar->ButtonOK()->isHidden(), c.okVisibile);
    EXPECT_EQ(bar->ButtonANNULLA()->text(), QString::fromUtf8(c.annulla));
    EXPECT_EQ(registro.filter(QRegularExpression(QStringLiteral("^(msg:|SchedaVisualizza)"))), c.eventi);
}

INSTANTIATE_TEST_SUITE_P(
    Viste, TabellaViste,
    ::testing::Values(
        CasoVista{"Scheda2", false, [](BarBanco &b) { b.MostraSchedaInput(1, QString()); }, 2, 1, "Scheda 2",
                  "&Invia", true, "&Annulla", {"msg:EditMode2", "SchedaVisualizza:2:1"}},
        CasoVista{"TitoloDato", false, [](BarBanco &b) { b.MostraSchedaInput(2, QStringLiteral("Altro")); }, 2,
                  2, "Altro", "&Invia", true, "&Annulla", {"msg:EditMode3", "SchedaVisualizza:2:2"}},
        CasoVista{"CorniceAnnidata", false, [](BarBanco &b) { b.MostraSchedaInput(27, QString()); }, 2, 1,
                  "Scheda 2", "&Invia", true, "&Annulla", {"msg:EditMode2", "SchedaVisualizza:2:1"}},
        CasoVista{"Nessuna", false, [](BarBanco &b) { b.MostraSchedaInput(255, QString()); }, 2, 0,
                  "Scheda 1", "&Invia", true, "&Annulla", {"msg:EditMode1", "SchedaVisualizza:2:0"}},
        CasoVista{"Elenco", true, [](BarBanco &b) { b.MostraSchedaInput(1, QString()); b.MostraElenco(QString()); },
                  3, 255, "Elenco anagrafico", "&Invia", false, "&Chiudi",
                  {"msg:EditMode2", "SchedaVisualizza:2:1", "msg:EditModeOFF", "SchedaVisualizza:3:255"}},
        CasoVista{"ElencoConTitolo", true, [](BarBanco &b) { b.MostraElenco(QStringLiteral("Scelta")); }, 3,
                  255, "Scelta", "&Invia", false, "&Chiudi", {"msg:EditModeOFF", "SchedaVisualizza:3:255"}},
        CasoVista{"Stampa", false,
                  [](BarBanco &b) { b.Visualizza(fvExplorerBar::VistaStampa); },
                  4, 0, "Stampa 1", "&Stampa", true, "&Annulla", {"SchedaVisualizza:4:0"}},
        CasoVista{"StampaChiusaSullaScheda", false,
                  [](BarBanco &b) {
                      b.MostraSchedaInput(1, QString());
                      b.Visualizza(fvExplorerBar::VistaStampa);
                      b.MostraSchedaStampa(2);
                  },
                  2, 1, "Scheda 2", "&Invia", true, "&Annulla",
                  {"msg:EditMode2", "SchedaVisualizza:2:1", "SchedaVisualizza:4:0"}},
        CasoVista{"StampaChiusaSullElenco", true,
                  [](BarBanco &b) {
                      b.Visualizza(fvExplorerBar::VistaStampa);
                      b.MostraSchedaStampa(2);
                  },
                  3, 255, "Elenco anagrafico", "&Invia", false, "&Chiudi", {"SchedaVisualizza:4:0"}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(VisteTest, ElencoSenzaSchedeMostraSeleziona)
{
    avvia(0, true);
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaElenco);
    EXPECT_EQ(bar->ButtonOK()->text(), "&Seleziona");
    EXPECT_FALSE(bar->ButtonOK()->isHidden());
    EXPECT_EQ(bar->ButtonANNULLA()->text(), "&Chiudi");
}

TEST_F(VisteTest, TitoliNascostiElencoSenzaTitolo)
{
    avvia(1, true);
    bar->MostraTitoliScheda(false);
    bar->MostraElenco(QString());
    EXPECT_EQ(bar->Titolo()->text(), "");
}

TEST_F(VisteTest, CorniceMancanteCambiaComunqueLaVista)
{
    // A card whose frame the host lacks.
    avvia(2, false);
    bar->MostraSchedaInput(5, QString());
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    EXPECT_EQ(bar->SchedaInput(), 5);
    EXPECT_EQ(bar->Titolo()->text(), "");
    EXPECT_EQ(eventi(), QStringList({"msg:EditMode6", "SchedaVisualizza:2:5"}));
}

TEST_F(VisteTest, SchedePrecedentiRestanoSotto)
{
    avvia(2, false);
    auto *c0 = host->findChild<QGroupBox *>(QStringLiteral("corInput0"));
    auto *c1 = host->findChild<QGroupBox *>(QStringLiteral("corInput1"));
    bar->MostraSchedaInput(1, QString());
    bar->MostraSchedaInput(0, QString());
    EXPECT_TRUE(c0->isVisible());
    EXPECT_TRUE(c1->isVisible());
    // Only the current card's controls are tab stops, and it has the focus.
    EXPECT_TRUE(host->campi[0]->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(host->campi[1]->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(host->focusWidget(), host->campi[0]);
    // In the list only the grid is a tab stop.
    avvia(2, true);
    bar->MostraSchedaInput(0, QString());
    bar->MostraElenco(QString());
    EXPECT_FALSE(host->campi[0]->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(host->griglia->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(host->focusWidget(), host->griglia);
}

TEST_F(VisteTest, PrimoFuocoConAsterisco)
{
    avvia(2, false);
    auto *c1 = host->findChild<QGroupBox *>(QStringLiteral("corInput1"));
    auto *annidata = new QGroupBox(c1);
    annidata->setObjectName(QStringLiteral("corInput20"));
    auto *etichetta = new QLabel(QStringLiteral("Nome"), annidata);
    auto *spunta = new QCheckBox(annidata);
    auto *nascosta = new QLineEdit(annidata);
    nascosta->setProperty("Tag", QStringLiteral("*"));
    nascosta->hide();
    // Without a "*" the card's first control has the focus.
    bar->MostraSchedaInput(1, QString());
    EXPECT_EQ(host->focusWidget(), host->campi[1]);
    EXPECT_TRUE(spunta->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(host->campi[0]->focusPolicy() & Qt::TabFocus);
    // A later control of a nested frame marked "*" takes it; a hidden one does not.
    spunta->setProperty("Tag", QStringLiteral("*"));
    bar->MostraSchedaInput(0, QString());
    EXPECT_FALSE(spunta->focusPolicy() & Qt::TabFocus);
    bar->MostraSchedaInput(1, QString());
    EXPECT_EQ(host->focusWidget(), spunta);
    // A control that never was a tab stop stays without one.
    EXPECT_EQ(etichetta->focusPolicy(), Qt::NoFocus);
}

TEST_F(VisteTest, StampaDiUnaSchedaStampa)
{
    avvia(1, false, 1);
    bar->Visualizza(fvExplorerBar::VistaStampa);
    registro.clear();
    // OK validates, prints and closes the print card.
    bar->PremiPulsante(0);
    EXPECT_EQ(eventi(), QStringList({"StampaValidate", "Stampa:0"}));
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);

    // Without a printer nothing is printed, and the card still closes.
    ImpostaLettoreStampante([] { return QString(); });
    bar->Visualizza(fvExplorerBar::VistaStampa);
    registro.clear();
    bar->PremiPulsante(0);
    EXPECT_EQ(eventi(), QStringList({"StampaValidate"}));
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
}

TEST_F(VisteTest, SchedaStampaSenzaCorniceStampataSubito)
{
    avvia(1, false, 2, 1, /*corniciStampa*/ 1);
    registro.clear();
    pagina->Assegna(QStringLiteral("#CMD:Stampa2"));
    EXPECT_EQ(eventi(), QStringList({"SchedaModificata", "Stampa:1"}));
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    EXPECT_EQ(bar->SchedaStampa(), 1);
}

TEST_F(VisteTest, DuranteLaStampaMenuEPulsantiSpenti)
{
    avvia(1, false, 1);
    bar->ButtonANNULLA()->setEnabled(false); // the host's own choice is kept
    bar->Visualizza(fvExplorerBar::VistaStampa);
    QWidget *picHelp = bar->findChild<QWidget *>(QStringLiteral("picHelp"));
    bool menu = true, ok = true;
    Qt::CursorShape cursore = Qt::ArrowCursor;
    host->inStampa = [&] {
        menu = picHelp->isEnabled();
        ok = bar->ButtonOK()->isEnabled();
        cursore = host->cursor().shape();
    };
    bar->PremiPulsante(0);
    EXPECT_FALSE(menu);
    EXPECT_FALSE(ok);
    EXPECT_EQ(cursore, Qt::WaitCursor);
    EXPECT_TRUE(picHelp->isEnabled());
    EXPECT_TRUE(bar->ButtonOK()->isEnabled());
    EXPECT_FALSE(bar->ButtonANNULLA()->isEnabled());
    EXPECT_EQ(host->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(VisteTest, BarraPulsantiSottoLaGrigliaDellaScheda)
{
    avvia(2, false, 0, -1, -1, {QStringLiteral("2"), QStringLiteral("1")});
    auto *c0 = host->findChild<QGroupBox *>(QStringLiteral("corInput0"));
    auto *griglia = new QTableView(c0);
    griglia->setObjectName(QStringLiteral("grdInput0"));
    griglia->setGeometry(10, 20, 300, 100);
    auto *c1 = host->findChild<QGroupBox *>(QStringLiteral("corInput1"));
    auto *griglia1 = new QTableView(c1);
    griglia1->setObjectName(QStringLiteral("grdInput1"));
    griglia1->setGeometry(5, 5, 200, 50);
    auto *barra = new QWidget(host.get());
    barra->setObjectName(QStringLiteral("cmdGridButton"));
    barra->resize(120, 24);
    QWidget *pulsanti[3];
    for (auto *&p : pulsanti)
        p = new QPushButton(barra);
    bar->ImpostaBarra(barra, pulsanti[0], pulsanti[1], pulsanti[2]);

    // Two buttons: Aggiungi and Elimina, right-aligned 100 twips under the grid.
    bar->MostraSchedaInput(0, QString());
    EXPECT_EQ(barra->parentWidget(), c0);
    EXPECT_FALSE(barra->isHidden());
    EXPECT_FALSE(pulsanti[0]->isHidden());
    EXPECT_TRUE(pulsanti[1]->isHidden());
    EXPECT_FALSE(pulsanti[2]->isHidden());
    EXPECT_EQ(barra->x(), 10 + 300 - 120);
    EXPECT_EQ(barra->y(), 20 + 100 + qRound(100 * bar->logicalDpiY() / 1440.0));
    EXPECT_FALSE(barra->focusPolicy() & Qt::TabFocus);
    // One button: Modifica only, under the other card's grid.
    bar->MostraSchedaInput(1, QString());
    EXPECT_EQ(barra->parentWidget(), c1);
    EXPECT_TRUE(pulsanti[0]->isHidden());
    EXPECT_FALSE(pulsanti[1]->isHidden());
    EXPECT_TRUE(pulsanti[2]->isHidden());
}

TEST_F(VisteTest, NascondiSchedaInput)
{
    avvia(3, false);
    registro.clear();
    bar->NascondiSchedaInput(3);
    EXPECT_FALSE(host->findChild<QGroupBox *>(QStringLiteral("corInput2"))->isEnabled());
    EXPECT_TRUE(host->findChild<QGroupBox *>(QStringLiteral("corInput1"))->isEnabled());
    EXPECT_EQ(registro, QStringList({"display:itmONScheda3=none", "sempre:itmONScheda3", "display:itmScheda3=none",
                                     "sempre:itmScheda3",
                                     "script:itmScheda3.style.display = \"block\";=>itmScheda3.style.display = "
                                     "\"none\";"}));
    // PgDn no longer moves onto the card.
    bar->MostraSchedaInput(1, QString());
    QTest::keyClick(host->campi[1], Qt::Key_PageDown);
    EXPECT_EQ(bar->SchedaInput(), 1);
}
