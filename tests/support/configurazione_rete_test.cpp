// The archive-location wizard driven offscreen over a fixture computer: the
// buttons of each step, Esc and Annulla, the SERVER/CLIENT pair, the
// single tick of the list, the checks of each step, the fallback to SERVER
// when no share is mounted, and the path it answers.
#include "FixtureUnita.h"
#include "common/DesktopReale.h"
#include "common/ScriptedInteraction.h"
#include "app/mdGenerale.h"
#include "support/ui/frmConfigurazioneRete.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

const QString kCartella = QStringLiteral("ARCHIVI.FV/Dicor2016");

class ConfigurazioneRete : public ::testing::Test {
protected:
    fvtest::ComputerDiProva pc;
    fvtest::ScriptedInteraction ui;
    std::unique_ptr<frmConfigurazioneRete> w;

    void apri(const QString &precedente = QString())
    {
        w = std::make_unique<frmConfigurazioneRete>();
        w->fonte = pc.fonte();
        w->cPercorsoPrecedente = precedente;
        w->cCartellaArchivi = kCartella;
        w->show();
    }
    void avanti() { w->cmdNav[3]->click(); }
    void indietro() { w->cmdNav[2]->click(); }
    void vaiAl(int passo)
    {
        while (w->passo() < passo)
            avanti();
    }
    QTreeWidgetItem *voce(const QString &testo)
    {
        for (int i = 0; i < w->lswUnita->topLevelItemCount(); ++i)
            if (w->lswUnita->topLevelItem(i)->text(0) == testo)
                return w->lswUnita->topLevelItem(i);
        return nullptr;
    }
    // What the user's click on an entry's check box does.
    void spunta(const QString &testo, bool valore = true)
    {
        QTreeWidgetItem *item = voce(testo);
        ASSERT_TRUE(item) << testo.toStdString();
        item->setCheckState(0, valore ? Qt::Checked : Qt::Unchecked);
    }
    QStringList spuntate()
    {
        QStringList testi;
        for (int i = 0; i < w->lswUnita->topLevelItemCount(); ++i)
            if (w->lswUnita->topLevelItem(i)->checkState(0) == Qt::Checked)
                testi << w->lswUnita->topLevelItem(i)->text(0);
        return testi;
    }
};

TEST_F(ConfigurazioneRete, PulsantiTitoloEPassoAttivoDiOgniPasso)
{
    apri();
    const struct {
        const char *azione; // how the step is reached
        int passo;
        bool indietro, avanti, fine;
        int predefinito; // index of the default button
        const char *titolo;
    } attesi[] = {
        {"apertura", 0, false, true, false, 3, "Localizzazione archivi - Introduzione"},
        {"avanti", 1, true, true, false, 3, "Localizzazione archivi - Configurazione computer"},
        {"avanti", 2, true, true, false, 3, "Localizzazione archivi - Scelta unità"},
        {"avanti", 3, true, false, true, 4, "Localizzazione archivi - Fine"},
        {"indietro", 2, true, true, false, 3, "Localizzazione archivi - Scelta unità"},
        {"indietro", 1, true, true, false, 3, "Localizzazione archivi - Configurazione computer"},
        {"avanti", 2, true, true, false, 3, "Localizzazione archivi - Scelta unità"},
        {"avanti", 3, true, false, true, 4, "Localizzazione archivi - Fine"},
        {"indietro", 2, true, true, false, 3, "Localizzazione archivi - Scelta unità"},
        {"indietro", 1, true, true, false, 3, "Localizzazione archivi - Configurazione computer"},
        {"indietro", 0, false, true, false, 3, "Localizzazione archivi - Introduzione"},
    };
    for (const auto &a : attesi) {
        if (QLatin1String(a.azione) == "avanti")
            avanti();
        else if (QLatin1String(a.azione) == "indietro")
            indietro();
        SCOPED_TRACE(std::string(a.azione) + " -> " + std::to_string(a.passo));
        EXPECT_EQ(w->passo(), a.passo);
        EXPECT_EQ(w->cmdNav[2]->isEnabled(), a.indietro);
        EXPECT_EQ(w->cmdNav[3]->isEnabled(), a.avanti);
        EXPECT_EQ(w->cmdNav[4]->isEnabled(), a.fine);
        EXPECT_TRUE(w->cmdNav[1]->isEnabled());
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(w->cmdNav[i]->isDefault(), i == a.predefinito) << i;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(a.titolo));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(w->fraStep[i]->isEnabled(), i == a.passo) << i;
            EXPECT_EQ(w->fraStep[i]->isVisible(), i == a.passo) << i;
        }
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_TRUE(ui.asked().isEmpty());
}

