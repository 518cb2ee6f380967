#include "DatabaseFixture.h"
#include "FakeMainWindow.h"
#include "AttesaRegistrata.h"
#include "app/Attese.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/CatalogoPagine.h"
#include "common/FileInteri.h"
#include "common/ScriptedInteraction.h"
#include "platform/Currency.h"
#include <QDate>
#include <QDir>
#include <QScopeGuard>
#include <QThread>
#include <functional>

using namespace dicor;
using fv::Currency;

namespace {

QVariant euro(const char *testo) { return QVariant::fromValue(*Currency::fromDecimalString(testo)); }

class DeclarationSave : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        servizi().CreaRecordB = [](bool comunicazione) {
            return (comunicazione ? QStringLiteral("C") : QStringLiteral("B") + TestoDato(collIVA.Valore("B2")))
                .leftJustified(1900, u' ');
        };
        InizializzaDati();
        CodiceCorrente = "ROSSI     ";
    }
    void TearDown() override
    {
        servizi() = ServiziEsterni{};
        ChiudiDichiarazione(true);
        fvtest::DatabaseFixture::TearDown();
    }

    // A two-module return with values of every kind.
    void compila()
    {
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
        AggiungiDato(collIVA, "B29", 2);
        RidimensionaModuli();
        AggiungiDato(collIVC, "B40", QStringLiteral("01234567890"));
        AggiungiDato(collVA(1), "VA002001", QStringLiteral("  011100 "));
        AggiungiDato(collVA(1), "VA010001", 1); // check box
        // The save works out VE25 from VE24, VF23 and VF57 from VF22 and
        // every value passing between pages.
        AggiungiDato(collVE(1), "VE024002", euro("1500"));
        AggiungiDato(collVE(2), "VE024002", euro("12.5"));
        AggiungiDato(collVF(2), "VF022002", euro("32.5"));
        AggiungiDato(collVO, "VO001001", 1); // check box
        AggiungiDato(collIVA, "B92", QDate(1980, 1, 31));
    }

    // Rows of a table of the code, in the order written.
    QStringList righe(const QString &famiglia, const QString &codice = "ROSSI")
    {
        QStringList out;
        auto rs = DatabaseRegistrato("dbIVA").OpenRecordset(
            "SELECT NomeCampo, Valore, Modulo FROM " + TabellaDelCodice(famiglia, codice) + " ORDER BY rowid",
            dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->Campo(0).toString() + "=" + rs->Campo(1).toString() + "@" + rs->Campo(2).toString();
        return out;
    }
    QVariant catalogo(const QString &campo, const QString &codice = "ROSSI")
    {
        return DatabaseRegistrato("dbIVA").Valore("SELECT " + IdentificatoreSql(campo) + " FROM Catalogo WHERE Codice = ?",
                                                  {codice});
    }
    int contaCatalogo() { return DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo").toInt(); }

    fvtest::FakeMainWindow finestra;
    fvtest::ScriptedInteraction ui;
    std::unique_ptr<Database> altra; // another installation's connection
};

} // namespace

TEST_F(DeclarationSave, WritesEveryCollectionAsItalianTextRows)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(LivelloTransazione(), 0);
    // Header, then module 1 in the order VX VT VA VB VC VD VE VF VJ VH VK VL V1 VO,
    // then the pages of module 2.
    EXPECT_EQ(righe("Dichiarazione0"), (QStringList{
                                           "B2=RSSMRA80A01H501U@1", "B14=ROSSI SRL@1", "B29=2@1",
                                           "B92=31/01/1980@1",
                                           "VX001001=1480@1",
                                           "VT001002=1512@1", "VT001006=1512@1",
                                           "VA002001=011100@1", "VA010001=1@1",
                                           "VE024002=1500@1", "VE025002=1500@1",
                                           "VL001001=1500@1", "VL003001=1500@1", "VL032001=1480@1",
                                           "VL038001=1480@1",
                                           "V1000001=VAVEVLVTVXVO@1",
                                           "VO001001=1@1",
                                           // Amounts in whole euros, as the page keeps them: 12,50 and
                                           // 32,50 round to even, and what follows from them is whole.
                                           "VE024002=12@2", "VE025002=12@2",
                                           "VF022002=32@2", "VF023002=32@2", "VF057002=32@2",
                                           "VL001001=12@2", "VL002001=32@2", "VL004001=20@2",
                                           "V1000001=VEVFVL@2",
                                       }));
    EXPECT_EQ(righe("Comunicazione0"), (QStringList{"B40=01234567890@1", "B2=RSSMRA80A01H501U@1"}));

    EXPECT_EQ(contaCatalogo(), 1);
    EXPECT_EQ(catalogo("CodiceFiscale").toString(), "RSSMRA80A01H501U");
    EXPECT_EQ(catalogo("Denominazione").toString(), "ROSSI SRL");
    EXPECT_EQ(catalogo("ChiaveAnagrafica").toString(), "ROSSISRL");
    EXPECT_EQ(catalogo("CampiCompilati").toInt(), 22);
    EXPECT_EQ(catalogo("InvioComunicazione").toInt(), 1);
    EXPECT_EQ(catalogo("RecordB").toString(), QString("BRSSMRA80A01H501U").leftJustified(1900, u' '));
    EXPECT_EQ(catalogo("ModelloInLire").toInt(), 0);
}

