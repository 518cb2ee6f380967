// The field look-ups on the test host's database: each look-up by the shape
// of the value and the rows present -> result, field value, label, message.
#include "RubricaProva.h"
#include "classlib/FVCodiceFiscale.h"
#include "explorer/RicercheCampo.h"
#include "explorer/VariabiliGlobali.h"

using namespace dicor;
using explorertest::kCodiceFiscaleRossi;
using explorertest::kPartitaIvaBianchi;

namespace {

// Runs field look-ups through EseguiRicercaCampo against the fixture's test database and compares
// the whole result. Two tests are tables of Caso rows: verifica passes each row through esegui,
// which builds the field and hands over the shared named values, then checks outcome, replaced
// value, label, not-found flag and message. The other tests call esegui directly, for look-ups
// with no label of their own and for a record set already open under tmpRS. The rows of a table
// share one database and one set of named values, so whatever a case leaves behind can affect the
// next.
struct Caso {
    const char *nome;
    QVariantList parametri;
    QString valore;
    int esito;
    // It is compared as text, so a code the look-up puts in the field is written here as "7" or
    // "C00042".
    const char *nuovoValore; // nullptr: the field keeps its value
    QString etichetta;
    bool nonTrovato;
};

// This is the label's text; the message expected from Verifica look-ups has the same words without
// the asterisks.
const QString kNonTrovato = QStringLiteral("**** Cliente inesistente! ****");

class RicercheCampoTest : public explorertest::RubricaProva {
protected:
    VariabiliGlobali valori;

