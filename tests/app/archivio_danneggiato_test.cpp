// An archive whose catalogue, or one return's table, cannot be read (its
// pages overwritten, the file's header and schema sound): every list says
// that it cannot be read, naming the file and the table, never that there
// are no returns; and nothing is written to the damaged table.
#include "DatabaseFixture.h"
#include "FakeMainWindow.h"
#include "app/ComandiPrincipali.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/ui/frmApriDichiarazione.h"
#include "common/FileInteri.h"
#include "common/ScriptedInteraction.h"
#include "common/TabelleDanneggiate.h"
#include <QDir>
#include <ostream>

using namespace dicor;
using fvtest::ContenutoFile;

namespace {

const QString kCf = QStringLiteral("RSSMRA80A01H501U");

class ArchivioDanneggiato : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        // Record B fills most of a page: three returns span several pages.
        servizi().CreaRecordB = [](bool) { return QString(1900, u'B'); };
        servizi().MostraElenco = [this] { ++elenchiMostrati; };
        apriIva();
        for (const char *codice : {"ROSSI", "BIANCHI", "VERDI"})
            memorizza(QString::fromLatin1(codice));
        ChiudiTutto();
    }
    void TearDown() override
    {
        servizi() = ServiziEsterni{};
        ChiudiDichiarazione(true);
        fvtest::DatabaseFixture::TearDown();
    }
    void memorizza(const QString &codice)
    {
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, "B2", kCf);
        AggiungiDato(collIVA, "B14", codice + QStringLiteral(" SRL"));
        AggiungiDato(collIVA, "B29", 1);
        AggiungiDato(collVE(1), "VE024002", QStringLiteral("1500"));
        ASSERT_TRUE(SalvaDichiarazione());
        ChiudiDichiarazione(true);
    }
    // Damages `tabella` of the closed archive.
    void danneggia(const QString &tabella)
    {
        const QList<quint32> pagine = fvtest::DanneggiaTabella(fileIva(), tabella);
        ASSERT_FALSE(pagine.isEmpty()) << tabella.toStdString();
        if (tabella == ChiaveCatalogo) {
            ASSERT_GE(pagine.size(), 3) << "the catalogue spans several pages";
        }
    }
    // The text naming the archive's file and the table.
    void nominaFileETabella(const QString &testo, const QString &tabella)
    {
        EXPECT_TRUE(testo.contains(QDir::toNativeSeparators(fileIva()))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("'") + tabella + QStringLiteral("'"))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("danneggiato"))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("copia di sicurezza"))) << testo.toStdString();
        EXPECT_FALSE(testo.contains(QStringLiteral("Nessuna dichiarazione"))) << testo.toStdString();
    }

    fvtest::FakeMainWindow finestra;
    int elenchiMostrati = 0;
};

// How the archive with a damaged catalogue comes to be open: as the start-up
// opens it (the catalogue read in the background), or open already when its
// pages go bad (the catalogue's damage is then found by the list itself).
struct Apertura {
    const char *nome;
    bool inSottofondo;
};
const Apertura kAperture[] = {{"opened as at start-up", true}, {"open already", false}};
void PrintTo(const Apertura &a, std::ostream *os)
{
    *os << a.nome;
}

class CatalogoDanneggiato : public ArchivioDanneggiato, public ::testing::WithParamInterface<Apertura> {
protected:
    void SetUp() override
    {
        ArchivioDanneggiato::SetUp();
        if (GetParam().inSottofondo) {
            danneggia(ChiaveCatalogo);
            ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true, true));
        } else {
            apriIva();
            danneggia(ChiaveCatalogo);
            DatabaseRegistrato("dbIVA").DimenticaPagine();
        }
        danneggiato = ContenutoFile(fileIva());
    }
    QByteArray danneggiato;
};

INSTANTIATE_TEST_SUITE_P(Aperture, CatalogoDanneggiato, ::testing::ValuesIn(kAperture),
                         [](const auto &info) { return info.param.inSottofondo ? "AllAvvio" : "GiaAperto"; });

// File > Apri, the open dialog and its list tell the damage, never "no
// returns", and show no list.
TEST_P(CatalogoDanneggiato, GliElenchiDiconoCheIlCatalogoNonSiPuoLeggere)
{
    fvtest::ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    ApriElenco();
    ASSERT_EQ(ui.messages().size(), 1);
    nominaFileETabella(ui.messages().value(0), ChiaveCatalogo);
    EXPECT_EQ(elenchiMostrati, 0);

    // Asked again, it says so again.
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    ApriElenco();
    EXPECT_EQ(ui.messages().size(), 2);

    frmApriDichiarazione dialogo;
    nominaFileETabella(dialogo.ErroreElenco(), ChiaveCatalogo);
    for (int r = 0; r < dialogo.elenco().rowCount(); ++r)
        EXPECT_TRUE(dialogo.elenco().index(r, 1).data().toString().isEmpty());
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    frmApriDichiarazione::Mostra();
    EXPECT_EQ(ui.pending(), 0);
    EXPECT_TRUE(ContenutoFile(fileIva()) == danneggiato);
}

