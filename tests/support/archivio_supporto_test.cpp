// The support archive Supporto.mdb and its table ServizioAssistenza.
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include "platform/FvError.h"
#include "support/mStruttureMDB.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

// One row of SQLite's table_info: the type as declared, and the default as SQL text, so an
// empty-string default reads as two quotes.
struct Colonna {
    QString nome;
    QString tipo;
    QString predefinito; // as stored; empty when none
    bool chiave = false;
};

// Each test starts with a support path set but no folder behind it, and either lets
// CreaArchivioSupporto make everything or first puts an older or broken file there. The helpers
// open the file anew at each call, so they look at what is stored on disk.
class ArchivioSupporto : public ::testing::Test {
protected:
    fvtest::TempHome home;
    fvtest::ScriptedInteraction utente;
    QString cartella;
    QString file;

    void SetUp() override
    {
        // Clears the paths before setting its own, so none left by an earlier test counts;
        // TearDown clears them again because this one points into a temporary home.
        AzzeraPercorsi();
        // A support folder whose parents do not exist yet.
        cartella = home.path() + QStringLiteral("ARCHIVI.FV/Supporto/");
        Percorsi(PercorsoSupporto, cartella);
        file = cartella + QStringLiteral("Supporto.mdb");
    }
    void TearDown() override { AzzeraPercorsi(); }

    std::vector<Colonna> colonne(const QString &tabella = QStringLiteral("ServizioAssistenza")) const
    {
        auto db = Database::Apri(file, false, true);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT name, type, dflt_value, pk FROM pragma_table_info(?)"),
                                    dbOpenSnapshot, {tabella});
        std::vector<Colonna> c;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            c.push_back({rs->Campo(0).toString(), rs->Campo(1).toString(), rs->Campo(2).toString(),
                         rs->Campo(3).toInt() != 0});
        return c;
    }
    QStringList nomi() const
    {
        QStringList n;
        for (const Colonna &c : colonne())
            n << c.nome;
        return n;
    }
    void esegui(const QString &sql, const QVariantList &valori = {}) const
    {
        // Here `true` lets the file be created, which the tests that prepare an older table rely
        // on; the folder must already exist.
        auto db = Database::Apri(file, true);
        db->Execute(sql, valori);
    }
    QByteArray impronta() const
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Hashes the raw bytes, so it can also show a write that leaves rows and columns as they
        // were: SQLite keeps a change counter in the file header.
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
};

// The order matters as well as the names, since the list is compared whole with nomi(). Positions
// count from 0: DataOra is 3, Descrizione 6, Allegati 7.
const QStringList kColonne = {
    QStringLiteral("ID"),          QStringLiteral("Programma"),   QStringLiteral("Utente"),
    QStringLiteral("DataOra"),     QStringLiteral("Protocollo"),  QStringLiteral("Oggetto"),
    QStringLiteral("Descrizione"), QStringLiteral("Allegati"),    QStringLiteral("Tipo"),
    QStringLiteral("Stato"),       QStringLiteral("DataUltimoMsg"),
};

