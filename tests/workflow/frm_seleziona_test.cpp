// The selection window as the user drives it: the list of each job, the
// marks, the options menu, the single-return question, and OK down to the
// companion program (a script here) and the main window's commands.
#include "ArchivioForniture.h"
#include "app/FileBlocco.h"
#include "app/ServiziComandi.h"
#include "app/VistaMontaggio.h"
#include "common/IntestazioniGriglia.h"
#include "common/FileInteri.h"
#include "common/ScriptedInteraction.h"
#include "common/TabelleDanneggiate.h"
#include "classlib/ui/FVButton.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/ui/frmSeleziona.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

class FinestraSeleziona : public fvtest::ArchivioForniture {
protected:
    void SetUp() override
    {
        ArchivioForniture::SetUp();
        dichiarazioniAttese(); // ROSSI and VERDI, ready to send
        // Sent already with supply 007, and one marked "XXX".
        dichiarazione(QStringLiteral("GIALLI"), cfVerdi, recordB(cfVerdi, cfIntermediario),
                      fvtest::RigheArchiviate{{"VA001004", "5", 1}}, QStringLiteral("007"));
        dichiarazione(QStringLiteral("NERI"), cfVerdi, recordB(cfVerdi, cfIntermediario),
                      fvtest::RigheArchiviate{{"VA001004", "6", 1}}, QStringLiteral("XXX"));
        // Without the intermediary's data.
        dichiarazione(QStringLiteral("BIANCHI"), cfRossi, recordB(cfRossi, {}),
                      fvtest::RigheArchiviate{{"VA001004", "7", 1}});
    }
    void TearDown() override
    {
        serviziComandi().MostraSelezione = nullptr;
        ArchivioForniture::TearDown();
    }

    // What the grid shows in a cell.
    static QVariant dato(const frmSeleziona &w, int r, int c, int ruolo = Qt::DisplayRole)
    {
        return w.modello().index(r, c).data(ruolo);
    }
    static QString testo(const frmSeleziona &w, int r, int c) { return dato(w, r, c).toString(); }
    static int riga(const frmSeleziona &w, const char *codice)
    {
        for (int r = 0; r < w.modello().rowCount(); ++r)
            if (testo(w, r, frmSeleziona::ColCodice) == QLatin1String(codice))
                return r;
        return -1;
    }
    static QString stato(const frmSeleziona &w, const char *codice)
    {
        return testo(w, riga(w, codice), frmSeleziona::ColCrea);
    }
    static void vaiA(frmSeleziona &w, int r) { w.flxElenco()->setCurrentIndex(w.modello().index(r, 0)); }
};

} // namespace

