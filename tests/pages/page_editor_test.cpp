// The page editor: opening over the page picture, scrolling, module tabs,
// the button bar, the closing rules and the recalculation field.
#include "PaginaFixture.h"
#include "pageimages/DisegnoPagina.h"

#include "pages/ui/ApriPagina.h"
#include "classlib/ui/FVButton.h"
#include "pages/ui/SchedeModuli.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QApplication>

#include <optional>

using namespace dicor;
using fvtest::PaginaProva;
using fvtest::ScriptedInteraction;

namespace {

QVariant Euro(int euro)
{
    return QVariant::fromValue(fv::Currency::fromUnits(euro));
}

class EditorPagina : public fvtest::PaginaTest {};

} // namespace

TEST_F(EditorPagina, ApreLaPaginaSullImmagineConICampiAlloroPosto)
{
    AggiungiDato(collVC, "VC001001", Euro(1500));
    AggiungiDato(collVC, "VC002003", QStringLiteral("27"));
    PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC);
    Mostra(pagina);

    // The main window is disabled, the page is not.
    EXPECT_FALSE(principale.isEnabled());
    EXPECT_TRUE(pagina.isEnabled());
    EXPECT_TRUE(pagina.Controllo("VC001001")->isEnabled());

    const PageLayout *layout = LayoutPagina("QuadroVC");
    EXPECT_EQ(pagina.picClient()->size(), layout->dimensione);
    EXPECT_EQ(pagina.picClient()->pixmap().size(), layout->dimensione);
    ASSERT_EQ(pagina.aControlli().size(), layout->campi.size());
    for (const CampoPagina &c : layout->campi) {
        QWidget *w = pagina.Controllo(c.codice);
        ASSERT_NE(w, nullptr) << c.codice.toStdString();
        EXPECT_EQ(w->objectName(), c.codice);
        EXPECT_EQ(w->parentWidget(), pagina.picClient());
        if (c.tipo == TipoControllo::TextBox || c.tipo == TipoControllo::ComboBox)
            EXPECT_EQ(w->geometry(), c.rect);
        else
            EXPECT_TRUE(w->geometry().contains(c.rect)) << c.codice.toStdString();
    }
    // The values of the page, shown by their fields.
    EXPECT_EQ(pagina.Campo("VC001001")->Importo(), fv::Currency::fromUnits(1500));
    EXPECT_EQ(pagina.Campo("VC002003")->Importo(), fv::Currency::fromUnits(27));
    EXPECT_FALSE(pagina.Campo("VC001002")->CampoPieno());
    EXPECT_FALSE(pagina.Campo("VC001001")->CampoModificato());
    EXPECT_EQ(pagina.caricamenti, 1);

    // A low page: the whole picture in view, no scroll bar, no tabs.
    EXPECT_FALSE(pagina.VScroll()->isVisible());
    EXPECT_EQ(pagina.picForm()->height(), layout->dimensione.height());
    EXPECT_EQ(pagina.tabModulo(), nullptr);
    // The button bar inside the window, showing OK, Annulla and Applica.
    FVButton *barra = pagina.cmdButton();
    EXPECT_TRUE(pagina.rect().contains(barra->geometry()));
    EXPECT_EQ(barra->width(), 233);
    EXPECT_FALSE(barra->fvstampavisible());
    EXPECT_FALSE(barra->fveliminavisible());
    EXPECT_GT(barra->y(), pagina.picForm()->parentWidget()->geometry().bottom());
}

TEST_F(EditorPagina, ScorreLaPaginaConLaBarraEPortaInVistaIlCampoAttivo)
{
    PaginaProva pagina(QStringLiteral("QuadroVF"), &collVF);
    Mostra(pagina);

    QScrollBar *barra = pagina.VScroll();
    ASSERT_TRUE(barra->isVisible());
    EXPECT_EQ(barra->maximum(), 1098);
    EXPECT_EQ(barra->pageStep(), 366);
    EXPECT_EQ(pagina.picForm()->height(), 389);
    EXPECT_FALSE(barra->focusPolicy() & Qt::TabFocus);

    barra->setValue(250);
    EXPECT_EQ(pagina.picClient()->y(), -250);
    barra->setValue(barra->maximum());
    EXPECT_EQ(pagina.picClient()->y(), -1098);

    // A field at the bottom of the page, reached by the focus, comes into view.
    barra->setValue(0);
    QWidget *ultimo = pagina.Controllo("VF057002");
    ultimo->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ultimo->hasFocus(); }));
    const int cima = pagina.picClient()->y() + ultimo->y();
    EXPECT_GE(cima, 0);
    EXPECT_LE(cima + ultimo->height(), pagina.picForm()->height());
    EXPECT_EQ(pagina.picClient()->y(), -barra->value());
}

