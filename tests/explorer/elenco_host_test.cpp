// The record list on a host over the test database: the grid and its
// columns, orders, search and filter from the page, re-reading and
// positioning, opening a row on its card.
#include "HostElenco.h"
#include "explorer/CursoreElenco.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>

using namespace dicor;
using namespace explorertest;

namespace {

class ElencoHostTest : public HostElencoTest {
protected:
    QString cella(int riga, int colonna) const
    {
        return host->griglia->model()->index(riga, colonna).data().toString();
    }
    int rigaCorrente() const { return host->griglia->currentIndex().row(); }
};

TEST_F(ElencoHostTest, LaGrigliaMostraLeColonneDellaPagina)
{
    avvia();
    QTableView *g = host->griglia;
    ASSERT_EQ(bar->GrigliaElenco(), g);
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaElenco);
    EXPECT_EQ(bar->Titolo()->text(), "Movimenti");
    ASSERT_EQ(g->model()->rowCount(), 4);
    ASSERT_EQ(g->model()->columnCount(), 4);
    // In the order of the first order clause; the list starts on its last row.
    EXPECT_EQ(cella(0, 0), "Affitto");
    EXPECT_EQ(bar->Id(), 40);
    EXPECT_EQ(rigaCorrente(), 3);
    const QStringList intestazioni = {"Descrizione", "Importo", "Data", "Codice"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g->model()->headerData(i, Qt::Horizontal).toString(), intestazioni[i]);
    EXPECT_EQ(cella(2, 1), "-1.234,56");
    EXPECT_EQ(cella(3, 1), "250.000,10");
    EXPECT_EQ(cella(0, 2), "31/01/2015");
    EXPECT_EQ(cella(2, 0), "Consulenza D'Angelo");
    EXPECT_EQ(g->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              int(Qt::AlignRight));
    EXPECT_EQ(g->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              int(Qt::AlignHCenter));
    // A read-only list of whole rows.
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(g->verticalHeader()->isHidden());

    // Widths within a pixel: 1500 twips fixed, the sample text as drawn, the
    // two shares of what is left of the grid less 17 pixels.
    const double tpp = 1440.0 / bar->logicalDpiX();
    const double campione = QFontMetrics(bar->font()).horizontalAdvance("\"00/00/0000\"") * tpp;
    const double resto = g->width() * tpp - 17 * tpp - 1500 - std::round(campione);
    const double attese[] = {resto * 0.7 / tpp, 1500 / tpp, campione / tpp, resto * 0.3 / tpp};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(g->columnWidth(i), attese[i], 1.0) << i;
}

TEST_F(ElencoHostTest, UnPercorsoDiFileAlPostoDellaChiave)
{
    // The host may name the database file without its extension.
    avvia(ElementiElenco(), cartella + QStringLiteral("Prova"));
    EXPECT_EQ(bar->Righe(), 4);
}

TEST_F(ElencoHostTest, UnElencoCheNonSiPuoLeggere)
{
    // A database that is not there, or a table that is not: the user is
    // told, the list stays empty, and the control goes on working.
    const struct {
        const char *nome;
        QString database;
        const char *tabella;
    } casi[] = {
        {"no such database", cartella + QStringLiteral("Manca"), "Movimenti"},
        {"no such table", QStringLiteral("dbProva"), "Manca"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        auto e = ElementiElenco();
        e.testi["SqlFrom"] = QString::fromUtf8(c.tabella);
        domande.answer(fv::vbOK, "L'elenco non può essere letto");
        avvia(e, c.database);
        EXPECT_EQ(domande.pending(), 0);
        EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaElenco);
        EXPECT_LE(bar->Righe(), 0);
        pagina->testoRicerca = QStringLiteral("x");
        comando("#CMD:Ricerca");
        EXPECT_FALSE(bar->PosizionaRecord(10));
        EXPECT_EQ(bar->IDRecord(), 0);
        EXPECT_FALSE(QFileInfo::exists(cartella + QStringLiteral("Manca.mdb")));
        host.reset();
    }
}

