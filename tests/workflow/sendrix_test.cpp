// The companion program as the user's scripts run it: sendrix --batch on a
// sound supply file and on files that are damaged in the ways that matter,
// and its print of a print file, read back from its PDF page by page.
#include "ProgrammaSendrix.h"
#include "common/LimiteDimensioneFile.h"
#include "common/PiccoMemoria.h"
#include "classlib/cInifile.h"
#include "platform/Cp1252.h"
#include "workflow/sendrix/StampaFornitura.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include "platform/OutsideFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace prova_sendrix;

QByteArray fvtestLeggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray atteso(const char *nome)
{
    return fvtestLeggi(QStringLiteral(DICOR_TEST_DATA_DIR "/fornitura/") + QString::fromLatin1(nome));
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

// Every page field of the type file with a value of its kind, in module 1.
Righe righeComplete()
{
    cInifile tipi;
    tipi.setPath(dicor::PercorsoFileTracciati(dicor::NomeFileTipiD));
    tipi.setSection(QStringLiteral("RecordD"));
    Righe righe;
    for (const auto &[codice, voce] : tipi.SectionEntries()) {
        const QString tipo = voce.section(u';', 1, 1).trimmed();
        QString valore = QStringLiteral("1234567");
        if (codice == u"V1000001")
            valore = QStringLiteral(" VAVBVCVDVEVFVJVHVKVLVTVXVO");
        else if (tipo == u"CB")
            valore = QStringLiteral("1");
        else if (tipo == u"CF")
            valore = QStringLiteral("RSSMRA80A01H501U");
        else if (tipo == u"PI")
            valore = QStringLiteral("01234567890");
        else if (tipo == u"DA")
            valore = QStringLiteral("2015");
        else if (tipo == u"NP")
            valore = QStringLiteral("10");
        else if (tipo == u"AN")
            valore = QStringLiteral("DESCRIZIONE DI UNA RIGA DI PROVA");
        righe.append({codice.toUpper(), valore, 1});
    }
    return righe;
}

// Every element of the annual return's record B with a value of its kind.
dicor::CampiIntestazione testataCompleta()
{
    cInifile tracciato;
    tracciato.setPath(dicor::PercorsoFileTracciati(dicor::NomeFileTracciatiB));
    tracciato.setSection(QStringLiteral("RecordTipoB"));
    QHash<QString, QString> elementi;
    for (const auto &[chiave, voce] : tracciato.SectionEntries())
        elementi.insert(chiave, voce);
    dicor::CampiIntestazione campi;
    for (int n = 2;; ++n) {
        const QStringList voce = elementi.value(QString::number(n)).split(u',');
        if (voce.size() < 3)
            break;
        const QString nome = voce[0].trimmed(), tipo = voce[2].trimmed();
        const int larghezza = voce[1].trimmed().toInt();
        if (nome.startsWith(QLatin1String("Spazio")) || nome == u"CarattereControllo" || nome == u"FineRiga")
            continue;
        // Within its element: record B never cuts a value.
        QVariant valore = QStringLiteral("PROVA").left(larghezza);
        if (tipo == u"CB")
            valore = 1;
        else if (tipo == u"CF")
            valore = QStringLiteral("RSSMRA80A01H501U");
        else if (tipo == u"NU")
            valore = QStringLiteral("1");
        else if (tipo == u"DT")
            valore = QStringLiteral("01/01/2000");
        else if (tipo == u"PI")
            valore = QStringLiteral("01234567890");
        else if (tipo == u"PR")
            valore = QStringLiteral("RM");
        else if (larghezza == 1)
            valore = QStringLiteral("M");
        campi.append({QStringLiteral("B%1").arg(n), valore});
    }
    return campi;
}

// Runs the companion and measures the peak of its own resident memory.
struct EsitoMisurato {
    int uscita = -1;
    long piccoKb = 0;
};

EsitoMisurato eseguiMisurando(const QStringList &argomenti)
{
    QList<QByteArray> parole{QByteArray(DICOR_SENDRIX)};
    for (const QString &a : argomenti)
        parole.append(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &p : parole)
        argv.push_back(p.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    posix_spawn_file_actions_addopen(&azioni, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&azioni, 2, "/dev/null", O_WRONLY, 0);
    // Built with the address checker, the companion would keep the memory it
    // frees aside (up to 256 MB) and the peak would measure the checker:
    // measured, it runs without that quarantine, the rest of the checks on.
    char **ambiente = environ;
#if defined(__SANITIZE_ADDRESS__)
    std::vector<QByteArray> variabili;
    for (char **e = environ; *e; ++e)
        if (!QByteArray(*e).startsWith("ASAN_OPTIONS="))
            variabili.emplace_back(*e);
    const QByteArray opzioni = qgetenv("ASAN_OPTIONS");
    variabili.push_back("ASAN_OPTIONS=" + opzioni + (opzioni.isEmpty() ? "" : ":") + "quarantine_size_mb=0");
    std::vector<char *> envp;
    for (QByteArray &v : variabili)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    ambiente = envp.data();
#endif
    pid_t pid = 0;
    const int avvio = posix_spawn(&pid, argv[0], &azioni, nullptr, argv.data(), ambiente);
    posix_spawn_file_actions_destroy(&azioni);
    if (avvio != 0)
        return {};
    const memoria::FineMisurata fine = memoria::AttendiMisurando(pid);
    if (!fine.attesa)
        return {};
    return {WIFEXITED(fine.stato) ? WEXITSTATUS(fine.stato) : -1, fine.piccoKb};
}

// The text of every page of a PDF, as laid out (pdftotext).
QStringList pagineDelPdf(const QString &pdf)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        ADD_FAILURE() << "pdftotext (poppler-utils) is needed";
        return {};
    }
    QProcess lettura;
    lettura.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!lettura.waitForFinished(60000) || lettura.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return {};
    }
    // Ligatures ("ﬁ") read as their letters.
    QStringList pagine = QString::fromUtf8(lettura.readAllStandardOutput())
                             .normalized(QString::NormalizationForm_KC)
                             .split(u'\f');
    if (!pagine.isEmpty() && pagine.last().trimmed().isEmpty())
        pagine.removeLast();
    return pagine;
}

