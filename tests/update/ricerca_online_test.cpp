// The online search against a throw-away FTP server: the offer, the
// download, the checks of size, hash and signature, the kept copy, the
// extraction, Annulla and an unreachable server.
#include "ConfigurazioneFixture.h"
#include "PacchettiProva.h"
#include "classlib/cRegistry.h"
#include "common/ScriptedInteraction.h"
#include "ftp/ServerFtp.h"
#include "update/ImpostazioniInstallazione.h"
#include "update/RicercaOnline.h"
#include "update/ui/frmRicerca.h"
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

using namespace pacchettiprova;
using fvtest::ServerFtp;

// The two keys are handed to TrasformaTesto and also stored among the settings, so that the
// component can reverse the transformation with the same pair.
const QString kChiave1 = QStringLiteral("Qw3rTy7!");
const QString kChiave2 = QStringLiteral("2718281");

const auto scriviImpostazione = scriviImpostazioneInstallazione;

// The connection settings of the installation, scrambled as the installer
// writes them.
void impostaConnessione(const QString &host, const QString &utente, const QString &password)
{
    // The keys are stored as they are, while the four connection values below go through the
    // transformation first.
    scriviImpostazione(QStringLiteral("ChiaveTesto1"), kChiave1);
    scriviImpostazione(QStringLiteral("ChiaveTesto2"), kChiave2);
    const auto scrivi = [](const char *nome, const QString &valore) {
        scriviImpostazione(QLatin1String(nome), MainUpdate::TrasformaTesto(1, valore, kChiave1, kChiave2));
    };
    scrivi("ServerAggiornamento", host);
    scrivi("UtenteAggiornamento", utente);
    scrivi("PasswordAggiornamento", password);
    // The remote base folder. It matches the Dicor/Update/ folder that the fixture creates under
    // the server's root.
    scrivi("CartellaAggiornamento", QStringLiteral("Dicor/"));
}

// What the search shows.
struct Vista : VistaRicerca {
    // Texts keep the last value shown, so a check after the search sees the final state of the
    // window. The progress values and the Annulla states are kept as full histories.
    QString server, info, statoFtp;
    bool progressoVisibile = false;
    qint64 massimo = 0;
    QList<qint64> progressi;
    QList<bool> annulla;
    // Optional hook that runs inside the progress notification, used to act while a download is
    // under way.
    std::function<void(qint64)> alProgresso;

    void MostraServer(const QString &t) override { server = t; }
    void MostraInfo(const QString &t) override { info = t; }
    void MostraStatoFtp(const QString &t) override { statoFtp = t; }
    void MostraProgresso(bool v, qint64 m) override
    {
        // Both values are overwritten at each call. A test that finds the bar hidden and the
        // maximum still set therefore also proves that the hiding call passed the maximum.
        progressoVisibile = v;
        massimo = m;
    }
    void ImpostaProgresso(qint64 v) override
    {
        // The value is recorded before the hook runs, so the history is complete whatever the hook
        // does.
        progressi << v;
        if (alProgresso)
            alProgresso(v);
    }
    void AbilitaAnnulla(bool a) override { annulla << a; }
};

// Gives each test its own FTP server, a test signing key and a signed 1.2.0 package already on the
// server. A test then publishes a version list with pubblicaElenco and runs the search with cerca,
// which reports what was shown through a Vista.
class RicercaOnlineTest : public ConfigurazioneFixture {
protected:
    // The options have a default so that the fixture can be built without arguments, while derived
    // fixtures pass a server that is slow or never ends a file.
    explicit RicercaOnlineTest(ServerFtp::Opzioni opzioni = {}) : server(opzioni) {}
    ServerFtp server;
    FirmaDiProva firma;
    // Taken when the fixture is built, before SetUp replaces the defaults, so that TearDown can
    // restore them.
    fv::LimitiFtp limitiPrecedenti = fv::FVFtp::LimitiPredefiniti();
    QString remota;
    QByteArray msi;
    QByteArray pacchettoServer;

