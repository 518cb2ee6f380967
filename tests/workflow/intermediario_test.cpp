// The intermediary's data: the checks of the wizard's steps, the keystroke
// rule of its date field, and the pass that writes the data into every
// stored declaration.
#include "app/DatabaseFixture.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "common/FileInteri.h"
#include "common/ScriptedInteraction.h"
#include "common/TabelleDanneggiate.h"
#include "workflow/mdIntermediario.h"
#include "workflow/mdTelematico.h"

#include "platform/OutsideFile.h"

#include <QDir>
#include <system_error>
#include <QMap>

using namespace dicor;

namespace {

// Sixteen characters with the right last letter: the step table below accepts this same code and
// refuses it when the final D becomes an A. The pass tests look for it in the stored rows and in
// record B.
const QString cfIntermediario = QStringLiteral("BNCLRA70B41F205D");

// ------------------------------------------------------------ step checks

struct CasoPasso {
    const char *nome;
    // One of the Passo... values; it also decides which title and which buttons the test expects
    // on the message box.
    int passo;
    // What the user typed, before the check; the test works on a copy because ControllaPasso may
    // rewrite it.
    DatiIntermediario dati;
    bool resta;                 // the user stays on the step
    // A step can hold the user back without a message: with nullptr and resta true, as in
    // data_inesistente, the test demands that nothing was asked.
    const char *messaggio;      // part of the message shown; nullptr: none
    fv::MsgAnswer risposta;     // answer to the message
    // Only codiceFiscale and dataImpegno are compared, so {} is enough wherever a case leaves
    // those two at their defaults, whatever else it changes.
    DatiIntermediario attesi;   // the data after the check
};

// Starts from a default DatiIntermediario and lets the lambda change what matters, so a table row
// shows just its own difference. The parameter is a plain function pointer: a lambda that captures
// something does not convert to it.
DatiIntermediario con(void (*modifica)(DatiIntermediario &))
{
    DatiIntermediario d;
    modifica(d);
    return d;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoPasso; without it a failing case would be printed as raw bytes.
void PrintTo(const CasoPasso &c, std::ostream *os)
{
    *os << c.nome;
}

class ControlloPasso : public ::testing::TestWithParam<CasoPasso> {};

// Runs one row of the table: the answer is prepared first, then the step is checked, then the
// verdict, the rewritten data and the message box are compared with the row.
TEST_P(ControlloPasso, MessaggiERiscritture)
{
    const CasoPasso &c = GetParam();
    fvtest::ScriptedInteraction ui;
    // The answer has to be in place before ControllaPasso runs, since the message is asked from
    // inside that call. Cases without a message prepare none.
    if (c.messaggio)
        ui.answer(c.risposta, QString::fromUtf8(c.messaggio));
    DatiIntermediario dati = c.dati;
    // The return value means "stay here": true keeps the user on the step, false lets the wizard
    // go on.
    EXPECT_EQ(ControllaPasso(c.passo, dati), c.resta);
    EXPECT_EQ(dati.codiceFiscale, c.attesi.codiceFiscale);
    EXPECT_EQ(dati.dataImpegno, c.attesi.dataImpegno);
    if (c.messaggio) {
        // Fatal on purpose of the indexing below: asked()[0] may be read only once exactly one
        // message is known to exist.
        ASSERT_EQ(ui.asked().size(), 1);
        // Among the cases that show a message, the date step alone asks a question, with Yes and
        // No and a title in capitals; the others only inform, with OK. For data_vuota_si the
        // answer Yes gives resta false, for data_vuota_no the answer No gives true.
        const bool domanda = c.passo == PassoDataImpegno;
        EXPECT_EQ(ui.asked()[0].title, domanda ? QStringLiteral("AVVERTIMENTO") : QStringLiteral("Avvertimento"));
        EXPECT_EQ(ui.asked()[0].style, fv::vbCritical | (domanda ? fv::vbYesNo : fv::vbOKOnly));
    } else {
        EXPECT_TRUE(ui.asked().isEmpty());
    }
}

// The eleven-digit cases turn on the check digit. For 0123456789 the digits in odd places sum to
// 20; those in even places, doubled and less 9 when above 9, give 2+6+1+5+9 = 23. The total 43
// needs 7 to reach 50, so 01234567897 passes and 01234567890 does not. A refused code is still
// expected back in capitals. The lambda at the end makes nome part of the test name, so each must
// be unique and without blanks or punctuation such as a hyphen.
INSTANTIATE_TEST_SUITE_P(
    Passi, ControlloPasso,
    ::testing::Values(
        CasoPasso{"nessun_tipo", PassoIntroduzione,
                  con([](DatiIntermediario &d) { d.comunicazione = d.dichiarazione = false; }), true,
                  "E' obbligatorio selezionare almeno un tipo di dichiarazione!", fv::vbOK, {}},
        CasoPasso{"solo_comunicazione", PassoIntroduzione,
                  con([](DatiIntermediario &d) { d.comunicazione = true; d.dichiarazione = false; }), false, nullptr,
                  fv::vbOK, {}},
        CasoPasso{"codice_vuoto", PassoCodiceFiscale, con([](DatiIntermediario &d) { d.codiceFiscale = "   "; }), true,
                  "E' obbligatorio selezionare il codice fiscale dell'intermediario!", fv::vbOK,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "   "; })},
        CasoPasso{"codice_non_valido", PassoCodiceFiscale,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "bnclra70b41f205a"; }), true,
                  "Il dato inserito non è un codice fiscale valido!", fv::vbOK,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "BNCLRA70B41F205A"; })},
        CasoPasso{"codice_minuscolo", PassoCodiceFiscale,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "bnclra70b41f205d"; }), false, nullptr, fv::vbOK,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "BNCLRA70B41F205D"; })},
        CasoPasso{"codice_con_spazi", PassoCodiceFiscale,
                  con([](DatiIntermediario &d) { d.codiceFiscale = " BNCLRA 70B41F205D"; }), false, nullptr, fv::vbOK,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "BNCLRA70B41F205D"; })},
        CasoPasso{"partita_iva", PassoCodiceFiscale, con([](DatiIntermediario &d) { d.codiceFiscale = "01234567897"; }),
                  false, nullptr, fv::vbOK, con([](DatiIntermediario &d) { d.codiceFiscale = "01234567897"; })},
        CasoPasso{"partita_iva_errata", PassoCodiceFiscale,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "01234567890"; }), true,
                  "Il dato inserito non è un codice fiscale valido!", fv::vbOK,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "01234567890"; })},
        // The check digit of eleven zeros is right, but no return takes it.
        CasoPasso{"partita_iva_di_zeri", PassoCodiceFiscale,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "00000000000"; }), true,
                  "Il dato inserito non è un codice fiscale valido!", fv::vbOK,
                  con([](DatiIntermediario &d) { d.codiceFiscale = "00000000000"; })},
        CasoPasso{"caf_libero", PassoNumeroCAF, con([](DatiIntermediario &d) { d.numeroCAF = ""; }), false, nullptr,
                  fv::vbOK, {}},
        CasoPasso{"data_vuota_si", PassoDataImpegno, con([](DatiIntermediario &d) { d.dataImpegno = "  "; }), false,
                  "Si vuole prosegiure comunque?", fv::vbYes, {}},
        CasoPasso{"data_vuota_no", PassoDataImpegno, con([](DatiIntermediario &d) { d.dataImpegno = ""; }), true,
                  "ATTENZIONE! Non è stata inserita la data", fv::vbNo, {}},
        CasoPasso{"data_breve", PassoDataImpegno, con([](DatiIntermediario &d) { d.dataImpegno = "1/3/16"; }), false,
                  nullptr, fv::vbOK, con([](DatiIntermediario &d) { d.dataImpegno = "01/03/2016"; })},
        CasoPasso{"data_completa", PassoDataImpegno, con([](DatiIntermediario &d) { d.dataImpegno = "29/02/2016"; }),
                  false, nullptr, fv::vbOK, con([](DatiIntermediario &d) { d.dataImpegno = "29/02/2016"; })},
        CasoPasso{"data_inesistente", PassoDataImpegno, con([](DatiIntermediario &d) { d.dataImpegno = "29/02/2015"; }),
                  true, nullptr, fv::vbOK, con([](DatiIntermediario &d) { d.dataImpegno = "29/02/2015"; })},
        CasoPasso{"data_monca", PassoDataImpegno, con([](DatiIntermediario &d) { d.dataImpegno = "01/03/"; }), true,
                  nullptr, fv::vbOK, con([](DatiIntermediario &d) { d.dataImpegno = "01/03/"; })},
        CasoPasso{"impegno_libero", PassoImpegnoFirma, {}, false, nullptr, fv::vbOK, {}},
        CasoPasso{"riepilogo_libero", PassoRiepilogo, {}, false, nullptr, fv::vbOK, {}}),
    [](const auto &info) { return std::string(info.param.nome); });

