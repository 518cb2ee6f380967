// The header as its pages keep it: one description of the exclusions and
// dependencies of the header pages, and the rule that brings a stored header
// to what the pages would store.
#include "pages/RegoleFrontespizio.h"

#include <gtest/gtest.h>

#include <bitset>
#include <random>

using namespace dicor;

namespace {

// "B12=ROSSI;B13=MARIO" as a header.
IntestazioneInElenco intestazione(const char *voci)
{
    // Entries keep the order of the text, which matters where the rule goes by loading order, as
    // with two ticks for the sex. Empty parts are skipped, so "" gives a header with no entries.
    IntestazioneInElenco i;
    for (const QString &v : QString::fromUtf8(voci).split(u';', Qt::SkipEmptyParts)) {
        // The cut is at the first '=', so "B66=" gives the code B66 with an empty value. Without
        // an '=' the index is -1 and the whole text would become both code and value, so each
        // entry needs one.
        const qsizetype uguale = v.indexOf(u'=');
        i.voci.append({v.left(uguale), v.mid(uguale + 1)});
    }
    return i;
}

// Writes the header back in the form intestazione reads, in stored order, so that one string
// comparison checks codes, values and order together.
QString comeTesto(const IntestazioneInElenco &i)
{
    QStringList t;
    for (const auto &[c, v] : i.voci)
        t << c + u'=' + v;
    return t.join(u';');
}

// One header before the rule, with what is expected after it. The form has to be given because the
// same code differs between the two: B9 is part of the kind of declaration in one and the
// denomination in the other.
struct CasoFrontespizio {
    const char *caso;
    bool comunicazione;
    const char *prima;
    const char *dopo;  // the header kept, in its order
    // Empty when the rule changes nothing; a value rewritten and then dropped gives two notes, one
    // for each step.
    const char *note;  // the notes, joined by "|"
};

// Links chain: with B14, B25, B12 and B13 filled, the surname B12 drops the denomination B14, and
// B25, which depends on B14, goes with it. A sex given as a letter first becomes its tick: B24=F
// turns into B24f=1, and with no B12 that tick is dropped in its turn. The forms differ too: a
// first name alone is dropped in a declaration but stays in a communication.
const CasoFrontespizio casi[] = {
    {"una persona resta com'è", false, "B12=ROSSI;B13=MARIO;B21=MILANO;B24m=1", "B12=ROSSI;B13=MARIO;B21=MILANO;B24m=1",
     ""},
    {"un ente resta com'è", false, "B14=ROSSI SRL;B25=37", "B14=ROSSI SRL;B25=37", ""},
    {"persona ed ente: restano cognome e nome", false, "B14=ROSSI SRL;B25=37;B12=ROSSI;B13=MARIO",
     "B12=ROSSI;B13=MARIO",
     "B14: \"ROSSI SRL\" tolto: c'è il cognome (B12)|B25: \"37\" tolto: c'è il cognome (B12), che toglie la "
     "denominazione (B14)"},
    {"persona senza cognome ed ente", false, "B14=ROSSI SRL;B13=MARIO", "B14=ROSSI SRL",
     "B13: \"MARIO\" tolto: manca il cognome (B12)"},
    {"solo cognome ed ente", false, "B12=ROSSI;B14=ROSSI SRL", "B12=ROSSI",
     "B14: \"ROSSI SRL\" tolto: c'è il cognome (B12)"},
    {"un nome senza cognome non toglie la denominazione", false, "B13=MARIO;B14=ROSSI SRL", "B14=ROSSI SRL",
     "B13: \"MARIO\" tolto: manca il cognome (B12)"},
    {"il sesso in lettera senza cognome", false, "B14=ROSSI SRL;B24=F", "B14=ROSSI SRL",
     "B24: \"F\" scritto come sesso F (B24f): la pagina tiene il sesso come casella da barrare|B24f: barratura "
     "tolta: manca il cognome (B12)"},
    {"il sesso in lettera diventa la spunta", false, "B12=ROSSI;B24=M", "B12=ROSSI;B24m=1",
     "B24: \"M\" scritto come sesso M (B24m): la pagina tiene il sesso come casella da barrare"},
    {"il sesso del dichiarante in minuscolo", false, "B66=VRDGPP75B02F205E;B72=f", "B66=VRDGPP75B02F205E;B72f=1",
     "B72: \"f\" scritto come sesso F del dichiarante (B72f): la pagina tiene il sesso come casella da barrare"},
    {"la spunta vince sulla lettera", false, "B12=ROSSI;B24=M;B24f=1", "B12=ROSSI;B24f=1",
     "B24: \"M\" tolto: c'è il sesso F (B24f)"},
    {"un sesso che non è M né F", false, "B12=ROSSI;B24=X", "B12=ROSSI", "B24: \"X\" tolto: il sesso è M o F"},
    {"due sessi: resta quello caricato per ultimo", false, "B12=ROSSI;B24m=1;B24f=1", "B12=ROSSI;B24f=1",
     "B24m: barratura tolta: c'è il sesso F (B24f)"},
    {"sesso del dichiarante senza il suo codice fiscale", false, "B72m=1", "",
     "B72m: barratura tolta: manca il codice fiscale del dichiarante (B66)"},
    {"natura giuridica senza denominazione", false, "B25=37", "", "B25: \"37\" tolto: manca la denominazione (B14)"},
    {"dichiarante senza codice fiscale", false, "B67=1;B70=BIANCHI;B66=", "",
     "B67: \"1\" tolto: manca il codice fiscale del dichiarante (B66)|B70: \"BIANCHI\" tolto: manca il codice "
     "fiscale del dichiarante (B66)"},
    {"CAF e professionista: resta il professionista", false, "B94=AAA;B95=123;B96=BBB", "B96=BBB",
     "B94: \"AAA\" tolto: c'è il codice fiscale del professionista (B96)|B95: \"123\" tolto: c'è il codice "
     "fiscale del professionista (B96), che toglie il codice fiscale del responsabile del CAF (B94)"},
    {"il codice del CAF senza responsabile", false, "B95=123;B97=1", "B97=1",
     "B95: \"123\" tolto: manca il codice fiscale del responsabile del CAF (B94)"},
    {"righe dell'organo di controllo senza il codice soggetto", false, "B33=1;B34=AAA;B37=BBB;B38=1;B45=2;B47=1",
     "B33=1;B34=AAA;B45=2;B47=1",
     "B37: \"BBB\" tolto: manca il codice soggetto del componente 2 dell'organo di controllo (B36)|B38: barratura tolta: "
     "manca il codice soggetto del componente 2 dell'organo di controllo (B36)"},
    {"il tipo di dichiarazione resta come caricato", false, "B9=1;B10=1", "B9=1;B10=1", ""},
    {"telefono intero", false, "B19=0461 123456", "B19p=0461;B19n=123456",
     "B19: \"0461 123456\" scritto come B19p \"0461\" e B19n \"123456\": prefisso e numero come li tiene la pagina"},
    {"telefono intero accanto alle sue parti", false, "B19=0461123456;B19p=0461;B19n=123456",
     "B19p=0461;B19n=123456", "B19: \"0461123456\" tolto: il numero è già in B19p e B19n"},
    {"telefono di sole cifre oltre le 8 del numero", false, "B19=3331234567", "B19p=33;B19n=31234567",
     "B19: \"3331234567\" scritto come B19p \"33\" e B19n \"31234567\": prefisso e numero come li tiene la pagina"},
    {"fax con lettere", false, "B20=0461 abc", "",
     "B20: \"0461 abc\" tolto: non è un prefisso di al più 4 cifre e un numero di al più 8 cifre"},
    {"comunicazione: il cognome toglie la denominazione", true, "B9=ROSSI SRL;B10=ROSSI;B11=MARIO",
     "B10=ROSSI;B11=MARIO", "B9: \"ROSSI SRL\" tolto: c'è il cognome (B10)"},
    {"comunicazione: la denominazione toglie il nome", true, "B9=ROSSI SRL;B11=MARIO", "B9=ROSSI SRL",
     "B11: \"MARIO\" tolto: c'è la denominazione (B9)"},
    {"comunicazione: il nome da solo resta", true, "B11=MARIO", "B11=MARIO", ""},
    {"comunicazione: dichiarante e intermediario senza codice fiscale", true, "B19=1;B20=01234567897;B41=123;B45=1",
     "",
     "B19: \"1\" tolto: manca il codice fiscale del dichiarante (B18)|B20: \"01234567897\" tolto: manca il codice "
     "fiscale del dichiarante (B18)|B41: \"123\" tolto: manca il codice fiscale dell'intermediario (B40)|B45: "
     "barratura tolta: manca il codice fiscale dell'intermediario (B40)"},
    {"comunicazione: due impegni", true, "B40=AAA;B42=1;B43=1", "B40=AAA;B43=1",
     "B42: barratura tolta: c'è l'impegno a trasmettere la comunicazione predisposta (B43)"},
};

} // namespace

