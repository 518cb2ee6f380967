// rodizar: the update launcher. The program starts it with
// "/UPDATE:<program>;" and ends; the launcher installs the prepared update
// (update/InstallazioneAggiornamento.h) and starts the program again: the new
// version when the installation succeeded, the one that was running
// otherwise. What it did is appended to rodizar.log in the user's data folder.
#include "platform/Interaction.h"
#include "platform/Places.h"
#include "platform/ui/QtInteraction.h"
#include "platform/ui/TraduzioniQt.h"
#include "update/InstallazioneAggiornamento.h"
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>

namespace {

void Registra(const QString &testo)
{
    QFile log(fv::places::dataDir() + QStringLiteral("rodizar.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write((QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + testo + u'\n').toUtf8());
}

// Messages only where someone can see them.
void Avvisa(const QString &testo)
{
    const QString piattaforma = QGuiApplication::platformName();
    if (piattaforma == u"offscreen" || piattaforma == u"minimal")
        return;
    fv::MsgBox(testo, fv::vbExclamation, QStringLiteral("Aggiornamento"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    fv::InstallaTraduzioniQt();
    fv::QtInteraction interazione;
    fv::setInteraction(&interazione);
    using namespace installazioneaggiornamento;

    const QString nome = NomeDaRigaComando(app.arguments().mid(1));
    if (nome.isEmpty()) {
        Registra(QStringLiteral("riga di comando non valida: ") + app.arguments().mid(1).join(u' '));
        return 2;
    }
    const Parametri parametri = ParametriPredefiniti(nome);
    const Esito esito = Installa(parametri);
    if (esito.installato) {
        Registra(QStringLiteral("installato ") + esito.cartellaNuova);
        QProcess::startDetached(esito.cartellaNuova + nome, {});
        return 0;
    }
    Registra(QStringLiteral("aggiornamento non installato: ") + esito.errore);
    if (esito.programmaInEsecuzione) {
        Avvisa(QStringLiteral("L'aggiornamento di %1 non è stato installato: %2\nChiudere il programma e "
                              "riavviarlo per installare l'aggiornamento.")
                   .arg(nome, esito.errore));
        return 1;
    }
    Avvisa(QStringLiteral("L'aggiornamento di %1 non è stato installato: %2\nIl programma resta alla versione "
                          "in uso.")
               .arg(nome, esito.errore));
    QProcess::startDetached(parametri.cartellaInstallazione + nome, {});
    return 1;
}
