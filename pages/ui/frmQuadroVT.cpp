#include "pages/ui/frmQuadroVT.h"

#include "pages/RipartizioneVT.h"

namespace dicor {

frmQuadroVT::frmQuadroVT()
    : FormQuadro(QStringLiteral("QuadroVT"))
{
    setWindowTitle(QStringLiteral("Quadro VT - Operazioni consumatori finali e soggetti iva"));
}

void frmQuadroVT::InizializzaControlli()
{
    // Line VT1, then the regions line by line (taxable amount, tax). Every
    // box is a whole-euro amount.
    QStringList codici;
    for (int colonna = 1; colonna <= 6; ++colonna)
        codici << QStringLiteral("VT00100%1").arg(colonna);
    const QStringList imponibili = CampiRegioniVT(1);
    const QStringList imposte = CampiRegioniVT(2);
    for (qsizetype i = 0; i < imponibili.size(); ++i)
        codici << imponibili[i] << imposte[i];
    for (const QString &codice : codici)
        if (FVControls *f = Collega(codice, FvTextBoxVALUTA))
            f->Decimali(0);

    // VT1.3 to VT1.6 as the calculation model describes them; VT1.1 and
    // VT1.2 come from page VE.
    FormuleDalModello();
    SoloVisualizzato(Campo(QStringLiteral("VT001001")));
    SoloVisualizzato(Campo(QStringLiteral("VT001002")));
}

void frmQuadroVT::DopoCaricamento()
{
    // VT1.3 and VT1.4 come before their regions: loading gave them their
    // stored value plus every region. The sums alone count.
    const RipartizioneVT r = RipartisciVT([this](const QString &codice) {
        const FVControls *campo = Campo(codice);
        return campo ? campo->Importo() : fv::Currency();
    });
    if (FVControls *vt3 = Campo(QStringLiteral("VT001003")))
        vt3->Valore(r.consumatori);
    if (FVControls *vt4 = Campo(QStringLiteral("VT001004")))
        vt4->Valore(r.impostaConsumatori);
}

} // namespace dicor