// The rule works on the header in place and returns the list of its changes, so each row needs
// both comparisons: the header alone would not show why a value went.
TEST(RegoleFrontespizio, LIntestazioneComeLaTengonoLePagine)
{
    for (const CasoFrontespizio &c : casi) {
        SCOPED_TRACE(c.caso);
        IntestazioneInElenco i = intestazione(c.prima);
        // Empty values go before the rule runs, so the row with "B66=" stands for a header without
        // the declarant's tax code, and its B67 and B70 are dropped.
        i.voci.removeIf([](const auto &v) { return v.second.isEmpty(); });
        QStringList note;
        for (const ModificaFrontespizio &m : FrontespizioComeLePagine(
                 i, c.comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione))
            note << m.nota(m.codice);
        EXPECT_EQ(comeTesto(i), QString::fromUtf8(c.dopo));
        EXPECT_EQ(note.join(u'|'), QString::fromUtf8(c.note));
        // What the rule leaves, it leaves as it is.
        EXPECT_TRUE(FrontespizioComeLePagine(i, c.comunicazione ? ModuloDiCasella::Comunicazione
                                                                 : ModuloDiCasella::Dichiarazione)
                        .isEmpty());
    }
}

// A telephone is split into a prefix of at most 4 digits and a number of at most 8, or refused as
// a whole. Digits alone are cut from the right: 3331234567 has 10, so the last 8 are the number
// and 33 the prefix, while exactly 8 leave the prefix empty. With separators the later groups are
// joined before they are measured, so "0461 12345 6789" fails on a number of 9.
TEST(RegoleFrontespizio, IlTelefonoComeLoTieneLaPagina)
{
    using Parti = std::optional<std::pair<QString, QString>>;
    // Inside this test the name hides the table of header rows above.
    const struct {
        const char *dato;
        // No value means the text cannot be split; a pair of empty strings is a success, the
        // answer for an empty text.
        Parti atteso;
    } casi[] = {
        {"0461 123456", std::pair{QStringLiteral("0461"), QStringLiteral("123456")}},
        {" 0461/123456 ", std::pair{QStringLiteral("0461"), QStringLiteral("123456")}},
        {"0461 - 12345678", std::pair{QStringLiteral("0461"), QStringLiteral("12345678")}},
        {"12345678", std::pair{QString(), QStringLiteral("12345678")}},
        {"", std::pair{QString(), QString()}},
        // Digits alone as record B reads its 12: the number the last 8.
        {"123456789", std::pair{QStringLiteral("1"), QStringLiteral("23456789")}},
        {"3331234567", std::pair{QStringLiteral("33"), QStringLiteral("31234567")}},
        {"046112345678", std::pair{QStringLiteral("0461"), QStringLiteral("12345678")}},
        {"0461123456789", std::nullopt},    // beyond record B's 12
        // Groups: the first the prefix, the rest the number.
        {"0461 12 34 56", std::pair{QStringLiteral("0461"), QStringLiteral("123456")}},
        {"0461-1234 567", std::pair{QStringLiteral("0461"), QStringLiteral("1234567")}},
        {"0461.12.34.56", std::pair{QStringLiteral("0461"), QStringLiteral("123456")}},
        {"333 / 123 45 67", std::pair{QStringLiteral("333"), QStringLiteral("1234567")}},
        {"04611 123456", std::nullopt},     // a prefix of 5
        {"0461 123456789", std::nullopt},   // a number of 9
        {"0461 12345 6789", std::nullopt},  // a number of 9 in groups
        {"0461 abc", std::nullopt},
        {"0461 12a34", std::nullopt},
        {"+39 0461 123456", std::nullopt},
        {"(0461) 123456", std::nullopt},
        {"0461/", std::nullopt},
        {"/0461 123456", std::nullopt},
    };
    for (const auto &c : casi)
        EXPECT_EQ(TelefonoComeLaPagina(QString::fromUtf8(c.dato)), c.atteso) << c.dato;
}

