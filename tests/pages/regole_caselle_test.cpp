// The rule of every box of the form: one per box of every page, agreeing
// with the page layout that edits it and with the record type that writes it;
// and what each kind of box accepts, refuses and corrects.
#include "pages/RegoleCaselle.h"
#include "pages/CaselleModulo.h"
#include "pages/ModelloCalcolo.h"
#include "pageimages/LayoutPagina.h"
#include "workflow/TracciatiRecord.h"
#include "platform/Cp1252.h"
#include "platform/Currency.h"
#include "platform/ItalianText.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

using namespace dicor;
using Genere = RegolaCasella::Genere;
using Modello = RegolaCasella::Modello;

namespace {

QString fileDati(const char *nome)
{
    return QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/") + QString::fromLatin1(nome);
}

// The genere the page's control and style call for, where they decide it.
std::optional<Genere> genereDelControllo(const CampoPagina &campo)
{
    switch (campo.tipo) {
    case TipoControllo::CheckBox:
    case TipoControllo::OptionButton:
        return Genere::Spunta;
    case TipoControllo::ComboBox:
        return Genere::Scelta;
    case TipoControllo::TextBox:
        break;
    }
    switch (campo.stile) {
    case StileCampo::Valuta:
        return Genere::Importo;
    case StileCampo::Data:
        return Genere::Data;
    case StileCampo::CodiceFiscale:
        return Genere::CodiceFiscale;
    case StileCampo::PartitaIva:
        return Genere::PartitaIva;
    case StileCampo::Numeri:
        return Genere::Cifre;
    case StileCampo::CodiceAlfanumerico:
        return Genere::Codice;
    case StileCampo::Normale:
        break;
    }
    return std::nullopt;
}

} // namespace

// Every box of every page has its rule, which agrees with the layout (the
// control, the style, the length) and with the record-type file (the type of
// the D record's box, or of record B's element behind a header box).
TEST(RegoleCaselle, OgniCasellaDiOgniPaginaHaLaSuaRegola)
{
    const LettoreTracciati tipiD(fileDati(NomeFileTipiD));
    const LettoreTracciati tracciatiB(fileDati(NomeFileTracciatiB));
    ASSERT_TRUE(tipiD.esiste());
    ASSERT_TRUE(tracciatiB.esiste());
    static const QRegularExpression codiceB(QStringLiteral("^B([0-9]+)[A-Za-z]?$"));
    int caselle = 0;
    std::set<Genere> generi;
    for (const PageLayout *pagina : LayoutPagine()) {
        const bool comunicazione = pagina->nome == QStringLiteral("ModelloCAD");
        const bool quadro = pagina->nome.startsWith(QStringLiteral("QuadroV"));
        for (const CampoPagina &campo : pagina->campi) {
            SCOPED_TRACE((pagina->nome + u' ' + campo.codice).toStdString());
            const RegolaCasella *r = RegolaDellaCasella(
                campo.codice, comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione);
            ASSERT_NE(r, nullptr);
            ++caselle;
            generi.insert(r->genere);
            EXPECT_EQ(r->modello, comunicazione ? Modello::Comunicazione : quadro ? Modello::Quadro : Modello::Frontespizio);
            // The record type.
            QString tipo;
            int larghezza = 0;
            if (quadro) {
                tipo = tipiD.voce(QStringLiteral("RecordD"), campo.codice).value_or(QString()).section(u';', 1, 1);
            } else {
                const QRegularExpressionMatch m = codiceB.match(campo.codice);
                ASSERT_TRUE(m.hasMatch());
                const QStringList e = tracciatiB
                                          .voce(comunicazione ? QStringLiteral("RecordTipoIVC") : QStringLiteral("RecordTipoB"),
                                                m.captured(1))
                                          .value_or(QString())
                                          .split(u',');
                ASSERT_EQ(e.size(), 3);
                tipo = e[2];
                larghezza = e[1].toInt();
            }
            EXPECT_EQ(QString::fromLatin1(r->tipoRecord, qstrnlen(r->tipoRecord, 2)), tipo);
            // The layout.
            if (const std::optional<Genere> g = genereDelControllo(campo))
                EXPECT_EQ(r->genere, *g);
            if (campo.lunghezza > 0 && r->genere != Genere::Spunta)
                EXPECT_EQ(r->lunghezza, campo.lunghezza);
            // Only the amounts of the D records take a sign; every tick box
            // is a "CB", and every "CB" a tick box.
            EXPECT_EQ(r->conSegno, quadro && tipo == u"NU" && r->genere == Genere::Importo);
            if (tipo == u"CB")
                EXPECT_EQ(r->genere, Genere::Spunta);
            if (r->genere == Genere::CodiceFiscale)
                EXPECT_EQ(tipo, u"CF");
            if (r->genere == Genere::PartitaIva)
                EXPECT_EQ(tipo, u"PI");
            // No box is longer than its element of record B, and no
            // right-aligned value longer than its slot of a D record.
            if (larghezza > 0 && r->genere != Genere::Data && !campo.codice.back().isLetter())
                EXPECT_LE(r->lunghezza, larghezza);
            if (quadro && tipo != u"AN" && tipo != u"PI")
                EXPECT_LE(r->lunghezza, 16);
            // The packed table of the checks holds the same rule.
            if (quadro || comunicazione) {
                const CasellaModulo *c = CasellaDelModulo(*ChiaveCodice(QStringView(campo.codice)));
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->regola, r);
                EXPECT_EQ(c->comunicazione, comunicazione);
            }
        }
    }
    EXPECT_GT(caselle, 800);
    // The list of every rule finds the same rules again.
    for (const VoceRegola &v : TutteLeRegole())
        EXPECT_EQ(RegolaDellaCasella(v.codice, v.regola->modello == Modello::Comunicazione ? ModuloDiCasella::Comunicazione
                                                                                         : ModuloDiCasella::Dichiarazione),
                  v.regola)
            << v.codice.toStdString();
    // Every kind of box is some box's.
    EXPECT_EQ(generi.size(), 9u);
}