// A value its box cannot hold is never stored. What the page would have kept
// otherwise is corrected as the page would: codes in capitals, an amount
// written "1.000" or with cents in whole euros, a TAB in a text as a blank,
// an unticked box left out. What no correction makes right refuses the save,
// naming the box, and leaves the stored return as it was.
TEST_F(DeclarationSave, ValuesTheirBoxesCannotHoldAreCorrectedOrRefused)
{
    AggiungiDato(collIVA, "B2", QStringLiteral("rssmra80a01h501u"));
    AggiungiDato(collIVA, "B22", QStringLiteral("rm"));
    AggiungiDato(collIVA, "B12", QStringLiteral("ROSSI\tMARIO"));
    AggiungiDato(collIVC, "B14", QStringLiteral("46a100"));
    AggiungiDato(collVB(1), "VB001003", QStringLiteral("BANCA\tNUOVA"));
    AggiungiDato(collVB(1), "VB001001", QStringLiteral("vrdgpp75b02f205e"));
    AggiungiDato(collVE(1), "VE024002", QStringLiteral("1.000"));
    AggiungiDato(collVF(1), "VF030001", QStringLiteral("0"));
    AggiungiDato(collVF(1), "VF030002", QStringLiteral("1"));
    // A stale balance of the communication, below zero: worked out again.
    AggiungiDato(collIVC, "B35", QStringLiteral("700"));
    AggiungiDato(collIVC, "B36", QStringLiteral("200"));
    AggiungiDato(collIVC, "B37", QStringLiteral("100"));
    AggiungiDato(collIVC, "B38", QStringLiteral("-200"));
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList dichiarazione = righe("Dichiarazione0");
    for (const char *riga : {"B2=RSSMRA80A01H501U@1", "B22=RM@1", "B12=ROSSI MARIO@1", "VB001003=BANCA NUOVA@1",
                             "VB001001=VRDGPP75B02F205E@1", "VE024002=1000@1", "VF030002=1@1"})
        EXPECT_TRUE(dichiarazione.contains(QString::fromLatin1(riga))) << riga << "\n"
                                                                      << dichiarazione.join('\n').toStdString();
    EXPECT_FALSE(dichiarazione.join(',').contains("VF030001"));
    EXPECT_EQ(righe("Comunicazione0"),
              (QStringList{"B14=46A100@1", "B35=700@1", "B36=200@1", "B37=500@1", "B2=RSSMRA80A01H501U@1"}));
    // And the open return holds what was stored.
    EXPECT_EQ(TestoDato(collIVA.Valore("B2")), "RSSMRA80A01H501U");

    const QStringList comunicazione = righe("Comunicazione0");
    struct Caso {
        const char *nome;
        std::function<void()> valore;
        const char *messaggio;
    } casi[] = {
        {"negative amount of the communication", [] { AggiungiDato(collIVC, "B35", euro("-500")); },
         "La casella B35 della comunicazione non può contenere \"-500\": il segno non è ammesso."},
        // With cents: judged on the whole euros the save keeps, for its sign.
        {"negative amount with cents", [] { AggiungiDato(collIVC, "B35", euro("-12.50")); },
         "La casella B35 della comunicazione non può contenere \"-12\": il segno non è ammesso."},
        {"negative percentage with cents", [] { AggiungiDato(collVF(1), "VF034009", euro("-5.5")); },
         "La casella VF034009 (modulo 1) non può contenere \"-6\": il segno non è ammesso."},
        {"text in an amount", [] { AggiungiDato(collVE(1), "VE024002", QStringLiteral("mille")); },
         "La casella VE024002 (modulo 1) non può contenere \"mille\": non è un importo."},
        {"an X in a tick box", [] { AggiungiDato(collVO, "VO001001", QStringLiteral("X")); },
         "La casella VO001001 non può contenere \"X\": una casella da barrare vale 1."},
        {"a sex that is not a tick", [] { AggiungiDato(collIVA, "B24m", QStringLiteral("M")); },
         "La casella B24m della dichiarazione non può contenere \"M\": una casella da barrare vale 1."},
        {"a character no supply can hold", [] { AggiungiDato(collIVA, "B18", QStringLiteral("MARIO@\u4e2d.IT")); },
         "La casella B18 della dichiarazione non può contenere \"MARIO@\u4e2d.IT\": contiene un carattere non "
         "ammesso (\"\u4e2d\")."},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        c.valore();
        ui.answer(fv::vbOK, c.messaggio);
        EXPECT_FALSE(SalvaDichiarazione());
        EXPECT_EQ(ui.pending(), 0);
        EXPECT_EQ(LivelloTransazione(), 0);
        EXPECT_EQ(righe("Dichiarazione0"), dichiarazione);
        EXPECT_EQ(righe("Comunicazione0"), comunicazione);
        // The stored return loaded again saves as it was.
        InizializzaDati();
        for (const QString &r : dichiarazione)
            ASSERT_TRUE(CaricaRigaDichiarazione(r.section('=', 0, 0), r.section('=', 1).section('@', 0, 0),
                                                r.section('@', 1).toInt()));
        for (const QString &r : comunicazione)
            AggiungiDato(collIVC, r.section('=', 0, 0), r.section('=', 1).section('@', 0, 0));
        ASSERT_TRUE(SalvaDichiarazione());
        ASSERT_EQ(righe("Dichiarazione0"), dichiarazione);
        ASSERT_EQ(righe("Comunicazione0"), comunicazione);
    }
}

