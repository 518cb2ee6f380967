// System services: command line, folders, settings, running another program.
#include "app/fvSistema.h"
#include "classlib/ProgramSettings.h"
#include "classlib/cRegistry.h"
#include "common/TempHome.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

struct CasoRiga {
    QStringList argomenti;
    QString cartella;
    bool log;
};

TEST(CommandLine, LogSwitchIsAnArgumentOfItsOwn)
{
    const CasoRiga casi[] = {
        {{}, QString(), false},
        {{QStringLiteral("/LOG")}, QString(), true},
        {{QStringLiteral("/log")}, QString(), true},
        {{QStringLiteral("/home/anna/export"), QStringLiteral("/Log")}, QStringLiteral("/home/anna/export"), true},
        // A folder that holds "/LOG" in its path is a folder, not the switch.
        {{QStringLiteral("/home/anna/LOG")}, QStringLiteral("/home/anna/LOG"), false},
        {{QStringLiteral("/LOG/export")}, QStringLiteral("/LOG/export"), false},
        {{QStringLiteral("/LOGS")}, QStringLiteral("/LOGS"), false},
        // A folder with blanks given without quotes arrives in pieces.
        {{QStringLiteral("/mnt/dati/Export"), QStringLiteral("Studio"), QStringLiteral("/LOG")},
         QStringLiteral("/mnt/dati/Export Studio"), true},
    };
    for (const CasoRiga &c : casi) {
        SCOPED_TRACE(qPrintable(c.argomenti.join(u'|')));
        const RigaComando r = AnalizzaRigaComando(c.argomenti);
        EXPECT_EQ(r.cartellaImportazione, c.cartella);
        EXPECT_EQ(r.log, c.log);
    }
}

TEST(Folders, NulCutAndTrailingSeparator)
{
    EXPECT_EQ(TroncaAlNullo(QStringLiteral("abc") + QChar(u'\0') + QStringLiteral("def")), QStringLiteral("abc"));
    EXPECT_EQ(TroncaAlNullo(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(TroncaAlNullo(QString(QChar(u'\0'))), QString());

    const QPair<QString, QString> casi[] = {
        {QStringLiteral("/opt/dicor"), QStringLiteral("/opt/dicor/")},
        {QStringLiteral("/opt/dicor/"), QStringLiteral("/opt/dicor/")},
        {QStringLiteral("C:\\WINDOWS\\"), QStringLiteral("C:\\WINDOWS\\")},
        {QString(), QStringLiteral("/")},
    };
    for (const auto &[prima, dopo] : casi) {
        QString p = prima;
        AggiungiBarraFinale(p);
        EXPECT_EQ(p, dopo);
    }
}

TEST(Folders, SystemFolderIsTheInstalledProgramFolder)
{
    fvtest::TempHome home;
    for (const QString &cartella : {QStringLiteral("opt/dicor"), QStringLiteral("opt/dicor/")}) {
        qputenv("DICOR_PROGRAM_DIR", QFile::encodeName(home.path() + cartella));
        EXPECT_EQ(PercorsoWindows(), home.path() + QStringLiteral("opt/dicor/"));
    }
    qunsetenv("DICOR_PROGRAM_DIR");
}

class Settings : public ::testing::Test {
protected:
    fvtest::TempHome home;
};

TEST_F(Settings, DefaultsToTheProgramKeyAndTellsTheCaller)
{
    uint32_t radice = 0;
    QString chiave;
    EXPECT_TRUE(SalvaImpostazione(QStringLiteral("PathImportazione"), REG_SZ, QStringLiteral(" "), radice, chiave));
    EXPECT_EQ(radice, 0x80000001u);
    EXPECT_EQ(chiave, QStringLiteral("Software\\Dezodivavav Falvena\\Dicor2016"));
    EXPECT_EQ(fvsettings::readString(QStringLiteral("PathImportazione")), QStringLiteral(" "));

    // Read back through the key as the main window spells it.
    uint32_t r2 = 0;
    QString maiuscola = QStringLiteral("Software\\Dezodivavav Falvena\\DICOR2016");
    EXPECT_EQ(LeggiImpostazione(QStringLiteral("PathImportazione"), REG_SZ, r2, maiuscola).toString(),
              QStringLiteral(" "));
    EXPECT_EQ(maiuscola, QStringLiteral("Software\\Dezodivavav Falvena\\DICOR2016"));
}

TEST_F(Settings, ValuesKeepTheirTypeAndMissingOnesAreEmpty)
{
    EXPECT_TRUE(SalvaImpostazione(QStringLiteral("MaxCount"), REG_DWORD, QVariant(4)));
    const QVariant n = LeggiImpostazione(QStringLiteral("MaxCount"), REG_DWORD);
    EXPECT_EQ(n.metaType().id(), QMetaType::Int);
    EXPECT_EQ(n.toInt(), 4);

    const QVariant mancante = LeggiImpostazione(QStringLiteral("NonEsiste"));
    EXPECT_TRUE(mancante.toString().trimmed().isEmpty());

    uint32_t radice = 0;
    QString altraChiave = QStringLiteral("Software\\Dezodivavav Falvena\\Orbita");
    EXPECT_TRUE(LeggiImpostazione(QStringLiteral("ArchiviPath"), REG_SZ, radice, altraChiave).toString().isEmpty());
    SalvaImpostazione(QStringLiteral("ArchiviPath"), REG_SZ, QStringLiteral("/srv/Orbita/"), radice, altraChiave);
    EXPECT_EQ(LeggiImpostazione(QStringLiteral("ArchiviPath"), REG_SZ, radice, altraChiave).toString(),
              QStringLiteral("/srv/Orbita/"));
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ArchiviPath")).isEmpty());
}

class RunAndWait : public ::testing::Test {
protected:
    fvtest::TempHome home;
};

TEST_F(RunAndWait, MissingProgramIsReportedAtOnce)
{
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(EseguiEAttendi(home.path() + QStringLiteral("SENDRIX.EXE /PRINT:x")));
    EXPECT_FALSE(EseguiEAttendi(QStringLiteral("   ")));
    EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(RunAndWait, WaitsForTheEndWhileTheEventLoopRuns)
{
    const QString segno = home.path() + QStringLiteral("fatto");
    int scatti = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++scatti; });
    timer.start(20);

    EXPECT_TRUE(EseguiEAttendi(QStringLiteral("sh -c \"sleep 0.4; echo > '%1'\"").arg(segno)));

    // It returned only after the program ended, and timers fired meanwhile.
    EXPECT_TRUE(QFileInfo::exists(segno));
    EXPECT_GE(scatti, 3);
    // A program that fails still ran.
    EXPECT_TRUE(EseguiEAttendi(QStringLiteral("false")));
}

TEST_F(RunAndWait, ArgumentsAreSplitWithoutAShell)
{
    const QString cartella = home.path() + QStringLiteral("con spazi/");
    QDir().mkpath(cartella);
    // Quotes keep a path with blanks in one argument; a ";" is just a
    // character of a file name, never a second command.
    EXPECT_TRUE(EseguiEAttendi(QStringLiteral("touch \"%1stampa 1.txt\" %2a;b").arg(cartella, home.path())));
    EXPECT_TRUE(QFileInfo::exists(cartella + QStringLiteral("stampa 1.txt")));
    EXPECT_FALSE(QFileInfo::exists(cartella + QStringLiteral("stampa")));
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("a;b")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("a")));
}

