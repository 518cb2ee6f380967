#include "workflow/ui/StampaPrincipale.h"
#include "app/ui/FinestraPrincipaleQt.h"
#include "workflow/mdStampa.h"
#include "workflow/ui/AttesaFinestra.h"
#include <memory>
#include <optional>

namespace dicor {

void RegistraStampaPrincipale()
{
    auto attesa = std::make_shared<std::optional<AttesaFinestra>>();
    RegistraStampa([attesa](bool inCorso) {
        if (!inCorso)
            attesa->reset();
        else if (QWidget *principale = FinestraPrincipaleQt())
            attesa->emplace(principale);
    });
}

} // namespace dicor
