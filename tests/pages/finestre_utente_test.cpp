// The windows as a new user meets them on a plain desktop (Xvfb and openbox,
// no compositor): every page drawn from its first paint in the state its
// rules give its boxes, captions clear of each other and of the boxes,
// balloons shaped so that their corners show what lies beneath, and the
// fixed dialogs without minimise and maximise buttons. Pictures of the
// screen go to the artefacts folder (utente_*.png).
#include "PaginaFixture.h"

#include "app/ui/frmApriDichiarazione.h"
#include "classlib/ui/FVTooltip.h"
#include "common/DesktopReale.h"
#include "pageimages/DisegnoPagina.h"
#include "pages/ui/frmAttestazioni.h"
#include "pages/ui/frmComunicazione.h"
#include "pages/ui/frmDatiAnagrafici.h"
#include "pages/ui/frmInformativa.h"
#include "pages/ui/frmQuadroVA.h"
#include "pages/ui/frmQuadroVB.h"
#include "pages/ui/frmQuadroVC.h"
#include "pages/ui/frmQuadroVD.h"
#include "pages/ui/frmQuadroVE.h"
#include "pages/ui/frmQuadroVF.h"
#include "pages/ui/frmQuadroVH.h"
#include "pages/ui/frmQuadroVJ.h"
#include "pages/ui/frmQuadroVK.h"
#include "pages/ui/frmQuadroVL.h"
#include "pages/ui/frmQuadroVO.h"
#include "pages/ui/frmQuadroVT.h"
#include "pages/ui/frmQuadroVX.h"
#include "pages/ui/SchedeModuli.h"
#include "platform/ui/QtInteraction.h"
#include "workflow/ui/frmImportazione.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace dicor;

