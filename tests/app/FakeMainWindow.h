/*
 * Registers itself as the program's main window for as long as it lives, and keeps what the code
 * under test asks of it as text that a test can compare afterwards.
 */
#pragma once
// The main window as the declaration routines see it, recording every call.
#include "app/FinestraPrincipale.h"
#include <QStringList>

namespace fvtest {

class FakeMainWindow : public dicor::FinestraPrincipale {
public:
    FakeMainWindow() { previous_ = dicor::setFinestraPrincipale(this); }
    // Puts back the window registered before this one, so nested instances must end in reverse
    // order of creation.
    ~FakeMainWindow() override { dicor::setFinestraPrincipale(previous_); }

    void AttivaOpzione(int chiave, bool abilita) override
    {
        // AttivaOpzione(0, true) becomes "AttivaOpzione(0,True)"; tests look up this exact text
        // and compare positions to see which call came last.
        calls << QStringLiteral("AttivaOpzione(%1,%2)").arg(chiave).arg(abilita ? "True" : "False");
    }
    void AggiornaStatusBar() override { calls << QStringLiteral("AggiornaStatusBar"); }
    void AggiungiRecente(const QString &voce) override { recenti << voce; calls << QStringLiteral("AggiungiRecente"); }
    void AggiornaRecente(const QString &codice, const QString &voce) override
    {
        // Kept only here: calls gets no entry for it, so its order among the other calls is not
        // known.
        aggiornati << codice + QStringLiteral(" -> ") + voce;
    }
    void DisplayMRUList() override { calls << QStringLiteral("DisplayMRUList"); }
    void TogliSegnoRecente() override { calls << QStringLiteral("TogliSegnoRecente"); }
    QString UltimaFinestraCaricata() const override { return ultimaFinestra; }

    QStringList calls;
    QStringList recenti;
    QStringList aggiornati; // "CODE -> entry" for each AggiornaRecente
    QString ultimaFinestra = QStringLiteral("frmMain");

private:
    dicor::FinestraPrincipale *previous_ = nullptr;
};

} // namespace fvtest
