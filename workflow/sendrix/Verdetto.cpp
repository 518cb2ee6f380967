/*
 * Turns the outcome of a check or a print into one message box. Without findings, the text and the
 * closing paths go out as a single plain message. With findings, they are first folded into one
 * item per return in a single pass, then shown as a list between the text and the paths.
 */
#include "workflow/sendrix/Verdetto.h"
#include "platform/Interaction.h"

namespace sendrix {

QString TitoloVerdetto(bool perStampa)
{
    return perStampa ? QStringLiteral("Sendrix - stampa") : QStringLiteral("Sendrix - controllo fornitura");
}

QStringList RilieviPerDichiarazione(const QStringList &rilievi)
{
    QStringList voci;
    QString ultima;
    for (const QString &r : rilievi) {
        const qsizetype fine = r.indexOf(QStringLiteral("): "));
        const bool nominata = fine > 0
            && (r.startsWith(QStringLiteral("Dichiarazione ")) || r.startsWith(QStringLiteral("Comunicazione ")));
        if (!nominata) {
            voci << r;
            // Forgetting the last return makes its next finding open a new item; otherwise the
            // append below would land on this unnamed one.
            ultima.clear();
            continue;
        }
        // For "Dichiarazione 2 (ABC): x", fine is 20: the first 21 characters name the return, and
        // the finding starts at 23, past "): ".
        const QString chi = r.left(fine + 1);
        if (chi != ultima) {
            voci << chi + u':';
            ultima = chi;
        }
        // The list is never empty here: ultima starts empty and chi never is, so a heading has
        // been added.
        voci.last() += QStringLiteral("\n   ") + r.mid(fine + 3);
    }
    return voci;
}

namespace {

// The lines that close the verdict: the file checked, or the print file and
// the PDF written from it.
QString percorsiVerdetto(bool perStampa, const QString &percorso, const QString &pdf)
{
    if (!perStampa)
        return percorso;
    QString percorsi = QStringLiteral("File di stampa: ") + percorso;
    if (!pdf.isEmpty())
        percorsi += QStringLiteral("\nFile PDF: ") + pdf;
    return percorsi;
}

} // namespace

void MostraVerdetto(bool perStampa, bool corretto, const QString &testo, const QStringList &rilievi,
                    const QString &percorso, const QString &pdf)
{
    const int stile = fv::vbOKOnly | (corretto ? fv::vbInformation : fv::vbCritical);
    const QString percorsi = percorsiVerdetto(perStampa, percorso, pdf);
    if (rilievi.isEmpty())
        fv::MsgBox(testo + QStringLiteral("\n\n") + percorsi, stile, TitoloVerdetto(perStampa));
    else
        fv::MsgBoxElenco(testo, RilieviPerDichiarazione(rilievi), percorsi, stile, TitoloVerdetto(perStampa));
}

} // namespace sendrix
