// The record builders over the open declaration and its stored rows: the
// save stores record B of the annual return, and the D records come from the
// record set "Dichiarazione" that the writers open.
#include "app/DatabaseFixture.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "common/ScriptedInteraction.h"
#include "platform/Currency.h"
#include "workflow/mdTelematico.h"
#include <QDate>

using namespace dicor;

namespace {

const QString cf = QStringLiteral("RSSMRA80A01H501U");

// Opens the database and starts an empty return before each test; compila fills it in memory,
// SalvaDichiarazione stores it, and apriRighe reads the stored rows back for CreaRecordD. A test
// that needs rows must keep that order.
class RecordDellaDichiarazione : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        RegistraServiziWorkflow();
        InizializzaDati();
        // The current code is padded with blanks to ten characters, while the tests look the saved
        // return up as plain ROSSI.
        CodiceCorrente = QStringLiteral("ROSSI     ");
    }
    // The progress callbacks hold references to a local variable of the test, so they must be
    // dropped here, before another test could call them. The return is closed while the database
    // fixture is still up.
    void TearDown() override
    {
        servizi() = ServiziEsterni{};
        ImpostaBarraProgressoRecordD({});
        ChiudiDichiarazione(true);
        fvtest::DatabaseFixture::TearDown();
    }

    void compila()
    {
        AggiungiDato(collIVA, "B2", cf);
        AggiungiDato(collIVA, "B12", QStringLiteral("ROSSI"));
        AggiungiDato(collIVA, "B13", QStringLiteral("MARIO"));
        // Two modules: the count is set before RidimensionaModuli, and the values of module 2 are
        // added only after it.
        AggiungiDato(collIVA, "B29", 2);
        AggiungiDato(collIVA, "B89", QStringLiteral("BNCLRA70B41F205X"));
        AggiungiDato(collIVA, "B92", QDate(2016, 3, 1));
        RidimensionaModuli();
        AggiungiDato(collVA(1), "VA002001", QStringLiteral("461000"));
        AggiungiDato(collVE(1), "VE001001", QVariant::fromValue(fv::Currency::fromUnits(1225)));
        AggiungiDato(collVA(2), "VA002001", QStringLiteral("682000"));
        AggiungiDato(collVO, "VO001001", 1);
        AggiungiDato(collIVC, "B9", QStringLiteral("ALFA S.R.L."));
    }

    // Opens the page rows of the saved return the way the writers do.
    void apriRighe()
    {
        // The filter keeps only the codes that begin with V, so the B fields stay out of the rows.
        // The order by module, then code, is the one the D records are expected to follow.
        ASSERT_TRUE(ApriTabella(QStringLiteral("dbIVA"),
                                QStringLiteral("SELECT * FROM ") + TabellaDelCodice(QStringLiteral("Dichiarazione0"), QStringLiteral("ROSSI")) +
                                    QStringLiteral(" WHERE substr(NomeCampo, 1, 1) = 'V' ORDER BY Modulo, NomeCampo"),
                                dbOpenSnapshot, 0, QStringLiteral("Dichiarazione")));
    }
};

} // namespace

TEST_F(RecordDellaDichiarazione, IlSalvataggioConservaIlRecordBDellaDichiarazione)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    const QString recordB = DatabaseRegistrato(QStringLiteral("dbIVA"))
                                .Valore(QStringLiteral("SELECT RecordB FROM Catalogo WHERE Codice = ?"), {QStringLiteral("ROSSI")})
                                .toString();
    ASSERT_EQ(recordB.size(), LunghezzaRecord);
    EXPECT_EQ(recordB, CreaRecordB(false));
    // Offsets count from 0: the tax code follows the single character that opens the record.
    EXPECT_EQ(recordB.mid(1, 16), cf);
    // B12 fills 24 characters and B13 the next 20, each padded with blanks on the right.
    EXPECT_EQ(recordB.mid(93, 44), QStringLiteral("ROSSI                   MARIO               "));
    EXPECT_EQ(recordB.mid(438, 8), QStringLiteral("00000002"));
    EXPECT_EQ(recordB.mid(1723, 16), QStringLiteral("BNCLRA70B41F205X"));
    EXPECT_EQ(recordB.mid(1745, 8), QStringLiteral("01032016"));

    // The communication's record B comes from its own fields; the save copied B2.
    const QString recordC = servizi().CreaRecordB(true);
    EXPECT_EQ(recordC.mid(1, 16), cf);
    EXPECT_EQ(recordC.mid(90, 11), QStringLiteral("ALFA S.R.L."));
}

