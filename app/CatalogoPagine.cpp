#include "app/CatalogoPagine.h"

#include <algorithm>
#include <array>

namespace dicor {

namespace {

struct Riga {
    const char *lettere;
    const char *paginaId;
    const char *nomeForm;
    const char *testoMenu;
    const char *suggerimento; // UTF-8
    int icona;
    SezionePagina sezione;
    const char *gruppoSegno;
    int ordineSalvataggio;
    const char *quadriDipendenti;
    DatiQuadro *dati;
    ArrayModuli *moduli;
};

using S = SezionePagina;

const Riga kRighe[] = {
    {"", "ModelloCAD", "frmComunicazione", "&Comunicazione annuale dati", "Modello Comunicazione annuale dati IVA", 28,
     S::Comunicazione, "", 0, "", &collIVC, nullptr},
    {"", "Informativa", "frmInformativa", "&Informativa", "Informativa sul trattamente dei dati personali", 27,
     S::Frontespizio, "", 0, "", &collIVA, nullptr},
    {"", "DatiAnagrafici", "frmDatiAnagrafici", "Da&ti anagrafici", "Quadro Dati Anagrafici", 7, S::Frontespizio, "",
     0, "", &collIVA, nullptr},
    {"", "Attestazioni", "frmAttestazioni", "&Attestazioni",
     "Quadro attestazioni dei CAF, dei professionisti e degli intermediari autorizzati", 8, S::Frontespizio, "", 0,
     "", &collIVA, nullptr},
    {"VA", "QuadroVA", "frmQuadroVA", "Quadro V&A", "Quadro VA - Informazioni sull'attività", 9, S::Quadri, "VA", 3,
     "VF", nullptr, &collVA},
    {"VB", "QuadroVB", "frmQuadroVB", "Quadro V&B", "Quadro VB - Estremi identificativi rapporti finanziari", 10,
     S::Quadri, "VA", 4, "", nullptr, &collVB},
    {"VC", "QuadroVC", "frmQuadroVC", "Quadro V&C", "Quadro VC - Esportatori e operatori assimilati", 11, S::Quadri,
     "VC", 5, "", &collVC, nullptr},
    {"VD", "QuadroVD", "frmQuadroVD", "Quadro V&D", "Quadro VD - Cessione del credito iva", 12, S::Quadri, "VD", 6,
     "", &collVD, nullptr},
    {"VE", "QuadroVE", "frmQuadroVE", "Quadro V&E", "Quadro VE - Determinazione del volume d'affari", 13, S::Quadri,
     "VE", 7, "VF e il quadro VT", nullptr, &collVE},
    {"VF", "QuadroVF", "frmQuadroVF", "Quadro V&F", "Quadro VF - Operazioni attive e passive", 14, S::Quadri, "VF", 8,
     "VL", nullptr, &collVF},
    {"VJ", "QuadroVJ", "frmQuadroVJ", "Quadro V&J",
     "Quadro VJ - Imposta relativa a particolari tipologie di operazioni", 37, S::Quadri, "VJ", 9, "VL", nullptr, &collVJ},
    {"VH", "QuadroVH", "frmQuadroVH", "Quadro V&H", "Quadro VH - Liquidazioni periodiche", 16, S::Quadri, "VH", 10,
     "", &collVH, nullptr},
    {"VK", "QuadroVK", "frmQuadroVK", "Quadro V&K", "Quadro VK - Società controllanti e controllate", 17, S::Quadri,
     "VK", 11, "VL", &collVK, nullptr},
    {"VL", "QuadroVL", "frmQuadroVL", "Quadro V&L", "Quadro VL - Liquidazione dell'imposta annuale", 18, S::Quadri,
     "VL", 12, "VX", nullptr, &collVL},
    {"VT", "QuadroVT", "frmQuadroVT", "Quadro V&T", "Quadro VT - Operazioni consumatori finali e soggetti iva", 38,
     S::Quadri, "VT", 2, "", &collVT, nullptr},
    {"VX", "QuadroVX", "frmQuadroVX", "Quadro V&X", "Quadro VX - Determinazione dell'iva da versare o a credito", 23,
     S::Quadri, "VX", 1, "", &collVX, nullptr},
    {"VO", "QuadroVO", "frmQuadroVO", "Quadro V&O", "Quadro VO - Opzioni", 19, S::Quadri, "VO", 14, "", &collVO, nullptr},
    {"V1", "", "", "", "", -1, S::Nascosta, "", 13, "", nullptr, &collV1},
};

QList<DescrizionePagina> costruisci()
{
    QList<DescrizionePagina> pagine;
    for (const Riga &r : kRighe) {
        DescrizionePagina p;
        p.lettere = QString::fromLatin1(r.lettere);
        p.paginaId = QString::fromLatin1(r.paginaId);
        p.nomeForm = QString::fromLatin1(r.nomeForm);
        // "QuadroVA"; "frmInformativa" gives "QuadroInformativa".
        if (!p.nomeForm.isEmpty())
            p.chiave = QStringLiteral("Quadro") + (p.lettere.isEmpty() ? p.nomeForm.mid(3) : p.lettere);
        p.testoMenu = QString::fromLatin1(r.testoMenu);
        p.suggerimento = QString::fromUtf8(r.suggerimento);
        p.icona = r.icona;
        p.sezione = r.sezione;
        p.gruppoSegno = QString::fromLatin1(r.gruppoSegno);
        p.ordineSalvataggio = r.ordineSalvataggio;
        p.quadriDipendenti = QString::fromLatin1(r.quadriDipendenti);
        p.dati = r.dati;
        p.moduli = r.moduli;
        pagine.append(p);
    }
    return pagine;
}

template <typename Chiave>
const DescrizionePagina *trova(Chiave chiave, QStringView valore)
{
    if (valore.isEmpty())
        return nullptr;
    for (const DescrizionePagina &p : CatalogoPagine())
        if (p.*chiave == valore)
            return &p;
    return nullptr;
}

} // namespace

DatiQuadro *DescrizionePagina::modulo(int n) const
{
    if (moduli)
        return n >= 1 && n <= moduli->UBound() ? &(*moduli)(n) : nullptr;
    return n == 1 ? dati : nullptr;
}

const QList<DescrizionePagina> &CatalogoPagine()
{
    static const QList<DescrizionePagina> pagine = costruisci();
    return pagine;
}

const DescrizionePagina *PaginaDaChiave(const QString &chiave)
{
    return trova(&DescrizionePagina::chiave, chiave);
}

const DescrizionePagina *PaginaDaForm(const QString &nomeForm)
{
    return trova(&DescrizionePagina::nomeForm, nomeForm);
}

namespace {

// The place of two letters or digits ("VE", "V1") in a table of pairs; -1
// for anything else.
int indiceCoppia(QStringView lettere)
{
    const auto cifra = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'A' && u <= u'Z' ? u - u'A' : u >= u'0' && u <= u'9' ? 26 + (u - u'0') : -1;
    };
    if (lettere.size() != 2)
        return -1;
    const int a = cifra(lettere[0]);
    const int b = cifra(lettere[1]);
    return a < 0 || b < 0 ? -1 : a * 36 + b;
}

} // namespace

