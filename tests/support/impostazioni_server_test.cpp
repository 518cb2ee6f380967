// The installer's command that writes the support and update servers'
// connection settings, run as the real program: what it writes is what the
// support window and the online search read, scrambled, never in the clear;
// the password comes only from the standard input and is never printed.
#include "AmbienteAssistenza.h"
#include "app/fvSistema.h"
#include "classlib/ProgramSettings.h"
#include "support/mdServizioAssistenza.h"
#include "update/ImpostazioniInstallazione.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using impostazioniaggiornamento::FileServer;
using impostazioniaggiornamento::ServizioServer;

struct Esecuzione {
    int codice = -1;
    QString uscita;
};

// Starts the command (through `prima`, a command that changes its user, when
// given) with the test's environment and `extra` over it, `input` on its
// standard input.
void Avvia(QProcess &p, const QStringList &argomenti, const QByteArray &input, const QStringList &prima = {},
           const QProcessEnvironment &extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(DICOR_BIN_DIR));
    for (const QString &k : extra.keys())
        env.insert(k, extra.value(k));
    p.setProcessEnvironment(env);
    if (prima.isEmpty())
        p.start(QStringLiteral(DICOR_IMPOSTASERVER), argomenti);
    else
        p.start(prima.constFirst(), prima.mid(1) + QStringList{QStringLiteral(DICOR_IMPOSTASERVER)} + argomenti);
    EXPECT_TRUE(p.waitForStarted(20000));
    p.write(input);
    p.closeWriteChannel();
}