// The check of every record B, and the rule itself, ask first whether the
// links have anything to drop, from the elements filled alone: over every
// header of the elements the links name (each filled or not, in random
// draws), it answers yes exactly where the rule taken whole drops a value.
TEST(RegoleFrontespizio, LaDomandaDaiSoliElementiPieniConcordaConLaRegola)
{
    for (const ModuloDiCasella modulo : {ModuloDiCasella::Dichiarazione, ModuloDiCasella::Comunicazione}) {
        const bool comunicazione = modulo == ModuloDiCasella::Comunicazione;
        // The elements of record B behind the boxes the links name.
        QList<int> elementi;
        // Reads the digits after the first letter and stops at the next character that is not one,
        // so B24m and B24f both give 24, the one element behind the two ticks.
        const auto elemento = [](const QString &codice) {
            int n = 0;
            for (qsizetype i = 1; i < codice.size() && codice[i].isDigit(); ++i)
                n = n * 10 + codice[i].digitValue();
            return n;
        };
        // These must be the pages whose links the rule applies for this form: an element named
        // only on a page left out would never be drawn.
        const QList<PaginaFrontespizio> pagine =
            comunicazione ? QList{PaginaFrontespizio::Comunicazione}
                          : QList{PaginaFrontespizio::Informativa, PaginaFrontespizio::DatiAnagrafici,
                                  PaginaFrontespizio::Attestazioni};
        // Sources and targets are both collected, each number once, since a repeated one would be
        // drawn twice and could put the same code in the header twice.
        for (const PaginaFrontespizio p : pagine)
            for (const LegameFrontespizio &l : LegamiDellaPagina(p))
                for (const QString &c : QStringList{l.sorgente} + l.bersagli)
                    if (!elementi.contains(elemento(c)))
                        elementi << elemento(c);
        // The fixed seed gives the same draws on every run, so a header that fails can be found
        // again.
        std::mt19937 caso(20160);
        for (int prova = 0; prova < 4000; ++prova) {
            // Bit n stands for element n, so the numbers must stay below 128; set throws beyond
            // that.
            std::bitset<128> pieni;
            // The rule taken whole: the header says two ticks of one
            // element are filled, so that nothing is passed over.
            struct SenzaScorciatoia : IntestazioneInElenco {
                CaselleRiempite riempite() const override
                {
                    // The two ticks are added to the answer only, not to voci: the real boxes are
                    // still reported, and the rule finds no B99 value to drop.
                    CaselleRiempite r = IntestazioneInElenco::riempite();
                    r.aggiungi(u"B99m");
                    r.aggiungi(u"B99f");
                    return r;
                }
            } intestazione;
            for (const int n : elementi) {
                if (caso() % 3 != 0)
                    continue;
                // The bits and the header are filled in step; otherwise the two answers compared
                // below would be about different headers.
                pieni.set(size_t(n));
                // The sex as record B holds it, as its tick.
                if (!comunicazione && (n == 24 || n == 72))
                    intestazione.voci.append({QStringLiteral("B%1%2").arg(n).arg(QChar(caso() % 2 ? u'm' : u'f')),
                                              QStringLiteral("1")});
                else
                    intestazione.voci.append({QStringLiteral("B%1").arg(n), QStringLiteral("1")});
            }
            // Copied before the rule runs, because the rule removes entries in place and the
            // failure text has to list the codes as drawn.
            const QList<std::pair<QString, QString>> prima = intestazione.voci;
            // Any change counts as a drop here, which needs the sex to be drawn as a tick: a
            // letter would come back as a rewrite.
            const bool togliere = !FrontespizioComeLePagine(intestazione, modulo).isEmpty();
            // The question sees only the bits, while the rule worked from the entries. The lambda
            // runs only when the comparison fails.
            EXPECT_EQ(LegamiDaApplicare(pieni, modulo), togliere)
                << (comunicazione ? "comunicazione: " : "dichiarazione: ") << [&] {
                       QStringList c;
                       for (const auto &[codice, valore] : prima)
                           c << codice;
                       return c.join(u' ').toStdString();
                   }();
        }
    }
}