// True when `valore`, as a whole word, stands on the line of `etichetta` to
// its right, or on the next line under it (a caption above its box).
bool valoreAccanto(const QString &pagina, const QString &etichetta, const QString &valore)
{
    const QRegularExpression cercaEtichetta(QStringLiteral("(?<![\\w.,/-])") + QRegularExpression::escape(etichetta)
                                            + QStringLiteral("(?![\\w.,/-])"));
    const QRegularExpression cercaValore(QStringLiteral("(?<![\\w.,/-])") + QRegularExpression::escape(valore)
                                         + QStringLiteral("(?![\\w.,/-])"));
    const QStringList righe = pagina.split(u'\n');
    for (qsizetype i = 0; i < righe.size(); ++i) {
        for (auto e = cercaEtichetta.globalMatch(righe[i]); e.hasNext();) {
            const QRegularExpressionMatch m = e.next();
            for (auto v = cercaValore.globalMatch(righe[i], m.capturedEnd()); v.hasNext();) {
                v.next();
                return true;
            }
            if (i + 1 < righe.size())
                for (auto v = cercaValore.globalMatch(righe[i + 1]); v.hasNext();) {
                    const QRegularExpressionMatch n = v.next();
                    if (n.capturedStart() >= m.capturedStart() - 4 && n.capturedStart() <= m.capturedEnd() + 4)
                        return true;
                }
        }
    }
    return false;
}

// Everything in a folder, hidden files too, by name.
QStringList contenutoCartella(const QString &cartella)
{
    return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name);
}

} // namespace

