#pragma once
// The program run for one test in a temporary home whose data folder is set
// (no archive wizard): the page editors are registered, and whatever the run
// set up (open pages, the program's windows, databases, commands) is undone
// afterwards.
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdGenerale.h"
#include "app/mdPercorsi.h"
#include "classlib/ProgramSettings.h"
#include "common/TempHome.h"
#include "pages/ui/ApriPagina.h"

#include <QDir>
#include <gtest/gtest.h>

namespace fvtest {

class ProgrammaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dati = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/");
        QDir().mkpath(dati);
        fvsettings::writeString(QStringLiteral("ArchiviPath"), dati);
        dicor::AzzeraPercorsi();
        dicor::RegistraPagine();
    }
    void TearDown() override
    {
        dicor::ChiudiPagineAperte();
        dicor::ChiudiProgramma();
        dicor::ChiudiTutto();
        dicor::ImpostaFinestreProgramma(nullptr);
        dicor::serviziComandi().MostraPagina = nullptr;
        dicor::serviziComandi().ChiudiPagine = nullptr;
        dicor::servizi() = dicor::ServiziEsterni{};
        dicor::ChiudiDichiarazione(true);
        dicor::AzzeraPercorsi();
    }

    TempHome home;
    QString dati; // the data folder, with a trailing "/"
};

} // namespace fvtest
