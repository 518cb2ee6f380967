#pragma once
// The headings a grid shows cut: those of its visible columns that do not
// read in full in their section, with the blanks around them left out.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <string>
#include <vector>
#include <QStyle>
#include <QTableView>

namespace fvtest {

inline std::vector<std::string> IntestazioniTagliate(const QTableView *griglia)
{
    const QHeaderView *h = griglia->horizontalHeader();
    const int margine = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    std::vector<std::string> tagliate;
    for (int c = 0; c < griglia->model()->columnCount(); ++c) {
        if (griglia->isColumnHidden(c))
            continue;
        const QString testo = griglia->model()->headerData(c, Qt::Horizontal).toString().trimmed();
        if (h->sectionSize(c) < h->fontMetrics().horizontalAdvance(testo) + margine)
            tagliate.push_back(testo.toStdString());
    }
    return tagliate;
}

} // namespace fvtest
