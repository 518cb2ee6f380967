// The companion program as the user's scripts run it: sendrix --batch on a
// sound supply file and on files that are damaged in the ways that matter,
// and its print of a print file, read back from its PDF.
#include "platform/Cp1252.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray atteso(const char *nome)
{
    QFile f(QStringLiteral(DICOR_TEST_DATA_DIR "/fornitura/") + QString::fromLatin1(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Esito {
    int uscita = -1;
    QString uscitaStandard;
};

Esito esegui(const QStringList &argomenti)
{
    QProcess p;
    p.start(QStringLiteral(DICOR_SENDRIX), argomenti);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput())};
}

QByteArray conRecord(QByteArray file, int indice, int colonna, const QByteArray &testo)
{
    file.replace(indice * 1900 + colonna - 1, testo.size(), testo);
    return file;
}

// A file given to the program, how it ends and what it says.
struct CasoFile {
    const char *caso;
    QByteArray contenuto;
    int uscita;
    const char *motivo;
};

bool scrivi(const QString &percorso, const QByteArray &contenuto)
{
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenuto) == contenuto.size();
}

// The print file of one return: A, B from `testata`, the D records of
// `righe` (code, value, module), Z with both counts 0.
QByteArray fileStampa(const QList<std::tuple<QString, QString, int>> &righe, const dicor::CampiIntestazione &testata)
{
    qsizetype i = 0;
    const dicor::FonteRighe fonte = [&](dicor::RigaPagina &r) {
        if (i >= righe.size())
            return false;
        std::tie(r.nomeCampo, r.valore, r.modulo) = righe[i++];
        return true;
    };
    using namespace dicor;
    return fv::cp1252::encode(
        CreaRecordA(QStringLiteral("IVA16")) + CreaRecordB(testata, false, PercorsoFileTracciati(NomeFileTracciatiB))
        + CreaRecordD(fonte, testata.value(0).valore.toString(), false, PercorsoFileTracciati(NomeFileTipiD))
        + CreaRecordZ(0, 0));
}

} // namespace

TEST(Sendrix, ControlloDellaFornitura)
{
    const QByteArray buono = atteso("IVA16007.FV"); // A B D D B D Z
    ASSERT_EQ(buono.size(), 7 * 1900);
    const QByteArray comunicazioni = atteso("IVC16003.FV"); // A B Z, no D count
    const CasoFile casi[] = {
        {"fornitura corretta", buono, 0, "corretta: 2 dichiarazioni, 3 record D"},
        {"comunicazioni", comunicazioni, 0, "IVC10 corretta: 1 dichiarazioni, 0 record D"},
        {"troncato", buono.left(buono.size() - 100), 1, "Record 7: incompleto"},
        {"senza record Z", buono.left(6 * 1900), 1, "non termina con il record Z"},
        {"vuoto", QByteArray(), 1, "vuoto"},
        {"conteggio B errato", conRecord(buono, 6, 16, "000000003"), 1, "conta 3 record B e 3 record D"},
        {"conteggio D errato", conRecord(buono, 6, 25, "000000002"), 1, "conta 2 record B e 2 record D"},
        {"conteggio D vuoto", conRecord(buono, 6, 25, "         "), 1, "conta 2 record B e 0 record D"},
        {"conteggio non numerico", conRecord(buono, 6, 16, "00000000X"), 1, "non sono numeri"},
        {"senza fine record", conRecord(buono, 3, 1898, "B"), 1, "Record 4: non termina"},
        {"D prima di B", conRecord(buono, 1, 1, "D"), 1, "Record 2: un record D deve seguire"},
        {"senza record A", conRecord(buono, 0, 1, "B"), 1, "Record 1: il file deve iniziare"},
        {"tipo sconosciuto", conRecord(buono, 2, 1, "Q"), 1, "\"Q\" sconosciuto"},
        {"record dopo Z", buono + buono.right(1900), 1, "Record 8: segue il record Z"},
    };
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        // A name with blanks: the argument reaches the program whole.
        const QString percorso = cartella.filePath(QStringLiteral("forniture di prova/IVA 16.FV"));
        QDir().mkpath(QFileInfo(percorso).absolutePath());
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.contenuto);
        f.close();
        const Esito e = esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, c.uscita);
        EXPECT_TRUE(e.uscitaStandard.contains(QString::fromUtf8(c.motivo))) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.endsWith(c.uscita == 0 ? "CORRETTO\n" : "RIFIUTATO\n"));
        // The verdict says where the file lies, not only its name.
        EXPECT_TRUE(e.uscitaStandard.contains(QFileInfo(percorso).absolutePath())) << e.uscitaStandard.toStdString();
    }
}

