#include "AttesaRegistrata.h"
#include "DatabaseFixture.h"
#include "common/ScriptedInteraction.h"
#include "app/fvGestioneTabelle.h"
#include "app/BloccoArchivio.h"
#include "tests/app/MontaggiDiProva.h"
#include "platform/OutsideFile.h"
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <csignal>
#include <chrono>
#include <functional>
#include <optional>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace dicor;
using fvtest::ScriptedInteraction;

namespace {

class DatabaseRegistry : public fvtest::DatabaseFixture {
protected:
    // Adds a catalogue row with the code and the fiscal code.
    void aggiungiCatalogo(const QString &codice, const QString &cf)
    {
        NuovoRecord("Catalogo");
        Tabella("Catalogo").ImpostaCampo("Codice", codice);
        Tabella("Catalogo").ImpostaCampo("CodiceFiscale", cf);
        AggiornaRecord("Catalogo");
    }
    // The archive with enough rows to span many pages, then cut short past
    // its header (a copy or a transfer that stopped half-way).
    void troncaArchivio()
    {
        apriIva();
        ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
        for (int i = 0; i < 300; ++i)
            aggiungiCatalogo(QStringLiteral("C%1").arg(i), QString(500, 'x'));
        ChiudiTutto();
        ASSERT_GT(QFileInfo(fileIva()).size(), 64 * 1024);
        ASSERT_TRUE(QFile::resize(fileIva(), 16 * 1024));
    }
    int righe(const QString &tabella)
    {
        return DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM " + IdentificatoreSql(tabella)).toInt();
    }
};

} // namespace

TEST(PathTable, GrowsOnReadAndNeverEmptiesAnEntry)
{
    AzzeraPercorsi();
    for (int i = 0; i < 6; ++i)
        Percorsi(i, QStringLiteral("/p%1/").arg(i));
    EXPECT_EQ(Percorsi(9), "");
    EXPECT_EQ(Percorsi(8, "/x/"), "");            // grown to 0..9 by the read above, 8 empty
    EXPECT_EQ(Percorsi(8), "/x/");
    EXPECT_EQ(Percorsi(6), "");
    EXPECT_EQ(Percorsi(1, ""), "/p1/");           // an empty value leaves the entry
    EXPECT_EQ(Percorsi(1), "/p1/");
    EXPECT_EQ(Percorsi(2, "/nuovo/"), "/p2/");    // the value before the call
    EXPECT_EQ(Percorsi(2), "/nuovo/");
    EXPECT_EQ(Percorsi(-1, "/y/"), "");
    AzzeraPercorsi();
}

TEST_F(DatabaseRegistry, OpenCreatesWhenAskedAndRegistersUnderTheKey)
{
    ScriptedInteraction ui; // no message expected
    EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, false));
    EXPECT_FALSE(QFile::exists(fileIva()));
    EXPECT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
    EXPECT_TRUE(QFile::exists(fileIva()));
    EXPECT_TRUE(DatabaseAperto("dbIVA"));
    EXPECT_TRUE(DatabaseAperto("DBIVA"));
    EXPECT_FALSE(DatabaseAperto("ModelloDicor"));
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Catalogo")); // created empty

    // Rollback journal and full flush: the file stays sound on a shared folder.
    EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA journal_mode").toString(), "delete");
    EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA synchronous").toInt(), 2);

    ChiudiDatabase("dbIVA");
    EXPECT_FALSE(DatabaseAperto("dbIVA"));
    EXPECT_THROW(ChiudiDatabase("dbIVA"), fv::FvError);
}

// Only the program's own files are used: a file of another program, a
// damaged one or an empty one (unless the user agrees) is reported and left
// exactly as it was.
TEST_F(DatabaseRegistry, FilesThatAreNotTheProgramsAreReportedAndLeftUntouched)
{
    // A database as another program (or an earlier edition) leaves it.
    const auto sqlite = [this](int id, const QStringList &istruzioni) {
        QFile::remove(fileIva());
        auto db = Database::Apri(fileIva(), true);
        db->Execute(QStringLiteral("PRAGMA application_id=%1").arg(id));
        for (const QString &sql : istruzioni)
            db->Execute(sql);
    };
    const QString catalogo = "CREATE TABLE Catalogo (Codice TEXT, CodiceFiscale TEXT)";
    struct Caso {
        const char *nome;
        std::function<void()> prepara;
        int errore; // 0: opened
    } casi[] = {
        {"bytes that are no database", [this] {
             QFile f(fileIva());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }, ErrDbDanneggiato},
        {"another program's database", [&] { sqlite(0, {"CREATE TABLE Clienti (Nome TEXT)"}); },
         ErrDbFormatoNonRiconosciuto},
        {"another program's mark over a catalogue", [&] { sqlite(0x12345678, {catalogo}); },
         ErrDbFormatoNonRiconosciuto},
        {"a catalogue beside a foreign table", [&] { sqlite(0, {catalogo, "CREATE TABLE Clienti (Nome TEXT)"}); },
         ErrDbFormatoNonRiconosciuto},
        {"a catalogue with a trigger", [&] {
             sqlite(0, {catalogo, "CREATE TRIGGER t AFTER INSERT ON Catalogo BEGIN DELETE FROM Catalogo; END"});
         }, ErrDbFormatoNonRiconosciuto},
        {"an earlier edition's file without the mark", [&] {
             sqlite(0, {catalogo, "CREATE TABLE Dichiarazione0ROSSI (NomeCampo TEXT, Valore TEXT, Modulo BYTE)",
                        "CREATE INDEX i ON Dichiarazione0ROSSI (NomeCampo)", "INSERT INTO Catalogo VALUES ('ROSSI', 'CF')"});
         }, 0},
        {"the program's mark", [&] { sqlite(IdApplicazioneProgramma, {catalogo, "CREATE TABLE Altro (x)"}); }, 0},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        QFile f(fileIva());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray prima = f.readAll();
        f.close();
        {
            ScriptedInteraction ui; // without creation: silent
            EXPECT_EQ(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, false), c.errore == 0);
        }
        if (c.errore == 0) {
            EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo").toInt(),
                      QString(c.nome).contains("edition") ? 1 : 0);
            ChiudiDatabase("dbIVA");
        } else {
            EXPECT_EQ(UltimoErroreApriDatabase().numero, c.errore);
            ScriptedInteraction ui;
            ui.answer(fv::vbOK, "Errore nell'apertura del database '" + archivi + "ModelloDicor'\r\nErrore " +
                                    QString::number(c.errore) + " ");
            EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
            EXPECT_FALSE(DatabaseAperto("dbIVA"));
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), prima);
        f.close();
    }
}

