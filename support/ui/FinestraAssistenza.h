#pragma once
// What the support windows share: their measures in twips of the classic
// design, at the window's logical resolution, and their centring on the
// screen the first time they are shown, never again afterwards (the user may
// have moved them).
#include <QScreen>
#include <QWidget>

namespace dicor {

inline int Px(const QWidget *finestra, int twips, bool orizzontale)
{
    const int dpi = orizzontale ? finestra->logicalDpiX() : finestra->logicalDpiY();
    return qRound(twips * (dpi > 0 ? dpi : 96) / 1440.0);
}

inline void CentraAllaPrimaApertura(QWidget *finestra, bool &centrata)
{
    if (centrata)
        return;
    centrata = true;
    if (QScreen *schermo = finestra->screen())
        finestra->move(schermo->availableGeometry().center() - finestra->rect().center());
}

} // namespace dicor
