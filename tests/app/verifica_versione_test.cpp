// The version check: which packages in the update folder hand over to the
// update launcher, where the launcher is taken from, and the log.
#include "app/fvGestioneTabelle.h"
#include "app/fvVersioni.h"
#include "classlib/ProgramSettings.h"
#include "common/TempHome.h"
#include "update/FinestreProva.h"
#include "platform/Places.h"
#include "update/cFVUpdate.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "classlib/RegistryStore.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dicor;

namespace {

// An update component that has (or has not) verified the package.
class ComponenteProva : public cFVUpdate {
public:
    explicit ComponenteProva(bool verificato, int *autoUpdate) : verificato_(verificato), autoUpdate_(autoUpdate) {}
    bool AutoUpdate() override
    {
        ++*autoUpdate_;
        return false;
    }
    bool PacchettoVerificato(const QString &) override { return verificato_; }

private:
    bool verificato_;
    int *autoUpdate_;
};

struct Avvio {
    QString programma;
    QStringList argomenti;
};

class VerificaVersioneTest : public ::testing::Test {
protected:
    fvtest::TempHome home;
    QString programma;
    QString dati;
    bool verificato = true;
    int autoUpdate = 0;
    QList<Avvio> avvii;
    ServiziVersione precedenti;

    void SetUp() override
    {
        programma = home.path() + QStringLiteral("programma/");
        QDir().mkpath(programma);
        qputenv("DICOR_PROGRAM_DIR", programma.toLocal8Bit());
        dati = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
        QDir().mkpath(dati + QStringLiteral("Update"));
        AzzeraPercorsi();
        Percorsi(PercorsoArchivi, dati);
        Percorsi(PercorsoAggiornamenti, dati + QStringLiteral("Update/"));
        ImpostaRigaComando({});
        ServiziVersione s;
        s.crea = [this] { return std::make_unique<ComponenteProva>(verificato, &autoUpdate); };
        s.avvia = [this](const QString &p, const QStringList &a) {
            avvii.append({p, a});
            return true;
        };
        precedenti = ImpostaServiziVersione(s);
    }
    void TearDown() override
    {
        ImpostaServiziVersione(precedenti);
        ImpostaRigaComando({});
        AzzeraPercorsi();
        qunsetenv("DICOR_PROGRAM_DIR");
    }

