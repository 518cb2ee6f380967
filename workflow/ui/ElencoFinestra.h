#pragma once
// What the windows that list stored returns share: the options menu of bulk
// selections and the keys and mouse of the list grid.
#include <functional>
#include <initializer_list>

class QMenu;
class QPushButton;
class QTableWidget;
class QWidget;

namespace dicor {

// One item of the options menu: its number (mnuSelect index) and caption; a
// null caption is a separator.
struct VoceMenuOpzioni {
    int indice;
    const char *testo;
};

// The menu "mnuOpzioni" of `finestra`, whose items are named "mnuSelect_N"
// and call `scelta` with their number.
QMenu *CreaMenuOpzioni(QWidget *finestra, std::initializer_list<VoceMenuOpzioni> voci,
                       const std::function<void(int)> &scelta);

// The list grid's keys and mouse: Esc runs `annulla`; Enter, and a double
// click, run `seleziona` while the button `cmdSeleziona` is enabled; a release
// of the right button over the rows runs `menu` while `menuAttivo` says so
// (always when empty).
void ImpostaComandiElenco(QTableWidget *griglia, QPushButton *cmdSeleziona, const std::function<void()> &seleziona,
                          const std::function<void()> &annulla, const std::function<void()> &menu,
                          const std::function<bool()> &menuAttivo = {});

} // namespace dicor
