// The network module of the update component: Qt's network information
// (reachability and transport medium; unknown when no backend is available)
// and the name of the first interface that is up. Built as a module of its
// own, opened by fvupdate2 on the first reading of the network state.
#include "update/rete/FonteStatoReteModulo.h"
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

extern "C" Q_DECL_EXPORT FonteStatoRete *fvCreaFonteStatoRete()
{
    static FonteQt fonte;
    return &fonte;
}
