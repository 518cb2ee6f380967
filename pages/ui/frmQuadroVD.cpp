#include "pages/ui/frmQuadroVD.h"

#include <QLineEdit>

namespace dicor {

frmQuadroVD::frmQuadroVD()
    : FormQuadro(QStringLiteral("QuadroVD"))
{
    setWindowTitle(QStringLiteral("Quadro VD - CESSIONE DEL CREDITO IVA (Art.8 D.L. n.351/2001)"));
}

void frmQuadroVD::InizializzaControlli()
{
    // VD55 first: at confirmation its bound is checked before anything else.
    // Every total comes after its sources, so that loading shows the sums of
    // the stored lines.
    Collega(QStringLiteral("VD055001"));
    CollegaRighi(QStringLiteral("VD"), 2, 21);
    CollegaRighi(QStringLiteral("VD"), 31, 50);
    Collega(QStringLiteral("VD051001"));
    Collega(QStringLiteral("VD052001"));
    Collega(QStringLiteral("VD053001"));
    Collega(QStringLiteral("VD054001"));
    FVControls *vd56 = Collega(QStringLiteral("VD056001"));
    Collega(QStringLiteral("VD001001"));

    // Each line: fiscal code, amount; the amounts make the section's total,
    // the totals VD53 and VD56, as the calculation model describes them.
    FormuleDalModello();

    // Every change of VD53, VD54 or VD55 reaches VD56: its changes keep the
    // bound current, from the first clearing of the load on.
    if (auto *testo = qobject_cast<QLineEdit *>(vd56->FVOggetto()))
        connect(testo, &QLineEdit::textChanged, this, &frmQuadroVD::VD056001_Change);
    VD056001_Change();
}

void frmQuadroVD::VD056001_Change()
{
    FVControls *vd53 = Campo(QStringLiteral("VD053001"));
    FVControls *vd54 = Campo(QStringLiteral("VD054001"));
    FVControls *vd55 = Campo(QStringLiteral("VD055001"));
    if (vd53 && vd54 && vd55)
        vd55->ValoreMassimo(vd53->Importo() - vd54->Importo());
}

} // namespace dicor
