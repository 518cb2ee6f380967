// The notice shown before a scheduled update search.
#include "ConfigurazioneFixture.h"
#include "update/ui/frmAvvisaRicerca.h"
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

using AvvisoRicerca = ConfigurazioneFixture;

// The notice is never shown: its texts must be right as soon as it is constructed. That is why the
// beta wording needs a second notice, built after the flag is set.
TEST_F(AvvisoRicerca, TestoEDescrizioneDellaVersione)
{
    frmAvvisaRicerca avviso;
    EXPECT_EQ(avviso.windowTitle(), QStringLiteral("Aggiornamento automatico"));
    EXPECT_EQ(avviso.etcInfo->text(), QStringLiteral("Dicor2016 sta per iniziare la ricerca degli aggiornamenti."));
    EXPECT_EQ(avviso.etcInfo->toolTip(), QStringLiteral("Versione attuale: 000100000000"));
    EXPECT_EQ(avviso.cmdButton[0]->text(), QStringLiteral("&Controlla adesso"));
    EXPECT_EQ(avviso.cmdButton[1]->text(), QStringLiteral("&Ignora"));
    EXPECT_EQ(avviso.chkManuale->text(), QStringLiteral("Non cercare automaticamente gli aggiornamenti"));
    EXPECT_FALSE(avviso.chkManuale->isChecked());
    EXPECT_FALSE(avviso.AggiornaAdesso);

    statoAggiornamento().VersioneBeta = true;
    frmAvvisaRicerca beta;
    EXPECT_EQ(beta.etcInfo->text(),
              QStringLiteral("Dicor2016 sta per iniziare la ricerca degli aggiornamenti versione Beta."));
}

// The button and the check box are independent: only button 0 sets AggiornaAdesso, and only the
// tick changes the frequency. Closing the window with the box ticked therefore gives false and
// FrequenzaManuale.
TEST_F(AvvisoRicerca, LeTreScelte)
{
    scriviIni("FrequenzaVerifica=2\r\nUltimaVerifica=01/03/2016 10:00:00\r\n");
    const struct {
        const char *caso;
        std::function<void(frmAvvisaRicerca &)> chiudi;
        bool spunta;
        bool adesso;
        int32_t frequenza;
    } casi[] = {
        {"controlla adesso", [](frmAvvisaRicerca &f) { f.cmdButton[0]->click(); }, false, true, FrequenzaSettimanale},
        {"ignora", [](frmAvvisaRicerca &f) { f.cmdButton[1]->click(); }, false, false, FrequenzaSettimanale},
        {"chiusura della finestra", [](frmAvvisaRicerca &f) { f.close(); }, false, false, FrequenzaSettimanale},
        {"controlla adesso e manuale", [](frmAvvisaRicerca &f) { f.cmdButton[0]->click(); }, true, true, FrequenzaManuale},
        {"chiusura e manuale", [](frmAvvisaRicerca &f) { f.close(); }, true, false, FrequenzaManuale},
    };
    for (const auto &c : casi) {
        // Rewritten for each case, because a ticked one leaves the manual frequency behind for the
        // next.
        scriviIni("FrequenzaVerifica=2\r\nUltimaVerifica=01/03/2016 10:00:00\r\n");
        frmAvvisaRicerca avviso;
        avviso.show();
        avviso.chkManuale->setChecked(c.spunta);
        c.chiudi(avviso);
        EXPECT_FALSE(avviso.isVisible()) << c.caso;
        EXPECT_EQ(avviso.AggiornaAdesso, c.adesso) << c.caso;
        avviso.Unload();
        // Reads the settings again, so the check below sees what was stored and not what the form
        // holds.
        MainUpdate::LeggiConfigurazione();
        EXPECT_EQ(statoAggiornamento().FrequenzaVerifica, c.frequenza) << c.caso;
    }
}

// Clicks a button of the modal notice once it is up.
void premiNellAvviso(int indice, bool spunta)
{
    // AutoUpdate blocks while the notice is open, so the click is queued first and runs inside the
    // notice's own event loop. The arguments are captured by copy because this function has
    // returned by then.
    QTimer::singleShot(0, [=] {
        auto *avviso = qobject_cast<frmAvvisaRicerca *>(QApplication::activeModalWidget());
        if (!avviso) {
            ADD_FAILURE() << "the notice is not shown modally";
            // Closing the windows lets a loop waiting on one of them end, so the test fails
            // instead of hanging.
            QApplication::closeAllWindows();
            return;
        }
        // The box comes first, since the click closes the notice.
        avviso->chkManuale->setChecked(spunta);
        avviso->cmdButton[indice]->click();
    });
}

TEST_F(AvvisoRicerca, LaRicercaProgrammataConLAvvisoVero)
{
    impostaFinestreAggiornamento(nullptr); // the component's own notice
    scriviIni("FrequenzaVerifica=1\r\nUltimaVerifica=01/03/2016 10:00:00\r\nRichiediConferma=1\r\n");
    // Exactly one day after UltimaVerifica, which is enough for a search to be due at frequency 1.
    adesso = QDateTime(QDate(2016, 3, 2), QTime(10, 0));

    // "Ignora" with the box ticked: no search, the schedule becomes manual.
    premiNellAvviso(1, true);
    cFVUpdate agg;
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_TRUE(leggiIni().contains(QStringLiteral("FrequenzaVerifica=0")));
    // The notice must be destroyed by now, as a merely hidden one would still be counted.
    EXPECT_EQ(QApplication::topLevelWidgets().count(), 0);

    // "Controlla adesso": the search (not part of this build) finds nothing.
    scriviIni("FrequenzaVerifica=1\r\nUltimaVerifica=01/03/2016 10:00:00\r\nRichiediConferma=1\r\n");
    // Queued anew for the second run, because each timer fires once.
    premiNellAvviso(0, false);
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_TRUE(leggiIni().contains(QStringLiteral("FrequenzaVerifica=1")));
    impostaFinestreAggiornamento(&finestre);
}

} // namespace
