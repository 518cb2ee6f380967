/*
 * Presents a Qt window to cInifile as a form measured in twips. Readings multiply frame pixels by
 * the primary screen's twips per pixel, and Move divides by the same factors, so saved values
 * return to the same pixels. Save and load each wrap the window in a target that exists only for
 * that call.
 */
#include "classlib/ui/QtFormPosition.h"
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <stdexcept>

namespace {

QScreen *primary()
{
    QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        throw std::runtime_error("no screen");
    return s;
}

long twips(double dpi)
{
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, at 144 dpi 10. An unusable dpi counts as 15, and
    // the result is at least 1 because Move divides by it.
    const long t = dpi > 0 ? qRound(1440.0 / dpi) : 15;
    return t > 0 ? t : 1;
}

} // namespace

QWidget *QtFormPosition::window() const
{
    if (!window_)
        throw std::runtime_error("no window");
    return window_;
}

int QtFormPosition::WindowState() const
{
    const Qt::WindowStates s = window()->windowState();
    // Minimised is tested first, since a window can carry the minimised and maximised flags
    // together. Full screen is reported as maximised.
    if (s & Qt::WindowMinimized)
        return 1;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void QtFormPosition::setWindowState(int state)
{
    QWidget *w = window();
    const Qt::WindowStates keep = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    w->setWindowState(keep | (state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState));
}

long QtFormPosition::Left() const { return window()->frameGeometry().x() * TwipsPerPixelX(); }
long QtFormPosition::Top() const { return window()->frameGeometry().y() * TwipsPerPixelY(); }
long QtFormPosition::Width() const { return window()->frameGeometry().width() * TwipsPerPixelX(); }
long QtFormPosition::Height() const { return window()->frameGeometry().height() * TwipsPerPixelY(); }

void QtFormPosition::Move(long left, long top, long width, long height)
{
    QWidget *w = window();
    if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        throw std::runtime_error("a minimised or maximised window cannot be moved");
    const long tx = TwipsPerPixelX();
    const long ty = TwipsPerPixelY();
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    // QWidget::move places the frame but resize sets the inner area, so the borders are
    // subtracted. At 15 twips, a width of 6000 is 400 pixels; with 16 pixels of border the inner
    // width becomes 384.
    const int extraW = frame.width() - inner.width();
    const int extraH = frame.height() - inner.height();
    w->move(int(left / tx), int(top / ty));
    w->resize(qMax(1, int(width / tx) - extraW), qMax(1, int(height / ty) - extraH));
}

long QtFormPosition::ScreenWidth() const { return primary()->geometry().width() * TwipsPerPixelX(); }
long QtFormPosition::ScreenHeight() const { return primary()->geometry().height() * TwipsPerPixelY(); }
long QtFormPosition::TwipsPerPixelX() const { return twips(primary()->logicalDotsPerInchX()); }
long QtFormPosition::TwipsPerPixelY() const { return twips(primary()->logicalDotsPerInchY()); }

void SaveFormPosition(cInifile &ini, QWidget *window)
{
    QtFormPosition target(window);
    ini.SaveFormPosition(&target);
}

void LoadFormPosition(cInifile &ini, QWidget *window, long lMinWidth, long lMinHeight)
{
    QtFormPosition target(window);
    ini.LoadFormPosition(&target, lMinWidth, lMinHeight);
}