// ------------------------------------------------------- date keystrokes

struct CasoTasto {
    const char *testo;
    // Where the selection starts, or the caret when selezione is 0: with "01/03/2016", 6 and 4 the
    // selected part is "2016".
    int cursore;
    int selezione;
    char16_t tasto;
    EsitoTasto::Azione azione;
    // Read only when azione is Riscritto, as is cursoreRisultato; the other rows carry "" and 0 as
    // fillers.
    const char *risultato;
    int cursoreRisultato;
};

// The key is printed as a number because the table holds control characters: a backspace shows as
// 8 instead of spoiling the output line.
void PrintTo(const CasoTasto &c, std::ostream *os)
{
    *os << '"' << c.testo << "\" " << c.cursore << '+' << c.selezione << " key " << static_cast<int>(c.tasto);
}

class TastoData : public ::testing::TestWithParam<CasoTasto> {};

// Calls the rule as a pure function of text, caret, selection and key, with no widget involved.
TEST_P(TastoData, Regola)
{
    const CasoTasto &c = GetParam();
    const EsitoTasto e = TastoDataImpegno(QString::fromUtf8(c.testo), c.cursore, c.selezione, QChar(c.tasto));
    // Fatal, because the text and caret of the result are worth comparing only when the action is
    // the expected one.
    ASSERT_EQ(e.azione, c.azione);
    if (e.azione == EsitoTasto::Riscritto) {
        EXPECT_EQ(e.testo, QString::fromUtf8(c.risultato));
        EXPECT_EQ(e.cursore, c.cursoreRisultato);
    }
}

