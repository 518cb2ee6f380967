// The record list's cursor on a real database: moves, positions, the Id
// search, header fields and the typed key search.
#include "RubricaProva.h"
#include "explorer/CursoreElenco.h"

#include <QDate>

using namespace dicor;

namespace {

// Each test starts with a cursor open on Movimenti in Id order, so positions 1 to 4 are Ids 10,
// 20, 30 and 40. The observer adds every notice of the cursor to avvisi, which lets a test check
// the moves it was told about as well as the row reached.
class CursoreTest : public explorertest::RubricaProva {
protected:
    std::unique_ptr<CursoreElenco> cursore;
    // True is the notice for rows read, as after Apri; false is the one for a move.
    QList<bool> avvisi;

    void SetUp() override
    {
        // Goes first, since the cursor below is built on the database that the base fixture
        // prepares.
        RubricaProva::SetUp();
        cursore = std::make_unique<CursoreElenco>(DatabaseRegistrato(QStringLiteral("dbProva")));
        // Registered before Apri, otherwise the notice of the first reading would be missed.
        cursore->Osserva([this](bool righe) { avvisi << righe; });
        cursore->Apri({QStringLiteral("SELECT Id, Descrizione, Codice, Importo, Data FROM Movimenti ORDER BY Id"), {}});
    }
    // With no current row Id() is empty, and -1 stands for that in the comparisons; no test record
    // has it.
    int32_t id() const { return cursore->Id().value_or(-1); }
};

TEST_F(CursoreTest, MoviPosizioniERicercaDellId)
{
    EXPECT_EQ(avvisi, QList<bool>({true}));
    EXPECT_EQ(cursore->Conteggio(), 4);
    // Positions count from one, and opening leaves the cursor on the first row.
    EXPECT_EQ(cursore->Posizione(), 1);
    EXPECT_TRUE(cursore->Ultimo());
    EXPECT_EQ(id(), 40);
    // Leaving the last row is still a successful move, to a place after the end that has no Id and
    // position -1. Just the next step fails.
    EXPECT_TRUE(cursore->Successivo());
    EXPECT_TRUE(cursore->DopoLaFine());
    EXPECT_EQ(cursore->Posizione(), -1);
    EXPECT_FALSE(cursore->Id());
    EXPECT_FALSE(cursore->Successivo()); // nothing beyond the end
    EXPECT_TRUE(cursore->VaiA(2));
    EXPECT_EQ(id(), 20);
    // There are four rows: a position out of range is refused and the cursor stays where it was.
    EXPECT_FALSE(cursore->VaiA(5));
    EXPECT_EQ(id(), 20);
    EXPECT_TRUE(cursore->Precedente());
    EXPECT_TRUE(cursore->Precedente());
    EXPECT_TRUE(cursore->PrimaDellInizio());
    EXPECT_FALSE(cursore->Precedente());

    // The Id search goes forward from the current row.
    cursore->Primo();
    cursore->TrovaId(30);
    EXPECT_EQ(id(), 30);
    // Id 20 lies behind row 30, so the forward search passes the last row and ends after the end.
    // A caller that wants the whole list must go to the first row beforehand.
    cursore->TrovaId(20);
    EXPECT_TRUE(cursore->DopoLaFine());
    // The eight are Ultimo, Successivo, VaiA(2), Precedente twice, Primo and TrovaId twice. The
    // second Successivo, VaiA(5) and the third Precedente failed and gave no notice.
    EXPECT_EQ(avvisi.count(false), 8); // every move was told, none that failed
}

TEST_F(CursoreTest, RieseguiLeggeLeRigheNuoveEUnErroreLasciaLeVecchie)
{
    DatabaseRegistrato(QStringLiteral("dbProva")).Execute(QStringLiteral("DELETE FROM Movimenti WHERE Id = 10"));
    // Moves away from the start, so that the check on Id 20 shows that Riesegui returns to the
    // first row, which is now 20 because 10 was deleted.
    cursore->Ultimo();
    cursore->Riesegui();
    EXPECT_EQ(cursore->Conteggio(), 3);
    EXPECT_EQ(id(), 20);
    // The new query must prove readable before the old one is given up: after the error the three
    // rows and the old query text are still in place.
    EXPECT_THROW(cursore->Apri({QStringLiteral("SELECT Manca FROM Movimenti"), {}}), fv::FvError);
    EXPECT_EQ(cursore->Conteggio(), 3);
    EXPECT_EQ(cursore->Query().testo, "SELECT Id, Descrizione, Codice, Importo, Data FROM Movimenti ORDER BY Id");
}

TEST_F(CursoreTest, CampiDiIntestazioneTipizzati)
{
    cursore->VaiA(3);
    const auto importo = cursore->Campo(QStringLiteral("Importo"));
    ASSERT_TRUE(importo);
    EXPECT_EQ(importo->tipo, CampoElenco::Valuta);
    // In ten-thousandths: -12345600 is -1.234,56.
    EXPECT_EQ(importo->valore.toLongLong(), -12345600);
    // Written in lower case on purpose: column names are matched without regard to case.
    const auto data = cursore->Campo(QStringLiteral("data"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->tipo, CampoElenco::Data);
    EXPECT_EQ(data->valore.toDate(), QDate(2015, 3, 1));
    EXPECT_EQ(cursore->Campo(QStringLiteral("Descrizione"))->valore.toString(), "Consulenza D'Angelo");
    EXPECT_FALSE(cursore->Campo(QStringLiteral("Manca")));
    // The separator " - " followed by a negative amount gives the double dash in the expected
    // text.
    EXPECT_EQ(TestoIntestazione({"Descrizione", " Importo", "Data"}, *cursore),
              "Consulenza D'Angelo - -Euro 1.234,56 - 01/03/2015");
}

// The search goes to the first row whose key is at least the typed text, read according to the
// column's type: "25" on Id stops at 30. It does not depend on the current row, since "12" from
// row 20 finds the earlier row 10.
TEST_F(CursoreTest, RicercaTipizzataSullaChiave)
{
    using E = CursoreElenco::EsitoRicerca;
    const struct {
        const char *nome, *colonna, *testo;
        // NonTrovato leaves the cursor on the last row; NonValida means the text or column could
        // not be used and the cursor has not moved.
        E esito;
        int32_t id; // where the cursor stands afterwards
    } casi[] = {
        {"text, case ignored", "Descrizione", "bol", E::Trovato, 20},
        {"text with an apostrophe", "Descrizione", "Consulenza D'", E::Trovato, 30},
        {"a code right-aligned to the column's size", "Codice", "12", E::Trovato, 10},
        {"a code of letters is upper-cased", "Codice", "a1", E::Trovato, 20},
        {"a number", "Id", "25", E::Trovato, 30},
        {"an amount, Italian style", "Importo", "1.000,00", E::Trovato, 10},
        {"a date", "Data", "1/3/2015", E::Trovato, 30},
        {"nothing at least as large: the last row", "Descrizione", "zzz", E::NonTrovato, 40},
        {"a number key with a text: no move", "Id", "dieci", E::NonValida, 20},
        {"a date key with no date: no move", "Data", "31/02/2015", E::NonValida, 20},
        {"no such column: no move", "Manca", "x", E::NonValida, 20},
        {"a key written with its table", "m.Descrizione", "bol", E::Trovato, 20},
        {"an empty text finds the first of a text key", "Descrizione", "", E::Trovato, 10},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        // Every case starts from Id 20, which is why the cases without a move expect 20.
        cursore->VaiA(2);
        EXPECT_EQ(cursore->CercaChiave(QString::fromUtf8(c.colonna), QString::fromUtf8(c.testo)), c.esito);
        EXPECT_EQ(id(), c.id);
    }
}

TEST_F(CursoreTest, ChiaveDiRicercaSoloLettereECifre)
{
    // Apri replaces the query on the open cursor. The rows must be in key order, as the first key
    // at least as large is looked for.
    cursore->Apri({QStringLiteral("SELECT Id, ChiaveRicerca FROM Rubrica ORDER BY ChiaveRicerca"), {}});
    // Spaces and lower case in the typed text do not matter for this key, nor does the apostrophe
    // in "d'a" below.
    EXPECT_EQ(cursore->CercaChiave(QStringLiteral("ChiaveRicerca"), QStringLiteral("  rossi mario ")),
              CursoreElenco::EsitoRicerca::Trovato);
    EXPECT_EQ(id(), 2);
    EXPECT_EQ(cursore->CercaChiave(QStringLiteral("ChiaveRicerca"), QStringLiteral("d'a")),
              CursoreElenco::EsitoRicerca::Trovato);
    EXPECT_EQ(id(), 4);
}

} // namespace
