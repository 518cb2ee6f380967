// The annual VAT data communication page: the tax year, the balance of VAT
// due and VAT credit, the exclusions and dependencies, the keyboard order,
// the codice carica list; and a communication made from the main window,
// from the code prompt to its record B.
#include "PaginaFixture.h"

#include "app/FinestraPrincipale.h"
#include "app/ServiziComandi.h"
#include "app/mdApriDichiarazione.h"
#include "app/ui/frmMain.h"
#include "classlib/ui/FVButton.h"
#include "pageimages/LayoutPagina.h"
#include "pages/ui/ApriPagina.h"
#include "pages/ui/frmComunicazione.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/frmImportazione.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <map>

using namespace dicor;
using fvtest::ScriptedInteraction;

namespace {

// Drives the communication page as a user would and compares its boxes with collIVC, the
// collection it loads from and stores to. Tests fill collIVC first, since the page reads it when
// shown, then type, press OK, Applica or Annulla, and look at the boxes, the collection and the
// count of saves. The later tests work from the main window: where a command blocks in the modal
// page, a timer queued beforehand does the typing. One of them follows the values through a save
// and a reopening into record B, laid out by the INI file named here.
const QString fileTracciati = QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/Dicor2016.INI");

class Comunicazione : public fvtest::PaginaTest {
protected:
    void SetUp() override
    {
        PaginaTest::SetUp();
        // Cleared after the base set-up, so that a test begins with an empty communication and
        // holds only the fields it adds.
        collIVC.Clear();
    }

    // The fields a communication cannot be confirmed without.
    static void Obbligatori()
    {
        AggiungiDato(collIVC, "B2", QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVC, "B13", QStringLiteral("07643520567"));
        AggiungiDato(collIVC, "B14", QStringLiteral("461000"));
    }
    static bool Visibile(FormQuadro &p, const char *codice)
    {
        // isHidden() tells whether the field itself has been hidden, whatever the state of the
        // window around it; isVisible() would also be false when only the page is not on screen.
        return !p.Controllo(QString::fromLatin1(codice))->isHidden();
    }
    static void Spunta(FormQuadro &p, const char *codice)
    {
        // A real mouse click instead of setting the value, so that the page's own reactions to the
        // user run, such as clearing the opposite box.
        QTest::mouseClick(p.Controllo(QString::fromLatin1(codice)), Qt::LeftButton);
    }
    // The name of the page's field that holds the focus (a combo box's
    // editor counts as the combo box).
    static QString CampoConFuoco()
    {
        // Climbs from the focused widget through its parents to the first whose name starts with
        // B, which is how the inner editor of a combo box leads to the field.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->objectName().startsWith(u'B'))
                return w->objectName();
        // Empty when nothing has the focus or no field encloses it; the waits below take that as a
        // position like another.
        return QString();
    }
    // The base's name has to be qualified: this declaration hides the one that takes a collection.
    static std::map<QString, QString> Memorizzati() { return PaginaTest::Memorizzati(collIVC); }
};

} // namespace

