// The page windows and their questions on a real desktop (Xvfb and openbox):
// frames and title bars drawn by the window manager, maximising. Pictures
// of the screen go to the artefacts folder (desktop_*.png).
#include "PaginaFixture.h"

#include "classlib/ui/FVButton.h"
#include "common/DesktopReale.h"
#include "common/FinestraElenco.h"
#include "platform/ui/QtInteraction.h"
#include "pages/ui/frmDatiAnagrafici.h"
#include "pages/ui/frmQuadroVA.h"
#include "pages/ui/frmQuadroVE.h"
#include "pages/ui/frmQuadroVF.h"
#include "pages/ui/frmQuadroVH.h"
#include "pages/ui/frmQuadroVL.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <memory>

using namespace dicor;

namespace {

class Desktop : public fvtest::PaginaTest {};

// The width that openbox needs to draw a title whole: its own type (sans,
// 8 points, bold) and, beside it, the window icon and the three buttons,
// each about as wide as the title bar is high (the type and 8 pixels).
int LarghezzaTitoloOpenbox(const QString &titolo)
{
    QFont f(QStringLiteral("sans"));
    f.setPointSize(8);
    f.setBold(true);
    const QFontMetrics fm(f);
    return fm.horizontalAdvance(titolo) + 5 * (fm.height() + 8);
}

TEST_F(Desktop, TheClosingQuestionShowsThePageTitleWhole)
{
    DICOR_SUL_DESKTOP();
    fv::QtInteraction qt;
    fv::Interaction *precedente = fv::setInteraction(&qt);
    frmQuadroVE pagina;
    Mostra(pagina);
    ASSERT_TRUE(fvtest::AttendiCornice(&pagina));
    Digita(pagina, "VE001001", "1000");

    QString titolo;
    int larghezza = 0, voluta = 0;
    fvtest::EsaminaFinestraModale([&](QWidget *domanda) {
        titolo = domanda->windowTitle();
        larghezza = domanda->width();
        voluta = LarghezzaTitoloOpenbox(titolo);
        fvtest::FotografaDesktop(QStringLiteral("desktop_domanda_VE"));
    });
    pagina.PulsanteQuadro(FVButton::Annulla);
    fv::setInteraction(precedente);
    EXPECT_TRUE(titolo.startsWith(QStringLiteral("Annulla inserimento Quadro VE"))) << titolo.toStdString();
    EXPECT_TRUE(titolo.endsWith(QStringLiteral("VOLUME D'AFFARI"))) << titolo.toStdString();
    EXPECT_GE(larghezza, voluta);
    pagina.ChiudiQuadro();
}

// Maximised, a page window shows as much of its page as the screen holds:
// it grows in height only, and what is left to scroll shrinks by as much.
TEST_F(Desktop, APageWindowMaximisesInHeight)
{
    DICOR_SUL_DESKTOP();
    struct Caso {
        const char *nome;
        std::function<FormQuadro *()> crea;
    };
    Moduli(2);
    const Caso casi[] = {
        {"VA", [] { return new frmQuadroVA; }}, {"VE", [] { return new frmQuadroVE; }},
        {"VF", [] { return new frmQuadroVF; }}, {"VH", [] { return new frmQuadroVH; }},
        {"VL", [] { return new frmQuadroVL; }},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        std::unique_ptr<FormQuadro> pagina(k.crea());
        Mostra(*pagina);
        ASSERT_TRUE(fvtest::AttendiCornice(pagina.get()));
        fvtest::FotografaDesktop(QStringLiteral("desktop_%1").arg(pagina->PaginaId()));
        const QSize prima = pagina->size();
        const int nascostaPrima = pagina->VScroll()->isHidden() ? 0 : pagina->VScroll()->maximum();
        if (nascostaPrima == 0) {
            // A page shown whole has nothing to grow for.
            pagina->showMaximized();
            QTest::qWait(300);
            EXPECT_EQ(pagina->size(), prima);
            pagina->ChiudiQuadro();
            continue;
        }

        pagina->showMaximized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pagina->height() > prima.height(); }, 3000));
        QTest::qWait(200);
        fvtest::FotografaDesktop(QStringLiteral("desktop_%1_massimizzata").arg(pagina->PaginaId()));
        EXPECT_EQ(pagina->width(), prima.width());
        const int aggiunta = pagina->height() - prima.height();
        // The screen is 1000 pixels high: most of it goes to the page, or
        // all of the page is in view.
        EXPECT_TRUE(pagina->frameGeometry().height() > fvtest::AltezzaDesktop - 120
                    || pagina->VScroll()->maximum() == 0)
            << pagina->frameGeometry().height();
        EXPECT_EQ(pagina->VScroll()->maximum(), std::max(0, nascostaPrima - aggiunta));
        const QRect vista = pagina->picForm()->geometry().translated(pagina->picForm()->parentWidget()->pos());
        EXPECT_GE(vista.height(), pagina->Geometria().vista.height() + aggiunta - 2 * pagina->Geometria().bordoVista);
        EXPECT_TRUE(pagina->rect().contains(pagina->cmdButton()->geometry()));
        EXPECT_GT(pagina->cmdButton()->y(), vista.bottom());
        pagina->ChiudiQuadro();
    }
}

} // namespace

