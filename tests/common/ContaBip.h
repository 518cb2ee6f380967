#pragma once
// Counts the beeps of the input fields while it lives and puts the previous
// sound back.
#include "classlib/SegnaleAcustico.h"

namespace fvtest {

class ContaBip {
public:
    ContaBip() : precedente_(ImpostaSegnaleAcustico([this] { ++bip; })) {}
    ~ContaBip() { ImpostaSegnaleAcustico(precedente_); }
    int bip = 0;

private:
    SegnaleAcustico precedente_;
};

} // namespace fvtest
