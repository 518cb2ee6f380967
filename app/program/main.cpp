#include "app/ui/AvvioProgramma.h"
#include "classlib/ui/HelpViewerWindow.h"
#include "pages/ui/ApriPagina.h"
#include "support/ui/frmConfigurazioneRete.h"
#include "support/ui/frmTeleAssistenza.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/frmImportazione.h"
#include "workflow/ui/frmWizardIntermediario.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicor2016"));
    // Qt's own texts (standard dialogs, the edit menu of every field) in Italian.
    QTranslator traduzioneQt;
    if (traduzioneQt.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traduzioneQt);
    installQtHelpViewer();
    dicor::RegistraServiziWorkflow();
    dicor::RegistraWizardIntermediario();
    dicor::RegistraImportazioni();
    dicor::RegistraPagine();
    dicor::RegistraConfigurazioneRete();
    dicor::RegistraTeleAssistenza();
    return dicor::EseguiProgramma(app);
}