TEST(Sendrix, ControlloDellaFornitura)
{
    const QByteArray buono = atteso("IVA16007.FV"); // A B D D B D Z
    ASSERT_EQ(buono.size(), 7 * 1900);
    const QByteArray comunicazioni = atteso("IVC16003.FV"); // A B Z, no D count
    const CasoFile casi[] = {
        {"fornitura corretta", buono, 0, "corretta: 2 dichiarazioni, 3 record D"},
        {"comunicazioni", comunicazioni, 0, "IVC10 corretta: 1 dichiarazione, 0 record D"},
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
        ASSERT_TRUE(scrivi(percorso, c.contenuto));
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

// A file that cannot be read is told with the reason, for a check and for a
// print: missing, a folder, a FIFO (never opened, so never waited on), a
// file the user may not read. When the tests run as root, whom no
// permission stops, sendrix runs as the user nobody for the last.
TEST(Sendrix, UnFileCheNonSiLeggeDiceIlPerche)
{
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    const QString cartella = radice.filePath(QStringLiteral("forniture"));
    ASSERT_TRUE(QDir().mkpath(cartella + QStringLiteral("/IVA16002.FV")));
    const QString coda = cartella + QStringLiteral("/IVA16003.FV");
    ASSERT_EQ(::mkfifo(QFile::encodeName(coda).constData(), 0600), 0);
    const QString chiuso = cartella + QStringLiteral("/IVA16004.FV");
    ASSERT_TRUE(scrivi(chiuso, atteso("IVA16007.FV")));
    ASSERT_EQ(::chmod(QFile::encodeName(chiuso).constData(), 0), 0);

    QStringList comeUtente;
    bool rifiutoProvato = true;
    if (::geteuid() == 0) {
        comeUtente = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        QProcess accesso;
        accesso.start(comeUtente.constFirst(), comeUtente.mid(1) + QStringList{"test", "-x", DICOR_SENDRIX});
        rifiutoProvato = accesso.waitForFinished(20000) && accesso.exitCode() == 0;
        ASSERT_EQ(::chmod(QFile::encodeName(radice.path()).constData(), 0711), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0711), 0);
    }
    const struct {
        const char *caso;
        QString file;
        QString motivo;
    } casi[] = {
        {"file mancante", cartella + QStringLiteral("/IVA16001.FV"),
         QStringLiteral("il file non esiste o è un collegamento che non porta a nessun file")},
        {"cartella", cartella + QStringLiteral("/IVA16002.FV"),
         QStringLiteral("il nome non indica un file ordinario: è una cartella, non un file")},
        {"coda", coda, QStringLiteral("il nome non indica un file ordinario ma una cartella, un dispositivo o una coda")},
        {"file senza permesso di lettura", chiuso, QStringLiteral("il sistema non ne consente la lettura (")},
    };
    for (const auto &c : casi) {
        const bool rifiuto = c.file == chiuso;
        // The last case: the others have run.
        if (rifiuto && !rifiutoProvato)
            GTEST_SKIP() << "the user nobody cannot run " << DICOR_SENDRIX;
        for (const QString &argomento : {c.file, QStringLiteral("/PRINT:") + c.file}) {
            SCOPED_TRACE(std::string(c.caso) + ": " + argomento.toStdString());
            QStringList comando = QStringList{QStringLiteral(DICOR_SENDRIX), QStringLiteral("--batch"), argomento};
            if (rifiuto)
                comando = comeUtente + comando;
            QProcess p;
            p.start(comando.constFirst(), comando.mid(1));
            ASSERT_TRUE(p.waitForFinished(60000));
            const QString uscita = QString::fromLocal8Bit(p.readAllStandardOutput());
            EXPECT_EQ(p.exitCode(), 2) << uscita.toStdString();
            EXPECT_TRUE(uscita.startsWith(QStringLiteral("Impossibile leggere il file %1: %2").arg(c.file, c.motivo)))
                << uscita.toStdString();
            EXPECT_TRUE(uscita.endsWith(QStringLiteral(".\nERRORE\n"))) << uscita.toStdString();
        }
    }
}

TEST(Sendrix, StampaInPdfDiUnaDichiarazioneDiDueModuli)
{
    // Two modules; amounts, a box, a long text over three slots, the list of
    // the pages with data.
    const QByteArray contenuto = fileDichiarazione(
        {{"V1000001", " VAVBVEVL", 1},
         {"VA001004", "1234567", 1},
         {"VA003001", "1", 1},
         {"VB001003", "COMMERCIO ALL'INGROSSO DI TESSUTI", 1},
         {"VE001001", "-2500", 1},
         {"VL001001", "98765", 1},
         {"V1000001", "VAVE", 2},
         {"VA001004", "4321", 2},
         {"VE025002", "1000000", 2}},
        {{"B2", "RSSMRA80A01H501U"}, {"B12", "ROSSI"}, {"B13", "MARIO"}, {"B29", "2"}, {"B23", "01/01/1980"}}, true);
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("stampe di prova/DICOR2016.DAT"));
    ASSERT_TRUE(scrivi(percorso, contenuto));

    const Esito e = esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:") + percorso});
    ASSERT_EQ(e.uscita, 0) << e.uscitaStandard.toStdString();
    EXPECT_TRUE(e.uscitaStandard.contains("Stampa di 1 dichiarazione (7 pagine)")) << e.uscitaStandard.toStdString();
    const QStringList pagine = pagineDelPdf(cartella.filePath(QStringLiteral("stampe di prova/DICOR2016.pdf")));

    // The pages that hold data, module by module in the order of the form:
    // no Attestazioni, nothing of module 2 but its own pages.
    const QStringList attese = {"Frontespizio - Dati anagrafici", "Quadro VA - Modulo 1", "Quadro VB - Modulo 1",
                                "Quadro VE - Modulo 1",           "Quadro VL - Modulo 1", "Quadro VA - Modulo 2",
                                "Quadro VE - Modulo 2"};
    ASSERT_EQ(pagine.size(), attese.size());
    for (qsizetype i = 0; i < pagine.size(); ++i) {
        SCOPED_TRACE(pagine[i].toStdString());
        EXPECT_TRUE(pagine[i].contains(attese[i]));
        // Every page names the taxpayer and its place in the print.
        EXPECT_TRUE(pagine[i].contains("Codice fiscale RSSMRA80A01H501U - ROSSI MARIO"));
        EXPECT_TRUE(pagine[i].contains(QStringLiteral("pagina %1 di 7").arg(i + 1)));
    }

    // Each value in the Italian format beside the label of its box: on the
    // line of the label, or under a caption printed above the box.
    const struct {
        int pagina;
        const char *etichetta;
        const char *valore;
    } valori[] = {
        {0, "Cognome", "ROSSI"},
        {0, "Nome", "MARIO"},
        {0, "Data di nascita", "01/01/1980"},
        {0, "Numero moduli IVA", "2"},
        {1, "Credito trasferito", "1.234.567"},
        {1, "VA3", "X"},
        {2, "VB1", "COMMERCIO ALL'INGROSSO DI TESSUTI"},
        {3, "VE1", "-2.500"},
        {4, "VL1", "98.765"},
        {5, "Credito trasferito", "4.321"},
        {6, "VE25", "1.000.000"},
    };
    for (const auto &v : valori) {
        SCOPED_TRACE(std::string(v.etichetta) + " " + v.valore);
        EXPECT_TRUE(valoreAccanto(pagine[v.pagina], QString::fromUtf8(v.etichetta), QString::fromUtf8(v.valore)))
            << pagine[v.pagina].toStdString();
    }
    // A module's values stay on its own pages.
    EXPECT_FALSE(pagine[1].contains("4.321"));
    EXPECT_FALSE(pagine[5].contains("1.234.567"));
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

TEST(Sendrix, StampaDelleComunicazioniSenzaQuelleVuote)
{
    using namespace dicor;
    const QString tracciati = PercorsoFileTracciati(NomeFileTracciatiB);
    // A client whose communication holds only what the annual return gave
    // it, and one with a communication.
    const QString vuota = CreaRecordB({{"B2", "VRDLGU70B02F205X"}, {"B12", "2015"}}, true, tracciati);
    const QString piena = CreaRecordB(
        {{"B2", "RSSMRA80A01H501U"}, {"B10", "ROSSI"}, {"B11", "MARIO"}, {"B12", "2015"}, {"B21", "150000"}}, true,
        tracciati);
    const QString a = CreaRecordA(QStringLiteral("IVC10"));
    const QString z = CreaRecordZ(0, 0);
    const struct {
        const char *caso;
        QString file;
        int uscita;
        const char *motivo;
        int pagine;
    } casi[] = {
        {"una vuota e una piena", a + vuota + piena + z, 0, "1 comunicazione senza dati non è stata stampata", 1},
        {"solo vuote", a + vuota + vuota + z, 1, "Nessuna delle comunicazioni", 0},
    };
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("DICOR2016.DAT"));
    const QString pdf = cartella.filePath(QStringLiteral("DICOR2016.pdf"));
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        QFile::remove(pdf);
        ASSERT_TRUE(scrivi(percorso, fv::cp1252::encode(c.file)));
        const Esito e = esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:") + percorso});
        EXPECT_EQ(e.uscita, c.uscita);
        EXPECT_TRUE(e.uscitaStandard.contains(QString::fromUtf8(c.motivo))) << e.uscitaStandard.toStdString();
        if (c.pagine == 0) {
            EXPECT_FALSE(QFileInfo::exists(pdf));
            continue;
        }
        const QStringList pagine = pagineDelPdf(pdf);
        ASSERT_EQ(pagine.size(), c.pagine);
        EXPECT_TRUE(pagine[0].contains("Codice fiscale RSSMRA80A01H501U - ROSSI MARIO"));
        EXPECT_TRUE(pagine[0].contains("150.000"));
        EXPECT_FALSE(pagine[0].contains("VRDLGU70B02F205X"));
    }
}

