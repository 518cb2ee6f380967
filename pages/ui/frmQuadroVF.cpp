#include "pages/ui/frmQuadroVF.h"

#include "pageimages/LayoutPagina.h"

#include <QCheckBox>

namespace dicor {

using fv::Currency;

namespace {

// The field code of a line and column of the page ("VF034009").
QString codiceVF(int rigo, int colonna)
{
    return QStringLiteral("VF%1%2").arg(rigo, 3, 10, QLatin1Char('0')).arg(colonna, 3, 10, QLatin1Char('0'));
}

} // namespace

frmQuadroVF::frmQuadroVF()
    : FormQuadro(QStringLiteral("QuadroVF"))
{
    setWindowTitle(QStringLiteral("Quadro VF - OPERAZIONI PASSIVE"));
}

void frmQuadroVF::InizializzaControlli()
{
    // Ascending code order: every total after its sources, every controlling
    // box before the boxes it switches.
    for (const CampoPagina &c : Layout()->campi) {
        const bool importo = c.tipo == TipoControllo::TextBox;
        if (FVControls *f = Collega(c.codice, importo ? FvTextBoxVALUTA : FvTextBoxNORMALE)) {
            if (importo)
                f->Decimali(0);
            f->Descrizione(c.etichetta);
        }
    }
    auto f = [this](int rigo, int colonna) { return Campo(codiceVF(rigo, colonna)); };
    auto righi = [&f](int da, int a, int colonna) {
        QList<FVControls *> l;
        for (int r = da; r <= a; ++r)
            l.append(f(r, colonna));
        return l;
    };

    // Sections 1 and 3-B: the tax of each rate line and the totals, as the
    // calculation model describes them.
    FormuleDalModello();
    f(15, 1)->SeVuotoAzzera({f(15, 2)});
    f(19, 1)->SeVuotoAzzera({f(19, 2)});

    // Section 2: one method at most. Each of the first seven also clears
    // the occasional agricultural operations of VF55.
    QList<FVControls *> metodi;
    for (int colonna = 1; colonna <= 8; ++colonna)
        metodi.append(f(30, colonna));
    const QList<FVControls *> vf55{f(55, 1), f(55, 2)};
    for (int i = 0; i < 7; ++i) {
        QList<FVControls *> altri = metodi;
        altri.removeAt(i);
        metodi[i]->SePienoAzzera(altri + vf55);
    }
    metodi[7]->SePienoAzzera(metodi.mid(0, 7));

    // Section 3-A: the occasional purchases (VF31), "only exempt operations"
    // (VF32), the 36-bis option (VF33) and the data of the percentage
    // exclude one another. The percentage itself (VF34 column 9) is the
    // calculation's: no box empties it and it empties none.
    QList<FVControls *> datiPercentuale;
    for (int colonna = 1; colonna <= 8; ++colonna)
        datiPercentuale.append(f(34, colonna));
    datiPercentuale << f(35, 1) << f(36, 1);
    FVControls *vf32 = f(32, 1);
    FVControls *vf33 = f(33, 1);
    for (FVControls *c : {f(31, 1), f(31, 2)})
        c->SePienoAzzera(QList<FVControls *>{vf32, vf33} + datiPercentuale + vf55);
    vf32->SePienoAzzera(QList<FVControls *>{f(31, 1), f(31, 2), vf33} + datiPercentuale + vf55);
    vf33->SePienoAzzera(QList<FVControls *>{f(31, 1), f(31, 2), vf32} + datiPercentuale + vf55);
    for (FVControls *c : datiPercentuale)
        c->SePienoAzzera(QList<FVControls *>{f(31, 1), f(31, 2), vf32, vf33} + vf55);

    // Sections 3-A and 3-B only for their methods; VF50 only with VF38's tax.
    metodi[2]->SeVuotoAzzera(QList<FVControls *>{f(31, 1), f(31, 2), vf32, vf33} + datiPercentuale);
    metodi[7]->SeVuotoAzzera(QList<FVControls *>{f(38, 1), f(38, 2)} + righi(39, 47, 1)
                             + QList<FVControls *>{f(48, 2), f(50, 2), f(51, 2)});
    f(38, 2)->SeVuotoAzzera({f(50, 2)});

    // The computed results: never typed in. VF55 stands out in bold too.
    FVControls *percentuale = f(34, 9);
    percentuale->Lunghezza(3);
    percentuale->FVOggetto()->setEnabled(false);
    SoloVisualizzato(f(37, 1));
    SoloVisualizzato(f(57, 2));
    for (FVControls *c : {f(55, 1), f(55, 2)}) {
        QFont grassetto = c->FVOggetto()->font();
        grassetto.setBold(true);
        c->FVOggetto()->setFont(grassetto);
    }

    // Every input of the calculation reruns it: the amounts through the
    // recalculation field, the boxes as soon as they are ticked or unticked.
    FVControls *ricalcolo = AttivaRicalcolo();
    f(23, 2)->AggiungiFormula(FvSOMMA, ricalcolo);
    for (FVControls *c : aControlli()) {
        const QString codice = c->FVOggetto()->objectName();
        if (codice < codiceVF(30, 1) || c == percentuale || c == f(37, 1) || c == f(57, 2))
            continue;
        if (auto *casella = qobject_cast<QCheckBox *>(c->FVOggetto()))
            connect(casella, &QCheckBox::stateChanged, this, &frmQuadroVF::RicalcolaPagina);
        else
            c->AggiungiFormula(FvSOMMA, ricalcolo);
    }
}

DatiCalcoloVF frmQuadroVF::DatiCalcolo() const
{
    auto importo = [this](int rigo, int colonna) {
        const FVControls *c = Campo(codiceVF(rigo, colonna));
        return c ? c->Importo() : Currency();
    };
    auto spuntata = [this](int rigo, int colonna) {
        const FVControls *c = Campo(codiceVF(rigo, colonna));
        return c && c->CampoPieno();
    };
    DatiCalcoloVF d;
    for (int i = 0; i < 8; ++i) {
        d.metodo[i] = spuntata(30, i + 1);
        d.vf034[i] = importo(34, i + 1);
    }
    d.vf023002 = importo(23, 2);
    d.vf031002 = importo(31, 2);
    d.vf032001 = spuntata(32, 1);
    d.vf033001 = spuntata(33, 1);
    d.vf035001 = importo(35, 1);
    d.vf036001 = importo(36, 1);
    d.vf052002 = importo(52, 2);
    d.vf053002 = spuntata(53, 2);
    d.vf055002 = importo(55, 2);
    d.vf056002 = importo(56, 2);
    // Page VE of the same module as it was last stored.
    if (ModuloCorrente() <= collVE.UBound()) {
        const DatiQuadro &ve = collVE(ModuloCorrente());
        d.ve040001 = ValoreImporto(ve, QStringLiteral("VE040001"));
        d.ve033001 = ValoreImporto(ve, QStringLiteral("VE033001"));
        d.ve025002 = ValoreImporto(ve, QStringLiteral("VE025002"));
    }
    return d;
}

void frmQuadroVF::Ricalcola()
{
    // Not while a load is filling the boxes: the end of the load runs it.
    if (InCaricamento() || aControlli().isEmpty())
        return;
    const RisultatoCalcoloVF r = CalcolaQuadroVF(DatiCalcolo());
    ScriviRisultato(codiceVF(34, 9), Currency::fromUnits(r.vf034009));
    ScriviRisultato(codiceVF(37, 1), r.vf037001);
    ScriviRisultato(codiceVF(57, 2), r.vf057002);
}

void frmQuadroVF::ScriviRisultato(const QString &codice, Currency valore)
{
    FVControls *c = Campo(codice);
    if (!c || c->Importo() == valore)
        return;
    const bool modificato = c->CampoModificato();
    c->Valore(valore);
    c->CampoModificato(modificato);
}

} // namespace dicor