TEST_F(RecordDellaDichiarazione, UnValoreCheNonEntraFermaIlSalvataggio)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    // Reads the database at each call, so the last comparison sees what is stored and not the
    // values in memory.
    const auto recordB = [] {
        return DatabaseRegistrato(QStringLiteral("dbIVA"))
            .Valore(QStringLiteral("SELECT RecordB FROM Catalogo WHERE Codice = ?"), {QStringLiteral("ROSSI")})
            .toString();
    };
    const QString prima = recordB();
    AggiungiDato(collIVA, "B54", QStringLiteral("123"));  // two digits in the record
    // This value would fit: if the refused save had still rewritten record B, VERDI would show in
    // it.
    AggiungiDato(collIVA, "B12", QStringLiteral("VERDI"));
    fvtest::ScriptedInteraction dialogo;
    dialogo.answer(fv::vbOK, "B54");
    EXPECT_FALSE(SalvaDichiarazione());
    // The return stays as it was last saved, record B included.
    EXPECT_EQ(recordB(), prima);
}

TEST_F(RecordDellaDichiarazione, RecordDalleRigheSalvate)
{
    compila();
    ASSERT_TRUE(SalvaDichiarazione());
    apriRighe();
    QStringList attesi;
    QList<int> moduli;
    for (Recordset &rs = Tabella(QStringLiteral("Dichiarazione")); !rs.Eof(); rs.MoveNext()) {
        attesi << rs.Campo(QStringLiteral("NomeCampo")).toString();
        moduli << rs.Campo(QStringLiteral("Modulo")).toInt();
    }
    ASSERT_TRUE(attesi.contains(QStringLiteral("VE001001")));
    // The loop above ended past the last row, and CreaRecordD needs the rows from the first.
    Tabella(QStringLiteral("Dichiarazione")).MoveFirst();

    // Starting from 5 shows that the bar advances from its present value, one step per row, and is
    // not reset.
    int barra = 5;
    ImpostaBarraProgressoRecordD({[&] { return barra; }, [&](int v) { barra = v; }});
    const QString testo = CreaRecordD(cf, true, false);
    EXPECT_TRUE(Tabella(QStringLiteral("Dichiarazione")).Eof());
    EXPECT_EQ(barra, 5 + attesi.size());

    // One record per module, the slots in the order of the rows.
    ASSERT_EQ(testo.size(), 2 * LunghezzaRecord);
    QStringList codici;
    for (int r = 0; r < 2; ++r) {
        const QString record = testo.mid(r * LunghezzaRecord, LunghezzaRecord);
        // The record opens with D, the 16 characters of the tax code and the module in eight
        // digits, 00000001 and then 00000002.
        EXPECT_EQ(record.left(25), QStringLiteral("D%1%2").arg(cf).arg(r + 1, 8, 10, QLatin1Char('0')));
        for (int k = 0; k < CampiPerRecordD; ++k) {
            // Slots start at 89 and take 24 characters, 8 of code and 16 of value: the second
            // starts at 113. The first blank one ends the record's data.
            const QString slot = record.mid(89 + 24 * k, 24);
            if (slot.trimmed().isEmpty())
                break;
            // A slot that repeats the previous code with a value beginning with + continues that
            // value, so its code is counted once. The same code without the + is a new row, as can
            // happen where one module ends and the next begins.
            if (codici.isEmpty() || codici.last() != slot.left(8) || !slot.mid(8).startsWith(u'+'))
                codici << slot.left(8);
            if (slot.startsWith(QStringLiteral("VE001001")))
                EXPECT_EQ(slot.mid(8), QStringLiteral("            1225"));
        }
    }
    EXPECT_EQ(codici, attesi);
    EXPECT_EQ(moduli.first(), 1);
    EXPECT_EQ(moduli.last(), 2);

    // Without progress the bar stays where it was.
    Tabella(QStringLiteral("Dichiarazione")).MoveFirst();
    barra = 0;
    EXPECT_EQ(CreaRecordD(cf, false, false), testo);
    EXPECT_EQ(barra, 0);
}