TEST_F(EditorPagina, LaRotellaSopraLaPaginaLaScorre)
{
    PaginaProva pagina(QStringLiteral("QuadroVF"), &collVF);
    Mostra(pagina);
    QScrollBar *barra = pagina.VScroll();
    barra->setValue(0);

    // Turns that no field takes reach the page's viewport.
    auto ruota = [](QWidget *w, int delta) {
        const QPointF centro(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(centro, w->mapToGlobal(centro), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    ruota(pagina.picForm(), -120);
    EXPECT_EQ(barra->value(), 40);
    EXPECT_EQ(pagina.picClient()->y(), -40);
    ruota(pagina.picForm(), -240);
    EXPECT_EQ(barra->value(), 120);
    ruota(pagina.picForm(), 10 * 120);
    EXPECT_EQ(barra->value(), 0);
}

// The wheel turned over a page as the user turns it: the window system hands
// the turn to the page's window, which gives it to what lies under the
// pointer, and it climbs to the parents until one takes it. Three notches
// over the bare picture and three over the first text box. A page that fits
// its viewport has no scroll bar and stays put, header in view; a taller one
// scrolls.
TEST_F(EditorPagina, LaRotellaScorreSoloLePagineConLaBarra)
{
    const auto ruota = [](QWidget *sotto, const QPoint &punto) {
        QWidget *finestra = sotto->window();
        const QPoint nellaFinestra = sotto->mapTo(finestra, punto);
        for (int scatto = 0; scatto < 3; ++scatto) {
            QWheelEvent e(QPointF(nellaFinestra), QPointF(finestra->mapToGlobal(nellaFinestra)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // As the window system delivers it (sendEvent would not let it
            // climb to the parents).
            QSpontaneKeyEvent::setSpontaneous(&e);
            QCoreApplication::instance()->notify(finestra->windowHandle(), &e);
        }
    };
    QStringList senzaBarra;
    int conBarra = 0;
    for (const PageLayout *layout : LayoutPagine()) {
        SCOPED_TRACE(layout->nome.toStdString());
        DatiQuadro dati;
        PaginaProva pagina(layout->nome, &dati);
        Mostra(pagina);
        QScrollBar *barra = pagina.VScroll();
        QLabel *immagine = pagina.picClient();
        const bool scorre = barra->isVisible();

        // A spot of the picture that no box covers, near the top.
        QPoint vuoto(-1, -1);
        for (int y = 5; y < 120 && vuoto.x() < 0; y += 5)
            for (int x = 5; x < immagine->width(); x += 10)
                if (!immagine->childAt(x, y)) {
                    vuoto = QPoint(x, y);
                    break;
                }
        ASSERT_GE(vuoto.x(), 0);
        // The first box that leaves the wheel to the page (a list box
        // takes it to change its choice).
        QWidget *casella = nullptr;
        for (const CampoPagina &c : layout->campi)
            if (!qobject_cast<QComboBox *>(casella = pagina.Controllo(c.codice)))
                break;
        ASSERT_NE(casella, nullptr);
        ASSERT_FALSE(qobject_cast<QComboBox *>(casella));
        // The box nearest the top of the page, to tell whether the header is
        // in view.
        QWidget *primo = nullptr;
        for (const CampoPagina &c : layout->campi)
            if (!primo || pagina.Controllo(c.codice)->y() < primo->y())
                primo = pagina.Controllo(c.codice);

        for (int giro = 0; giro < 2; ++giro) {
            SCOPED_TRACE(giro == 0 ? "sull'immagine" : casella->objectName().toStdString());
            barra->setValue(0);
            if (giro == 0)
                ruota(immagine, vuoto);
            else
                ruota(casella, QPoint(casella->width() / 2, casella->height() / 2));
            if (scorre) {
                EXPECT_EQ(barra->value(), std::min(120, barra->maximum()));
                EXPECT_EQ(immagine->y(), -barra->value());
            } else {
                EXPECT_EQ(barra->value(), 0);
                EXPECT_EQ(immagine->y(), 0);
                const QRect vista = pagina.picForm()->rect();
                EXPECT_TRUE(vista.contains(QRect(primo->mapTo(pagina.picForm(), QPoint(0, 0)), primo->size())));
            }
        }
        if (scorre)
            ++conBarra;
        else
            senzaBarra << layout->nome;
        pagina.ChiudiQuadro();
    }
    // Both kinds were tried; the low pages are among the fixed ones.
    EXPECT_GT(conBarra, 0);
    for (const char *basso : {"QuadroVC", "QuadroVH", "QuadroVK"})
        EXPECT_TRUE(senzaBarra.contains(QLatin1String(basso))) << basso;
}

class ModuliPagina : public fvtest::PaginaTest {
protected:
    void SetUp() override
    {
        PaginaTest::SetUp();
        AggiungiDato(collIVA, "B29", QStringLiteral("3"));
        RidimensionaModuli();
        // The activity code, which page VA requires of the module it leaves,
        // in modules 1 and 2; module 3 has none yet.
        AggiungiDato(collVA(1), "VA002001", QStringLiteral("011100"));
        AggiungiDato(collVA(2), "VA002001", QStringLiteral("474110"));
        AggiungiDato(collVA(1), "VA001004", Euro(100));
        AggiungiDato(collVA(2), "VA001004", Euro(200));
    }

    // Picks the tab of module `modulo` with the mouse.
    static void Scegli(PaginaProva &pagina, int modulo)
    {
        SchedeModuli *schede = pagina.tabModulo();
        QTest::mouseClick(schede, Qt::LeftButton, {}, schede->tabRect(modulo - 1).center());
    }
};

TEST_F(ModuliPagina, UnaSchedaPerModuloConIlCodiceAttivita)
{
    PaginaProva pagina(QStringLiteral("QuadroVA"), &collVA);
    Mostra(pagina);
    SchedeModuli *schede = pagina.tabModulo();
    ASSERT_NE(schede, nullptr);
    ASSERT_TRUE(schede->isVisible());
    ASSERT_EQ(schede->count(), 3);
    EXPECT_EQ(schede->tabText(0), QStringLiteral("Attività 011100"));
    EXPECT_EQ(schede->tabText(1), QStringLiteral("Attività 474110"));
    EXPECT_EQ(schede->tabText(2), QStringLiteral("Attività 3"));
    // Under the viewport, as wide as it.
    const QRect vista = pagina.Geometria().vista;
    EXPECT_EQ(schede->geometry().top(), vista.bottom() + 1);
    EXPECT_EQ(schede->width(), vista.width());
    EXPECT_EQ(pagina.ModuloCorrente(), 1);
}

TEST_F(ModuliPagina, SenzaSchedeConUnSoloModuloOUnNumeroNonValido)
{
    for (const QString &moduli : {QStringLiteral("1"), QStringLiteral("X"), QString()}) {
        collIVA.Rimuovi("B29");
        if (!moduli.isEmpty())
            AggiungiDato(collIVA, "B29", moduli);
        PaginaProva pagina(QStringLiteral("QuadroVA"), &collVA);
        Mostra(pagina);
        EXPECT_FALSE(pagina.tabModulo()->isVisible()) << moduli.toStdString();
        EXPECT_EQ(Testo(pagina, "VA001004"), QStringLiteral("100"));
        pagina.ChiudiQuadro();
    }
}

TEST_F(ModuliPagina, IlCambioConservaIlModuloInMemoriaEMostraIlNuovo)
{
    PaginaProva pagina(QStringLiteral("QuadroVA"), &collVA);
    Mostra(pagina);
    Scrivi(pagina, "VA001004", "150");
    Scegli(pagina, 2);

    EXPECT_EQ(pagina.ModuloCorrente(), 2);
    EXPECT_EQ(pagina.tabModulo()->currentIndex(), 1);
    // Module 1 stored in memory only, module 2 shown with its extra step.
    EXPECT_EQ(ValoreImporto(collVA(1), "VA001004"), fv::Currency::fromUnits(150));
    EXPECT_EQ(salvataggi, 0);
    EXPECT_EQ(Testo(pagina, "VA001004"), QStringLiteral("200"));
    EXPECT_EQ(Testo(pagina, "VA002001"), QStringLiteral("474110"));
    EXPECT_EQ(pagina.caricamenti, 2);

    // The tab already shown loads nothing: the edit stays on screen.
    Scrivi(pagina, "VA001004", "250");
    Scegli(pagina, 2);
    EXPECT_EQ(Testo(pagina, "VA001004"), QStringLiteral("250"));
    EXPECT_EQ(pagina.caricamenti, 2);
    EXPECT_EQ(ValoreImporto(collVA(2), "VA001004"), fv::Currency::fromUnits(200));

    // Back on module 1 with no edit shown: Annulla still asks about what the
    // switches stored, and No drops it.
    Scegli(pagina, 1);
    EXPECT_EQ(ValoreImporto(collVA(2), "VA001004"), fv::Currency::fromUnits(250));
    {
        ScriptedInteraction domande;
        domande.answer(fv::vbNo, QStringLiteral("Salvare le modifiche prima di chiudere?"));
        pagina.PulsanteQuadro(FVButton::Annulla);
    }
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_EQ(salvataggi, 0);
    EXPECT_EQ(ValoreImporto(collVA(1), "VA001004"), fv::Currency::fromUnits(100));
    EXPECT_EQ(ValoreImporto(collVA(2), "VA001004"), fv::Currency::fromUnits(200));
}

TEST_F(ModuliPagina, QuantoIlCambioHaMemorizzatoSiSalvaOSiLasciaComeOgniModifica)
{
    enum Chiusura { Annulla, Esc, Applica };
    struct Caso {
        const char *nome;
        Chiusura chiusura;
        std::optional<fv::MsgAnswer> risposta; // the question and its answer; none: no question
        bool aperta;
        int salvataggi;
        int64_t modulo1; // VA001004 of module 1 in memory afterwards
    };
    const Caso casi[] = {
        {"Annulla, Sì", Annulla, fv::vbYes, false, 1, 150},
        {"Annulla, No", Annulla, fv::vbNo, false, 0, 100},
        {"Annulla, Annulla", Annulla, fv::vbCancel, true, 0, 150},
        {"Esc", Esc, std::nullopt, false, 0, 100},
        {"Applica, poi Annulla senza domanda", Applica, std::nullopt, false, 1, 150},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        AggiungiDato(collVA(1), "VA001004", Euro(100));
        salvataggi = 0;
        PaginaProva pagina(QStringLiteral("QuadroVA"), &collVA);
        Mostra(pagina);
        Scrivi(pagina, "VA001004", "150");
        Scegli(pagina, 2);
        ASSERT_EQ(pagina.ModuloCorrente(), 2);
        {
            ScriptedInteraction domande;
            if (c.risposta)
                domande.answer(*c.risposta, QStringLiteral("Salvare le modifiche prima di chiudere?"));
            switch (c.chiusura) {
            case Annulla:
                pagina.PulsanteQuadro(FVButton::Annulla);
                break;
            case Esc:
                QTest::keyClick(pagina.Controllo("VA001004"), Qt::Key_Escape);
                break;
            case Applica:
                pagina.PulsanteQuadro(FVButton::Applica);
                pagina.PulsanteQuadro(FVButton::Annulla);
                break;
            }
        }
        EXPECT_EQ(pagina.Scaricata(), !c.aperta);
        EXPECT_EQ(salvataggi, c.salvataggi);
        EXPECT_EQ(ValoreImporto(collVA(1), "VA001004"), fv::Currency::fromUnits(c.modulo1));
        pagina.ChiudiQuadro();
    }
}

TEST_F(ModuliPagina, UnCampoErratoRifiutaIlCambio)
{
    PaginaProva pagina(QStringLiteral("QuadroVA"), &collVA, QStringLiteral("VA004001"));
    Mostra(pagina);
    Scrivi(pagina, "VA001004", "175");
    Scegli(pagina, 3);

    EXPECT_EQ(pagina.ModuloCorrente(), 1);
    EXPECT_EQ(pagina.tabModulo()->currentIndex(), 0);
    EXPECT_EQ(Testo(pagina, "VA001004"), QStringLiteral("175"));
    EXPECT_EQ(ValoreImporto(collVA(1), "VA001004"), fv::Currency::fromUnits(100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo("VA004001")->hasFocus(); }));

    // The arrow keys on the tabs are refused the same way.
    pagina.tabModulo()->setFocus();
    QTest::keyClick(pagina.tabModulo(), Qt::Key_Right);
    EXPECT_EQ(pagina.tabModulo()->currentIndex(), 0);

    // Once the field is filled the switch goes ahead.
    Scrivi(pagina, "VA004001", "COMMERCIO");
    Scegli(pagina, 3);
    EXPECT_EQ(pagina.ModuloCorrente(), 3);
    EXPECT_EQ(collVA(1).Valore("VA004001").toString(), QStringLiteral("COMMERCIO"));
}

TEST_F(EditorPagina, OkConUnCampoErratoRestaApertoSulCampo)
{
    PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC, QStringLiteral("VC002001"));
    Mostra(pagina);
    Scrivi(pagina, "VC001001", "10");
    QTest::mouseClick(pagina.cmdButton()->PulsanteDi(FVButton::OK), Qt::LeftButton);
    EXPECT_FALSE(pagina.Scaricata());
    EXPECT_TRUE(pagina.isVisible());
    EXPECT_EQ(salvataggi, 0);
    EXPECT_TRUE(collVC.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo("VC002001")->hasFocus(); }));
    EXPECT_FALSE(principale.isEnabled());
}

TEST_F(EditorPagina, OkSalvaEChiude)
{
    AggiungiDato(collVC, "VC003001", Euro(9));
    PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC);
    QSignalSpy scaricato(&pagina, &FormQuadro::Scaricato);
    Mostra(pagina);
    Scrivi(pagina, "VC001001", "10");
    Scrivi(pagina, "VC003001", "0");
    QTest::mouseClick(pagina.cmdButton()->PulsanteDi(FVButton::OK), Qt::LeftButton);

    EXPECT_EQ(salvataggi, 1);
    EXPECT_EQ(ValoreImporto(collVC, "VC001001"), fv::Currency::fromUnits(10));
    EXPECT_FALSE(collVC.Contiene("VC003001"));
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_FALSE(pagina.isVisible());
    EXPECT_EQ(scaricato.count(), 1);
    // Field objects released, main window back.
    EXPECT_TRUE(pagina.aControlli().isEmpty());
    EXPECT_TRUE(principale.isEnabled());
}

