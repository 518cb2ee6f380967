// The connection class: its state read from a network source, and the error
// texts of the operations this system does not offer.
#include "update/CWinInetConnection.h"
#include <QNetworkInterface>
#include <gtest/gtest.h>

namespace {

// Returns whatever stato holds at that moment, so changing it between two Refresh calls plays a
// change of the network.
struct FonteProva : FonteStatoRete {
    StatoRete stato;
    StatoRete Leggi() override { return stato; }
};

using R = StatoRete::Raggiungibilita;
using M = StatoRete::Mezzo;

// Reachability and medium are judged separately. Only Online counts as connected, while Ethernet
// and WiFi give LAN, and Cellulare and Bluetooth give modem, whether or not the internet is
// reached. With Sito over WiFi the connection is thus not connected, but is LAN and configured.
TEST(ConnessioneInternet, StatoDallaFonte)
{
    const struct {
        const char *caso;
        R raggiungibilita;
        M mezzo;
        bool proxy;
        bool connesso, lan, modem, configurata;
    } casi[] = {
        {"online via ethernet", R::Online, M::Ethernet, false, true, true, false, true},
        {"online via wifi e proxy", R::Online, M::WiFi, true, true, true, false, true},
        {"online via cellulare", R::Online, M::Cellulare, false, true, false, true, true},
        {"online via bluetooth", R::Online, M::Bluetooth, false, true, false, true, true},
        {"solo rete locale", R::Locale, M::Ethernet, false, false, true, false, true},
        {"rete del sito", R::Sito, M::WiFi, false, false, true, false, true},
        {"disconnessa", R::Disconnessa, M::Sconosciuto, false, false, false, false, false},
        {"nessuna informazione", R::Sconosciuta, M::Sconosciuto, false, false, false, false, false},
    };
    for (const auto &c : casi) {
        FonteProva fonte;
        fonte.stato.raggiungibilita = c.raggiungibilita;
        fonte.stato.mezzo = c.mezzo;
        fonte.stato.proxy = c.proxy;
        fonte.stato.nomeConnessione = QStringLiteral("eth0");
        // The connection gets a pointer to the source, so the source is declared first and
        // outlives it.
        CWinInetConnection conn(&fonte);
        conn.Refresh();
        EXPECT_EQ(conn.IsConnected(), c.connesso) << c.caso;
        EXPECT_EQ(conn.UseLAN(), c.lan) << c.caso;
        EXPECT_EQ(conn.UseModem(), c.modem) << c.caso;
        EXPECT_EQ(conn.UseProxy(), c.proxy) << c.caso;
        EXPECT_EQ(conn.IsConnectionConfigured(), c.configurata) << c.caso;
        // Expected false in every row, the disconnected one included: being offline is a state
        // apart from not being connected.
        EXPECT_FALSE(conn.IsOffline()) << c.caso;
        EXPECT_FALSE(conn.IsRasInstalled()) << c.caso;
        EXPECT_EQ(conn.ConnectionName(), QStringLiteral("eth0")) << c.caso;
        EXPECT_FALSE(conn.UltimoErrore()) << c.caso;
    }
}

TEST(ConnessioneInternet, ErroreDellaFonteLasciaLoStatoPrecedente)
{
    FonteProva fonte;
    fonte.stato = {R::Online, M::Ethernet, false, QStringLiteral("eth0"), 0};
    CWinInetConnection conn(&fonte);
    conn.Refresh();
    // The last field is the error code, and a nonzero one makes the reading a failed one. Its
    // medium and empty name must not replace those of the first reading, so LAN and eth0 remain,
    // while IsConnected turns false.
    fonte.stato = {R::Disconnessa, M::Sconosciuto, false, QString(), 12029};
    conn.Refresh();
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_TRUE(conn.UseLAN());
    EXPECT_EQ(conn.ConnectionName(), QStringLiteral("eth0"));
    ASSERT_TRUE(conn.UltimoErrore());
    // The base is vbObjectError + 1000, that is -2147221504 + 1000 = -2147220504. Adding 12029
    // gives -2147208475.
    EXPECT_EQ(conn.UltimoErrore()->number(), -2147220504 + 12029);
    EXPECT_EQ(conn.UltimoErrore()->source(), QStringLiteral("CWinInetConnection.Refresh"));
    EXPECT_EQ(conn.UltimoErrore()->description(),
              QStringLiteral("WinInet API Error: 12029 Impossibile stabilire una connessione con il server."));
}

// The prefix depends on the code: 12000 is still Win32API and 12001 is the first WinInet one in
// the table. A code without a text of its own keeps the space after the number, so the description
// ends in a blank. Code 5 gives the number -2147220499.
TEST(ConnessioneInternet, CodiciDiSistemaEDiWinInet)
{
    const struct {
        int32_t codice;
        const char *descrizione;
    } casi[] = {
        {5, "Win32API Error: 5 Accesso negato."},
        {12000, "Win32API Error: 12000 "},
        {12001, "WinInet API Error: 12001 "},
        {12002, "WinInet API Error: 12002 Timeout dell'operazione."},
    };
    for (const auto &c : casi) {
        FonteProva fonte;
        fonte.stato.raggiungibilita = R::Disconnessa;
        fonte.stato.codiceErrore = c.codice;
        CWinInetConnection conn(&fonte);
        conn.Refresh();
        ASSERT_TRUE(conn.UltimoErrore()) << c.codice;
        EXPECT_EQ(conn.UltimoErrore()->number(), fv::vbObjectError + 1000 + c.codice);
        EXPECT_EQ(conn.UltimoErrore()->description(), QString::fromUtf8(c.descrizione));
    }
}

// One connection serves all the cases, so each operation must replace the error left by the one
// before; the source, which ends in the operation's name, shows that it did. AutodialHangup
// returns nothing, so its lambda supplies false and only the error is really tested.
TEST(ConnessioneInternet, ComporreENonConnettereNonSonoOfferti)
{
    FonteProva fonte;
    CWinInetConnection conn(&fonte);
    const struct {
        const char *operazione;
        std::function<bool()> chiama;
    } casi[] = {
        {"SetGlobalOnline", [&] { return conn.SetGlobalOnline(); }},
        {"SetGlobalOffline", [&] { return conn.SetGlobalOffline(); }},
        {"GoOnline", [&] { return conn.GoOnline(QStringLiteral("https://www.example.it/"), 0); }},
        {"Dial", [&] { return conn.Dial(0, QStringLiteral("Modem"), 0, true); }},
        {"HangUp", [&] { return conn.HangUp().toBool(); }},
        {"Autodial", [&] { return conn.Autodial(0, 0, true); }},
        {"AutodialHangup", [&] { conn.AutodialHangup(); return false; }},
    };
    for (const auto &c : casi) {
        EXPECT_FALSE(c.chiama()) << c.operazione;
        ASSERT_TRUE(conn.UltimoErrore()) << c.operazione;
        EXPECT_EQ(conn.UltimoErrore()->number(), -2147220504 + 50) << c.operazione;
        EXPECT_EQ(conn.UltimoErrore()->source(), QStringLiteral("CWinInetConnection.") + QLatin1String(c.operazione));
        EXPECT_EQ(conn.UltimoErrore()->description(), QStringLiteral("Win32API Error: 50 Richiesta non supportata."));
    }
    // toBool also turns an empty variant into false, so the type is checked apart to prove that
    // HangUp returns a real boolean.
    EXPECT_EQ(conn.HangUp().typeId(), QMetaType::Bool);
}

// Built without a source, the connection uses the system's. Whether it is connected depends on the
// machine, so only what must hold everywhere is checked.
TEST(ConnessioneInternet, LaFonteDiSistemaRispondeSempre)
{
    // With or without a network backend, a reading never fails.
    CWinInetConnection conn;
    conn.Refresh();
    EXPECT_FALSE(conn.UltimoErrore());
    EXPECT_FALSE(conn.IsOffline());
}

TEST(ConnessioneInternet, LaFonteDiSistemaLeggeLeInterfacceDalModuloDiRete)
{
    // The system's source reads the interfaces through the network module
    // beside the component: the connection's name is the first interface up,
    // running and addressed, as the network library sees it.
    QString attesa;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        // Loopback is left out because it is normally up and addressed even with no network. If no
        // interface passes, attesa stays empty and the source must return an empty name too.
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning)
            && !f.testFlag(QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty()) {
            // The readable name can differ from the system's identifier for the interface, so
            // name() would not do here.
            attesa = i.humanReadableName();
            break;
        }
    }
    EXPECT_EQ(fonteStatoReteSistema().Leggi().nomeConnessione, attesa);
}

} // namespace
