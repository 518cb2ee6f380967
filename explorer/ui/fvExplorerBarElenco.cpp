/*
 * Runs the record list of the explorer control: a cursor opened on the configured statement, shown
 * in the host form's grid through a model. PreparaElenco opens the database, builds the model and
 * wires the signals, and AvviaElenco then chooses between the list and a card. Cursor and grid
 * follow each other: a selected row moves the cursor, and the cursor's observer updates the grid,
 * with sincronizzaGriglia_ breaking the loop. Ordering, filtering and rereading reopen that same
 * cursor with a new statement, so model and connections stay in place. The search text comes from
 * the page through a callback.
 */
#include "explorer/ui/fvExplorerBar.h"
#include "explorer/ui/fvExplorerBarInterno.h"

#include "app/ServiziComandi.h"
#include "app/fvSistema.h"
#include "app/mdGenerale.h"
#include "classlib/HTMLHelp.h"
#include "classlib/ui/FVControls.h"
#include "app/fvGestioneTabelle.h"
#include "explorer/CursoreElenco.h"
#include "explorer/ElencoRecord.h"
#include "explorer/GeometriaExplorer.h"
#include "explorer/PaginaMenu.h"
#include "explorer/PosizionePagina.h"
#include "explorer/StampantePredefinita.h"
#include "explorer/RicercheCampo.h"
#include "explorer/VariabiliGlobali.h"
#include "explorer/ui/FVInternalButton.h"
#include "explorer/ui/ModelloElenco.h"
#include "explorer/ui/PaginaMenuWeb.h"
#include "platform/Interaction.h"
#include "platform/Places.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