    static void scrivi(const QString &percorso, const QByteArray &contenuto)
    {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }
    void lanciatoreInstallato() { scrivi(programma + QStringLiteral("rodizar"), "#!/bin/sh\n"); }
    void pacchetto(const QByteArray &contenuto, const QString &nome = QStringLiteral("Dicor2016.msi"))
    {
        scrivi(dati + QStringLiteral("Update/") + nome, contenuto);
    }
    static QByteArray blocco(const char *versione)
    {
        return QByteArray("[Informazioni]\r\nVersione=") + versione + "\r\nNote=prova\r\n";
    }
};

TEST_F(VerificaVersioneTest, FormaConfrontabileDelleVersioni)
{
    const struct {
        const char *versione;
        const char *confrontabile;
    } casi[] = {
        {"1.2.34", "000100020034"},
        {"1.0.12.99", "000100000012"},
        {"10.0", "00100000"},
        {"1.x.3", "0001x0003"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(VersioneConfrontabile(QLatin1String(c.versione)), QLatin1String(c.confrontabile)) << c.versione;
    EXPECT_EQ(VersioneConfrontabile(QString()).size(), 12);
}

TEST_F(VerificaVersioneTest, SoloUnPacchettoPiuNuovoEVerificatoAvviaIlLanciatoreDelProgramma)
{
    lanciatoreInstallato();
    const QByteArray lungo(30000, 'x');
    const struct {
        const char *caso;
        QByteArray contenuto;
        bool verificato;
        bool avvio;
    } casi[] = {
        {"piu nuovo", QByteArray("MSI") + blocco("99.0.0"), true, true},
        {"non verificato", QByteArray("MSI") + blocco("99.0.0"), false, false},
        {"stessa versione", blocco(qPrintable(QStringLiteral("%1.%2.%3")
                                                  .arg(VersioneInEsecuzione().maggiore)
                                                  .arg(VersioneInEsecuzione().minore)
                                                  .arg(VersioneInEsecuzione().revisione))),
         true, false},
        {"piu vecchio", blocco("0.0.1"), true, false},
        {"blocco troppo lontano dalla fine", blocco("99.0.0") + lungo, true, false},
        {"vale l'ultimo blocco", blocco("99.0.0") + "dati" + blocco("0.0.1"), true, false},
        {"versione incompleta", blocco("99"), true, false},
        {"senza blocco", QByteArray("MSI senza informazioni"), true, false},
    };
    for (const auto &c : casi) {
        avvii.clear();
        verificato = c.verificato;
        pacchetto(c.contenuto);
        EXPECT_EQ(VerificaVersione(QStringLiteral("Dicor2016"), QString(), QString(), false), c.avvio) << c.caso;
        ASSERT_EQ(avvii.size(), c.avvio ? 1 : 0) << c.caso;
        if (c.avvio) {
            EXPECT_EQ(avvii[0].programma, programma + QStringLiteral("rodizar"));
            EXPECT_EQ(avvii[0].argomenti, QStringList{QStringLiteral("/UPDATE:Dicor2016;")});
        }
    }
}

TEST_F(VerificaVersioneTest, IlLanciatoreNellaCartellaDegliArchiviNonVieneMaiUsato)
{
    // Only the data folder (shared with others) holds a launcher.
    scrivi(dati + QStringLiteral("Update/rodizar"), "#!/bin/sh\n");
    pacchetto(blocco("99.0.0"));
    EXPECT_FALSE(VerificaVersione(QStringLiteral("Dicor2016"), QString(), QString(), false));
    EXPECT_TRUE(avvii.isEmpty());
    // Without a launcher the package is not even read.
    EXPECT_FALSE(QFileInfo::exists(PercorsoTemporaneo() + QStringLiteral("UPDATE.INF")));
    EXPECT_EQ(autoUpdate, 1);
}

// The self-description is written only when a value changed: a start like
// the one before leaves the settings file as it was.
TEST_F(VerificaVersioneTest, LaDescrizioneSiRiscriveSoloQuandoCambia)
{
    EXPECT_FALSE(VerificaVersione(QStringLiteral("Dicor2016"), QString(), QString(), false));
    const QString file = fvreg::RegistryStore::fileFor(fvreg::RootCurrentUser);
    ASSERT_TRUE(QFileInfo::exists(file));
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t prima = inode();
    EXPECT_FALSE(VerificaVersione(QStringLiteral("Dicor2016"), QString(), QString(), false));
    EXPECT_EQ(inode(), prima);

    fvsettings::writeString(QStringLiteral("ProgrammaPath"), QStringLiteral("/altrove/"));
    EXPECT_FALSE(VerificaVersione(QStringLiteral("Dicor2016"), QString(), QString(), false));
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ProgrammaPath")), programma);
}

TEST_F(VerificaVersioneTest, RegistraLaDescrizioneDelProgrammaEInterrogaIlComponente)
{
    EXPECT_FALSE(VerificaVersione(QStringLiteral("Dicor2016"), QString(), QString(), false));
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ArchiviPath")), dati);
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ProgrammaPath")), programma);
    EXPECT_EQ(fvsettings::readString(QStringLiteral("ProgrammaVersione")), VersioneConfrontabile(QString()));
    EXPECT_FALSE(fvsettings::readString(QStringLiteral("ProgrammaNome")).isEmpty());
    EXPECT_EQ(autoUpdate, 1);
    EXPECT_EQ(statoAggiornamento().NomeProgramma, QStringLiteral("Dicor2016"));
    EXPECT_EQ(statoAggiornamento().PathUpdate, dati + QStringLiteral("Update/"));
    EXPECT_EQ(statoAggiornamento().PathArchivi, dati);
    EXPECT_FALSE(statoAggiornamento().VersioneBeta);
}

TEST_F(VerificaVersioneTest, SenzaCartellaDatiNonFaNulla)
{
    AzzeraPercorsi();
    EXPECT_FALSE(VerificaVersione(QStringLiteral("Dicor2016"), QString(), QString(), false));
    EXPECT_EQ(autoUpdate, 0);
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ProgrammaPath")).isEmpty());
}

TEST_F(VerificaVersioneTest, ConLogNonScriveImpostazioniEScriveIPassi)
{
    RigaComando riga;
    riga.log = true;
    ImpostaRigaComando(riga);
    lanciatoreInstallato();
    pacchetto(QByteArray("MSI") + blocco("99.0.0"), QStringLiteral("Dicor2016.MSI"));
    EXPECT_TRUE(VerificaVersione(QStringLiteral("Dicor2016"), QString(), QString(), false));
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ProgrammaVersione")).isEmpty());
    EXPECT_TRUE(fvsettings::readString(QStringLiteral("ArchiviPath")).isEmpty());

    QFile f(FileLog());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList righe = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    const QString trattini = QStringLiteral("--------------------------");
    ASSERT_GE(righe.size(), 12);
    EXPECT_EQ(righe[0], QStringLiteral("LOG Verifica nuovo aggiornamento Dicor2016"));
    EXPECT_EQ(righe[1], trattini);
    EXPECT_EQ(righe[8], QStringLiteral("ArchiviPath=") + dati);
    EXPECT_EQ(righe[9], trattini);
    EXPECT_TRUE(righe.contains(QStringLiteral("A) Versione ") + PercorsoTemporaneo()
                               + QStringLiteral("UPDATE.INF: 009900000000")));
    EXPECT_TRUE(righe.contains(QStringLiteral("Risultato confronto versione A > B: Vero")));
    EXPECT_TRUE(righe.contains(QStringLiteral("Esecuzione ") + programma
                               + QStringLiteral("rodizar /UPDATE:Dicor2016;")));
}

TEST(ComponenteAggiornamento, SenzaSceltaNonConsegnaUnPacchetto)
{
    FinestreProva finestre; // the dialog closed with no choice made
    cFVUpdate agg;
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_FALSE(agg.Configura());
    EXPECT_EQ(finestre.dialoghi, 1);
    EXPECT_FALSE(agg.PacchettoVerificato(QStringLiteral("/qualsiasi/Dicor2016.msi")));
}

} // namespace
