// The intermediary wizard as the user drives it: steps, checks, keystrokes,
// summary, the pass with its progress and its interruption, and the main
// window's command that shows it.
#include "app/DatabaseFixture.h"
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/ui/AvvioProgramma.h"
#include "common/MessaggiVeri.h"
#include "common/ScriptedInteraction.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/frmWizardIntermediario.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace dicor;

namespace {

const QString cfIntermediario = QStringLiteral("BNCLRA70B41F205D");

class WizardIntermediario : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        RegistraServiziWorkflow();
        for (const char *codice : {"ROSSI", "VERDI"}) {
            InizializzaDati();
            CodiceCorrente = QString::fromLatin1(codice).leftJustified(10, u' ');
            AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
            AggiungiDato(collIVA, "B12", QString::fromLatin1(codice));
            AggiungiDato(collIVC, "B9", QString::fromLatin1(codice));
            ASSERT_TRUE(SalvaDichiarazione());
        }
        ChiudiDichiarazione(true);
    }
    void TearDown() override
    {
        servizi() = ServiziEsterni{};
        serviziComandi().AssegnaIntermediario = nullptr;
        fvtest::DatabaseFixture::TearDown();
    }

    QString valore(const QString &famiglia, const QString &codice, const QString &campo)
    {
        return DatabaseRegistrato("dbIVA")
            .Valore("SELECT Valore FROM " + TabellaDelCodice(famiglia, codice) + " WHERE NomeCampo = ?", {campo})
            .toString();
    }

    // Shows the step laid out and checks that every text of it is whole.
    void controllaTesti(frmWizardIntermediario &w, const QString &suffisso = QString())
    {
        QApplication::processEvents();
        QWidget *pannello = w.fraPasso[w.PassoCorrente()];
        ASSERT_TRUE(pannello->isVisible());
        const QRect finestra = w.rect();
        for (QLabel *l : pannello->findChildren<QLabel *>()) {
            if (!l->isVisible())
                continue;
            const QRect r(l->mapTo(&w, QPoint(0, 0)), l->size());
            EXPECT_TRUE(finestra.contains(r)) << l->text().toStdString();
            if (l->text().isEmpty())
                continue;
            if (l->wordWrap())
                EXPECT_LE(l->heightForWidth(l->width()), l->height()) << l->text().toStdString();
            else
                EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
        }
        for (QCheckBox *c : pannello->findChildren<QCheckBox *>()) {
            EXPECT_TRUE(finestra.contains(QRect(c->mapTo(&w, QPoint(0, 0)), c->size()))) << c->text().toStdString();
            EXPECT_LE(c->sizeHint().width(), c->width()) << c->text().toStdString();
        }
        for (int i = 1; i <= 4; ++i)
            if (w.cmdNav[i]->isVisible()) {
                EXPECT_TRUE(finestra.contains(QRect(w.cmdNav[i]->mapTo(&w, QPoint(0, 0)), w.cmdNav[i]->size())));
                EXPECT_LE(w.cmdNav[i]->sizeHint().width(), w.cmdNav[i]->width());
            }
        const QString file = QDir(QStringLiteral(DICOR_BIN_DIR))
                                 .filePath(QStringLiteral("schermata_wizard_passo%1%2.png").arg(w.PassoCorrente()).arg(suffisso));
        EXPECT_TRUE(w.grab().save(file));
    }

    // Fills every step with valid data and stops at the summary.
    void compila(frmWizardIntermediario &w)
    {
        w.chkComunicazione->click();
        w.cmdNav[3]->click();
        QTest::keyClicks(w.txtCodiceFiscale, cfIntermediario);
        w.cmdNav[3]->click();
        QTest::keyClicks(w.txtNumeroCAF, "00123");
        w.cmdNav[3]->click();
        QTest::keyClicks(w.txtDataPresentazione, "01032016");
        w.cmdNav[3]->click();
        w.cmdNav[3]->click();
        ASSERT_EQ(w.PassoCorrente(), PassoRiepilogo);
    }

    fvtest::ScriptedInteraction ui;
};

