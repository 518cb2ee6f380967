#pragma once
// The main window as a widget, for the windows that belong to it (the page
// editors disable it while they are open; the import and the intermediary
// wizard are shown over it).
class QWidget;

namespace dicor {

// Until one is set, the top-level window named "frmMain", when there is one.
QWidget *FinestraPrincipaleQt();
void ImpostaFinestraPrincipaleQt(QWidget *finestra);

} // namespace dicor