    void SetUp() override
    {
        ConfigurazioneFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // server.
        ASSERT_TRUE(server.avviato());
        // Waits of 10 and 20 seconds, and a minimum speed of 1 judged over 30 seconds, leave room
        // for the deliberately slow server of RicercaLenta.
        fv::LimitiFtp l;
        l.attesaConnessioneMs = 10000;
        l.attesaRispostaMs = 20000;
        l.velocitaMinima = 1;
        l.durataLentezzaS = 30;
        fv::FVFtp::ImpostaLimitiPredefiniti(l);
        impostaConnessione(server.host(), server.utente(), server.password());
        remota = server.radice() + QStringLiteral("Dicor/Update/");
        QDir().mkpath(remota);
        // The installer is built outside the served folder. Its bytes are signed and go into the
        // package together with the signature, and msi and pacchettoServer keep the originals for
        // later comparison.
        msi = installatore(home.path() + QStringLiteral("costruzione.msi"), "1.2.0");
        pacchettoServer = pacchetto(remota + QStringLiteral("dicor2016update.exe"), msi, firma.firma(msi), "1.2.0");
    }
    void TearDown() override
    {
        // The limits are static defaults of the FTP class and would otherwise reach the tests that
        // run afterwards.
        fv::FVFtp::ImpostaLimitiPredefiniti(limitiPrecedenti);
        ConfigurazioneFixture::TearDown();
    }

    // Publishes the version list, signed, with the package's true size and
    // hash unless told otherwise.
    void pubblicaElenco(const char *versione, qint64 correzioneDimensione = 0, QString impronta = QString(),
                        bool firmato = true)
    {
        // Null and empty differ here: a null QString asks for the true hash, while an empty one is
        // published as it is and gives a list without a hash. The package must already be on the
        // server when the hash is computed.
        if (impronta.isNull())
            impronta = firmaaggiornamento::ImprontaFile(remota + QStringLiteral("dicor2016update.exe"));
        // The size comes from pacchettoServer and not from the file on the server, so a test that
        // swaps the package must update that member before publishing. A correction of 1 declares
        // one byte more than the package has.
        const QByteArray elenco = QByteArray("[Versioni]\r\nDicor2016=") + versione + "\r\n\r\n[Dimensioni]\r\nDicor2016="
                                  + QByteArray::number(pacchettoServer.size() + correzioneDimensione)
                                  + "\r\n\r\n[Impronte]\r\nDicor2016=" + impronta.toLatin1() + "\r\n";
        zipfixture::scriviFile(remota + QStringLiteral("Update.lst"), elenco);
        // The list published as unsigned still carries a well-formed signature, but one made over
        // the list plus a space. It therefore fails on the content and not on its form.
        zipfixture::scriviFile(remota + QStringLiteral("Update.lst.sig"),
                               firmato ? firma.firma(elenco) : firma.firma(elenco + " "));
    }

    // The copy is kept next to the program's folder in the archive and with this spelling,
    // although the file on the server is all lower case.
    QString copiaConservata() const { return home.path() + QStringLiteral("ARCHIVI.FV/Aggiornamenti/Dicor2016Update.EXE"); }
    QStringList cartellaAggiornamenti() const
    {
        // UPDATE.INI lives in the same folder and is left out, so an empty list means that nothing
        // was extracted.
        QStringList voci = zipfixture::contenuto(cartella);
        voci.removeAll(QStringLiteral("UPDATE.INI"));
        return voci;
    }
    bool cerca(Vista &vista)
    {
        // A new search for each call, so nothing carries over from one case to the next except the
        // shared state and the files. EseguiRicerca returns when the search is over.
        RicercaOnline ricerca(vista);
        ricerca.EseguiRicerca();
        return ricerca.EseguiAggiornamento;
    }
};