TEST_F(DeclarationSave, SavingTwiceGivesTheSameRowsAndClearedFieldsLeaveNone)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList prima = righe("Dichiarazione0");
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(righe("Dichiarazione0"), prima);
    EXPECT_EQ(contaCatalogo(), 1);

    AggiungiDato(collVA(1), "VA010001", 0);  // check box cleared
    AggiungiDato(collVO, "VO001001", QString());
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList dopo = righe("Dichiarazione0");
    EXPECT_FALSE(dopo.join(',').contains("VA010001"));
    EXPECT_FALSE(dopo.join(',').contains("VO001001"));
    EXPECT_EQ(dopo.size(), prima.size() - 2);
    EXPECT_EQ(catalogo("CampiCompilati").toInt(), 20);
}

// Stored rows the model has no place for (a code of no page, no value, a
// module beyond the return's) are written back exactly as they were read.
TEST_F(DeclarationSave, RowsWithoutAPlaceInTheModelComeBackAsStored)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    Database &db = DatabaseRegistrato("dbIVA");
    const QString tabella = TabellaDelCodice("Dichiarazione0", "ROSSI");
    db.Execute("INSERT INTO " + tabella + " (NomeCampo, Valore, Modulo) VALUES "
               "('ZZ000001', 'testo', 3), ('ZZ000002', NULL, 1), ('ZZ000003', 'caff\u00e8', 7)");
    const QString sql = "SELECT NomeCampo, Valore, typeof(Valore), Modulo FROM " + tabella
                        + " WHERE NomeCampo LIKE 'ZZ%' ORDER BY NomeCampo";
    const auto leggi = [&] {
        QStringList out;
        auto rs = db.OpenRecordset(sql, dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << QStringList{rs->Campo(0).toString(), rs->Campo(1).toString(), rs->Campo(2).toString(),
                               rs->Campo(3).toString()}
                       .join('|');
        return out;
    };
    const QStringList prima = leggi();
    ASSERT_EQ(prima.size(), 3);

    ChiudiDichiarazione(true);
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
    ASSERT_EQ(righeNonGestite.size(), 3u);
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(leggi(), prima);
    EXPECT_EQ(prima[1], "ZZ000002||null|1");
}

// A save of a stored return replaces its rows in the tables it has: the
// file's schema stays as it was (no other installation has to read it again),
// and the catalogue row of the code is found whatever the letter case.
TEST_F(DeclarationSave, ResavingKeepsTheTablesAndTheSchema)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    Database &db = DatabaseRegistrato("dbIVA");
    const auto versioneSchema = [&] { return db.Valore("PRAGMA schema_version").toLongLong(); };
    const auto paginaTabella = [&](const QString &nome) {
        return db.Valore("SELECT rootpage FROM sqlite_master WHERE name = ?", {nome}).toLongLong();
    };
    const qint64 schema = versioneSchema();
    const qint64 pagina = paginaTabella("Dichiarazione0ROSSI");
    const QStringList prima = righe("Dichiarazione0");

    AggiungiDato(collVA(1), "VA010001", 0);
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(versioneSchema(), schema);
    EXPECT_EQ(paginaTabella("Dichiarazione0ROSSI"), pagina);
    QStringList attese = prima;
    attese.removeAll("VA010001=1@1");
    EXPECT_EQ(righe("Dichiarazione0"), attese);
    EXPECT_EQ(righe("Comunicazione0"), (QStringList{"B40=01234567890@1", "B2=RSSMRA80A01H501U@1"}));

    // The same code typed in lower case is the same taxpayer: one row.
    CodiceCorrente = "rossi     ";
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(contaCatalogo(), 1);
    EXPECT_EQ(catalogo("Codice").toString(), "ROSSI");
    EXPECT_EQ(righe("Dichiarazione0"), attese);

    // A table lost from a stored return is made again from the template.
    db.Execute("DROP TABLE \"Comunicazione0ROSSI\"");
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_EQ(righe("Comunicazione0"), (QStringList{"B40=01234567890@1", "B2=RSSMRA80A01H501U@1"}));
}

