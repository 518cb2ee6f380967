// Remote assistance: the checks of the tool's and the address's settings,
// and the window on the real explorer control (an in-memory page, and once
// the shipped page in the browser engine): consent and OK, the hidden key,
// what OK starts or opens, and the messages when it cannot.
#include "app/ServiziComandi.h"
#include "app/fvSistema.h"
#include "app/ui/AvvioProgramma.h"
#include "common/MessaggiVeri.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include "PaginaInMemoria.h"
#include "explorer/PaginaFinta.h"
#include "explorer/PosizionePagina.h"
#include "explorer/ui/fvExplorerBar.h"
#include "support/TeleAssistenza.h"
#include "support/ui/frmTeleAssistenza.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace dicor;

namespace {

// What the window asked of the desktop.
struct Desktop {
    // One request to start a program, kept as it was received so that a test can check the path,
    // the arguments and the working folder.
    struct Avvio {
        QString programma;
        QStringList argomenti;
        QString cartella;
    };
    QList<Avvio> avviati;
    QList<QUrl> aperti;
    // What the two callbacks answer. They read these when called, so a test may change them even
    // after avvio() has handed the callbacks out.
    bool avvioRiesce = true;
    bool aperturaRiesce = true;

    AvvioTeleAssistenza avvio()
    {
        // Both callbacks hold a pointer to this object, so it must stay in place and outlive
        // whatever uses them. They record the request before answering: a start that fails still
        // counts as asked.
        AvvioTeleAssistenza a;
        a.AvviaProgramma = [this](const QString &p, const QStringList &args, const QString &cartella) {
            avviati << Avvio{p, args, cartella};
            return avvioRiesce;
        };
        a.ApriIndirizzo = [this](const QUrl &u) {
            aperti << u;
            return aperturaRiesce;
        };
        return a;
    }
};

const QString kIndirizzo = QStringLiteral("https://www.dezodivavavfalvena.it/public/TeleAssistenza2.exe");

// A home with the settings store, the tool as an executable file, and the
// program's folder.
class Casa {
public:
    fvtest::TempHome casa;
    QString strumento;