TEST_F(FinestraSeleziona, FornituraDiDichiarazioniDallElencoAlProgrammaTelematico)
{
    programmaScritto(0);
    frmSeleziona w;
    EXPECT_EQ(w.windowTitle(), "Crea file telematico");
    w.show();
    EXPECT_EQ(w.windowTitle(), "Crea fornitura telematica: presentazione autonoma");

    QTableView *g = w.flxElenco();
    // Five returns, shown with empty lines below.
    EXPECT_EQ(w.modello().rowCount(), 13);
    EXPECT_EQ(stato(w, "ROSSI"), "SI");
    EXPECT_EQ(stato(w, "VERDI"), "SI");
    EXPECT_EQ(stato(w, "GIALLI"), "NO");
    EXPECT_EQ(stato(w, "NERI"), "SI");
    EXPECT_EQ(stato(w, "BIANCHI"), "NO*");
    EXPECT_EQ(testo(w, riga(w, "GIALLI"), frmSeleziona::ColFornitura), "007");
    EXPECT_EQ(testo(w, riga(w, "NERI"), frmSeleziona::ColFornitura), "");
    EXPECT_EQ(dato(w, riga(w, "BIANCHI"), frmSeleziona::ColCodice, Qt::ForegroundRole).value<QBrush>().color(),
              g->palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_TRUE(dato(w, riga(w, "ROSSI"), frmSeleziona::ColCrea, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(w.etcInfo()->isVisible());
    EXPECT_TRUE(w.txtCodiceFornitura()->isVisible());
    EXPECT_EQ(w.txtCodiceFornitura()->text(), "008");
    EXPECT_EQ(w.modello().headerData(frmSeleziona::ColFornitura, Qt::Horizontal).toString(), "FORNITURA CREATA");
    EXPECT_TRUE(g->isColumnHidden(frmSeleziona::ColValuta));
    EXPECT_FALSE(g->isColumnHidden(frmSeleziona::ColFornitura));
    for (QAction *a : w.mnuOpzioni()->actions())
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();

    // The list follows the sort key; its first row is current.
    ASSERT_EQ(riga(w, "BIANCHI"), 0);
    EXPECT_EQ(g->currentIndex().row(), 0);
    EXPECT_EQ(w.cmdSeleziona()->text(), "&Seleziona");
    // No to the question on BIANCHI changes nothing; the cursor moves on.
    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbNo, "della sola dichiarazione BIANCHI - DITTA BIANCHI (" + cfRossi
                                     + ") e alla esclusione di tutte le altre ?");
        w.cmdSeleziona_Click();
        EXPECT_EQ(domande.asked()[0].title, "Attenzione");
        EXPECT_EQ(domande.asked()[0].style, fv::vbYesNo | fv::vbExclamation);
    }
    EXPECT_EQ(stato(w, "BIANCHI"), "NO*");
    EXPECT_EQ(g->currentIndex().row(), 1);

    // Exclude ROSSI by hand, then select the returns already sent.
    vaiA(w, riga(w, "ROSSI"));
    w.cmdSeleziona_Click();
    EXPECT_EQ(stato(w, "ROSSI"), "NO");
    EXPECT_EQ(g->currentIndex().row(), riga(w, "ROSSI") + 1);
    w.mnuSelect_Click(SelezionaInviate);
    EXPECT_EQ(stato(w, "GIALLI"), "SI");
    EXPECT_EQ(stato(w, "BIANCHI"), "NO*");
    w.mnuSelect_Click(InvertiSelezione);
    EXPECT_EQ(stato(w, "ROSSI"), "SI");
    EXPECT_EQ(stato(w, "GIALLI"), "NO");
    EXPECT_EQ(stato(w, "VERDI"), "NO");
    EXPECT_EQ(stato(w, "BIANCHI"), "NO*");
    w.mnuSelect_Click(SelezionaNonInviate); // VERDI and NERI back
    EXPECT_EQ(stato(w, "VERDI"), "SI");
    EXPECT_EQ(stato(w, "NERI"), "SI");
    w.mnuSelect_Click(EscludiTutte);
    vaiA(w, riga(w, "ROSSI"));
    w.cmdSeleziona_Click();
    vaiA(w, riga(w, "VERDI"));
    w.cmdSeleziona_Click();

    QImage immagine = w.grab().toImage();
    EXPECT_FALSE(immagine.isNull());
    immagine.save(home.file("seleziona.png"));

    // OK writes IVA16008.FV and hands it to the companion program, which
    // gets the file's full path as its one argument.
    fvtest::ScriptedInteraction domande;
    w.cmdButton_ButtonClick(FVButton::OK);
    EXPECT_TRUE(domande.asked().isEmpty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.FileScritto(), cartellaFile + "IVA16008.FV");
    EXPECT_EQ(argomentiRicevuti(), QStringList{cartellaFile + "IVA16008.FV"});
    const QByteArray scritto = leggi(w.FileScritto());
    const QByteArray previsto = atteso("IVA16007.FV");
    EXPECT_EQ(scritto, previsto);
    EXPECT_EQ(fornitura("ROSSI"), "008");
    EXPECT_EQ(fornitura("VERDI"), "008");
    EXPECT_EQ(fornitura("GIALLI"), "007");
    EXPECT_EQ(fornitura("NERI"), "XXX");
}

// The list keeps no record B text of its rows: it shows none.
TEST_F(FinestraSeleziona, LElencoNonTieneIRecordB)
{
    frmSeleziona w;
    w.show();
    ASSERT_EQ(w.elenco().Conta(), 5);
    for (int r = 0; r < w.elenco().Conta(); ++r) {
        const RigaSelezione riga = w.elenco().Riga(r);
        const VoceCatalogo &v = riga.voce;
        SCOPED_TRACE(v.codice.toStdString());
        EXPECT_TRUE(v.recordB.isEmpty());
        // Nor the intermediary's code: only that record B is there.
        ASSERT_TRUE(v.sintesiB.has_value());
        EXPECT_TRUE(v.sintesiB->intermediario.isEmpty());
        EXPECT_TRUE(v.haRecordB());
    }
    // What was weighed on it stays: BIANCHI, without the intermediary, goes alone.
    EXPECT_EQ(stato(w, "BIANCHI"), "NO*");
    EXPECT_EQ(stato(w, "ROSSI"), "SI");
}

TEST_F(FinestraSeleziona, UnaDichiarazioneSenzaIntermediarioVaDaSola)
{
    programmaScritto(0);
    frmSeleziona w;
    w.show();
    QTableView *g = w.flxElenco();
    vaiA(w, riga(w, "BIANCHI"));
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbYes, "della sola dichiarazione BIANCHI");
    // Enter in the list is the selection action.
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    const QByteArray scritto = leggi(cartellaFile + "IVA16008.FV");
    ASSERT_EQ(scritto.size(), 4 * 1900); // A, B, D, Z
    EXPECT_EQ(scritto.mid(1900 + 1, 16), cfRossi.toLatin1());
    EXPECT_EQ(scritto.mid(3 * 1900 + 15, 18), "000000001000000001");
    EXPECT_EQ(fornitura("BIANCHI"), "008");
    EXPECT_EQ(fornitura("ROSSI"), "");
    EXPECT_EQ(stato(w, "BIANCHI"), "SI*");
    EXPECT_EQ(dato(w, riga(w, "BIANCHI"), 0, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(stato(w, "ROSSI"), "NO");
}

TEST_F(FinestraSeleziona, ProgrammaTelematicoMancanteOInErrore)
{
    // Missing: told before anything is written; the window closes.
    fvsettings::writeString(QString::fromLatin1(ImpostazioneProgrammaTelematico), home.file("manca/sendrix"));
    {
        frmSeleziona w;
        w.show();
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, "Per poter stampare le dichiarazioni IVA occorre che sia installato il programma");
        w.cmdButton_ButtonClick(FVButton::OK);
        EXPECT_EQ(domande.asked()[0].title, "Stampa modello IVA");
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(fileNellaCartella().isEmpty());
        EXPECT_EQ(fornitura("ROSSI"), "");
    }
    // Ending with an error: the file stays written, the user is told.
    programmaScritto(3);
    frmSeleziona w;
    w.show();
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "è terminato con un errore (codice 3).");
    w.cmdButton_ButtonClick(FVButton::OK);
    EXPECT_EQ(argomentiRicevuti().size(), 1);
    EXPECT_EQ(fornitura("ROSSI"), "008");
}