// The length of the text picks the rule. "12/03" has five characters and no final "/", so the key
// 2 gives "12/03" + "/" + "2", caret 7. "1/" has two but already ends in "/", so 3 is simply put
// in at the caret. "01/03/206" with the caret at 8 becomes "01/03/20" + "1" + "6", caret 9. Ten
// characters refuse a digit with nothing selected, yet take one over a selection. The Arabic-Indic
// digit shows that a Unicode digit test would accept too much.
INSTANTIATE_TEST_SUITE_P(
    Tasti, TastoData,
    ::testing::Values(
        // Control keys are the field's own business.
        CasoTasto{"12/0", 4, 0, u'\b', EsitoTasto::Normale, "", 0},
        CasoTasto{"12/0", 4, 0, u'\t', EsitoTasto::Normale, "", 0},
        // A printable key that is not a digit changes nothing.
        CasoTasto{"", 0, 0, u'a', EsitoTasto::Scartato, "", 0},
        CasoTasto{"12", 2, 0, u'/', EsitoTasto::Scartato, "", 0},
        CasoTasto{"12/03", 5, 0, u' ', EsitoTasto::Scartato, "", 0},
        CasoTasto{"1", 1, 0, u'\u0663', EsitoTasto::Scartato, "", 0}, // an Arabic-Indic three
        // One or four characters: the digit and a "/".
        CasoTasto{"1", 1, 0, u'2', EsitoTasto::Riscritto, "12/", 3},
        CasoTasto{"12/0", 4, 0, u'3', EsitoTasto::Riscritto, "12/03/", 6},
        CasoTasto{"1", 0, 0, u'2', EsitoTasto::Riscritto, "12/", 3}, // appended wherever the caret is
        // Two or five characters not ending in "/": a "/" before the digit.
        CasoTasto{"12", 2, 0, u'5', EsitoTasto::Riscritto, "12/5", 4},
        CasoTasto{"12/03", 5, 0, u'2', EsitoTasto::Riscritto, "12/03/2", 7},
        // Other digits go in at the caret, over the selection.
        CasoTasto{"", 0, 0, u'0', EsitoTasto::Riscritto, "0", 1},
        CasoTasto{"1/", 2, 0, u'3', EsitoTasto::Riscritto, "1/3", 3},
        CasoTasto{"12/03/2", 7, 0, u'0', EsitoTasto::Riscritto, "12/03/20", 8},
        CasoTasto{"01/03/206", 8, 0, u'1', EsitoTasto::Riscritto, "01/03/2016", 9},
        CasoTasto{"01/03/2016", 0, 10, u'7', EsitoTasto::Riscritto, "7", 1},
        CasoTasto{"01/03/2016", 6, 4, u'9', EsitoTasto::Riscritto, "01/03/9", 7},
        // A full field takes no more.
        CasoTasto{"01/03/2016", 10, 0, u'1', EsitoTasto::Scartato, "", 0}));

// Feeds each result back as the next input, which the single-key table cannot show: "0", "01/",
// "01/0", "01/03/", "01/03/2", and so on up to ten characters. The slashes come from the rule,
// never from the keys.
TEST(TastoDataSequenza, OttoCifreDiSeguitoDannoLaData)
{
    QString testo;
    for (const QChar cifra : QStringLiteral("01032016")) {
        const EsitoTasto e = TastoDataImpegno(testo, static_cast<int>(testo.size()), 0, cifra);
        ASSERT_EQ(e.azione, EsitoTasto::Riscritto);
        testo = e.testo;
        // The next turn passes the length of the text as the caret, which matches real typing only
        // while the rule leaves the caret at the end.
        ASSERT_EQ(e.cursore, testo.size());
    }
    EXPECT_EQ(testo, QStringLiteral("01/03/2016"));
}

// ----------------------------------------------------------------- summary

TEST(RiepilogoIntermediario, ValoriDelleScelte)
{
    // The fields not set here keep their defaults, and the last four rows expected below pin those
    // down: prepared by the sender, signature present, communication NO, return SI.
    DatiIntermediario d;
    d.codiceFiscale = cfIntermediario;
    d.numeroCAF = "00123";
    d.dataImpegno = "01/03/2016";
    using Righe = QList<QPair<QString, QString>>;
    // A list, not a map: the order of the rows is checked together with labels and values.
    EXPECT_EQ(RiepilogoIntermediario(d),
              (Righe{{"Codice fiscale intermediario", cfIntermediario},
                     {"N. iscrizione all'albo dei C.A.F.", "00123"},
                     {"Data dell'impegno", "01/03/2016"},
                     {"Dichiaraz. predisposta dal", "Soggetto che la trasmette"},
                     {"Firma intermediario", "Presente"},
                     {"Comunicazione annuale dati IVA", "NO"},
                     {"Dichiarazione annuale IVA", "SI"}}));
    // Turns each of the four choices round, so that both wordings of rows 3 to 6 are covered.
    d.predispostaDalContribuente = true;
    d.firma = false;
    d.comunicazione = true;
    d.dichiarazione = false;
    const auto r = RiepilogoIntermediario(d);
    EXPECT_EQ(r[3].second, "Contribuente");
    EXPECT_EQ(r[4].second, "Assente");
    EXPECT_EQ(r[5].second, "SI");
    EXPECT_EQ(r[6].second, "NO");
}

// ------------------------------------------------------------------ the pass

// Three stored declarations saved the normal way: ROSSI filled in (with an
// older intermediary), BIANCHI holding only its fiscal code, GUASTO whose
// header holds a value that record B cannot carry.
class PassaggioIntermediario : public fvtest::DatabaseFixture {
protected:
    // The base class comes first, since the archive must exist before apriIva and the saves. A
    // failed ASSERT in here makes GoogleTest skip the test body, so no test runs on half-prepared
    // returns.
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        RegistraServiziWorkflow();