    Casa()
    {
        // The folder has to be made first, since opening a file for writing does not create it.
        // The execute permission is added to those the file already has; without it the tool would
        // be refused before the desktop is asked.
        strumento = casa.file(QStringLiteral("TeleAssistenza/TeamViewerQS"));
        QDir().mkpath(QFileInfo(strumento).path());
        QFile f(strumento);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // An empty value is left unset.
    void configura(const QString &programma, const QString &indirizzo)
    {
        // Writes both settings on each call, so a test can change one of them while a window is
        // open by passing the other again.
        SalvaImpostazione(QString::fromLatin1(ImpostazioneProgrammaTeleAssistenza), 1, programma);
        SalvaImpostazione(QString::fromLatin1(ImpostazioneIndirizzoTeleAssistenza), 1, indirizzo);
    }
};

// ---- Settings and what they start ---------------------------------------------

struct CasoAvvio {
    // The name becomes part of the test's name, where GoogleTest accepts letters and digits and
    // wants no duplicates within the suite.
    const char *nome;
    ModoTeleAssistenza modo;
    QString programma; // "@" stands for the executable tool of the home
    QString indirizzo;
    bool riesce;       // what the desktop answers
    const char *messaggio; // nullptr: no message, the tool started or the address opened
    bool chiestoAlDesktop;
};

// GoogleTest finds this by overload and prints the case's name instead of the raw bytes of the
// structure.
void PrintTo(const CasoAvvio &c, std::ostream *os)
{
    *os << c.nome;
}

class AvvioStrumento : public ::testing::TestWithParam<CasoAvvio> {};

// Each case goes from the stored settings to the desktop's answer. A mistake in the settings must
// be found before the desktop is asked; a refusal by the desktop gives a message as well, but only
// after one request.
TEST_P(AvvioStrumento, SoloUnoStrumentoConfiguratoEUnIndirizzoWeb)
{
    const CasoAvvio &c = GetParam();
    Casa h;
    QString programma = c.programma;
    // Turns the mark into the real path and leaves the rest of the text: "  @  " keeps its spaces
    // around the path, and "@.mancante" names a file beside the tool that does not exist.
    programma.replace(u'@', h.strumento);
    h.configura(programma, c.indirizzo);
    Desktop desktop;
    desktop.avvioRiesce = desktop.aperturaRiesce = c.riesce;

    const auto esito = EseguiTeleAssistenza(c.modo, desktop.avvio());
    const auto verifica = VerificaTeleAssistenza(c.modo);
    if (c.messaggio) {
        ASSERT_TRUE(esito.has_value());
        EXPECT_TRUE(esito->contains(QString::fromUtf8(c.messaggio))) << esito->toStdString();
    } else {
        // The text after the arrows is built only when the expectation fails, which is when esito
        // does hold a message.
        EXPECT_FALSE(esito.has_value()) << esito->toStdString();
    }
    // The check alone agrees, except for what only the desktop can tell.
    EXPECT_EQ(verifica.has_value(), c.messaggio && !c.chiestoAlDesktop);
    const int chiesti = desktop.avviati.size() + desktop.aperti.size();
    // Counts both lists together, so a start in place of an opened address, or both at once, would
    // be noticed.
    EXPECT_EQ(chiesti, c.chiestoAlDesktop ? 1 : 0);
    if (c.chiestoAlDesktop && c.modo == ModoTeleAssistenza::Connetti) {
        ASSERT_EQ(desktop.avviati.size(), 1);
        EXPECT_EQ(desktop.avviati[0].programma, h.strumento);
        EXPECT_TRUE(desktop.avviati[0].argomenti.isEmpty());
        EXPECT_EQ(desktop.avviati[0].cartella, QDir::rootPath());
    }
    if (c.chiestoAlDesktop && c.modo == ModoTeleAssistenza::Collega) {
        ASSERT_EQ(desktop.aperti.size(), 1);
        // Compared with the trimmed setting, as spaces around an address are not part of it.
        EXPECT_EQ(desktop.aperti[0], QUrl(c.indirizzo.trimmed()));
    }
}

const auto Connetti = ModoTeleAssistenza::Connetti;
const auto Collega = ModoTeleAssistenza::Collega;

// Each mode needs its own setting alone: AvviatoConSpazi has no address and ApertoSenzaStrumento
// no tool, and both succeed. Spaces alone count as not configured, and a folder counts as a tool
// not found. The two failing cases with true at the end are those where the settings are good and
// the desktop says no.
INSTANTIATE_TEST_SUITE_P(
    Casi, AvvioStrumento,
    ::testing::Values(
        CasoAvvio{"Avviato", Connetti, "@", kIndirizzo, true, nullptr, true},
        CasoAvvio{"AvviatoConSpazi", Connetti, "  @  ", QString(), true, nullptr, true},
        CasoAvvio{"NonConfigurato", Connetti, QString(), kIndirizzo, true, "non è configurato", false},
        CasoAvvio{"SoloSpazi", Connetti, "   ", kIndirizzo, true, "non è configurato", false},
        // A bare name would be looked for along the search path.
        CasoAvvio{"SenzaPercorso", Connetti, "sh", kIndirizzo, true, "percorso completo", false},
        CasoAvvio{"Mancante", Connetti, "@.mancante", kIndirizzo, true, "non è stato trovato", false},
        CasoAvvio{"Cartella", Connetti, "/tmp", kIndirizzo, true, "non è stato trovato", false},
        CasoAvvio{"AvvioFallito", Connetti, "@", kIndirizzo, false, "non può essere avviato", true},
        CasoAvvio{"Aperto", Collega, "@", kIndirizzo, true, nullptr, true},
        CasoAvvio{"ApertoSenzaStrumento", Collega, QString(), QStringLiteral("http://example.org/qs"), true, nullptr,
                  true},
        CasoAvvio{"IndirizzoMancante", Collega, "@", QString(), true, "non è configurato", false},
        // Only web addresses: a local program or a script is never opened.
        CasoAvvio{"FileLocale", Collega, "@", QStringLiteral("file:///bin/sh"), true, "non è valido", false},
        CasoAvvio{"Percorso", Collega, "@", QStringLiteral("/usr/bin/xterm"), true, "non è valido", false},
        CasoAvvio{"Script", Collega, "@", QStringLiteral("javascript:alert(1)"), true, "non è valido", false},
        CasoAvvio{"SenzaHost", Collega, "@", QStringLiteral("https://"), true, "non è valido", false},
        CasoAvvio{"AperturaFallita", Collega, "@", kIndirizzo, false, "Non è stato possibile aprire", true}),
    [](const auto &info) { return std::string(info.param.nome); });

// The file exists, so the message is not the one for a missing tool; it says the tool cannot be
// started and names its path. Unlike the case AvvioFallito, the desktop is not asked at all.
TEST(AvvioStrumentoFile, UnFileSenzaPermessoDiEsecuzioneNonParte)
{
    Casa h;
    QFile::setPermissions(h.strumento, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    h.configura(h.strumento, kIndirizzo);
    Desktop desktop;
    const auto esito = EseguiTeleAssistenza(ModoTeleAssistenza::Connetti, desktop.avvio());
    ASSERT_TRUE(esito.has_value());
    EXPECT_TRUE(esito->contains(QStringLiteral("non può essere avviato"))) << esito->toStdString();
    EXPECT_TRUE(esito->contains(h.strumento));
    EXPECT_TRUE(desktop.avviati.isEmpty());
}

// Uses the real launcher instead of the recording one. The script writes its working folder into a
// file, which proves both that it ran and that it was started in the root folder.
TEST(AvvioStrumentoFile, IlProgrammaVeroParteStaccato)
{
    Casa h;
    const QString segno = h.casa.file(QStringLiteral("partito"));
    // Opening the existing file again replaces its text and leaves the execute permission that
    // Casa gave it. It is closed before the start, so that the whole script is on disk by then.
    QFile f(h.strumento);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\npwd > '%1'\n").arg(segno).toUtf8());
    f.close();
    h.configura(h.strumento, kIndirizzo);
    AvvioTeleAssistenza avvio;
    // The other callback stays empty, as Connetti opens no address.
    avvio.AvviaProgramma = AvviaProgrammaStaccato();
    EXPECT_FALSE(EseguiTeleAssistenza(ModoTeleAssistenza::Connetti, avvio).has_value());
    // Waits for content and not just for the file: the shell creates the target of the redirection
    // before pwd has written to it. A new QFileInfo at each turn avoids an old, remembered size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(segno).size() > 0; }, 10000));
    QFile letto(segno);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(letto.readAll()).trimmed(), QDir::rootPath());
}

// ---- The window -----------------------------------------------------------------

class TeleAssistenzaTest : public ::testing::Test {
protected:
    // Comes first because the initialisers of menu and programma below read it.
    Casa h;
    fvtest::ScriptedInteraction domande;
    supportotest::PaginaInMemoria menu{h.casa.file(QStringLiteral("programma")), QStringLiteral("mnuTeleAssistenza.HTM")};
    QStringList &registro = menu.registro;
    // A reference to the pointer held by menu, so it follows along when a window gets its page. It
    // may be used only after a window has been shown; apri() checks that.
    explorertest::PaginaFinta *&pagina = menu.pagina;
    std::unique_ptr<frmTeleAssistenza> w;
    Desktop desktop;