TEST_F(DeclarationSave, CatalogueRowDescribesTheTaxpayer)
{
    struct Caso {
        const char *nome;
        QList<std::pair<const char *, QString>> iva, ivc;
        const char *denominazione, *chiave, *cf;
        bool invio;
        int campi;
    } casi[] = {
        {"long name", {{"B14", QString(70, 'A')}, {"B29", "1"}}, {}, nullptr, nullptr, nullptr, false, 1},
        {"no name", {{"B29", "1"}}, {}, "", "", nullptr, false, 1},
        {"person from the communication", {}, {{"B10", "VERDI"}, {"B11", "ANNA"}, {"B2", "VRDNNA"}},
         "VERDI ANNA", "VERDIANNA", "VRDNNA", false, 0},
        {"intermediary", {{"B14", "ALFA & C."}}, {{"B40", "X"}}, "ALFA & C.", "ALFAC", nullptr, true, 0},
    };
    for (const auto &c : casi) {
        InizializzaDati();
        for (const auto &[k, v] : c.iva)
            AggiungiDato(collIVA, k, v);
        for (const auto &[k, v] : c.ivc)
            AggiungiDato(collIVC, k, v);
        // A name longer than its box is cut to its 60 letters, named.
        if (!c.denominazione)
            ui.answer(fv::vbOK, QStringLiteral("\" scritto \"") + QString(60, u'A')
                                    + QStringLiteral("\": la casella tiene al più 60 caratteri"));
        ASSERT_TRUE(SalvaDichiarazione()) << c.nome;
        EXPECT_EQ(ui.pending(), 0) << c.nome;
        // The name as the lists show it: no blank after it.
        const QString den = c.denominazione ? QString(c.denominazione) : QString(59, 'A');
        EXPECT_EQ(catalogo("Denominazione").toString(), den) << c.nome;
        EXPECT_EQ(catalogo("ChiaveAnagrafica").toString(), c.chiave ? QString(c.chiave) : QString(59, 'A')) << c.nome;
        if (c.cf) {
            EXPECT_EQ(catalogo("CodiceFiscale").toString(), QString(c.cf)) << c.nome;
        }
        EXPECT_EQ(catalogo("InvioComunicazione").toBool(), c.invio) << c.nome;
        EXPECT_EQ(catalogo("CampiCompilati").toInt(), c.campi) << c.nome;
    }
    // Without a module count only the header is written.
    EXPECT_EQ(righe("Dichiarazione0"), QStringList{"B14=ALFA & C.@1"});
}

TEST_F(DeclarationSave, AFailedSaveRollsBackAndKeepsTheStoredReturn)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList dichiarazione = righe("Dichiarazione0");
    const QStringList comunicazione = righe("Comunicazione0");
    const QString recordB = catalogo("RecordB").toString();

    struct Caso {
        const char *nome;
        std::function<void()> guasto;
        const char *messaggio;
    } casi[] = {
        {"catalogue value longer than its column",
         [] { servizi().CreaRecordB = [](bool) { return QString(2000, u'B'); }; },
         "Errore nel salvataggio della dichiarazione 'ROSSI'"},
        {"file locked by another installation",
         [this] {
             DatabaseRegistrato("dbIVA").ImpostaAttesaBlocco(50);
             altra = Database::Apri(fileIva(), false);
             altra->Execute("BEGIN EXCLUSIVE");
         },
         "in uso da un'altra postazione"},
    };
    for (const auto &c : casi) {
        c.guasto();
        AggiungiDato(collVE(1), "VE025002", euro("999"));
        AggiungiDato(collIVA, "B14", QStringLiteral("NUOVO NOME"));
        ui.answer(fv::vbOK, c.messaggio);
        EXPECT_FALSE(SalvaDichiarazione()) << c.nome;
        altra.reset();
        EXPECT_EQ(ui.pending(), 0) << c.nome;
        EXPECT_EQ(LivelloTransazione(), 0) << c.nome;
        EXPECT_TRUE(TabellaCorrente().isEmpty()) << c.nome;
        for (const char *k : {"Dichiarazione", "Comunicazione", "Catalogo"})
            EXPECT_FALSE(TabellaAperta(k)) << c.nome << " " << k;
        EXPECT_EQ(righe("Dichiarazione0"), dichiarazione) << c.nome;
        EXPECT_EQ(righe("Comunicazione0"), comunicazione) << c.nome;
        EXPECT_EQ(catalogo("Denominazione").toString(), "ROSSI SRL") << c.nome;
        EXPECT_EQ(catalogo("RecordB").toString(), recordB) << c.nome;
        SetUp(); // back to a sound template, record B and file
        compila();
    }
}

