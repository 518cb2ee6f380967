// Supply files worked out by hand through sendrix --batch, as a service
// centre checks them: the module count of record B blank, zero, garbled or
// valid; D records of modules a return cannot have, with and without the
// record layouts; a communication whose balance is stale; a module-2 VL26;
// amounts too large for the program's currency. Each stale file is refused
// naming the box or the record, and the same file made consistent passes.
// Then the print through every layout of links around its PDF: the print
// file is never changed.
#include "ProgrammaSendrix.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace prova_sendrix;

namespace {

QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString cf = QStringLiteral("RSSMRA80A01H501U");

// The file of one return whose record B counts `moduli` ("" for none: the
// layout's zeros); with `senzaListe` its modules lack the list of the pages
// that hold data.
QByteArray fileCon(const Righe &righe, const QString &moduli = {}, bool senzaListe = false)
{
    dicor::CampiIntestazione testata{{QStringLiteral("B2"), cf}};
    if (!moduli.isEmpty())
        testata.append({QStringLiteral("B29"), moduli});
    return fileDichiarazione(righe, testata, false, senzaListe);
}

// Columns `colonna`... of record `indice` (from 0) replaced by `testo`.
QByteArray conTesto(QByteArray file, int indice, int colonna, const QByteArray &testo)
{
    file.replace(indice * 1900 + colonna - 1, testo.size(), testo);
    return file;
}

// Record B's module count (columns 439-446) as the given text.
QByteArray conNumeroModuli(const QByteArray &file, const QByteArray &testo) { return conTesto(file, 1, 439, testo); }

// The communication's file: A, its record B, Z.
QByteArray fileComunicazione(dicor::CampiIntestazione campi)
{
    using namespace dicor;
    // With the VAT number and the activity code the page requires.
    for (const auto &[codice, valore] : {std::pair{"B13", "01234567897"}, {"B14", "471100"}})
        if (std::none_of(campi.begin(), campi.end(), [&](const CampoIntestazione &c) { return c.nomeCampo == QLatin1String(codice); }))
            campi.append({QString::fromLatin1(codice), QString::fromLatin1(valore)});
    return fv::cp1252::encode(CreaRecordA(QStringLiteral("IVC10"))
                              + CreaRecordB(campi, true, PercorsoFileTracciati(NomeFileTracciatiB))
                              + CreaRecordZ(1, 0));
}

const Righe ve1Stantio{{"VE001001", "1000", 1}, {"VE001002", "999", 1}};
// 1000 at 2 %: every computed box as the save leaves it.
const Righe ve1Coerente{{"VE001001", "1000", 1}, {"VE001002", "20", 1},  {"VE023001", "1000", 1},
                        {"VE023002", "20", 1},   {"VE025002", "20", 1},  {"VE050001", "1000", 1},
                        {"VL001001", "20", 1},   {"VL003001", "20", 1},  {"VL032001", "20", 1},
                        {"VL038001", "20", 1},   {"VT001001", "1000", 1}, {"VT001002", "20", 1},
                        {"VT001005", "1000", 1}, {"VT001006", "20", 1},  {"VX001001", "20", 1}};

struct Caso {
    const char *nome;
    QByteArray file;
    int uscita;
    const char *motivo; // also for exit 0: a piece of the verdict
    bool senzaTracciati = false;
};

} // namespace