        nuova("ROSSI", "RSSMRA80A01H501U");
        AggiungiDato(collIVA, "B12", QStringLiteral("ROSSI"));
        AggiungiDato(collIVA, "B13", QStringLiteral("MARIO"));
        AggiungiDato(collIVA, "B29", 1);
        // A row the pass has to remove: B87 is missing from the annual rows expected afterwards.
        AggiungiDato(collIVA, "B87", 1);
        // The older intermediary's code, and below it the date; the pass must replace both, or
        // delete the date when the new data has none.
        AggiungiDato(collIVA, "B89", QStringLiteral("RSSGNN60A01F205M"));
        AggiungiDato(collIVA, "B92", QStringLiteral("15/02/2016"));
        AggiungiDato(collVA(1), "VA002001", QStringLiteral("461000"));
        AggiungiDato(collIVC, "B9", QStringLiteral("ROSSI MARIO"));
        AggiungiDato(collIVC, "B40", QStringLiteral("RSSGNN60A01F205M"));
        // B42 and B43 exclude each other in the tests below: when the sender prepares the return,
        // the pass drops this row and writes B43.
        AggiungiDato(collIVC, "B42", QStringLiteral("1"));
        ASSERT_TRUE(SalvaDichiarazione());
        nuova("BIANCHI", "BNCGPP75C10L219K");
        // Only B2 is filled in, in both parts, so the pass finds nothing to write here and counts
        // the return neither as updated nor as failed.
        ASSERT_TRUE(SalvaDichiarazione());
        nuova("GUASTO", "VRDLGU70A01H501T");
        AggiungiDato(collIVA, "B12", QStringLiteral("VERDI"));
        AggiungiDato(collIVC, "B9", QStringLiteral("VERDI LUIGI"));
        // Saved while its values are still valid; the oversized B54 goes straight into the table
        // afterwards and is met only when the pass builds record B.
        ASSERT_TRUE(SalvaDichiarazione());
        // Written by hand, not through the pages: two digits in the record.
        db().Execute("INSERT INTO " + TabellaDelCodice("Dichiarazione0", "GUASTO") +
                         " (NomeCampo, Valore, Modulo) VALUES ('B54', '123', 1)");
        // Leaves no return open, so each test decides for itself whether one is open when the pass
        // starts.
        ChiudiDichiarazione(true);
    }
    void TearDown() override
    {
        // servizi() hands out a shared object that outlives the fixture, so it is put back to an
        // empty one here, or the services set in SetUp would reach later tests.
        servizi() = ServiziEsterni{};
        ChiudiDichiarazione(true);
        // The base goes last, in the reverse order of SetUp, after the open return has been
        // closed.
        fvtest::DatabaseFixture::TearDown();
    }

    // Makes an unsaved return the current one: the previous one is closed, the data reset, and the
    // fiscal code set in both the annual return and the communication. The caller adds its own
    // fields and then calls SalvaDichiarazione.
    void nuova(const QString &codice, const QString &cf)
    {
        ChiudiDichiarazione(true);
        InizializzaDati();
        // Codes are held padded to ten characters, so "ROSSI" gets five blanks; a longer code
        // would not be cut by leftJustified.
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, "B2", cf);
        AggiungiDato(collIVC, "B2", cf);
    }
    Database &db() { return DatabaseRegistrato("dbIVA"); }

    // Header rows of one table: code -> value.
    QMap<QString, QString> righe(const QString &famiglia, const QString &codice)
    {
        QMap<QString, QString> out;
        // The query has no filter on the field, so page rows such as VA002001 are returned along
        // with the B rows.
        auto rs = db().OpenRecordset("SELECT NomeCampo, Valore, Modulo FROM " + TabellaDelCodice(famiglia, codice),
                                     dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            // Each row read must belong to module 1, because the map below has no place for the
            // module number.
            EXPECT_EQ(rs->Campo(2).toInt(), 1) << rs->Campo(0).toString().toStdString();
            // The field name is the key, so a field stored twice shows only the value read last.
            out.insert(rs->Campo(0).toString(), rs->Campo(1).toString());
        }
        return out;
    }
    QVariant catalogo(const QString &campo, const QString &codice)
    {
        // A column name cannot be a bound parameter, so it is quoted by IdentificatoreSql, while
        // the code is bound.
        return db().Valore("SELECT " + IdentificatoreSql(campo) + " FROM Catalogo WHERE Codice = ?", {codice});
    }
    // Everything stored of a declaration, to tell whether it changed.
    QString fotografia(const QString &codice)
    {
        // Joins the rows of both parts and four catalogue columns into one string; two equal
        // strings mean that none of these changed.
        QString s;
        for (const auto *f : {"Dichiarazione0", "Comunicazione0"}) {
            // A part without a table adds nothing, so a picture taken after dropping the table
            // differs if the pass creates the table again with rows in it.
            if (!db().EsisteTabella(NomeTabellaDelCodice(QString::fromLatin1(f), codice)))
                continue;
            const auto r = righe(QString::fromLatin1(f), codice);
            // QMap iterates in key order, so the string does not depend on the order in which the
            // rows are stored.
            for (auto it = r.begin(); it != r.end(); ++it)
                s += it.key() + '=' + it.value() + ';';
        }
        for (const auto *c : {"InvioComunicazione", "RecordB", "CampiCompilati", "Denominazione"})
            s += catalogo(QString::fromLatin1(c), codice).toString() + '|';
        return s;
    }

    // Both kinds of declaration chosen and everything filled in; who prepares the return and the
    // signature stay at their defaults, sender and present.
    static DatiIntermediario dati()
    {
        DatiIntermediario d;
        d.comunicazione = true;
        d.dichiarazione = true;
        d.codiceFiscale = cfIntermediario;
        d.numeroCAF = "00123";
        d.dataImpegno = "01/03/2016";
        return d;
    }

    fvtest::ScriptedInteraction ui;
};

