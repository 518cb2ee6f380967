/*
 * Drives the dialog that lists saved declarations as a user would, with clicks and keys on a shown
 * window, against a database holding three saved records. The fixture writes those records through
 * the ordinary save routine, so the list shows what saving put into Catalogo. The tests then read
 * the dialog's model and buttons, and the global state that opening or deleting a declaration
 * changes. That state outlives a test, so tear-down resets the services and closes the declaration
 * before the base fixture finishes.
 */
#include "DatabaseFixture.h"
#include "FakeMainWindow.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/ui/frmApriDichiarazione.h"
#include "common/ScriptedInteraction.h"
#include "classlib/ui/FVButton.h"
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace dicor;

namespace {

class DialogoApri : public fvtest::DatabaseFixture {
protected:
    // The records are saved out of order (ZETA, ALFA1, BIANCHI), so a list in order of saving
    // cannot pass for one sorted by code. The database has to be open before the first memorizza,
    // which saves into it.
    void SetUp() override
    {
        fvtest::DatabaseFixture::SetUp();
        apriIva();
        servizi().CreaRecordB = [](bool) { return QString(1900, u' '); };
        memorizza("ZETA", "B14", "ZETA SPA");
        memorizza("ALFA1", "B14", "ALFA SRL");
        memorizza("BIANCHI", "B12", "BIANCHI");
        // Only ZETA is marked as a lire declaration, so the first column must show "L." for it and
        // "€" for the other two.
        DatabaseRegistrato("dbIVA").Execute("UPDATE Catalogo SET ModelloInLire = 1 WHERE Codice = 'ZETA'");
    }
    void TearDown() override
    {
        servizi() = ServiziEsterni{};
        ChiudiDichiarazione(true);
        fvtest::DatabaseFixture::TearDown();
    }
    // Saves one declaration and closes it again. The caller picks the field that holds the name,
    // because some records use B14 and others B12. A failed assertion leaves only this helper, not
    // the calling test.
    void memorizza(const QString &codice, const char *campoNome, const QString &nome)
    {
        InizializzaDati();
        // Codes have a fixed width of ten: "ALFA1" is stored with five blanks after it, while the
        // dialog shows it without them.
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVA, campoNome, nome);
        AggiungiDato(collIVA, "B29", 1);
        ASSERT_TRUE(SalvaDichiarazione());
        ChiudiDichiarazione(true);
    }
    int contaCatalogo() { return DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo").toInt(); }

    // Reads one column over the whole model. The padding rows come out as empty texts, so callers
    // cut the list with mid() or trim it.
    static QStringList colonna(const frmApriDichiarazione &d, int c)
    {
        QStringList out;
        for (int r = 0; r < d.elenco().rowCount(); ++r)
            out << d.elenco().index(r, c).data().toString();
        return out;
    }
    // Waits until the window is active, so that keys and clicks sent afterwards reach a window
    // that can take the focus.
    static void mostra(frmApriDichiarazione &d)
    {
        d.show();
        QApplication::setActiveWindow(&d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // Runs the pending events so that the buttons have followed the new row before the caller
    // looks at them.
    static void vaiARiga(frmApriDichiarazione &d, int riga)
    {
        d.flxElenco()->setCurrentIndex(d.elenco().index(riga, 1));
        QCoreApplication::processEvents();
    }
    static void premi(frmApriDichiarazione &d, int indice)
    {
        QTest::mouseClick(d.cmdButton()->PulsanteDi(indice), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    fvtest::FakeMainWindow finestra;
    fvtest::ScriptedInteraction ui;
};

TEST_F(DialogoApri, ListsTheCatalogueBySortKeyPaddedToFourteenRows)
{
    frmApriDichiarazione d;
    mostra(d);
    EXPECT_EQ(d.windowTitle(), "Apri dichiarazione");
    EXPECT_EQ(d.elenco().rowCount() + 1, frmApriDichiarazione::RigheMinime); // with the header
    // Three records, then the first padding row as the fourth entry.
    EXPECT_EQ(colonna(d, 1).mid(0, 4), (QStringList{"ALFA1", "BIANCHI", "ZETA", ""}));
    EXPECT_EQ(colonna(d, 0).mid(0, 4), (QStringList{"€", "€", "L.", ""}));
    EXPECT_EQ(colonna(d, 2).first(), "RSSMRA80A01H501U");
    EXPECT_EQ(colonna(d, 3).first().trimmed(), "ALFA SRL");
    EXPECT_EQ(d.elenco().headerData(1, Qt::Horizontal).toString(), "CODICE");
    EXPECT_EQ(d.elenco().headerData(3, Qt::Horizontal).toString(), "DENOMINAZIONE, RAGIONE SOCIALE, COGNOME, NOME");
    // Only OK, Annulla and Elimina show.
    EXPECT_TRUE(d.cmdButton()->PulsanteDi(FVButton::Elimina)->isVisible());
    EXPECT_FALSE(d.cmdButton()->PulsanteDi(FVButton::Applica)->isVisible());
    EXPECT_FALSE(d.cmdButton()->PulsanteDi(FVButton::Stampa)->isVisible());

    // The first row is selected; an empty row disables OK and Elimina.
    EXPECT_EQ(d.CodiceSelezionato(), "ALFA1");
    EXPECT_TRUE(d.cmdButton()->fvokenabled());
    // Records fill rows 0 to 2, so row 5 is one of the padding rows.
    vaiARiga(d, 5);
    EXPECT_TRUE(d.CodiceSelezionato().isEmpty());
    EXPECT_FALSE(d.cmdButton()->fvokenabled());
    EXPECT_FALSE(d.cmdButton()->fveliminaenabled());
    EXPECT_TRUE(d.cmdButton()->fvannullaenabled());
    QTest::keyClick(d.flxElenco(), Qt::Key_Return); // nothing to open
    EXPECT_TRUE(d.isVisible());
    // Ten blanks mean that no declaration is open: Enter on an empty row must leave the code
    // untouched.
    EXPECT_EQ(CodiceCorrente, QString(10, u' '));
}

// Each column keeps its alignment in every row, the empty ones too, and the
// fixed first column is painted like the heading.
TEST_F(DialogoApri, TheColumnsLookAsTheHeadingsSay)
{
    frmApriDichiarazione d;
    mostra(d);
    const struct {
        int colonna;
        Qt::Alignment allineamento;
        bool comeIntestazione;
    } casi[] = {
        {0, Qt::AlignCenter, true},
        {1, Qt::AlignCenter, false},
        {2, Qt::AlignCenter, false},
        {3, Qt::AlignLeft | Qt::AlignVCenter, false},
    };
    // Rows 0 and 2 are the first and last record, row 3 the first empty row and RigheMinime - 2
    // the last row of the model.
    for (const auto &c : casi)
        for (int riga : {0, 2, 3, frmApriDichiarazione::RigheMinime - 2}) {
            SCOPED_TRACE(testing::Message() << "colonna " << c.colonna << " riga " << riga);
            const QModelIndex i = d.elenco().index(riga, c.colonna);
            EXPECT_EQ(i.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), c.allineamento);
            EXPECT_EQ(i.data(Qt::BackgroundRole).value<QBrush>(), c.comeIntestazione ? d.palette().button() : QBrush());
        }
    // The heading counts as one of the RigheMinime rows, so the model's rows run from 0 to
    // RigheMinime - 2.
    EXPECT_TRUE(d.elenco().index(frmApriDichiarazione::RigheMinime - 2, 0).isValid());
    EXPECT_FALSE(d.elenco().index(frmApriDichiarazione::RigheMinime - 1, 0).isValid());
}

// Names are stored without a blank after them, and a name stored with one by
// an earlier save is shown without it too.
TEST_F(DialogoApri, NamesShowWithoutATrailingBlank)
{
    DatabaseRegistrato("dbIVA").Execute("UPDATE Catalogo SET Denominazione = 'ZETA SPA ' WHERE Codice = 'ZETA'");
    frmApriDichiarazione d;
    mostra(d);
    EXPECT_EQ(colonna(d, 3).mid(0, 3), (QStringList{"ALFA SRL", "BIANCHI", "ZETA SPA"}));
}

TEST_F(DialogoApri, EnterOkAndDoubleClickOpenTheChosenReturnEscapeOpensNothing)
{
    enum Modo { Invio, Ok, DoppioClic, Esc };
    for (Modo modo : {Invio, Ok, DoppioClic, Esc}) {
        SCOPED_TRACE(modo);
        // Each round starts with nothing open. Otherwise BIANCHI from the double click would still
        // be open when Esc is checked.
        ChiudiDichiarazione(true);
        frmApriDichiarazione d;
        mostra(d);
        // Row 1 is not the row selected at the start, so a dialog that ignored the choice would
        // open ALFA1 and fail.
        vaiARiga(d, 1);
        switch (modo) {
        case Invio: QTest::keyClick(d.flxElenco(), Qt::Key_Return); break;
        case Ok: premi(d, FVButton::OK); break;
        case DoppioClic: {
            const QRect r = d.flxElenco()->visualRect(d.elenco().index(1, 1));
            // The press of the first click, then the double click, as the user gives them.
            QTest::mouseClick(d.flxElenco()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(d.flxElenco()->viewport(), Qt::LeftButton, {}, r.center());
            break;
        }
        case Esc: QTest::keyClick(d.flxElenco(), Qt::Key_Escape); break;
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(CodiceDichiarazione(), modo == Esc ? QString() : QString("BIANCHI"));
        EXPECT_EQ(d.result(), modo == Esc ? QDialog::Rejected : QDialog::Accepted);
    }
    // One entry for each of the three openings. Esc adds none, nor do the saves made in set-up.
    EXPECT_EQ(finestra.recenti.size(), 3);
    EXPECT_EQ(finestra.recenti.first(), "BIANCHI: BIANCHI (RSSMRA80A01H501U)");
}

// A deleted row is hidden, not taken out of the model, so the later rows keep their numbers and
// ZETA stays at row 2.
TEST_F(DialogoApri, DeletingHidesTheRowAndMovesDownOnlyWhenConfirmed)
{
    frmApriDichiarazione d;
    mostra(d);
    vaiARiga(d, 1);
    ui.answer(fv::vbNo, "BIANCHI - BIANCHI\r\ne le dichiarazioni compilate");
    premi(d, FVButton::Elimina);
    EXPECT_FALSE(d.flxElenco()->isRowHidden(1));
    EXPECT_EQ(d.CodiceSelezionato(), "BIANCHI");
    EXPECT_EQ(contaCatalogo(), 3);

    ui.answer(fv::vbYes, "BIANCHI - BIANCHI");
    premi(d, FVButton::Elimina);
    EXPECT_TRUE(d.flxElenco()->isRowHidden(1));
    EXPECT_EQ(d.CodiceSelezionato(), "ZETA");
    EXPECT_EQ(contaCatalogo(), 2);
    // Deleting also drops the table holding the declaration's data, not just its line in Catalogo.
    EXPECT_FALSE(DatabaseRegistrato("dbIVA").EsisteTabella("Dichiarazione0BIANCHI"));

    // The last data row deleted: the selection moves to an empty row.
    ui.answer(fv::vbYes, "ZETA - ZETA SPA");
    premi(d, FVButton::Elimina);
    // ALFA1 is still listed above, but the selection only moves down, here onto the first padding
    // row.
    EXPECT_TRUE(d.CodiceSelezionato().isEmpty());
    EXPECT_FALSE(d.cmdButton()->fveliminaenabled());
    EXPECT_EQ(contaCatalogo(), 1);
}

TEST_F(DialogoApri, EveryShowingReadsTheCatalogueAfresh)
{
    servizi().MostraElenco = [] { frmApriDichiarazione::Mostra(); };
    QStringList visti;
    // The dialog is modal, so ApriElenco returns only once it is closed. The timer is therefore
    // set beforehand and fires inside the dialog's own event loop, where it reads the list and
    // closes the dialog with Esc.
    auto esamina = [&] {
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<frmApriDichiarazione *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            visti << colonna(*d, 1).join(' ').trimmed();
            QTest::keyClick(d->flxElenco(), Qt::Key_Escape);
        });
    };
    esamina();
    ApriElenco();
    memorizza("CARLO", "B14", "Carlo Srl");
    esamina();
    ApriElenco();
    // CARLO was saved last but takes its place by code, and no dialog is kept from the first
    // showing.
    EXPECT_EQ(visti, (QStringList{"ALFA1 BIANCHI ZETA", "ALFA1 BIANCHI CARLO ZETA"}));
}

} // namespace
