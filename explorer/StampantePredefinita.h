#pragma once
// The name of the system's default printer, through a replaceable reader so
// that tests can say whether a printer is installed.
#include <QString>
#include <functional>

namespace dicor {

// The default printer's name; empty when there is none or it cannot be read.
QString NomeStampantePredefinita();

// Replaces the reader; an empty function restores the system's.
void ImpostaLettoreStampante(std::function<QString()> lettore);

} // namespace dicor
