// Records A, B and Z of the supply and print files.
#include "RecordAttesi.h"
#include "platform/Currency.h"
#include "pages/RegoleFrontespizio.h"
#include "platform/FvError.h"
#include "workflow/ControlloRecord.h"
#include "workflow/mdTelematico.h"
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

const QString fileIni = QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/Dicor2016.INI");

QVariant importo(int64_t euro) { return QVariant::fromValue(fv::Currency::fromUnits(euro)); }

// A copy of the record-type file with one entry of RecordTipoB replaced.
class IniModificato {
public:
    IniModificato(const QString &chiave, const QString &voce)
    {
        QFile f(fileIni);
        f.open(QIODevice::ReadOnly);
        QString testo = QString::fromLatin1(f.readAll());
        const int sezione = testo.indexOf(QStringLiteral("[RecordTipoB]"));
        const int inizio = testo.indexOf(QStringLiteral("\n") + chiave + u'=', sezione) + 1;
        const int fine = testo.indexOf(u'\r', inizio);
        testo.replace(inizio, fine - inizio, voce.isNull() ? QString() : chiave + u'=' + voce);
        percorso = dir.filePath(QStringLiteral("Dicor2016.INI"));
        QFile o(percorso);
        o.open(QIODevice::WriteOnly);
        o.write(testo.toLatin1());
    }
    QTemporaryDir dir;
    QString percorso;
};

} // namespace

TEST(RecordA, CodiceFornituraAlleColonne16_20)
{
    for (const char *codice : {"IVA16", "IVC10"}) {
        const QString atteso = attesi::daColonne(QStringLiteral("1-1 \"A\"\n2-15 blanks\n16-20 \"%1\"\n21-1897 blanks\n"
                                                                "1898-1898 \"A\"\n1899-1900 CRLF")
                                                     .arg(QLatin1String(codice)));
        EXPECT_RECORD(atteso, CreaRecordA(QLatin1String(codice)));
    }
    EXPECT_EQ(attesi::numeroErrore([] { CreaRecordA(QStringLiteral("IVA2016")); }), ErrRecordTelematico);
}

TEST(RecordZ, ConteggiDeiRecordBeD)
{
    struct Caso {
        int32_t b, d;
        const char *colonne16_33;
    } casi[] = {
        {3, 0, "000000003         "},
        {1, 12, "000000001000000012"},
        {0, 0, "000000000         "},
        {0, 7, "000000000000000007"},
        {999999999, 999999999, "999999999999999999"},
    };
    for (const Caso &c : casi) {
        const QString atteso = attesi::daColonne(QStringLiteral("1-1 \"Z\"\n2-15 blanks\n16-33 \"%1\"\n34-1897 blanks\n"
                                                                "1898-1898 \"A\"\n1899-1900 CRLF")
                                                     .arg(QLatin1String(c.colonne16_33)));
        EXPECT_RECORD(atteso, CreaRecordZ(c.b, c.d)) << c.b << " " << c.d;
    }
    // A count that nine digits cannot hold is not cut to its last digits.
    EXPECT_EQ(attesi::numeroErrore([] { CreaRecordZ(1000000000, 1); }), ErrRecordTelematico);
    EXPECT_EQ(attesi::numeroErrore([] { CreaRecordZ(1, -1); }), ErrRecordTelematico);
}

TEST(RecordB, SenzaCampiIlTracciatoPredefinito)
{
    EXPECT_RECORD(attesi::daFile(QStringLiteral("recordB_annuale_vuoto.txt")), CreaRecordB({}, false, fileIni));
    EXPECT_RECORD(attesi::daFile(QStringLiteral("recordB_comunicazione_vuoto.txt")), CreaRecordB({}, true, fileIni));
    // Without values the record-type file is never read.
    EXPECT_RECORD(attesi::daFile(QStringLiteral("recordB_annuale_vuoto.txt")),
                  CreaRecordB({}, false, QStringLiteral("/nessuna/cartella/Dicor2016.INI")));
}

