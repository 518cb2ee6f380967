// The D records: the page values of an annual return.
#include "RecordAttesi.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "workflow/mdTelematico.h"
#include <QFile>
#include <QTemporaryDir>
#include <vector>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

// Builds D records from short lists of page rows and checks the result by column. daElenco hands
// the rows to CreaRecordD one at a time, the field types come from the type file in the source
// tree or from a TipiProva written for the case, and slot cuts a finished record back into its
// 24-character fields. The last part sends the same rows through CreaRecordD and through
// AccodaRecordD, reduces both to an EsitoRecordD and requires them to be equal, errors included. A
// row source is used up by one build, so a new one is made for each call.
const QString fileInf = QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/Dicor2016.INF");
// Sixteen characters long: with the leading D it fills the first 17 columns, which are compared as
// one piece below.
const QString cf = QStringLiteral("RSSMRA80A01H501U");

FonteRighe daElenco(const QList<RigaPagina> &righe)
{
    // The position lives on the heap because the lambda cannot change what it captured by value,
    // and because copies of the lambda must go on from the same row instead of starting again.
    auto i = std::make_shared<qsizetype>(0);
    return [righe, i](RigaPagina &r) {
        // At the end of the list the row passed in is left untouched and only the false tells the
        // caller to stop; asking again gives false again.
        if (*i >= righe.size())
            return false;
        r = righe[(*i)++];
        return true;
    };
}

// n rows of module `modulo`: the first n field codes of the type file, each
// holding "1" (one slot whatever its type).
QList<RigaPagina> caselle(int n, int modulo = 1)
{
    // Read once, at the first call, and kept for the later ones. A line counts as a field when it
    // starts with V and has its '=' at index 8, which leaves out section headings and keys that
    // are not exactly eight characters long.
    static const QStringList codici = [] {
        QFile f(fileInf);
        f.open(QIODevice::ReadOnly);
        QStringList c;
        for (const QByteArray &r : f.readAll().split('\n'))
            if (r.startsWith('V') && r.indexOf('=') == 8)
                c.append(QString::fromLatin1(r.left(8)));
        return c;
    }();
    QList<RigaPagina> righe;
    // The codes are taken in file order from the first one, so two calls with different modules
    // repeat the same codes. n must not exceed the number of codes in the file, since at() does
    // not accept an index past the end.
    for (int i = 0; i < n; ++i)
        righe.append({codici.at(i), QStringLiteral("1"), modulo});
    return righe;
}

// A type file of its own for the cases that need other types.
class TipiProva {
public:
    explicit TipiProva(const QStringList &voci)
    {
        // The file sits in the temporary directory owned by this object, so the path is good only
        // while the TipiProva is alive.
        percorso = dir.filePath(QStringLiteral("Dicor2016.INF"));
        QFile f(percorso);
        // f is local, so it is flushed and closed when the constructor ends, before a test can
        // read the file through percorso.
        f.open(QIODevice::WriteOnly);
        f.write(("[RecordD]\r\n" + voci.join(QStringLiteral("\r\n")) + "\r\n").toLatin1());
    }
    QTemporaryDir dir;
    QString percorso;
};

// Slots count from 1. The first starts at offset 89 and each is 24 wide, 8 for the field code and
// 16 for the value: slot 2 starts at 113, and slot 75 at 1865, ending just before offset 1889.
QString slot(const QString &record, int k) { return record.mid(89 + 24 * (k - 1), 24); }

} // namespace

