/*
 * Recalculates the computed boxes of the open declaration in place, on the shared collections
 * collIVA, collIVC and the page modules. An adapter gives the calculation model access by code and
 * module: each read or write first finds the collection that holds the code, and one that isn't
 * there reads as empty and ignores writes. The communication is worked out first, then the annual
 * return, and the page lists come last because they depend on which modules hold data by then.
 */
#include "app/mdRicalcolo.h"
#include "app/CatalogoPagine.h"
#include "app/FinestraPrincipale.h"
#include "app/mdDatiDichiarazione.h"
#include "platform/Interaction.h"

namespace dicor {

namespace {

using fv::Currency;

const QString V1 = QStringLiteral("V1000001");

// The letters of the pages (in the order of the Modifica menu) whose module
// `i` holds data; the pages without modules count with module 1 only when
// `conSingole`.
QString pagineConDati(int i, bool conSingole)
{
    QString out;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (p.sezione != SezionePagina::Quadri || (!p.conModuli() && !conSingole))
            continue;
        if (const DatiQuadro *q = p.modulo(i); q && !q->isEmpty())
            out += p.lettere;
    }
    return out;
}

} // namespace

QString QuadroDaControllare(const QString &finestra)
{
    const DescrizionePagina *p = PaginaDaForm(finestra);
    return p ? p->quadriDipendenti : QString();
}

DatiQuadro *ValoriDichiarazioneAperta::quadro(const QString &codice, int modulo) const
{
    if (comunicazione_)
        return modulo == 1 ? &collIVC : nullptr;
    // Header codes are caught before the page lookup and exist only in module 1: "B29" with module
    // 2 gives null, so its amount reads as zero.
    if (codice.startsWith(u'B'))
        return modulo == 1 ? &collIVA : nullptr;
    // The first two characters pick the page: "VL32" is looked up as "VL".
    const DescrizionePagina *p = PaginaDaLettere(QStringView(codice).left(2));
    return p ? p->modulo(modulo) : nullptr;
}

Currency ValoriDichiarazioneAperta::Importo(const QString &codice, int modulo) const
{
    const DatiQuadro *q = quadro(codice, modulo);
    return q ? ValoreImporto(*q, codice) : Currency();
}

bool ValoriDichiarazioneAperta::Pieno(const QString &codice, int modulo) const
{
    const DatiQuadro *q = quadro(codice, modulo);
    return q && q->Contiene(codice);
}

bool ValoriDichiarazioneAperta::QuadroVuoto(const QString &lettere, int modulo) const
{
    const DescrizionePagina *p = PaginaDaLettere(lettere);
    const DatiQuadro *q = p ? p->modulo(modulo) : nullptr;
    return !q || q->isEmpty();
}

void ValoriDichiarazioneAperta::Imposta(const QString &codice, int modulo, Currency valore)
{
    DatiQuadro *q = quadro(codice, modulo);
    if (!q)
        return;
    const bool presente = q->Contiene(codice);
    // A zero for an absent code adds no entry, and an amount equal to the stored one is left
    // alone. A zero for a code that is present still goes through, so an old amount doesn't
    // survive.
    if (valore.isZero() ? !presente : presente && ValoreImporto(*q, codice) == valore)
        return;
    AggiungiDato(*q, codice, QVariant::fromValue(valore));
}

void RicalcolaDichiarazione()
{
    ValoriDichiarazioneAperta comunicazione(true);
    RicalcolaComunicazione(comunicazione);

    const int n = std::max(ByteModuli(), 0);
    if (n == 0)
        return;
    // The arrays follow "B29" (the save resizes them first); a module that
    // is not there has nothing to compute.
    const int moduli = std::min(n, collVA.UBound());
    ValoriDichiarazioneAperta valori;
    RicalcolaValori(valori, moduli);

    for (int i = 1; i <= moduli; ++i)
        AggiungiDato(collV1(i), V1, pagineConDati(i, false));

    // Must follow the loop: module 1's list is written again with a leading blank and the pages
    // without modules.
    AggiungiDato(collV1(1), V1, QStringLiteral(" ") + pagineConDati(1, true));

    finestraPrincipale().AttivaOpzione(0, true);
    const QString quadro = QuadroDaControllare(finestraPrincipale().UltimaFinestraCaricata());
    if (!quadro.isEmpty())
        fv::MsgBox(QStringLiteral("Alcuni dati di questo quadro influenzano i valori di altri quadri: controllare il "
                                  "quadro ") + quadro + u'!',
                   fv::vbInformation);
    finestraPrincipale().AttivaOpzione(0, true);
}

} // namespace dicor
