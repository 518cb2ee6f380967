#pragma once
// Loads the browser engine module (explorer/ui/MotoreWeb.h) from the
// program's folder, once per process, the first time a menu page needs it.
#include "explorer/ui/MotoreWeb.h"

namespace dicor {

// The module's file name without prefix and suffix.
inline constexpr const char *kModuloMotoreWeb = "Dicor2016Web";

// The module's entry point; nullptr when it cannot be loaded, with the
// reason in `errore`. A failed load is not tried again.
FabbricaMotoreWeb *FabbricaWeb(QString *errore = nullptr);

} // namespace dicor