TEST_F(FinestraSeleziona, UnFileDaNonSostituireLasciaApertaLaFinestra)
{
    programmaScritto(0);
    fileEsistente("IVA16008.FV", {});
    frmSeleziona w;
    w.show();
    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbNo, "esiste già");
        w.cmdButton_ButtonClick(FVButton::OK);
    }
    EXPECT_TRUE(w.isVisible());
    // Another number: written.
    w.txtCodiceFornitura()->setText(QStringLiteral("12"));
    fvtest::ScriptedInteraction domande;
    w.cmdButton_ButtonClick(FVButton::OK);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.txtCodiceFornitura()->text(), "012");
    EXPECT_TRUE(QFile::exists(cartellaFile + "IVA16012.FV"));
    EXPECT_EQ(fornitura("ROSSI"), "012");
}

TEST_F(FinestraSeleziona, ComunicazioniEStampa)
{
    programmaScritto(0);
    comunicazioneAttesa(); // CAFFE, marked for sending
    {
        frmSeleziona w;
        w.IsComunicazione = true;
        w.show();
        EXPECT_EQ(w.windowTitle(), "Crea fornitura telematica");
        EXPECT_EQ(stato(w, "CAFFE"), "SI");
        EXPECT_EQ(stato(w, "ROSSI"), "NO*");
        EXPECT_EQ(w.txtCodiceFornitura()->text(), "001");
        fvtest::ScriptedInteraction domande;
        w.cmdButton_ButtonClick(FVButton::OK);
        EXPECT_EQ(leggi(cartellaFile + "IVC16001.FV"), atteso("IVC16003.FV"));
        EXPECT_EQ(fornitura("CAFFE", true), "001");
    }
    for (const bool comunicazione : {false, true}) {
        SCOPED_TRACE(comunicazione);
        QFile::remove(registro);
        frmSeleziona w;
        w.IsStampa = true;
        w.IsComunicazione = comunicazione;
        w.show();
        EXPECT_EQ(w.windowTitle(),
                  comunicazione ? "Stampa comunicazioni annuali dati IVA" : "Stampa dichiarazioni");
        EXPECT_EQ(w.modello().headerData(frmSeleziona::ColCrea, Qt::Horizontal).toString(), "STAMPA");
        EXPECT_TRUE(w.flxElenco()->isColumnHidden(frmSeleziona::ColFornitura));
        EXPECT_FALSE(w.txtCodiceFornitura()->isVisible());
        EXPECT_FALSE(w.etcInfo()->isVisible());
        int visibili = 0;
        for (QAction *a : w.mnuOpzioni()->actions())
            visibili += a->isVisible() && !a->isSeparator();
        EXPECT_EQ(visibili, 3);
        for (const char *codice : {"ROSSI", "BIANCHI", "GIALLI"})
            EXPECT_EQ(stato(w, codice), "SI");
        fvtest::ScriptedInteraction domande;
        w.cmdButton_ButtonClick(FVButton::OK);
        EXPECT_EQ(w.FileScritto(), cartellaFile + "DICOR2016.DAT");
        EXPECT_TRUE(argomentiRicevuti().isEmpty()) << "the caller prints";
    }
    EXPECT_EQ(fornitura("ROSSI"), "");
}