TEST(Sendrix, IlPdfNonSovrascriveMaiIlFileDiStampa)
{
    const QByteArray contenuto = fileDichiarazione({{"VE001001", "2500", 1}}, {{"B2", "RSSMRA80A01H501U"}, {"B29", "1"}}, true);
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("stampa.pdf"));
    ASSERT_TRUE(scrivi(percorso, contenuto));
    const Esito e = esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:") + percorso});
    EXPECT_EQ(e.uscita, 0) << e.uscitaStandard.toStdString();
    const QString pdf = cartella.filePath(QStringLiteral("stampa_stampa.pdf"));
    EXPECT_TRUE(e.uscitaStandard.contains(pdf)) << e.uscitaStandard.toStdString();
    EXPECT_EQ(fvtestLeggi(percorso), contenuto);
    EXPECT_EQ(pagineDelPdf(pdf).size(), 3);
}

namespace {

// Makes this process's file systems refuse files without a name, as sshfs
// and other network file systems do: an open with O_TMPFILE fails with
// EOPNOTSUPP. For a child about to run a program; false where it cannot.
bool senzaFileSenzaNome()
{
#if defined(__x86_64__)
    constexpr __u32 architettura = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr __u32 architettura = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    sock_filter filtro[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architettura, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        // The flags of openat, the bit that only O_TMPFILE sets.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog programma{static_cast<unsigned short>(std::size(filtro)), filtro};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &programma) == 0;
#endif
}

} // namespace

// A print whose PDF the system refuses to take whole (here a limit on the
// size of the files the program may write, which ends a program that does
// not ignore its signal): sendrix says so with the system's words and ends
// with 2 and ERRORE, the PDF of the previous print keeps its content and
// nothing of the new one is left, also where the new file cannot be made
// without a name and is a hidden file beside the PDF. There, without the
// limit, the print is made.
TEST(Sendrix, StampaNonScrittaLasciaIlPdfPrecedente)
{
    const QByteArray contenuto =
        fileDichiarazione({{"VE001001", "2500", 1}}, {{"B2", "RSSMRA80A01H501U"}, {"B29", "1"}}, true);
    for (const bool conNome : {false, true}) {
        SCOPED_TRACE(conNome ? "file nascosto con nome" : "file senza nome");
        QTemporaryDir cartella;
        ASSERT_TRUE(cartella.isValid());
        const QString percorso = cartella.filePath(QStringLiteral("DICOR2016.DAT"));
        const QString pdf = cartella.filePath(QStringLiteral("DICOR2016.pdf"));
        const QByteArray precedente("%PDF-1.4 la stampa di ieri");
        ASSERT_TRUE(scrivi(percorso, contenuto));
        ASSERT_TRUE(scrivi(pdf, precedente));
        const QStringList prima = contenutoCartella(cartella.path());

        for (const rlim_t limite : {rlim_t(4096), RLIM_INFINITY}) {
            QProcess p;
            p.setChildProcessModifier([conNome, limite] {
                // The signal as a shell leaves it: the program itself must
                // ignore it.
                ::signal(SIGXFSZ, SIG_DFL);
                const rlimit r{limite, limite};
                ::setrlimit(RLIMIT_FSIZE, &r);
                if (conNome && !senzaFileSenzaNome())
                    ::_exit(99);
            });
            p.start(QStringLiteral(DICOR_SENDRIX), {QStringLiteral("--batch"), QStringLiteral("/PRINT:") + percorso});
            ASSERT_TRUE(p.waitForFinished(60000));
            if (p.exitCode() == 99)
                GTEST_SKIP() << "files without a name cannot be refused here";
            const QString uscita = QString::fromLocal8Bit(p.readAllStandardOutput());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(fvtestLeggi(percorso), contenuto);
            EXPECT_EQ(contenutoCartella(cartella.path()), prima);
            if (limite == RLIM_INFINITY) {
                EXPECT_EQ(p.exitCode(), 0) << uscita.toStdString();
                EXPECT_EQ(pagineDelPdf(pdf).size(), 3);
                continue;
            }
            EXPECT_EQ(p.exitCode(), 2) << uscita.toStdString();
            EXPECT_TRUE(uscita.contains(QStringLiteral("Errore nella scrittura del file %1: %2")
                                            .arg(pdf, fv::outside::systemReason(EFBIG))))
                << uscita.toStdString();
            EXPECT_TRUE(uscita.endsWith(QStringLiteral("ERRORE\n"))) << uscita.toStdString();
            EXPECT_EQ(fvtestLeggi(pdf), precedente);
        }
    }
}

// A folder the user may write and enter but not read (mode 0300): the print
// goes in whole and is made, although the folder cannot be opened to be
// synced. When the tests run as root, whom no permission stops, sendrix
// runs as the user nobody.
TEST(Sendrix, StampaInUnaCartellaCheNonSiPuoLeggere)
{
    const QByteArray contenuto =
        fileDichiarazione({{"VE001001", "2500", 1}}, {{"B2", "RSSMRA80A01H501U"}, {"B29", "1"}}, true);
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    const QString cartella = radice.filePath(QStringLiteral("solo scrittura"));
    const QString percorso = cartella + QStringLiteral("/DICOR2016.DAT");
    const QString pdf = cartella + QStringLiteral("/DICOR2016.pdf");
    ASSERT_TRUE(scrivi(percorso, contenuto));
    const QByteArray nomeCartella = QFile::encodeName(cartella);

    QStringList comando{QStringLiteral(DICOR_SENDRIX), QStringLiteral("--batch"), QStringLiteral("/PRINT:") + percorso};
    if (::geteuid() == 0) {
        const QStringList nessuno{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        QProcess accesso;
        accesso.start(nessuno.constFirst(), nessuno.mid(1) + QStringList{"test", "-x", comando.constFirst()});
        if (!accesso.waitForFinished(20000) || accesso.exitCode() != 0)
            GTEST_SKIP() << "the user nobody cannot run " << comando.constFirst().toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(radice.path()).constData(), 0711), 0);
        ASSERT_EQ(::chown(nomeCartella.constData(), 65534, 65534), 0);
        comando = nessuno + comando;
    }
    ASSERT_EQ(::chmod(nomeCartella.constData(), 0300), 0);
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    p.setProcessEnvironment(ambiente);
    p.start(comando.constFirst(), comando.mid(1));
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(::chmod(nomeCartella.constData(), 0700), 0);
    const QString uscita = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << uscita.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(uscita.contains(QStringLiteral("Stampa di 1 dichiarazione (3 pagine) nel file %1.").arg(pdf)))
        << uscita.toStdString();
    EXPECT_TRUE(uscita.endsWith(QStringLiteral("CORRETTO\n"))) << uscita.toStdString();
    EXPECT_EQ(pagineDelPdf(pdf).size(), 3);
    EXPECT_EQ(fvtestLeggi(percorso), contenuto);
    EXPECT_EQ(contenutoCartella(cartella), (QStringList{QStringLiteral("DICOR2016.DAT"), QStringLiteral("DICOR2016.pdf")}));
}

