// The merge of VAT returns into a unified-return supply file: the streaming
// copy, its checks, the merge over the declaration database and its window.
#include "app/DatabaseFixture.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "common/IntestazioniGriglia.h"
#include "common/ScriptedInteraction.h"
#include "common/TabelleDanneggiate.h"
#include "classlib/ui/FVButton.h"
#include "platform/FvError.h"
#include "platform/Places.h"
#include "platform/Twips.h"
#include "workflow/ElencoSelezione.h"
#include "workflow/mdFusioneUnico.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/frmFusioneUnico.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

// These codes are 16 bytes long, so record() fills columns 2-17 with them exactly. cf1 and cf2 are
// the taxpayers of the test files; cf3 belongs to a return whose taxpayer is in no unified-return
// file.
const QByteArray cf1 = "RSSMRA80A01H501U";
const QByteArray cf2 = "VRDLGU70B02F205X";
const QByteArray cf3 = "BNCLRA70B41F205X";
// Columns count from 1: the module count takes columns 40-42 and the indicator column 45. SetUp
// writes the same two numbers to the INI file, so conModuli() builds the expected B record for the
// in-memory tests and the database tests alike.
const PosizioniUnico posizioni{40, 45};

// A record of a unified-return file: the kind, the fiscal code at columns
// 2-17 and a mark at columns 101 on that tells the records apart.
QByteArray record(char tipo, const QByteArray &cf = {}, const QByteArray &segno = {})
{
    // The offsets below count from 0, one less than the column. Both replace calls swap a run for
    // one of equal length, so the record keeps its size, and the last three bytes, columns
    // 1898-1900, hold the mark A, CR, LF. A longer or shorter record would shift all those after
    // it.
    QByteArray r(LunghezzaRecord, ' ');
    r[0] = tipo;
    r.replace(1, cf.size(), cf);
    r.replace(100, segno.size(), segno);
    r[1897] = 'A';
    r[1898] = '\r';
    r[1899] = '\n';
    return r;
}

// The supply code stands at columns 16-20 (offset 15). Passing another code gives files that
// VerificaFileUnico must refuse, such as "IVA16" in the window test.
QByteArray recordA(const QByteArray &codice = "UNI16")
{
    QByteArray r = record('A');
    r.replace(15, codice.size(), codice);
    return r;
}

// Record Z with counts that are not those of the file, and text after them.
QByteArray recordZ()
{
    QByteArray r = record('Z', {}, "CODA DEL RECORD Z");
    // 117 bytes are thirteen counts of nine digits. Sevens can't be mistaken for real counts, so a
    // Z record copied through without being recounted would fail the comparison.
    r.replace(15, 117, QByteArray(117, '7'));
    return r;
}

// Gives the Z record as the merge must write it: nine digits a count, zero-filled, from column 16.
// A count of 2 becomes 000000002 at columns 16-24 and the next count starts at column 25. The
// first four counts are those of records B, C, D and E.
QByteArray conConteggi(QByteArray z, const QList<int> &conteggi)
{
    QByteArray c;
    for (int n : conteggi)
        c += QByteArray::number(n).rightJustified(9, '0');
    z.replace(15, c.size(), c);
    return z;
}

// Gives a B record as the merge must leave it. moduli has to be three characters, as in "002":
// replace() takes out three bytes, and any other length would move the rest of the record. The
// parameter is a copy, so the caller's record is unchanged.
QByteArray conModuli(QByteArray b, const QByteArray &moduli)
{
    b.replace(posizioni.numeroModuli - 1, 3, moduli);
    b[posizioni.indicatore - 1] = '1';
    return b;
}

// What one run of the copy yields: the bytes written, the counts returned and how often the
// progress callback was called.
struct Esito {
    QByteArray uscita;
    ContatoriUnico contatori{};
    int passi = 0;
};

// Runs the copy wholly in memory. The input is copied first because QBuffer needs a QByteArray it
// may modify, while the tests pass constants and temporaries. An FvError thrown by the copy passes
// through to the caller, which the test of irregular files relies on.
Esito fondi(const QByteArray &ingresso, const FonteFusione &fonte = {})
{
    QByteArray dati = ingresso;
    QBuffer in(&dati);
    in.open(QIODevice::ReadOnly);
    Esito e;
    QBuffer out(&e.uscita);
    out.open(QIODevice::WriteOnly);
    e.contatori = FondiUnico(in, out, posizioni, fonte, [&] { ++e.passi; });
    return e;
}

} // namespace

// ---------------------------------------------------------------- the copy