TEST_F(WizardIntermediario, PassiControlliETasti)
{
    frmWizardIntermediario w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Assegnazione dati intemediario - Introduzione");
    EXPECT_FALSE(w.cmdNav[2]->isEnabled());
    EXPECT_TRUE(w.cmdNav[3]->isEnabled());
    EXPECT_FALSE(w.cmdNav[4]->isEnabled());
    EXPECT_TRUE(w.cmdNav[3]->isDefault());
    EXPECT_FALSE(w.chkComunicazione->isChecked());
    EXPECT_TRUE(w.chkDichiarazione->isChecked());
    controllaTesti(w);

    // Step 0: at least one kind.
    w.chkDichiarazione->click();
    ui.answer(fv::vbOK, "E' obbligatorio selezionare almeno un tipo di dichiarazione!");
    w.cmdNav[3]->click();
    EXPECT_EQ(w.PassoCorrente(), PassoIntroduzione);
    w.chkComunicazione->click();
    w.cmdNav[3]->click();

    // Step 1: the code is checked and shown in upper case.
    ASSERT_EQ(w.PassoCorrente(), PassoCodiceFiscale);
    EXPECT_EQ(w.windowTitle(), "Assegnazione dati intemediario - Codice fiscale dell'intermediario");
    EXPECT_EQ(w.focusWidget(), w.txtCodiceFiscale);
    EXPECT_FALSE(w.fraPasso[PassoIntroduzione]->isVisible());
    EXPECT_TRUE(w.imgPasso[PassoCodiceFiscale]->pixmap().width() > 700);
    controllaTesti(w);
    ui.answer(fv::vbOK, "E' obbligatorio selezionare il codice fiscale dell'intermediario!");
    w.cmdNav[3]->click();
    QTest::keyClicks(w.txtCodiceFiscale, "bnclra70b41f205a");
    ui.answer(fv::vbOK, "Il dato inserito non è un codice fiscale valido!");
    w.cmdNav[3]->click();
    EXPECT_EQ(w.PassoCorrente(), PassoCodiceFiscale);
    EXPECT_EQ(w.txtCodiceFiscale->selectedText(), "BNCLRA70B41F205A");
    w.txtCodiceFiscale->setText("bnclra70b41f205d");
    w.cmdNav[3]->click();
    EXPECT_EQ(w.txtCodiceFiscale->text(), cfIntermediario);

    // Step 2: digits only, at most five.
    ASSERT_EQ(w.PassoCorrente(), PassoNumeroCAF);
    controllaTesti(w);
    QTest::keyClicks(w.txtNumeroCAF, "1a2/3 4567");
    EXPECT_EQ(w.txtNumeroCAF->text(), "12345");
    w.cmdNav[3]->click();

    // Step 3: the date takes its slashes by itself; letters and "/" do nothing.
    ASSERT_EQ(w.PassoCorrente(), PassoDataImpegno);
    EXPECT_TRUE(w.cmdNav[3]->isDefault());
    controllaTesti(w);
    QTest::keyClicks(w.txtDataPresentazione, "0a1/0");
    EXPECT_EQ(w.txtDataPresentazione->text(), "01/0");
    QTest::keyClick(w.txtDataPresentazione, Qt::Key_Backspace);
    QTest::keyClicks(w.txtDataPresentazione, "03216");
    EXPECT_EQ(w.txtDataPresentazione->text(), "01/03/216");
    w.cmdNav[3]->click(); // no date: the user stays, with no message
    EXPECT_EQ(w.PassoCorrente(), PassoDataImpegno);
    EXPECT_EQ(w.txtDataPresentazione->selectedText(), "01/03/216");
    w.txtDataPresentazione->clear();
    ui.answer(fv::vbNo, "Non è stata inserita la data dell'impegno");
    w.cmdNav[3]->click();
    EXPECT_EQ(w.PassoCorrente(), PassoDataImpegno);
    w.txtDataPresentazione->setText("1/3/16"); // as pasted
    w.cmdNav[3]->click();
    EXPECT_EQ(w.txtDataPresentazione->text(), "01/03/2016");

    // Step 4: the first two boxes exclusive, Enter moves on.
    ASSERT_EQ(w.PassoCorrente(), PassoImpegnoFirma);
    EXPECT_TRUE(w.cmdNav[3]->isDefault());
    EXPECT_FALSE(w.cmdNav[4]->isDefault());
    EXPECT_EQ(w.focusWidget(), w.chkInput[0]);
    controllaTesti(w);
    EXPECT_FALSE(w.chkInput[0]->isChecked());
    EXPECT_TRUE(w.chkInput[1]->isChecked());
    w.chkInput[0]->click();
    EXPECT_FALSE(w.chkInput[1]->isChecked());
    w.chkInput[1]->click();
    EXPECT_FALSE(w.chkInput[0]->isChecked());
    w.chkInput[0]->click();
    w.chkInput[2]->click();
    EXPECT_TRUE(w.chkInput[0]->isChecked());
    EXPECT_FALSE(w.chkInput[2]->isChecked());
    QTest::keyClick(w.chkInput[0], Qt::Key_Return);

    // Step 5: the summary; Fine is the way on.
    ASSERT_EQ(w.PassoCorrente(), PassoRiepilogo);
    EXPECT_EQ(w.windowTitle(), "Assegnazione dati intemediario - Fine");
    EXPECT_FALSE(w.cmdNav[3]->isEnabled());
    EXPECT_TRUE(w.cmdNav[4]->isEnabled());
    EXPECT_TRUE(w.cmdNav[4]->isDefault());
    controllaTesti(w);
    const QStringList attesi = {cfIntermediario, "12345", "01/03/2016", "Contribuente", "Assente", "SI", "NO"};
    for (int i = 0; i < attesi.size(); ++i)
        EXPECT_EQ(w.lblRiepilogo[i]->text(), attesi[i]) << i;

    // Back to the start with no checks, the communication dropped; Avanti
    // is the default button again on every step that has it.
    for (int i = 0; i < 5; ++i) {
        w.cmdNav[2]->click();
        EXPECT_TRUE(w.cmdNav[3]->isDefault()) << w.PassoCorrente();
        EXPECT_FALSE(w.cmdNav[4]->isDefault()) << w.PassoCorrente();
    }
    EXPECT_EQ(w.PassoCorrente(), PassoIntroduzione);
    EXPECT_FALSE(w.cmdNav[4]->isEnabled());
    w.chkComunicazione->click();
    w.chkDichiarazione->click();
    for (int i = 0; i < 5; ++i)
        w.cmdNav[3]->click();
    ASSERT_EQ(w.PassoCorrente(), PassoRiepilogo);
    EXPECT_EQ(w.lblRiepilogo[5]->text(), "NO");
    EXPECT_EQ(w.lblRiepilogo[6]->text(), "SI");
    EXPECT_TRUE(w.isVisible());
}

