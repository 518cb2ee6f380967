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

    TempHome home;
    QString archivi;
};

} // namespace fvtest
