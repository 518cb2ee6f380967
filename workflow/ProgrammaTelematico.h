#pragma once
// The companion program that checks and sends the supply files and prints
// the print files: `sendrix`, installed beside the program unless the
// setting "PathSendrix" names another file. The program starts it with an
// argument list (no shell runs it, so blanks in paths need no quoting) and
// waits until it ends, keeping its windows alive.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace dicor {

inline constexpr const char *ImpostazioneProgrammaTelematico = "PathSendrix";

// The companion program: the setting when it holds a path, else "sendrix"
// in the program folder.
QString PercorsoProgrammaTelematico();

// The companion program's file must be dated later than this (local time):
// older editions cannot print.
extern const QDateTime EdizioneMinimaProgrammaStampa;

// True when the companion program is there, may be started and its file is
// dated later than EdizioneMinimaProgrammaStampa; otherwise the user is told
// to install it (title "Stampa modello IVA") and the answer is false.
bool VerificaProgrammaStampa();

// The companion's exit codes that it has already told the user about in
// its own window: the file refused, the work failed.
inline constexpr int EsitoRifiutatoProgrammaTelematico = 1;
inline constexpr int EsitoErroreProgrammaTelematico = 2;

// Runs the companion program with `argomenti` and waits until it ends. A
// program that cannot be started, that breaks off or that ends with a code
// of its own other than those above is reported to the user (title
// `titolo`); the answer is true only when it ran and ended with 0.
// `attesa` says what the user waits for meanwhile ("il controllo della
// fornitura ..."), for whoever would end the program during the wait.
bool EseguiProgrammaTelematico(const QStringList &argomenti, const QString &titolo, const QString &attesa);

} // namespace dicor