const DescrizionePagina *PaginaDaLettere(QStringView lettere)
{
    // The pages by their pair of letters in a table: the recalculation of a
    // save asks for the page of a box thousands of times.
    static const auto perCoppia = [] {
        std::array<const DescrizionePagina *, 36 * 36> t{};
        for (const DescrizionePagina &p : CatalogoPagine())
            if (const int i = indiceCoppia(p.lettere); i >= 0 && !t[static_cast<size_t>(i)])
                t[static_cast<size_t>(i)] = &p;
        return t;
    }();
    if (const int i = indiceCoppia(lettere); i >= 0)
        return perCoppia[static_cast<size_t>(i)];
    return trova(&DescrizionePagina::lettere, lettere);
}

const QList<const DescrizionePagina *> &PagineInOrdineDiSalvataggio()
{
    static const QList<const DescrizionePagina *> ordine = [] {
        QList<const DescrizionePagina *> l;
        for (const DescrizionePagina &p : CatalogoPagine())
            if (p.ordineSalvataggio > 0)
                l.append(&p);
        std::sort(l.begin(), l.end(), [](const DescrizionePagina *a, const DescrizionePagina *b) {
            return a->ordineSalvataggio < b->ordineSalvataggio;
        });
        return l;
    }();
    return ordine;
}

} // namespace dicor