// Follows the whole path of a successful update: signed list, offer, download, checks, kept copy,
// extraction and the new entry in the schedule.
TEST_F(RicercaOnlineTest, OffertaAccettataScaricaVerificaConservaEdEstrae)
{
    pubblicaElenco("1.2.0");
    // Starts from an old date and from server 0, so that both changes made by the search are
    // visible in the file at the end.
    scriviIni("FrequenzaVerifica=1\r\nUltimaVerifica=01/02/2016 08:00:00\r\nServer=0\r\n");
    MainUpdate::LeggiConfigurazione();
    statoAggiornamento().AvvisaSeAggiornato = true;
    fvtest::ScriptedInteraction dialogo;
    // The script holds one answer alone, so a successful update must ask nothing beyond the offer.
    dialogo.answer(fv::vbYes, QStringLiteral("E' disponibile una versione aggiornata (1.2.0) di Dicor2016."));
    Vista vista;
    EXPECT_TRUE(cerca(vista));

    ASSERT_EQ(dialogo.asked().size(), 1);
    EXPECT_EQ(dialogo.asked()[0].title, QStringLiteral("Rilevato aggiornamento"));
    EXPECT_EQ(dialogo.asked()[0].style, fv::vbYesNo | fv::vbInformation);
    EXPECT_EQ(vista.server, QStringLiteral("Server: ") + server.host());
    EXPECT_EQ(vista.info, QStringLiteral("Attendere prego, download aggiornamento Dicor2016 in corso..."));
    EXPECT_EQ(vista.massimo, pacchettoServer.size());
    EXPECT_FALSE(vista.progressoVisibile);
    // Annulla is off while the list is fetched, on during the package download and off again once
    // there is nothing left to stop.
    EXPECT_EQ(vista.annulla, (QList<bool>{false, true, false}));
    ASSERT_FALSE(vista.progressi.isEmpty());
    EXPECT_EQ(vista.progressi.last(), pacchettoServer.size());

    // The installer and its signature are extracted side by side, with no temporary file left in
    // the folder.
    EXPECT_EQ(cartellaAggiornamenti(), (QStringList{QStringLiteral("Dicor2016.msi"), QStringLiteral("Dicor2016.msi.sig")}));
    EXPECT_EQ(zipfixture::leggiFile(cartella + QStringLiteral("Dicor2016.msi")), msi);
    EXPECT_EQ(zipfixture::leggiFile(copiaConservata()), pacchettoServer);
    const QString ini = leggiIni();
    EXPECT_TRUE(ini.contains(QStringLiteral("UltimaVerifica=01/03/2016 10:00:00"))) << qPrintable(ini);
    EXPECT_TRUE(ini.contains(QStringLiteral("Server=1"))) << qPrintable(ini);
    cFVUpdate agg;
    // The extracted installer must pass the component's own check as well, since it is this file
    // that gets used later.
    EXPECT_TRUE(agg.PacchettoVerificato(cartella + QStringLiteral("Dicor2016.msi")));
}