TEST_F(DatabaseRegistry, EmptyFileBecomesTheProgramsOnlyWhenTheUserAgrees)
{
    // The file stays empty: the short wait for another installation's
    // creation ends and the user is asked.
    Database::ImpostaAttesaPredefinita(200);
    const auto ripristina = qScopeGuard([] { Database::ImpostaAttesaPredefinita(15000); });
    QFile f(fileIva());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    {
        ScriptedInteraction ui; // without creation: nothing asked
        EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, false));
    }
    {
        ScriptedInteraction ui;
        // The user's No is no error to report here: the caller tells it.
        ui.answer(fv::vbNo, "è vuoto.\r\nPrepararlo come nuovo archivio delle dichiarazioni?");
        EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
        EXPECT_EQ(ui.asked().value(0).style & 0x0F, fv::vbYesNo);
        EXPECT_EQ(ui.asked().size(), 1);
        EXPECT_TRUE(UltimoErroreApriDatabase().descrizione.contains("non è stato preparato come archivio"));
    }
    EXPECT_EQ(QFileInfo(fileIva()).size(), 0);
    ScriptedInteraction ui;
    ui.answer(fv::vbYes, "è vuoto.");
    ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
    EXPECT_EQ(DatabaseRegistrato("dbIVA").IdApplicazione(), IdApplicazioneProgramma);
    ChiudiDatabase("dbIVA");
    EXPECT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, false)); // no second question
}

// First start of two installations on one empty data folder: the empty file
// that the other one is making its database is waited for, never asked about.
TEST_F(DatabaseRegistry, EmptyFileAnotherInstallationIsMakingIsWaitedFor)
{
    QFile f(fileIva());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The other installation ends its creation while this one looks.
    std::thread altra([file = fileIva()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        auto db = Database::Apri(file, false);
        db->Contrassegna();
        db->Close();
    });
    ScriptedInteraction ui; // no question
    const bool aperto = ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true);
    altra.join();
    ASSERT_TRUE(aperto);
    EXPECT_EQ(DatabaseRegistrato("dbIVA").IdApplicazione(), IdApplicazioneProgramma);
}

// A new database appears whole under its name, marked as the program's, and
// nothing of its making is left beside it.
TEST_F(DatabaseRegistry, NewDatabaseAppearsWholeAndLeavesNothingBeside)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
    EXPECT_EQ(DatabaseRegistrato("dbIVA").IdApplicazione(), IdApplicazioneProgramma);
    ChiudiTutto();
    EXPECT_EQ(QDir(archivi).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ModelloDicor.mdb"});
}

// A file cut short (a copy or a transfer that stopped half-way) is damaged:
// reported so when it is opened, not later in the middle of the work.
TEST_F(DatabaseRegistry, TruncatedFileIsReportedAsDamaged)
{
    ASSERT_NO_FATAL_FAILURE(troncaArchivio());

    ScriptedInteraction ui;
    ui.answer(fv::vbOK, "Errore nell'apertura del database '" + archivi + "ModelloDicor'\r\nErrore 3049 ");
    EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
    EXPECT_TRUE(ui.messages().value(0).contains("danneggiato"));
    EXPECT_EQ(QFileInfo(fileIva()).size(), 16 * 1024);
}

TEST_F(DatabaseRegistry, FileLockedByAnotherInstallationIsReported)
{
    apriIva();
    ChiudiDatabase("dbIVA");
    auto altra = Database::Apri(fileIva(), false);
    altra->Execute("BEGIN EXCLUSIVE");
    Database::ImpostaAttesaPredefinita(50);
    ScriptedInteraction ui;
    ui.answer(fv::vbOK, "Errore nell'apertura del database '" + archivi + "ModelloDicor'\r\nErrore 3260 ");
    EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
    Database::ImpostaAttesaPredefinita(15000);
    EXPECT_TRUE(ui.messages().value(0).contains("in uso da un'altra postazione"));
    altra->Execute("ROLLBACK");
    EXPECT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, false));
}

