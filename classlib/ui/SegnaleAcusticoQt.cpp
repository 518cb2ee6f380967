// The system beep of a widget application, installed as the library's beep
// when the library is loaded. Without a widget application (a command-line
// tool, a test without windows) it stays silent.
#include "classlib/SegnaleAcustico.h"

#include <QApplication>

namespace {

void bipDiSistema()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

const bool installato = [] {
    ImpostaSegnaleAcustico(&bipDiSistema);
    return true;
}();

} // namespace
