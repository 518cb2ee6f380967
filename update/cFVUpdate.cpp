#include "update/cFVUpdate.h"

StatoAggiornamento &statoAggiornamento()
{
    static StatoAggiornamento stato;
    return stato;
}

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
    return false;
}

bool cFVUpdate::Aggiorna()
{
    return false;
}

bool cFVUpdate::AutoUpdate()
{
    return false;
}

bool cFVUpdate::PacchettoVerificato(const QString &)
{
    return false;
}
