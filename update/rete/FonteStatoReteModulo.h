#pragma once
// The entry point of the update component's network module (built from
// FonteStatoReteQt.cpp beside libfvupdate2.so): the source of the network
// state over Qt's network library, which the program then loads only when it
// first reads that state.
#include "update/CWinInetConnection.h"

inline constexpr const char *kFileModuloRete = "libfvupdate2_rete.so";
inline constexpr const char *kFunzioneModuloRete = "fvCreaFonteStatoRete";
using CreaFonteStatoRete = FonteStatoRete *(*)();
