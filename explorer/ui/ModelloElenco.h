#pragma once
// The rows of the record list's cursor as the list grid shows them: one
// column per ColumnGrid description of the page, with its caption, alignment
// and Italian format.
#include "explorer/CursoreElenco.h"
#include "explorer/QueryElenco.h"

#include <QAbstractTableModel>

namespace dicor {

class ModelloElenco : public QAbstractTableModel {
    Q_OBJECT
public:
    ModelloElenco(CursoreElenco &cursore, QVector<ColonnaGriglia> colonne, QObject *parent = nullptr);

    // The cursor was opened again: every row is read anew.
    void Ricarica();
    const QVector<ColonnaGriglia> &Colonne() const { return colonne_; }
    // The text of column `colonna` (from 0) in row `riga` (from 0).
    QString Testo(int riga, int colonna) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    CursoreElenco &cursore_;
    QVector<ColonnaGriglia> colonne_;
};

} // namespace dicor