TEST_F(WizardIntermediario, AnnullaEscEChiusuraNonScrivonoNulla)
{
    for (const int modo : {0, 1, 2}) {
        frmWizardIntermediario w;
        w.show();
        compila(w);
        if (modo == 0)
            w.cmdNav[1]->click();
        else if (modo == 1)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.close();
        QApplication::processEvents();
        EXPECT_FALSE(w.isVisible()) << modo;
    }
    EXPECT_TRUE(ui.asked().isEmpty());
    EXPECT_TRUE(valore("Dichiarazione0", "ROSSI", "B89").isEmpty());
}

// Enter, pressed in whatever has the focus, goes on from every step,
// "Altri dati" included, and on the last step finishes.
TEST_F(WizardIntermediario, InvioProsegueAOgniPassoEFinisceAllUltimo)
{
    frmWizardIntermediario w;
    w.show();
    const auto invio = [&w] {
        QWidget *fuoco = w.focusWidget() ? w.focusWidget() : &w;
        QTest::keyClick(fuoco, Qt::Key_Return);
    };
    invio();
    ASSERT_EQ(w.PassoCorrente(), PassoCodiceFiscale);
    QTest::keyClicks(w.txtCodiceFiscale, cfIntermediario);
    invio();
    ASSERT_EQ(w.PassoCorrente(), PassoNumeroCAF);
    QTest::keyClicks(w.txtNumeroCAF, "00123");
    invio();
    ASSERT_EQ(w.PassoCorrente(), PassoDataImpegno);
    QTest::keyClicks(w.txtDataPresentazione, "01032016");
    invio();
    ASSERT_EQ(w.PassoCorrente(), PassoImpegnoFirma);
    EXPECT_EQ(w.focusWidget(), w.chkInput[0]);
    for (QCheckBox *c : w.chkInput) {
        // From any of its boxes.
        c->setFocus();
        invio();
        ASSERT_EQ(w.PassoCorrente(), PassoRiepilogo) << c->objectName().toStdString();
        w.cmdNav[2]->click();
        ASSERT_EQ(w.PassoCorrente(), PassoImpegnoFirma);
    }
    invio();
    ASSERT_EQ(w.PassoCorrente(), PassoRiepilogo);
    ui.answer(fv::vbOK, "Assegnazione dati intermediario effettuata con successo!");
    invio();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(valore("Dichiarazione0", "ROSSI", "B89"), cfIntermediario);
}

