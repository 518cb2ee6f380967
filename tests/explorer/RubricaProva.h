#pragma once
// A small database of a host of the explorer control, registered as
// "dbProva": the address book Rubrica and a list Movimenti with text, code,
// amount and date columns. Closed and forgotten at the end of the test.
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "common/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

namespace explorertest {

// Valid identifiers of the address book.
inline const QString kCodiceFiscaleRossi = QStringLiteral("RSSMRA80A01H501U");
inline const QString kPartitaIvaBianchi = QStringLiteral("12345678903");

class RubricaProva : public ::testing::Test {
protected:
    fvtest::TempHome casa;
    QString cartella;
    QString file;

    void SetUp() override
    {
        cartella = casa.path() + QStringLiteral("dati/");
        QDir().mkpath(cartella);
        file = cartella + QStringLiteral("Prova.mdb");
        {
            auto db = dicor::Database::Apri(file, true);
            db->Contrassegna();
            for (const char *sql : {
                     "CREATE TABLE Rubrica (Id INTEGER PRIMARY KEY, Codice INTEGER, RagioneSociale TEXT, "
                     "PartitaIva TEXT, ChiaveRicerca VARCHAR(30))",
                     "INSERT INTO Rubrica VALUES (1, 7, 'Bianchi & Figli srl', '12345678903', 'BIANCHIFIGLI')",
                     "INSERT INTO Rubrica VALUES (2, 42, 'Rossi Mario', 'RSSMRA80A01H501U', 'ROSSIMARIO')",
                     "INSERT INTO Rubrica VALUES (3, 100, 'Rossi & C. snc', '', 'ROSSICSNC')",
                     "INSERT INTO Rubrica VALUES (4, 5, 'D''Amico Anna', '', 'DAMICOANNA')",
                     "CREATE TABLE Movimenti (Id INTEGER PRIMARY KEY, Descrizione VARCHAR(40), Codice VARCHAR(5), "
                     "Importo CURRENCY, Data DATE, Tipo TEXT)",
                     "INSERT INTO Movimenti VALUES (10, 'Affitto', '   12', '1500', '31/01/2015', 'U')",
                     "INSERT INTO Movimenti VALUES (20, 'Bolletta luce', 'A1', '84,5', '15/02/2015', 'U')",
                     "INSERT INTO Movimenti VALUES (30, 'Consulenza D''Angelo', '  120', '-1234,56', "
                     "'01/03/2015', 'E')",
                     "INSERT INTO Movimenti VALUES (40, 'Rimborso', 'B7', '250000,1', '10/12/2015', 'E')",
                 })
                db->Execute(QString::fromUtf8(sql));
        }
        ASSERT_TRUE(dicor::ApriDatabase(0, QStringLiteral("Prova.mdb"), QStringLiteral("dbProva"), cartella, false));
    }
    void TearDown() override
    {
        dicor::ChiudiTabellaSeAperta(QStringLiteral("tmpRS"));
        if (dicor::DatabaseAperto(QStringLiteral("dbProva")))
            dicor::ChiudiDatabase(QStringLiteral("dbProva"));
    }
};

} // namespace explorertest