// Every job's list reads its headings in full with the fonts of today: the
// window grows for the name's heading, its bar and note move and widen with
// the grid, and it stays centred where it was placed.
TEST_F(FinestraSeleziona, OgniIntestazioneSiLeggeIntera)
{
    for (const auto &[stampa, comunicazione] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(QStringLiteral("stampa %1, comunicazione %2").arg(stampa).arg(comunicazione).toStdString());
        frmSeleziona w;
        w.IsStampa = stampa;
        w.IsComunicazione = comunicazione;
        const int larghezza = w.width();
        const int marginBarra = larghezza - w.cmdButton()->geometry().right();
        w.move(100, 100);
        QTableView *g = w.flxElenco();
        // As a list of more rows than the grid holds shows it.
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        w.show();
        EXPECT_EQ(fvtest::IntestazioniTagliate(g), std::vector<std::string>());
        const int crescita = w.width() - larghezza;
        EXPECT_GE(crescita, 0);
        EXPECT_EQ(w.x(), 100 - crescita / 2);
        // The bar keeps its place at the right edge, and the note is as wide as the grid.
        EXPECT_EQ(w.width() - w.cmdButton()->geometry().right(), marginBarra);
        EXPECT_EQ(w.etcInfo()->width(), g->width());
    }
}

// A new archive, where no return has been saved yet, has no catalogue: every
// list opens empty and without a message.
TEST_F(FinestraSeleziona, UnArchivioNuovoDaUnElencoVuotoSenzaMessaggi)
{
    DatabaseRegistrato(ChiaveDbIva).Execute(QStringLiteral("DROP TABLE Catalogo"));
    const struct {
        bool stampa;
        bool comunicazione;
    } casi[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto &c : casi) {
        SCOPED_TRACE(testing::Message() << "stampa " << c.stampa << " comunicazione " << c.comunicazione);
        fvtest::ScriptedInteraction domande;
        frmSeleziona w;
        w.IsStampa = c.stampa;
        w.IsComunicazione = c.comunicazione;
        w.show();
        EXPECT_TRUE(domande.asked().isEmpty());
        EXPECT_TRUE(w.isEnabled());
        for (int r = 0; r < w.modello().rowCount(); ++r)
            EXPECT_TRUE(testo(w, r, frmSeleziona::ColCodice).isEmpty()) << r;
        w.cmdButton_ButtonClick(FVButton::OK);
        EXPECT_TRUE(domande.asked().isEmpty());
        EXPECT_TRUE(w.FileScritto().isEmpty());
    }
}

// A catalogue whose pages are damaged (the file's header and schema sound)
// is told as such, with the file and the table, never shown as an empty list;
// the same for the archive's returns that the supply reads.
TEST_F(FinestraSeleziona, UnCatalogoDanneggiatoSiDiceNonLetto)
{
    // Damaged under the open archive, which then reads the file afresh.
    ASSERT_GE(fvtest::DanneggiaTabella(fileIva(), QStringLiteral("Catalogo")).size(), 2);
    DatabaseRegistrato(ChiaveDbIva).DimenticaPagine();
    const QByteArray danneggiato = fvtest::ContenutoFile(fileIva());
    const auto damage = [this](const QString &testo) {
        EXPECT_TRUE(testo.contains(QDir::toNativeSeparators(fileIva()))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("la tabella 'Catalogo' non può essere letta"))) << testo.toStdString();
    };
    for (const bool stampa : {false, true}) {
        SCOPED_TRACE(stampa);
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, QStringLiteral("Impossibile leggere l'elenco delle dichiarazioni archiviate."));
        frmSeleziona w;
        w.IsStampa = stampa;
        w.show();
        ASSERT_EQ(domande.messages().size(), 1);
        damage(domande.messages().value(0));
        for (int r = 0; r < w.modello().rowCount(); ++r)
            EXPECT_TRUE(testo(w, r, frmSeleziona::ColCodice).isEmpty()) << r;
    }
    EXPECT_FALSE(LeggiCatalogo(OrdineCatalogo::CodiceFiscale));
    damage(ErroreLetturaCatalogo());
    ChiudiTutto();
    EXPECT_TRUE(fvtest::ContenutoFile(fileIva()) == danneggiato);
}