TEST_F(ConfigurazioneRete, EscAnnullaELaChiusuraDannoVuotoDaOgniPasso)
{
    for (int passo = 0; passo <= 3; ++passo) {
        for (const char *modo : {"esc", "annulla", "chiusura"}) {
            SCOPED_TRACE(std::string(modo) + " al passo " + std::to_string(passo));
            apri();
            vaiAl(3); // the result is built on the way
            ASSERT_FALSE(w->cNuovoPercorso.isEmpty());
            while (w->passo() > passo)
                indietro();
            if (QLatin1String(modo) == "esc")
                QTest::keyClick(w.get(), Qt::Key_Escape);
            else if (QLatin1String(modo) == "annulla")
                w->cmdNav[1]->click();
            else
                w->close();
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(w->result(), QDialog::Rejected);
            EXPECT_EQ(w->cNuovoPercorso, QString());
        }
    }
}

TEST_F(ConfigurazioneRete, ServerSulDiscoDellaHomeDaLaCartellaNellaHome)
{
    apri();
    vaiAl(2);
    EXPECT_EQ(w->lswUnita->headerItem()->text(0), "Unità");
    EXPECT_EQ(spuntate(), QStringList{pc.t + "/casa"});
    EXPECT_EQ(w->lswUnita->currentItem(), voce(pc.t + "/casa"));
    avanti();
    EXPECT_EQ(w->etcConfigurazione->text(), "SERVER");
    EXPECT_EQ(w->etcUnita->text(), pc.t + "/casa [Dati casa]");
    EXPECT_EQ(w->etcCartella->text(), pc.t + "/casa/utente/ARCHIVI.FV/Dicor2016/");
    w->cmdNav[4]->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->cNuovoPercorso, pc.t + "/casa/utente/ARCHIVI.FV/Dicor2016/");
    EXPECT_TRUE(ui.asked().isEmpty());
}

TEST_F(ConfigurazioneRete, ServerSuUnAltroDiscoOSuUnDiscoDiReteDaLaCartellaNelPuntoDiMontaggio)
{
    for (const char *unita : {"archivio", "dati"}) {
        apri();
        vaiAl(2);
        spunta(pc.t + "/" + unita);
        avanti();
        ASSERT_EQ(w->passo(), 3) << unita;
        EXPECT_EQ(w->etcUnita->text(), pc.t + "/" + unita + " [nessuna etichetta]");
        w->cmdNav[4]->click();
        EXPECT_EQ(w->cNuovoPercorso, pc.t + "/" + unita + "/ARCHIVI.FV/Dicor2016/");
    }
}

TEST_F(ConfigurazioneRete, ServerRifiutaLeUnitaCheNonSonoDischiFissiODiRete)
{
    const struct {
        const char *unita;
        const char *tipo;
    } casi[] = {
        {"cdrom", "CD-ROM drive"},
        {"usb", "Disco removibile"},
        {"floppy", "Floppy drive"},
        {"ram", "RAM disk"},
    };
    apri();
    vaiAl(2);
    for (const auto &c : casi) {
        const QString testo = pc.t + "/" + c.unita;
        spunta(testo);
        ui.answer(fv::vbOK);
        avanti();
        EXPECT_EQ(w->passo(), 2);
        ASSERT_FALSE(ui.asked().isEmpty());
        const fvtest::Asked &domanda = ui.asked().last();
        EXPECT_EQ(domanda.text, "L'unità selezionata ('" + testo
                                    + "') non è valida: non è possibile selezionare come destinazione un'unita di "
                                      "tipo '"
                                    + c.tipo + "'. Selezionare una nuova unità.");
        EXPECT_EQ(domanda.title, "Attenzione");
        EXPECT_EQ(fv::msgIcon(domanda.style), fv::vbCritical);
    }
    EXPECT_FALSE(w->cmdNav[4]->isEnabled());
}