namespace {

struct CasoPagina;

class FinestreUtente : public fvtest::PaginaTest {
protected:
    void ProvaPagine(const std::vector<CasoPagina> &casi);
};

int Distanza(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Where a box shows whether it takes input, in its own coordinates: the
// inner corners of a text box, of a combo box's text or of a check box's
// square; round about the dot of an option button.
QList<QPoint> PuntiDelFondo(QWidget *w, QWidget **dipinto)
{
    *dipinto = w;
    if (auto *cb = qobject_cast<QComboBox *>(w); cb && cb->lineEdit())
        *dipinto = cb->lineEdit();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        const bool tonda = qobject_cast<QRadioButton *>(w) != nullptr;
        const QRect r = b->style()->subElementRect(tonda ? QStyle::SE_RadioButtonIndicator
                                                         : QStyle::SE_CheckBoxIndicator,
                                                   &o, b);
        const QPoint c = r.center();
        const int d = std::max(1, r.width() * 3 / 10);
        if (tonda)
            return {c + QPoint(-d, 0), c + QPoint(d, 0), c + QPoint(0, d), c + QPoint(0, -d)};
        return {r.topLeft() + QPoint(2, r.height() - 3), r.bottomRight() - QPoint(2, 2), r.topLeft() + QPoint(2, 3),
                r.topRight() + QPoint(-2, 3)};
    }
    const QRect r = (*dipinto)->rect();
    const QPoint o = (*dipinto)->mapTo(w, QPoint());
    return {o + QPoint(1, 1), o + QPoint(r.width() - 2, 1), o + QPoint(1, r.height() - 2),
            o + QPoint(r.width() - 2, r.height() - 2)};
}

// What the screen shows of every box of the page that is in view against
// what the box is: a grey box that takes input or a white one that does
// not, and a box the page hides whose place is not printed as not in use.
// One line per box that disagrees; empty when all agree.
QStringList Discordanze(FormQuadro &pagina, const QImage &schermo)
{
    QStringList errori;
    const QRect vista(pagina.picForm()->mapToGlobal(QPoint()), pagina.picForm()->size());
    for (const CampoPagina &c : pagina.Layout()->campi) {
        QWidget *w = pagina.Controllo(c.codice);
        if (!w)
            continue;
        const QRect posto(pagina.picClient()->mapToGlobal(c.rect.topLeft()), c.rect.size());
        if (!vista.contains(posto))
            continue;
        if (w->isHidden()) {
            // The place of a hidden box is hatched grey, never the white of a box.
            const QColor visto(schermo.pixel(posto.center()));
            if (Distanza(visto, Qt::white) < 30)
                errori << c.codice + QStringLiteral(": nascosta ma bianca");
            continue;
        }
        QWidget *dipinto = nullptr;
        const QList<QPoint> punti = PuntiDelFondo(w, &dipinto);
        const QPalette &p = dipinto->palette();
        const QColor attivo = p.color(dipinto->isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Base);
        if (w->hasFocus() || w->isAncestorOf(QApplication::focusWidget())) {
            // The field being edited, in the colour of the field with the focus.
            int comeFuoco = 0;
            for (const QPoint &q : punti)
                if (Distanza(QColor(schermo.pixel(w->mapToGlobal(q))), attivo) < 40)
                    ++comeFuoco;
            if (comeFuoco < 3)
                errori << c.codice + QStringLiteral(": ha il fuoco ma non il suo colore");
            continue;
        }
        const QColor spento = p.color(QPalette::Disabled, QPalette::Base);
        if (Distanza(attivo, spento) < 20) {
            errori << c.codice + QStringLiteral(": lo stesso fondo, attiva o no");
            continue;
        }
        int comeAttiva = 0;
        for (const QPoint &q : punti) {
            const QColor visto(schermo.pixel(w->mapToGlobal(q)));
            if (Distanza(visto, attivo) < Distanza(visto, spento))
                ++comeAttiva;
        }
        // Three points of four decide: a glyph of the value may touch one.
        const bool disegnataAttiva = comeAttiva >= 3;
        const bool disegnataSpenta = comeAttiva <= 1;
        if (w->isEnabled() ? !disegnataAttiva : !disegnataSpenta)
            errori << QStringLiteral("%1: %2 ma disegnata %3 (%4 punti di 4 come attiva)")
                          .arg(c.codice, w->isEnabled() ? QStringLiteral("attiva") : QStringLiteral("spenta"),
                               w->isEnabled() ? QStringLiteral("spenta") : QStringLiteral("attiva"))
                          .arg(comeAttiva);
    }
    return errori;
}

// Every box compared with the screen, the page scrolled part after part.
// A busy machine may paint late: each part is looked at again for a few
// seconds before it is judged.
void ConfrontaPagina(FormQuadro &pagina, const QString &nome)
{
    QScrollBar *barra = pagina.VScroll();
    const int fine = barra->isHidden() ? 0 : barra->maximum();
    for (int valore = 0;; valore = std::min(fine, valore + std::max(1, barra->pageStep()))) {
        barra->setValue(valore);
        QStringList errori;
        for (int prova = 0; prova < 12; ++prova) {
            QTest::qWait(prova == 0 ? 100 : 250);
            QCoreApplication::processEvents();
            const QImage schermo = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            errori = Discordanze(pagina, schermo);
            if (errori.isEmpty())
                break;
        }
        fvtest::FotografaDesktop(QStringLiteral("utente_%1_%2").arg(nome).arg(valore));
        EXPECT_TRUE(errori.isEmpty()) << nome.toStdString() << " a " << valore << ":\n"
                                      << errori.join(QLatin1Char('\n')).toStdString();
        if (valore >= fine)
            break;
    }
    barra->setValue(0);
}

// The enabled state of every box of the page, by field code.
std::map<QString, bool> Stati(FormQuadro &pagina)
{
    std::map<QString, bool> stati;
    for (const CampoPagina &c : pagina.Layout()->campi)
        if (QWidget *w = pagina.Controllo(c.codice))
            stati[c.codice] = w->isEnabled() && !w->isHidden();
    return stati;
}

QStringList DipendentiVK()
{
    QStringList codici = {QStringLiteral("VK001002"), QStringLiteral("VK001003"), QStringLiteral("VK002001")};
    for (int n : {20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36})
        codici << QStringLiteral("VK%1").arg(n, 3, 10, QLatin1Char('0')) + QStringLiteral("001");
    codici << QStringLiteral("VK000001");
    return codici;
}

} // namespace

namespace {

// A page opened on a declaration with as many modules as the module it
// shows, and with or without the controlling company of page VK.
struct CasoPagina {
    QString nome;
    std::function<FormQuadro *()> crea;
    int modulo = 1;
    bool controllante = false;
};

} // namespace

