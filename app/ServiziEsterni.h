#pragma once
// Services of other parts of the program that the core calls without
// linking them: the program wires them at start, tests set their own.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dicor {

// Where the user finds a box of a return: the page as its menu names it
// ("Quadro VE", "Dati anagrafici", "Comunicazione annuale dati"), whether
// the page has modules, and the box on it, code and label ("VE001001 (VE1
// Percentuale di compensazione 2% - Imponibile)").
struct CasellaDiPagina {
    QString pagina;
    QString casella;
    bool conModuli = false;
};

struct ServiziEsterni {
    // The 1900-character telematic record B built from the header fields of
    // collIVA (false: annual return) or collIVC (true: communication).
    std::function<QString(bool comunicazione)> CreaRecordB;
    // Takes over into collIVA the previous year's frontispiece data for the
    // fiscal code "B2" of collIVA.
    std::function<void()> ImportaDichiarazionePrecedente;
    // What the last of those imports changed on the way in or left out, one
    // entry a value, taken once (the next call answers nothing until the
    // import runs again).
    std::function<QStringList()> PrendiNoteAnnoPrecedente;
    // Shows the Informativa page (over collIVA) modally; its own confirmation
    // stores the page and saves the declaration.
    std::function<void()> MostraInformativa;
    // Shows the communication page (over collIVC) modally, as above.
    std::function<void()> MostraComunicazione;
    // Shows the dialog that lists the stored declarations, modally.
    std::function<void()> MostraElenco;
    // The page and box that show the box of a code of the annual return
    // ("VE001001", "B12"; the element of record B behind two boxes, "B24",
    // gives the first of them), or with `comunicazione` of the
    // communication ("B13"); nullopt for a code that no page shows.
    std::function<std::optional<CasellaDiPagina>(const QString &codice, bool comunicazione)> CasellaDellaPagina;
};

ServiziEsterni &servizi();

} // namespace dicor