TEST_F(ConfigurazioneRete, UnaCartellaCheNonSiPuoCreareERifiutataAlPasso2)
{
    QFile ostacolo(pc.t + "/archivio/ARCHIVI.FV");
    ASSERT_TRUE(ostacolo.open(QIODevice::WriteOnly));
    ostacolo.close();
    apri();
    vaiAl(2);
    spunta(pc.t + "/archivio");
    ui.answer(fv::vbOK);
    avanti();
    EXPECT_EQ(w->passo(), 2);
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked().first().text, "Non è possibile usare la cartella '" + pc.t
                                           + "/archivio/ARCHIVI.FV/Dicor2016/' per gli archivi: '" + pc.t
                                           + "/archivio/ARCHIVI.FV' non è una cartella. Selezionare una nuova unità.");
    EXPECT_EQ(ui.asked().first().title, "Attenzione");
    // Another drive goes on.
    spunta(pc.t + "/casa");
    avanti();
    EXPECT_EQ(w->passo(), 3);
}

TEST_F(ConfigurazioneRete, ClientSceglieUnaCondivisioneMontata)
{
    apri();
    vaiAl(1);
    w->chkClient->click();
    EXPECT_FALSE(w->chkServer->isChecked());
    avanti();
    EXPECT_EQ(w->lswUnita->headerItem()->text(0), "Computer");
    EXPECT_EQ(w->lswUnita->topLevelItemCount(), 4);
    EXPECT_TRUE(spuntate().isEmpty()); // no current share to preselect
    ui.answer(fv::vbOK);
    avanti();
    EXPECT_EQ(w->passo(), 2);
    ASSERT_EQ(ui.messages(), QStringList{"E' obbligatorio selezionare una unità di memorizzazione degli archivi!"});
    EXPECT_EQ(ui.asked().first().title, "Attenzione");

    spunta("srv");
    avanti();
    ASSERT_EQ(w->passo(), 3);
    EXPECT_EQ(w->etcConfigurazione->text(), "CLIENT");
    EXPECT_EQ(w->etcUnita->text(), "//srv/dati [" + pc.t + "/dati]");
    w->cmdNav[4]->click();
    EXPECT_EQ(w->cNuovoPercorso, pc.t + "/dati/ARCHIVI.FV/Dicor2016/");
}

TEST_F(ConfigurazioneRete, ClientPreselezionaLaCondivisioneAttuale)
{
    apri(pc.t + "/nfs/");
    vaiAl(1);
    w->chkClient->click();
    avanti();
    EXPECT_EQ(spuntate(), QStringList{"nas"});
    EXPECT_EQ(w->lswUnita->currentItem()->text(1), "/export/comune");
}

TEST_F(ConfigurazioneRete, SenzaCondivisioniTornaAServerConIlSuoMessaggio)
{
    pc.soloMontaggi({"casa", "cdrom"});
    QDir(pc.t + "/gvfs").removeRecursively();
    apri();
    vaiAl(1);
    w->chkClient->click();
    ui.answer(fv::vbOK);
    avanti();
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked().first().text,
              "Non è stata rilevata nessuna unità di rete condivisa. La configurazione verrà impostata a SERVER e "
              "sarà possibile selezionare soltanto un'unità locale di archiviazione!");
    EXPECT_EQ(ui.asked().first().title, "Avvertimento");
    EXPECT_EQ(fv::msgIcon(ui.asked().first().style), fv::vbInformation);
    EXPECT_TRUE(w->chkServer->isChecked());
    EXPECT_FALSE(w->chkClient->isChecked());
    EXPECT_EQ(w->lswUnita->headerItem()->text(0), "Unità");
    EXPECT_EQ(spuntate(), QStringList{pc.t + "/casa"});
    EXPECT_TRUE(w->lswUnita->isVisible());
    EXPECT_TRUE(w->cmdNav[3]->isEnabled());
    avanti();
    w->cmdNav[4]->click();
    EXPECT_EQ(w->cNuovoPercorso, pc.t + "/casa/utente/ARCHIVI.FV/Dicor2016/");
}

