/*
 * Sets up list grids, widens their windows to fit the headings, and feeds them through a table
 * model that stores no cell text. The owner hands the model a row count and callbacks; the view's
 * requests reach data(), which calls them with row and column. Two counts steer this: righe_ is
 * the real list, righeMostrate_ adds the empty rows below it, and the callbacks see only rows
 * under righe_. Whatever the callbacks capture must live as long as the model holds them.
 */
#include "app/ui/GrigliaElenco.h"
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace dicor {

// Adds up the width the grid needs and compares it with the width it has: a need of 340 pixels in
// a grid 300 wide gives a growth of 40. It never shrinks anything, and it needs the model already
// set, since without one it answers 0.
int AllargaPerIntestazioni(QTableView *griglia, std::initializer_list<QWidget *> aDestra,
                           std::initializer_list<QWidget *> allarga)
{
    const QHeaderView *h = griglia->horizontalHeader();
    const QAbstractItemModel *modello = griglia->model();
    if (!modello)
        return 0;
    int ultima = -1;
    for (int c = 0; c < modello->columnCount(); ++c)
        if (!griglia->isColumnHidden(c))
            ultima = c;
    const int margine = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 8;
    int serve = 2 * griglia->frameWidth() + griglia->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c <= ultima; ++c) {
        if (griglia->isColumnHidden(c))
            continue;
        // A stretched section's current size only reflects the space left over, so its heading
        // text is measured instead.
        const bool tesa = h->sectionResizeMode(c) == QHeaderView::Stretch || (c == ultima && h->stretchLastSection());
        serve += tesa ? h->fontMetrics().horizontalAdvance(modello->headerData(c, Qt::Horizontal).toString().trimmed())
                             + margine
                      : h->sectionSize(c);
    }
    const int crescita = serve - griglia->width();
    if (crescita <= 0)
        return 0;
    QWidget *finestra = griglia->window();
    griglia->resize(griglia->width() + crescita, griglia->height());
    for (QWidget *w : aDestra)
        w->move(w->x() + crescita, w->y());
    for (QWidget *w : allarga)
        w->resize(w->width() + crescita, w->height());
    // Fixing the size again moves both the minimum and the maximum, which a plain resize of a
    // fixed-size window could not pass.
    finestra->setFixedSize(finestra->width() + crescita, finestra->height());
    return crescita;
}

void ImpostaGrigliaElenco(QTableView *griglia)
{
    griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    griglia->setTabKeyNavigation(false);
    griglia->verticalHeader()->hide();
    griglia->verticalHeader()->setDefaultSectionSize(18);
    griglia->horizontalHeader()->setHighlightSections(false);
}

ModelloGrigliaElenco::ModelloGrigliaElenco(QList<Colonna> colonne, QObject *parent)
    : QAbstractTableModel(parent), colonne_(std::move(colonne))
{
}

// The text callback goes too, as its column numbers belonged to the old columns; Imposta must
// follow to show rows again.
void ModelloGrigliaElenco::ImpostaColonne(QList<Colonna> colonne)
{
    beginResetModel();
    colonne_ = std::move(colonne);
    righe_ = righeMostrate_ = 0;
    testo_ = nullptr;
    endResetModel();
}

void ModelloGrigliaElenco::Imposta(int righe, Testo testo, int soglia, int minime)
{
    beginResetModel();
    righe_ = std::max(0, righe);
    testo_ = std::move(testo);
    // The heading counts as one row on both sides. With 3 rows, `soglia` 10 and `minime` 10, 4 <
    // 10 holds and max(3, 9) shows 9 rows, 6 of them empty. The default `soglia` of 0 never pads.
    righeMostrate_ = righe_ + 1 < soglia ? std::max(righe_, minime - 1) : righe_;
    endResetModel();
}

void ModelloGrigliaElenco::ImpostaAspetto(AspettoRiga aspetto, const QFont &carattere)
{
    aspetto_ = std::move(aspetto);
    carattere_ = carattere;
    if (righe_ > 0)
        RigheCambiate(0, righe_ - 1);
}

void ModelloGrigliaElenco::ImpostaColonnaFissa(int colonna, const QBrush &sfondo)
{
    colonnaFissa_ = colonna;
    sfondoFisso_ = sfondo;
}

// Bounds are clamped to the real list: with 10 rows, -2 to 50 becomes 0 to 9, and an empty list
// emits nothing. The row count stays as it was, so added or removed rows need Imposta.
void ModelloGrigliaElenco::RigheCambiate(int prima, int ultima)
{
    prima = std::max(prima, 0);
    ultima = std::min(ultima, righe_ - 1);
    if (prima <= ultima)
        emit dataChanged(index(prima, 0), index(ultima, int(colonne_.size()) - 1));
}

int ModelloGrigliaElenco::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : righeMostrate_;
}

int ModelloGrigliaElenco::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(colonne_.size());
}

QVariant ModelloGrigliaElenco::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= righeMostrate_ || index.column() >= colonne_.size())
        return {};
    const int riga = index.row();
    const int colonna = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Padding rows get an empty text here, without a call that would index past the owner's
        // storage.
        if (riga < righe_ && testo_)
            return testo_(riga, colonna);
        return QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(colonne_.at(colonna).allineamento);
    case Qt::BackgroundRole:
        if (colonna == colonnaFissa_)
            return sfondoFisso_;
        return {};
    case Qt::FontRole:
        if (riga < righe_ && aspetto_ && aspetto_(riga).grassetto) {
            QFont grassetto = carattere_;
            grassetto.setBold(true);
            return grassetto;
        }
        return {};
    case Qt::ForegroundRole:
        if (riga < righe_ && aspetto_) {
            const QBrush colore = aspetto_(riga).colore;
            // A default QBrush has no style; the empty answer then leaves the view its own text
            // colour.
            if (colore.style() != Qt::NoBrush)
                return colore;
        }
        return {};
    default:
        return {};
    }
}

QVariant ModelloGrigliaElenco::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= colonne_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return colonne_.at(section).intestazione;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(colonne_.at(section).allineamento);
    return {};
}

} // namespace dicor