// Every page opens as its rules leave it, and is drawn so from its first
// paint: what is loaded, shown and focused changes no box's state, and the
// screen shows each box grey or white as it takes input or not.
void FinestreUtente::ProvaPagine(const std::vector<CasoPagina> &casi)
{
    for (const CasoPagina &k : casi) {
        SCOPED_TRACE(k.nome.toStdString());
        collVK.Clear();
        Moduli(k.modulo);
        if (k.controllante)
            AggiungiDato(collVK, "VK001001", QStringLiteral("01234567897"));
        std::unique_ptr<FormQuadro> pagina(k.crea());
        pagina->Carica();
        if (k.modulo > 1) {
            ASSERT_NE(pagina->tabModulo(), nullptr);
            pagina->tabModulo()->setCurrentIndex(k.modulo - 1);
            ASSERT_EQ(pagina->ModuloCorrente(), k.modulo);
        }
        const std::map<QString, bool> caricati = Stati(*pagina);
        pagina->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pagina.get()));
        QApplication::setActiveWindow(pagina.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(pagina.get(), 5000));
        fvtest::AttendiCornice(pagina.get());
        QTest::qWait(200);
        // Shown, framed and focused, the page is as it was loaded.
        QStringList cambiati;
        for (const auto &[codice, attiva] : Stati(*pagina))
            if (caricati.at(codice) != attiva)
                cambiati << codice + (attiva ? QStringLiteral(" attivata") : QStringLiteral(" spenta"));
        EXPECT_TRUE(cambiati.isEmpty()) << cambiati.join(QStringLiteral(", ")).toStdString();
        ConfrontaPagina(*pagina, k.nome);

        if (k.nome.startsWith(QLatin1String("VK"))) {
            const bool pieno = k.nome == QLatin1String("VK_pieno");
            for (const QString &codice : DipendentiVK()) {
                const bool risultato = codice == QLatin1String("VK022001") || codice == QLatin1String("VK023001");
                QWidget *w = pagina->Controllo(codice);
                ASSERT_NE(w, nullptr) << codice.toStdString();
                EXPECT_EQ(w->isEnabled(), pieno && !risultato) << codice.toStdString();
            }
        }
        if (k.nome == QLatin1String("VL_modulo2"))
            EXPECT_TRUE(pagina->Controllo(QStringLiteral("VL020001"))->isHidden());
        pagina->ChiudiQuadro();
    }
    collVK.Clear();
}

TEST_F(FinestreUtente, TheFrontispiecePagesAreDrawnInTheStateOfTheirRules)
{
    DICOR_SUL_DESKTOP();
    ProvaPagine({
        {QStringLiteral("Informativa"), [] { return new frmInformativa; }},
        {QStringLiteral("DatiAnagrafici"), [] { return new frmDatiAnagrafici; }},
        {QStringLiteral("Attestazioni"), [] { return new frmAttestazioni; }},
        {QStringLiteral("Comunicazione"), [] { return new frmComunicazione; }},
    });
}

TEST_F(FinestreUtente, PagesVAToVFAreDrawnInTheStateOfTheirRules)
{
    DICOR_SUL_DESKTOP();
    ProvaPagine({
        {QStringLiteral("VA"), [] { return new frmQuadroVA; }},
        {QStringLiteral("VA_modulo2"), [] { return new frmQuadroVA; }, 2},
        {QStringLiteral("VB"), [] { return new frmQuadroVB; }},
        {QStringLiteral("VC"), [] { return new frmQuadroVC; }},
        {QStringLiteral("VD"), [] { return new frmQuadroVD; }},
        {QStringLiteral("VE"), [] { return new frmQuadroVE; }},
        {QStringLiteral("VF"), [] { return new frmQuadroVF; }},
    });
}

TEST_F(FinestreUtente, PagesVHToVXAreDrawnInTheStateOfTheirRules)
{
    DICOR_SUL_DESKTOP();
    ProvaPagine({
        {QStringLiteral("VH"), [] { return new frmQuadroVH; }},
        {QStringLiteral("VJ"), [] { return new frmQuadroVJ; }},
        {QStringLiteral("VK_vuoto"), [] { return new frmQuadroVK; }},
        {QStringLiteral("VK_pieno"), [] { return new frmQuadroVK; }, 1, true},
        {QStringLiteral("VO"), [] { return new frmQuadroVO; }},
        {QStringLiteral("VT"), [] { return new frmQuadroVT; }},
        {QStringLiteral("VX"), [] { return new frmQuadroVX; }},
    });
}

TEST_F(FinestreUtente, PageVLIsDrawnInTheStateOfItsRules)
{
    DICOR_SUL_DESKTOP();
    ProvaPagine({
        {QStringLiteral("VL"), [] { return new frmQuadroVL; }},
        {QStringLiteral("VL_modulo2"), [] { return new frmQuadroVL; }, 2},
        {QStringLiteral("VL_con_VK"), [] { return new frmQuadroVL; }, 1, true},
    });
}