// The bounds of a box are those its page keeps: the layout's, and a list's
// codes; and the sex of record B is a box of its own behind its two ticks.
TEST(RegoleCaselle, ILimitiSonoQuelliDellaPagina)
{
    for (const PageLayout *pagina : LayoutPagine()) {
        const bool comunicazione = pagina->nome == QStringLiteral("ModelloCAD");
        for (const CampoPagina &campo : pagina->campi) {
            SCOPED_TRACE((pagina->nome + u' ' + campo.codice).toStdString());
            const RegolaCasella *r = RegolaDellaCasella(
                campo.codice, comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione);
            ASSERT_NE(r, nullptr);
            std::optional<int> piuBasso, piuAlto;
            for (const QString &voce : campo.voci) {
                bool ok = false;
                const int codice = voce.trimmed().section(u' ', 0, 0).toInt(&ok);
                if (!ok)
                    continue;
                piuBasso = std::min(piuBasso.value_or(codice), codice);
                piuAlto = std::max(piuAlto.value_or(codice), codice);
                // Every code of the list is accepted, as the list gives it.
                EXPECT_EQ(DifettoDelValore(*r, ValoreDellaCasella(*r, voce.left(r->lunghezza))), QString())
                    << voce.toStdString();
            }
            EXPECT_EQ(r->minimo, campo.minimo.value_or(piuBasso.value_or(RegolaCasella::SenzaMinimo)));
            EXPECT_EQ(r->massimo, campo.massimo.value_or(piuAlto.value_or(RegolaCasella::SenzaMassimo)));
        }
    }
    EXPECT_EQ(RegolaDellaCasella(u"B25")->massimo, 53);
    EXPECT_EQ(RegolaDellaCasella(u"B29")->minimo, 1);
    EXPECT_EQ(RegolaDellaCasella(u"VA012001")->massimo, 2009);
    EXPECT_FALSE(RegolaDellaCasella(u"VE022001")->conLimiti());
    for (const char16_t *sesso : {u"B24", u"B72"}) {
        const RegolaCasella *r = RegolaDellaCasella(sesso);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->genere, Genere::Sesso);
        EXPECT_EQ(r->modello, Modello::Frontespizio);
        EXPECT_EQ(QString::fromLatin1(r->tipoRecord), QStringLiteral("AN"));
    }
    EXPECT_EQ(RegolaDellaCasella(u"B24", ModuloDiCasella::Comunicazione)->genere, Genere::Importo);
}