TEST_F(EditorPagina, ApplicaSalvaERestaAperto)
{
    PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC);
    Mostra(pagina);
    Scrivi(pagina, "VC001001", "10");
    pagina.PulsanteQuadro(FVButton::Applica);
    EXPECT_EQ(salvataggi, 1);
    EXPECT_EQ(ValoreImporto(collVC, "VC001001"), fv::Currency::fromUnits(10));
    EXPECT_FALSE(pagina.Scaricata());
    EXPECT_TRUE(pagina.isVisible());

    // Annulla asks only about edits made after Applica: here none.
    ScriptedInteraction domande;
    pagina.PulsanteQuadro(FVButton::Annulla);
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_TRUE(domande.asked().isEmpty());
}

TEST_F(EditorPagina, AnnullaEChiusuraChiedonoSeICampiSonoModificati)
{
    struct Caso {
        const char *nome;
        bool daPulsante;        // Annulla, else the close box
        fv::MsgAnswer risposta;
        bool aperta;            // the page stays open
        int salvataggi;
        bool memorizzato;       // the edit reached the page's values
    };
    const Caso casi[] = {
        {"Annulla, Sì", true, fv::vbYes, false, 1, true},
        {"Annulla, No", true, fv::vbNo, false, 0, false},
        {"Annulla, Annulla", true, fv::vbCancel, true, 0, false},
        {"chiusura, Sì", false, fv::vbYes, false, 1, true},
        {"chiusura, No", false, fv::vbNo, false, 0, false},
        {"chiusura, Annulla", false, fv::vbCancel, true, 0, false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        collVC.Clear();
        salvataggi = 0;
        PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC);
        pagina.setWindowTitle(QStringLiteral("Quadro VC"));
        Mostra(pagina);
        Scrivi(pagina, "VC001001", "10");
        {
            ScriptedInteraction domande;
            domande.answer(c.risposta, QStringLiteral("Salvare le modifiche prima di chiudere?"));
            if (c.daPulsante)
                QTest::mouseClick(pagina.cmdButton()->PulsanteDi(FVButton::Annulla), Qt::LeftButton);
            else
                pagina.close();
            ASSERT_EQ(domande.asked().size(), 1);
            EXPECT_EQ(domande.asked()[0].title, QStringLiteral("Annulla inserimento Quadro VC"));
            EXPECT_EQ(domande.asked()[0].style, fv::vbQuestion + fv::vbYesNoCancel);
        }
        EXPECT_EQ(pagina.isVisible(), c.aperta);
        EXPECT_EQ(pagina.Scaricata(), !c.aperta);
        EXPECT_EQ(principale.isEnabled(), !c.aperta);
        EXPECT_EQ(salvataggi, c.salvataggi);
        EXPECT_EQ(collVC.Contiene("VC001001"), c.memorizzato);
        if (c.aperta)
            EXPECT_EQ(Testo(pagina, "VC001001"), QStringLiteral("10"));
        pagina.ChiudiQuadro();
    }
}

