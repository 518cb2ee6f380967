#include "pages/ui/frmAttestazioni.h"

#include <QLineEdit>

namespace dicor {

frmAttestazioni::frmAttestazioni()
    : FormQuadro(QStringLiteral("QuadroAttestazioni"))
{
    setWindowTitle(QStringLiteral("ATTESTAZIONI DEI  CAF, DEI PROFESSIONISTI E DEGLI INTERMEDIARI AUTORIZZATI"));
}

void frmAttestazioni::InizializzaControlli()
{
    // In the page's binding order; styles and lengths come from the layout.
    for (const char *codice : {"B89", "B91", "B92", "B93", "B94", "B95", "B96", "B97", "B87", "B33", "B34", "B35",
                               "B36", "B37", "B38", "B39", "B40", "B41", "B42", "B43", "B44", "B45", "B46", "B47",
                               "B99"})
        Collega(QString::fromLatin1(codice));
    // The one-digit boxes take one character (a limit of the box itself).
    for (const char *codice : {"B91", "B33", "B36", "B39", "B42", "B45"})
        if (auto *casella = qobject_cast<QLineEdit *>(Controllo(QString::fromLatin1(codice))))
            casella->setMaxLength(1);
    // The fiscal codes in large print (the intermediary's largest), the
    // one-digit boxes and the date a little above the page's small print.
    const auto carattere = [this](const char *codice, qreal punti) {
        if (QWidget *casella = Controllo(QString::fromLatin1(codice))) {
            QFont f = casella->font();
            f.setPointSizeF(punti);
            casella->setFont(f);
        }
    };
    carattere("B89", 18);
    for (const char *codice : {"B94", "B95", "B96", "B34", "B37", "B40", "B43", "B46"})
        carattere(codice, 12);
    for (const char *codice : {"B91", "B92", "B33", "B36", "B39", "B42", "B45"})
        carattere(codice, 9.75);

    // The CAF's responsible person and the professional exclude each other;
    // the CAF's own code needs its responsible person; each control-body
    // row needs its subject code. Registered before loading.
    RegistraLegami(PaginaFrontespizio::Attestazioni);
}

} // namespace dicor
