// Finding the data folder, filling the path table and moving the archive.
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "app/mdPercorsi.h"
#include "classlib/ProgramSettings.h"
#include "classlib/RegistryStore.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include "platform/Places.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

// Ends in a backslash, so that the name of an edition can be put straight after it.
const QString kChiaveMarchio = QStringLiteral("Software\\Dezodivavav Falvena\\");

// The rest of the program, as seen by the data-folder set-up.
struct ServiziFinti : ServiziArchivi {
    QStringList risposteWizard;                  // answers in order; none left: cancel
    QList<QPair<QString, QString>> wizard;       // (percorsoPrecedente, cartellaArchivi) per call
    // What VerificaVersione answers. True stands for a newer version, after which the program is
    // expected to end.
    bool versioneNuova = false;
    int verificheVersione = 0;
    int terminazioni = 0;

    // Notes what the wizard was given before it answers, so a cancelled run is recorded too. An
    // empty text means that the user cancelled.
    QString ScegliCartellaArchivi(const QString &precedente, const QString &cartella) override
    {
        wizard.append({precedente, cartella});
        return risposteWizard.isEmpty() ? QString() : risposteWizard.takeFirst();
    }
    bool VerificaVersione() override
    {
        ++verificheVersione;
        return versioneNuova;
    }
    // Only counts. Control comes back to the caller, so the tests also see whatever would run
    // after the request to end.
    void TerminaProgramma() override { ++terminazioni; }
};

// Runs the path set-up in a temporary home with fake services. The home is the first member, so it
// exists before the others and goes away after them.
class DataFolder : public ::testing::Test {
protected:
    fvtest::TempHome home;
    fvtest::ScriptedInteraction utente;
    ServiziFinti servizi;
    ServiziArchivi *precedenti = nullptr;

    // Open databases and the path table are global, so what an earlier test left is cleared first.
    // The services in force until now are kept for tear-down.
    void SetUp() override
    {
        ChiudiTutto();
        AzzeraPercorsi();
        precedenti = ImpostaServiziArchivi(&servizi);
    }
    void TearDown() override
    {
        // The fake is a member of this fixture, so its pointer must not stay registered once the
        // test is over.
        ImpostaServiziArchivi(precedenti);
        ChiudiTutto();
        AzzeraPercorsi();
    }

    // "~/" stands for the temporary home.
    QString h(const QString &p) const { return p.startsWith(u'~') ? home.path() + p.mid(2) : p; }

