// The imports: the codes the files name, the DM110 lines and what they do to
// the open declaration, the communication file, the previous year's header,
// whole runs over a folder (saved, renamed, failed, cancelled) and the window.
#include "app/ComandiPrincipali.h"
#include "app/DatabaseFixture.h"
#include "app/FakeMainWindow.h"
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdGenerale.h"
#include "app/ui/AvvioProgramma.h"
#include "common/MessaggiVeri.h"
#include "classlib/FVCodiceFiscale.h"
#include "classlib/ProgramSettings.h"
#include "common/FileNonOrdinari.h"
#include "common/ScriptedInteraction.h"
#include "classlib/ui/FVButton.h"
#include "platform/Cp1252.h"
#include "workflow/mdImportazione.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/frmImportazione.h"

#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <random>

using namespace dicor;

namespace {

// Besides filling element B2, this code is what the previous-year tests put in the catalogue to
// find a return by, so both sides must use the same one. Its last letter is a control character:
// the communication cases refuse the same code ending in X. An edit here has to keep the code
// valid, and has to be repeated in the files written out by hand as byte literals.
const QString cfRossi = QStringLiteral("RSSMRA80A01H501U");
// The path is joined at compile time, so DICOR_BIN_DIR must be defined by the build as a string
// literal. ImportatoreDM110 takes from this file the type of each box, which is why the tests that
// depend on types ask TipiDisponibili() before they trust a result.
const QString fileTipi = QStringLiteral(DICOR_BIN_DIR "/Dicor2016.INF");

// A DM110 line: the name in columns 1-9, the operator in 10, then the rest.
QString riga(const char *nome, char op, const char *resto)
{
    // leftJustified pads but does not cut, so the operator lands in column 10 only for names of at
    // most nine characters. riga("VA005001", '=', "1500|ATTIVITA=2") gives "VA005001
    // =1500|ATTIVITA=2", with one blank after the eight characters of the name. Lines for the DA
    // elements are written out by hand with two blanks, as "DA00002" has seven.
    return QString::fromLatin1(nome).leftJustified(9, u' ') + QLatin1Char(op) + QString::fromLatin1(resto);
}

QVariant euro(int64_t n)
{
    // The variant holds a fv::Currency and not a number or a text. That type is what descrivi()
    // marks with "[importo]" and what ValoreImporto() is compared with, so a plain integer here
    // would not stand for the same stored value.
    return QVariant::fromValue(fv::Currency::fromUnits(n));
}

// "VA/2/VA005001=1500 [importo]": one change, readable in a failure.
QString descrivi(const ModificaDato &m)
{
    QString s = m.quadro + u'/' + QString::number(m.modulo) + u'/' + (m.campo.isEmpty() ? QStringLiteral("*") : m.campo);
    // An invalid variant means that the field is taken out, which is a different thing from a
    // field set to an empty text; the two must not print alike. "VA/2/VA005001 rimosso" is what a
    // subtraction down to zero is expected to give.
    if (!m.campo.isEmpty())
        s += m.valore.isValid() ? u'=' + TestoDato(m.valore) : QStringLiteral(" rimosso");
    // The type is part of what the tests compare. The text "1500" of VA004003 and the amount 1500
    // of VA005001 would otherwise give the same description, and an amount stored as text would go
    // unnoticed.
    if (m.valore.metaType() == QMetaType::fromType<fv::Currency>())
        s += QStringLiteral(" [importo]");
    // One string per change is what the tables below are compared with, so the exact spelling made
    // here, blanks included, is repeated in their expected values. Altering the format means
    // altering those lists as well.
    return s;
}

QStringList descrivi(const QList<ModificaDato> &modifiche)
{
    // The order of the changes is kept, so comparing two of these lists also checks the order in
    // which the importer emits them: for "DA00024  =M" first the box set, then the other one
    // removed.
    QStringList out;
    for (const ModificaDato &m : modifiche)
        out << descrivi(m);
    return out;
}

void scrivi(const QString &file, const QByteArray &contenuto)
{
    QFile f(file);
    // ASSERT_TRUE in a helper records a fatal failure but returns from the helper alone, so the
    // calling test goes on and fails again further down. Truncate lets a test write the same name
    // over and over, with nothing left of a longer former content. The file is closed, and so
    // flushed, when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    f.write(contenuto);
}

// A literal with NUL bytes in it, whole.
template <size_t N>
QByteArray conNul(const char (&s)[N])
{
    // The array reference keeps the length of the literal, which a plain const char * would lose
    // at the first NUL. N counts the terminator the language adds, hence N - 1: without it the
    // content would end with one NUL more than the literal spells.
    return QByteArray(s, qsizetype(N - 1));
}

QByteArray testo(const QStringList &righe)
{
    // The last line is closed as well, so an empty list gives one blank line and not an empty
    // file. Encoding in Windows-1252 gives one byte per character, which is what makes the UTF-16
    // contents built elsewhere from this result a different file with the same text.
    return fv::cp1252::encode(righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// A declaration database of the previous year: its catalogue rows (code,
// fiscal code) and, per code, the rows of the annual return.
void creaAnnoPrecedente(const QString &file, const QList<QPair<QString, QString>> &catalogo,
                        const QMap<QString, QList<QPair<QString, QString>>> &righe)
{
    // The tables are made with a plain CREATE TABLE, so the file must not hold them already. The
    // tests that call this in a loop delete the former ModelloDicor.mdb first.
    auto db = Database::Apri(file, true);
    // NOCASE makes SQL comparisons on these columns ignore the case of ASCII letters. The tests
    // rely on catalogue rows that hold the fiscal code in small letters, so the previous year
    // built here must keep the same collation.
    db->Execute(QStringLiteral("CREATE TABLE Catalogo (Codice TEXT COLLATE NOCASE, CodiceFiscale TEXT COLLATE NOCASE)"));
    for (const auto &[codice, cf] : catalogo)
        db->Execute(QStringLiteral("INSERT INTO Catalogo (Codice, CodiceFiscale) VALUES (?, ?)"), {codice, cf});
    // Tables are made just for the codes named in this map. A code listed in the catalogue but
    // absent here gives a catalogue row without its table, which is how the case with the code
    // "SENZA" is built.
    for (auto it = righe.begin(); it != righe.end(); ++it) {
        // The table name depends on the code, so it goes into the SQL text, while codes and values
        // are bound as parameters. That lets a test store a TAB or any other odd character in a
        // value without quoting it.
        const QString tabella = TabellaDelCodice(QStringLiteral("Dichiarazione0"), it.key());
        db->Execute(QStringLiteral("CREATE TABLE ") + tabella
                    + QStringLiteral(" (NomeCampo TEXT COLLATE NOCASE, Valore TEXT, Modulo INTEGER)"));
        // The module is fixed at 1 because the rows of interest are those of the header, which has
        // no modules. A page row such as VA004003 can be added too, to check that it stays behind.
        for (const auto &[campo, valore] : it.value())
            db->Execute(QStringLiteral("INSERT INTO ") + tabella + QStringLiteral(" VALUES (?, ?, 1)"), {campo, valore});
    }
    // Closing here hands the file over complete: the import opens it by itself, under its own
    // registered names, and the tests delete it and build it again between cases.
    db->Close();
}

QMap<QString, QString> intestazione()
{
    // A map sorted by field name makes the comparison independent of the order in collIVA. Values
    // go through TestoDato, so the number 1 that the fixture stores in B29 and the text "1" read
    // from a file look the same here.
    QMap<QString, QString> out;
    for (const mdDato &d : collIVA)
        out.insert(d.NomeCampo, TestoDato(d.Valore));
    return out;
}

// ------------------------------------------------------------------- codes

TEST(CodiceImportato, SoloICodiciCheLaNuovaDichiarazioneAccetta)
{
    // Accepted codes have from 3 to 10 letters or digits once the outer blanks are dropped and
    // letters are put in capitals: " abc01 " gives "ABC01", ten characters pass and eleven do not.
    // An empty result means refused. The last case ends with a sharp s, which becomes "SS" in
    // capitals: a check made after that conversion would see the plausible code "ABSS", and the
    // case demands a refusal.
    const struct {
        const char *testo;
        const char *atteso;
    } casi[] = {
        {"ABC", "ABC"},           {" abc01 ", "ABC01"},  {"ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"ABCDEFGHIJK", ""},      {"AB", ""},            {"A-B", ""},
        {"A-BC", ""},             {"AB C", ""},          {"", ""},
        {"../X", ""},             {"AB\xc3\x9f", ""},
    };
    for (const auto &c : casi)
        EXPECT_EQ(CodiceImportato(QString::fromUtf8(c.testo)), QString::fromLatin1(c.atteso)) << c.testo;
}

// -------------------------------------------------------------- DM110 lines

TEST(LeggiRigaDM110, ColonneOperatoreValoreEModulo)
{
    // The value ends at the first bar, so "a|b|ATTIVITA=3" gives "a" and module 3. Without the
    // keyword, which must be in capitals, the module is 1. Of what follows the keyword the leading
    // number counts, so " 12x" is 12; nothing, 0, 256 and 99999 all give 0. Module 0 therefore
    // means "given but unusable", which Interpreta then refuses, and must not be confused with the
    // default.
    const struct {
        QString linea;
        const char *nome;
        QChar op;
        const char *valore;
        // The upper end of the range follows from the cases: 256 is already turned into 0, and the
        // damaged-file test further on holds the number of modules between 1 and 255 after every
        // line applied.
        int modulo;
    } casi[] = {
        {riga("VA004003", '=', "1500|ATTIVITA=2"), "VA004003", u'=', "1500", 2},
        {riga("VA004003", '+', " 1500 "), "VA004003", u'+', " 1500 ", 1},
        {riga("VA004003", '=', "a|b|ATTIVITA=3"), "VA004003", u'=', "a", 3},
        {riga("VA004003", '=', "1|attivita=3"), "VA004003", u'=', "1", 1},
        {riga("VA004003", '=', "1|ATTIVITA= 12x"), "VA004003", u'=', "1", 12},
        {riga("VA004003", '=', "1|ATTIVITA=0"), "VA004003", u'=', "1", 0},
        {riga("VA004003", '=', "1|ATTIVITA=256"), "VA004003", u'=', "1", 0},
        {riga("VA004003", '=', "1|ATTIVITA=99999"), "VA004003", u'=', "1", 0},
        {riga("VA004003", '=', "1|ATTIVITA="), "VA004003", u'=', "1", 0},
        {QStringLiteral("  VE*"), "VE*", QChar(), "", 1},
        {QStringLiteral("DA00002  =X"), "DA00002", u'=', "X", 1},
    };
    // Blanks around a value survive this step: " 1500 " comes back whole. Dropping them is left to
    // the reading of the box, because the notes in the log quote the value as the file gave it. A
    // null QChar tells a line without operator from one with an unknown operator, which get
    // different messages.
    for (const auto &c : casi) {
        const RigaDM110 r = LeggiRigaDM110(c.linea);
        EXPECT_EQ(r.nome, QString::fromLatin1(c.nome)) << c.linea.toStdString();
        EXPECT_EQ(r.operatore, c.op) << c.linea.toStdString();
        EXPECT_EQ(r.valore, QString::fromLatin1(c.valore)) << c.linea.toStdString();
        EXPECT_EQ(r.modulo, c.modulo) << c.linea.toStdString();
    }
}

// An open annual return of two modules with a few values.
class RigheDM110 : public ::testing::Test {
protected:
    // The collections and CodiceCorrente are global, so whatever an earlier test left open is
    // closed before the data are set up. The declaration exists in memory alone: nothing in this
    // fixture opens a database.
    void SetUp() override
    {
        AzzeraPercorsi();
        ChiudiDichiarazione(true);
        InizializzaDati();
        // The current code is kept padded with blanks to ten characters. The runs further on
        // expect ten blanks when no declaration is open, so the padding is part of the value and
        // not an accident of this line.
        CodiceCorrente = QStringLiteral("ABC       ");
        AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
        AggiungiDato(collIVA, QStringLiteral("B29"), QStringLiteral("2"));
        // The per-module collections take their size from B29, so this call must follow the line
        // that sets it to 2 and come before collVA(2) is used on the next line.
        RidimensionaModuli();
        // Module 2 gets 1000 and module 1 is left without the field. The same operator can then be
        // tried on both: "+1500" on module 2 gives 2500, while "+7" on module 1 starts from
        // nothing and gives 7, and "-1000" on module 2 empties the box.
        AggiungiDato(collVA(2), QStringLiteral("VA005001"), euro(1000));
        // The box for F is ticked beforehand so that a line with M has something to take away. The
        // two boxes exclude each other, and a line for one always has to come with the removal of
        // the other.
        AggiungiDato(collIVA, QStringLiteral("B24f"), QStringLiteral("1"));
    }
    void TearDown() override { ChiudiDichiarazione(true); }
};

// Interpreta works out what a line would do and returns it without touching the declaration, which
// is Applica's task. Every case below therefore starts from the same 1000 in module 2, whatever
// the cases before it asked for, and the rows of the table can be moved or added freely.
TEST_F(RigheDM110, OgniRigaDiventaModificheELog)
{
    // The importer writes this heading once, before the first page field it meets, and header
    // fields do not trigger it. Cases that read another page line first thus expect the field name
    // alone, and cases on DA elements expect no heading at all.
    const QString primaPagina = QStringLiteral("\nCampi dichiarazione: ");
    // Amounts are rounded to the euro with halves going to the even number: "1500,50" gives 1500
    // and "1.501,5" gives 1502. The check on the range comes after rounding: 922337203685477,5807
    // is itself the largest amount a Currency holds, but rounds up to 922337203685478, which no
    // longer fits, so the line is refused.
    const struct {
        const char *caso;
        // How a value is read depends on the type of the box. The same 1500 is an amount in
        // VA005001 and a text in VA004003, where sums are refused. A numeric code such as VA010001
        // is kept as text after its leading blank is dropped, and "0012" is refused for its length
        // instead of being shortened to 12.
        QString linea;
        // An empty list has two meanings that the other columns tell apart: a refused line, or a
        // line that is passed over, such as a blank one, a remark or a field of VX or VJ. Zero and
        // an empty value are neither: they give a removal, since an amount of zero is stored as a
        // missing field.
        QStringList modifiche;
        QString log;       // exact, or the start of it for a refused line
        // A line counts as refused when it has a reason in scarto, not when its log says "non
        // importato". Fields of VX and VJ are named in the log with those words, yet are expected
        // to leave scarto empty, so that a file holding them is not reported as imported with
        // errors.
        bool scartata;
        // The default value lets the rows that need no earlier line leave this column out. The
        // earlier line serves to fill the importer's memory of what the file has given: the second
        // "DA00024" with another letter gets a note, the same letter in small type does not, and a
        // refused second line leaves the first in force.
        QString prima = {}; // a line of the same file read before it
    } casi[] = {
        {"uguale su un importo del modulo 2", riga("VA005001", '=', "1500|ATTIVITA=2"),
         {"VA/2/VA005001=1500 [importo]"}, primaPagina + "VA005001 ", false},
        {"piu somma all'importo del modulo", riga("VA005001", '+', "1500|ATTIVITA=2"),
         {"VA/2/VA005001=2500 [importo]"}, primaPagina + "VA005001 ", false},
        {"meno fino a zero toglie il campo", riga("VA005001", '-', "1000|ATTIVITA=2"),
         {"VA/2/VA005001 rimosso"}, primaPagina + "VA005001 ", false},
        {"piu su un campo vuoto", riga("VA005001", '+', "7"), {"VA/1/VA005001=7 [importo]"},
         primaPagina + "VA005001 ", false},
        {"decimali: mezzo al pari, in giu", riga("VA005001", '=', "1500,50"), {"VA/1/VA005001=1500 [importo]"},
         primaPagina + "VA005001 (importato come \"1500\": \"1500,50\" arrotondato all'euro) ", false},
        {"decimali: mezzo al pari, in su", riga("VA005001", '=', "1.501,5"), {"VA/1/VA005001=1502 [importo]"},
         primaPagina + "VA005001 (importato come \"1502\": \"1.501,5\" arrotondato all'euro) ", false},
        {"zero: campo assente", riga("VA005001", '=', "0"), {"VA/1/VA005001 rimosso"}, primaPagina + "VA005001 ",
         false},
        {"vuoto: campo assente", riga("VA005001", '=', ""), {"VA/1/VA005001 rimosso"}, primaPagina + "VA005001 ",
         false},
        {"testo in un importo", riga("VA005001", '=', "mille"), {}, primaPagina + "VA005001 (non importato", true},
        {"piu con un testo", riga("VA005001", '+', "mille|ATTIVITA=2"), {}, primaPagina + "VA005001 (non importato",
         true},
        {"importo fuori misura", riga("VA005001", '=', "99999999999999999999"), {},
         primaPagina + "VA005001 (non importato", true},
        {"importo al limite: arrotondato esce dai limiti", riga("VA005001", '=', "922337203685477,5807"), {},
         primaPagina + "VA005001 (non importato: \"922337203685477,5807\" ", true},
        {"somma oltre i limiti", riga("VA005001", '+', "922337203685477|ATTIVITA=2"), {},
         primaPagina + "VA005001 (non importato: importo fuori dai limiti", true},
        {"partita IVA: il testo com'e'", riga("VA004003", '=', "1500|ATTIVITA=2"), {"VA/2/VA004003=1500"},
         primaPagina + "VA004003 ", false},
        {"partita IVA: niente somme", riga("VA004003", '+', "1500"), {}, primaPagina + "VA004003 (non importato",
         true},
        {"codice numerico: le cifre come testo", riga("VA010001", '=', " 2"), {"VA/1/VA010001=2"},
         primaPagina + "VA010001 ", false},
        {"codice numerico piu' lungo della sua casella", riga("VA010001", '=', "0012"), {},
         primaPagina + "VA010001 (non importato: \"0012\" è più lungo di un carattere)", true},
        {"codice numerico con lettere", riga("VA010001", '=', "12a"), {}, primaPagina + "VA010001 (non importato",
         true},
        {"operatore sconosciuto: il valore non importato", riga("VA005001", '?', "1500"), {},
         primaPagina + "VA005001 (non importato: operatore \"?\" sconosciuto) ", true},
        {"senza operatore", QStringLiteral("VA005001"), {}, primaPagina + "VA005001 (non importato: manca l'operatore) ",
         true},
        {"modulo oltre quelli della dichiarazione", riga("VA005001", '=', "5|ATTIVITA=3"), {},
         primaPagina + "VA005001 (non importato", true},
        {"modulo zero", riga("VA005001", '=', "5|ATTIVITA=0"), {}, primaPagina + "VA005001 (non importato", true},
        {"campo senza tipo", riga("VA999999", '=', "5"), {}, primaPagina + "VA999999 (non importato", true},
        {"asterisco: svuota il modulo, niente log", riga("VE*", '=', "|ATTIVITA=2"), {"VE/2/*"}, "", false},
        {"VT: quadro unico", riga("VT001001", '=', "7"), {"VT/0/VT001001=7 [importo]"}, primaPagina + "VT001001 ",
         false},
        {"VH: il modulo non conta", riga("VH001001", '=', "8|ATTIVITA=9"), {"VH/0/VH001001=8 [importo]"},
         primaPagina + "VH001001 ", false},
        {"VX non importato, detto nel log", riga("VX001001", '=', "9"), {},
         primaPagina + "VX001001 (non importato: il quadro VX non si importa) ", false},
        {"VJ non importato, detto nel log", riga("VJ001001", '=', "9"), {},
         primaPagina + "VJ001001 (non importato: il quadro VJ non si importa) ", false},
        {"riga che non nomina una casella", QStringLiteral("NOTA: esportato il 01/02/2016"), {}, "", false},
        {"riga vuota", QString(), {}, "", false},
        {"frontespizio: codice fiscale", QStringLiteral("DA00002  =") + cfRossi, {"IVA/0/B2=" + cfRossi}, "B2 ",
         false},
        {"frontespizio: qualunque operatore", QStringLiteral("DA01012  +ROSSI"), {"IVA/0/B12=ROSSI"}, "B12 ", false},
        {"sesso M: l'altra casella tolta", QStringLiteral("DA00024  =M"), {"IVA/0/B24m=1", "IVA/0/B24f rimosso"},
         "B24 ", false},
        {"sesso del dichiarante", QStringLiteral("DA00072  =f"), {"IVA/0/B72f=1", "IVA/0/B72m rimosso"}, "B72 ",
         false},
        {"sesso sconosciuto", QStringLiteral("DA00024  =X"), {}, "B24 (non importato", true},
        {"numero dei moduli", QStringLiteral("DA00029  =3"), {"IVA/0/B29=3"}, "B29 ", false},
        {"numero dei moduli zero", QStringLiteral("DA00029  =0"), {}, "B29 (non importato", true},
        {"numero dei moduli non numerico", QStringLiteral("DA00029  =tre"), {}, "B29 (non importato", true},
        {"elemento inesistente", QStringLiteral("DA00999  =X"), {}, "B999 (non importato", true},
        {"elemento senza cifre", QStringLiteral("DA       =X"), {}, "DA (non importato", true},
        // A value its box cannot hold is refused, naming the box and why; a
        // code in small letters is taken as the page keeps it.
        {"TAB in un nome", QStringLiteral("DA00012  =ROSSI\tMARIO"), {},
         "B12 (non importato: contiene un carattere non ammesso (TAB)) ", true},
        {"TAB in VB1.3", riga("VB001003", '=', "BANCA\tNUOVA"), {},
         primaPagina + "VB001003 (non importato: contiene un carattere non ammesso (TAB)) ", true},
        {"a capo in un testo", riga("VB001003", '=', "BANCA\rNUOVA"), {},
         primaPagina + "VB001003 (non importato: contiene un carattere non ammesso (a capo)) ", true},
        {"codice fiscale in minuscolo", QStringLiteral("DA00002  =") + cfRossi.toLower(), {"IVA/0/B2=" + cfRossi},
         "B2 (importato come \"" + cfRossi + "\": \"" + cfRossi.toLower() + "\" scritto in maiuscolo) ", false},
        {"codice fiscale di VB in minuscolo", riga("VB001001", '=', "rssmra80a01h501u"),
         {"VB/1/VB001001=" + cfRossi},
         primaPagina + "VB001001 (importato come \"" + cfRossi + "\": \"rssmra80a01h501u\" scritto in maiuscolo) ",
         false},
        {"partita IVA con il prefisso in minuscolo", riga("VA001001", '=', "de123456789"),
         {"VA/1/VA001001=DE123456789"},
         primaPagina + "VA001001 (importato come \"DE123456789\": \"de123456789\" scritto in maiuscolo) ", false},
        {"provincia in minuscolo", QStringLiteral("DA00022  =rm "), {"IVA/0/B22=RM"},
         "B22 (importato come \"RM\": \"rm \" scritto in maiuscolo) ", false},
        {"data di nascita", QStringLiteral("DA00023  =01021970"), {"IVA/0/B23=01/02/1970"},
         "B23 (importato come \"01/02/1970\": \"01021970\" scritto come data gg/mm/aaaa) ", false},
        {"data che non c'e'", QStringLiteral("DA00023  =31021970"), {}, "B23 (non importato: \"31021970\" non è una data) ",
         true},
        {"casella da barrare con una X", riga("VF030001", '=', "X"), {},
         primaPagina + "VF030001 (non importato: \"X\" una casella da barrare vale 1) ", true},
        {"casella da barrare a zero", riga("VF030001", '=', "0"), {"VF/1/VF030001 rimosso"}, primaPagina + "VF030001 ",
         false},
        {"numero dei moduli del frontespizio con lettere", QStringLiteral("DA00054  =1A"), {},
         "B54 (non importato: \"1A\" non è un numero di sole cifre) ", true},
        // An element the file gives again: the later line wins, and the log
        // names both values and the one kept.
        {"sesso dato due volte", QStringLiteral("DA00024  =F"), {"IVA/0/B24f=1", "IVA/0/B24m rimosso"},
         "B24 (dato anche da una riga precedente come \"M\": tenuto \"F\", l'ultimo) ", false,
         QStringLiteral("DA00024  =M")},
        {"sesso del dichiarante dato due volte", QStringLiteral("DA00072  =m"), {"IVA/0/B72m=1", "IVA/0/B72f rimosso"},
         "B72 (dato anche da una riga precedente come \"F\": tenuto \"M\", l'ultimo) ", false,
         QStringLiteral("DA00072  =F")},
        {"lo stesso sesso due volte", QStringLiteral("DA00024  =m"), {"IVA/0/B24m=1", "IVA/0/B24f rimosso"}, "B24 ",
         false, QStringLiteral("DA00024  =M")},
        {"cognome dato due volte", QStringLiteral("DA00012  =verdi"), {"IVA/0/B12=VERDI"},
         "B12 (importato come \"VERDI\": \"verdi\" scritto in maiuscolo) (dato anche da una riga precedente come "
         "\"ROSSI\": tenuto \"VERDI\", l'ultimo) ",
         false, QStringLiteral("DA00012  =ROSSI")},
        {"seconda riga rifiutata: resta la prima", QStringLiteral("DA00024  =X"), {}, "B24 (non importato", true,
         QStringLiteral("DA00024  =M")},
        {"un altro elemento", QStringLiteral("DA00072  =F"), {"IVA/0/B72f=1", "IVA/0/B72m rimosso"}, "B72 ", false,
         QStringLiteral("DA00024  =M")},
        // A box of a page the file gives again with another value: the
        // same, for the box of its page and module. A sum builds on the
        // value given before.
        {"casella di un quadro data due volte", riga("VA005001", '=', "1500|ATTIVITA=2"),
         {"VA/2/VA005001=1500 [importo]"},
         "VA005001 (dato anche da una riga precedente come \"900\": tenuto \"1500\", l'ultimo) ", false,
         riga("VA005001", '=', "900|ATTIVITA=2")},
        {"casella di un testo data due volte", riga("VB001003", '=', "BANCA NUOVA"), {"VB/1/VB001003=BANCA NUOVA"},
         "VB001003 (dato anche da una riga precedente come \"BANCA VECCHIA\": tenuto \"BANCA NUOVA\", l'ultimo) ",
         false, riga("VB001003", '=', "BANCA VECCHIA")},
        {"la stessa casella dello stesso modulo con lo stesso valore", riga("VA005001", '=', "1500|ATTIVITA=2"),
         {"VA/2/VA005001=1500 [importo]"}, "VA005001 ", false, riga("VA005001", '=', "1.500|ATTIVITA=2")},
        {"la stessa casella di un altro modulo", riga("VA005001", '=', "1500|ATTIVITA=2"),
         {"VA/2/VA005001=1500 [importo]"}, "VA005001 ", false, riga("VA005001", '=', "900")},
        {"una somma sulla casella data", riga("VA005001", '+', "100|ATTIVITA=2"), {"VA/2/VA005001=1100 [importo]"},
         "VA005001 ", false, riga("VA005001", '=', "900|ATTIVITA=2")},
    };
    // The heading already written and the values already given are remembered inside the importer,
    // so each case needs a new one. A shared importer would drop the heading from the second page
    // line on and would add "dato anche" notes that belong to other cases.
    for (const auto &c : casi) {
        ImportatoreDM110 importatore(fileTipi);
        ASSERT_TRUE(importatore.TipiDisponibili());
        // The result of the earlier line is thrown away without being applied. That explains the
        // sum case: after "=900" the line "+100" is expected to give 1100, that is the fixture's
        // 1000 plus 100, because the 900 was interpreted but did not reach the declaration.
        if (!c.prima.isEmpty())
            importatore.Interpreta(c.prima);
        const EsitoRiga e = importatore.Interpreta(c.linea);
        EXPECT_EQ(descrivi(e.modifiche), c.modifiche) << c.caso;
        if (c.scartata) {
            // The start of the message is enough for a refused line, since the wording of some
            // reasons is left out of the table. The separate check on scarto is what proves the
            // refusal: the run counts the refused lines by it.
            EXPECT_TRUE(e.log.startsWith(c.log)) << c.caso << ": " << e.log.toStdString();
            EXPECT_FALSE(e.scarto.isEmpty()) << c.caso;
        } else {
            // Accepted lines are compared whole, with the closing blank. Each piece of log ends
            // with one so that the pieces can simply be joined, as the run does; a piece without
            // it would glue two field names together.
            EXPECT_EQ(e.log, c.log) << c.caso;
            EXPECT_TRUE(e.scarto.isEmpty()) << c.caso << ": " << e.scarto.toStdString();
        }
    }
}

// Every value the file gives otherwise than its box keeps it gets its note
// in the log, after the field's name; a value kept as given gets none,
// however it was written.
TEST_F(RigheDM110, OgniValoreCambiatoHaLaSuaNotaNelLog)
{
    // The text has 31 characters and the box for B12 holds 24. left(24) fills the box exactly and
    // left(26) is two letters too long; neither ends with a blank, so a difference in the result
    // can come from the cut alone and not from trimmed blanks.
    const QString lungo = QStringLiteral("ROSSI BIANCHI VERDI E ASSOCIATI");
    // Sums are rounded like plain values: 1000 - 0,6 is 999,4 and is stored as 999, and 0,5 added
    // to an empty box rounds to 0 and leaves it empty. The note quotes the figure on the line,
    // "0,6", next to the result in the box, 999. Dropping a thousands point, decimals that are
    // zero or trailing blanks is no change of value, so those cases expect no note.
    const struct {
        const char *caso;
        QString linea;
        QString nota; // empty: the value is taken as given
    } casi[] = {
        {"testo tagliato alla casella", QStringLiteral("DA00012  =") + lungo,
         "importato come \"" + lungo.left(24) + "\": \"" + lungo + "\" tagliato a 24 caratteri"},
        // Blanks dropped first, then cut to the box: a text that fits once
        // trimmed keeps every letter and is not called cut.
        {"testo dopo degli spazi che riempie la casella", QStringLiteral("DA00012  =   ") + lungo.left(24),
         "importato come \"" + lungo.left(24) + "\": \"   " + lungo.left(24) + "\" scritto senza spazi iniziali"},
        {"testo dopo degli spazi tagliato alla casella", QStringLiteral("DA00012  =   ") + lungo.left(26),
         "importato come \"" + lungo.left(24) + "\": \"   " + lungo.left(26) + "\" tagliato a 24 caratteri"},
        {"centesimi arrotondati", riga("VA005001", '=', "1.234,56"),
         "importato come \"1235\": \"1.234,56\" arrotondato all'euro"},
        {"centesimi arrotondati a zero: casella vuota", riga("VA005001", '=', "0,4"),
         "importato come casella vuota: \"0,4\" arrotondato all'euro"},
        {"centesimi sottratti arrotondati", riga("VA005001", '-', "0,6|ATTIVITA=2"),
         "importato come \"999\": \"0,6\" arrotondato all'euro"},
        {"centesimi sommati a una casella vuota", riga("VA005001", '+', "0,5"),
         "importato come casella vuota: \"0,5\" arrotondato all'euro"},
        {"codice fiscale in maiuscolo", riga("VB001001", '=', "rssmra80a01h501u"),
         "importato come \"" + cfRossi + "\": \"rssmra80a01h501u\" scritto in maiuscolo"},
        {"codice fiscale in maiuscolo e senza spazi", QStringLiteral("DA00002  =rssmra80 a01h501u"),
         "importato come \"" + cfRossi + "\": \"rssmra80 a01h501u\" scritto in maiuscolo e senza spazi"},
        {"data riscritta", QStringLiteral("DA00023  =1-2-70"),
         "importato come \"01/02/1970\": \"1-2-70\" scritto come data gg/mm/aaaa"},
        // Kept as given.
        {"importo con il punto delle migliaia", riga("VA005001", '=', "1.500"), ""},
        {"importo con decimali a zero", riga("VA005001", '=', "1500,00"), ""},
        {"importo tra spazi", riga("VA005001", '=', " 1500 |ATTIVITA=2"), ""},
        {"importo sommato intero", riga("VA005001", '+', "7|ATTIVITA=2"), ""},
        {"testo che sta nella casella", QStringLiteral("DA00012  =") + lungo.left(24), ""},
        {"testo seguito da spazi oltre la casella", QStringLiteral("DA00012  =ROSSI") + QString(30, u' '), ""},
        {"data gia' scritta come la pagina", QStringLiteral("DA00023  =01/02/1970"), ""},
        {"casella barrata", riga("VF030001", '=', "1"), ""},
        {"voce di un elenco dopo uno spazio", riga("VA010001", '=', " 2"), ""},
        {"codice fiscale gia' in maiuscolo", QStringLiteral("DA00002  =") + cfRossi, ""},
        {"sesso in minuscolo", QStringLiteral("DA00024  =m"), ""},
    };
    for (const auto &c : casi) {
        ImportatoreDM110 importatore(fileTipi);
        const EsitoRiga e = importatore.Interpreta(c.linea);
        EXPECT_TRUE(e.scarto.isEmpty()) << c.caso << ": " << e.scarto.toStdString();
        // Even a value rounded to nothing has to give a change, the removal of the field. With no
        // change at all, an amount already in the box would stay there while the log says that the
        // box was imported as empty.
        EXPECT_FALSE(e.modifiche.isEmpty()) << c.caso;
        // correzione holds the bare note, without the box name and the parentheses; the log puts
        // both around it. Keeping the two apart lets the same wording serve elsewhere, as in the
        // notes on the previous year.
        EXPECT_EQ(e.correzione.toStdString(), c.nota.toStdString()) << c.caso;
        // A bracket is the mark of a remark in the log, so its absence proves that no note of
        // another kind, such as the one on a value given twice, slipped in either.
        if (c.nota.isEmpty())
            EXPECT_FALSE(e.log.contains(u'(')) << c.caso << ": " << e.log.toStdString();
        else
            EXPECT_TRUE(e.log.endsWith(QStringLiteral(" (") + c.nota + QStringLiteral(") ")))
                << c.caso << ": " << e.log.toStdString();
    }
}

// A TAB after an amount is a character no record holds, and the format has
// no separator after the value: the line is refused naming the box, as for
// any other control character, whatever the operator and the module.
TEST_F(RigheDM110, TabDopoUnImportoRifiutaLaRigaNominandoLaCasella)
{
    // scarto is expected to be exactly this reason, without the name of the box, which the log
    // adds. The check comes before the value is read by type: the amount, the number of modules
    // and the letter of the sex are all refused with the same words, not with those for a wrong
    // number or letter.
    const QString tab = QStringLiteral("contiene un carattere non ammesso (TAB)");
    const struct {
        const char *caso;
        QString linea;
        QString log;
    } casi[] = {
        {"uguale", riga("VA005001", '=', "1500\t"), "VA005001 (non importato: " + tab + ") "},
        {"uguale, prima del modulo", riga("VA005001", '=', "1500\t|ATTIVITA=2"), "VA005001 (non importato: " + tab + ") "},
        {"piu'", riga("VA005001", '+', "10\t|ATTIVITA=2"), "VA005001 (non importato: " + tab + ") "},
        {"meno", riga("VA005001", '-', "10\t|ATTIVITA=2"), "VA005001 (non importato: " + tab + ") "},
        {"importo del quadro VT", riga("VT001001", '=', "7\t"), "VT001001 (non importato: " + tab + ") "},
        {"numero dei moduli", QStringLiteral("DA00029  =3\t"), "B29 (non importato: " + tab + ") "},
        {"sesso", QStringLiteral("DA00024  =M\t"), "B24 (non importato: " + tab + ") "},
    };
    for (const auto &c : casi) {
        ImportatoreDM110 importatore(fileTipi);
        const EsitoRiga e = importatore.Interpreta(c.linea);
        EXPECT_TRUE(e.modifiche.isEmpty()) << c.caso;
        EXPECT_EQ(e.scarto, tab) << c.caso;
        // Page lines carry the heading in front because each case has a new importer, while the
        // two DA lines have none. Comparing the end of the text lets one column serve both.
        EXPECT_TRUE(e.log.endsWith(c.log)) << c.caso << ": " << e.log.toStdString();
    }
    // Nothing of them reached the declaration.
    EXPECT_EQ(ValoreImporto(collVA(2), QStringLiteral("VA005001")), fv::Currency::fromUnits(1000));
}

// One importer reads and applies a whole sequence, as in a run. Each line is interpreted against
// the state left by the one before it, so what is tested here is the order of the two calls and
// not the reading of a single line.
TEST_F(RigheDM110, ApplicateSiSommanoERidimensionanoIModuli)
{
    ImportatoreDM110 importatore(fileTipi);
    QString log;
    // The order of the lines matters. The declaration starts with two modules, so the lines for
    // module 3 are accepted only because "DA00029  =3" has been applied before them. The asterisk
    // line comes after the 9 of VE001001 to show that it clears what the file itself has just
    // given.
    for (const QString &l : {riga("VA005001", '+', "100"), riga("VA005001", '+', "0,5"), riga("VA005001", '+', "0,5"),
                             QStringLiteral("DA00029  =3"), riga("VA005001", '=', "5|ATTIVITA=3"),
                             riga("VE001001", '=', "9|ATTIVITA=3"), riga("VE*", '=', "|ATTIVITA=3"),
                             QStringLiteral("DA00024  =M")}) {
        const EsitoRiga e = importatore.Interpreta(l);
        // Applying before the next line is read is what makes sums add up and new modules usable.
        // With the lines interpreted first and applied together at the end, the second and third
        // additions would start from an empty module 1, and module 3 would be refused.
        importatore.Applica(e);
        log += e.log;
    }
    // Each amount added is rounded as the page would: 100 + 0,5 -> 100,
    // again -> 100; the log says so.
    EXPECT_EQ(ValoreImporto(collVA(1), QStringLiteral("VA005001")), fv::Currency::fromUnits(100));
    // The upper bound is asserted, not just expected, because the next line uses module 3: without
    // it there would be no collection to look into.
    ASSERT_EQ(collVA.UBound(), 3);
    EXPECT_EQ(ValoreImporto(collVA(3), QStringLiteral("VA005001")), fv::Currency::fromUnits(5));
    EXPECT_TRUE(collVE(3).isEmpty());
    EXPECT_EQ(ValoreImporto(collVA(2), QStringLiteral("VA005001")), fv::Currency::fromUnits(1000));
    EXPECT_TRUE(collIVA.Contiene(QStringLiteral("B24m")));
    EXPECT_FALSE(collIVA.Contiene(QStringLiteral("B24f")));
    const QString mezzo = QStringLiteral("VA005001 (importato come \"100\": \"0,5\" arrotondato all'euro) ");
    // The heading appears once, before the first page field, and B29 and B24 then run on in the
    // same list. VE001001 is still named although its page was emptied afterwards, and the
    // asterisk line itself leaves no trace in the log.
    EXPECT_EQ(log, QStringLiteral("\nCampi dichiarazione: VA005001 ") + mezzo + mezzo
                       + QStringLiteral("B29 VA005001 VE001001 B24 "));
}

// ------------------------------------------------------------ previous year

class AnnoPrecedente : public fvtest::DatabaseFixture {
protected:
    // The base fixture goes first because the folder of the previous year is made in its home.
    // Tests join the file name straight onto the path, so the path must keep its closing slash.
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        precedente = home.file(QStringLiteral("Dicor2015/"));
        QDir().mkpath(precedente);
        // The import looks for the previous year's file in this registered path and takes no
        // argument, so the path has to be set before the first call.
        Percorsi(PercorsoAnnoPrecedente, precedente);
        ChiudiDichiarazione(true);
        InizializzaDati();
        AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
        AggiungiDato(collIVA, QStringLiteral("B29"), 1);
        // B2 is the key the previous year is searched by. "NUOVO" is a marker: where the header is
        // taken over, B12 changes, and where nothing must happen, finding it still there proves
        // that the header was left alone.
        AggiungiDato(collIVA, QStringLiteral("B12"), QStringLiteral("NUOVO"));
    }
    void TearDown() override
    {
        ChiudiDichiarazione(true);
        fvtest::DatabaseFixture::TearDown();
    }
    // The import opens the previous year under these three names in the program's registers. They
    // must be gone on return, on failure as well as on success, since the next import uses the
    // same names and the tests delete the file in between.
    void nessunRegistroAperto()
    {
        EXPECT_FALSE(DatabaseAperto(QStringLiteral("IvaPrecedente")));
        EXPECT_FALSE(TabellaAperta(QStringLiteral("CatalogoPrecedente")));
        EXPECT_FALSE(TabellaAperta(QStringLiteral("DichiarazionePrecedente")));
    }
    QString precedente;
    fvtest::ScriptedInteraction silenzio; // any message fails the test
};

// Rows are chosen by name: a capital B followed by a number, with an optional letter for a part.
// "b13", "B" and VA004003 are left behind without a note because they are no header elements,
// while values of real elements that their boxes refuse are left behind with one.
TEST_F(AnnoPrecedente, CopiaLeRigheBTranneQuelleEscluse)
{
    QList<QPair<QString, QString>> righe = {
        {"B29", "3"},   {"B12", "ROSSI"}, {"B24m", "1"},    {"B19p", "06"},   {"B019", "Y"},
        {"VA004003", "1500"}, {"b13", "minuscolo"}, {"B", "senza numero"}, {"B2", cfRossi.toLower()},
        // Values their boxes cannot hold stay behind.
        {"B20p", "X"}, {"B14", "ROSSI\tSRL"}, {"B25", "-1"},
    };
    // These elements are skipped by number, whatever they contain. Their text does not appear
    // among the expected notes either, so leaving them out is silent, unlike a value refused by
    // its box.
    for (const char *escluso : {"B26", "B27", "B28", "B76", "B77", "B78", "B79", "B80", "B90"})
        righe << qMakePair(QString::fromLatin1(escluso), QStringLiteral("escluso"));
    // The file's name in another case is found all the same.
    creaAnnoPrecedente(precedente + QStringLiteral("MODELLODICOR.MDB"), {{"VECCHIO", cfRossi}}, {{"VECCHIO", righe}});

    ImportaDichiarazionePrecedente();

    // Last year's values win over those already in the open return: B12 goes from "NUOVO" to
    // "ROSSI" and B29 from 1 to 3. B2 comes back equal to what it was, since the stored small
    // letters are put in capitals.
    const QMap<QString, QString> attesa = {
        {"B2", cfRossi}, {"B12", "ROSSI"}, {"B19p", "06"}, {"B24m", "1"}, {"B29", "3"},
    };
    EXPECT_EQ(intestazione(), attesa);
    nessunRegistroAperto();

    // Each value changed or left out has its note, no other has one; the
    // notes are taken once.
    QStringList note = PrendiNoteAnnoPrecedente();
    // Sorting makes the test independent of the order in which the rows were read. The expected
    // list has to be written in the same order, where "B14" comes before "B2" and the blank after
    // "B2" sorts before the 0 of "B20p".
    note.sort();
    const QStringList attese = {
        QStringLiteral("B14 dell'anno precedente (non importato: contiene un carattere non ammesso (TAB))"),
        QStringLiteral("B2 dell'anno precedente (importato come \"") + cfRossi + QStringLiteral("\": \"")
            + cfRossi.toLower() + QStringLiteral("\" scritto in maiuscolo)"),
        QStringLiteral("B20p dell'anno precedente (non importato: \"X\" "),
        QStringLiteral("B25 dell'anno precedente (non importato: \"-1\" "),
        // A telephone whole ("B019" is element 19) beside the page's prefix:
        // the page keeps the two parts.
        QStringLiteral("Frontespizio: Telefono memorizzato intero (B19): \"Y\" tolto: il numero è già in B19p e B19n"),
    };
    // The size is asserted first because the loop below indexes both lists by the same counter. It
    // also catches a note too many, which comparing the beginnings alone would miss.
    ASSERT_EQ(note.size(), attese.size()) << note.join(u'\n').toStdString();
    for (qsizetype i = 0; i < attese.size(); ++i)
        EXPECT_TRUE(note[i].startsWith(attese[i])) << note[i].toStdString();
    // Taking the notes empties the store, so whoever reads them first is the one who must report
    // them. A second reader finds nothing, which is how the same notes are kept from being told
    // twice.
    EXPECT_TRUE(PrendiNoteAnnoPrecedente().isEmpty());

    // Each run starts its notes afresh: one that finds no file leaves none.
    ImportaDichiarazionePrecedente();
    EXPECT_EQ(PrendiNoteAnnoPrecedente().size(), attese.size());
    QFile::remove(precedente + QStringLiteral("MODELLODICOR.MDB"));
    ImportaDichiarazionePrecedente();
    ImportaDichiarazionePrecedente();
    EXPECT_TRUE(PrendiNoteAnnoPrecedente().isEmpty());
}

// Two catalogue rows carry the same fiscal code, and the first in the table is taken even though
// it is written in small letters. "ALTRO" stands before both, so that simply taking the first row
// of the catalogue would give "BIANCHI" and fail.
TEST_F(AnnoPrecedente, PrimaRigaDelCatalogoConLoStessoCodiceFiscale)
{
    creaAnnoPrecedente(precedente + QStringLiteral("ModelloDicor.mdb"),
                       {{"ALTRO", "BNCGPP75C10L219K"}, {"PRIMO", cfRossi.toLower()}, {"SECONDO", cfRossi}},
                       {{"ALTRO", {{"B12", "BIANCHI"}}}, {"PRIMO", {{"B12", "PRIMO"}}}, {"SECONDO", {{"B12", "SECONDO"}}}});
    ImportaDichiarazionePrecedente();
    EXPECT_EQ(intestazione().value("B12"), QStringLiteral("PRIMO"));
    nessunRegistroAperto();
}

TEST_F(AnnoPrecedente, SenzaFileCodiceFiscaleORigheNonCambiaNulla)
{
    // The header is photographed once and compared after each attempt, so a partial copy made
    // before the import gave up would show. The fixture's interaction also turns any message into
    // a failure: a missing previous year is a normal condition and must pass without a word.
    const QMap<QString, QString> prima = intestazione();
    // No file.
    ImportaDichiarazionePrecedente();
    EXPECT_EQ(intestazione(), prima);

    // A fiscal code not there last year; a catalogue row without its table.
    creaAnnoPrecedente(precedente + QStringLiteral("ModelloDicor.mdb"),
                       {{"ALTRO", "BNCGPP75C10L219K"}, {"SENZA", cfRossi}}, {{"ALTRO", {{"B12", "BIANCHI"}}}});
    ImportaDichiarazionePrecedente();
    EXPECT_EQ(intestazione(), prima);
    nessunRegistroAperto();

    // Without "B2" it returns quietly.
    collIVA.Rimuovi(QStringLiteral("B2"));
    EXPECT_NO_THROW(ImportaDichiarazionePrecedente());
    // One entry less is the B2 removed just above, and nothing else. With no fiscal code there is
    // nothing to search by, so the import has to return before it changes the header.
    EXPECT_EQ(intestazione().size(), prima.size() - 1);

    // A file that is no database.
    QFile::remove(precedente + QStringLiteral("ModelloDicor.mdb"));
    scrivi(precedente + QStringLiteral("ModelloDicor.mdb"), "non un database");
    // B2 is put back before this attempt. Without it the import would return at once for lack of a
    // key and the file that is no database would not be opened at all, which would leave the case
    // untested.
    AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
    ImportaDichiarazionePrecedente();
    EXPECT_EQ(intestazione().value("B12"), QStringLiteral("NUOVO"));
    nessunRegistroAperto();
}

// ------------------------------------------------------------ communication

TEST(LeggiComunicazione, ChiaviDelFileEControlli)
{
    // The reading is a plain test with no database behind it: LeggiComunicazione takes a path and
    // returns code, fields, corrections and error in one value, and saving is a later step done by
    // ImportaComunicazione.
    fvtest::TempHome home;
    const QString file = home.file(QStringLiteral("CAD2015.INI"));
    // B12 with the year 2015 is returned for each accepted file, even one that holds just the
    // code. Keys that are empty, and amounts that are zero or round to zero, give no field:
    // "Debito=0,4" leaves B35 out. Rounding comes before the check on the sign, so "-12,50" is
    // refused quoting "-12". Tax codes are checked by their control character: 01234567897 passes
    // and 01234567890 does not.
    const struct {
        const char *caso;
        // The contents are bytes because the encoding is part of what is tested. The single byte
        // D2 is not valid UTF-8 at that point, so the file is read as Windows-1252, while C3 92 is
        // the same letter in UTF-8; both cases expect the same name. NULs lead to a refusal, as
        // UTF-16 or as binary.
        QByteArray contenuto;
        const char *codice;
        // One wrong value refuses the whole file: this list is then empty, even where a good
        // "Denominazione" stands before the bad amount. The code can still be returned next to the
        // error, when it was the value and not the code that was wrong.
        QStringList campi;
        const char *errore; // part of the message; nullptr: accepted
    } casi[] = {
        {"tutte le chiavi",
         "[ModelloCAD]\r\nCodiceDitta= abc01 \r\nCodiceFiscale=RSSMRA80A01H501U\r\nDenominazione=ROSSI SRL\r\n"
         "Cognome=\r\nNome=MARIO\r\nPartitaIva=01234567897\r\nCodiceAttivita=461000\r\n"
         "Vendite=1.234,50\r\nVenditeNonImponibili=1235,5\r\nVenditeEsenti=0\r\nVenditeIntra=7\r\n"
         "Acquisti=1\r\nAcquistiNonImponibili=2\r\nAcquistiEsenti=3\r\nAcquistiIntra=4\r\n"
         "Debito=0,4\r\nCredito=5\r\n",
         "ABC01",
         {"IVC/0/B12=2015", "IVC/0/B2=RSSMRA80A01H501U", "IVC/0/B9=ROSSI SRL", "IVC/0/B11=MARIO",
          "IVC/0/B13=01234567897", "IVC/0/B14=461000", "IVC/0/B21=1234 [importo]", "IVC/0/B22=1236 [importo]",
          "IVC/0/B24=7 [importo]", "IVC/0/B26=1 [importo]", "IVC/0/B27=2 [importo]", "IVC/0/B28=3 [importo]",
          "IVC/0/B29=4 [importo]", "IVC/0/B36=5 [importo]"},
         nullptr},
        // The communication's amounts take no sign: its supply has no room
        // for one.
        {"importo negativo", "[ModelloCAD]\nCodiceDitta=ABC\nDebito=-500\n", "ABC", {},
         "non può stare nella casella B35: \"-500\" il segno non è ammesso"},
        {"importo negativo con decimali", "[ModelloCAD]\nCodiceDitta=ABC\nDebito=-12,50\n", "ABC", {},
         "non può stare nella casella B35: \"-12\" il segno non è ammesso"},
        {"TAB nella denominazione", "[ModelloCAD]\nCodiceDitta=ABC\nDenominazione=ROSSI\tSRL\n", "ABC", {},
         "non può stare nella casella B9: contiene un carattere non ammesso (TAB)"},
        {"codici in minuscolo presi in maiuscolo",
         "[ModelloCAD]\nCodiceDitta=ABC\nCodiceFiscale=rssmra80a01h501u\nCodiceAttivita=46a100\n", "ABC",
         {"IVC/0/B12=2015", "IVC/0/B2=RSSMRA80A01H501U", "IVC/0/B14=46A100"}, nullptr},
        {"codice attivita' piu' lungo della sua casella", "[ModelloCAD]\nCodiceDitta=ABC\nCodiceAttivita=4610001\n",
         "ABC", {}, "casella B14: \"4610001\" è più lungo di 6 caratteri"},
        {"solo il codice", "[ModelloCAD]\nCodiceDitta=XYZ\n", "XYZ", {"IVC/0/B12=2015"}, nullptr},
        {"codice corto", "[ModelloCAD]\nCodiceDitta=AB\nVendite=1\n", "", {}, "codice ditta \"AB\""},
        {"codice con simboli", "[ModelloCAD]\nCodiceDitta=A-BC\n", "", {}, "codice ditta \"A-BC\""},
        {"codice mancante", "[ModelloCAD]\nVendite=1\n", "", {}, "codice ditta \"\""},
        {"altra sezione", "[Altro]\nCodiceDitta=ABC\n", "", {}, "non contiene la sezione [ModelloCAD]"},
        {"UTF-8 senza marca", "[ModelloCAD]\nCodiceDitta=ABC\nDenominazione=CITT\xc3\x80 \xe2\x82\xac SRL\n", "ABC",
         {"IVC/0/B12=2015", "IVC/0/B9=CITT\u00c0 \u20ac SRL"}, nullptr},
        {"UTF-8 con marca", "\xef\xbb\xbf[ModelloCAD]\r\nCodiceDitta=ABC\r\nNome=NICOL\xc3\x92\r\n", "ABC",
         {"IVC/0/B12=2015", "IVC/0/B11=NICOL\u00d2"}, nullptr},
        {"Windows-1252", "[ModelloCAD]\r\nCodiceDitta=ABC\r\nNome=NICOL\xd2\r\n", "ABC",
         {"IVC/0/B12=2015", "IVC/0/B11=NICOL\u00d2"}, nullptr},
        {"righe chiuse dal solo CR", "[ModelloCAD]\rCodiceDitta=ABC\rPartitaIva=01234567897\r", "ABC",
         {"IVC/0/B12=2015", "IVC/0/B13=01234567897"}, nullptr},
        {"UTF-16 con marca", conNul("\xff\xfe[\0M\0o\0d\0e\0l\0l\0o\0C\0A\0D\0]\0"), "", {}, "UTF-16"},
        {"binario", conNul("[ModelloCAD]\0\x01\x02\x03\x04\x05\x06\x07"), "", {}, "non è un file di testo"},
        {"codice fiscale troncato", "[ModelloCAD]\nCodiceDitta=ABC\nCodiceFiscale=RSSMRA80A01H5\n", "ABC", {},
         "codice fiscale \"RSSMRA80A01H5\""},
        {"codice fiscale con il carattere di controllo errato",
         "[ModelloCAD]\nCodiceDitta=ABC\nCodiceFiscale=RSSMRA80A01H501X\n", "ABC", {}, "codice fiscale"},
        {"codice fiscale di una societa'", "[ModelloCAD]\nCodiceDitta=ABC\nCodiceFiscale=01234567897\n", "ABC",
         {"IVC/0/B12=2015", "IVC/0/B2=01234567897"}, nullptr},
        {"partita IVA errata", "[ModelloCAD]\nCodiceDitta=ABC\nPartitaIva=01234567890\n", "ABC", {},
         "partita IVA \"01234567890\""},
        {"importo oltre i limiti", "[ModelloCAD]\nCodiceDitta=ABC\nVendite=922337203685477,5807\n", "ABC", {},
         "La voce Vendite del file"},
        {"testo in un importo", "[ModelloCAD]\nCodiceDitta=ABC\nDenominazione=X\nAcquisti=mille\n", "ABC", {},
         "non può stare nella casella B26: \"mille\" non è un importo"},
    };
    for (const auto &c : casi) {
        scrivi(file, c.contenuto);
        // The same path is written again for each case, so the reading must not keep the file open
        // or remember its content between calls.
        const LetturaComunicazione l = LeggiComunicazione(file);
        EXPECT_EQ(l.codice, QString::fromLatin1(c.codice)) << c.caso;
        EXPECT_EQ(descrivi(l.campi), c.campi) << c.caso;
        if (c.errore)
            EXPECT_TRUE(l.errore.contains(QString::fromUtf8(c.errore))) << c.caso << ": " << l.errore.toStdString();
        else
            EXPECT_TRUE(l.errore.isEmpty()) << c.caso << ": " << l.errore.toStdString();
    }
}

// Every value of the file taken otherwise than given is named with its box
// and key; a value taken as given is not, however it was written.
TEST(LeggiComunicazione, OgniValoreCambiatoHaLaSuaNota)
{
    fvtest::TempHome home;
    const QString file = home.file(QStringLiteral("CAD2015.INI"));
    // The text has 73 characters and the box holds 60. The cut falls right after "COMMERCIO", so
    // the first 60 characters end with a letter and can be used in a later case as a text that
    // fills the box and is taken as given.
    const QString lunga = QStringLiteral("ROSSI MARIO E FIGLI SOCIETA' IN NOME COLLETTIVO DI COMMERCIO ALL'INGROSSO");
    const struct {
        const char *caso;
        // The section line and the code are added when the file is written, so a case lists just
        // the keys it is about. Several keys are separated by a line feed inside the text.
        QString voci;
        // Corrections follow the order of the boxes and not that of the file: "Nome" is written
        // before "Cognome" in the last case, yet B10 is expected before B11. The blank before
        // "rossi" belongs to the way the key is read and is not quoted in the note.
        QStringList correzioni;
    } casi[] = {
        {"centesimi arrotondati", "Vendite=1.234,50",
         {"B21 (voce Vendite: importato come \"1234\": \"1.234,50\" arrotondato all'euro)"}},
        {"centesimi arrotondati a zero", "Debito=0,4",
         {"B35 (voce Debito: importato come casella vuota: \"0,4\" arrotondato all'euro)"}},
        {"denominazione tagliata", "Denominazione=" + lunga,
         {"B9 (voce Denominazione: importato come \"" + lunga.left(60) + "\": \"" + lunga
          + "\" tagliato a 60 caratteri)"}},
        {"codici in maiuscolo", "CodiceFiscale=rssmra80a01h501u\nCodiceAttivita=46a100",
         {"B2 (voce CodiceFiscale: importato come \"RSSMRA80A01H501U\": \"rssmra80a01h501u\" scritto in maiuscolo)",
          "B14 (voce CodiceAttivita: importato come \"46A100\": \"46a100\" scritto in maiuscolo)"}},
        {"valori presi come sono",
         "Vendite=1.234\nCredito=1234,00\nAcquisti=+7\nDenominazione=" + lunga.left(60)
             + "\nNome=MARIO\nCodiceAttivita=461000\nPartitaIva=01234567897\nCodiceFiscale=" + cfRossi,
         {}},
        // A name as its page keeps it: in capitals.
        {"nome in maiuscolo", "Nome=mario\nCognome= rossi",
         {"B10 (voce Cognome: importato come \"ROSSI\": \"rossi\" scritto in maiuscolo)",
          "B11 (voce Nome: importato come \"MARIO\": \"mario\" scritto in maiuscolo)"}},
    };
    for (const auto &c : casi) {
        scrivi(file, "[ModelloCAD]\nCodiceDitta=ABC\n" + c.voci.toUtf8() + "\n");
        const LetturaComunicazione l = LeggiComunicazione(file);
        EXPECT_TRUE(l.errore.isEmpty()) << c.caso << ": " << l.errore.toStdString();
        EXPECT_EQ(l.correzioni, c.correzioni) << c.caso << ": " << l.correzioni.join(u'\n').toStdString();
    }
}

// ---------------------------------------------------------------- the runs

// A data folder with its declaration database, an export folder, and the
// setting that names it.
class Importazione : public fvtest::DatabaseFixture {
protected:
    // The previous year's path is set but its folder is not made, so by default a new return finds
    // no earlier header. Tests that want one create the folder themselves. Opening the database
    // comes before everything that reads or stores a declaration.
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        RegistraServiziWorkflow();
        Percorsi(PercorsoAnnoPrecedente, home.file(QStringLiteral("Dicor2015/")));
        cartella = home.file(QStringLiteral("EXPORT/LUMORA/"));
        QDir().mkpath(cartella);
        // The setting names the parent folder EXPORT/ while the files lie in EXPORT/LUMORA/. It is
        // also a witness: a run that has imported something replaces it with a single blank, and
        // one that has not leaves this value.
        fvsettings::writeString(QStringLiteral("PathImportazione"), home.file(QStringLiteral("EXPORT/")));
        ChiudiDichiarazione(true);
    }
    void TearDown() override
    {
        ChiudiDichiarazione(true);
        // servizi() is global and several tests hang lambdas on it, so it goes back to empty here.
        // serviziAvvio() is not touched by this line; tests that change it and want the former
        // state save it and put it back by themselves.
        servizi() = ServiziEsterni{};
        fvtest::DatabaseFixture::TearDown();
    }

    Database &db() { return DatabaseRegistrato(QStringLiteral("dbIVA")); }
    // Stored rows of one table: "code/module" -> value.
    QMap<QString, QString> righe(const QString &famiglia, const QString &codice)
    {
        // A missing table and an empty one both give an empty map, so a test that needs to know
        // that no table was left behind asks EsisteTabella as well. Keys look like "VA005001/2".
        // Fields of pages without modules are stored with module 1, although the changes carry
        // module 0 for them.
        QMap<QString, QString> out;
        if (!db().EsisteTabella(NomeTabellaDelCodice(famiglia, codice)))
            return out;
        auto rs = db().OpenRecordset(QStringLiteral("SELECT NomeCampo, Valore, Modulo FROM ")
                                         + TabellaDelCodice(famiglia, codice),
                                     dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out.insert(rs->Campo(0).toString() + u'/' + rs->Campo(2).toString(), rs->Campo(1).toString());
        return out;
    }
    bool inCatalogo(const QString &codice)
    {
        // The catalogue table may not exist yet when nothing has been saved, and the count would
        // fail on it, so its existence is asked first. Exactly one row is required: a return
        // entered twice counts as wrong, just like one that is missing.
        return db().EsisteTabella(QStringLiteral("Catalogo")) && db().Valore(QStringLiteral("SELECT COUNT(*) FROM Catalogo WHERE Codice = ?"), {codice}).toInt() == 1;
    }
    bool esiste(const QString &nome) const { return QFile::exists(cartella + nome); }
    static QString impostazione() { return fvsettings::readString(QStringLiteral("PathImportazione")); }

    void fileDitta(const QString &nome, const QStringList &righe) { scrivi(cartella + nome, testo(righe)); }
    // Imports the folder, its log appended to `log`.
    EsitoImportazione importa(QString &log)
    {
        // The cancel callback is left unset, so the run has to accept an empty function there. The
        // log callback holds a reference to the caller's string and is not used beyond this call.
        AvanzamentoImportazione avanzamento;
        avanzamento.log = [&log](const QString &t) { log += t; };
        return ImportaDichiarazioni(cartella, avanzamento);
    }

    QString cartella;
};

// The steps are checked as one chain: the values are stored, the code enters the catalogue, the
// file takes its new name and the setting is cleared. The second half repeats the import on a
// return that already has data, where the file is still renamed but its values are not taken.
TEST_F(Importazione, ComunicazioneSalvataFileRinominatoImpostazioneAzzerata)
{
    scrivi(cartella + QStringLiteral("CAD2015.INI"),
           "[ModelloCAD]\r\nCodiceDitta=COM01\r\nCodiceFiscale=RSSMRA80A01H501U\r\nDenominazione=ROSSI SRL\r\n"
           "Vendite=1000,50\r\nDebito=0\r\n");
    // A copy from an earlier import is already there. The renaming has to replace it, since a
    // rename that stops at an existing name would leave the .INI in place to be imported again;
    // the content is checked below to tell the two apart.
    scrivi(cartella + QStringLiteral("CAD2015.OLD"), "copia precedente");

    // The user is told of the rounded amount once the communication is
    // saved.
    fvtest::ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("B21 (voce Vendite: importato come \"1000\": \"1000,50\" arrotondato all'euro)"));
    ASSERT_TRUE(ImportaComunicazione(cartella));
    EXPECT_EQ(ui.messages().size(), 1);

    EXPECT_EQ(CodiceDichiarazione(), QStringLiteral("COM01"));
    EXPECT_TRUE(inCatalogo(QStringLiteral("COM01")));
    // The comparison is with the whole table, so a row too many fails too: the zero of "Debito"
    // must not leave a B35. The amount 1000,50 is stored as 1000, since the half goes to the even
    // number.
    const QMap<QString, QString> attese = {{"B12/1", "2015"}, {"B2/1", cfRossi}, {"B9/1", "ROSSI SRL"}, {"B21/1", "1000"}};
    EXPECT_EQ(righe(QStringLiteral("Comunicazione0"), QStringLiteral("COM01")), attese);
    EXPECT_FALSE(esiste(QStringLiteral("CAD2015.INI")));
    QFile old(cartella + QStringLiteral("CAD2015.OLD"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().contains("COM01"));
    EXPECT_EQ(impostazione(), QStringLiteral(" "));

    // A communication holding data stays as it is; the file is still saved
    // and renamed.
    scrivi(cartella + QStringLiteral("CAD2015.INI"), "[ModelloCAD]\r\nCodiceDitta=COM01\r\nDenominazione=ALTRA\r\n");
    // The first import has cleared the setting, so it is filled again; otherwise the check at the
    // end would find the blank left from before and prove nothing.
    fvsettings::writeString(QStringLiteral("PathImportazione"), cartella);
    ui.answer(fv::vbOK, QStringLiteral("contiene già dei dati: i valori del file"));
    ASSERT_TRUE(ImportaComunicazione(cartella));
    // The count includes the message of the first import, as the same scripted interaction serves
    // both. Two in all means that the second import said one thing only, that the stored data were
    // kept.
    EXPECT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(righe(QStringLiteral("Comunicazione0"), QStringLiteral("COM01")), attese);
    EXPECT_FALSE(esiste(QStringLiteral("CAD2015.INI")));
    EXPECT_EQ(impostazione(), QStringLiteral(" "));
}

TEST_F(Importazione, ComunicazioneRifiutataSenzaToccareNulla)
{
    // The two contents fail at different points: the first has no usable code, the second has a
    // good code and an amount that is no number. Both must stop before the database is touched, so
    // that the file can be corrected and imported again under the same name and setting.
    for (const char *contenuto : {"[ModelloCAD]\r\nCodiceDitta=A.B\r\n", "[ModelloCAD]\r\nCodiceDitta=COM\r\nVendite=tanto\r\n"}) {
        scrivi(cartella + QStringLiteral("CAD2015.INI"), contenuto);
        fvtest::ScriptedInteraction ui;
        ui.answer(fv::vbOK, QStringLiteral("la comunicazione non è stata importata"));
        EXPECT_FALSE(ImportaComunicazione(cartella)) << contenuto;
        EXPECT_TRUE(esiste(QStringLiteral("CAD2015.INI")));
        EXPECT_FALSE(esiste(QStringLiteral("CAD2015.OLD")));
        EXPECT_EQ(impostazione(), home.file(QStringLiteral("EXPORT/")));
        EXPECT_FALSE(inCatalogo(QStringLiteral("COM")));
        // A transaction left open here would take in the writes of whatever comes next, so each
        // refusal is followed by a check that the nesting is back to zero.
        EXPECT_EQ(LivelloTransazione(), 0);
    }
}

// Four files cover the outcomes in one run: imported cleanly, imported with a refused line, name
// without a valid code, and refused when saving. What is tested is that each outcome stays
// confined to its own file and that the totals add up.
TEST_F(Importazione, DueDitteImportateUnFileErratoContatoENonRipetuto)
{
    fileDitta(QStringLiteral("DM110AAA.DAT"),
              {QStringLiteral("DA00002  =") + cfRossi, QStringLiteral("DA00012  =ROSSI"), QStringLiteral("DA00029  =2"),
               riga("VA005001", '=', "1500,50|ATTIVITA=2"), riga("VA005001", '+', "10"), riga("VX001001", '=', "3")});
    // The name is in small letters: the file is found all the same, the code becomes BBB and the
    // renamed file is in capitals, DM110BBB.OLD, while the lists of the result keep the name as it
    // was in the folder.
    fileDitta(QStringLiteral("dm110bbb.dat"),
              {QStringLiteral("DA00002  =BNCGPP75C10L219K"), riga("VE001001", '=', "mille"), riga("VH001001", '=', "9")});
    // A name that names no valid code, and a return whose record B cannot be
    // built (three digits only for element 27, which no page edits: a value
    // too long for a box of a page is refused by its line): both stay, each
    // is tried once.
    fileDitta(QStringLiteral("DM110A-B.DAT"), {QStringLiteral("DA00002  =") + cfRossi});
    fileDitta(QStringLiteral("DM110CCC.DAT"), {QStringLiteral("DA00002  =") + cfRossi, QStringLiteral("DA00027  =1234")});
    scrivi(cartella + QStringLiteral("DM110AAA.OLD"), "copia precedente");

    fvtest::ScriptedInteraction ui;
    // The return CCC fails when it is saved, and that failure is told in a message which has to be
    // answered. No other message is scripted, so the refused line of BBB and the bad name must
    // appear in the log alone.
    ui.answer(fv::vbOK, QStringLiteral("'CCC'"));
    QString log;
    const EsitoImportazione esito = importa(log);

    EXPECT_EQ(esito.importati, 2);
    EXPECT_EQ(esito.nonImportati, (QStringList{QStringLiteral("DM110A-B.DAT"), QStringLiteral("DM110CCC.DAT")}));
    EXPECT_FALSE(esito.annullata);
    // One heading per file proves that a file which stays in the folder is not picked up again in
    // the same run. Going through the folder until no matching file is left would go round without
    // end on these two.
    EXPECT_EQ(log.count(QStringLiteral("CODICE: A-B")), 1);
    EXPECT_EQ(log.count(QStringLiteral("CODICE: CCC")), 1);
    // BBB's refused line makes it a file imported with errors.
    EXPECT_EQ(esito.importatiConErrori, QStringList{QStringLiteral("dm110bbb.dat")});
    EXPECT_TRUE(log.endsWith(QStringLiteral(
        "\n\nIMPORTAZIONE TERMINATA CON ERRORI: 2 FILE NON IMPORTATI, 1 FILE IMPORTATO CON ERRORI!!")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\n\nIMPORTAZIONE DITTA CON CODICE: AAA\nCampi anagrafici: B2 B12 B29 "
                                            "\nCampi dichiarazione: VA005001 (importato come \"1500\": "
                                            "\"1500,50\" arrotondato all'euro) VA005001 VX001001 (non importato: "
                                            "il quadro VX non si importa) \n\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("VE001001 (non importato")));

    const QMap<QString, QString> aaa = righe(QStringLiteral("Dichiarazione0"), QStringLiteral("AAA"));
    EXPECT_EQ(aaa.value("B12/1"), QStringLiteral("ROSSI"));
    EXPECT_EQ(aaa.value("B29/1"), QStringLiteral("2"));
    // Module 2 has 1500 from "1500,50" and module 1 has 10 from the addition: the line without a
    // module went to module 1 and was not added to the amount just stored in module 2.
    EXPECT_EQ(aaa.value("VA005001/2"), QStringLiteral("1500"));
    EXPECT_EQ(aaa.value("VA005001/1"), QStringLiteral("10"));
    EXPECT_FALSE(aaa.contains("VX001001/1"));
    const QMap<QString, QString> bbb = righe(QStringLiteral("Dichiarazione0"), QStringLiteral("BBB"));
    EXPECT_EQ(bbb.value("VH001001/1"), QStringLiteral("9"));
    EXPECT_FALSE(bbb.contains("VE001001/1"));
    EXPECT_TRUE(inCatalogo(QStringLiteral("AAA")));
    EXPECT_TRUE(inCatalogo(QStringLiteral("BBB")));
    // CCC was already read and applied in memory when the save failed. Neither a catalogue row nor
    // a table may remain, since an empty or partial return would later look like one already
    // stored under that code.
    EXPECT_FALSE(inCatalogo(QStringLiteral("CCC")));
    EXPECT_FALSE(db().EsisteTabella(NomeTabellaDelCodice(QStringLiteral("Dichiarazione0"), QStringLiteral("CCC"))));

    QFile old(cartella + QStringLiteral("DM110AAA.OLD"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().contains("ROSSI"));
    EXPECT_TRUE(esiste(QStringLiteral("DM110BBB.OLD")));
    EXPECT_FALSE(esiste(QStringLiteral("dm110bbb.dat")));
    EXPECT_TRUE(esiste(QStringLiteral("DM110A-B.DAT")));
    EXPECT_TRUE(esiste(QStringLiteral("DM110CCC.DAT")));
    // The setting is cleared although two files were left behind, because at least one was
    // imported. A run that imports nothing leaves it alone, as the test on files without accepted
    // lines checks.
    EXPECT_EQ(impostazione(), QStringLiteral(" "));
    // At the end of the run no declaration is open, which is the state of ten blanks in
    // CodiceCorrente. Code that runs after an import cannot count on the last return still being
    // the current one, unless it was started from the settings window.
    EXPECT_EQ(CodiceCorrente, QString(10, u' '));
    EXPECT_EQ(LivelloTransazione(), 0);
}

// The save works out the computed boxes again: every value of the file that
// the calculation replaces is named in the log with what it became (by its
// module, in a return of several), in the order the file names them; values
// the calculation leaves, typed boxes and computed boxes the file did not
// give are not named. A box the file itself emptied afterwards is no value
// of the file.
TEST_F(Importazione, ValoriDelFileRicalcolatiDettiNelLog)
{
    // The expected figures can be worked out by hand. VE001002 is 2 per cent of its base: 10000
    // gives 200 instead of 2200, and 5000 in module 2 gives 100 instead of 7. VE003002 has no base
    // and becomes empty. VE023001 adds 10000 and 1000. VE002002 is 40, 4 per cent of 1000, so it
    // agrees with the calculation and is not named.
    fileDitta(QStringLiteral("DM110RIC.DAT"),
              {QStringLiteral("DA00002  =") + cfRossi, QStringLiteral("DA00029  =2"), riga("VE001001", '=', "10000"),
               riga("VE001002", '=', "2200"), riga("VE002001", '=', "1000"), riga("VE002002", '=', "40"),
               riga("VA005001", '=', "1500"), riga("VE001001", '=', "5000|ATTIVITA=2"),
               riga("VE001002", '=', "7|ATTIVITA=2"), riga("VE003002", '=', "50|ATTIVITA=2"),
               riga("VE023001", '=', "1")});
    // The asterisk line has no module and so empties module 1, the one the 2200 was written to.
    // The base comes after it, so the calculation still has something to work on and fills the
    // same box again with 200.
    fileDitta(QStringLiteral("DM110SVU.DAT"),
              {QStringLiteral("DA00002  =") + cfRossi, riga("VE001002", '=', "2200"), riga("VE*", '=', ""),
               riga("VE001001", '=', "10000")});
    fvtest::ScriptedInteraction silenzio;
    QString log;
    const EsitoImportazione esito = importa(log);
    EXPECT_EQ(esito.importati, 2) << log.toStdString();

    EXPECT_TRUE(log.contains(QStringLiteral(
        "\nCampi dichiarazione: VE001001 VE001002 VE002001 VE002002 VA005001 VE001001 VE001002 VE003002 VE023001 "
        "\nCampi ricalcolati: VE001002 (modulo 1: importato \"2200\", ricalcolato come \"200\") "
        "VE001002 (modulo 2: importato \"7\", ricalcolato come \"100\") "
        "VE003002 (modulo 2: importato \"50\", ricalcolato come casella vuota) "
        "VE023001 (modulo 1: importato \"1\", ricalcolato come \"11000\") \n\n")))
        << log.toStdString();
    const QMap<QString, QString> ric = righe(QStringLiteral("Dichiarazione0"), QStringLiteral("RIC"));
    EXPECT_EQ(ric.value("VE001002/1"), QStringLiteral("200"));
    EXPECT_EQ(ric.value("VE001002/2"), QStringLiteral("100"));
    EXPECT_FALSE(ric.contains("VE003002/2"));
    EXPECT_EQ(ric.value("VE023001/1"), QStringLiteral("11000"));

    // The emptied page took the file's 2200 away; the calculation gives the
    // box its 200, and there is nothing to say.
    const QString svu = log.mid(log.indexOf(QStringLiteral("CODICE: SVU")));
    EXPECT_TRUE(svu.contains(QStringLiteral("\nCampi dichiarazione: VE001002 VE001001 \n\n"))) << svu.toStdString();
    EXPECT_FALSE(svu.contains(QStringLiteral("ricalcolat"))) << svu.toStdString();
    EXPECT_EQ(righe(QStringLiteral("Dichiarazione0"), QStringLiteral("SVU")).value("VE001002/1"), QStringLiteral("200"));
}

// The line with the fiscal code is what brings in the previous year's header, and the lines after
// it are applied on top. That is why the surname of the file replaces "VECCHIO", while elements
// the file does not give keep last year's values.
TEST_F(Importazione, NuovaDittaPrendeIlFrontespizioDellAnnoPrecedente)
{
    const QString precedente = Percorsi(PercorsoAnnoPrecedente);
    QDir().mkpath(precedente);
    creaAnnoPrecedente(precedente + QStringLiteral("ModelloDicor.mdb"), {{"VECCHIO", cfRossi}},
                       {{"VECCHIO",
                         {{"B12", "VECCHIO"}, {"B13", "mario"}, {"B14", "ROSSI\tSRL"}, {"B29", "3"}, {"B90", "12345"}}}});
    // The file does not give the number of modules. Its line for module 3 can be accepted just
    // because last year's B29, which is 3, has arrived with the first line; with the default of
    // one module it would be refused.
    fileDitta(QStringLiteral("DM110NEW.DAT"), {QStringLiteral("DA00002  =") + cfRossi, QStringLiteral("DA00012  =ROSSI"),
                                               riga("VA005001", '=', "5|ATTIVITA=3")});
    fvtest::ScriptedInteraction silenzio;
    QString log;
    const EsitoImportazione esito = importa(log);
    EXPECT_EQ(esito.importati, 1);
    // The previous year's value its box refuses, and the one its page keeps
    // in capitals, are named in the log, after the header field that
    // brought the previous year in; the others get no note.
    EXPECT_TRUE(log.contains(QStringLiteral("\nCampi anagrafici: B2 B13 dell'anno precedente (importato come \"MARIO\": "
                                            "\"mario\" scritto in maiuscolo) B14 dell'anno precedente (non importato: "
                                            "contiene un carattere non ammesso (TAB)) B12 \n")))
        << log.toStdString();
    // The phrase is counted over the whole log, so B12, B29 and the excluded B90 are shown to have
    // no note, and the two notes to appear once each.
    EXPECT_EQ(log.count(QStringLiteral("anno precedente")), 2) << log.toStdString();
    const QMap<QString, QString> r = righe(QStringLiteral("Dichiarazione0"), QStringLiteral("NEW"));
    EXPECT_EQ(r.value("B12/1"), QStringLiteral("ROSSI"));
    EXPECT_EQ(r.value("B13/1"), QStringLiteral("MARIO"));
    EXPECT_FALSE(r.contains("B14/1"));
    EXPECT_EQ(r.value("B29/1"), QStringLiteral("3"));
    EXPECT_FALSE(r.contains("B90/1"));
    EXPECT_EQ(r.value("VA005001/3"), QStringLiteral("5"));
}

// A stored return whose header holds only the fiscal code takes the
// previous year's header when the import opens it: what that leaves out is
// in the log as well.
TEST_F(Importazione, DichiarazioneConIlSoloCodiceFiscaleNominaCioCheLAnnoPrecedenteLasciaFuori)
{
    const QString precedente = Percorsi(PercorsoAnnoPrecedente);
    QDir().mkpath(precedente);
    creaAnnoPrecedente(precedente + QStringLiteral("ModelloDicor.mdb"), {{"VECCHIO", cfRossi}},
                       {{"VECCHIO", {{"B12", "VECCHIO"}, {"B14", "ROSSI\tSRL"}}}});
    // The return is stored by hand with B2 alone and without a catalogue row, the state of a
    // return whose annual part was not filled. Its header is completed when the import opens it,
    // before the first line of the file is read, so the note on B14 stands before B13 in the log.
    const QString tabella = TabellaDelCodice(QStringLiteral("Dichiarazione0"), QStringLiteral("OLD"));
    db().Execute(QStringLiteral("CREATE TABLE ") + tabella
                 + QStringLiteral(" (NomeCampo TEXT COLLATE NOCASE, Valore TEXT, Modulo INTEGER)"));
    db().Execute(QStringLiteral("INSERT INTO ") + tabella + QStringLiteral(" VALUES ('B2', ?, 1)"), {cfRossi});
    // Wired as the program wires it: the notes go to the log, not to a message.
    servizi().ImportaDichiarazionePrecedente = [] { ImportaDichiarazionePrecedente(); };
    servizi().PrendiNoteAnnoPrecedente = [] { return PrendiNoteAnnoPrecedente(); };
    // The file gives no fiscal code of its own. The previous year can be found only through the B2
    // already stored, so this shows that the stored header, and not a line of the file, starts the
    // search.
    fileDitta(QStringLiteral("DM110OLD.DAT"), {QStringLiteral("DA00013  =MARIO"), riga("VT001001", '=', "9")});

    fvtest::ScriptedInteraction silenzio;
    QString log;
    const EsitoImportazione esito = importa(log);

    EXPECT_EQ(esito.importati, 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\nCampi anagrafici: B14 dell'anno precedente (non importato: contiene un "
                                            "carattere non ammesso (TAB)) B13 \n")))
        << log.toStdString();
    const QMap<QString, QString> r = righe(QStringLiteral("Dichiarazione0"), QStringLiteral("OLD"));
    EXPECT_EQ(r.value("B12/1"), QStringLiteral("VECCHIO"));
    EXPECT_FALSE(r.contains("B14/1"));
}

// A new annual return, or a stored one never filled, opened in the
// program's own windows takes the previous year's header: the user is told
// once of every value of it left out or changed; a clean previous year, or
// a silent open (the imports, which report the notes themselves), tells
// nothing.
TEST_F(Importazione, NuovaOApertaNelProgrammaDiceCioCheLAnnoPrecedenteLasciaFuori)
{
    // RegistraImportazioni overwrites entries of this global, and the fixture does not restore it,
    // so the former value is kept here and put back on the last line of the test.
    const ServiziAvvio avvio = serviziAvvio();
    RegistraImportazioni();
    const QString precedente = Percorsi(PercorsoAnnoPrecedente);
    QDir().mkpath(precedente);
    // This stands in for the dialog that asks for the taxpayer's data. The fiscal code has to be
    // there when it returns, since the previous year is looked up by it right afterwards.
    servizi().MostraInformativa = [] { AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi); };
    const QString nota =
        QStringLiteral("B21 dell'anno precedente (non importato: contiene un carattere non ammesso (TAB))");

    // The three ways in differ in who reports the notes: the two visible ones tell the user and
    // take the notes, the silent one says nothing and leaves them for its caller. The last check
    // of the loop depends on this difference.
    enum Strada { Nuova, Apri, ApriSilenziosa };
    const struct {
        const char *caso;
        Strada strada;
        const char *codice;
        const char *b21; // of the previous year
        bool messaggio;
        const char *titolo;
    } casi[] = {
        {"nuova, TAB in B14", Nuova, "NUOVA1", "MILANO\tX", true, "Nuova dichiarazione"},
        {"nuova, anno precedente pulito", Nuova, "NUOVA2", "MILANO", false, ""},
        {"aperta, TAB in B14", Apri, "APRI1", "MILANO\tX", true, "Apri dichiarazione"},
        {"aperta, anno precedente pulito", Apri, "APRI2", "MILANO", false, ""},
        {"aperta in silenzio, TAB in B14", ApriSilenziosa, "APRI3", "MILANO\tX", false, ""},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const QString codice = QString::fromLatin1(c.codice);
        // The previous year is built anew for each case, and its tables cannot be created twice in
        // the same file. The declaration of the case before is closed too, so that the opening
        // below really starts from the stored rows.
        QFile::remove(precedente + QStringLiteral("ModelloDicor.mdb"));
        creaAnnoPrecedente(precedente + QStringLiteral("ModelloDicor.mdb"), {{"VECCHIO", cfRossi}},
                           {{"VECCHIO", {{"B12", "VECCHIO"}, {"B21", QString::fromLatin1(c.b21)}}}});
        ChiudiDichiarazione(true);
        fvtest::ScriptedInteraction ui;
        if (c.strada == Nuova) {
            ui.input(codice, QStringLiteral("Inserire un codice"));
        } else {
            // Stored with nothing but the fiscal code.
            for (const char *famiglia : {"Dichiarazione0", "Comunicazione0"}) {
                // Both families of tables are made for the code, each with the fiscal code alone.
                // A header with B2 and nothing else is what the program takes for one never
                // filled; one more element here would keep the previous year out.
                const QString tabella = TabellaDelCodice(QString::fromLatin1(famiglia), codice);
                db().Execute(QStringLiteral("CREATE TABLE ") + tabella
                             + QStringLiteral(" (NomeCampo TEXT COLLATE NOCASE, Valore TEXT, Modulo INTEGER)"));
                db().Execute(QStringLiteral("INSERT INTO ") + tabella + QStringLiteral(" VALUES ('B2', ?, 1)"),
                             {cfRossi});
            }
        }
        // The answer is scripted only when a message is due. In the other cases an unexpected
        // message finds no answer, so the clean and the silent openings are checked even before
        // the messages are counted.
        if (c.messaggio)
            ui.answer(fv::vbOK, nota);

        const bool fatto = c.strada == Nuova ? serviziComandi().NuovaDichiarazione(false)
                                             : serviziComandi().ApriDichiarazione(codice, c.strada == ApriSilenziosa);

        ASSERT_TRUE(fatto);
        EXPECT_EQ(CodiceDichiarazione(), codice);
        EXPECT_EQ(TestoDato(collIVA.Valore(QStringLiteral("B12"))), QStringLiteral("VECCHIO"));
        // The value is either taken whole or left out. "MILANO" arrives in B21, while the one with
        // the TAB leaves the box missing instead of arriving with the character dropped.
        EXPECT_EQ(collIVA.Contiene(QStringLiteral("B21")), !QString::fromLatin1(c.b21).contains(u'\t'));
        ASSERT_EQ(ui.messages().size(), c.messaggio ? 1 : 0) << ui.messages().join(u'\n').toStdString();
        if (c.messaggio) {
            // The sentence and the list of notes are separate parts of the message, so they are
            // checked separately: the text by its beginning, the list as a whole, which also
            // excludes notes on other elements.
            const fvtest::Asked &a = ui.asked().last();
            EXPECT_TRUE(a.text.startsWith(QStringLiteral("Dalla dichiarazione dell'anno precedente alcuni valori "
                                                         "non sono stati ripresi o sono stati modificati:")));
            EXPECT_EQ(a.elenco, QStringList{nota});
            EXPECT_EQ(a.title, QString::fromLatin1(c.titolo));
            EXPECT_EQ(fv::msgIcon(a.style), fv::vbExclamation);
        }
        // The notes are taken by whoever told them; a silent open leaves
        // them to its caller.
        EXPECT_EQ(PrendiNoteAnnoPrecedente(),
                  c.strada == ApriSilenziosa ? QStringList{nota} : QStringList{});
    }
    serviziAvvio() = avvio;
}

// A return made by the communication's import has no annual header: the
// first opening in the program takes the previous year's, tells its notes
// and stores it, so that every later opening finds it stored and tells
// nothing again.
TEST_F(Importazione, IntestazioneDellAnnoPrecedenteRipresaEDettaUnaVoltaSola)
{
    const ServiziAvvio avvio = serviziAvvio();
    RegistraImportazioni();
    const QString precedente = Percorsi(PercorsoAnnoPrecedente);
    QDir().mkpath(precedente);
    // The two years disagree on purpose on the kind of taxpayer: last year has a surname in B12,
    // while the communication brings a denomination. The pages keep one or the other, so the merge
    // has to decide, and what it removes is told to the user.
    creaAnnoPrecedente(precedente + QStringLiteral("ModelloDicor.mdb"), {{"VECCHIO", cfRossi}},
                       {{"VECCHIO", {{"B12", "VECCHIO"}, {"B14", "ROSSI\tSRL"}}}});
    scrivi(cartella + QStringLiteral("CAD2015.INI"),
           "[ModelloCAD]\r\nCodiceDitta=COM03\r\nCodiceFiscale=RSSMRA80A01H501U\r\nDenominazione=ROSSI SRL\r\n");
    const QString nota =
        QStringLiteral("B14 dell'anno precedente (non importato: contiene un carattere non ammesso (TAB))");
    {
        fvtest::ScriptedInteraction silenzio;
        ASSERT_TRUE(ImportaComunicazione(cartella));
    }
    // The first opening completes and stores the header, the second shows that it was stored, and
    // the third that the second did not start the process again. The declaration is closed each
    // time, so the data must come from the database and not from memory.
    for (int apertura = 1; apertura <= 3; ++apertura) {
        SCOPED_TRACE(apertura);
        ChiudiDichiarazione(true);
        fvtest::ScriptedInteraction ui;
        if (apertura == 1)
            ui.answer(fv::vbOK, QStringLiteral("La casella B14 della dichiarazione: \"ROSSI SRL\" tolto: c'è il cognome (B12)"));
        ASSERT_TRUE(serviziComandi().ApriDichiarazione(QStringLiteral("COM03"), false));
        EXPECT_EQ(ui.messages().size(), apertura == 1 ? 1 : 0) << ui.messages().join(u'\n').toStdString();
        EXPECT_EQ(TestoDato(collIVA.Valore(QStringLiteral("B12"))), QStringLiteral("VECCHIO"));
        // The rows are read from the table while the return is merely open and the test has asked
        // for no save. Finding "VECCHIO" there proves that the opening itself has stored the
        // header it completed.
        const QMap<QString, QString> r = righe(QStringLiteral("Dichiarazione0"), QStringLiteral("COM03"));
        EXPECT_EQ(r.value("B12/1"), QStringLiteral("VECCHIO"));
        // The communication's denomination, copied, does not stand beside
        // last year's surname: the return is a person's, as the pages keep it.
        EXPECT_FALSE(r.contains("B14/1"));
        EXPECT_EQ(r.value("B29/1"), QStringLiteral("1"));
    }
    serviziAvvio() = avvio;
}

// A new annual return takes the previous year's header over what the
// Informativa was given: when that replaces the name typed, the user is
// told both names, and the status bar names the return as it is stored.
TEST_F(Importazione, NomeDigitatoSostituitoDaQuelloDellAnnoPrecedenteDettoEMostrato)
{
    const ServiziAvvio avvio = serviziAvvio();
    RegistraImportazioni();
    const QString precedente = Percorsi(PercorsoAnnoPrecedente);
    QDir().mkpath(precedente);
    class Finestra : public fvtest::FakeMainWindow {
    public:
        // Each refresh of the status bar adds the text it would show, so the test can look at the
        // last one. The description is worked out at the moment of the call: a refresh made before
        // last year's name was taken would record the typed name.
        void AggiornaStatusBar() override { stato << TestoContribuente(DescrizioneDichiarazione(false, true)); }
        QStringList stato;
    } finestra;

    const struct {
        const char *caso;
        const char *codice;
        QList<QPair<QString, QString>> digitati; // in the Informativa
        // An empty list means that no file is written at all, which is different from a previous
        // year that holds no name, the case before it. Both expect the typed name to stay and no
        // message.
        QList<QPair<QString, QString>> precedenti; // none: no previous year for the code
        const char *messaggio;                    // empty: none
        // The name shown at the end is the one stored, whichever year it came from. A previous
        // year that brings other data but the same name, as in the third case, is no replacement
        // and gives no message.
        const char *nomeFinale;
    } casi[] = {
        {"cognome e nome sostituiti", "NOME1", {{"B12", "ROSSI"}, {"B13", "MARIO"}},
         {{"B12", "VERDI"}, {"B13", "LUIGI"}},
         "Il nome indicato nell'Informativa, \"ROSSI MARIO\", è stato sostituito da quello della dichiarazione "
         "dell'anno precedente, \"VERDI LUIGI\".",
         "VERDI LUIGI"},
        {"denominazione sostituita", "NOME2", {{"B14", "ROSSI SRL"}}, {{"B14", "ROSSI E FIGLI SRL"}},
         "Il nome indicato nell'Informativa, \"ROSSI SRL\", è stato sostituito da quello della dichiarazione "
         "dell'anno precedente, \"ROSSI E FIGLI SRL\".",
         "ROSSI E FIGLI SRL"},
        {"lo stesso nome", "NOME3", {{"B14", "ROSSI SRL"}}, {{"B14", "ROSSI SRL"}, {"B18", "A@B.IT"}}, "",
         "ROSSI SRL"},
        {"nessun nome l'anno precedente", "NOME4", {{"B14", "ROSSI SRL"}}, {{"B18", "A@B.IT"}}, "", "ROSSI SRL"},
        {"nessun anno precedente", "NOME5", {{"B14", "ROSSI SRL"}}, {}, "", "ROSSI SRL"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        QFile::remove(precedente + QStringLiteral("ModelloDicor.mdb"));
        if (!c.precedenti.isEmpty())
            creaAnnoPrecedente(precedente + QStringLiteral("ModelloDicor.mdb"), {{"VECCHIO", cfRossi}},
                               {{"VECCHIO", c.precedenti}});
        // The lambda stays in servizi() after this turn of the loop, so it holds its own copy of
        // the typed values instead of a reference to something local to the iteration.
        const auto digitati = c.digitati;
        servizi().MostraInformativa = [digitati] {
            AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
            for (const auto &[campo, valore] : digitati)
                AggiungiDato(collIVA, campo, valore);
        };
        ChiudiDichiarazione(true);
        finestra.stato.clear();
        fvtest::ScriptedInteraction ui;
        ui.input(QString::fromLatin1(c.codice), QStringLiteral("Inserire un codice"));
        const QString messaggio = QString::fromUtf8(c.messaggio);
        if (!messaggio.isEmpty())
            ui.answer(fv::vbOK, messaggio);

        ASSERT_TRUE(serviziComandi().NuovaDichiarazione(false));

        ASSERT_EQ(ui.messages().size(), messaggio.isEmpty() ? 0 : 1) << ui.messages().join(u'\n').toStdString();
        if (!messaggio.isEmpty()) {
            // The scripted answer has already matched the text; this comparison requires it to be
            // the whole message, so nothing may stand before or after the sentence with the two
            // names.
            EXPECT_EQ(ui.asked().last().text, messaggio);
            EXPECT_EQ(ui.asked().last().title, QStringLiteral("Nuova dichiarazione"));
        }
        const QString nome = QString::fromUtf8(c.nomeFinale);
        ASSERT_FALSE(finestra.stato.isEmpty());
        EXPECT_EQ(finestra.stato.last(), QStringLiteral("CONTRIBUENTE: ") + nome + QStringLiteral(" (") + cfRossi
                                             + u')');
        // The list of recent returns must show the final name too, after the code and a colon. The
        // two flags of DescrizioneDichiarazione matter here: with the second one true the fiscal
        // code follows in brackets, with false the name stands alone.
        EXPECT_EQ(finestra.recenti.last(),
                  QString::fromLatin1(c.codice) + QStringLiteral(": ") + nome + QStringLiteral(" (") + cfRossi + u')');
        EXPECT_EQ(DescrizioneDichiarazione(false, false), nome);
    }
    serviziAvvio() = avvio;
}

// Cancelling is asked for by the caller's function and takes effect between two files. The file in
// hand is finished, saved and renamed, so a cancelled run leaves no return half imported and the
// remaining files can be imported later.
TEST_F(Importazione, AnnullataFinisceIlFileInCorsoELasciaGliAltri)
{
    for (const char *nome : {"DM110AAA.DAT", "DM110BBB.DAT", "DM110CCC.DAT"})
        fileDitta(QString::fromLatin1(nome), {QStringLiteral("DA00002  =") + cfRossi, riga("VH001001", '=', "9")});
    bool annullata = false;
    QString log;
    AvanzamentoImportazione avanzamento;
    avanzamento.log = [&](const QString &t) {
        log += t;
        // The user presses the bar while the first file is read.
        annullata = true;
    };
    avanzamento.annullata = [&] { return annullata; };
    fvtest::ScriptedInteraction silenzio;
    const EsitoImportazione esito = ImportaDichiarazioni(cartella, avanzamento);

    EXPECT_TRUE(esito.annullata);
    EXPECT_EQ(esito.importati, 1);
    EXPECT_TRUE(esiste(QStringLiteral("DM110AAA.OLD")));
    EXPECT_TRUE(esiste(QStringLiteral("DM110BBB.DAT")));
    EXPECT_TRUE(esiste(QStringLiteral("DM110CCC.DAT")));
    EXPECT_EQ(righe(QStringLiteral("Dichiarazione0"), QStringLiteral("AAA")).value("VH001001/1"), QStringLiteral("9"));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\nIMPORTAZIONE DATI ANNULLATA DALL'UTENTE!!"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("IMPORTAZIONE DITTA")), 1);
}

// The system asks the program to end (a logout) while the import window,
// opened as the program opens it, reads the first of three files: the import
// stops after the file in hand as its Esc stops it, the window goes once the
// import is over, and only then does the program end as its main window's
// close box ends it. The files not begun keep their names.
TEST_F(Importazione, LaRichiestaDiTermineFinisceIlFileInCorsoEChiudeIlProgramma)
{
    for (const char *nome : {"DM110AAA.DAT", "DM110BBB.DAT", "DM110CCC.DAT"})
        fileDitta(QString::fromLatin1(nome), {QStringLiteral("DA00002  =") + cfRossi, riga("VH001001", '=', "9")});
    RegistraImportazioni();
    fvtest::ScriptedInteraction silenzio;
    FinestreQt qt;
    qt.MostraFinestraPrincipale();
    bool inImportazione = false;
    bool richiestaInImportazione = false;
    // It starts as true so that the test fails if the window's closing is not observed at all. The
    // callback below overwrites it with what was going on at that moment, and false is the result
    // wanted: the import had already returned.
    bool inImportazioneAllaChiusura = true;
    fvtest::OsservaChiusura chiusura(qt.principale(), [&] { inImportazioneAllaChiusura = inImportazione; });
    // Two timers at zero are queued in this order on purpose. The first opens the import window,
    // which stays in its own event loop until it closes; the second is then delivered inside that
    // loop and can find the window as the active modal widget.
    QTimer::singleShot(0, [&] {
        inImportazione = true;
        serviziAvvio().MostraImportazione(home.file(QStringLiteral("EXPORT/")), false);
        inImportazione = false;
    });
    QTimer::singleShot(0, [&] {
        auto *finestra = qobject_cast<frmImportazione *>(QApplication::activeModalWidget());
        // Inside a lambda the assertion returns from the lambda alone. If the window is not found
        // the termination is not requested either, and the later expectation on
        // richiestaInImportazione fails as well.
        ASSERT_NE(finestra, nullptr);
        // At the first line of the log, while the first file is read.
        QObject::connect(finestra->txtInfo, &QPlainTextEdit::textChanged, finestra, [&] {
            // The signal comes with every change of the text, so the flag makes the request go out
            // once. The pause below is taken on each change, which stretches the import of the
            // file in hand enough for the steps of the termination to arrive in the middle.
            if (!richiestaInImportazione) {
                richiestaInImportazione = true;
                qt.RichiediTermine();
            }
            // A slow archive: the termination's own steps come while the
            // file in hand is imported.
            QThread::msleep(30);
        });
    });
    EXPECT_EQ(fvtest::CicloDelProgramma(), 0);
    EXPECT_TRUE(richiestaInImportazione);
    EXPECT_FALSE(inImportazioneAllaChiusura);
    EXPECT_FALSE(qt.principale()->isVisible());
    EXPECT_TRUE(silenzio.asked().isEmpty()) << silenzio.messages().join(u'|').toStdString();
    EXPECT_TRUE(esiste(QStringLiteral("DM110AAA.OLD")));
    EXPECT_TRUE(esiste(QStringLiteral("DM110BBB.DAT")));
    EXPECT_TRUE(esiste(QStringLiteral("DM110CCC.DAT")));
    // The program has ended by now, so the database is opened again before the stored rows are
    // read. Reading them afresh also shows that the file in hand was really saved before the end.
    apriIva();
    EXPECT_EQ(righe(QStringLiteral("Dichiarazione0"), QStringLiteral("AAA")).value("VH001001/1"), QStringLiteral("9"));
    EXPECT_FALSE(inCatalogo(QStringLiteral("BBB")));
}

// Devices, FIFOs, links to them and a file far too large: each is refused
// with its reason and keeps its name, and the import goes on with the rest
// (a link to a regular file is that file).
TEST_F(Importazione, NomiCheNonSonoFileOrdinariRifiutatiEGliAltriImportati)
{
    // The same good lines serve the link and the plain file, so the two imports expected at the
    // end differ only in how the file is reached. Any refusal in this test depends on the kind of
    // file and not on its content.
    const QStringList buona = {QStringLiteral("DA00002  =") + cfRossi, riga("VT001001", '=', "9")};
    struct Caso {
        QString codice;
        QString motivo; // empty: imported
    };
    QList<Caso> casi;
    int n = 0;
    for (const fvtest::NomeNonOrdinario &c : fvtest::NomiNonOrdinari()) {
        // The counter is padded to two digits, so each case gets a code of three characters, N01,
        // N02 and so on. Shorter codes would be refused for their length, and the refusal would
        // prove nothing about the kind of file.
        const QString codice = QStringLiteral("N%1").arg(++n, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(c.crea(cartella + QStringLiteral("DM110") + codice + QStringLiteral(".DAT"))) << c.caso;
        // A link to a folder is refused as a folder.
        casi << Caso{codice, QString::fromUtf8(c.caso).contains(QStringLiteral("cartella"))
                                 ? QStringLiteral("è una cartella, non un file")
                                 : QStringLiteral("non indica un file ordinario")};
    }
    // The file is sparse, one byte longer than 16 MiB, so it is large by its declared size without
    // filling the disk. The refusal must come from that size: reading it first to find out would
    // defeat the purpose.
    ASSERT_TRUE(fvtest::creaFileSparso(cartella + QStringLiteral("DM110BIG.DAT"), 16 * 1024 * 1024 + 1));
    casi << Caso{QStringLiteral("BIG"), QStringLiteral("il file è troppo grande")};
    ASSERT_TRUE(fvtest::collega(home.file(QStringLiteral("nessuno")), cartella + QStringLiteral("DM110NUL.DAT")));
    casi << Caso{QStringLiteral("NUL"), QStringLiteral("collegamento che non porta a nessun file")};
    // The target lies outside the folder and has a name no import looks for. LNK can therefore be
    // imported only through the link, and its code has to come from the link's name and not from
    // the target's.
    const QString altrove = home.file(QStringLiteral("altrove.txt"));
    scrivi(altrove, testo(buona));
    ASSERT_TRUE(fvtest::collega(altrove, cartella + QStringLiteral("DM110LNK.DAT")));
    fileDitta(QStringLiteral("DM110OK1.DAT"), buona);

    fvtest::ScriptedInteraction silenzio;
    QString log;
    const EsitoImportazione esito = importa(log);

    EXPECT_EQ(esito.importati, 2) << log.toStdString();
    EXPECT_TRUE(inCatalogo(QStringLiteral("LNK")));
    EXPECT_TRUE(inCatalogo(QStringLiteral("OK1")));
    EXPECT_TRUE(esiste(QStringLiteral("DM110OK1.OLD")));
    for (const Caso &c : casi) {
        const QString nome = QStringLiteral("DM110") + c.codice + QStringLiteral(".DAT");
        EXPECT_FALSE(inCatalogo(c.codice)) << nome.toStdString();
        // QFile::exists follows links and says no for one that leads nowhere, so the name itself
        // is checked through isSymLink. Either answer shows that the entry is still in the folder
        // under its old name.
        EXPECT_TRUE(QFileInfo(cartella + nome).isSymLink() || esiste(nome)) << nome.toStdString();
        if (c.motivo.isEmpty())
            continue;
        EXPECT_TRUE(esito.nonImportati.contains(nome)) << nome.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("CODICE: ") + c.codice + QStringLiteral("\nCampi anagrafici: \nFILE NON IMPORTATO: ")))
            << nome.toStdString();
        // Two hundred characters from the heading are enough for the reason that belongs to this
        // code. Searching the whole log would let the same words, written for another of these
        // files, satisfy the check.
        const qsizetype da = log.indexOf(QStringLiteral("CODICE: ") + c.codice);
        EXPECT_TRUE(log.mid(da, 200).contains(c.motivo)) << log.mid(da, 200).toStdString();
    }
    EXPECT_EQ(LivelloTransazione(), 0);
}

// Folders named like the export files, DM110K01.DAT and CAD2015.INI (in
// any letter case): each is reported as a folder, not a file, and counted
// among the files not imported; the files beside them are imported.
TEST_F(Importazione, CartelleConINomiDeiFileSonoDetteENonImportate)
{
    // Each folder gets another folder inside, so it is not empty and a later look at the inner one
    // shows that nothing was moved, renamed or removed. mkpath creates both levels at once.
    for (const char *nome : {"DM110K01.DAT", "dm110k02.dat", "CAD2015.INI"})
        ASSERT_TRUE(QDir().mkpath(cartella + QLatin1String(nome) + QStringLiteral("/interno")));
    fileDitta(QStringLiteral("DM110OK1.DAT"), {QStringLiteral("DA00002  =") + cfRossi, riga("VT001001", '=', "9")});

    fvtest::ScriptedInteraction silenzio;
    QString log;
    const EsitoImportazione esito = importa(log);

    EXPECT_EQ(esito.importati, 1) << log.toStdString();
    EXPECT_TRUE(inCatalogo(QStringLiteral("OK1")));
    // The communication's name comes first, then the DM110 names in order. CAD2015.INI has no code
    // in its name, so it has its own line at the start of the log instead of a heading with a
    // code, while the folders named like DM110 files get the usual heading with the code as
    // written, small k included.
    EXPECT_EQ(esito.nonImportati, (QStringList{QStringLiteral("CAD2015.INI"), QStringLiteral("DM110K01.DAT"),
                                               QStringLiteral("dm110k02.dat")}));
    EXPECT_TRUE(log.startsWith(QStringLiteral("FILE NON IMPORTATO: CAD2015.INI: il nome non indica un file "
                                              "ordinario: è una cartella, non un file\n\n")))
        << log.toStdString();
    for (const char *codice : {"K01", "k02"}) {
        EXPECT_TRUE(log.contains(QStringLiteral("CODICE: ") + QLatin1String(codice)
                                 + QStringLiteral("\nCampi anagrafici: \nFILE NON IMPORTATO: il nome non indica un "
                                                  "file ordinario: è una cartella, non un file\n\n")))
            << codice << log.toStdString();
    }
    EXPECT_TRUE(log.endsWith(QStringLiteral("IMPORTAZIONE TERMINATA CON ERRORI: 3 FILE NON IMPORTATI!!")))
        << log.toStdString();
    // The folders stay as they were.
    for (const char *nome : {"DM110K01.DAT", "dm110k02.dat", "CAD2015.INI"})
        EXPECT_TRUE(QFileInfo::exists(cartella + QLatin1String(nome) + QStringLiteral("/interno"))) << nome;
    EXPECT_EQ(LivelloTransazione(), 0);
}

// A file that gives not a single accepted line is refused with its reason:
// no empty return is left behind and the file keeps its name.
TEST_F(Importazione, FileSenzaRigheAccettateRifiutatoConIlMotivo)
{
    // These lines are good ones, so for the two UTF-16 files the encoding is the sole ground for
    // refusal. One starts with the byte order mark and the other does not, and both have to be
    // recognised, as the same reason is expected for them.
    const QStringList valide = {QStringLiteral("DA00002  =") + cfRossi, riga("VT001001", '=', "9")};
    QByteArray utf16le("\xff\xfe", 2);
    QByteArray utf16senzaMarca;
    for (const QChar c : QString::fromLatin1(testo(valide))) {
        // The low byte goes first, which makes the content little-endian. For ASCII text the
        // second byte is zero, so without the mark the file is half NULs, a pattern that the
        // reading has to tell from ordinary binary data.
        utf16le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        utf16senzaMarca.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    }
    QByteArray binario;
    // The bytes come from a formula so that the file is the same at each run. As 7919 is odd, the
    // products go through all 256 values before repeating, and 512 steps give each byte twice, NUL
    // and the control characters included.
    for (int i = 0; i < 512; ++i)
        binario.append(char((i * 7919 + 13) % 256));
    const struct {
        const char *nome;
        QByteArray contenuto;
        // Two reasons are kept apart for readable files. Lines that were tried and refused give
        // "nessuna riga ... accettata"; fields of VX and VJ, blank lines and an empty file give
        // "non contiene righe da importare", as there was nothing to refuse.
        const char *motivo;
    } casi[] = {
        {"DM110U16.DAT", utf16le, "il file è scritto in UTF-16"},
        {"DM110U1B.DAT", utf16senzaMarca, "il file è scritto in UTF-16"},
        {"DM110BIN.DAT", binario, "il file non è un file di testo"},
        {"DM110RIF.DAT",
         testo({riga("VA005001", '=', "mille"), riga("VA999999", '=', "1"), QStringLiteral("DA00999  =X")}),
         "nessuna riga del file è stata accettata"},
        {"DM110IGN.DAT", testo({riga("VX001001", '=', "9"), riga("VJ001001", '=', "9"), QString()}),
         "il file non contiene righe da importare"},
        {"DM110VUO.DAT", QByteArray(), "il file non contiene righe da importare"},
    };
    for (const auto &c : casi)
        scrivi(cartella + QString::fromLatin1(c.nome), c.contenuto);

    fvtest::ScriptedInteraction silenzio;
    QString log;
    const EsitoImportazione esito = importa(log);

    EXPECT_EQ(esito.importati, 0);
    for (const auto &c : casi) {
        const QString nome = QString::fromLatin1(c.nome);
        const QString codice = nome.mid(5, 3);
        EXPECT_TRUE(esiste(nome)) << c.nome;
        EXPECT_TRUE(esito.nonImportati.contains(nome)) << c.nome;
        EXPECT_FALSE(inCatalogo(codice)) << c.nome;
        EXPECT_FALSE(db().EsisteTabella(NomeTabellaDelCodice(QStringLiteral("Dichiarazione0"), codice))) << c.nome;
        const qsizetype da = log.indexOf(QStringLiteral("CODICE: ") + codice);
        const qsizetype a = log.indexOf(QStringLiteral("IMPORTAZIONE DITTA"), da + 1);
        // The part between this heading and the next belongs to the one file; for the last file
        // there is no next heading, and a length of -1 takes the text to the end. Without the cut
        // a reason given for a neighbour could pass for this one's.
        const QString parte = log.mid(da, a < 0 ? -1 : a - da);
        EXPECT_TRUE(parte.contains(QStringLiteral("FILE NON IMPORTATO: ") + QString::fromUtf8(c.motivo)))
            << c.nome << ": " << parte.toStdString();
    }
    // With no file imported the setting keeps its folder, so the files can be put right and the
    // import repeated from the same place. This is the counterpart of the single blank that
    // follows a run with at least one import.
    EXPECT_EQ(impostazione(), home.file(QStringLiteral("EXPORT/")));
    EXPECT_EQ(LivelloTransazione(), 0);
}

// Lines refused one by one, an amount at the edge of the range among them:
// the rest of the file is imported, and the file counts as imported with
// errors.
TEST_F(Importazione, RigheRifiutateUnaAUnaImportatoConErrori)
{
    // Two of the four lines are refused, and that is the number expected in the log. The accepted
    // ones stand before and between them, which shows that a refusal neither stops the reading nor
    // takes back what came earlier.
    fileDitta(QStringLiteral("DM110ERR.DAT"),
              {QStringLiteral("DA00002  =") + cfRossi, riga("VA005001", '=', "922337203685477,5807"),
               riga("VH001001", '=', "9"), riga("VE001001", '=', "mille")});
    fileDitta(QStringLiteral("DM110OK1.DAT"), {QStringLiteral("DA00002  =") + cfRossi, riga("VT001001", '=', "7")});
    fvtest::ScriptedInteraction silenzio;
    QString log;
    const EsitoImportazione esito = importa(log);

    EXPECT_EQ(esito.importati, 2);
    EXPECT_TRUE(esito.nonImportati.isEmpty());
    EXPECT_EQ(esito.importatiConErrori, QStringList{QStringLiteral("DM110ERR.DAT")});
    EXPECT_TRUE(log.contains(QStringLiteral("VA005001 (non importato: \"922337203685477,5807\" "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\nFILE IMPORTATO CON ERRORI: 2 RIGHE NON IMPORTATE\n\n")))
        << log.toStdString();
    // The colon is part of what is counted. The closing sentence of the run also has "FILE
    // IMPORTATO CON ERRORI", but followed by exclamation marks, so the count covers the line
    // written for a single file and must be one.
    EXPECT_EQ(log.count(QStringLiteral("FILE IMPORTATO CON ERRORI:")), 1);
    EXPECT_TRUE(log.endsWith(QStringLiteral("IMPORTAZIONE TERMINATA CON ERRORI: 1 FILE IMPORTATO CON ERRORI!!")))
        << log.toStdString();
    const QMap<QString, QString> err = righe(QStringLiteral("Dichiarazione0"), QStringLiteral("ERR"));
    EXPECT_EQ(err.value("VH001001/1"), QStringLiteral("9"));
    EXPECT_FALSE(err.contains("VA005001/1"));
    EXPECT_TRUE(esiste(QStringLiteral("DM110ERR.OLD")));
    EXPECT_EQ(impostazione(), QStringLiteral(" "));
}

// Devices, FIFOs and links to them, and a file far too large, in the place
// of CAD2015.INI: refused with the reason, nothing read.
TEST(LeggiComunicazione, NomiCheNonSonoFileOrdinariRifiutati)
{
    fvtest::TempHome home;
    int n = 0;
    for (const fvtest::NomeNonOrdinario &c : fvtest::NomiNonOrdinari()) {
        // The name must be CAD2015.INI in every case, so each kind of entry gets a folder of its
        // own. Putting them one after the other in the same place would require deleting devices
        // and links in between.
        const QString cartella = home.file(QStringLiteral("caso%1/").arg(++n));
        QDir().mkpath(cartella);
        ASSERT_TRUE(c.crea(cartella + QStringLiteral("CAD2015.INI"))) << c.caso;
        const LetturaComunicazione l = LeggiComunicazione(cartella + QStringLiteral("CAD2015.INI"));
        EXPECT_TRUE(l.errore.contains(QStringLiteral("non indica un file ordinario"))) << c.caso << ": "
                                                                                        << l.errore.toStdString();
        EXPECT_TRUE(l.campi.isEmpty()) << c.caso;
    }
    const QString grande = home.file(QStringLiteral("CAD2015.INI"));
    QByteArray contenuto = "[ModelloCAD]\r\nCodiceDitta=ABC\r\nDenominazione=";
    // The long value takes the file just past 1 MiB. Everything else in it is valid, so the size
    // is the reason for the refusal, and it is reported before the denomination could be cut to
    // its box.
    contenuto += QByteArray(1024 * 1024, 'X') + "\r\n";
    scrivi(grande, contenuto);
    const LetturaComunicazione l = LeggiComunicazione(grande);
    EXPECT_TRUE(l.errore.contains(QStringLiteral("il file è troppo grande"))) << l.errore.toStdString();
    EXPECT_TRUE(l.campi.isEmpty());
}

// After the communication's import the main window names the return as it
// now stands, with the firm's name from the file.
TEST_F(Importazione, DopoLaComunicazioneLaBarraDiStatoNominaLaDichiarazione)
{
    // Like the window of the earlier test on names, it records the status text at each refresh.
    // Here it shows the order of the last steps: the refresh has to come after the file's
    // denomination is in the declaration, or the name would be missing.
    class Finestra : public fvtest::FakeMainWindow {
    public:
        void AggiornaStatusBar() override { stato << TestoContribuente(DescrizioneDichiarazione(false, true)); }
        QStringList stato;
    } finestra;
    scrivi(cartella + QStringLiteral("CAD2015.INI"),
           "[ModelloCAD]\r\nCodiceDitta=COM02\r\nCodiceFiscale=RSSMRA80A01H501U\r\nDenominazione=ROSSI SRL\r\n");
    fvtest::ScriptedInteraction silenzio;
    ASSERT_TRUE(ImportaComunicazione(cartella));
    ASSERT_FALSE(finestra.stato.isEmpty());
    EXPECT_EQ(finestra.stato.last(), QStringLiteral("CONTRIBUENTE: ROSSI SRL (RSSMRA80A01H501U)"));
    EXPECT_EQ(finestra.recenti, QStringList{QStringLiteral("COM02: ROSSI SRL (RSSMRA80A01H501U)")});
}

// ---------------------------------------------------------------- fuzzing

// Damages a file as a faulty export, a cut transfer or an attacker would:
// bytes changed, added, removed, cut, doubled, NULs and marks of other
// encodings, other line ends, values at the edge of what a field takes.
class Guasti {
public:
    // The same seed gives the same series of damages, because the generator's sequence is fixed by
    // the C++ standard and the numbers are taken by remainder and not through the library's
    // distributions. A case number in a failure is therefore enough to reach the same file again,
    // as long as the draws before it do not change.
    explicit Guasti(unsigned seme) : rng_(seme) {}

    // The argument is a copy, so the caller's base stays whole and each call damages a sound file.
    // From one to four damages are made on top of each other, which can undo or hide one another.
    QByteArray applica(QByteArray b)
    {
        // The first three entries are amounts at the limits of a Currency or beyond, and the
        // replacement of a value below draws from these three alone by its remainder of 3. New
        // entries belong after them.
        static const QByteArray speciali[] = {
            "922337203685477,5807", "-922337203685477,5808", "99999999999999999999", "|ATTIVITA=",
            "|ATTIVITA=256",         "|ATTIVITA=0",            "*",                    "\r",
            "\xef\xbb\xbf",          "\xff\xfe",               "DA00029  =",           "DA00002  =",
            "=",                     "+",                      ",",                    "\xc3",
            "\x80",                  "[ModelloCAD]",           "CodiceFiscale=",       "\n\n",
        };
        const int quanti = 1 + int(rng_() % 4);
        for (int k = 0; k < quanti; ++k) {
            // The position may equal the size, so insertions can also happen at the very end and a
            // cut there leaves the text whole. The branches that write or swap bytes in place need
            // an existing index and guard against that value themselves.
            const qsizetype pos = b.isEmpty() ? 0 : qsizetype(rng_() % quint64(b.size() + 1));
            switch (rng_() % 10) {
            case 0:
                if (pos < b.size())
                    b[pos] = char(rng_());
                break;
            case 1:
                // The count starts from 0 to 7 and the loop includes zero, so from one to eight
                // bytes go in. They are put at the same position one before the other, which does
                // not matter as they are random.
                for (int i = int(rng_() % 8); i >= 0; --i)
                    b.insert(pos, char(rng_()));
                break;
            case 2:
                b.remove(pos, qsizetype(rng_() % 32));
                break;
            case 3:
                b.insert(pos, '\0');
                break;
            case 4:
                b.truncate(pos);
                break;
            case 5:
                // mid returns a copy, so a stretch of the text can be inserted into the text it
                // came from. Its length goes from 0 to 63 and stops at the end of the content, so
                // a whole line or part of one can be doubled.
                b.insert(pos, b.mid(qsizetype(rng_() % quint64(b.size() + 1)), qsizetype(rng_() % 64)));
                break;
            case 6:
                b.insert(pos, speciali[rng_() % std::size(speciali)]);
                break;
            case 7: {
                // A value replaced whole, after the first operator found.
                qsizetype op = pos;
                while (op < b.size() && b[op] != '=' && b[op] != '+' && b[op] != '-')
                    ++op;
                if (op >= b.size())
                    break;
                qsizetype fine = op + 1;
                while (fine < b.size() && b[fine] != '|' && b[fine] != '\r' && b[fine] != '\n')
                    ++fine;
                // The value runs from after the operator to the bar or the end of the line. In
                // "VA005001 =1500,50|ATTIVITA=2" the operator is at 9 and the bar at 17, so 17 - 9
                // - 1 = 7 characters are replaced and the module is kept. If no operator follows
                // the chosen position the damage is skipped.
                b.replace(op + 1, fine - op - 1, speciali[rng_() % 3]);
                break;
            }
            case 8:
                b.replace("\r\n", "\r");
                break;
            default:
                // At least two bytes are needed for a swap, and the test also keeps the remainders
                // from dividing by zero. pos is reduced again because it may equal the size, one
                // past the last byte.
                if (b.size() > 1)
                    std::swap(b[pos % b.size()], b[qsizetype(rng_() % quint64(b.size()))]);
                break;
            }
        }
        return b;
    }

private:
    std::mt19937_64 rng_;
};

// Built from cfRossi, which is defined higher up in the same file and so is ready first. The lines
// touch each way of handling: header elements, the number of modules, the pair of boxes for the
// sex, an amount set and one added, a text, a page emptied, and the two pages without modules.
const QStringList righeDiBase = {
    QStringLiteral("DA00002  =") + cfRossi, QStringLiteral("DA00012  =ROSSI"),  QStringLiteral("DA00029  =2"),
    QStringLiteral("DA00024  =M"),          riga("VA005001", '=', "1500,50|ATTIVITA=2"),
    riga("VA005001", '+', "10"),            riga("VA004003", '=', "01234567897"), riga("VE001001", '=', "5"),
    riga("VE*", '=', "|ATTIVITA=2"),        riga("VT001001", '=', "9"),           riga("VH001001", '=', "8"),
};

TEST_F(RigheDM110, FileGuastiNonFannoMaiFallireLaLettura)
{
    fvtest::TempHome home;
    const QString file = home.file(QStringLiteral("DM110FUZ.DAT"));
    const QByteArray base = testo(righeDiBase);
    Guasti guasti(48);
    // A single importer serves all the files, so the type table is loaded once. Its memory of the
    // values given goes on from one file to the next, which affects the notes in the log; this
    // test does not look at them, but at exceptions, refusals and the number of modules.
    ImportatoreDM110 importatore(fileTipi);
    ASSERT_TRUE(importatore.TipiDisponibili());
    for (int caso = 0; caso < 2000; ++caso) {
        const QByteArray dati = guasti.applica(base);
        scrivi(file, dati);
        QString errore;
        const std::optional<QStringList> righe = LeggiRigheDM110(file, errore);
        // The reading may refuse a file, but then it has to say why. An empty optional without a
        // message would leave the run with a file not imported and no reason for the log.
        if (!righe) {
            EXPECT_FALSE(errore.isEmpty()) << caso;
            continue;
        }
        // Each file starts from an empty declaration. Otherwise the modules and sums left by one
        // damaged file would shape the reading of the next, and a failure could not be repeated
        // from its own file.
        ChiudiDichiarazione(true);
        InizializzaDati();
        for (const QString &l : *righe) {
            EsitoRiga e;
            ASSERT_NO_THROW(e = importatore.Interpreta(l)) << caso << ": " << l.toStdString();
            // A refused line must carry no changes because it is handed to Applica like the
            // others. If it did, part of a refused value would get into the declaration while the
            // log says that it was not imported.
            if (!e.scarto.isEmpty())
                EXPECT_TRUE(e.modifiche.isEmpty()) << caso;
            ASSERT_NO_THROW(importatore.Applica(e)) << caso << ": " << l.toStdString();
            ASSERT_GE(collVA.UBound(), 1) << caso;
            // B29 can be damaged into any number, and the per-module collections are resized from
            // it. The bound is checked after each line and not at the end of the file, so a size
            // that is wrong for a moment and later corrected is caught too.
            ASSERT_LE(collVA.UBound(), 255) << caso;
        }
    }
}

TEST(LeggiComunicazione, FileGuastiRifiutatiOLettiSoloConValoriControllati)
{
    fvtest::TempHome home;
    const QString file = home.file(QStringLiteral("CAD2015.INI"));
    const QByteArray base = "[ModelloCAD]\r\nCodiceDitta=ABC01\r\nCodiceFiscale=RSSMRA80A01H501U\r\n"
                            "Denominazione=CITT\xc0 SRL\r\nPartitaIva=01234567897\r\nVendite=1.234,50\r\n"
                            "Credito=-5\r\nAcquistiIntra=922337203685477\r\n";
    // An empty signal replaces the acoustic one for the length of the loop, so that thousands of
    // bad values do not each sound. The call hands back the former signal, which is set again
    // after the loop because it is shared by the whole program.
    const SegnaleAcustico segnale = ImpostaSegnaleAcustico({});
    Guasti guasti(2015);
    int lette = 0;
    for (int caso = 0; caso < 2000; ++caso) {
        scrivi(file, guasti.applica(base));
        LetturaComunicazione l;
        ASSERT_NO_THROW(l = LeggiComunicazione(file)) << caso;
        if (!l.errore.isEmpty()) {
            // A file with an error gives no fields at all, whatever was read before the error, so
            // a caller cannot store half a communication by mistake. The remaining checks then
            // concern files that were accepted.
            EXPECT_TRUE(l.campi.isEmpty()) << caso;
            continue;
        }
        ++lette;
        EXPECT_FALSE(l.codice.isEmpty()) << caso;
        // Passing the code through the same function must not change it: what is returned is
        // already trimmed and in capitals, and can be used as it is to name tables and catalogue
        // rows.
        EXPECT_EQ(CodiceImportato(l.codice), l.codice) << caso;
        for (const ModificaDato &m : l.campi) {
            if (m.campo == u"B2")
                EXPECT_TRUE(FVCodiceFiscale::CodiceFiscaleOK(m.valore.toString())) << caso;
            else if (m.campo == u"B13")
                EXPECT_TRUE(FVCodiceFiscale::PartivaIvaOK(m.valore.toString())) << caso;
            else if (m.valore.metaType() == QMetaType::fromType<fv::Currency>())
                EXPECT_EQ(m.valore.value<fv::Currency>(), m.valore.value<fv::Currency>().rounded(0)) << caso;
            // The replacement character appears when bytes are decoded as UTF-8 without being so.
            // Its absence shows that a content damaged in the middle of a letter is read with the
            // other encoding or refused, and not stored with a letter lost.
            EXPECT_FALSE(m.valore.toString().contains(QChar::ReplacementCharacter)) << caso;
        }
    }
    ImpostaSegnaleAcustico(segnale);
    // The damage leaves many files readable: the checks above were reached.
    EXPECT_GT(lette, 100);
}

// Whole runs over damaged files: each file is either imported (saved, in
// the catalogue, renamed) or left exactly as it was, never half of it.
TEST_F(Importazione, FileGuastiImportatiOLasciatiComEranoMaiAMeta)
{
    // A scripted interaction would need the messages to be known beforehand, which damaged files
    // do not allow. This one gives each message its default answer and cancels each request for
    // input. It puts itself in place when built and restores the former one when destroyed, so it
    // has to live through the whole run.
    class Utente : public fv::Interaction {
    public:
        Utente() { precedente = fv::setInteraction(this); }
        ~Utente() override { fv::setInteraction(precedente); }
        fv::MsgAnswer messageBox(const QString &, int style, const QString &) override { return fv::defaultAnswer(style); }
        std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return std::nullopt; }
        fv::Interaction *precedente = nullptr;
    } utente;
    const QByteArray base = testo(righeDiBase);
    Guasti guasti(110);
    constexpr int quanti = 40;
    for (int i = 0; i < quanti; ++i)
        scrivi(cartella + QStringLiteral("DM110F%1.DAT").arg(i, 2, 10, QLatin1Char('0')), guasti.applica(base));

    // Without callbacks the run has nowhere to log and nothing to ask about cancelling, so it must
    // go through the whole folder. That is what the sum on the next line relies on: each file is
    // counted once, as imported or as not imported.
    const EsitoImportazione esito = ImportaDichiarazioni(cartella, {});

    EXPECT_EQ(esito.importati + esito.nonImportati.size(), quanti);
    for (int i = 0; i < quanti; ++i) {
        const QString codice = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
        const bool importato = esiste(QStringLiteral("DM110") + codice + QStringLiteral(".OLD"));
        // Exactly one of the two names must exist. Both would mean a copy instead of a renaming,
        // neither a file lost. The catalogue and the stored rows are then tied to the same answer,
        // so the four signs of an import can only agree.
        EXPECT_NE(importato, esiste(QStringLiteral("DM110") + codice + QStringLiteral(".DAT"))) << codice.toStdString();
        EXPECT_EQ(importato, inCatalogo(codice)) << codice.toStdString();
        EXPECT_EQ(importato, !righe(QStringLiteral("Dichiarazione0"), codice).isEmpty()) << codice.toStdString();
    }
    EXPECT_EQ(LivelloTransazione(), 0);
}

TEST(MessaggioFineImportazione, DiceQuantiFileNonSonoStatiImportati)
{
    EsitoImportazione e;
    EXPECT_EQ(MessaggioFineImportazione(e), QStringLiteral("IMPORTAZIONE TERMINATA CON SUCCESSO!!"));
    e.nonImportati = {QStringLiteral("DM110A-B.DAT")};
    EXPECT_EQ(MessaggioFineImportazione(e), QStringLiteral("IMPORTAZIONE TERMINATA CON ERRORI: 1 FILE NON IMPORTATO!!"));
    // The same counts are put in another order when the run was cancelled: the totals go on lines
    // of their own in front, and the sentence on the cancelling closes the text. The window and
    // the runs recognise it by that ending.
    e.annullata = true;
    EXPECT_EQ(MessaggioFineImportazione(e),
              QStringLiteral("1 FILE NON IMPORTATO\nIMPORTAZIONE DATI ANNULLATA DALL'UTENTE!!"));
}

TEST(MessaggioFineImportazione, UnFileConRigheRifiutateNonESuccesso)
{
    const struct {
        int nonImportati;
        int conErrori;
        bool annullata;
        const char *messaggio;
    } casi[] = {
        {0, 1, false, "IMPORTAZIONE TERMINATA CON ERRORI: 1 FILE IMPORTATO CON ERRORI!!"},
        {0, 2, false, "IMPORTAZIONE TERMINATA CON ERRORI: 2 FILE IMPORTATI CON ERRORI!!"},
        {3, 1, false, "IMPORTAZIONE TERMINATA CON ERRORI: 3 FILE NON IMPORTATI, 1 FILE IMPORTATO CON ERRORI!!"},
        {0, 1, true, "1 FILE IMPORTATO CON ERRORI\nIMPORTAZIONE DATI ANNULLATA DALL'UTENTE!!"},
        {1, 1, true, "1 FILE NON IMPORTATO\n1 FILE IMPORTATO CON ERRORI\nIMPORTAZIONE DATI ANNULLATA DALL'UTENTE!!"},
    };
    for (const auto &c : casi) {
        EsitoImportazione e;
        for (int i = 0; i < c.nonImportati; ++i)
            e.nonImportati << QStringLiteral("DM110N%1.DAT").arg(i);
        for (int i = 0; i < c.conErrori; ++i)
            e.importatiConErrori << QStringLiteral("DM110E%1.DAT").arg(i);
        // Files imported with errors are part of the imported ones, so both numbers are set to
        // agree. The message does not give the count of imported files; it turns to the wording
        // for errors as soon as either list has an entry.
        e.importati = c.conErrori;
        e.annullata = c.annullata;
        EXPECT_EQ(MessaggioFineImportazione(e), QString::fromUtf8(c.messaggio));
    }
}

// ------------------------------------------------------------------ window

TEST_F(Importazione, FinestraDalleImpostazioni)
{
    // The file lies directly in the folder given to the window. With the origin set to the
    // settings the path is taken as it stands, while the other window tests give EXPORT and keep
    // their files in its subfolder LUMORA.
    const QString esportazione = home.file(QStringLiteral("ORBITAXP/"));
    QDir().mkpath(esportazione);
    scrivi(esportazione + QStringLiteral("DM110AAA.DAT"),
           testo({QStringLiteral("DA00002  =") + cfRossi, QStringLiteral("DA00012  =ROSSI")}));

    frmImportazione finestra;
    finestra.cPath = esportazione;
    finestra.origine = OrigineImportazione::Impostazioni;
    // Before the run the cancel button is the one on view. The change to OK marks the end of the
    // import, and the loops below use it as the signal that the result can be read.
    EXPECT_TRUE(finestra.cmdButton->fvannullavisible());
    EXPECT_FALSE(finestra.cmdButton->fvokvisible());
    finestra.show();
    // The import starts from the event loop, so events have to be processed for it to go on. The
    // number of rounds is limited: a window that does not reach its end makes the assertion after
    // the loop fail, instead of leaving the test waiting.
    for (int i = 0; i < 500 && !finestra.cmdButton->fvokvisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_TRUE(finestra.cmdButton->fvokvisible());
    EXPECT_FALSE(finestra.cmdButton->fvannullavisible());
    EXPECT_EQ(finestra.etcLabel->text(), QStringLiteral("Importazione dati terminata: 1 dichiarazione importata"));
    EXPECT_TRUE(finestra.txtInfo->toPlainText().startsWith(QStringLiteral("IMPORTAZIONE DITTA CON CODICE: AAA")));
    EXPECT_TRUE(finestra.txtInfo->toPlainText().endsWith(QStringLiteral("IMPORTAZIONE TERMINATA CON SUCCESSO!!")));
    EXPECT_EQ(finestra.Esito().importati, 1);
    // From the settings the last declaration imported is shown.
    EXPECT_EQ(CodiceDichiarazione(), QStringLiteral("AAA"));
    finestra.cmdButton->PulsanteDi(FVButton::OK)->click();
    EXPECT_FALSE(finestra.isVisible());
}

// At the end of a run the heading says that the import ended and how; the
// close button is the default one and has the focus, so Enter closes the
// window.
TEST_F(Importazione, FinestraAllaFineDiceComeEAndataEInvioLaChiude)
{
    const QStringList buona = {QStringLiteral("DA00002  =") + cfRossi, riga("VT001001", '=', "9")};
    const struct {
        const char *caso;
        QList<QPair<const char *, QStringList>> file;
        const char *intestazione;
    } casi[] = {
        {"tutto importato", {{"DM110AAA.DAT", buona}, {"DM110BBB.DAT", buona}},
         "Importazione dati terminata: 2 dichiarazioni importate"},
        {"una riga rifiutata",
         {{"DM110AAA.DAT", buona}, {"DM110BBB.DAT", buona + QStringList{riga("VT001001", '=', "tanto")}}},
         "Importazione dati terminata: 2 dichiarazioni importate, 1 con errori"},
        {"un file non importato", {{"DM110AAA.DAT", buona}, {"DM110BBB.DAT", {QStringLiteral("nulla")}}},
         "Importazione dati terminata: 1 dichiarazione importata, 1 file non importato"},
        {"nessun file", {}, "Importazione dati terminata: 0 dichiarazioni importate"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        // The folder is emptied to remove the .OLD files of the case before. The database is not:
        // AAA is already stored from the first case on, so the later ones import over an existing
        // return, which is counted as imported in the same way.
        QDir(cartella).removeRecursively();
        QDir().mkpath(cartella);
        for (const auto &[nome, righe] : c.file)
            fileDitta(QString::fromLatin1(nome), righe);
        frmImportazione finestra;
        finestra.cPath = home.file(QStringLiteral("EXPORT"));
        finestra.show();
        for (int i = 0; i < 500 && !finestra.cmdButton->fvokvisible(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(finestra.cmdButton->fvokvisible());

        EXPECT_EQ(finestra.etcLabel->text(), QString::fromUtf8(c.intestazione));
        QPushButton *chiudi = finestra.cmdButton->PulsanteDi(FVButton::OK);
        EXPECT_TRUE(chiudi->isDefault());
        // The window's own focusWidget is asked and not the application's, because it is known
        // even when the window is not the active one, as may happen where tests run without a
        // desktop. The key is then sent to that widget, as a real Enter would be.
        EXPECT_EQ(finestra.focusWidget(), chiudi);
        QTest::keyClick(finestra.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(finestra.isVisible());
        EXPECT_EQ(finestra.result(), QDialog::Accepted);
        // The last return imported would otherwise still be open when the next window starts, and
        // its data in the global collections would be there for the next case.
        ChiudiDichiarazione(true);
    }
}

TEST_F(Importazione, FinestraChiusaDuranteLImportazioneLaFermaDopoIlFileInCorso)
{
    for (const char *nome : {"DM110AAA.DAT", "DM110BBB.DAT"})
        fileDitta(QString::fromLatin1(nome), {QStringLiteral("DA00002  =") + cfRossi});
    frmImportazione finestra;
    finestra.cPath = home.file(QStringLiteral("EXPORT"));
    finestra.show();
    // Queued after the start of the import: it arrives while the first file
    // is read.
    QTimer::singleShot(0, &finestra, [&] { finestra.close(); });
    // Closing during the import does not make the window go at once: the request is noted, the
    // file in hand is completed and then the window disappears. The loop waits for that moment,
    // and the result is read afterwards from the window, which still exists as a local object.
    for (int i = 0; i < 500 && finestra.isVisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_FALSE(finestra.isVisible());
    EXPECT_TRUE(finestra.Esito().annullata);
    EXPECT_EQ(finestra.Esito().importati, 1);
    EXPECT_TRUE(esiste(QStringLiteral("DM110AAA.OLD")));
    EXPECT_TRUE(esiste(QStringLiteral("DM110BBB.DAT")));
    EXPECT_TRUE(finestra.txtInfo->toPlainText().endsWith(QStringLiteral("IMPORTAZIONE DATI ANNULLATA DALL'UTENTE!!")));
}

TEST_F(Importazione, FinestraNascostaImportaLaComunicazioneEApreLaPagina)
{
    // Inside this test the name hides the helper riga(), so no DM110 line can be built with it
    // here. The value is the parent folder; the communication is found in its subfolder.
    const QString riga = home.file(QStringLiteral("EXPORT"));
    scrivi(cartella + QStringLiteral("CAD2015.INI"), "[ModelloCAD]\r\nCodiceDitta=COM01\r\nCodiceFiscale=RSSMRA80A01H501U\r\n");
    const ServiziComandi prima = serviziComandi();
    QStringList pagine;
    // The lambda refers to a list that is local to the test, while serviziComandi() is global. The
    // former services, saved on the line before the list, must therefore be put back before the
    // test returns, or a dead reference would stay behind.
    serviziComandi().MostraPagina = [&](const QString &p) { pagine << p; };

    frmImportazione finestra;
    finestra.cPath = riga;
    // The window is not shown before this call, and the import still runs to its end: it has
    // finished when the call returns, with no event loop to turn. The page to show is asked for by
    // name through the service.
    finestra.ImportaOrbita2();
    EXPECT_FALSE(finestra.isVisible());
    EXPECT_EQ(pagine, QStringList{QStringLiteral("frmComunicazione")});
    EXPECT_EQ(CodiceDichiarazione(), QStringLiteral("COM01"));
    EXPECT_TRUE(esiste(QStringLiteral("CAD2015.OLD")));

    // Without the page the user is told the option is not available yet.
    serviziComandi().MostraPagina = nullptr;
    fvtest::ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("Opzione non ancora disponibile!"));
    // The call is made directly, without a second import, since its choice depends on the service
    // alone: with the page service missing it falls back to the message scripted above.
    MostraComunicazioneImportata();
    serviziComandi() = prima;
}

TEST(RegistraImportazioni, AllaNuovaDichiarazioneEdAllAvvio)
{
    // A plain test has no fixture to clean up after it, so both globals are copied first and
    // restored at the end. The checks in between are only that the functions are set; what they do
    // is covered by the tests that open returns and windows through them.
    const ServiziEsterni esterni = servizi();
    const ServiziAvvio avvio = serviziAvvio();
    RegistraImportazioni();
    EXPECT_TRUE(servizi().ImportaDichiarazionePrecedente);
    EXPECT_TRUE(servizi().PrendiNoteAnnoPrecedente);
    EXPECT_TRUE(serviziAvvio().ImportaNascosto);
    EXPECT_TRUE(serviziAvvio().MostraImportazione);
    servizi() = esterni;
    serviziAvvio() = avvio;
}

} // namespace
