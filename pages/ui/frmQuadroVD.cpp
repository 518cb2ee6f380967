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
    FVControls *vd55 = Collega(QStringLiteral("VD055001"));
    const auto cessionarie = CollegaRighi(QStringLiteral("VD"), 2, 21);
    const auto cedenti = CollegaRighi(QStringLiteral("VD"), 31, 50);
    FVControls *vd51 = Collega(QStringLiteral("VD051001"));
    FVControls *vd52 = Collega(QStringLiteral("VD052001"));
    FVControls *vd53 = Collega(QStringLiteral("VD053001"));
    FVControls *vd54 = Collega(QStringLiteral("VD054001"));
    FVControls *vd56 = Collega(QStringLiteral("VD056001"));
    FVControls *vd1 = Collega(QStringLiteral("VD001001"));

    // Each line: fiscal code, amount; the amounts make the section's total.
    const std::pair<const QList<QList<FVControls *>> &, FVControls *> sezioni[] = {{cessionarie, vd1},
                                                                                   {cedenti, vd51}};
    for (const auto &[righi, totale] : sezioni)
        for (const QList<FVControls *> &rigo : righi)
            if (rigo.size() == 2)
                rigo[1]->AggiungiFormula(FvSOMMA, totale);
    vd51->AggiungiFormula(FvSOMMA, vd53);
    vd52->AggiungiFormula(FvSOMMA, vd53);
    vd53->AggiungiFormula(FvSOMMA, vd56);
    vd54->AggiungiFormula(FvSOTTRAI, vd56);
    vd55->AggiungiFormula(FvSOTTRAI, vd56);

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
