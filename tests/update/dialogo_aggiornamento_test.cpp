// The update dialog: the source choice and its stored form, the control
// rules, the help page and its command, the schedule panel.
#include "ConfigurazioneFixture.h"
#include "common/ScriptedInteraction.h"
#include "update/DialogoAggiornamento.h"
#include "update/ui/frmAggiornamento.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QImage>
#include <QTest>

namespace {

namespace da = dialogoaggiornamento;

// Runs the real dialog on top of the configuration fixture, with the folder chooser replaced by a
// stub. The stub notes what it was asked and hands back the folder the test has set, so cmdSfoglia
// can be clicked without a chooser window that would wait for a person.
class DialogoAggiornamento : public ConfigurazioneFixture {
protected:
    std::function<QString(QWidget *, const QString &, const QString &)> sfogliaPrima;
    // Two entries per call, the start folder and then the title: call n, counted from 0, has its
    // start at index 2n, so at(4) is the start of the third call.
    QStringList sfogliate;
    // Returned by the stub. An empty string plays the chooser being cancelled.
    QString cartellaScelta;

    void SetUp() override
    {
        ConfigurazioneFixture::SetUp();
        sfogliaPrima = frmAggiornamento::SfogliaCartelle;
        frmAggiornamento::SfogliaCartelle = [this](QWidget *, const QString &inizio, const QString &titolo) {
            sfogliate << inizio << titolo;
            return cartellaScelta;
        };
    }
    void TearDown() override
    {
        // The hook is static and its lambda holds a pointer to this fixture. Left in place, it
        // would outlive the object, and a later caller would write through a dangling pointer.
        frmAggiornamento::SfogliaCartelle = sfogliaPrima;
        ConfigurazioneFixture::TearDown();
    }
    // A dialog whose help page has loaded.
    std::unique_ptr<frmAggiornamento> apri()
    {
        auto d = std::make_unique<frmAggiornamento>();
        EXPECT_TRUE(d->Pronto());
        d->show();
        // The page loads in the event loop, which qWaitFor keeps running until cmdChiudi is
        // enabled, the outward sign that loading has ended. A failed EXPECT does not leave the
        // function, so the caller gets a dialog even after a timeout.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->cmdChiudi->isEnabled(); }));
        return d;
    }
    static bool bianco(QWidget *w) { return w->palette().color(QPalette::Base) == QColor(Qt::white); }
};

TEST(RegoleDialogoAggiornamento, OgniSorgenteAbilitaISuoiControlli)
{
    // The path matters just for the folder source: with an empty path aggiorna is false, with
    // /media/cd/ it is true. The last row gives the same path to the removable media and expects
    // the same flags as without it.
    const struct {
        int sorgente;
        const char *percorso;
        bool etichetta, sfoglia, bianco, aggiorna, scarica;
    } casi[] = {
        {da::SorgenteInternet, "", false, false, false, true, true},
        {da::SorgenteRemovibili, "", false, false, false, true, false},
        {da::SorgenteCartella, "", true, true, true, false, false},
        {da::SorgenteCartella, "/media/cd/", true, true, true, true, false},
        {da::SorgenteRemovibili, "/media/cd/", false, false, false, true, false},
    };
    for (const auto &c : casi) {
        const da::StatoControlli s = da::RegolaOpzioni(c.sorgente, QString::fromUtf8(c.percorso));
        const auto caso = testing::Message() << c.sorgente << " '" << c.percorso << "'";
        EXPECT_EQ(s.etichettaPercorso, c.etichetta) << caso;
        EXPECT_EQ(s.sfoglia, c.sfoglia) << caso;
        EXPECT_EQ(s.percorsoBianco, c.bianco) << caso;
        EXPECT_EQ(s.aggiorna, c.aggiorna) << caso;
        EXPECT_EQ(s.scarica, c.scarica) << caso;
    }
    // A closing slash is added where it is missing and not doubled where it is present. An empty
    // name stays empty, since turning it into a slash would make a cancelled choice point at the
    // root folder.
    EXPECT_EQ(da::CartellaScelta(QStringLiteral("/media/cd")), QStringLiteral("/media/cd/"));
    EXPECT_EQ(da::CartellaScelta(QStringLiteral("/media/cd/")), QStringLiteral("/media/cd/"));
    EXPECT_EQ(da::CartellaScelta(QString()), QString());
}

TEST_F(DialogoAggiornamento, LaSceltaSalvataSceglieLOpzioneEIlPercorsoSoloPerDueEsatto)
{
    // The number selects the option after rounding halves to the even neighbour: 0.5 gives 0,
    // while 1.5 and 2.5 both give 2. The folder is read under a stricter test, the unrounded value
    // being equal to 2, so 2.0 keeps /media/agg/ and 2.5 selects the folder source with an empty
    // path. Leading digits are enough (1abc gives 1); text without a number and values outside 0
    // to 2 fall back to 0.
    const struct {
        const char *righe;
        int sorgente;
        const char *percorso;
    } casi[] = {
        {"TipoAggiornamento=2\r\nPercorso=/media/agg/\r\n", 2, "/media/agg/"},
        {"TipoAggiornamento=2\r\n", 2, ""},
        {"TipoAggiornamento=2.0\r\nPercorso=/media/agg/\r\n", 2, "/media/agg/"},
        {"TipoAggiornamento=1.5\r\nPercorso=/media/agg/\r\n", 2, ""},
        {"TipoAggiornamento=2.5\r\nPercorso=/media/agg/\r\n", 2, ""},
        {"TipoAggiornamento=0.5\r\n", 0, ""},
        {"TipoAggiornamento=1\r\nPercorso=/media/agg/\r\n", 1, ""},
        {"TipoAggiornamento= 1abc\r\n", 1, ""},
        {"TipoAggiornamento=abc\r\n", 0, ""},
        {"TipoAggiornamento=7\r\n", 0, ""},
        {"TipoAggiornamento=-1\r\n", 0, ""},
        {"", 0, ""},
    };
    for (const auto &c : casi) {
        scriviIni(c.righe);
        const da::SceltaSalvata s = da::LeggiScelta();
        EXPECT_EQ(s.sorgente, c.sorgente) << c.righe;
        EXPECT_EQ(s.percorso, QString::fromUtf8(c.percorso)) << c.righe;
    }
    QFile::remove(fileIni());
    EXPECT_EQ(da::LeggiScelta().sorgente, da::SorgenteInternet);
}

TEST_F(DialogoAggiornamento, LaPaginaDiAiutoScriveLeSueRisorseConIloroNomi)
{
    // A file already there is replaced.
    const QString tmp = MainUpdate::PercorsoTemporaneo();
    {
        // The inner block closes the old file before PreparaPagina has to write over it.
        QFile vecchio(tmp + QStringLiteral("Menu.CSS"));
        ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
        vecchio.write("vecchio");
    }
    QString errore;
    const QString pagina = da::PreparaPagina(&errore);
    EXPECT_EQ(pagina, tmp + QStringLiteral("Aggiornamento.HTM")) << errore.toStdString();
    // The files are compared byte for byte with their resources. The resource names are upper
    // case, the written names keep the spelling of FilePagina(), which counts on a file system
    // that tells Menu.CSS from MENU.CSS.
    for (const QString &nome : da::FilePagina()) {
        QFile scritto(tmp + nome);
        ASSERT_TRUE(scritto.open(QIODevice::ReadOnly)) << nome.toStdString();
        QFile risorsa(QStringLiteral(":/FVUPDATE/") + nome.toUpper());
        ASSERT_TRUE(risorsa.open(QIODevice::ReadOnly)) << nome.toStdString();
        EXPECT_EQ(scritto.readAll(), risorsa.readAll()) << nome.toStdString();
    }
    QFile html(pagina), css(tmp + QStringLiteral("Menu.CSS"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    const QByteArray testo = html.readAll();
    // The page in Latin-1, its style sheet in UTF-8 with a byte-order mark.
    EXPECT_TRUE(testo.contains("funzionalit\xe0 al programma")) << testo.toStdString();
    EXPECT_EQ(testo.count("href=\"#Cmd:Configura\""), 2);
    EXPECT_TRUE(css.readAll().startsWith("\xEF\xBB\xBF"));

    QString nome = QStringLiteral("NonEsiste.BMP");
    EXPECT_FALSE(da::EstraiRisorsa(nome, &errore));
    EXPECT_EQ(nome, QStringLiteral("NonEsiste.BMP"));
    EXPECT_FALSE(errore.isEmpty());
}

TEST_F(DialogoAggiornamento, LAperturaMostraLaSceltaSalvata)
{
    // sfoglia is expected of three things at once, the browse button, the label and the white path
    // field, since the folder source switches them together.
    const struct {
        const char *righe;
        int opzione;
        const char *percorso;
        bool sfoglia, aggiorna;
    } casi[] = {
        {"TipoAggiornamento=2\r\nPercorso=/media/agg/\r\n", 2, "/media/agg/", true, true},
        {"TipoAggiornamento=2\r\n", 2, "", true, false},
        {"TipoAggiornamento=1.5\r\nPercorso=/media/agg/\r\n", 2, "", true, false},
        {"TipoAggiornamento=1\r\n", 1, "", false, true},
        {"", 0, "", false, true},
    };
    for (const auto &c : casi) {
        scriviIni(c.righe);
        // Built directly and not through apri(), which would wait until cmdChiudi is enabled. No
        // event loop runs here, so the page is still unloaded when the button is checked further
        // down.
        frmAggiornamento d;
        ASSERT_TRUE(d.Pronto());
        EXPECT_TRUE(d.optTipoAggiornamento[c.opzione]->isChecked()) << c.righe;
        EXPECT_EQ(d.txtPath->text(), QString::fromUtf8(c.percorso)) << c.righe;
        EXPECT_EQ(d.cmdSfoglia->isEnabled(), c.sfoglia) << c.righe;
        EXPECT_EQ(d.etcLabel(5)->isEnabled(), c.sfoglia) << c.righe;
        EXPECT_EQ(bianco(d.txtPath), c.sfoglia) << c.righe;
        EXPECT_EQ(d.cmdAggiorna->isEnabled(), c.aggiorna) << c.righe;
        EXPECT_EQ(d.chkScarica->isEnabled(), c.opzione == 0) << c.righe;
        EXPECT_EQ(d.etcTitolo->text(), QStringLiteral("Ricerca aggiornamento"));
        // Chiudi waits for the help page.
        EXPECT_FALSE(d.cmdChiudi->isEnabled());
        // isHidden() is asked because the dialog is never shown in this test: isVisible() would be
        // false for the other panel too and prove nothing.
        EXPECT_TRUE(d.corInput[1]->isHidden());
    }
}

TEST_F(DialogoAggiornamento, IlDownloadManualeSoloConInternetESfogliaAggiungeIlSeparatore)
{
    auto d = apri();
    // Ticked first, so the next click shows that leaving the Internet source clears the tick and
    // does not merely disable the box. Coming back enables the box again but leaves it unticked.
    d->chkScarica->setChecked(true);
    d->optTipoAggiornamento[1]->click();
    EXPECT_FALSE(d->chkScarica->isChecked());
    EXPECT_FALSE(d->chkScarica->isEnabled());
    d->optTipoAggiornamento[0]->click();
    EXPECT_TRUE(d->chkScarica->isEnabled());
    EXPECT_FALSE(d->chkScarica->isChecked());

    d->optTipoAggiornamento[2]->click();
    EXPECT_FALSE(d->cmdAggiorna->isEnabled());
    EXPECT_TRUE(d->txtPath->isReadOnly());
    cartellaScelta.clear(); // cancelled: nothing changes
    d->cmdSfoglia->click();
    EXPECT_EQ(sfogliate, (QStringList{QString(), QStringLiteral("Selezionare la cartella destinazione")}));
    EXPECT_TRUE(d->txtPath->text().isEmpty());
    cartellaScelta = QStringLiteral("/media/agg");
    d->cmdSfoglia->click();
    EXPECT_EQ(d->txtPath->text(), QStringLiteral("/media/agg/"));
    EXPECT_TRUE(d->cmdAggiorna->isEnabled());
    cartellaScelta = QStringLiteral("/media/altro/");
    d->cmdSfoglia->click();
    EXPECT_EQ(sfogliate.at(4), QStringLiteral("/media/agg/")); // the folder shown is where it starts
    EXPECT_EQ(d->txtPath->text(), QStringLiteral("/media/altro/"));
}

TEST_F(DialogoAggiornamento, LaChiusuraERifiutataFinoAPaginaCaricataEdEscChiudeComeChiudi)
{
    frmAggiornamento d;
    d.show();
    // Before the page has loaded (no event has run yet) neither the close
    // box nor Esc does anything.
    d.close();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.cmdChiudi->isEnabled(); }));
    // Enter presses no button.
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    // In the schedule panel Esc is its Annulla: back to the sources, the
    // dialog open.
    d.MostraConfigurazione();
    ASSERT_TRUE(d.VistaPianificazione());
    QTest::keyClick(d.cmbFrequenza, Qt::Key_Escape);
    EXPECT_FALSE(d.VistaPianificazione());
    EXPECT_TRUE(d.isVisible());
    // In the sources' view, from the field that has the focus, Esc closes
    // the dialog as Chiudi does: no request.
    d.txtPath->setFocus();
    QTest::keyClick(d.txtPath, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.Eseguito());
    EXPECT_FALSE(d.AggiornaInternet);
    EXPECT_FALSE(d.AggiornaFile);
}

