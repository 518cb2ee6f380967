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

// The one wording of a box in every message that names one (the save's
// refusals and notes, the header pages' notes on loading, the imports' and
// the wizard's notes of the header, the findings of the writer's checks):
// the page as its menu names it, the module on a page with modules (`modulo`
// above 0), the box with its label: "Attestazioni, casella B34 (Componente 1
// - Codice fiscale)", "Quadro VE, modulo 2, casella VE001002 (VE1 ... -
// Imposta)". `codice` as CasellaDellaPagina takes it, of the communication
// with `comunicazione`. nullopt for a code no page shows, or without the
// service that finds the pages.
std::optional<QString> CasellaSullaPagina(const QString &codice, int modulo = 0, bool comunicazione = false);
// The same, and for a box no page shows the form's own words: "La casella
// B5 della dichiarazione", "La casella VF034009 (modulo 1)". Begins a
// sentence.
QString NomeDellaCasella(const QString &codice, int modulo = 0, bool comunicazione = false);

} // namespace dicor