TEST_F(DatabaseRegistry, MissingTablesAreCopiedFromTheTemplate)
{
    apriIva();
    ScriptedInteraction ui;
    EXPECT_FALSE(ApriTabella("dbIVA", "SELECT * FROM [Dichiarazione0ABC] ORDER BY NomeCampo,Modulo", dbOpenSnapshot,
                             0, "Dichiarazione", false));
    EXPECT_TRUE(ApriTabella("dbIVA", "SELECT * FROM [Dichiarazione0ABC] ORDER BY NomeCampo,Modulo", dbOpenDynaset,
                            0, "Dichiarazione", true));
    EXPECT_EQ(TabellaCorrente(), "Dichiarazione");
    Recordset &rs = Tabella();
    ASSERT_EQ(rs.NumeroCampi(), 3);
    EXPECT_EQ(rs.NomeCampo(0), "NomeCampo");
    EXPECT_EQ(rs.NomeCampo(1), "Valore");
    EXPECT_EQ(rs.NomeCampo(2), "Modulo");
    EXPECT_FALSE(NonFineTabella());
    EXPECT_TRUE(rs.Aggiornabile());

    EXPECT_TRUE(ApriTabella("dbIVA", "Comunicazione0ABC", dbOpenDynaset, 0, "Comunicazione", true));
    EXPECT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "", true));
    EXPECT_EQ(Tabella("Catalogo").NumeroCampi(), 10);
    EXPECT_TRUE(DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0ABC"));
    EXPECT_TRUE(DatabaseRegistrato("dbIVA").EsisteTabella("comunicazione0abc"));
}

TEST_F(DatabaseRegistry, TableCreationFailureIsReported)
{
    apriIva();
    ScriptedInteraction ui;
    ui.answer(fv::vbOK, "Errore nella creazione della tabella 'Inesistente'\r\nErrore ");
    EXPECT_FALSE(ApriTabella("dbIVA", "Inesistente", dbOpenDynaset, 0, "", true));
    EXPECT_FALSE(TabellaAperta("Inesistente"));

    // Without the template nothing can be created.
    Percorsi(PercorsoModelli, home.file("vuota/"));
    ui.answer(fv::vbOK, "Errore nella creazione della tabella 'Catalogo'");
    EXPECT_FALSE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "", true));
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Catalogo"));
}

TEST_F(DatabaseRegistry, RecordCycleKeepsTheWrittenRecordCurrent)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("ROSSI", "RSSMRA80A01H501U");
    aggiungiCatalogo("BIANCHI", "BNCLGU75B02F205X");
    EXPECT_EQ(Tabella().Campo("Codice").toString(), "BIANCHI"); // the record just written
    EXPECT_EQ(Tabella().Campo("InvioComunicazione"), QVariant(false)); // the template's default
    ModificaRecord();
    Tabella().ImpostaCampo("Denominazione", "Bianchi Luigi ");
    AggiornaRecord();
    ChiudiTabella("Catalogo");
    EXPECT_EQ(TabellaCorrente(), "");
    EXPECT_THROW(NuovoRecord(), fv::FvError);

    ASSERT_TRUE(ApriTabella("dbIVA", "SELECT * FROM Catalogo ORDER BY Codice", dbOpenSnapshot, 0, "Elenco", false));
    EXPECT_EQ(Tabella().RecordCount(), 2);
    EXPECT_EQ(Tabella().Campo("Codice").toString(), "BIANCHI");
    EXPECT_EQ(Tabella().Campo("Denominazione").toString(), "Bianchi Luigi ");
    EXPECT_THROW(NuovoRecord(), fv::FvError); // a snapshot is read-only

    // A key already open keeps its record set, source and position.
    Tabella().MoveNext();
    EXPECT_TRUE(ApriTabella("dbIVA", "SELECT * FROM Catalogo WHERE 0", dbOpenSnapshot, 0, "Elenco", false));
    EXPECT_EQ(Tabella("Elenco").Name(), "SELECT * FROM Catalogo ORDER BY Codice");
    EXPECT_EQ(Tabella("Elenco").Campo("Codice").toString(), "ROSSI");
}

TEST_F(DatabaseRegistry, SearchesIgnoreCaseAndStandPastTheEndWhenNothingMatches)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    for (const char *c : {"ABC", "XYZ", "ABD", "QQQ"})
        aggiungiCatalogo(c, QString(c) + "CF");

    EXPECT_TRUE(CercaPrimo("Codice = ?", "", {"xyz"}));
    EXPECT_EQ(Tabella().Campo("Codice").toString(), "XYZ");
    EXPECT_TRUE(CercaPrimo("TRIM(Codice) = ? COLLATE NOCASE", "", {"abd"}));
    EXPECT_EQ(Tabella().Campo("Codice").toString(), "ABD");

    QStringList trovati;
    for (bool ok = CercaPrimo("Codice LIKE ?", "", {"ab%"}); ok; ok = CercaSuccessivo("Codice LIKE ?", "", {"ab%"}))
        trovati << Tabella().Campo("Codice").toString();
    EXPECT_EQ(trovati, QStringList({"ABC", "ABD"}));
    EXPECT_FALSE(NonFineTabella());

    // A value with quotes is a value, never part of the condition.
    EXPECT_FALSE(CercaPrimo("Codice = ?", "", {"x' OR '1'='1"}));
    EXPECT_FALSE(NonFineTabella());

    // The catalogue holds a code once, whatever its letter case.
    NuovoRecord();
    Tabella().ImpostaCampo("Codice", "abc");
    EXPECT_THROW(AggiornaRecord(), fv::FvError);
    Tabella().CancelUpdate();

    ASSERT_TRUE(ApriTabella("dbIVA", "SELECT * FROM Catalogo WHERE 0", dbOpenSnapshot, 0, "Vuota"));
    EXPECT_FALSE(CercaPrimo("Codice = ?", "Vuota", {"ABC"}));
    EXPECT_FALSE(NonFineTabella("Vuota"));
}