TEST(RecordB, DichiarazioneAnnuale)
{
    const CampiIntestazione campi = {
        {QStringLiteral("B2"), QStringLiteral("RSSMRA80A01H501U")},
        {QStringLiteral("B12"), QStringLiteral("ROSSI")},
        {QStringLiteral("B13"), QStringLiteral("MARIO")},
        {QStringLiteral("B15"), QStringLiteral("01234567890")},
        {QStringLiteral("B19p"), QStringLiteral("02")},
        {QStringLiteral("B19n"), QStringLiteral("1234567")},
        {QStringLiteral("B20n"), QStringLiteral("06")},
        {QStringLiteral("B23"), QDate(1980, 3, 5)},
        {QStringLiteral("B24m"), 1},
        {QStringLiteral("B29"), QStringLiteral("3")},
        {QStringLiteral("B33"), QStringLiteral("2")},
        {QStringLiteral("B35"), 1},
        {QStringLiteral("B67"), QStringLiteral("2 ")},
        {QStringLiteral("B68"), QStringLiteral("15/01/2015")},
        {QStringLiteral("B72f"), 1},
        {QStringLiteral("B89"), QStringLiteral("BNCLRA70B41F205X")},
        {QStringLiteral("B92"), QStringLiteral("1/3/16")},
    };
    const QString record = CreaRecordB(campi, false, fileIni);
    EXPECT_RECORD(attesi::daFile(QStringLiteral("recordB_annuale.txt")), record);
    // The selection of a supply of several returns reads the intermediary here.
    EXPECT_EQ(record.mid(1723, 16), QStringLiteral("BNCLRA70B41F205X"));
}

TEST(RecordB, Comunicazione)
{
    const CampiIntestazione campi = {
        {QStringLiteral("B2"), QStringLiteral("01234567890")},
        {QStringLiteral("B9"), QStringLiteral("ALFA S.R.L.")},
        {QStringLiteral("B12"), QStringLiteral("2015")},
        {QStringLiteral("B13"), QStringLiteral("01234567890")},
        {QStringLiteral("B14"), QStringLiteral("461000")},
        {QStringLiteral("B15"), 1},
        {QStringLiteral("B19"), QStringLiteral("2")},
        {QStringLiteral("B21"), importo(150000)},
        {QStringLiteral("B22"), QStringLiteral("7")},
        {QStringLiteral("B35"), importo(33000)},
        // Stored apart from VAT on sales and VAT deducted, the balance is
        // replaced by theirs: 33000 due and no credit.
        {QStringLiteral("B38"), importo(-5)},
        {QStringLiteral("B44"), QDate(2016, 2, 29)},
    };
    EXPECT_RECORD(attesi::daFile(QStringLiteral("recordB_comunicazione.txt")), CreaRecordB(campi, true, fileIni));
}

// The fields a record B is read back into are named from one table, and the
// check reads each back by its element: every name LeggiRecordB gives stands
// in the element it names, and no other name is taken for an element.
TEST(RecordB, CampiRilettiNominatiPerElemento)
{
    for (int n = 1; n < 128; ++n) {
        EXPECT_EQ(NomeCampoRecordB(n), QStringLiteral("B%1").arg(n));
        EXPECT_EQ(ElementoCampoRecordB(NomeCampoRecordB(n)), n) << n;
    }
    EXPECT_TRUE(NomeCampoRecordB(0).isEmpty());
    EXPECT_TRUE(NomeCampoRecordB(128).isEmpty());
    // A sex is read back as its tick.
    EXPECT_EQ(ElementoCampoRecordB(u"B24m"), 24);
    EXPECT_EQ(ElementoCampoRecordB(u"B72f"), 72);
    for (const char *nome : {"", "B", "24", "X24", "b24", "B19p", "B24mf", "Bm", "B024", "B0", "B 24", "B24 ", "B1000", "B2x4"})
        EXPECT_EQ(ElementoCampoRecordB(QString::fromLatin1(nome)), 0) << nome;
    for (const bool comunicazione : {false, true}) {
        const CampiIntestazione scritti = {
            {QStringLiteral("B2"), QStringLiteral("RSSMRA80A01H501U")}, {QStringLiteral("B12"), QStringLiteral("2015")},
            {QStringLiteral("B13"), QStringLiteral("ROSSI")},           {QStringLiteral("B29"), QStringLiteral("3")},
            {QStringLiteral("B35"), 1},                                 {QStringLiteral("B24f"), 1},
        };
        const CampiIntestazione letti = LeggiRecordB(CreaRecordB(scritti, comunicazione, fileIni), comunicazione, fileIni);
        ASSERT_FALSE(letti.isEmpty());
        for (const CampoIntestazione &c : letti) {
            const int n = ElementoCampoRecordB(c.nomeCampo);
            EXPECT_GT(n, 1) << qPrintable(c.nomeCampo);
            if (!comunicazione && n == 24)
                EXPECT_EQ(c.nomeCampo, QStringLiteral("B24f"));
            else
                EXPECT_EQ(c.nomeCampo, NomeCampoRecordB(n));
        }
        EXPECT_EQ(letti.front().nomeCampo, QStringLiteral("B2"));
        EXPECT_EQ(letti.front().valore.toString(), QStringLiteral("RSSMRA80A01H501U"));
    }
}

