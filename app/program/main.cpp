#include "platform/ui/QtInteraction.h"
#include "workflow/mdTelematico.h"
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicor2016"));
    fv::QtInteraction interaction;
    fv::setInteraction(&interaction);
    dicor::RegistraServiziWorkflow();

    QMainWindow w;
    w.setWindowTitle(fv::applicationTitle());
    w.resize(800, 600);
    w.show();
    const int rc = app.exec();
    fv::setInteraction(nullptr);
    return rc;
}