Esecuzione Esegui(const QStringList &argomenti, const QByteArray &input, const QStringList &prima = {},
                  const QProcessEnvironment &extra = {})
{
    QProcess p;
    Avvia(p, argomenti, input, prima, extra);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Where the command writes: run as root, the values of every user.
fvreg::Layer Dove()
{
    return ::geteuid() == 0 ? fvreg::Layer::System : fvreg::Layer::User;
}

// The support service's setting, with a temporary home open to the
// computer's other users as an installed system's folders are (a command run
// as root refuses to write where they could not read).
struct Installazione : assistenzatest::Ambiente {
    const QString radice = QDir::cleanPath(casa.path() + QStringLiteral("/.."));

    Installazione() { Apri(true); }
    void Apri(bool aTutti) const
    {
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (aTutti)
            p |= QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(radice, p);
    }
    // Every settings file (the user's own and the system's) with its content.
    QMap<QString, QByteArray> Impostazioni() const
    {
        QMap<QString, QByteArray> file;
        for (const char *cartella : {"config", "data", "xdg"}) {
            QDirIterator it(radice + u'/' + QLatin1String(cartella), QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (f.open(QIODevice::ReadOnly))
                    file.insert(f.fileName(), f.readAll());
            }
        }
        return file;
    }
};

QString Aggiornamento(const char *nome)
{
    return impostazioniaggiornamento::Decodificata(QString::fromLatin1(nome));
}

TEST(ImpostazioniServer, IlComandoDellInstallatoreScriveQuelloCheIlProgrammaLegge)
{
    Installazione a;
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

    // Each where the command's user reads it, nothing in the other layer.
    const fvreg::Layer altro = Dove() == fvreg::Layer::User ? fvreg::Layer::System : fvreg::Layer::User;
    for (ServizioServer s : {ServizioServer::Assistenza, ServizioServer::Aggiornamento}) {
        EXPECT_TRUE(QFileInfo::exists(FileServer(s, Dove())));
        EXPECT_FALSE(QFileInfo::exists(FileServer(s, altro)));
    }
}

TEST(ImpostazioniServer, ValoriAiLimitiConservatiInteri)
{
    Installazione a;
    QString password;
    for (int i = 0; password.size() < 5000; ++i)
        password += QStringLiteral("aZ9€è ~").at(i % 7);
    const QString cartella = QStringLiteral("Base/").repeated(60);
    for (const char *server : {"ftp.example.it:65535", "[2001:db8::1]:2121", "ftp.example.it:1"}) {
        SCOPED_TRACE(server);
        const Esecuzione e = Esegui({"--servizio", "aggiornamento", "--server", server, "--utente", "agg",
                                     "--cartella", cartella},
                                    password.toUtf8() + "\n");
        ASSERT_EQ(e.codice, 0) << e.uscita.toStdString();
        EXPECT_EQ(Aggiornamento("ServerAggiornamento"), QLatin1String(server));
        EXPECT_EQ(Aggiornamento("PasswordAggiornamento"), password);
        EXPECT_EQ(Aggiornamento("CartellaAggiornamento"), cartella);
    }
}

TEST(ImpostazioniServer, DatiMancantiONonValidiNonScrivonoNulla)
{
    Installazione a;
    const QStringList base{"--servizio", "aggiornamento", "--server", "ftp.example.it", "--utente", "mario"};
    const QString lungo = QString(impostazioniaggiornamento::LunghezzaMassima + 1, u'a');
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
        // Values that could not be kept whole.
        {"password troppo lunga", base, lungo.toUtf8() + "\n", 1},
        {"password oltre la riga che si legge", base, QByteArray(200000, 'p'), 1},
        {"password con un carattere nullo", base, QByteArray("abc\0def\n", 8), 1},
        {"password che finisce con un carattere nullo", base, QByteArray("abcdef\0", 7), 1},
        {"utente troppo lungo", {"--servizio", "assistenza", "--server", "ftp.example.it", "--utente", lungo}, "x\n", 1},
        {"cartella troppo lunga", base + QStringList{"--cartella", lungo}, "x\n", 1},
        {"nome del server troppo lungo",
         {"--servizio", "aggiornamento", "--server", QString(254, u'h') + ":21", "--utente", "m"}, "x\n", 1},
        // A port that is not 1 to 65535.
        {"porta non numerica", {"--servizio", "aggiornamento", "--server", "h:abc", "--utente", "m"}, "x\n", 1},
        {"porta oltre 65535", {"--servizio", "aggiornamento", "--server", "h:99999", "--utente", "m"}, "x\n", 1},
        {"porta vuota", {"--servizio", "assistenza", "--server", "h:", "--utente", "m"}, "x\n", 1},
        {"porta zero", {"--servizio", "assistenza", "--server", "h:0", "--utente", "m"}, "x\n", 1},
        {"porta con il segno", {"--servizio", "assistenza", "--server", "h:+21", "--utente", "m"}, "x\n", 1},
        {"porta enorme", {"--servizio", "assistenza", "--server", "h:4294967317", "--utente", "m"}, "x\n", 1},
        {"IPv6 senza parentesi", {"--servizio", "assistenza", "--server", "2001:db8::1", "--utente", "m"}, "x\n", 1},
        {"senza nome del server", {"--servizio", "assistenza", "--server", ":21", "--utente", "m"}, "x\n", 1},
        // An option given twice is a wrong command line.
        {"utente ripetuto", base + QStringList{"--utente", "luigi"}, "x\n", 2},
        {"server ripetuto", base + QStringList{"--server", "altro.example.it"}, "x\n", 2},
        {"servizio ripetuto", base + QStringList{"--servizio", "assistenza"}, "x\n", 2},
        {"cartella ripetuta", base + QStringList{"--cartella", "a", "--cartella", "b"}, "x\n", 2},
    };
    // On an empty store, then over the settings of both servers: nothing is
    // written, what was there stays byte for byte.
    for (const bool scritte : {false, true}) {
        if (scritte) {
            ASSERT_EQ(Esegui({"--servizio", "assistenza", "--server", "a.example.it", "--utente", "a"}, "pa\n").codice, 0);
            ASSERT_EQ(Esegui({"--servizio", "aggiornamento", "--server", "b.example.it", "--utente", "b"}, "pb\n").codice,
                      0);
        }
        const QMap<QString, QByteArray> prima = a.Impostazioni();
        EXPECT_EQ(prima.isEmpty(), !scritte);
        for (const auto &c : casi) {
            const Esecuzione e = Esegui(c.argomenti, c.input);
            EXPECT_EQ(e.codice, c.codice) << c.caso << ": " << e.uscita.toStdString();
            EXPECT_FALSE(e.uscita.isEmpty()) << c.caso;
            EXPECT_FALSE(e.uscita.contains(QLatin1String("Impostazioni del server"))) << c.caso;
            EXPECT_TRUE(a.Impostazioni() == prima) << c.caso;
            if (!scritte) {
                EXPECT_FALSE(dicor::LeggiImpostazioniAssistenza().has_value()) << c.caso;
                EXPECT_TRUE(Aggiornamento("ServerAggiornamento").isEmpty()) << c.caso;
            }
        }
    }
}