// What an amount the program holds may be, worked out without its text, is
// what the rule says of its text: for every amount box and amounts at the
// edges of their lengths, bounds and signs.
TEST(RegoleCaselle, LImportoAmmessoComeIlSuoTesto)
{
    const int64_t importi[] = {0,  1,   -1,   9,          10,          99,         100,        101,
                               -99, 999, 1000, 9999999999, 10000000000, 99999999999, 100000000000,
                               -9999999999, -10000000000, 99999999999999, -99999999999999,
                               922337203685477, -922337203685477};
    int importiAmmessi = 0;
    for (const VoceRegola &v : TutteLeRegole()) {
        if (v.regola->genere != Genere::Importo)
            continue;
        SCOPED_TRACE(v.codice.toStdString());
        for (const int64_t n : importi) {
            const fv::Currency a = fv::Currency::fromUnits(n);
            EXPECT_EQ(ImportoAmmesso(*v.regola, a), DifettoDelValore(*v.regola, fv::italiano::amountText(a)).isEmpty())
                << n;
            importiAmmessi += ImportoAmmesso(*v.regola, a);
        }
        // Decimals never.
        EXPECT_FALSE(ImportoAmmesso(*v.regola, fv::Currency::fromRaw(15000)));
    }
    EXPECT_GT(importiAmmessi, 0);
    EXPECT_FALSE(ImportoAmmesso(*RegolaDellaCasella(u"B2"), fv::Currency::fromUnits(1)));
}

