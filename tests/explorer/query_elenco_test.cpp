// The statements of the record list and of the look-ups: placeholders,
// order key, list and filter text, column descriptions and widths, cells.
#include "explorer/QueryElenco.h"
#include "explorer/VariabiliGlobali.h"
#include "platform/Currency.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

// Checks how the SQL of the record list and the look-ups is put together and how its results are
// shown. SostituisciSegnaposti turns placeholders into bound parameters or plain names, and its
// TestoSql, a text with its parameters, is the form in which SqlElenco and SqlFiltro take the
// page's condition and return a statement. Throughout, values travel as parameters, and only names
// that pass a check are written into the text. The remaining tests cover the grid: column
// descriptions, widths and cell texts.
struct CasoSegnaposto {
    const char *nome;
    const char *testo;
    RegoleSegnaposti regole;
    const char *risultato; // nullptr: an error
    // In the order of the question marks in the expected text, since binding goes by position.
    QVariantList parametri;
};

// Square brackets stand for values, which become parameters, and no field value is set, so
// "@VALORE" has no meaning under these rules.
const RegoleSegnaposti kValori{u'[', u']', ModoSegnaposto::Valore, std::nullopt, false};
const RegoleSegnaposti kNomi{u'{', u'}', ModoSegnaposto::Nome, std::nullopt, false};
// The last flag makes a placeholder a table name even with no FROM before it: "[Tabella] r"
// becomes "Rubrica r".
const RegoleSegnaposti kTabella{u'[', u']', ModoSegnaposto::Valore, std::nullopt, true};
// Rules for a look-up on one field's value. Unless conNomi is set, the delimiters keep their
// defaults and "[C]" passes through as ordinary SQL.
RegoleSegnaposti CampoVale(const QVariant &v, bool conNomi = false)
{
    RegoleSegnaposti r;
    if (conNomi) {
        r.apertura = u'[';
        r.chiusura = u']';
    }
    r.valoreCampo = v;
    return r;
}