    // Stores a data folder under the settings key of the named edition, as if that edition had
    // been set up on this machine.
    void archiviPath(const QString &edizione, const QString &valore)
    {
        uint32_t radice = RadiceUtente;
        QString chiave = kChiaveMarchio + edizione;
        SalvaImpostazione(QStringLiteral("ArchiviPath"), 1, h(valore), radice, chiave);
    }
    // Makes an empty file and the folders above it. The cases also use it just to make a folder
    // exist, as with "~/DATI/Dicor2016/x".
    void file(const QString &percorso)
    {
        const QString p = h(percorso);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The entries come in the order of CalcolaPercorsi, so the two lists can be compared directly.
    QStringList tabella() const
    {
        QStringList t;
        for (int i = 0; i < 6; ++i)
            t << Percorsi(i);
        return t;
    }
    // Reads back the value that archiviPath stores for Dicor2016.
    QString archiviPathMemorizzato() const { return fvsettings::readString(QStringLiteral("ArchiviPath")); }

    // A running program: data folder ~/ARCHIVI.FV/Dicor2016/ in use, with the
    // declaration database open as "dbIVA". Answers the folder.
    QString inUso(bool conDatabase = true)
    {
        const QString d = h(QStringLiteral("~/ARCHIVI.FV/Dicor2016/"));
        // The folder has to exist before ImpostaPercorsi, because a configured folder that is
        // missing brings up a question.
        QDir().mkpath(d);
        archiviPath(QStringLiteral("Dicor2016"), d);
        ImpostaPercorsi();
        if (conDatabase)
            EXPECT_TRUE(ApriDatabase(PercorsoArchivi, QStringLiteral("ModelloDicor"), QStringLiteral("dbIVA"),
                                     QString(), true));
        return d;
    }
};

struct CasoRicerca {
    const char *nome;
    const char *questaEdizione;   // ArchiviPath values; "" = not set
    const char *annoPrecedente;
    const char *contabilita;
    QStringList fileEsistenti;    // files created before the search
    const char *attesa;           // the data folder found; "" = the wizard is run
};

// Makes googletest print the name of the case in its messages instead of the raw bytes of the
// structure.
void PrintTo(const CasoRicerca &c, std::ostream *os)
{
    *os << c.nome;
}

class DataFolderSearch : public DataFolder, public ::testing::WithParamInterface<CasoRicerca> {};

// The search goes through three sources: the folder stored for this edition, last year's folder if
// it holds ModelloDicor.mdb, and the Orbita folder if it holds DatiStudio.mdb. When none of them
// serves, the wizard is run.
TEST_P(DataFolderSearch, FindsTheFolderInOrder)
{
    const CasoRicerca &c = GetParam();
    if (*c.questaEdizione)
        archiviPath(QStringLiteral("Dicor2016"), QString::fromUtf8(c.questaEdizione));
    if (*c.annoPrecedente)
        archiviPath(QStringLiteral("Dicor2015"), QString::fromUtf8(c.annoPrecedente));
    if (*c.contabilita)
        archiviPath(QStringLiteral("Orbita"), QString::fromUtf8(c.contabilita));
    for (const QString &f : c.fileEsistenti)
        file(f);
    // Read before the run because the expected value differs: it is already set when this edition
    // has a folder.
    const QString storedBefore = archiviPathMemorizzato();

    ImpostaPercorsi();

    const QString attesa = h(QString::fromUtf8(c.attesa));
    if (attesa.isEmpty()) {
        // No answer is queued for the wizard, so this run is a cancelled one.
        ASSERT_EQ(servizi.wizard.size(), 1);
        // No data folder yet: no root (an empty text, never "/").
        EXPECT_EQ(servizi.wizard[0].first, QString());
        EXPECT_EQ(servizi.wizard[0].second, QStringLiteral("ARCHIVI.FV/Dicor2016"));
        // Cancelled at start-up: the program ends and nothing is written.
        EXPECT_EQ(servizi.terminazioni, 1);
        EXPECT_EQ(Percorsi(PercorsoArchivi), QString());
        EXPECT_EQ(archiviPathMemorizzato(), storedBefore);
        return;
    }
    EXPECT_TRUE(servizi.wizard.isEmpty());
    EXPECT_EQ(servizi.terminazioni, 0);
    EXPECT_EQ(Percorsi(PercorsoArchivi), attesa);
    // The search itself stores nothing: the version check does that later.
    EXPECT_EQ(archiviPathMemorizzato(), storedBefore);
    // Most cases derive a folder that does not exist beforehand, such as ~/ARCHIVI.FV/Dicor2016/,
    // so the set-up must have made it.
    for (int i : {PercorsoArchivi, PercorsoAggiornamenti, PercorsoSupporto})
        EXPECT_TRUE(QFileInfo(Percorsi(i)).isDir()) << qPrintable(Percorsi(i));
}

// This edition's folder only has to exist, so a plain file "x" is enough there, while the other
// two sources need their database. An edition name in last year's path is replaced:
// ~/ARCHIVI.FV/Dicor2015/ gives ~/ARCHIVI.FV/Dicor2016/. Without such a name a folder is added
// below, so ~/DATI/ gives ~/DATI/Dicor2016/. An Orbita path without its product name is taken as
// it is: ~/STUDIO/ stays ~/STUDIO/.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderSearch,
    ::testing::Values(
        CasoRicerca{"ThisEditionFirst", "~/DATI/Dicor2016/", "~/ARCHIVI.FV/Dicor2015/", "~/ARCHIVI.FV/Orbita/",
                    {"~/DATI/Dicor2016/x", "~/ARCHIVI.FV/Dicor2015/ModelloDicor.mdb",
                     "~/ARCHIVI.FV/Orbita/DatiStudio.mdb"},
                    "~/DATI/Dicor2016/"},
        CasoRicerca{"PreviousYearWithDatabase", "", "~/ARCHIVI.FV/Dicor2015/", "~/ARCHIVI.FV/Orbita/",
                    {"~/ARCHIVI.FV/Dicor2015/ModelloDicor.mdb", "~/ARCHIVI.FV/Orbita/DatiStudio.mdb"},
                    "~/ARCHIVI.FV/Dicor2016/"},
        CasoRicerca{"PreviousYearFolderWithoutEditionName", "", "~/DATI/", "",
                    {"~/DATI/ModelloDicor.mdb"}, "~/DATI/Dicor2016/"},
        CasoRicerca{"PreviousYearDatabaseNameInOtherCase", "", "~/ARCHIVI.FV/Dicor2015/", "",
                    {"~/ARCHIVI.FV/Dicor2015/MODELLODICOR.MDB"}, "~/ARCHIVI.FV/Dicor2016/"},
        CasoRicerca{"PreviousYearWithoutDatabaseFallsToAccounting", "", "~/ARCHIVI.FV/Dicor2015/",
                    "~/STUDIO/Orbita/", {"~/STUDIO/Orbita/DatiStudio.mdb"}, "~/STUDIO/Dicor2016/"},
        CasoRicerca{"AccountingFolderWithoutProductName", "", "", "~/STUDIO/",
                    {"~/STUDIO/DatiStudio.mdb"}, "~/STUDIO/"},
        CasoRicerca{"AccountingWithoutDatabase", "", "~/ARCHIVI.FV/Dicor2015/", "~/ARCHIVI.FV/Orbita/", {}, ""},
        CasoRicerca{"NothingKnown", "", "", "", {}, ""}),
    [](const ::testing::TestParamInfo<CasoRicerca> &i) { return std::string(i.param.nome); });