TEST_F(Comunicazione, SiApreCon2015EConIlSaldoDaCD4ECD5)
{
    Obbligatori();
    // Another year on purpose: the page must show 2015 whatever is stored.
    AggiungiDato(collIVC, "B12", QStringLiteral("2014"));
    AggiungiDato(collIVC, "B35", QStringLiteral("100"));
    AggiungiDato(collIVC, "B36", QStringLiteral("300"));
    // A balance stored apart from its sources is not shown.
    AggiungiDato(collIVC, "B37", QStringLiteral("999"));
    // Stored with a sign, yet the box must show 200, worked out from B36 - B35 = 300 - 100.
    AggiungiDato(collIVC, "B38", QStringLiteral("-200"));
    frmComunicazione pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.windowTitle(), QStringLiteral("COMUNICAZIONE ANNUALE DATI IVA"));
    EXPECT_EQ(pagina.PaginaId(), QStringLiteral("ModelloCAD"));
    EXPECT_TRUE(pagina.VScroll()->isVisible());
    EXPECT_EQ(pagina.VScroll()->singleStep(), 10);

    // Bound in the order of loading and checking: the fiscal code first.
    QStringList ordine;
    // Compares the whole sequence, B2 and then B9 to B45, so a field bound in another place, left
    // out or added fails here.
    for (FVControls *f : pagina.aControlli())
        ordine << f->FVOggetto()->objectName();
    QStringList attesi{QStringLiteral("B2")};
    for (int n = 9; n <= 45; ++n)
        attesi << QStringLiteral("B%1").arg(n);
    EXPECT_EQ(ordine, attesi);

    EXPECT_EQ(Testo(pagina, "B12"), QStringLiteral("2015"));
    EXPECT_FALSE(pagina.Controllo("B12")->isEnabled());
    EXPECT_FALSE(Visibile(pagina, "B37"));
    EXPECT_TRUE(Visibile(pagina, "B38"));
    EXPECT_EQ(EuroDi(pagina, "B38"), 200);
    EXPECT_FALSE(pagina.Controllo("B38")->isEnabled());
    EXPECT_TRUE(pagina.Controllo("B38")->font().bold());

    // Nothing edited: Annulla closes without asking.
    pagina.PulsanteQuadro(FVButton::Annulla);
    // The year changed from 2014 and the balance worked out afresh on loading must not count as
    // edits, or this would not close at once.
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_EQ(salvataggi, 0);
}

TEST_F(Comunicazione, SaldoRicalcolatoAOgniModificaEMaiNegativo)
{
    struct Caso {
        const char *nome;
        std::vector<std::pair<const char *, const char *>> passi; // field and text; "Applica" presses it
        // At most one of the two is above zero; a zero means that its box is hidden and nothing is
        // stored for it.
        int64_t dovuta;
        int64_t credito;
    };
    // The rows with Applica check that a balance already saved on one side goes when the other
    // takes over. In the longest, 400 - 100 is 300 due, 700 - 400 is 300 of credit, and 700 - 650
    // leaves 50 of credit.
    const Caso casi[] = {
        {"credito", {{"B35", "100"}, {"B36", "300"}}, 0, 200},
        {"debito", {{"B35", "400"}, {"B36", "300"}}, 100, 0},
        {"pari", {{"B35", "250"}, {"B36", "250"}}, 0, 0},
        {"incrocio dopo Applica", {{"B35", "100"}, {"B36", "300"}, {"Applica", ""}, {"B35", "400"}}, 100, 0},
        {"ritorno al credito dopo Applica",
         {{"B35", "400"}, {"B36", "100"}, {"Applica", ""}, {"B36", "700"}, {"Applica", ""}, {"B35", "650"}},
         0,
         50},
        {"detratta svuotata", {{"B35", "100"}, {"B36", "300"}, {"B36", ""}}, 100, 0},
        {"esigibile svuotata", {{"B35", "100"}, {"B36", "30"}, {"B35", ""}}, 0, 30},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        collIVC.Clear();
        Obbligatori();
        AggiungiDato(collIVC, "B12", QStringLiteral("2014")); // stored as another year
        // Reset with the collection, because the saves of this row alone are compared with its
        // presses of Applica.
        salvataggi = 0;
        frmComunicazione pagina;
        Mostra(pagina);
        int applica = 0;
        for (const auto &[campo, testo] : k.passi) {
            // Compared as a string_view: == between two char pointers would compare addresses, not
            // text.
            if (std::string_view(campo) == "Applica") {
                pagina.PulsanteQuadro(FVButton::Applica);
                ++applica;
            } else {
                Digita(pagina, campo, testo);
            }
        }
        // Typing alone saves nothing; each press of Applica, made after an edit, saves once.
        EXPECT_EQ(salvataggi, applica);
        EXPECT_EQ(EuroDi(pagina, "B37"), k.dovuta);
        EXPECT_EQ(EuroDi(pagina, "B38"), k.credito);
        EXPECT_EQ(Visibile(pagina, "B37"), k.dovuta > 0);
        EXPECT_EQ(Visibile(pagina, "B38"), k.credito > 0);

        pagina.PulsanteQuadro(FVButton::OK);
        ASSERT_TRUE(pagina.Scaricata());
        const auto m = Memorizzati();
        // A missing entry and an empty one are taken as equal, so a balance of zero passes either
        // way but must not be stored as "0".
        EXPECT_EQ(m.count("B37") ? m.at("B37") : QString(), k.dovuta ? QString::number(k.dovuta) : QString());
        EXPECT_EQ(m.count("B38") ? m.at("B38") : QString(), k.credito ? QString::number(k.credito) : QString());
        EXPECT_EQ(m.at("B12"), QStringLiteral("2015"));
    }
}

