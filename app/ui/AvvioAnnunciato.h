#pragma once
// The programs that the program starts at the user's request (the companion
// that checks a supply or prints) come up in front of the main window and
// active, as any program the user launches from the desktop.
//
// A window manager that guards against windows stealing the focus (openbox,
// and the others that follow the freedesktop conventions) lets a new window
// of another program take the focus only when it knows that the user asked
// for it after his last click or key elsewhere; a new dialog of an unknown
// start goes below the active window, unseen. So, under X11, before the
// program starts the window manager is told of its start by the freedesktop
// startup notification: a "new:" message on the root window whose identifier
// ends with "_TIME" and the X time of the user's last click or key in the
// program (the click or key that asked for it), and the started program gets
// that identifier in DESKTOP_STARTUP_ID, which its toolkit puts on its first
// window (_NET_STARTUP_ID). The window manager then knows the window as the
// one the user asked for at that time, and raises and activates it. When the
// program ends the sequence is closed ("remove:"), whether or not it showed
// a window, so that the desktop shows no start still running.
//
// The started program also gets the main window's X id in WINDOWID (as a
// terminal tells its programs the window they run in): the companion makes
// its windows transient for it, so that the window manager keeps them above
// the main window and counts them as its relatives. A click on the main
// window while the companion works (the window manager raises and focuses
// it, although it takes no command) then neither hides the verdict that
// comes after it nor keeps it from taking the focus, which a window of
// another program, launched before that click, would not get.
//
// Without X11 (another platform, or no display) programs start as they are.
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

namespace dicor {

// Installs the notification as the way EseguiEAttendi starts programs
// (ImpostaAnnuncioAvvio) and starts following the user's clicks and keys.
// Called once, after the application is made.
void AttivaAnnuncioAvvio();

// The X time of the user's last click or key in the program's windows; 0
// before the first one.
uint32_t UltimoInputUtente();

// The identifier of the n-th start of the program with process id `pid` at
// the X time `tempo`, as the startup notification writes it (it ends with
// "_TIME" and the time, from which the window manager reads it; no time
// when `tempo` is 0).
QString IdentificatoreAvvio(qint64 pid, int n, uint32_t tempo);

// A message of the startup notification: `tipo` ("new", "remove"), then each
// key with its value in double quotes (a quote or a backslash in a value
// escaped with a backslash).
QString MessaggioAvvio(const QString &tipo, const QList<QPair<QString, QString>> &chiavi);

} // namespace dicor
