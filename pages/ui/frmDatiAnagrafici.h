#pragma once
// The Dati anagrafici page of the annual return: type of declaration, VAT
// number and contacts, the natural person or the entity, the declarant, the
// signatures and the number of modules (header fields of collIVA).
//
// The exclusions and dependencies are registered after loading, so the page
// opens showing exactly what is stored. The number of modules (B29) is a
// whole number from 1 to 255; lowering it below a module that holds data
// asks first, since the modules above the new number go at the next save.
#include "pages/ui/FormQuadro.h"

namespace dicor {

class frmDatiAnagrafici : public FormQuadro {
    Q_OBJECT
public:
    frmDatiAnagrafici();

    // The lines of the lists of B25 (legal nature) and B67 (office code), as
    // the page layout gives them.
    static const QStringList &ListaNaturaGiuridica();
    static const QStringList &ListaCodiceCarica();

protected:
    void InizializzaControlli() override;
    // ImpostaDipendenze: the exclusions and dependencies.
    void DopoCaricamento() override;

private:
    void ControllaModuli();
    int moduliAccettati_ = 0;
};

// The highest module (1-based) of the pages with modules that holds data; 0
// when none does.
int UltimoModuloConDati();

} // namespace dicor
