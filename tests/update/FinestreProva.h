#pragma once
// A stand-in for the update component's windows: it records what was shown
// and answers as told.
#include "update/FinestreAggiornamento.h"
#include <QStringList>
#include <functional>

struct FinestreProva : FinestreAggiornamento {
    FinestreProva() { precedenti = impostaFinestreAggiornamento(this); }
    ~FinestreProva() override { impostaFinestreAggiornamento(precedenti); }

    bool risposteAvviso = true;
    bool esitoRicerca = false;
    EsitoDialogoAggiornamento esitoDialogo;
    // Runs inside the notice, as its check box would.
    std::function<void()> dentroAvviso;

    int avvisi = 0;
    int ricerche = 0;
    int dialoghi = 0;
    QStringList indirizzi;

    bool AvvisaRicerca() override
    {
        ++avvisi;
        if (dentroAvviso)
            dentroAvviso();
        return risposteAvviso;
    }
    bool Ricerca() override
    {
        ++ricerche;
        return esitoRicerca;
    }
    EsitoDialogoAggiornamento Dialogo() override
    {
        ++dialoghi;
        return esitoDialogo;
    }
    void ApriIndirizzo(const QString &indirizzo) override { indirizzi << indirizzo; }

    FinestreAggiornamento *precedenti = nullptr;
};
