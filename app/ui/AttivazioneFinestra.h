#pragma once
// The window side of the single-instance guard: when a later start of the
// program asks for it, the top-level window with the given title is shown
// maximised and brought to the front.
#include <QString>

namespace dicor {

// Finds the top-level window titled exactly `titolo`, restores it maximised,
// raises and activates it. False when there is none.
bool PortaInPrimoPiano(const QString &titolo);
// Installs PortaInPrimoPiano as the answer of this instance to later starts
// (ImpostaAttivazioneFinestra); the main window calls it once it is shown.
void AttivaRispostaIstanzaUnica();

} // namespace dicor
