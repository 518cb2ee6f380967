#pragma once
// Start-up and shut-down of the program.
//
// Main runs the start-up in this order: single-instance guard and lock file,
// help file, main window, data folder and path table (the archive-location
// wizard when none is known; cancelling it at the first start ends the
// program), version check (which may hand over to the update launcher and
// end the program), declaration database "dbIVA" (a failure is reported and
// start-up goes on), then the import of the accounting product's export
// files or the about box as a splash.
//
// The windows are reached through FinestreProgramma (the Qt one lives in
// app/ui/AvvioProgramma.h); the archive-location wizard and the import window
// through ServiziAvvio, which their parts of the program install.
#include <QString>
#include <QStringList>
#include <functional>

namespace dicor {

// The window side of start-up and shut-down.
class FinestreProgramma {
public:
    virtual ~FinestreProgramma() = default;
    // Shows the main window (modeless).
    virtual void MostraFinestraPrincipale() = 0;
    // Lets the window system deliver the pending messages once.
    virtual void Cedi() = 0;
    // Closes the main window.
    virtual void ScaricaFinestraPrincipale() = 0;
    // Closes every other window of the program.
    virtual void ScaricaFinestre() = 0;
    // The about box: as the splash over the main window, or on request
    // without owner.
    virtual void MostraInformazioni(bool splash) = 0;
    // Ends the run at once: no window is left and the message loop, when it
    // runs, ends.
    virtual void TerminaProcesso() = 0;
    // Runs a main-window command.
    virtual void EsegueOpzione(const QString &comando) = 0;
};

// The windows of other parts of the program that start-up uses. A member left
// empty stands for a window that is not part of this build.
struct ServiziAvvio {
    // The archive-location wizard, shown modally: the root of the current data
    // folder and the data folder below the place to choose in; answers the
    // chosen place + "/" + cartellaArchivi + "/", or "" when cancelled.
    std::function<QString(const QString &percorsoPrecedente, const QString &cartellaArchivi)> ConfigurazioneRete;
    // The import window loaded hidden on `cPath`, its import run at once.
    std::function<void(const QString &cPath)> ImportaNascosto;
    // The import window shown modally on `cPath` (it starts the import);
    // `daImpostazioni`: the folder came from the setting PathImportazione
    // (the files lie in it), else from the command line (they lie in its
    // export sub-folder).
    std::function<void(const QString &cPath, bool daImpostazioni)> MostraImportazione;
};
ServiziAvvio &serviziAvvio();

// The program's start-up. `argomenti`: the command line without the
// program's own name. True when the program goes on with its main window
// (the caller runs the message loop); false when it must end now: a second
// instance, a cancelled first-start wizard, or the update launcher started.
bool Main(FinestreProgramma &finestre, const QStringList &argomenti);

// Shut-down: closes the declaration database (never compacting it) and every
// window of the program but the main window, which the caller closes. Asks
// nothing; may run more than once.
void ChiudiProgramma();

// Runs a main-window command for the record explorer control; `indice` is
// not used.
void EseguiComando(const QString &comando, int indice);

// The windows that ChiudiProgramma and EseguiComando use (Main sets them);
// nullptr when they are gone.
void ImpostaFinestreProgramma(FinestreProgramma *finestre);

// True once the run has been ended (TerminaProcesso was asked).
bool ProgrammaTerminato();

// True while Main runs.
bool AvvioInCorso();
// The system asks the program to end (a termination signal) while Main runs:
// start-up goes no further than the step in hand, ends the way a cancelled
// start-up does, and Main answers false. The caller sees to it that the
// step in hand gets no answer from the user (its questions cancelled).
void RichiediTermineAvvio();

// The files the import looks for, in `cartella` (ending with "/"): the file
// CAD2015.INI; entries of any kind named DM110*.DAT, or a folder named
// CAD2015.INI (the import window tells why such names are not imported).
bool CartellaConComunicazione(const QString &cartella);
bool CartellaConDichiarazioni(const QString &cartella);

} // namespace dicor
