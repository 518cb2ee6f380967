#pragma once
// The program's run: the windows of start-up and shut-down over Qt, the
// wiring of the main window's commands, and the message loop.
#include "app/mdGenerale.h"
#include "app/ui/frmMain.h"
#include <QObject>
#include <QPointer>
#include <optional>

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
    // program's shut-down first; while the program waits for a program it
    // started (ProgrammaAtteso), the close is refused with a message saying
    // why.
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    QPointer<frmMain> principale_;
};

// For tests that run the program: the environment variable
// DICOR_PROVA_ARCHIVI answers the archive-location wizard without a window
// ("annulla" cancels, any other text is the place chosen). nullopt when it
// is not set and the wizard is shown.
std::optional<QString> SceltaArchiviDiProva(const QString &cartellaArchivi);

// Starts the program (Main), runs the message loop while the program goes on,
// and answers the exit code. A termination request from the system (SIGTERM,
// SIGINT, SIGHUP) closes the main window the way its close box does; during
// start-up it cancels the questions and windows open, as their Esc key does,
// answers every later one the same way without showing it, and start-up
// ends the program after the step in hand (RichiediTermineAvvio), with the
// exit code of a request that finds the program idle.
int EseguiProgramma(QApplication &app);

} // namespace dicor
