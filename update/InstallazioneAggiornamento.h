#pragma once
// The work of the update launcher rodizar, which the program starts with
// "/UPDATE:<program>;" right before it ends.
//
// The program is installed as a folder per version beside a symbolic link
// that names the installation:
//   <base>/Dicor2016 -> Dicor2016-1.0.0     (the link the user starts through)
//   <base>/Dicor2016-1.0.0/                 (the program, its libraries, rodizar)
// The launcher runs from the installed version's folder. It
//   1. waits, with a time-out, until the program has ended (the program's
//      instance lock is free) and holds that lock while it works, so that no
//      start can slip in half-way;
//   2. copies the installer package <program>.msi and its signature from the
//      update folder into a private folder and verifies the copy, so that what
//      it checked is what it installs;
//   3. extracts the package (a zip archive of the program folder) into a new
//      folder <base>/<program>-<version> beside the running one, through a
//      hidden folder that is renamed into place only once complete;
//   4. points the link at the new folder by renaming a new link over it, which
//      is atomic: the link always names one whole version.
// Only a version newer than the installed one is installed. Any failure
// leaves the link, and so the running version, as it was; the new folder and
// every temporary file are removed and the package is set aside
// (<program>.msi.scartato) so that the program does not hand it over again.
// The older version's folder stays for a manual return. What a launcher that
// was killed half-way left behind (its private temporary folder, a hidden
// partial version folder, a new link not yet renamed) is removed by the next
// run before anything else can stop it, under a lock on the installation's
// folder that keeps two launchers from working there at once. The private
// folders are named for their installation: those of the user's other
// installations, whose launchers may be at work, are never touched.
#include <QString>
#include <QStringList>

namespace installazioneaggiornamento {

struct Parametri {
    QString nomeProgramma;
    // The running version's folder (the launcher's own).
    QString cartellaInstallazione;
    // The installer package in the update folder.
    QString pacchetto;
    // The installed version ("1.0.0"); a package must be newer.
    QString versioneInstallata;
    // The program's instance lock file.
    QString fileBlocco;
    // How long the program is waited for.
    int attesaMs = 120000;
};

struct Esito {
    bool installato = false;
    // The program had not ended within the wait: nothing was touched.
    bool programmaInEsecuzione = false;
    // The new version's folder, when installed.
    QString cartellaNuova;
    // The reason of a failure, in Italian.
    QString errore;
};

// The program name of the command line "/UPDATE:<name>;" (letters, digits and
// "_" only); empty when the command line is not that.
QString NomeDaRigaComando(const QStringList &argomenti);

// The usual parameters for `nomeProgramma`: the launcher's folder, the
// package in the user's update folder, the program's single-instance lock,
// and the launcher's own version as the installed one (the launcher is built
// and installed with the program).
Parametri ParametriPredefiniti(const QString &nomeProgramma);

// The link that names the installation of `cartellaInstallazione`: the link
// <parent>/<program> that points at that folder; empty when there is none.
QString CollegamentoInstallazione(const QString &cartellaInstallazione, const QString &nomeProgramma);

// What the name of every private folder of the launchers of the
// installation `collegamento` (its link) begins with: "rodizar-", a digest of
// the link's path, "-".
QString PrefissoCartellaPrivata(const QString &collegamento);

Esito Installa(const Parametri &parametri);

} // namespace installazioneaggiornamento