TEST(SendrixCasiAMano, OgniCasoRifiutatoNominandoLaCasellaOIlRecordECorrettoUnaVoltaCoerente)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString vuota = cartella.filePath(QStringLiteral("senza tracciati/"));
    QDir().mkpath(vuota);

    const Righe modulo2Vl26{{"VL026001", "999", 2}};
    const Righe modulo2Coerente{{"VL008001", "500", 2}, {"VL009001", "200", 2}, {"VL026001", "300", 2}};
    const Righe oltre{{"VE020001", "999999999999999", 1}};
    const Righe treOltre{{"VE020001", "9999999999999999", 1},
                         {"VE021001", "9999999999999999", 1},
                         {"VE022001", "9999999999999999", 1}};
    const Righe nelLimite{{"VE020001", "99999999999", 1}};
    const Caso casi[] = {
        // The module count of record B, whatever it holds: the content is checked.
        // A blank count is none the writer writes: refused as it stands.
        {"numero dei moduli vuoto", conNumeroModuli(fileCon(ve1Stantio, "1"), "        "), 1,
         "Record 2: colonna 439, elemento 29 (NumeroModuli, colonne 439-446): \"        \" dove il programma scrive "
         "\"00000000\""},
        // A zero count is none: the number of modules is a box Dati
        // anagrafici requires.
        {"numero dei moduli a zero", fileCon(ve1Stantio), 1,
         "Record 2: elemento 29 (NumeroModuli, colonne 439-446): manca: il campo Numero di moduli è obbligatorio"},
        // A count with a letter is none the writer writes: refused as it stands.
        {"numero dei moduli illeggibile", conNumeroModuli(fileCon(ve1Stantio, "1"), "0000000X"), 1,
         "Record 2: colonna 446, elemento 29 (NumeroModuli, colonne 439-446): \"0000000X\" dove il programma scrive "
         "\"00000000\""},
        {"numero dei moduli valido", fileCon(ve1Stantio, "1"), 3, "modulo 1, VE001002: 999 invece di 20"},
        {"vuoto, coerente", conNumeroModuli(fileCon(ve1Coerente, "1"), "        "), 1, "elemento 29"},
        {"a zero, coerente", fileCon(ve1Coerente), 1, "elemento 29"},
        {"illeggibile, coerente", conNumeroModuli(fileCon(ve1Coerente, "1"), "0000000X"), 1, "elemento 29"},
        {"valido, coerente", fileCon(ve1Coerente, "1"), 0, "corretta"},
        // Modules the return cannot have.
        {"modulo oltre il numero dei moduli", fileCon(ve1Coerente + Righe{{"VA001004", "1", 2}}, "1"), 1,
         "Record 4: record D: il modulo 2 supera il numero dei moduli della dichiarazione (1)"},
        {"modulo oltre il massimo", fileCon(ve1Coerente + Righe{{"VA001004", "1", 99999999}}), 1,
         "Record 4: record D: il modulo 99999999 supera il massimo di 255 moduli"},
        {"modulo oltre il massimo, senza tracciati", fileCon(ve1Coerente + Righe{{"VA001004", "1", 99999999}}), 1,
         "Record 4: record D: il modulo 99999999 supera il massimo di 255 moduli", true},
        {"modulo illeggibile", conTesto(fileCon(ve1Coerente, "1"), 2, 18, "0000000X"), 1,
         "Record 3: il numero del modulo del record D (colonne 18-25, \"0000000X\")"},
        {"numero dei moduli oltre il massimo", conNumeroModuli(fileCon(ve1Coerente, "1"), "99999999"), 1,
         "Record 2: il numero dei moduli (99999999) supera il massimo di 255"},
        {"senza tracciati il controllo resta", fileCon(ve1Stantio, "1"), 3, "modulo 1, VE001002: 999 invece di 20",
         true},
        // VL26 of module 2.
        {"VL26 del modulo 2 non aggiornato", fileCon(modulo2Vl26, "2"), 3, "modulo 2, VL026001: 999 invece di 0"},
        {"VL26 del modulo 2 coerente", fileCon(modulo2Coerente, "2"), 0, "corretta"},
        // Amounts too large for the program's currency.
        {"importo oltre la valuta", fileCon(oltre, "1"), 3,
         "modulo 1, VE020001: 999999999999999 supera il massimo di un importo"},
        {"tre importi oltre la valuta", fileCon(treOltre, "1"), 3,
         "modulo 1, VE022001: 9999999999999999 supera il massimo di un importo"},
        {"importo grande ma nella valuta", fileCon(nelLimite, "1"), 3, "modulo 1, VE020002: 0 invece di"},
        // The communication's balance.
        {"comunicazione con B37 non aggiornato",
         conTesto(fileComunicazione({{"B2", cf}, {"B10", "ROSSI"}, {"B35", "2500"}, {"B36", "200"}}), 1, 424,
                  "       9999"),
         1, "Record 2: colonna 431, elemento 37 (CD6IvaDovuta, colonne 424-434): \"       9999\" dove il programma "
            "scrive \"       2300\""},
        {"comunicazione coerente", fileComunicazione({{"B2", cf}, {"B10", "ROSSI"}, {"B35", "2500"}, {"B36", "200"}}),
         0, "IVC10 corretta: 1 dichiarazione,"},
    };
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        ASSERT_TRUE(scrivi(percorso, k.file));
        QElapsedTimer orologio;
        orologio.start();
        const Esito e = esegui({QStringLiteral("--batch"), percorso}, k.senzaTracciati ? vuota : QString());
        // No stray number sets the work: every case is done at once.
        EXPECT_LT(orologio.elapsed(), 20000);
        EXPECT_EQ(e.uscita, k.uscita) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.contains(QString::fromUtf8(k.motivo))) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.endsWith(k.uscita == 0 ? "CORRETTO\n" : "RIFIUTATO\n"));
    }
    // Each box beyond the currency is named.
    ASSERT_TRUE(scrivi(percorso, fileCon(treOltre, "1")));
    const Esito e = esegui({QStringLiteral("--batch"), percorso});
    for (const char *box : {"VE020001", "VE021001", "VE022001"})
        EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("modulo 1, %1: 9999999999999999").arg(box)))
            << box << e.uscitaStandard.toStdString();
}

