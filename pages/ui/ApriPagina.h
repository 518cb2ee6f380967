#pragma once
// Opening the page editors by window name ("frmQuadroVA", "frmInformativa",
// ...). Each page registers how it is made; the main window's page commands
// open them modeless, the new-declaration routine modally.
#include <QString>
#include <functional>

namespace dicor {

class FormQuadro;

using FabbricaPagina = std::function<FormQuadro *()>;

// Registers (or replaces) how the window `nomeForm` is made.
void RegistraPagina(const QString &nomeForm, FabbricaPagina fabbrica);
bool PaginaRegistrata(const QString &nomeForm);

// Makes, loads and shows the window `nomeForm`, kept in front of the main
// window (FinestraPrincipaleQt) and released when closed. With `attendi` it
// returns only once the page is closed (and then answers nullptr); else it
// answers the page. nullptr for a name that is not registered.
FormQuadro *ApriPagina(const QString &nomeForm, bool attendi = false);

// Closes every open page editor from code: no question, edits dropped (the
// program closing its windows).
void ChiudiPagineAperte();
// Closes every open page editor as its close box does: a page holding edits
// asks whether to save them (Sì stores and saves, No drops them). False as
// soon as one page stays open (Annulla, or a save that failed); the pages
// after it are left as they are.
bool ChiudiPagineConDomanda();

// Registers every page editor built so far and hands them to the main
// window's page commands and to the new-declaration routine (which shows the
// Informativa or the communication page and waits). Called once at start-up.
void RegistraPagine();

} // namespace dicor