TEST_F(DialogoAggiornamento, LaPaginaMancanteNonImpedisceDiChiudere)
{
    frmAggiornamento d;
    d.show();
    // Sends the help view to a file in a folder that does not exist, before the first load has
    // been processed. A failed load has to enable cmdChiudi as well; if it did not, neither the
    // close box nor Esc would work and the dialog could not be left.
    d.barHelp->Naviga(home.path() + QStringLiteral("nessuna/Aggiornamento.HTM"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.cmdChiudi->isEnabled(); }));
    d.cmdChiudi->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_F(DialogoAggiornamento, AggiornaRegistraLaSorgenteECercaSoloNelleSorgentiLocali)
{
    // The stored folder is there to be kept: choosing the Internet source changes
    // TipoAggiornamento from 2 to 0 and must leave Percorso alone.
    scriviIni("TipoAggiornamento=2\r\nPercorso=/media/vecchio/\r\n");
    {
        // Internet: the source is recorded, the stored folder kept, no message.
        fvtest::ScriptedInteraction domande;
        auto d = apri();
        d->optTipoAggiornamento[0]->click();
        d->cmdAggiorna->click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(d->Eseguito());
        EXPECT_TRUE(d->AggiornaInternet);
        EXPECT_FALSE(d->AggiornaFile);
        EXPECT_FALSE(d->cmdAggiorna->isEnabled());
        EXPECT_FALSE(d->cmdChiudi->isEnabled());
        EXPECT_TRUE(domande.asked().isEmpty());
        EXPECT_TRUE(leggiIni().contains(QStringLiteral("TipoAggiornamento=0")));
        EXPECT_TRUE(leggiIni().contains(QStringLiteral("Percorso=/media/vecchio/")));
    }
    {
        // A folder without packages: both keys written, then the message.
        const QString vuota = home.path() + QStringLiteral("vuota/");
        QDir().mkpath(vuota + QStringLiteral("sotto"));
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, QStringLiteral("Non è stato trovato nessun nuovo aggiornamento!"));
        auto d = apri();
        cartellaScelta = vuota;
        // The order of the three clicks matters, because click() on a disabled button does
        // nothing. The dialog opens on the Internet source saved by the block above; choosing
        // option 2 enables cmdSfoglia, and the folder it returns enables cmdAggiorna.
        d->optTipoAggiornamento[2]->click();
        d->cmdSfoglia->click();
        d->cmdAggiorna->click();
        EXPECT_TRUE(d->Eseguito());
        EXPECT_FALSE(d->AggiornaInternet);
        EXPECT_FALSE(d->AggiornaFile);
        ASSERT_EQ(domande.asked().size(), 1);
        EXPECT_EQ(domande.asked().at(0).title, QStringLiteral("Ricerca aggiornamento"));
        EXPECT_TRUE(leggiIni().contains(QStringLiteral("TipoAggiornamento=2")));
        EXPECT_TRUE(leggiIni().contains(QStringLiteral("Percorso=") + vuota));
        EXPECT_EQ(d->etcRicerca->text().trimmed(), QString());
    }
}

