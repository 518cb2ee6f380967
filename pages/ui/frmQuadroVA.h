#pragma once
// Page VA of the annual return, information on the activity: one module per
// business activity. Section 1 (lines VA1 to VA5) belongs to every module;
// section 2 (lines VA10 to VA15, the summary of all activities) lives on
// module 1 only. Every module needs its activity code (VA002001), which also
// captions that module's tab on every page with modules.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmQuadroVA : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVA();

    // The lines of the list of VA010001 (table of exceptional events); each
    // line begins with its code. As the page layout gives them.
    static const QStringList &ListaEventiEccezionali();

protected:
    void InizializzaControlli() override;
};

} // namespace dicor
