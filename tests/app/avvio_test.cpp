// Start-up and shut-down in the process, with recorded windows: the import
// named on the command line or in the settings, the splash, a database that
// cannot be opened, the hand-off to the update launcher, and closing the main
// window with its close box.
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvVersioni.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdGenerale.h"
#include "app/ui/AvvioProgramma.h"
#include "app/ui/frmAbout.h"
#include "classlib/HTMLHelp.h"
#include "classlib/ProgramSettings.h"
#include "common/FileInteri.h"
#include "common/ScriptedInteraction.h"
#include "common/TabelleDanneggiate.h"
#include "common/TempHome.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include "update/PacchettiProva.h"
#include "update/cFVUpdate.h"
#include "update/ui/frmAggiornamento.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <cerrno>
#include <functional>
#include <system_error>
#include <thread>

using namespace dicor;

namespace {

class FinestreRegistrate : public FinestreProgramma {
public:
    QStringList eventi;
    // The reading ahead of the archive under way when the main window shows.
    std::shared_ptr<Connessione> letturaAllaFinestra;
    void MostraFinestraPrincipale() override
    {
        eventi << QStringLiteral("principale");
        letturaAllaFinestra = ConnessioneLetturaAnticipata();
    }
    void Cedi() override {}
    void ScaricaFinestraPrincipale() override { eventi << QStringLiteral("scarica principale"); }
    void ScaricaFinestre() override { eventi << QStringLiteral("scarica finestre"); }
    void MostraInformazioni(bool splash) override { eventi << (splash ? QStringLiteral("splash") : QStringLiteral("informazioni")); }
    void TerminaProcesso() override { eventi << QStringLiteral("termina"); }
    void EsegueOpzione(const QString &comando) override { eventi << QStringLiteral("opzione ") + comando; }
};

// A component that verified the package it prepared.
class ComponenteVerificato : public cFVUpdate {
public:
    bool PacchettoVerificato(const QString &) override { return true; }
};

class AvvioTest : public ::testing::Test {
protected:
    fvtest::TempHome home;
    FinestreRegistrate finestre;
    QString dati;
    QString esportazione;
    ServiziAvvio precedenti;