TEST_F(RicercaOnlineTest, PacchettiCheNonCorrispondonoSonoRifiutatiSenzaEstrarreNulla)
{
    // Sixty-four zeros, a hash that does not match the package.
    const QString verso = QString(64, u'0');
    // The first four rows have a signed list, so the update is offered and the refusal comes after
    // the download. In the last row the list itself is rejected and no offer appears. The final
    // column tells whether the time of the check is recorded: yes once the list has been accepted,
    // even if the package is then refused, and no when the list is not.
    const struct {
        const char *caso;
        qint64 correzione;
        QString impronta;
        bool elencoFirmato;
        bool offerta;
        const char *messaggio;
        bool schedaAggiornata;
    } casi[] = {
        {"un byte in più", 1, QString(), true, true, "Errore nell'operazione di download dell'aggiornamento", true},
        {"un byte in meno", -1, QString(), true, true, "Errore nell'operazione di download dell'aggiornamento", true},
        {"impronta diversa", 0, verso, true, true, "non corrisponde all'elenco firmato", true},
        {"impronta mancante", 0, QStringLiteral(""), true, true, "non corrisponde all'elenco firmato", true},
        {"elenco non firmato", 0, QString(), false, false, "non è firmato dal produttore", false},
    };
    for (const auto &c : casi) {
        // Restores the old date at each row, since an earlier row has moved it to the current
        // time.
        scriviIni("FrequenzaVerifica=1\r\nUltimaVerifica=01/02/2016 08:00:00\r\nServer=0\r\n");
        MainUpdate::LeggiConfigurazione();
        pubblicaElenco("1.2.0", c.correzione, c.impronta, c.elencoFirmato);
        fvtest::ScriptedInteraction dialogo;
        if (c.offerta)
            dialogo.answer(fv::vbYes, QStringLiteral("E' disponibile"));
        // The expected texts contain accented letters, which the plain literals hold as UTF-8.
        dialogo.answer(fv::vbOK, QString::fromUtf8(c.messaggio));
        Vista vista;
        EXPECT_FALSE(cerca(vista)) << c.caso;
        // An unused answer means that an expected message never came, so the count must drop to
        // zero.
        EXPECT_EQ(dialogo.pending(), 0) << c.caso;
        EXPECT_EQ(dialogo.asked().size(), c.offerta ? 2 : 1) << c.caso;
        EXPECT_TRUE(cartellaAggiornamenti().isEmpty()) << c.caso;
        EXPECT_FALSE(QFile::exists(copiaConservata())) << c.caso;
        EXPECT_EQ(leggiIni().contains(QStringLiteral("UltimaVerifica=01/03/2016 10:00:00")), c.schedaAggiornata)
            << c.caso;
    }
}

// A hostile server cannot fill the disk: the list, its signature and the
// package are each downloaded only up to what they may be, and a download
// stopped at its cap leaves nothing behind.
TEST_F(RicercaOnlineTest, OgniScaricamentoSiFermaAlSuoLimite)
{
    const QString temp = MainUpdate::PercorsoTemporaneo();
    // Four MiB exceed both fixed caps, 1048576 bytes for the list and 4096 for its signature, and
    // more than suffice to pass the size declared for the package.
    const QByteArray zavorra(4 * 1024 * 1024, 'z');
    // Each row first publishes a consistent set of files and then enlarges one of them. That order
    // matters: publishing afterwards would overwrite the enlarged list or signature, or take the
    // hash from the enlarged package.
    const struct {
        const char *caso;
        std::function<void()> prepara;
        bool offerta;
        const char *messaggio;
        const char *fileLocale;
    } casi[] = {
        {"pacchetto più grande di quanto dice l'elenco",
         [&] {
             pubblicaElenco("1.2.0");
             zipfixture::scriviFile(remota + QStringLiteral("dicor2016update.exe"), pacchettoServer + zavorra);
         },
         true, "Errore nell'operazione di download dell'aggiornamento\r\n(il file dicor2016update.exe supera la "
               "dimensione di ", "UPDATE.ZIP"},
        {"elenco enorme",
         [&] {
             pubblicaElenco("1.2.0");
             zipfixture::scriviFile(remota + QStringLiteral("Update.lst"), "[Versioni]\r\nDicor2016=1.2.0\r\n" + zavorra);
         },
         false, "Il file Update.lst ricevuto dal server degli aggiornamenti supera la dimensione massima ammessa di "
                "1048576 byte", "Update.lst"},
        {"firma enorme",
         [&] {
             pubblicaElenco("1.2.0");
             zipfixture::scriviFile(remota + QStringLiteral("Update.lst.sig"), zavorra);
         },
         false, "Il file Update.lst.sig ricevuto dal server degli aggiornamenti supera la dimensione massima ammessa "
                "di 4096 byte", "Update.lst.sig"},
    };
    for (const auto &c : casi) {
        // Puts the regular package back, because the first row leaves the enlarged one on the
        // server.
        zipfixture::scriviFile(remota + QStringLiteral("dicor2016update.exe"), pacchettoServer);
        c.prepara();
        fvtest::ScriptedInteraction dialogo;
        if (c.offerta)
            dialogo.answer(fv::vbYes, QStringLiteral("E' disponibile"));
        dialogo.answer(fv::vbOK, QString::fromUtf8(c.messaggio));
        Vista vista;
        EXPECT_FALSE(cerca(vista)) << c.caso;
        EXPECT_EQ(dialogo.pending(), 0) << c.caso << ": " << dialogo.messages().join(u'|').toStdString();
        // Looks for the partial file under its temporary name. The package is downloaded as
        // UPDATE.ZIP, whatever it is called on the server.
        EXPECT_FALSE(QFile::exists(temp + QLatin1String(c.fileLocale))) << c.caso;
        EXPECT_TRUE(cartellaAggiornamenti().isEmpty()) << c.caso;
        // The bar must not pass the declared size even though the server has more to send.
        for (qint64 p : vista.progressi)
            EXPECT_LE(p, pacchettoServer.size()) << c.caso;
        // Told as it is, not as a fault of the network.
        EXPECT_FALSE(dialogo.messages().join(u'|').contains(QStringLiteral("Firewall"))) << c.caso;
    }
}

