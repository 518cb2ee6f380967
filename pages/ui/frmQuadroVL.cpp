#include "pages/ui/frmQuadroVL.h"

#include "pageimages/DisegnoPagina.h"
#include "pageimages/LayoutPagina.h"
#include "pages/LiquidazioneVL.h"
#include "platform/FvError.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <iterator>

namespace dicor {

namespace {

// The page's fields in binding order: the order of loading and checking.
const char *const CampiVL[] = {
    "VL001001", "VL002001", "VL003001", "VL004001", "VL008001", "VL008002", "VL009001", "VL010001",
    "VL020001", "VL021001", "VL022001", "VL023001", "VL024001", "VL025001", "VL026001", "VL027001",
    "VL028001", "VL028002", "VL029001", "VL029002", "VL029003", "VL030001", "VL031001", "VL032001",
    "VL033001", "VL034001", "VL035001", "VL036001", "VL037001", "VL038001", "VL039001", "VL040001",
};
// Section 3 begins at VL20, the ninth field.
constexpr std::size_t InizioSezione3 = 8;

// The tick shown in a mark's cell.
QPixmap ImmagineSegno(QSize dimensione)
{
    QPixmap immagine(dimensione);
    immagine.fill(Qt::transparent);
    QPainter p(&immagine);
    DisegnaSegno(p, QRectF(QPointF(0, 0), QSizeF(dimensione)));
    return immagine;
}

// The stored amounts of one module that the settlement reads: every field
// of module 1, the tax due and the tax credit of the others.
ImportiVL ImportiMemorizzati(const DatiQuadro &quadro, int modulo)
{
    static const char *const Sezione1[] = {"VL003001", "VL004001"};
    ImportiVL importi;
    auto leggi = [&](const char *codice) {
        const fv::Currency v = ValoreImporto(quadro, QString::fromLatin1(codice));
        if (!v.isZero())
            importi[QString::fromLatin1(codice)] = v;
    };
    if (modulo == 1)
        std::for_each(std::begin(CampiVL), std::end(CampiVL), leggi);
    else
        std::for_each(std::begin(Sezione1), std::end(Sezione1), leggi);
    return importi;
}

} // namespace

frmQuadroVL::frmQuadroVL()
    : FormQuadro(QStringLiteral("QuadroVL"))
{
    setWindowTitle(QStringLiteral("Quadro VL - LIQUIDAZIONE DELL'IMPOSTA ANNUALE"));
}

QLabel *frmQuadroVL::Segno(const QString &codice) const
{
    for (QLabel *s : segni_)
        if (s->objectName() == codice)
            return s;
    return nullptr;
}

void frmQuadroVL::InizializzaControlli()
{
    FVControls *totale = AttivaRicalcolo();
    for (const char *codice : CampiVL) {
        FVControls *f = Collega(QString::fromLatin1(codice), FvTextBoxVALUTA);
        if (!f)
            continue;
        f->Decimali(0);
        if (const CampoPagina *c = Layout()->campo(f->FVOggetto()->objectName()))
            f->Descrizione(c->etichetta);
        // Every field feeds the recalculation field: any change reruns the
        // settlement.
        f->AggiungiFormula(FvSOMMA, totale);
    }
    auto campo = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };

    // A debit excludes the credit transferred by an asset-management
    // company, a credit the interest due.
    if (campo("VL032001") && campo("VL037001"))
        campo("VL032001")->SePienoAzzera({campo("VL037001")});
    if (campo("VL033001") && campo("VL036001"))
        campo("VL033001")->SePienoAzzera({campo("VL036001")});

    // What the recalculation of the declaration or the settlement computes
    // cannot be typed; the results stand out in bold.
    for (const char *codice : {"VL001001", "VL002001", "VL010001", "VL026001"})
        if (FVControls *f = campo(codice))
            f->FVOggetto()->setEnabled(false);
    for (const char *codice : {"VL003001", "VL004001", "VL032001", "VL033001", "VL038001", "VL039001", "VL040001"})
        SoloVisualizzato(campo(codice));

    QList<FVControls *> sezione3;
    for (std::size_t i = InizioSezione3; i < std::size(CampiVL); ++i)
        sezione3.append(campo(CampiVL[i]));
    SoloPrimoModulo(sezione3);

    CreaSegni();
}