    // The window goes here, while the members are all still alive. Left to the destructor, desktop
    // would go before w, because it is declared later, and the window's callbacks point into
    // desktop.
    void TearDown() override { w.reset(); }

    static ElementiPagina Elementi()
    {
        // Starts from a valid page with one card and replaces the texts this window shows. The
        // label given to ComandoSchedeInput is the one the tests then find on the OK button.
        ElementiPagina e = explorertest::ElementiValidi(1);
        e.testi[QStringLiteral("ComandoSchedeInput")] = QStringLiteral("&Connetti");
        e.testi[QStringLiteral("TitoloSchedaInput1")] = QStringLiteral("TeleAssistenza");
        e.testi[QStringLiteral("IDHelp")] = QStringLiteral("202");
        return e;
    }

    // The settings that apri() writes.
    QString programma = h.strumento;
    QString indirizzo = kIndirizzo;

    // The window shown and its page read.
    void apri()
    {
        // The tests change programma or indirizzo before calling apri(), since the settings are
        // written at this point.
        h.configura(programma, indirizzo);
        w = std::make_unique<frmTeleAssistenza>();
        w->avvio = desktop.avvio();
        w->show();
        // A failure here ends apri() alone; the calling test goes on with the failure recorded.
        ASSERT_NE(pagina, nullptr);
        // The page counts as read only from here on; until then the window has no card to show.
        pagina->Completa(Elementi());
    }
    QPushButton *ok() const { return w->fvExplorerBar1->ButtonOK(); }
    void spunta(bool si = true)
    {
        // A real click, and only when the state has to change, because a click toggles. The point
        // is near the left edge, on the box itself, as the middle of a wide check box may lie
        // beyond its text.
        if (w->chkAccetto->isChecked() != si)
            QTest::mouseClick(w->chkAccetto, Qt::LeftButton, {}, QPoint(8, w->chkAccetto->height() / 2));
    }
};

// OK is visible from the start but follows the box in both directions: ticked enables it, unticked
// disables it again. Ticking by itself starts nothing and asks nothing.
TEST_F(TeleAssistenzaTest, AllAvvioLaSchedaAttendeIlConsenso)
{
    apri();
    EXPECT_EQ(w->windowTitle(), "TeleAssistenza");
    EXPECT_EQ(w->fvExplorerBar1->Visualizza(), fvExplorerBar::VistaScheda);
    EXPECT_TRUE(w->corInput0->isVisible());
    EXPECT_TRUE(w->chkAccetto->isVisible());
    EXPECT_EQ(w->chkAccetto->text(), "Autorizzo l'intervento di assistenza sul mio Pc");
    EXPECT_FALSE(w->chkAccetto->isChecked());
    EXPECT_EQ(ok()->text(), "&Connetti");
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_TRUE(ok()->isVisible());

    spunta();
    EXPECT_TRUE(ok()->isEnabled());
    spunta(false);
    EXPECT_FALSE(ok()->isEnabled());
    spunta();
    EXPECT_TRUE(ok()->isEnabled());
    EXPECT_TRUE(desktop.avviati.isEmpty());
    EXPECT_TRUE(domande.asked().isEmpty());
}

// The text is compared line by line with TestoAvviso and has eight lines. The bold parts are
// checked separately, because plain text does not carry them.
TEST_F(TeleAssistenzaTest, AvvisoParolaPerParolaConIGrassetti)
{
    apri();
    EXPECT_EQ(w->rtfInfo->toPlainText(), frmTeleAssistenza::TestoAvviso().join(u'\n'));
    EXPECT_EQ(frmTeleAssistenza::TestoAvviso().size(), 8);
    EXPECT_TRUE(w->rtfInfo->isReadOnly());

    // The bold runs, line by line.
    QStringList grassetti;
    // Within a block Qt splits the text into fragments wherever the format changes, so each bold
    // run comes out as one piece. The runs of a line are joined with a bar, as in
    // mai|registrazione|traccia, and a line without bold adds an empty text, which keeps the list
    // in step with the lines.
    for (QTextBlock b = w->rtfInfo->document()->begin(); b.isValid(); b = b.next()) {
        QStringList riga;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                riga << it.fragment().text();
        grassetti << riga.join(u'|');
    }
    EXPECT_EQ(grassetti,
              QStringList({"garanzia del cliente", "", "mai oscurato", "mouse e tastiera", "esplicitamente autorizzati",
                           "mai|registrazione|traccia", "",
                           "Ogni operazione eseguita ha il solo scopo di rispondere alle esigenze del cliente."}));
    const QFont carattere = w->rtfInfo->document()->defaultFont();
    EXPECT_EQ(carattere.family(), "Arial");
    EXPECT_EQ(carattere.pointSize(), 10);
}

struct CasoTasto {
    const char *nome;
    Qt::Key tasto;
    Qt::KeyboardModifiers modificatori;
    bool collega;
};

void PrintTo(const CasoTasto &c, std::ostream *os)
{
    *os << c.nome;
}

// Joins the window fixture with the parameter interface, so the cases can use apri() and
// GetParam() together.
class TastoNascosto : public TeleAssistenzaTest, public ::testing::WithParamInterface<CasoTasto> {};

TEST_P(TastoNascosto, CtrlF12ConQualsiasiAltroModificatore)
{
    const CasoTasto &c = GetParam();
    apri();
    // Wherever the focus is, the window sees the key.
    for (QWidget *dove : {static_cast<QWidget *>(w->chkAccetto), static_cast<QWidget *>(ok()),
                          static_cast<QWidget *>(w.get())}) {
        // Put back by hand so that each of the three targets starts from the same label; otherwise
        // the first key would hide a failure of the next two.
        ok()->setText(QStringLiteral("&Connetti"));
        QTest::keyClick(dove, c.tasto, c.modificatori);
        EXPECT_EQ(ok()->text(), c.collega ? "&Collega" : "&Connetti") << dove->objectName().toStdString();
        // The enabling does not change.
        EXPECT_FALSE(ok()->isEnabled());
    }
}

// Ctrl together with F12 is what counts. Shift or Alt on top makes no difference, while F12
// without Ctrl, or Ctrl with the neighbouring key, leaves the label alone.
INSTANTIATE_TEST_SUITE_P(
    Tasti, TastoNascosto,
    ::testing::Values(CasoTasto{"CtrlF12", Qt::Key_F12, Qt::ControlModifier, true},
                      CasoTasto{"CtrlShiftF12", Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier, true},
                      CasoTasto{"CtrlAltF12", Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier, true},
                      CasoTasto{"F12", Qt::Key_F12, Qt::NoModifier, false},
                      CasoTasto{"ShiftF12", Qt::Key_F12, Qt::ShiftModifier, false},
                      CasoTasto{"CtrlF11", Qt::Key_F11, Qt::ControlModifier, false}),
    [](const auto &info) { return std::string(info.param.nome); });

// The normal path: consent, OK, one start without arguments in the root folder, and the window
// closes without a message.
TEST_F(TeleAssistenzaTest, ConfermaAvviaLoStrumentoEChiude)
{
    apri();
    spunta();
    ok()->click();
    ASSERT_EQ(desktop.avviati.size(), 1);
    EXPECT_EQ(desktop.avviati[0].programma, h.strumento);
    EXPECT_TRUE(desktop.avviati[0].argomenti.isEmpty());
    EXPECT_EQ(desktop.avviati[0].cartella, QDir::rootPath());
    EXPECT_TRUE(desktop.aperti.isEmpty());
    EXPECT_TRUE(domande.asked().isEmpty());
    EXPECT_FALSE(w->isVisible());
}

// The key changes what OK does, not whether it may be pressed: consent is needed in this mode too.
// When pressed, OK opens the configured address and the tool is not started.
TEST_F(TeleAssistenzaTest, CollegaApreLIndirizzo)
{
    apri();
    QTest::keyClick(w->chkAccetto, Qt::Key_F12, Qt::ControlModifier);
    // Unticking after the key disables OK and keeps the mode.
    spunta();
    spunta(false);
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_EQ(ok()->text(), "&Collega");
    spunta();
    ok()->click();
    EXPECT_EQ(desktop.aperti, QList<QUrl>({QUrl(kIndirizzo)}));
    EXPECT_TRUE(desktop.avviati.isEmpty());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(TeleAssistenzaTest, OgniVistaRiportaConnettiEDisabilita)
{
    apri();
    spunta();
    QTest::keyClick(w.get(), Qt::Key_F12, Qt::ControlModifier);
    ASSERT_EQ(ok()->text(), "&Collega");
    ASSERT_TRUE(ok()->isEnabled());
    // Assigning the card's command makes the control show the card again, which takes back both
    // the hidden mode and the enabled button.
    pagina->Assegna(QStringLiteral("#CMD:Scheda1"));
    EXPECT_EQ(ok()->text(), "&Connetti");
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(TeleAssistenzaTest, StrumentoNonConfiguratoLoDiceELaFinestraResta)
{
    programma.clear();
    apri();
    spunta();
    // The reply has to be in place before the click, because the message appears and is answered
    // while click() is still running. Afterwards pending() is 0 only if the message really came.
    domande.answer(fv::vbOK, QStringLiteral("Il programma di teleassistenza non è configurato"));
    ok()->click();
    EXPECT_EQ(domande.pending(), 0);
    // The mask 0x70 keeps the bits that choose the message's icon and drops those of the buttons;
    // vbExclamation is 0x30. With an empty list value(0) gives a default entry, so a missing
    // message fails the check without reading past the end.
    EXPECT_EQ(domande.asked().value(0).style & 0x70, fv::vbExclamation);
    EXPECT_TRUE(desktop.avviati.isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->chkAccetto->isChecked());
    EXPECT_TRUE(ok()->isEnabled());

    // Once it is configured the same window starts it.
    h.configura(h.strumento, kIndirizzo);
    // The settings are read at each press of OK and not kept from the opening, so the corrected
    // path works in the same window.
    ok()->click();
    EXPECT_EQ(desktop.avviati.size(), 1);
    EXPECT_FALSE(w->isVisible());
}

// The system asks the program to end (a logout) while the window, opened
// as the program opens it, tells that the remote-assistance program is not
// configured: the message is answered as by its Esc key, the window goes
// only once its message is over, and the program ends as its main window's
// close box ends it.
TEST_F(TeleAssistenzaTest, LaRichiestaDiTermineColSuoMessaggioApertoChiudeIlProgramma)
{
    // apri() is not used here: the window must come from Mostra(), as in the program, and is then
    // not owned by the fixture. The QPointer turns null when the window is deleted.
    h.configura(QString(), indirizzo);
    FinestreQt qt;
    qt.MostraFinestraPrincipale();
    QPointer<frmTeleAssistenza> finestra = frmTeleAssistenza::Mostra();
    ASSERT_TRUE(finestra);
    finestra->avvio = desktop.avvio();
    ASSERT_NE(pagina, nullptr);
    pagina->Completa(Elementi());
    finestra->chkAccetto->setChecked(true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra));
    fvtest::MessaggiVeri messaggi;
    // Runs when the first message is on the screen, so the request to end arrives while the click
    // on OK is still waiting for its answer.
    messaggi.alPrimo = [&qt] { qt.RichiediTermine(); };
    // Delayed until the event loop below is running. A direct click would block in the message
    // before the loop had started. The window is the timer's context, so nothing is called if it
    // is gone by then.
    QTimer::singleShot(0, finestra, [finestra] { finestra->fvExplorerBar1->ButtonOK()->click(); });
    EXPECT_EQ(fvtest::CicloDelProgramma(), 0);
    ASSERT_EQ(messaggi.mostrati.size(), 1) << messaggi.mostrati.join(u'\n').toStdString();
    EXPECT_TRUE(messaggi.mostrati[0].contains(QStringLiteral("non è configurato")));
    EXPECT_EQ(messaggi.proprietario, QStringLiteral("frmTeleAssistenza"));
    // The window may be deleted only after the loop has returned, so its end is waited for rather
    // than checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }));
    EXPECT_FALSE(qt.principale()->isVisible());
    EXPECT_TRUE(desktop.avviati.isEmpty());
}

// The hidden key comes before consent here, the reverse of the usual order. OK then looks for the
// address, and the message names that setting although the tool itself is configured.
TEST_F(TeleAssistenzaTest, IndirizzoNonConfiguratoLoDice)
{
    indirizzo.clear();
    apri();
    QTest::keyClick(w->chkAccetto, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    spunta();
    domande.answer(fv::vbOK, QStringLiteral("L'indirizzo per scaricare il programma di teleassistenza non è configurato"));
    ok()->click();
    EXPECT_EQ(domande.pending(), 0);
    EXPECT_TRUE(desktop.aperti.isEmpty());
    EXPECT_TRUE(desktop.avviati.isEmpty());
    EXPECT_TRUE(w->isVisible());
}

// Here the settings are good and the desktop refuses, so the message comes after one recorded
// request.
TEST_F(TeleAssistenzaTest, AvvioFallitoLoDice)
{
    desktop.avvioRiesce = false;
    apri();
    spunta();
    domande.answer(fv::vbOK, QStringLiteral("non può essere avviato"));
    ok()->click();
    EXPECT_EQ(domande.pending(), 0);
    EXPECT_EQ(desktop.avviati.size(), 1);
}

// Consent is given before closing, so there is a changed input that could raise a question;
// neither way of closing may ask one. Each round has a window of its own, and for Esc the focus is
// put on the box first.
TEST_F(TeleAssistenzaTest, ChiudiEdEscNonChiedonoDiSalvare)
{
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Chiudi");
        apri();
        spunta();
        QApplication::setActiveWindow(w.get());
        w->chkAccetto->setFocus();
        if (esc)
            QTest::keyClick(w->chkAccetto, Qt::Key_Escape);
        else
            w->fvExplorerBar1->ButtonANNULLA()->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(domande.asked().isEmpty());
        EXPECT_TRUE(desktop.avviati.isEmpty());
        w.reset();
    }
}

TEST_F(TeleAssistenzaTest, IlComandoMostraUnaSolaFinestra)
{
    // Looks through the application's top-level windows, since the command returns nothing and the
    // test has no other hold on the window.
    const auto finestre = [] {
        QList<frmTeleAssistenza *> aperte;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmTeleAssistenza *>(t))
                aperte << f;
        return aperte;
    };
    ServiziComandi &s = serviziComandi();
    // The table of commands is shared by the whole process, so the earlier entry is kept and put
    // back at the end for the tests that follow.
    const auto prima = s.MostraTeleAssistenza;
    RegistraTeleAssistenza();
    ASSERT_TRUE(s.MostraTeleAssistenza);
    s.MostraTeleAssistenza();
    ASSERT_EQ(finestre().size(), 1);
    QPointer<frmTeleAssistenza> finestra = finestre()[0];
    pagina->Completa(Elementi());
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_EQ(finestra->parentWidget(), nullptr);
    EXPECT_FALSE(finestra->isModal());
    EXPECT_EQ(finestra->fvExplorerBar1->ButtonOK()->text(), "&Connetti");

    // A second command brings the same window forward.
    s.MostraTeleAssistenza();
    EXPECT_EQ(finestre(), QList<frmTeleAssistenza *>({finestra.data()}));

    // Closed, it is gone; the next command opens a new one.
    finestra->fvExplorerBar1->ButtonANNULLA()->click();
    // A window that deletes itself on closing waits for the event loop, and none is running here.
    // Sending the deferred deletions by hand lets the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finestra.isNull());
    s.MostraTeleAssistenza();
    ASSERT_EQ(finestre().size(), 1);
    // Deleted directly, so that no window outlives the fixture whose page it uses.
    delete finestre()[0];
    s.MostraTeleAssistenza = prima;
}

// ---- The shipped page in the browser engine ---------------------------------------

// The engine starts a helper process: on a busy machine that takes a while.
constexpr int kAttesaPagina = 120000;

// The only test that loads the real page. It checks what an in-memory page cannot show: that the
// texts arrive and that everything fits in the window as laid out.
TEST(TeleAssistenzaPaginaSpedita, SchedaCompletaEConnetti)
{
    Casa h;
    h.configura(h.strumento, kIndirizzo);
    fvtest::ScriptedInteraction domande; // no message may come
    supportotest::CartellaProgramma programma(QStringLiteral(DICOR_BIN_DIR));
    // Checked before the window opens, so that an absent archive fails at once instead of after
    // the full wait of two minutes.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(DICOR_BIN_DIR "/") + NomeArchivioMenu()));
    Desktop desktop;
    {
        frmTeleAssistenza w;
        w.avvio = desktop.avvio();
        w.show();
        // Two conditions, because the page being read does not by itself say that the card is
        // already on view.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.fvExplorerBar1->PaginaLetta() && w.corInput0->isVisible(); },
                                    kAttesaPagina));
        QPushButton *ok = w.fvExplorerBar1->ButtonOK();
        EXPECT_EQ(ok->text(), "&Connetti");
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(w.fvExplorerBar1->Titolo()->text(), "TeleAssistenza");