// The print's PDF never goes into the print file, through whatever links
// lie where the PDF goes; the print file is never changed.
TEST(SendrixCasiAMano, LaStampaNonCambiaMaiIlFileDiStampaQualunqueCollegamentoTrovi)
{
    const QByteArray contenuto = fileDichiarazione({{"VE001001", "2500", 1}}, {{"B2", cf}, {"B29", "1"}}, true);
    enum Tipo { Nessuno, Simbolico, Catena, Fisico, AltroFile };
    const struct {
        const char *nome;
        const char *stampa;    // the print file's name
        Tipo pdf, stampaPdf;   // what stands at X.pdf and at X_stampa.pdf
        int uscita;
        const char *scritto;   // where the PDF goes; nullptr: nowhere
    } casi[] = {
        {"nessun collegamento", "X.DAT", Nessuno, Nessuno, 0, "X.pdf"},
        {"X.pdf collegamento al file", "X.DAT", Simbolico, Nessuno, 0, "X_stampa.pdf"},
        {"X.pdf catena di collegamenti al file", "X.DAT", Catena, Nessuno, 0, "X_stampa.pdf"},
        {"X.pdf collegamento fisico al file", "X.DAT", Fisico, Nessuno, 0, "X_stampa.pdf"},
        {"X_stampa.pdf collegamento, X.pdf libero", "X.DAT", Nessuno, Simbolico, 0, "X.pdf"},
        {"entrambi collegamenti al file", "X.DAT", Simbolico, Simbolico, 2, nullptr},
        {"entrambi catene e collegamenti fisici", "X.DAT", Catena, Fisico, 2, nullptr},
        {"X.pdf collegamento a un altro file", "X.DAT", AltroFile, Nessuno, 0, "X.pdf"},
        {"il file di stampa è X.pdf, X_stampa.pdf collegamento", "X.pdf", Nessuno, Simbolico, 2, nullptr},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir cartella;
        ASSERT_TRUE(cartella.isValid());
        const QString stampa = cartella.filePath(QString::fromLatin1(k.stampa));
        ASSERT_TRUE(scrivi(stampa, contenuto));
        const QByteArray altro("un altro file");
        ASSERT_TRUE(scrivi(cartella.filePath("altro.txt"), altro));
        const auto metti = [&](const QString &nome, Tipo t) {
            const QString p = cartella.filePath(nome);
            switch (t) {
            case Nessuno:
                return;
            case Simbolico:
                ASSERT_TRUE(QFile::link(stampa, p));
                return;
            case Catena:
                ASSERT_TRUE(QFile::link(stampa, p + QStringLiteral(".primo")));
                ASSERT_TRUE(QFile::link(p + QStringLiteral(".primo"), p + QStringLiteral(".secondo")));
                ASSERT_TRUE(QFile::link(p + QStringLiteral(".secondo"), p));
                return;
            case Fisico:
                ASSERT_EQ(::link(QFile::encodeName(stampa).constData(), QFile::encodeName(p).constData()), 0);
                return;
            case AltroFile:
                ASSERT_TRUE(QFile::link(cartella.filePath("altro.txt"), p));
                return;
            }
        };
        if (QString::fromLatin1(k.stampa) != u"X.pdf")
            metti(QStringLiteral("X.pdf"), k.pdf);
        metti(QStringLiteral("X_stampa.pdf"), k.stampaPdf);
        const QStringList prima = QDir(cartella.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                  | QDir::NoDotAndDotDot);

        const Esito e = esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:") + stampa});
        EXPECT_EQ(e.uscita, k.uscita) << e.uscitaStandard.toStdString();
        EXPECT_EQ(leggi(stampa), contenuto);
        EXPECT_EQ(leggi(cartella.filePath("altro.txt")), altro);
        QStringList dopo = QDir(cartella.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                 | QDir::NoDotAndDotDot);
        QStringList attesi = prima;
        if (k.scritto) {
            const QString nome = QString::fromLatin1(k.scritto);
            const QString pdf = cartella.filePath(nome);
            EXPECT_TRUE(e.uscitaStandard.contains(pdf)) << e.uscitaStandard.toStdString();
            const QFileInfo info(pdf);
            EXPECT_TRUE(info.isFile() && !info.isSymLink());
            EXPECT_TRUE(leggi(pdf).startsWith("%PDF"));
            if (!attesi.contains(nome))
                attesi.append(nome);
        }
        // Nothing else appears, no file of the work is left behind.
        attesi.sort();
        dopo.sort();
        EXPECT_EQ(dopo, attesi);
    }
}

