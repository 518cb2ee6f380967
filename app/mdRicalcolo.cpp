#include "app/mdRicalcolo.h"
#include "app/CatalogoPagine.h"
#include "app/FinestraPrincipale.h"
#include "app/mdDatiDichiarazione.h"
#include "platform/Interaction.h"

namespace dicor {

namespace {

using fv::Currency;

const QString V1 = QStringLiteral("V1000001");

void imposta(DatiQuadro &q, const char *campo, Currency valore)
{
    AggiungiDato(q, QString::fromLatin1(campo), QVariant::fromValue(valore));
}

Currency importo(const DatiQuadro &q, const char *campo)
{
    return ValoreImporto(q, QString::fromLatin1(campo));
}

void togli(DatiQuadro &q, const char *campo)
{
    q.Rimuovi(QString::fromLatin1(campo));
}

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

void RicalcolaDichiarazione()
{
    const int n = std::max(ByteModuli(), 0);
    if (n == 0)
        return;
    // The arrays follow "B29" (the save resizes them first); a module that
    // is not there has nothing to compute.
    const int moduli = std::min(n, collVA.UBound());

    togli(collVT, "VT001001");
    togli(collVT, "VT001002");

    for (int i = 1; i <= moduli; ++i) {
        DatiQuadro &vl = collVL(i);
        const Currency vl1 = importo(collVE(i), "VE025002") + importo(collVJ(i), "VJ020002");
        imposta(vl, "VL001001", vl1);
        const Currency vl2 = importo(collVF(i), "VF057002");
        imposta(vl, "VL002001", vl2);
        if (vl1 > vl2) {
            imposta(vl, "VL003001", vl1 - vl2);
            togli(vl, "VL004001");
        } else {
            togli(vl, "VL003001");
            imposta(vl, "VL004001", vl2 - vl1);
        }

        // The code of line VK2; when the group's control lasted the whole
        // year the excess credit that cannot be transferred is cleared and
        // the value in hand becomes the credit of lines VL8 - VL9.
        Currency inMano = importo(collVK, "VK002001");
        if (inMano >= Currency::fromUnits(3) && inMano <= Currency::fromUnits(6) &&
            importo(collVK, "VK001002") == Currency::fromUnits(12)) {
            togli(vl, "VL010001");
            inMano = std::max(importo(vl, "VL008001") - importo(vl, "VL009001"), Currency());
        }
        if (inMano == Currency::fromUnits(12))
            togli(vl, "VL026001");

        if (importo(collVK, "VK001001").isZero()) {
            togli(vl, "VL021001");
            togli(vl, "VL030001");
        }

        imposta(collVT, "VT001001", importo(collVT, "VT001001") + importo(collVE(i), "VE023001"));
        imposta(collVT, "VT001002", importo(collVT, "VT001002") + importo(collVE(i), "VE025002"));

        AggiungiDato(collV1(i), V1, pagineConDati(i, false));
    }

    imposta(collVT, "VT001005", importo(collVT, "VT001001") - importo(collVT, "VT001003"));
    imposta(collVT, "VT001006", importo(collVT, "VT001002") - importo(collVT, "VT001004"));

    if (collVK.isEmpty()) {
        togli(collVL(1), "VL021001");
        togli(collVL(1), "VL030001");
    }
    if (collVD.isEmpty())
        togli(collVL(1), "VL035001");

    togli(collVX, "VX001001");
    togli(collVX, "VX002001");
    const Currency d = importo(collVL(1), "VL038001") - importo(collVL(1), "VL039001") - importo(collVL(1), "VL040001");
    if (d.isNegative())
        imposta(collVX, "VX002001", -d);
    else
        imposta(collVX, "VX001001", d);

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
