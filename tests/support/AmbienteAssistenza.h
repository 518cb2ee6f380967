#pragma once
// The setting of the support service's tests: a temporary home with a data
// folder holding a declaration database, the support folder with its
// archive, and the connection settings of a server (scrambled as an
// installation keeps them).
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "common/TempHome.h"
#include "support/mStruttureMDB.h"
#include "support/mdServizioAssistenza.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace assistenzatest {

inline const QString kChiave1 = QStringLiteral("Kq7Lm2Zx");
inline const QString kChiave2 = QStringLiteral("Pv4Rt9W");

// A declaration database of the program whose catalogue holds one row `segno`.
inline void CreaDatabaseDichiarazioni(const QString &file, const QString &segno)
{
    QFile::remove(file);
    auto db = dicor::Database::Apri(file, true);
    db->Execute(QStringLiteral("CREATE TABLE Catalogo (Codice TEXT)"));
    db->Execute(QStringLiteral("INSERT INTO Catalogo (Codice) VALUES (?)"), {segno});
    db->Close();
}

// The catalogue's row of a declaration database.
inline QString SegnoDatabase(const QString &file)
{
    auto db = dicor::Database::Apri(file, false, true);
    return db->Valore(QStringLiteral("SELECT Codice FROM Catalogo")).toString();
}

class Ambiente {
public:
    fvtest::TempHome casa;
    QString dati;     // data folder, with "/"
    QString supporto; // support folder, with "/"

    Ambiente()
    {
        dicor::AzzeraPercorsi();
        dati = casa.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
        supporto = casa.path() + QStringLiteral("ARCHIVI.FV/Supporto/");
        QDir().mkpath(dati);
        dicor::Percorsi(dicor::PercorsoArchivi, dati);
        dicor::Percorsi(dicor::PercorsoSupporto, supporto);
        CreaDatabaseDichiarazioni(dati + dicor::FileDatabaseDichiarazioni, QStringLiteral("ORIGINALE"));
        EXPECT_TRUE(dicor::CreaArchivioSupporto(QStringLiteral("Supporto")));
    }
    ~Ambiente()
    {
        if (dicor::DatabaseAperto(dicor::ChiaveDbSupporto))
            dicor::ChiudiDatabase(dicor::ChiaveDbSupporto);
        dicor::AzzeraPercorsi();
    }

    // The four connection values, scrambled with the installation's key words.
    void Configura(const QString &server, const QString &utente, const QString &password, const QString &cartella)
    {
        dicor::SalvaImpostazione(QStringLiteral("ChiaveTesto1"), 1, kChiave1);
        dicor::SalvaImpostazione(QStringLiteral("ChiaveTesto2"), 1, kChiave2);
        const auto salva = [](const char *nome, const QString &valore) {
            const QString scritto = dicor::TrasformaTesto(1, valore, kChiave1, kChiave2);
            ASSERT_EQ(dicor::DecodificaTesto(scritto, kChiave1, kChiave2), valore) << nome;
            dicor::SalvaImpostazione(QString::fromLatin1(nome), 1, scritto);
        };
        salva("ServerAssistenza", server);
        salva("UtenteAssistenza", utente);
        salva("PasswordAssistenza", password);
        salva("CartellaAssistenza", cartella);
    }

    // A row written straight into the archive.
    void Riga(const QString &programma, const QString &protocollo, const QString &tipo, const QString &stato,
              const QString &dataOra, const QString &oggetto = QString(), const QString &descrizione = QString())
    {
        auto db = dicor::Database::Apri(supporto + QStringLiteral("Supporto.mdb"), false);
        db->Execute(QStringLiteral("INSERT INTO ServizioAssistenza (Programma, Utente, DataOra, Protocollo, Oggetto, "
                                   "Descrizione, Allegati, Tipo, Stato, DataUltimoMsg) VALUES (?, 'Mario', ?, ?, ?, ?, "
                                   "0, ?, ?, ?)"),
                    {programma, dataOra, protocollo, oggetto, descrizione, tipo, stato, dataOra});
    }

    struct Letta {
        QString programma, protocollo, tipo, stato, dataOra, ultimo, oggetto, descrizione, utente;
        bool allegati = false;
    };
    // Every row of the archive in ID order.
    std::vector<Letta> Righe() const
    {
        std::vector<Letta> righe;
        auto db = dicor::Database::Apri(supporto + QStringLiteral("Supporto.mdb"), false, true);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ServizioAssistenza ORDER BY ID"), dicor::dbOpenSnapshot);
        if (rs->RecordCount() == 0)
            return righe;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const auto t = [&](const char *c) { return rs->Campo(QString::fromLatin1(c)).toString(); };
            righe.push_back({t("Programma"), t("Protocollo"), t("Tipo"), t("Stato"), t("DataOra"), t("DataUltimoMsg"),
                             t("Oggetto"), t("Descrizione"), t("Utente"),
                             rs->Campo(QStringLiteral("Allegati")).toBool()});
        }
        return righe;
    }
};

} // namespace assistenzatest