TEST_F(DialogoAggiornamento, IlComandoDellaPaginaApreLaPianificazioneSoloConLeMaiuscoleGiuste)
{
    auto d = apri();
    // The command is compared with case: #Cmd:Configura opens the panel, these two spellings are
    // ignored. TitleChange is called directly, as the page's own links use the right spelling.
    d->TitleChange(QStringLiteral("#cmd:configura"));
    d->TitleChange(QStringLiteral("#CMD:CONFIGURA"));
    EXPECT_TRUE(d->corInput[1]->isHidden());
    // The group's title only folds and unfolds the group.
    ASSERT_TRUE(d->barHelp->CliccaCollegamento(QStringLiteral("#CMD:ExpandCollapse")));
    // Folding takes the group's text out of the view, so toPlainText() loses Altri aggiornamenti;
    // the same link clicked again brings it back. Neither click may open the schedule panel.
    EXPECT_TRUE(d->barHelp->Piegato());
    EXPECT_FALSE(d->barHelp->toPlainText().contains(QStringLiteral("Altri aggiornamenti")));
    EXPECT_TRUE(d->corInput[1]->isHidden());
    ASSERT_TRUE(d->barHelp->CliccaCollegamento(QStringLiteral("#CMD:ExpandCollapse")));
    EXPECT_TRUE(d->barHelp->toPlainText().contains(QStringLiteral("Altri aggiornamenti")));
    // Either link of the page opens the panel.
    ASSERT_TRUE(d->barHelp->CliccaCollegamento(QStringLiteral("#Cmd:Configura")));
    EXPECT_FALSE(d->corInput[1]->isHidden());
    // The panel has no Conferma or Annulla of its own: the dialog's title and two buttons are
    // relabelled, so cmdAggiorna acts as Conferma and cmdChiudi as Annulla while it is open.
    EXPECT_EQ(d->etcTitolo->text(), QStringLiteral("Aggiornamento automatico"));
    EXPECT_EQ(d->cmdAggiorna->text(), QStringLiteral("&Conferma"));
    EXPECT_EQ(d->cmdChiudi->text(), QStringLiteral("&Annulla"));
}

