// The database engine the program is built with: the distribution's
// 3.40.1 with its patches, and the statements those patches mend, run
// through the program's own database layer on a file.
#include "DatabaseFixture.h"
#include "app/fvDatabase.h"
#include "platform/FvError.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace dicor;

namespace {

class MotoreSqlite : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        db = Database::Apri(fileIva(), true);
    }
    // The engine's own text of the error `sql` raises (empty when none):
    // the layer tells the user in its own words, so the engine's are read
    // from the connection.
    QString erroreDi(const QString &sql)
    {
        try {
            db->Valore(sql);
        } catch (const fv::FvError &) {
            return QString::fromUtf8(sqlite3_errmsg(db->connessione()->handle()));
        }
        return {};
    }
    std::unique_ptr<Database> db;
};

// A sum of `n` distinct aggregates of column x, nested in pairs so that the
// expression stays shallow.
QString sommaDiAggregati(int n)
{
    QStringList termini;
    for (int i = 0; i < n; ++i)
        termini.append(QStringLiteral("sum(x+%1)").arg(i));
    while (termini.size() > 1) {
        QStringList coppie;
        for (qsizetype i = 0; i < termini.size(); i += 2)
            coppie.append(i + 1 < termini.size() ? "(" + termini[i] + "+" + termini[i + 1] + ")" : termini[i]);
        termini = coppie;
    }
    return "SELECT " + termini.first() + " FROM t";
}

} // namespace

TEST(MotoreSqliteVersione, IsTheDistributionsPatchedSourceWithTheProgramsOptions)
{
    EXPECT_STREQ(sqlite3_libversion(), "3.40.1");
    EXPECT_EQ(sqlite3_libversion_number(), 3040001);
    // The id the distribution's own library reports. Its "alt1" tells only
    // that the tree does not match upstream's manifest (this one holds part
    // of upstream's files), patched or not: the tests below show the
    // patches. Header and library agree.
    EXPECT_STREQ(sqlite3_sourceid(),
                 "2022-12-28 14:03:47 df5c253c0b3dd24916e4ec7cf77d3db5294cc9fd45ae7b9c5e82ad8197f3alt1");
    EXPECT_STREQ(sqlite3_sourceid(), SQLITE_SOURCE_ID);
    for (const char *opzione : {"MALLOC_SOFT_LIMIT=0", "DEFAULT_MEMSTATUS=0", "MAX_DEFAULT_PAGE_SIZE=32768",
                                "OMIT_LOAD_EXTENSION", "ENABLE_MATH_FUNCTIONS", "THREADSAFE=1"})
        EXPECT_TRUE(sqlite3_compileoption_used(opzione)) << opzione;
}

// A CHECK with IS NOT NULL on a column an UPDATE sets from a column: the
// engine once loaded only the type of a value too long for its page and
// wrote invalid bytes into the row.
TEST_F(MotoreSqlite, IsNotNullCheckKeepsTheLongValueAnUpdateCopies)
{
    db->Execute(QStringLiteral("CREATE TABLE note (testo, copia CHECK (copia IS NOT NULL))"));
    const QString lungo = QString(10000, u'v');
    for (const char *aggiornamento : {"UPDATE note SET copia = testo", "UPDATE note SET copia = copia"}) {
        SCOPED_TRACE(aggiornamento);
        db->Execute(QStringLiteral("DELETE FROM note"));
        db->Execute(QStringLiteral("INSERT INTO note VALUES (?, ?)"), {lungo, lungo});
        db->Execute(QString::fromLatin1(aggiornamento));
        EXPECT_EQ(db->Valore(QStringLiteral("SELECT copia FROM note")).toString(), lungo);
        EXPECT_EQ(db->Valore(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    }
}

// More aggregate terms than the column limit (2,000) could overflow 16-bit
// indexes (CVE-2025-6965): the engine now refuses them as it finds them.
// Up to the limit the sum is right.
TEST_F(MotoreSqlite, AggregateTermsBeyondTheColumnLimitAreRefused)
{
    db->Execute(QStringLiteral("CREATE TABLE t (x)"));
    db->Execute(QStringLiteral("INSERT INTO t VALUES (1), (2)"));
    // sum over the two rows of x+i, for i below 2001: 2001·3 + 2·(0+…+2000).
    EXPECT_EQ(db->Valore(sommaDiAggregati(2001)).toLongLong(), 2001LL * 3 + 2000LL * 2001);
    EXPECT_EQ(erroreDi(sommaDiAggregati(2001)), "");
    EXPECT_TRUE(erroreDi(sommaDiAggregati(2002)).contains("more than 2000 aggregate terms"));
}

// A window defined by itself around an aggregate that cannot be a window
// function ran the engine's resolver into a stack overflow.
TEST_F(MotoreSqlite, WindowDefinedByItselfIsAnError)
{
    const auto passo = [](sqlite3_context *c, int, sqlite3_value **) {
        if (auto *n = static_cast<int *>(sqlite3_aggregate_context(c, sizeof(int))))
            ++*n;
    };
    const auto fine = [](sqlite3_context *c) {
        auto *n = static_cast<int *>(sqlite3_aggregate_context(c, 0));
        sqlite3_result_int(c, n ? *n : 0);
    };
    ASSERT_EQ(sqlite3_create_function(db->connessione()->handle(), "conta", 1, SQLITE_UTF8, nullptr, nullptr, passo,
                                      fine),
              SQLITE_OK);
    db->Execute(QStringLiteral("CREATE TABLE t (x)"));
    db->Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(db->Valore(QStringLiteral("SELECT conta(x) FROM t")).toInt(), 1);
    EXPECT_TRUE(erroreDi(QStringLiteral("SELECT min(x) OVER w FROM t WINDOW w AS (PARTITION BY conta(x) OVER w)"))
                    .contains("conta() may not be used as a window function"));
}