// A whole number too large for an amount in euros is the one fault the
// check of a supply's values leaves to the check of its content; in a box
// of any other rule (the percentage of VF34.9 included) the rule judges it.
TEST(RegoleCaselle, SoloOltreLaValuta)
{
    const RegolaCasella &conSegno = *RegolaDellaCasella(u"VE020001");
    const RegolaCasella &senzaSegno = *RegolaDellaCasella(u"B35", ModuloDiCasella::Comunicazione);
    const RegolaCasella &percentuale = *RegolaDellaCasella(u"VF034009");
    const struct {
        const RegolaCasella *regola;
        const char16_t *valore;
        bool oltre;
    } casi[] = {
        {&conSegno, u"999999999999999", true},   {&conSegno, u"-9999999999999999", true},
        {&conSegno, u"99999999999", false},      {&conSegno, u"922337203685477", false},
        {&conSegno, u"0999999999999999", false}, {&conSegno, u"99999999999999X9", false},
        {&senzaSegno, u"-9999999999999999", false}, {RegolaDellaCasella(u"B12"), u"9999999999999999", false},
        {&percentuale, u"999999999999999", false},  {&percentuale, u"9999999999999999", false},
        {RegolaDellaCasella(u"VA004002"), u"9999999999999999", false},
        {RegolaDellaCasella(u"VA012001"), u"9999999999999999", false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(QString::fromUtf16(c.valore).toStdString());
        EXPECT_EQ(SoloOltreLaValuta(*c.regola, QStringView(c.valore)), c.oltre);
        // It is a fault all the same wherever a value enters the program.
        if (c.oltre)
            EXPECT_NE(DifettoDelValore(*c.regola, QStringView(c.valore)), QString());
    }
    EXPECT_TRUE(conSegno.inEuro);
    EXPECT_TRUE(senzaSegno.inEuro);
    EXPECT_FALSE(percentuale.inEuro);
    // The percentage's own rule refuses a number of any length beyond it.
    for (const char16_t *v : {u"101", u"100000000000000", u"999999999999999", u"9999999999999999"})
        EXPECT_NE(DifettoDelValore(percentuale, QStringView(v)), QString()) << QString::fromUtf16(v).toStdString();
}

TEST(RegoleCaselle, CodiciCheNonSonoCaselle)
{
    EXPECT_NE(RegolaDellaCasella(u"VE022001"), nullptr);
    EXPECT_EQ(RegolaDellaCasella(u"ve022001"), nullptr);
    EXPECT_EQ(RegolaDellaCasella(u"VE022009"), nullptr);
    EXPECT_EQ(RegolaDellaCasella(u""), nullptr);
    EXPECT_EQ(RegolaDellaCasella(u"X"), nullptr);
    // The communication's boxes are not the return's, and the reverse.
    EXPECT_EQ(RegolaDellaCasella(u"B21")->genere, Genere::Testo); // the return's B21: town of birth
    EXPECT_EQ(RegolaDellaCasella(u"B35")->genere, Genere::Spunta);
    EXPECT_EQ(RegolaDellaCasella(u"B35", ModuloDiCasella::Comunicazione)->genere, Genere::Importo);
    EXPECT_FALSE(RegolaDellaCasella(u"B35", ModuloDiCasella::Comunicazione)->conSegno);
    EXPECT_EQ(RegolaDellaCasella(u"B24m")->genere, Genere::Spunta);
    EXPECT_EQ(RegolaDellaCasella(u"B24M"), RegolaDellaCasella(u"B24m"));
    EXPECT_EQ(RegolaDellaCasella(u"B24m", ModuloDiCasella::Comunicazione), nullptr);
    EXPECT_EQ(RegolaDellaCasella(u"B46", ModuloDiCasella::Comunicazione), nullptr);
    // The D records carry page codes only.
    EXPECT_EQ(RegolaDellaCasella(u"V1000001")->genere, Genere::Codice);
    EXPECT_TRUE(CasellaDelModulo(*ChiaveCodice(QStringView(u"B35")))->comunicazione);
    EXPECT_FALSE(CasellaDelModulo(*ChiaveCodice(QStringView(u"VE022001")))->comunicazione);
    // A D amount takes a sign, the percentage does not.
    EXPECT_TRUE(RegolaDellaCasella(u"VE022001")->conSegno);
    EXPECT_EQ(RegolaDellaCasella(u"VF034009")->genere, Genere::Importo);
    EXPECT_FALSE(RegolaDellaCasella(u"VF034009")->conSegno);
}

namespace {

struct CasoValore {
    const char16_t *codice;
    ModuloDiCasella modulo;
    const char16_t *valore;
    const char *difetto; // empty: accepted
};

std::ostream &operator<<(std::ostream &os, const CasoValore &c)
{
    return os << QString::fromUtf16(c.codice).toStdString() << " \"" << QString::fromUtf16(c.valore).toStdString()
              << '"';
}

constexpr ModuloDiCasella R = ModuloDiCasella::Dichiarazione;
constexpr ModuloDiCasella C = ModuloDiCasella::Comunicazione;

class ValoriDellaCasella : public ::testing::TestWithParam<CasoValore> {};

} // namespace

TEST_P(ValoriDellaCasella, DifettoDelValore)
{
    const CasoValore &c = GetParam();
    const RegolaCasella *r = RegolaDellaCasella(QStringView(c.codice), c.modulo);
    ASSERT_NE(r, nullptr);
    const QString d = DifettoDelValore(*r, QStringView(c.valore));
    EXPECT_EQ(d, QString::fromUtf8(c.difetto));
    // The same value as the records hold it.
    const QString testo = QString::fromUtf16(c.valore);
    if (fv::cp1252::canEncode(testo))
        EXPECT_EQ(DifettoDeiByte(*r, fv::cp1252::encode(testo)), d);
}

// The rule read from the bytes of the records is the rule of their text, for
// every box and values of every kind, right and wrong, in ASCII and beyond.
TEST(RegoleCaselle, IByteDelRecordComeIlLoroTesto)
{
    QList<QByteArray> valori = {
        "", " ", "1", "0", "-0", "-1", "1 ", " 1", "01", "+1", "12", "53", "54", "99", "100", "101", "255", "256",
        "2009", "2010", "1234567", "-1234567", "1.000", "1000,50", "12,5", "99999999999999", "999999999999999",
        "-999999999999999", "9999999999999999", "922337203685477", "0999999999999999", "99999999999999X9",
        "M", "F", "m", "X", "RM", "rm", "ROM", "31/12/2015", "32/13/2015", "1/2/1970", "RSSMRA80A01H501U",
        "rssmra80a01h501u", "RSS MRA80A01H501U", "RSSMRA80A01H501U  ", "RSSMRA80A01H501-", "12345678903",
        "DE123456789", "NL12345678B01", "VAVEVFVL", "VAveVF", "ABC123", "DESCRIZIONE DI UNA RIGA DI PROVA",
        "ROSSI\tMARIO", "A\r\nB", QByteArray("A\0B", 3), "\x7f", "D'\xc0ngelo", "\x80 100", "\xe0", "\x81",
        "BANCA \x93NUOVA\x94", "\xa0RM",
        // Beside the values the quick readings take: zeros, signs, lengths.
        "00", "-05", "-", "11", "-12", "12345678901234", "123456789012345", "1234567890123456",
        "12345678901234567", "ABCDEF", "ABCDEFG", "abcdef", "1 1", " ", "-12,50", "-5,5",
    };
    for (const QByteArray &v : std::as_const(valori)) {
        for (const VoceRegola &regola : TutteLeRegole()) {
            const QString testo = fv::cp1252::decode(v);
            ASSERT_EQ(DifettoDeiByte(*regola.regola, v), DifettoDelValore(*regola.regola, testo))
                << regola.codice.toStdString() << " \"" << v.toStdString() << '"';
            ASSERT_EQ(SoloOltreLaValuta(*regola.regola, QByteArrayView(v)),
                      SoloOltreLaValuta(*regola.regola, QStringView(testo)))
                << regola.codice.toStdString() << " \"" << v.toStdString() << '"';
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RegoleCaselle, ValoriDellaCasella,
    ::testing::Values(
        // Any box may be empty.
        CasoValore{u"VE022001", R, u"", ""}, CasoValore{u"VB001001", R, u"   ", ""},
        // Importo with a sign (D records).
        CasoValore{u"VE022001", R, u"1000", ""}, CasoValore{u"VE022001", R, u"-500", ""},
        CasoValore{u"VE022001", R, u"0", ""}, CasoValore{u"VE022001", R, u"+1000", "non è un importo"},
        CasoValore{u"VE022001", R, u"1.000", "non è un importo"},
        CasoValore{u"VE022001", R, u"1000,50", "ha dei decimali"},
        CasoValore{u"VE022001", R, u"-1000,50", "ha dei decimali"},
        CasoValore{u"VE022001", R, u"922337203685477,4", "ha dei decimali"},
        // Too large and with decimals: the size first, judged on the whole
        // euros as the page keeps them (ties to even), within the amounts
        // and beyond them.
        CasoValore{u"VE022001", R, u"9999999999999999,5", "è troppo grande"},
        CasoValore{u"VE022001", R, u"12345678901234567,50", "è troppo grande"},
        CasoValore{u"VE022001", R, u"-1234567890123456,5", "è troppo grande"},
        CasoValore{u"VE022001", R, u"922337203685477,5807", "è troppo grande"},
        CasoValore{u"VE022001", R, u"123.456.789.012.345.678,5", "è troppo grande"},
        CasoValore{u"VE022001", R, u"123456789012345678,5,5", "non è un importo"},
        CasoValore{u"VE022001", R, u"12345678901234567,5X", "non è un importo"},
        CasoValore{u"VE022001", R, u"0100", "ha zeri iniziali"},
        CasoValore{u"VE022001", R, u" 100", "comincia con uno spazio"},
        CasoValore{u"VE022001", R, u"100 ", "non è un importo"},
        CasoValore{u"VE022001", R, u"-0", "non è un importo"},
        CasoValore{u"VE022001", R, u"ROSSI", "non è un importo"},
        CasoValore{u"VE022001", R, u"12345678901234567", "è troppo grande"},
        // Importo without a sign: the communication, the percentage.
        CasoValore{u"B35", C, u"500", ""}, CasoValore{u"B35", C, u"-500", "il segno non è ammesso"},
        CasoValore{u"B35", C, u"123456789012", "è troppo grande"},
        CasoValore{u"B35", C, u"12345678901,49", "ha dei decimali"},
        CasoValore{u"B35", C, u"99999999999,5", "è troppo grande"},
        CasoValore{u"B35", C, u"123456789012,5", "è troppo grande"},
        CasoValore{u"VF034009", R, u"-5", "il segno non è ammesso"},
        // Below zero and with decimals where no sign is taken: the sign
        // first, the size before both.
        CasoValore{u"B35", C, u"-12,50", "il segno non è ammesso"},
        CasoValore{u"VF034009", R, u"-5,5", "il segno non è ammesso"},
        CasoValore{u"B35", C, u"-123456789012,5", "è troppo grande"},
        // Spunta.
        CasoValore{u"VF030001", R, u"1", ""}, CasoValore{u"VF030001", R, u"X", "una casella da barrare vale 1"},
        CasoValore{u"VF030001", R, u"2", "una casella da barrare vale 1"},
        CasoValore{u"B24m", R, u"1", ""}, CasoValore{u"B24m", R, u"M", "una casella da barrare vale 1"},
        // Data.
        CasoValore{u"B23", R, u"01/02/1970", ""}, CasoValore{u"B44", C, u"31/12/2015", ""},
        CasoValore{u"B23", R, u"32/13/1970", "non è una data"},
        CasoValore{u"B23", R, u"ieri", "non è una data"},
        // CodiceFiscale.
        CasoValore{u"B2", R, u"RSSMRA80A01H501U", ""}, CasoValore{u"B2", R, u"12345678903", ""},
        CasoValore{u"VD002001", R, u"RSSMRA80A01H501U  ", ""},
        CasoValore{u"B2", R, u"rssmra80a01h501u", "contiene lettere minuscole"},
        CasoValore{u"B2", C, u"RSSMRA80A01H501UX", "è più lungo di 16 caratteri"},
        CasoValore{u"B2", R, u"  RSSMRA80A01H501U", "comincia con uno spazio"},
        CasoValore{u"B2", R, u"RSS MRA80A01H501U", "contiene spazi"},
        CasoValore{u"B2", R, u"RSSMRA80A01H501-", "contiene un carattere non ammesso (\"-\")"},
        // PartitaIva.
        CasoValore{u"B15", R, u"12345678903", ""}, CasoValore{u"VA001001", R, u"DE123456789012345678", ""},
        CasoValore{u"VA001001", R, u"ATU12345678", ""},
        CasoValore{u"VA001001", R, u"de123456789", "contiene lettere minuscole"},
        CasoValore{u"VA001001", R, u"NL12345678B01", "ha lettere dopo il prefisso del paese"},
        CasoValore{u"B15", R, u"123456789031", "è più lungo di 11 caratteri"},
        // Cifre and Scelta.
        CasoValore{u"B29", R, u"3", ""}, CasoValore{u"B29", R, u"1000", "è più lungo di 3 caratteri"},
        CasoValore{u"B29", R, u"-3", "il segno non è ammesso"},
        CasoValore{u"VB001004", R, u"A1", "non è un numero di sole cifre"},
        CasoValore{u"B67", R, u"2 ", ""}, CasoValore{u"B67", R, u"X", "non è una voce dell'elenco"},
        CasoValore{u"B19", C, u"123", "è più lungo di 2 caratteri"},
        // The bounds the pages keep: a list's codes (and beyond, to the
        // page's highest), the highest and lowest values, one module at least.
        CasoValore{u"B25", R, u"1", ""}, CasoValore{u"B25", R, u"53", ""}, CasoValore{u"B25", R, u"51", ""},
        CasoValore{u"B25", R, u"54", "non è un codice dell'elenco (da 1 a 53)"},
        CasoValore{u"B25", R, u"99", "non è un codice dell'elenco (da 1 a 53)"},
        CasoValore{u"B25", R, u"0", "non è un codice dell'elenco (da 1 a 53)"},
        CasoValore{u"B67", R, u"09", ""}, CasoValore{u"B67", R, u"10", "non è un codice dell'elenco (da 1 a 9)"},
        CasoValore{u"B19", C, u"3", ""}, CasoValore{u"B19", C, u"10", "non è un codice dell'elenco (da 1 a 9)"},
        CasoValore{u"VA010001", R, u"9", ""}, CasoValore{u"VA012001", R, u"2009", ""},
        CasoValore{u"VA012001", R, u"2010", "supera il valore massimo consentito (2009)"},
        CasoValore{u"VK001002", R, u"0", ""}, CasoValore{u"VK001002", R, u"13", ""},
        CasoValore{u"VK001002", R, u"14", "supera il valore massimo consentito (13)"},
        CasoValore{u"B29", R, u"1", ""}, CasoValore{u"B29", R, u"0", "è inferiore al valore minimo consentito (1)"},
        CasoValore{u"B29", R, u"000", "è inferiore al valore minimo consentito (1)"},
        CasoValore{u"B29", R, u"256", "supera il valore massimo consentito (255)"},
        CasoValore{u"VF034009", R, u"100", ""},
        CasoValore{u"VF034009", R, u"101", "supera il valore massimo consentito (100)"},
        CasoValore{u"VF034009", R, u"100,5", "ha dei decimali"},
        CasoValore{u"VF034009", R, u"100,51", "supera il valore massimo consentito (100)"},
        CasoValore{u"VF034009", R, u"150,5", "supera il valore massimo consentito (100)"},
        // Sesso: the element of record B behind the two ticks of a sex.
        CasoValore{u"B24", R, u"M", ""}, CasoValore{u"B72", R, u"F", ""},
        CasoValore{u"B24", R, u"T", "il sesso vale \"M\" o \"F\""},
        CasoValore{u"B72", R, u"m", "il sesso vale \"M\" o \"F\""},
        // Codice.
        CasoValore{u"B22", R, u"RM", ""}, CasoValore{u"B22", R, u"rm", "contiene lettere minuscole"},
        CasoValore{u"B22", R, u"ROM", "è più lungo di 2 caratteri"},
        CasoValore{u"V1000001", R, u"VAVEVFVL", ""},
        // Testo: the characters of the records.
        CasoValore{u"B12", R, u"D'ÀNGELO MÜLLER", ""}, CasoValore{u"VB001003", R, u"Banca “Nuova” €", ""},
        // A text of a page that keeps its boxes in capitals (the Informativa,
        // the Dati anagrafici, the communication): no small letter.
        CasoValore{u"B12", R, u"D'Àngelo Müller", "contiene lettere minuscole"},
        CasoValore{u"B18", R, u"mario.rossi@esempio.it", "contiene lettere minuscole"},
        CasoValore{u"B11", C, u"MARIo", "contiene lettere minuscole"},
        CasoValore{u"B18", R, u"MARIO.ROSSI@ESEMPIO.IT", ""},
        CasoValore{u"B12", R, u"ROSSI\tMARIO", "contiene un carattere non ammesso (TAB)"},
        CasoValore{u"VB001003", R, u"\t", "contiene un carattere non ammesso (TAB)"},
        CasoValore{u"VB001003", R, u"RIGA\r\nDUE", "contiene un carattere non ammesso (a capo)"},
        CasoValore{u"VB001003", R, u"A\u0001", "contiene un carattere non ammesso (codice 1)"},
        CasoValore{u"VB001003", R, u"BANCA \u0081", "contiene un carattere non ammesso (codice 129)"},
        CasoValore{u"VB001003", R, u"\u4e2d", "contiene un carattere non ammesso (\"\u4e2d\")"},
        CasoValore{u"B13", R, u"ABCDEFGHIJKLMNOPQRSTU", "è più lungo di 20 caratteri"},
        // The control characters are refused in every kind of box.
        CasoValore{u"VE022001", R, u"10\t", "contiene un carattere non ammesso (TAB)"},
        CasoValore{u"B2", R, u"RSSMRA80A01H501U\t", "contiene un carattere non ammesso (TAB)"}));

namespace {

struct CasoCorrezione {
    const char16_t *codice;
    ModuloDiCasella modulo;
    const char16_t *valore;
    const char16_t *corretto;
};

std::ostream &operator<<(std::ostream &os, const CasoCorrezione &c)
{
    return os << QString::fromUtf16(c.codice).toStdString() << " \"" << QString::fromUtf16(c.valore).toStdString()
              << '"';
}

class CorrezioniDellaCasella : public ::testing::TestWithParam<CasoCorrezione> {};

} // namespace

// What the page would keep of a value, and that what it keeps is accepted
// where the page would accept it.
TEST_P(CorrezioniDellaCasella, ValoreDellaCasella)
{
    const CasoCorrezione &c = GetParam();
    const RegolaCasella *r = RegolaDellaCasella(QStringView(c.codice), c.modulo);
    ASSERT_NE(r, nullptr);
    const QString v = ValoreDellaCasella(*r, QStringView(c.valore));
    EXPECT_EQ(v, QString::fromUtf16(c.corretto));
    EXPECT_EQ(ValoreDellaCasella(*r, v), v) << "a corrected value stays as it is";
}

INSTANTIATE_TEST_SUITE_P(
    RegoleCaselle, CorrezioniDellaCasella,
    ::testing::Values(CasoCorrezione{u"B2", R, u"rssmra80a01h501u", u"RSSMRA80A01H501U"},
                      CasoCorrezione{u"VD002001", R, u" rss mra80a01h501u ", u"RSSMRA80A01H501U"},
                      CasoCorrezione{u"VA001001", R, u"de123", u"DE123"},
                      CasoCorrezione{u"B22", R, u" rm ", u"RM"},
                      // A no-break space is no blank: the code keeps it, as its check does.
                      CasoCorrezione{u"VA002001", R, u"\u00A0ab\u00A0", u"\u00A0AB\u00A0"},
                      CasoCorrezione{u"VE022001", R, u"1.000", u"1000"},
                      CasoCorrezione{u"VE022001", R, u" -0500 ", u"-500"},
                      CasoCorrezione{u"VE022001", R, u"1000,50", u"1000"},
                      CasoCorrezione{u"VE022001", R, u"1.001,5", u"1002"},
                      CasoCorrezione{u"VE022001", R, u"mille", u"mille"},
                      CasoCorrezione{u"B35", C, u"-500", u"-500"},
                      CasoCorrezione{u"VF030001", R, u" 1", u"1"},
                      CasoCorrezione{u"VF030001", R, u"0", u""},
                      CasoCorrezione{u"B23", R, u"1/2/1970", u"01/02/1970"},
                      CasoCorrezione{u"B23", R, u"01021970", u"01/02/1970"},
                      CasoCorrezione{u"B12", R, u"ROSSI\tMARIO", u"ROSSI MARIO"},
                      // A text as stored: without the blanks at its ends, in
                      // capitals where the page keeps them.
                      CasoCorrezione{u"B12", R, u" rossi ", u"ROSSI"},
                      CasoCorrezione{u"B18", R, u"mario.rossi@esempio.it", u"MARIO.ROSSI@ESEMPIO.IT"},
                      CasoCorrezione{u"B10", C, u"  bianchi", u"BIANCHI"},
                      CasoCorrezione{u"VB001003", R, u" banca nuova ", u"banca nuova"},
                      CasoCorrezione{u"VB001003", R, u"banca\r\nnuova", u"banca  nuova"},
                      CasoCorrezione{u"B13", R, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"ABCDEFGHIJKLMNOPQRST"},
                      // Blanks dropped first, then cut: 24 letters after
                      // blanks fill the surname's 24 and lose none; a cut
                      // that ends on a blank leaves none after the text.
                      CasoCorrezione{u"B12", R, u"  dell'ancora de santis ab", u"DELL'ANCORA DE SANTIS AB"},
                      CasoCorrezione{u"B12", R, u"   dell'ancora de santis abc", u"DELL'ANCORA DE SANTIS AB"},
                      CasoCorrezione{u"B13", R, u" ABCDEFGHIJKLMNOPQRS TUV", u"ABCDEFGHIJKLMNOPQRS"},
                      CasoCorrezione{u"B29", R, u" 3 ", u"3"},
                      CasoCorrezione{u"B67", R, u"2 ", u"2 "},
                      // A line of a list that begins with a blank gives its code.
                      CasoCorrezione{u"B25", R, u" 2", u"2"},
                      CasoCorrezione{u"B24", R, u" f ", u"F"},
                      CasoCorrezione{u"B72", R, u"t", u"T"}));

// A corrected value of every box is one the box accepts, for the values the
// pages take from their users.
TEST(RegoleCaselle, IlValoreCorrettoEAccettato)
{
    for (const VoceRegola &v : TutteLeRegole()) {
        SCOPED_TRACE(v.codice.toStdString());
        const RegolaCasella &r = *v.regola;
        QString esempio;
        switch (r.genere) {
        case Genere::Importo:
            esempio = r.conSegno ? QStringLiteral("-1.234") : r.conLimiti() ? QStringLiteral("1") : QStringLiteral("1.234");
            break;
        case Genere::Spunta:
            esempio = QStringLiteral("1");
            break;
        case Genere::Data:
            esempio = QStringLiteral("1/2/2015");
            break;
        case Genere::CodiceFiscale:
            esempio = QStringLiteral("rssmra80a01h501u");
            break;
        case Genere::PartitaIva:
            esempio = QStringLiteral("1234567890 3");
            break;
        case Genere::Cifre:
        case Genere::Scelta:
            esempio = QStringLiteral(" 1 ");
            break;
        case Genere::Codice:
            esempio = QStringLiteral("ab");
            break;
        case Genere::Testo:
            esempio = QStringLiteral("nome\tcognome");
            break;
        case Genere::Sesso:
            esempio = QStringLiteral("f ");
            break;
        }
        EXPECT_EQ(DifettoDelValore(r, ValoreDellaCasella(r, esempio)), QString());
    }
}
