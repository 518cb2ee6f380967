#include "pages/ui/frmQuadroVX.h"

namespace dicor {

frmQuadroVX::frmQuadroVX()
    : FormQuadro(QStringLiteral("QuadroVX"))
{
    setWindowTitle(QStringLiteral("Quadro VX - DETERMINAZIONE DELL'IVA DA VERSARE O DEL CREDITO D'IMPOSTA"));
}

void frmQuadroVX::InizializzaControlli()
{
    // The binding order: VX3 before VX2, and VX5 after both of its sources,
    // so that loading rebuilds it from them.
    struct Casella {
        const char *codice;
        enumSTILE stile;
        int lunghezza; // digits of a code; 0 none
    };
    static const Casella caselle[] = {
        {"VX001001", FvTextBoxVALUTA, 0},
        {"VX003001", FvTextBoxVALUTA, 0},
        {"VX002001", FvTextBoxVALUTA, 0},
        {"VX004001", FvTextBoxVALUTA, 0},
        {"VX004002", FvTextBoxVALUTA, 0},
        {"VX004003", FvTextBoxNUMERI, 2}, // reason for the refund
        {"VX004004", FvTextBoxNUMERI, 1}, // priority refund
        {"VX004005", FvTextBoxNORMALE, 0},
        {"VX004006", FvTextBoxNUMERI, 1}, // exemption from the guarantee
        {"VX004007", FvTextBoxNORMALE, 0},
        {"VX00408A", FvTextBoxNORMALE, 0},
        {"VX00408B", FvTextBoxNORMALE, 0},
        {"VX00408C", FvTextBoxNORMALE, 0},
        {"VX00408D", FvTextBoxNORMALE, 0},
        {"VX005001", FvTextBoxVALUTA, 0},
        {"VX006001", FvTextBoxCODICEFISCALE, 0},
        {"VX006002", FvTextBoxVALUTA, 0},
    };
    for (const Casella &c : caselle) {
        // Every field first as a whole-euro amount: a code keeps its 0
        // decimals under the numeric style, so it takes digits only.
        FVControls *f = Collega(QString::fromLatin1(c.codice), FvTextBoxVALUTA);
        if (!f)
            continue;
        f->Decimali(0);
        if (c.stile != FvTextBoxVALUTA)
            f->Stile(c.stile);
        if (c.lunghezza > 0)
            f->Lunghezza(c.lunghezza);
    }

    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };
    FormuleDalModello();
    SoloVisualizzato(f("VX001001"));
    SoloVisualizzato(f("VX002001"));
}

} // namespace dicor