// The count, the end and the row ids follow additions and deletions; a row
// added reads back as the table made it (defaults, conversions).
TEST_F(DatabaseRegistry, RecordSetCountsFollowAdditionsAndDeletions)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    Recordset &rs = Tabella("Catalogo");
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.Eof());
    for (const char *c : {"AAA", "BBB", "CCC"})
        aggiungiCatalogo(c, "CF");
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.Campo("InvioComunicazione"), QVariant(false)); // the default, as the table gave it
    EXPECT_EQ(rs.Campo("CampiCompilati").toInt(), 0);

    // Another set of columns, then the first again: each row as written.
    NuovoRecord("Catalogo");
    rs.ImpostaCampo("Codice", "DDD");
    rs.ImpostaCampo("CampiCompilati", "12");
    AggiornaRecord("Catalogo");
    EXPECT_EQ(rs.Campo("CampiCompilati"), QVariant(qlonglong(12))); // converted by the column
    aggiungiCatalogo("EEE", "CF5");
    EXPECT_EQ(rs.Campo("CodiceFiscale").toString(), "CF5");

    rs.MoveFirst();
    rs.Delete();
    rs.MoveNext();
    rs.Delete();
    EXPECT_EQ(rs.RecordCount(), 3);
    QStringList rimasti;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        rimasti << rs.Campo("Codice").toString();
    EXPECT_EQ(rimasti, QStringList({"CCC", "DDD", "EEE"}));
    while (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Delete();
    }
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.Eof());
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(righe("Catalogo"), 0);

    // Edits of rows added go to the rows the ids name.
    aggiungiCatalogo("FFF", "CF6");
    ModificaRecord("Catalogo");
    rs.ImpostaCampo("Denominazione", "Effe ");
    AggiornaRecord("Catalogo");
    EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("SELECT Denominazione FROM Catalogo WHERE Codice = 'FFF'").toString(),
              "Effe ");
}

// Whether a table exists is answered from the schema, also after another
// installation changed it, without regard to case and never for a view.
TEST_F(DatabaseRegistry, TableExistenceFollowsOtherInstallations)
{
    apriIva();
    Database &db = DatabaseRegistrato("dbIVA");
    EXPECT_FALSE(db.EsisteTabella("Dichiarazione0XYZ"));
    auto altra = Database::Apri(fileIva(), false);
    altra->Execute("CREATE TABLE \"Dichiarazione0XYZ\" (NomeCampo TEXT)");
    altra->Execute("CREATE VIEW Vista AS SELECT 1");
    EXPECT_TRUE(db.EsisteTabella("dichiarazione0xyz"));
    EXPECT_FALSE(db.EsisteTabella("Vista"));
    altra->Execute("DROP TABLE \"Dichiarazione0XYZ\"");
    EXPECT_FALSE(db.EsisteTabella("Dichiarazione0XYZ"));
    EXPECT_FALSE(db.EsisteTabella("x\"; DROP TABLE Catalogo; --"));
}

// A database whose schema is read in the background: usable at once, its
// first use waits for the reading, and a reading that failed (the file held
// by another installation past the wait) is told once, by that first use.
TEST_F(DatabaseRegistry, SchemaReadInTheBackground)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("AAA", "CF");
    ChiudiTutto();

    ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true, true));
    EXPECT_TRUE(DatabaseRegistrato("dbIVA").EsisteTabella("Catalogo"));
    EXPECT_EQ(righe("Catalogo"), 1);
    ChiudiTutto();

    auto altra = Database::Apri(fileIva(), false);
    altra->Execute("BEGIN EXCLUSIVE");
    Database::ImpostaAttesaPredefinita(50);
    auto db = Database::ApriSchemaInSottofondo(fileIva(), "Catalogo");
    Database::ImpostaAttesaPredefinita(15000);
    try {
        db->Valore("SELECT count(*) FROM Catalogo");
        ADD_FAILURE() << "the lock was not told";
    } catch (const fv::FvError &e) {
        EXPECT_EQ(e.number(), ErrDbBloccato);
    }
    altra->Execute("ROLLBACK");
    EXPECT_EQ(db->Valore("SELECT count(*) FROM Catalogo").toInt(), 1);
    db->Close();

    // Closed before the reading ended: nothing is left running.
    auto chiusa = Database::ApriSchemaInSottofondo(fileIva(), "Catalogo");
    chiusa->Close();
    EXPECT_FALSE(chiusa->Aperto());
    EXPECT_THROW(Database::ApriSchemaInSottofondo(archivi + "manca.mdb", "Catalogo"), fv::FvError);
}

