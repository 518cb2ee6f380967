// A data folder on a mount that shows old sizes (as sshfs does for a while
// after another computer has written), stood for by a folder of the local
// disk that the program takes for a network mount: what the mount would show
// is what the file holds until the wait for the mount's memory is over, and
// the true file is put in place during that wait, as the mount would then
// show it.
#include "DatabaseFixture.h"
#include "FakeMainWindow.h"
#include "common/ScriptedInteraction.h"
#include "common/FileInteri.h"
#include "app/FileBlocco.h"
#include "app/ServiziEsterni.h"
#include "app/VistaMontaggio.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/ui/frmApriDichiarazione.h"
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <functional>

using namespace dicor;
using fvtest::ScriptedInteraction;

namespace {

using fvtest::ContenutoFile;
using fvtest::ScriviFile;

class VistaMontaggioTest : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        sistema_ = ImpostaChiamateFile(ChiamateDiSistema());
        attesaPrima_ = ImpostaAttesaVista([this](qint64 millisecondi, const std::atomic<bool> *) {
            attese.push_back(millisecondi);
            if (duranteLAttesa)
                duranteLAttesa();
        });
    }
    void TearDown() override
    {
        ImpostaAttesaVista(attesaPrima_);
        ImpostaChiamateFile(sistema_);
        fvtest::DatabaseFixture::TearDown();
    }
    // The data folder taken for a network mount (true) or the local disk.
    void suMontaggio(bool montaggio)
    {
        ChiamateFile c = sistema_;
        if (montaggio)
            c.elencabile = [](const char *) { return false; };
        ImpostaChiamateFile(c);
    }
    // The archive with enough declarations to span many pages; its bytes.
    QByteArray archivioDiMoltePagine()
    {
        riempiCatalogoDiMoltePagine();
        const QByteArray intero = ContenutoFile(fileIva());
        EXPECT_GT(intero.size(), 64 * 1024);
        auto db = Database::Apri(fileIva(), false, true);
        EXPECT_EQ(db->Valore("PRAGMA page_size").toInt(), 4096);
        for (auto l = db->Leggi("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'Catalogo'"); l->Avanza();)
            radici << l->Campo(0).toInt();
        EXPECT_EQ(radici.size(), 2); // the table and its index of codes
        return intero;
    }
    int catalogo() { return DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo").toInt(); }

    std::vector<qint64> attese;
    std::function<void()> duranteLAttesa;
    QList<int> radici;

private:
    ChiamateFile sistema_;
    AttesaVista attesaPrima_;
};

// How the file is seen before the wait: what another computer's writing
// looks like through a mount that keeps old attributes.
struct VistaVecchia {
    const char *nome;
    // `radici`: the first pages of the catalogue and of its index (numbers
    // from 1).
    std::function<QByteArray(const QByteArray &intero, const QList<int> &radici)> vista;
};

const VistaVecchia kVisteVecchie[] = {
    // Grown elsewhere, its old size still shown: shorter than its header says.
    {"shorter than its header", [](const QByteArray &intero, const QList<int> &) { return intero.left(16 * 1024); }},
    // Just made elsewhere, still shown empty.
    {"empty", [](const QByteArray &, const QList<int> &) { return QByteArray(); }},
    // Still shown with less than a header.
    {"part of a header", [](const QByteArray &intero, const QList<int> &) { return intero.left(40); }},
    // Its size right, but pages of the catalogue seen as they were not yet
    // written: the damage shows only when the catalogue is read.
    {"catalogue pages not yet seen",
     [](const QByteArray &intero, const QList<int> &radici) {
         QByteArray v = intero;
         for (const int radice : radici)
             v.replace((radice - 1) * 4096, 4096, QByteArray(4096, '\0'));
         return v;
     }},
};

} // namespace