// 100 returns with every field filled print in flat memory: the peak of the
// companion's resident memory stays low and about where it is for one.
TEST(Sendrix, CentoDichiarazioniCompleteInMemoriaPiatta)
{
    const QByteArray completa = fileDichiarazione(righeComplete(), testataCompleta(), true);
    // The return's records between A and Z, repeated.
    const QByteArray dichiarazione = completa.mid(1900, completa.size() - 2 * 1900);
    const auto file = [&](int quante) {
        QByteArray f = completa.left(1900);
        for (int i = 0; i < quante; ++i)
            f += dichiarazione;
        return f + completa.right(1900);
    };
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    long picco[2] = {0, 0};
    const int quante[2] = {1, 100};
    for (int k = 0; k < 2; ++k) {
        const QString percorso = cartella.filePath(QStringLiteral("DICOR%1.DAT").arg(quante[k]));
        ASSERT_TRUE(scrivi(percorso, file(quante[k])));
        const EsitoMisurato e = eseguiMisurando({"--batch", "/PRINT:" + percorso});
        ASSERT_EQ(e.uscita, 0);
        picco[k] = e.piccoKb;
        EXPECT_TRUE(QFileInfo::exists(cartella.filePath(QStringLiteral("DICOR%1.pdf").arg(quante[k]))));
    }
    EXPECT_LE(picco[1], 300 * 1024) << picco[1] << " kB";
#if defined(__SANITIZE_ADDRESS__)
    // The address checker keeps freed memory aside for a while, so the
    // growth says nothing there: only the ceiling holds.
    constexpr long crescita = 128 * 1024;
#else
    constexpr long crescita = 40 * 1024;
#endif
    EXPECT_LE(picco[1] - picco[0], crescita) << picco[0] << " kB for 1, " << picco[1] << " kB for 100";
}

