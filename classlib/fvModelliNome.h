#pragma once
// Name patterns as the class library's users write them.
#include <QStringView>

// "*" any run of characters (a folder separator included), "?" one
// character; letter case counts, as it does for the names themselves.
bool CorrispondeModello(QStringView modello, QStringView nome);