// The opening on the mount finds the file damaged, short or empty at first
// sight, tells nothing and asks nothing, waits for the mount's memory to go
// and then opens the whole file, read at once or in the background.
TEST_F(VistaMontaggioTest, UnArchivioVistoVecchioSiApreDopoLAttesa)
{
    const QByteArray intero = archivioDiMoltePagine();
    for (const VistaVecchia &caso : kVisteVecchie) {
        for (const bool inSottofondo : {false, true}) {
            SCOPED_TRACE(std::string(caso.nome) + (inSottofondo ? ", in the background" : ""));
            suMontaggio(true);
            ASSERT_TRUE(ScriviFile(fileIva(), caso.vista(intero, radici)));
            attese.clear();
            duranteLAttesa = [&] { ASSERT_TRUE(ScriviFile(fileIva(), intero)); };
            ScriptedInteraction ui; // nothing is told or asked
            ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true, inSottofondo));
            EXPECT_EQ(catalogo(), 300);
            EXPECT_EQ(attese, std::vector<qint64>{VitaCacheAttributi()});
            EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA integrity_check").toString(), "ok");
            EXPECT_TRUE(ui.messages().isEmpty());
            ChiudiTutto();
        }
    }
}

// The layer's own reading in the background, on a file that looks damaged
// only once it is read: it reads the file again after the wait, on its own
// thread, and the first use of the database finds it whole.
TEST_F(VistaMontaggioTest, LaLetturaInSottofondoRileggeDopoLAttesa)
{
    const QByteArray intero = archivioDiMoltePagine();
    suMontaggio(true);
    ASSERT_TRUE(ScriviFile(fileIva(), intero.left(16 * 1024)));
    duranteLAttesa = [&] { ASSERT_TRUE(ScriviFile(fileIva(), intero)); };
    auto db = Database::ApriSchemaInSottofondo(fileIva(), ChiaveCatalogo);
    EXPECT_EQ(db->Valore("SELECT count(*) FROM Catalogo").toInt(), 300);
    EXPECT_EQ(attese.size(), 1u);
}

// A file that is truly damaged is told damaged: on the mount after one wait
// (it looked the same after it), on the local disk at once; in neither case
// is anything offered or changed.
TEST_F(VistaMontaggioTest, UnArchivioDanneggiatoRestaDanneggiato)
{
    const QByteArray intero = archivioDiMoltePagine();
    for (const VistaVecchia &caso : kVisteVecchie) {
        for (const bool montaggio : {true, false}) {
            if (QByteArray(caso.nome) == "empty")
                continue; // an empty file is a question, not a damage
            SCOPED_TRACE(std::string(caso.nome) + (montaggio ? ", on a mount" : ", on the local disk"));
            suMontaggio(montaggio);
            const QByteArray danneggiato = caso.vista(intero, radici);
            ASSERT_TRUE(ScriviFile(fileIva(), danneggiato));
            attese.clear();
            ScriptedInteraction ui;
            ui.answer(fv::vbOK, "Errore nell'apertura del database '" + archivi + "ModelloDicor'\r\nErrore 3049 ");
            EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
            EXPECT_TRUE(ui.messages().value(0).contains("danneggiato"));
            EXPECT_EQ(attese.size(), montaggio ? 1u : 0u);
            EXPECT_TRUE(ContenutoFile(fileIva()) == danneggiato);
            EXPECT_FALSE(DatabaseAperto("dbIVA"));
        }
    }
}

// A file still shown empty after the wait is what it is: the user is asked,
// as on the local disk, but only after the wait.
TEST_F(VistaMontaggioTest, UnFileVuotoSiChiedeSoloDopoLAttesa)
{
    suMontaggio(true);
    ASSERT_TRUE(ScriviFile(fileIva(), QByteArray()));
    Database::ImpostaAttesaPredefinita(100); // the wait for another installation's making of it
    const auto ripristina = qScopeGuard([] { Database::ImpostaAttesaPredefinita(15000); });
    ScriptedInteraction ui;
    duranteLAttesa = [&] { EXPECT_TRUE(ui.asked().isEmpty()); };
    // The No is the caller's to tell: nothing more is shown here.
    ui.answer(fv::vbNo, "è vuoto");
    EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
    EXPECT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(attese.size(), 1u);
    EXPECT_EQ(QFileInfo(fileIva()).size(), 0);
}

