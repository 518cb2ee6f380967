/*
 * Three process-wide variables hold the state: a count of works, the innermost window loop and the
 * end request. Nested loops form a chain through precedente_, which each destructor uses to
 * restore the loop outside its own.
 */
#include "platform/LavoroInCorso.h"
#include "platform/Interaction.h"

namespace fv {

namespace {

// A count, not a flag: when the inner of two nested works ends, 1 is left and Attivo() still
// answers true.
int g_lavori = 0;
CicloFinestra *g_ultimoCiclo = nullptr;
bool g_termine = false;

} // namespace

LavoroInCorso::LavoroInCorso()
{
    ++g_lavori;
}

LavoroInCorso::~LavoroInCorso()
{
    --g_lavori;
}

bool LavoroInCorso::Attivo()
{
    return g_lavori > 0;
}

CicloFinestra::CicloFinestra(QObject *finestra) : finestra_(finestra), precedente_(g_ultimoCiclo)
{
    g_ultimoCiclo = this;
}

CicloFinestra::~CicloFinestra()
{
    // Loops end innermost first.
    g_ultimoCiclo = precedente_;
}

bool CicloFinestra::Aperto()
{
    return g_ultimoCiclo != nullptr;
}

QObject *CicloFinestra::Ultima()
{
    return g_ultimoCiclo ? g_ultimoCiclo->finestra_.data() : nullptr;
}

bool CicloFinestra::InCiclo(const QObject *finestra)
{
    // Goes outward from the innermost loop.
    for (const CicloFinestra *c = g_ultimoCiclo; c; c = c->precedente_)
        if (c->finestra_ == finestra)
            return true;
    return false;
}

void ImpostaTermineRichiesto(bool richiesto)
{
    g_termine = richiesto;
}

bool TermineRichiesto()
{
    return g_termine;
}

bool ConfermaInterruzione(const QString &domanda, int stile, const QString &titolo)
{
    if (g_termine)
        return true;
    return MsgBox(domanda, stile, titolo) == vbYes;
}

} // namespace fv