TEST_F(ArchivioSupporto, FirstRunCreatesFolderDatabaseAndTableWithItsElevenColumns)
{
    ASSERT_FALSE(QFileInfo::exists(cartella));
    EXPECT_TRUE(CreaArchivioSupporto(QStringLiteral("Supporto")));
    // Creating a new archive must not put any question to the user.
    EXPECT_TRUE(utente.asked().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(nomi(), kColonne);

    const auto c = colonne();
    EXPECT_TRUE(c[0].chiave); // the auto-numbered row id
    for (size_t i = 1; i < c.size(); ++i)
        EXPECT_FALSE(c[i].chiave) << qPrintable(c[i].nome);
    EXPECT_EQ(c[7].predefinito, QStringLiteral("0"));    // Allegati: False
    EXPECT_EQ(c[6].predefinito, QStringLiteral("''"));   // Descrizione
    EXPECT_TRUE(c[3].predefinito.isEmpty());             // DataOra: none
    // No index besides the row id.
    auto db = Database::Apri(file, false, true);
    // An INTEGER PRIMARY KEY is SQLite's rowid itself and adds no entry here, while a UNIQUE
    // column or another kind of key would.
    EXPECT_EQ(db->Valore(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index'")).toInt(), 0);

    // Rows are numbered, defaults filled, Yes/No read as a Boolean.
    esegui(QStringLiteral("INSERT INTO ServizioAssistenza (Programma, Tipo) VALUES (?, ?)"),
           {QStringLiteral("Dicor2016"), QStringLiteral("I")});
    esegui(QStringLiteral("INSERT INTO ServizioAssistenza (Programma) VALUES (?)"), {QStringLiteral("Altro")});
    // Nothing here holds on to the database pointer, so the test counts on the snapshot being
    // readable on its own.
    auto rs = Database::Apri(file, false, true)->OpenRecordset(QStringLiteral("SELECT * FROM ServizioAssistenza ORDER BY ID"),
                                                              dbOpenSnapshot);
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Campo(QStringLiteral("ID")).toInt(), 1);
    EXPECT_EQ(rs->Campo(QStringLiteral("Oggetto")).toString(), QString());
    // Needed beside the line above, which would pass for Null too, because a null value also turns
    // into an empty string.
    EXPECT_FALSE(rs->Campo(QStringLiteral("Oggetto")).isNull());
    EXPECT_EQ(rs->Campo(QStringLiteral("Allegati")), QVariant(false));
    EXPECT_TRUE(rs->Campo(QStringLiteral("DataOra")).isNull());
    rs->MoveNext();
    EXPECT_EQ(rs->Campo(QStringLiteral("ID")).toInt(), 2);
}

TEST_F(ArchivioSupporto, TextColumnsHoldAtMostTheirSize)
{
    ASSERT_TRUE(CreaArchivioSupporto(QStringLiteral("Supporto")));
    struct Caso {
        const char *colonna;
        int dimensione;
    };
    const Caso casi[] = {{"Programma", 20}, {"Utente", 20}, {"Protocollo", 25}, {"Oggetto", 50},
                         {"Tipo", 1},       {"Stato", 1}};
    for (const Caso &c : casi) {
        const QString colonna = QString::fromLatin1(c.colonna);
        // Asks with the lower-case name, so the lookup has to ignore case.
        EXPECT_EQ(LunghezzaColonnaSupporto(colonna.toLower()), c.dimensione);
        // A column name cannot be a bound parameter, so it is pasted in from the fixed list above;
        // the value stays bound.
        const QString sql = QStringLiteral("INSERT INTO ServizioAssistenza (%1) VALUES (?)").arg(colonna);
        // Accented letters count as one character each.
        EXPECT_NO_THROW(esegui(sql, {QString(c.dimensione, QChar(0xE8))})) << c.colonna;
        // For Programma, 20 accented letters pass above although they take 40 bytes in UTF-8,
        // while 21 plain letters must fail: the limit counts characters, not bytes.
        EXPECT_THROW(esegui(sql, {QString(c.dimensione + 1, u'x')}), fv::FvError) << c.colonna;
    }
    EXPECT_NO_THROW(esegui(QStringLiteral("INSERT INTO ServizioAssistenza (Descrizione) VALUES (?)"),
                           {QString(100000, u'd')}));
    // Zero stands for no limit, as the 100000 characters just stored show.
    EXPECT_EQ(LunghezzaColonnaSupporto(QStringLiteral("Descrizione")), 0);
}

TEST_F(ArchivioSupporto, ASecondRunChangesNothing)
{
    ASSERT_TRUE(CreaArchivioSupporto(QStringLiteral("Supporto")));
    // With a row in the table, the unchanged hash also proves that a second run neither empties
    // nor rebuilds it.
    esegui(QStringLiteral("INSERT INTO ServizioAssistenza (Programma, Protocollo) VALUES ('Dicor2016', '20160301-1')"));
    const QByteArray prima = impronta();
    EXPECT_TRUE(CreaArchivioSupporto(QStringLiteral("Supporto")));
    EXPECT_EQ(impronta(), prima);
    EXPECT_EQ(nomi(), kColonne);
}

TEST_F(ArchivioSupporto, AnIncompleteTableGetsTheMissingColumnsAndKeepsItsRows)
{
    QDir().mkpath(cartella);
    // Another program's older table: no DataUltimoMsg, a lower-case
    // "descrizione" of another type, a column of its own.
    esegui(QStringLiteral("CREATE TABLE ServizioAssistenza (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "Programma TEXT, Utente TEXT, DataOra DATETIME, Protocollo TEXT, Oggetto TEXT, "
                          "descrizione VARCHAR(10), Allegati BOOLEAN, Tipo TEXT, Stato TEXT, Extra INTEGER)"));
    esegui(QStringLiteral("INSERT INTO ServizioAssistenza (Programma, Protocollo, descrizione) VALUES "
                          "('Altro', 'P1', 'testo')"));
    EXPECT_TRUE(CreaArchivioSupporto(QStringLiteral("Supporto")));

    const auto c = colonne();
    // The eleven columns created above plus the one that was missing. "descrizione" has to be
    // recognised as Descrizione whatever its case, since SQLite refuses two column names that
    // differ only in case.
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[6].nome, QStringLiteral("descrizione"));
    EXPECT_EQ(c[6].tipo, QStringLiteral("VARCHAR(10)")); // an existing column keeps its type
    // A column added to an existing table goes last, after Extra at position 10, so the order
    // differs from that of a new archive.
    EXPECT_EQ(c[11].nome, QStringLiteral("DataUltimoMsg"));
    EXPECT_EQ(c[11].tipo, QStringLiteral("DATETIME"));
    auto rs = Database::Apri(file, false, true)->OpenRecordset(QStringLiteral("SELECT * FROM ServizioAssistenza"),
                                                              dbOpenSnapshot);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Campo(QStringLiteral("Protocollo")).toString(), QStringLiteral("P1"));
    EXPECT_TRUE(rs->Campo(QStringLiteral("DataUltimoMsg")).isNull());
}