// A journal shown beside the file on the mount, which the engine would roll
// back: it is left alone until the wait is over. One that was only still
// shown (another computer had finished with it) is never rolled back; one
// that is still there after the wait is, as a journal left by a write cut
// short.
TEST_F(VistaMontaggioTest, UnDiarioSiGiudicaDopoLAttesa)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    ChiudiTutto();
    const QString diario = fileIva() + "-journal";
    // A journal of a transaction that was then committed: rolled back, it
    // would take the declarations away again.
    QByteArray copiaDiario;
    {
        auto db = Database::Apri(fileIva(), false);
        db->Execute("PRAGMA cache_size=1");
        db->Execute("BEGIN");
        for (int i = 0; i < 200; ++i)
            db->Execute("INSERT INTO Catalogo (Codice, CodiceFiscale) VALUES (?, ?)",
                        {QStringLiteral("C%1").arg(i), QString(500, 'x')});
        copiaDiario = ContenutoFile(diario);
        db->Execute("COMMIT");
        db->Close();
    }
    ASSERT_GT(copiaDiario.size(), 512);
    ASSERT_FALSE(QFile::exists(diario));
    const QByteArray dopo = ContenutoFile(fileIva());

    for (const bool ancoraLi : {false, true}) {
        SCOPED_TRACE(ancoraLi ? "still there after the wait" : "gone during the wait");
        ASSERT_TRUE(ScriviFile(fileIva(), dopo));
        suMontaggio(true);
        ASSERT_TRUE(ScriviFile(diario, copiaDiario));
        attese.clear();
        duranteLAttesa = [&] {
            // Nothing was rolled back before the wait.
            EXPECT_TRUE(ContenutoFile(fileIva()) == dopo);
            EXPECT_TRUE(QFile::exists(diario));
            if (!ancoraLi)
                QFile::remove(diario);
        };
        ScriptedInteraction ui;
        ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
        EXPECT_EQ(attese.size(), 1u);
        EXPECT_EQ(catalogo(), ancoraLi ? 0 : 200);
        EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA integrity_check").toString(), "ok");
        ChiudiTutto();
        EXPECT_FALSE(QFile::exists(diario));
    }
}

// On the local disk nothing waits: a journal left beside the file is rolled
// back by the opening at once, as ever.
TEST_F(VistaMontaggioTest, SulDiscoLocaleNullaAttende)
{
    const QByteArray intero = archivioDiMoltePagine();
    suMontaggio(false);
    ScriptedInteraction ui;
    ASSERT_TRUE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
    EXPECT_EQ(catalogo(), 300);
    EXPECT_TRUE(attese.empty());
    EXPECT_TRUE(ContenutoFile(fileIva()) == intero);
}