// The main run over all three outcomes at once: ROSSI is written, BIANCHI is skipped, GUASTO fails
// and is left alone.
TEST_F(PassaggioIntermediario, ScriveLeDichiarazioniCompilateELasciaLeAltre)
{
    // A part never stored is skipped without progress.
    db().EliminaTabella(NomeTabellaDelCodice("Comunicazione0", "BIANCHI"));
    // Taken after the table was dropped, so the comparison at the end also shows that the pass did
    // not bring it back.
    const QString bianchi = fotografia("BIANCHI");
    const QString guasto = fotografia("GUASTO");
    // Opened on purpose before the pass, which has to close it: if it stayed open, a later save
    // could write the old intermediary again.
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
    ASSERT_FALSE(CodiceDichiarazione().isEmpty());

    int massimo = -1, passi = 0, cessioni = 0;
    AvanzamentoAssegnazione av;
    av.inizia = [&](int m) { massimo = m; };
    av.avanza = [&] { ++passi; };
    av.cedi = [&] { ++cessioni; };
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati(), av);

    // The open declaration was closed: its old data cannot come back.
    EXPECT_TRUE(CodiceDichiarazione().isEmpty());
    EXPECT_TRUE(esito.elencoLeggibile);
    EXPECT_FALSE(esito.interrotta);
    // ROSSI only. BIANCHI appears in neither result: it was skipped, which is not a failure.
    EXPECT_EQ(esito.aggiornate, 1);
    EXPECT_EQ(esito.nonAggiornate, QStringList{"GUASTO"});
    // Three returns times two chosen parts. It is an upper limit, and the count of steps stays
    // below it when parts are missing or fail.
    EXPECT_EQ(massimo, 6);
    EXPECT_EQ(passi, 4); // ROSSI 2, BIANCHI 1, GUASTO 1 before its failure
    EXPECT_GT(cessioni, 3);
    // The failure of GUASTO must not leave a transaction open, or what follows would run inside
    // it.
    EXPECT_EQ(LivelloTransazione(), 0);

    using Righe = QMap<QString, QString>;
    // B40 has changed hands, B42 has given way to B43, and B41, B44 and B45 hold the CAF number,
    // the date and the signature; B2 and B9 are as they were saved.
    EXPECT_EQ(righe("Comunicazione0", "ROSSI"),
              (Righe{{"B2", "RSSMRA80A01H501U"}, {"B9", "ROSSI MARIO"}, {"B40", cfIntermediario},
                     {"B41", "00123"}, {"B43", "1"}, {"B44", "01/03/2016"}, {"B45", "1"}}));
    EXPECT_EQ(catalogo("InvioComunicazione", "ROSSI").toInt(), 1);
    // B87 gone; no CAF number in the annual return; the page rows untouched.
    EXPECT_EQ(righe("Dichiarazione0", "ROSSI"),
              (Righe{{"B2", "RSSMRA80A01H501U"}, {"B12", "ROSSI"}, {"B13", "MARIO"}, {"B29", "1"},
                     {"B89", cfIntermediario}, {"B91", "2"}, {"B92", "01/03/2016"}, {"B93", "1"},
                     {"VA002001", "461000"}, {"V1000001", "VA"}}));

    // Record B follows the stored rows, as the next save would write it.
    const QString recordB = catalogo("RecordB", "ROSSI").toString();
    // Fatal, so that the fixed offset below is applied only to a record of full length.
    ASSERT_EQ(recordB.size(), LunghezzaRecord);
    // mid counts from zero: offset 1723 is position 1724 of the record, and the code takes sixteen
    // places up to 1739.
    EXPECT_EQ(recordB.mid(1723, 16), cfIntermediario);
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
    // Builds the record again from the reopened return; a difference would mean that the pass and
    // a normal save disagree on the same rows.
    EXPECT_EQ(recordB, CreaRecordB(false));
    ChiudiDichiarazione(true);

    // Only the fiscal code: nothing to fill in. The failing one as it was.
    EXPECT_EQ(fotografia("BIANCHI"), bianchi);
    EXPECT_EQ(fotografia("GUASTO"), guasto);
    // B54 belongs to the annual return, yet the communication is unchanged too: a return is
    // written whole or not at all.
    EXPECT_FALSE(righe("Comunicazione0", "GUASTO").contains("B40"));

    // The one left as it was is named with why.
    const MessaggioFine m = MessaggioFineAssegnazione(esito);
    EXPECT_TRUE(m.testo.endsWith("com'era:\r\nGUASTO: La casella B54 della dichiarazione non può contenere \"123\": è "
                                 "più lungo di 2 caratteri."))
        << m.testo.toStdString();
    // One return was updated, but a single failure is enough to rule out the success message.
    EXPECT_FALSE(m.testo.contains("successo"));
    EXPECT_EQ(m.stile, fv::vbCritical);
}

