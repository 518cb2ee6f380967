#include "pages/ui/mdServiziPagina.h"
#include "app/FinestraPrincipale.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/ui/FVControls.h"
#include "platform/Interaction.h"
#include <QApplication>

namespace dicor {

namespace {

QString codiceDi(const FVControls *campo)
{
    const QWidget *w = campo->FVOggetto();
    return w ? w->objectName() : QString();
}

// One step on one field; a failure of that step leaves the others to run.
template <typename F>
void ignorandoErrori(F passo)
{
    try {
        passo();
    } catch (...) {
    }
}

QString titoloFinestraAttiva(const CampiPagina &campi)
{
    if (const QWidget *attiva = QApplication::activeWindow())
        return attiva->windowTitle();
    for (const FVControls *c : campi)
        if (c && c->FVOggetto())
            return c->FVOggetto()->window()->windowTitle();
    return QString();
}

} // namespace

void CaricaPagina(const DatiQuadro &quadro, const CampiPagina &campi)
{
    for (FVControls *c : campi)
        if (c)
            ignorandoErrori([&] { c->Valore(QVariant(QString())); });
    for (FVControls *c : campi) {
        if (!c)
            continue;
        ignorandoErrori([&] {
            if (!c->CampoPieno())
                if (const mdDato *d = quadro.Trova(codiceDi(c)))
                    c->Valore(d->Valore);
        });
        ignorandoErrori([&] { c->CampoModificato(false); });
    }
    // A total listed before its addends was recomputed after its own turn
    // came: no field counts as changed by the user after a load.
    for (FVControls *c : campi)
        if (c)
            ignorandoErrori([&] { c->CampoModificato(false); });
}

bool SalvaPagina(DatiQuadro &quadro, const CampiPagina &campi, bool salva)
{
    for (FVControls *c : campi) {
        if (!c || c->TestoCorretto())
            continue;
        if (QWidget *w = c->FVOggetto())
            w->setFocus(Qt::OtherFocusReason);
        return false;
    }
    for (FVControls *c : campi) {
        if (!c)
            continue;
        ignorandoErrori([&] {
            const QString codice = codiceDi(c);
            if (codice.isEmpty())
                return;
            quadro.Rimuovi(codice);
            if (c->CampoPieno())
                AggiungiDato(quadro, codice, c->Valore());
        });
        ignorandoErrori([&] { c->CampoModificato(false); });
    }
    if (!salva)
        return true;
    if (!SalvaDichiarazione())
        return false;
    // The status bar shows what was saved: the name, the number of modules.
    finestraPrincipale().AggiornaStatusBar();
    return true;
}

bool PaginaModificata(const CampiPagina &campi)
{
    for (const FVControls *c : campi)
        if (c && c->CampoModificato())
            return true;
    return false;
}

bool ConfermaChiusura(DatiQuadro &quadro, const CampiPagina &campi)
{
    return DomandaChiusura(quadro, campi, false) == EsitoChiusura::Resta;
}

EsitoChiusura DomandaChiusura(DatiQuadro &quadro, const CampiPagina &campi, bool altreModifiche)
{
    if (!altreModifiche && !PaginaModificata(campi))
        return EsitoChiusura::Chiudi;
    const auto risposta =
        fv::MsgBox(QStringLiteral("Salvare le modifiche prima di chiudere?"), fv::vbQuestion | fv::vbYesNoCancel,
                   QStringLiteral("Annulla inserimento ") + titoloFinestraAttiva(campi));
    switch (risposta) {
    case fv::vbYes:
        return SalvaPagina(quadro, campi, true) ? EsitoChiusura::ChiudiSalvata : EsitoChiusura::Resta;
    case fv::vbNo:
        return EsitoChiusura::Chiudi;
    default:
        return EsitoChiusura::Resta;
    }
}

} // namespace dicor