// On a network folder that still shows the catalogue's pages as they were
// before another computer wrote them, the list reads the catalogue again
// after the wait: every return listed once, and nothing told or marked.
TEST_F(FinestraSeleziona, UnCatalogoVistoVecchioSiRileggeDopoLAttesa)
{
    const ChiamateFile sistema = ImpostaChiamateFile(ChiamateDiSistema());
    ChiamateFile montaggio = sistema;
    montaggio.elencabile = [](const char *) { return false; };
    ImpostaChiamateFile(montaggio);
    const QByteArray intero = fvtest::ContenutoFile(fileIva());
    int attese = 0;
    const AttesaVista prima = ImpostaAttesaVista([&](qint64, const std::atomic<bool> *) {
        ++attese;
        EXPECT_TRUE(fvtest::ScriviFile(fileIva(), intero));
    });
    const auto ripristina = qScopeGuard([&] {
        ImpostaAttesaVista(prima);
        ImpostaChiamateFile(sistema);
    });
    ASSERT_GE(fvtest::DanneggiaTabella(fileIva(), QStringLiteral("Catalogo")).size(), 2);
    DatabaseRegistrato(ChiaveDbIva).DimenticaPagine();

    fvtest::ScriptedInteraction domande;
    frmSeleziona w;
    w.show();
    EXPECT_TRUE(domande.messages().isEmpty()) << domande.messages().value(0).toStdString();
    EXPECT_EQ(attese, 1);
    QStringList codici;
    for (int r = 0; r < w.modello().rowCount(); ++r)
        if (!testo(w, r, frmSeleziona::ColCodice).isEmpty())
            codici << testo(w, r, frmSeleziona::ColCodice).trimmed();
    codici.sort();
    EXPECT_EQ(codici, (QStringList{"BIANCHI", "GIALLI", "NERI", "ROSSI", "VERDI"}));
    EXPECT_FALSE(TabellaIlleggibile(ChiaveDbIva, ChiaveCatalogo));
}

// A name stored with a blank after it by an earlier save shows without it:
// no double blank before the fiscal code.
TEST_F(FinestraSeleziona, UnNomeArchiviatoConUnoSpazioFinaleSiMostraSenza)
{
    dichiarazione(QStringLiteral("MARIO"), cfRossi, recordB(cfRossi, cfIntermediario),
                  fvtest::RigheArchiviate{{"VA001004", "8", 1}}, {}, std::nullopt, false, {},
                  QStringLiteral("ROSSI MARIO "));
    for (const bool comunicazione : {false, true}) {
        SCOPED_TRACE(comunicazione);
        frmSeleziona w;
        w.IsComunicazione = comunicazione;
        w.show();
        EXPECT_EQ(testo(w, riga(w, "MARIO"), frmSeleziona::ColDenominazione),
                  "ROSSI MARIO (" + cfRossi + ")");
    }
}

TEST_F(FinestraSeleziona, AnnullaEscEOkSenzaSelezioneNonScrivonoNulla)
{
    programmaScritto(0);
    const std::function<void(frmSeleziona &)> modi[] = {
        [](frmSeleziona &w) { w.cmdButton_ButtonClick(FVButton::Annulla); },
        [](frmSeleziona &w) { QTest::keyClick(w.flxElenco(), Qt::Key_Escape); },
        [](frmSeleziona &w) { w.close(); },
        [](frmSeleziona &w) {
            w.mnuSelect_Click(EscludiTutte);
            w.cmdButton_ButtonClick(FVButton::OK);
        },
    };
    for (const auto &modo : modi) {
        frmSeleziona w;
        w.show();
        fvtest::ScriptedInteraction domande;
        modo(w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(w.FileScritto().isEmpty());
    }
    EXPECT_TRUE(fileNellaCartella().isEmpty());
    EXPECT_TRUE(argomentiRicevuti().isEmpty());
}

TEST_F(FinestraSeleziona, ComandiDellaFinestraPrincipale)
{
    RegistraSelezione();
    ASSERT_TRUE(serviziComandi().MostraSelezione);
    QString titolo;
    bool stampa = true;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<frmSeleziona *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        titolo = w->windowTitle();
        stampa = w->IsStampa;
        w->cmdButton_ButtonClick(FVButton::Annulla);
    });
    serviziComandi().MostraSelezione(false, true);
    EXPECT_EQ(titolo, "Crea fornitura telematica");
    EXPECT_FALSE(stampa);
}