// The four values decoded from one reading of the file the command writes:
// what a reader finds at one moment.
QStringList ValoriNelFile()
{
    const auto letti = fvreg::RegistryStore::valuesIn(Dove(), fvreg::RootLocalMachine, impostazioniaggiornamento::chiave());
    if (!letti)
        return {};
    QHash<QString, QString> per;
    for (const fvreg::StoredValue &v : *letti)
        per.insert(v.name, v.text);
    QStringList valori;
    for (const char *nome : {"ServerAggiornamento", "UtenteAggiornamento", "PasswordAggiornamento", "CartellaAggiornamento"})
        valori.append(dicor::DecodificaTesto(per.value(QLatin1String(nome)), per.value(QStringLiteral("ChiaveTesto1")),
                                             per.value(QStringLiteral("ChiaveTesto2"))));
    return valori;
}

TEST(ImpostazioniServer, UnServerSiScriveInUnSoloPasso)
{
    Installazione a;
    const QStringList insiemi[] = {{"uno.example.it", "utente1", "password1", "Uno/"},
                                   {"due.example.it:2121", "u2", "pw2", ""}};
    int letture = 0;
    for (int giro = 0; giro < 12; ++giro) {
        const QStringList &v = insiemi[giro % 2];
        QProcess p;
        Avvia(p, {"--servizio", "aggiornamento", "--server", v[0], "--utente", v[1], "--cartella", v[3]},
              v[2].toUtf8() + "\n");
        // Read while the command writes: either set whole, never a mixture.
        while (!p.waitForFinished(0)) {
            const QStringList letti = ValoriNelFile();
            ++letture;
            if (!letti.isEmpty())
                EXPECT_TRUE(letti == insiemi[0] || letti == insiemi[1]) << letti.join(u'|').toStdString();
        }
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(ValoriNelFile(), v);
    }
    EXPECT_GT(letture, 0);
}

TEST(ImpostazioniServer, IValoriDiUnServerSiLeggonoDaUnSoloStrato)
{
    Installazione a;
    // For every user: the four values under key words of their own. The
    // user's own, as an earlier version left them: no folder.
    const auto insieme = [](const QString &k1, const QString &k2, const QStringList &nomi, const QStringList &valori) {
        QList<fvreg::StoredValue> v{{QStringLiteral("ChiaveTesto1"), REG_SZ, k1, {}},
                                    {QStringLiteral("ChiaveTesto2"), REG_SZ, k2, {}}};
        for (int i = 0; i < valori.size(); ++i)
            v.append({nomi[i], REG_SZ, dicor::TrasformaTesto(1, valori[i], k1, k2), {}});
        return v;
    };
    const struct {
        uint32_t radice;
        QString chiave;
        QStringList nomi;
    } servizi[] = {
        {fvreg::RootCurrentUser, fvsettings::programKey(),
         {"ServerAssistenza", "UtenteAssistenza", "PasswordAssistenza", "CartellaAssistenza"}},
        {fvreg::RootLocalMachine, impostazioniaggiornamento::chiave(),
         {"ServerAggiornamento", "UtenteAggiornamento", "PasswordAggiornamento", "CartellaAggiornamento"}},
    };
    for (const auto &s : servizi) {
        ASSERT_EQ(fvreg::RegistryStore::setValues(fvreg::Layer::System, s.radice, s.chiave,
                                                  insieme(QStringLiteral("ddddeeee"), QStringLiteral("1111111"), s.nomi,
                                                          {"tutti.example.it", "tutti", "pwtutti", "Comune/"})),
                  fvreg::StoreStatus::Ok);
        ASSERT_EQ(fvreg::RegistryStore::setValues(fvreg::Layer::User, s.radice, s.chiave,
                                                  insieme(QStringLiteral("zzzzyyyy"), QStringLiteral("9999999"), s.nomi,
                                                          {"mio.example.it", "io", "pwmia"})),
                  fvreg::StoreStatus::Ok);
    }
    const auto i = dicor::LeggiImpostazioniAssistenza();
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(QStringList({i->server, i->utente, i->password, i->cartella}),
              QStringList({"mio.example.it", "io", "pwmia", ""}));
    EXPECT_EQ(Aggiornamento("ServerAggiornamento"), "mio.example.it");
    EXPECT_EQ(Aggiornamento("CartellaAggiornamento"), "");
}

