/*
 * Checks the remote-assistance settings, then carries out one of two actions through callbacks
 * that the caller supplies. VerificaTeleAssistenza turns each unusable setting into a message for
 * the user, and EseguiTeleAssistenza calls it first, so no callback runs on a setting that failed.
 * The settings are read again at each call and kept nowhere. AviviaProgrammaStaccato gives a ready
 * callback for starting the tool; the one for opening addresses must come from the caller.
 */
#include "support/TeleAssistenza.h"

#include "app/fvSistema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace dicor {

namespace {

// Trimming makes a value of blanks only come out empty, so the callers' isEmpty tests report it as
// not configured.
QString impostazione(const char *nome)
{
    return LeggiImpostazione(QString::fromLatin1(nome), 1).toString().trimmed();
}

const QString kProgramma = QStringLiteral("Il programma di teleassistenza");
const QString kIndirizzo = QStringLiteral("L'indirizzo per scaricare il programma di teleassistenza");

QString nonConfigurato(const QString &cosa)
{
    return cosa + QStringLiteral(" non è configurato in questa installazione.\n"
                                 "Rivolgersi a chi ha installato il programma.");
}

QString nonAvviabile(const QString &programma)
{
    return kProgramma + QStringLiteral(" non può essere avviato:\n") + programma;
}

// The address as a web address; nullopt when it is not one.
std::optional<QUrl> indirizzoWeb(const QString &testo)
{
    const QUrl url(testo, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    // The scheme test rejects a bare host name, which parses as a relative path with an empty
    // scheme, and the host test rejects an address that stops after the scheme.
    if (!url.isValid() || (schema != u"http" && schema != u"https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString ProgrammaTeleAssistenza()
{
    return impostazione(ImpostazioneProgrammaTeleAssistenza);
}

QString IndirizzoTeleAssistenza()
{
    return impostazione(ImpostazioneIndirizzoTeleAssistenza);
}

std::optional<QString> VerificaTeleAssistenza(ModoTeleAssistenza modo)
{
    if (modo == ModoTeleAssistenza::Collega) {
        const QString indirizzo = IndirizzoTeleAssistenza();
        if (indirizzo.isEmpty())
            return nonConfigurato(kIndirizzo);
        if (!indirizzoWeb(indirizzo))
            return kIndirizzo + QStringLiteral(" non è valido:\n") + indirizzo;
        return std::nullopt;
    }
    const QString programma = ProgrammaTeleAssistenza();
    if (programma.isEmpty())
        return nonConfigurato(kProgramma);
    // Only a full path: a bare name would be looked for along the search path.
    const QFileInfo info(programma);
    if (!info.isAbsolute())
        return kProgramma + QStringLiteral(" deve essere indicato con il percorso completo:\n") + programma;
    // Folders are refused here because they usually carry the execute permission and could pass
    // the isExecutable test below.
    if (!info.exists() || info.isDir())
        return kProgramma + QStringLiteral(" non è stato trovato:\n") + programma;
    if (!info.isExecutable())
        return nonAvviabile(programma);
    return std::nullopt;
}

std::optional<QString> EseguiTeleAssistenza(ModoTeleAssistenza modo, const AvvioTeleAssistenza &avvio)
{
    if (auto errore = VerificaTeleAssistenza(modo))
        return errore;
    if (modo == ModoTeleAssistenza::Collega) {
        const QString indirizzo = IndirizzoTeleAssistenza();
        // An empty callback is tested before the call, since calling an empty std::function
        // throws; it gives the same message as an opening that failed.
        if (!avvio.ApriIndirizzo || !avvio.ApriIndirizzo(*indirizzoWeb(indirizzo)))
            return QStringLiteral("Non è stato possibile aprire l'indirizzo per scaricare il programma di "
                                  "teleassistenza:\n") +
                   indirizzo;
        return std::nullopt;
    }
    // Redundant parts are removed before the start: "/opt//a/../b" becomes "/opt/b", which is also
    // the form shown if the start fails.
    const QString programma = QDir::cleanPath(ProgrammaTeleAssistenza());
    if (!avvio.AvviaProgramma || !avvio.AvviaProgramma(programma, QStringList(), QDir::rootPath()))
        return nonAvviabile(programma);
    return std::nullopt;
}

AvvioTeleAssistenza::Avviatore AvviaProgrammaStaccato()
{
    return [](const QString &programma, const QStringList &argomenti, const QString &cartella) {
        // True means only that the process was started: its exit code is not awaited, and it goes
        // on running after this program ends.
        return QProcess::startDetached(programma, argomenti, cartella);
    };
}

} // namespace dicor
