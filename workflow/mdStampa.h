#pragma once
// Printing the returns. The program does not lay out printed pages itself: it
// writes the returns to print into the print file (DICOR2016.DAT, beside the
// supply files, in the telematic record format) and runs the companion
// program in print mode on it, with the single argument "/PRINT:" followed by
// the file's path, waiting until it ends.
//
// The print of the open annual return holds record A "IVA16", the return's
// stored record B, its D records and record Z with both counts 0; the print
// of the open communication record A "IVC10", the record B built from the
// open model and record Z with both counts 0; a print of many returns is
// written by the selection window in print mode (real counts in record Z).
//
// Nothing here shows a window but the messages (through fv::interaction())
// and, for a print of many returns, the selection window (the main window's
// service MostraSelezione).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace dicor {

inline const QString TitoloStampa = QStringLiteral("Stampa modello IVA");

// Called with true when a print starts to write its file or to run the
// companion program (the main window is then disabled, with the hourglass
// for the prints of the open return), and with false when it is over.
using AttesaStampa = std::function<void(bool inCorso)>;

// The print file: "DICOR2016.DAT" in the folder of the supply files.
QString PercorsoFileStampa();

// The bytes of a print file of the open return; an empty `errore` with empty
// bytes means that there is nothing to print.
struct ContenutoStampa {
    QByteArray byte;
    QString errore;       // why the print cannot be made
    // What makes it so: the returns it concerns, one an item (the name,
    // then a line per finding).
    QStringList dettagli;
};
// Of the open annual return: its catalogue row must be readable and hold its
// record B, and its stored page values must be readable. The findings that
// stop it name the page and the box to open (RilievoDaAprire).
ContenutoStampa ContenutoStampaDichiarazione();
// Of the open communication; without its stored table it gets no record B.
ContenutoStampa ContenutoStampaComunicazione();

// The three commands. Each returns when the companion program has ended, or
// at once when nothing was printed; every failure has been told the user.
void StampaDichiarazioneCorrente(const AttesaStampa &attesa = {});
void StampaDichiarazioni(bool comunicazione, const AttesaStampa &attesa = {});
void StampaComunicazioneCorrente(const AttesaStampa &attesa = {});

// Runs the companion program on the print file and waits; false (the user
// told) when it could not be started or ended with an error.
bool EseguiProgrammaStampa(const QString &fileStampa);

// Installs the three commands as the main window's print services.
void RegistraStampa(const AttesaStampa &attesa);

} // namespace dicor