TEST_F(Comunicazione, DenominazioneCognomeENome)
{
    Obbligatori();
    AggiungiDato(collIVC, "B9", QStringLiteral("ALFA SRL"));
    frmComunicazione pagina;
    Mostra(pagina);
    // The first name leaves the denomination; the surname empties it.
    Digita(pagina, "B11", "anna");
    // Only the surname conflicts with the denomination: a first name typed alone leaves it in
    // place, and what is typed comes out in capitals.
    EXPECT_EQ(Testo(pagina, "B9"), QStringLiteral("ALFA SRL"));
    EXPECT_EQ(Testo(pagina, "B11"), QStringLiteral("ANNA"));
    Digita(pagina, "B10", "rossi");
    EXPECT_EQ(Testo(pagina, "B9"), QString());
    EXPECT_EQ(Testo(pagina, "B11"), QStringLiteral("ANNA"));
    // The denomination empties both.
    Digita(pagina, "B9", "beta spa");
    // The exclusion works in the other direction too, and here it also takes the first name.
    EXPECT_EQ(Testo(pagina, "B10"), QString());
    EXPECT_EQ(Testo(pagina, "B11"), QString());
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_EQ(collIVC.Valore("B9").toString(), QStringLiteral("BETA SPA"));
    // A field emptied by the exclusion leaves the collection altogether, instead of staying as an
    // empty value.
    EXPECT_FALSE(collIVC.Contiene("B10") || collIVC.Contiene("B11"));
}

TEST_F(Comunicazione, DichiaranteEIntermediarioAbilitanoIloroCampi)
{
    Obbligatori();
    AggiungiDato(collIVC, "B18", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVC, "B19", QStringLiteral("1"));
    AggiungiDato(collIVC, "B20", QStringLiteral("07643520567"));
    AggiungiDato(collIVC, "B40", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVC, "B41", QStringLiteral("123"));
    AggiungiDato(collIVC, "B42", 1);
    AggiungiDato(collIVC, "B44", QStringLiteral("15/02/2016"));
    AggiungiDato(collIVC, "B45", 1);
    frmComunicazione pagina;
    Mostra(pagina);
    // The fields that depend on B40; B19 and B20 depend on B18 in the same way.
    const QStringList intermediario{"B41", "B42", "B43", "B44", "B45"};
    for (const QString &c : intermediario)
        EXPECT_TRUE(pagina.Controllo(c)->isEnabled()) << c.toStdString();
    EXPECT_TRUE(Spuntata(pagina, "B42"));

    // The two commitments exclude each other.
    Spunta(pagina, "B43");
    EXPECT_TRUE(Spuntata(pagina, "B43"));
    EXPECT_FALSE(Spuntata(pagina, "B42"));
    // Clicked back the other way to try the exclusion from both sides; it also leaves B42 ticked,
    // so that there is something to clear when B40 is emptied.
    Spunta(pagina, "B42");
    EXPECT_FALSE(Spuntata(pagina, "B43"));

    // Emptying a master field empties and disables its fields; filling it
    // again enables them, empty.
    Digita(pagina, "B40", "");
    Digita(pagina, "B18", "");
    for (const QString &c : intermediario + QStringList{"B19", "B20"}) {
        EXPECT_FALSE(pagina.Controllo(c)->isEnabled()) << c.toStdString();
        // Disabling is not enough: a value left in a disabled box could still be stored.
        EXPECT_FALSE(pagina.Campo(c)->CampoPieno()) << c.toStdString();
    }
    // B18 is left empty, so B19 and B20 must stay out of what OK stores.
    Digita(pagina, "B40", "RSSMRA80A01H501U");
    for (const QString &c : intermediario) {
        EXPECT_TRUE(pagina.Controllo(c)->isEnabled()) << c.toStdString();
        EXPECT_FALSE(pagina.Campo(c)->CampoPieno()) << c.toStdString();
    }
    pagina.PulsanteQuadro(FVButton::OK);
    ASSERT_TRUE(pagina.Scaricata());
    const auto m = Memorizzati();
    // The dependent values stored at the start must be gone, even those of B40, which is filled
    // again with the same code.
    for (const char *c : {"B18", "B19", "B20", "B41", "B42", "B43", "B44", "B45"})
        EXPECT_EQ(m.count(QString::fromLatin1(c)), 0u) << c;
    EXPECT_EQ(m.at("B40"), QStringLiteral("RSSMRA80A01H501U"));
}

