#pragma once
// The program's run: the windows of start-up and shut-down over Qt, the
// wiring of the main window's commands, and the message loop.
#include "app/mdGenerale.h"
#include "app/ui/frmMain.h"
#include <QObject>
#include <QPointer>

class QApplication;

namespace dicor {


class FinestreQt : public QObject, public FinestreProgramma {
    Q_OBJECT
public:
    FinestreQt();
    ~FinestreQt() override;

    void MostraFinestraPrincipale() override;
    void Cedi() override;
    void ScaricaFinestraPrincipale() override;
    void ScaricaFinestre() override;
    void MostraInformazioni(bool splash) override;
    void TerminaProcesso() override;
    void EsegueOpzione(const QString &comando) override;

    frmMain *principale() const { return principale_; }

protected:
    // Closing the main window, by its close box or otherwise, runs the
    // program's shut-down first.
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    QPointer<frmMain> principale_;
};

// The archive-location wizard used until the support part installs its own:
// asks for the disk or shared folder in which the data folder lies. For tests
// the environment variable DICOR_PROVA_ARCHIVI answers it without a window:
// "annulla" cancels, any other text is the place chosen.
QString SceltaArchiviProvvisoria(const QString &percorsoPrecedente, const QString &cartellaArchivi);

// Starts the program (Main), runs the message loop while the program goes on,
// and answers the exit code. A termination request from the system (SIGTERM,
// SIGINT, SIGHUP) closes the main window the way its close box does.
int EseguiProgramma(QApplication &app);

} // namespace dicor
