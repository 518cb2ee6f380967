// The companion's window of its verdict: however many findings a check
// makes, they are listed in a window that fits the screen with its button.
#include "ProgrammaSendrix.h"
#include "common/FinestraElenco.h"
#include "common/ScriptedInteraction.h"
#include "platform/Interaction.h"
#include "workflow/sendrix/ControlloContenuto.h"
#include "workflow/sendrix/StampaFornitura.h"
#include "workflow/sendrix/Verdetto.h"
#include <gtest/gtest.h>

namespace {

QStringList Rilievi(int n)
{
    QStringList r;
    for (int i = 1; i <= n; ++i)
        r << QStringLiteral("Dichiarazione %1 (RSSMRA80A01H501U): VE50001 vale 1.000 ma la somma delle righe VE1-VE49 "
                            "d\u00e0 2.000")
                 .arg(i);
    return r;
}

} // namespace

TEST(VerdettoSendrix, DuecentoRilieviInUnaFinestraCheStaNelloSchermo)
{
    const QString testo = QStringLiteral("Il file /tmp/IVA16001.FV non \u00e8 una fornitura telematica valida: in 200 "
                                         "dichiarazioni su 200 alcuni valori non concordano.");
    {
        // The findings go as a list, the path closes the message.
        fvtest::ScriptedInteraction ui;
        ui.answer(fv::vbOK, QStringLiteral("Dichiarazione 200 "));
        sendrix::MostraVerdetto(false, false, testo, Rilievi(200), QStringLiteral("/tmp/IVA16001.FV"));
        ASSERT_EQ(ui.asked().size(), 1);
        EXPECT_EQ(ui.asked()[0].elenco.size(), 200);
        EXPECT_EQ(ui.asked()[0].domanda, QStringLiteral("/tmp/IVA16001.FV"));
        EXPECT_EQ(ui.asked()[0].title, QStringLiteral("Sendrix - controllo fornitura"));
        EXPECT_EQ(ui.asked()[0].style, fv::vbOKOnly | fv::vbCritical);
    }
    fv::QtInteraction qt;
    fv::Interaction *prima = fv::setInteraction(&qt);
    fvtest::FinestraVista vista;
    fvtest::EsaminaElenco(vista, Qt::Key_Return);
    sendrix::MostraVerdetto(false, false, testo, Rilievi(200), QStringLiteral("/tmp/IVA16001.FV"));
    fv::setInteraction(prima);
    EXPECT_TRUE(vista.NelloSchermo()) << vista.geometria.y() << "+" << vista.geometria.height();
    EXPECT_TRUE(vista.pulsanti.contains(QStringLiteral("OK")));
    EXPECT_TRUE(vista.elenco.contains(QStringLiteral("Dichiarazione 200 ")));
    EXPECT_TRUE(vista.conteggio.contains(QStringLiteral("di 200"))) << vista.conteggio.toStdString();
}