TEST_F(DialogoAggiornamento, IlPannelloMostraCioCheEMemorizzatoEConfermaLoSalva)
{
    // No UPDATE.INI: the defaults, and the first read records the moment.
    adesso = QDateTime(QDate(2016, 3, 1), QTime(0, 0));
    auto d = apri();
    d->TitleChange(da::kComandoConfigura);
    EXPECT_EQ(d->cmbFrequenza->currentText(), QStringLiteral("Giornaliera"));
    EXPECT_TRUE(d->chkAvvisa->isChecked());
    EXPECT_EQ(d->etcInfo[1]->text(), QStringLiteral("Ultima ricerca degli aggiornamenti: 01/03/2016"));
    EXPECT_TRUE(d->etcInfo[0]->text().startsWith(QStringLiteral("Dicor2016 può ricercare automaticamente")));
    EXPECT_EQ(d->etcInfo[0]->toolTip(), QStringLiteral("Versione attuale: 000100000000"));
    EXPECT_TRUE(leggiIni().contains(QStringLiteral("UltimaVerifica=01/03/2016")));

    // The list entry is stored as a number, Manuale as 0 and Mensile as 3, and the tick of
    // chkAvvisa as 1 or 0 in RichiediConferma. The two rows differ in both values, so the second
    // pass shows that a saved choice can be changed.
    const struct {
        const char *voce;
        bool avvisa;
        const char *frequenza, *richiedi;
    } casi[] = {
        {"Manuale", true, "FrequenzaVerifica=0", "RichiediConferma=1"},
        {"Mensile", false, "FrequenzaVerifica=3", "RichiediConferma=0"},
    };
    for (const auto &c : casi) {
        // Opened again in each pass, because Conferma returns to the sources; without this the
        // next click on cmdAggiorna would start an update.
        d->TitleChange(da::kComandoConfigura);
        d->cmbFrequenza->setCurrentText(QString::fromUtf8(c.voce));
        d->chkAvvisa->setChecked(c.avvisa);
        d->cmdAggiorna->click(); // Conferma
        EXPECT_TRUE(d->corInput[1]->isHidden());
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(leggiIni().contains(QString::fromUtf8(c.frequenza))) << leggiIni().toStdString();
        EXPECT_TRUE(leggiIni().contains(QString::fromUtf8(c.richiedi))) << leggiIni().toStdString();
        EXPECT_EQ(d->cmdAggiorna->text(), QStringLiteral("&Aggiorna"));
        EXPECT_EQ(d->cmdChiudi->text(), QStringLiteral("&Chiudi"));
        EXPECT_EQ(d->etcTitolo->text(), QStringLiteral("Ricerca aggiornamento"));
    }
    // The panel shows what is stored now.
    d->TitleChange(da::kComandoConfigura);
    EXPECT_EQ(d->cmbFrequenza->currentText(), QStringLiteral("Mensile"));
    EXPECT_FALSE(d->chkAvvisa->isChecked());
}

