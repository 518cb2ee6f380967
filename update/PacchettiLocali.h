#pragma once
// Update packages that the user already has: on removable media (a mounted
// removable disk, optical disc or floppy) or in a folder tree that the user
// names. The tree is walked depth-first, a folder's own files before its
// sub-folders, without following symbolic links and without entering folders
// whose names begin with "."; every file named <program>*UPDATE.exe (any
// letter case) is examined, and the strictly newest package above the
// installed version is chosen (among packages of one version, the first
// met). Only a package signed by the maker can be chosen (its signature lies
// beside it as the package's name followed by ".sig"): one that is not is
// passed over, and named when nothing was found. The chosen package and its
// signature are copied once into a private folder; that copy is verified
// again and extracted, so that what is checked is what is installed.
//
//   RicercaPacchettiLocali r;             // from the component's state
//   r.ParametriRicerca.cCartella = folder;
//   r.CercaPacchetti(r.ParametriRicerca);  // or r.CercaSuUnitaRimovibili()
//   r.InstallaPacchettoLocale(false);
//   if (r.AggiornaFile) ...
#include "classlib/UnitaDisco.h"
#include "update/PacchettoAggiornamento.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

struct ParametriRicercaPacchetti {
    bool lSottocartelle = true;
    QString cCartella;
    QString cModello;
    QString cRiservato1;
    QString cRiservato2;
    // Matching files examined (never reset).
    int32_t nFileEsaminati = 0;
};

class RicercaPacchettiLocali {
public:
    // Reads NomeProgramma, VersioneProgramma and PathUpdate from the
    // component's state.
    RicercaPacchettiLocali();

    QString cPacchettoScelto;
    QString cVersioneMigliore;
    // Newer packages passed over because the maker did not sign them.
    QStringList cPacchettiNonFirmati;
    ParametriRicercaPacchetti ParametriRicerca;
    bool AggiornaFile = false;

    // Shows the folder being searched (the dialog's etcRicerca); empty text
    // when the extraction begins.
    std::function<void(const QString &)> MostraCartella;
    // Where the mounted drives are read (tests give fixture files).
    FonteUnita Unita;
    // How the chosen package and its signature are copied into the private
    // folder: empty when done, else why not (tests give a copy that fails, or
    // one that alters the original once it is copied).
    std::function<QString(const QString &da, const QString &a)> Copia = pacchettoaggiornamento::CopiaFile;

    // Every mounted floppy, optical or removable drive.
    void CercaSuUnitaRimovibili();
    void CercaPacchetti(ParametriRicercaPacchetti &parametri);
    void CercaPacchettiCartella(ParametriRicercaPacchetti &parametri);
    void LeggiInfoPacchetto(const QString &cPercorso);
    // Extracts the chosen package into the update folder, or says that none
    // was found (not in the internet mode).
    void InstallaPacchettoLocale(bool modalitaInternet);

private:
    void Mostra(const QString &testo);
    void Attendi();
    int profondita_ = 0;
};
