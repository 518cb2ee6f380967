// The explorer control on a host window, with an in-memory menu page: the
// start-up order, the page commands, the messages to the page, a faulty
// page, the keys and the host's life cycle.
#include "AmbientePagina.h"
#include "app/ServiziComandi.h"
#include "app/mdGenerale.h"
#include "classlib/HTMLHelp.h"
#include "classlib/ui/FVControls.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include "explorer/VariabiliGlobali.h"
#include "explorer/ui/fvExplorerBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace dicor;
using explorertest::ElementiValidi;
using explorertest::PaginaFinta;

namespace {

using explorertest::PreparaHost;

// A host that writes every event it hears into the shared log.
class HostProva : public QWidget, public EventiExplorerBar {
public:
    // The log is borrowed, not owned, so it has to outlive the host. PreparaHost fills this widget
    // for the given number of cards and returns the line edits that the tests later type into.
    HostProva(QStringList *registro, int schede) : registro_(registro)
    {
        campi = PreparaHost(this, schede);
    }

    QList<QLineEdit *> campi;
    // Read once the page is complete, when InizializzaForm hands it to the control. A test sets it
    // between crea() and Completa(); after avvia() it is too late to get any fields.
    int nInput = 0;
    bool annullaComando = false;
    // Runs inside MenuComando after the entry is logged, so whatever it triggers appears in the
    // log below the command that caused it. An empty function is skipped.
    std::function<void(const QString &)> duranteComando;
    std::function<void()> inInizializzaForm;

    void InizializzaForm(QString &, int &nInputHost) override
    {
        *registro_ << QStringLiteral("InizializzaForm");
        nInputHost = nInput;
        if (inInizializzaForm)
            inInizializzaForm();
    }
    void InizializzaInput(DatiInput &aDati) override
    {
        *registro_ << QStringLiteral("InizializzaInput:%1").arg(aDati.size());
        // Both limits matter. With nInput = 3 and two line edits the loop binds fields 0 and 1 and
        // leaves field 2 unbound, which is the state ICampiDellaSchedaAppartengonoAlControllo
        // looks at.
        for (int i = 0; i < aDati.size() && i < campi.size(); ++i)
            aDati[i]->FVOggetto(campi[i]);
    }
    void MenuComando(int32_t &nTipo, QString &cComando, int &nScheda, bool &AnnullaComando) override
    {
        *registro_ << QStringLiteral("MenuComando:%1:%2:%3").arg(nTipo).arg(cComando).arg(nScheda);
        if (duranteComando)
            duranteComando(cComando);
        // Copied after duranteComando, so a callback may still change the answer for the command
        // that is running.
        AnnullaComando = annullaComando;
    }
    void SchedaAzzera(DatiInput &, QString &cIntestazione) override
    {
        *registro_ << QStringLiteral("SchedaAzzera");
        cIntestazione = QStringLiteral("Intestazione");
    }
    void SchedaCarica(DatiInput &, int32_t &, QString &, int &nScheda) override
    {
        *registro_ << QStringLiteral("SchedaCarica:%1").arg(nScheda);
    }
    void SchedaVisualizza(DatiInput &, int32_t &nTipo, int &nScheda) override
    {
        *registro_ << QStringLiteral("SchedaVisualizza:%1:%2").arg(nTipo).arg(nScheda);
    }
    void SchedaModificata(DatiInput &, bool &) override { *registro_ << QStringLiteral("SchedaModificata"); }
    void SchedaValidate(DatiInput &, bool &, int &) override { *registro_ << QStringLiteral("SchedaValidate"); }
    void SchedaConferma(DatiInput &, int32_t &) override { *registro_ << QStringLiteral("SchedaConferma"); }
    void CampoRicercaFocus() override { *registro_ << QStringLiteral("CampoRicercaFocus"); }
    void CampoRicercaLostFocus() override { *registro_ << QStringLiteral("CampoRicercaLostFocus"); }

private:
    QStringList *registro_;
};

// The main window's side of a "#MNU:" command.
class FinestreFinte : public FinestreProgramma {
public:
    // Must be set before a menu command can run: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(const QString &)> esegui;
    void MostraFinestraPrincipale() override {}
    void Cedi() override {}
    void ScaricaFinestraPrincipale() override {}
    void ScaricaFinestre() override {}
    void MostraInformazioni(bool) override {}
    void TerminaProcesso() override {}
    void EsegueOpzione(const QString &comando) override { esegui(comando); }
};

// Reaches the close rule that a close from the window's own box takes.
class BarProva : public fvExplorerBar {
public:
    using fvExplorerBar::fvExplorerBar;
    using fvExplorerBar::RichiestaChiusura;
};

// Each test drives the control through the fake page and reads the result from one shared log, to
// which both page and host write. The usual path is crea(), which starts the loading, then
// Completa(), which delivers the page and runs the start-up, then Assegna(), which sets a title as
// the page would. The order of the members matters: ambiente takes the path of casa and the
// addresses of registro and pagina, so these are declared before it, and host comes later so that
// it is destroyed while they still exist.
class ExplorerBarTest : public ::testing::Test {
protected:
    fvtest::TempHome casa;
    fvtest::ScriptedInteraction domande;
    QStringList registro;
    // Not assigned by the tests: ambiente holds its address, and it is usable once crea() has put
    // a control on a host.
    PaginaFinta *pagina = nullptr;
    explorertest::AmbientePagina ambiente{casa.path(), &registro, &pagina};
    std::unique_ptr<HostProva> host;
    // Owned by the host through the Qt parent link. After host.reset() the pointer dangles until
    // the next crea().
    fvExplorerBar *bar = nullptr;

