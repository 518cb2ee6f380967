#pragma once
// The online update component as the program sees it: one object per use,
// its properties set first, then one of its operations called.
//
//   cFVUpdate agg;
//   agg.setNomeProgramma("Dicor2016");
//   agg.setNomeAggiornamento("Dicor2016");
//   agg.setPathUpdate(updateFolder);
//   agg.setVersioneProgramma("000100000000");
//   agg.setVersioneBeta(false);
//   agg.AutoUpdate();
//
// The properties only store their value in the component's state, shared by
// every object of the process. The installation package the component
// prepares is NomeProgramma + ".msi" in PathUpdate.
//
// This build of the component contacts no server and prepares no package:
// AutoUpdate, Aggiorna and Configura answer false, and PacchettoVerificato
// answers false for every package, so the program never hands a package to
// the update launcher.
#include <QString>

struct StatoAggiornamento {
    bool VersioneBeta = false;
    QString VersioneProgramma;
    QString NomeAggiornamento;
    QString NomeProgramma;
    QString PathUpdate;
    QString PathArchivi;
};

// The component's state (one per process).
StatoAggiornamento &statoAggiornamento();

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
    void setPathArchivi(const QString &cPath);

    // The update dialog; true when a newer installation package now lies in
    // PathUpdate (the program then closes).
    virtual bool Configura();
    // Searches the update server at once; true when a package was prepared.
    virtual bool Aggiorna();
    // Searches the update server when the schedule says a check is due; true
    // when a package was prepared.
    virtual bool AutoUpdate();
    // True only for an installation package that the component itself
    // prepared and whose origin and integrity it has checked: the program
    // hands no other package to the update launcher.
    virtual bool PacchettoVerificato(const QString &pacchetto);
};
