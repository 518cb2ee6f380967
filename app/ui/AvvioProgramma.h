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


class TermineRichiesto;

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

    // The system asks the program to end (what a termination signal does,
    // see EseguiProgramma): from now on nothing is shown, each window open
    // is left as by its Esc key, the one on top first, and the program
    // ends: start-up after its step in hand, later by closing the main
    // window. A second request changes nothing.
    void RichiediTermine();

protected:
    // Closing the main window, by its close box or otherwise, runs the
    // program's shut-down first; while the program waits for a program it
    // started (ProgrammaAtteso), the close is refused with a message saying
    // why.
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    QPointer<frmMain> principale_;
    TermineRichiesto *termine_;
};

// For tests that run the program: the environment variable
// DICOR_PROVA_ARCHIVI answers the archive-location wizard without a window
// ("annulla" cancels, any other text is the place chosen). nullopt when it
// is not set and the wizard is shown.
std::optional<QString> SceltaArchiviDiProva(const QString &cartellaArchivi);

// Starts the program (Main), runs the message loop while the program goes on,
// and answers the exit code. A termination request from the system (SIGTERM,
// SIGINT, SIGHUP) cancels the questions and windows open, the one on top
// first and each only once the one above it has returned, as their Esc key
// does, and answers every later one the same way without showing it; then,
// during start-up, start-up ends the program after the step in hand
// (RichiediTermineAvvio), and later the pages and the other windows go as by
// their Esc key and the main window closes the way its close box does: the
// program ends with exit code 0 wherever the request finds it.
int EseguiProgramma(QApplication &app);

} // namespace dicor
