// The about box and the question window for repeated insertion.
#include "app/ServiziComandi.h"
#include "app/ui/frmAbout.h"
#include "app/ui/frmNuovoInserimento.h"
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

TEST(FinestraInformazioni, RigaDellaVersione)
{
    InfoVersione v;
    v.maggiore = 1;
    v.minore = 0;
    v.revisione = 7;
    EXPECT_EQ(frmAbout::TestoVersione(v, QDateTime(QDate(2016, 3, 4), QTime(10, 0))),
              QStringLiteral("Versione 1.0.0007 (4 marzo 2016)"));
    v.revisione = 12;
    EXPECT_EQ(frmAbout::TestoVersione(v, QDateTime()), QStringLiteral("Versione 1.0.0012"));
}

TEST(FinestraInformazioni, SiChiudeAlTastoEAlClicSullaFinestraPrincipale)
{
    {
        QPointer<frmAbout> box = new frmAbout;
        box->show();
        QTest::keyClick(box, Qt::Key_A);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!box || !box->isVisible());
    }
    {
        QMainWindow principale;
        principale.show();
        QPointer<frmAbout> box = new frmAbout(&principale);
        box->show();
        QTest::mouseClick(&principale, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!box || !box->isVisible());
    }
}

TEST(FinestraInformazioni, ICollegamentiApronoSitoEPosta)
{
    QStringList aperti;
    auto prima = serviziComandi().ApriDocumento;
    serviziComandi().ApriDocumento = [&](const QString &d) { aperti << d; };
    QPointer<frmAbout> box = new frmAbout;
    box->show();
    QTest::mouseClick(box->etcVelnix[2], Qt::LeftButton);
    QTest::mouseClick(box->imgFVLogo, Qt::LeftButton);
    QTest::mouseClick(box->etcVelnix[3], Qt::LeftButton);
    EXPECT_EQ(aperti, (QStringList{IndirizzoSitoWeb(), IndirizzoSitoWeb(),
                                   QStringLiteral("mailto:") + IndirizzoPostaAssistenza()}));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->etcVelnix[2]->text().startsWith(QStringLiteral("Home page: ")));
    QTest::mouseClick(box->etcLabel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!box || !box->isVisible());
    serviziComandi().ApriDocumento = prima;
}

TEST(FinestraNuovoInserimento, OgniPulsanteDaLaSuaScelta)
{
    for (int i = 0; i < 3; ++i) {
        frmNuovoInserimento f;
        f.nScelta = -1;
        QTimer::singleShot(0, &f, [&f, i] { f.cmdButton[i]->click(); });
        f.exec();
        EXPECT_EQ(f.nScelta, i);
        EXPECT_FALSE(f.isVisible());
    }
    frmNuovoInserimento f;
    f.nScelta = -1;
    QTimer::singleShot(0, &f, [&f] { QTest::keyClick(&f, Qt::Key_Return); });
    f.exec();
    EXPECT_EQ(f.nScelta, 0);
}

TEST(FinestraNuovoInserimento, RifiutaChiusuraEdEscTranneLoScaricamento)
{
    frmNuovoInserimento f;
    f.show();
    EXPECT_FALSE(f.close());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    f.Scarica();
    EXPECT_FALSE(f.isVisible());
}

} // namespace