TEST(QueryElencoTest, Segnaposti)
{
    VariabiliGlobali v;
    v.Imposta(QStringLiteral("Minimo"), 10);
    v.Imposta(QStringLiteral("Attivo"), true);
    v.Imposta(QStringLiteral("Tabella"), QStringLiteral("Rubrica"));
    // Its value looks like a placeholder itself, to prove that replaced text is not scanned a
    // second time.
    v.Imposta(QStringLiteral("Ciclo"), QStringLiteral("[Minimo]"));
    v.Imposta(QStringLiteral("Nome"), QStringLiteral("D'Amico"));
    // Harmless as a bound value but not a plain name, so using it as a table or in name mode must
    // give an error.
    v.Imposta(QStringLiteral("Scherzo"), QStringLiteral("x; DROP TABLE Rubrica"));
    // A placeholder inside quotes takes the quotes with it: '[Nome]%' becomes (? || '%'), because
    // a question mark left within quotes would be plain text and not a parameter. A bare "@VALORE"
    // must be a number: "42" is bound as 42, "12,5" as "12.5", and "1 OR 1=1" yields no statement.
    const CasoSegnaposto casi[] = {
        {"a value is bound", "Codice > [Minimo]", kValori, "Codice > ?", {10}},
        {"every occurrence, names without regard to case", "A = [Attivo] AND B = [attivo]", kValori,
         "A = ? AND B = ?", {true, true}},
        {"inside quotes: a text parameter", "Nome = '[Nome]'", kValori, "Nome = ?", {"D'Amico"}},
        {"joined to the quoted text around it", "Nome LIKE '[Nome]%'", kValori, "Nome LIKE (? || '%')",
         {"D'Amico"}},
        {"a truth value in quotes reads True", "X = '[Attivo]'", kValori, "X = ?", {"True"}},
        {"one pass: a value is never read again", "[Ciclo] = 1", kValori, "? = 1", {"[Minimo]"}},
        {"after FROM: a table name", "SELECT * FROM [Tabella] WHERE C = [Minimo]", kValori,
         "SELECT * FROM Rubrica WHERE C = ?", {10}},
        {"a table name must be a plain name", "SELECT * FROM [Scherzo]", kValori, nullptr, {}},
        {"a list's table part", "[Tabella] r", kTabella, "Rubrica r", {}},
        {"names: written in place", "Id, {Tabella}.Nome", kNomi, "Id, Rubrica.Nome", {}},
        {"names: only plain names", "Id, {Scherzo}", kNomi, nullptr, {}},
        {"other delimiters stay", "SELECT [Minimo]", kNomi, "SELECT [Minimo]", {}},
        {"a double-quoted name is copied", "\"[Minimo]\" > 1", kValori, "\"[Minimo]\" > 1", {}},
        {"nothing to replace", "Codice > 0", kValori, "Codice > 0", {}},
        {"empty", "", kValori, "", {}},
        {"a missing name", "Codice > [Manca]", kValori, nullptr, {}},
        {"no closing bracket", "Codice > [Minimo", kValori, nullptr, {}},
        {"an unclosed quote", "Nome = 'abc", kValori, nullptr, {}},
        {"@VALORE in quotes", "SELECT * FROM T WHERE Nome = '@VALORE'", CampoVale(QStringLiteral("O'Neil")),
         "SELECT * FROM T WHERE Nome = ?", {"O'Neil"}},
        {"@VALORE bare: a whole number", "WHERE Codice = @VALORE", CampoVale(QStringLiteral("42")),
         "WHERE Codice = ?", {42}},
        {"@VALORE bare: a decimal number", "WHERE Importo = @VALORE", CampoVale(QStringLiteral("12,5")),
         "WHERE Importo = ?", {"12.5"}},
        {"@VALORE bare: no number, no statement", "WHERE Codice = @VALORE", CampoVale(QStringLiteral("1 OR 1=1")),
         nullptr, {}},
        {"@VALORE and named values together", "WHERE C = '@VALORE' AND A = [Minimo]",
         CampoVale(QStringLiteral("x"), true), "WHERE C = ? AND A = ?", {"x", 10}},
        {"brackets are names only when asked for", "WHERE [C] = '@VALORE'", CampoVale(QStringLiteral("x")),
         "WHERE [C] = ?", {"x"}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        const auto r = SostituisciSegnaposti(QString::fromUtf8(c.testo), c.regole, v);
        if (!c.risultato) {
            // For these rows any error will do; its wording is not checked.
            EXPECT_TRUE(std::holds_alternative<ErrorePagina>(r));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<TestoSql>(r)) << std::get<ErrorePagina>(r).motivo.toStdString();
        EXPECT_EQ(std::get<TestoSql>(r).testo, QString::fromUtf8(c.risultato));
        EXPECT_EQ(std::get<TestoSql>(r).parametri, c.parametri);
    }
}

TEST(QueryElencoTest, ColonnaChiave)
{
    const struct {
        const char *ordine, *chiave;
    } casi[] = {
        {"RagioneSociale DESC, Codice", "RagioneSociale"},
        {"RagioneSociale desc", "RagioneSociale"},
        {"Codice ASC", "Codice"},
        {"Codice Asc, Nome DESC", "Codice"},
        {"  Descrizione  ", "Descrizione"}, // a name that starts with "Desc" stays whole
        {"ChiaveRicerca", "ChiaveRicerca"},
        {"", ""},
    };
    // The key is the first column of the order with its direction removed: "Codice Asc, Nome DESC"
    // is cut at the comma to "Codice Asc" and then to "Codice". An empty order gives an empty key.
    for (const auto &c : casi)
        EXPECT_EQ(ColonnaChiave(QString::fromUtf8(c.ordine)), QString::fromUtf8(c.chiave)) << c.ordine;
}

TEST(QueryElencoTest, ElencoEFiltro)
{
    const TestoSql where{QStringLiteral("Codice > ?"), {0}};
    EXPECT_EQ(SqlElenco("Id, Nome", "Rubrica", where, "RagioneSociale DESC, Codice"),
              (TestoSql{"SELECT Id, Nome FROM Rubrica WHERE Codice > ? ORDER BY RagioneSociale DESC, Codice", {0}}));
    // Without a condition or an order the WHERE and ORDER BY words must vanish too, or the
    // statement would not parse.
    EXPECT_EQ(SqlElenco("Id", "Rubrica", {}, {}), (TestoSql{"SELECT Id FROM Rubrica", {}}));

    // The search text is a value; the page's condition keeps its own meaning
    // inside parentheses even when it holds an OR.
    const TestoSql oppure{QStringLiteral("Codice > ? OR Codice = 0"), {5}};
    // AND binds tighter than OR, so without the parentheses every row with Codice 0 would be
    // listed whatever the search text was.
    const auto f = SqlFiltro("Id, Nome", "Rubrica", oppure, "RagioneSociale DESC, Codice", "RagioneSociale",
                             QStringLiteral("d'a"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->testo, "SELECT Id, Nome FROM Rubrica WHERE instr(upper(RagioneSociale), upper(?)) > 0 "
                        "AND (Codice > ? OR Codice = 0) ORDER BY RagioneSociale DESC, Codice");
    // The search text comes first because its question mark stands before those of the page's
    // condition; any other order would bind the values to the wrong places.
    EXPECT_EQ(f->parametri, QVariantList({"d'a", 5}));
    const auto senza = SqlFiltro("Id", "Rubrica", {}, {}, "r.Nome", QStringLiteral("x"));
    ASSERT_TRUE(senza);
    EXPECT_EQ(senza->testo, "SELECT Id FROM Rubrica WHERE instr(upper(r.Nome), upper(?)) > 0");
    // The key column cannot be a parameter and is written into the text, so anything but a plain
    // name, dotted or not, gives no statement. An empty key is refused as well.
    EXPECT_FALSE(SqlFiltro("Id", "Rubrica", {}, {}, "Nome) OR (1", QStringLiteral("x")));
    EXPECT_FALSE(SqlFiltro("Id", "Rubrica", {}, {}, "", QStringLiteral("x")));
}

TEST(QueryElencoTest, DescrizioneColonna)
{
    // The parts are separated by "][", without outer brackets. "D" gives alignment 1, "C" gives 2
    // and an empty part 0.
    EXPECT_EQ(LeggiColonnaGriglia("Importo][Importo][1200][D][\"#,##0.00\""),
              (ColonnaGriglia{"Importo", "Importo", "1200", 1, "#,##0.00"}));
    EXPECT_EQ(LeggiColonnaGriglia("Nome][RagioneSociale][70%][][").allineamento, 0);
    EXPECT_EQ(LeggiColonnaGriglia("Data][Data][\"00/00/0000\"][C][").allineamento, 2);
    // The width keeps its quotes, which mark it as a sample text to be measured, whereas the
    // format above loses them.
    EXPECT_EQ(LeggiColonnaGriglia("Data][Data][\"00/00/0000\"][C][").larghezza, "\"00/00/0000\"");
    EXPECT_EQ(LeggiColonnaGriglia("Solo").campo, ""); // missing parts are empty
}

TEST(QueryElencoTest, LarghezzeColonne)
{
    // A grid 6000 twips wide at 15 twips a pixel: 6000 - 255 - 1000 = 4745 left.
    const QVector<ColonnaGriglia> colonne = {{"A", "A", "1000", 0, {}}, {"B", "B", "70%", 0, {}},
                                             {"C", "C", "30%", 0, {}}};
    // Shares are taken of what the fixed columns leave: 70% of 4745 is 3321.5 and 30% is 1423.5,
    // with no rounding.
    EXPECT_EQ(LarghezzeColonne(colonne, 6000, 15, {}), (QVector<double>{1000, 3321.5, 1423.5}));
    // A share of the whole grid takes nothing from the rest; a sample text
    // is measured with its quotes and does take from it.
    QString misurato;
    // Column D follows the 100% column yet its width is taken off first, so the remainder must be
    // known before any share is worked out. "x" is no usable width and falls back to 1000.
    const QVector<ColonnaGriglia> altre = {{"A", "A", "-25%", 0, {}}, {"B", "B", "\"0000\"", 0, {}},
                                           {"C", "C", "100%", 0, {}}, {"D", "D", "x", 0, {}}};
    const auto l = LarghezzeColonne(altre, 6000, 15, [&](const QString &t) {
        misurato = t;
        return 600.4;
    });
    EXPECT_EQ(misurato, "\"0000\"");
    // At 15 twips a pixel the negative share gives (6000 - 240) / 4 = 1440, the measured 600.4 is
    // rounded to 600, and the 100% column gets 6000 - 255 - 600 - 1000 = 4145.
    EXPECT_EQ(l, (QVector<double>{(6000 - 240) / 4.0, 600, 6000 - 255 - 600 - 1000, 1000}));
}

TEST(QueryElencoTest, TestoCella)
{
    // The raw form counts ten-thousandths, so 12345678900 is 1234567.89.
    const auto importo = QVariant::fromValue(fv::Currency::fromRaw(12345678900LL)); // 1.234.567,89
    const struct {
        const char *nome;
        QVariant valore;
        TipoValore tipo;
        const char *formato, *testo;
    } casi[] = {
        {"amount with format", QStringLiteral("1234567,891"), TipoValore::Testo, "#,##0.00", "1.234.567,89"},
        {"amount without thousands", 1234.5, TipoValore::Numero, "0.0", "1234,5"},
        {"amount column, no format", QStringLiteral("-7"), TipoValore::Valuta, "", "-7,00"},
        {"a currency value", importo, TipoValore::Valuta, "", "1.234.567,89"},
        {"date column", QStringLiteral("1/2/2015"), TipoValore::Data, "", "01/02/2015"},
        {"a date value", QDate(2015, 12, 31), TipoValore::Data, "", "31/12/2015"},
        {"text", QStringLiteral("Rossi & C."), TipoValore::Testo, "", "Rossi & C."},
        {"a number", 42LL, TipoValore::Numero, "", "42"},
        {"no value", QVariant(), TipoValore::Valuta, "#,##0.00", ""},
        {"text under a number format", QStringLiteral("n/d"), TipoValore::Testo, "#,##0", "n/d"},
    };
    // A format applies to whatever reads as a number: the text "1234567,891" is rounded to two
    // decimals and grouped, while "n/d" comes back unchanged. A missing value stays empty instead
    // of turning into zero, even in a currency column.
    for (const auto &c : casi)
        EXPECT_EQ(TestoCella(c.valore, c.tipo, QString::fromUtf8(c.formato)), QString::fromUtf8(c.testo)) << c.nome;
}

} // namespace