TEST_F(Comunicazione, OrdineDellaTastieraDallAltoInBasso)
{
    Obbligatori();
    // Without B18 and B40 the fields that depend on them would be disabled, and Tab would pass
    // over them.
    AggiungiDato(collIVC, "B18", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVC, "B40", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVC, "B35", QStringLiteral("10"));
    frmComunicazione pagina;
    Mostra(pagina);
    // The order on the page, not the order of binding: B2 comes after the names. B12 is missing
    // because it is disabled.
    QStringList attesi{"B9", "B10", "B11", "B2", "B13", "B14", "B15", "B16", "B17", "B18", "B19", "B20"};
    for (int n = 21; n <= 36; ++n)
        attesi << QStringLiteral("B%1").arg(n);
    // B37 and B38 are left out: the balance is calculated, not typed, even when it is shown as
    // here, with 10 due.
    attesi << QStringList{"B39", "B40", "B41", "B42", "B43", "B44", "B45"};

    pagina.Controllo("B9")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return CampoConFuoco() == u"B9"; }, 2000));
    QStringList visti{CampoConFuoco()};
    while (visti.size() < attesi.size()) {
        const QString prima = visti.last();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // If the focus has not moved within two seconds the loop ends, so a stuck Tab key does not
        // hang the test; the comparison below then shows how far it got.
        if (!QTest::qWaitFor([&] { return CampoConFuoco() != prima; }, 2000))
            break;
        visti << CampoConFuoco();
    }
    EXPECT_EQ(visti, attesi);
    pagina.ChiudiQuadro();
}

TEST_F(Comunicazione, CodiceCarica)
{
    const QStringList &righe = frmComunicazione::ListaCodiceCarica();
    // Rows of text, not codes: a long description runs over several rows, each starting with its
    // code, which is why the last is a continuation of 9.
    EXPECT_EQ(righe.size(), 25);
    for (const QString &r : righe)
        EXPECT_FALSE(r.startsWith(u'3')) << r.toStdString();
    EXPECT_EQ(righe.first(), QStringLiteral("1 - Rappresentante legale, negoziale"));
    EXPECT_EQ(righe.last(), QStringLiteral("9   conferitaria, ecc...)"));

    Obbligatori();
    AggiungiDato(collIVC, "B18", QStringLiteral("RSSMRA80A01H501U"));
    frmComunicazione pagina;
    Mostra(pagina);
    auto *carica = qobject_cast<QComboBox *>(pagina.Controllo("B19"));
    ASSERT_NE(carica, nullptr);
    EXPECT_EQ(carica->count(), 25);
    // The box printed on the page for this field, against which the combo box is measured at each
    // stage: at rest, focused, open and left.
    const QRect chiusa = pagina.Layout()->campo(QStringLiteral("B19"))->rect;
    EXPECT_EQ(carica->geometry(), chiusa);

    // With the focus it stays in its printed box, clear of the label beside
    // it; its list, open, is wide enough to read the descriptions.
    carica->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return carica->hasFocus(); }, 2000));
    EXPECT_EQ(carica->geometry(), chiusa);
    carica->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return carica->view()->isVisible(); }, 2000));
    EXPECT_EQ(carica->geometry(), chiusa);
    // The width is asked of the list's view, because the combo box itself must not grow.
    EXPECT_GE(carica->view()->width(), 225);
    carica->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return carica->hasFocus(); }, 2000));
    EXPECT_EQ(carica->geometry(), chiusa);
    // A continuation line leaves its code and a blank.
    carica->setCurrentIndex(int(righe.indexOf(QStringLiteral("2   eredità giacente, amministratore di"))));
    // The value is the first two characters of the row, here the code and a blank; the check below
    // must accept it with the blank.
    EXPECT_EQ(pagina.Campo("B19")->Valore().toString(), QStringLiteral("2 "));
    EXPECT_TRUE(pagina.Campo("B19")->TestoCorretto(false, true));
    pagina.Controllo("B20")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !carica->hasFocus(); }, 2000));
    EXPECT_EQ(carica->geometry(), chiusa);

    // Above 9, or not a number, the check fails.
    for (const char *v : {"12", "A"}) {
        // Set on the field directly, since the list offers no such code to choose.
        pagina.Campo("B19")->Valore(QString::fromLatin1(v));
        EXPECT_FALSE(pagina.Campo("B19")->TestoCorretto(false, true)) << v;
    }
    pagina.ChiudiQuadro();
}

