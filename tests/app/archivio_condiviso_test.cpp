// One data folder shared by several installations: saves that meet another
// installation's write wait for it, a save that still fails keeps what the
// user typed, and a new code stored meanwhile by another installation is
// never overwritten. Checked within one process (a second connection stands
// for the other installation) and between real processes of the program's
// own code (tests/app/helper/ArchivioHelper.cpp).
#include "DatabaseFixture.h"
#include "FakeMainWindow.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "common/ScriptedInteraction.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <future>
#include <memory>
#include <thread>

using namespace dicor;

namespace {

const QString kCf = QStringLiteral("RSSMRA80A01H501U");
const QString kCfAltro = QStringLiteral("BNCNNA85M41F205X");

class ArchivioCondiviso : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        servizi().CreaRecordB = [](bool) { return QString(1900, u' '); };
        servizi().MostraInformativa = [this] {
            if (primaDellaConferma)
                primaDellaConferma();
            AggiungiDato(collIVA, "B2", kCf);
            AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
            AggiungiDato(collVE(1), "VE024002", QStringLiteral("1500"));
            SalvaDichiarazione();
        };
    }
    void TearDown() override
    {
        servizi() = ServiziEsterni{};
        ChiudiDichiarazione(true);
        fvtest::DatabaseFixture::TearDown();
    }

    // Another installation stores the declaration `codice` of another taxpayer.
    void altraPostazioneMemorizza(const QString &codice)
    {
        auto altra = Database::Apri(fileIva(), false);
        altra->Execute("BEGIN IMMEDIATE");
        altra->Execute("INSERT INTO Catalogo (Codice, CodiceFiscale, Denominazione) VALUES (?, ?, 'Bianchi Anna ')",
                       {codice, kCfAltro});
        altra->CreaTabellaDaModello(NomeTabellaDelCodice("Dichiarazione0", codice), FileModello(fileIva()),
                                    "Dichiarazione0");
        altra->Execute("INSERT INTO " + TabellaDelCodice("Dichiarazione0", codice) +
                           " (NomeCampo, Valore, Modulo) VALUES ('B2', ?, 1), ('VE025002', '777', 1)",
                       {kCfAltro});
        altra->Execute("COMMIT");
    }
    QString valore(const QString &sql, const QVariantList &p = {})
    {
        return DatabaseRegistrato("dbIVA").Valore(sql, p).toString();
    }

    fvtest::FakeMainWindow finestra;
    fvtest::ScriptedInteraction ui;
    std::function<void()> primaDellaConferma;
};

// Holds the file's write lock from another connection, in a thread of its
// own, until released.
class BloccoAltraPostazione {
public:
    explicit BloccoAltraPostazione(const QString &file)
    {
        std::promise<void> preso;
        auto fatto = preso.get_future();
        filo_ = std::thread([this, file, p = std::move(preso)]() mutable {
            auto db = Database::Apri(file, false);
            db->Execute("BEGIN IMMEDIATE");
            db->Execute("CREATE TABLE IF NOT EXISTS AltraPostazione (x)");
            p.set_value();
            rilascia_.get_future().wait();
            db->Execute("COMMIT");
        });
        fatto.wait();
    }
    void rilascia()
    {
        if (!rilasciato_) {
            rilasciato_ = true;
            rilascia_.set_value();
        }
    }
    ~BloccoAltraPostazione()
    {
        rilascia();
        filo_.join();
    }

private:
    std::promise<void> rilascia_;
    bool rilasciato_ = false;
    std::thread filo_;
};

} // namespace

// Today's failure "at once" came from a transaction that read before it
// wrote: no busy wait can help it then. A save now waits for the other
// installation's write to end and goes through.
TEST_F(ArchivioCondiviso, SaveWaitsForAnotherInstallationsWrite)
{
    InizializzaDati();
    CodiceCorrente = QStringLiteral("ROSSI     ");
    AggiungiDato(collIVA, "B2", kCf);
    auto blocco = std::make_unique<BloccoAltraPostazione>(fileIva());
    std::thread rilascio([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        blocco->rilascia();
    });
    EXPECT_TRUE(SalvaDichiarazione());
    rilascio.join();
    blocco.reset();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(valore("SELECT CodiceFiscale FROM Catalogo WHERE Codice = 'ROSSI'"), kCf);
}

// A new declaration whose save fails (the other installation holds the file
// past the time-out) stays open with what was typed and can be saved again.
TEST_F(ArchivioCondiviso, FailedSaveOfANewDeclarationKeepsWhatWasTyped)
{
    DatabaseRegistrato("dbIVA").ImpostaAttesaBlocco(100);
    std::unique_ptr<BloccoAltraPostazione> blocco;
    primaDellaConferma = [&] { blocco = std::make_unique<BloccoAltraPostazione>(fileIva()); };
    ui.input(QString("rossi"));
    ui.answer(fv::vbOK, "in uso da un'altra postazione"); // the page's save
    ui.answer(fv::vbOK, "in uso da un'altra postazione"); // the save of "new"
    EXPECT_FALSE(NuovaDichiarazione(false));
    EXPECT_EQ(CodiceDichiarazione(), "ROSSI");
    EXPECT_EQ(TestoDato(collIVA.Valore("B14")), "ROSSI SRL");
    EXPECT_EQ(TestoDato(collVE(1).Valore("VE024002")), "1500");
    // What the refused save worked out went with it: the next save does it.
    EXPECT_FALSE(collVE(1).Contiene("VE025002"));
    EXPECT_GT(finestra.calls.lastIndexOf("AttivaOpzione(0,True)"), finestra.calls.lastIndexOf("AttivaOpzione(0,False)"));

    blocco.reset();
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(valore("SELECT Valore FROM " + TabellaDelCodice("Dichiarazione0", "ROSSI") +
                     " WHERE NomeCampo = 'VE025002'"),
              "1500");
}

