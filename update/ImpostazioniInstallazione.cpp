#include "update/ImpostazioniInstallazione.h"
#include "classlib/ProgramSettings.h"
#include "classlib/cRegistry.h"
#include "update/MainUpdate.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/TextScrambler.h"
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <sys/stat.h>

namespace impostazioniaggiornamento {

QString chiave()
{
    return fvsettings::makerKey() + QStringLiteral("FVUpdate2");
}

QString leggi(const QString &nome)
{
    cRegistry reg;
    reg.setClassKey(HKEY_LOCAL_MACHINE);
    reg.setSectionKey(chiave());
    reg.setValueKey(nome);
    reg.setValueType(REG_SZ);
    reg.setDefault(QString());
    try {
        const QVariant v = reg.Value();
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    } catch (const fv::FvError &) {
        return QString();
    }
}

QString Decodificata(const QString &nome)
{
    // The key words and the value from the one file that holds the key words.
    const auto insieme = fvreg::RegistryStore::valuesBeside(HKEY_LOCAL_MACHINE, chiave(), QStringLiteral("ChiaveTesto1"));
    if (!insieme)
        return QString();
    const QString k1 = fvreg::RegistryStore::textOf(*insieme, QStringLiteral("ChiaveTesto1"));
    const QString k2 = fvreg::RegistryStore::textOf(*insieme, QStringLiteral("ChiaveTesto2"));
    const QString valore = fvreg::RegistryStore::textOf(*insieme, nome);
    if (k1.isEmpty() || k2.isEmpty() || valore.isEmpty())
        return QString();
    try {
        return MainUpdate::DecodificaTesto(valore, k1, k2);
    } catch (const fv::FvError &) {
        return QString();
    }
}

QString IndirizzoDownload()
{
    return leggi(QStringLiteral("IndirizzoDownload")).trimmed();
}

QString IndirizzoScaricamento(const QString &nomeAggiornamento)
{
    const QString base = IndirizzoDownload();
    if (base.isEmpty())
        return QString();
    const QString indirizzo = base + nomeAggiornamento + QStringLiteral("Update.exe");
    const QUrl url(indirizzo, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (schema != u"http" && schema != u"https"))
        return QString();
    return indirizzo;
}

// ---- Writing the servers' settings -------------------------------------------

namespace {

struct Destinazione {
    uint32_t radice;
    QString chiave;
    const char *server, *utente, *password, *cartella;
};

Destinazione DestinazioneDi(ServizioServer servizio)
{
    if (servizio == ServizioServer::Assistenza)
        return {HKEY_CURRENT_USER, fvsettings::programKey(), "ServerAssistenza", "UtenteAssistenza",
                "PasswordAssistenza", "CartellaAssistenza"};
    return {HKEY_LOCAL_MACHINE, chiave(), "ServerAggiornamento", "UtenteAggiornamento", "PasswordAggiornamento",
            "CartellaAggiornamento"};
}

QString Casuale(const QString &alfabeto, int lunghezza)
{
    QString testo;
    for (int i = 0; i < lunghezza; ++i)
        testo += alfabeto[static_cast<qsizetype>(QRandomGenerator::system()->bounded(alfabeto.size()))];
    return testo;
}

QString Trasforma(int direzione, const QString &testo, const QString &k1, const QString &k2)
{
    try {
        return fv::scrambler::trasforma(direzione, testo, k1, k2, QStringLiteral("FVUpdate2"));
    } catch (const fv::FvError &) {
        return QString();
    }
}

bool HaControlli(const QString &testo)
{
    for (QChar c : testo)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

} // namespace

namespace {

// Empty when `server` is a host name, optionally followed by ":port" with a
// port of 1 to 65535 (an IPv6 address goes in square brackets), else the
// reason.
QString ControllaServer(const QString &server)
{
    const QString nonValido = QStringLiteral("l'indirizzo del server \"%1\" non è valido: indicare solo il nome del "
                                             "server, eventualmente seguito da \":porta\".")
                                  .arg(server.left(LunghezzaMassimaServer));
    for (QChar c : server)
        if (c.isSpace() || c == u'/' || c == u'\\' || c == u'@' || c == u'?' || c == u'#' || c == u'%'
            || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return nonValido;
    QString host = server;
    QString porta;
    if (server.startsWith(u'[')) {
        const qsizetype chiusa = server.indexOf(u']');
        if (chiusa < 2)
            return nonValido;
        host = server.left(chiusa + 1);
        const QString resto = server.mid(chiusa + 1);
        if (!resto.isEmpty() && !resto.startsWith(u':'))
            return nonValido;
        if (!resto.isEmpty())
            porta = resto.mid(1);
        else
            porta = QStringLiteral("21");
    } else if (const qsizetype dp = server.indexOf(u':'); dp >= 0) {
        if (server.indexOf(u':', dp + 1) >= 0)
            return QStringLiteral("l'indirizzo del server \"%1\" non è valido: un indirizzo IPv6 va scritto tra "
                                  "parentesi quadre.")
                .arg(server.left(LunghezzaMassimaServer));
        host = server.left(dp);
        porta = server.mid(dp + 1);
    } else {
        porta = QStringLiteral("21");
    }
    if (host.isEmpty() || host.startsWith(u'[') != host.endsWith(u']'))
        return nonValido;
    if (host.size() > LunghezzaMassimaServer)
        return QStringLiteral("il nome del server supera i %1 caratteri.").arg(LunghezzaMassimaServer);
    bool cifre = !porta.isEmpty() && porta.size() <= 5;
    for (QChar c : porta)
        cifre = cifre && c >= u'0' && c <= u'9';
    const uint numero = cifre ? porta.toUInt() : 0;
    if (numero < 1 || numero > 65535)
        return QStringLiteral("la porta del server \"%1\" non è valida: indicare un numero da 1 a 65535.")
            .arg(porta.left(16));
    return QString();
}

// Why the settings file `file`, written for every user of the computer,
// could not be read by them or could be changed by one of them: a folder on
// the way that others cannot enter, that another user owns or that others
// can write to (without the sticky bit), the file itself when it is a link
// (a write would follow it) or, once `scritto`, when others cannot read it
// (before, it is replaced by a file they can read). Empty when none of these
// holds; a folder still missing is made so.
QString ChiusaOModificabile(const QString &file, bool scritto)
{
    struct stat st;
    const QByteArray nome = QFile::encodeName(file);
    if (::lstat(nome.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("\"%1\" è un collegamento simbolico.").arg(file);
        if (scritto && (st.st_mode & S_IROTH) == 0)
            return QStringLiteral("\"%1\" non è leggibile dagli altri utenti.").arg(file);
    }
    for (QString cartella = QFileInfo(file).absolutePath();; cartella = QFileInfo(cartella).path()) {
        const QByteArray c = QFile::encodeName(cartella);
        if (::stat(c.constData(), &st) == 0) {
            if ((st.st_mode & S_IXOTH) == 0)
                return QStringLiteral("la cartella \"%1\" è chiusa agli altri utenti.").arg(cartella);
            if (st.st_uid != 0 && st.st_uid != ::geteuid())
                return QStringLiteral("la cartella \"%1\" appartiene a un altro utente.").arg(cartella);
            if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
                return QStringLiteral("la cartella \"%1\" può essere modificata da altri utenti.").arg(cartella);
        }
        if (cartella == QFileInfo(cartella).path())
            return QString();
    }
}

} // namespace

QString ControllaDatiServer(const DatiServer &dati)
{
    const QString server = dati.server.trimmed();
    if (server.isEmpty())
        return QStringLiteral("manca l'indirizzo del server.");
    if (const QString errore = ControllaServer(server); !errore.isEmpty())
        return errore;
    if (dati.utente.isEmpty())
        return QStringLiteral("manca il nome utente.");
    if (dati.password.isEmpty())
        return QStringLiteral("manca la password.");
    if (dati.utente.size() > LunghezzaMassima)
        return QStringLiteral("il nome utente supera i %1 caratteri.").arg(LunghezzaMassima);
    if (dati.password.size() > LunghezzaMassima)
        return QStringLiteral("la password supera i %1 caratteri.").arg(LunghezzaMassima);
    if (dati.cartella.trimmed().size() + 1 > LunghezzaMassima) // with the "/" that may be added
        return QStringLiteral("la cartella supera i %1 caratteri.").arg(LunghezzaMassima - 1);
    if (dati.password.contains(QChar(0)))
        return QStringLiteral("la password contiene un carattere nullo.");
    if (HaControlli(dati.utente) || HaControlli(dati.cartella))
        return QStringLiteral("il nome utente o la cartella contengono caratteri di controllo.");
    if (HaControlli(dati.password))
        return QStringLiteral("la password contiene caratteri di controllo.");
    for (const QString &t : {server, dati.utente, dati.password, dati.cartella})
        for (QChar c : t)
            if (fv::cp1252::code(c) < 0)
                return QStringLiteral("i valori possono contenere solo caratteri dell'alfabeto latino occidentale.");
    return QString();
}

QString FileServer(ServizioServer servizio, fvreg::Layer dove)
{
    const uint32_t radice = DestinazioneDi(servizio).radice;
    return dove == fvreg::Layer::System ? fvreg::RegistryStore::systemFileFor(radice)
                                        : fvreg::RegistryStore::fileFor(radice);
}

QString ScriviServer(ServizioServer servizio, const DatiServer &dati, fvreg::Layer dove, bool *scritto)
{
    if (scritto)
        *scritto = false;
    if (const QString errore = ControllaDatiServer(dati); !errore.isEmpty())
        return errore;
    QString cartella = dati.cartella.trimmed();
    if (!cartella.isEmpty() && !cartella.endsWith(u'/'))
        cartella += u'/';
    const QString valori[] = {dati.server.trimmed(), dati.utente, dati.password, cartella};
    const Destinazione d = DestinazioneDi(servizio);
    const char *const nomi[] = {d.server, d.utente, d.password, d.cartella};

    // Key words under which every value comes back whole: letters whose codes
    // keep the first pass within the code page, digits for the second.
    QString k1, k2;
    QString scritti[4];
    bool trovate = false;
    for (int tentativo = 0; tentativo < 200 && !trovate; ++tentativo) {
        k1 = Casuale(QStringLiteral("defghijkmnopqrstuvwxyz"), 8);
        k2 = Casuale(QStringLiteral("0123456789"), 7);
        trovate = true;
        for (int i = 0; i < 4 && trovate; ++i) {
            scritti[i] = Trasforma(1, valori[i], k1, k2);
            trovate = Trasforma(-1, scritti[i], k1, k2) == valori[i];
        }
    }
    if (!trovate)
        return QStringLiteral("i valori contengono caratteri che non possono essere conservati.");

    const QString file = FileServer(servizio, dove);
    const auto perTutti = [&](bool dopo) {
        const QString motivo = dove == fvreg::Layer::System ? ChiusaOModificabile(file, dopo) : QString();
        if (motivo.isEmpty())
            return QString();
        return (dopo ? QStringLiteral("gli altri utenti del computer non possono leggerle o potrebbero cambiarle: ")
                     : QStringLiteral("gli altri utenti del computer non potrebbero leggere le impostazioni o "
                                      "potrebbero cambiarle: "))
               + motivo;
    };
    if (const QString errore = perTutti(false); !errore.isEmpty())
        return errore;

    // The key words and the four values in one write; an empty value is
    // written as such, so that a value of a layer beneath cannot show through.
    const auto testo = [](const QString &nome, const QString &valore) {
        return fvreg::StoredValue{nome, REG_SZ, valore, {}};
    };
    QList<fvreg::StoredValue> insieme{testo(QStringLiteral("ChiaveTesto1"), k1),
                                      testo(QStringLiteral("ChiaveTesto2"), k2)};
    for (int i = 0; i < 4; ++i)
        insieme.append(testo(QLatin1String(nomi[i]), scritti[i]));
    if (fvreg::RegistryStore::setValues(dove, d.radice, d.chiave, insieme) != fvreg::StoreStatus::Ok)
        return QStringLiteral("le impostazioni non possono essere scritte in \"%1\".").arg(file);
    if (scritto)
        *scritto = true;

    // Read back as the program reads them: the user's values through every
    // layer; the values for every user from the file they read.
    const std::optional<QList<fvreg::StoredValue>> letti =
        dove == fvreg::Layer::System ? fvreg::RegistryStore::valuesIn(dove, d.radice, d.chiave)
                                     : fvreg::RegistryStore::values(d.radice, d.chiave);
    const auto letto = [&](const QString &nome) {
        return letti ? fvreg::RegistryStore::textOf(*letti, nome) : QString();
    };
    if (letto(QStringLiteral("ChiaveTesto1")) != k1 || letto(QStringLiteral("ChiaveTesto2")) != k2)
        return QStringLiteral("le chiavi non sono state conservate correttamente in \"%1\".").arg(file);
    for (int i = 0; i < 4; ++i)
        if (Trasforma(-1, letto(QLatin1String(nomi[i])), k1, k2) != valori[i])
            return QStringLiteral("il valore %1 non è stato conservato correttamente.").arg(QLatin1String(nomi[i]));
    return perTutti(true);
}

} // namespace impostazioniaggiornamento