TEST(Sendrix, VersioneEArgomentiErrati)
{
    Esito e = esegui({QStringLiteral("--version")});
    EXPECT_EQ(e.uscita, 0);
    EXPECT_TRUE(e.uscitaStandard.startsWith("sendrix ")) << e.uscitaStandard.toStdString();

    e = esegui({QStringLiteral("--batch"), QStringLiteral("/non/esiste/IVA16001.FV")});
    EXPECT_EQ(e.uscita, 2);
    EXPECT_TRUE(e.uscitaStandard.endsWith("ERRORE\n"));

    EXPECT_EQ(esegui({QStringLiteral("--batch")}).uscita, 2);
    EXPECT_EQ(esegui({QStringLiteral("--batch"), QStringLiteral("a"), QStringLiteral("b")}).uscita, 2);
    EXPECT_EQ(esegui({QStringLiteral("--sconosciuta"), QStringLiteral("a")}).uscita, 2);
}

TEST(Sendrix, StampaInPdfDiUnaDichiarazioneDiDueModuli)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    // Two modules; amounts, a box, a long text over three slots, a list.
    const QByteArray contenuto = fileStampa(
        {{"V1000001", " VAVEVL", 1},
         {"VA001004", "1234567", 1},
         {"VA002001", "COMMERCIO ALL'INGROSSO DI TESSUTI", 1},
         {"VA003001", "1", 1},
         {"VE001001", "-2500", 1},
         {"VL001001", "98765", 1},
         {"VA001004", "4321", 2},
         {"VE025002", "1000000", 2}},
        {{"B2", "RSSMRA80A01H501U"}, {"B12", "ROSSI"}, {"B13", "MARIO"}, {"B29", "2"}, {"B23", "01/01/1980"}});
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("stampe di prova/DICOR2016.DAT"));
    ASSERT_TRUE(scrivi(percorso, contenuto));

    const Esito e = esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:") + percorso});
    ASSERT_EQ(e.uscita, 0) << e.uscitaStandard.toStdString();
    EXPECT_TRUE(e.uscitaStandard.endsWith("CORRETTO\n"));
    const QString pdf = cartella.filePath(QStringLiteral("stampe di prova/DICOR2016.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));

    QProcess lettura;
    lettura.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(lettura.waitForFinished(60000));
    const QString testo = QString::fromUtf8(lettura.readAllStandardOutput())
                              .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    // The fiscal code, the name, the labels of the layouts and every value
    // in the Italian format.
    for (const char *atteso : {"RSSMRA80A01H501U", "ROSSI MARIO", "Cognome", "Numero moduli", "01/01/1980",
                               "Modulo 1", "Modulo 2", "Quadro VA", "Quadro VE", "Quadro VL", "VAVEVL", "VA1.4",
                               "1.234.567", "COMMERCIO ALL'INGROSSO DI TESSUTI", "VA3.1", "-2.500", "98.765",
                               "4.321", "1.000.000"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
}

TEST(Sendrix, StampaDiFileBuoniEGuasti)
{
    const QByteArray buono = atteso("IVA16007.FV"); // two returns, real counts
    const QByteArray zeroZero = dicor::CreaRecordZ(0, 0).toLatin1();
    const CasoFile casi[] = {
        {"conteggi reali", buono, 0, "Stampa di 2 dichiarazioni"},
        {"conteggi a zero", buono.left(6 * 1900) + zeroZero, 0, "Stampa di 2 dichiarazioni"},
        {"conteggi errati", buono.left(6 * 1900) + dicor::CreaRecordZ(1, 1).toLatin1(), 1,
         "conta 1 record B e 1 record D"},
        {"senza dichiarazioni", buono.left(1900) + zeroZero, 1, "non contiene dichiarazioni"},
        {"troncato", buono.left(5000), 1, "incompleto"},
    };
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("DICOR2016.DAT"));
    const QString pdf = cartella.filePath(QStringLiteral("DICOR2016.pdf"));
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        ASSERT_TRUE(scrivi(percorso, c.contenuto));
        const Esito e = esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:") + percorso});
        EXPECT_EQ(e.uscita, c.uscita);
        EXPECT_TRUE(e.uscitaStandard.contains(QString::fromUtf8(c.motivo))) << e.uscitaStandard.toStdString();
        EXPECT_EQ(QFileInfo::exists(pdf), c.uscita == 0);
        QFile::remove(pdf);
    }
    // A supply file is still checked with its real counts.
    ASSERT_TRUE(scrivi(percorso, buono.left(6 * 1900) + zeroZero));
    EXPECT_EQ(esegui({QStringLiteral("--batch"), percorso}).uscita, 1);
    EXPECT_EQ(esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:")}).uscita, 2);
    EXPECT_EQ(esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:") + cartella.filePath("manca.DAT")}).uscita, 2);
}
