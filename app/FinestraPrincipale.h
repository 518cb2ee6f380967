#pragma once
// What the declaration routines ask of the main window: enabling the
// commands and marking the pages that hold data, the status bar, the recent
// declarations, and which window was loaded last. The main window installs
// itself; until then a silent one answers (no window, nothing to refresh).
#include <QString>

namespace dicor {

class FinestraPrincipale {
public:
    virtual ~FinestraPrincipale() = default;
    // Key 0: enables (or disables) the commands that need an open declaration
    // and check-marks the page commands whose pages hold data.
    virtual void AttivaOpzione(int chiave, bool abilita) = 0;
    virtual void AggiornaStatusBar() = 0;
    // Adds an entry ("code: name (fiscal code)") to the recent declarations;
    // an entry of the same code goes.
    virtual void AggiungiRecente(const QString &voce) = 0;
    // The entry of the declaration `codice` (the text before its first
    // colon), when the list has one, becomes `voce` in its place: a save
    // tells the name it stored.
    virtual void AggiornaRecente(const QString &codice, const QString &voce) = 0;
    // Refreshes the recent-declaration menu items.
    virtual void DisplayMRUList() = 0;
    // Removes the check mark of the menu item "MRUList1" (the open declaration).
    virtual void TogliSegnoRecente() = 0;
    // Name of the window loaded most recently that is still loaded
    // ("frmQuadroVE", "frmMain", ...).
    virtual QString UltimaFinestraCaricata() const = 0;
};

// The installed main window (never null).
FinestraPrincipale &finestraPrincipale();
// Installs f (not owned); nullptr goes back to the silent one. Returns the previous.
FinestraPrincipale *setFinestraPrincipale(FinestraPrincipale *f);

} // namespace dicor