// Another installation writing the archive when the user saves: the save
// waits for it, and says so in the main window while it waits; the other
// one done meanwhile, the save goes through. Kept past the wait, the save is
// refused under the save's own title, in words of the program (never the
// engine's English), and the return stays open as it was.
TEST_F(DeclarationSave, ASaveMeetingAnotherInstallationsLockShowsTheWaitAndIsRefusedInItsOwnWords)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList salvata = righe("Dichiarazione0");
    const QString attesa = QStringLiteral("Attesa che un'altra postazione finisca di scrivere nell'archivio delle "
                                          "dichiarazioni nella cartella '%1'...")
                               .arg(CartellaPerMessaggio(archivi));
    fvtest::AttesaRegistrata finestraAttese;
    DatabaseRegistrato("dbIVA").ImpostaAttesaBlocco(1200);

    altra = Database::Apri(fileIva(), false);
    altra->Execute("BEGIN EXCLUSIVE");
    AggiungiDato(collIVA, "B14", QStringLiteral("NUOVO NOME"));
    ui.answer(fv::vbOK, "La dichiarazione 'ROSSI' non è stata salvata: l'archivio delle dichiarazioni è in uso da "
                        "un'altra postazione, che lo sta modificando, e non si è liberato entro 2 secondi.");
    EXPECT_FALSE(SalvaDichiarazione());
    EXPECT_EQ(ui.pending(), 0);
    EXPECT_EQ(finestraAttese.messaggi, QStringList{attesa});
    EXPECT_EQ(finestraAttese.inCorso, 0);
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked()[0].title, "Salva dichiarazione");
    EXPECT_EQ(ui.asked()[0].style & 0x70, fv::vbCritical);
    for (const char *inglese : {"locked", "database", "busy"})
        EXPECT_FALSE(ui.asked()[0].text.contains(QString::fromLatin1(inglese), Qt::CaseInsensitive)) << inglese;
    EXPECT_EQ(collIVA.Valore("B14").toString(), "NUOVO NOME");
    altra->Execute("ROLLBACK");
    EXPECT_EQ(righe("Dichiarazione0"), salvata);
    EXPECT_EQ(catalogo("Denominazione").toString(), "ROSSI SRL");

    // The other installation ends its write while the save waits for it.
    finestraAttese.messaggi.clear();
    altra->Execute("BEGIN EXCLUSIVE");
    finestraAttese.allaPausa = [this] { altra->Execute("ROLLBACK"); };
    ui.clear();
    EXPECT_TRUE(SalvaDichiarazione());
    EXPECT_TRUE(ui.asked().isEmpty());
    EXPECT_EQ(finestraAttese.messaggi, QStringList{attesa});
    EXPECT_EQ(finestraAttese.inCorso, 0);
    EXPECT_EQ(catalogo("Denominazione").toString(), "NUOVO NOME");
}

// A table lost from a stored return that cannot be made again (no template)
// fails the save, and the rows of the other table stay as they were.
TEST_F(DeclarationSave, ATableThatCannotBeMadeAgainFailsTheSave)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList dichiarazione = righe("Dichiarazione0");
    DatabaseRegistrato("dbIVA").Execute("DROP TABLE \"Comunicazione0ROSSI\"");
    Percorsi(PercorsoModelli, home.file("senzamodello/"));
    AggiungiDato(collVE(1), "VE025002", euro("999"));
    ui.answer(fv::vbOK, "Errore nella creazione della tabella");
    EXPECT_FALSE(SalvaDichiarazione());
    EXPECT_EQ(ui.pending(), 0);
    EXPECT_EQ(LivelloTransazione(), 0);
    EXPECT_EQ(righe("Dichiarazione0"), dichiarazione);
    EXPECT_EQ(catalogo("Denominazione").toString(), "ROSSI SRL");
}

TEST_F(DeclarationSave, AFailedSaveInsideACallersTransactionUndoesOnlyItsOwnWork)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList rossi = righe("Dichiarazione0");

    // An import: its own transaction around the saves of several returns.
    IniziaTransazione();
    CodiceCorrente = "VERDI     ";
    ASSERT_TRUE(SalvaDichiarazione());
    CodiceCorrente = "ROSSI     ";
    servizi().CreaRecordB = [](bool) { return QString(2000, u'B'); };
    AggiungiDato(collVE(1), "VE025002", euro("999"));
    ui.answer(fv::vbOK, "Errore nel salvataggio della dichiarazione 'ROSSI'");
    EXPECT_FALSE(SalvaDichiarazione());
    EXPECT_EQ(LivelloTransazione(), 1);
    ConfermaTransazione();

    EXPECT_EQ(contaCatalogo(), 2);
    EXPECT_EQ(righe("Dichiarazione0", "VERDI").size(), rossi.size());
    EXPECT_EQ(righe("Dichiarazione0"), rossi);
}

TEST_F(DeclarationSave, AnAmountBeyondRangeFailsTheSaveInsteadOfEndingTheProgram)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList prima = righe("Dichiarazione0");
    // Two modules whose taxes cannot be added up on page VT.
    AggiungiDato(collVE(1), "VE024002", QStringLiteral("900000000000000"));
    AggiungiDato(collVE(2), "VE024002", QStringLiteral("900000000000000"));
    ui.answer(fv::vbOK, "Errore nel salvataggio della dichiarazione 'ROSSI'");
    EXPECT_FALSE(SalvaDichiarazione());
    EXPECT_EQ(ui.pending(), 0);
    EXPECT_EQ(LivelloTransazione(), 0);
    EXPECT_EQ(righe("Dichiarazione0"), prima);
}

