#include "app/ui/AvvioProgramma.h"
#include "pages/ui/ApriPagina.h"
#include "workflow/mdTelematico.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicor2016"));
    dicor::RegistraServiziWorkflow();
    dicor::RegistraPagine();
    return dicor::EseguiProgramma(app);
}