TEST_F(EditorPagina, EscEChiusuraDaCodiceNonChiedonoNulla)
{
    for (const bool esc : {true, false}) {
        collVC.Clear();
        PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC);
        Mostra(pagina);
        Scrivi(pagina, "VC001001", "10");
        ScriptedInteraction domande; // any question fails the test
        if (esc)
            QTest::keyClick(pagina.Controllo("VC001001"), Qt::Key_Escape);
        else
            pagina.ChiudiQuadro();
        EXPECT_TRUE(pagina.Scaricata()) << esc;
        EXPECT_FALSE(pagina.isVisible());
        EXPECT_TRUE(collVC.isEmpty());
        EXPECT_EQ(salvataggi, 0);
        EXPECT_TRUE(principale.isEnabled());
    }
}

TEST_F(EditorPagina, AnnullaConUnSìCheNonPassaLaVerificaRestaAperto)
{
    PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC, QStringLiteral("VC002001"));
    Mostra(pagina);
    Scrivi(pagina, "VC001001", "10");
    ScriptedInteraction domande;
    domande.answer(fv::vbYes);
    pagina.PulsanteQuadro(FVButton::Annulla);
    EXPECT_FALSE(pagina.Scaricata());
    EXPECT_TRUE(collVC.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo("VC002001")->hasFocus(); }));
}

