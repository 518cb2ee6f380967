#include "update/cFVUpdate.h"
#include "update/FirmaAggiornamento.h"
#include "update/FinestreAggiornamento.h"
#include "update/ImpostazioniInstallazione.h"
#include "update/MainUpdate.h"

using namespace MainUpdate;

cFVUpdate::~cFVUpdate() = default;

void cFVUpdate::setVersioneBeta(bool lVersione)
{
    statoAggiornamento().VersioneBeta = lVersione;
}

void cFVUpdate::setVersioneProgramma(const QString &cVersion)
{
    statoAggiornamento().VersioneProgramma = cVersion;
}

void cFVUpdate::setNomeAggiornamento(const QString &cNome)
{
    statoAggiornamento().NomeAggiornamento = cNome;
    statoAggiornamento().NomeBeta = false;
}

void cFVUpdate::setNomeProgramma(const QString &cNome)
{
    statoAggiornamento().NomeProgramma = cNome;
}

void cFVUpdate::setPathUpdate(const QString &cPath)
{
    statoAggiornamento().PathUpdate = cPath;
}

void cFVUpdate::setPathArchivi(const QString &cPath)
{
    statoAggiornamento().PathArchivi = cPath;
}

bool cFVUpdate::Configura()
{
    StatoAggiornamento &s = statoAggiornamento();
    LeggiConfigurazione();
    s.AvvisaSeAggiornato = true;
    FinestreAggiornamento &finestre = finestreAggiornamento();
    const EsitoDialogoAggiornamento esito = finestre.Dialogo();
    if (esito.Scarica) {
        // The user downloads the package by hand; no search runs.
        const QString indirizzo = impostazioniaggiornamento::IndirizzoScaricamento(s.NomeAggiornamento);
        if (!indirizzo.isEmpty())
            finestre.ApriIndirizzo(indirizzo);
        return esito.AggiornaFile;
    }
    if (esito.AggiornaInternet)
        return CercaAggiornamento(false);
    return esito.AggiornaFile;
}

bool cFVUpdate::Aggiorna()
{
    statoAggiornamento().AvvisaSeAggiornato = false;
    LeggiConfigurazione();
    return CercaAggiornamento(false);
}

bool cFVUpdate::AutoUpdate()
{
    StatoAggiornamento &s = statoAggiornamento();
    s.AvvisaSeAggiornato = true;
    LeggiConfigurazione();
    if (s.VersioneBeta && !s.NomeBeta) {
        // A beta build looks for the beta packages. The suffix is added once
        // to the name the program set, however often the check runs.
        s.NomeAggiornamento += QStringLiteral("Beta");
        s.NomeBeta = true;
    }
    if (!VerificaDovuta(s.FrequenzaVerifica, s.UltimaVerifica, Adesso(), s.VersioneBeta))
        return false;
    return CercaAggiornamento(true);
}

bool cFVUpdate::PacchettoVerificato(const QString &pacchetto)
{
    return firmaaggiornamento::FileFirmato(pacchetto);
}