// On page VK with no controlling company, a click into the grey VK20 takes
// the focus off VK1.1: what is typed next lands in no box, least of all in
// the VAT number.
TEST_F(FinestreUtente, AClickIntoAGreyBoxSendsNoTypingIntoTheFieldLeft)
{
    DICOR_SUL_DESKTOP();
    collVK.Clear();
    frmQuadroVK pagina;
    Mostra(pagina);
    ASSERT_TRUE(fvtest::AttendiCornice(&pagina));
    QWidget *vk11 = pagina.Controllo(QStringLiteral("VK001001"));
    QWidget *vk20 = pagina.Controllo(QStringLiteral("VK020001"));
    vk11->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vk11->hasFocus(); }, 3000));
    EXPECT_FALSE(vk20->isEnabled());

    QTest::mouseClick(vk20, Qt::LeftButton, Qt::NoModifier, QPoint(10, vk20->height() / 2));
    QTest::qWait(100);
    EXPECT_FALSE(vk11->hasFocus());
    EXPECT_FALSE(vk20->isEnabled());
    for (const char tasto : {'2', '5', '0'})
        QTest::keyClick(pagina.windowHandle(), tasto);
    QTest::qWait(100);
    EXPECT_EQ(Testo(pagina, QStringLiteral("VK001001")), QString());
    EXPECT_FALSE(pagina.Campo(QStringLiteral("VK020001"))->CampoPieno());
    fvtest::FotografaDesktop(QStringLiteral("utente_VK_clic"));

    // Typing the VAT number makes the boxes usable at once: Tab reaches VK1.2.
    Scrivi(pagina, QStringLiteral("VK001001"), QStringLiteral("01234567897"));
    EXPECT_TRUE(pagina.Controllo(QStringLiteral("VK001002"))->isEnabled());
    QTest::keyClick(vk11, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo(QStringLiteral("VK001002"))->hasFocus(); }, 3000));
    pagina.ChiudiQuadro();
}

namespace {

// A window in a colour of its own, with a text box near its middle.
class Sfondo : public QWidget {
public:
    Sfondo()
    {
        setWindowTitle(QStringLiteral("Sfondo"));
        QPalette p = palette();
        p.setColor(QPalette::Window, Colore);
        setPalette(p);
        setAutoFillBackground(true);
        resize(500, 300);
        casella = new QLineEdit(this);
        casella->setGeometry(150, 120, 120, 20);
        casella->setText(QStringLiteral("1.250"));
    }
    static inline const QColor Colore{0x20, 0xA0, 0x40};
    QLineEdit *casella;
};

} // namespace