    RisultatoRicerca esegui(const QVariantList &parametri, const QString &valore)
    {
        // The value is passed as typed; trimming only decides whether the field counts as filled.
        // "Cliente" is the name that comes back in "Cliente inesistente!".
        return EseguiRicercaCampo(parametri, CampoRicerca{valore, !valore.trimmed().isEmpty(), "Cliente"}, valori);
    }
    void verifica(const Caso &c)
    {
        SCOPED_TRACE(std::string(c.nome) + " / " + c.valore.toStdString());
        const auto r = esegui(c.parametri, c.valore);
        EXPECT_EQ(r.esito, c.esito);
        // value_or turns a missing new value into an empty string, so the comparison fails with
        // readable output instead of reading an empty optional.
        if (c.nuovoValore)
            EXPECT_EQ(r.nuovoValore.value_or(QVariant()).toString(), QString::fromUtf8(c.nuovoValore));
        else
            EXPECT_FALSE(r.nuovoValore.has_value());
        EXPECT_EQ(r.etichetta, c.etichetta);
        EXPECT_EQ(r.nonTrovato, c.nonTrovato);
        // Only the Verifica look-ups speak, and only when nothing was found.
        const bool parla = c.parametri.value(0).toString().startsWith("Verifica") && c.nonTrovato;
        // Label and message are separate: a Decodifica look-up that finds nothing still gives the
        // not-found label, but its message must stay empty.
        EXPECT_EQ(r.messaggio, parla ? QStringLiteral("Cliente inesistente!") : QString());
        // The named record set never outlives a look-up.
        EXPECT_FALSE(TabellaAperta(QStringLiteral("tmpRS")));
    }
};

TEST_F(RicercheCampoTest, LeRicercheInRubrica)
{
    // The cases below rely on both constants passing the check. A value with a wrong check letter
    // is treated as a search key, so a bad constant would test another path.
    ASSERT_TRUE(FVCodiceFiscale::CodiceFiscaleOK(kCodiceFiscaleRossi));
    ASSERT_TRUE(FVCodiceFiscale::CodiceFiscaleOK(kPartitaIvaBianchi));
    const QVariantList dec{"DecodificaRubrica", "dbProva", "etcCliente"};
    const QVariantList decConto{"DecodificaRubricaConto", "dbProva", "etcCliente"};
    const QVariantList ver{"VerificaRubrica", "dbProva", "etcCliente"};
    const QVariantList verConto{"VerificaRubricaConto", "dbProva", "etcCliente"};
    // The shape of the value picks the path. Under Decodifica a missing code such as 43 is
    // accepted (0), while a missing VAT number or search key is refused (1). With Conto, "C42" is
    // an account and comes back padded to five digits as C00042; without Conto the same text is a
    // search key and finds nothing.
    const Caso casi[] = {
        {"a code found", dec, "42", 0, nullptr, "Rossi Mario", false},
        {"a code not found is accepted", dec, "43", 0, nullptr, kNonTrovato, true},
        {"a valid VAT number not present is refused silently", dec, "01234567897", 1, nullptr, kNonTrovato, true},
        {"a VAT number found gives the code", dec, kPartitaIvaBianchi, 0, "7", "Bianchi & Figli srl", false},
        {"a fiscal code found gives the code", ver, kCodiceFiscaleRossi, 0, "42", "Rossi Mario", false},
        {"a fiscal code in lower case", ver, kCodiceFiscaleRossi.toLower(), 0, "42", "Rossi Mario", false},
        {"a wrong check letter is a search key", dec, "RSSMRA80A01H501X", 1, nullptr, kNonTrovato, true},
        {"Verifica refuses a code not found", ver, "99", 1, nullptr, kNonTrovato, true},
        {"a customer account", decConto, "C42", 0, "C00042", "Rossi Mario", false},
        {"a supplier account", decConto, "F7", 0, "F00007", "Bianchi & Figli srl", false},
        {"an account not found is accepted", decConto, "C43", 0, nullptr, kNonTrovato, true},
        {"a bare prefix finds nothing", decConto, "C", 0, nullptr, kNonTrovato, true},
        {"a bare prefix is refused by Verifica", verConto, "F", 1, nullptr, kNonTrovato, true},
        {"a lower-case prefix is a search key", verConto, "c42", 1, nullptr, kNonTrovato, true},
        {"without Conto a prefix is a search key", dec, "C42", 1, nullptr, kNonTrovato, true},
        {"a search key by its letters and digits", dec, "rossi & c.", 0, "100", "Rossi & C. snc", false},
        {"a search key with an apostrophe", dec, "d'amico", 0, "5", "D'Amico Anna", false},
        {"a value without letters or digits finds nothing", dec, "&& --", 1, nullptr, kNonTrovato, true},
        {"an empty field is accepted without a label", dec, "", 0, nullptr, QString(), false},
    };
    for (const Caso &c : casi)
        verifica(c);
    // An empty field leaves the label hidden; any other shows it.
    EXPECT_FALSE(esegui(dec, "").etichettaVisibile);
    // Code 43 does not exist, yet the label is shown because it carries the not-found text.
    EXPECT_TRUE(esegui(dec, "43").etichettaVisibile);
    EXPECT_TRUE(esegui(dec, "43").conEtichetta);
}

TEST_F(RicercheCampoTest, LeRicercheSuUnaQueryDelHost)
{
    // The Verifica query below reads this as [Minimo], so its condition becomes Codice > 0; it
    // must be set before the cases run.
    valori.Imposta("Minimo", 0);
    // Here @VALORE stands bare and the value must be a number: "1 OR 1=1" has to end as not found,
    // not match every row. The queries with '@VALORE' in quotes take text.
    const QString perCodice = "SELECT RagioneSociale FROM Rubrica WHERE Codice = @VALORE";
    const QVariantList dec{"DecodificaCodice", "dbProva", perCodice, "etc", "RagioneSociale"};
    const QVariantList ver{"VerificaCodice", "dbProva",
                           "SELECT RagioneSociale FROM Rubrica WHERE ChiaveRicerca = '@VALORE' AND Codice > [Minimo]",
                           "etc", "RagioneSociale"};
    // The last three entries are the alternative: a query that gives an Id, then the table and
    // column from which that record's code is read. For Bianchi's VAT number this puts 7 in the
    // field; "42" has no match there, so the main query answers and the field is kept.
    const QVariantList alt{"VerificaCodiceAlternativo", "dbProva", perCodice, "etc", "RagioneSociale",
                           "SELECT Id FROM Rubrica WHERE PartitaIva = '@VALORE'", "Rubrica", "Codice"};
    QVariantList altScherzo = alt;
    // Entry 6 is the alternative's table name; changing the copy leaves alt valid for the other
    // cases.
    altScherzo[6] = "Rubrica; DROP TABLE Rubrica";
    const Caso casi[] = {
        {"a description found", dec, "42", 0, nullptr, "Rossi Mario", false},
        {"not found, accepted", dec, "43", 0, nullptr, kNonTrovato, true},
        {"a bare value that is no number fails: not found", dec, "1 OR 1=1", 0, nullptr, kNonTrovato, true},
        {"a quoted value with a named value", ver, "DAMICOANNA", 0, nullptr, "D'Amico Anna", false},
        {"a quote in the value stays a value", ver, "x' OR '1'='1", 1, nullptr, kNonTrovato, true},
        {"the alternative finds the record: its code", alt, kPartitaIvaBianchi, 0, "7", "Bianchi & Figli srl", false},
        {"no alternative: the main query", alt, "42", 0, nullptr, "Rossi Mario", false},
        {"neither", alt, "43", 1, nullptr, kNonTrovato, true},
        {"a table that is no plain name finds nothing", altScherzo, kPartitaIvaBianchi, 1, nullptr, kNonTrovato, true},
        {"a list too short finds nothing", QVariantList{"VerificaCodice", "dbProva"}, "42", 1, nullptr, kNonTrovato,
         true},
        {"a database not open finds nothing", QVariantList{"VerificaCodice", "dbManca", perCodice, "etc", "x"}, "42",
         1, nullptr, kNonTrovato, true},
    };
    for (const Caso &c : casi)
        verifica(c);
    // The four customers are still there after the case whose table name contains a DROP TABLE.
    EXPECT_EQ(DatabaseRegistrato("dbProva").Valore("SELECT count(*) FROM Rubrica").toInt(), 4);
    // A named value that is missing makes the query fail: not found.
    valori.Rimuovi("Minimo");
    // The same value was accepted in the table above, so only the removed Minimo can account for
    // the refusal.
    EXPECT_EQ(esegui(ver, "DAMICOANNA").esito, RicercaRifiutata);
}

TEST_F(RicercheCampoTest, CodiceEsistenteENessunaTabellaCreata)
{
    const QVariantList esistente{"CodiceEsistente", "dbProva", "SELECT Id FROM Rubrica WHERE Codice = @VALORE"};
    auto r = esegui(esistente, "42");
    // The sense is reversed here: a code that is found needs handling by the caller, while one
    // that is not found is free and accepted.
    EXPECT_EQ(r.esito, RicercaGestita);
    // This is the record's Id, not the code 42 that was typed.
    EXPECT_EQ(r.idEsistente, 2);
    EXPECT_FALSE(r.conEtichetta);
    EXPECT_EQ(esegui(esistente, "43").esito, RicercaAccettata);
    EXPECT_EQ(esegui(esistente, "").esito, RicercaAccettata);
    // A query on a table that does not exist is no reason to create it.
    r = esegui({"CodiceEsistente", "dbProva", "SELECT Id FROM Dichiarazione0PROVA WHERE Codice = @VALORE"}, "42");
    // A query that fails counts like a code nobody uses.
    EXPECT_EQ(r.esito, RicercaAccettata);
    EXPECT_FALSE(DatabaseRegistrato("dbProva").EsisteTabella("Dichiarazione0PROVA"));
    // Unknown look-ups do nothing.
    r = esegui({"Altro", "dbProva"}, "42");
    EXPECT_EQ(r.esito, RicercaAccettata);
    EXPECT_FALSE(r.conEtichetta);
}

TEST_F(RicercheCampoTest, UnTmpRSRimastoApertoVieneChiuso)
{
    // A record set left under the look-ups' key by someone else is not
    // taken for the look-up's answer.
    ASSERT_TRUE(ApriTabella("dbProva", "SELECT Codice, RagioneSociale FROM Rubrica WHERE Codice = 7", dbOpenSnapshot,
                            4, "tmpRS"));
    // The open set holds customer 7, so reading it by mistake would give Bianchi's name instead of
    // Rossi's.
    const auto r = esegui({"DecodificaRubrica", "dbProva", "etc"}, "42");
    EXPECT_EQ(r.etichetta, "Rossi Mario");
    // The look-up closes the earlier set too, so no caller can keep its own records open under
    // this key across a look-up.
    EXPECT_FALSE(TabellaAperta("tmpRS"));
}

} // namespace
