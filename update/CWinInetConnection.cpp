/*
 * Turns one reading of the network state into the flags the getters return, and refuses the
 * operations that would change the connection. Refresh takes the reading from a FonteStatoRete, by
 * default FonteSistema, which joins what a module opened at run time reports with the proxy
 * variables of the environment. The flags change only in Refresh and are all false before it.
 * Failures go through ProcessError, which leaves them in ultimoErrore_ for the caller to look up.
 */
#include "update/CWinInetConnection.h"
#include "platform/LibreriaDinamica.h"
#include "update/rete/FonteStatoReteModulo.h"
#include <dlfcn.h>

namespace {

// The reachability and the interface come from the network module beside
// this library (update/rete), opened on the first reading: the network
// library it links is not loaded by a start of the program. Without the
// module they stay unknown.
FonteStatoRete *fonteModulo()
{
    // The static runs the lambda once per process, so a failure is remembered as well: after a
    // nullptr no later reading tries the module again.
    static FonteStatoRete *const fonte = [] () -> FonteStatoRete * {
        Dl_info info{};
        // The address of a function compiled here makes dladdr name the file that holds this code,
        // which may be a library and not the executable.
        if (!::dladdr(reinterpret_cast<void *>(&fonteModulo), &info) || !info.dli_fname)
            return nullptr;
        QByteArray file(info.dli_fname);
        // For "/opt/a/libx.so" the folder part is "/opt/a"; a name without a slash gives ".", the
        // current folder.
        const qsizetype barra = file.lastIndexOf('/');
        file = (barra < 0 ? QByteArray(".") : file.left(barra)) + '/' + kFileModuloRete;
        fv::LibreriaDinamica modulo({file.constData()}, QStringLiteral("Stato della rete non disponibile"));
        CreaFonteStatoRete crea = nullptr;
        if (!modulo.Prendi(crea, kFunzioneModuloRete)) {
            qWarning("Network state module not available: %s", qPrintable(modulo.Errore()));
            return nullptr;
        }
        return crea();
    }();
    return fonte;
}

class FonteSistema : public FonteStatoRete {
public:
    // Without the module the reading keeps its defaults: unknown reachability and code 0, which
    // Refresh takes as not connected, with no error to record.
    StatoRete Leggi() override
    {
        StatoRete stato;
        if (FonteStatoRete *modulo = fonteModulo())
            stato = modulo->Leggi();
        // One variable that is not blank is enough. The loop only ever sets the flag, so a proxy
        // already reported by the module stays.
        for (const char *nome : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            if (!qEnvironmentVariable(nome).trimmed().isEmpty())
                stato.proxy = true;
        return stato;
    }
};

} // namespace

FonteStatoRete &fonteStatoReteSistema()
{
    // Built on the first call and kept until the process ends, so the pointers that connections
    // hold to it stay valid.
    static FonteSistema fonte;
    return fonte;
}

CWinInetConnection::CWinInetConnection(FonteStatoRete *fonte)
    : fonte_(fonte ? fonte : &fonteStatoReteSistema())
{
}

// Answers True when `code` was an error and has been recorded. Zero or a negative code means no
// error and leaves the previous one in place.
bool CWinInetConnection::ProcessError(const QString &strMethod, int32_t code)
{
    if (code <= 0)
        return false;
    // Code 50 gives "Win32API Error: 50 Richiesta non supportata."; code 12007 takes the other
    // branch and the WinInet texts. A code without a text ends after the number and a space.
    const QString descrizione = code <= 12000
                                    ? QStringLiteral("Win32API Error: %1 %2").arg(code).arg(GetWinApiDesc(code))
                                    : QStringLiteral("WinInet API Error: %1 %2").arg(code).arg(GetWinInetDesc(code));
    ultimoErrore_.emplace(fv::vbObjectError + 1000 + code, QStringLiteral("CWinInetConnection.") + strMethod,
                          descrizione);
    return true;
}

// The answer is always False, so that an operation can refuse in a single return statement.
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
    // A reading that failed stops here: isConnected_ is already false, while the other flags and
    // the name keep the values of the previous Refresh. The code is looked at only when the state
    // is not Online.
    if (!isConnected_ && ProcessError(QStringLiteral("Refresh"), stato.codiceErrore))
        return;
    // An unknown medium leaves both the modem and the LAN flag false.
    useModem_ = stato.mezzo == StatoRete::Mezzo::Cellulare || stato.mezzo == StatoRete::Mezzo::Bluetooth;
    useLAN_ = stato.mezzo == StatoRete::Mezzo::Ethernet || stato.mezzo == StatoRete::Mezzo::WiFi;
    useProxy_ = stato.proxy;
    // No remote access service and no offline mode on this system.
    isRasInstalled_ = false;
    isOffline_ = false;
    // Wider than isConnected_: with Locale or Sito a connection counts as configured although the
    // internet is not reached.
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