// The record check asks the header rule first which boxes of the record B
// read back are filled: a sex read back as its tick reaches it as that tick,
// with its letter, as the page's tick does, so that a header the pages would
// store as it is (every person's) is looked into no further than the page's
// own header; a sex given whole as a letter is what the rule looks into.
TEST(RecordB, IlSessoRilettoGiungeAllaRegolaComeLaSpuntaDellaPagina)
{
    const struct {
        const char *caso;
        bool comunicazione;
        const char *campi; // as the pages hold them, beside the fiscal code
    } casi[] = {
        {"persona di sesso maschile", false, "B29=1;B12=ROSSI;B13=MARIO;B24m=1"},
        {"persona di sesso femminile", false, "B29=1;B12=ROSSI;B13=MARIA;B24f=1"},
        {"persona con nascita, telefono e dichiarante", false,
         "B29=2;B12=ROSSI;B13=MARIO;B21=ROMA;B22=RM;B23=01/01/1980;B24m=1;B19p=0461;B19n=123456;B20n=654321;"
         "B66=VRDGPP75B02F205E;B67=1;B70=VERDI;B71=GIUSEPPE;B72f=1;B73=02/02/1975;B74=MILANO;B75=MI"},
        {"ente con dichiarante", false,
         "B29=1;B14=ROSSI SRL;B25=3;B19p=06;B19n=1234567;B66=VRDGPP75B02F205E;B70=VERDI;B71=GIUSEPPE;B72m=1"},
        {"comunicazione di una persona", true, "B10=ROSSI;B11=MARIO;B13=01234567897"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        IntestazioneInElenco pagina;
        CampiIntestazione campi{{QStringLiteral("B2"), QStringLiteral("RSSMRA80A01H501U")}};
        pagina.voci.append({campi.front().nomeCampo, campi.front().valore.toString()});
        for (const QString &v : QString::fromUtf8(c.campi).split(u';')) {
            const qsizetype uguale = v.indexOf(u'=');
            pagina.voci.append({v.left(uguale), v.mid(uguale + 1)});
            campi.append({v.left(uguale), v.mid(uguale + 1)});
        }
        const ModuloDiCasella modulo = c.comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione;
        const CampiIntestazione letti = LeggiRecordB(CreaRecordB(campi, c.comunicazione, fileIni), c.comunicazione, fileIni);
        const CaselleRiempite riletta = sendrix::CaselleDelRecordB(letti, c.comunicazione);
        EXPECT_TRUE(riletta == pagina.riempite());
        EXPECT_FALSE(riletta.elementoIntero());
        EXPECT_FALSE(riletta.dueSpunteDiUnElemento());
        // The page's header is one the rule leaves as it is.
        EXPECT_TRUE(FrontespizioComeLePagine(pagina, modulo).isEmpty());
    }
    // A sex given whole, as a letter, is one the rule looks into.
    const CaselleRiempite lettera =
        sendrix::CaselleDelRecordB({{QStringLiteral("B12"), QStringLiteral("ROSSI")}, {QStringLiteral("B24"), QStringLiteral("M")}},
                                   false);
    EXPECT_TRUE(lettera.elementoIntero());
}

TEST(RecordB, CampiCheCadonoSulloStessoElemento)
{
    // The later field wins; the two parts of a number join whatever their order.
    const QString r = CreaRecordB({{QStringLiteral("B24m"), 1},
                                   {QStringLiteral("B24f"), 1},
                                   {QStringLiteral("B19n"), QStringLiteral("555")},
                                   {QStringLiteral("B19p"), QStringLiteral("011")}},
                                  false, fileIni);
    EXPECT_EQ(r.mid(384, 1), QStringLiteral("F"));
    EXPECT_EQ(r.mid(310, 12), QStringLiteral("011555      "));
    // Keys compare without regard to case, as in the declaration model.
    const QString s = CreaRecordB({{QStringLiteral("b19N"), QStringLiteral("9")}}, false, fileIni);
    EXPECT_EQ(s.mid(310, 12), QStringLiteral("9           "));
}

// One element formatted by each type of the record-type file.
TEST(RecordB, FormattazionePerTipo)
{
    struct Caso {
        const char *chiave;  // element: 3 is 8 wide at columns 18-25, 27 is 3 wide at 412-414
        const char *tipo;
        QVariant valore;
        const char *atteso;  // nullptr: the record cannot be built
        const char *motivo = nullptr; // part of the reason given, where it matters
    } casi[] = {
        {"27", "NU", QStringLiteral("12"), "012"},
        {"27", "NU", QStringLiteral("abc"), "000"},
        {"27", "NU", QStringLiteral("7 "), "007"},
        {"27", "nu", importo(12), "012"},
        {"27", "CB", 1, "001"},
        {"3", "DT", QStringLiteral("05/03/2016"), "05032016"},
        {"3", "DA", QDate(2016, 3, 5), "05032016"},
        {"27", "DT", QStringLiteral("1/2/3"), "123"},
        {"3", "NU", QStringLiteral("1.234"), "00001234"},
        {"3", "NU", QStringLiteral("12E2"), "00001200"},
        {"3", "NU", QStringLiteral("12AB34"), "00000012"},
        {"3", "NUMERICO", QStringLiteral("99"), "00000099"},
        // An amount with zero decimals is its whole units, not a hundred times them.
        {"3", "NU", QStringLiteral("1.234,00"), "00001234"},
        {"3", "NU", QVariant::fromValue(fv::Currency::fromRaw(12340000)), "00001234"},
        // Decimals, a sign or one digit too many cannot be written.
        {"3", "NU", QStringLiteral("12,50"), nullptr, "ha dei decimali"},
        {"3", "NU", QStringLiteral("99999999,4"), nullptr, "ha dei decimali"},
        // With decimals and too large: the size is named first, on the whole
        // units as the page keeps them (ties to even).
        {"3", "NU", QStringLiteral("99999999,5"), nullptr, "non entra nelle 8 posizioni"},
        {"3", "NU", QStringLiteral("123456789,25"), nullptr, "non entra nelle 8 posizioni"},
        {"3", "NU", QVariant::fromValue(fv::Currency::fromRaw(1234567895000)), nullptr, "non entra nelle 8 posizioni"},
        {"3", "NU", QVariant::fromValue(fv::Currency::max()), nullptr, "non entra nelle 8 posizioni"},
        {"3", "NU", QVariant::fromValue(fv::Currency::fromRaw(12345)), nullptr},
        {"3", "NU", QStringLiteral("-12"), nullptr},
        {"3", "NU", QStringLiteral("12-"), nullptr},
        {"3", "NU", importo(-12), nullptr},
        {"3", "NU", QStringLiteral("-12AB"), nullptr},
        {"27", "NU", QStringLiteral("1234"), nullptr},
        {"27", "NU", QStringLiteral("1E5"), nullptr},
        // A text is never cut: longer than its element, it is an error.
        {"3", "AN", QStringLiteral("ABCDEFGH"), "ABCDEFGH"},
        {"3", "AN", QStringLiteral("ABCDEFGHIJ"), nullptr, "non entra nelle 8 posizioni"},
        {"3", "CF", QStringLiteral("ABCDEFGHI"), nullptr, "non entra nelle 8 posizioni"},
        {"3", "CF", QStringLiteral("AB"), "AB      "},
        {"3", "PR", QStringLiteral("RM"), "RM      "},
        {"3", "CN", QStringLiteral("x y"), "x y     "},
        {"3", "PI", importo(7), "7       "},
        {"3", "NN", QStringLiteral("12345"), "   12345"},
        {"3", "NN", importo(-3), nullptr},
        {"3", "NN", QStringLiteral("-3"), nullptr},
        {"3", "NN", QStringLiteral("12,5"), nullptr, "ha dei decimali"},
        {"3", "NN", QStringLiteral("123456789,5"), nullptr, "non entra nelle 8 posizioni"},
        {"3", "NN", QVariant::fromValue(fv::Currency::fromRaw(1234567895000)), nullptr, "non entra nelle 8 posizioni"},
        {"3", "NN", QStringLiteral("A-3"), "     A-3"},
        {"3", "NN", QStringLiteral("123456789"), nullptr},
        {"3", "XX", QStringLiteral("ABCDEFGH"), "ABCDEFGH"},
        {"3", "XX", QStringLiteral("ABC"), nullptr},
    };
    for (const Caso &c : casi) {
        const QString chiave = QLatin1String(c.chiave);
        const int larghezza = chiave == u"3" ? 8 : 3;
        const int colonna = chiave == u"3" ? 18 : 412;
        IniModificato ini(chiave, QStringLiteral("Prova,%1,%2").arg(larghezza).arg(QLatin1String(c.tipo)));
        const CampiIntestazione campi = {{u'B' + chiave, c.valore}};
        SCOPED_TRACE(std::string(c.tipo) + " " + c.valore.toString().toStdString());
        if (c.atteso) {
            const QString r = CreaRecordB(campi, false, ini.percorso);
            EXPECT_EQ(r.size(), LunghezzaRecord);
            EXPECT_EQ(r.mid(colonna - 1, larghezza), QLatin1String(c.atteso));
        } else if (!c.motivo) {
            EXPECT_EQ(attesi::numeroErrore([&] { CreaRecordB(campi, false, ini.percorso); }), ErrRecordTelematico);
        } else {
            try {
                CreaRecordB(campi, false, ini.percorso);
                ADD_FAILURE() << "accepted";
            } catch (const fv::FvError &e) {
                EXPECT_EQ(e.number(), ErrRecordTelematico);
                EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.motivo))) << e.description().toStdString();
            }
        }
    }
}

