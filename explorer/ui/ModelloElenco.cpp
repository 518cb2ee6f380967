/*
 * Presents the cursor's rows to a Qt view without copying them: the row count and each cell's text
 * are asked of the cursor at the moment the view wants them. The cursor is held by reference, so
 * it must outlive the model. After it is opened again Ricarica has to be called, or the view goes
 * on with the old row count.
 */
#include "explorer/ui/ModelloElenco.h"

namespace dicor {

ModelloElenco::ModelloElenco(CursoreElenco &cursore, QVector<ColonnaGriglia> colonne, QObject *parent)
    : QAbstractTableModel(parent), cursore_(cursore), colonne_(std::move(colonne))
{
}

void ModelloElenco::Ricarica()
{
    // A full reset: attached views drop their indexes and selection and ask for everything again.
    beginResetModel();
    endResetModel();
}

QString ModelloElenco::Testo(int riga, int colonna) const
{
    if (colonna < 0 || colonna >= colonne_.size())
        return QString();
    const ColonnaGriglia &c = colonne_[colonna];
    // The field is found by name at each call, so its position may change when the cursor is
    // reopened. A name the cursor lacks gives an empty cell.
    const int campo = cursore_.IndiceCampo(c.campo);
    if (campo < 0)
        return QString();
    return TestoCella(cursore_.Valore(riga, campo), cursore_.Tipo(campo), c.formato);
}

int ModelloElenco::rowCount(const QModelIndex &parent) const
{
    // In a flat table cells have no children, hence 0 below a valid parent.
    return parent.isValid() ? 0 : cursore_.Conteggio();
}

int ModelloElenco::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(colonne_.size());
}

QVariant ModelloElenco::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Testo(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const int a = colonne_.value(index.column()).allineamento;
        // 1 is right, 2 is centred, and every other value falls back to left.
        const Qt::Alignment orizzontale = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        return int(orizzontale | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant ModelloElenco::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < colonne_.size())
        return colonne_[section].intestazione;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModelloElenco::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace dicor
