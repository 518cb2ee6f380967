#pragma once
// The data folder and the path table.
//
// All of the program's data lives in one data folder D, on a local disk or on
// a mounted network share. At every start ImpostaPercorsi finds D and writes
// the path table (Percorsi):
//
//   0 PercorsoProgramma       the user's writable program folder
//                             (fv::places::dataDir()): supply and print files
//   1 PercorsoModelli         the installed program's folder
//                             (fv::places::programDir()): template database
//   2 PercorsoArchivi         D
//   3 PercorsoAggiornamenti   the user's own update folder
//                             (fv::places::dataDir() + "Update/")
//   4 PercorsoAnnoPrecedente  D with every "Dicor2016" replaced by "Dicor2015"
//   5 PercorsoSupporto        D up to its last "Dicor2016", + "Supporto/";
//                             D + "Supporto/" when D has no "Dicor2016"
//
// The user's home folder stands for the drive, so the usual data folder is
// ~/ARCHIVI.FV/Dicor2016/ (a share gives <mount point>/ARCHIVI.FV/Dicor2016/).
#include <QString>
#include <QStringList>

namespace dicor {

// What finding and moving the data folder needs from the rest of the
// program. The program installs its own; until then a stand-in is used whose
// wizard answers the usual folder in the home folder and whose end of the
// program ends the process.
class ServiziArchivi {
public:
    virtual ~ServiziArchivi() = default;
    // The archive-location wizard, shown modally. `percorsoPrecedente`: the
    // root of the current data folder, ending with "/"; `cartellaArchivi`: the
    // data folder relative to the place to choose ("ARCHIVI.FV/Dicor2016").
    // Answers the chosen place + "/" + cartellaArchivi + "/", or the empty
    // text when the user cancelled.
    virtual QString ScegliCartellaArchivi(const QString &percorsoPrecedente, const QString &cartellaArchivi) = 0;
    // The version check of the program; true when the update launcher has
    // been started and the program must end.
    virtual bool VerificaVersione() = 0;
    // Closes the main window and every other one, closes the declaration
    // database and ends the process at once, without a message.
    virtual void TerminaProgramma() = 0;
};

// Installs the program's services (not owned); nullptr goes back to the
// stand-in. Answers the previous ones.
ServiziArchivi *ImpostaServiziArchivi(ServiziArchivi *servizi);

// The data folder that the settings name (ending with "/"), as it stands:
// empty when there is none or it cannot be read. Nothing is asked or told.
QString CartellaArchiviMemorizzata();

// "ARCHIVI.FV/Dicor2016": the data folder below the chosen place.
QString CartellaArchiviRelativa();
// The usual data folder: the home folder + "ARCHIVI.FV/Dicor2016/".
QString CartellaArchiviPredefinita();

// The six path-table entries, in index order, for the data folder `cartellaDati`.
QStringList CalcolaPercorsi(const QString &cartellaDati);

// Finds the data folder and fills the path table, creating the data, update
// and support folders. Where it looks, in this order:
//   1. ArchiviPath of this edition's settings key;
//   2. ArchiviPath of the previous year's key, when ModelloDicor.mdb lies in
//      it: that folder with "Dicor2015/" taken out, + "Dicor2016/";
//   3. ArchiviPath of the accounting product's key, when DatiStudio.mdb lies
//      in it: that folder with "Orbita" replaced by "Dicor2016";
//   4. the archive-location wizard (ConfiguraPercorsoArchivi(true)).
// A folder from 1 that does not exist (a share that is not mounted, a disk
// that is not there) is not silently made into a fresh archive: the user is
// told and chooses another folder (the wizard), a new empty archive there, or
// the end of the program.
void ImpostaPercorsi();

// Runs the archive-location wizard and moves the program to the chosen
// folder: stores it as ArchiviPath, refills the path table, runs the version
// check and, when the declaration database is open, reopens it from the new
// folder. `avvio`: called at start-up with no folder known, where cancelling
// ends the program; otherwise cancelling changes nothing.
void ConfiguraPercorsoArchivi(bool avvio);

} // namespace dicor