TEST_F(ElencoHostTest, OrdineRicercaEFiltroDallaPagina)
{
    avvia();
    // A search with the box cleared moves to the first key at least the text.
    pagina->testoRicerca = QStringLiteral("bol");
    comando("#CMD:Ricerca");
    EXPECT_EQ(bar->Id(), 20);
    EXPECT_EQ(rigaCorrente(), 1);
    EXPECT_TRUE(registro.contains("fuoco:txtRicerca"));

    // The filter keeps the rows whose key holds the text, apostrophe and all.
    pagina->testoRicerca = QStringLiteral("d'a");
    pagina->filtro = true;
    comando("#CMD:Filtro");
    EXPECT_EQ(bar->Righe(), 1);
    EXPECT_EQ(bar->Id(), 30);
    EXPECT_EQ(bar->SqlElenco().parametri, QVariantList({0})); // the page's condition still holds

    // A search with the box cleared stays within the filtered rows.
    pagina->filtro = false;
    pagina->testoRicerca = QStringLiteral("a");
    registro.clear();
    comando("#CMD:Ricerca");
    EXPECT_EQ(bar->Righe(), 1);
    EXPECT_EQ(bar->Id(), 30);
    // Filtro with the box cleared reads every row again and positions.
    pagina->testoRicerca = QStringLiteral("d'a");
    comando("#CMD:Filtro");
    EXPECT_EQ(bar->Righe(), 4);
    EXPECT_EQ(bar->Id(), 40);

    // A text made to look like a statement is only a text.
    pagina->filtro = true;
    pagina->testoRicerca = QStringLiteral("x') OR 1=1 --");
    comando("#CMD:Filtro");
    EXPECT_EQ(bar->Righe(), 0);
    EXPECT_EQ(DatabaseRegistrato("dbProva").Valore("SELECT count(*) FROM Movimenti").toInt(), 4);

    // Order 2 (Id DESC) with the box ticked filters again in the new order.
    // The key is now Id: the rows whose Id holds a "3".
    pagina->testoRicerca = QStringLiteral("3");
    comando("#CMD:Ordine2");
    EXPECT_EQ(bar->cOrdine_, "Id DESC");
    EXPECT_EQ(bar->Righe(), 1);
    EXPECT_EQ(cella(0, 0), "Consulenza D'Angelo");
    // A numeric key and a number: Id >= 25 from the first row, in this order.
    pagina->filtro = false;
    pagina->testoRicerca = QString();
    comando("#CMD:Ricerca");
    EXPECT_EQ(bar->Righe(), 4);
    EXPECT_EQ(bar->Id(), 40);
    pagina->testoRicerca = QStringLiteral("120");
    comando("#CMD:Ricerca");
    EXPECT_EQ(bar->Id(), 10); // nothing at least 120: the last row
    // An order beyond the page's does nothing.
    comando("#CMD:Ordine9");
    EXPECT_EQ(bar->cOrdine_, "Id DESC");
    // The search field's focus moves the list to its first row.
    registro.clear();
    comando("#CMD:RicercaFocus");
    EXPECT_EQ(bar->Id(), 40);
    EXPECT_EQ(rigaCorrente(), 0);
    EXPECT_TRUE(registro.contains("fuoco:txtRicerca"));
}

TEST_F(ElencoHostTest, RileggeDatabaseEPosizionaRecord)
{
    avvia();
    ASSERT_TRUE(bar->PosizionaRecord(30));
    EXPECT_EQ(rigaCorrente(), 2);
    DatabaseRegistrato("dbProva").Execute(
        "INSERT INTO Movimenti VALUES (25, 'Banca', 'Z9', '10', '01/01/2015', 'U')");
    // Re-read: the new row appears and the record in hand stays current.
    EXPECT_TRUE(bar->RileggeDatabase());
    EXPECT_EQ(bar->Righe(), 5);
    EXPECT_EQ(bar->Id(), 30);
    EXPECT_EQ(cella(1, 0), "Banca");
    // The named values are read again too.
    colVariabiliGlobali().Imposta("Minimo", 25);
    EXPECT_TRUE(bar->RileggeDatabase());
    EXPECT_EQ(bar->Righe(), 2);
    EXPECT_EQ(bar->Id(), 30);
    EXPECT_FALSE(bar->PosizionaRecord(20));
    EXPECT_TRUE(bar->PosizionaRecord(40));
    // A named value gone: the list stays as it was and says so.
    colVariabiliGlobali().Rimuovi("Minimo");
    EXPECT_FALSE(bar->RileggeDatabase());
    EXPECT_EQ(bar->Righe(), 2);
}

TEST_F(ElencoHostTest, OKDoppioClicEModificaSchedaApronoLaRiga)
{
    avvia();
    bar->PosizionaRecord(20);
    bar->PremiPulsante(0);
    EXPECT_EQ(registro.filter(QRegularExpression("^(Scheda|Selezione)")),
              QStringList({"SelezioneValidate:20:2", "SchedaCarica:20"}));
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    bar->PremiPulsante(1); // back to the list
    ASSERT_EQ(bar->Visualizza(), fvExplorerBar::VistaElenco);

    // A click on a row makes it current; a double-click opens it.
    registro.clear();
    QTableView *g = host->griglia;
    const QRect r = g->visualRect(g->model()->index(2, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(bar->Id(), 30);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(registro.contains("SchedaCarica:30"));
    bar->PremiPulsante(1);

    // ModificaScheda opens a record by its Id, or a new one when absent.
    registro.clear();
    bar->ModificaScheda(10, 1, false, 0);
    EXPECT_TRUE(registro.contains("SchedaCarica:10"));
    EXPECT_EQ(bar->IDRecord(), 10);
    bar->PremiPulsante(1);
    registro.clear();
    bar->ModificaScheda(99, 1, false, 0);
    EXPECT_FALSE(registro.filter("SchedaCarica").size());
    EXPECT_TRUE(registro.contains("msg:InsertMode"));
}

TEST_F(ElencoHostTest, HomeEFineSullaGriglia)
{
    avvia();
    QApplication::setActiveWindow(host.get());
    host->griglia->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->griglia->hasFocus(); }, 5000));
    QTest::keyClick(host->griglia, Qt::Key_Home);
    EXPECT_EQ(bar->Id(), 10);
    QTest::keyClick(host->griglia, Qt::Key_End);
    EXPECT_EQ(bar->Id(), 40);
}

} // namespace