TEST(RecordD, DueModuliConValoriDiOgniTipo)
{
    // The rows are already in module order, and VA002001 comes back in module 2. The text of
    // VA004001 is 40 characters long, so it needs three slots: 16 characters, then 15 and 9 behind
    // a '+'.
    const QList<RigaPagina> righe = {
        {QStringLiteral("V1000001"), QStringLiteral(" VAVBVXVO"), 1},
        {QStringLiteral("VA002001"), QStringLiteral("461000"), 1},
        {QStringLiteral("VA004001"), QStringLiteral("FONDO COMUNE DI INVESTIMENTO IMMOBILIARE"), 1},
        {QStringLiteral("VB001001"), QStringLiteral("RSSMRA80A01H501U"), 1},
        {QStringLiteral("VB001004"), QStringLiteral("2"), 1},
        {QStringLiteral("VE001001"), QStringLiteral("1225"), 1},
        {QStringLiteral("VE001002"), QStringLiteral("-24"), 1},
        {QStringLiteral("VO001001"), QStringLiteral("1"), 1},
        {QStringLiteral("VA002001"), QStringLiteral("682000"), 2},
    };
    EXPECT_RECORD(attesi::daFile(QStringLiteral("recordD_due_moduli.txt")), CreaRecordD(daElenco(righe), cf, false, fileInf));

    // Leaving page VX out of the list of pages changes that slot only.
    const QString senzaVX = CreaRecordD(daElenco(righe), cf, true, fileInf);
    EXPECT_EQ(slot(senzaVX, 1), QStringLiteral("V1000001 VAVBVO         "));
    QString atteso = attesi::daFile(QStringLiteral("recordD_due_moduli.txt"));
    // The same 24 characters that slot 1 covers are replaced by as many, so nothing after them
    // moves and the whole text can still be compared.
    atteso.replace(89, 24, QStringLiteral("V1000001 VAVBVO         "));
    EXPECT_RECORD(atteso, senzaVX);
}

TEST(RecordD, SenzaRigheUnRecordVuotoDelModulo1)
{
    EXPECT_RECORD(attesi::daFile(QStringLiteral("recordD_vuoto.txt")),
                  CreaRecordD(daElenco({}), QStringLiteral("01234567890"), false, fileInf));
}