// Whether the reading in the background is still under way is told at once,
// without waiting for it: under way while another installation's lock holds
// it, over once the lock is gone, with no use of the database in between.
// The reading in the background meets another installation's lock: a use
// of the database that waits for the reading says so in the main window,
// and goes on as soon as the other installation is done.
TEST_F(DatabaseRegistry, AUseWaitingForTheReadingThatWaitsForALockShowsTheWait)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("AAA", "CF");
    ChiudiTutto();

    auto altra = Database::Apri(fileIva(), false);
    altra->Execute("BEGIN EXCLUSIVE");
    Database::ImpostaAttesaPredefinita(5000);
    auto db = Database::ApriSchemaInSottofondo(fileIva(), "Catalogo");
    Database::ImpostaAttesaPredefinita(15000);
    fvtest::AttesaRegistrata finestraAttese;
    finestraAttese.allaPausa = [&] { altra->Execute("ROLLBACK"); };
    EXPECT_EQ(db->Valore("SELECT count(*) FROM Catalogo").toInt(), 1);
    EXPECT_EQ(finestraAttese.messaggi,
              QStringList{QStringLiteral("Attesa che un'altra postazione finisca di scrivere nell'archivio delle "
                                         "dichiarazioni nella cartella '%1'...")
                              .arg(CartellaPerMessaggio(archivi))});
    EXPECT_EQ(finestraAttese.inCorso, 0);
    db->Close();
}

TEST_F(DatabaseRegistry, TheReadingInTheBackgroundTellsWhenItIsOverWithoutWaiting)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("AAA", "CF");
    ChiudiTutto();

    auto altra = Database::Apri(fileIva(), false);
    EXPECT_FALSE(altra->LetturaInSottofondoInCorso());
    altra->Execute("BEGIN EXCLUSIVE");
    Database::ImpostaAttesaPredefinita(20000);
    auto db = Database::ApriSchemaInSottofondo(fileIva(), "Catalogo");
    Database::ImpostaAttesaPredefinita(15000);
    QElapsedTimer attesa;
    attesa.start();
    EXPECT_TRUE(db->LetturaInSottofondoInCorso());
    EXPECT_LT(attesa.elapsed(), 5000);
    altra->Execute("ROLLBACK");
    while (db->LetturaInSottofondoInCorso() && attesa.elapsed() < 15000)
        QThread::msleep(5);
    EXPECT_FALSE(db->LetturaInSottofondoInCorso());
    EXPECT_EQ(db->Valore("SELECT count(*) FROM Catalogo").toInt(), 1);
    EXPECT_FALSE(db->LetturaInSottofondoInCorso());
    db->Close();
    EXPECT_FALSE(db->LetturaInSottofondoInCorso());
}

// The schema read ahead, before the data folder is even looked at: the
// opening of the same file takes the reading over; any other opening, or a
// file that the opening would have to put right, ask about or lock first, has
// it given up or never started, and nothing is written to the file.
TEST_F(DatabaseRegistry, SchemaReadAheadIsTakenOverOnlyByTheOpeningOfTheSameFile)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("AAA", "CF");
    ChiudiTutto();
    const QString altra = home.file("Altra/");
    QDir().mkpath(altra);
    ASSERT_TRUE(QFile::copy(fileIva(), altra + "ModelloDicor.mdb"));
    const auto contenuto = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray originale = contenuto(fileIva());

    struct Caso {
        const char *nome;
        std::function<void()> prepara; // before the reading ahead
        QString cartellaLetta;
        bool letta;    // a reading ahead is started
        bool adottata; // the opening takes it over
        const char *messaggio = nullptr; // what the opening tells, as ever
    } casi[] = {
        {"same file", [] {}, archivi, true, true},
        {"file of another folder", [] {}, altra, true, false},
        {"folder without a database", [] {}, home.file("Vuota/"), false, false},
        {"no folder in the settings", [] {}, QString(), false, false},
        {"journal beside the file",
         [&] {
             QFile j(fileIva() + "-journal");
             ASSERT_TRUE(j.open(QIODevice::WriteOnly));
         },
         archivi, false, false},
        {"file without the program's mark",
         [&] {
             auto db = Database::Apri(fileIva(), false);
             db->Execute("PRAGMA application_id=7");
         },
         archivi, false, false, "non è un archivio di questo programma"},
        {"folder used by one installation at a time",
         [&] {
             ASSERT_TRUE(fvtest::MontaggiSoloUnaPostazione(home.file("mountinfo")));
         },
         archivi, false, false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        const auto ripristina = qScopeGuard([&] {
            ChiudiTutto();
            ImpostaFonteMontaggi(FonteUnita());
            QFile::remove(fileIva() + "-journal");
            QFile::remove(archivi + FileBloccoArchivio);
            QFile f(fileIva());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(originale);
        });
        c.prepara();
        const QByteArray prima = contenuto(fileIva());
        AnticipaLetturaSchema(c.cartellaLetta, "ModelloDicor");
        const std::shared_ptr<Connessione> lettura = ConnessioneLetturaAnticipata();
        ASSERT_EQ(lettura != nullptr, c.letta);
        if (lettura) {
            // Left to finish: still nothing written.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(contenuto(fileIva()), prima);
        }

        ScriptedInteraction ui;
        if (c.messaggio)
            ui.answer(fv::vbOK, c.messaggio);
        const bool aperto = ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true, true);
        EXPECT_EQ(aperto, c.messaggio == nullptr);
        EXPECT_EQ(ConnessioneLetturaAnticipata(), nullptr);
        if (lettura) {
            ASSERT_TRUE(aperto);
            EXPECT_EQ(DatabaseRegistrato("dbIVA").connessione() == lettura, c.adottata);
            // Given up: closed, its reading over.
            EXPECT_EQ(lettura->db == nullptr, !c.adottata);
        }
        if (aperto) {
            EXPECT_EQ(righe("Catalogo"), 1);
            EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA journal_mode").toString(), "delete");
            EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA synchronous").toInt(), 2);
        }
    }
    ChiudiTutto();

    // Ended by the end of the program's databases, and by a start afresh.
    AnticipaLetturaSchema(archivi, "ModelloDicor");
    const std::shared_ptr<Connessione> primo = ConnessioneLetturaAnticipata();
    ASSERT_NE(primo, nullptr);
    AnticipaLetturaSchema(archivi, "ModelloDicor");
    EXPECT_EQ(primo->db, nullptr);
    const std::shared_ptr<Connessione> secondo = ConnessioneLetturaAnticipata();
    ASSERT_NE(secondo, nullptr);
    ChiudiTutto();
    EXPECT_EQ(secondo->db, nullptr);
    EXPECT_EQ(ConnessioneLetturaAnticipata(), nullptr);
    EXPECT_EQ(contenuto(fileIva()), originale);
}

