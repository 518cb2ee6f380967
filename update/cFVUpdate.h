#pragma once
// The online update component as the program sees it: one object per use,
// its properties set first, then one of its operations called.
//
//   cFVUpdate agg;
//   agg.setNomeProgramma("Dicor2016");
//   agg.setNomeAggiornamento("Dicor2016");
//   agg.setPathUpdate(updateFolder);
//   agg.setPathArchivi(dataFolder);
//   agg.setVersioneProgramma("000100000000");
//   agg.setVersioneBeta(false);
//   agg.AutoUpdate();
//
// The properties only store their value in the component's state
// (update/MainUpdate.h), shared by every object of the process; the object
// holds nothing of its own. The installation package the component prepares
// is NomeProgramma + ".msi" in PathUpdate. The component's settings live in
// UPDATE.INI in PathUpdate.
#include "update/StatoAggiornamento.h"
#include <QString>

class cFVUpdate {
public:
    cFVUpdate() = default;
    virtual ~cFVUpdate();
    cFVUpdate(const cFVUpdate &) = delete;
    cFVUpdate &operator=(const cFVUpdate &) = delete;

    void setVersioneBeta(bool lVersione);
    // The installed version as 12 digits.
    void setVersioneProgramma(const QString &cVersion);
    void setNomeAggiornamento(const QString &cNome);
    void setNomeProgramma(const QString &cNome);
    // The update folder, with its trailing separator.
    void setPathUpdate(const QString &cPath);
    // The program's data folder (stored only).
    void setPathArchivi(const QString &cPath);

    // The update dialog, then the action chosen there: true when a newer
    // installation package now lies in PathUpdate (the program then closes).
    // With "Scarica file (aggiornamento manuale)" ticked only the browser
    // opens on the manual-download address.
    virtual bool Configura();
    // Searches the update server at once, with no notice and no message when
    // the installed version is current; true when a package was prepared.
    virtual bool Aggiorna();
    // Searches the update server when the schedule in UPDATE.INI says a check
    // is due (a beta build checks at every call), showing the notice first
    // when so set; true when a package was prepared.
    virtual bool AutoUpdate();
    // True only for an installation package signed by the maker (its
    // signature is the package's name + ".sig", update/FirmaAggiornamento.h):
    // the program hands no other package to the update launcher.
    virtual bool PacchettoVerificato(const QString &pacchetto);
};
