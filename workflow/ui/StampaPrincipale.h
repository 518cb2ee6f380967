#pragma once
// The print commands of the main window: while a print writes its file and
// the companion program runs, the main window is disabled and shows the
// hourglass. The findings that stop a print, or leave a return out of a
// supply, name the page and the box to open, from the page layouts
// (CasellaDaAprire, the service servizi().CasellaDellaPagina).
#include "app/ServiziEsterni.h"
#include <optional>

namespace dicor {

void RegistraStampaPrincipale();

// The page of the annual return that shows the box of `codice`, by the
// title of its menu command, and the box with its label; with
// `comunicazione` the communication's page, whose boxes bear codes that the
// annual return's header fields bear too ("B13"). A box that more than one
// page shows (the names, on the Informativa and on Dati anagrafici) is
// found on the page that edits it among the others; an element of record B
// behind two boxes ("B24") is found by its first box ("B24m"), the list of
// the pages that hold data of a module ("V1000001") on the page that marks
// them ("Quadri compilati"). nullopt for a code that no page shows. Each
// code is looked up once, then kept.
std::optional<CasellaDiPagina> CasellaDaAprire(const QString &codice, bool comunicazione = false);

} // namespace dicor