TEST_F(EditorPagina, IlCampoNascostoRicalcolaAOgniModificaDellaFonte)
{
    PaginaProva pagina(QStringLiteral("QuadroVK"), &collVK);
    pagina.conRicalcolo = true;
    pagina.sorgenteRicalcolo = LayoutPagina("QuadroVK")->campi.first().codice;
    Mostra(pagina);
    FVControls *nascosto = pagina.txtHidden();
    ASSERT_NE(nascosto, nullptr);
    EXPECT_FALSE(pagina.aControlli().contains(nascosto));
    EXPECT_FALSE(nascosto->FVOggetto()->isVisible());

    const int prima = pagina.ricalcoli;
    pagina.Campo(pagina.sorgenteRicalcolo)->Valore(QStringLiteral("5"));
    EXPECT_GT(pagina.ricalcoli, prima);
    // Closing releases the page's fields, not the recalculation field.
    pagina.ChiudiQuadro();
    EXPECT_NE(pagina.txtHidden(), nullptr);
}

TEST_F(EditorPagina, AperturaDaNomeEChiusuraDalProgramma)
{
    RegistraPagina(QStringLiteral("frmQuadroVC"), [] { return new PaginaProva(QStringLiteral("QuadroVC"), &collVC); });
    EXPECT_EQ(ApriPagina(QStringLiteral("frmNessuna")), nullptr);
    QPointer<FormQuadro> pagina = ApriPagina(QStringLiteral("frmQuadroVC"));
    ASSERT_FALSE(pagina.isNull());
    EXPECT_TRUE(pagina->isVisible());
    EXPECT_FALSE(principale.isEnabled());
    Scrivi(*pagina, "VC001001", "10");

    // The program closes its windows: no question, the edit dropped, the
    // page released.
    ScriptedInteraction domande;
    ChiudiPagineAperte();
    EXPECT_TRUE(principale.isEnabled());
    EXPECT_TRUE(collVC.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.isNull(); }));
}

