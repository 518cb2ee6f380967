// The program: the one place where its parts are put together. Every service
// that a part offers the others (windows to open, the desktop's programs,
// the help viewer, the page editors, the records and the update component's
// windows) is installed here, once, before start-up runs.
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "app/ui/AvvioAnnunciato.h"
#include "app/ui/AvvioProgramma.h"
#include "app/ui/frmApriDichiarazione.h"
#include "app/ui/frmMain.h"
#include "classlib/ui/HelpViewerWindow.h"
#include "pages/ui/ApriPagina.h"
#include "platform/ui/TraduzioniQt.h"
#include "support/ui/frmConfigurazioneRete.h"
#include "support/ui/frmServizioAssistenza.h"
#include "support/ui/frmTeleAssistenza.h"
#include "update/ui/FinestreProprie.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/StampaPrincipale.h"
#include "workflow/ui/frmSeleziona.h"
#include "workflow/ui/frmImportazione.h"
#include "workflow/ui/frmWizardIntermediario.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <csignal>
#include <fontconfig/fontconfig.h>
#include <thread>

namespace {

void componiProgramma()
{
    installQtHelpViewer();
    InstallaFinestreProprie();
    dicor::RegistraServiziWorkflow();
    dicor::RegistraWizardIntermediario();
    dicor::RegistraSelezione();
    dicor::RegistraStampaPrincipale();
    // The companion comes up in front of the main window, as the user asked.
    dicor::AttivaAnnuncioAvvio();
    dicor::RegistraImportazioni();
    dicor::RegistraPagine();
    dicor::RegistraConfigurazioneRete();
    dicor::RegistraTeleAssistenza();
    dicor::RegistraServizioAssistenza();
    // The list of the stored declarations, over the main window.
    dicor::servizi().MostraElenco = [] { dicor::frmApriDichiarazione::Mostra(dicor::frmMain::Istanza()); };
    // Documents and links open with the desktop's own programs.
    dicor::serviziComandi().ApriDocumento = [](const QString &documento) {
        const QUrl url = documento.contains(QLatin1String("://")) || documento.startsWith(QLatin1String("mailto:"))
            ? QUrl(documento)
            : QUrl::fromLocalFile(documento);
        QDesktopServices::openUrl(url);
    };
}

} // namespace

int main(int argc, char *argv[])
{
    // A write beyond the size the user may write (a limit on the size of
    // files) fails like a write to a full disk and is told as such, where
    // the system would otherwise end the program at once, mid-save. The
    // programs started from here, the companion among them, inherit it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The system's font configuration (its files read, its caches mapped)
    // takes a good part of a start, and the main window needs it for its
    // first text: it is read meanwhile, beside the application's own
    // start. The font library is safe across threads; whichever thread
    // comes second finds it ready.
    std::jthread caratteri([] { FcInit(); });
    // The browser engine of the menu pages is loaded later, on first use, and
    // then sets up the drawing context it shares with the application (see
    // explorer/web): asked for here, that context would be created at every
    // start, loading the system's whole OpenGL stack under a window system.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicor2016"));
    fv::InstallaTraduzioniQt();
    componiProgramma();
    return dicor::EseguiProgramma(app);
}
