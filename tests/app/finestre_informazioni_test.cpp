// The about box and the question window for repeated insertion.
#include "app/ServiziComandi.h"
#include "app/ui/AdattaEtichetta.h"
#include "app/ui/frmAbout.h"
#include "app/ui/frmNuovoInserimento.h"
#include "pageimages/cDicor2016.h"
#include <QApplication>
#include <QFontMetrics>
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
    // The revision is padded to four digits, so 7 gives "0007" and 12 gives "0012", while the
    // major and minor numbers stay as they are. Of the date only the day shows; the 10:00 has no
    // effect on the text.
    InfoVersione v;
    v.maggiore = 1;
    v.minore = 0;
    v.revisione = 7;
    EXPECT_EQ(frmAbout::TestoVersione(v, QDateTime(QDate(2016, 3, 4), QTime(10, 0))),
              QStringLiteral("Versione 1.0.0007 (4 marzo 2016)"));
    // A default QDateTime is invalid, and the whole parenthesised date must then disappear, not
    // just its contents.
    v.revisione = 12;
    EXPECT_EQ(frmAbout::TestoVersione(v, QDateTime()), QStringLiteral("Versione 1.0.0012"));
}

// A label whose text does not fit is written in the largest of its own size
// less k quarter points that fits (down to the first at or below 6 points),
// as stepping down one quarter point at a time finds it, however far below
// its own size that is; it first grows to the left, down to its limit.
TEST(FinestraInformazioni, EtichettaAdattataAllaMisuraPiuGrandeCheEntra)
{
    struct Caso {
        const char *famiglia;
        qreal punti;
        bool grassetto;
        const char *testo;
        QRect posto;
        int sinistraMinima;
    };
    // The cases cover different paths. The first starts at its left limit, so only the font can
    // give way. The second has its right edge at 191 + 311 = 502 and may widen to 502 - 28 = 474.
    // The fourth is meant to fit unchanged, and the last starts just above the 6 point floor.
    const Caso casi[] = {
        {"MS Sans Serif", 24, true, "DICHIARAZIONE\nDICOR 2016\nComunicazione\nannuale\ndati iva", {237, 49, 264, 192}, 237},
        {"Arial", 9, true, "Versione 1.0.0007 (4 marzo 2016)", {191, 8, 311, 14}, 28},
        {"Arial", 9.75, false, "Home page: www.esempio.example.com", {259, 306, 241, 17}, 237},
        {"Arial", 12, false, "Già della misura giusta", {0, 0, 400, 40}, 0},
        {"Arial", 30, true, "Testo lunghissimo che non entra mai in così poco posto", {50, 0, 60, 10}, 40},
        {"Times New Roman", 6.5, false, "Piccolo ma troppo lungo per il posto", {10, 0, 30, 8}, 10},
    };
    // A text fits when its widest line is within the width and its line count times the font
    // height is within the height; one newline therefore counts as two lines.
    const auto entra = [](const QLabel &e) {
        const QFontMetrics fm(e.font());
        int l = 0;
        for (const QString &riga : e.text().split(u'\n'))
            l = std::max(l, fm.horizontalAdvance(riga));
        return l <= e.width() && int(e.text().count(u'\n') + 1) * fm.height() <= e.height();
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.testo);
        QFont f(QString::fromLatin1(c.famiglia));
        f.setPointSizeF(c.punti);
        f.setBold(c.grassetto);
        QLabel adattata, attesa;
        // Both labels start identical, so any difference at the end comes from how the fit was
        // found.
        for (QLabel *e : {&adattata, &attesa}) {
            e->setFont(f);
            e->setText(QString::fromUtf8(c.testo));
            e->setGeometry(c.posto);
        }
        AdattaEtichetta(&adattata, c.sinistraMinima);
        // The same, one quarter point at a time.
        const int destra = c.posto.x() + c.posto.width();
        // The width is measured in the full-size font, because growing to the left comes before
        // any shrinking.
        const int larga = [&] {
            const QFontMetrics fm(f);
            int l = 0;
            for (const QString &riga : attesa.text().split(u'\n'))
                l = std::max(l, fm.horizontalAdvance(riga));
            return l;
        }();
        // The right edge stays fixed while the left one moves. In the second case, a text 400 wide
        // would put x at 502 - 400 = 102; one 500 wide would stop at 28 and leave the rest to the
        // font.
        if (larga > c.posto.width() && c.posto.x() > c.sinistraMinima) {
            const int x = std::max(c.sinistraMinima, destra - larga);
            attesa.setGeometry(x, c.posto.y(), destra - x, c.posto.height());
        }
        QFont g = f;
        // The size is tested before each step, so 6.5 goes to 6.25, then 6, and stops there even
        // if the text still does not fit.
        while (!entra(attesa) && g.pointSizeF() > 6) {
            g.setPointSizeF(g.pointSizeF() - 0.25);
            attesa.setFont(g);
        }
        EXPECT_EQ(adattata.geometry(), attesa.geometry());
        // Exact comparison works because the starting sizes and the quarter-point steps are
        // represented exactly in binary.
        EXPECT_EQ(adattata.font().pointSizeF(), attesa.font().pointSizeF());
    }
}