TEST_F(Comunicazione, SenzaICampiObbligatoriNonSiConferma)
{
    for (const char *manca : {"B2", "B13", "B14"}) {
        SCOPED_TRACE(manca);
        collIVC.Clear();
        Obbligatori();
        // All the required fields are filled and one is then taken away, so that the refusal can
        // come from that one alone.
        collIVC.Rimuovi(manca);
        salvataggi = 0;
        frmComunicazione pagina;
        Mostra(pagina);
        // An edit that would be stored if OK went through; its absence from the collection is
        // checked below.
        Digita(pagina, "B35", "500");
        pagina.PulsanteQuadro(FVButton::OK);
        EXPECT_FALSE(pagina.Scaricata());
        EXPECT_EQ(salvataggi, 0);
        EXPECT_FALSE(collIVC.Contiene("B35"));
        // A refusal also leads the user to the missing field; the focus may arrive a little later,
        // hence the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo(manca)->hasFocus(); }, 2000));
        pagina.ChiudiQuadro();
    }
}

// An amount of the communication takes no sign: its supply has no room for
// one. The page refuses it at the field, with the reason in the balloon, and
// OK stores nothing while it stands; a negative value already stored is
// refused in the same way once the user confirms.
TEST_F(Comunicazione, UnImportoNegativoVieneRifiutatoSulCampo)
{
    // The two amounts the balance is made from, and one that has no part in it.
    for (const char *campo : {"B35", "B36", "B21"}) {
        SCOPED_TRACE(campo);
        collIVC.Clear();
        Obbligatori();
        salvataggi = 0;
        frmComunicazione pagina;
        Mostra(pagina);
        Digita(pagina, campo, "-500");
        FVControls *f = pagina.Campo(QString::fromLatin1(campo));
        EXPECT_EQ(Fumetto(f), QStringLiteral("Il segno non è ammesso"));
        // The refused field keeps the focus or gets it back, so the wrong amount can be corrected
        // on the spot.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo(campo)->hasFocus(); }, 2000));
        pagina.PulsanteQuadro(FVButton::OK);
        EXPECT_FALSE(pagina.Scaricata());
        EXPECT_EQ(salvataggi, 0);
        EXPECT_FALSE(collIVC.Contiene(campo));
        // Made right, it is taken.
        Digita(pagina, campo, "500");
        // Typing a valid amount must take the balloon away, or the page would go on showing a
        // reason that no longer holds.
        EXPECT_EQ(Fumetto(f), QString());
        pagina.PulsanteQuadro(FVButton::OK);
        ASSERT_TRUE(pagina.Scaricata());
        EXPECT_EQ(Memorizzati().at(campo), QStringLiteral("500"));
    }
    // Stored by an older version: told as the page loads it, in the save's
    // words, shown, and refused on OK.
    collIVC.Clear();
    Obbligatori();
    AggiungiDato(collIVC, "B35", QStringLiteral("-500"));
    salvataggi = 0;
    // Prepared before the page is shown, because the message comes while it loads; none left
    // pending then proves that it was shown.
    ScriptedInteraction caricamento;
    caricamento.answer(fv::vbOK, QStringLiteral("La casella B35 della comunicazione non può contenere \"-500\": il "
                                                "segno non è ammesso."));
    frmComunicazione pagina;
    Mostra(pagina);
    EXPECT_EQ(caricamento.pending(), 0);
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_FALSE(pagina.Scaricata());
    EXPECT_EQ(salvataggi, 0);
    EXPECT_EQ(Fumetto(pagina.Campo(QStringLiteral("B35"))), QStringLiteral("Il segno non è ammesso"));
    pagina.ChiudiQuadro();
}

