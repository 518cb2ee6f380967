#pragma once
// The desktop as the X server and its window manager see it, for the tests
// that run on a real desktop (DesktopReale.h): clicks and keys that the
// server itself delivers, as a person's mouse and keyboard do (the
// XTEST extension: the window manager and the program see the same events,
// with their times), and the windows in the window manager's stacking order
// with the one it made active. Each call opens a connection of its own to
// the display of $DISPLAY.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace fvtest {

// A top-level window that the window manager manages.
struct FinestraX {
    uint32_t id = 0;
    QString titolo; // _NET_WM_NAME, else WM_NAME
    int64_t pid = -1; // _NET_WM_PID; -1 when not given
};

// Moves the pointer to `globale` (screen pixels) and clicks the left
// button there. False without the XTEST extension or a display.
bool ClicReale(const QPoint &globale);
// Presses and releases the key of `keysym` (X key symbols: 0xff0d Return).
bool TastoReale(uint32_t keysym);
// Presses the keys of `keysyms` in their order, held together, and releases
// them the other way round (a chord: {0xffe9 Alt_L, 's'}).
bool TastiReali(const QList<uint32_t> &keysyms);
// Types `testo` (printable ASCII) key by key, with Shift where a character
// needs it. False on another character, without the keyboard's key for one
// or without XTEST.
bool ScriviReale(const QString &testo);
// Where window `id` lies on the screen, in screen pixels, its frame left
// out; empty when there is no such window.
QRect RettangoloX(uint32_t id);
// The managed windows from the bottom to the top (_NET_CLIENT_LIST_STACKING).
QList<FinestraX> FinestreImpilate();
// Whether the window manager manages `id` and has framed it: the window is
// in its client list and carries the frame's extents (_NET_FRAME_EXTENTS).
// The X server's word, where a toolkit may still hold what it read before.
bool IncorniciataX(uint32_t id);
// The window the window manager made active (_NET_ACTIVE_WINDOW); 0 when none.
uint32_t FinestraAttivaX();
// Asks the window manager to close `id`, as its close button does
// (_NET_CLOSE_WINDOW).
void ChiudiFinestraX(uint32_t id);
// What the test prints when a check fails: the stacking, bottom to top,
// with the active window marked.
QString DescriviDesktop();

} // namespace fvtest