// Stored fields on the kind letter, the control character or the line end
// change nothing: the record keeps its shape.
TEST(RecordB, GliElementiFissiNonVengonoDaiCampi)
{
    for (const bool comunicazione : {false, true}) {
        SCOPED_TRACE(comunicazione);
        const QString vuoto = CreaRecordB({}, comunicazione, fileIni);
        const QStringList fissi = comunicazione ? QStringList{"B1", "B52", "B53"} : QStringList{"B1", "B103", "B104"};
        CampiIntestazione campi;
        for (const QString &f : fissi)
            campi.append({f, QStringLiteral("X")});
        const QString r = CreaRecordB(campi, comunicazione, fileIni);
        EXPECT_EQ(r, vuoto);
        EXPECT_TRUE(r.startsWith(u'B'));
        EXPECT_TRUE(r.endsWith(QStringLiteral("A\r\n")));
    }
}

// A text that Windows-1252 cannot hold is refused, naming the field, in
// record B and in the D records; one it can hold is written as it is.
TEST(RecordB, UnTestoFuoriDaWindows1252VieneRifiutato)
{
    const QString r = CreaRecordB({{QStringLiteral("B14"), QString::fromUtf8("Caff\u00e8 \u20ac Srl")}}, false, fileIni);
    EXPECT_TRUE(r.contains(QString::fromUtf8("Caff\u00e8 \u20ac Srl")));
    try {
        CreaRecordB({{QStringLiteral("B14"), QString::fromUtf8("\u0141\u00f3d\u017a Sp. z o.o.")}}, false, fileIni);
        ADD_FAILURE() << "accepted";
    } catch (const fv::FvError &e) {
        EXPECT_EQ(e.number(), ErrRecordTelematico);
        EXPECT_TRUE(e.description().contains(QStringLiteral("B14"))) << e.description().toStdString();
    }
}