TEST_F(DeclarationSave, AModuleCountOutsideOneTo255IsRefusedAndKeepsEveryModule)
{
    AggiungiDato(collIVA, "B29", 3);
    RidimensionaModuli();
    for (int i = 1; i <= 3; ++i)
        AggiungiDato(collVA(i), "VA002001", QStringLiteral("A%1").arg(i));
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList prima = righe("Dichiarazione0");
    const struct {
        const char *b29;
        const char *motivo;
    } casi[] = {{"0", "è inferiore al valore minimo consentito (1)"},
                {"300", "supera il valore massimo consentito (255)"}};
    for (const auto &c : casi) {
        AggiungiDato(collIVA, "B29", QString(c.b29));
        ui.answer(fv::vbOK, QStringLiteral("La casella B29 della dichiarazione non può contenere \"%1\": %2.")
                                .arg(QString::fromLatin1(c.b29), QString::fromUtf8(c.motivo)));
        EXPECT_FALSE(SalvaDichiarazione()) << c.b29;
        EXPECT_EQ(ui.pending(), 0);
        EXPECT_EQ(righe("Dichiarazione0"), prima) << c.b29;
        EXPECT_EQ(collVA.UBound(), 3) << c.b29;
    }
}

TEST_F(DeclarationSave, SaveAsRefusesShortAndExistingCodes)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    CodiceCorrente = "BIANCHI123";
    ASSERT_TRUE(SalvaDichiarazione());
    CodiceCorrente = "ROSSI     ";

    struct Caso { std::optional<QString> risposta; const char *messaggio; bool esito; } casi[] = {
        {QString("ab"), "Codice dichiarazione non valido", false},
        {QString("  a "), "Codice dichiarazione non valido", false},
        {std::nullopt, "Codice dichiarazione non valido", false},
        // A colon would cut the recent entry into another taxpayer's code.
        {QString("ab:cd"), "Codice dichiarazione non valido: il carattere \":\" non è ammesso", false},
        {QString(" rossi:2 "), "Codice dichiarazione non valido: il carattere \":\" non è ammesso", false},
        {QString("bianchi123"), "Codice dichiarazione già esistente!", true},
        {QString("Rossi"), "Codice dichiarazione già esistente!", true},
        {QString("bianchi1234567"), "Codice dichiarazione già esistente!", true}, // cut to 10
    };
    for (const auto &c : casi) {
        ui.input(c.risposta, "Inserire un codice di 10 caratteri da assegnare alla nuova dichiarazione.");
        ui.answer(fv::vbOK, c.messaggio);
        EXPECT_EQ(SalvaDichiarazioneConNome(), c.esito) << c.risposta.value_or("(annulla)").toStdString();
        EXPECT_EQ(ui.asked().last().style, fv::vbCritical);
        EXPECT_EQ(ui.asked().last().title, "Salva dichiarazione");
        EXPECT_EQ(CodiceCorrente, "ROSSI     ");
        EXPECT_EQ(contaCatalogo(), 2);
    }
    EXPECT_TRUE(finestra.recenti.isEmpty());
}

namespace {

// The user's answers, with another installation that holds the file while
// the code is typed and lets it go once the user reads the error.
class AnswersWhileLocked : public fvtest::ScriptedInteraction {
public:
    std::function<void()> allInserimento, alMessaggio;
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &def) override
    {
        if (allInserimento)
            std::exchange(allInserimento, {})();
        return ScriptedInteraction::inputBox(prompt, title, def);
    }
    fv::MsgAnswer messageBox(const QString &text, int style, const QString &title) override
    {
        if (alMessaggio)
            std::exchange(alMessaggio, {})();
        return ScriptedInteraction::messageBox(text, style, title);
    }
};

} // namespace

TEST_F(DeclarationSave, SaveAsNeverOverwritesACodeItCouldNotLookUp)
{
    compila();
    CodiceCorrente = "BIANCHI   ";
    AggiungiDato(collIVA, "B14", QStringLiteral("BIANCHI SPA"));
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList bianchi = righe("Dichiarazione0", "BIANCHI");
    CodiceCorrente = "ROSSI     ";
    AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));

    AnswersWhileLocked risposte;
    risposte.allInserimento = [this] {
        DatabaseRegistrato("dbIVA").ImpostaAttesaBlocco(50);
        altra = Database::Apri(fileIva(), false);
        altra->Execute("BEGIN EXCLUSIVE");
    };
    risposte.alMessaggio = [this] { altra.reset(); };
    risposte.input(QString("bianchi"));
    // The catalogue is there: the user is told it is in use, not that it
    // could not be made.
    risposte.answer(fv::vbOK, "è in uso da un'altra postazione");
    EXPECT_FALSE(SalvaDichiarazioneConNome());
    EXPECT_EQ(risposte.pending(), 0);
    EXPECT_EQ(CodiceCorrente, "ROSSI     ");
    EXPECT_EQ(righe("Dichiarazione0", "BIANCHI"), bianchi);
    EXPECT_EQ(catalogo("Denominazione", "BIANCHI").toString(), "BIANCHI SPA");
    EXPECT_TRUE(finestra.recenti.isEmpty());
}

TEST_F(DeclarationSave, SaveAsStoresASecondDeclarationUnderTheCodeAsTyped)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    const QStringList originale = righe("Dichiarazione0");
    AggiungiDato(collVB(1), "VB001003", QStringLiteral("solo nella copia"));

    ui.input(QString(" ab-12"));
    EXPECT_TRUE(SalvaDichiarazioneConNome());
    EXPECT_EQ(CodiceCorrente, "AB-12     ");
    EXPECT_EQ(righe("Dichiarazione0"), originale);
    EXPECT_TRUE(righe("Dichiarazione0", "AB-12").join(',').contains("VB001003=solo nella copia@1"));
    EXPECT_EQ(catalogo("Codice", "AB-12").toString(), "AB-12");
    EXPECT_EQ(finestra.recenti, QStringList{"AB-12: ROSSI SRL (RSSMRA80A01H501U)"});
    EXPECT_TRUE(finestra.calls.endsWith("DisplayMRUList"));
}

