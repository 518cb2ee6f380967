/*
 * Locates the companion executable, checks that it can print, and runs it to its end.
 * VerificaProgrammaStampa and EseguiProgrammaTelematico each work out the path through
 * PercorsoProgrammaTelematico at every call. Both tell the user what went wrong in a message box
 * and hand the caller a bare bool. The run does not look at the edition of the file, so printing
 * needs VerificaProgrammaStampa first.
 */
#include "workflow/ProgrammaTelematico.h"
#include "app/ServiziComandi.h"
#include "app/fvSistema.h"
#include "classlib/ProgramSettings.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include <QDir>
#include <QFileInfo>

namespace dicor {

const QDateTime EdizioneMinimaProgrammaStampa(QDate(2006, 5, 31), QTime(0, 0));

QString PercorsoProgrammaTelematico()
{
    QString impostato;
    try {
        // Trimmed, so that a setting of blanks alone counts as none.
        impostato = fvsettings::readString(QString::fromLatin1(ImpostazioneProgrammaTelematico)).trimmed();
    } catch (const fv::FvError &) {
        // A setting that cannot be read counts as one not set: the default name applies and the
        // caller sees no error.
        impostato.clear();
    }
    // A relative setting starts from the program folder, not from the current directory:
    // "../altro/sendrix" under "/opt/dicor/" gives "/opt/altro/sendrix". The folder is joined as
    // it is, so it must end with a slash.
    if (!impostato.isEmpty())
        return QDir::isAbsolutePath(impostato) ? QDir::cleanPath(impostato)
                                               : QDir::cleanPath(fv::places::programDir() + impostato);
    return fv::places::programDir() + QStringLiteral("sendrix");
}

bool VerificaProgrammaStampa()
{
    const QFileInfo programma(PercorsoProgrammaTelematico());
    // The comparison is strict: a file dated exactly 31 May 2006 at 0:00 is refused.
    if (programma.isFile() && programma.isExecutable() && programma.lastModified() > EdizioneMinimaProgrammaStampa)
        return true;
    fv::MsgBox(QStringLiteral("Per poter stampare le dichiarazioni IVA occorre che sia installato il programma\r\n")
                   + QStringLiteral("Sendrix versione Giugno 2006 o successiva.\r\n\r\n")
                   + QStringLiteral("Prelevate l'installazione completa oppure l'aggiornamento del programma Sendrix "
                                    "dal sito internet all'indirizzo ")
                   + IndirizzoSitoWeb() + QStringLiteral(" !!!"),
               fv::vbCritical | fv::vbOKOnly, QStringLiteral("Stampa modello IVA"));
    return false;
}

bool EseguiProgrammaTelematico(const QStringList &argomenti, const QString &titolo, const QString &attesa)
{
    const QString programma = PercorsoProgrammaTelematico();
    int codice = 0;
    if (!EseguiEAttendi(programma, argomenti, codice, attesa)) {
        fv::MsgBox(QStringLiteral("Impossibile avviare il programma ") + programma + u'.', fv::vbCritical, titolo);
        return false;
    }
    // The companion shows its own outcome in its window, refused (1) and
    // failed (2) alike: that one word is enough. Only an end it could not
    // tell itself is told here.
    if (codice == EsitoRifiutatoProgrammaTelematico || codice == EsitoErroreProgrammaTelematico)
        return false;
    // Codes 1 and 2 have already returned above. A negative code is told as a breakdown without
    // its number, a positive one with it, such as "codice 3".
    if (codice != 0) {
        fv::MsgBox(QStringLiteral("Il programma ") + programma
                       + (codice < 0 ? QStringLiteral(" si è interrotto in modo anomalo.")
                                     : QStringLiteral(" è terminato con un errore (codice %1).").arg(codice)),
                   fv::vbExclamation, titolo);
        return false;
    }
    return true;
}

} // namespace dicor
