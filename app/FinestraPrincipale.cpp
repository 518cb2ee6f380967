/*
 * Holds one pointer to the installed main window and falls back to a do-nothing object while it is
 * null, so callers can use the returned reference without a check.
 */
#include "app/FinestraPrincipale.h"

namespace dicor {

namespace {

// No main window: nothing to enable or refresh.
class FinestraAssente : public FinestraPrincipale {
public:
    void AttivaOpzione(int, bool) override {}
    void AggiornaStatusBar() override {}
    void AggiungiRecente(const QString &) override {}
    void AggiornaRecente(const QString &, const QString &) override {}
    void DisplayMRUList() override {}
    void TogliSegnoRecente() override {}
    QString UltimaFinestraCaricata() const override { return QString(); }
};

FinestraAssente assente;
FinestraPrincipale *corrente = nullptr;

} // namespace

FinestraPrincipale &finestraPrincipale()
{
    // Chosen anew on each call: a reference kept across an installation still names the former
    // object.
    return corrente ? *corrente : assente;
}

FinestraPrincipale *setFinestraPrincipale(FinestraPrincipale *f)
{
    FinestraPrincipale *prima = corrente;
    corrente = f;
    return prima;
}

} // namespace dicor