namespace {

// The prompt for a new return's code, as the desktop draws it: its whole
// title, nothing but its own background along its bottom edge and no
// resize handle under it.
// The first pixel of the last rows of `dove` that is not `sfondo`, as
// "x,y"; empty when they are all of it.
QString UltimeRigheDiSfondo(const QImage &schermo, const QRect &dove, const QColor &sfondo)
{
    for (int y = dove.bottom() - 3; y <= dove.bottom(); ++y)
        for (int x = dove.left() + 2; x < dove.right() - 2; ++x)
            if (QColor(schermo.pixel(x, y)) != sfondo)
                return QStringLiteral("%1,%2").arg(x).arg(y);
    return QString();
}

TEST_F(Desktop, TheNewCodePromptIsCleanAndShowsItsTitle)
{
    DICOR_SUL_DESKTOP();
    fv::QtInteraction qt;
    const QString titolo = QStringLiteral("Nuova dichiarazione IVA annuale 2016");
    QImage schermo;
    QRect dove;
    QColor sfondo;
    int larghezza = 0, voluta = 0, sottoCornice = -1;
    fvtest::EsaminaFinestraModale([&](QWidget *domanda) {
        larghezza = domanda->width();
        voluta = LarghezzaTitoloOpenbox(titolo);
        sfondo = domanda->palette().color(QPalette::Window);
        // A busy machine may not have painted the window yet, and the window
        // manager may still be placing it: look again for a few seconds,
        // where the window is at that moment, before judging its last rows.
        for (int prova = 0; prova < 40; ++prova) {
            dove = domanda->geometry();
            sottoCornice = domanda->frameGeometry().bottom() - dove.bottom();
            schermo = fvtest::FotografaDesktop(QStringLiteral("desktop_nuovo_codice"));
            if (!schermo.isNull() && UltimeRigheDiSfondo(schermo, dove, sfondo).isEmpty()
                && dove == domanda->geometry())
                break;
            QTest::qWait(200);
        }
    });
    EXPECT_EQ(qt.inputBox(QStringLiteral("Inserire un codice di 10 caratteri da assegnare alla nuova dichiarazione."),
                          titolo, QString()),
              std::nullopt);
    EXPECT_GE(larghezza, voluta);
    // Below the window only its thin border: no resize handle.
    EXPECT_GE(sottoCornice, 0);
    EXPECT_LE(sottoCornice, 2);
    ASSERT_FALSE(schermo.isNull());
    // The last rows of the window: its background only, across its width.
    EXPECT_EQ(UltimeRigheDiSfondo(schermo, dove, sfondo), QString())
        << "finestra " << dove.x() << "," << dove.y() << " " << dove.width() << "x" << dove.height();
}

} // namespace