// The findings of one return make one item of the list, the return on its
// first line and each finding below it, so that the list counts returns as
// the verdict's text does; a finding that names no return stands alone.
TEST(VerdettoSendrix, RilieviElencatiPerDichiarazione)
{
    const QString rossi = QStringLiteral("Dichiarazione 1 (RSSMRA80A01H501U)");
    const QString verdi = QStringLiteral("Dichiarazione 3 (VRDGPP75B02F205E)");
    const struct {
        const char *nome;
        QStringList rilievi;
        QStringList voci;
    } casi[] = {
        {"una dichiarazione con tre rilievi",
         {rossi + ": modulo 1, VE050001: 1.000 invece di 2.000", rossi + ": modulo 1, VL001001: 3 invece di 4",
          rossi + ": record D 1, modulo 1, VA001002: \"-1\" una casella da barrare vale 1"},
         {rossi + ":\n   modulo 1, VE050001: 1.000 invece di 2.000\n   modulo 1, VL001001: 3 invece di 4\n   record D 1, "
                  "modulo 1, VA001002: \"-1\" una casella da barrare vale 1"}},
        {"due dichiarazioni e un rilievo senza dichiarazione",
         {rossi + ": modulo 1, VE050001: 1 invece di 2", QStringLiteral("Record 4: fuori sequenza (x): y"),
          verdi + ": modulo 2, VL001001: 5 invece di 6", verdi + ": modulo 2, VL002001: 7 invece di 8"},
         {rossi + ":\n   modulo 1, VE050001: 1 invece di 2", QStringLiteral("Record 4: fuori sequenza (x): y"),
          verdi + ":\n   modulo 2, VL001001: 5 invece di 6\n   modulo 2, VL002001: 7 invece di 8"}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(sendrix::RilieviPerDichiarazione(c.rilievi), c.voci);
    }

    // As the check of a file gives them: one return with several findings
    // is one item.
    using namespace prova_sendrix;
    const QByteArray file =
        fileDichiarazione(Righe{{"VE001001", "1000", 1}, {"VE001002", "999", 1}},
                          {{QStringLiteral("B2"), QStringLiteral("RSSMRA80A01H501U")}, {QStringLiteral("B29"), 1}},
                          false);
    const sendrix::EsitoContenuto esito = sendrix::ControllaContenuto(file);
    ASSERT_EQ(esito.incoerenti, 1);
    ASSERT_GT(esito.rilievi.size(), 1);
    fvtest::ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("VE001002"));
    sendrix::MostraVerdetto(false, false, QStringLiteral("Il file non \u00e8 valido: in 1 dichiarazione su 1."),
                            esito.rilievi, QStringLiteral("/tmp/IVA16001.FV"));
    ASSERT_EQ(ui.asked().size(), 1);
    ASSERT_EQ(ui.asked()[0].elenco.size(), 1);
    EXPECT_EQ(ui.asked()[0].elenco[0].count(u'\n'), esito.rilievi.size());
}

// A print's verdict closes with the print file it read and the PDF it
// wrote, each named for what it is: the PDF its text tells the user about is
// the one named below it. A print that wrote no PDF names the print file
// alone; a check's verdict names its supply file as before.
TEST(VerdettoSendrix, LaStampaNominaIlFileLettoEIlPdfScritto)
{
    const QString dat = QStringLiteral("/home/utente/Dicor2016/DICOR2016.DAT");
    const QString pdf = QStringLiteral("/home/utente/Dicor2016/DICOR2016.pdf");
    const sendrix::EsitoConsegna senzaStampante = sendrix::ConsegnaPdf(pdf, {});
    ASSERT_TRUE(senzaStampante.messaggio.contains(pdf)) << senzaStampante.messaggio.toStdString();
    const struct {
        const char *caso;
        bool perStampa;
        QString testo;
        QString percorso;
        QString pdf;
        QString chiusura;
    } casi[] = {
        {"stampa senza stampante ne' visualizzatore", true, senzaStampante.messaggio, dat, pdf,
         QStringLiteral("File di stampa: ") + dat + QStringLiteral("\nFile PDF: ") + pdf},
        {"PDF non scritto", true, QStringLiteral("Impossibile scrivere il file ") + pdf + QStringLiteral(": No space"),
         dat, QString(), QStringLiteral("File di stampa: ") + dat},
        {"controllo di una fornitura", false, QStringLiteral("Il file IVA16001.FV si trova nella cartella /tmp."),
         QStringLiteral("/tmp/IVA16001.FV"), QString(), QStringLiteral("/tmp/IVA16001.FV")},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        fvtest::ScriptedInteraction ui;
        ui.answer(fv::vbOK);
        sendrix::MostraVerdetto(c.perStampa, true, c.testo, {}, c.percorso, c.pdf);
        ASSERT_EQ(ui.asked().size(), 1);
        EXPECT_EQ(ui.asked()[0].text, c.testo + QStringLiteral("\n\n") + c.chiusura);
        EXPECT_EQ(ui.asked()[0].title, sendrix::TitoloVerdetto(c.perStampa));
    }
}