TEST_F(DialogoAggiornamento, AnnullaNonScriveNullaERiportaLeRegoleDellaSorgente)
{
    scriviIni("FrequenzaVerifica=2\r\nRichiediConferma=0\r\nUltimaVerifica=01/02/2016 09:30:00\r\n");
    auto d = apri();
    d->optTipoAggiornamento[2]->click();
    EXPECT_FALSE(d->cmdAggiorna->isEnabled());
    d->TitleChange(da::kComandoConfigura);
    // The panel lifts the folder rule: cmdAggiorna is disabled for a folder source without a
    // folder, yet as Conferma it must be usable.
    EXPECT_TRUE(d->cmdAggiorna->isEnabled());
    EXPECT_EQ(d->cmbFrequenza->currentText(), QStringLiteral("Settimanale"));
    EXPECT_EQ(d->etcInfo[1]->text(), QStringLiteral("Ultima ricerca degli aggiornamenti: 01/02/2016 09:30:00"));
    // Read after the panel has opened, so that what opening may write does not count. From here to
    // Annulla the text of the file must stay the same.
    const QString prima = leggiIni();
    d->cmbFrequenza->setCurrentText(QStringLiteral("Mensile"));
    d->chkAvvisa->setChecked(true);
    d->cmdChiudi->click(); // Annulla
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->corInput[1]->isHidden());
    EXPECT_EQ(leggiIni(), prima);
    // Back in the source view the folder rule holds again.
    EXPECT_FALSE(d->cmdAggiorna->isEnabled());
    d->TitleChange(da::kComandoConfigura);
    // The discarded Mensile and tick must be gone: opening fills the controls from the stored
    // values (2 is Settimanale, 0 is unticked) and not from what they last showed.
    EXPECT_EQ(d->cmbFrequenza->currentText(), QStringLiteral("Settimanale"));
    EXPECT_FALSE(d->chkAvvisa->isChecked());
    d->cmdAggiorna->click(); // Conferma
    EXPECT_FALSE(d->cmdAggiorna->isEnabled());
}