// The pass runs and the wizard closes on a message that tells how it went:
// the values written again as their pages keep them, and each return left as
// it was with why.
TEST_F(WizardIntermediario, FineAssegnaEChiude)
{
    const QString successo = "Assegnazione dati intermediario effettuata con successo!";
    const struct {
        const char *caso;
        const char *guasta;   // a return whose header record B cannot hold (B54 = "123")
        const char *messaggio;
        int stile;
        int passi; // the one left stops before its last step
    } casi[] = {
        {"tutte aggiornate", nullptr, "Assegnazione dati intermediario effettuata con successo!", fv::vbInformation, 4},
        {"una lasciata com'era", "VERDI",
         "com'era:\r\nVERDI: La casella B54 della dichiarazione non può contenere \"123\": è più lungo di 2 caratteri.",
         fv::vbCritical,
         3},
    };
    bool primo = true;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        if (!primo) {
            TearDown();
            QFile::remove(fileIva());
            SetUp();
        }
        primo = false;
        Database &db = DatabaseRegistrato("dbIVA");
        // Stored by an earlier edition after a blank: the wizard writes it as
        // the page does, and the list of returns shows it so.
        for (const char *famiglia : {"Dichiarazione0", "Comunicazione0"})
            db.Execute("UPDATE " + TabellaDelCodice(QString::fromLatin1(famiglia), "ROSSI")
                       + " SET Valore = ' RSSMRA80A01H501U' WHERE NomeCampo = 'B2'");
        db.Execute("UPDATE Catalogo SET CodiceFiscale = ' RSSMRA80A01H501U' WHERE Codice = 'ROSSI'");
        if (c.guasta)
            db.Execute("INSERT INTO " + TabellaDelCodice("Dichiarazione0", QString::fromLatin1(c.guasta))
                       + " (NomeCampo, Valore, Modulo) VALUES ('B54', '123', 1)");
        frmWizardIntermediario w;
        w.show();
        compila(w);
        ui.answer(fv::vbOK, QString::fromUtf8(c.messaggio));
        w.cmdNav[4]->click();
        EXPECT_FALSE(w.isVisible());
        ASSERT_FALSE(ui.asked().isEmpty());
        const fvtest::Asked &fine = ui.asked().last();
        EXPECT_EQ(fine.title, "Dati intermediario");
        EXPECT_EQ(fine.style, c.stile);
        // Each header's once, the communication's named as such.
        const QString b2 = ": memorizzato come \"RSSMRA80A01H501U\": \" RSSMRA80A01H501U\" scritto senza spazi iniziali";
        EXPECT_EQ(fine.elenco.count("ROSSI: " + NomeDellaCasella("B2") + b2), 1) << fine.elenco.join(u'|').toStdString();
        EXPECT_EQ(fine.elenco.count("ROSSI: " + NomeDellaCasella("B2", 0, true) + b2), 1)
            << fine.elenco.join(u'|').toStdString();
        EXPECT_EQ(fine.text.startsWith(successo), !c.guasta) << fine.text.toStdString();
        EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("SELECT CodiceFiscale FROM Catalogo WHERE Codice = 'ROSSI'"),
                  "RSSMRA80A01H501U");
        for (const char *codice : {"ROSSI", "VERDI"}) {
            const bool scritta = !c.guasta || qstrcmp(codice, c.guasta) != 0;
            EXPECT_EQ(valore("Dichiarazione0", codice, "B89"), scritta ? cfIntermediario : QString()) << codice;
            EXPECT_EQ(valore("Dichiarazione0", codice, "B92"), scritta ? "01/03/2016" : QString()) << codice;
            EXPECT_EQ(valore("Comunicazione0", codice, "B40"), scritta ? cfIntermediario : QString()) << codice;
            EXPECT_EQ(valore("Comunicazione0", codice, "B41"), scritta ? "00123" : QString()) << codice;
        }
        EXPECT_EQ(w.barProgress->maximum(), 4);
        EXPECT_EQ(w.barProgress->value(), c.passi);
    }
}