// One return of 30,000 D records (57 MB), far more than the writer writes
// for any return: it is refused as soon as its module passes what the pages
// hold, in a few lines and in flat memory, however long the file goes on.
TEST(Sendrix, UnaDichiarazioneOltreQuantoIlProgrammaScriveRifiutataSubitoInMemoriaPiatta)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    const QString cf = QStringLiteral("RSSMRA80A01H501U");
    constexpr int recordD = 30000;
    {
        // Written a record at a time: the test keeps no copy of the file.
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray b = fv::cp1252::encode(
            dicor::CreaRecordA(QStringLiteral("IVA16"))
            + dicor::CreaRecordB({{QStringLiteral("B2"), cf}, {QStringLiteral("B29"), QStringLiteral("1")}}, false,
                                 dicor::PercorsoFileTracciati(dicor::NomeFileTracciatiB)));
        ASSERT_EQ(f.write(b), b.size());
        QByteArray d = "D" + cf.toLatin1() + "00000001" + QByteArray(64, ' ');
        for (int k = 0; k < 75; ++k)
            d += "VE001001" + QByteArray("1000").rightJustified(16, ' ');
        d += QByteArray(8, ' ') + "A\r\n";
        ASSERT_EQ(d.size(), 1900);
        for (int i = 0; i < recordD; ++i)
            ASSERT_EQ(f.write(d), d.size());
        const QByteArray z = fv::cp1252::encode(dicor::CreaRecordZ(1, recordD));
        ASSERT_EQ(f.write(z), z.size());
    }
    const Esito e = esegui({QStringLiteral("--batch"), percorso});
    EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.left(2000).toStdString();
    EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("il modulo 1 ha più caselle di quante il programma ne scriva "
                                                         "in un modulo")))
        << e.uscitaStandard.left(2000).toStdString();
    EXPECT_LE(e.uscitaStandard.count(u'\n'), 30) << e.uscitaStandard.left(2000).toStdString();
    const EsitoMisurato m = eseguiMisurando({QStringLiteral("--batch"), percorso});
    EXPECT_EQ(m.uscita, 1);
    EXPECT_LE(m.piccoKb, 200 * 1024) << m.piccoKb << " kB";
}

// One return of 60,000 D records of module 1 (114 MB) that hold no slot,
// or whose first slot is blank with the others filled: the writer writes
// one record for a module unless the one before is full, so the second is
// refused at once, naming why, and the companion's memory stays where it is
// for a file of two such records, however long the file goes on.
TEST(Sendrix, RecordDSenzaCaselleRifiutatiSubitoInMemoriaPiatta)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    const QString cf = QStringLiteral("RSSMRA80A01H501U");
    const QByteArray testata = "D" + cf.toLatin1() + "00000001" + QByteArray(64, ' ');
    QByteArray primaVuota = testata + QByteArray(24, ' ');
    for (int k = 1; k < 75; ++k)
        primaVuota += "VE001001" + QByteArray("1000").rightJustified(16, ' ');
    const struct {
        const char *caso;
        QByteArray d;
    } casi[] = {
        {"senza caselle", testata + QByteArray(1800, ' ') + QByteArray(8, ' ') + "A\r\n"},
        {"con la prima casella vuota", primaVuota + QByteArray(8, ' ') + "A\r\n"},
    };
    const QByteArray ab = fv::cp1252::encode(
        dicor::CreaRecordA(QStringLiteral("IVA16"))
        + dicor::CreaRecordB({{QStringLiteral("B2"), cf}, {QStringLiteral("B29"), QStringLiteral("1")}}, false,
                             dicor::PercorsoFileTracciati(dicor::NomeFileTracciatiB)));
    // Written a record at a time: the test keeps no copy of the file.
    const auto scriviFile = [&](const QByteArray &d, int recordD) {
        QFile f(percorso);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ab) != ab.size())
            return false;
        for (int i = 0; i < recordD; ++i)
            if (f.write(d) != d.size())
                return false;
        const QByteArray z = fv::cp1252::encode(dicor::CreaRecordZ(1, recordD));
        return f.write(z) == z.size();
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        ASSERT_EQ(c.d.size(), 1900);
        ASSERT_TRUE(scriviFile(c.d, 2));
        const EsitoMisurato piccolo = eseguiMisurando({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(piccolo.uscita, 1);
        ASSERT_TRUE(scriviFile(c.d, 60000));
        const Esito e = esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.left(2000).toStdString();
        EXPECT_TRUE(e.uscitaStandard.contains(
            QStringLiteral("Record 4: il programma non scrive questo record: scrive un record D per modulo, e un altro "
                           "dello stesso modulo solo dopo uno pieno (75 caselle) (dichiarazione 1, %1).")
                .arg(cf)))
            << e.uscitaStandard.left(2000).toStdString();
        EXPECT_LE(e.uscitaStandard.count(u'\n'), 30) << e.uscitaStandard.left(2000).toStdString();
        const EsitoMisurato grande = eseguiMisurando({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(grande.uscita, 1);
        EXPECT_LE(grande.piccoKb, 200 * 1024) << grande.piccoKb << " kB";
#if !defined(__SANITIZE_ADDRESS__)
        // The address checker keeps freed memory aside for a while, so the
        // growth says nothing there: only the ceiling holds.
        EXPECT_LE(grande.piccoKb - piccolo.piccoKb, 40 * 1024)
            << piccolo.piccoKb << " kB for 2 records, " << grande.piccoKb << " kB for 60,000";
#endif
    }
}

// A return of one D record whose 75 slots all hold the same box: its
// defects are named up to a few, then counted.
TEST(Sendrix, IDifettiDiUnaDichiarazioneSonoNominatiFinoAUnLimiteEPoiContati)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString cf = QStringLiteral("RSSMRA80A01H501U");
    QByteArray d = "D" + cf.toLatin1() + "00000001" + QByteArray(64, ' ');
    for (int k = 0; k < 75; ++k)
        d += "VE001001" + QByteArray("1000").rightJustified(16, ' ');
    d += QByteArray(8, ' ') + "A\r\n";
    const QByteArray file = fv::cp1252::encode(
        dicor::CreaRecordA(QStringLiteral("IVA16"))
        + dicor::CreaRecordB({{QStringLiteral("B2"), cf},
                              {QStringLiteral("B15"), QStringLiteral("01234567897")},
                              {QStringLiteral("B29"), QStringLiteral("1")}},
                             false, dicor::PercorsoFileTracciati(dicor::NomeFileTracciatiB)))
        + d + fv::cp1252::encode(dicor::CreaRecordZ(1, 1));
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    ASSERT_TRUE(scrivi(percorso, file));
    const Esito e = esegui({QStringLiteral("--batch"), percorso});
    EXPECT_EQ(e.uscita, 1);
    // The slots from the second on: 74 times the same box, no list of the
    // pages that hold data and no activity code.
    EXPECT_EQ(e.uscitaStandard.count(QStringLiteral("la casella compare due volte nel modulo")), 20)
        << e.uscitaStandard.toStdString();
    EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("… e altri 56 difetti (dichiarazione 1, %1).").arg(cf)))
        << e.uscitaStandard.toStdString();
}

