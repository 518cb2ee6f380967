#pragma once
// A fresh data folder with the program's template beside it: the path table
// points at both, and every database and record set is closed afterwards.
#include "common/TempHome.h"
#include "app/fvGestioneTabelle.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace fvtest {

class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dicor::ChiudiTutto();
        dicor::AzzeraPercorsi();
        archivi = home.file(QStringLiteral("Archivi/"));
        QDir().mkpath(archivi);
        dicor::Percorsi(dicor::PercorsoProgramma, QStringLiteral(DICOR_BIN_DIR "/"));
        dicor::Percorsi(dicor::PercorsoModelli, QStringLiteral(DICOR_BIN_DIR "/"));
        dicor::Percorsi(dicor::PercorsoArchivi, archivi);
        ASSERT_TRUE(QFile::exists(QStringLiteral(DICOR_BIN_DIR "/mdbModelloDicor.mdb")))
            << "the build writes the template database";
    }
    void TearDown() override
    {
        while (dicor::LivelloTransazione() > 0)
            dicor::AnnullaTransazione();
        dicor::ChiudiTutto();
        dicor::AzzeraPercorsi();
    }
    // Opens (creating) ModelloDicor.mdb of the data folder as "dbIVA".
    void apriIva() { ASSERT_TRUE(dicor::ApriDatabase(dicor::PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true)); }
    QString fileIva() const { return archivi + QStringLiteral("ModelloDicor.mdb"); }
    // Opens the archive, gives its catalogue enough rows to span many pages
    // and closes everything: the archive's file is then whole on the disk.
    void riempiCatalogoDiMoltePagine()
    {
        apriIva();
        EXPECT_TRUE(dicor::ApriTabella("dbIVA", "Catalogo", dicor::dbOpenDynaset, 0, "Catalogo", true));
        for (int i = 0; i < 300; ++i) {
            dicor::NuovoRecord("Catalogo");
            dicor::Tabella("Catalogo").ImpostaCampo("Codice", QStringLiteral("C%1").arg(i));
            dicor::Tabella("Catalogo").ImpostaCampo("CodiceFiscale", QString(500, 'x'));
            dicor::AggiornaRecord("Catalogo");
        }
        dicor::ChiudiTutto();
    }

    TempHome home;
    QString archivi;
};

} // namespace fvtest