// A file damaged past its header: read ahead or not, the opening succeeds
// and the first use tells the same damage, once.
TEST_F(DatabaseRegistry, DamageFoundByTheReadingAheadIsToldByTheFirstUseAsEver)
{
    ASSERT_NO_FATAL_FAILURE(troncaArchivio());

    std::optional<std::pair<int, QString>> senza;
    for (const bool anticipata : {false, true}) {
        SCOPED_TRACE(anticipata ? "read ahead" : "not read ahead");
        if (anticipata) {
            AnticipaLetturaSchema(archivi, "ModelloDicor");
            ASSERT_NE(ConnessioneLetturaAnticipata(), nullptr);
        }
        ScriptedInteraction ui;
        ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true, true));
        std::pair<int, QString> errore;
        try {
            righe("Catalogo");
            ADD_FAILURE() << "the damage was not told";
        } catch (const fv::FvError &e) {
            errore = {e.number(), e.description()};
        }
        EXPECT_EQ(errore.first, ErrDbDanneggiato);
        if (senza) {
            EXPECT_EQ(errore, *senza);
        }
        senza = errore;
        EXPECT_TRUE(ui.messages().isEmpty());
        ChiudiTutto();
        EXPECT_EQ(QFileInfo(fileIva()).size(), 16 * 1024);
    }
}

// No thread to be had for a reading in the background, at its first start
// or at its second (while the first one still reads), read ahead or not: the
// opening fails with the usual report and the system's reason, nothing left
// running, and the next opening with threads to spare succeeds.
TEST_F(DatabaseRegistry, NoThreadForTheBackgroundReadingFailsTheOpeningAsEver)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("AAA", "CF");
    ChiudiTutto();
    const auto ripristina = qScopeGuard([] { Database::ImpostaAvvioLettura({}); });
    const struct {
        const char *caso;
        bool anticipata;
        int fallisce; // which start fails, counted from the opening's own
    } casi[] = {
        {"first start", false, 1},
        {"second start, the first reading under way", false, 2},
        {"read ahead, the opening's start", true, 1},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        if (c.anticipata) {
            AnticipaLetturaSchema(archivi, "ModelloDicor");
            ASSERT_NE(ConnessioneLetturaAnticipata(), nullptr);
        }
        int avvii = 0;
        Database::ImpostaAvvioLettura([&](std::function<void()> corpo) {
            if (++avvii == c.fallisce)
                throw std::system_error(EAGAIN, std::generic_category(), "pthread_create");
            return std::thread(std::move(corpo));
        });
        ScriptedInteraction ui;
        ui.answer(fv::vbOK, "Errore nell'apertura del database '" + archivi + "ModelloDicor'\r\nErrore 3044 ");
        EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true, true));
        EXPECT_EQ(ui.pending(), 0);
        EXPECT_FALSE(DatabaseAperto("dbIVA"));
        const ErroreApertura e = UltimoErroreApriDatabase();
        EXPECT_EQ(e.numero, ErrDbImpossibileAprire);
        EXPECT_TRUE(e.descrizione.contains(fv::outside::systemReason(EAGAIN))) << e.descrizione.toStdString();
        EXPECT_EQ(ConnessioneLetturaAnticipata(), nullptr);

        Database::ImpostaAvvioLettura({});
        ScriptedInteraction silenzio;
        ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true, true));
        EXPECT_EQ(righe("Catalogo"), 1);
        EXPECT_TRUE(silenzio.messages().isEmpty());
        ChiudiTutto();
    }
}

