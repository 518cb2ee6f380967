#include "pages/ui/frmQuadroVE.h"

#include "pageimages/LayoutPagina.h"

namespace dicor {

frmQuadroVE::frmQuadroVE()
    : FormQuadro(QStringLiteral("QuadroVE"))
{
    setWindowTitle(QStringLiteral("Quadro VE - DETERMINAZIONE DEL VOLUME D'AFFARI"));
}

void frmQuadroVE::InizializzaControlli()
{
    // Every box is an amount in whole euros, bound in ascending code order:
    // each rate line's tax and every total except VE35 after its sources.
    for (const CampoPagina &c : Layout()->campi)
        if (FVControls *f = Collega(c.codice, FvTextBoxVALUTA))
            f->Decimali(0).Descrizione(c.etichetta);
    // The rate lines and the totals, as the calculation model describes them.
    FormuleDalModello();
}

void frmQuadroVE::DopoCaricamento()
{
    // VE35 is bound before its items: its stored value is never counted
    // beside them, and VE50 follows.
    for (const char *totale : {"VE035001", "VE050001"})
        if (FVControls *f = Campo(QString::fromLatin1(totale)))
            f->RicalcolaTotale();
}

} // namespace dicor