// The companion calls a file correct only when the program's writer could
// have written every record of it, and only when it could check it whole.
// Each hand-edited file is refused naming its record and its field or
// column; the file as the writer writes it passes.
TEST(SendrixCasiAMano, AccettaSoloIRecordCheIlProgrammaPuoScrivere)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString vuota = cartella.filePath(QStringLiteral("senza tracciati/"));
    QDir().mkpath(vuota);

    // Records: 0 A, 1 B, 2 D, 3 Z.
    const QByteArray buona = fileCon(ve1Coerente, "1");
    const dicor::CampiIntestazione saldo{{"B2", cf}, {"B10", "ROSSI"}, {"B35", "2500"}, {"B36", "200"}};
    const QByteArray comunicazione = fileComunicazione(saldo);
    // The third slot of the D record holds VE001001 (the first the list of
    // the pages that hold data, the second the activity code VA002001): its
    // code at column 138.
    const auto conCodice = [&](const QByteArray &codice) { return conTesto(buona, 2, 138, codice); };
    const QByteArray nul(1, '\0');
    const Caso casi[] = {
        // Written as the program writes them.
        {"la dichiarazione", buona, 0, "corretta: 1 dichiarazione,"},
        {"la comunicazione", comunicazione, 0, "IVC10 corretta"},
        {"un codice estero di 18 cifre in VB1.2", fileCon(ve1Coerente + Righe{{"VB001002", "913100007109367990", 1}}, "1"),
         0, "corretta: 1 dichiarazione,"},
        {"un codice numerico lungo in una casella di testo", fileCon(ve1Coerente + Righe{{"VA004001", "123456789012345678901234", 1}}, "1"),
         0, "corretta"},
        {"una lettera accentata nel cognome", conTesto(buona, 1, 94, "ROSS\xC8"), 0, "corretta"},
        // An amount has a sign: the box is read and its totals checked.
        {"un importo negativo", fileCon(Righe{{"VF022002", "-100", 1}}, "1"), 3, "modulo 1, VF023002: 0 invece di -100"},
        // Without the record layouts nothing is called correct.
        {"comunicazione con B37 non aggiornato, senza tracciati",
         conTesto(comunicazione, 1, 424, "       9999"), 2, "non può essere controllato", true},
        {"modulo 2 con un modulo, senza tracciati", fileCon(ve1Coerente + Righe{{"VA001004", "1", 2}}, "1"), 2,
         "Dicor2016.INI", true},
        {"dichiarazione corretta, senza tracciati", buona, 2, "Dicor2016.INF", true},
        // Signs.
        {"B35 negativo", conTesto(comunicazione, 1, 402, "       -500"), 1,
         "Record 2: il record B non può essere scritto: Il valore \"-500\" del campo B35 è negativo"},
        {"un segno in una casella da barrare", fileCon(ve1Coerente + Righe{{"VA001002", "-1", 1}}, "1"), 1,
         "modulo 1, VA001002: \"-1\" una casella da barrare vale 1"},
        // D record codes that are no box of the form.
        {"codice ZZ001004", conCodice("ZZ001004"), 1,
         "Record 3: casella 3 (colonne 138-161): il codice \"ZZ001004\" non è una casella del modello"},
        {"codice VA999004", conCodice("VA999004"), 1, "il codice \"VA999004\" non è una casella del modello"},
        {"codice VA0010X4", conCodice("VA0010X4"), 1, "il codice \"VA0010X4\" non è una casella del modello"},
        {"codice con un NUL", conCodice("VE00" + nul + "001"), 1, "Record 3: colonna 142, casella 3 (colonne 138-161, VE00<00>001): il carattere di codice 0"},
        {"una casella di un quadro senza moduli nel modulo 2", fileCon(ve1Coerente + Righe{{"VC001001", "100", 2}}, "2"),
         1, "la casella VC001001 è di un quadro senza moduli e non può stare nel modulo 2"},
        // Fiscal codes and VAT numbers.
        // The fiscal code of record B, repeated in every D record.
        {"codice fiscale con la lettera di controllo errata",
         conTesto(conTesto(buona, 1, 2, "RSSMRA80A01H501X"), 2, 2, "RSSMRA80A01H501X"), 3,
         "record 2, elemento 2 (CodiceFiscale, colonne 2-17): \"RSSMRA80A01H501X\" non è un codice fiscale valido"},
        {"codice fiscale con una lettera al posto di una cifra",
         conTesto(conTesto(buona, 1, 2, "RSSMRA8OA01H501U"), 2, 2, "RSSMRA8OA01H501U"), 3,
         "record 2, elemento 2 (CodiceFiscale, colonne 2-17): \"RSSMRA8OA01H501U\" non è un codice fiscale valido"},
        {"codice fiscale con un NUL", conTesto(buona, 1, 9, nul), 1, "Record 2: colonna 9, elemento 2 (CodiceFiscale, colonne 2-17): il carattere di codice 0"},
        {"partita IVA errata in VA1.1", fileCon(ve1Coerente + Righe{{"VA001001", "12345678901", 1}}, "1"), 3,
         "modulo 1, VA001001: \"12345678901\" non è una partita IVA valida"},
        {"codice della fornitura sconosciuto", conTesto(buona, 0, 16, "IVA15"), 1,
         "Record 1: il codice della fornitura (colonne 16-20) è \"IVA15\""},
        // Bytes that no record holds, and blank areas that are not blank.
        {"NUL nel record A", conTesto(buona, 0, 500, nul), 1, "Record 1: colonna 500: \"<00>\" dove il tracciato ha solo spazi"},
        {"NUL nel record B", conTesto(buona, 1, 1000, nul), 1, "Record 2: colonna 1000, elemento 49 (Spazio49, colonne 541-1065): il carattere di codice 0"},
        {"NUL nel valore di una casella", conTesto(buona, 2, 158, nul), 1, "Record 3: colonna 158, casella 3 (colonne 138-161, VE001001): il carattere"},
        {"NUL nel record Z", conTesto(buona, 3, 1500, nul), 1, "Record 4: colonna 1500: \"<00>\""},
        {"tabulazione nel record B", conTesto(buona, 1, 100, "\t"), 1, "Record 2: colonna 100, elemento 12 (Cognome, colonne 94-117): il carattere di codice 9"},
        {"byte 0x81 in un testo", conTesto(buona, 1, 100, "\x81"), 1, "il carattere di codice 129"},
        {"byte alto nel record A", conTesto(buona, 0, 30, "\xE9"), 1, "Record 1: colonna 30: \"<E9>\" dove il tracciato ha solo spazi"},
        {"byte alto nel record Z", conTesto(buona, 3, 40, "\xA0"), 1, "Record 4: colonna 40: \"<A0>\""},
        {"byte alto nella testata del record D", conTesto(buona, 2, 50, "\xFF"), 1, "Record 3: colonna 50, testata (colonne 26-89): \"<FF>"},
        {"byte alto nella coda del record D", conTesto(buona, 2, 1895, "\xC8"), 1, "Record 3: colonna 1895"},
        {"byte alto in una casella vuota", conTesto(buona, 2, 90 + 24 * 60 + 10, "\xE0"), 1, "Record 3: colonna 1540"},
        {"un codice dopo una casella vuota", conTesto(buona, 2, 90 + 24 * 60, "VE001001        +1"), 1,
         "Record 3: colonna 1530, casella 61 (colonne 1530-1553, VE001001): \"VE001001        +1      \" dove il "
         "programma scrive \"                        \""},
    };
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        ASSERT_TRUE(scrivi(percorso, k.file));
        const Esito e = esegui({QStringLiteral("--batch"), percorso}, k.senzaTracciati ? vuota : QString());
        EXPECT_EQ(e.uscita, k.uscita) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.contains(QString::fromUtf8(k.motivo))) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.endsWith(k.uscita == 0 ? "CORRETTO\n"
                                              : k.uscita == 2 ? "ERRORE\n"
                                                              : "RIFIUTATO\n"))
            << e.uscitaStandard.toStdString();
    }
}