TEST_F(ConfigurazioneRete, LaCoppiaServerClientHaSempreUnaSolaSpunta)
{
    apri();
    vaiAl(1);
    EXPECT_TRUE(w->chkServer->isChecked());
    w->chkServer->click(); // the ticked box moves its tick to the other
    EXPECT_FALSE(w->chkServer->isChecked());
    EXPECT_TRUE(w->chkClient->isChecked());
    w->chkClient->click();
    EXPECT_TRUE(w->chkServer->isChecked());
    EXPECT_FALSE(w->chkClient->isChecked());
}

TEST_F(ConfigurazioneRete, LElencoSiRicercaSoloQuandoCambiaLaFunzione)
{
    apri();
    vaiAl(2);
    spunta(pc.t + "/archivio");
    indietro();
    avanti();
    // The same list, with the user's tick.
    EXPECT_EQ(spuntate(), QStringList{pc.t + "/archivio"});
    indietro();
    w->chkClient->click();
    avanti();
    EXPECT_EQ(w->lswUnita->headerItem()->text(0), "Computer");
    indietro();
    w->chkServer->click();
    avanti();
    EXPECT_EQ(w->lswUnita->headerItem()->text(0), "Unità");
    EXPECT_EQ(spuntate(), QStringList{pc.t + "/casa"});
}

TEST_F(ConfigurazioneRete, UnaSolaVoceSpuntataEdEQuellaSelezionata)
{
    apri();
    vaiAl(2);
    spunta(pc.t + "/usb");
    EXPECT_EQ(spuntate(), QStringList{pc.t + "/usb"});
    EXPECT_EQ(w->lswUnita->currentItem(), voce(pc.t + "/usb"));
    // Unticking the ticked entry leaves it ticked.
    spunta(pc.t + "/usb", false);
    EXPECT_EQ(spuntate(), QStringList{pc.t + "/usb"});
    // A click on an entry's row ticks it too.
    QTreeWidgetItem *archivio = voce(pc.t + "/archivio");
    const QRect riga = w->lswUnita->visualItemRect(archivio);
    QTest::mouseClick(w->lswUnita->viewport(), Qt::LeftButton, {}, QPoint(riga.left() + 80, riga.center().y()));
    EXPECT_EQ(spuntate(), QStringList{pc.t + "/archivio"});
}

TEST_F(ConfigurazioneRete, LaNotaSullaCartellaAttualeAlPrimoPasso)
{
    const QString introduzione = QStringLiteral(
        "Questa funzione permette di impostare l'unità di memorizzazione dei dati. E' possibile scegliere di "
        "memorizzare i dati in un'unità locale del computer in uso e permettere l'accesso agli altri utenti della "
        "rete (funzionalità SERVER) oppure se accedere ai dati memorizzati in un'unità condivisa di un altro "
        "computer della rete (funzionalità CLIENT).");
    const struct {
        QString precedente;
        QString nota;
    } casi[] = {
        {"", ""}, // no data folder yet
        // A data folder on the root file system.
        {"/",
         "\n\nNOTA. Attualmente i dati sono memorizzati nella cartella ARCHIVI.FV/Dicor2016 posizionata nell'unità "
         "locale /."},
        {pc.t + "/casa/",
         "\n\nNOTA. Attualmente i dati sono memorizzati nella cartella ARCHIVI.FV/Dicor2016 posizionata nell'unità "
         "locale "
             + pc.t + "/casa/."},
        {pc.t + "/dati/",
         "\n\nNOTA. Attualmente i dati sono memorizzati nella cartella ARCHIVI.FV/Dicor2016 posizionata nell'unità "
         "condivisa "
             + pc.t + "/dati/."},
    };
    for (const auto &c : casi) {
        apri(c.precedente);
        EXPECT_EQ(w->lblStep[0]->text(), introduzione + c.nota);
        avanti();
        indietro();
        EXPECT_EQ(w->lblStep[0]->text(), introduzione + c.nota) << "once only";
    }
}

} // namespace

namespace {

TEST(ConfigurazioneReteDelProgramma, EIlWizardDelProgrammaEdEModale)
{
    fvtest::ScriptedInteraction ui;
    RegistraConfigurazioneRete();
    ASSERT_TRUE(serviziAvvio().ConfigurazioneRete);
    QString nota;
    bool modale = false;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<frmConfigurazioneRete *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        modale = w->isModal() && w->isVisible();
        nota = w->lblStep[0]->text();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(serviziAvvio().ConfigurazioneRete("/non-montata-dicor/", kCartella), QString());
    EXPECT_TRUE(modale);
    EXPECT_TRUE(nota.endsWith("nella cartella ARCHIVI.FV/Dicor2016 posizionata nell'unità condivisa /non-montata-dicor/."))
        << nota.toStdString();
    serviziAvvio().ConfigurazioneRete = nullptr;
}

} // namespace

