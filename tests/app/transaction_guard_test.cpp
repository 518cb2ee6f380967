// The scoped transaction: confirmed work stays, anything else is undone when
// the scope is left, down to the depth it began at and never below.
#include "DatabaseFixture.h"

#include "app/fvDatabase.h"

using namespace dicor;

namespace {

class TransazioneGuardia : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        apriIva();
        db().Execute(QStringLiteral("CREATE TABLE Prova (n INTEGER)"));
    }
    static Database &db() { return DatabaseRegistrato(QStringLiteral("dbIVA")); }
    static void scrivi(int n) { db().Execute(QStringLiteral("INSERT INTO Prova VALUES (?)"), {n}); }
    static int righe()
    {
        int conta = 0;
        if (ApriTabella(QStringLiteral("dbIVA"), QStringLiteral("SELECT * FROM Prova"), dbOpenSnapshot, 0,
                        QStringLiteral("prova"), true)) {
            for (Recordset &rs = Tabella(QStringLiteral("prova")); !rs.Eof(); rs.MoveNext())
                ++conta;
            ChiudiTabella(QStringLiteral("prova"));
        }
        return conta;
    }
};

} // namespace

TEST_F(TransazioneGuardia, ConfermaTieneIlLavoroAltrimentiTuttoAnnullato)
{
    {
        Transazione t;
        scrivi(1);
        t.Conferma();
    }
    EXPECT_EQ(LivelloTransazione(), 0);
    EXPECT_EQ(righe(), 1);

    // Left by an error, with an inner transaction still open: all undone.
    try {
        Transazione t;
        scrivi(2);
        IniziaTransazione();
        scrivi(3);
        throw fv::FvError(1, QStringLiteral("prova"), QStringLiteral("guasto"));
    } catch (const fv::FvError &) {
    }
    EXPECT_EQ(LivelloTransazione(), 0);
    EXPECT_EQ(righe(), 1);
}

TEST_F(TransazioneGuardia, LaTransazioneDelChiamanteRestaAperta)
{
    IniziaTransazione();
    scrivi(1);
    {
        Transazione t;
        scrivi(2);
    }
    EXPECT_EQ(LivelloTransazione(), 1);
    EXPECT_EQ(righe(), 1); // the caller's row stays, the inner one is gone
    ConfermaTransazione();
    EXPECT_EQ(righe(), 1);
}