// Two installations create the same new code: the one that saves second is
// refused, the first one's declaration stays as it was, and the user keeps
// what was typed and can store it under another code.
TEST_F(ArchivioCondiviso, NewCodeStoredMeanwhileByAnotherInstallationIsRefused)
{
    primaDellaConferma = [&] { altraPostazioneMemorizza("ROSSI"); };
    ui.input(QString("rossi"));
    ui.answer(fv::vbOK, "Un'altra postazione ha memorizzato nel frattempo una dichiarazione con il codice 'ROSSI'");
    ui.answer(fv::vbOK, "con un altro codice (Salva con nome)");
    EXPECT_FALSE(NuovaDichiarazione(false));
    EXPECT_EQ(ui.asked().last().title, "Salva dichiarazione");

    EXPECT_EQ(valore("SELECT count(*) FROM Catalogo WHERE Codice = 'ROSSI'"), "1");
    EXPECT_EQ(valore("SELECT CodiceFiscale FROM Catalogo WHERE Codice = 'ROSSI'"), kCfAltro);
    EXPECT_EQ(valore("SELECT Denominazione FROM Catalogo WHERE Codice = 'ROSSI'"), "Bianchi Anna ");
    EXPECT_EQ(valore("SELECT group_concat(NomeCampo || '=' || Valore) FROM " +
                     TabellaDelCodice("Dichiarazione0", "ROSSI")),
              "B2=" + kCfAltro + ",VE025002=777");
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Comunicazione0ROSSI"));

    // Still open; a plain save is refused again, save-as stores it.
    EXPECT_EQ(CodiceDichiarazione(), "ROSSI");
    EXPECT_EQ(TestoDato(collIVA.Valore("B14")), "ROSSI SRL");
    ui.answer(fv::vbOK, "nel frattempo");
    EXPECT_FALSE(SalvaDichiarazione());
    ui.input(QString("ROSSI2"));
    EXPECT_TRUE(SalvaDichiarazioneConNome());
    EXPECT_EQ(valore("SELECT CodiceFiscale FROM Catalogo WHERE Codice = 'ROSSI2'"), kCf);
    EXPECT_EQ(valore("SELECT CodiceFiscale FROM Catalogo WHERE Codice = 'ROSSI'"), kCfAltro);
    // Stored now: later saves rewrite it as usual.
    EXPECT_TRUE(SalvaDichiarazione());
}