// SQLite cannot add a primary key column to an existing table, so the table has to be made again
// and its rows copied. The rows must keep their order, A becoming 1 and B 2, and the lower-case
// table name must be recognised.
TEST_F(ArchivioSupporto, ATableWithoutItsRowNumberIsRebuiltWithIt)
{
    QDir().mkpath(cartella);
    esegui(QStringLiteral("CREATE TABLE servizioassistenza (Programma TEXT, Protocollo TEXT)"));
    esegui(QStringLiteral("INSERT INTO servizioassistenza VALUES ('A', 'P1')"));
    esegui(QStringLiteral("INSERT INTO servizioassistenza VALUES ('B', 'P2')"));
    EXPECT_TRUE(CreaArchivioSupporto(QStringLiteral("Supporto")));
    const QStringList n = nomi();
    // ID and the nine other missing columns join Programma, whose partner Protocollo was there
    // too: 1 + 8 + 2 = 11.
    ASSERT_EQ(n.size(), 11);
    EXPECT_EQ(n.first(), QStringLiteral("ID"));
    EXPECT_TRUE(colonne()[0].chiave);
    auto rs = Database::Apri(file, false, true)->OpenRecordset(
        QStringLiteral("SELECT ID, Programma FROM ServizioAssistenza ORDER BY ID"), dbOpenSnapshot);
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Campo(0).toInt(), 1);
    EXPECT_EQ(rs->Campo(1).toString(), QStringLiteral("A"));
    rs->MoveNext();
    EXPECT_EQ(rs->Campo(0).toInt(), 2);
    // Numbering has to go on after the copied rows, so the new row gets 3.
    esegui(QStringLiteral("INSERT INTO ServizioAssistenza (Programma) VALUES ('C')"));
    EXPECT_EQ(Database::Apri(file, false, true)->Valore(QStringLiteral("SELECT max(ID) FROM ServizioAssistenza")).toInt(), 3);
}

TEST_F(ArchivioSupporto, AFileThatIsNotADatabaseIsRefusedAndLeftAlone)
{
    // The inner block closes the file, so its bytes are on disk before they are hashed. The
    // content matters: SQLite would take an empty file for a new, empty database.
    QDir().mkpath(cartella);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Standard Jet DB") + QByteArray(4096, '\x01'));
    }
    const QByteArray prima = impronta();
    // The answer has to be ready before the call, because the message comes up while
    // CreaArchivioSupporto runs.
    utente.answer(fv::vbOK, QStringLiteral("potrebbe essere danneggiato!"));
    EXPECT_FALSE(CreaArchivioSupporto(QStringLiteral("Supporto")));
    ASSERT_EQ(utente.asked().size(), 1);
    const fvtest::Asked &m = utente.asked().first();
    // `cartella` already ends with a slash, so the file name follows it directly.
    EXPECT_EQ(m.text, QStringLiteral("Impossibile continuare: l'archivio\r\n") + cartella +
                          QStringLiteral("Supporto.mdb\r\npotrebbe essere danneggiato!"));
    EXPECT_EQ(m.title, QStringLiteral("Errore sugli archivi"));
    EXPECT_EQ(fv::msgIcon(m.style), fv::vbCritical);
    EXPECT_EQ(impronta(), prima);
}

TEST_F(ArchivioSupporto, NoSupportFolderOrAPathForANameCreatesNothing)
{
    // Followed as a path, this name would lead to ARCHIVI.FV/Supporto.mdb, outside the support
    // folder.
    EXPECT_FALSE(CreaArchivioSupporto(QStringLiteral("../Supporto")));
    EXPECT_FALSE(CreaArchivioSupporto(QString()));
    AzzeraPercorsi();
    EXPECT_FALSE(CreaArchivioSupporto(QStringLiteral("Supporto")));
    // With no support folder set, a bare file name would land in the working directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Supporto.mdb")));
    EXPECT_FALSE(QFileInfo::exists(cartella));
}

TEST_F(ArchivioSupporto, AFolderThatCannotBeCreatedRaisesTheError)
{
    // A file stands where a parent folder should be.
    QFile f(home.path() + QStringLiteral("ARCHIVI.FV"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Unlike a bad name or a damaged file, which give false, a folder that cannot be made is
    // reported by an exception.
    EXPECT_THROW(CreaArchivioSupporto(QStringLiteral("Supporto")), fv::FvError);
}

} // namespace