// ------------------------------------------------- a communication made new

namespace {

// Adds the main window to the fixture, so that the page is opened by the program's own commands
// and not built by the test.
class ComunicazioneNuova : public Comunicazione {
protected:
    void SetUp() override
    {
        Comunicazione::SetUp();
        nuova = std::make_unique<fvtest::NuovaDalMenu>(principale);
        // Points into the object held by nuova, so it is valid only until that is released.
        finestra = &nuova->finestra;
    }
    void TearDown() override
    {
        // Released before the base tear-down, the reverse of the set-up.
        nuova.reset();
        Comunicazione::TearDown();
    }
    // The communication page open over the main window, once it is there.
    static frmComunicazione *PaginaAperta()
    {
        frmComunicazione *trovata = nullptr;
        // Looks through the top-level windows for up to two seconds and gives null if none fits. A
        // page that is already closed may still exist for a while, so those with Scaricata() true
        // are passed over. The caller does not own the result.
        QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *p = qobject_cast<frmComunicazione *>(w); p && p->isVisible() && !p->Scaricata())
                        trovata = p;
                return trovata != nullptr;
            },
            2000);
        return trovata;
    }
    std::unique_ptr<fvtest::NuovaDalMenu> nuova;
    frmMain *finestra = nullptr;
};

} // namespace