TEST(FusioneUnico, CopiaConIRecordDellaDichiarazioneIvaEIGruppiInOrdineDiTipo)
{
    // Two D records in a single string: the copy inserts them as one block but must still count
    // them as two.
    const QByteArray nostriD = record('D', cf1, "NOSTRO D1") + record('D', cf1, "NOSTRO D2");
    // An empty optional tells the copy that this taxpayer isn't merged, so the records of cf2 must
    // come out with their contents untouched.
    const FonteFusione fonte = [&](const QString &cf) -> std::optional<DatiFusione> {
        if (cf != QString::fromLatin1(cf1))
            return std::nullopt;
        return DatiFusione{QStringLiteral("002"), QString::fromLatin1(nostriD)};
    };
    // The first taxpayer's E record comes before its D records, so the output is right only if the
    // group is held back and written by kind. The second one's B record has its code shifted by a
    // leading space and cut to 15 characters, unlike the records after it, which must still stay
    // in its group.
    const QByteArray ingresso = recordA()
        + record('B', cf1, "B1") + record('C', cf1, "C1") + record('E', cf1, "E1") + record('D', cf1, "D1 UNICO")
        + record('D', cf1, "D2 UNICO")
        // A taxpayer that is not merged: read as B, E, C, E, D.
        + record('B', " " + cf2.left(15), "B2") + record('E', cf2, "E2a") + record('C', cf2, "C2")
        + record('E', cf2, "E2b") + record('D', cf2, "D2")
        + recordZ();

    const Esito e = fondi(ingresso, fonte);

    // Both D records of the file give way to the two supplied ones, placed between C and E. E2a
    // stays before E2b: sorting by kind keeps the reading order within a kind. The D count is 3,
    // two supplied and one kept, and the E count is 3, one plus two.
    const QByteArray atteso = recordA()
        + conModuli(record('B', cf1, "B1"), "002") + record('C', cf1, "C1") + nostriD + record('E', cf1, "E1")
        + record('B', " " + cf2.left(15), "B2") + record('C', cf2, "C2") + record('D', cf2, "D2")
        + record('E', cf2, "E2a") + record('E', cf2, "E2b")
        + conConteggi(recordZ(), {2, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(e.uscita, atteso);
    EXPECT_EQ(e.contatori, (ContatoriUnico{2, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // One progress step for each record read, A and Z included: twelve here.
    EXPECT_EQ(e.passi, ingresso.size() / LunghezzaRecord);
}

// An optional that holds an empty DatiFusione differs from an empty optional: the taxpayer counts
// as merged, so the B record gets its indicator even though there is nothing to put in the other
// places.
TEST(FusioneUnico, UnaParteSenzaDatiRestaQuellaDelFile)
{
    const QByteArray ingresso = recordA() + record('B', cf1, "B1") + record('D', cf1, "D1 UNICO") + recordZ();
    // No module count: only the indicator; no D records: the file's stay.
    const Esito senzaNulla = fondi(ingresso, [](const QString &) { return DatiFusione{}; });
    QByteArray b = record('B', cf1, "B1");
    b[posizioni.indicatore - 1] = '1';
    EXPECT_EQ(senzaNulla.uscita, recordA() + b + record('D', cf1, "D1 UNICO")
                                     + conConteggi(recordZ(), {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(FusioneUnico, UnFileNonRegolareFermaLaFusione)
{
    const QByteArray b = record('B', cf1);
    // Each case breaks one rule of the file, and the message fragment shows which check caught it.
    // An unprintable kind is reported by its number, since the byte itself couldn't be shown. The
    // empty file is reported for its missing Z record, not for a missing A record: no record was
    // there to compare with A.
    const struct {
        const char *caso;
        QByteArray ingresso;
        const char *messaggio;
    } casi[] = {
        {"tipo sconosciuto", recordA() + b + record('K', cf1) + recordZ(), "tipo sconosciuto (K)"},
        {"tipo non stampabile", recordA() + b + record('\x01', cf1) + recordZ(), "tipo sconosciuto (codice 1)"},
        {"record incompleto", recordA() + b + recordZ().left(1000), "incompleto"},
        {"manca il record Z", recordA() + b + record('C', cf1), "non termina con il record Z"},
        {"record dopo Z", recordA() + b + recordZ() + record('B', cf2), "dopo il record Z"},
        {"secondo record A", recordA() + b + recordA() + recordZ(), "secondo record A"},
        {"senza record A", b + recordZ(), "non inizia con il record A"},
        {"file vuoto", QByteArray(), "non termina con il record Z"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        // The error has to come as an exception. A run that returns normally reaches ADD_FAILURE,
        // so a file accepted by mistake can't pass unnoticed.
        try {
            fondi(c.ingresso, [](const QString &) { return DatiFusione{QStringLiteral("001"), {}}; });
            ADD_FAILURE() << "la fusione doveva fermarsi";
        } catch (const fv::FvError &e) {
            EXPECT_EQ(e.number(), ErrFusioneUnico);
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.messaggio))) << e.description().toStdString();
        }
    }
}

TEST(FusioneUnico, ControlloDelFileEConteggioDeiRecord)
{
    QTemporaryDir dir;
    // Opening with WriteOnly empties an existing file, so a short case written after a longer one
    // under the same name leaves no old bytes behind. The file is closed when the lambda ends,
    // before the caller reads it by the returned path.
    const auto scrivi = [&](const QString &nome, const QByteArray &dati) {
        QFile f(dir.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
        return f.fileName();
    };
    // The accepted code has a capital U first and 16 as its last two characters, at columns 16-20;
    // the two characters between them are free. With " UXY16" those columns hold " UXY1", and the
    // last file ends before the code is complete.
    const struct {
        const char *caso;
        QByteArray dati;
        bool accettato;
    } casi[] = {
        {"codice Unico", recordA("UXY16") + recordZ(), true},
        {"codice con spazi attorno", recordA(" UXY16") + recordZ(), false}, // six characters: not at 16-20
        {"u minuscola", recordA("uXY16"), false},
        {"anno diverso", recordA("UXY15"), false},
        {"codice corto", recordA("U16"), false},
        {"primo record non A", record('B', cf1) + recordA("UXY16"), false},
        {"file corto", QByteArray("A              UX"), false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const QString percorso = scrivi(QStringLiteral("unico.txt"), c.dati);
        fvtest::ScriptedInteraction domande;
        // The answer must be scripted before the call, because the refusal is shown from inside
        // VerificaFileUnico. An accepted file has none scripted, as no message is due.
        if (!c.accettato)
            domande.answer(fv::vbOK, " non è un file telematico Unico 2016.");
        EXPECT_EQ(VerificaFileUnico(percorso), c.accettato);
        if (!c.accettato) {
            EXPECT_EQ(domande.asked().at(0).title, "Selezione file telematico Unico");
            EXPECT_EQ(domande.asked().at(0).style, fv::vbCritical);
            // The message shows the path in capitals, so the expected path is converted as well.
            EXPECT_TRUE(domande.asked().at(0).text.contains(percorso.toUpper()));
        }
    }
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, " non esiste oppure è stato digitato errato.");
    EXPECT_FALSE(VerificaFileUnico(dir.filePath(QStringLiteral("manca.txt"))));

    // Size over 1900, halves to even.
    const std::pair<int, int> dimensioni[] = {{0, 0}, {950, 0}, {951, 1}, {1900, 1}, {2850, 2}, {4750, 2}, {4751, 3}};
    // 950 bytes are exactly half a record and round to 0, while 951 round to 1. 2850 bytes are 1.5
    // records and go up to 2; 4750 are 2.5 and go down to 2, the even neighbour in both cases.
    for (const auto &[byte, record] : dimensioni)
        EXPECT_EQ(ContaRecord(scrivi(QStringLiteral("d.bin"), QByteArray(byte, ' '))), record) << byte;
}

TEST(FusioneUnico, PosizioniDelRecordB)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Dicor2016.INI"));
    // Writes an INI file with another section in front of the one under test, then reads the
    // positions back together with the reason for a refusal. The file is closed before the read so
    // that its contents are on disk.
    const auto con = [&](const QByteArray &sezione) {
        QFile f(ini);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("[RecordTipoB]\r\n1=TipoRecord,1,AN\r\n" + sezione);
        f.close();
        QString motivo;
        const auto p = LeggiPosizioniUnico(ini, &motivo);
        return std::make_pair(p, motivo);
    };
    // The file as shipped leaves them unset.
    {
        QString motivo;
        EXPECT_FALSE(LeggiPosizioniUnico(QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/Dicor2016.INI"), &motivo));
        EXPECT_TRUE(motivo.contains("NumeroModuli e Indicatore della sezione FusioneUnico")) << motivo.toStdString();
    }
    // The second case holds both limits: a count at 1895 takes columns 1895-1897, the last three
    // before the end mark, and an indicator at 18 is the first column after the fiscal code at
    // 2-17. One step further, 1896 would reach column 1898 and 17 would hit the last character of
    // the code.
    const struct {
        QByteArray sezione;
        bool valide;
    } casi[] = {
        {"[FusioneUnico]\r\nNumeroModuli=40\r\nIndicatore=45\r\n", true},
        {"[FusioneUnico]\r\nNumeroModuli=1895\r\nIndicatore=18\r\n", true},
        {"", false},
        {"[FusioneUnico]\r\nNumeroModuli=40\r\n", false},
        {"[FusioneUnico]\r\nNumeroModuli=17\r\nIndicatore=45\r\n", false},   // over the fiscal code
        {"[FusioneUnico]\r\nNumeroModuli=1896\r\nIndicatore=45\r\n", false}, // over the record's end mark
        {"[FusioneUnico]\r\nNumeroModuli=40\r\nIndicatore=42\r\n", false},   // inside the module count
        {"[FusioneUnico]\r\nNumeroModuli=quaranta\r\nIndicatore=45\r\n", false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.sezione.toStdString());
        const auto [p, motivo] = con(c.sezione);
        // Positions and reason exclude each other: a valid section leaves the reason empty, and a
        // refused one must say why.
        EXPECT_EQ(p.has_value(), c.valide);
        EXPECT_EQ(motivo.isEmpty(), c.valide);
    }
}

// ---------------------------------------------------------------- the list

TEST(ElencoSelezione, MarcaturaSingolaEDalMenu)
{
    const auto voce = [](const char *codice, const char *fornitura) {
        VoceCatalogo v;
        v.codice = QString::fromLatin1(codice);
        v.codiceFornitura = QString::fromLatin1(fornitura);
        return v;
    };
    // Rows: SI not sent, SI sent, NO not sent, NO sent.
    const auto elenco = [&] {
        // Built afresh for each menu entry, since ApplicaMenu changes the rows in place. Row C has
        // a single space as its supply number and must count as not sent, like the empty one of
        // row A.
        ElencoSelezione e;
        e.Aggiungi(voce("A", ""), QStringLiteral("SI"));
        e.Aggiungi(voce("B", "004"), QStringLiteral("SI"));
        e.Aggiungi(voce("C", " "), QStringLiteral("NO"));
        e.Aggiungi(voce("D", "003"), QStringLiteral("NO"));
        return e;
    };
    // The rows start as SI SI NO NO, and an entry changes the rows it speaks of and no others:
    // SelezionaNonInviate touches A and C, so C alone turns to SI. The value 5 stands for no
    // action and leaves the states as loaded.
    const struct {
        int voceMenu;
        const char *stati;
    } casi[] = {
        {SelezionaNonInviate, "SI SI SI NO"}, {SelezionaInviate, "SI SI NO SI"}, {SelezionaTutte, "SI SI SI SI"},
        {EscludiNonInviate, "NO SI NO NO"},   {EscludiInviate, "SI NO NO NO"},   {EscludiTutte, "NO NO NO NO"},
        {InvertiSelezione, "NO NO SI SI"},    {5, "SI SI NO NO"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.voceMenu);
        ElencoSelezione e = elenco();
        e.ApplicaMenu(c.voceMenu);
        QStringList stati;
        // Rows A and B are loaded as SI and must stay plain even when an entry marks them again. C
        // and D are loaded as NO, so if they read SI the marking did it; hence the comparison with
        // the letter C.
        for (const RigaSelezione &r : e.Righe()) {
            stati << r.stato;
            // Bold: set "SI" by the marking, not by the loading.
            EXPECT_EQ(r.grassetto, r.selezionata() && r.voce.codice >= u"C");
        }
        EXPECT_EQ(stati.join(u' '), QString::fromLatin1(c.stati));
        EXPECT_EQ(e.NumeroSelezionate(), int(stati.count(QStringLiteral("SI"))));
    }
    // A row without a code is never marked.
    ElencoSelezione e;
    e.Aggiungi(VoceCatalogo{}, QStringLiteral("NO"));
    // Row 0 exists but has no code; row 1 is past the end of this one-row list. Both calls must
    // return false, and the index out of range must do no harm.
    EXPECT_FALSE(e.Cambia(0));
    EXPECT_FALSE(e.Cambia(1));
    EXPECT_EQ(e.Riga(0).stato, "NO");
}

// ---------------------------------------------------------- over the database

namespace {

// Gives each test an archive with an empty catalogue, a program folder of its own with the
// record-type files, and a path for the unified-return file. Tests fill these with dichiarazione()
// and scriviUnico(), then call the merge directly or through the window.
class FusioneDalDatabase : public fvtest::DatabaseFixture {
protected:
    // The base SetUp has to run first: home and the database opened by apriIva() are used by the
    // lines after it.
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        // The program folder with record-type files that give the positions.
        programma = home.file(QStringLiteral("Programma/"));
        QDir().mkpath(programma);
        // The old value and whether it existed are kept apart, because qgetenv returns an empty
        // array both for an unset variable and for an empty one.
        vecchioProgramma = qgetenv("DICOR_PROGRAM_DIR");
        eraImpostato = qEnvironmentVariableIsSet("DICOR_PROGRAM_DIR");
        qputenv("DICOR_PROGRAM_DIR", programma.toLocal8Bit());
        // Just the INF file is the shipped one. The shipped INI leaves the two positions unset,
        // and with it no merge could start.
        QFile::copy(QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/Dicor2016.INF"), programma + "Dicor2016.INF");
        scriviPosizioni("NumeroModuli=40\r\nIndicatore=45\r\n");

        Database &db = DatabaseRegistrato(ChiaveDbIva);
        // Creating the table depends on its absence, so an archive that already has a catalogue
        // keeps it.
        if (!db.EsisteTabella(QStringLiteral("Catalogo")))
            CreaTabellaDaModello(ChiaveDbIva, QStringLiteral("Catalogo"), dbOpenDynaset);
        // Only the folder is made here; each test writes the file itself, as its contents differ.
        unico = home.file(QStringLiteral("Unico/unico16.txt"));
        QDir().mkpath(home.file(QStringLiteral("Unico")));
    }
    void TearDown() override
    {
        // The variable belongs to the whole test process, so a value left behind would send later
        // tests to this test's folder. A variable that wasn't set is removed, not set to empty.
        if (eraImpostato)
            qputenv("DICOR_PROGRAM_DIR", vecchioProgramma);
        else
            qunsetenv("DICOR_PROGRAM_DIR");
        fvtest::DatabaseFixture::TearDown();
    }

    // Replaces the whole INI file, so a test can call it again after SetUp to take the positions
    // away.
    void scriviPosizioni(const QByteArray &voci)
    {
        QFile f(programma + "Dicor2016.INI");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("[FusioneUnico]\r\n" + voci);
    }

    // A stored return with its catalogue row and its field rows.
    void dichiarazione(const QString &codice, const QByteArray &cf, const QString &fornitura,
                       const QList<std::tuple<QString, QString, int>> &righe)
    {
        // The catalogue row and the table of fields are written separately and joined by the
        // return's code. An empty supply number is stored as NULL, the state of a return not yet
        // sent; the B record is 1900 blanks.
        Database &db = DatabaseRegistrato(ChiaveDbIva);
        db.Execute(QStringLiteral("INSERT INTO Catalogo (Codice, CodiceFiscale, Denominazione, ChiaveAnagrafica, "
                                  "CampiCompilati, RecordB, CodiceFornitura) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {codice, QString::fromLatin1(cf), QStringLiteral("DITTA ") + codice, codice, int(righe.size()),
                    QString(1900, u' '), fornitura.isEmpty() ? QVariant() : QVariant(fornitura)});
        // Every return has a table of its own, its name derived from the code. A test that stores
        // the same code twice must first drop the table and the catalogue row.
        const QString tabella = NomeTabellaDelCodice(QStringLiteral("Dichiarazione0"), codice);
        CreaTabellaDaModello(ChiaveDbIva, tabella, dbOpenDynaset);
        for (const auto &[campo, valore, modulo] : righe)
            db.Execute(QStringLiteral("INSERT INTO ") + IdentificatoreSql(tabella)
                           + QStringLiteral(" (NomeCampo, Valore, Modulo) VALUES (?, ?, ?)"),
                       {campo, valore, modulo});
    }

    // Reads the catalogue again at each call, so the entry has the form the program itself would
    // get. An unknown code fails the test and returns an empty entry; an unreadable catalogue
    // makes value() throw.
    VoceCatalogo voce(const QString &codice)
    {
        const std::optional<QList<VoceCatalogo>> catalogo = LeggiCatalogo(OrdineCatalogo::CodiceFiscale);
        for (const VoceCatalogo &v : catalogo.value())
            if (v.codice == codice)
                return v;
        ADD_FAILURE() << codice.toStdString();
        return {};
    }

    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper alone:
    // the calling test goes on.
    void scriviUnico(const QByteArray &dati)
    {
        QFile f(unico);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dati);
    }
    // A file that can't be opened reads as empty, so a copy that wasn't written shows up as a
    // failed comparison with the expected bytes.
    static QByteArray leggi(const QString &percorso)
    {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // This program's D records of rows, as the supply writer builds them.
    static QByteArray recordD(const QByteArray &cf, const QList<RigaPagina> &righe)
    {
        // The index lives outside the callback, which hands over one row a call and returns false
        // once the list is used up. An empty list still gives one D record with blank field space.
        qsizetype i = 0;
        return CreaRecordD([&](RigaPagina &r) { return i < righe.size() ? (r = righe[i++], true) : false; },
                           QString::fromLatin1(cf), true, QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/Dicor2016.INF"))
            .toLatin1();
    }

    // The folder is asked for at each call, so the path follows a change of the folder setting
    // made during a test.
    QString copia() const { return CartellaFusioneUnico() + QStringLiteral("UNICO16.TXT"); }

    QString programma;
    QString unico;
    QByteArray vecchioProgramma;
    bool eraImpostato = false;
};

// Six records: A, then B and D for each of two taxpayers, then Z. It is built from constants
// defined above it in this same source file, which C++ initialises in order, so they are ready
// when it is.
const QByteArray fileUnico = recordA() + record('B', cf1, "B1") + record('D', cf1, "D UNICO 1")
    + record('B', cf2, "B2") + record('D', cf2, "D UNICO 2") + recordZ();

} // namespace

TEST_F(FusioneDalDatabase, LaCopiaPortaIRecordDSenzaIlQuadroVX)
{
    // Typed boxes only: the stored values agree with the calculation model.
    dichiarazione(QStringLiteral("ROSSI"), cf1, {},
                  {{"B29", "2", 1}, {"B12", "ROSSI", 1}, {"V1000001", "VAVEVXVL", 1}, {"VA002001", "461000", 1},
                   {"VX003001", "1500", 1}, {"VA002001", "1225", 2}});
    // A taxpayer whose page VX rows are withheld has no rows left for a D record, the edge case
    // that the expected copy checks.
    dichiarazione(QStringLiteral("VERDI"), cf2, {}, {{"B29", "1", 1}, {"VX003001", "10", 1}});
    scriviUnico(fileUnico);

    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "Fusione dichiarazioni iva effettuata con successo.");
    // The function returns the path of the copy, or an empty string when nothing was written. The
    // question and message boxes are answered by the script set just before.
    const QString scritta = EseguiFusioneUnico(unico, {voce("ROSSI"), voce("VERDI")});
    EXPECT_EQ(scritta, copia());
    EXPECT_EQ(scritta, fv::places::dataDir() + "FISCALI.FV/INVIA/UNICO16.TXT");
    EXPECT_EQ(domande.asked().at(0).title, "Fusione Unico");
    EXPECT_TRUE(domande.asked().at(0).text.endsWith("digitare:\r\n\r\n" + scritta));

    // VERDI holds nothing but page VX: one empty D record of module 1.
    const QByteArray attesa = recordA()
        + conModuli(record('B', cf1, "B1"), "002")
        + recordD(cf1, {{"V1000001", "VAVEVXVL", 1}, {"VA002001", "461000", 1}, {"VA002001", "1225", 2}})
        + conModuli(record('B', cf2, "B2"), "001") + recordD(cf2, {})
        + conConteggi(recordZ(), {2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The withheld VX rows aren't the whole change: the list of pages in V1000001 loses its VX
    // pair too, so the stored VAVEVXVL is written as VAVEVL, directly after the field name. The D
    // count is 3: one record for each of the first return's two modules and one for the second
    // return.
    const QByteArray copiaScritta = leggi(scritta);
    EXPECT_EQ(copiaScritta, attesa);
    EXPECT_TRUE(copiaScritta.contains("V1000001VAVEVL"));
    // Offset 89 and length 1800 cover columns 90-1889, the field space of a D record, blank
    // throughout when there are no rows.
    EXPECT_EQ(recordD(cf2, {}).mid(89, 1800), QByteArray(1800, ' '));
    // The merge opens the returns' tables under this key and must not leave one open behind it.
    EXPECT_FALSE(TabellaAperta(ChiaveDichiarazione));
}

TEST_F(FusioneDalDatabase, SenzaPosizioniNienteCopia)
{
    dichiarazione(QStringLiteral("ROSSI"), cf1, {}, {{"VA002001", "461000", 1}});
    scriviUnico(fileUnico);
    // Overwrites the positions from SetUp: the keys are there but have no values, which counts as
    // unset.
    scriviPosizioni("NumeroModuli=\r\nIndicatore=\r\n");
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "La fusione non può essere eseguita: le colonne del record B");
    EXPECT_TRUE(EseguiFusioneUnico(unico, {voce("ROSSI")}).isEmpty());
    EXPECT_FALSE(QFile::exists(copia()));
    // Listing hidden files as well would reveal a partial copy under a temporary name, which the
    // check on the final name alone would miss.
    EXPECT_TRUE(QDir(CartellaFusioneUnico()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A return without a sound number of modules (an import that did not carry
// it) is merged all the same, with the modules its rows fill.
TEST_F(FusioneDalDatabase, SenzaNumeroDiModuliValidoContanoIModuliDeiDati)
{
    const struct {
        const char *caso;
        QList<std::tuple<QString, QString, int>> righe;
        QByteArray moduli;
    } casi[] = {
        {"senza B29", {{"VA002001", "461000", 1}}, "001"},
        {"B29 non numerico", {{"B29", "AB", 1}, {"VA002001", "461000", 1}}, "001"},
        {"B29 zero", {{"B29", "0", 1}, {"VA002001", "461000", 1}}, "001"},
        // Module 2 holds a typed box alone: with the count of its rows the
        // check before the merge works the return out, and finds it sound.
        {"senza B29, dati nel modulo 2", {{"VA002001", "461000", 1}, {"VA001004", "1225", 2}}, "002"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        // All cases reuse one code, so the former return, its table and its copy have to go first.
        // A leftover copy would bring up the question about replacing it, for which no answer is
        // scripted. IF EXISTS serves the first round, when no table is there yet.
        DatabaseRegistrato(ChiaveDbIva).Execute(QStringLiteral("DELETE FROM Catalogo"));
        DatabaseRegistrato(ChiaveDbIva).Execute(QStringLiteral("DROP TABLE IF EXISTS ")
                                                + IdentificatoreSql(NomeTabellaDelCodice(QStringLiteral("Dichiarazione0"),
                                                                                         QStringLiteral("ROSSI"))));
        QFile::remove(copia());
        dichiarazione(QStringLiteral("ROSSI"), cf1, {}, c.righe);
        scriviUnico(fileUnico);
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, "Fusione dichiarazioni iva effettuata con successo.");
        ASSERT_EQ(EseguiFusioneUnico(unico, {voce("ROSSI")}), copia());
        QList<RigaPagina> dati;
        // Fields starting with V go into the D records. B29 goes into the B record as its module
        // count, so it's left out of the rows expected here.
        for (const auto &[campo, valore, modulo] : c.righe)
            if (campo.startsWith(u'V'))
                dati.append({campo, valore, modulo});
        // Comparing just the start is enough: the A record, the changed B record and this return's
        // D records. What follows belongs to the other taxpayer and to Z.
        EXPECT_TRUE(leggi(copia()).startsWith(recordA() + conModuli(record('B', cf1, "B1"), c.moduli)
                                              + recordD(cf1, dati)));
    }
}

TEST_F(FusioneDalDatabase, UnaCopiaPrecedenteSiSostituisceSoloDopoLaDomanda)
{
    dichiarazione(QStringLiteral("ROSSI"), cf1, {}, {{"B29", "1", 1}});
    scriviUnico(fileUnico);
    QDir().mkpath(CartellaFusioneUnico());
    {
        QFile f(copia());
        f.open(QIODevice::WriteOnly);
        f.write("COPIA PRECEDENTE");
    }
    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbNo, "esiste già");
        EXPECT_TRUE(EseguiFusioneUnico(unico, {voce("ROSSI")}).isEmpty());
        // The second button, No, is the default, so pressing Enter by habit keeps the earlier
        // copy.
        EXPECT_EQ(domande.asked().at(0).style, fv::vbYesNo | fv::vbQuestion | fv::vbDefaultButton2);
        EXPECT_EQ(leggi(copia()), "COPIA PRECEDENTE");
    }
    {
        // A merge that fails leaves the earlier copy whole, and no partial file.
        scriviUnico(recordA() + record('B', cf1) + record('K', cf1) + recordZ());
        // Two answers in order: the permission to replace comes first, and the unknown kind is met
        // later, during the copying. The earlier copy must therefore survive although its
        // replacement was already agreed to.
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbYes, "esiste già").answer(fv::vbOK, "tipo sconosciuto (K)");
        EXPECT_TRUE(EseguiFusioneUnico(unico, {voce("ROSSI")}).isEmpty());
        EXPECT_EQ(domande.asked().at(1).title, "Fusione Unico");
        EXPECT_EQ(leggi(copia()), "COPIA PRECEDENTE");
        EXPECT_EQ(QDir(CartellaFusioneUnico()).entryList(QDir::Files | QDir::Hidden), QStringList{"UNICO16.TXT"});
    }
    {
        scriviUnico(fileUnico);
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbYes, "esiste già").answer(fv::vbOK, "con successo");
        EXPECT_EQ(EseguiFusioneUnico(unico, {voce("ROSSI")}), copia());
        // Six records, 11400 bytes, as in the file read: the return has one module, so one D
        // record takes the place of one.
        EXPECT_EQ(leggi(copia()).size(), 6 * LunghezzaRecord);
    }
}

TEST_F(FusioneDalDatabase, CartellaDaImpostazioneENonSopraAlFileLetto)
{
    dichiarazione(QStringLiteral("ROSSI"), cf1, {}, {{"B29", "1", 1}});
    const QString cartella = home.file(QStringLiteral("Invio"));
    ASSERT_TRUE(SalvaImpostazione(QString::fromLatin1(ImpostazioneCartellaFusione), 1, cartella));
    // The setting holds the folder without a closing slash and CartellaFusioneUnico() adds it,
    // since callers append the file name directly.
    EXPECT_EQ(CartellaFusioneUnico(), cartella + "/");
    // A relative folder is not used.
    ASSERT_TRUE(SalvaImpostazione(QString::fromLatin1(ImpostazioneCartellaFusione), 1, QStringLiteral("../altrove")));
    EXPECT_EQ(CartellaFusioneUnico(), fv::places::dataDir() + "FISCALI.FV/INVIA/");

    // The file read is the copy's own place: refused, the file untouched.
    ASSERT_TRUE(SalvaImpostazione(QString::fromLatin1(ImpostazioneCartellaFusione), 1, home.file("Unico")));
    // The name is chosen to equal that of the copy. With the folder setting pointing to the same
    // place, source and destination are one file, and writing would destroy the data being read.
    unico = home.file(QStringLiteral("Unico/UNICO16.TXT"));
    scriviUnico(fileUnico);
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "e la copia lo sostituirebbe");
    EXPECT_TRUE(EseguiFusioneUnico(unico, {voce("ROSSI")}).isEmpty());
    EXPECT_EQ(leggi(unico), fileUnico);
}

// A return stored by an older version and never saved again, whose totals
// disagree with their sources, goes into the copy as into a supply file: it
// is named, and the user merges the others without it or stops with nothing
// written.
TEST_F(FusioneDalDatabase, UnaDichiarazioneNonCoerenteSiLasciaFuoriOFermaLaFusione)
{
    dichiarazione(QStringLiteral("ROSSI"), cf1, {}, {{"B29", "1", 1}, {"VA002001", "461000", 1}});
    // 1000 at 22 % on page VE, stored without its tax and its totals.
    dichiarazione(QStringLiteral("VERDI"), cf2, {}, {{"B29", "1", 1}, {"VE022001", "1000", 1}});
    scriviUnico(fileUnico);
    // Looks for the finished copy and also for any other file, hidden ones included, so a partial
    // copy fails the test as well.
    const auto nessunaCopia = [&] {
        EXPECT_FALSE(QFile::exists(copia()));
        EXPECT_TRUE(QDir(CartellaFusioneUnico()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    };
    {
        // Stop: nothing written.
        fvtest::ScriptedInteraction domande;
        // 22 % of 1000 is 220, but the return was stored without VE022002, which counts as 0. The
        // message names module, field, stored value and computed value.
        domande.answer(fv::vbNo, QStringLiteral("modulo 1, VE022002: 0 invece di 220"));
        EXPECT_TRUE(EseguiFusioneUnico(unico, {voce("ROSSI"), voce("VERDI")}).isEmpty());
        ASSERT_EQ(domande.asked().size(), 1);
        EXPECT_EQ(domande.asked()[0].title, QStringLiteral("Fusione Unico"));
        EXPECT_TRUE(domande.asked()[0].text.contains(QStringLiteral("VERDI - ")));
        // A return whose values agree must not be listed, or the user would look for faults in it.
        EXPECT_FALSE(domande.asked()[0].text.contains(QStringLiteral("ROSSI - ")));
        EXPECT_TRUE(domande.asked()[0].text.endsWith(QStringLiteral("(No: la copia non viene scritta)")));
        // One return named: the message speaks of one.
        EXPECT_TRUE(domande.asked()[0].text.startsWith(
            QStringLiteral("Nella seguente dichiarazione alcuni valori calcolati non concordano")));
        EXPECT_EQ(domande.asked()[0].domanda,
                  QStringLiteral("Eseguire la fusione senza questa dichiarazione? (No: la copia non viene scritta)"));
    }
    nessunaCopia();
    {
        // Leave it out: the others are merged, and the stale return's
        // taxpayer keeps the records of the file.
        fvtest::ScriptedInteraction domande;
        // Yes goes on without the named return, and the success message follows as a second box.
        domande.answer(fv::vbYes, QStringLiteral("VERDI - "));
        domande.answer(fv::vbOK, QStringLiteral("Fusione dichiarazioni iva effettuata con successo."));
        ASSERT_EQ(EseguiFusioneUnico(unico, {voce("ROSSI"), voce("VERDI")}), copia());
    }
    // The D count of 2 is made of one record from the merged return and one kept from the file.
    // The B record of the second taxpayer has neither module count nor indicator, so it reads as
    // not merged.
    EXPECT_EQ(leggi(copia()), recordA() + conModuli(record('B', cf1, "B1"), "001")
                                  + recordD(cf1, {{"VA002001", "461000", 1}}) + record('B', cf2, "B2")
                                  + record('D', cf2, "D UNICO 2")
                                  + conConteggi(recordZ(), {2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The copy is removed so that the next block meets no question about replacing it, and so that
    // its check for a missing copy means something.
    ASSERT_TRUE(QFile::remove(copia()));
    {
        // Only the stale return: nothing to merge.
        fvtest::ScriptedInteraction domande;
        // With no sound return left there is nothing to choose, so a plain message takes the place
        // of the Yes/No question.
        domande.answer(fv::vbOK, QStringLiteral("Fusione dichiarazioni iva non eseguita."));
        EXPECT_TRUE(EseguiFusioneUnico(unico, {voce("VERDI")}).isEmpty());
        ASSERT_EQ(domande.asked().size(), 1);
        EXPECT_TRUE(domande.asked()[0].text.contains(QStringLiteral("modulo 1, VE022002: 0 invece di 220")));
    }
    nessunaCopia();
}

TEST_F(FusioneDalDatabase, DueDichiarazioniDelloStessoContribuenteContaLaPrima)
{
    dichiarazione(QStringLiteral("ROSSI"), cf1, {}, {{"B29", "1", 1}});
    dichiarazione(QStringLiteral("ROSSI2"), cf1, {}, {{"B29", "3", 1}});
    scriviUnico(fileUnico);
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "con successo");
    // The return stored second is passed first, and its count of 3 modules wins. What decides is
    // the order of the list given to the merge, not the order in the catalogue.
    ASSERT_EQ(EseguiFusioneUnico(unico, {voce("ROSSI2"), voce("ROSSI")}), copia());
    EXPECT_EQ(leggi(copia()).mid(LunghezzaRecord, LunghezzaRecord), conModuli(record('B', cf1, "B1"), "003"));
}

// ---------------------------------------------------------------- the window

TEST_F(FusioneDalDatabase, FinestraElencaMarcaEFonde)
{
    dichiarazione(QStringLiteral("ROSSI"), cf1, {}, {{"B29", "1", 1}, {"VA002001", "461000", 1}});
    dichiarazione(QStringLiteral("ROSSI2"), cf1, QStringLiteral("003"), {{"B29", "3", 1}});
    dichiarazione(QStringLiteral("VERDI"), cf2, {}, {{"B29", "1", 1}});
    // This return must stay out of the list, because its fiscal code has no records in the file.
    dichiarazione(QStringLiteral("BIANCHI"), cf3, {}, {{"B29", "1", 1}}); // not in the file
    scriviUnico(fileUnico);

    frmFusioneUnico w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Crea fornitura telematica: fusione ad Unico 2010");
    // Until a file is loaded there is nothing to mark or merge, so the three buttons start
    // disabled.
    EXPECT_FALSE(w.cmdSeleziona()->isEnabled());
    EXPECT_FALSE(w.cmdOpzioni()->isEnabled());
    EXPECT_FALSE(w.cmdButton()->fvokenabled());

    // Browsing: a file that is not a unified return, then the right one.
    QTemporaryDir altra;
    const QString sbagliato = altra.filePath(QStringLiteral("iva16001.fv"));
    {
        QFile f(sbagliato);
        f.open(QIODevice::WriteOnly);
        f.write(recordA("IVA16"));
    }
    QStringList scelte{sbagliato, unico};
    // Stands in for the file dialog and hands out the prepared paths in turn. One click uses up
    // both: after the refusal the window asks for a file again. An empty string, once the list is
    // used up, stands for a cancelled dialog.
    frmFusioneUnico::ImpostaSceltaFile([&](QWidget *) { return scelte.isEmpty() ? QString() : scelte.takeFirst(); });
    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, "non è un file telematico Unico 2016");
        w.cmdSfoglia_Click();
    }
    // The hook is shared by all windows of the class and its lambda refers to a local list, so it
    // is cleared before that list goes out of scope.
    frmFusioneUnico::ImpostaSceltaFile({});
    EXPECT_EQ(w.txtUnico()->text(), unico);

    // ROSSI's two returns (one already supplied) and VERDI, in the file's order.
    QTableWidget *g = w.flxElenco();
    // Three of the four stored returns are listed. The two without a supply number start as SI;
    // the one already supplied as 003 starts as NO, which gives the two selected rows checked
    // below.
    ASSERT_EQ(g->rowCount(), 3);
    const auto cella = [&](int r, int c) { return g->item(r, c)->text(); };
    EXPECT_EQ(cella(0, 0), "SI");
    EXPECT_EQ(cella(0, 2), "ROSSI");
    EXPECT_EQ(cella(0, 3), "DITTA ROSSI (" + QString::fromLatin1(cf1) + ")");
    EXPECT_EQ(cella(1, 0), "NO");
    EXPECT_EQ(cella(1, 4), "003");
    EXPECT_EQ(cella(2, 2), "VERDI");
    EXPECT_EQ(cella(0, 1), "€");
    EXPECT_TRUE(g->isColumnHidden(frmFusioneUnico::ColRecordB));
    EXPECT_EQ(w.elenco().NumeroSelezionate(), 2);
    EXPECT_TRUE(w.cmdButton()->fvokenabled());
    EXPECT_EQ(g->currentRow(), 0);
    // The caption follows the current row: it offers to exclude a marked row and to select an
    // unmarked one.
    EXPECT_EQ(w.cmdSeleziona()->text(), "&Escludi");

    // Marking: ROSSI out, the cursor moves on; ROSSI2 in, bold.
    w.cmdSeleziona_Click();
    EXPECT_EQ(cella(0, 0), "NO");
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_EQ(w.cmdSeleziona()->text(), "&Seleziona");
    // Acts on row 1, where the first click left the cursor, and moves the cursor on to row 2.
    w.cmdSeleziona_Click();
    EXPECT_EQ(cella(1, 0), "SI");
    EXPECT_TRUE(g->item(1, 0)->font().bold());
    // Bulk: exclude the returns already sent (ROSSI2).
    w.mnuSelect_Click(EscludiInviate);
    // Now both returns of the first taxpayer read NO and the last row alone is still SI. The bulk
    // command leaves the cursor where the clicks had brought it.
    EXPECT_EQ(cella(1, 0), "NO");
    EXPECT_EQ(g->currentRow(), 2);
    EXPECT_EQ(w.mnuOpzioni()->actions().size(), 9);

    QPixmap immagine = w.grab();
    immagine.save(home.file("fusione.png"));
    EXPECT_FALSE(immagine.isNull());

    // OK merges VERDI only.
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "con successo");
    // OK runs the merge and closes the window; the path of the copy stays available through
    // CopiaScritta() afterwards.
    w.cmdButton_ButtonClick(FVButton::OK);
    EXPECT_EQ(w.CopiaScritta(), copia());
    EXPECT_FALSE(w.isVisible());
    const QByteArray scritta = leggi(copia());
    // The first taxpayer is in the file but has no marked return, so his B and D records come
    // through as they were. The second taxpayer's B record is the fourth in the file, at offset 3
    // times the record length.
    EXPECT_EQ(scritta.mid(LunghezzaRecord, LunghezzaRecord), record('B', cf1, "B1"));
    EXPECT_EQ(scritta.mid(2 * LunghezzaRecord, LunghezzaRecord), record('D', cf1, "D UNICO 1"));
    EXPECT_EQ(scritta.mid(3 * LunghezzaRecord, LunghezzaRecord), conModuli(record('B', cf2, "B2"), "001"));
}

TEST_F(FusioneDalDatabase, FinestraSenzaMarcatureChiudeSenzaScrivere)
{
    // A supply number makes the row start as NO, so the list has a row but no marks.
    dichiarazione(QStringLiteral("ROSSI"), cf1, QStringLiteral("001"), {{"B29", "1", 1}});
    scriviUnico(fileUnico);
    frmFusioneUnico w;
    w.show();
    w.txtUnico()->setText(unico);
    // The key goes to the path field, whose Return handling is what this test checks; the focus is
    // set first, as it would be for a user typing there.
    w.txtUnico()->setFocus();
    QTest::keyClick(w.txtUnico(), Qt::Key_Return); // loads the list and marks nothing
    ASSERT_EQ(w.flxElenco()->rowCount(), 1);
    EXPECT_EQ(w.flxElenco()->item(0, 0)->text(), "NO");
    EXPECT_EQ(w.elenco().NumeroSelezionate(), 0);
    // No answers are scripted for this OK: with nothing marked it must close the window without
    // asking or reporting.
    w.cmdButton_ButtonClick(FVButton::OK); // no question, no message
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(QFile::exists(copia()));

    // Enter on a missing file: the message, and the list stays as it was.
    frmFusioneUnico w2;
    w2.show();
    w2.txtUnico()->setText(home.file("manca.txt"));
    // The script is set before the load, since the message about the missing file comes from
    // within CaricaElencoUnico().
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "non esiste oppure è stato digitato errato.");
    w2.CaricaElencoUnico();
    EXPECT_EQ(w2.flxElenco()->rowCount(), 0);
    EXPECT_FALSE(w2.cmdButton()->fvokenabled());
}

// A catalogue whose pages are damaged under the open archive: the list of
// the returns to merge says that the catalogue cannot be read, naming the
// file, and is not shown as a file matching none.
TEST_F(FusioneDalDatabase, UnCatalogoDanneggiatoSiDiceNonLetto)
{
    dichiarazione(QStringLiteral("ROSSI"), cf1, {}, {{"B29", "1", 1}});
    scriviUnico(fileUnico);
    // An assertion, because without real damage the rest of the test would prove nothing.
    ASSERT_FALSE(fvtest::DanneggiaTabella(fileIva(), QStringLiteral("Catalogo")).isEmpty());
    // The database stays open through the damage. This call comes after it and before the window
    // reads the catalogue, so the read has to meet the damaged pages.
    DatabaseRegistrato(ChiaveDbIva).DimenticaPagine();
    frmFusioneUnico w;
    w.show();
    w.txtUnico()->setText(unico);
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "la tabella 'Catalogo' non può essere letta");
    w.CaricaElencoUnico();
    // value(0) gives an empty string if no message was shown, so the check fails instead of
    // reading past the list.
    EXPECT_TRUE(domande.messages().value(0).contains(QDir::toNativeSeparators(fileIva())));
    EXPECT_EQ(w.flxElenco()->rowCount(), 0);
    EXPECT_FALSE(w.cmdButton()->fvokenabled());
}

// The headings read in full with the fonts of today, also with a scroll bar:
// the window grows for the name's heading, and its field, button and bar
// keep their places against its right edge.
TEST_F(FusioneDalDatabase, OgniIntestazioneSiLeggeIntera)
{
    using fv::px;
    frmFusioneUnico w;
    // Set before the window is shown, so the bar's width is already taken from the columns when
    // the layout is worked out, the tightest case for the headings.
    w.flxElenco()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    w.show();
    EXPECT_EQ(fvtest::IntestazioniTagliate(w.flxElenco()), std::vector<std::string>());
    // The designed width is 9600 twips and px() turns it into pixels. The difference is what the
    // window gained; zero is allowed when the headings fit as designed.
    const int crescita = w.width() - px(9600);
    EXPECT_GE(crescita, 0);
    // The path field takes up the whole gain, the browse button moves right by the same amount,
    // and the button bar keeps 120 twips from the right edge. With a gain of zero these are the
    // designed places.
    EXPECT_EQ(w.txtUnico()->width(), px(8000) + crescita);
    EXPECT_EQ(w.cmdSfoglia()->x(), px(8220) + crescita);
    EXPECT_EQ(w.width() - w.cmdButton()->x() - w.cmdButton()->width(), px(120));
}

TEST_F(FusioneDalDatabase, IlMenuDelleOpzioniAspettaLElenco)
{
    dichiarazione(QStringLiteral("ROSSI"), cf1, {}, {{"B29", "1", 1}});
    scriviUnico(fileUnico);
    frmFusioneUnico w;
    w.show();
    // In a Qt table the mouse events over the rows go to the viewport, so the click has to be sent
    // there.
    QWidget *righe = w.flxElenco()->viewport();
    // Sends a right click and tells whether the options menu opened. The menu is hidden again
    // before returning, otherwise a menu left open would make the next check succeed by itself.
    const auto clicDestro = [&](QWidget *dove) {
        QTest::mouseClick(dove, Qt::RightButton, {}, QPoint(20, 10));
        const bool aperto = w.mnuOpzioni()->isVisible();
        w.mnuOpzioni()->hide();
        return aperto;
    };
    // No file yet: a right click over the rows or the window opens nothing.
    EXPECT_FALSE(clicDestro(righe));
    EXPECT_FALSE(clicDestro(&w));

    // Once the list has a row, the same two clicks must both open the menu, over the rows and over
    // the window.
    w.txtUnico()->setText(unico);
    w.CaricaElencoUnico();
    ASSERT_EQ(w.flxElenco()->rowCount(), 1);
    EXPECT_TRUE(clicDestro(righe));
    EXPECT_TRUE(clicDestro(&w));
}
