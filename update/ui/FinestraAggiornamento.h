#pragma once
// What the update component's small windows share: positions given in twips
// (15 to a pixel) and the white client area of a fixed size.
#include <QDialog>
#include <QRect>

namespace finestraaggiornamento {

constexpr int TwipsPerPixel = 15;

inline QRect Twips(int left, int top, int width, int height)
{
    return QRect(left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel);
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
    finestra.setFixedSize(larghezza / TwipsPerPixel, altezza / TwipsPerPixel);
}

} // namespace finestraaggiornamento
