#include "update/FinestreAggiornamento.h"

namespace {
FinestreAggiornamento *g_finestre = nullptr;
} // namespace

FinestreAggiornamento &finestreAggiornamento()
{
    return g_finestre ? *g_finestre : finestreProprie();
}

FinestreAggiornamento *impostaFinestreAggiornamento(FinestreAggiornamento *f)
{
    FinestreAggiornamento *prima = g_finestre;
    g_finestre = f;
    return prima;
}
