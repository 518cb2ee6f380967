// The installer's command that writes the support and update servers'
// connection settings, run as the real program: what it writes is what the
// support window and the online search read, scrambled, never in the clear;
// the password comes only from the standard input and is never printed.
#include "AmbienteAssistenza.h"
#include "app/fvSistema.h"
#include "support/mdServizioAssistenza.h"
#include "update/ImpostazioniInstallazione.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Esecuzione {
    int codice = -1;
    QString uscita;
};

Esecuzione Esegui(const QStringList &argomenti, const QByteArray &input)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(DICOR_BIN_DIR));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DICOR_IMPOSTASERVER), argomenti);
    EXPECT_TRUE(p.waitForStarted(20000));
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

QString Aggiornamento(const char *nome)
{
    return impostazioniaggiornamento::Decodificata(QString::fromLatin1(nome));
}

TEST(ImpostazioniServer, IlComandoDellInstallatoreScriveQuelloCheIlProgrammaLegge)
{
    assistenzatest::Ambiente a;
    const QString password = QStringLiteral("S3gr€to è:/@");
    Esecuzione e = Esegui({"--servizio", "assistenza", "--server", "ftp.example.it:2121", "--utente", "mario",
                           "--cartella", "Base"},
                          password.toUtf8() + "\n");
    ASSERT_EQ(e.codice, 0) << e.uscita.toStdString();
    EXPECT_FALSE(e.uscita.contains(password));
    auto i = dicor::LeggiImpostazioniAssistenza();
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->server, "ftp.example.it:2121");
    EXPECT_EQ(i->utente, "mario");
    EXPECT_EQ(i->password, password);
    EXPECT_EQ(dicor::CartellaRemota(*i, QStringLiteral("INVIO")), "Base/ASSISTENZA/INVIO");
    EXPECT_NE(dicor::LeggiImpostazione(QStringLiteral("PasswordAssistenza")).toString(), password);
    // The update server is a setting of its own, untouched so far.
    EXPECT_TRUE(Aggiornamento("ServerAggiornamento").isEmpty());

    e = Esegui({"--servizio", "aggiornamento", "--server", "agg.example.it", "--utente", "agg", "--cartella", "Dicor/"},
               "pa ss\r\n");
    ASSERT_EQ(e.codice, 0) << e.uscita.toStdString();
    EXPECT_EQ(Aggiornamento("ServerAggiornamento"), "agg.example.it");
    EXPECT_EQ(Aggiornamento("UtenteAggiornamento"), "agg");
    EXPECT_EQ(Aggiornamento("PasswordAggiornamento"), "pa ss");
    EXPECT_EQ(Aggiornamento("CartellaAggiornamento"), "Dicor/");
    EXPECT_NE(impostazioniaggiornamento::leggi(QStringLiteral("PasswordAggiornamento")), "pa ss");
    i = dicor::LeggiImpostazioniAssistenza();
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->password, password);

    // Written again: the new values replace the old ones, an empty folder
    // included.
    e = Esegui({"--servizio", "assistenza", "--server", "altro.example.it", "--utente", "luigi"}, "nuova\n");
    ASSERT_EQ(e.codice, 0) << e.uscita.toStdString();
    i = dicor::LeggiImpostazioniAssistenza();
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->server, "altro.example.it");
    EXPECT_EQ(i->password, "nuova");
    EXPECT_EQ(i->cartella, "");
}

TEST(ImpostazioniServer, DatiMancantiONonValidiNonScrivonoNulla)
{
    assistenzatest::Ambiente a;
    const struct {
        const char *caso;
        QStringList argomenti;
        QByteArray input;
        int codice;
    } casi[] = {
        {"senza password", {"--servizio", "assistenza", "--server", "ftp.example.it", "--utente", "mario"}, "", 1},
        {"server con una cartella",
         {"--servizio", "assistenza", "--server", "ftp.example.it/base", "--utente", "mario"}, "x\n", 1},
        {"server con le credenziali",
         {"--servizio", "aggiornamento", "--server", "mario:x@ftp.example.it", "--utente", "mario"}, "x\n", 1},
        {"senza utente", {"--servizio", "aggiornamento", "--server", "ftp.example.it"}, "x\n", 2},
        {"servizio sconosciuto", {"--servizio", "posta", "--server", "ftp.example.it", "--utente", "m"}, "x\n", 2},
        {"password sulla riga di comando",
         {"--servizio", "assistenza", "--server", "ftp.example.it", "--utente", "m", "--password", "x"}, "x\n", 2},
        {"utente con un a capo", {"--servizio", "assistenza", "--server", "ftp.example.it", "--utente", "m\nx"}, "x\n", 1},
    };
    for (const auto &c : casi) {
        const Esecuzione e = Esegui(c.argomenti, c.input);
        EXPECT_EQ(e.codice, c.codice) << c.caso << ": " << e.uscita.toStdString();
        EXPECT_FALSE(e.uscita.isEmpty()) << c.caso;
        EXPECT_FALSE(dicor::LeggiImpostazioniAssistenza().has_value()) << c.caso;
        EXPECT_TRUE(Aggiornamento("ServerAggiornamento").isEmpty()) << c.caso;
    }
}

} // namespace