// Covers the opposite choices: only the annual return, no date, no signature, prepared by the
// taxpayer.
TEST_F(PassaggioIntermediario, SenzaDataEFirmaSoloLaDichiarazione)
{
    // Without the oversized row GUASTO can be written, so this run ends with two updates and no
    // failure.
    db().Execute("DELETE FROM " + TabellaDelCodice("Dichiarazione0", "GUASTO") + " WHERE NomeCampo = 'B54'");
    const QVariant invio = catalogo("InvioComunicazione", "ROSSI");
    DatiIntermediario d = dati();
    d.comunicazione = false;
    d.dataImpegno.clear();
    d.firma = false;
    d.predispostaDalContribuente = true;
    int massimo = -1;
    AvanzamentoAssegnazione av;
    av.inizia = [&](int m) { massimo = m; };
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(d, av);
    // Three returns times the single chosen part.
    EXPECT_EQ(massimo, 3);
    EXPECT_EQ(esito.aggiornate, 2);
    EXPECT_TRUE(esito.nonAggiornate.isEmpty());

    const auto annuale = righe("Dichiarazione0", "ROSSI");
    // SetUp had stored a date in B92, so its absence shows that an empty date deletes the old row
    // rather than leaving it beside the new code.
    EXPECT_FALSE(annuale.contains("B92"));
    EXPECT_FALSE(annuale.contains("B93"));
    // B91 tells who prepared the return: "1" for the taxpayer here, "2" for the sender in the
    // previous test.
    EXPECT_EQ(annuale.value("B91"), "1");
    const auto comunicazione = righe("Comunicazione0", "ROSSI");
    // The communication was not chosen, so it keeps the older intermediary, and its flag in the
    // catalogue keeps its value as well.
    EXPECT_EQ(comunicazione.value("B40"), "RSSGNN60A01F205M");
    EXPECT_EQ(comunicazione.value("B42"), "1");
    EXPECT_EQ(catalogo("InvioComunicazione", "ROSSI"), invio);
    EXPECT_EQ(righe("Dichiarazione0", "GUASTO").value("B89"), cfIntermediario);
    EXPECT_EQ(catalogo("RecordB", "GUASTO").toString().mid(1723, 16), cfIntermediario);

    const MessaggioFine m = MessaggioFineAssegnazione(esito);
    EXPECT_EQ(m.testo, "Assegnazione dati intermediario effettuata con successo!");
    EXPECT_EQ(m.stile, fv::vbInformation);
}

TEST_F(PassaggioIntermediario, UnaInterruzioneFermaIlPassaggioDopoLaDichiarazioneInCorso)
{
    const QString bianchi = fotografia("BIANCHI");
    int chiamate = 0;
    AvanzamentoAssegnazione av;
    // Says stop from the very first call. ROSSI is written all the same, so the pass asks only
    // once a return is finished, never in the middle of one.
    av.interrotta = [&] { return ++chiamate >= 1; };
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati(), av);
    EXPECT_TRUE(esito.interrotta);
    EXPECT_EQ(esito.aggiornate, 1);
    EXPECT_EQ(righe("Dichiarazione0", "ROSSI").value("B89"), cfIntermediario);
    // The return after the interruption has not been touched.
    EXPECT_EQ(fotografia("BIANCHI"), bianchi);
    EXPECT_EQ(MessaggioFineAssegnazione(esito).testo, "Assegnazione dati intermediario interrotta!");
}

TEST_F(PassaggioIntermediario, UnCatalogoIlleggibileNonScriveNulla)
{
    // With the database closed the list of returns cannot be read at all, and the pass must report
    // this through its result instead of throwing.
    ChiudiDatabase("dbIVA");
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati(), {});
    EXPECT_FALSE(esito.elencoLeggibile);
    const MessaggioFine m = MessaggioFineAssegnazione(esito);
    EXPECT_TRUE(m.testo.startsWith("Impossibile leggere l'elenco delle dichiarazioni"));
    EXPECT_EQ(m.stile, fv::vbCritical);
}

// A catalogue whose pages are damaged under the open archive: the pass says
// which file and table cannot be read, and the file stays as it was.
TEST_F(PassaggioIntermediario, UnCatalogoDanneggiatoSiNominaENonSiScrive)
{
    // An empty result would mean that nothing was damaged, and the rest of the test would prove
    // nothing.
    ASSERT_FALSE(fvtest::DanneggiaTabella(fileIva(), "Catalogo").isEmpty());
    // The archive is already open, so the pages it holds in memory must be dropped before the next
    // read can meet the damage in the file.
    db().DimenticaPagine();
    // Taken after the damage: the file has to stay exactly as damaged, not go back to its earlier
    // content.
    const QByteArray danneggiato = fvtest::ContenutoFile(fileIva());
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati(), {});
    EXPECT_FALSE(esito.elencoLeggibile);
    EXPECT_EQ(esito.aggiornate, 0);
    const QString testo = MessaggioFineAssegnazione(esito).testo;
    EXPECT_TRUE(testo.contains("la tabella 'Catalogo' non può essere letta")) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QDir::toNativeSeparators(fileIva()))) << testo.toStdString();
    // Everything is closed before the file is read again, so that a write still pending would show
    // in the comparison.
    ChiudiTutto();
    // Compared inside EXPECT_TRUE so that a failure does not print two whole database files.
    EXPECT_TRUE(fvtest::ContenutoFile(fileIva()) == danneggiato);
}