TEST(FinestraInformazioni, SiChiudeAlTastoEAlClicSullaFinestraPrincipale)
{
    {
        QPointer<frmAbout> box = new frmAbout;
        box->show();
        QTest::keyClick(box, Qt::Key_A);
        QCoreApplication::processEvents();
        // The QPointer becomes null if the box is deleted on closing, so both a deleted and a
        // merely hidden box count as closed.
        EXPECT_TRUE(!box || !box->isVisible());
    }
    {
        QMainWindow principale;
        principale.show();
        QPointer<frmAbout> box = new frmAbout(&principale);
        box->show();
        // The click goes to the owner, not to the box, which has to react to it all the same.
        QTest::mouseClick(&principale, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!box || !box->isVisible());
    }
}

TEST(FinestraInformazioni, ICollegamentiApronoSitoEPosta)
{
    QStringList aperti;
    auto prima = serviziComandi().ApriDocumento;
    // Replacing the handler records the requested addresses in click order instead of opening
    // them.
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
    // Unlike the links, which leave the box open, a click on this plain label closes it.
    QTest::mouseClick(box->etcLabel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!box || !box->isVisible());
    // The replacement refers to the local list, so it must not stay installed after the test ends.
    serviziComandi().ApriDocumento = prima;
}

TEST(FinestraNuovoInserimento, OgniPulsanteDaLaSuaScelta)
{
    for (int i = 0; i < 3; ++i) {
        frmNuovoInserimento f;
        // Starting from -1 tells a real choice of 0 apart from a button that sets nothing.
        f.nScelta = -1;
        // exec() blocks until the window closes, so the click is queued beforehand and runs inside
        // its event loop.
        QTimer::singleShot(0, &f, [&f, i] { f.cmdButton[i]->click(); });
        f.exec();
        EXPECT_EQ(f.nScelta, i);
        EXPECT_FALSE(f.isVisible());
    }
    frmNuovoInserimento f;
    f.nScelta = -1;
    // Return must give the same result as the first button, choice 0.
    QTimer::singleShot(0, &f, [&f] { QTest::keyClick(&f, Qt::Key_Return); });
    f.exec();
    EXPECT_EQ(f.nScelta, 0);
}

TEST(FinestraNuovoInserimento, RifiutaChiusuraEdEscTranneLoScaricamento)
{
    frmNuovoInserimento f;
    f.show();
    // close() returns false when the window refuses the close event.
    EXPECT_FALSE(f.close());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    f.Scarica();
    EXPECT_FALSE(f.isVisible());
}

} // namespace