TEST(RecordB, VoceDelTracciatoMancanteOErrata)
{
    const CampiIntestazione b29 = {{QStringLiteral("B29"), QStringLiteral("1")}};
    struct Caso {
        const char *voce;  // nullptr: no entry for element 29
    } casi[] = {{nullptr}, {"NumeroModuli,8"}, {"NumeroModuli,otto,NU"}, {"NumeroModuli,9,NU"}};
    for (const Caso &c : casi) {
        IniModificato ini(QStringLiteral("29"), c.voce ? QString::fromLatin1(c.voce) : QString());
        EXPECT_EQ(attesi::numeroErrore([&] { CreaRecordB(b29, false, ini.percorso); }), ErrRecordTelematico)
            << (c.voce ? c.voce : "(nessuna)");
        // Another element with its entry in place is still written.
        EXPECT_EQ(CreaRecordB({{QStringLiteral("B2"), QStringLiteral("X")}}, false, ini.percorso).mid(1, 1),
                  QStringLiteral("X"));
    }
    EXPECT_EQ(attesi::numeroErrore([&] { CreaRecordB(b29, false, QStringLiteral("/nessuna/cartella/Dicor2016.INI")); }),
              fv::ErrFileNotFound);
    for (const char *campo : {"B105", "B0", "Bx", "B"})
        EXPECT_EQ(attesi::numeroErrore([&] { CreaRecordB({{QLatin1String(campo), QStringLiteral("1")}}, false, fileIni); }),
                  ErrRecordTelematico)
            << campo;
    EXPECT_EQ(attesi::numeroErrore([&] { CreaRecordB({{QStringLiteral("B54"), QStringLiteral("1")}}, true, fileIni); }),
              ErrRecordTelematico);
}