// A table opened after the database (the catalogue of the open dialog): one
// that looks damaged on the mount is read again after the wait, and is never
// made anew from the template on that first sight; on the local disk the
// failure is told at once, as ever.
TEST_F(VistaMontaggioTest, UnaTabellaVistaVecchiaSiRileggeDopoLAttesa)
{
    const QByteArray intero = archivioDiMoltePagine();
    const VistaVecchia &pagine = kVisteVecchie[3];
    ASSERT_STREQ(pagine.nome, "catalogue pages not yet seen");
    for (const bool montaggio : {true, false}) {
        SCOPED_TRACE(montaggio ? "on a mount" : "on the local disk");
        suMontaggio(montaggio);
        ASSERT_TRUE(ScriviFile(fileIva(), intero));
        apriIva();
        // Another computer's writing, not yet seen whole.
        ASSERT_TRUE(ScriviFile(fileIva(), pagine.vista(intero, radici)));
        attese.clear();
        duranteLAttesa = [&] { ASSERT_TRUE(ScriviFile(fileIva(), intero)); };
        ScriptedInteraction ui;
        if (!montaggio)
            ui.answer(fv::vbOK, "è danneggiato: la tabella 'Catalogo' non può essere letta"); // never made anew
        EXPECT_EQ(ApriTabella("dbIVA", "Catalogo", dbOpenSnapshot, 0, "Catalogo", true), montaggio);
        EXPECT_EQ(attese.size(), montaggio ? 1u : 0u);
        if (montaggio) {
            EXPECT_EQ(Tabella("Catalogo").RecordCount(), 300);
            EXPECT_TRUE(ui.messages().isEmpty());
        }
        ChiudiTutto();
    }
}

namespace {

// Every read of the catalogue that can mark it unreadable, made while the
// mount still shows its pages as they were before another computer wrote
// them (and shows them whole once the wait is over). `leggi` answers whether
// the read went through.
struct LetturaDelCatalogo {
    const char *nome;
    std::function<bool()> leggi;
};

class CatalogoVistoVecchio : public VistaMontaggioTest {
protected:
    void SetUp() override
    {
        VistaMontaggioTest::SetUp();
        servizi().CreaRecordB = [](bool) { return QString(); };
        servizi().MostraElenco = [this] { ++elenchi; };
        servizi().MostraInformativa = [] {};
        riempiCatalogoDiMoltePagine();
        apriIva();
        InizializzaDati();
        CodiceCorrente = QStringLiteral("ROSSI").leftJustified(10, u' ');
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
        AggiungiDato(collIVA, "B29", 1);
        ASSERT_TRUE(SalvaDichiarazione());
        ChiudiDichiarazione(true);
        ChiudiTutto();
        intero = ContenutoFile(fileIva());
        auto db = Database::Apri(fileIva(), false, true);
        for (auto l = db->Leggi("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'Catalogo'"); l->Avanza();)
            radici << l->Campo(0).toInt();
        ASSERT_EQ(radici.size(), 2);
    }
    void TearDown() override
    {
        ChiudiDichiarazione(true);
        servizi() = ServiziEsterni{};
        VistaMontaggioTest::TearDown();
    }
    // The archive open on the mount with the return ROSSI (its tables
    // read), then the catalogue's pages shown as they were not yet written.
    void apriEVediVecchio()
    {
        suMontaggio(true);
        ASSERT_TRUE(ScriviFile(fileIva(), intero));
        apriIva();
        ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
        ASSERT_TRUE(ScriviFile(fileIva(), kVisteVecchie[3].vista(intero, radici)));
        DatabaseRegistrato("dbIVA").DimenticaPagine();
        attese.clear();
    }

    fvtest::FakeMainWindow finestra;
    QByteArray intero;
    int elenchi = 0;
};

} // namespace