TEST_F(WizardIntermediario, InterruzioneDuranteIlPassaggio)
{
    frmWizardIntermediario w;
    w.show();
    compila(w);
    // While the pass runs: the close box asks (No: it goes on), then the
    // Fine button, now "&Annulla", asks again (Yes: it stops).
    QStringList didascalie;
    bool nascosta = false;
    QTimer::singleShot(0, &w, [&] {
        didascalie << w.cmdNav[4]->text();
        EXPECT_TRUE(w.InEsecuzione());
        EXPECT_FALSE(w.cmdNav[1]->isVisible());
        EXPECT_FALSE(w.cmdNav[2]->isVisible());
        EXPECT_FALSE(w.cmdNav[3]->isVisible());
        EXPECT_TRUE(w.barProgress->isVisible());
        EXPECT_FALSE(w.lblIstruzioni->isVisible());
        controllaTesti(w, QStringLiteral("_in_corso"));
        w.close();
        EXPECT_TRUE(w.isVisible());
        w.cmdNav[4]->click();
        nascosta = !w.isVisible();
    });
    const QString domanda = "Si è sicuri di voler interrompere l'assegnazione dei dati intermediario ?";
    ui.answer(fv::vbNo, domanda).answer(fv::vbYes, domanda);
    ui.answer(fv::vbOK, "Assegnazione dati intermediario interrotta!");
    w.cmdNav[4]->click();
    EXPECT_EQ(didascalie, QStringList{"&Annulla"});
    EXPECT_TRUE(nascosta);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ui.asked()[0].style, fv::vbCritical | fv::vbYesNo);
    // The declaration in hand was finished, the next one not begun.
    EXPECT_EQ(valore("Dichiarazione0", "ROSSI", "B89"), cfIntermediario);
    EXPECT_EQ(valore("Comunicazione0", "ROSSI", "B40"), cfIntermediario);
    EXPECT_TRUE(valore("Dichiarazione0", "VERDI", "B89").isEmpty());
}

// The system asks the program to end (a logout) during the pass, the wizard
// opened as the program opens it: nothing is asked, the pass stops after the
// return in hand as the user's "Annulla" with Yes stops it, the wizard goes
// once its pass is over, and only then does the program end as its main
// window's close box ends it.
TEST_F(WizardIntermediario, LaRichiestaDiTermineFermaIlPassaggioDopoLaDichiarazioneInCorso)
{
    RegistraWizardIntermediario();
    FinestreQt qt;
    qt.MostraFinestraPrincipale();
    bool richiestaNelPassaggio = false;
    bool wizardAperto = false;
    bool wizardApertoAllaChiusura = true;
    fvtest::OsservaChiusura chiusura(qt.principale(), [&] { wizardApertoAllaChiusura = wizardAperto; });
    QTimer::singleShot(0, [&] {
        wizardAperto = true;
        serviziComandi().AssegnaIntermediario();
        wizardAperto = false;
    });
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<frmWizardIntermediario *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        compila(*w);
        // A slow archive: each step of the pass takes a while, so that the
        // termination's own steps come while the return in hand is written.
        QObject::connect(w->barProgress, &QProgressBar::valueChanged, w, [] { QThread::msleep(30); });
        // At the pass's first yield.
        QTimer::singleShot(0, w, [&, w] {
            richiestaNelPassaggio = w->InEsecuzione();
            qt.RichiediTermine();
        });
        w->cmdNav[4]->click();
    });
    EXPECT_EQ(fvtest::CicloDelProgramma(), 0);
    EXPECT_TRUE(richiestaNelPassaggio);
    EXPECT_FALSE(wizardApertoAllaChiusura);
    EXPECT_FALSE(qt.principale()->isVisible());
    EXPECT_TRUE(ui.asked().isEmpty()) << ui.messages().join(u'|').toStdString();
    // The declaration in hand was finished, the next one not begun.
    apriIva();
    EXPECT_EQ(valore("Dichiarazione0", "ROSSI", "B89"), cfIntermediario);
    EXPECT_EQ(valore("Comunicazione0", "ROSSI", "B40"), cfIntermediario);
    EXPECT_TRUE(valore("Dichiarazione0", "VERDI", "B89").isEmpty());
    EXPECT_TRUE(valore("Comunicazione0", "VERDI", "B40").isEmpty());
}

TEST_F(WizardIntermediario, IlComandoDellaFinestraPrincipaleMostraIlWizard)
{
    RegistraWizardIntermediario();
    ASSERT_TRUE(serviziComandi().AssegnaIntermediario);
    bool modale = false;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<frmWizardIntermediario *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        modale = true;
        w->cmdNav[1]->click();
    });
    serviziComandi().AssegnaIntermediario();
    EXPECT_TRUE(modale);
    EXPECT_TRUE(valore("Dichiarazione0", "ROSSI", "B89").isEmpty());
}

} // namespace
