// impostaserver: the installer's command that writes the connection
// settings of the support service or of the update server, scrambled as the
// program reads them (update/ImpostazioniInstallazione.h).
//
//   impostaserver --servizio assistenza|aggiornamento --server HOST[:PORTA]
//                 --utente NOME [--cartella CARTELLA/]
//
// The password is read from the standard input (its first line), never from
// the command line, where other users could see it; on a terminal it is asked
// for without echo. Nothing of the password is ever printed.
#include "update/ImpostazioniInstallazione.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// The first line of the standard input, without its line end; asked for
// without echo when the input is a terminal.
QString LeggiPassword()
{
    const bool terminale = ::isatty(STDIN_FILENO) != 0;
    termios prima{};
    if (terminale) {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        if (::tcgetattr(STDIN_FILENO, &prima) == 0) {
            termios senzaEco = prima;
            senzaEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &senzaEco);
        }
    }
    QFile input;
    QByteArray riga;
    if (input.open(stdin, QIODevice::ReadOnly))
        riga = input.readLine(4096);
    if (terminale) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &prima);
        std::fputs("\n", stderr);
    }
    while (riga.endsWith('\n') || riga.endsWith('\r'))
        riga.chop(1);
    return QString::fromUtf8(riga);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("impostaserver"));
    QTextStream err(stderr);
    QTextStream out(stdout);

    QCommandLineParser riga;
    riga.setApplicationDescription(QStringLiteral(
        "Scrive le impostazioni di collegamento al server del Servizio Assistenza o degli aggiornamenti. "
        "La password si legge dallo standard input."));
    riga.addHelpOption();
    const QCommandLineOption servizio(QStringLiteral("servizio"), QStringLiteral("assistenza o aggiornamento."),
                                      QStringLiteral("servizio"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Nome del server FTP, con \":porta\" "
                                                                             "se diversa da 21."),
                                    QStringLiteral("server"));
    const QCommandLineOption utente(QStringLiteral("utente"), QStringLiteral("Nome utente sul server."),
                                    QStringLiteral("nome"));
    const QCommandLineOption cartella(QStringLiteral("cartella"),
                                      QStringLiteral("Cartella di base sul server (facoltativa)."),
                                      QStringLiteral("cartella"));
    riga.addOptions({servizio, server, utente, cartella});
    if (!riga.parse(app.arguments())) {
        err << riga.errorText() << '\n' << riga.helpText();
        return 2;
    }
    if (riga.isSet(QStringLiteral("help"))) {
        out << riga.helpText();
        return 0;
    }
    const QString nomeServizio = riga.value(servizio).toLower();
    impostazioniaggiornamento::ServizioServer quale;
    if (nomeServizio == u"assistenza")
        quale = impostazioniaggiornamento::ServizioServer::Assistenza;
    else if (nomeServizio == u"aggiornamento")
        quale = impostazioniaggiornamento::ServizioServer::Aggiornamento;
    else {
        err << "Indicare --servizio assistenza oppure --servizio aggiornamento.\n" << riga.helpText();
        return 2;
    }
    if (!riga.isSet(server) || !riga.isSet(utente) || !riga.positionalArguments().isEmpty()) {
        err << "Indicare --server e --utente; la password si legge dallo standard input.\n" << riga.helpText();
        return 2;
    }

    impostazioniaggiornamento::DatiServer dati;
    dati.server = riga.value(server);
    dati.utente = riga.value(utente);
    dati.cartella = riga.value(cartella);
    dati.password = LeggiPassword();
    const QString errore = impostazioniaggiornamento::ScriviServer(quale, dati);
    if (!errore.isEmpty()) {
        err << "Impostazioni non scritte: " << errore << '\n';
        return 1;
    }
    out << "Impostazioni del server " << (quale == impostazioniaggiornamento::ServizioServer::Assistenza
                                              ? "del Servizio Assistenza"
                                              : "degli aggiornamenti")
        << " scritte: " << dati.server.trimmed() << ", utente " << dati.utente << ".\n";
    return 0;
}