TEST_F(DatabaseRegistry, CodesAreCheckedAndQuotedInTableNames)
{
    struct Caso { QString codice; bool ammesso; } casi[] = {
        {"ABC", true},
        {"AB'C", true},
        {"A\"B", true},
        {"A]B", true},
        {"A-B;1", true},
        {"", false},
        {"   ", false},
        {"ABCDEFGHIJK", false},
        {"A\nB", false},
    };
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("KEEP", "CF");
    ChiudiTabella("Catalogo");
    for (const auto &c : casi) {
        if (!c.ammesso) {
            EXPECT_THROW(TabellaDelCodice("Dichiarazione0", c.codice), fv::FvError) << c.codice.toStdString();
            continue;
        }
        const QString origine = "SELECT * FROM " + TabellaDelCodice("Dichiarazione0", c.codice) + " ORDER BY NomeCampo";
        ASSERT_TRUE(ApriTabella("dbIVA", origine, dbOpenDynaset, 0, "Dichiarazione", true)) << c.codice.toStdString();
        NuovoRecord();
        Tabella().ImpostaCampo("NomeCampo", "B2");
        AggiornaRecord();
        ChiudiTabella("Dichiarazione");
        EXPECT_TRUE(DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0" + c.codice)) << c.codice.toStdString();
        EXPECT_EQ(righe(NomeTabellaDelCodice("Dichiarazione0", c.codice)), 1);
    }
    EXPECT_EQ(righe("Catalogo"), 1);
}

TEST_F(DatabaseRegistry, TransactionsRollBackAndNestAsSavepoints)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("PRIMA", "CF");

    IniziaTransazione();
    aggiungiCatalogo("ESTERNO", "CF");
    IniziaTransazione();
    aggiungiCatalogo("INTERNO", "CF");
    ASSERT_TRUE(ApriTabella("dbIVA", "Dichiarazione0INTERNO", dbOpenDynaset, 0, "Dichiarazione", true));
    ChiudiTabella("Dichiarazione");
    EXPECT_EQ(LivelloTransazione(), 2);
    AnnullaTransazione();
    ConfermaTransazione();
    EXPECT_EQ(LivelloTransazione(), 0);
    EXPECT_THROW(ConfermaTransazione(), fv::FvError);

    EXPECT_EQ(righe("Catalogo"), 2);
    EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo WHERE Codice='INTERNO'").toInt(), 0);
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0INTERNO"));

    // One transaction spans every database, also one opened while it runs.
    IniziaTransazione();
    DatabaseRegistrato("dbIVA").EliminaTabella("Catalogo");
    IniziaTransazione();
    ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "Supporto", "dbSupporto", {}, true));
    DatabaseRegistrato("dbSupporto").Execute("CREATE TABLE Richieste (Testo TEXT)");
    AnnullaTransazione();
    AnnullaTransazione();
    EXPECT_EQ(righe("Catalogo"), 2);
    EXPECT_FALSE(DatabaseRegistrato("dbSupporto").EsisteTabella("Richieste"));
    ChiudiDatabase("dbSupporto");

    // What another connection sees: only committed work.
    IniziaTransazione();
    aggiungiCatalogo("NONVISTO", "CF");
    {
        auto altra = Database::Apri(fileIva(), false);
        EXPECT_EQ(altra->Valore("SELECT count(*) FROM Catalogo").toInt(), 2);
    }
    ConfermaTransazione();
    auto altra = Database::Apri(fileIva(), false);
    EXPECT_EQ(altra->Valore("SELECT count(*) FROM Catalogo").toInt(), 3);
}

TEST_F(DatabaseRegistry, ClosingWithCompactionKeepsTheData)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    for (int i = 0; i < 50; ++i)
        aggiungiCatalogo(QStringLiteral("C%1").arg(i), QString(500, 'x'));
    DatabaseRegistrato("dbIVA").Execute("DELETE FROM Catalogo WHERE Codice <> 'C7'");
    ChiudiTabella("Catalogo");
    const qint64 prima = QFileInfo(fileIva()).size();
    ChiudiDatabase("dbIVA", true);
    EXPECT_LT(QFileInfo(fileIva()).size(), prima);
    EXPECT_FALSE(QFile::exists(fileIva() + "_"));
    apriIva();
    EXPECT_EQ(righe("Catalogo"), 1);
}

// A writer killed in the middle of its transaction leaves the previous content.
TEST_F(DatabaseRegistry, KilledWriterLeavesThePreviousContent)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Dichiarazione0ROSSI", dbOpenDynaset, 0, "Dichiarazione", true));
    for (int i = 0; i < 20; ++i) {
        NuovoRecord();
        Tabella().ImpostaCampo("NomeCampo", QStringLiteral("VA%1").arg(i, 6, 10, QChar('0')));
        Tabella().ImpostaCampo("Valore", QString::number(i));
        Tabella().ImpostaCampo("Modulo", 1);
        AggiornaRecord();
    }
    ChiudiTutto();

    int segnale[2];
    ASSERT_EQ(pipe(segnale), 0);
    const pid_t figlio = fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        close(segnale[0]);
        try {
            auto db = Database::Apri(fileIva(), false);
            // A tiny cache makes the half-done work reach the file itself.
            db->Execute("PRAGMA cache_size=1");
            db->Execute("BEGIN");
            db->EliminaTabella("Dichiarazione0ROSSI");
            db->Execute("CREATE TABLE \"Dichiarazione0ROSSI\" (NomeCampo TEXT, Valore TEXT, Modulo BYTE)");
            for (int i = 0; i < 5000; ++i) {
                db->Execute("INSERT INTO \"Dichiarazione0ROSSI\" VALUES (?,?,1)", {QString("X%1").arg(i), "nuovo"});
                if (i == 2500) {
                    const char c = 'w';
                    (void)!write(segnale[1], &c, 1);
                }
            }
            for (;;)
                pause();
        } catch (...) {
        }
        _exit(1);
    }
    close(segnale[1]);
    char c = 0;
    ASSERT_EQ(read(segnale[0], &c, 1), 1);
    close(segnale[0]);
    usleep(20000);
    kill(figlio, SIGKILL);
    int status = 0;
    waitpid(figlio, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFile::exists(fileIva() + "-journal")) << "the writer was stopped half-way";

    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "SELECT * FROM [Dichiarazione0ROSSI] ORDER BY NomeCampo", dbOpenSnapshot, 0,
                            "Dichiarazione", false));
    EXPECT_EQ(Tabella().RecordCount(), 20);
    EXPECT_EQ(Tabella().Campo("NomeCampo").toString(), "VA000000");
    EXPECT_EQ(Tabella().Campo("Valore").toString(), "0");
    EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA integrity_check").toString(), "ok");
}

