#include "app/ui/GrigliaElenco.h"
#include <QHeaderView>
#include <QTableView>

namespace dicor {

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

} // namespace dicor