// The desktop's announcement of a start reaches the started program in its
// environment and is closed once, when the program ends or could not start.
TEST_F(RunAndWait, TheStartIsAnnouncedAndClosedAndTheWaitIsNamed)
{
    int annunci = 0, chiusi = 0;
    ImpostaAnnuncioAvvio([&](const QString &, QProcessEnvironment &ambiente) -> std::function<void()> {
        ++annunci;
        ambiente.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("prova-%1_TIME42").arg(annunci));
        return [&] { ++chiusi; };
    });
    const QString segno = home.path() + QStringLiteral("id.txt");
    int uscita = -1;
    EXPECT_TRUE(EseguiEAttendi(QStringLiteral("sh"),
                               {QStringLiteral("-c"), QStringLiteral("printf %s \"$DESKTOP_STARTUP_ID\" > '%1'").arg(segno)},
                               uscita, QStringLiteral("il controllo della fornitura")));
    QFile f(segno);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "prova-1_TIME42");
    EXPECT_EQ(chiusi, 1);

    // A program that cannot start: the announcement is closed all the same.
    EXPECT_FALSE(EseguiEAttendi(home.path() + QStringLiteral("manca"), {}, uscita));
    EXPECT_EQ(annunci, 2);
    EXPECT_EQ(chiusi, 2);
    ImpostaAnnuncioAvvio(nullptr);
}

TEST_F(RunAndWait, TheWaitIsNamedWhileTheProgramRuns)
{
    QString vista;
    QTimer::singleShot(100, [&] { vista = ProgrammaAtteso(); });
    int uscita = -1;
    EXPECT_TRUE(EseguiEAttendi(QStringLiteral("sleep"), {QStringLiteral("0.5")}, uscita,
                               QStringLiteral("la stampa nel programma Sendrix")));
    EXPECT_EQ(vista, QStringLiteral("la stampa nel programma Sendrix"));
    EXPECT_TRUE(ProgrammaAtteso().isEmpty());
    // Without words of the caller, the program's name.
    QTimer::singleShot(100, [&] { vista = ProgrammaAtteso(); });
    EXPECT_TRUE(EseguiEAttendi(QStringLiteral("sleep"), {QStringLiteral("0.5")}, uscita));
    EXPECT_EQ(vista, QStringLiteral("sleep"));
}

} // namespace