        // Everything shows whole: the notice without scrolling (the window
        // may first grow to the notice's height in the desktop's font), the
        // consent box inside its card, the buttons inside the window.
        const auto avvisoIntero = [&] {
            // Both are needed: the scroll bar has nowhere to go, and the text's height really fits
            // in the visible area.
            return w.rtfInfo->verticalScrollBar()->maximum() == 0 &&
                   w.rtfInfo->document()->size().height() <= w.rtfInfo->viewport()->height();
        };
        EXPECT_TRUE(QTest::qWaitFor(avvisoIntero, 5000)) << w.rtfInfo->verticalScrollBar()->maximum();
        EXPECT_EQ(w.rtfInfo->horizontalScrollBar()->maximum(), 0);
        const QRect finestra = w.rect();
        // Positions are relative to the parent, so they are turned into window coordinates before
        // one rectangle is compared with another.
        const QRect scheda(w.corInput0->mapTo(&w, QPoint(0, 0)), w.corInput0->size());
        EXPECT_TRUE(finestra.contains(scheda));
        for (QWidget *parte : {static_cast<QWidget *>(w.rtfInfo), static_cast<QWidget *>(w.chkAccetto)})
            EXPECT_TRUE(scheda.contains(QRect(parte->mapTo(&w, QPoint(0, 0)), parte->size())))
                << parte->objectName().toStdString();
        // The width the box asks for must not exceed the one it has, or the end of the consent
        // text would be cut off.
        EXPECT_LE(w.chkAccetto->sizeHint().width(), w.chkAccetto->width());
        for (QPushButton *b : {ok, w.fvExplorerBar1->ButtonANNULLA()})
            EXPECT_TRUE(finestra.contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size())));

        w.chkAccetto->click();
        EXPECT_TRUE(ok->isEnabled());
        // Taken before OK is pressed, because the window is hidden afterwards. A picture that
        // cannot be saved fails the test.
        EXPECT_TRUE(w.grab().save(QDir(QStringLiteral(DICOR_BIN_DIR)).filePath("schermata_TeleAssistenza.png")));
        ok->click();
        ASSERT_EQ(desktop.avviati.size(), 1);
        EXPECT_EQ(desktop.avviati[0].programma, h.strumento);
        EXPECT_FALSE(w.isVisible());
    }
}

} // namespace