// The window grows in height, never in width, up to the whole page: the
// viewport shows more, less is left to scroll, the buttons stay below it.
TEST_F(EditorPagina, UnaFinestraPiuAltaMostraPiuPagina)
{
    PaginaProva pagina(QStringLiteral("QuadroVF"), &collVF);
    Mostra(pagina);
    const QSize prima = pagina.size();
    const int yBottoni = pagina.cmdButton()->y();
    EXPECT_EQ(pagina.minimumSize(), prima);
    EXPECT_EQ(pagina.maximumWidth(), prima.width());
    EXPECT_EQ(pagina.maximumHeight(), prima.height() + 1098);
    EXPECT_TRUE(pagina.windowFlags() & Qt::WindowMaximizeButtonHint);

    pagina.VScroll()->setValue(1000);
    for (const int aggiunta : {300, 1098, 5000}) {
        SCOPED_TRACE(aggiunta);
        pagina.resize(prima.width() + 100, prima.height() + aggiunta);
        QCoreApplication::processEvents();
        const int d = std::min(aggiunta, 1098);
        EXPECT_EQ(pagina.size(), prima + QSize(0, d));
        EXPECT_EQ(pagina.picForm()->height(), 389 + d);
        EXPECT_EQ(pagina.VScroll()->maximum(), 1098 - d);
        EXPECT_EQ(pagina.VScroll()->height(), pagina.Geometria().barra.height() + d);
        EXPECT_EQ(pagina.cmdButton()->y(), yBottoni + d);
        // The page shown stays within its range.
        EXPECT_EQ(pagina.picClient()->y(), -pagina.VScroll()->value());
        EXPECT_LE(pagina.VScroll()->value(), pagina.VScroll()->maximum());
    }
    pagina.resize(prima);
    QCoreApplication::processEvents();
    EXPECT_EQ(pagina.VScroll()->maximum(), 1098);
    EXPECT_EQ(pagina.cmdButton()->y(), yBottoni);
}