TEST_F(RicercaOnlineTest, VersioneAttualeEPacchettoMancante)
{
    // The installed version: a message only when the caller wants one.
    pubblicaElenco("1.0.0");
    // The same search runs twice with nothing to offer. With the flag on one message appears, with
    // it off the search ends in silence.
    for (const bool avvisa : {true, false}) {
        statoAggiornamento().AvvisaSeAggiornato = avvisa;
        fvtest::ScriptedInteraction dialogo;
        if (avvisa)
            dialogo.answer(fv::vbOK, QStringLiteral("La versione in uso non necessita di aggiornamento!"));
        Vista vista;
        EXPECT_FALSE(cerca(vista));
        EXPECT_EQ(dialogo.asked().size(), avvisa ? 1 : 0);
    }
    // A list without the package on the server: the error quotes the
    // server's last line.
    pubblicaElenco("1.2.0");
    // Removed after publishing, because the hash in the list is taken from this file.
    QFile::remove(remota + QStringLiteral("dicor2016update.exe"));
    fvtest::ScriptedInteraction dialogo;
    dialogo.answer(fv::vbYes, QStringLiteral("E' disponibile"));
    dialogo.answer(fv::vbOK, QStringLiteral("Errore nell'operazione di download dell'aggiornamento\r\n(FTP_"));
    Vista vista;
    EXPECT_FALSE(cerca(vista));
    EXPECT_TRUE(cartellaAggiornamenti().isEmpty());
}

// Does not use the fixture, since it needs no server, so it prepares the shared state by hand and
// resets it at the end.
TEST(RicercaOnlineSenzaServer, ServerIrraggiungibileOMancanteMostraIlMessaggioGeneraleENonToccaLaPianificazione)
{
    fvtest::TempHome home;
    statoAggiornamento() = StatoAggiornamento();
    const QString cartella = home.path() + QStringLiteral("Update/");
    QDir().mkpath(cartella);
    statoAggiornamento().PathUpdate = cartella;
    statoAggiornamento().NomeProgramma = QStringLiteral("Dicor2016");
    statoAggiornamento().NomeAggiornamento = QStringLiteral("Dicor2016");
    statoAggiornamento().VersioneProgramma = QStringLiteral("000100000000");
    Vista vista;
    {
        // Without connection settings: the connection message, then the
        // general warning.
        fvtest::ScriptedInteraction senza;
        // Without settings two messages come in this order. The block around them ends this script
        // before the one for the second search begins.
        senza.answer(fv::vbOK, QStringLiteral("Impossibile collegarsi al Servizio Assistenza"));
        senza.answer(fv::vbOK, QStringLiteral("ATTENZIONE!"));
        RicercaOnline altra(vista);
        altra.EseguiRicerca();
        EXPECT_FALSE(altra.EseguiAggiornamento);
    }
    int porta = 0;
    {
        QTcpServer s;
        // Port 0 lets the system pick a free port. The listener closes at the end of the block,
        // which leaves a port number where nothing is expected to answer.
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        porta = s.serverPort();
    }
    impostaConnessione(QStringLiteral("127.0.0.1:%1").arg(porta), QStringLiteral("u"), QStringLiteral("p"));
    fvtest::ScriptedInteraction dialogo;
    dialogo.answer(fv::vbOK, QStringLiteral("ATTENZIONE!\r\nNon è stato possibile aggiornare il programma."));
    RicercaOnline ricerca(vista);
    ricerca.EseguiRicerca();
    EXPECT_FALSE(ricerca.EseguiAggiornamento);
    // With the settings in place the failed connection gives the general warning alone, without
    // the message about the Servizio Assistenza.
    ASSERT_EQ(dialogo.asked().size(), 1);
    EXPECT_EQ(dialogo.asked()[0].title, QStringLiteral("Ricerca Aggiornamento"));
    // No file was created, so a failed search does not count as a check and the schedule stays as
    // it was.
    EXPECT_FALSE(QFile::exists(cartella + QStringLiteral("UPDATE.INI")));

    statoAggiornamento() = StatoAggiornamento();
}