TEST(StampaFornitura, IlPdfScrittoEUnaStampaFattaAncheSenzaStampanteNeVisualizzatore)
{
    const QString pdf = QStringLiteral("/cartella/DICOR2016.pdf");
    const struct {
        const char *caso;
        std::optional<bool> stampante; // none: no printer
        bool visualizzatore;
        bool riuscita;
        const char *messaggio; // none: nothing to tell
    } casi[] = {
        {"stampata", true, false, true, nullptr},
        {"stampante in errore", false, true, false, "Errore nell'invio della stampa alla stampante Ufficio"},
        {"aperta nel visualizzatore", std::nullopt, true, true, nullptr},
        {"nessuno la apre", std::nullopt, false, true, "La stampa è nel file /cartella/DICOR2016.pdf."},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        bool aperta = false;
        sendrix::Consegna consegna;
        consegna.stampa = [&](QString &nome) {
            nome = QStringLiteral("Ufficio");
            return c.stampante;
        };
        consegna.apri = [&](const QString &documento) {
            EXPECT_EQ(documento, pdf);
            aperta = true;
            return c.visualizzatore;
        };
        const sendrix::EsitoConsegna e = sendrix::ConsegnaPdf(pdf, consegna);
        EXPECT_EQ(e.riuscita, c.riuscita);
        EXPECT_EQ(aperta, !c.stampante.has_value());
        if (c.messaggio) {
            EXPECT_TRUE(e.messaggio.contains(QString::fromUtf8(c.messaggio))) << e.messaggio.toStdString();
            // Whatever happened, the message says where the print is.
            EXPECT_TRUE(e.messaggio.contains(pdf));
        } else {
            EXPECT_TRUE(e.messaggio.isEmpty()) << e.messaggio.toStdString();
        }
    }
}