// A read that finds the catalogue damaged at first sight, and whole after
// the wait, neither tells nor marks anything: the read goes through, and so
// does the save after it.
TEST_F(CatalogoVistoVecchio, UnaLetturaFalsaNonSegnaIlCatalogo)
{
    const LetturaDelCatalogo letture[] = {
        {"the save's look-up of the code", [] { return SalvaDichiarazione(); }},
        {"opening a return to edit (the recent list)", [] { return ApriDichiarazione("ROSSI", false); }},
        {"File > Apri", [this] { ApriElenco(); return elenchi == 1; }},
        {"the open dialog's list",
         [] {
             frmApriDichiarazione dialogo;
             return dialogo.ErroreElenco().isEmpty() && dialogo.elenco().index(300, 1).data().toString() != "";
         }},
        {"a new return's look-up of its code",
         [] {
             fvtest::ScriptedInteraction domanda;
             domanda.input(QStringLiteral("ROSSI"));
             return NuovaDichiarazione(false) && CodiceCorrente.trimmed() == "ROSSI";
         }},
    };
    for (const LetturaDelCatalogo &lettura : letture) {
        SCOPED_TRACE(lettura.nome);
        elenchi = 0;
        apriEVediVecchio();
        duranteLAttesa = [&] { ASSERT_TRUE(ScriviFile(fileIva(), intero)); };
        ScriptedInteraction ui; // nothing is told
        EXPECT_TRUE(lettura.leggi());
        EXPECT_EQ(attese, std::vector<qint64>{VitaCacheAttributi()});
        EXPECT_FALSE(TabellaIlleggibile("dbIVA", ChiaveCatalogo));
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().value(0).toStdString();
        // The save goes through, without another wait.
        ASSERT_TRUE(ApriDichiarazione("ROSSI", true));
        AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SPA"));
        EXPECT_TRUE(SalvaDichiarazione());
        EXPECT_EQ(attese.size(), 1u);
        EXPECT_EQ(DatabaseRegistrato("dbIVA")
                      .Valore("SELECT Denominazione FROM Catalogo WHERE Codice = 'ROSSI'")
                      .toString(),
                  "ROSSI SPA");
        ChiudiDichiarazione(true);
        ChiudiTutto();
        duranteLAttesa = nullptr;
    }
}

// A catalogue still damaged after the wait is told (saying that it was read
// twice) and marked: the save is refused, then refused again without
// another wait, and nothing is written.
TEST_F(CatalogoVistoVecchio, UnDannoVeroSiDiceDopoLaSecondaLettura)
{
    apriEVediVecchio();
    const QByteArray vecchio = ContenutoFile(fileIva());
    ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("la tabella 'Catalogo' non può essere letta, neanche una seconda volta"));
    EXPECT_FALSE(SalvaDichiarazione());
    EXPECT_EQ(attese.size(), 1u);
    EXPECT_TRUE(TabellaIlleggibile("dbIVA", ChiaveCatalogo));
    ui.answer(fv::vbOK, QStringLiteral("'Catalogo'"));
    EXPECT_FALSE(SalvaDichiarazione());
    EXPECT_EQ(attese.size(), 1u);
    ChiudiDichiarazione(true);
    ChiudiTutto();
    EXPECT_TRUE(ContenutoFile(fileIva()) == vecchio);
}

// A return whose own table looks damaged at first sight, and whole after the
// wait, opens with each of its values once, and without a word.
TEST_F(CatalogoVistoVecchio, UnaDichiarazioneVistaVecchiaSiApreUnaVolta)
{
    apriEVediVecchio();
    ASSERT_TRUE(ScriviFile(fileIva(), intero));
    QList<int> pagine;
    {
        auto db = Database::Apri(fileIva(), false, true);
        for (auto l = db->Leggi("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'Dichiarazione0ROSSI'");
             l->Avanza();)
            pagine << l->Campo(0).toInt();
    }
    ASSERT_FALSE(pagine.isEmpty());
    ASSERT_TRUE(ScriviFile(fileIva(), kVisteVecchie[3].vista(intero, pagine)));
    DatabaseRegistrato("dbIVA").DimenticaPagine();
    duranteLAttesa = [&] { ASSERT_TRUE(ScriviFile(fileIva(), intero)); };
    ScriptedInteraction ui;
    ASSERT_TRUE(ApriDichiarazione("ROSSI", false));
    EXPECT_EQ(attese.size(), 1u);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(TabellaIlleggibile("dbIVA", "Dichiarazione0ROSSI"));
    EXPECT_EQ(collIVA.Count(), 3);
    EXPECT_EQ(TestoDato(collIVA.Valore("B14")), "ROSSI SRL");
    EXPECT_TRUE(righeNonGestite.empty());
    EXPECT_TRUE(SalvaDichiarazione());
}
