#pragma once
// The short sound with which the library tells the user that something typed
// is wrong (a fiscal code whose check letter does not match, for instance).
// The running application installs the system beep; tests put a counter in
// its place; without either the sound is silent.
#include <functional>

using SegnaleAcustico = std::function<void()>;

// Installs the routine that sounds the beep and returns the previous one. An
// empty routine silences the beep.
SegnaleAcustico ImpostaSegnaleAcustico(SegnaleAcustico segnale);

// Sounds the beep through the routine installed now.
void EmettiSegnaleAcustico();
