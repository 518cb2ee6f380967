#include "pages/ui/frmComunicazione.h"

#include "pages/SaldoComunicazione.h"
#include "pageimages/LayoutPagina.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

namespace dicor {

namespace {

// The fields in their binding order, which is the order of loading and of
// the checks at confirmation (the fiscal code first). Their styles and
// lengths come from the page's layout.
QStringList CodiciInOrdine()
{
    QStringList codici{QStringLiteral("B2")};
    for (int n = 9; n <= 45; ++n)
        codici << QStringLiteral("B%1").arg(n);
    return codici;
}

} // namespace

const QStringList &frmComunicazione::ListaCodiceCarica()
{
    return LayoutPagina(QStringLiteral("ModelloCAD"))->campo(QStringLiteral("B19"))->voci;
}

frmComunicazione::frmComunicazione() : FormQuadro(QStringLiteral("QuadroComunicazione"))
{
    setWindowTitle(QStringLiteral("COMUNICAZIONE ANNUALE DATI IVA"));
    // Arrow clicks of the scroll bar move the page by 10 pixels.
    VScroll()->setSingleStep(10);
}

void frmComunicazione::InizializzaControlli()
{
    for (const QString &codice : CodiciInOrdine())
        Collega(codice);
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };

    // The fiscal code, the VAT number and the activity code are required
    // (the layout says so).
    f("B19")->LarghezzaCombo(225).Descrizione(QStringLiteral("Codice carica"));

    // The tax year is always 2015, whatever was stored.
    Controllo(QStringLiteral("B12"))->setEnabled(false);
    AggiungiDato(DatiCorrenti(), QStringLiteral("B12"), QStringLiteral("2015"));

    // The balance is computed, never typed: shown disabled and bold, and
    // only while above zero.
    for (const char *codice : {"B37", "B38"}) {
        const QString nome = QString::fromLatin1(codice);
        SoloVisualizzato(Campo(nome));
        if (auto *testo = qobject_cast<QLineEdit *>(Controllo(nome)))
            connect(testo, &QLineEdit::textChanged, this, [this, nome] { MostraSaldo(nome); });
    }
}

void frmComunicazione::DopoCaricamento()
{
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };
    // Exclusions and dependencies, registered after loading (the name B11
    // empties nothing; only the surname empties the denomination).
    RegistraLegami(PaginaFrontespizio::Comunicazione);

    // Every change of B35 or B36 changes their difference, which the
    // recalculation field follows: its change recomputes the balance.
    FVControls *differenza = AttivaRicalcolo();
    f("B35")->AggiungiFormula(FvSOMMA, differenza);
    f("B36")->AggiungiFormula(FvSOTTRAI, differenza);
    differenza->Valore(f("B35")->Importo() - f("B36")->Importo());
    Ricalcola();
}

void frmComunicazione::Ricalcola()
{
    FVControls *esigibile = Campo(QStringLiteral("B35"));
    FVControls *detratta = Campo(QStringLiteral("B36"));
    FVControls *dovuta = Campo(QStringLiteral("B37"));
    FVControls *credito = Campo(QStringLiteral("B38"));
    if (!esigibile || !detratta || !dovuta || !credito)
        return;
    const SaldoComunicazione saldo = CalcolaSaldoComunicazione(esigibile->Importo(), detratta->Importo());
    dovuta->Valore(saldo.dovuta);
    credito->Valore(saldo.credito);
    MostraSaldo(QStringLiteral("B37"));
    MostraSaldo(QStringLiteral("B38"));
}

void frmComunicazione::MostraSaldo(const QString &codice)
{
    if (FVControls *campo = Campo(codice))
        campo->FVOggetto()->setVisible(campo->Importo() > fv::Currency());
}

} // namespace dicor
