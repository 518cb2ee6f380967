// The configuration a menu page carries, and the placeholders of the list query.
#include "PaginaFinta.h"
#include "explorer/ConfigurazionePagina.h"
#include "explorer/VariabiliGlobali.h"

#include <gtest/gtest.h>

using namespace dicor;
using explorertest::ElementiValidi;

namespace {

// For pages that should be accepted. LeggiConfigurazione returns either a configuration or an
// error; an error is reported as a failure with its reason, and a default configuration is
// returned so that the caller's checks can still run. ADD_FAILURE is used because the fatal macros
// need a function returning void.
ConfigurazionePagina Leggi(const ElementiPagina &e)
{
    auto r = LeggiConfigurazione(e);
    if (const auto *errore = std::get_if<ErrorePagina>(&r))
        ADD_FAILURE() << errore->motivo.toStdString();
    return std::get_if<ConfigurazionePagina>(&r) ? std::get<ConfigurazionePagina>(r) : ConfigurazionePagina{};
}

// The counterpart of Leggi for pages that should be refused: it returns the error, or nullopt when
// the page was read without one.
std::optional<ErrorePagina> Errore(const ElementiPagina &e)
{
    auto r = LeggiConfigurazione(e);
    if (const auto *errore = std::get_if<ErrorePagina>(&r))
        return *errore;
    return std::nullopt;
}

TEST(ConfigurazionePaginaTest, PaginaCompleta)
{
    ElementiPagina e = ElementiValidi(3);
    // A number of buttons with an optional star after it: "3*" is read as {3, true} and the plain
    // "1" as {1, false}.
    e.testi[QStringLiteral("PulsantiSchedaInput1")] = QStringLiteral("3*");
    e.testi[QStringLiteral("PulsantiSchedaInput2")] = QStringLiteral("1");
    // Two print cards but a title for the first alone, to show that the second title may be
    // missing.
    e.testi[QStringLiteral("TotaleSchedeStampa")] = QStringLiteral("2");
    e.testi[QStringLiteral("TitoloSchedaStampa1")] = QStringLiteral("Elenco");
    e.testi[QStringLiteral("TotaleMacro")] = QStringLiteral("2");
    e.testi[QStringLiteral("Macro1")] = QStringLiteral("fvInput1");
    e.testi[QStringLiteral("Macro2")] = QStringLiteral("Ruolo_Admin");
    // The spaces belong to the test: a count is trimmed before it is read.
    e.testi[QStringLiteral("TotaleVariabili")] = QStringLiteral(" 1 ");
    e.testi[QStringLiteral("Variabile1")] = QStringLiteral("Utente");

    const ConfigurazionePagina c = Leggi(e);
    EXPECT_EQ(c.nSchedeInput, 3);
    EXPECT_EQ(c.comandoSchedeInput, "&Invia");
    EXPECT_EQ(c.titoliSchedeInput, QStringList({"Scheda 1", "Scheda 2", "Scheda 3"}));
    ASSERT_EQ(c.pulsantiScheda.size(), 3);
    EXPECT_EQ(c.pulsantiScheda[0], (PulsantiScheda{3, true}));
    EXPECT_EQ(c.pulsantiScheda[1], (PulsantiScheda{1, false}));
    // Nothing was set for the third card here, so this is what the ready-made valid page carries.
    EXPECT_EQ(c.pulsantiScheda[2], (PulsantiScheda{0, false}));
    // The sum over the cards: 3 + 1 + 0.
    EXPECT_EQ(c.TotalePulsanti(), 4);
    EXPECT_EQ(c.nSchedeStampa, 2);
    EXPECT_EQ(c.titoliSchedeStampa, QStringList({"Elenco", ""})); // a missing title is no fault
    EXPECT_EQ(c.idHelp, 108);
    EXPECT_EQ(c.macro, QStringList({"fvInput1", "Ruolo_Admin"}));
    EXPECT_EQ(c.variabili, QStringList({"Utente"}));
    // The valid page names no table in SqlFrom, and without one there is no list.
    EXPECT_FALSE(c.Elenco());
}

TEST(ConfigurazionePaginaTest, ConUnElenco)
{
    ElementiPagina e = ElementiValidi(1);
    // Naming a table is what gives the page a list, and from then on TotaleChiaviRicerca is
    // required.
    e.testi[QStringLiteral("SqlFrom")] = QStringLiteral("Rubrica");
    e.testi[QStringLiteral("TotaleChiaviRicerca")] = QStringLiteral("0");
    e.testi[QStringLiteral("CampiIntestazione")] = QStringLiteral("Nome,Codice");
    ConfigurazionePagina c = Leggi(e);
    EXPECT_TRUE(c.Elenco());
    EXPECT_EQ(c.chiaviRicerca, QStringList({""})); // one empty order when there are none
    EXPECT_EQ(c.campiIntestazione, QStringList({"Nome", "Codice"}));
    // The title is optional, so a page without one can be told from a page with an empty one.
    EXPECT_FALSE(c.titoloElenco.has_value());

    // The same elements are reused, so these values replace the earlier ones, and SqlFrom and the
    // header fields still apply.
    e.testi[QStringLiteral("TotaleChiaviRicerca")] = QStringLiteral("2");
    e.testi[QStringLiteral("ChiaveRicerca1")] = QStringLiteral("Nome");
    e.testi[QStringLiteral("ChiaveRicerca2")] = QStringLiteral("Codice");
    e.testi[QStringLiteral("TitoloElenco")] = QStringLiteral("Rubrica clienti");
    c = Leggi(e);
    EXPECT_EQ(c.chiaviRicerca, QStringList({"Nome", "Codice"}));
    EXPECT_EQ(c.titoloElenco, QStringLiteral("Rubrica clienti"));
}

// Each case takes one element away or spoils it; the reading names it.
struct CasoDifetto {
    // Both the element to spoil and the name the error must report.
    const char *id;
    const char *testo; // nullptr: the element is missing
};

// GoogleTest finds this by argument lookup and uses it in its messages. Without it the struct
// would be printed as raw bytes, that is as pointer values that say nothing about the case.
void PrintTo(const CasoDifetto &c, std::ostream *os)
{
    *os << c.id << '=' << (c.testo ? c.testo : "(missing)");
}

class DifettoTest : public ::testing::TestWithParam<CasoDifetto> {};

TEST_P(DifettoTest, ElementoRichiesto)
{
    const CasoDifetto &c = GetParam();
    // Two cards and one macro, so that TitoloSchedaInput2, PulsantiSchedaInput2 and Macro1 are
    // really required; on a smaller page their absence would be no fault.
    ElementiPagina e = ElementiValidi(2);
    e.testi[QStringLiteral("TotaleMacro")] = QStringLiteral("1");
    e.testi[QStringLiteral("Macro1")] = QStringLiteral("fvElenco");
    const QString id = QString::fromUtf8(c.id);
    if (c.testo)
        e.testi[id] = QString::fromUtf8(c.testo);
    else
        e.testi.remove(id);
    const auto errore = Errore(e);
    // Fatal, because the lines below dereference the result.
    ASSERT_TRUE(errore.has_value()) << c.id;
    EXPECT_EQ(errore->elemento, id);
    // The reason is the text a person reads, so it has to name the element too, not just the
    // elemento field.
    EXPECT_TRUE(errore->motivo.contains(id)) << errore->motivo.toStdString();
}

// 256 is one more than the largest count accepted. An element can appear twice, once missing and
// once unreadable, since both must lead to an error that names it.
INSTANTIATE_TEST_SUITE_P(
    Difetti, DifettoTest,
    ::testing::Values(CasoDifetto{"TotaleSchedeInput", nullptr}, CasoDifetto{"TotaleSchedeInput", "due"},
                      CasoDifetto{"TotaleSchedeInput", "256"}, CasoDifetto{"TotaleSchedeInput", "-1"},
                      CasoDifetto{"TotaleSchedeInput", ""}, CasoDifetto{"ComandoSchedeInput", nullptr},
                      CasoDifetto{"TitoloSchedaInput2", nullptr}, CasoDifetto{"PulsantiSchedaInput1", nullptr},
                      CasoDifetto{"PulsantiSchedaInput2", "tre"}, CasoDifetto{"TotaleSchedeStampa", nullptr},
                      CasoDifetto{"IDHelp", nullptr}, CasoDifetto{"IDHelp", "aiuto"},
                      CasoDifetto{"TotaleMacro", nullptr}, CasoDifetto{"Macro1", nullptr},
                      CasoDifetto{"TotaleVariabili", "x"}, CasoDifetto{"SqlSelect", nullptr},
                      CasoDifetto{"SqlFrom", nullptr}, CasoDifetto{"SqlWhere", nullptr},
                      CasoDifetto{"txtInterfaceVB", nullptr}));

TEST(ConfigurazionePaginaTest, SenzaSchedeNonServonoITitoli)
{
    ElementiPagina e = ElementiValidi(0);
    // On a page with two cards this absence is a fault, as DifettoTest shows; with none the
    // element is not looked for.
    e.testi.remove(QStringLiteral("ComandoSchedeInput"));
    EXPECT_EQ(Leggi(e).nSchedeInput, 0);
}

// An explicit "0" is accepted and gives one empty order, but leaving the element out of a page
// with a list is an error.
TEST(ConfigurazionePaginaTest, ElencoSenzaOrdiniRichiesti)
{
    ElementiPagina e = ElementiValidi(1);
    e.testi[QStringLiteral("SqlFrom")] = QStringLiteral("Rubrica");
    const auto errore = Errore(e);
    ASSERT_TRUE(errore);
    EXPECT_EQ(errore->elemento, "TotaleChiaviRicerca");
}

TEST(ConfigurazionePaginaTest, TroppiPulsanti)
{
    ElementiPagina e = ElementiValidi(2);
    // Each number is within the range of a count; it is their sum, 300, that is refused.
    e.testi[QStringLiteral("PulsantiSchedaInput1")] = QStringLiteral("200");
    e.testi[QStringLiteral("PulsantiSchedaInput2")] = QStringLiteral("100*");
    EXPECT_TRUE(Errore(e).has_value());
}

TEST(ConfigurazionePaginaTest, ConteggiEPulsanti)
{
    EXPECT_EQ(LeggiConteggio(QStringLiteral("0")), 0);
    EXPECT_EQ(LeggiConteggio(QStringLiteral(" 255 ")), 255);
    // An empty optional is the refusal: decimals and hexadecimal notation are no counts, although
    // a general number parser might take them.
    EXPECT_FALSE(LeggiConteggio(QStringLiteral("1.5")));
    EXPECT_FALSE(LeggiConteggio(QStringLiteral("0x1")));
    // Unlike a count, the buttons element may be empty, which means no buttons and no star.
    EXPECT_EQ(LeggiPulsantiScheda(QString()), (PulsantiScheda{0, false}));
    EXPECT_EQ(LeggiPulsantiScheda(QStringLiteral("*")), (PulsantiScheda{0, true}));
    EXPECT_EQ(LeggiPulsantiScheda(QStringLiteral("2")), (PulsantiScheda{2, false}));
    EXPECT_EQ(LeggiPulsantiScheda(QStringLiteral("3*")), (PulsantiScheda{3, true}));
    // One star at the end is taken off, and the one left over is not a number.
    EXPECT_FALSE(LeggiPulsantiScheda(QStringLiteral("**")));
}

// Names and values are treated differently. In the select and from parts the placeholder's value
// becomes part of the SQL text, so it must be a plain name; in the condition it becomes a bound
// parameter.
TEST(ConfigurazionePaginaTest, SegnapostiDelleTrePartiDellaQuery)
{
    VariabiliGlobali v;
    v.Imposta(QStringLiteral("Campo"), QStringLiteral("Nome"));
    v.Imposta(QStringLiteral("Minimo"), 10);
    v.Imposta(QStringLiteral("Tabella"), QStringLiteral("Rubrica"));
    // Refused as a column or table name, as the cases below check in both places.
    v.Imposta(QStringLiteral("Scherzo"), QStringLiteral("Rubrica; DROP TABLE Rubrica"));
    ConfigurazionePagina c;
    c.sqlSelect = QStringLiteral("Id, {Campo}");
    c.sqlWhere = QStringLiteral("Codice > [Minimo]");
    c.sqlFrom = QStringLiteral("[Tabella]");
    // Nullopt means success. The configuration is changed in place, so the checks that follow read
    // c itself.
    EXPECT_FALSE(SostituisciSegnapostiElenco(c, v).has_value());
    EXPECT_EQ(c.sqlSelect, "Id, Nome");
    EXPECT_EQ(c.sqlFrom, "Rubrica");
    // The condition's values are bound, never written into the text.
    EXPECT_EQ(c.sqlWhere, "Codice > ?");
    // One value for each "?" in the text, still the number 10 and not its text.
    EXPECT_EQ(c.parametriWhere, QVariantList({10}));

    const struct {
        const char *select, *from, *where, *elemento;
    } errori[] = {
        {"Id", "[Manca]", "", "Manca"},
        {"Id", "[Scherzo]", "", "Scherzo"},       // a table name must be a plain name
        {"Id, {Scherzo}", "Rubrica", "", "Scherzo"},
        {"Id", "Rubrica", "Codice > [Minimo", ""}, // no closing bracket
    };
    for (const auto &e : errori) {
        // A new configuration for each case, because the substitution rewrites its argument.
        ConfigurazionePagina d;
        d.sqlSelect = QString::fromUtf8(e.select);
        d.sqlFrom = QString::fromUtf8(e.from);
        d.sqlWhere = QString::fromUtf8(e.where);
        const auto errore = SostituisciSegnapostiElenco(d, v);
        // Fatal for the whole test, not just this case: the next line dereferences the error.
        ASSERT_TRUE(errore.has_value()) << e.from;
        EXPECT_EQ(errore->elemento, QString::fromUtf8(e.elemento));
    }
}

} // namespace