TEST(RecordD, NuovoRecordPerModuloODopo75Campi)
{
    struct Caso {
        const char *nome;
        QList<RigaPagina> righe;
        QStringList moduli;  // columns 18-25 of each record
        QList<int> campi;    // slots used in each record
    };
    // Five values would fit in one record with room to spare, so only the change of module can
    // cause the split into 3 and 2.
    QList<RigaPagina> moduli1e2 = caselle(3, 1) + caselle(2, 2);
    QList<RigaPagina> modulo3 = caselle(1, 3);
    // A 40-character text whose continuation meets the 75th slot.
    QList<RigaPagina> aCavallo = caselle(74);
    aCavallo.append({QStringLiteral("VX006001"), QStringLiteral("X"), 1});
    // The text replaces the 74th row. The 73 rows before it fill slots 1 to 73, the text takes 74,
    // 75 and the first slot of the next record, and VX006001 follows in its second: 77 slots, as
    // 75 and 2.
    aCavallo[73] = {QStringLiteral("VA004001"), QString(40, u'T'), 1};
    const Caso casi[] = {
        {"75 campi", caselle(75), {"00000001"}, {75}},
        {"76 campi", caselle(76), {"00000001", "00000001"}, {75, 1}},
        {"151 campi", caselle(151), {"00000001", "00000001", "00000001"}, {75, 75, 1}},
        {"moduli 1 e 2", moduli1e2, {"00000001", "00000002"}, {3, 2}},
        {"modulo 3", modulo3, {"00000003"}, {1}},
        {"continuazione", aCavallo, {"00000001", "00000001"}, {75, 2}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        const QString t = CreaRecordD(daElenco(c.righe), cf, false, fileInf);
        // Stops here on a wrong length, because the slices taken below would otherwise fall on the
        // wrong columns.
        ASSERT_EQ(t.size(), LunghezzaRecord * c.moduli.size());
        for (qsizetype i = 0; i < c.moduli.size(); ++i) {
            const QString r = t.mid(i * LunghezzaRecord, LunghezzaRecord);
            EXPECT_EQ(r.left(17), u'D' + cf);
            EXPECT_EQ(r.mid(17, 8), c.moduli[i]);
            // The tail after the 75 slots: 1889 characters before it and 11 here, 8 blanks, the A
            // and the line end, make 1900.
            EXPECT_EQ(r.mid(1889), QStringLiteral("        A\r\n"));
            int usati = 0;
            // Counts up to the first blank slot. The bound comes first in the condition because a
            // full record has no blank slot, and a 76th would be read from the tail, where the A
            // would pass for a value.
            while (usati < CampiPerRecordD && slot(r, usati + 1).trimmed().size() > 0)
                ++usati;
            EXPECT_EQ(usati, c.campi[i]) << "record " << i + 1;
            // The count stops at the first gap, so this makes sure no value stands after it. With
            // 3 slots used it looks at 1728 characters from offset 161; with 75 it looks at none.
            EXPECT_EQ(r.mid(89 + 24 * usati, 1800 - 24 * usati).trimmed(), QString());
        }
    }
    // The continued text: slots 74 and 75 of the first record, slot 1 of the second.
    const QString t = CreaRecordD(daElenco(aCavallo), cf, false, fileInf);
    // The first piece holds 16 characters, the later ones 15, as the '+' takes one place: 16 + 15
    // + 9 = 40. The field code is repeated on each piece.
    EXPECT_EQ(slot(t, 74), QStringLiteral("VA004001") + QString(16, u'T'));
    EXPECT_EQ(slot(t, 75), QStringLiteral("VA004001+") + QString(15, u'T'));
    EXPECT_EQ(slot(t.mid(LunghezzaRecord), 1), QStringLiteral("VA004001+TTTTTTTTT      "));
    EXPECT_EQ(slot(t.mid(LunghezzaRecord), 2), QStringLiteral("VX006001X               "));
}

TEST(RecordD, FormattazionePerTipo)
{
    // The type is the second of the elements separated by ';'. The entry with " nu " shows that
    // blanks around it and its case do not matter, since its value is set to the right as a
    // number; the unknown ZZ is laid out as text, from the left.
    TipiProva tipi({QStringLiteral("VA001001=;AN"), QStringLiteral("VA001002=;PI"), QStringLiteral("VA001003=;CF"),
                    QStringLiteral("VA001004=;CB"), QStringLiteral("VA001005=;DA"), QStringLiteral("VA001006=;NU"),
                    QStringLiteral("VA001007=;NP"), QStringLiteral("VA001008=;DT"), QStringLiteral("VA001009=;N3"),
                    QStringLiteral("VA001010=;ZZ;altro"), QStringLiteral("VA001011=x; nu ;y"),
                    QStringLiteral("VA001012=;N0")});
    // Text types run on into further slots, but CF is cut at 16 characters and numbers are refused
    // when longer. N with a digit pads to that many digits without counting the sign: with N3, 7
    // gives 007, -7 gives -007, and 12345 stays whole.
    struct Caso {
        const char *campo;
        QString valore;
        QStringList slot;  // values of the slots taken; empty: an error
    } casi[] = {
        {"VA001001", QStringLiteral("  testo "), {QStringLiteral("  testo         ")}},
        {"VA001002", QStringLiteral("IT01234567890123456"), {QStringLiteral("IT01234567890123"), QStringLiteral("+456            ")}},
        {"VA001003", QStringLiteral("RSSMRA80A01H501UX"), {QStringLiteral("RSSMRA80A01H501U")}},
        {"VA001004", QStringLiteral("1"), {QStringLiteral("               1")}},
        {"VA001005", QStringLiteral("2009"), {QStringLiteral("            2009")}},
        {"VA001006", QStringLiteral("-1234"), {QStringLiteral("           -1234")}},
        {"VA001007", QStringLiteral("1234567890123456"), {QStringLiteral("1234567890123456")}},
        {"VA001008", QStringLiteral(" 05/03/2016 "), {QStringLiteral("        05032016")}},
        {"VA001009", QStringLiteral("7"), {QStringLiteral("             007")}},
        {"VA001009", QStringLiteral("-7"), {QStringLiteral("            -007")}},
        {"VA001009", QStringLiteral("12345"), {QStringLiteral("           12345")}},
        {"VA001009", QStringLiteral("abc"), {QStringLiteral("             abc")}},
        {"VA001012", QStringLiteral("0"), {QStringLiteral("               0")}},
        {"VA001010", QStringLiteral("qualsiasi testo lungo"), {QStringLiteral("qualsiasi testo "), QStringLiteral("+lungo          ")}},
        {"VA001011", QStringLiteral("5"), {QStringLiteral("               5")}},
        // A number longer than its 16 characters is not cut to its last digits.
        {"VA001007", QStringLiteral("12345678901234567"), {}},
        {"VA001006", QStringLiteral("-1234567890123456"), {}},
        {"VA001008", QStringLiteral("12345678901234567"), {}},
        // Decimals in a number of given digits are not rounded away.
        {"VA001009", QStringLiteral("7,5"), {}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.valore.toStdString());
        const QList<RigaPagina> righe = {{QLatin1String(c.campo), c.valore, 1}};
        if (c.slot.isEmpty()) {
            EXPECT_EQ(attesi::numeroErrore([&] { CreaRecordD(daElenco(righe), cf, false, tipi.percorso); }), ErrRecordTelematico);
            continue;
        }
        const QString r = CreaRecordD(daElenco(righe), cf, false, tipi.percorso);
        ASSERT_EQ(r.size(), LunghezzaRecord);
        for (qsizetype k = 0; k < c.slot.size(); ++k)
            EXPECT_EQ(slot(r, int(k) + 1), QLatin1String(c.campo) + c.slot[k]);
        // The slot after the last expected one must be blank, or a value that ran on too far would
        // go unnoticed.
        EXPECT_EQ(slot(r, int(c.slot.size()) + 1).trimmed(), QString());
    }
}

TEST(RecordD, CampiSenzaTipoOTipiNonValidi)
{
    TipiProva tipi({QStringLiteral("VA001001=solo un elemento"), QStringLiteral("VA001002=;NX"),
                    QStringLiteral("VA001003=;N"), QStringLiteral("VA001004=;AN")});
    // Gives the error number of a build with a single row, or 0 when it succeeds. The value is a
    // plain 1, so a failure can only come from the field code or from the type file.
    const auto errore = [&](const QString &campo, const QString &file) {
        return attesi::numeroErrore([&] { CreaRecordD(daElenco({{campo, QStringLiteral("1"), 1}}), cf, false, file); });
    };
    // Four ways to have no usable type: an entry without a second element, N followed by something
    // other than a digit, N alone, and a code that has no entry.
    EXPECT_EQ(errore(QStringLiteral("VA001001"), tipi.percorso), ErrRecordTelematico);
    EXPECT_EQ(errore(QStringLiteral("VA001002"), tipi.percorso), ErrRecordTelematico);
    EXPECT_EQ(errore(QStringLiteral("VA001003"), tipi.percorso), ErrRecordTelematico);
    EXPECT_EQ(errore(QStringLiteral("VZ999999"), tipi.percorso), ErrRecordTelematico);
    // A code that is not 8 characters long would shift every slot after it.
    EXPECT_EQ(errore(QStringLiteral("VA00100"), tipi.percorso), ErrRecordTelematico);
    // A missing file keeps its own error number, so it can be told apart from a field that has no
    // type.
    EXPECT_EQ(errore(QStringLiteral("VA001004"), tipi.dir.filePath(QStringLiteral("manca.INF"))), fv::ErrFileNotFound);
    // The same call with a good entry succeeds, which shows that the errors above come from the
    // entries and not from the way the file is written.
    EXPECT_EQ(errore(QStringLiteral("VA001004"), tipi.percorso), 0);
    // A text that Windows-1252 cannot hold would be written as '?'.
    EXPECT_EQ(attesi::numeroErrore([&] {
                  CreaRecordD(daElenco({{QStringLiteral("VA001004"), QString::fromUtf8("\u0141\u00f3d\u017a"), 1}}), cf,
                              false, tipi.percorso);
              }),
              ErrRecordTelematico);
}

TEST(RecordD, AvanzaLaBarraDiUnPassoPerRiga)
{
    int barra = 10;
    QList<int> valori;
    // The setter stores the value before noting it, so a later reading finds the bar where the
    // last step left it.
    const ProgressoRighe progresso{[&] { return barra; }, [&](int v) {
                                       barra = v;
                                       valori.append(v);
                                   }};
    QList<RigaPagina> righe = caselle(2);
    righe.append({QStringLiteral("VA004001"), QString(40, u'T'), 1});  // three slots, one row
    CreaRecordD(daElenco(righe), cf, false, fileInf, &progresso);
    // Three rows move the bar from 10 to 13, although they fill five slots: steps follow the rows
    // read, not the slots written.
    EXPECT_EQ(valori, (QList<int>{11, 12, 13}));
}

// One table of types serves every return of a supply: its records are those
// of a table per return, a change of the file reaches the next table, and a
// field without a type fails every return that holds it.
TEST(RecordD, UnaTabellaDeiTipiPerTuttaLaFornitura)
{
    TipiProva file({QStringLiteral("VA001001=;N5"), QStringLiteral("VA001002=;AN")});
    const QList<RigaPagina> righe = {{QStringLiteral("VA001001"), QStringLiteral("12"), 1},
                                     {QStringLiteral("VA001002"), QStringLiteral("TESTO"), 2}};
    // The reference is built from the path, before the shared table exists, and the builds that
    // share the table are held against it.
    const QString atteso = CreaRecordD(daElenco(righe), cf, false, file.percorso);
    TipiRecordD tipi(file.percorso);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CreaRecordD(daElenco(righe), cf, false, tipi), atteso) << i;
    EXPECT_EQ(slot(atteso, 1), QStringLiteral("VA001001           00012"));

    // The first field goes from N5 to AN, so 12 changes from 00012 on the right to 12 on the left
    // and slot 1 tells which version of the file was used. The third element plays no part in the
    // type.
    TipiProva altro({QStringLiteral("VA001001=;AN;altro"), QStringLiteral("VA001002=;AN")});
    // QFile::copy does not overwrite an existing file, so the old one has to go first.
    QFile::remove(file.percorso);
    QFile::copy(altro.percorso, file.percorso);
    EXPECT_EQ(CreaRecordD(daElenco(righe), cf, false, tipi), atteso); // the table as it was made
    EXPECT_EQ(slot(CreaRecordD(daElenco(righe), cf, false, file.percorso), 1), QStringLiteral("VA00100112              "));

    const QList<RigaPagina> senzaTipo = {{QStringLiteral("VA009009"), QStringLiteral("1"), 1}};
    // Asked twice of the same table: a code not found the first time must fail the second time
    // too, and not pass as known because it was already looked up.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(attesi::numeroErrore([&] { CreaRecordD(daElenco(senzaTipo), cf, false, tipi); }), ErrRecordTelematico);
    // Made outside the check on purpose: the table of a missing file can be constructed, and the
    // error comes when a build uses it. An exception raised here would end the test.
    TipiRecordD mancante(file.dir.filePath(QStringLiteral("manca.INF")));
    EXPECT_EQ(attesi::numeroErrore([&] { CreaRecordD(daElenco(righe), cf, false, mancante); }), fv::ErrFileNotFound);
}

