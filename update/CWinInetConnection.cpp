#include "update/CWinInetConnection.h"
#include <QCoreApplication>
#include <QNetworkInformation>
#include <QNetworkInterface>

namespace {

class FonteQt : public FonteStatoRete {
public:
    StatoRete Leggi() override
    {
        StatoRete stato;
        if (QCoreApplication::instance()) {
            QNetworkInformation *info = QNetworkInformation::instance();
            if (!info && QNetworkInformation::loadDefaultBackend())
                info = QNetworkInformation::instance();
            if (info) {
                stato.raggiungibilita = raggiungibilita(info->reachability());
                stato.mezzo = mezzo(info->transportMedium());
            }
        }
        for (const char *nome : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            if (!qEnvironmentVariable(nome).trimmed().isEmpty())
                stato.proxy = true;
        const auto interfacce = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &i : interfacce) {
            const auto f = i.flags();
            if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning)
                && !f.testFlag(QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty()) {
                stato.nomeConnessione = i.humanReadableName();
                break;
            }
        }
        return stato;
    }

private:
    static StatoRete::Raggiungibilita raggiungibilita(QNetworkInformation::Reachability r)
    {
        switch (r) {
        case QNetworkInformation::Reachability::Disconnected:
            return StatoRete::Raggiungibilita::Disconnessa;
        case QNetworkInformation::Reachability::Local:
            return StatoRete::Raggiungibilita::Locale;
        case QNetworkInformation::Reachability::Site:
            return StatoRete::Raggiungibilita::Sito;
        case QNetworkInformation::Reachability::Online:
            return StatoRete::Raggiungibilita::Online;
        default:
            return StatoRete::Raggiungibilita::Sconosciuta;
        }
    }
    static StatoRete::Mezzo mezzo(QNetworkInformation::TransportMedium m)
    {
        switch (m) {
        case QNetworkInformation::TransportMedium::Ethernet:
            return StatoRete::Mezzo::Ethernet;
        case QNetworkInformation::TransportMedium::WiFi:
            return StatoRete::Mezzo::WiFi;
        case QNetworkInformation::TransportMedium::Cellular:
            return StatoRete::Mezzo::Cellulare;
        case QNetworkInformation::TransportMedium::Bluetooth:
            return StatoRete::Mezzo::Bluetooth;
        default:
            return StatoRete::Mezzo::Sconosciuto;
        }
    }
};

} // namespace

FonteStatoRete &fonteStatoReteSistema()
{
    static FonteQt fonte;
    return fonte;
}

CWinInetConnection::CWinInetConnection(FonteStatoRete *fonte)
    : fonte_(fonte ? fonte : &fonteStatoReteSistema())
{
}

bool CWinInetConnection::ProcessError(const QString &strMethod, int32_t code)
{
    if (code <= 0)
        return false;
    const QString descrizione = code <= 12000
                                    ? QStringLiteral("Win32API Error: %1 %2").arg(code).arg(GetWinApiDesc(code))
                                    : QStringLiteral("WinInet API Error: %1 %2").arg(code).arg(GetWinInetDesc(code));
    ultimoErrore_.emplace(fv::vbObjectError + 1000 + code, QStringLiteral("CWinInetConnection.") + strMethod,
                          descrizione);
    return true;
}

bool CWinInetConnection::NonSupportato(const QString &strMethod)
{
    ProcessError(strMethod, ERROR_NOT_SUPPORTED);
    return false;
}

bool CWinInetConnection::SetGlobalOnline()
{
    return NonSupportato(QStringLiteral("SetGlobalOnline"));
}

bool CWinInetConnection::SetGlobalOffline()
{
    return NonSupportato(QStringLiteral("SetGlobalOffline"));
}

bool CWinInetConnection::GoOnline(const QString &, int32_t)
{
    return NonSupportato(QStringLiteral("GoOnline"));
}

QVariant CWinInetConnection::HangUp()
{
    return QVariant(NonSupportato(QStringLiteral("HangUp")));
}

bool CWinInetConnection::Dial(int32_t, const QString &, int32_t, bool)
{
    return NonSupportato(QStringLiteral("Dial"));
}

void CWinInetConnection::AutodialHangup()
{
    NonSupportato(QStringLiteral("AutodialHangup"));
}

bool CWinInetConnection::Autodial(int32_t, int32_t, bool)
{
    return NonSupportato(QStringLiteral("Autodial"));
}

void CWinInetConnection::Refresh()
{
    const StatoRete stato = fonte_->Leggi();
    isConnected_ = stato.raggiungibilita == StatoRete::Raggiungibilita::Online;
    if (!isConnected_ && ProcessError(QStringLiteral("Refresh"), stato.codiceErrore))
        return;
    useModem_ = stato.mezzo == StatoRete::Mezzo::Cellulare || stato.mezzo == StatoRete::Mezzo::Bluetooth;
    useLAN_ = stato.mezzo == StatoRete::Mezzo::Ethernet || stato.mezzo == StatoRete::Mezzo::WiFi;
    useProxy_ = stato.proxy;
    // No remote access service and no offline mode on this system.
    isRasInstalled_ = false;
    isOffline_ = false;
    isConnectionConfigured_ = stato.raggiungibilita == StatoRete::Raggiungibilita::Locale
                              || stato.raggiungibilita == StatoRete::Raggiungibilita::Sito
                              || stato.raggiungibilita == StatoRete::Raggiungibilita::Online;
    connectionName_ = stato.nomeConnessione;
}

QString CWinInetConnection::GetWinApiDesc(int32_t lErrNumber) const
{
    switch (lErrNumber) {
    case 2:
        return QStringLiteral("Impossibile trovare il file specificato.");
    case 5:
        return QStringLiteral("Accesso negato.");
    case 8:
        return QStringLiteral("Memoria insufficiente per eseguire il comando.");
    case ERROR_NOT_SUPPORTED:
        return QStringLiteral("Richiesta non supportata.");
    case 87:
        return QStringLiteral("Parametro non corretto.");
    default:
        return QString();
    }
}

QString CWinInetConnection::GetWinInetDesc(int32_t code) const
{
    switch (code) {
    case 12002:
        return QStringLiteral("Timeout dell'operazione.");
    case 12007:
        return QStringLiteral("Impossibile risolvere il nome o l'indirizzo del server.");
    case 12029:
        return QStringLiteral("Impossibile stabilire una connessione con il server.");
    case 12030:
        return QStringLiteral("La connessione con il server \u00E8 stata interrotta.");
    case 12031:
        return QStringLiteral("La connessione con il server \u00E8 stata reimpostata.");
    default:
        return QString();
    }
}