void frmQuadroVL::CreaSegni()
{
    for (const ElementoPagina *e : Layout()->segni()) {
        auto *segno = new QLabel(picClient());
        segno->setObjectName(e->testo);
        segno->setGeometry(e->rect);
        segno->setPixmap(ImmagineSegno(e->rect.size()));
        segno->setToolTip(QStringLiteral("Quadro ") + e->testo + QStringLiteral(" compilato"));
        segno->hide();
        segni_.append(segno);
    }
}

void frmQuadroVL::DopoCaricamento()
{
    // Credits and debts transferred within a group exist only while page
    // VK names the controlling company. Without it they are emptied too:
    // every save drops them, so they must not count in the settlement.
    const bool gruppo = !TestoDato(ValoreDichiarazione(QStringLiteral("VK001001"))).isEmpty();
    for (const char *codice : {"VL021001", "VL030001"}) {
        FVControls *f = Campo(QString::fromLatin1(codice));
        if (!f)
            continue;
        f->FVOggetto()->setEnabled(gruppo);
        if (!gruppo && f->CampoPieno())
            f->Valore(QVariant(QString()));
    }

    // The pages that held data at the last save, for the module shown.
    QString elenco;
    if (ModuloCorrente() >= 1 && ModuloCorrente() <= collV1.UBound())
        elenco = TestoDato(collV1(ModuloCorrente()).Valore(QStringLiteral("V1000001")));
    for (QLabel *segno : std::as_const(segni_))
        segno->setVisible(elenco.contains(segno->objectName(), Qt::CaseSensitive));

    CalcolaLiquidazione();

    // What the page now shows differs from what the module stores (results
    // of other modules' new values, lines dropped above): that counts as an
    // edit, asked about when the page is closed.
    const DatiQuadro &memorizzati = DatiCorrenti();
    for (FVControls *f : aControlli())
        if (f && f->Importo() != ValoreImporto(memorizzati, f->FVOggetto()->objectName())) {
            DatiModificati();
            break;
        }
}

void frmQuadroVL::Ricalcola()
{
    // While a load fills the fields the settlement waits for all of them:
    // DopoCaricamento runs it once they are in place.
    if (!InCaricamento())
        CalcolaLiquidazione();
}

void frmQuadroVL::CalcolaLiquidazione()
{
    // Applying a run changes fields, and every change asks for a run: one run
    // is a fixed point (pages/LiquidazioneVL.h), so the runs asked for while
    // one is applied are not needed (RicalcolaPagina and the load drop them).
    IngressoLiquidazione in;
    in.moduli = std::max(ByteModuli(), 0);
    in.moduloCorrente = ModuloCorrente();
    for (FVControls *f : aControlli())
        if (f && !f->Importo().isZero())
            in.schermo[f->FVOggetto()->objectName().toUpper()] = f->Importo();
    for (int i = 1; i <= in.moduli && i <= collVL.UBound(); ++i)
        in.memorizzati.push_back(ImportiMemorizzati(collVL(i), i));

    EsitoLiquidazione esito;
    try {
        esito = dicor::CalcolaLiquidazione(in);
    } catch (const fv::FvError &) {
        return; // amounts beyond any return: the page keeps what it shows
    }

    for (const auto &[codice, stato] : esito.schermo) {
        FVControls *f = Campo(codice);
        if (!f)
            continue;
        QWidget *w = f->FVOggetto();
        if (stato.visibile)
            w->setVisible(*stato.visibile);
        if (stato.abilitato)
            w->setEnabled(*stato.abilitato);
        if (stato.massimo)
            f->ValoreMassimo(*stato.massimo);
    }
    for (const auto &[codice, stato] : esito.schermo)
        if (FVControls *f = Campo(codice); f && stato.valore && f->Importo() != *stato.valore)
            f->Valore(*stato.valore);

    // Module 1's results while another module is shown: into the model, as
    // an edit of the page.
    if (!esito.primoModulo.empty() && collVL.UBound() >= 1) {
        DatiQuadro &primo = collVL(1);
        for (const auto &[codice, valore] : esito.primoModulo)
            if (ValoreImporto(primo, codice) != valore) {
                AggiungiDato(primo, codice, QVariant::fromValue(valore));
                DatiModificati();
            }
    }
}

} // namespace dicor