    void SetUp() override
    {
        dati = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
        QDir().mkpath(dati);
        fvsettings::writeString(QStringLiteral("ArchiviPath"), dati);
        esportazione = home.path() + QStringLiteral("EXPORT");
        QDir().mkpath(esportazione + QStringLiteral("/LUMORA"));
        precedenti = serviziAvvio();
        serviziAvvio().ImportaNascosto = [this](const QString &c) { finestre.eventi << QStringLiteral("importa nascosto ") + c; };
        serviziAvvio().MostraImportazione = [this](const QString &c, bool daImpostazioni) {
            finestre.eventi << (daImpostazioni ? QStringLiteral("importazione impostazioni ") : QStringLiteral("importazione ")) + c;
        };
        AzzeraPercorsi();
    }
    void TearDown() override
    {
        ChiudiProgramma();
        ImpostaFinestreProgramma(nullptr);
        serviziAvvio() = precedenti;
        AzzeraPercorsi();
    }
    static void crea(const QString &percorso)
    {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Runs the start-up with a verified update waiting in the update folder
    // and the launcher in the program folder (programma()): it ends at the
    // version check. The programs it starts go into `avviati`.
    bool MainConAggiornamentoDaInstallare(QStringList *avviati = nullptr)
    {
        QDir().mkpath(programma());
        qputenv("DICOR_PROGRAM_DIR", programma().toLocal8Bit());
        crea(programma() + QStringLiteral("rodizar"));
        // The update folder is the user's own.
        QDir().mkpath(fv::places::dataDir() + QStringLiteral("Update"));
        QFile f(fv::places::dataDir() + QStringLiteral("Update/Dicor2016.msi"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MSI[Informazioni]\r\nVersione=99.0.0\r\n");
        f.close();
        ServiziVersione s;
        s.crea = [] { return std::make_unique<ComponenteVerificato>(); };
        s.avvia = [avviati](const QString &p, const QStringList &) {
            if (avviati)
                *avviati << p;
            return true;
        };
        const ServiziVersione prima = ImpostaServiziVersione(s);
        const bool esito = Main(finestre, {});
        ImpostaServiziVersione(prima);
        qunsetenv("DICOR_PROGRAM_DIR");
        return esito;
    }
    QString programma() const { return home.path() + QStringLiteral("programma/"); }
};

TEST_F(AvvioTest, SenzaFileDaImportareApreIlDatabaseEMostraLoSplash)
{
    CodiceCorrente = QStringLiteral("ABC       ");
    EXPECT_TRUE(Main(finestre, {}));
    EXPECT_EQ(finestre.eventi, (QStringList{QStringLiteral("principale"), QStringLiteral("splash")}));
    EXPECT_TRUE(DatabaseAperto(QStringLiteral("dbIVA")));
    EXPECT_TRUE(QFile::exists(dati + QStringLiteral("ModelloDicor.mdb")));
    EXPECT_EQ(CodiceCorrente, QString(10, u' '));

    ChiudiProgramma();
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
}

TEST_F(AvvioTest, ImportazioneDallaRigaDiComandoODalleImpostazioni)
{
    const QString cartella = esportazione + QStringLiteral("/");
    const struct {
        const char *caso;
        const char *file;            // in EXPORT/LUMORA
        QString pathImportazione;    // setting
        QStringList attesi;
    } casi[] = {
        {"comunicazione: importata nascosta, niente altro", "CAD2015.INI", cartella,
         {QStringLiteral("principale"), QStringLiteral("importa nascosto ") + esportazione}},
        {"dichiarazioni: finestra, poi lo splash", "DM110001.DAT", QStringLiteral(" "),
         {QStringLiteral("principale"), QStringLiteral("importazione ") + esportazione, QStringLiteral("splash")}},
        {"dichiarazioni, poi la cartella delle impostazioni", "DM110001.DAT", cartella + QStringLiteral("LUMORA/"),
         {QStringLiteral("principale"), QStringLiteral("importazione ") + esportazione,
          QStringLiteral("importazione impostazioni ") + cartella + QStringLiteral("LUMORA/")}},
        {"nessun file: solo lo splash", nullptr, QStringLiteral(" "),
         {QStringLiteral("principale"), QStringLiteral("splash")}},
        // Folders with the names of the files: the window says why they are
        // not imported, never the hidden import.
        {"una cartella DM110K01.DAT: la finestra", "DM110K01.DAT/", QStringLiteral(" "),
         {QStringLiteral("principale"), QStringLiteral("importazione ") + esportazione, QStringLiteral("splash")}},
        {"una cartella CAD2015.INI: la finestra", "CAD2015.INI/", QStringLiteral(" "),
         {QStringLiteral("principale"), QStringLiteral("importazione ") + esportazione, QStringLiteral("splash")}},
    };
    for (const auto &c : casi) {
        QDir(esportazione + QStringLiteral("/LUMORA")).removeRecursively();
        QDir().mkpath(esportazione + QStringLiteral("/LUMORA"));
        if (c.file && QByteArray(c.file).endsWith('/'))
            QDir().mkpath(esportazione + QStringLiteral("/LUMORA/") + QLatin1String(c.file));
        else if (c.file)
            crea(esportazione + QStringLiteral("/LUMORA/") + QLatin1String(c.file));
        fvsettings::writeString(QStringLiteral("PathImportazione"), c.pathImportazione);
        finestre.eventi.clear();
        Main(finestre, {esportazione});
        EXPECT_EQ(finestre.eventi, c.attesi) << c.caso;
        ChiudiProgramma();
    }
}

TEST_F(AvvioTest, DatabaseNonApertoSegnalatoELAvvioProsegue)
{
    // A folder where the database file should be.
    QDir().mkpath(dati + QStringLiteral("ModelloDicor.mdb"));
    fvtest::ScriptedInteraction interazione;
    interazione.answer(fv::vbOK).answer(fv::vbOK, QStringLiteral("Errore nell'apertura del database!\n"));
    EXPECT_TRUE(Main(finestre, {}));
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
    EXPECT_EQ(finestre.eventi.last(), QStringLiteral("splash"));
}

// An empty archive file that the user does not want prepared (Return on the
// question, whose default is No): the refusal is told once, by the start's
// own message, and the start goes on to the splash; the file stays empty.
TEST_F(AvvioTest, ArchivioVuotoNonPreparatoDettoUnaVoltaSola)
{
    crea(dati + QStringLiteral("ModelloDicor.mdb"));
    fvtest::ScriptedInteraction interazione;
    interazione.answer(fv::vbNo, QStringLiteral("è vuoto.\r\nPrepararlo come nuovo archivio"))
        .answer(fv::vbOK, QStringLiteral("Errore nell'apertura del database!\n"));
    EXPECT_TRUE(Main(finestre, {}));
    EXPECT_EQ(interazione.pending(), 0);
    ASSERT_EQ(interazione.messages().size(), 2) << interazione.messages().join(u'\n').toStdString();
    EXPECT_TRUE(interazione.messages().at(1).contains(QStringLiteral("non è stato preparato come archivio")));
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
    EXPECT_EQ(finestre.eventi.last(), QStringLiteral("splash"));
    EXPECT_EQ(QFileInfo(dati + QStringLiteral("ModelloDicor.mdb")).size(), 0);
    ChiudiProgramma();
}

// No thread for the reading of the database in the background, at the
// start's own reading ahead and at the opening, whichever start fails: the
// start goes on after the usual report, never ending the program (the
// second start is the opening's, while the first reading is under way).
TEST_F(AvvioTest, NessunThreadPerLaLetturaInSottofondoSegnalatoComeOgniAperturaFallita)
{
    // The database of a start before.
    {
        fvtest::ScriptedInteraction primo;
        ASSERT_TRUE(Main(finestre, {}));
        ASSERT_TRUE(DatabaseAperto(QStringLiteral("dbIVA")));
        ChiudiProgramma();
    }
    const auto ripristina = qScopeGuard([] { dicor::Database::ImpostaAvvioLettura({}); });
    for (const int fallisce : {1, 2}) {
        SCOPED_TRACE(fallisce);
        int avvii = 0;
        dicor::Database::ImpostaAvvioLettura([&](std::function<void()> corpo) {
            if (++avvii >= fallisce)
                throw std::system_error(EAGAIN, std::generic_category(), "pthread_create");
            return std::thread(std::move(corpo));
        });
        fvtest::ScriptedInteraction interazione;
        interazione.answer(fv::vbOK).answer(fv::vbOK, QStringLiteral("Errore nell'apertura del database!\n3044 "));
        EXPECT_TRUE(Main(finestre, {}));
        EXPECT_EQ(interazione.pending(), 0);
        EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
        EXPECT_EQ(finestre.eventi.last(), QStringLiteral("splash"));
        ChiudiProgramma();
    }
}

// An archive whose catalogue cannot be read (its pages damaged, the file's
// header and schema sound) is opened, and once the reading of the opening
// is over the user is told, once, that the catalogue cannot be read, with
// the file; nothing is written to it.
TEST_F(AvvioTest, CatalogoIlleggibileDettoUnaVoltaAllAvvio)
{
    const QString file = dati + QStringLiteral("ModelloDicor.mdb");
    {
        fvtest::ScriptedInteraction primo;
        ASSERT_TRUE(Main(finestre, {}));
        ASSERT_TRUE(ApriTabella(QStringLiteral("dbIVA"), QStringLiteral("Catalogo"), dbOpenSnapshot, 0,
                                QStringLiteral("Catalogo"), true));
        ChiudiTabella(QStringLiteral("Catalogo"));
        for (const char *codice : {"ROSSI", "BIANCHI", "VERDI"})
            DatabaseRegistrato(QStringLiteral("dbIVA"))
                .Execute(QStringLiteral("INSERT INTO Catalogo (Codice, RecordB) VALUES (?, ?)"),
                         {QString::fromLatin1(codice), QString(1900, u'B')});
        ChiudiProgramma();
    }
    ASSERT_GE(fvtest::DanneggiaTabella(file, QStringLiteral("Catalogo")).size(), 3);
    const QByteArray danneggiato = fvtest::ContenutoFile(file);

    fvtest::ScriptedInteraction interazione;
    interazione.answer(fv::vbOK, QStringLiteral("la tabella 'Catalogo' non può essere letta"));
    ASSERT_TRUE(Main(finestre, {}));
    EXPECT_TRUE(DatabaseAperto(QStringLiteral("dbIVA")));
    QElapsedTimer attesa;
    attesa.start();
    // Told once, however long the program runs afterwards.
    while (attesa.elapsed() < (interazione.messages().isEmpty() ? 10000 : 1000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(interazione.messages().size(), 1);
    EXPECT_TRUE(interazione.messages().value(0).contains(QDir::toNativeSeparators(file)));
    EXPECT_EQ(finestre.eventi.last(), QStringLiteral("splash"));
    ChiudiProgramma();
    EXPECT_TRUE(fvtest::ContenutoFile(file) == danneggiato);
}

TEST_F(AvvioTest, PrimoAvvioConProceduraAnnullataTerminaSenzaScrivereNulla)
{
    QFile::remove(home.path() + QStringLiteral("../config/Dicor2016/registry/HKEY_CURRENT_USER.json"));
    int chiamate = 0;
    serviziAvvio().ConfigurazioneRete = [&](const QString &, const QString &cartella) {
        ++chiamate;
        EXPECT_EQ(cartella, QStringLiteral("ARCHIVI.FV/Dicor2016"));
        return QString();
    };
    EXPECT_FALSE(Main(finestre, {}));
    EXPECT_EQ(chiamate, 1);
    EXPECT_TRUE(ProgrammaTerminato());
    EXPECT_EQ(finestre.eventi, (QStringList{QStringLiteral("principale"), QStringLiteral("scarica principale"),
                                            QStringLiteral("scarica finestre"), QStringLiteral("termina")}));
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ArchiviPath")).isEmpty());
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
}

// The system asks the program to end while start-up waits on the user (a
// question of the archive's opening, the import window): the step in hand
// ends as its cancel leaves it, and start-up goes no further (no message of
// its own, no other import, no splash), ending as a cancelled start-up does.
TEST_F(AvvioTest, LaRichiestaDiTermineDuranteLAvvioLoFinisceAlPassoInCorso)
{
    // The user, who is asked only the question of the step; the request
    // comes while it is up.
    class Utente : public fv::Interaction {
    public:
        QString domanda;
        QStringList chiesti;
        fv::MsgAnswer messageBox(const QString &text, int style, const QString &) override
        {
            chiesti << text;
            if (text.contains(domanda))
                RichiediTermineAvvio();
            return fv::escapeAnswer(style);
        }
        std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
        {
            return std::nullopt;
        }
    };
    const QString impostazioni = esportazione + QStringLiteral("/LUMORA/");
    crea(impostazioni + QStringLiteral("DM110001.DAT"));
    fvsettings::writeString(QStringLiteral("PathImportazione"), impostazioni);
    const QStringList fine{QStringLiteral("scarica principale"), QStringLiteral("scarica finestre"),
                           QStringLiteral("termina")};
    const struct {
        const char *caso;
        bool vuoto;            // an empty archive file: its question
        QStringList argomenti; // the command line
        QStringList attesi;
    } casi[] = {
        {"la domanda dell'archivio vuoto", true, {}, QStringList{QStringLiteral("principale")} + fine},
        {"la finestra d'importazione", false, {esportazione},
         QStringList{QStringLiteral("principale"), QStringLiteral("importazione ") + esportazione} + fine},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        QFile::remove(dati + QStringLiteral("ModelloDicor.mdb"));
        if (c.vuoto)
            crea(dati + QStringLiteral("ModelloDicor.mdb"));
        Utente utente;
        utente.domanda = QStringLiteral("è vuoto");
        fv::Interaction *prima = fv::setInteraction(&utente);
        const auto ripristina = qScopeGuard([prima] { fv::setInteraction(prima); });
        serviziAvvio().MostraImportazione = [this, &c](const QString &cartella, bool daImpostazioni) {
            finestre.eventi << (daImpostazioni ? QStringLiteral("importazione impostazioni ")
                                               : QStringLiteral("importazione "))
                                   + cartella;
            if (!c.vuoto)
                RichiediTermineAvvio();
        };
        finestre.eventi.clear();
        EXPECT_FALSE(Main(finestre, c.argomenti));
        EXPECT_TRUE(ProgrammaTerminato());
        EXPECT_FALSE(AvvioInCorso());
        EXPECT_EQ(finestre.eventi, c.attesi);
        EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
        for (const QString &chiesto : std::as_const(utente.chiesti))
            EXPECT_FALSE(chiesto.startsWith(QStringLiteral("Errore nell'apertura del database!")))
                << chiesto.toStdString();
        if (c.vuoto) {
            ASSERT_FALSE(utente.chiesti.isEmpty());
            EXPECT_TRUE(utente.chiesti.first().contains(utente.domanda));
            EXPECT_EQ(QFileInfo(dati + QStringLiteral("ModelloDicor.mdb")).size(), 0);
        }
        ChiudiProgramma();
    }
    // The next start is a start like any other.
    QFile::remove(dati + QStringLiteral("ModelloDicor.mdb"));
    fvsettings::writeString(QStringLiteral("PathImportazione"), QStringLiteral(" "));
    finestre.eventi.clear();
    EXPECT_TRUE(Main(finestre, {}));
    EXPECT_FALSE(ProgrammaTerminato());
    EXPECT_EQ(finestre.eventi, (QStringList{QStringLiteral("principale"), QStringLiteral("splash")}));
    EXPECT_TRUE(DatabaseAperto(QStringLiteral("dbIVA")));
}

TEST_F(AvvioTest, LanciatoreAvviatoTerminaPrimaDelDatabase)
{
    QStringList avviati;
    EXPECT_FALSE(MainConAggiornamentoDaInstallare(&avviati));

    EXPECT_EQ(avviati, QStringList{programma() + QStringLiteral("rodizar")});
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
    EXPECT_FALSE(QFile::exists(dati + QStringLiteral("ModelloDicor.mdb")));
    EXPECT_FALSE(finestre.eventi.contains(QStringLiteral("splash")));
    EXPECT_TRUE(finestre.eventi.contains(QStringLiteral("scarica principale")));
}

// The archive of the stored data folder is read from before the main window
// shows, and its opening takes that reading over; an end of the start-up
// before the opening ends the reading with it.
TEST_F(AvvioTest, LArchivioELettoDallInizioEPresoInCaricoDallApertura)
{
    ASSERT_TRUE(Main(finestre, {}));
    EXPECT_EQ(finestre.letturaAllaFinestra, nullptr); // no archive yet
    ChiudiProgramma();

    ASSERT_TRUE(Main(finestre, {}));
    ASSERT_NE(finestre.letturaAllaFinestra, nullptr);
    EXPECT_EQ(DatabaseRegistrato(QStringLiteral("dbIVA")).connessione(), finestre.letturaAllaFinestra);
    EXPECT_EQ(ConnessioneLetturaAnticipata(), nullptr);
    EXPECT_EQ(DatabaseRegistrato(QStringLiteral("dbIVA")).IdApplicazione(), IdApplicazioneProgramma);
    ChiudiProgramma();

    // The start-up ends at the version check (an update to install), before
    // the opening.
    finestre.letturaAllaFinestra.reset();
    EXPECT_FALSE(MainConAggiornamentoDaInstallare());
    ASSERT_NE(finestre.letturaAllaFinestra, nullptr);
    EXPECT_EQ(finestre.letturaAllaFinestra->db, nullptr);
    EXPECT_EQ(ConnessioneLetturaAnticipata(), nullptr);
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
}

QPointer<QWidget> FinestraInformazioniVisibile()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmAbout") && w->isVisible())
            return w;
    return nullptr;
}

TEST_F(AvvioTest, CasellaDiChiusuraEdEsciEseguonoLaChiusuraDelProgramma)
{
    for (const bool casella : {true, false}) {
        FinestreQt qt;
        ASSERT_TRUE(Main(qt, {}));
        ASSERT_TRUE(qt.principale());
        ASSERT_TRUE(DatabaseAperto(QStringLiteral("dbIVA")));
        QPointer<QWidget> splash = FinestraInformazioniVisibile();
        ASSERT_TRUE(splash);
        if (casella) {
            qt.principale()->close(); // what the close box sends
        } else {
            // The about box on request has no owner: closing the program
            // closes it all the same.
            splash->close();
            QCoreApplication::processEvents();
            qt.principale()->EsegueOpzione(QStringLiteral("Informazioni"));
            splash = FinestraInformazioniVisibile();
            ASSERT_TRUE(splash);
            EXPECT_EQ(splash->parentWidget(), nullptr);
            qt.principale()->EsegueOpzione(QStringLiteral("Esci"));
        }
        EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA"))) << casella;
        EXPECT_TRUE(!splash || !splash->isVisible()) << casella;
        EXPECT_FALSE(qt.principale()->isVisible()) << casella;
    }
}

} // namespace

namespace {

class GuidaRegistrata : public HelpViewer {
public:
    std::optional<HelpWindowHandle> request(const HelpRequest &r) override
    {
        richieste.push_back(r);
        return 1;
    }
    QPoint cursorPosition() const override { return {}; }
    std::vector<HelpRequest> richieste;
};

} // namespace

TEST_F(AvvioTest, GuidaEStoricoApronoIlFileDellaGuidaAlloroArgomento)
{
    GuidaRegistrata guida;
    HelpViewer *prima = setHelpViewer(&guida);
    {
        FinestreQt qt;
        ASSERT_TRUE(Main(qt, {}));
        if (QPointer<QWidget> splash = FinestraInformazioniVisibile())
            splash->close();

        qt.principale()->EsegueOpzione(QStringLiteral("Guida"));
        ASSERT_EQ(guida.richieste.size(), 1u);
        EXPECT_TRUE(guida.richieste[0].file.value_or(QString()).contains(QStringLiteral("Dicor2016.chm")));
        EXPECT_TRUE(guida.richieste[0].topic.value_or(QString()).isEmpty());

        qt.principale()->EsegueOpzione(QStringLiteral("Storico"));
        ASSERT_EQ(guida.richieste.size(), 2u);
        EXPECT_EQ(guida.richieste[1].topic.value_or(QString()), QStringLiteral("Upgrade.htm"));
        // Afterwards "Guida" opens the default topic again.
        EXPECT_TRUE(ProgramHelp().HHTopicURL().isEmpty());
        qt.principale()->EsegueOpzione(QStringLiteral("Esci"));
    }
    setHelpViewer(prima);
}

namespace {

// The update dialog as the user drives it once it is up: the folder source,
// a folder chosen with Sfoglia, Aggiorna.
void AggiornaDaCartellaQuandoAperto(const QString &cartella, bool *fatto)
{
    QTimer::singleShot(20, [cartella, fatto] {
        auto *d = qobject_cast<frmAggiornamento *>(QApplication::activeModalWidget());
        if (!d || !d->cmdChiudi->isEnabled()) {
            AggiornaDaCartellaQuandoAperto(cartella, fatto);
            return;
        }
        frmAggiornamento::SfogliaCartelle = [cartella](QWidget *, const QString &, const QString &) { return cartella; };
        d->optTipoAggiornamento[2]->click();
        d->cmdSfoglia->click();
        d->cmdAggiorna->click();
        *fatto = true;
    });
}

TEST_F(AvvioTest, AggiornamentoDaUnaCartellaAvviaIlLanciatoreEChiudeIlProgramma)
{
    using namespace pacchettiprova;
    const FirmaDiProva firma;
    const QString programma = home.path() + QStringLiteral("programma/");
    QDir().mkpath(programma);
    qputenv("DICOR_PROGRAM_DIR", programma.toLocal8Bit());
    crea(programma + QStringLiteral("rodizar"));
    // A signed update package on a folder of the user's.
    const QString cartella = home.path() + QStringLiteral("chiavetta/aggiornamenti/");
    QDir().mkpath(cartella);
    const QByteArray msi = installatore(home.path() + QStringLiteral("costruzione.msi"), "99.0.0");
    pacchetto(cartella + QStringLiteral("Dicor2016_99UPDATE.exe"), msi, firma.firma(msi), "99.0.0");
    firma.firmaFile(cartella + QStringLiteral("Dicor2016_99UPDATE.exe"));

    QStringList avviati;
    ServiziVersione s;
    s.avvia = [&](const QString &p, const QStringList &a) {
        avviati << p + u' ' + a.join(u' ');
        return true;
    };
    const ServiziVersione prima = ImpostaServiziVersione(s);
    const auto sfoglia = frmAggiornamento::SfogliaCartelle;
    {
        fvtest::ScriptedInteraction domande;
        FinestreQt qt;
        ASSERT_TRUE(Main(qt, {}));
        if (QPointer<QWidget> splash = FinestraInformazioniVisibile())
            splash->close();
        EXPECT_TRUE(avviati.isEmpty());
        bool fatto = false;
        AggiornaDaCartellaQuandoAperto(cartella, &fatto);
        qt.principale()->EsegueOpzione(QStringLiteral("Aggiornamento"));
        EXPECT_TRUE(fatto);
        EXPECT_TRUE(domande.asked().isEmpty());
        EXPECT_EQ(avviati, QStringList{programma + QStringLiteral("rodizar /UPDATE:Dicor2016;")});
        EXPECT_FALSE(qt.principale()->isVisible());
        EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
        EXPECT_EQ(zipfixture::leggiFile(Percorsi(PercorsoAggiornamenti) + QStringLiteral("Dicor2016.msi")), msi);
    }
    frmAggiornamento::SfogliaCartelle = sfoglia;
    ImpostaServiziVersione(prima);
    qunsetenv("DICOR_PROGRAM_DIR");
}

} // namespace
