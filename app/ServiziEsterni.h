#pragma once
// Services of other parts of the program that the core calls without
// linking them: the program wires them at start, tests set their own.
#include <QString>
#include <QStringList>
#include <functional>

namespace dicor {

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
};

ServiziEsterni &servizi();

} // namespace dicor