// The values DaAmministratorePerOgniUtente writes for every user.
const char *const kServerAssistenza = "assistenza.example.it:2121";
const char *const kServerAggiornamento = "aggiornamenti.example.it";
const QByteArray kPassword = "Segreta è €";

// Read through the program's own readers, as any user of the computer reads
// them.
void LeggeTuttiIValori()
{
    const auto i = dicor::LeggiImpostazioniAssistenza();
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->server, kServerAssistenza);
    EXPECT_EQ(i->utente, "assistito");
    EXPECT_EQ(i->password, QString::fromUtf8(kPassword));
    EXPECT_EQ(Aggiornamento("ServerAggiornamento"), kServerAggiornamento);
    EXPECT_EQ(Aggiornamento("UtenteAggiornamento"), "agg");
    EXPECT_EQ(Aggiornamento("PasswordAggiornamento"), QString::fromUtf8(kPassword));
    EXPECT_EQ(Aggiornamento("CartellaAggiornamento"), "Dicor/");
}

mode_t Modo(const QString &percorso)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(percorso).constData(), &st), 0) << percorso.toStdString();
    return st.st_mode & 07777;
}

// Run as another user (nobody) by DaAmministratorePerOgniUtente, with the
// system folder it wrote in DICOR_ALTRO_UTENTE_XDG.
TEST(ImpostazioniServer, DISABLED_LettaDaUnAltroUtente)
{
    const QByteArray sistema = qgetenv("DICOR_ALTRO_UTENTE_XDG");
    ASSERT_FALSE(sistema.isEmpty());
    ASSERT_NE(::geteuid(), 0u);
    fvtest::TempHome casa;
    qputenv("XDG_CONFIG_DIRS", sistema);
    LeggeTuttiIValori();
}