    // A host with `schede` card frames, shown, with the control on it.
    void crea(int schede = 2)
    {
        host = std::make_unique<HostProva>(&registro, schede);
        // The object is really a BarProva, which is what makes the static_cast to BarProva in the
        // closing tests valid. A test that builds a plain fvExplorerBar itself cannot use that
        // cast.
        bar = new BarProva(host.get());
        host->show();
    }
    // Starts the control completely and then empties the log, so a test sees just what it causes
    // itself. The page must not ask for more cards than `schede` frames, or the start-up ends in
    // an error message. The host has no input fields here; tests that need some call crea() and
    // Completa() themselves.
    void avvia(const ElementiPagina &e = ElementiValidi(2), int schede = 2)
    {
        crea(schede);
        pagina->Completa(e);
        registro.clear();
    }
    QStringList comandi() const { return registro.filter(QStringLiteral("MenuComando:")); }
    // Anchored at the start, so an entry that merely contains "msg:" further on is not counted as
    // a message to the page.
    QStringList messaggi() const { return registro.filter(QRegularExpression(QStringLiteral("^msg:"))); }
};

TEST_F(ExplorerBarTest, AvvioSenzaElenco)
{
    crea(2);
    // Still in time although the host is already shown: InizializzaForm, which reads it, does not
    // run before Completa().
    host->nInput = 2;
    EXPECT_EQ(registro, QStringList({"carica:mnuProva.HTM"}));
    EXPECT_TRUE(pagina->caricata.endsWith(QStringLiteral("/programma/Menu/mnuProva.HTM")));
    // Until the page has been read the host waits.
    EXPECT_FALSE(host->isEnabled());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(bar->PaginaLetta());

    pagina->Completa(ElementiValidi(2));
    // The order is the contract with the hosts: the form first, then the fields, the clearing, the
    // loading, and the display last. Card numbers differ by one between entries: the first card is
    // 1 in SchedaCarica and EditMode1, but 0 in SchedaVisualizza and SchedaInput.
    EXPECT_EQ(registro, QStringList({"carica:mnuProva.HTM", "InizializzaForm", "InizializzaInput:2", "SchedaAzzera",
                                     "SchedaCarica:1", "msg:EditMode1", "SchedaVisualizza:2:0"}));
    EXPECT_TRUE(host->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    EXPECT_EQ(bar->SchedaInput(), 0);
    EXPECT_EQ(bar->TotaleSchedeInput(), 2);
    EXPECT_EQ(host->findChild<QGroupBox *>(QStringLiteral("corInput1"))->title(), "Scheda 2");
    EXPECT_EQ(bar->ButtonOK()->text(), "&Invia");
    EXPECT_FALSE(bar->ButtonOK()->isHidden());
    EXPECT_EQ(bar->ButtonANNULLA()->text(), "&Annulla");
    EXPECT_EQ(bar->Titolo()->text(), "Scheda 1");
    EXPECT_EQ(bar->aDatis().size(), 2);
    // The help topic follows from the page's file name without its "mnu": mnuProva.HTM gives
    // Prova.HTM.
    EXPECT_EQ(ProgramHelp().HHTopicURL(), "Prova.HTM");

    // A later document of the same page is not read again.
    registro.clear();
    pagina->Completa(ElementiValidi(2));
    EXPECT_TRUE(registro.isEmpty());
}

TEST_F(ExplorerBarTest, LeMacroArrivanoPrimaDiInizializzaForm)
{
    colVariabiliGlobali().Imposta(QStringLiteral("Utente"), QStringLiteral("ROSSI"));
    ElementiPagina e = ElementiValidi(2);
    // The totals say how many numbered entries exist, so TotaleMacro = 2 goes with Macro1 and
    // Macro2, and TotaleVariabili = 1 with Variabile1.
    e.testi[QStringLiteral("TotaleMacro")] = QStringLiteral("2");
    e.testi[QStringLiteral("Macro1")] = QStringLiteral("fvInput1");
    e.testi[QStringLiteral("Macro2")] = QStringLiteral("fvInput2");
    e.testi[QStringLiteral("TotaleVariabili")] = QStringLiteral("1");
    e.testi[QStringLiteral("Variabile1")] = QStringLiteral("Utente");
    crea(2);
    registro.clear();
    pagina->Completa(e);
    // The values go out twice. Before InizializzaForm no card is shown and both macros are False;
    // once card 1 is in edit mode fvInput1 turns True. The variable is sent with its value both
    // times.
    EXPECT_EQ(registro, QStringList({"msg:macrofvInput1:False", "msg:macrofvInput2:False", "msg:varUtente:ROSSI",
                                     "InizializzaForm", "InizializzaInput:0", "SchedaAzzera", "SchedaCarica:1",
                                     "msg:EditMode1", "msg:macrofvInput1:True", "msg:macrofvInput2:False",
                                     "msg:varUtente:ROSSI", "SchedaVisualizza:2:0"}));

    // After a command the values go to the page again.
    registro.clear();
    // The final digit is split off as the card, so the host hears "Scheda" and 2. The values are
    // sent once during the card change, before SchedaVisualizza, and once more when the command
    // ends, now with fvInput2 True.
    pagina->Assegna(QStringLiteral("#CMD:Scheda2"));
    EXPECT_EQ(registro, QStringList({"MenuComando:2:Scheda:2", "msg:EditMode2", "msg:macrofvInput1:False",
                                     "msg:macrofvInput2:True", "msg:varUtente:ROSSI", "SchedaVisualizza:2:1",
                                     "msg:macrofvInput1:False", "msg:macrofvInput2:True", "msg:varUtente:ROSSI"}));
}

struct CasoComando {
    const char *titolo;
    const char *comando; // MenuComando as logged; nullptr: the title is ignored
    // SchedaInput after the command, counted from zero: "#CMD:Scheda2" leads to 1.
    int schedaDopo;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoComando &c, std::ostream *os)
{
    *os << '"' << c.titolo << '"';
}

class ComandoPaginaTest : public ExplorerBarTest, public ::testing::WithParamInterface<CasoComando> {};

TEST_P(ComandoPaginaTest, Titolo)
{
    const CasoComando &c = GetParam();
    // Three cards make Scheda3 the last valid command and Scheda4 the first one without a card.
    avvia(ElementiValidi(3), 3);
    pagina->Assegna(QString::fromUtf8(c.titolo));
    if (c.comando)
        EXPECT_EQ(comandi(), QStringList({QString::fromUtf8(c.comando)}));
    else
        EXPECT_TRUE(comandi().isEmpty()) << registro.join(u' ').toStdString();
    EXPECT_EQ(bar->SchedaInput(), c.schedaDopo);
    // None of the titles may close the host, not even "#XYZ:Esci", whose name is a menu command in
    // another test but whose kind is unknown.
    EXPECT_TRUE(host->isVisible());
}

// The kind in front of the colon ignores case, the name after it does not. Just one final digit
// becomes the card, so Scheda12 is read as "Scheda1" and 2 and moves nothing; without a digit the
// card is 0. The host hears a well-formed command even when the control finds no card for it.
INSTANTIATE_TEST_SUITE_P(
    Comandi, ComandoPaginaTest,
    ::testing::Values(CasoComando{"#CMD:Scheda2", "MenuComando:2:Scheda:2", 1},
                      CasoComando{"#cmd:Scheda3", "MenuComando:2:Scheda:3", 2},
                      CasoComando{"#CMD:scheda2", "MenuComando:2:scheda:2", 0},   // names compare exactly
                      CasoComando{"#CMD:Scheda12", "MenuComando:2:Scheda1:2", 0}, // not a card command
                      CasoComando{"#CMD:Scheda4", "MenuComando:2:Scheda:4", 0},   // no such card
                      CasoComando{"#CMD:Scheda", "MenuComando:2:Scheda:0", 0},    // no card digit
                      CasoComando{"#CMD:ExpandCollapse", "MenuComando:2:ExpandCollapse:0", 0},
                      CasoComando{"#XYZ:Esci", nullptr, 0},                       // unknown kind
                      CasoComando{"Aggiungi", nullptr, 0}, CasoComando{"", nullptr, 0}));

TEST_F(ExplorerBarTest, LarghezzaDellaPagina)
{
    // Body width reported by the page and the left edge the view must get. The widths 218, 219 and
    // 220 share -10, so a pixel of difference there does not shift the page.
    struct Caso {
        int larghezza;
        int sinistra;
    } casi[] = {{235, -2}, {219, -10}, {218, -10}, {220, -10}};
    for (const Caso &c : casi) {
        crea(2);
        ElementiPagina e = ElementiValidi(2);
        e.larghezzaCorpo = c.larghezza;
        pagina->Completa(e);
        EXPECT_EQ(pagina->Vista()->x(), c.sinistra) << c.larghezza;
        // Destroys this host and its control before the next round builds new ones, so no position
        // carries over from one width to the next.
        host.reset();
    }
    // Another width leaves the page where the last fit put it.
    crea(2);
    ElementiPagina e = ElementiValidi(2);
    // The -2 of this first fit differs from both 0 and -10, so a reset or a wrong fit caused by
    // the width of 300 would show.
    e.larghezzaCorpo = 235;
    pagina->Completa(e);
    e.larghezzaCorpo = 300;
    pagina->Completa(e);
    EXPECT_EQ(pagina->Vista()->x(), -2);
}

TEST_F(ExplorerBarTest, RicercaChiusaSenzaSceltaRendeZero)
{
    // Built by hand instead of with crea(), because the host must not be shown yet: Ricerca shows
    // it, and as a modal window.
    host = std::make_unique<HostProva>(&registro, 1);
    bar = new fvExplorerBar(host.get());
    QLineEdit chiave;
    chiave.setText(QStringLiteral("ROSSI"));
    QLabel descrizione(QStringLiteral("Rossi Mario"));
    descrizione.show();
    QStringList visto;
    // Queued before the call because Ricerca returns only after the host has been hidden; the
    // lambda runs in the event loop that Ricerca keeps going. With the host as context object the
    // timer is dropped should the host be destroyed first.
    QTimer::singleShot(0, host.get(), [&] {
        pagina->Completa(ElementiValidi(1));
        visto << QStringLiteral("modale:%1").arg(host->isModal() && host->isVisible());
        // Closed by the user: the look-up host only hides.
        host->close();
        visto << QStringLiteral("nascosto:%1").arg(!host->isVisible());
    });
    // 0 means that nothing was chosen. The key text stays as it was and the description label is
    // hidden, which is why the label was shown beforehand.
    EXPECT_EQ(bar->Ricerca(2, &chiave, &descrizione, false, 1, QString()), 0);
    EXPECT_EQ(visto, QStringList({"modale:1", "nascosto:1"}));
    EXPECT_TRUE(descrizione.isHidden());
    EXPECT_EQ(chiave.text(), "ROSSI");
    // Ricerca unloads the host at its end.
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(bar->aDatis().size(), 0);
}

// The host may close itself inside its own InizializzaForm. The start-up then has to stop at that
// point, without asking for fields or clearing cards on a closed window, and still take back the
// wait cursor.
TEST_F(ExplorerBarTest, HostChiusoDuranteLAvvio)
{
    crea(2);
    host->inInizializzaForm = [&] { host->close(); };
    pagina->Completa(ElementiValidi(2));
    EXPECT_FALSE(host->isVisible());
    // Compares the whole entry, so the number matters: nInput is 0 here, and a start-up that went
    // on would log exactly "InizializzaInput:0".
    EXPECT_FALSE(registro.contains(QStringLiteral("InizializzaInput:0")));
    EXPECT_FALSE(registro.contains(QStringLiteral("SchedaAzzera")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The input fields belong to the control: a field the host leaves unbound
// is bound to nothing, and a host destroyed without being closed takes
// every field with it.
TEST_F(ExplorerBarTest, ICampiDellaSchedaAppartengonoAlControllo)
{
    crea(2);
    host->nInput = 3; // one more field than the host binds
    pagina->Completa(ElementiValidi(2));
    const DatiInput campi = bar->aDatis();
    ASSERT_EQ(campi.size(), 3);
    // A QPointer turns null when its object is deleted, so the fields can be checked after the
    // host has gone without touching freed memory.
    QList<QPointer<FVControls>> vivi;
    for (FVControls *campo : campi) {
        EXPECT_EQ(campo->parent(), bar);
        vivi << campo;
    }
    EXPECT_EQ(campi[0]->TipoControllo(), "TextBox");
    // The third field exists, but no line edit was assigned to it; an empty control type is how an
    // unbound field shows itself.
    EXPECT_EQ(campi[2]->TipoControllo(), QString());

    // No close() comes first, so the deletion rests on ownership alone: the host deletes the
    // control, and the control its fields.
    host.reset();
    for (const auto &campo : vivi)
        EXPECT_TRUE(campo.isNull());
}

TEST_F(ExplorerBarTest, TitoliPrimaDellaConfigurazioneIgnorati)
{
    crea(2);
    pagina->Assegna(QStringLiteral("#CMD:Scheda2"));
    pagina->Assegna(QStringLiteral("#MNU:Esci"));
    EXPECT_TRUE(comandi().isEmpty());
    // The earlier titles are dropped, not kept for later. Had they been carried out after the
    // start-up, card 2 would be showing or "Esci" would have closed the host.
    pagina->Completa(ElementiValidi(2));
    EXPECT_EQ(bar->SchedaInput(), 0);
    EXPECT_TRUE(host->isVisible());
}

// Commands follow assignments, not changes of the title. If equal titles were merged, the four
// assignments would give two commands, and a second click on the same link would do nothing.
TEST_F(ExplorerBarTest, OgniAssegnazioneDelTitoloEUnComando)
{
    avvia();
    pagina->Assegna(QStringLiteral("#CMD:Scheda2"));
    pagina->Assegna(QStringLiteral("#CMD:Scheda2"));
    pagina->Assegna(QStringLiteral("#CMD:Ricerca"));
    pagina->Assegna(QStringLiteral("#CMD:Ricerca"));
    EXPECT_EQ(comandi(), QStringList({"MenuComando:2:Scheda:2", "MenuComando:2:Scheda:2", "MenuComando:2:Ricerca:0",
                                      "MenuComando:2:Ricerca:0"}));
}

TEST_F(ExplorerBarTest, UnTitoloRipetutoMentreIlSuoComandoCorre)
{
    avvia();
    int annidati = 0;
    host->duranteComando = [&](const QString &comando) {
        // The counter limits the nesting, since the search would otherwise call itself without
        // end. For Ricerca the outer command and the first nested one each assign the title again
        // and the third stops, which makes three. The host receives "Scheda" without its digit, so
        // the 2 is put back to get the identical title.
        if (annidati++ < 2)
            pagina->Assegna(QStringLiteral("#CMD:") + comando + (comando == u"Scheda" ? QStringLiteral("2") : QString()));
    };
    // The same title while its command runs is not carried out again...
    pagina->Assegna(QStringLiteral("#CMD:Scheda2"));
    EXPECT_EQ(comandi().size(), 1);
    // ...except the search, which is.
    registro.clear();
    // The first half leaves the counter at 1. Without the reset the search would nest once and
    // give two commands instead of three.
    annidati = 0;
    pagina->Assegna(QStringLiteral("#CMD:Ricerca"));
    EXPECT_EQ(comandi().size(), 3);
}

TEST_F(ExplorerBarTest, ComandoAnnullatoDalHost)
{
    auto finestre = std::make_unique<FinestreFinte>();
    QStringList eseguiti;
    finestre->esegui = [&](const QString &c) { eseguiti << c; };
    // The program keeps a plain pointer to this object, so the test sets it back to nullptr at its
    // end, before the unique_ptr deletes the object.
    ImpostaFinestreProgramma(finestre.get());
    avvia();
    host->annullaComando = true;
    pagina->Assegna(QStringLiteral("#MNU:TeleAssistenza"));
    pagina->Assegna(QStringLiteral("#CMD:Scheda2"));
    EXPECT_EQ(comandi().size(), 2);
    EXPECT_TRUE(messaggi().isEmpty());
    EXPECT_EQ(bar->SchedaInput(), 0);
    // An accepted menu command runs later, from the event loop. Checking at once would prove
    // nothing, so the loop gets some time before the list is expected to be empty.
    QTest::qWait(20);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(eseguiti.isEmpty());
    ImpostaFinestreProgramma(nullptr);
}

// A "#MNU:" command closes the host at once and reaches EsegueOpzione later from the event loop,
// so the command can open its own window with the previous one enabled again. The checks inside
// the callback hold at the moment the command runs.
TEST_F(ExplorerBarTest, ComandoDelMenuDopoLaChiusura)
{
    QWidget precedente;
    precedente.show();
    // The control disables the window that is active when its host opens, so this must come before
    // avvia().
    QApplication::setActiveWindow(&precedente);
    auto finestre = std::make_unique<FinestreFinte>();
    QStringList eseguiti;
    finestre->esegui = [&](const QString &c) {
        eseguiti << c;
        // The host has gone and the window before it works again.
        EXPECT_FALSE(host->isVisible());
        EXPECT_TRUE(precedente.isEnabled());
    };
    ImpostaFinestreProgramma(finestre.get());

    avvia();
    EXPECT_FALSE(precedente.isEnabled());
    // The part from the underscore on does not reach the program: "ServizioAssistenza_2" is
    // carried out as "ServizioAssistenza".
    pagina->Assegna(QStringLiteral("#MNU:ServizioAssistenza_2"));
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(precedente.isEnabled());
    EXPECT_TRUE(messaggi().isEmpty()); // the host has gone: no macros
    // The 10000 ms are an upper limit; the wait ends as soon as the command has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !eseguiti.isEmpty(); }, 10000));
    EXPECT_EQ(eseguiti, QStringList({"ServizioAssistenza"}));
    ImpostaFinestreProgramma(nullptr);
}

// A page command that opens another host over the main window (the support
// window from the remote-assistance page): the main window is disabled while
// that host is open, as when the same host is opened from the menu, whether
// or not the window system has made a window active again in between.
TEST_F(ExplorerBarTest, IlHostApertoDaUnComandoDelMenuDisabilitaLaFinestraPrincipale)
{
    for (const bool nessunaAttiva : {false, true}) {
        SCOPED_TRACE(nessunaAttiva ? "nessuna finestra attiva" : "finestra principale attiva");
        // Declared before assistenza so that it is destroyed after it. As the Qt parent it would
        // otherwise delete a window that the unique_ptr also owns.
        QWidget principale;
        principale.show();
        QApplication::setActiveWindow(&principale);
        std::unique_ptr<HostProva> assistenza;
        bool disabilitataDurante = false;
        auto finestre = std::make_unique<FinestreFinte>();
        finestre->esegui = [&](const QString &) {
            // Imitates a window system that has not yet activated a window after the first host
            // closed. The main window must be found and disabled in this case too.
            if (nessunaAttiva)
                QApplication::setActiveWindow(nullptr);
            assistenza = std::make_unique<HostProva>(&registro, 1);
            // Qt::Window keeps the host a window of its own although it has a parent; without the
            // flag it would be embedded in the main window.
            assistenza->setParent(&principale, Qt::Window);
            new BarProva(assistenza.get());
            assistenza->show();
            // Noted right after show(), so the later check covers the moment of opening and not
            // just the state after the wait.
            disabilitataDurante = !principale.isEnabled();
        };
        ImpostaFinestreProgramma(finestre.get());

        avvia();
        EXPECT_FALSE(principale.isEnabled());
        pagina->Assegna(QStringLiteral("#MNU:ServizioAssistenza"));
        // An assertion and not an expectation, because the lines below dereference assistenza.
        ASSERT_TRUE(QTest::qWaitFor([&] { return assistenza != nullptr; }, 10000));
        EXPECT_TRUE(disabilitataDurante);
        EXPECT_FALSE(principale.isEnabled());
        assistenza->close();
        EXPECT_TRUE(principale.isEnabled());
        assistenza.reset();
        host.reset();
        ImpostaFinestreProgramma(nullptr);
    }
}

TEST_F(ExplorerBarTest, ComandoDelMenuConLaSchedaModificata)
{
    auto finestre = std::make_unique<FinestreFinte>();
    QStringList eseguiti;
    finestre->esegui = [&](const QString &c) { eseguiti << c; };
    ImpostaFinestreProgramma(finestre.get());
    crea(2);
    host->nInput = 1;
    pagina->Completa(ElementiValidi(2));
    bar->aDati(0)->CampoModificato(true);

    // Annulla to the save question: the command is dropped.
    domande.answer(fv::vbCancel, QStringLiteral("Alcuni dati sono stati modificati"));
    pagina->Assegna(QStringLiteral("#MNU:TeleAssistenza"));
    EXPECT_TRUE(host->isVisible());
    // Annulla must also clear the pending command, or a later, unrelated close of the host would
    // carry it out.
    EXPECT_TRUE(bar->ComandoInSospeso().isEmpty());

    // Yes: the card is stored, then the host closes and the command runs.
    registro.clear();
    // The field still counts as modified after the cancelled attempt, so the same title brings the
    // question back.
    domande.answer(fv::vbYes, QStringLiteral("Alcuni dati sono stati modificati"));
    pagina->Assegna(QStringLiteral("#MNU:TeleAssistenza"));
    EXPECT_TRUE(registro.contains("SchedaConferma"));
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !eseguiti.isEmpty(); }, 10000));
    EXPECT_EQ(eseguiti, QStringList({"TeleAssistenza"}));
    ImpostaFinestreProgramma(nullptr);
}

TEST_F(ExplorerBarTest, ComandiWebSoloIndirizziEDocumenti)
{
    QStringList aperti;
    // The services are shared by the whole process, so the original opener is kept and put back at
    // the end for the tests that follow.
    const auto prima = serviziComandi().ApriDocumento;
    serviziComandi().ApriDocumento = [&](const QString &d) { aperti << d; };
    avvia();
    pagina->Assegna(QStringLiteral("#WEB:https://www.example.org/assistenza"));
    pagina->Assegna(QStringLiteral("#WEB:mailto:assistenza@example.org"));
    // A path to a program and a script address must not reach the opener; the web address and the
    // mail address do. The host is told of the refused ones as well, hence four commands and two
    // opened documents.
    pagina->Assegna(QStringLiteral("#WEB:/bin/sh"));
    pagina->Assegna(QStringLiteral("#WEB:javascript:alert(1)"));
    EXPECT_EQ(aperti, QStringList({"https://www.example.org/assistenza", "mailto:assistenza@example.org"}));
    EXPECT_EQ(comandi().size(), 4);
    serviziComandi().ApriDocumento = prima;
}

// Records the help requests instead of showing them.
class GuidaRegistrata : public HelpViewer {
public:
    // One entry for each request, as "file|topic", with an empty part where the request leaves a
    // value out.
    QStringList richieste;
    std::optional<HelpWindowHandle> request(const HelpRequest &r) override
    {
        richieste << r.file.value_or(QString()) + u'|' + r.topic.value_or(QString());
        return HelpWindowHandle(1);
    }
    QPoint cursorPosition() const override { return {}; }
};

TEST_F(ExplorerBarTest, GuidaTornaAlTopicDellaFinestra)
{
    GuidaRegistrata guida;
    // The viewer lives on this test's stack, so the previous one has to be restored before the
    // test ends.
    HelpViewer *primaGuida = setHelpViewer(&guida);
    const QString primoFile = ProgramHelp().CHMFile();
    ProgramHelp().setCHMFile(QStringLiteral(DICOR_BIN_DIR "/Dicor2016.chm"));
    avvia();
    pagina->Assegna(QStringLiteral("#HLP:Altro/Argomento.htm"));
    // A help command has type 1, while "#CMD:" commands have type 2. The whole path is the
    // command, and without a final digit the card is 0.
    EXPECT_EQ(comandi(), QStringList({"MenuComando:1:Altro/Argomento.htm:0"}));
    ASSERT_EQ(guida.richieste.size(), 1);
    EXPECT_TRUE(guida.richieste[0].contains(QStringLiteral("Altro/Argomento.htm"))) << guida.richieste[0].toStdString();
    // The request changes the topic only for its own duration. Afterwards the topic of the window
    // is back, so help asked for later opens on the page's own subject.
    EXPECT_EQ(ProgramHelp().HHTopicURL(), "Prova.HTM");
    ProgramHelp().setCHMFile(primoFile);
    setHelpViewer(primaGuida);
}

TEST_F(ExplorerBarTest, RicercaNellaPagina)
{
    avvia();
    // Entering the search closes the details, moves the focus to the search box and tells the
    // host; leaving it with RicercaBlur opens the details again.
    pagina->Assegna(QStringLiteral("#CMD:RicercaFocus"));
    EXPECT_TRUE(registro.contains("chiudi:Dettagli"));
    EXPECT_TRUE(registro.contains("fuoco:txtRicerca"));
    EXPECT_TRUE(registro.contains("CampoRicercaFocus"));
    registro.clear();
    // While the search field has the focus no macros are sent.
    bar->RisolviMacro();
    pagina->Assegna(QStringLiteral("#CMD:Scheda2"));
    EXPECT_FALSE(registro.filter(QStringLiteral("msg:macro")).size());
    pagina->Assegna(QStringLiteral("#CMD:RicercaBlur"));
    EXPECT_TRUE(registro.contains("apri:Dettagli"));
    EXPECT_TRUE(registro.contains("CampoRicercaLostFocus"));
}

// ---- A page that cannot be used ------------------------------------------

struct CasoPaginaDifettosa {
    // Also the suffix of the test name, so it must be unique and made of letters and digits, as
    // GoogleTest requires.
    const char *nome;
    // nullptr leaves the page whole, for the cases where the fault lies elsewhere.
    const char *togli;    // element removed
    int schedePagina;     // cards the page asks for
    bool caricamentoFallito;
    const char *messaggio;
};

void PrintTo(const CasoPaginaDifettosa &c, std::ostream *os)
{
    *os << c.nome;
}

class PaginaDifettosaTest : public ExplorerBarTest, public ::testing::WithParamInterface<CasoPaginaDifettosa> {};

TEST_P(PaginaDifettosaTest, UnMessaggioEIlHostTornaUsabile)
{
    const auto &c = GetParam();
    // The host has two frames in every case. A page that asks for three cards therefore has no
    // frame for card 3, and the message names that card.
    crea(2);
    ElementiPagina e = ElementiValidi(c.schedePagina);
    if (c.togli)
        e.testi.remove(QString::fromUtf8(c.togli));
    // Scripted in advance because the message appears while Completa() runs. The count below then
    // makes sure that one fault gives one message and not a series.
    domande.answer(fv::vbOK, QString::fromUtf8(c.messaggio));
    pagina->Completa(e, !c.caricamentoFallito);
    EXPECT_EQ(domande.asked().size(), 1);
    EXPECT_FALSE(registro.contains("InizializzaForm"));
    EXPECT_TRUE(host->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The page counts as not read, and this is what keeps the titles below without effect.
    EXPECT_FALSE(bar->PaginaLetta());

    // Titles do nothing; Chiudi closes the host.
    pagina->Assegna(QStringLiteral("#CMD:Scheda1"));
    EXPECT_TRUE(comandi().isEmpty());
    // The button has to work without a finished start-up, or the user could not leave a host whose
    // page failed.
    bar->ButtonANNULLA()->click();
    EXPECT_FALSE(host->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Pagine, PaginaDifettosaTest,
    ::testing::Values(CasoPaginaDifettosa{"SenzaInterfaccia", "txtInterfaceVB", 2, false, "txtInterfaceVB"},
                      CasoPaginaDifettosa{"SenzaTitolo", "TitoloSchedaInput2", 2, false, "TitoloSchedaInput2"},
                      CasoPaginaDifettosa{"SchedaSenzaCornice", nullptr, 3, false, "scheda 3"},
                      CasoPaginaDifettosa{"NonCaricata", nullptr, 2, true, "non può essere caricata"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(ExplorerBarTest, SegnapostoSenzaValore)
{
    crea(1);
    ElementiPagina e = ElementiValidi(1);
    // A name in square brackets stands for a value to be filled in. Nothing supplies Minimo here,
    // so the start-up stops with a message naming it, before the host's form is initialised.
    e.testi[QStringLiteral("SqlWhere")] = QStringLiteral("Codice > [Minimo]");
    domande.answer(fv::vbOK, QStringLiteral("Minimo"));
    pagina->Completa(e);
    EXPECT_FALSE(registro.contains("InizializzaForm"));
    EXPECT_TRUE(host->isEnabled());
}

TEST_F(ExplorerBarTest, PaginaIntrovabile)
{
    // Has to happen before crea(), since the control looks for the file while it starts. The error
    // therefore appears without any Completa().
    QFile::remove(casa.path() + QStringLiteral("programma/Menu/mnuProva.HTM"));
    domande.answer(fv::vbOK, QStringLiteral("mnuProva.HTM"));
    crea(2);
    EXPECT_FALSE(registro.contains(QStringLiteral("carica:mnuProva.HTM")));
    EXPECT_TRUE(host->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    bar->ButtonANNULLA()->click();
    EXPECT_FALSE(host->isVisible());
}

// ---- Properties, buttons, keys -------------------------------------------

TEST_F(ExplorerBarTest, SchedaInputSoloSuSchedeEsistenti)
{
    avvia(ElementiValidi(2), 2);
    // Indexes start at zero, so with two cards 2 is the first invalid one. The value is ignored
    // and the host hears no event.
    bar->SchedaInput(2); // one past the last card
    EXPECT_EQ(bar->SchedaInput(), 0);
    EXPECT_TRUE(registro.isEmpty());
    bar->SchedaInput(1);
    EXPECT_EQ(bar->SchedaInput(), 1);
    EXPECT_TRUE(registro.contains("SchedaVisualizza:2:1"));
    bar->SchedaStampa(0); // no print cards
    EXPECT_EQ(bar->SchedaStampa(), fvExplorerBar::Nessuna);
}

TEST_F(ExplorerBarTest, OKSalvaEChiudeOppureResta)
{
    avvia();
    bar->ContinuaSuConferma = true;
    bar->Conferma();
    // Conferma asks the host about changes first and stores afterwards. With ContinuaSuConferma
    // the host then stays open with the OK button and the menu usable again; without it the same
    // call closes the host.
    EXPECT_EQ(registro, QStringList({"SchedaModificata", "SchedaConferma"}));
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(bar->ButtonOK()->isEnabled());
    EXPECT_TRUE(bar->Enabled());

    bar->ContinuaSuConferma = false;
    bar->Conferma();
    EXPECT_FALSE(host->isVisible());
}

TEST_F(ExplorerBarTest, EnabledSpegneMenuEPulsanti)
{
    avvia();
    bar->Enabled(false);
    EXPECT_FALSE(bar->Enabled());
    EXPECT_FALSE(bar->ButtonOK()->isEnabled());
    EXPECT_FALSE(bar->ButtonANNULLA()->isEnabled());
    EXPECT_EQ(host->cursor().shape(), Qt::ForbiddenCursor);
    // Closed from its window while OK is off: the host stays; by program code it may go.
    EXPECT_FALSE(static_cast<BarProva *>(bar)->RichiestaChiusura(true));
    EXPECT_TRUE(static_cast<BarProva *>(bar)->RichiestaChiusura(false));
    bar->Enabled(true);
    EXPECT_TRUE(bar->Enabled());
    EXPECT_EQ(host->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ExplorerBarTest, ChiusuraDallaFinestraConSchedaModificata)
{
    // Answer to the save question, whether the host may close, and whether the card is stored:
    // Cancel keeps the host open, No closes without storing, Yes stores and closes.
    struct Caso {
        fv::MsgAnswer risposta;
        bool chiusa;
        bool salvata;
    } casi[] = {{fv::vbCancel, false, false}, {fv::vbNo, true, false}, {fv::vbYes, true, true}};
    for (const Caso &c : casi) {
        crea(2);
        host->nInput = 1;
        pagina->Completa(ElementiValidi(2));
        registro.clear();
        bar->aDati(0)->CampoModificato(true);
        domande.answer(c.risposta, QStringLiteral("Salvare le modifiche prima di chiudere?"));
        EXPECT_EQ(static_cast<BarProva *>(bar)->RichiestaChiusura(true), c.chiusa);
        EXPECT_EQ(registro.contains("SchedaConferma"), c.salvata);
        host.reset();
    }
    // Closed by program code: no question.
    crea(2);
    host->nInput = 1;
    pagina->Completa(ElementiValidi(2));
    bar->aDati(0)->CampoModificato(true);
    // QWidget::close() returns true only when the close was accepted. No answer is scripted,
    // because this way of closing must not ask although the field is modified.
    EXPECT_TRUE(host->close());
}

TEST_F(ExplorerBarTest, ITastiDellaPaginaRestanoAllaPagina)
{
    avvia();
    QWidget *vista = pagina->Vista();
    // A widget without a focus policy takes no keyboard focus from the user; the strong one lets
    // the view behave like a real page that is being typed into.
    vista->setFocusPolicy(Qt::StrongFocus);
    QApplication::setActiveWindow(host.get());
    vista->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vista->hasFocus(); }, 5000));
    // The same key closes the host when it is pressed in one of its line edits, as
    // EscConTastoDisabilitato shows. Inside the page it belongs to the page.
    QTest::keyClick(vista, Qt::Key_Escape);
    EXPECT_TRUE(host->isVisible());
}

TEST_F(ExplorerBarTest, EscConTastoDisabilitato)
{
    avvia();
    QApplication::setActiveWindow(host.get());
    host->campi[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->campi[0]->hasFocus(); }, 5000));
    // Works for a single key press: the first Esc is swallowed and clears the flag, the second
    // closes the host.
    bar->DisabilitaTastoESC = true;
    QTest::keyClick(host->campi[0], Qt::Key_Escape);
    EXPECT_FALSE(bar->DisabilitaTastoESC);
    EXPECT_TRUE(host->isVisible());
    QTest::keyClick(host->campi[0], Qt::Key_Escape);
    EXPECT_FALSE(host->isVisible());
}

TEST_F(ExplorerBarTest, TastiPaginaEF8)
{
    avvia(ElementiValidi(2), 2);
    QApplication::setActiveWindow(host.get());
    host->campi[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->campi[0]->hasFocus(); }, 5000));
    QTest::keyClick(host->campi[0], Qt::Key_PageUp); // the first card: nothing
    EXPECT_EQ(bar->SchedaInput(), 0);
    QTest::keyClick(host->campi[0], Qt::Key_PageDown);
    EXPECT_EQ(bar->SchedaInput(), 1);
    // The focus moves along because the first line edit belongs to the card that has just been
    // left.
    host->campi[1]->setFocus();
    QTest::keyClick(host->campi[1], Qt::Key_PageDown); // the last card: nothing
    EXPECT_EQ(bar->SchedaInput(), 1);
    registro.clear();
    QTest::keyClick(host->campi[1], Qt::Key_F8);
    // F8 does not call the host directly. It sets the title "#CMD:Stampa1" in the page, and the
    // command then comes back the same way as a click on a link.
    EXPECT_EQ(registro.first(), "titolo:#CMD:Stampa1");
    EXPECT_TRUE(comandi().contains("MenuComando:2:Stampa:1"));
}

TEST_F(ExplorerBarTest, StampaSalvaPrimaLaSchedaModificata)
{
    crea(2);
    host->nInput = 1;
    ElementiPagina e = ElementiValidi(2);
    // One macro is needed so that a completed command sends a message. Without it the empty list
    // of messages below would say nothing about whether the command stopped.
    e.testi[QStringLiteral("TotaleMacro")] = QStringLiteral("1");
    e.testi[QStringLiteral("Macro1")] = QStringLiteral("fvInput1");
    pagina->Completa(e);
    bar->aDati(0)->CampoModificato(true);
    // A required field that is empty makes the save before printing fail. The host has already
    // heard the command by then, but nothing is stored and the command goes no further, so no
    // macros follow.
    bar->aDati(0)->Obbligatorio(true).DisableTooltip(true); // empty: the silent save fails
    registro.clear();
    pagina->Assegna(QStringLiteral("#CMD:Stampa1"));
    EXPECT_EQ(comandi(), QStringList({"MenuComando:2:Stampa:1"}));
    EXPECT_FALSE(registro.contains("SchedaConferma"));
    EXPECT_TRUE(messaggi().isEmpty());

    host->campi[0]->setText(QStringLiteral("pieno"));
    // Marked as modified again so that there is something to save; with the text filled in, the
    // save succeeds and the command runs to its end.
    bar->aDati(0)->CampoModificato(true);
    registro.clear();
    pagina->Assegna(QStringLiteral("#CMD:Stampa1"));
    EXPECT_TRUE(registro.contains("SchedaConferma"));
    EXPECT_FALSE(messaggi().isEmpty());
}

TEST_F(ExplorerBarTest, Intestazione)
{
    avvia();
    bar->Intestazione(QStringLiteral("ROSSI & C. SNC"));
    // A short heading gets a line break in front and two blanks behind, and the ampersand stays
    // single. The 400 letters below are too long for this and are shown unchanged.
    EXPECT_EQ(bar->BarraTitolo()->text(), QStringLiteral("\nROSSI & C. SNC  "));
    const QString lunga = QString(400, u'M');
    bar->Intestazione(lunga);
    EXPECT_EQ(bar->BarraTitolo()->text(), lunga);
    bar->Intestazione(QStringLiteral("<b>x</b>"));
    // Plain text keeps a heading that contains tags from being rendered as markup.
    EXPECT_EQ(bar->BarraTitolo()->textFormat(), Qt::PlainText);
}

TEST_F(ExplorerBarTest, DatiValidateFermaSulCampoErrato)
{
    crea(2);
    host->nInput = 2;
    pagina->Completa(ElementiValidi(2));
    bar->aDati(1)->Obbligatorio(true); // on card 2, empty
    bar->aDati(1)->DisableTooltip(true);
    registro.clear();
    bool annulla = false;
    // Without an index the fields are checked in turn. Field 1 is required and empty, so the check
    // stops there, switches from card 0 to card 1 and does not call the host's own check.
    bar->DatiValidate(annulla);
    EXPECT_TRUE(annulla);
    EXPECT_EQ(bar->SchedaInput(), 1); // the failing field's card is shown
    EXPECT_FALSE(registro.contains("SchedaValidate"));

    // One field alone, the sound one: the host's check follows.
    registro.clear();
    // Still true from the call above; reset so that the result belongs to the second call.
    annulla = false;
    bar->DatiValidate(annulla, 0);
    EXPECT_FALSE(annulla);
    EXPECT_EQ(registro.filter(QStringLiteral("SchedaValidate")).size(), 1);
    // With nInput = 2 the valid indexes are 0 and 1; beyond them the caller gets a null pointer.
    EXPECT_EQ(bar->aDati(2), nullptr);
}

TEST_F(ExplorerBarTest, FinestraPrecedenteRiabilitata)
{
    QWidget precedente;
    precedente.show();
    // The window must be active before the host opens, since that is how the control knows which
    // one to disable and to enable again when the host closes.
    QApplication::setActiveWindow(&precedente);
    avvia();
    EXPECT_FALSE(precedente.isEnabled());
    bar->ButtonANNULLA()->click();
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(precedente.isEnabled());
}

} // namespace