namespace {

// A message that names a folder longer than its line, as the desktop draws
// it: the path wraps within the window, which stays on the screen, and
// every character of it shows.
TEST_F(Desktop, UnaCartellaPiuLungaDellaRigaVaACapoNelMessaggio)
{
    DICOR_SUL_DESKTOP();
    fv::QtInteraction qt;
    const QString percorso = QStringLiteral("/home/studio.commercialista/ARCHIVI.FV/Dicor2016/")
        + QStringLiteral("CartellaDelleFornitureTelematicheDelloStudio").repeated(5)
        + QStringLiteral("/Forniture_Telematiche_Inviate/IVA16001.FV");
    const QString testo = QStringLiteral("Impossibile creare la cartella ") + percorso + u'.';
    QRect finestra, etichetta, necessario;
    QString mostrato;
    fvtest::EsaminaFinestraModale([&](QWidget *messaggio) {
        auto *l = messaggio->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(l, nullptr);
        finestra = messaggio->frameGeometry();
        etichetta = l->contentsRect();
        necessario = QFontMetrics(l->font()).boundingRect(QRect(0, 0, etichetta.width(), 1 << 20),
                                                          Qt::TextWordWrap | Qt::AlignLeft, l->text());
        mostrato = l->text();
        fvtest::FotografaDesktop(QStringLiteral("desktop_messaggio_percorso_lungo"));
    });
    qt.messageBox(testo, fv::vbOKOnly | fv::vbCritical, QStringLiteral("Crea file telematico"));
    EXPECT_TRUE(QRect(0, 0, fvtest::LarghezzaDesktop, fvtest::AltezzaDesktop).contains(finestra));
    EXPECT_LE(necessario.width(), etichetta.width());
    EXPECT_LE(necessario.height(), etichetta.height());
    EXPECT_EQ(mostrato.remove(fv::SpezzaturaInvisibile), testo);
}

// A header page that loads a header no page could have stored tells, before
// it shows, what it dropped: a message read whole on the desktop, titled
// with the page, its opening and every note in view.
TEST_F(Desktop, LaNotaDiUnaPaginaDelFrontespizioSiLeggeIntera)
{
    DICOR_SUL_DESKTOP();
    fv::QtInteraction qt;
    fv::Interaction *precedente = fv::setInteraction(&qt);
    for (const auto &[campo, valore] :
         {std::pair{"B12", "ROSSI"}, std::pair{"B13", "MARIO"},
          std::pair{"B14", "ROSSI & FIGLI SOCIETA IN NOME COLLETTIVO DI MARIO ROSSI E FIGLI"}, std::pair{"B25", "24"},
          std::pair{"B24m", "1"}, std::pair{"B24f", "1"}, std::pair{"B15", "07643520567"}, std::pair{"B29", "1"}})
        AggiungiDato(collIVA, campo, QString::fromLatin1(valore));
    QString titolo, testo, elenco;
    bool intera = false, nelloSchermo = false;
    fvtest::EsaminaFinestraModale([&](QWidget *nota) {
        titolo = nota->windowTitle();
        if (auto *t = nota->findChild<QLabel *>(QLatin1String(fv::NomeTestoElenco)); t && t->isVisible())
            testo = t->text();
        if (auto *e = nota->findChild<QPlainTextEdit *>(QLatin1String(fv::NomeElenco)))
            elenco = e->toPlainText();
        intera = true;
        for (QWidget *parte : nota->findChildren<QWidget *>())
            if (parte->isVisible() && !nota->rect().contains(QRect(parte->mapTo(nota, QPoint()), parte->size())))
                intera = false;
        nelloSchermo = QRect(0, 0, fvtest::LarghezzaDesktop, fvtest::AltezzaDesktop).contains(nota->frameGeometry());
        fvtest::FotografaDesktop(QStringLiteral("desktop_nota_frontespizio"));
    });
    frmDatiAnagrafici pagina;
    pagina.Carica();
    fv::setInteraction(precedente);
    EXPECT_EQ(titolo, QStringLiteral("DATI ANAGRAFICI"));
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Il frontespizio memorizzato non è come lo scrivono le sue pagine")))
        << testo.toStdString();
    for (const char *casella : {"casella B14", "casella B25", "casella B24m"})
        EXPECT_TRUE(elenco.contains(QLatin1String(casella))) << casella << ": " << elenco.toStdString();
    EXPECT_TRUE(intera);
    EXPECT_TRUE(nelloSchermo);
    pagina.ChiudiQuadro();
}

} // namespace