// A return whose table is damaged is named in the end message as the
// program tells a damage everywhere (which file, which table of which
// return, what to do), and the others are written.
TEST_F(PassaggioIntermediario, UnaDichiarazioneDanneggiataSiNominaComeOgniDanno)
{
    // Makes GUASTO writable, leaving BIANCHI as the one return that can fail.
    db().Execute("DELETE FROM " + TabellaDelCodice("Dichiarazione0", "GUASTO") + " WHERE NomeCampo = 'B54'");
    // Enough rows that the table has pages of its own to damage.
    for (int i = 0; i < 400; ++i)
        db().Execute("INSERT INTO " + TabellaDelCodice("Dichiarazione0", "BIANCHI")
                         + " (NomeCampo, Valore, Modulo) VALUES ('VA004003', ?, 1)",
                     {QString(60, u'X')});
    // The 400 rows above hold 24,000 characters in Valore alone. Only the annual table of BIANCHI
    // is hit; the catalogue stays readable and the pass can start.
    ASSERT_FALSE(fvtest::DanneggiaTabella(fileIva(), NomeTabellaDelCodice("Dichiarazione0", "BIANCHI")).isEmpty());
    db().DimenticaPagine();
    // The empty second argument sets no callbacks; the pass must run to its end without them.
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati(), {});
    ASSERT_EQ(esito.nonAggiornate, QStringList{"BIANCHI"}) << esito.motivi.join(u'|').toStdString();
    // ROSSI and GUASTO: the damage met in one return does not stop the pass from writing the
    // others.
    EXPECT_EQ(esito.aggiornate, 2);
    const QString testo = MessaggioFineAssegnazione(esito).testo;
    EXPECT_TRUE(testo.contains("\r\nBIANCHI: L'archivio delle dichiarazioni '" + QDir::toNativeSeparators(fileIva())))
        << testo.toStdString();
    EXPECT_TRUE(testo.contains("la tabella 'Dichiarazione0BIANCHI' non può essere letta")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("della Dichiarazione annuale di 'BIANCHI'")) << testo.toStdString();
    // That wording belongs to a catalogue that cannot be read, and must not appear for the damage
    // of a single return.
    EXPECT_FALSE(testo.contains("Impossibile leggere")) << testo.toStdString();
}

// A system error is told in the program's words, not in the system's
// English.
TEST_F(PassaggioIntermediario, UnErroreDiSistemaDettoInItaliano)
{
    // The disk full while the second return is read (after the first's
    // yield, its two tables', the second's).
    int cessioni = 0;
    AvanzamentoAssegnazione av;
    av.cedi = [&] {
        // Only the fifth yield throws; later ones return normally, so the pass can go on to the
        // remaining return. The exception leaves the callback and has to be caught for the return
        // in hand.
        if (++cessioni == 5)
            throw std::system_error(ENOSPC, std::generic_category());
    };
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati(), av);
    // Two, because GUASTO still holds its oversized B54 here and fails for its own reason besides
    // the return hit by the error.
    ASSERT_EQ(esito.nonAggiornate.size(), 2) << esito.nonAggiornate.join(u' ').toStdString();
    const QString testo = MessaggioFineAssegnazione(esito).testo;
    EXPECT_TRUE(testo.contains(": errore imprevisto (" + fv::outside::systemReason(ENOSPC) + ")"))
        << testo.toStdString();
    EXPECT_FALSE(testo.contains(QString::fromLocal8Bit(std::system_error(ENOSPC, std::generic_category()).what())))
        << testo.toStdString();
}

// Header values stored otherwise than their pages keep them (by an earlier
// edition, by hand): the catalogue row, whose fiscal code and name the list
// of returns shows and sorts by, gets what the pass stores, as a save writes
// it.
TEST_F(PassaggioIntermediario, IlCatalogoPrendeCodiceFiscaleENomeMemorizzati)
{
    using Righe = QList<QPair<QString, QString>>;
    const struct {
        const char *codice;
        // B2 must be the first row: the setup below takes the catalogue's fiscal code from element
        // 0.
        Righe annuale;       // the header rows of the annual return
        // When this is empty, the communication is left without any B row.
        Righe comunicazione; // and of the communication
        const char *codiceFiscale;
        const char *denominazione;
        // The expected sort key, which is the name without blanks and apostrophes: "CAFFE' SRL"
        // becomes "CAFFESRL".
        const char *chiave;
    } casi[] = {
        {"SPAZIO", {{"B2", " BNCNNA70C41F205W"}, {"B12", "BIANCHI"}, {"B13", "ANNA"}},
         {{"B2", " BNCNNA70C41F205W"}, {"B9", "BIANCHI ANNA"}}, "BNCNNA70C41F205W", "BIANCHI ANNA", "BIANCHIANNA"},
        {"MINUSCOLO", {{"B2", "BNCNNA70C41F205W"}, {"B12", " bianchi"}, {"B13", "anna"}}, {}, "BNCNNA70C41F205W",
         "BIANCHI ANNA", "BIANCHIANNA"},
        // The person keeps the name: the denomination beside it goes.
        {"DUENOMI", {{"B2", "BNCNNA70C41F205W"}, {"B12", "BIANCHI"}, {"B13", "ANNA"}, {"B14", "BIANCHI SRL"}}, {},
         "BNCNNA70C41F205W", "BIANCHI ANNA", "BIANCHIANNA"},
        // Without a name in the annual return, the communication's.
        {"SOLOCOM", {{"B2", "BNCNNA70C41F205W"}, {"B29", "1"}}, {{"B2", "BNCNNA70C41F205W"}, {"B9", "  caffe' srl"}},
         "BNCNNA70C41F205W", "CAFFE' SRL", "CAFFESRL"},
    };
    // Adds four returns beside the three of SetUp. Each is first saved normally, so that its
    // tables and catalogue row exist, and then its header rows are replaced by hand.
    for (const auto &c : casi) {
        const QString codice = QString::fromLatin1(c.codice);
        nuova(codice, QStringLiteral("BNCNNA70C41F205W"));
        ASSERT_TRUE(SalvaDichiarazione());
        ChiudiDichiarazione(true);
        // As an earlier edition stored them, catalogue row included.
        for (const auto &[famiglia, righe] : {std::pair{"Dichiarazione0", c.annuale}, {"Comunicazione0", c.comunicazione}}) {
            const QString tabella = TabellaDelCodice(QString::fromLatin1(famiglia), codice);
            // Header fields begin with B; the page rows of the table stay.
            db().Execute("DELETE FROM " + tabella + " WHERE NomeCampo LIKE 'B%'");
            for (const auto &[campo, valore] : righe)
                db().Execute("INSERT INTO " + tabella + " (NomeCampo, Valore, Modulo) VALUES (?, ?, 1)", {campo, valore});
        }
        // Puts a stale name and key in the catalogue, and the fiscal code just as B2 holds it,
        // leading blank included. The right values afterwards can therefore come only from the
        // pass.
        db().Execute("UPDATE Catalogo SET CodiceFiscale = ?, Denominazione = ?, ChiaveAnagrafica = ? WHERE Codice = ?",
                     {c.annuale.value(0).second, "vecchio nome", "VECCHIONOME", codice});
    }
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati(), {});
    // GUASTO fails because of its B54, as in the first test; none of the four new returns may join
    // it.
    EXPECT_EQ(esito.nonAggiornate, QStringList{"GUASTO"}) << esito.motivi.join(u'|').toStdString();
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        const QString codice = QString::fromLatin1(c.codice);
        // For SPAZIO the stored " BNCNNA70C41F205W" must arrive without its blank; for MINUSCOLO,
        // " bianchi" and "anna" must give the name "BIANCHI ANNA".
        EXPECT_EQ(catalogo("CodiceFiscale", codice).toString(), QString::fromLatin1(c.codiceFiscale));
        EXPECT_EQ(catalogo("Denominazione", codice).toString(), QString::fromLatin1(c.denominazione));
        EXPECT_EQ(catalogo("ChiaveAnagrafica", codice).toString(), QString::fromLatin1(c.chiave));
        // What the next save of the return writes there.
        const auto anagrafica = [&] {
            QStringList l;
            for (const char *colonna : {"CodiceFiscale", "Denominazione", "ChiaveAnagrafica"})
                l << catalogo(QString::fromLatin1(colonna), codice).toString();
            return l;
        };
        // Read before the return is opened and saved again, since that save rewrites the same
        // three columns.
        const QStringList dopoIlPassaggio = anagrafica();
        ASSERT_TRUE(ApriDichiarazione(codice, true));
        ASSERT_TRUE(SalvaDichiarazione());
        ChiudiDichiarazione(true);
        // A save with no edits must change nothing here: the list of returns would otherwise show
        // or sort an entry differently after a mere save.
        EXPECT_EQ(anagrafica(), dopoIlPassaggio);
    }
}

