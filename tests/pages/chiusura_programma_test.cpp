// Closing the program with a page holding edits: the close box, "Esci" and a
// termination request all close the open pages first, each through its own
// question, while the declaration database is still open. Sì saves the page,
// No drops the edits, Annulla cancels the whole shut-down.
#include "ProgrammaFixture.h"
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdGenerale.h"
#include "app/mdPercorsi.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/ui/AvvioProgramma.h"
#include "classlib/ProgramSettings.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include "pages/ui/ApriPagina.h"
#include "pages/ui/FormQuadro.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

class ChiusuraProgramma : public fvtest::ProgrammaTest {
protected:
    // A stored return, open, with its Dati anagrafici page open and a name
    // typed into it.
    QPointer<FormQuadro> PaginaModificata()
    {
        InizializzaDati();
        CodiceCorrente = QStringLiteral("ROSSI     ");
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVA, "B15", QStringLiteral("07643520567"));
        AggiungiDato(collIVA, "B29", QStringLiteral("1"));
        AggiungiDato(collIVA, "B14", QStringLiteral("VECCHIA SRL"));
        EXPECT_TRUE(SalvaDichiarazione());
        QPointer<FormQuadro> pagina = ApriPagina(QStringLiteral("frmDatiAnagrafici"));
        EXPECT_TRUE(pagina);
        if (!pagina)
            return pagina;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pagina));
        auto *nome = qobject_cast<QLineEdit *>(pagina->Controllo(QStringLiteral("B14")));
        EXPECT_NE(nome, nullptr);
        if (nome) {
            nome->setFocus();
            nome->selectAll();
            QTest::keyClicks(nome, QStringLiteral("NUOVA SRL"));
        }
        return pagina;
    }

    // "B14" as the database file holds it, read with a connection of its own.
    QString NomeMemorizzato()
    {
        std::unique_ptr<Database> db = Database::Apri(dati + QStringLiteral("ModelloDicor.mdb"), false, true);
        return db->Valore(QStringLiteral("SELECT Valore FROM ") + TabellaDelCodice("Dichiarazione0", "ROSSI") +
                          QStringLiteral(" WHERE NomeCampo = 'B14'"))
            .toString();
    }
};

TEST_F(ChiusuraProgramma, LaPaginaApertaRispondePrimaCheIlDatabaseSiChiuda)
{
    struct Caso {
        const char *nome;
        bool esci; // "Esci" from the menu; otherwise the close box
        fv::MsgAnswer risposta;
        bool chiuso;
        const char *memorizzato;
    } const casi[] = {
        {"casella, Sì", false, fv::vbYes, true, "NUOVA SRL"},
        {"casella, No", false, fv::vbNo, true, "VECCHIA SRL"},
        {"casella, Annulla", false, fv::vbCancel, false, "VECCHIA SRL"},
        {"Esci, Sì", true, fv::vbYes, true, "NUOVA SRL"},
        {"Esci, No", true, fv::vbNo, true, "VECCHIA SRL"},
        {"Esci, Annulla", true, fv::vbCancel, false, "VECCHIA SRL"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        FinestreQt qt;
        ASSERT_TRUE(Main(qt, {}));
        ASSERT_TRUE(DatabaseAperto(QStringLiteral("dbIVA")));
        QPointer<FormQuadro> pagina = PaginaModificata();
        ASSERT_TRUE(pagina);

        fvtest::ScriptedInteraction domande;
        domande.answer(c.risposta, QStringLiteral("Salvare le modifiche prima di chiudere?"));
        if (c.esci)
            qt.principale()->EsegueOpzione(QStringLiteral("Esci"));
        else
            qt.principale()->close();
        EXPECT_EQ(domande.pending(), 0);
        // The save of Sì ran while the database was open: no error shown.
        EXPECT_EQ(domande.asked().size(), 1);

        EXPECT_EQ(qt.principale()->isVisible(), !c.chiuso);
        EXPECT_EQ(DatabaseAperto(QStringLiteral("dbIVA")), !c.chiuso);
        EXPECT_EQ(!pagina.isNull() && !pagina->Scaricata(), !c.chiuso);
        EXPECT_EQ(NomeMemorizzato(), QString::fromLatin1(c.memorizzato));
        if (!c.chiuso) {
            // Still running: the page is there to be finished, and the program
            // ends once it is closed without its edits.
            domande.answer(fv::vbNo, QStringLiteral("Salvare le modifiche prima di chiudere?"));
            qt.principale()->EsegueOpzione(QStringLiteral("Esci"));
            EXPECT_FALSE(qt.principale()->isVisible());
            EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
            EXPECT_EQ(NomeMemorizzato(), QString::fromLatin1(c.memorizzato));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.isNull(); }));
        ChiudiDichiarazione(true);
    }
}

} // namespace
