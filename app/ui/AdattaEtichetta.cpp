#include "app/ui/AdattaEtichetta.h"
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <cmath>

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

    // The sizes are the label's own less k quarter points (k = 1, 2, ...),
    // down to the first at or below 6 points: the largest that fits is kept
    // (the last when none does). Each size is a font to load, so the search
    // starts where the text, shrinking in proportion, should fit, rather than
    // trying every size from the top, and goes up or down from there.
    constexpr qreal passo = 0.25;
    constexpr qreal minimo = 6;
    QFont f = e->font();
    const qreal iniziale = f.pointSizeF();
    const auto entra = [&] { return larghezza() <= e->width() && altezza() <= e->height(); };
    if (iniziale <= minimo || entra())
        return;
    int ultimo = 1; // the last size tried: the first at or below the minimum
    while (iniziale - ultimo * passo > minimo)
        ++ultimo;
    const qreal rapporto = std::min(qreal(e->width()) / std::max(1, larghezza()),
                                    qreal(e->height()) / std::max(1, altezza()));
    int k = std::clamp(int(std::floor(iniziale * (1 - rapporto) / passo)), 1, ultimo);
    const auto prova = [&](int passi) {
        f.setPointSizeF(iniziale - passi * passo);
        e->setFont(f);
        return entra();
    };
    if (prova(k)) {
        // Larger sizes, while they fit too.
        while (k > 1 && prova(k - 1))
            --k;
        prova(k);
    } else {
        while (k < ultimo && !prova(k + 1))
            ++k;
        if (k < ultimo)
            ++k;
    }
}

} // namespace dicor
