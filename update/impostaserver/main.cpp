// impostaserver: the installer's command that writes the connection
// settings of the support service or of the update server, scrambled as the
// program reads them (update/ImpostazioniInstallazione.h).
//
//   impostaserver --servizio assistenza|aggiornamento --server HOST[:PORTA]
//                 --utente NOME [--cartella CARTELLA/]
//
// Run by the administrator (root) it writes the values for every user of the
// computer, in the system folder that all of them read (the first folder of
// $XDG_CONFIG_DIRS, /etc/xdg when it names none, followed by Dicor2016/);
// run by anyone else it writes that user's own values.
//
// The password is read from the standard input (its first line), never from
// the command line, where other users could see it; on a terminal it is asked
// for without echo. Nothing of the password is ever printed. A value that
// could not be kept whole (too long, holding a NUL character) is refused and
// nothing is written.
#include "update/ImpostazioniInstallazione.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

// The longest first line of the standard input that can hold a password of
// the longest length (a character of the code page takes up to 3 bytes).
constexpr qsizetype kRigaMassima = 3 * impostazioniaggiornamento::LunghezzaMassima;

struct Password {
    QString testo;
    QString errore; // why it cannot be used; empty when read
};

// The first line of the standard input, without its line end, read whole
// (NUL characters included); asked for without echo when the input is a
// terminal.
Password LeggiPassword()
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
    QByteArray riga;
    bool finita = false;
    bool illeggibile = false;
    char blocco[4096];
    while (!finita && riga.size() <= kRigaMassima + 1) {
        const ssize_t n = ::read(STDIN_FILENO, blocco, sizeof blocco);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            illeggibile = n < 0;
            break;
        }
        const void *fine = std::memchr(blocco, '\n', static_cast<size_t>(n));
        const qsizetype presi = fine ? static_cast<const char *>(fine) - blocco : n;
        riga.append(blocco, presi);
        finita = fine != nullptr;
    }
    if (terminale) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &prima);
        std::fputs("\n", stderr);
    }
    std::memset(blocco, 0, sizeof blocco);
    if (illeggibile)
        return {QString(), QStringLiteral("la password non può essere letta dallo standard input.")};
    if (riga.endsWith('\r'))
        riga.chop(1);
    if (riga.size() > kRigaMassima)
        return {QString(), QStringLiteral("la password supera i %1 caratteri.")
                               .arg(impostazioniaggiornamento::LunghezzaMassima)};
    return {QString::fromUtf8(riga), QString()};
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
    for (const QCommandLineOption &o : {servizio, server, utente, cartella})
        if (riga.values(o).size() > 1) {
            err << "L'opzione --" << o.names().constFirst() << " è indicata più volte.\n" << riga.helpText();
            return 2;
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
    const Password password = LeggiPassword();
    if (!password.errore.isEmpty()) {
        err << "Impostazioni non scritte: " << password.errore << '\n';
        return 1;
    }
    dati.password = password.testo;
    const fvreg::Layer dove = ::geteuid() == 0 ? fvreg::Layer::System : fvreg::Layer::User;
    bool scritto = false;
    const QString errore = impostazioniaggiornamento::ScriviServer(quale, dati, dove, &scritto);
    if (!errore.isEmpty()) {
        err << (scritto ? "Impostazioni scritte ma non utilizzabili: " : "Impostazioni non scritte: ") << errore
            << '\n';
        return 1;
    }
    out << "Impostazioni del server " << (quale == impostazioniaggiornamento::ServizioServer::Assistenza
                                              ? "del Servizio Assistenza"
                                              : "degli aggiornamenti")
        << " scritte: " << dati.server.trimmed() << ", utente " << dati.utente << ", "
        << (dove == fvreg::Layer::System ? "per tutti gli utenti del computer" : "per l'utente corrente") << " in "
        << impostazioniaggiornamento::FileServer(quale, dove) << ".\n";
    return 0;
}