// One data folder, with the previous-year and support folders expected from it.
struct CasoTabella {
    const char *nome;
    const char *cartella;
    const char *annoPrecedente;
    const char *supporto;
};

void PrintTo(const CasoTabella &c, std::ostream *os)
{
    *os << c.nome;
}

class PathTableEntries : public ::testing::TestWithParam<CasoTabella> {};

// CalcolaPercorsi only works on the text of the path, so the cases can name folders such as
// /mnt/server that do not exist here.
TEST_P(PathTableEntries, DerivesEveryEntryFromTheDataFolder)
{
    fvtest::TempHome home;
    qputenv("DICOR_PROGRAM_DIR", QFile::encodeName(home.path() + QStringLiteral("opt/dicor")));
    const CasoTabella &c = GetParam();
    const QStringList voci = CalcolaPercorsi(QString::fromUtf8(c.cartella));
    // The variable belongs to the whole process. It is removed before the first assertion that
    // could leave the test, so later tests never see it.
    qunsetenv("DICOR_PROGRAM_DIR");
    // The checks below index into the list, so a wrong size has to stop the test here.
    ASSERT_EQ(voci.size(), 6);
    // The program's own entries: the writable one for the files the program
    // writes, the installed folder for the templates it only reads.
    EXPECT_EQ(voci[PercorsoProgramma], fv::places::dataDir());
    EXPECT_EQ(voci[PercorsoModelli], home.path() + QStringLiteral("opt/dicor/"));
    QString d = QString::fromUtf8(c.cartella);
    // The table holds folders with a closing slash even when the given path has none.
    if (!d.endsWith(u'/'))
        d += u'/';
    EXPECT_EQ(voci[PercorsoArchivi], d);
    // The update folder is the user's own, wherever the data folder lies.
    EXPECT_EQ(voci[PercorsoAggiornamenti], fv::places::dataDir() + QStringLiteral("Update/"));
    EXPECT_EQ(voci[PercorsoAnnoPrecedente], QString::fromUtf8(c.annoPrecedente));
    EXPECT_EQ(voci[PercorsoSupporto], QString::fromUtf8(c.supporto));
    for (const QString &v : voci)
        EXPECT_TRUE(v.endsWith(u'/')) << qPrintable(v);
}

