/*
 * Gives each test a fresh component: SetUp clears the shared state, creates the update folder
 * under the temporary home, makes the component's clock read a member and then enters the
 * program's settings through a cFVUpdate. That object is gone when SetUp ends, yet the tests still
 * see its settings. TearDown detaches the clock and clears the state again. The ini helpers
 * replace or read back one whole file in the folder.
 */
#pragma once
// A temporary home with an update folder, a clock the test sets, the
// component's state cleared and its windows replaced.
#include "FinestreProva.h"
#include "classlib/cRegistry.h"
#include "common/TempHome.h"
#include "update/ImpostazioniInstallazione.h"
#include "update/MainUpdate.h"
#include "update/cFVUpdate.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Writes a value of the installation's settings of the component.
inline void scriviImpostazioneInstallazione(const QString &nome, const QString &valore)
{
    cRegistry reg;
    reg.setClassKey(HKEY_LOCAL_MACHINE);
    reg.setSectionKey(impostazioniaggiornamento::chiave());
    reg.setValueKey(nome);
    reg.setValueType(REG_SZ);
    reg.setValue(valore);
}

class ConfigurazioneFixture : public ::testing::Test {
protected:
    fvtest::TempHome home;
    FinestreProva finestre;
    QDateTime adesso = QDateTime(QDate(2016, 3, 1), QTime(10, 0));
    QString cartella;

    void SetUp() override
    {
        statoAggiornamento() = StatoAggiornamento();
        cartella = home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/Update/");
        QDir().mkpath(cartella);
        // The lambda reads adesso at each call, so a test moves time just by assigning it. It
        // captures the fixture itself, so TearDown must detach it before the fixture is destroyed.
        MainUpdate::ImpostaOrologio([this] { return adesso; });
        cFVUpdate agg;
        agg.setNomeProgramma(QStringLiteral("Dicor2016"));
        agg.setNomeAggiornamento(QStringLiteral("Dicor2016"));
        agg.setPathUpdate(cartella);
        agg.setPathArchivi(home.path() + QStringLiteral("ARCHIVI.FV/Dicor2016/"));
        agg.setVersioneProgramma(QStringLiteral("000100000000"));
        agg.setVersioneBeta(false);
    }
    void TearDown() override
    {
        MainUpdate::ImpostaOrologio({});
        statoAggiornamento() = StatoAggiornamento();
    }

    QString fileIni() const { return cartella + QStringLiteral("UPDATE.INI"); }
    void scriviIni(const QByteArray &righe)
    {
        QFile f(fileIni());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Configurazione]\r\n" + righe);
    }
    QString leggiIni() const
    {
        QFile f(fileIni());
        // A file that cannot be opened reads as an empty string, just like an empty file.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};
