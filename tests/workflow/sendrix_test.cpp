// The companion program as the user's scripts run it: sendrix --batch on a
// sound supply file and on files that are damaged in the ways that matter.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

} // namespace

TEST(Sendrix, ControlloDellaFornitura)
{
    const QByteArray buono = atteso("IVA16007.FV"); // A B D D B D Z
    ASSERT_EQ(buono.size(), 7 * 1900);
    const QByteArray comunicazioni = atteso("IVC16003.FV"); // A B Z, no D count
    const struct {
        const char *caso;
        QByteArray contenuto;
        int uscita;
        const char *motivo;
    } casi[] = {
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