// A server whose version list has no end.
class RicercaElencoSenzaFine : public RicercaOnlineTest {
protected:
    // Names the file that the server keeps sending without end. The rest of the server works as in
    // the base fixture.
    RicercaElencoSenzaFine() : RicercaOnlineTest(ServerFtp::Opzioni{.senzaFine = QStringLiteral("Update.lst")}) {}
};

// The list is read up to its cap and no further, and the cause is told as
// it is: the file and its cap, not the network.
TEST_F(RicercaElencoSenzaFine, ElencoSenzaFineFermatoAlLimiteEDettoComE)
{
    pubblicaElenco("1.2.0");
    fvtest::ScriptedInteraction dialogo;
    dialogo.answer(fv::vbOK, QStringLiteral("Il file Update.lst ricevuto dal server degli aggiornamenti supera la "
                                            "dimensione massima ammessa di 1048576 byte: l'aggiornamento non è stato "
                                            "eseguito."));
    Vista vista;
    EXPECT_FALSE(cerca(vista));
    EXPECT_EQ(dialogo.pending(), 0) << dialogo.messages().join(u'|').toStdString();
    // Exactly one message: neither the offer nor the general warning may follow the one about the
    // cap.
    EXPECT_EQ(dialogo.messages().size(), 1) << dialogo.messages().join(u'|').toStdString();
    EXPECT_FALSE(QFile::exists(MainUpdate::PercorsoTemporaneo() + QStringLiteral("Update.lst")));
    EXPECT_TRUE(cartellaAggiornamenti().isEmpty());
}

class RicercaLenta : public RicercaOnlineTest {
protected:
    // Limits the server's output so that a package of over 3 MiB is still on its way when the test
    // interrupts it.
    RicercaLenta() : RicercaOnlineTest(ServerFtp::Opzioni{.limiteByte = 32 * 1024}) {}

    // A package big enough to take a while at the server's pace, on the
    // server, and `dialogo` ready for a download the user interrupts.
    void pacchettoGrandeInterrotto(fvtest::ScriptedInteraction &dialogo)
    {
        const QByteArray grande = installatore(home.path() + QStringLiteral("grande.msi"), "1.2.0");
        // Three MiB of the same letter would shrink to almost nothing if compressed. Storing the
        // entry uncompressed keeps the package large.
        zipfixture::Voce riempimento = zipfixture::file("dati.bin", std::string(3 * 1024 * 1024, 'q'));
        riempimento.metodo = ZIP_CM_STORE;
        // Replaces the member as well as the file on the server, so that pubblicaElenco, called
        // next, declares the size of the large package.
        pacchettoServer = archivio(remota + QStringLiteral("dicor2016update.exe"),
                                   {zipfixture::file("Dicor2016.msi", grande.toStdString()),
                                    zipfixture::file("Dicor2016.msi.sig", firma.firma(grande).toStdString()), riempimento},
                                   blocco("1.2.0"));
        pubblicaElenco("1.2.0");
        // An interrupted download gives three messages in this order: the offer, the interruption
        // by the user and the download error.
        dialogo.answer(fv::vbYes, QStringLiteral("E' disponibile"));
        dialogo.answer(fv::vbOK, QStringLiteral("L'aggiornamento automatico è stato interrotto dall'utente!"));
        dialogo.answer(fv::vbOK, QStringLiteral("Errore nell'operazione di download dell'aggiornamento"));
    }
};

