#pragma once
// The look and behaviour shared by the list grids of the dialogs that show
// stored returns: read-only cells, whole rows selected one at a time, no row
// numbers, Tab leaving the grid.
class QTableView;

namespace dicor {

void ImpostaGrigliaElenco(QTableView *griglia);

} // namespace dicor