namespace {

// The widest line of a label's text in its own font.
int LarghezzaTesto(const QLabel *e)
{
    const QFontMetrics fm(e->font());
    int larghezza = 0;
    // An empty text splits into one empty line, giving width 0.
    for (const QString &riga : e->text().split(u'\n'))
        larghezza = std::max(larghezza, fm.horizontalAdvance(riga));
    return larghezza;
}

} // namespace

TEST(FinestraInformazioni, OgniTestoStaPerInteroNellaSuaEtichetta)
{
    frmAbout box;
    box.show();
    // Each right edge is left plus width, divided by 15. For etcVersione, 2865 / 15 = 191 and 4665
    // / 15 = 311, the same place as in the fitting test above, giving 502.
    const struct {
        const char *nome;
        QLabel *etichetta;
        int destra; // the right edge the label keeps
    } casi[] = {
        {"etcLabel", box.etcLabel, (3555 + 3960) / 15},
        {"etcVersione", box.etcVersione, (2865 + 4665) / 15},
        {"home page", box.etcVelnix[2], (3885 + 3615) / 15},
        {"e-mail", box.etcVelnix[3], (3885 + 3615) / 15},
    };
    for (const auto &c : casi) {
        const QLabel *e = c.etichetta;
        EXPECT_LE(LarghezzaTesto(e), e->width()) << c.nome << ": " << e->text().toStdString();
        const int righe = int(e->text().count(u'\n')) + 1;
        EXPECT_LE(righe * QFontMetrics(e->font()).height(), e->height()) << c.nome;
        // QRect::right() is x + width - 1, hence the added 1.
        EXPECT_EQ(e->geometry().right() + 1, c.destra) << c.nome;
        EXPECT_GE(e->x(), 0) << c.nome;
    }
    EXPECT_TRUE(box.rect().contains(box.etcVelnix[0]->geometry())) << "notice";
}

TEST(FinestraInformazioni, LaFiguraDiSfondoNonFinisceSottoLaNota)
{
    // The cover picture carries its own texts at the bottom ("2016",
    // "Dichiarazione annuale"): painted at full size they ran under the
    // maker's notice.
    frmAbout box;
    box.show();
    const QRect figura = box.RiquadroSfondo();
    // An empty rectangle would intersect nothing and so pass the next check, and its height is a
    // divisor below.
    ASSERT_FALSE(figura.isEmpty());
    EXPECT_FALSE(figura.intersects(box.etcVelnix[0]->geometry()));
    EXPECT_TRUE(box.rect().contains(figura));
    const QSize originale = ImmagineDICOR2016(QStringLiteral("Logo"), QStringLiteral("DICOR2016")).size();
    // The tolerance leaves room for rounding the scaled picture to whole pixels.
    EXPECT_NEAR(double(figura.width()) / figura.height(), double(originale.width()) / originale.height(), 0.01);
}

TEST(FinestraInformazioni, SenzaProprietarioSiChiudeQuandoSiAttivaUnAltraFinestraDelProgramma)
{
    QWidget altra; // no field that takes the focus, as the main window at start-up
    altra.resize(200, 100);
    altra.show();
    QPointer<frmAbout> box = new frmAbout;
    box->show();
    box->activateWindow();
    QCoreApplication::processEvents();
    // Without this check, a box that never appeared would pass the final one.
    ASSERT_TRUE(box && box->isVisible());
    altra.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!box || !box->isVisible());
}

TEST(FinestraNuovoInserimento, LaDomandaSiLeggePerIntero)
{
    // The window is not shown here, so text and geometry must already be right after construction.
    frmNuovoInserimento f;
    EXPECT_EQ(f.etcLabel->text(), QStringLiteral("Si vogliono effettuare altri inserimenti ?"));
    EXPECT_LE(LarghezzaTesto(f.etcLabel), f.etcLabel->width());
    EXPECT_LE(f.etcLabel->geometry().bottom(), f.height());
}
