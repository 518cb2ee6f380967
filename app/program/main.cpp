#include "app/ui/AvvioProgramma.h"
#include "workflow/mdTelematico.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicor2016"));
    dicor::RegistraServiziWorkflow();
    return dicor::EseguiProgramma(app);
}
