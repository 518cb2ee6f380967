/*
 * Finds the default printer's name by asking several sources in turn, where the first non-empty
 * answer wins: two environment variables, then two CUPS options files, then the lpstat program. A
 * reader set from outside replaces that whole search, not just a part of it. No answer is
 * remembered, so each request searches again and may wait for lpstat.
 */
#include "explorer/StampantePredefinita.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace dicor {

namespace {

// A static local, so the slot is ready whenever the first caller asks, even during start-up. An
// empty function in it means the system search.
std::function<QString()> &Lettore()
{
    static std::function<QString()> lettore;
    return lettore;
}

// "Default name" in a CUPS options file.
QString DaOpzioni(const QString &percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!f.atEnd()) {
        const QString riga = QString::fromUtf8(f.readLine()).trimmed();
        // "Default ufficio/bozza sides=two" gives "ufficio": the text from position 8 is cut at
        // the first space, then at the slash before the instance name.
        if (riga.startsWith(QStringLiteral("Default "), Qt::CaseInsensitive))
            return riga.mid(8).section(u' ', 0, 0).section(u'/', 0, 0).trimmed();
    }
    return QString();
}

// The print system's own answer ("system default destination: name").
QString DaLpstat()
{
    const QString lpstat = QStandardPaths::findExecutable(QStringLiteral("lpstat"));
    if (lpstat.isEmpty())
        return QString();
    QProcess p;
    p.start(lpstat, {QStringLiteral("-d")});
    // This blocks the caller, for 3 seconds at most; a program that is late or did not start
    // counts as no printer. The second wait lets the killed process end before its QProcess goes
    // out of scope.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    // Takes the word after a colon at the very end of the output; an answer without a colon gives
    // an empty name.
    static const QRegularExpression re(QStringLiteral(":\\s*(\\S+)\\s*$"));
    const auto m = re.match(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString LettoreSistema()
{
    for (const char *variabile : {"PRINTER", "LPDEST"}) {
        const QString nome = qEnvironmentVariable(variabile).trimmed();
        if (!nome.isEmpty())
            return nome;
    }
    for (const QString &file :
         {QDir::homePath() + QStringLiteral("/.cups/lpoptions"), QStringLiteral("/etc/cups/lpoptions")}) {
        const QString nome = DaOpzioni(file);
        if (!nome.isEmpty())
            return nome;
    }
    return DaLpstat();
}

} // namespace

QString NomeStampantePredefinita()
{
    return Lettore() ? Lettore()() : LettoreSistema();
}

void ImpostaLettoreStampante(std::function<QString()> lettore)
{
    Lettore() = std::move(lettore);
}

} // namespace dicor
