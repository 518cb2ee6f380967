#pragma once
// What the windows that list stored returns for a selection share: the grid
// with its leading columns, the selection button, the options menu of bulk
// selections, the button bar, and the keys and mouse of the grid.
#include "workflow/ElencoSelezione.h"
#include <QDialog>
#include <initializer_list>

class QMenu;
class QPushButton;
class QRect;
class QTableView;

namespace dicor {

class FVButton;

// One item of the options menu: its number (mnuSelect index) and caption; a
// null caption is a separator.
struct VoceMenuOpzioni {
    int indice;
    const char *testo;
};

// A fixed-size dialog with the grid "flxElenco", the buttons "cmdSeleziona"
// and "cmdOpzioni" below it, the menu "mnuOpzioni" (items "mnuSelect_N") and
// the bar "cmdButton" (OK and Annulla) at the right of the buttons.
//
// Keys and mouse: Esc in the grid is Annulla; Enter in the grid, and a double
// click on a row, run cmdSeleziona_Click while cmdSeleziona is enabled; a
// right click over the rows or over the window opens the menu while
// menuAttivo() says so.
class FinestraElenco : public QDialog {
    Q_OBJECT
public:
    // The leading columns of every list; a window adds its own after them.
    enum ColonnaElenco { ColCrea = 0, ColValuta, ColCodice, ColDenominazione, ColFornitura };

    QPushButton *cmdSeleziona() const { return cmdSeleziona_; }
    QPushButton *cmdOpzioni() const { return cmdOpzioni_; }
    FVButton *cmdButton() const { return cmdButton_; }
    QMenu *mnuOpzioni() const { return mnuOpzioni_; }
    const ElencoSelezione &elenco() const { return elenco_; }

    // The selection action on the current row.
    virtual void cmdSeleziona_Click() = 0;
    // A command of the options menu (its item number).
    virtual void mnuSelect_Click(int index) = 0;
    // A press of the bar: 0 OK, 1 Annulla.
    virtual void cmdButton_ButtonClick(int index) = 0;

protected:
    explicit FinestraElenco(QWidget *parent);

    // Places `griglia` (a child made by the window, its model set) over `area` as
    // the list grid; a change of its current cell runs cambioRiga.
    void CreaGriglia(QTableView *griglia, const QRect &area);
    // The buttons and the bar at height `y`, and the menu, whose standard
    // captions give way to `didascalie` of the same number.
    void CreaComandi(int y, std::initializer_list<VoceMenuOpzioni> didascalie = {});
    virtual void cambioRiga() = 0;
    // Whether the options menu may open now.
    virtual bool menuAttivo() const { return true; }
    void mostraMenu();
    void mouseReleaseEvent(QMouseEvent *event) override;

    QTableView *flxElenco_ = nullptr;
    QPushButton *cmdSeleziona_ = nullptr;
    QPushButton *cmdOpzioni_ = nullptr;
    FVButton *cmdButton_ = nullptr;
    QMenu *mnuOpzioni_ = nullptr;
    ElencoSelezione elenco_;
};

} // namespace dicor
