#pragma once
// CWinInetConnection: the machine's internet connection state for the update
// component. Refresh reads the state (reachability, LAN or modem, proxy,
// the active connection's name) from a source: by default Qt's network
// information; tests give their own. This system never dials, hangs up or
// switches the machine between online and offline mode: those operations
// answer False and leave the class's "not supported" error (Windows code 50)
// in UltimoErrore(), composed as every error of the class:
//   number       vbObjectError + 1000 + code
//   source       "CWinInetConnection." + the operation
//   description  "Win32API Error: <code> <text>" for a code up to 12000,
//                "WinInet API Error: <code> <text>" above.
// No operation throws.
#include "platform/FvError.h"
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// Connected-state flags as the class reports them.
enum FlagConnessione : uint32_t {
    INTERNET_CONNECTION_MODEM = 0x01,
    INTERNET_CONNECTION_LAN = 0x02,
    INTERNET_CONNECTION_PROXY = 0x04,
    INTERNET_RAS_INSTALLED = 0x10,
    INTERNET_CONNECTION_OFFLINE = 0x20,
    INTERNET_CONNECTION_CONFIGURED = 0x40,
};
constexpr int32_t INTERNET_DIAL_SHOW_OFFLINE = 0x4000;
constexpr int32_t INTERNET_AUTODIAL_FAILIFSECURITYCHECK = 4;
// The error codes the class itself uses.
constexpr int32_t ERROR_NOT_SUPPORTED = 50;

// One reading of the network state.
struct StatoRete {
    enum class Raggiungibilita { Sconosciuta, Disconnessa, Locale, Sito, Online };
    enum class Mezzo { Sconosciuto, Ethernet, WiFi, Cellulare, Bluetooth };
    Raggiungibilita raggiungibilita = Raggiungibilita::Sconosciuta;
    Mezzo mezzo = Mezzo::Sconosciuto;
    bool proxy = false;
    QString nomeConnessione;
    // A system error code when the state could not be read (0: none).
    int32_t codiceErrore = 0;
};

class FonteStatoRete {
public:
    virtual ~FonteStatoRete() = default;
    virtual StatoRete Leggi() = 0;
};
// Qt's network information (reachability and transport medium; unknown when
// no backend is available), the proxy from the environment and the name of
// the first interface that is up.
FonteStatoRete &fonteStatoReteSistema();

class CWinInetConnection {
public:
    // `fonte` not owned; nullptr: the system's.
    explicit CWinInetConnection(FonteStatoRete *fonte = nullptr);

    // "Turns the local system to global online mode."
    bool SetGlobalOnline();
    bool SetGlobalOffline();
    // "Prompts the user for permission to initiate connection to a URL."
    bool GoOnline(const QString &strURL, int32_t hwndParentWindow);
    // "Instructs the modem to disconnect from the Internet."
    QVariant HangUp();
    // "Initiates a connection to the Internet using a modem."
    bool Dial(int32_t hwndParentWindow, const QString &strConnectionName, int32_t lOption,
              bool bShowOfflineButton = false);
    // "Disconnects an automatic dial-up connection."
    void AutodialHangup();
    // "Causes the modem to automatically dial the default Internet connection."
    bool Autodial(int32_t hwndParentWindow, int32_t lOption, bool bFailIfSecurityCheck = false);
    // "Refresh the class data."
    void Refresh();

    bool IsConnected() const { return isConnected_; }
    // "Name of the active connection."
    QString ConnectionName() const { return connectionName_; }
    bool IsConnectionConfigured() const { return isConnectionConfigured_; }
    bool IsOffline() const { return isOffline_; }
    bool IsRasInstalled() const { return isRasInstalled_; }
    bool UseProxy() const { return useProxy_; }
    bool UseLAN() const { return useLAN_; }
    bool UseModem() const { return useModem_; }

    // The text of a system error code (empty when there is none).
    QString GetWinApiDesc(int32_t lErrNumber) const;

    // The error of the last operation that failed with an error code.
    const std::optional<fv::FvError> &UltimoErrore() const { return ultimoErrore_; }

private:
    QString GetWinInetDesc(int32_t code) const;
    bool ProcessError(const QString &strMethod, int32_t code);
    bool NonSupportato(const QString &strMethod);

    FonteStatoRete *fonte_;
    bool useModem_ = false;
    bool useLAN_ = false;
    bool useProxy_ = false;
    bool isRasInstalled_ = false;
    bool isOffline_ = false;
    bool isConnectionConfigured_ = false;
    QString connectionName_;
    bool isConnected_ = false;
    std::optional<fv::FvError> ultimoErrore_;
};