// Every text of both views shows whole inside its panel; the pictures land
// in the build's artefacts for a person to look at (under xvfb-run with
// QT_QPA_PLATFORM=xcb as the desktop draws them).
TEST_F(DialogoAggiornamento, ITestiDelleDueVisteSonoInteri)
{
    auto d = apri();
    const QDir artefatti(QStringLiteral(DICOR_ARTEFATTI_DIR));
    ASSERT_TRUE(artefatti.mkpath(QStringLiteral(".")));
    for (int vista = 0; vista < 2; ++vista) {
        if (vista == 1)
            d->TitleChange(da::kComandoConfigura);
        QWidget *pannello = d->corInput[vista];
        for (QWidget *w : pannello->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(pannello) || w == d->etcRicerca) // the search line overlays, clipped by design
                continue;
            const QRect r = w->geometry();
            EXPECT_TRUE(pannello->rect().contains(r)) << w->objectName().toStdString();
            if (auto *e = qobject_cast<QLabel *>(w)) {
                // A wrapped label is measured by the height it needs at its present width, a plain
                // one by its size hint; so too long a text shows up as too much height in the
                // first case and too much width in the second. Two pixels of excess height are
                // tolerated.
                const int alto = e->wordWrap() ? e->heightForWidth(r.width()) : e->sizeHint().height();
                if (!e->wordWrap())
                    EXPECT_LE(e->sizeHint().width(), r.width()) << e->objectName().toStdString();
                EXPECT_LE(alto, r.height() + 2) << e->objectName().toStdString();
            } else if (qobject_cast<QAbstractButton *>(w)) {
                EXPECT_LE(w->sizeHint().width(), r.width()) << w->objectName().toStdString();
            }
        }
        ASSERT_TRUE(d->grab().toImage().save(
            artefatti.filePath(vista == 0 ? QStringLiteral("aggiornamento.png") : QStringLiteral("aggiornamento_pianificazione.png"))));
    }
}

} // namespace