// The communication's VAT due (columns 424-434) and VAT credit (435-445)
// come from VAT on sales and VAT deducted, whatever is stored for them.
TEST(RecordB, SaldoDellaComunicazioneDaIvaEsigibileEDetratta)
{
    struct Caso {
        const char *nome;
        CampiIntestazione campi;
        const char *dovuta;
        const char *credito;
    } casi[] = {
        {"debito", {{"B35", importo(400)}, {"B36", importo(300)}}, "        100", "           "},
        {"credito", {{"B35", importo(100)}, {"B36", importo(300)}}, "           ", "        200"},
        {"pari", {{"B35", importo(250)}, {"B36", importo(250)}}, "           ", "           "},
        {"solo detratta, testo memorizzato", {{"B36", QStringLiteral("1.500")}}, "           ", "       1500"},
        {"saldo memorizzato errato sostituito",
         {{"B37", importo(999)}, {"B38", importo(7)}, {"B35", QStringLiteral("400")}, {"B36", QStringLiteral("100")}},
         "        300",
         "           "},
        {"saldo senza le fonti", {{"B37", importo(999)}}, "           ", "           "},
        {"fonte che non è un importo: campi lasciati come sono",
         {{"B35", QStringLiteral("ABC")}, {"B37", importo(12)}},
         "         12",
         "           "},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        const QString r = CreaRecordB(c.campi, true, fileIni);
        ASSERT_EQ(r.size(), LunghezzaRecord);
        EXPECT_EQ(r.mid(423, 11), QLatin1String(c.dovuta));
        EXPECT_EQ(r.mid(434, 11), QLatin1String(c.credito));
    }
}

// An amount of the communication holds no sign and no decimals: the record
// is refused, naming the field.
TEST(RecordB, ImportoNegativoDellaComunicazioneRifiutato)
{
    for (const char *campo : {"B21", "B34", "B35", "B36"}) {
        SCOPED_TRACE(campo);
        try {
            CreaRecordB({{QLatin1String(campo), importo(-1)}}, true, fileIni);
            ADD_FAILURE() << "accepted";
        } catch (const fv::FvError &e) {
            EXPECT_EQ(e.number(), ErrRecordTelematico);
            EXPECT_TRUE(e.description().contains(QLatin1String(campo))) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("negativo"))) << e.description().toStdString();
        }
    }
}
