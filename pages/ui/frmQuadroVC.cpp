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
    const auto mesi = CollegaRighi(QStringLiteral("VC"), 1, 12);
    const QList<FVControls *> totali = CollegaRighi(QStringLiteral("VC"), 13, 13).value(0);
    const QList<FVControls *> vc14 = CollegaRighi(QStringLiteral("VC"), 14, 14).value(0);

    for (const QList<FVControls *> &mese : mesi)
        for (qsizetype colonna = 0; colonna < mese.size() && colonna < totali.size(); ++colonna)
            mese[colonna]->AggiungiFormula(FvSOMMA, totali[colonna]);

    // The two methods exclude each other.
    if (vc14.size() == 3) {
        vc14[1]->SePienoAzzera({vc14[2]});
        vc14[2]->SePienoAzzera({vc14[1]});
    }
}

} // namespace dicor
