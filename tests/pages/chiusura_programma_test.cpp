// Closing the program with a page holding edits: the close box and "Esci"
// close the open pages first, each through its own question, while the
// declaration database is still open. Sì saves the page, No drops the edits,
// Annulla cancels the whole shut-down. A termination request asks nothing:
// the message open is answered as by its Esc key, and the pages close as by
// theirs.
#include "ProgrammaFixture.h"
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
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
#include "common/MessaggiVeri.h"
#include "classlib/ui/FVButton.h"
#include "workflow/ProgrammaTelematico.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QPointer>
#include <functional>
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

// While the companion checks a supply the program waits for it: the close
// box, "Esci" (a termination request closes the window as the close box
// does) and the session's end (a quit request to the whole application)
// are each refused with a message that says why,
// the program goes on waiting and then runs on; nothing hangs.
TEST_F(ChiusuraProgramma, DuranteIlControlloDellaFornituraLaChiusuraERifiutataDicendoPerche)
{
    FinestreQt qt;
    ASSERT_TRUE(Main(qt, {}));
    ASSERT_TRUE(qt.principale()->isVisible());
    // A companion that takes its time over the check.
    const QString programma = home.file(QStringLiteral("sendrix"));
    {
        QFile f(programma);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nsleep 2\nexit 0\n");
    }
    QFile::setPermissions(programma, QFile::permissions(programma) | QFileDevice::ExeOwner);
    fvsettings::writeString(QString::fromLatin1(ImpostazioneProgrammaTelematico), programma);
    const bool archivioAperto = DatabaseAperto(QStringLiteral("dbIVA"));

    const QString perche = QStringLiteral("Impossibile chiudere il programma durante il controllo della fornitura "
                                          "IVA16001.FV nel programma Sendrix.");
    fvtest::ScriptedInteraction domande;
    for (int i = 0; i < 3; ++i)
        domande.answer(fv::vbOK, perche);
    bool provato = false;
    QTimer::singleShot(300, [&] {
        EXPECT_EQ(ProgrammaAtteso(), QStringLiteral("il controllo della fornitura IVA16001.FV nel programma Sendrix"));
        qt.principale()->close();
        qt.principale()->EsegueOpzione(QStringLiteral("Esci"));
        QEvent fine(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &fine);
        provato = true;
    });
    QElapsedTimer orologio;
    orologio.start();
    EXPECT_TRUE(EseguiProgrammaTelematico({home.file(QStringLiteral("IVA16001.FV"))}, QStringLiteral("Crea file telematico"),
                                          QStringLiteral("il controllo della fornitura IVA16001.FV nel programma "
                                                         "Sendrix")));
    EXPECT_LT(orologio.elapsed(), 20000);
    EXPECT_TRUE(provato);
    EXPECT_EQ(domande.pending(), 0);
    EXPECT_EQ(domande.asked().size(), 3);
    for (const fvtest::Asked &a : domande.asked())
        EXPECT_TRUE(a.text.contains(QStringLiteral("Chiudere prima la finestra del programma Sendrix")))
            << a.text.toStdString();
    EXPECT_TRUE(ProgrammaAtteso().isEmpty());
    // The program is still running, its data as they were; once the wait
    // is over it closes as ever.
    EXPECT_TRUE(qt.principale()->isVisible());
    EXPECT_EQ(DatabaseAperto(QStringLiteral("dbIVA")), archivioAperto);
    qt.principale()->EsegueOpzione(QStringLiteral("Esci"));
    EXPECT_FALSE(qt.principale()->isVisible());
    EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
}

// The system asks the program to end (a termination signal: a logout)
// while a page shows a message of its own, or its own question about its
// edits: the message is answered as by its Esc key and nothing more is
// asked, the page goes as by its Esc key (its edits dropped) only once its
// message is over, and the program ends as its close box ends it.
TEST_F(ChiusuraProgramma, LaRichiestaDiTermineConUnMessaggioDellaPaginaApertoChiedeUnaVoltaSola)
{
    struct Caso {
        const char *nome;
        std::function<void(FormQuadro *)> azione; // on the page, from its own code
    } const casi[] = {
        {"messaggio della pagina",
         [](FormQuadro *) {
             fv::MsgBox(QStringLiteral("Alcuni dati di questo quadro influenzano i valori di altri quadri."),
                        fv::vbInformation);
         }},
        {"domanda della pagina", [](FormQuadro *p) { p->PulsanteQuadro(FVButton::Annulla); }},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        {
            FinestreQt qt;
            ASSERT_TRUE(Main(qt, {}));
            QPointer<FormQuadro> pagina = PaginaModificata();
            ASSERT_TRUE(pagina);
            pagina->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(pagina));
            fvtest::MessaggiVeri messaggi;
            messaggi.alPrimo = [&qt] { qt.RichiediTermine(); };
            QTimer::singleShot(0, pagina, [&c, pagina] { c.azione(pagina); });
            EXPECT_EQ(fvtest::CicloDelProgramma(), 0);
            ASSERT_EQ(messaggi.mostrati.size(), 1) << messaggi.mostrati.join(u'\n').toStdString();
            // The message was the page's own.
            EXPECT_EQ(messaggi.proprietario, QStringLiteral("frmDatiAnagrafici"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.isNull(); }));
            EXPECT_FALSE(qt.principale()->isVisible());
            EXPECT_FALSE(DatabaseAperto(QStringLiteral("dbIVA")));
        }
        // Nothing is asked once the request has come: the edits go.
        EXPECT_EQ(NomeMemorizzato(), QStringLiteral("VECCHIA SRL"));
        ChiudiDichiarazione(true);
    }
}

} // namespace