namespace {

// What a build of D records came to: the file's bytes and the number of
// records, or the error raised.
struct EsitoRecordD {
    QByteArray byte;
    int32_t record = 0;
    int32_t errore = 0;
    QString descrizione;
    // Compares the description as well as the number, so the two builders must agree on the
    // wording of an error and not just on its kind.
    bool operator==(const EsitoRecordD &) const = default;
};

// GoogleTest finds this by its argument type when a comparison fails; without it the outcome would
// be shown as a dump of the object's raw bytes.
void PrintTo(const EsitoRecordD &e, std::ostream *os)
{
    *os << e.record << " record, errore " << e.errore << " " << e.descrizione.toStdString() << "\n"
        << e.byte.toStdString();
}

// Runs crea on an empty outcome and turns an FvError into a value that can be compared. Exceptions
// of another type pass through and fail the test.
template <typename F>
EsitoRecordD esitoDi(F &&crea)
{
    EsitoRecordD e;
    try {
        crea(e);
    } catch (const fv::FvError &err) {
        // Drops what was written before the error, so two builders that stop at different points
        // still give equal outcomes.
        e = {};
        e.errore = err.number();
        e.descrizione = err.description();
    }
    return e;
}

// The records of the text builder, in the file's code page.
EsitoRecordD comeTesto(const QList<RigaPagina> &righe, const QString &codiceFiscale, bool escludiVX,
                       const QString &fileTipi)
{
    return esitoDi([&](EsitoRecordD &e) {
        const QString t = CreaRecordD(daElenco(righe), codiceFiscale, escludiVX, fileTipi);
        e.byte = fv::cp1252::encode(t);
        // Counted on the text, whose length is a multiple of the record length when the records
        // are whole. Windows-1252 has one byte per character, so the encoded bytes divide in the
        // same way.
        e.record = int32_t(t.size() / LunghezzaRecord);
    });
}

// The records laid out straight in bytes, from the rows as the database
// holds them (UTF-8).
EsitoRecordD comeByte(const QList<RigaPagina> &righe, const QString &codiceFiscale, bool escludiVX,
                      const QString &fileTipi)
{
    // Holds the UTF-8 bytes of the rows, code and value in turn: row i has its code at 2i and its
    // value at 2i + 1. It is filled completely before the rows are made from it, so its elements
    // no longer move, and it outlives the build.
    std::vector<QByteArray> testi;
    for (const RigaPagina &r : righe) {
        testi.push_back(r.nomeCampo.toUtf8());
        testi.push_back(r.valore.toUtf8());
    }
    std::vector<RigaPaginaUtf8> utf8;
    for (qsizetype i = 0; i < righe.size(); ++i)
        utf8.push_back({testi[size_t(2 * i)], testi[size_t(2 * i + 1)], righe[i].modulo});
    return esitoDi([&](EsitoRecordD &e) {
        // Made inside esitoDi, so that an error over the type file becomes part of the outcome
        // wherever it is raised.
        TipiRecordD tipi(fileTipi);
        // AccodaRecordD appends to a buffer already in use. These 11 bytes stand for earlier
        // content, are checked after the build and then removed, so that only the records are
        // compared. The \xe0 is a Windows-1252 byte and not valid UTF-8, so it would not survive a
        // conversion of the buffer.
        e.byte = "gi\xe0 scritto";
        e.record = AccodaRecordD(e.byte, utf8, codiceFiscale, escludiVX, tipi);
        if (!e.byte.startsWith("gi\xe0 scritto"))
            ADD_FAILURE() << "what was in the buffer is gone";
        e.byte.remove(0, 11);
    });
}

} // namespace