// For the previous year every "Dicor2016" in the path is changed: /srv/Dicor2016/copia/Dicor2016/
// gives /srv/Dicor2015/copia/Dicor2015/. For the support folder only the last one is:
// /srv/Dicor2016/copia/Supporto/. The case of the letters counts, so /srv/dicor2016/ is treated
// like a path without an edition name: the previous year is the data folder itself and Supporto
// lies below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathTableEntries,
    ::testing::Values(
        CasoTabella{"HomeFolder", "/home/anna/ARCHIVI.FV/Dicor2016/",
                    "/home/anna/ARCHIVI.FV/Dicor2015/", "/home/anna/ARCHIVI.FV/Supporto/"},
        CasoTabella{"MountedShare", "/mnt/server/DATI/ARCHIVI.FV/Dicor2016/", "/mnt/server/DATI/ARCHIVI.FV/Dicor2015/",
                    "/mnt/server/DATI/ARCHIVI.FV/Supporto/"},
        CasoTabella{"EditionNameTwice", "/srv/Dicor2016/copia/Dicor2016/",
                    "/srv/Dicor2015/copia/Dicor2015/", "/srv/Dicor2016/copia/Supporto/"},
        CasoTabella{"EditionNameInOtherCase", "/srv/dicor2016/", "/srv/dicor2016/",
                    "/srv/dicor2016/Supporto/"},
        CasoTabella{"NoEditionName", "/srv/archivi/", "/srv/archivi/",
                    "/srv/archivi/Supporto/"},
        CasoTabella{"NoTrailingSlash", "/srv/ARCHIVI.FV/Dicor2016",
                    "/srv/ARCHIVI.FV/Dicor2015/", "/srv/ARCHIVI.FV/Supporto/"}),
    [](const ::testing::TestParamInfo<CasoTabella> &i) { return std::string(i.param.nome); });