// Without a compositor a balloon takes its own shape: round its rounded
// body and beside its stem the screen shows what lies beneath, the window
// behind and the box's own value, never a black band.
TEST_F(FinestreUtente, ABalloonShowsWhatLiesBeneathItsCorners)
{
    DICOR_SUL_DESKTOP();
    Sfondo sfondo;
    sfondo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sfondo));
    fvtest::AttendiCornice(&sfondo);

    FVTooltip tip;
    tip.Style(TTBalloon);
    tip.TipText(QStringLiteral("Valore massimo consentito: 600"));
    tip.Icon(TTIconError);
    ASSERT_TRUE(tip.Create(sfondo.casella));
    FVFinestraTip *finestra = tip.Finestra();
    ASSERT_NE(finestra, nullptr);
    // What lies beneath, taken again whenever the window manager has moved
    // the window since (it may place a window anew after framing it).
    QImage prima;
    QRect postoSfondo;
    const auto fotografaSotto = [&] {
        tip.Hide();
        QTest::qWait(300);
        postoSfondo = sfondo.frameGeometry();
        prima = fvtest::FotografaDesktop(QStringLiteral("utente_fumetto_prima"));
        tip.Show(sfondo.casella);
    };
    fotografaSotto();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra));

    // Where the balloon paints nothing: its corners, and the band above its
    // body on either side of the stem.
    QList<QPoint> fuori;
    QRect dove;
    QStringList errori;
    QImage dopo;
    for (int prova = 0; prova < 20; ++prova) {
        QTest::qWait(prova == 0 ? 300 : 250);
        if (sfondo.frameGeometry() != postoSfondo) {
            fotografaSotto();
            continue;
        }
        dove = QRect(finestra->mapToGlobal(QPoint()), finestra->size());
        fuori = {dove.topLeft() + QPoint(1, 1),
                 dove.topRight() + QPoint(-1, 1),
                 dove.topRight() + QPoint(-8, 5),
                 dove.bottomLeft() + QPoint(1, -1),
                 dove.bottomRight() + QPoint(-1, -1),
                 dove.topLeft() + QPoint(2, 5)};
        dopo = fvtest::FotografaDesktop(QStringLiteral("utente_fumetto"));
        errori.clear();
        for (const QPoint &q : fuori)
            if (dopo.pixel(q) != prima.pixel(q))
                errori << QStringLiteral("%1,%2: %3 invece di %4")
                              .arg(q.x())
                              .arg(q.y())
                              .arg(QColor(dopo.pixel(q)).name(), QColor(prima.pixel(q)).name());
        // The body itself is the balloon's.
        if (Distanza(QColor(dopo.pixel(dove.center())), Sfondo::Colore) < 30)
            errori << QStringLiteral("il corpo del fumetto non si vede");
        if (errori.isEmpty())
            break;
    }
    EXPECT_TRUE(errori.isEmpty()) << "fumetto " << dove.x() << "," << dove.y() << " " << dove.width() << "x"
                                  << dove.height() << "\n"
                                  << errori.join(QLatin1Char('\n')).toStdString();
    // The band beside the stem lies over the box: its value shows whole.
    const QRect valore(sfondo.casella->mapToGlobal(QPoint()), sfondo.casella->size());
    const QRect banda = valore.intersected(QRect(dove.topLeft(), QSize(dove.width(), 10)));
    int cambiati = 0;
    for (int y = banda.top(); y <= banda.bottom(); ++y)
        for (int x = banda.left(); x <= banda.right(); ++x)
            if (dopo.pixel(x, y) != prima.pixel(x, y) && Distanza(QColor(dopo.pixel(x, y)), Qt::black) < 60)
                ++cambiati;
    // Only the stem's own outline may darken the box.
    EXPECT_LT(cambiati, 30);
    tip.Destroy();
}

// The fixed dialogs as openbox frames them: no minimise, no maximise, no
// resizing; a page window still grows in height. (The archive-location
// wizard: with its own tests.)
TEST_F(FinestreUtente, FixedDialogsAskForNoMinimiseOrMaximise)
{
    DICOR_SUL_DESKTOP();
    fv::QtInteraction qt;
    fv::Interaction *precedente = fv::setInteraction(&qt);

    fvtest::EsaminaFinestraModale([](QWidget *w) { fvtest::ControllaFinestraFissa(w, QStringLiteral("utente_apri_dichiarazione")); });
    frmApriDichiarazione::Mostra(&principale);

    fvtest::EsaminaFinestraModale([](QWidget *w) { fvtest::ControllaFinestraFissa(w, QStringLiteral("utente_domanda")); });
    qt.messageBox(QStringLiteral("Salvare le modifiche?"), fv::vbYesNoCancel | fv::vbQuestion,
                  QStringLiteral("Dicor"));

    fvtest::EsaminaFinestraModale([](QWidget *w) { fvtest::ControllaFinestraFissa(w, QStringLiteral("utente_richiesta")); });
    qt.inputBox(QStringLiteral("Inserire un codice di 10 caratteri."), QStringLiteral("Nuova dichiarazione"),
                QString());
    fv::setInteraction(precedente);

    {
        QTemporaryDir vuota;
        frmImportazione importazione(&principale);
        importazione.cPath = vuota.path();
        importazione.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&importazione));
        fvtest::AttendiCornice(&importazione);
        fvtest::ControllaFinestraFissa(&importazione, QStringLiteral("utente_importazione_dati"));
        QTest::qWaitFor([&] { return !importazione.InEsecuzione(); }, 10000);
        importazione.hide();
    }

    // A page window keeps its growth in height.
    frmQuadroVF pagina;
    Mostra(pagina);
    ASSERT_TRUE(fvtest::AttendiCornice(&pagina));
    QString x;
    for (int prova = 0; prova < 20 && !x.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")); ++prova) {
        x = fvtest::ProprietaX(&pagina);
        QTest::qWait(100);
    }
    EXPECT_TRUE(x.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT"))) << x.toStdString();
    pagina.ChiudiQuadro();
}
