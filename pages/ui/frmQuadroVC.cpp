#include "pages/ui/frmQuadroVC.h"

namespace dicor {

frmQuadroVC::frmQuadroVC()
    : FormQuadro(QStringLiteral("QuadroVC"))
{
    setWindowTitle(QStringLiteral("Quadro VC - ESPORTATORI E OPERATORI ASSIMILATI"));
}

void frmQuadroVC::InizializzaControlli()
{
    // The months, then their totals, then VC14: totals after their months,
    // so that loading shows the sums of the stored months.
    CollegaRighi(QStringLiteral("VC"), 1, 13);
    const QList<FVControls *> vc14 = CollegaRighi(QStringLiteral("VC"), 14, 14).value(0);
    FormuleDalModello();

    // The two methods exclude each other.
    if (vc14.size() == 3) {
        vc14[1]->SePienoAzzera({vc14[2]});
        vc14[2]->SePienoAzzera({vc14[1]});
    }
}

} // namespace dicor
