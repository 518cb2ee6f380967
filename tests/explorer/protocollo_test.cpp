// The command language of the menu pages: titles, messages, macros, script
// literals, main-window commands and the addresses "#WEB:" may open.
#include "explorer/ProtocolloPagina.h"
#include "explorer/VariabiliGlobali.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

// Checks the text protocol between the menu pages and the program, mostly through tables of input
// and expected result. Titles coming from a page are parsed into a kind, a value and a card
// number; messages going to a page are built from the view state and the global values, then
// wrapped as script literals. The last tests cover the split of main-window commands, the filter
// on addresses that may be opened, and the store of global values that the macros read.
struct CasoTitolo {
    const char *titolo;
    // When false, the three fields after it are not compared, since there is no parsed command to
    // hold them.
    bool comando;
    int32_t tipo;
    const char *valore;
    // The digit cut from the end of a "#CMD:" value, or 0 when none was cut.
    int n;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of CasoTitolo;
// without it a failing case would be shown as raw bytes.
void PrintTo(const CasoTitolo &c, std::ostream *os)
{
    *os << '"' << c.titolo << '"';
}

class TitoloTest : public ::testing::TestWithParam<CasoTitolo> {};

TEST_P(TitoloTest, Analisi)
{
    const CasoTitolo &c = GetParam();
    const auto r = AnalizzaTitolo(QString::fromUtf8(c.titolo));
    // Has to be an ASSERT: the checks below dereference r, which is only valid once its presence
    // matches the table.
    ASSERT_EQ(r.has_value(), c.comando) << c.titolo;
    if (!r)
        return;
    EXPECT_EQ(r->nTipo, c.tipo) << c.titolo;
    EXPECT_EQ(r->cComando, QString::fromUtf8(c.valore)) << c.titolo;
    EXPECT_EQ(r->nScheda, c.n) << c.titolo;
}

// For "#CMD:Scheda12" only the last character is cut, which leaves "Scheda1" and card 2, so a
// title can carry card numbers of one digit only.
INSTANTIATE_TEST_SUITE_P(
    Titoli, TitoloTest,
    ::testing::Values(
        CasoTitolo{"#CMD:Scheda2", true, ComandoControllo, "Scheda", 2},
        CasoTitolo{"#cmd:Scheda2", true, ComandoControllo, "Scheda", 2},      // kind in any case
        CasoTitolo{"#CMD:scheda2", true, ComandoControllo, "scheda", 2},      // value as written
        CasoTitolo{"#CMD:Scheda12", true, ComandoControllo, "Scheda1", 2},    // one final digit only
        CasoTitolo{"#CMD:Aggiungi", true, ComandoControllo, "Aggiungi", 0},
        CasoTitolo{"#CMD:", true, ComandoControllo, "", 0},
        CasoTitolo{"Menu #CMD:Ricerca", true, ComandoControllo, "Ricerca", 0}, // text before "#" ignored
        CasoTitolo{"#MNU:ServizioAssistenza_3", true, ComandoMenu, "ServizioAssistenza_3", 0},
        CasoTitolo{"#HLP:Guida/Pagina1.htm", true, ComandoGuida, "Guida/Pagina1.htm", 0},
        CasoTitolo{"#WEB:https://example.org/a1", true, ComandoWeb, "https://example.org/a1", 0},
        CasoTitolo{"#MNU:Salva9", true, ComandoMenu, "Salva9", 0},            // digits cut only for #CMD:
        CasoTitolo{"Aggiungi", false, 0, "", 0},                               // no "#": ignored
        CasoTitolo{"", false, 0, "", 0},
        CasoTitolo{"#XYZ:Esci", false, 0, "", 0},                              // unknown kind: ignored
        CasoTitolo{"#CM", false, 0, "", 0}));

TEST(MessaggiPagina, TestiFissi)
{
    EXPECT_EQ(MessaggioEditMode(1), "EditMode1");
    EXPECT_EQ(MessaggioEditMode(3), "EditMode3");
    EXPECT_EQ(MessaggioEditModeOff(), "EditModeOFF");
    EXPECT_EQ(MessaggioInsertMode(), "InsertMode");
}

struct CasoMacro {
    const char *macro;
    // Together with scheda and stampa this fills StatoVista; the rows pair 2 with the input view,
    // 3 with the list and 4 with printing.
    int32_t vista;
    // Counts from 0 while the macro counts from 1: "fvInput2" is true when this is 1.
    int scheda;
    int stampa;
    const char *messaggio;
};

void PrintTo(const CasoMacro &c, std::ostream *os)
{
    *os << c.macro << " in view " << c.vista;
}

// Each case gets its own store, filled with a text, a truth value and a number, so no case sees
// changes made by another.
class MacroTest : public ::testing::TestWithParam<CasoMacro> {
protected:
    VariabiliGlobali valori;
    void SetUp() override
    {
        valori.Imposta(QStringLiteral("Ruolo"), QStringLiteral("Admin"));
        valori.Imposta(QStringLiteral("Attivo"), true);
        valori.Imposta(QStringLiteral("Anno"), 2015);
    }
};

TEST_P(MacroTest, Messaggio)
{
    const CasoMacro &c = GetParam();
    const StatoVista stato{c.vista, c.scheda, c.stampa};
    EXPECT_EQ(MessaggioMacro(QString::fromUtf8(c.macro), stato, valori), QString::fromUtf8(c.messaggio));
}

// A name with an underscore is a comparison: "Ruolo_Admin" looks up Ruolo, compares its text with
// "Admin" and answers True or False. A name without one returns the value itself, empty when it is
// missing. The macro is echoed in the answer exactly as it was written.
INSTANTIATE_TEST_SUITE_P(
    Macro, MacroTest,
    ::testing::Values(
        CasoMacro{"fvInput2", 2, 1, 255, "macrofvInput2:True"},
        CasoMacro{"fvInput1", 2, 1, 255, "macrofvInput1:False"},
        CasoMacro{"fvInput2", 3, 255, 255, "macrofvInput2:False"}, // not in the input view
        CasoMacro{"fvElenco", 3, 255, 255, "macrofvElenco:True"},
        CasoMacro{"fvElenco", 2, 0, 255, "macrofvElenco:False"},
        CasoMacro{"fvStampa1", 4, 0, 0, "macrofvStampa1:True"},
        CasoMacro{"fvStampa2", 4, 0, 0, "macrofvStampa2:False"},
        CasoMacro{"fvAltro", 2, 0, 255, "macrofvAltro:False"},
        CasoMacro{"fvInput", 2, 0, 255, "macrofvInput:False"},      // no number
        CasoMacro{"Ruolo_Admin", 2, 0, 255, "macroRuolo_Admin:True"},
        CasoMacro{"ruolo_Admin", 2, 0, 255, "macroruolo_Admin:True"}, // names ignore case
        CasoMacro{"Ruolo_admin", 2, 0, 255, "macroRuolo_admin:False"}, // the expected text does not
        CasoMacro{"Attivo_True", 2, 0, 255, "macroAttivo_True:True"},
        CasoMacro{"Manca_X", 2, 0, 255, "macroManca_X:False"},       // a missing value
        CasoMacro{"Ruolo", 2, 0, 255, "macroRuolo:Admin"},
        CasoMacro{"Attivo", 2, 0, 255, "macroAttivo:True"},
        CasoMacro{"Manca", 2, 0, 255, "macroManca:"}));

TEST(MessaggiPagina, MacroPoiVariabiliInOrdine)
{
    VariabiliGlobali valori;
    valori.Imposta(QStringLiteral("Utente"), QStringLiteral("ROSSI"));
    valori.Imposta(QStringLiteral("Prova"), false);
    const QStringList m = MessaggiMacro({QStringLiteral("fvElenco"), QStringLiteral("Utente")},
                                        {QStringLiteral("Prova"), QStringLiteral("Utente"), QStringLiteral("Manca")},
                                        StatoVista{3, 255, 255}, valori);
    // Macros come before variables and each list keeps its given order. Utente appears in both and
    // is sent twice under different prefixes; Manca is still sent, with nothing after the colon.
    EXPECT_EQ(m, QStringList({"macrofvElenco:True", "macroUtente:ROSSI", "varProva:False", "varUtente:ROSSI",
                              "varManca:"}));
}

TEST(MessaggiPagina, IlLetteraleNonDiventaCodice)
{
    // Each text would break a naive literal in its own way: quotes, a backslash, control
    // characters, a closing script tag, the two Unicode line separators, and a complete attempt to
    // leave the string and set a command title.
    const QString insidie[] = {
        QStringLiteral("var Nome:O'Brien"),
        QStringLiteral("a\"b\\c"),
        QStringLiteral("riga1\nriga2\r\t"),
        QStringLiteral("</script><script>alert(1)</script>"),
        QStringLiteral("x\u2028y\u2029z"),
        QStringLiteral("');document.title='#MNU:Esci';('"),
    };
    for (const QString &testo : insidie) {
        const QString letterale = LetteraleScript(testo);
        ASSERT_TRUE(letterale.startsWith(u'"') && letterale.endsWith(u'"')) << letterale.toStdString();
        // A raw line break ends a quoted script string with a syntax error; U+2028 did the same in
        // engines that follow older editions of the language.
        EXPECT_FALSE(letterale.contains(u'\n'));
        EXPECT_FALSE(letterale.contains(QChar(0x2028)));
        // Read back as a string value it gives the text itself.
        const QJsonDocument d = QJsonDocument::fromJson(("[" + letterale + "]").toUtf8());
        // The brackets turn the literal into a one-element array, a form the JSON parser accepts
        // as a document. Bad escaping makes parsing fail, and the result is then no array.
        ASSERT_TRUE(d.isArray()) << letterale.toStdString();
        EXPECT_EQ(d.array().at(0).toString(), testo);
    }
    const QString script = ScriptMessaggio(QStringLiteral("');x('"));
    // The literal is delimited by double quotes, so the apostrophe can stay as it is without
    // ending the string.
    EXPECT_TRUE(script.contains(QStringLiteral("e.value=\"');x('\"")));
}

TEST(ComandoMenuPrincipale, SeparaChiaveENumero)
{
    struct Caso {
        const char *valore;
        const char *chiave;
        // Accepted up to 255; a larger number or anything that is not a number gives 0 without
        // spoiling the key.
        int numero;
    } casi[] = {
        {"ServizioAssistenza", "ServizioAssistenza", 0},
        {"QuadroVA_3", "QuadroVA", 3},
        {"QuadroVA_255", "QuadroVA", 255},
        {"QuadroVA_256", "QuadroVA", 0},
        {"QuadroVA_x", "QuadroVA", 0},
        {"Quadro_VA_2", "Quadro", 0},
        {"_1", "", 1},
    };
    // The cut is at the first underscore: "Quadro_VA_2" gives the key "Quadro" and the rest
    // "VA_2", which is no number, hence 0.
    for (const Caso &c : casi) {
        const auto r = SeparaComandoMenu(QString::fromUtf8(c.valore));
        EXPECT_EQ(r.chiave, QString::fromUtf8(c.chiave)) << c.valore;
        EXPECT_EQ(r.numero, c.numero) << c.valore;
    }
}

TEST(IndirizzoWeb, SoloIndirizziEDocumenti)
{
    QTemporaryDir cartella;
    auto scrivi = [&](const QString &nome, bool eseguibile) {
        QFile f(cartella.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // The execute right is added to the existing ones, so the file stays readable and only
        // that bit sets it apart from a document.
        if (eseguibile)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    scrivi(QStringLiteral("Istruzioni.pdf"), false);
    scrivi(QStringLiteral("programma"), true);
    // Neither this file nor script.sh is executable, so they must be refused for what they are and
    // not for their permissions.
    scrivi(QStringLiteral("avvia.desktop"), false);
    scrivi(QStringLiteral("script.sh"), false);
    QDir(cartella.path()).mkdir(QStringLiteral("Cartella"));
    // Ends in a slash because the table joins file names straight onto it.
    const QString base = cartella.path() + u'/';

    struct Caso {
        QString valore;
        bool ammesso;
    } casi[] = {
        {QStringLiteral("https://www.example.org/supporto"), true},
        {QStringLiteral("HTTP://www.example.org"), true},
        {QStringLiteral("mailto:assistenza@example.org"), true},
        {QStringLiteral("Istruzioni.pdf"), true},
        {base + QStringLiteral("Istruzioni.pdf"), true},
        {QStringLiteral("file://") + base + QStringLiteral("Istruzioni.pdf"), true},
        {QStringLiteral("programma"), false},      // executable
        {QStringLiteral("avvia.desktop"), false},  // a launcher
        {QStringLiteral("script.sh"), false},
        {QStringLiteral("Cartella"), false},
        {QStringLiteral("manca.pdf"), false},
        {QStringLiteral("/bin/sh"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("ftp://example.org/x"), false},
        {QStringLiteral("http://"), false},
        {QString(), false},
    };
    for (const Caso &c : casi) {
        const auto url = IndirizzoApribile(c.valore, base);
        EXPECT_EQ(url.has_value(), c.ammesso) << c.valore.toStdString();
    }
    // The dereference relies on the table row that accepts this same value; here the point is that
    // a relative name resolves against base.
    EXPECT_EQ(IndirizzoApribile(QStringLiteral("Istruzioni.pdf"), base)->toLocalFile(),
              QDir(base).filePath(QStringLiteral("Istruzioni.pdf")));
}

TEST(VariabiliGlobaliTest, TestoDiValori)
{
    VariabiliGlobali v;
    v.Imposta(QStringLiteral("Vero"), true);
    v.Imposta(QStringLiteral("Falso"), false);
    v.Imposta(QStringLiteral("Minimo"), 10);
    v.Imposta(QStringLiteral("Nome"), QStringLiteral("Rossi & C."));
    EXPECT_EQ(v.Testo(QStringLiteral("vero")), QStringLiteral("True"));
    EXPECT_EQ(v.Testo(QStringLiteral("FALSO")), QStringLiteral("False"));
    EXPECT_EQ(v.Testo(QStringLiteral("Minimo")), QStringLiteral("10"));
    EXPECT_EQ(v.Testo(QStringLiteral("Nome")), QStringLiteral("Rossi & C."));
    // A missing name gives no value at all, which callers can tell from an empty text.
    EXPECT_FALSE(v.Testo(QStringLiteral("Altro")).has_value());
    // Stored as "Nome" and removed as "NOME": removal ignores case just as reading does.
    v.Rimuovi(QStringLiteral("NOME"));
    EXPECT_FALSE(v.Contiene(QStringLiteral("Nome")));
}

} // namespace
