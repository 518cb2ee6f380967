#pragma once
// The print commands of the main window: while a print writes its file and
// the companion program runs, the main window is disabled and shows the
// hourglass.
namespace dicor {

void RegistraStampaPrincipale();

} // namespace dicor