TEST_F(DeclarationSave, DeleteAsksThenRemovesCatalogueRowAndTables)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    CodiceCorrente = "VERDI     ";
    ASSERT_TRUE(SalvaDichiarazione());

    ui.answer(fv::vbNo, "Si è sicuri di voler eliminare il contribuente \r\nVERDI - VERDI: ROSSI SRL "
                        "(RSSMRA80A01H501U)\r\ne le dichiarazioni compilate (Comunicazione Dati e Dichiarazione "
                        "annuale) ?");
    EXPECT_FALSE(EliminaDichiarazione());
    EXPECT_EQ(ui.asked().last().style, fv::vbCritical | fv::vbYesNo);
    EXPECT_EQ(ui.asked().last().title, "Elimina dichiarazione");
    EXPECT_EQ(contaCatalogo(), 2);

    // Another code from the open dialog: the open declaration stays.
    ui.answer(fv::vbYes, "ROSSI - ROSSI SRL");
    EXPECT_TRUE(EliminaDichiarazione("ROSSI", "ROSSI SRL"));
    EXPECT_EQ(contaCatalogo(), 1);
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0ROSSI"));
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Comunicazione0ROSSI"));
    EXPECT_EQ(CodiceCorrente, "VERDI     ");

    ui.answer(fv::vbYes, "VERDI");
    EXPECT_TRUE(EliminaDichiarazione());
    EXPECT_EQ(contaCatalogo(), 0);
    EXPECT_EQ(CodiceCorrente, QString(10, u' '));
    EXPECT_TRUE(finestra.calls.endsWith("AttivaOpzione(0,False)"));
}

TEST_F(DeclarationSave, ClearingAPartLeavesOnlyTheFiscalCode)
{
    compila();
    AggiungiDato(collIVC, "B9", QStringLiteral("ROSSI SRL"));
    ASSERT_TRUE(SalvaDichiarazione());
    const QVariant recordB = catalogo("RecordB");

    struct Caso { bool comunicazione; const char *domanda; const char *famiglia; } casi[] = {
        {false, "Si è sicuri di voler eliminare il dati Dichiarazione Annuale \r\nROSSI - ROSSI: ROSSI SRL "
                "(RSSMRA80A01H501U) ?", "Dichiarazione0"},
        {true, "Si è sicuri di voler eliminare il dati Comunicazione Annuale Dati\r\nROSSI - ROSSI: ROSSI SRL "
               "(RSSMRA80A01H501U) ?", "Comunicazione0"},
    };
    for (const auto &c : casi) {
        CodiceCorrente = "ROSSI     ";
        compila();
        AggiungiDato(collIVC, "B9", QStringLiteral("ROSSI SRL"));
        ui.answer(fv::vbNo, c.domanda);
        EXPECT_FALSE(c.comunicazione ? EliminaDatiComunicazione() : EliminaDatiDichiarazione());
        EXPECT_GT(righe(c.famiglia).size(), 1);

        ui.answer(fv::vbYes, c.domanda);
        EXPECT_TRUE(c.comunicazione ? EliminaDatiComunicazione() : EliminaDatiDichiarazione());
        EXPECT_EQ(righe(c.famiglia), QStringList{"B2=RSSMRA80A01H501U@1"});
        EXPECT_EQ(catalogo("RecordB"), recordB);
        EXPECT_EQ(CodiceCorrente, QString(10, u' '));
        InizializzaDati();
    }
    // A part never saved has nothing to clear.
    DatabaseRegistrato("dbIVA").EliminaTabella("Comunicazione0ROSSI");
    ui.answer(fv::vbYes);
    EXPECT_TRUE(EliminaDatiComunicazione("ROSSI", "Rossi"));
}

// The sex of record B holds "M" or "F", as the page ticks it: a letter
// stored becomes its tick, a small letter as the capital; any other letter
// goes with its note, as the pages drop it, and the save goes through. An amount
// is judged by its box's rule, bounds included, also as the pages hand it
// over.
TEST_F(DeclarationSave, TheRulesOfTheBoxesHoldForTheSexAndForEveryAmount)
{
    compila();
    // A person's sex: beside a surname, not a denomination.
    collIVA.Rimuovi("B14");
    AggiungiDato(collIVA, "B12", QStringLiteral("ROSSI"));
    // A sex stored as its letter is stored as the page's tick, named.
    AggiungiDato(collIVA, "B24", QStringLiteral("f"));
    ui.answer(fv::vbOK, "Sesso memorizzato come lettera (B24): \"f\" scritto come sesso F (B24f)");
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_TRUE(righe("Dichiarazione0").contains("B24f=1@1"));
    EXPECT_FALSE(righe("Dichiarazione0").join(u' ').contains("B24="));
    const QStringList prima = righe("Dichiarazione0");
    AggiungiDato(collIVA, "B72", QStringLiteral("T"));
    ui.answer(fv::vbOK, "Sesso del dichiarante memorizzato come lettera (B72): \"T\" tolto: il sesso è M o F");
    ASSERT_TRUE(SalvaDichiarazione());
    EXPECT_FALSE(collIVA.Contiene("B72"));
    EXPECT_EQ(righe("Dichiarazione0"), prima);
    AggiungiDato(collVF(2), "VF034009", euro("101"));
    ui.answer(fv::vbOK,
              "La casella VF034009 (modulo 2) non può contenere \"101\": supera il valore massimo consentito (100).");
    EXPECT_FALSE(SalvaDichiarazione());
    EXPECT_EQ(ui.pending(), 0);
    EXPECT_EQ(righe("Dichiarazione0"), prima);
}