namespace dicor {

using namespace barra;

// ---- Record list ----------------------------------------------------------

void fvExplorerBar::AvviaElenco()
{
    // -1 marks a request that is still waiting: it is only set to 0 here, and neither list nor
    // card is opened. Other values below 1 show the list, and a positive one opens that record's
    // card.
    if (nIDRichiesto_ == -1) {
        nIDRichiesto_ = 0;
    } else if (nIDRichiesto_ < 1) {
        MostraElenco(QString());
    } else {
        ModificaScheda(nIDRichiesto_, 1, false, 0);
        // A request for a new record is used up once served, unless DisabilitaAutoIns keeps it
        // standing.
        if (nIDRichiesto_ == IDNuovoRecord && !DisabilitaAutoIns)
            nIDRichiesto_ = 0;
    }
    if (lModoRicerca_) {
        for (const char *titolo : {"titleOperazioni", "titleInformazioni", "titleStampa"})
            pagina_->Clicca(QString::fromLatin1(titolo));
        for (const char *parte : {"rowStampa1", "rowStampa2", "tableStampa"})
            pagina_->ImpostaVisualizzazione(QString::fromLatin1(parte), QStringLiteral("none"));
        // The text goes in before the order option is clicked, so whatever the click sets off
        // already finds it. An order of 2 clicks "opz2".
        pagina_->ImpostaValore(QStringLiteral("txtRicerca"), cValoreRicerca_);
        pagina_->Clicca(QStringLiteral("opz") + QString::number(nOrdineRicerca_));
    }
}

// Gives 0 both when there is no list and when the cursor has no current id, so callers cannot tell
// the two apart.
int32_t fvExplorerBar::IDRigaElenco() const
{
    const ElencoRecord *rs = RecordsetElenco();
    return rs ? rs->Id().value_or(0) : 0;
}

QString fvExplorerBar::TestoColonnaElenco(int colonna) const
{
    // Cursor positions count from 1 and model rows from 0: position 5 reads row 4. A position
    // below 1 means no current row and gives an empty text.
    if (!modello_ || !cursore_ || cursore_->Posizione() < 1)
        return QString();
    return modello_->Testo(cursore_->Posizione() - 1, colonna);
}

QTableView *fvExplorerBar::GrigliaElenco() const
{
    return objGrid_;
}

// The pointer stays owned by cursore_ and is null until PreparaElenco has opened the database, so
// callers must test it.
ElencoRecord *fvExplorerBar::RecordsetElenco() const
{
    return cursore_.get();
}

// Holds the configured condition and the current order but no filter: reopening the cursor with it
// brings back the unfiltered rows.
TestoSql fvExplorerBar::SqlElenco() const
{
    return dicor::SqlElenco(configurazione_.sqlSelect, configurazione_.sqlFrom,
                            TestoSql{configurazione_.sqlWhere, configurazione_.parametriWhere}, cOrdine_);
}

void fvExplorerBar::PreparaElenco()
{
    objGrid_ = objForm_ ? objForm_->findChild<QTableView *>(QStringLiteral("dbgElenco")) : nullptr;
    if (!objGrid_)
        return;
    objGrid_->setProperty(kTag, configurazione_.titoloElenco.value_or(QString()));
    // The list reads through a connection of its own, read-only: a key of
    // the registry names its file, anything else is the file's path
    // (".mdb" added unless it names a ".USR" file).
    QString file = cDatabase_;
    try {
        if (DatabaseAperto(cDatabase_))
            file = DatabaseRegistrato(cDatabase_).Name();
        else if (!file.contains(QStringLiteral(".USR"), Qt::CaseInsensitive) && !QFileInfo(file).isFile())
            file += QStringLiteral(".mdb");
        dbElenco_ = Database::Apri(file, false, true);
        cursore_ = std::make_unique<CursoreElenco>(*dbElenco_);
        cursore_->Apri(SqlElenco());
    } catch (const fv::FvError &e) {
        fv::MsgBox(QStringLiteral("L'elenco non può essere letto:\n") + e.description(), fv::vbExclamation);
        // Without a database there is nothing to show. If only the statement failed, the setup
        // goes on, and a later reopening of the cursor can still fill the grid.
        if (!dbElenco_)
            return;
    }
    ImpostaColonneElenco(); // gives the grid its model
    // The selection model is created by setModel, so this must follow ImpostaColonneElenco.
    // Another setModel would replace it and leave this connection behind.
    connect(objGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &corrente) {
                // Selections made by ElencoCambiato itself are skipped, otherwise they would move
                // the cursor again. Grid row 0 is cursor position 1.
                if (!sincronizzaGriglia_ && cursore_ && corrente.isValid())
                    cursore_->VaiA(corrente.row() + 1);
            });
    // A double click does the same as the page's "Seleziona" command.
    connect(objGrid_, &QAbstractItemView::doubleClicked, this, [this] { PremiPulsante(0); });
    cursore_->Osserva([this](bool righe) { ElencoCambiato(righe); });
    // The cursor was opened before it had an observer, so the first fill is asked for by hand.
    ElencoCambiato(true);
    cursore_->Ultimo();
    objGrid_->show();
}

