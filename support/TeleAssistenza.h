#pragma once
// Remote assistance: starting the remote-support tool, or opening the
// address where it can be downloaded.
//
// The tool is another product. Where it is installed and where it can be
// downloaded are settings of the installation, read from the program's
// settings (values PathTeleAssistenza and DownloadTeleAssistenza); there are
// no built-in values. The tool is started directly, with an argument list and
// no shell, from the root folder; the address opens with the desktop's
// handler and must be a web address (http or https).
//
// Every way it can fail gives an Italian text for the user: a tool or an
// address that is not configured, a tool that is missing or cannot be run, a
// start or an opening that did not happen.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace dicor {

inline constexpr const char *ImpostazioneProgrammaTeleAssistenza = "PathTeleAssistenza";
inline constexpr const char *ImpostazioneIndirizzoTeleAssistenza = "DownloadTeleAssistenza";

// What remote assistance asks of the desktop. The program's own starts the
// tool detached (QProcess) and opens addresses with the desktop's handler;
// tests put their own.
struct AvvioTeleAssistenza {
    // Starts `programma` with `argomenti` in `cartella`, detached and without
    // a shell; false when it could not be started.
    using Avviatore =
        std::function<bool(const QString &programma, const QStringList &argomenti, const QString &cartella)>;
    Avviatore AvviaProgramma;
    // Opens `indirizzo` with the desktop's handler; false when nothing opened it.
    std::function<bool(const QUrl &indirizzo)> ApriIndirizzo;
};

// The two things OK can do: start the installed tool, or open its download
// address.
enum class ModoTeleAssistenza { Connetti, Collega };

// The settings as they are now (trimmed; empty when missing).
QString ProgrammaTeleAssistenza();
QString IndirizzoTeleAssistenza();

// Whether `modo` can be carried out with the current settings: nullopt when
// it can, else the message for the user. The tool must be configured with an
// absolute path to an executable file; the address must be configured and be
// an http or https address.
std::optional<QString> VerificaTeleAssistenza(ModoTeleAssistenza modo);

// Carries out `modo` (after the same checks): nullopt when the tool was
// started or the address was opened, else the message for the user.
std::optional<QString> EseguiTeleAssistenza(ModoTeleAssistenza modo, const AvvioTeleAssistenza &avvio);

// The program's starter of the tool (QProcess::startDetached); the opening
// of addresses needs the desktop and is left empty here.
AvvioTeleAssistenza::Avviatore AvviaProgrammaStaccato();

} // namespace dicor