// A reading gives each field as a record set of the same query would
// (nulls, numbers, truth values), one row at a time, and fails cleanly when
// its table is missing or its database closes under it.
TEST_F(DatabaseRegistry, AReadingGivesTheFieldsAsARecordSetDoes)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    aggiungiCatalogo("BBB", "CF2");
    aggiungiCatalogo("AAA", "CF1");
    ModificaRecord("Catalogo");
    Tabella("Catalogo").ImpostaCampo("CodiceFiscale", QVariant()); // null
    Tabella("Catalogo").ImpostaCampo("InvioComunicazione", true);
    Tabella("Catalogo").ImpostaCampo("CampiCompilati", 1234);
    AggiornaRecord("Catalogo");
    ChiudiTabella("Catalogo");

    const QString sql = "SELECT Codice, CodiceFiscale, CampiCompilati, InvioComunicazione, "
                        "CampiCompilati / 2.0 AS Meta FROM Catalogo ORDER BY Codice";
    ASSERT_TRUE(ApriTabella("dbIVA", sql, dbOpenSnapshot, 0, "Confronto"));
    Recordset &rs = Tabella("Confronto");
    std::unique_ptr<Lettura> l = DatabaseRegistrato("dbIVA").Leggi(sql);
    ASSERT_EQ(l->NumeroCampi(), rs.NumeroCampi());
    EXPECT_EQ(l->IndiceCampo("campicompilati"), 2);
    EXPECT_EQ(l->IndiceCampo("Manca"), -1);
    EXPECT_THROW(l->Campo(0), fv::FvError); // no row before the first step
    int righeLette = 0;
    for (; l->Avanza(); rs.MoveNext(), ++righeLette) {
        ASSERT_FALSE(rs.Eof());
        for (int i = 0; i < rs.NumeroCampi(); ++i) {
            SCOPED_TRACE(rs.NomeCampo(i).toStdString());
            EXPECT_EQ(l->Campo(i), rs.Campo(i));
            EXPECT_EQ(l->Campo(i).metaType(), rs.Campo(i).metaType());
            EXPECT_EQ(l->Testo(i), rs.Campo(i).toString());
            const bool intero = rs.Campo(i).metaType().id() == QMetaType::LongLong || i == 3;
            EXPECT_EQ(l->Intero(i).has_value(), intero);
        }
    }
    EXPECT_EQ(righeLette, 2);
    EXPECT_TRUE(rs.Eof());
    EXPECT_FALSE(l->Avanza());
    EXPECT_THROW(l->Campo(5), fv::FvError);
    l.reset();

    EXPECT_THROW(DatabaseRegistrato("dbIVA").Leggi("SELECT * FROM Manca"), fv::FvError);

    // The database closed in the middle: the next step fails, and the same
    // reading works again on the file opened anew.
    l = DatabaseRegistrato("dbIVA").Leggi(sql);
    ASSERT_TRUE(l->Avanza());
    ChiudiTutto();
    EXPECT_THROW(l->Avanza(), fv::FvError);
    EXPECT_THROW(l->Campo(0), fv::FvError);
    l.reset();
    apriIva();
    l = DatabaseRegistrato("dbIVA").Leggi(sql);
    ASSERT_TRUE(l->Avanza());
    EXPECT_EQ(l->Testo(0), "AAA");
}

// The kind of each column and its text as stored (UTF-8, in place, null for
// SQL NULL), with the parameters bound as values.
TEST_F(DatabaseRegistry, AReadingShowsEachColumnsKindAndStoredText)
{
    apriIva();
    Database &db = DatabaseRegistrato("dbIVA");
    db.Execute("CREATE TABLE Valori (Testo TEXT, Numero, Vero BOOLEAN)");
    const QVariantList righe[] = {
        {QString::fromUtf8("caff\u00e8 \u20ac 1"), qlonglong(7), true},
        {QVariant(), 2.5, false},
        {QString(), QByteArray("\x01\x02", 2), QVariant()},
        {QStringLiteral("x' OR '1'='1"), QStringLiteral("testo"), 1},
    };
    for (const QVariantList &r : righe)
        db.Execute("INSERT INTO Valori VALUES (?, ?, ?)", r);
    const QString sql = QStringLiteral("SELECT Testo, Numero, Vero FROM Valori WHERE rowid > ? ORDER BY rowid");

    const auto prima = db.Leggi(sql, {0});
    ASSERT_TRUE(prima->Avanza());
    EXPECT_EQ(prima->Tipo(0), Lettura::ColonnaTesto);
    EXPECT_EQ(prima->Utf8(0), QByteArrayView("caff\xc3\xa8 \xe2\x82\xac 1"));
    EXPECT_EQ(prima->Tipo(1), Lettura::ColonnaIntera);
    EXPECT_EQ(prima->Intero(1), 7);
    ASSERT_TRUE(prima->Avanza());
    EXPECT_EQ(prima->Tipo(0), Lettura::ColonnaNulla);
    EXPECT_TRUE(prima->Utf8(0).isNull());
    EXPECT_EQ(prima->Tipo(1), Lettura::ColonnaDecimale);
    ASSERT_TRUE(prima->Avanza());
    EXPECT_EQ(prima->Tipo(1), Lettura::ColonnaBinaria);

    const auto oltre = db.Leggi(sql, {3});
    ASSERT_TRUE(oltre->Avanza());
    EXPECT_EQ(oltre->Utf8(0), QByteArrayView("x' OR '1'='1"));
    EXPECT_FALSE(oltre->Avanza());
}