// `righe` tells that the rows themselves changed; when false only the position moved and the model
// need not be reloaded.
void fvExplorerBar::ElencoCambiato(bool righe)
{
    if (!objGrid_ || !modello_ || !cursore_)
        return;
    sincronizzaGriglia_ = true;
    // Reloading comes before the index is taken, because an index from the old rows would no
    // longer hold.
    if (righe)
        modello_->Ricarica();
    const int pos = cursore_->Posizione();
    if (pos >= 1) {
        const QModelIndex indice = modello_->index(pos - 1, 0);
        objGrid_->selectionModel()->setCurrentIndex(indice, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        objGrid_->scrollTo(indice);
    } else {
        objGrid_->selectionModel()->clear();
    }
    sincronizzaGriglia_ = false;
}

void fvExplorerBar::ImpostaColonneElenco()
{
    if (!objGrid_ || !cursore_)
        return;
    QTableView *g = objGrid_;
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setFrameShape(QFrame::NoFrame);
    g->verticalHeader()->hide();
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->setShowGrid(false);
    g->setStyleSheet(QStringLiteral("QTableView::item{border-right:1px solid #d3d3d3;}"));
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView *testata = g->horizontalHeader();
    QFont fontTestata = testata->font();
    fontTestata.setPointSizeF(8.25);
    testata->setFont(fontTestata);
    // Room for two lines of text plus 6 pixels: a font 14 pixels high gives 34.
    testata->setFixedHeight(QFontMetrics(fontTestata).height() * 2 + 6);
    testata->setDefaultAlignment(Qt::AlignCenter);
    testata->setSectionResizeMode(QHeaderView::Fixed);
    testata->setHighlightSections(false);

    QVector<ColonnaGriglia> colonne;
    // A missing or unreadable count is taken as 0 and leads to the fallback below. A count of 3
    // reads ColumnGrid1 to ColumnGrid3.
    const int n = LeggiConteggio(elementi_.testi.value(QStringLiteral("TotaleColumnGrid"))).value_or(0);
    for (int i = 1; i <= n; ++i)
        colonne << LeggiColonnaGriglia(elementi_.testi.value(QStringLiteral("ColumnGrid%1").arg(i)));
    if (colonne.isEmpty()) {
        // Without a layout of its own the grid shows the statement's fields.
        for (int i = 0; i < cursore_->NumeroCampi(); ++i)
            colonne << ColonnaGriglia{cursore_->NomeCampo(i), cursore_->NomeCampo(i), QStringLiteral("1000"), 0, {}};
    }
    delete modello_;
    modello_ = new ModelloElenco(*cursore_, colonne, this);
    // Only columns described by the page get computed widths; the fallback columns keep the grid's
    // default ones.
    colonneDellaPagina_ = n > 0;
    g->setModel(modello_);
    // Must follow setModel: it returns at once while the grid shows another model.
    LarghezzeColonneElenco();
}

void fvExplorerBar::LarghezzeColonneElenco()
{
    if (!objGrid_ || !modello_ || !colonneDellaPagina_ || objGrid_->model() != modello_)
        return;
    // Widths are worked out in twips and turned back into pixels. At 15 twips per pixel a grid of
    // 400 pixels passes 6000, and a resulting column of 1500 becomes 100 pixels.
    const double tpp = TwipsPixel(true);
    const QFontMetrics misura(font());
    const auto larghezze = LarghezzeColonne(modello_->Colonne(), objGrid_->width() * tpp, tpp,
                                            [&](const QString &testo) { return misura.horizontalAdvance(testo) * tpp; });
    for (int i = 0; i < larghezze.size(); ++i)
        objGrid_->setColumnWidth(i, qRound(larghezze[i] / tpp));
}

void fvExplorerBar::RiqueryElenco(const TestoSql &query)
{
    if (!cursore_)
        return;
    // A statement that cannot be opened is passed over without a message, and callers get no sign
    // of it.
    try {
        cursore_->Apri(query);
    } catch (const fv::FvError &) {
    }
}

bool fvExplorerBar::GrigliaConFuoco() const
{
    QWidget *fuoco = QApplication::focusWidget();
    // The focus may sit on a child of the grid, such as its viewport, so descendants count too.
    return objGrid_ && fuoco && (fuoco == objGrid_ || objGrid_->isAncestorOf(fuoco));
}

void fvExplorerBar::FuocoGriglia()
{
    if (!objGrid_)
        return;
    objGrid_->setFocus();
    // Pending events run here and their handlers may destroy the control: after this call check a
    // QPointer before touching any member.
    QCoreApplication::processEvents();
}

void fvExplorerBar::OrdinaElenco(int n)
{
    // `n` counts from 1, so 2 takes the second search key; numbers out of range are ignored.
    if (n < 1 || n > configurazione_.chiaviRicerca.size())
        return;
    // Set first, because both SqlElenco and the search that follows read the order from here.
    cOrdine_ = configurazione_.chiaviRicerca[n - 1];
    RiqueryElenco(SqlElenco());
    RicercaElenco();
}

void fvExplorerBar::RicercaElenco()
{
    // The page answers through a callback, by which time the control may be gone; hence the
    // guarded pointer.
    QPointer<fvExplorerBar> io(this);
    pagina_->LeggiRicerca([io](const QString &testo, bool filtro) {
        if (io)
            io->RicercaLetta(testo, filtro, true);
    });
}

// Differs from RicercaElenco when no filter applies: the whole list is reopened even with a text,
// and the focus stays in the grid.
void fvExplorerBar::FiltroElenco()
{
    QPointer<fvExplorerBar> io(this);
    pagina_->LeggiRicerca([io](const QString &testo, bool filtro) {
        if (io)
            io->RicercaLetta(testo, filtro, false);
    });
}

void fvExplorerBar::RicercaLetta(const QString &testo, bool filtro, bool daRicerca)
{
    if (!cursore_ || scaricato_)
        return;
    const QString chiave = ColonnaChiave(cOrdine_);
    if (!testo.isEmpty() && filtro) {
        // The filter reads only the rows whose key holds the text.
        if (const auto q = dicor::SqlFiltro(configurazione_.sqlSelect, configurazione_.sqlFrom,
                                            TestoSql{configurazione_.sqlWhere, configurazione_.parametriWhere},
                                            cOrdine_, chiave, testo))
            RiqueryElenco(*q);
        // A filter ends here, without a key search or a change of focus. If no filter statement
        // could be built, the rows stay as they were.
        return;
    }
    // A search with a text moves within the rows in view, filtered or not.
    if (testo.isEmpty() || !daRicerca)
        RiqueryElenco(SqlElenco());
    if (!chiave.isEmpty())
        cursore_->CercaChiave(chiave, testo);
    QPointer<fvExplorerBar> io(this);
    FuocoGriglia();
    // The user goes on typing in the search box after a search, so the focus returns there from
    // the grid.
    if (io && daRicerca)
        pagina_->DaiFuoco(QStringLiteral("txtRicerca"));
}

bool fvExplorerBar::RileggeDatabase()
{
    if (!cursore_)
        return false;
    // Works on a copy, so that a failed substitution or statement leaves the current configuration
    // untouched.
    ConfigurazionePagina c = configurazione_;
    // The texts are taken from the page again because configurazione_ holds them with the
    // placeholders already replaced; this picks up the present values of the global variables.
    c.sqlSelect = elementi_.testi.value(QStringLiteral("SqlSelect"), c.sqlSelect);
    c.sqlFrom = elementi_.testi.value(QStringLiteral("SqlFrom"), c.sqlFrom);
    c.sqlWhere = elementi_.testi.value(QStringLiteral("SqlWhere"), c.sqlWhere);
    if (SostituisciSegnapostiElenco(c, colVariabiliGlobali()))
        return false;
    // Read before the cursor is reopened, so that the same record can be looked for in the new
    // rows.
    const auto id = cursore_->Id();
    const TestoSql query = dicor::SqlElenco(c.sqlSelect, c.sqlFrom, TestoSql{c.sqlWhere, c.parametriWhere}, cOrdine_);
    try {
        cursore_->Apri(query);
    } catch (const fv::FvError &) {
        return false;
    }
    configurazione_.sqlSelect = c.sqlSelect;
    configurazione_.sqlFrom = c.sqlFrom;
    configurazione_.sqlWhere = c.sqlWhere;
    configurazione_.parametriWhere = c.parametriWhere;
    if (id)
        cursore_->TrovaId(*id);
    FuocoGriglia();
    return true;
}

bool fvExplorerBar::PosizionaRecord(int32_t nIDRecord)
{
    ElencoRecord *rs = RecordsetElenco();
    if (!rs)
        return false;
    // The search starts from the first record, and a cursor past the end afterwards means that the
    // id is not in the list.
    rs->Primo();
    rs->TrovaId(nIDRecord);
    return !rs->DopoLaFine();
}

} // namespace dicor
