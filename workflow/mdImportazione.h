#pragma once
// The imports: the previous year's header of a taxpayer, and the files that
// the accounting product exports for this program (the communication in
// "CAD2015.INI", the annual returns in "DM110???.DAT", one file per firm).
//
// Nothing here shows a window: the import window (workflow/ui) hands in its
// log and its interrupt request through AvanzamentoImportazione; the few
// messages go through fv::interaction().
#include "pages/RegoleCaselle.h"
#include "platform/OutsideFile.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace dicor {

// ------------------------------------------------------- the boxes

// A value a box is given from elsewhere than its page (an import, the
// previous year's header, a stored header written again), judged by the rule
// of its box alone (pages/RegoleCaselle.h) as the imports judge it: the value
// as the page would keep it, why the box cannot hold it, and how the page's
// form differs from the value given ("scritto in maiuscolo", "scritto senza
// spazi iniziali", "arrotondato all'euro" ...); the last two empty when there
// is nothing to say. A box no page edits takes any value in the characters
// of the records.
struct ValoreComeLaPagina {
    QString valore;
    QString difetto;
    QString motivo;
};
ValoreComeLaPagina ComeLaPaginaLoTiene(const QString &codice, ModuloDiCasella modello, const QString &valore);

// ------------------------------------------------------- previous year

// Fills the header of the open annual return (collIVA) with the header fields
// that the previous year's database (ModelloDicor.mdb in the previous year's
// data folder, its name compared without regard to case) holds for the same
// fiscal code "B2": the first catalogue row with that code, every row "B<n>"
// with its suffix letter, except elements 26-28, 76-80 and 90. Quiet: without
// "B2", without the file, without a row for the code it changes nothing.
// Every value is taken as its box keeps it; a value the box cannot hold is
// left out.
void ImportaDichiarazionePrecedente();
// What the last ImportaDichiarazionePrecedente changed on the way in or left
// out, taken once (the next call answers nothing until the import runs
// again), one entry a value in the form of the import's log:
// "B14 dell'anno precedente (non importato: contiene un carattere non
// ammesso (TAB))", "B2 dell'anno precedente (importato come \"RSS...\":
// \"rss...\" scritto in maiuscolo)". Empty when it took every value as given.
QStringList PrendiNoteAnnoPrecedente();

// ---------------------------------------------------------------- codes

// The declaration code named by an import file: the text without the blanks
// around it, upper-cased, when it passes the check of a new code (3 to 10
// letters and digits, nothing else); empty when it does not.
QString CodiceImportato(const QString &testo);

// ---------------------------------------------------------- DM110 lines

// One line of a DM110 file, by its columns.
struct RigaDM110 {
    QString nome;      // columns 1-9 without the blanks around them
    QChar operatore;   // column 10 (null when the line is shorter)
    QString valore;    // column 11 up to the first "|" (or the end), untrimmed
    int modulo = 1;    // "ATTIVITA=n" after the "|"; 0 when n is not 1..255
};
RigaDM110 LeggiRigaDM110(const QString &linea);

// The lines of one DM110 file, whatever its line ends; nullopt, with the
// reason in `errore`, when the name is no regular file (links followed), the
// file is too large, cannot be read, or is not text (UTF-16, binary). UTF-8
// (with or without its mark) and Windows-1252 are read as what they are.
std::optional<QStringList> LeggiRigheDM110(const QString &file, QString &errore);

// One change to the open declaration.
struct ModificaDato {
    // "IVA" for the annual return's header, else the page ("VA", "VT", ...).
    QString quadro;
    int modulo = 0;      // 1.. for pages with modules, 0 otherwise
    QString campo;       // empty: the page (or its module) is emptied
    QVariant valore;     // invalid: the field is removed
    bool operator==(const ModificaDato &) const = default;
};

// What one line does: the changes, the text it adds to the log, the reason
// it was refused (empty when it was not) and, for a value its box keeps
// otherwise than the file gives it (a text cut to the box, an amount rounded
// to whole euros, a code in capitals, a date rewritten), how it was taken
// (empty when it was taken as given). The log names either after the field.
struct EsitoRiga {
    QList<ModificaDato> modifiche;
    QString log;
    QString scarto;
    QString correzione;
};

// Reads the lines of one DM110 file into the open declaration. Every value
// is judged by the rule of its box alone (pages/RegoleCaselle.h): taken as
// the page would keep it, the change named in the log, or the line refused
// naming the box and why. An amount box takes an amount in whole euros
// (rounded ties to even), and a zero leaves it empty; "+" and "-" take any
// amount and the box's rule judges the sum. A control character anywhere in
// the value, a TAB after an amount included, refuses the line: no record
// holds one, and the format has no separator after the value. A field
// without a type in the record-type file, a module the declaration does not
// have, an operator other than "=", "+" and "-", a header element outside
// record B or a sex other than M and F is refused and logged. A line for a
// box of a page that is not imported (VX, VJ ...) is named in the log as
// left out, without counting as refused.
class ImportatoreDM110 {
public:
    explicit ImportatoreDM110(const QString &fileTipi);
    ~ImportatoreDM110();
    ImportatoreDM110(const ImportatoreDM110 &) = delete;
    ImportatoreDM110 &operator=(const ImportatoreDM110 &) = delete;