TEST_F(RicercaLenta, AnnullaDuranteIlDownloadNonEstraeNulla)
{
    fvtest::ScriptedInteraction dialogo;
    pacchettoGrandeInterrotto(dialogo);
    Vista vista;
    RicercaOnline ricerca(vista);
    bool premuto = false;
    vista.alProgresso = [&](qint64 byte) {
        // Waits for the first bytes, so that the interruption falls inside the transfer, and the
        // flag makes sure that Annulla is requested once.
        if (byte > 0 && !premuto) {
            premuto = true;
            // Annulla is queued for the event loop and not called from inside the progress
            // notification. It works because the search keeps processing events while it
            // downloads.
            QTimer::singleShot(0, [&] { ricerca.Annulla(); });
        }
    };
    ricerca.EseguiRicerca();
    EXPECT_TRUE(premuto);
    EXPECT_FALSE(ricerca.EseguiAggiornamento);
    EXPECT_EQ(dialogo.asked().size(), 3);
    EXPECT_TRUE(cartellaAggiornamenti().isEmpty());
    EXPECT_FALSE(QFile::exists(copiaConservata()));
    // The last progress stays below the full size, which proves that the transfer was cut short
    // and not just discarded at the end.
    EXPECT_LT(vista.progressi.last(), pacchettoServer.size());
    // No part of the package is left behind.
    EXPECT_FALSE(QFile::exists(MainUpdate::PercorsoTemporaneo() + QStringLiteral("UPDATE.ZIP")));
}

// Esc in the search window while the package is downloaded is its Annulla:
// the download stops, nothing of it is kept or extracted.
TEST_F(RicercaLenta, EscDuranteIlDownloadELAnnullaDellaFinestra)
{
    // Removes the substitute windows of the fixture, so that Aggiorna opens the real frmRicerca.
    impostaFinestreAggiornamento(nullptr);
    fvtest::ScriptedInteraction dialogo;
    pacchettoGrandeInterrotto(dialogo);
    // Once bytes of the package have come, Esc.
    bool premuto = false;
    // Aggiorna does not return until its modal window is done, so the key has to come from a timer
    // that fires within the window's own event loop.
    QTimer sorveglia;
    QObject::connect(&sorveglia, &QTimer::timeout, [&] {
        auto *f = qobject_cast<frmRicerca *>(QApplication::activeModalWidget());
        // Esc is held back until the bar shows received bytes and Annulla is enabled. Any earlier
        // and the key would not test the interruption of a download.
        if (!f || !f->barProgress->isVisible() || f->barProgress->value() <= 0 || !f->cmdButton->isEnabled())
            return;
        // Stopped before the key is sent, so that a later tick cannot send a second one.
        sorveglia.stop();
        premuto = true;
        QTest::keyClick(f, Qt::Key_Escape);
    });
    sorveglia.start(20);
    cFVUpdate agg;
    EXPECT_FALSE(agg.Aggiorna());
    // Guards against a run in which the download ended before the timer found its moment.
    EXPECT_TRUE(premuto);
    EXPECT_EQ(dialogo.pending(), 0) << dialogo.messages().join(u'|').toStdString();
    EXPECT_TRUE(cartellaAggiornamenti().isEmpty());
    EXPECT_FALSE(QFile::exists(MainUpdate::PercorsoTemporaneo() + QStringLiteral("UPDATE.ZIP")));
}

