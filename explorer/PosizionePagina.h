#pragma once
// Where a host window's menu page comes from: the host frmX has the page
// "mnuX.HTM", looked for first in the Menu folder beside the program, then
// in the archive Dicor2016.dll beside the program, which is unpacked into
// the user's private temporary folder (sub-folder Dicor2016): the host's
// page and every file that is not an ".HTM" page (style sheet, pictures).
#include "explorer/ConfigurazionePagina.h"

#include <QString>
#include <variant>

namespace dicor {

// "mnuServizioAssistenza.HTM" for "frmServizioAssistenza".
QString NomePaginaMenu(const QString &nomeFinestra);
// The name of the archive of the menu pages.
QString NomeArchivioMenu();
// The folder the archive is unpacked into, below `cartellaTemporanea`.
QString CartellaPagineEstratte(const QString &cartellaTemporanea);
// True when an archive entry is unpacked for the page `nomePagina`: every
// entry whose name does not end with "HTM" (exactly so), and the page itself
// (its name compared without regard to case).
bool VoceDaEstrarre(const QString &nomeVoce, const QString &nomePagina);

struct PaginaTrovata {
    QString percorso;         // the page's full path
    bool estratta = false;    // unpacked from the archive
};

// Finds (and when needed unpacks) the page of the host `nomeFinestra`.
// `cartellaProgramma` and `cartellaTemporanea` end with "/". A page that is
// nowhere, an archive that cannot be read or whose entries would leave the
// folder, is an error with an Italian text; nothing is left half-unpacked
// in that case.
std::variant<PaginaTrovata, ErrorePagina> TrovaPaginaMenu(const QString &nomeFinestra,
                                                          const QString &cartellaProgramma,
                                                          const QString &cartellaTemporanea);

// After an unpacked page has been loaded: removes the page and the style
// sheet menu.css beside it (pictures stay). Failures are ignored.
void RimuoviPaginaEstratta(const QString &percorsoPagina);

} // namespace dicor