namespace {

// The drive list shows every heading and every size whole, the sizes in
// view without a sideways scroll: names and paths give up the room when it
// is short.
TEST_F(ConfigurazioneRete, LElencoMostraIntestazioniEDimensioniIntere)
{
    apri();
    vaiAl(2);
    ASSERT_TRUE(w->lswUnita->isVisible());
    QCoreApplication::processEvents();
    QHeaderView *h = w->lswUnita->header();
    int totale = 0, finoAlleDimensioni = 0;
    for (int c = 0; c < w->lswUnita->columnCount(); ++c) {
        SCOPED_TRACE(w->lswUnita->headerItem()->text(c).toStdString());
        totale += h->sectionSize(c);
        if (w->lswUnita->headerItem()->textAlignment(c) & Qt::AlignRight)
            finoAlleDimensioni = totale;
        EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c));
        if (w->lswUnita->headerItem()->textAlignment(c) & Qt::AlignRight)
            for (int i = 0; i < w->lswUnita->topLevelItemCount(); ++i) {
                const QString testo = w->lswUnita->topLevelItem(i)->text(c);
                EXPECT_GE(h->sectionSize(c), w->lswUnita->fontMetrics().horizontalAdvance(testo) + 6)
                    << testo.toStdString();
            }
    }
    EXPECT_GT(finoAlleDimensioni, 0);
    EXPECT_LE(finoAlleDimensioni, w->lswUnita->viewport()->width());
}

} // namespace

// Choosing a place whose file system keeps record locks to itself, the
// user is told that it will be used by one workstation at a time and how
// to mount a share for simultaneous use; other places pass without a word.
TEST_F(ConfigurazioneRete, UnaCondivisioneUsataDaUnaPostazioneAllaVoltaEDetta)
{
    const struct {
        const char *computer;
        const char *condivisione;
        bool avviso;
    } casi[] = {
        {"host", "/home/mario", true},    // sshfs
        {"srv", "dati", false},           // cifs
        {"nas", "foto 2015", true},       // the desktop's gvfs mount
        {"nas", "/export/comune", false}, // nfs4
    };
    apri();
    vaiAl(1);
    w->chkClient->click();
    avanti();
    for (const auto &c : casi) {
        SCOPED_TRACE(c.condivisione);
        QTreeWidgetItem *scelta = nullptr;
        for (int i = 0; i < w->lswUnita->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = w->lswUnita->topLevelItem(i);
            if (item->text(0) == c.computer && item->text(1) == c.condivisione)
                scelta = item;
        }
        ASSERT_TRUE(scelta);
        scelta->setCheckState(0, Qt::Checked);
        if (c.avviso)
            ui.answer(fv::vbOK, "una sola postazione alla volta");
        avanti();
        ASSERT_EQ(w->passo(), 3);
        EXPECT_EQ(ui.pending(), 0);
        if (c.avviso) {
            const fvtest::Asked &detto = ui.asked().last();
            EXPECT_EQ(detto.title, "Avvertimento");
            for (const char *parte : {"cifs", "'nobrl'", "NFS", "'nolock'"})
                EXPECT_TRUE(detto.text.contains(parte)) << parte;
        }
        ui.clear();
        indietro();
    }
    // A local disk: nothing to say.
    indietro();
    w->chkServer->click();
    avanti();
    spunta(pc.t + "/casa");
    avanti();
    ASSERT_EQ(w->passo(), 3);
    EXPECT_TRUE(ui.asked().isEmpty());
}

// On a plain desktop (openbox) the wizard is a fixed dialog: no minimise,
// no maximise, no resizing.
TEST_F(ConfigurazioneRete, SulDesktopEUnaFinestraFissa)
{
    DICOR_SUL_DESKTOP();
    apri();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    fvtest::AttendiCornice(w.get());
    fvtest::ControllaFinestraFissa(w.get(), QStringLiteral("utente_localizzazione_archivi"));
}