// An interruption takes the opening sentence, but the returns that failed before it are still
// listed with their reasons.
TEST(MessaggioFineIntermediario, InterruzioneConErroriNominaLeDichiarazioni)
{
    EsitoAssegnazione esito;
    esito.interrotta = true;
    esito.nonAggiornate = {"ALFA", "BETA"};
    // Runs parallel to nonAggiornate: the reason at an index belongs to the code at the same
    // index.
    esito.motivi = {"primo motivo", "secondo motivo"};
    const MessaggioFine m = MessaggioFineAssegnazione(esito);
    EXPECT_TRUE(m.testo.startsWith("Assegnazione dati intermediario interrotta!"));
    EXPECT_TRUE(m.testo.endsWith(":\r\nALFA: primo motivo\r\nBETA: secondo motivo")) << m.testo.toStdString();
}

// The returns left as they were are spoken of in the number they are, one a
// line with why.
TEST(MessaggioFineIntermediario, LeDichiarazioniNonAggiornateNelLoroNumero)
{
    struct Caso {
        QStringList nonAggiornate;
        QStringList motivi;
        // The end of the message, not all of it: the third case begins at "com'era:" and checks
        // only how the code is written.
        const char *frase;
    } const casi[] = {
        {{"ALFA"}, {"B19 (\"0461 abc\") non ammesso: non è un telefono"},
         "La seguente dichiarazione non è stata aggiornata ed è rimasta com'era:\r\nALFA: B19 (\"0461 abc\") non "
         "ammesso: non è un telefono"},
        {{"ALFA", "BETA"}, {"Il valore \"123\" del campo B54 non entra nelle 2 posizioni del record", "errore"},
         "Le seguenti dichiarazioni non sono state aggiornate e sono rimaste come erano:\r\nALFA: Il valore \"123\" "
         "del campo B54 non entra nelle 2 posizioni del record\r\nBETA: errore"},
        // A code of fewer letters than the column, without its blanks.
        {{"GAMMA     "}, {"errore"}, "com'era:\r\nGAMMA: errore"},
    };
    // One failure must give the singular sentence and two the plural. The padded "GAMMA     " must
    // be printed as "GAMMA", with the colon straight after it.
    for (const Caso &c : casi) {
        EsitoAssegnazione esito;
        esito.nonAggiornate = c.nonAggiornate;
        esito.motivi = c.motivi;
        const MessaggioFine m = MessaggioFineAssegnazione(esito);
        // Without an interruption, failures open with "non completata"; this and the ending are
        // checked apart, so text between them is not compared.
        EXPECT_TRUE(m.testo.startsWith("Assegnazione dati intermediario non completata!")) << m.testo.toStdString();
        EXPECT_TRUE(m.testo.endsWith(QString::fromUtf8(c.frase))) << m.testo.toStdString();
        EXPECT_EQ(m.stile, fv::vbCritical);
    }
}

} // namespace
