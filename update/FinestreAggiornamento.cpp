/*
 * Chooses the windows the update logic talks to: g_finestre wins over g_proprie, and
 * NessunaFinestra answers when both are null, so callers need no null test.
 */
#include "update/FinestreAggiornamento.h"

namespace {

class NessunaFinestra : public FinestreAggiornamento {
public:
    bool AvvisaRicerca() override { return false; }
    bool Ricerca() override { return false; }
    EsitoDialogoAggiornamento Dialogo() override { return {}; }
    void ApriIndirizzo(const QString &) override {}
};

FinestreAggiornamento *g_finestre = nullptr;
FinestreAggiornamento *g_proprie = nullptr;

} // namespace

FinestreAggiornamento &finestreAggiornamento()
{
    static NessunaFinestra nessuna;
    if (g_finestre)
        return *g_finestre;
    return g_proprie ? *g_proprie : nessuna;
}

void impostaFinestreProprie(FinestreAggiornamento *f)
{
    g_proprie = f;
}

// The returned pointer lets a caller put the previous windows back afterwards.
FinestreAggiornamento *impostaFinestreAggiornamento(FinestreAggiornamento *f)
{
    FinestreAggiornamento *prima = g_finestre;
    g_finestre = f;
    return prima;
}