// A save, a deletion, a "new" table and a new return are refused before
// anything is written: the file stays byte for byte as it was.
TEST_P(CatalogoDanneggiato, NullaVieneScrittoNelCatalogo)
{
    fvtest::ScriptedInteraction ui;
    // The return's own tables are sound: it opens silently, as the imports
    // open it (opened to be edited, the damage is told first).
    ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
    AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SPA"));
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    EXPECT_FALSE(SalvaDichiarazione());
    nominaFileETabella(ui.messages().value(0), ChiaveCatalogo);

    // Told before the question, which is not asked.
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    EXPECT_FALSE(EliminaDichiarazione("BIANCHI", "BIANCHI SRL"));
    nominaFileETabella(ui.messages().value(1), ChiaveCatalogo);

    // The catalogue that cannot be read is not taken for a missing one.
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    EXPECT_FALSE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    nominaFileETabella(ui.messages().value(2), ChiaveCatalogo);
    EXPECT_FALSE(TabellaAperta("Catalogo"));

    // No new return is begun on it: the page is not shown.
    bool pagina = false;
    servizi().MostraInformativa = [&pagina] { pagina = true; };
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    EXPECT_FALSE(NuovaDichiarazione(false));
    nominaFileETabella(ui.messages().value(3), ChiaveCatalogo);
    EXPECT_FALSE(pagina);

    EXPECT_EQ(ui.messages().size(), 4);
    EXPECT_EQ(LivelloTransazione(), 0);
    ChiudiTutto();
    EXPECT_TRUE(ContenutoFile(fileIva()) == danneggiato);
}

// The recent list of the File menu tells the damage as File > Apri does,
// with the same text and title, before a return is shown to be edited: the
// return open already stays open as it was, and nothing is written.
TEST_P(CatalogoDanneggiato, LElencoRecenteDiceIlDannoPrimaDiAprire)
{
    fvtest::ScriptedInteraction ui;
    ASSERT_TRUE(ApriDichiarazione("BIANCHI", true));
    AggiungiDato(collIVA, "B14", QStringLiteral("BIANCHI SPA"));
    struct Recenti : ContestoComandi {
        QString VoceRecente(int n) const override
        {
            return n == 1 ? QStringLiteral("ROSSI: ROSSI SRL (") + kCf + u')' : QString();
        }
        void Chiudi() override {}
    } recenti;
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    const Comando *voce = TrovaComando("MRUList1");
    ASSERT_NE(voce, nullptr);
    voce->esegui(recenti);
    ASSERT_EQ(ui.asked().size(), 1);
    nominaFileETabella(ui.asked().value(0).text, ChiaveCatalogo);

    EXPECT_EQ(CodiceCorrente.trimmed(), "BIANCHI");
    EXPECT_EQ(TestoDato(collIVA.Valore("B14")), "BIANCHI SPA");

    // File > Apri says the same, under the same title.
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    ApriElenco();
    ASSERT_EQ(ui.asked().size(), 2);
    EXPECT_EQ(ui.asked().value(1).text, ui.asked().value(0).text);
    EXPECT_EQ(ui.asked().value(1).title, ui.asked().value(0).title);
    EXPECT_EQ(ui.asked().value(0).title, "Apri dichiarazione");
    EXPECT_EQ(elenchiMostrati, 0);
    ChiudiDichiarazione(true);
    ChiudiTutto();
    EXPECT_TRUE(ContenutoFile(fileIva()) == danneggiato);
}

// Opened at once (after the choice of the data folder, after the support
// service), the archive with a damaged catalogue is not opened, and the
// reason names the file and the table; the list then does not call the
// archive empty.
TEST_F(ArchivioDanneggiato, LAperturaImmediataNominaIlCatalogo)
{
    danneggia(ChiaveCatalogo);
    const QByteArray danneggiato = ContenutoFile(fileIva());
    fvtest::ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("Errore 3049 "));
    EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
    nominaFileETabella(ui.messages().value(0), ChiaveCatalogo);
    nominaFileETabella(UltimoErroreApriDatabase().descrizione, ChiaveCatalogo);
    ui.answer(fv::vbOK, QStringLiteral("non è aperto"));
    ApriElenco();
    EXPECT_EQ(elenchiMostrati, 0);
    EXPECT_TRUE(ContenutoFile(fileIva()) == danneggiato);
}

// "New" on a catalogue not yet known to be damaged: the look-up of the code
// finds the damage, which is told before the page is shown.
TEST_F(ArchivioDanneggiato, UnaNuovaDichiarazioneNonSiIniziaSulCatalogoDanneggiato)
{
    apriIva();
    danneggia(ChiaveCatalogo);
    DatabaseRegistrato("dbIVA").DimenticaPagine();
    bool pagina = false;
    servizi().MostraInformativa = [&pagina] { pagina = true; };
    fvtest::ScriptedInteraction ui;
    ui.input(QStringLiteral("NUOVO"));
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    EXPECT_FALSE(NuovaDichiarazione(false));
    nominaFileETabella(ui.messages().value(0), ChiaveCatalogo);
    EXPECT_FALSE(pagina);
    EXPECT_TRUE(CodiceCorrente.trimmed().isEmpty());
}