TEST_F(DataFolder, UsualFolderIsInTheHomeFolder)
{
    EXPECT_EQ(CartellaArchiviPredefinita(), home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/"));
}

// A configured folder that is not there is reported, and the user decides.
TEST_F(DataFolder, MissingConfiguredFolderAsksBeforeMakingAFreshArchive)
{
    const QString assente = h(QStringLiteral("~/rete/ARCHIVI.FV/Dicor2016/"));
    const QString nuova = h(QStringLiteral("~/ARCHIVI.FV/Dicor2016/"));

    struct Caso {
        fv::MsgAnswer risposta;
        QString cartella;   // the table's data folder afterwards ("" = not filled)
        int terminazioni;
        bool wizard;
    };
    // Cancel ends the program with an empty table, No makes the configured folder and uses it, and
    // Yes goes to the wizard and stores its folder instead.
    for (const Caso &c : {Caso{fv::vbCancel, QString(), 1, false},
                          Caso{fv::vbNo, assente, 0, false},
                          Caso{fv::vbYes, nuova, 0, true}}) {
        SCOPED_TRACE(c.risposta);
        // Answering No makes the folder, and the Yes case that follows needs it missing again.
        QDir(h(QStringLiteral("~/rete"))).removeRecursively();
        archiviPath(QStringLiteral("Dicor2016"), assente);
        AzzeraPercorsi();
        // Assigning a new value clears the counters but keeps the object, so the pointer
        // registered in SetUp still holds.
        servizi = ServiziFinti();
        // Queued for all three answers: a wizard run without need would then fill the table with
        // the wrong folder and be noticed.
        servizi.risposteWizard << nuova;
        utente.answer(c.risposta, QStringLiteral("non è raggiungibile"));

        ImpostaPercorsi();

        EXPECT_EQ(Percorsi(PercorsoArchivi), c.cartella);
        EXPECT_EQ(servizi.terminazioni, c.terminazioni);
        EXPECT_EQ(servizi.wizard.size(), c.wizard ? 1 : 0);
        // Only an explicit "new archive" creates the missing folder.
        EXPECT_EQ(QFileInfo(assente).isDir(), c.risposta == fv::vbNo);
        EXPECT_EQ(archiviPathMemorizzato(), c.wizard ? nuova : assente);
    }
    EXPECT_TRUE(utente.messages().first().contains(assente));
}

TEST_F(DataFolder, ExistingConfiguredFolderIsUsedWithoutQuestions)
{
    const QString d = inUso(false);
    // The folder holds no database here, yet it is accepted because it exists.
    EXPECT_EQ(tabella().mid(2), CalcolaPercorsi(d).mid(2));
    EXPECT_TRUE(utente.asked().isEmpty());
}

TEST_F(DataFolder, WizardAtStartupStoresTheFolderAndFillsTheTable)
{
    const QString scelta = h(QStringLiteral("~/ARCHIVI.FV/Dicor2016/"));
    servizi.risposteWizard << scelta;

    ImpostaPercorsi();

    EXPECT_EQ(archiviPathMemorizzato(), scelta);
    EXPECT_EQ(tabella(), CalcolaPercorsi(scelta));
    // The update folder lies in the program's own data folder and Supporto beside the chosen one.
    // Neither exists before, so both must have been made.
    EXPECT_TRUE(QFileInfo(fv::places::dataDir() + QStringLiteral("Update")).isDir());
    EXPECT_TRUE(QFileInfo(h(QStringLiteral("~/ARCHIVI.FV/Supporto"))).isDir());
    EXPECT_EQ(servizi.verificheVersione, 1);
    EXPECT_EQ(servizi.terminazioni, 0);
    // No database is open yet at start-up: start-up opens it afterwards.
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
}

TEST_F(DataFolder, MovingTheArchiveReopensTheDeclarationDatabase)
{
    const QString vecchia = inUso();
    const QString nuova = h(QStringLiteral("~/rete/ARCHIVI.FV/Dicor2016/"));
    servizi.risposteWizard << nuova;

    // Here the program is already running with dbIVA open, so after the wizard the name has to be
    // moved over to the database of the new folder.
    ConfiguraPercorsoArchivi(false);

    // The wizard is shown the root of the current folder (its mount point).
    ASSERT_EQ(servizi.wizard.size(), 1);
    // The mount point differs from machine to machine, so only its form is checked: it ends in a
    // slash and the old folder lies below it.
    EXPECT_TRUE(servizi.wizard[0].first.endsWith(u'/'));
    EXPECT_TRUE(vecchia.startsWith(servizi.wizard[0].first));
    EXPECT_EQ(archiviPathMemorizzato(), nuova);
    EXPECT_EQ(tabella(), CalcolaPercorsi(nuova));
    EXPECT_EQ(servizi.verificheVersione, 1);
    // The declaration database now is the one of the new folder, created there.
    ASSERT_TRUE(DatabaseAperto(QStringLiteral("dbIVA")));
    // Both sides are made absolute, so that two ways of writing the same path do not count as
    // different.
    EXPECT_EQ(QFileInfo(DatabaseRegistrato(QStringLiteral("dbIVA")).Name()).absoluteFilePath(),
              QFileInfo(nuova + QStringLiteral("ModelloDicor.mdb")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(nuova + QStringLiteral("ModelloDicor.mdb")));
    EXPECT_TRUE(utente.asked().isEmpty());
}

TEST_F(DataFolder, ReopeningFailureIsReported)
{
    inUso();
    // A file stands where the new folder should be made.
    file(QStringLiteral("~/bloccata"));
    servizi.risposteWizard << h(QStringLiteral("~/bloccata/ARCHIVI.FV/Dicor2016/"));
    // Two messages in this order: the creation fails first, and then the opening reports its own
    // error.
    utente.answer(fv::vbOK, QStringLiteral("Errore nella creazione del database"));
    utente.answer(fv::vbOK, QStringLiteral("Errore nell'apertura del database!"));

    ConfiguraPercorsoArchivi(false);

    ASSERT_EQ(utente.messages().size(), 2);
    const QString messaggio = utente.messages()[1];
    // The part after the first line break is an error number, a blank and a description. toInt()
    // gives 0 for a text that is not a number, so a missing number fails the check as well.
    const QString dettaglio = messaggio.section(u'\n', 1);
    EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Errore nell'apertura del database!\n")));
    EXPECT_NE(dettaglio.section(u' ', 0, 0).toInt(), 0) << qPrintable(messaggio);
    EXPECT_FALSE(dettaglio.section(u' ', 1).isEmpty());
    // The old database is not taken up again once the move has failed.
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
    EXPECT_EQ(servizi.terminazioni, 0);
}

TEST_F(DataFolder, CancelledWizardFromTheMenuChangesNothing)
{
    const QString d = inUso();

    // No answer is queued, so the wizard is cancelled. At start-up this ends the program. From a
    // running one it must leave the table, the stored folder and the open database as they were.
    ConfiguraPercorsoArchivi(false);

    EXPECT_EQ(servizi.wizard.size(), 1);
    EXPECT_EQ(tabella(), CalcolaPercorsi(d));
    EXPECT_EQ(archiviPathMemorizzato(), d);
    EXPECT_EQ(servizi.terminazioni, 0);
    EXPECT_EQ(servizi.verificheVersione, 0);
    EXPECT_EQ(QFileInfo(DatabaseRegistrato(QStringLiteral("dbIVA")).Name()).absolutePath() + u'/', d);
}

TEST_F(DataFolder, NewerVersionAfterMovingEndsTheProgramBeforeReopening)
{
    inUso();
    servizi.versioneNuova = true;
    servizi.risposteWizard << h(QStringLiteral("~/nuova/ARCHIVI.FV/Dicor2016/"));

    ConfiguraPercorsoArchivi(false);

    EXPECT_EQ(servizi.terminazioni, 1);
    // The fake TerminaProgramma returns to its caller, so the missing file shows that the
    // reopening is really skipped and not merely cut off by the end of the program.
    EXPECT_FALSE(QFileInfo::exists(h(QStringLiteral("~/nuova/ARCHIVI.FV/Dicor2016/ModelloDicor.mdb"))));
}

// A settings store that cannot be written must not send the start-up back
// into the wizard for ever: the chosen folder serves this run.
TEST_F(DataFolder, UnwritableSettingsStoreUsesTheChosenFolderForThisRun)
{
    const QString store = fvreg::RegistryStore::fileFor(fvreg::RootCurrentUser);
    // The home is new, so the folder of the store may not be there yet.
    QDir().mkpath(QFileInfo(store).absolutePath());
    {
        // The inner block closes the file, which writes the text to disk before the program reads
        // it.
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not a settings file");
    }
    const QString scelta = h(QStringLiteral("~/ARCHIVI.FV/Dicor2016/"));
    servizi.risposteWizard << scelta;
    utente.answer(fv::vbOK, QStringLiteral("cartella degli archivi"));

    ImpostaPercorsi();

    // A second run of the wizard would find no answer left and count as cancelled, so a loop would
    // show both here and in the count of terminations.
    EXPECT_EQ(servizi.wizard.size(), 1);
    EXPECT_EQ(tabella(), CalcolaPercorsi(scelta));
    EXPECT_EQ(servizi.terminazioni, 0);
}

} // namespace