TEST_F(ComunicazioneNuova, DalMenuFinoAlRecordB)
{
    ScriptedInteraction domande;
    // Typed in small letters with a hyphen; the code that comes out below is ALFA01.
    domande.input(QStringLiteral("alfa-01"));
    bool vista = false;
    bool principaleDisabilitata = false;
    // Queued before the command, which does not return until the page is closed: the function runs
    // inside the modal page's event loop.
    QTimer::singleShot(0, [&] {
        auto *pagina = qobject_cast<frmComunicazione *>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this function, not the test, so vista is set after it and
        // checked outside.
        ASSERT_NE(pagina, nullptr);
        vista = true;
        principaleDisabilitata = !finestra->isEnabled();
        EXPECT_EQ(Testo(*pagina, "B12"), QStringLiteral("2015"));
        Digita(*pagina, "B9", "alfa srl");
        Digita(*pagina, "B2", "07643520567");
        Digita(*pagina, "B13", "07643520567");
        Digita(*pagina, "B14", "461000");
        Digita(*pagina, "B21", "150000");
        Digita(*pagina, "B35", "33000");
        // 41,000 - 33,000 is a credit of 8,000, which record B must carry while its box for the
        // amount due stays blank.
        Digita(*pagina, "B36", "41000");
        Spunta(*pagina, "B39");
        // Pressing the real button closes the page and lets the waiting command return.
        QTest::mouseClick(pagina->cmdButton()->PulsanteDi(FVButton::OK), Qt::LeftButton);
    });
    finestra->EsegueOpzione(QStringLiteral("NuovoIVC"));
    ASSERT_TRUE(vista);
    EXPECT_TRUE(principaleDisabilitata);
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_EQ(CodiceDichiarazione(), QStringLiteral("ALFA01"));
    // The fiscal code reaches the annual header.
    EXPECT_EQ(collIVA.Valore("B2").toString(), QStringLiteral("07643520567"));

    // Stored: closed and opened again, the communication is there and its
    // record B carries it at its columns.
    dicor::ChiudiDichiarazione(true);
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("ALFA01"), false));
    CampiIntestazione campi;
    for (const mdDato &d : collIVC)
        campi.append({d.NomeCampo, d.Valore});
    const QString r = CreaRecordB(campi, true, fileTracciati);
    // Must hold before the columns are read, since mid() on a shorter text would just return less.
    ASSERT_EQ(r.size(), LunghezzaRecord);
    // Columns are counted from 1. The amounts are 11 wide and aligned to the right, the first at
    // 402, the next at 413, 424 and 435; texts are aligned to the left.
    const struct {
        int colonna;
        const char *atteso;
    } colonne[] = {
        {2, "07643520567     "},  {91, "ALFA SRL"},      {195, "2015"},        {199, "07643520567"},
        {210, "461000"},          {248, "     150000"},  {402, "      33000"}, {413, "      41000"},
        {424, "           "},     {435, "       8000"},  {446, "1"},
    };
    for (const auto &c : colonne)
        EXPECT_EQ(r.mid(c.colonna - 1, int(qstrlen(c.atteso))), QLatin1String(c.atteso)) << c.colonna;

    // The page command opens it again for the open return.
    finestra->EsegueOpzione(QStringLiteral("QuadroComunicazione"));
    // Unlike the command for a new communication, this one returns with the page still open, so
    // the page is looked for afterwards and used directly.
    frmComunicazione *pagina = PaginaAperta();
    ASSERT_NE(pagina, nullptr);
    // The main window is disabled here as well, and closing the page must enable it again.
    EXPECT_FALSE(finestra->isEnabled());
    EXPECT_EQ(EuroDi(*pagina, "B38"), 8000);
    pagina->ChiudiQuadro();
    EXPECT_TRUE(finestra->isEnabled());

    // Deleting the communication's values keeps only its fiscal code.
    domande.answer(fv::vbYes, QStringLiteral("Comunicazione Annuale Dati"));
    finestra->EsegueOpzione(QStringLiteral("EliminaIVC"));
    // Opened again so that what is checked comes from the stored return and not from values still
    // in memory.
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("ALFA01"), true));
    EXPECT_EQ(collIVC.Count(), 1);
    EXPECT_EQ(collIVC.Valore("B2").toString(), QStringLiteral("07643520567"));
}

TEST_F(ComunicazioneNuova, LasciataConEscNonVieneSalvata)
{
    ScriptedInteraction domande;
    domande.input(QStringLiteral("BETA"));
    QTimer::singleShot(0, [&] {
        auto *pagina = qobject_cast<frmComunicazione *>(QApplication::activeModalWidget());
        ASSERT_NE(pagina, nullptr);
        // A real edit, so that leaving with Esc has something to drop; no answer is prepared, as
        // no question is expected.
        Digita(*pagina, "B2", "07643520567");
        QTest::keyClick(pagina->Controllo("B2"), Qt::Key_Escape);
    });
    // The checks in the timer run only once an event loop is running, so it is first made sure
    // that the program has a way to show the page.
    EXPECT_FALSE(servizi().MostraComunicazione == nullptr);
    finestra->EsegueOpzione(QStringLiteral("NuovoIVC"));
    EXPECT_EQ(salvataggi, 0);
    // No code may remain set: giving up the page gives up the new return as a whole.
    EXPECT_EQ(CodiceDichiarazione(), QString());
    EXPECT_TRUE(finestra->isEnabled());
}

// After an import of the communication the page opens over the main window.
TEST_F(ComunicazioneNuova, LImportazioneApreLaPagina)
{
    InizializzaDati();
    // The code is padded with blanks to ten characters.
    CodiceCorrente = QStringLiteral("IMPORT    ");
    // With no B36 the whole 70 is due. The required fields are missing too, which must not keep
    // the page from opening: they are asked for on OK.
    AggiungiDato(collIVC, "B35", QStringLiteral("70"));
    MostraComunicazioneImportata();
    frmComunicazione *pagina = PaginaAperta();
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(EuroDi(*pagina, "B37"), 70);
    pagina->ChiudiQuadro();
}
