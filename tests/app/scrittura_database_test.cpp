// A statement run many times over (Database::Scrivi), as a save writes its
// rows: what it stores, row after row, is what Execute stores.
#include "DatabaseFixture.h"
#include "app/fvDatabase.h"
#include "platform/FvError.h"
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace dicor;

namespace {

class ScritturaDatabase : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        db = Database::Apri(fileIva(), true);
        for (const char *t : {"per_scrittura", "per_execute"})
            db->Execute(QStringLiteral("CREATE TABLE %1 (NomeCampo, Valore, Modulo)").arg(QLatin1String(t)));
    }
    int errore(const std::function<void()> &opera)
    {
        try {
            opera();
        } catch (const fv::FvError &e) {
            return e.number();
        }
        return 0;
    }
    std::unique_ptr<Database> db;
};

} // namespace

TEST_F(ScritturaDatabase, StoresEachRowAsExecuteDoes)
{
    const struct {
        QString nome, valore;
        int modulo;
    } righe[] = {
        {QStringLiteral("VE025001"), QStringLiteral("1234,56"), 1},
        {QStringLiteral("B9"), QStringLiteral("NICCOLÒ D'ARCÀ €"), 1},   // beyond ASCII
        {QStringLiteral("VL001001"), QStringLiteral("12"), 2},          // shorter than the row before
        {QStringLiteral("VX"), QString(), 3},                           // null text: an empty text
        {QString(), QStringLiteral(""), 3},
        {QStringLiteral("  spazi  "), QString(300, u'x'), -7},
    };
    const auto scrittura = db->Scrivi(QStringLiteral("INSERT INTO per_scrittura VALUES (?, ?, ?)"));
    for (const auto &r : righe) {
        scrittura->Testo(1, r.nome);
        scrittura->Testo(2, r.valore);
        scrittura->Intero(3, r.modulo);
        EXPECT_EQ(scrittura->Esegui(), 1);
        db->Execute(QStringLiteral("INSERT INTO per_execute VALUES (?, ?, ?)"), {r.nome, r.valore, r.modulo});
    }
    const QString righeDi = QStringLiteral(
        "SELECT rowid, typeof(NomeCampo), hex(NomeCampo), typeof(Valore), hex(Valore), typeof(Modulo), Modulo FROM %1");
    EXPECT_EQ(db->Valore("SELECT count(*) FROM (" + righeDi.arg("per_scrittura") + " EXCEPT " +
                         righeDi.arg("per_execute") + ")")
                  .toInt(),
              0);
    EXPECT_EQ(db->Valore(QStringLiteral("SELECT count(*) FROM per_scrittura")).toInt(), 6);
    EXPECT_EQ(db->Valore(QStringLiteral("SELECT Valore FROM per_scrittura WHERE rowid = 2")).toString(),
              QStringLiteral("NICCOLÒ D'ARCÀ €"));
}

// A value set once serves every run until it is set again, as the module
// of a page's rows does.
TEST_F(ScritturaDatabase, KeepsAValueForTheRunsThatFollow)
{
    const auto scrittura = db->Scrivi(QStringLiteral("INSERT INTO per_scrittura VALUES (?, ?, ?)"));
    scrittura->Intero(3, 4);
    for (const char *nome : {"A", "B"}) {
        scrittura->Testo(1, QString::fromLatin1(nome));
        scrittura->Testo(2, QStringLiteral("1"));
        scrittura->Esegui();
    }
    EXPECT_EQ(db->Valore(QStringLiteral("SELECT group_concat(NomeCampo || Modulo, ' ') FROM per_scrittura")).toString(),
              "A4 B4");
}

TEST_F(ScritturaDatabase, AFailedRunLeavesItReadyAndAClosedDatabaseIsAnError)
{
    db->Execute(QStringLiteral("CREATE UNIQUE INDEX unico ON per_scrittura (NomeCampo)"));
    const auto scrittura = db->Scrivi(QStringLiteral("INSERT INTO per_scrittura VALUES (?, ?, 1)"));
    scrittura->Testo(2, QStringLiteral("v"));
    std::vector<int> errori;
    for (const char *nome : {"uno", "uno", "due"}) {
        scrittura->Testo(1, QString::fromLatin1(nome));
        errori.push_back(errore([&] { scrittura->Esegui(); }));
    }
    EXPECT_EQ(errori, (std::vector<int>{0, 3022, 0}));
    EXPECT_EQ(db->Valore(QStringLiteral("SELECT group_concat(NomeCampo, ' ') FROM "
                                        "(SELECT NomeCampo FROM per_scrittura ORDER BY rowid)"))
                  .toString(),
              "uno due");
    EXPECT_EQ(errore([&] { scrittura->Testo(3, QStringLiteral("oltre")); }), ErrDbGenerico);
    EXPECT_EQ(errore([&] { scrittura->Testo(0, QStringLiteral("prima")); }), ErrDbGenerico);

    db->Close();
    EXPECT_EQ(errore([&] { scrittura->Testo(1, QStringLiteral("tre")); }), ErrDbChiuso);
    EXPECT_EQ(errore([&] { scrittura->Esegui(); }), ErrDbChiuso);
}