TEST(ImpostazioniServer, DaAmministratorePerOgniUtente)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator writes for every user";
    Installazione a;
    const QStringList assistenza{"--servizio", "assistenza", "--server", kServerAssistenza, "--utente", "assistito"};
    const QStringList aggiornamento{"--servizio", "aggiornamento", "--server", kServerAggiornamento, "--utente",
                                    "agg", "--cartella", "Dicor"};

    // A folder on the way that others cannot enter: refused, nothing written.
    a.Apri(false);
    Esecuzione e = Esegui(aggiornamento, kPassword + "\n");
    EXPECT_EQ(e.codice, 1) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.contains(QLatin1String("chiusa agli altri utenti"))) << e.uscita.toStdString();
    EXPECT_TRUE(a.Impostazioni().isEmpty());
    a.Apri(true);

    // Folders made by the command, under the strictest umask.
    const QString sistema = a.radice + QStringLiteral("/xdg/sistema");
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(sistema)); // restored with the home
    const mode_t maschera = ::umask(077);
    const Esecuzione e1 = Esegui(assistenza, kPassword + "\n");
    const Esecuzione e2 = Esegui(aggiornamento, kPassword + "\n");
    ::umask(maschera);
    ASSERT_EQ(e1.codice, 0) << e1.uscita.toStdString();
    ASSERT_EQ(e2.codice, 0) << e2.uscita.toStdString();
    const QString cartella = sistema + QStringLiteral("/Dicor2016/");
    EXPECT_TRUE(e2.uscita.contains(cartella + QStringLiteral("HKEY_LOCAL_MACHINE.json"))) << e2.uscita.toStdString();
    EXPECT_EQ(Modo(sistema), 0755u);
    EXPECT_EQ(Modo(cartella), 0755u);
    EXPECT_EQ(Modo(cartella + QStringLiteral("HKEY_LOCAL_MACHINE.json")), 0644u);
    EXPECT_EQ(Modo(cartella + QStringLiteral("HKEY_CURRENT_USER.json")), 0644u);
    EXPECT_FALSE(QFileInfo::exists(FileServer(ServizioServer::Assistenza, fvreg::Layer::User)));
    EXPECT_FALSE(QFileInfo::exists(FileServer(ServizioServer::Aggiornamento, fvreg::Layer::User)));

    // A folder that others could change, or a link in place of the file
    // (the write would follow it): refused, nothing written.
    const QString macchina = cartella + QStringLiteral("HKEY_LOCAL_MACHINE.json");
    const QString bersaglio = a.radice + QStringLiteral("/bersaglio");
    const QMap<QString, QByteArray> scritte = a.Impostazioni();
    ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0777), 0);
    e = Esegui(aggiornamento, "altra\n");
    EXPECT_EQ(e.codice, 1) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.contains(QStringLiteral("può essere modificata da altri utenti"))) << e.uscita.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0755), 0);
    ASSERT_TRUE(QFile::rename(macchina, bersaglio));
    ASSERT_TRUE(QFile::link(bersaglio, macchina));
    e = Esegui(aggiornamento, "altra\n");
    EXPECT_EQ(e.codice, 1) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.contains(QLatin1String("collegamento simbolico"))) << e.uscita.toStdString();
    ASSERT_TRUE(QFile::remove(macchina));
    ASSERT_TRUE(QFile::rename(bersaglio, macchina));
    EXPECT_TRUE(a.Impostazioni() == scritte);

    // An existing shared folder keeps its mode: written, never opened wider
    // nor closed.
    ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0711), 0);
    ASSERT_EQ(Esegui(aggiornamento, kPassword + "\n").codice, 0);
    EXPECT_EQ(Modo(cartella), 0711u);

    // Another home with the same system folder reads them.
    {
        fvtest::TempHome altra;
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(sistema));
        LeggeTuttiIValori();
    }

    // And so does another user of the computer.
    const QString test = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QStringList nessuno{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    QProcess accesso;
    accesso.start(nessuno.constFirst(), nessuno.mid(1) + QStringList{"test", "-x", test});
    if (!accesso.waitForFinished(20000) || accesso.exitCode() != 0)
        GTEST_SKIP() << "the user nobody cannot run " << test.toStdString();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DICOR_ALTRO_UTENTE_XDG"), sistema);
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    p.setProcessEnvironment(env);
    p.start(nessuno.constFirst(), nessuno.mid(1) + QStringList{test, "--gtest_also_run_disabled_tests",
                                                               "--gtest_filter=ImpostazioniServer.DISABLED_LettaDaUnAltroUtente"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString uscita = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << uscita.toStdString();
    EXPECT_TRUE(uscita.contains(QLatin1String("[  PASSED  ] 1 test"))) << uscita.toStdString();

    // Run by that user, the command writes the user's own values.
    const QString propria = a.radice + QStringLiteral("/nessuno");
    QDir().mkpath(propria);
    ASSERT_EQ(::chown(QFile::encodeName(propria).constData(), 65534, 65534), 0);
    QProcessEnvironment suo;
    suo.insert(QStringLiteral("HOME"), propria);
    suo.insert(QStringLiteral("DICOR_CONFIG_DIR"), propria + QStringLiteral("/config"));
    suo.insert(QStringLiteral("DICOR_DATA_DIR"), propria + QStringLiteral("/data"));
    const QByteArray primaDelSistema = a.Impostazioni().value(cartella + QStringLiteral("HKEY_LOCAL_MACHINE.json"));
    e = Esegui(aggiornamento, "sua\n", nessuno, suo);
    ASSERT_EQ(e.codice, 0) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.contains(propria + QStringLiteral("/data/machine-registry/HKEY_LOCAL_MACHINE.json")))
        << e.uscita.toStdString();
    EXPECT_EQ(Modo(propria + QStringLiteral("/data/machine-registry/HKEY_LOCAL_MACHINE.json")), 0600u);
    EXPECT_EQ(a.Impostazioni().value(cartella + QStringLiteral("HKEY_LOCAL_MACHINE.json")), primaDelSistema);
}

} // namespace
