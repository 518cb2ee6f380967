#pragma once
// The support windows open centred on their screen: the first time they are
// shown, never again afterwards (the user may have moved them).
#include <QScreen>
#include <QWidget>

namespace dicor {

inline void CentraAllaPrimaApertura(QWidget *finestra, bool &centrata)
{
    if (centrata)
        return;
    centrata = true;
    if (QScreen *schermo = finestra->screen())
        finestra->move(schermo->availableGeometry().center() - finestra->rect().center());
}

} // namespace dicor