namespace {

// Slot `k` (from 0) of D record `indice` (from 0) as `codice` and `valore`,
// each padded with blanks to its width.
QByteArray conCasella(const QByteArray &file, int indice, int k, const QByteArray &codice, const QByteArray &valore)
{
    return conTesto(file, indice, 90 + 24 * k, codice.leftJustified(8, ' ') + valore.leftJustified(16, ' '));
}

// The value of slot `k` of D record `indice` right-aligned, as the writer
// lays out an amount.
QByteArray conImporto(const QByteArray &file, int indice, int k, const QByteArray &valore)
{
    return conTesto(file, indice, 90 + 24 * k + 8, valore.rightJustified(16, ' '));
}

// Record `indice` (from 0) taken out of the file, and record Z counting
// `recordD` D records.
QByteArray senzaRecord(QByteArray file, int indice, int recordD)
{
    file.remove(indice * 1900, 1900);
    const qsizetype z = file.size() - 1900;
    file.replace(z + 24, 9, recordD == 0 ? QByteArray(9, ' ') : QByteArray::number(recordD).rightJustified(9, '0'));
    return file;
}

} // namespace

// Every kind of record that the writer never writes, as a service centre
// edits a supply by hand: each refused naming its record and its box, each
// accepted once made right (the file the writer writes for the values it
// means). Slots of the D record of `buona`: 0 V1000001, 1 VA002001,
// 2 VE001001, 3 VE001002, ..., 16 VX001001, then empty ones.
TEST(SendrixCasiAMano, OgniFileCheIlProgrammaNonScriveERifiutatoEAccettatoUnaVoltaGiusto)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QByteArray buona = fileCon(ve1Coerente, "1");
    const Righe due = ve1Coerente + Righe{{"VL008001", "500", 2}, {"VL009001", "200", 2}, {"VL026001", "300", 2}};
    const QByteArray dueModuli = fileCon(due, "2");
    // Records of dueModuli: 0 A, 1 B, 2 D (module 1), 3 D (module 2), 4 Z.
    QByteArray moduliInvertiti = dueModuli;
    moduliInvertiti.replace(2 * 1900, 1900, dueModuli.mid(3 * 1900, 1900));
    moduliInvertiti.replace(3 * 1900, 1900, dueModuli.mid(2 * 1900, 1900));
    // Module 1 split over two records before its first is full.
    QByteArray seguito = buona.mid(2 * 1900, 1900);
    seguito.replace(89, 24, buona.mid(2 * 1900 + 89 + 24 * 16, 24));
    seguito.replace(89 + 24, 24 * 16, QByteArray(24 * 16, ' '));
    QByteArray diviso = conTesto(buona, 2, 90 + 24 * 16, QByteArray(24, ' '));
    diviso.insert(3 * 1900, seguito);
    diviso.replace(diviso.size() - 1900 + 24, 9, "000000002");
    // A company's code of 11 digits.
    const QString societa = QStringLiteral("01234567897");
    const QByteArray diSocieta = fileDichiarazione(ve1Coerente, {{"B2", societa}, {"B29", "1"}}, false);
    const dicor::CampiIntestazione saldo{{"B2", cf}, {"B10", "ROSSI"}, {"B35", "2500"}, {"B36", "200"}};
    const QByteArray comunicazione = fileComunicazione(saldo);
    // A person's sex, beside the surname it needs.
    const QByteArray maschio =
        fileDichiarazione(ve1Coerente, {{"B2", cf}, {"B12", "ROSSI"}, {"B24m", "1"}, {"B29", "1"}}, false);
    const auto con = [&](const Righe &righe) { return fileCon(ve1Coerente + righe, "1"); };
    const QByteArray soloAZ = fileCon({}, "1").left(1900) + fv::cp1252::encode(dicor::CreaRecordZ(0, 0));
    // A blank D record of module 1 after the return's own.
    QByteArray conVuoto = buona;
    conVuoto.insert(3 * 1900, "D" + cf.toLatin1() + "00000001" + QByteArray(64 + 1800 + 8, ' ') + "A\r\n");
    conVuoto.replace(conVuoto.size() - 1900 + 24, 9, "000000002");
    const QByteArray sedici("COMMERCIO ALL'IN");

    const struct {
        const char *nome;
        QByteArray file;
        const char *motivo; // exit 1 with this text
        QByteArray giusto;  // the file made right: exit 0
    } casi[] = {
        {"la stessa casella due volte nel modulo",
         conCasella(conImporto(buona, 2, 16, "999"), 2, 17, "VX001001", QByteArray("20").rightJustified(16, ' ')),
         "Record 3: modulo 1, VX001001: la casella compare due volte nel modulo", buona},
        {"un + dopo un importo", conCasella(conImporto(buona, 2, 16, "2"), 2, 17, "VX001001", "+0"),
         "Record 3: colonna 496, casella 17 (colonne 474-497, VX001001)", buona},
        {"un + sotto un altro codice", conCasella(buona, 2, 17, "VX002001", "+0"),
         "Record 3: modulo 1, VX002001: \"+0\" non è un importo", buona},
        {"un + dopo altri codici", conCasella(buona, 2, 17, "VE001001", "+0"),
         "Record 3: modulo 1, VE001001: segue VX001001 del modulo 1", buona},
        {"caselle fuori ordine",
         conTesto(conTesto(buona, 2, 138, buona.mid(2 * 1900 + 89 + 72, 24)), 2, 162, buona.mid(2 * 1900 + 89 + 48, 24)),
         "Record 3: modulo 1, VE001001: segue VE001002 del modulo 1", buona},
        {"moduli fuori ordine", moduliInvertiti, "Record 4: modulo 1, V1000001: segue VL026001 del modulo 2", dueModuli},
        // Refused at the record that the writer would not open.
        {"un modulo diviso prima che il record sia pieno", diviso,
         "Record 4: il programma non scrive questo record: scrive un record D per modulo, e un altro dello stesso "
         "modulo solo dopo uno pieno (75 caselle)",
         buona},
        {"numero del modulo con spazi", conTesto(buona, 2, 18, "       1"),
         "Record 3: colonna 18, modulo (colonne 18-25): \"       1\" dove il programma scrive \"00000001\"", buona},
        {"testata D con il codice di un altro", conTesto(buona, 2, 2, "VRDGPP75B02F205E"),
         "Record 3: colonna 2, codice fiscale (colonne 2-17): \"VRDGPP75B02F205E\" dove il programma scrive "
         "\"RSSMRA80A01H501U\"",
         buona},
        {"testata D con il codice allineato a destra", conTesto(diSocieta, 2, 2, "     01234567897"),
         "Record 3: colonna 2, codice fiscale (colonne 2-17): \"     01234567897\" dove il programma scrive "
         "\"01234567897     \"",
         diSocieta},
        {"codice del contribuente vuoto", conTesto(conTesto(buona, 1, 2, QByteArray(16, ' ')), 2, 2, QByteArray(16, ' ')),
         "Record 2: elemento 2 (CodiceFiscale, colonne 2-17): manca: il campo Codice fiscale è obbligatorio", buona},
        {"una casella della comunicazione in un record D",
         conCasella(buona, 2, 17, "B35", QByteArray("100").rightJustified(16, ' ')),
         "Record 3: casella 18 (colonne 498-521): il codice \"B35\" è una casella della comunicazione, non di un "
         "quadro della dichiarazione annuale",
         buona},
        {"un codice in minuscolo", conCasella(buona, 2, 17, "ve022001", QByteArray("100").rightJustified(16, ' ')),
         "ve022001", buona},
        {"importo con il segno +", conImporto(buona, 2, 2, "+1000"), "Record 3: modulo 1, VE001001: \"+1000\" non è un importo",
         buona},
        {"importo con il punto delle migliaia", conImporto(buona, 2, 2, "1.000"),
         "Record 3: modulo 1, VE001001: \"1.000\" non è un importo", buona},
        {"importo allineato a sinistra", conTesto(buona, 2, 146, "1000            "),
         "Record 3: colonna 146, casella 3 (colonne 138-161, VE001001): \"VE0010011000            \" dove il programma "
         "scrive \"VE001001            1000\"",
         buona},
        {"importo con zeri iniziali", conImporto(buona, 2, 2, "0001000"),
         "Record 3: modulo 1, VE001001: \"0001000\" ha zeri iniziali", buona},
        {"importo con i decimali", conImporto(buona, 2, 2, "1000,00"),
         "Record 3: modulo 1, VE001001: \"1000,00\" ha dei decimali", buona},
        {"testo in un importo che non alimenta altre caselle", con({{"VA001004", "ABC", 1}}),
         "Record 3: modulo 1, VA001004: \"ABC\" non è un importo", con({{"VA001004", "1000", 1}})},
        {"casella da barrare con X", con({{"VA001002", "X", 1}}), "Record 3: modulo 1, VA001002: \"X\" una casella da barrare vale 1",
         con({{"VA001002", "1", 1}})},
        {"sesso Q", conTesto(maschio, 1, 385, "Q"),
         "Record 2: elemento 24 (Sesso, colonna 385): \"Q\" il sesso vale \"M\" o \"F\"", maschio},
        {"codice fiscale allineato a destra nel record B",
         conTesto(conTesto(diSocieta, 1, 2, "     01234567897"), 2, 2, "     01234567897"),
         "Record 2: elemento 2 (CodiceFiscale, colonne 2-17): \"     01234567897\" comincia con uno spazio", diSocieta},
        {"partita IVA allineata a destra", con({{"VA001001", "     01234567897", 1}}),
         "Record 3: modulo 1, VA001001: \"     01234567897\" comincia con uno spazio", con({{"VA001001", "01234567897", 1}})},
        {"V1000001 con quadri senza dati", con({{"V1000001", "VAVBVEVLVTVX", 1}}),
         "Record 3: modulo 1, V1000001: \"VAVBVEVLVTVX\" dove il programma scrive i quadri con dati del modulo, "
         "\"VAVEVLVTVX\"",
         con({{"V1000001", "VAVEVLVTVX", 1}})},
        {"importo della comunicazione con gli zeri", conTesto(comunicazione, 1, 413, "00000000200"),
         "Record 2: elemento 36 (CD5IvaDetratta, colonne 413-423): \"00000000200\" ha zeri iniziali", comunicazione},
        {"testo in un riempitivo del record B", conTesto(buona, 1, 1801, "TESTO"),
         "Record 2: colonna 1801, elemento 100 (Spazio100, colonne 1801-1843): \"TESTO", buona},
        {"una fornitura senza dichiarazioni", soloAZ, "la fornitura non contiene alcuna dichiarazione", buona},
        // Record Z, the module count, the lists of the pages and the texts
        // only as the writer writes them.
        {"una fornitura di comunicazioni con i record D contati a zero", conTesto(comunicazione, 2, 25, "000000000"),
         "Record 3: colonne 25-33 del record Z: \"000000000\" dove il programma scrive nove spazi", comunicazione},
        {"il numero dei moduli a zero sopra i record D del modulo 1", conTesto(buona, 1, 439, "00000000"),
         "Record 2: elemento 29 (NumeroModuli, colonne 439-446): manca: il campo Numero di moduli è obbligatorio",
         buona},
        {"un modulo con dati senza la lista dei quadri", fileCon(ve1Coerente, "1", true),
         "Record 3: modulo 1: manca la lista dei quadri con dati (V1000001), che il programma scrive prima delle "
         "caselle del modulo, \"VAVEVLVTVX\"",
         buona},
        {"il modulo 2 senza la lista dei quadri",
         fileCon(due + Righe{{"V1000001", "VAVEVLVTVX", 1}}, "2", true),
         "Record 4: modulo 2: manca la lista dei quadri con dati (V1000001), che il programma scrive prima delle "
         "caselle del modulo, \"VAVL\"",
         dueModuli},
        {"una lista dei quadri con uno spazio iniziale", con({{"V1000001", " VAVEVLVTVX", 1}}),
         "Record 3: modulo 1, V1000001: \" VAVEVLVTVX\" dove il programma scrive i quadri con dati del modulo, "
         "\"VAVEVLVTVX\"",
         buona},
        {"un testo con uno spazio iniziale", con({{"VA004001", " COMMERCIO", 1}}),
         "Record 3: modulo 1, VA004001: \" COMMERCIO\" dove il programma scrive il testo senza spazi iniziali, "
         "\"COMMERCIO\"",
         con({{"VA004001", "COMMERCIO", 1}})},
        // Slots laid out otherwise than the writer lays out what they read
        // back as.
        {"un record D vuoto dopo quelli della dichiarazione", conVuoto,
         "Record 4: il programma non scrive questo record", buona},
        {"un testo che va avanti con un + vuoto", con({{"VA004001", QString::fromLatin1(sedici + QByteArray(15, ' ')), 1}}),
         "Record 3: colonna 163, casella 4 (colonne 162-185, VA004001)", con({{"VA004001", QString::fromLatin1(sedici), 1}})},
        {"un importo seguito da uno spazio", conTesto(buona, 2, 146, "           1000 "),
         "Record 3: colonna 157, casella 3 (colonne 138-161, VE001001)", buona},
        {"una dichiarazione senza record D", senzaRecord(buona, 2, 0),
         "Record 2: la dichiarazione non ha record D: il programma ne scrive almeno uno, del modulo 1", buona},
    };
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    for (const auto &k : casi) {
        SCOPED_TRACE(k.nome);
        ASSERT_TRUE(scrivi(percorso, k.file));
        Esito e = esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.contains(QString::fromUtf8(k.motivo))) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.endsWith("RIFIUTATO\n")) << e.uscitaStandard.toStdString();
        ASSERT_TRUE(scrivi(percorso, k.giusto));
        e = esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, 0) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.endsWith("CORRETTO\n")) << e.uscitaStandard.toStdString();
    }
}