// The PDF goes in place only once it is written out, synced and closed, each
// step judged: a step the system refuses (a real write past the size the
// process may write, or a step made to fail) leaves the previous PDF as it
// was and nothing of the new one, also where the new file has a hidden name
// (file systems without files that have no name, as sshfs). The folder is
// synced after the rename; when that fails the new PDF is there, and the
// failure is told all the same; a folder that may not be opened to read is
// no failure. Every message names the PDF, also when it is X_stampa.pdf
// because X.pdf is the print file, with the system's own words.
TEST(StampaFornitura, IlPdfPrendeIlPostoDelPrecedenteSoloSeScrittoSalvatoEChiuso)
{
    using Passo = sendrix::UscitaPdf::Passo;
    const struct {
        const char *caso;
        std::optional<Passo> guasto; // none: every step succeeds
        int errore;
        const char *messaggio;       // none: metti() succeeds
        bool nuovoAlSuoPosto;
        rlim_t limite = 0;           // the size the process may write; 0: no limit
        int volte = 1;               // writes of the new content, each bigger than half the buffer
    } casi[] = {
        {"tutto riuscito", std::nullopt, 0, nullptr, true},
        {"scrittura oltre il limite", std::nullopt, EFBIG, "Errore nella scrittura del file", false, 4096},
        {"scrittura rifiutata", Passo::Scrittura, ENOSPC, "Errore nella scrittura del file", false},
        {"disco pieno durante la stampa", Passo::Scrittura, ENOSPC, "Errore nella scrittura del file", false, 0, 3},
        {"fsync rifiutato", Passo::Sincronizzazione, EIO, "Errore nel salvataggio su disco del file", false},
        {"chiusura rifiutata", Passo::Chiusura, EDQUOT, "Errore nella chiusura del file", false},
        {"cartella che non si può leggere", Passo::AperturaCartella, EACCES, nullptr, true},
        {"cartella che non si può aprire", Passo::AperturaCartella, EPERM, nullptr, true},
        {"cartella non aperta", Passo::AperturaCartella, EMFILE, "la cartella non si è potuta salvare su disco", true},
        {"cartella non salvata", Passo::Cartella, EIO, "la cartella non si è potuta salvare su disco", true},
    };
    const QByteArray precedente("%PDF-1.4 la stampa di ieri");
    const QByteArray parte = QByteArray("%PDF-1.4 la stampa di oggi ").repeated(2000);
    const struct {
        const char *stampa; // the print file
        const char *pdf;    // where its PDF goes
    } nomi[] = {{"X.DAT", "X.pdf"}, {"X.pdf", "X_stampa.pdf"}};
    for (const auto &c : casi) {
        for (const bool conNome : {false, true}) {
            for (const auto &n : nomi) {
                SCOPED_TRACE(std::string(c.caso) + (conNome ? ", file nascosto con nome, " : ", file senza nome, ")
                             + n.stampa);
                QTemporaryDir cartella;
                ASSERT_TRUE(cartella.isValid());
                const QString stampa = cartella.filePath(QString::fromLatin1(n.stampa));
                const QString pdf = cartella.filePath(QString::fromLatin1(n.pdf));
                ASSERT_TRUE(scrivi(stampa, "il file di stampa"));
                ASSERT_TRUE(scrivi(pdf, precedente));
                const QStringList prima = contenutoCartella(cartella.path());

                sendrix::UscitaPdf uscita(stampa);
                QList<Passo> passi;
                uscita.impostaGuasto([&](Passo passo) {
                    if (passi.isEmpty() || passi.back() != passo)
                        passi.append(passo);
                    if (conNome && passo == Passo::FileSenzaNome)
                        return EOPNOTSUPP;
                    return c.guasto == passo ? c.errore : 0;
                });
                ASSERT_TRUE(uscita.apri()) << uscita.errore().toStdString();
                EXPECT_EQ(uscita.percorso(), pdf);
                // A file without a name shows in no listing; the other one
                // is a hidden file beside the PDF.
                const QStringList durante = contenutoCartella(cartella.path());
                if (conNome) {
                    ASSERT_EQ(durante.size(), prima.size() + 1);
                    EXPECT_EQ(durante.filter(QStringLiteral(".%1.").arg(n.pdf)).size(), 1)
                        << durante.join(u' ').toStdString();
                } else {
                    EXPECT_EQ(durante, prima);
                }
                std::optional<fvtest::LimiteDimensioneFile> limite;
                if (c.limite)
                    limite.emplace(c.limite);
                bool tuttoScritto = true;
                for (int i = 0; i < c.volte; ++i)
                    tuttoScritto = uscita.file().write(parte) == parte.size() && tuttoScritto;
                EXPECT_FALSE(uscita.alSuoPosto());
                const bool messo = uscita.metti();
                limite.reset();
                EXPECT_EQ(uscita.alSuoPosto(), c.nuovoAlSuoPosto);
                if (!c.limite && c.guasto != Passo::Scrittura) {
                    EXPECT_TRUE(tuttoScritto);
                }

                EXPECT_EQ(messo, c.messaggio == nullptr) << uscita.errore().toStdString();
                // The steps in their order, none after the one that failed.
                QList<Passo> attesi{Passo::FileSenzaNome, Passo::Scrittura,        Passo::Sincronizzazione,
                                    Passo::Chiusura,      Passo::AperturaCartella, Passo::Cartella};
                if (c.guasto)
                    attesi.resize(attesi.indexOf(*c.guasto) + 1);
                else if (c.messaggio)
                    attesi.resize(2);
                EXPECT_EQ(passi, attesi);
                if (c.messaggio) {
                    const std::string errore = uscita.errore().toStdString();
                    EXPECT_TRUE(uscita.errore().contains(QString::fromUtf8(c.messaggio))) << errore;
                    EXPECT_TRUE(uscita.errore().contains(pdf)) << errore;
                    EXPECT_FALSE(uscita.errore().contains(stampa)) << errore;
                    EXPECT_TRUE(uscita.errore().contains(fv::outside::systemReason(c.errore))) << errore;
                    EXPECT_FALSE(uscita.errore().contains(QStringLiteral("Unknown error"))) << errore;
                }
                // Nothing but the PDF, the previous one or the new one whole.
                EXPECT_EQ(contenutoCartella(cartella.path()), prima);
                EXPECT_EQ(fvtestLeggi(pdf), c.nuovoAlSuoPosto ? parte.repeated(c.volte) : precedente);
                EXPECT_EQ(fvtestLeggi(stampa), "il file di stampa");
                if (c.nuovoAlSuoPosto) {
                    EXPECT_TRUE(QFileInfo(pdf).permissions() & QFileDevice::ReadOther);
                }
            }
        }
    }
}

// A new file that fails before metti(), as when the PDF cannot be drawn,
// goes with the object that made it.
TEST(StampaFornitura, IlFileNuovoNonSopravviveAllaStampaInterrotta)
{
    for (const bool conNome : {false, true}) {
        SCOPED_TRACE(conNome ? "file nascosto con nome" : "file senza nome");
        QTemporaryDir cartella;
        ASSERT_TRUE(cartella.isValid());
        const QString stampa = cartella.filePath(QStringLiteral("X.DAT"));
        ASSERT_TRUE(scrivi(stampa, "il file di stampa"));
        const QStringList prima = contenutoCartella(cartella.path());
        {
            sendrix::UscitaPdf uscita(stampa);
            uscita.impostaGuasto([&](sendrix::UscitaPdf::Passo passo) {
                return conNome && passo == sendrix::UscitaPdf::Passo::FileSenzaNome ? EOPNOTSUPP : 0;
            });
            ASSERT_TRUE(uscita.apri());
            const fvtest::LimiteDimensioneFile limite(4096);
            EXPECT_EQ(uscita.file().write(QByteArray(256 * 1024, 'x')), -1);
            EXPECT_EQ(uscita.erroreScrittura(),
                      QStringLiteral("Errore nella scrittura del file %1: %2")
                          .arg(cartella.filePath(QStringLiteral("X.pdf")), fv::outside::systemReason(EFBIG)));
            EXPECT_EQ(contenutoCartella(cartella.path()).size(), prima.size() + (conNome ? 1 : 0));
        }
        EXPECT_EQ(contenutoCartella(cartella.path()), prima);
    }
}
