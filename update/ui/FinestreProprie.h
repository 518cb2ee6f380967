#pragma once
// The update component's own windows. Loading this library installs them;
// the program also installs them by name, so that it never runs without.
#include "update/FinestreAggiornamento.h"

void InstallaFinestreProprie();
