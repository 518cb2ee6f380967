// The companion's window of its verdict: however many findings a check
// makes, they are listed in a window that fits the screen with its button.
#include "common/FinestraElenco.h"
#include "common/ScriptedInteraction.h"
#include "platform/Interaction.h"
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
