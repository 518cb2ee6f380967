#pragma once
// The supply files and the print file of the stored returns: record A, then
// for every chosen return its record B (the stored one of an annual return,
// one built from the stored values of a communication) and, for annual
// returns, its D records, then record Z with the counts.
//
// A file is written beside its place and put there only when every record
// was built and written. A return whose records cannot be built (a value the
// records cannot hold), or that the companion would refuse (its check of the
// records, workflow/ControlloRecord.h, runs over every return before
// it is written), is left out and named with the box; a missing record-type
// file or a write error stops the writing, and no file is left. A supply stores
// its number in the catalogue rows of the written returns only once the file
// is in place, in one transaction that holds the database's write lock, so
// that two installations on one data folder never hand out the same number.
//
// Nothing here shows a window: questions and messages go through
// fv::interaction(), progress through the main window's status bar.
#include "workflow/ElencoSelezione.h"
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace dicor {

// Number of the errors that stop the writing of a file.
inline constexpr int32_t ErrFileTelematico = -2147221504 + 2103;

inline const QString TitoloFileTelematico = QStringLiteral("Crea file telematico");

// The file's name: "IVA16nnn.FV" (annual returns) or "IVC16nnn.FV"
// (communications) for supply number nnn; "DICOR2016.DAT" for the print file.
QString NomeFileTelematico(bool stampa, bool comunicazione, int numeroFornitura = 0);
// The same in the folder of the supply and print files (path entry 0).
QString PercorsoFileTelematico(bool stampa, bool comunicazione, int numeroFornitura = 0);

// What the records of one file came to.
struct ConteggioRecord {
    int32_t recordB = 0;
    int32_t recordD = 0;
    QList<VoceCatalogo> scritte; // the returns written, in their order
    // The returns left out because their stored values cannot be read, as
    // "CODE - NAME (FISCAL CODE)".
    QStringList escluse;
    // The returns left out by the content check or because their records
    // cannot be written: the name as above, then on further lines the boxes
    // whose stored value differs from its recomputation, goes beyond its
    // bound or cannot be written as it stands, each by the page to open
    // (RilievoDaAprire).
    QStringList incoerenti;
};

// Writes the records of the returns `voci` (annual returns, or communications
// with `comunicazione`) into `uscita`, reading their stored values from the
// declaration database ("dbIVA"). A return whose values cannot be read is
// left out and named in `escluse`; a communication that was never stored is
// left out silently when `saltaMancanti`. A return whose records cannot be
// built (a missing type entry, a value too long, a sign where the record has
// none, a character the file cannot hold) is left out and named in
// `incoerenti`; a missing record-type file and a write error raise
// fv::FvError; what was written to `uscita` is then to be thrown away. `passo` runs after each return, and the
// main window's progress bar advances by one per B record and per stored page
// row (the rows of a return at once, when its records are made). With
// `controllaContenuto` an annual return whose stored values fail the content
// check of the calculation model (pages/ModelloCalcolo.h), and any return
// whose records the check of records refuses (the companion runs the same
// check, workflow/ControlloRecord.h), is left out and
// named in `incoerenti`.
ConteggioRecord ScriviRecordFile(QIODevice &uscita, const QList<VoceCatalogo> &voci, bool comunicazione,
                                 bool saltaMancanti = false, const std::function<void()> &passo = {},
                                 bool controllaContenuto = true);

// The module count of a stored return's field "B29" when it is a whole
// number of 1 or more: the count that the merge into the unified return
// writes into its record B (else the modules its rows fill).
std::optional<int64_t> NumeroModuliArchiviato(const QString &b29);

// The content check of stored annual returns as ScriviRecordFile runs it,
// for whoever sends them otherwise (the merge into the unified return): over
// the module count that NumeroModuliArchiviato gives, else the modules the
// return's rows fill, as ModuliDaControllare says.
struct ControlloArchiviate {
    QList<VoceCatalogo> coerenti; // in their order, with those whose values cannot be read
    QStringList incoerenti;       // as ConteggioRecord::incoerenti
};
ControlloArchiviate ControllaDichiarazioniArchiviate(const QList<VoceCatalogo> &voci);

// A finding of the checks as the user acts on it, worded from where the
// check found it: the box in the one wording the save and the pages use
// too (CasellaSullaPagina: the page that shows it as the menu names it, the
// module on a page with modules, the box with its label), then what was
// found (`rilievo`): "Quadro VE, modulo 1, casella VE001002 (VE1 ... -
// Imposta): 999 invece di 20". `casella` is the box's code ("VE001002", the
// header field "B24" of an element of record B; of the communication's page
// with `comunicazione`), `modulo` its module (0: none). A finding of no box,
// of a box no page shows, or without the service that finds the pages
// (servizi().CasellaDellaPagina, installed by the main window) is told in
// the check's own words, `testo`.
QString RilievoDaAprire(const QString &casella, int modulo, bool comunicazione, QStringView rilievo,
                        const QString &testo);

// Names the returns that failed the content check (`incoerenti`; the text
// speaks of one return when there is one) and lets the user go on without
// them (true) or stop (false). With no other return
// to go on with (`altre` false) the user is only told, in a message opened
// by `fallito`, and the answer is false. `domanda` asks whether to go on
// without them ("... (No: ...)"); Enter answers Yes, Esc No. `doveScritti`
// tells where the records would have gone ("nel file telematico"). The
// returns are listed in a message that fits the screen however many they are.
bool ProseguireSenzaIncoerenti(const QStringList &incoerenti, bool altre, const QString &titolo,
                               const QString &fallito, const QString &domanda,
                               const QString &doveScritti = QStringLiteral("nel file telematico"));

// One request to write a file.
struct RichiestaFile {
    bool stampa = false;
    bool comunicazione = false;
    int numeroFornitura = 0; // supply files
    // The supply numbers that the list showed when the number was proposed:
    // a number among them is one the user chose to use again; any other that
    // another installation has stored meanwhile is no longer free.
    QList<int> fornitureNote;
    QList<VoceCatalogo> voci;
    qint64 peso = 0; // the length of the progress bar (PesoSelezione)
};

struct EsitoFile {
    enum Stato {
        Scritto,     // the file is in place (and the supply numbers stored)
        Rinunciato,  // the user chose not to replace a file or not to go on
        Occupato,    // the supply number was taken meanwhile: see nuovoNumero
        Errore,      // nothing written; the user has been told why
    } stato = Errore;
    QString percorso;        // the file written
    int nuovoNumero = 0;     // Occupato: the number now proposed
    ConteggioRecord conteggio;
};

// The whole writing of a supply or print file with every question and
// message: an existing supply file is replaced only when the user agrees;
// for communications the open return is closed first; returns left out
// (unreadable, or failing the content check) are named and the user chooses
// whether to go on without them or to write nothing; the supply
// numbers are stored as told above. `attesa` is called with true before the
// records are written and with false afterwards, before any message.
EsitoFile CreaFileTelematico(const RichiestaFile &richiesta, const std::function<void(bool)> &attesa = {});

// The highest supply number stored in the catalogue for the annual returns
// or the communications ("XXX" and empty ones do not count); nullopt when
// none is, or the catalogue cannot be read.
std::optional<int> FornituraPiuAltaArchiviata(bool comunicazione, QList<int> *usate = nullptr);

} // namespace dicor
