#include "app/ui/AvvioProgramma.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicor2016"));
    return dicor::EseguiProgramma(app);
}