// One return's table damaged: opening it says it cannot be read (naming the
// table), silently it fails without making the table anew, its deletion is
// refused, and the list of returns is still shown.
TEST_F(ArchivioDanneggiato, UnaDichiarazioneDanneggiataNonSiApreELElencoResta)
{
    const QString tabella = NomeTabellaDelCodice("Dichiarazione0", "ROSSI");
    danneggia(tabella);
    apriIva();
    const QByteArray danneggiato = ContenutoFile(fileIva());

    fvtest::ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("Impossibile leggere la dichiarazione 'ROSSI'"));
    EXPECT_FALSE(ApriDichiarazione("ROSSI", false));
    nominaFileETabella(ui.messages().value(0), tabella);
    // One return's table is told as that return's.
    EXPECT_TRUE(ui.messages().value(0).contains("la dichiarazione 'ROSSI' non può essere aperta"))
        << ui.messages().value(0).toStdString();
    EXPECT_FALSE(ui.messages().value(0).contains("Le dichiarazioni che contiene"));
    EXPECT_TRUE(CodiceCorrente.trimmed().isEmpty());

    EXPECT_FALSE(ApriDichiarazione("ROSSI", true));
    EXPECT_EQ(ui.messages().size(), 1);

    ui.answer(fv::vbOK, tabella);
    EXPECT_FALSE(EliminaDichiarazione("ROSSI", "ROSSI SRL"));
    ui.answer(fv::vbOK, tabella);
    EXPECT_FALSE(EliminaDatiDichiarazione("ROSSI", "ROSSI SRL"));
    EXPECT_EQ(ui.messages().size(), 3);

    // The others open, and the list is there.
    EXPECT_TRUE(ApriDichiarazione("BIANCHI", false));
    ApriElenco();
    EXPECT_EQ(elenchiMostrati, 1);
    frmApriDichiarazione dialogo;
    EXPECT_TRUE(dialogo.ErroreElenco().isEmpty());
    EXPECT_EQ(dialogo.elenco().index(0, 1).data().toString(), "BIANCHI");

    ChiudiDichiarazione(true);
    ChiudiTutto();
    EXPECT_TRUE(ContenutoFile(fileIva()) == danneggiato);
}

// The damage text names what the table holds: the catalogue the list of
// the returns, a return's table that one return (by its code) and its part.
TEST(TestoTabellaDanneggiata, NominaCioCheLaTabellaContiene)
{
    const struct {
        const char *tabella;
        const char *contiene;
    } casi[] = {
        {"Catalogo", "Le dichiarazioni che contiene non possono essere elencate né modificate"},
        {"Dichiarazione0ROSSI", "Contiene i dati della Dichiarazione annuale di 'ROSSI': la dichiarazione 'ROSSI' "
                                "non può essere aperta né modificata"},
        {"Comunicazione0AB-12", "Contiene i dati della Comunicazione annuale dati di 'AB-12': la dichiarazione "
                                "'AB-12' non può essere aperta né modificata"},
    };
    for (const auto &c : casi) {
        const QString testo = TestoTabellaDanneggiata(QStringLiteral("/dati/ModelloDicor.mdb"), c.tabella);
        EXPECT_TRUE(testo.contains(QString::fromUtf8(c.contiene))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("'") + c.tabella + QStringLiteral("' non può essere letta")));
        EXPECT_EQ(testo.contains("Le dichiarazioni"), QByteArray(c.tabella) == "Catalogo") << c.tabella;
        // What to do: open again, and only a damage found again asks for the copy.
        EXPECT_TRUE(testo.contains("riaprirlo: se la tabella risulta ancora danneggiata, sostituire il file con "
                                   "una sua copia di sicurezza"))
            << testo.toStdString();
    }
}

// A sound archive keeps its words: an empty catalogue, or none at all, is
// "no returns"; an archive that is not open is not called empty.
TEST_F(ArchivioDanneggiato, UnCatalogoVuotoOAssenteELArchivioNonAperto)
{
    apriIva();
    fvtest::ScriptedInteraction ui;
    for (const bool assente : {false, true}) {
        DatabaseRegistrato("dbIVA").Execute(assente ? "DROP TABLE Catalogo" : "DELETE FROM Catalogo");
        ui.answer(fv::vbOK, QStringLiteral("Nessuna dichiarazione memorizzata!"));
        ApriElenco();
    }
    ChiudiTutto();
    ui.answer(fv::vbOK, QStringLiteral("non è aperto"));
    ApriElenco();
    EXPECT_TRUE(ui.messages().value(2).contains(QDir::toNativeSeparators(fileIva())));
    EXPECT_EQ(elenchiMostrati, 0);
}

} // namespace