    // False when the record-type file is missing: no line can be read.
    bool TipiDisponibili() const;
    // What the line would do to the declaration as it is now (nothing is
    // changed). Notes the first page field of the file for the log, and
    // what each element of the header was given: an element given again
    // with another value takes the later one, and the log names the element
    // with both values and the one kept.
    EsitoRiga Interpreta(const QString &linea);
    // Carries out the changes. After the first field of an empty header the
    // previous year's header is taken over; "B29" resizes the modules.
    // Answers the text the previous year's header adds to the log: an entry
    // for every value of it changed on the way in or left out.
    QString Applica(const EsitoRiga &esito);

private:
    // The heading of the page fields, before the first of the file.
    QString primaRigaDiPagina();

    struct Dati;
    Dati *d_;
};

// ------------------------------------------------------ communication

// The fields that the section "ModelloCAD" of a CAD2015.INI gives the
// communication (collIVC), in the order of its keys, "B12" = "2015" first.
// The file is read only when it is a regular file of a sensible size, as
// UTF-8 (with or without its mark) or else Windows-1252, whatever its line
// ends. Every value is judged by the rule of its box alone
// (pages/RegoleCaselle.h) and taken as the page would keep it (a text cut to
// its box, an amount rounded to whole euros, a code in capitals); a value
// its box cannot hold, or a fiscal code or VAT number that fails its check,
// refuses the whole file with the reason.
struct LetturaComunicazione {
    QString codice;              // from "CodiceDitta", checked; empty if refused
    QList<ModificaDato> campi;   // quadro "IVC"
    QString errore;              // why the file is refused (empty: it is not)
    // Every value taken otherwise than the file gives it, with its box and
    // key: "B21 (voce Vendite: importato come \"1234\": \"1.234,50\"
    // arrotondato all'euro)".
    QStringList correzioni;
};
LetturaComunicazione LeggiComunicazione(const QString &fileIni);

// ------------------------------------------------------------- the run

inline const QString FileComunicazione = QStringLiteral("CAD2015.INI");
inline const QString ModelloFileDichiarazioni = QStringLiteral("DM110*.DAT");
// Why an export file that is a folder (or a link to one) is not imported.
inline const QString MotivoCartella = fv::outside::FolderReason;
inline const QString SottocartellaEsportazione = QStringLiteral("LUMORA/");

// Where the run was started from: the folder named on the command line (the
// files lie in its export sub-folder) or the setting "PathImportazione" (the
// files lie in the folder itself).
enum class OrigineImportazione { RigaComando, Impostazioni };

// The folder that holds the files, ending with "/".
QString CartellaFileImportazione(const QString &cPath, OrigineImportazione origine);

// Hooks of the running import; any may be empty.
struct AvanzamentoImportazione {
    std::function<void(const QString &testo)> log; // appends to the log and yields
    std::function<bool()> annullata;               // the user asked to stop
};

struct EsitoImportazione {
    int importati = 0;          // files saved and renamed
    QStringList importatiConErrori; // of those, the ones with lines refused
    QStringList nonImportati;   // files left as they were (or not renamed)
    bool annullata = false;
    QString ultimoCodice;       // code of the last file imported
};

// The communication of CAD2015.INI in `cartella`: the declaration of
// "CodiceDitta" is opened (created when missing); an empty communication
// gets the file's fields; the declaration is saved in its own transaction,
// and only once that is committed the file becomes ".OLD" and the setting
// "PathImportazione" is cleared. The declaration stays open. A refused code
// or value, or a declaration that cannot be opened, is told to the user; so
// is, once saved, every value taken otherwise than the file gives it, and a
// file whose values were left out because the communication held data.
// True when the declaration was saved.
bool ImportaComunicazione(const QString &cartella);

// Every DM110 file of `cartella`, one transaction each; a file that fails is
// logged, left with its name and not tried again in this run. A file is read
// only when it is a regular file of a sensible size, written as text
// (Windows-1252 or UTF-8); one that gives not a single accepted line fails.
// A file saved with some of its lines refused counts as imported with
// errors. The interrupt
// request is looked at between files. The open declaration is closed at the
// end. The last line of the log tells how the run ended.
EsitoImportazione ImportaDichiarazioni(const QString &cartella, const AvanzamentoImportazione &avanzamento);
// The folders (or links to folders) of `cartella` named CAD2015.INI, in any
// letter case: they are no communication to import, and the import of the
// returns counts them among the files not imported.
QStringList CartelleComunicazione(const QString &cartella);

// The last line of the log of a run of DM110 files.
QString MessaggioFineImportazione(const EsitoImportazione &esito);

} // namespace dicor