namespace {

// One start of the helper program.
class Installazione {
public:
    Installazione(const QString &archivi, const QString &rapporto) : archivi_(archivi), rapporto_(rapporto) {}
    ~Installazione()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    void avvia(const QString &codice, int quanti, const QString &nome, const QString &via = QString())
    {
        p_.setProcessChannelMode(QProcess::ForwardedChannels);
        p_.start(QStringLiteral(DICOR_ARCHIVIO_HELPER),
                 {archivi_, rapporto_, codice, QString::number(quanti), nome, via});
        ASSERT_TRUE(p_.waitForStarted(10000));
    }
    QStringList righe() const
    {
        QFile f(rapporto_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    bool attendi(const QString &riga, int ms = 120000)
    {
        QDeadlineTimer scadenza(ms);
        while (!scadenza.hasExpired()) {
            if (righe().contains(riga))
                return true;
            if (p_.state() == QProcess::NotRunning)
                return righe().contains(riga);
            p_.waitForFinished(50);
        }
        return false;
    }
    int fine()
    {
        if (!p_.waitForFinished(180000))
            return -1;
        return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -2;
    }

private:
    QString archivi_;
    QString rapporto_;
    QProcess p_;
};

} // namespace

// Three installations create and save new declarations into one database
// at the same time: every save goes through (or, past the time-out, is
// refused with the declaration kept open), and every stored declaration is
// whole.
TEST_F(ArchivioCondiviso, ThreeInstallationsSavingAtOnceLoseNothing)
{
    ChiudiTutto(); // the database exists; the helpers open it themselves
    constexpr int kPerInstallazione = 8;
    std::vector<std::unique_ptr<Installazione>> installazioni;
    for (int i = 0; i < 3; ++i) {
        installazioni.push_back(
            std::make_unique<Installazione>(archivi, home.file(QStringLiteral("rapporto%1.txt").arg(i))));
        installazioni.back()->avvia(QStringLiteral("P%1N").arg(i), kPerInstallazione, QStringLiteral("DITTA"));
    }
    QStringList salvate;
    for (int i = 0; i < 3; ++i) {
        Installazione &inst = *installazioni[static_cast<size_t>(i)];
        ASSERT_EQ(inst.fine(), 0);
        const QStringList righe = inst.righe();
        ASSERT_EQ(righe.value(righe.size() - 1), "fine") << righe.join('\n').toStdString();
        for (int j = 1; j <= kPerInstallazione; ++j) {
            const QString codice = QStringLiteral("P%1N%2").arg(i).arg(j);
            SCOPED_TRACE(codice.toStdString());
            EXPECT_FALSE(righe.contains("chiusa " + codice)) << righe.join('\n').toStdString();
            if (righe.contains("salvata " + codice))
                salvate << codice;
            else
                EXPECT_TRUE(righe.contains("aperta " + codice + " Ditta " + codice)) << righe.join('\n').toStdString();
        }
    }
    // On an ordinary machine nobody waits 15 seconds: every save went through.
    EXPECT_EQ(salvate.size(), 3 * kPerInstallazione);

    apriIva();
    EXPECT_EQ(valore("SELECT count(*) FROM Catalogo"), QString::number(salvate.size()));
    for (const QString &codice : salvate) {
        SCOPED_TRACE(codice.toStdString());
        EXPECT_EQ(valore("SELECT Denominazione FROM Catalogo WHERE Codice = ?", {codice}), "DITTA " + codice);
        EXPECT_EQ(valore("SELECT group_concat(NomeCampo || '=' || Valore, ',') FROM (SELECT * FROM " +
                         TabellaDelCodice("Dichiarazione0", codice) +
                         " WHERE NomeCampo IN ('B2', 'B14', 'VE025002', 'VT001002') ORDER BY NomeCampo)")
                      .toStdString(),
                  ("B14=DITTA " + codice + ",B2=" + kCf + ",VE025002=1500,VT001002=1500").toStdString());
    }
}

// Two installations create the same code: the second to save is refused and
// keeps what its user typed; the first one's declaration is intact.
TEST_F(ArchivioCondiviso, TwoInstallationsCreatingTheSameCode)
{
    ChiudiTutto();
    const QString via = home.file("via");
    Installazione prima(archivi, home.file("prima.txt"));
    Installazione seconda(archivi, home.file("seconda.txt"));
    // The second one finds the code free and waits on its page...
    seconda.avvia("DOPPIO", 1, "SECONDA", via);
    ASSERT_TRUE(seconda.attendi("pagina DOPPIO"));
    // ...while the first one creates and saves it.
    prima.avvia("DOPPIO", 1, "PRIMA");
    ASSERT_EQ(prima.fine(), 0);
    ASSERT_TRUE(prima.righe().contains("salvata DOPPIO")) << prima.righe().join('\n').toStdString();
    QFile(via).open(QIODevice::WriteOnly);
    ASSERT_EQ(seconda.fine(), 0);
    const QStringList righe = seconda.righe();
    EXPECT_TRUE(righe.contains("aperta DOPPIO SECONDA DOPPIO")) << righe.join('\n').toStdString();
    EXPECT_TRUE(righe.filter("messaggio Un'altra postazione ha memorizzato nel frattempo").size() >= 1);

    apriIva();
    EXPECT_EQ(valore("SELECT count(*) FROM Catalogo"), "1");
    EXPECT_EQ(valore("SELECT Denominazione FROM Catalogo WHERE Codice = 'DOPPIO'"), "PRIMA DOPPIO");
    EXPECT_EQ(valore("SELECT Valore FROM " + TabellaDelCodice("Dichiarazione0", "DOPPIO") + " WHERE NomeCampo = 'B14'"),
              "PRIMA DOPPIO");
}

// First start of several installations on one empty data folder, all at
// once: each opens the one database that one of them created, none asks about
// an empty file or refuses the archive, nothing of the making is left.
TEST_F(ArchivioCondiviso, SeveralInstallationsStartingOnAnEmptyFolder)
{
    ChiudiTutto();
    for (int giro = 0; giro < 3; ++giro) {
        const QString cartella = home.file(QStringLiteral("Vuota%1/").arg(giro));
        QDir().mkpath(cartella);
        std::vector<std::unique_ptr<Installazione>> installazioni;
        for (int i = 0; i < 6; ++i) {
            installazioni.push_back(std::make_unique<Installazione>(
                cartella, home.file(QStringLiteral("avvio%1_%2.txt").arg(giro).arg(i))));
            installazioni.back()->avvia(QStringLiteral("X"), 0, QStringLiteral("Nessuna"));
        }
        for (auto &inst : installazioni) {
            EXPECT_EQ(inst->fine(), 0) << inst->righe().join('\n').toStdString();
            EXPECT_EQ(inst->righe(), QStringList{"fine"}) << inst->righe().join('\n').toStdString();
        }
        EXPECT_EQ(QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"ModelloDicor.mdb"});
        auto db = Database::Apri(cartella + "ModelloDicor.mdb", false, true);
        EXPECT_EQ(db->IdApplicazione(), IdApplicazioneProgramma);
    }
}