// A record-type file without the type of a code that the file holds: the
// file cannot be checked, and says which code and which file.
TEST(SendrixCasiAMano, UnCodiceSenzaTipoNonSiPuoControllare)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString programma = cartella.filePath(QStringLiteral("programma/"));
    QDir().mkpath(programma);
    ASSERT_TRUE(QFile::copy(dicor::PercorsoFileTracciati(dicor::NomeFileTracciatiB), programma + "Dicor2016.INI"));
    QByteArray tipi = leggi(dicor::PercorsoFileTracciati(dicor::NomeFileTipiD));
    const qsizetype i = tipi.indexOf("\nVX001001=");
    ASSERT_GE(i, 0);
    tipi.remove(i + 1, tipi.indexOf('\n', i + 1) - i);
    ASSERT_TRUE(scrivi(programma + "Dicor2016.INF", tipi));
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    ASSERT_TRUE(scrivi(percorso, fileCon(ve1Coerente, "1")));
    const Esito e = esegui({QStringLiteral("--batch"), percorso}, programma);
    EXPECT_EQ(e.uscita, 2) << e.uscitaStandard.toStdString();
    EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("non può essere controllato: il file %1Dicor2016.INF non dà il "
                                                         "tipo del campo VX001001")
                                              .arg(programma)))
        << e.uscitaStandard.toStdString();
    EXPECT_TRUE(e.uscitaStandard.endsWith("ERRORE\n")) << e.uscitaStandard.toStdString();
}
