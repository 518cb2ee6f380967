#pragma once
// What the update component's small windows share: positions given in twips
// (15 to a pixel) and the white client area of a fixed size.
#include "platform/Twips.h"

#include <QDialog>
#include <QRect>

namespace finestraaggiornamento {

inline QRect Twips(int left, int top, int width, int height)
{
    return QRect(fv::px(left), fv::px(top), fv::px(width), fv::px(height));
}

// A modal window with a white background and a fixed client area in twips.
inline void Prepara(QDialog &finestra, Qt::WindowFlags flag, int larghezza, int altezza)
{
    finestra.setWindowFlags(flag);
    finestra.setModal(true);
    QPalette p = finestra.palette();
    p.setColor(QPalette::Window, Qt::white);
    finestra.setPalette(p);
    finestra.setAutoFillBackground(true);
    finestra.setFixedSize(fv::px(larghezza), fv::px(altezza));
}

} // namespace finestraaggiornamento
