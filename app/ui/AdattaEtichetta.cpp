#include "app/ui/AdattaEtichetta.h"
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace dicor {

void AdattaEtichetta(QLabel *e, int sinistraMinima)
{
    const auto larghezza = [e] {
        const QFontMetrics fm(e->font());
        int l = 0;
        for (const QString &riga : e->text().split(u'\n'))
            l = std::max(l, fm.horizontalAdvance(riga));
        return l;
    };
    const auto altezza = [e] { return int(e->text().count(u'\n') + 1) * QFontMetrics(e->font()).height(); };
    const int destra = e->x() + e->width();
    if (larghezza() > e->width() && e->x() > sinistraMinima) {
        const int x = std::max(sinistraMinima, destra - larghezza());
        e->setGeometry(x, e->y(), destra - x, e->height());
    }
    QFont f = e->font();
    while ((larghezza() > e->width() || altezza() > e->height()) && f.pointSizeF() > 6) {
        f.setPointSizeF(f.pointSizeF() - 0.25);
        e->setFont(f);
    }
}

} // namespace dicor