// The supply writer lays the records out straight in the file's bytes from
// the stored UTF-8: the bytes are those of the text builder in Windows-1252,
// and so are the errors, for every type, for values beyond ASCII and for
// values the code page cannot hold.
TEST(RecordD, InByteComeNelTesto)
{
    TipiProva tipi({QStringLiteral("V1000001=;AN"), QStringLiteral("VA001001=;AN"), QStringLiteral("VA001002=;PI"),
                    QStringLiteral("VA001003=;CF"), QStringLiteral("VA001004=;CB"), QStringLiteral("VA001005=;DA"),
                    QStringLiteral("VA001006=;NU"), QStringLiteral("VA001007=;NP"), QStringLiteral("VA001008=;DT"),
                    QStringLiteral("VA001009=;N3"), QStringLiteral("VA001010=;ZZ"), QStringLiteral("VA001011=;N0")});
    // The literals are UTF-8 bytes written as escapes. Where a digit follows an escape the literal
    // is split in two, since a hexadecimal escape would take the digit in.
    const auto riga = [](const char *campo, const char *valore, int modulo = 1) {
        return RigaPagina{QString::fromUtf8(campo), QString::fromUtf8(valore), modulo};
    };
    // One value with blanks and leading zeros goes through the eleven types VA001001 to VA001011.
    // The modules run 2, 3, 1, 2 and so on, so the module changes at each row and goes down as
    // well as up.
    QList<RigaPagina> ogniTipo;
    for (int i = 1; i <= 11; ++i)
        ogniTipo.append({QStringLiteral("VA0010%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral(" 0012 "), i % 3 + 1});
    // Rows of one slot alternate with a text of 31 characters, which fills exactly two (16 + 15).
    // In UTF-8 it is 34 bytes long, so a builder that counted bytes would start a third. Together
    // they take 40 + 80 = 120 slots, more than one record holds.
    QList<RigaPagina> lunghi;
    for (int i = 0; i < 80; ++i)
        lunghi.append(riga("VA001001", i % 2 ? "caff\xc3\xa8 \xe2\x82\xac e una descrizione lunga" : "1", 2));
    const struct {
        const char *caso;
        QList<RigaPagina> righe;
        bool escludiVX = false;
    } casi[] = {
        {"nessuna riga", {}},
        {"ogni tipo su tre moduli", ogniTipo},
        {"lista delle pagine", {riga("V1000001", " VAVXVBVX")}},
        {"lista delle pagine senza VX", {riga("V1000001", " VAVXVBVX"), riga("VA001001", "VX")}, true},
        {"testi oltre ASCII e continuazioni", lunghi},
        {"codice minuscolo", {riga("va001006", "5"), riga("VA001006", "6")}},
        {"moduli 0 e 255", {riga("VA001006", "5", 0), riga("VA001006", "6", 255)}},
        {"codice fiscale tagliato con un carattere escluso", {riga("VA001003", "RSSMRA80A01H501U\xce\xa9")}},
        {"data con caratteri oltre ASCII", {riga("VA001008", "\xc4\xb1 05/03/2016 \xce\xa9")}},
        {"numeri con caratteri oltre ASCII", {riga("VA001009", "\xe2\x82\xac" "7"), riga("VA001006", "\xc3\xa8" "7")}},
        {"numero di cifre", {riga("VA001009", "7"), riga("VA001009", "-1.234"), riga("VA001011", "0")}},
        {"testo che il file non contiene", {riga("VA001006", "1"), riga("VA001001", "\xce\xa9")}},
        {"numero che non entra", {riga("VA001006", "12345678901234567")}},
        {"numero oltre ASCII che non entra", {riga("VA001006", "\xc3\xa8" "234567890123456")}},
        {"decimali", {riga("VA001009", "7,5")}},
        {"codice corto", {riga("VA00100", "1")}},
        {"codice di 8 byte e 7 caratteri", {riga("VA00100\xc3\xa8", "1")}},
        {"codice senza tipo", {riga("VA001006", "1"), riga("VZ999999", "1")}},
        {"modulo di 9 cifre", {riga("VA001006", "1", 100000000)}},
        {"modulo negativo", {riga("VA001006", "1", -1)}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        // The text builder is the reference. The cases state no expected result of their own;
        // those tests above that spell out the slots vouch for it.
        const EsitoRecordD testo = comeTesto(c.righe, cf, c.escludiVX, tipi.percorso);
        EXPECT_EQ(comeByte(c.righe, cf, c.escludiVX, tipi.percorso), testo);
        // The record count comes from an integer division that would hide a leftover tail, so the
        // size is checked against it here.
        EXPECT_TRUE(testo.errore != 0 || testo.byte.size() == testo.record * LunghezzaRecord);
    }
    EXPECT_EQ(comeByte({riga("VA001006", "1")}, cf, false, tipi.dir.filePath(QStringLiteral("manca.INF"))).errore,
              fv::ErrFileNotFound);

    // A fiscal code the file cannot hold: the text keeps it, the bytes are
    // refused, once the records are built.
    const QString cfEstero = QString::fromUtf8("\xce\xa9MEGA");
    // Neither the text builder nor the encoding raises an error for the fiscal code, which a row
    // value with the same letter would do.
    EXPECT_EQ(comeTesto({riga("VA001006", "1")}, cfEstero, false, tipi.percorso).errore, 0);
    EXPECT_EQ(comeByte({riga("VA001006", "1")}, cfEstero, false, tipi.percorso),
              (EsitoRecordD{{}, 0, ErrRecordTelematico, CaratteriNonAmmessiNelFile}));
    // With both a field without a type and a fiscal code that cannot be written, the error of the
    // field must win, as the text builder reports it. Checking the fiscal code before the rows
    // would change the message.
    EXPECT_EQ(comeByte({riga("VZ999999", "1")}, cfEstero, false, tipi.percorso),
              comeTesto({riga("VZ999999", "1")}, cfEstero, false, tipi.percorso));
}
