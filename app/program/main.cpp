#include "app/ui/frmMain.h"
#include "pages/ui/ApriPagina.h"
#include "platform/ui/QtInteraction.h"
#include "workflow/mdTelematico.h"
#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicor2016"));
    fv::QtInteraction interaction;
    fv::setInteraction(&interaction);
    dicor::RegistraServiziWorkflow();
    dicor::RegistraPagine();

    int rc = 0;
    {
        dicor::frmMain finestra;
        // Maximised; also where no window manager does it.
        if (const QScreen *schermo = QGuiApplication::primaryScreen())
            finestra.setGeometry(schermo->availableGeometry());
        finestra.showMaximized();
        rc = app.exec();
    }
    fv::setInteraction(nullptr);
    return rc;
}