// The component's own search window, through Aggiorna.
TEST_F(RicercaOnlineTest, LaFinestraDiRicercaEsegueUnaRicercaESiNasconde)
{
    impostaFinestreAggiornamento(nullptr);
    pubblicaElenco("1.2.0");
    fvtest::ScriptedInteraction dialogo;
    dialogo.answer(fv::vbYes, QStringLiteral("E' disponibile"));
    cFVUpdate agg;
    EXPECT_TRUE(agg.Aggiorna());
    // The search window must have closed by itself, since no modal window may remain after
    // Aggiorna returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(cartellaAggiornamenti(), (QStringList{QStringLiteral("Dicor2016.msi"), QStringLiteral("Dicor2016.msi.sig")}));
}

TEST(FinestraRicerca, TestiEControlli)
{
    fvtest::TempHome home;
    statoAggiornamento() = StatoAggiornamento();
    statoAggiornamento().NomeProgramma = QStringLiteral("Dicor2016");
    {
        frmRicerca f;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Aggiornamento automatico"));
        EXPECT_EQ(f.etcInfo->text(), QStringLiteral("Attendere prego, Dicor2016 sta ricercando gli aggiornamenti ..."));
        EXPECT_EQ(f.cmdButton->text(), QStringLiteral("&Annulla"));
        EXPECT_FALSE(f.cmdButton->isEnabled());
        // The window is never shown, so isVisible would be false for any of its controls. isHidden
        // tells that the bar itself was hidden.
        EXPECT_TRUE(f.barProgress->isHidden());
        EXPECT_FALSE(f.EseguiAggiornamento());
    }
    // Set before the second window is built, whose text then mentions Beta. The first window is
    // already gone by the end of its block.
    statoAggiornamento().VersioneBeta = true;
    frmRicerca beta;
    EXPECT_EQ(beta.etcInfo->text(), QStringLiteral("Attendere prego, Dicor2016 sta ricercando gli aggiornamenti Beta..."));
    statoAggiornamento() = StatoAggiornamento();
}

TEST(CartellaCopia, AccantoAllaCartellaArchivi)
{
    // The copy goes beside the program's folder in the archive: /srv/dati/Dicor2016/ gives
    // /srv/dati/Aggiornamenti/, whether or not the parent is called ARCHIVI.FV. With no archive
    // folder given, the path is cut after an archivi.fv component of the update folder, matched in
    // any letter case and kept as spelled. If there is neither, the result is empty and names no
    // folder.
    const struct {
        const char *update;
        const char *archivi;
        const char *attesa;
    } casi[] = {
        {"/home/a/ARCHIVI.FV/Dicor2016/Update/", "/home/a/ARCHIVI.FV/Dicor2016/", "/home/a/ARCHIVI.FV/Aggiornamenti/"},
        {"/mnt/d/DATI/archivi.fv/Dicor2016/Update/", "", "/mnt/d/DATI/archivi.fv/Aggiornamenti/"},
        {"/home/a/.local/share/Dicor2016/Update/", "/mnt/srv/ARCHIVI.FV/Dicor2016/", "/mnt/srv/ARCHIVI.FV/Aggiornamenti/"},
        {"/home/a/.local/share/Dicor2016/Update/", "/srv/dati/Dicor2016/", "/srv/dati/Aggiornamenti/"},
        {"/home/a/.local/share/Dicor2016/Update/", "/srv/XARCHIVI.FV/Dicor2016/", "/srv/XARCHIVI.FV/Aggiornamenti/"},
        {"/home/a/.local/share/Dicor2016/Update/", "", ""},
    };
    for (const auto &c : casi)
        EXPECT_EQ(RicercaOnline::CartellaCopia(QLatin1String(c.update), QLatin1String(c.archivi)), QLatin1String(c.attesa))
            << c.update << " " << c.archivi;
}

} // namespace