namespace {

// Every value of the open declaration, in its collection's order, with its
// kind: the header, the communication, each page module by module.
QStringList valoriInMemoria()
{
    QStringList v;
    const auto aggiungi = [&v](const QString &dove, const DatiQuadro &q) {
        for (const mdDato &d : q)
            v << dove + u':' + d.NomeCampo + u'=' + TestoDato(d.Valore) + u'/' + QString::fromLatin1(d.Valore.typeName());
    };
    aggiungi(QStringLiteral("IVA"), collIVA);
    aggiungi(QStringLiteral("IVC"), collIVC);
    for (const DescrizionePagina *p : PagineInOrdineDiSalvataggio())
        for (int i = 1; i <= (p->conModuli() ? p->moduli->UBound() : 1); ++i)
            aggiungi(p->lettere + QString::number(i), *p->modulo(i));
    return v;
}

} // namespace

// A save refused, before or while it writes, leaves the open return and the
// archive exactly as they were: the header the pages would not keep stays as
// it was, and so do the values the save works out and the fiscal code it
// copies. The save that then goes through makes the changes and names them.
TEST_F(DeclarationSave, ASaveRefusedLeavesTheOpenReturnAsItWas)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    // A header no page would store, a value the save works out again, a
    // fiscal code the communication does not have yet.
    const auto daCambiare = [] {
        for (const auto &[campo, valore] : {std::pair{"B12", "ROSSI"}, std::pair{"B13", "MARIO"},
                                             std::pair{"B25", "37"}, std::pair{"B24m", "1"}, std::pair{"B24f", "1"}})
            AggiungiDato(collIVA, campo, QString::fromLatin1(valore));
        AggiungiDato(collVE(1), "VE025002", euro("999"));
        collIVC.Rimuovi("B2");
    };
    const struct {
        const char *nome;
        std::function<void()> guasto;
        std::function<void()> rimedio;
        const char *messaggio;
    } casi[] = {
        {"a value of another page",
         [] { AggiungiDato(collVO, "VO001001", QStringLiteral("X")); },
         [] { AggiungiDato(collVO, "VO001001", 1); },
         "La casella VO001001 non può contenere \"X\""},
        {"a code stored meanwhile by another installation", [] { DichiarazioneNuova = true; },
         [] { DichiarazioneNuova = false; }, "Un'altra postazione ha memorizzato nel frattempo"},
        {"a failure while it writes",
         [] { servizi().CreaRecordB = [](bool) { return QString(2000, u'B'); }; },
         [this, daCambiare] {
             // Back to a sound record B and file, the same return open.
             SetUp();
             compila();
             daCambiare();
         },
         "Errore nel salvataggio della dichiarazione 'ROSSI'"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        daCambiare();
        c.guasto();
        const QStringList memoria = valoriInMemoria();
        const bool nuova = DichiarazioneNuova;
        const QByteArray archivio = fvtest::ContenutoFile(fileIva());
        ui.answer(fv::vbOK, QString::fromUtf8(c.messaggio));
        EXPECT_FALSE(SalvaDichiarazione());
        EXPECT_EQ(ui.pending(), 0);
        EXPECT_EQ(valoriInMemoria(), memoria);
        EXPECT_EQ(DichiarazioneNuova, nuova);
        EXPECT_TRUE(fvtest::ContenutoFile(fileIva()) == archivio);
        // Mended, the save goes through and names what the pages would not
        // have kept.
        c.rimedio();
        ui.answer(fv::vbOK, QStringLiteral("è stata salvata come la scrivono le sue pagine"));
        ASSERT_TRUE(SalvaDichiarazione());
        const QString note = ui.asked().constLast().elenco.join(u'|');
        for (const char *nota : {"B14 della dichiarazione: \"ROSSI SRL\"", "B25 della dichiarazione: \"37\""})
            EXPECT_TRUE(note.contains(QString::fromUtf8(nota))) << nota << ": " << note.toStdString();
        EXPECT_FALSE(collIVA.Contiene("B14"));
        EXPECT_EQ(TestoDato(collIVC.Valore("B2")), QStringLiteral("RSSMRA80A01H501U"));
        // Back to the return of the next case.
        for (const char *campo : {"B12", "B13", "B24f"})
            collIVA.Rimuovi(campo);
        AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
    }
}