// A box whose field the page hides is printed as not in use: no white box is
// left where nothing can be typed. Shown again, its control covers it.
TEST_F(EditorPagina, UnCampoNascostoLasciaLaCasellaComeNonInUso)
{
    PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC);
    Mostra(pagina);
    const PageLayout *layout = LayoutPagina("QuadroVC");
    for (const char *codice : {"VC001001", "VC014003"}) {
        SCOPED_TRACE(codice);
        const QRect casella = layout->campo(QString::fromLatin1(codice))->rect;
        const auto bianchi = [&] {
            const QImage im = pagina.picClient()->grab(casella).toImage();
            int n = 0;
            for (int y = 1; y < im.height() - 1; ++y)
                for (int x = 1; x < im.width() - 1; ++x)
                    n += QColor(im.pixel(x, y)) == QColor(Qt::white);
            return n;
        };
        // The hatching of a box not in use.
        const auto tratteggio = [&] {
            const QImage im = pagina.picClient()->grab(casella).toImage();
            int n = 0;
            for (int y = 0; y < im.height(); ++y)
                for (int x = 0; x < im.width(); ++x)
                    n += QColor(im.pixel(x, y)) == QColor(0xA8, 0xA8, 0xA8);
            return n;
        };
        EXPECT_EQ(tratteggio(), 0);
        pagina.Controllo(QString::fromLatin1(codice))->hide();
        EXPECT_EQ(bianchi(), 0);
        EXPECT_GT(tratteggio(), casella.width());
        pagina.Controllo(QString::fromLatin1(codice))->show();
        EXPECT_EQ(tratteggio(), 0);
    }
}

