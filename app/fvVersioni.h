#pragma once
// The version check at start-up and the hand-off to the update launcher.
//
// VerificaVersione records the program's self-description in the program's
// settings, lets the update component look for a newer version, and, when
// the update folder holds an installation package that names a newer version
// AND that the update component has verified, starts the update launcher
// from the installed program's own folder and answers true: the caller then
// ends the program. The launcher is never taken from the data folder or the
// update folder (both may lie on a share that others write to).
//
// With "/LOG" on the command line no setting is written; a diagnostic log of
// what the check does is written instead to Dicor2016.LOG in the user's data folder
// (fv::places::dataDir()).
#include "app/fvSistema.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class cFVUpdate;

namespace dicor {

// The running program's version information.
struct InfoVersione {
    int maggiore = 0;
    int minore = 0;
    int revisione = 0;
    QString nomeProdotto;
    QString descrizione;
};
InfoVersione VersioneInEsecuzione();

// The comparable form of a version: its first three point-separated parts,
// each a number written with at least four digits ("0000"), joined ("1.2.34"
// gives "000100020034"). A part that is not a number stays as it is; parts
// after the third are ignored. The empty text stands for the running version.
QString VersioneConfrontabile(const QString &versione);

// The command line of this run (the "/LOG" switch); Main sets it.
void ImpostaRigaComando(const RigaComando &riga);
const RigaComando &RigaComandoCorrente();
// True while "/LOG" was given.
bool LogAttivo();

// The update launcher: its file in the installed program's folder and the
// argument it is started with ("/UPDATE:" + program name + ";").
QString FileLanciatore();
QString ArgomentoLanciatore(const QString &nomeProgramma);
// The diagnostic log file.
QString FileLog();

// The check; true when the update launcher has been started and the caller
// must end the program. `cartellaDati` empty: path-table entry 2 (nothing is
// done while that is empty too).
bool VerificaVersione(const QString &nomeProgramma, const QString &cartellaDati,
                      const QString &suffissoAggiornamento, bool beta);

// Reads the information block at the end of the package `percorso` (the text
// from its last "[Informazioni]" within its last 20,001 bytes) into
// UPDATE.INF of the temporary folder and points `percorso` at that file.
// False (and `percorso` unchanged) without a package or a block.
bool LeggiInfoAggiornamento(QString &percorso);

// Appends a line (and with `separatore` a line of 26 hyphens) to the log and
// rewrites the whole log file. Errors are ignored.
void ScriviLog(const QString &testo, bool separatore = false, const QString &cartella = QString());
// The log text written so far in this run.
QString TestoLog();

// The scheduled check of the update component (nothing to answer).
void AggiornamentoAutomatico(const QString &suffissoAggiornamento, bool beta);
// The update component's dialog; true when an update is ready and the
// program must close.
bool ConfiguraAggiornamento(const QString &suffissoAggiornamento);
// The hand-off of the update folder's package: when it names a newer version
// and the update component has verified it, the installed launcher is
// started; true when it was. VerificaVersione ends with it.
bool AvviaAggiornamentoPronto(const QString &nomeProgramma);

// How the update component and the launcher are reached; tests install
// their own. `crea` answers a new component object; `avvia` starts a program
// without waiting for it (true when it started).
struct ServiziVersione {
    std::function<std::unique_ptr<cFVUpdate>()> crea;
    std::function<bool(const QString &programma, const QStringList &argomenti)> avvia;
};
// Installs `servizi` (empty members: the usual ones); answers the previous.
ServiziVersione ImpostaServiziVersione(ServiziVersione servizi);

} // namespace dicor
