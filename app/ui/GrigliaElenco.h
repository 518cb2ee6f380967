#pragma once
// The look and behaviour shared by the list grids of the dialogs that show
// stored returns: read-only cells, whole rows selected one at a time, no row
// numbers, Tab leaving the grid; and the model their rows show through.
#include "app/TestiElenco.h"
#include <QAbstractTableModel>
#include <QBrush>
#include <QFont>
#include <QList>
#include <functional>
#include <initializer_list>

class QTableView;
class QWidget;

namespace dicor {

void ImpostaGrigliaElenco(QTableView *griglia);

// A fixed-size window whose grid cuts a heading with the fonts of today
// grows until every heading of the grid's visible columns reads in full: the
// grid and the window widen by the same amount, the widgets of `aDestra`
// (anchored to the window's right edge) move with it, and those of
// `allarga` widen with it. The stretched column (or the last one, when the
// last stretches) needs its heading, without the blanks around it; the
// others keep their widths. Answers
// the growth in pixels, 0 when every heading already reads in full.
int AllargaPerIntestazioni(QTableView *griglia, std::initializer_list<QWidget *> aDestra,
                           std::initializer_list<QWidget *> allarga = {});

// The model of the list grids that show stored returns, without an item per
// cell: the window keeps its rows in its own compact form and the model asks
// it for the text of the cells the grid paints. Besides the texts it answers
// the look the grids share: the alignment of each column (also for the
// heading), a short list padded with empty rows, a fixed column painted like
// the heading, and a row's bold type and text colour.
class ModelloGrigliaElenco : public QAbstractTableModel {
public:
    struct Colonna {
        QString intestazione;
        Qt::Alignment allineamento = Qt::AlignCenter;
    };
    // The text of a cell of a row of the list (never of an empty row).
    using Testo = std::function<QString(int riga, int colonna)>;
    // How a row of the list reads: bold or not, and its text colour (no
    // brush: the grid's own).
    struct Aspetto {
        bool grassetto = false;
        QBrush colore;
    };
    using AspettoRiga = std::function<Aspetto(int riga)>;

    explicit ModelloGrigliaElenco(QList<Colonna> colonne = {}, QObject *parent = nullptr);

    // The columns (the list empties).
    void ImpostaColonne(QList<Colonna> colonne);

    // The list: `righe` rows whose texts `testo` gives. When the rows and
    // the heading together are fewer than `soglia`, the grid shows empty rows
    // below them up to `minime` rows with the heading.
    void Imposta(int righe, Testo testo, int soglia = 0, int minime = 0);
    // The bold type and colour of each row, over `carattere` (the grid's).
    void ImpostaAspetto(AspettoRiga aspetto, const QFont &carattere);
    // Column `colonna` is painted with `sfondo` (the heading's, for the
    // fixed first column of the classic grids), empty rows included.
    void ImpostaColonnaFissa(int colonna, const QBrush &sfondo);
    // Rows `prima` to `ultima` of the list changed in the window's storage.
    void RigheCambiate(int prima, int ultima);

    // The rows of the list, without the empty ones.
    int RigheElenco() const { return righe_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Colonna> colonne_;
    int righe_ = 0;
    int righeMostrate_ = 0;
    Testo testo_;
    AspettoRiga aspetto_;
    QFont carattere_;
    int colonnaFissa_ = -1;
    QBrush sfondoFisso_;
};

} // namespace dicor