// A click on the printed caption of a check box ticks it, as a click on the
// box does; a disabled one stays as it is, and looks it.
TEST_F(EditorPagina, UnClicSullaDidascaliaSpuntaLaCasella)
{
    PaginaProva pagina(QStringLiteral("QuadroVC"), &collVC);
    Mostra(pagina);
    const CampoPagina *c = LayoutPagina("QuadroVC")->campo(QStringLiteral("VC014003"));
    ASSERT_FALSE(c->rectDidascalia.isEmpty());
    auto *casella = qobject_cast<QCheckBox *>(pagina.Controllo(c->codice));
    ASSERT_NE(casella, nullptr);
    const auto clicDidascalia = [&] {
        const QPoint punto = pagina.picClient()->mapTo(&pagina, c->rectDidascalia.center());
        QTest::mouseClick(pagina.windowHandle(), Qt::LeftButton, {}, punto);
        QCoreApplication::processEvents();
    };
    // Unticked and enabled it is white, unlike a disabled one.
    const auto centro = [](QWidget *w) {
        const QImage im = w->grab().toImage();
        return QColor(im.pixel(im.rect().center()));
    };
    EXPECT_EQ(centro(casella), QColor(Qt::white));
    casella->setEnabled(false);
    EXPECT_NE(centro(casella), QColor(Qt::white));
    casella->setEnabled(true);

    clicDidascalia();
    EXPECT_TRUE(casella->isChecked());
    EXPECT_TRUE(casella->hasFocus());
    EXPECT_TRUE(pagina.Campo(c->codice)->CampoModificato());
    clicDidascalia();
    EXPECT_FALSE(casella->isChecked());
    casella->setEnabled(false);
    clicDidascalia();
    EXPECT_FALSE(casella->isChecked());
}

// On the screen too no caption is covered: the controls that the page sets
// over its boxes (a check box is as large as the style draws it) leave the
// text of every other box's caption in view.
TEST_F(EditorPagina, NessunControlloCopreLaDidascaliaDiUnAltraCasella)
{
    for (const PageLayout *layout : LayoutPagine()) {
        SCOPED_TRACE(layout->nome.toStdString());
        DatiQuadro dati;
        PaginaProva pagina(layout->nome, &dati);
        for (const CampoPagina &c : layout->campi) {
            const QRect testo = dicor::RettangoloDidascalia(c);
            if (testo.isEmpty())
                continue;
            for (const CampoPagina &altro : layout->campi) {
                QWidget *w = pagina.Controllo(altro.codice);
                if (&altro != &c && w)
                    EXPECT_FALSE(w->geometry().intersects(testo))
                        << altro.codice.toStdString() << " covers the caption of " << c.codice.toStdString();
            }
        }
        pagina.ChiudiQuadro();
    }
}

// On every page the type of a box fits its height (no digit cut at the top
// or the bottom), and no two check boxes or option buttons overlap.
TEST_F(EditorPagina, OgniCasellaMostraIlSuoTestoIntero)
{
    for (const PageLayout *layout : LayoutPagine()) {
        SCOPED_TRACE(layout->nome.toStdString());
        DatiQuadro dati;
        PaginaProva pagina(layout->nome, &dati);
        Mostra(pagina);
        QList<QWidget *> pulsanti;
        for (const CampoPagina &c : layout->campi) {
            QWidget *w = pagina.Controllo(c.codice);
            ASSERT_NE(w, nullptr);
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                EXPECT_LE(e->fontMetrics().height(), e->height() + 1) << c.codice.toStdString();
            } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
                for (QWidget *altro : std::as_const(pulsanti))
                    EXPECT_FALSE(w->geometry().intersects(altro->geometry()))
                        << c.codice.toStdString() << " " << altro->objectName().toStdString();
                pulsanti.append(w);
            }
        }
        pagina.ChiudiQuadro();
    }
}
