#include "update/ImpostazioniInstallazione.h"
#include "classlib/ProgramSettings.h"
#include "classlib/cRegistry.h"
#include "update/MainUpdate.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/TextScrambler.h"
#include <QRandomGenerator>
#include <QUrl>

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

QString ChiaveTesto1()
{
    return leggi(QStringLiteral("ChiaveTesto1"));
}

QString ChiaveTesto2()
{
    return leggi(QStringLiteral("ChiaveTesto2"));
}

QString Decodificata(const QString &nome)
{
    const QString k1 = ChiaveTesto1();
    const QString k2 = ChiaveTesto2();
    const QString valore = leggi(nome);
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

cRegistry Registro(const Destinazione &d, const QString &nome)
{
    cRegistry reg;
    reg.setClassKey(d.radice);
    reg.setSectionKey(d.chiave);
    reg.setValueKey(nome);
    reg.setValueType(REG_SZ);
    reg.setDefault(QString());
    return reg;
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

QString ControllaDatiServer(const DatiServer &dati)
{
    const QString server = dati.server.trimmed();
    if (server.isEmpty())
        return QStringLiteral("manca l'indirizzo del server.");
    for (QChar c : server)
        if (c.isSpace() || c == u'/' || c == u'\\' || c == u'@' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("l'indirizzo del server \"%1\" non è valido: indicare solo il nome del server, "
                                  "eventualmente seguito da \":porta\".")
                .arg(server);
    if (dati.utente.isEmpty())
        return QStringLiteral("manca il nome utente.");
    if (dati.password.isEmpty())
        return QStringLiteral("manca la password.");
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

QString ScriviServer(ServizioServer servizio, const DatiServer &dati)
{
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

    try {
        const auto scrivi = [&](const QString &nome, const QString &valore) {
            cRegistry reg = Registro(d, nome);
            if (valore.isEmpty()) {
                // The empty text writes nothing: an older value goes (its
                // absence is checked below).
                try {
                    reg.DeleteValue();
                } catch (const fv::FvError &) {
                }
            } else {
                reg.setValue(valore);
            }
        };
        scrivi(QStringLiteral("ChiaveTesto1"), k1);
        scrivi(QStringLiteral("ChiaveTesto2"), k2);
        for (int i = 0; i < 4; ++i)
            scrivi(QLatin1String(nomi[i]), scritti[i]);
        // Read back as the program reads them.
        for (int i = 0; i < 4; ++i) {
            cRegistry reg = Registro(d, QLatin1String(nomi[i]));
            const QVariant letto = reg.Value();
            const QString testo = letto.typeId() == QMetaType::QString ? letto.toString() : QString();
            if (Trasforma(-1, testo, k1, k2) != valori[i])
                return QStringLiteral("il valore %1 non è stato conservato correttamente.").arg(QLatin1String(nomi[i]));
        }
    } catch (const fv::FvError &e) {
        return QStringLiteral("le impostazioni non possono essere scritte: ") + e.description();
    }
    return QString();
}

} // namespace impostazioniaggiornamento
