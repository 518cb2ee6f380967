// The record cycle on the input cards: the order of the host's events and of
// the messages to the page on each road, the save modes and question, the
// card header, the list's position after each step.
#include "BancoExplorer.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace dicor;
using namespace explorertest;

namespace {

// The wording goes along with each scripted answer in this test program, so a new wording of the
// bar's question has to be followed here.
const QString kDomanda = QStringLiteral("Alcuni dati sono stati modificati. Salvare le modifiche prima di chiudere?");

} // namespace

// Adds nothing to the bench. It gives the plain tests, the roads and the save modes one common
// fixture type, and it is the type through which a road's preparation receives the running test.
class CicloTest : public BancoExplorer {};

// One road: how it is prepared, what starts it, and the events, messages
// and list row that follow.
struct Strada {
    // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores, as GoogleTest requires.
    const char *nome;
    // Also decides whether rigaDopo is compared: on a road without a list the -1 is just a filler.
    bool elenco;
    // May be null. Whatever it makes the host record is cleared before the action, so its events
    // do not belong in eventi.
    std::function<void(CicloTest &)> prepara;
    // The single step under test. It is called without a check, so each road must have one.
    std::function<void(BarBanco &)> azione;
    // The complete sequence, compared for equality: an extra, missing or displaced entry fails the
    // road.
    QStringList eventi;
    int32_t rigaDopo; // the list's current Id afterwards (-1: none)
    // Written as a number: the roads that end on a card hold 2, those that end on the list hold 3.
    int vistaDopo;
};

// The lambdas of the table are not members of the fixture, so they reach the bar, host, scripted
// answers and fake list through these public functions.
class StradeTest : public CicloTest, public ::testing::WithParamInterface<Strada> {
public:
    BarBanco &Bar() { return *bar; }
    HostRegistra &Host() { return *host; }
    fvtest::ScriptedInteraction &Domande() { return domande; }
    ElencoFinto &Elenco() { return elenco; }
    void Modifica() { modifica(); }
    void Pulisci() { registro.clear(); }
};

TEST_P(StradeTest, EventiEMessaggi)
{
    const Strada &s = GetParam();
    avvia(2, s.elenco);
    // An empty std::function tests as false, so a road with nullptr starts from the state avvia
    // leaves.
    if (s.prepara)
        s.prepara(*this);
    // Must stay between preparation and action: opening a card records events of its own, which
    // would otherwise come before the expected ones.
    registro.clear();
    s.azione(*bar);
    EXPECT_EQ(eventi(), s.eventi);
    if (s.elenco) {
        EXPECT_EQ(elenco.IdCorrente(), s.rigaDopo);
    }
    EXPECT_EQ(bar->Visualizza(), s.vistaDopo);
}

namespace {

// Opens the list's current row on the card.
void Apri(CicloTest &t)
{
    // Strada is declared before StradeTest, which takes it as its parameter, so the callbacks get
    // the base type. The cast holds because the test body above passes a StradeTest; handing in
    // another CicloTest would be undefined behaviour.
    static_cast<StradeTest &>(t).Bar().ApriScheda(0);
}

// The change has to come after the opening, since a record just loaded counts as unmodified.
void ApriModificata(CicloTest &t)
{
    auto &s = static_cast<StradeTest &>(t);
    s.Bar().ApriScheda(0);
    s.Modifica();
}

} // namespace

// The fake list starts on Id 10, followed by 20 and 30, and its pos counts from zero. In the
// events the Id comes first: "SelezioneValidate:20:2" is the host being asked about record 20. The
// last argument names each test after its road.
INSTANTIATE_TEST_SUITE_P(
    Strade, StradeTest,
    ::testing::Values(
        Strada{"NuovoDallElenco", true, nullptr, [](BarBanco &b) { b.NuovaScheda(); },
               {"SchedaAggiungi", "msg:InsertMode", "SchedaAzzera:Nuovo inserimento", "msg:EditMode1",
                "SchedaVisualizza:2:0"},
               10, 2},
        Strada{"NuovoDaSchedaModificata", true,
               [](CicloTest &t) {
                   // The host is asked for the new record first, and the question about the old
                   // one comes after. With Yes the old card is validated and stored before
                   // "msg:InsertMode" reaches the page, so its data is not cleared unsaved.
                   ApriModificata(t);
                   static_cast<StradeTest &>(t).Domande().answer(fv::vbYes, kDomanda);
               },
               [](BarBanco &b) { b.NuovaScheda(); },
               {"SchedaAggiungi", "SchedaModificata", "SchedaValidate", "SchedaConferma", "msg:InsertMode",
                "SchedaAzzera:Nuovo inserimento", "msg:EditMode1", "SchedaVisualizza:2:0"},
               10, 2},
        Strada{"NuovoRifiutatoDallElenco", true,
               [](CicloTest &t) { static_cast<StradeTest &>(t).Host().rifiutaAggiungi = true; },
               [](BarBanco &b) { b.NuovaScheda(); }, {"SchedaAggiungi", "msg:EditModeOFF"}, 10, 3},
        Strada{"ApriRiga", true, nullptr, [](BarBanco &b) { b.ApriScheda(0); },
               {"SelezioneValidate:10:2", "SchedaCarica:10:1", "msg:EditMode1", "SchedaVisualizza:2:0"}, 10, 2},
        Strada{"ApriRigaRifiutata", true,
               [](CicloTest &t) { static_cast<StradeTest &>(t).Host().rifiutaSelezione = true; },
               [](BarBanco &b) { b.ApriScheda(0); }, {"SelezioneValidate:10:2", "msg:EditModeOFF"}, 10, 3},
        Strada{"ApriSenzaElenco", false, nullptr, [](BarBanco &b) { b.ApriScheda(0); },
               {"SchedaAzzera:", "SchedaCarica:0:1", "msg:EditMode1", "SchedaVisualizza:2:0"}, -1, 2},
        Strada{"OKSullaScheda", true, Apri, [](BarBanco &b) { b.PremiPulsante(0); },
               {"SchedaModificata", "SchedaValidate", "SchedaConferma", "msg:EditModeOFF", "SchedaVisualizza:3:255"},
               10, 3},
        Strada{"AnnullaSenzaModifiche", true, Apri, [](BarBanco &b) { b.PremiPulsante(1); },
               {"SchedaModificata", "msg:EditModeOFF", "SchedaVisualizza:3:255"}, 10, 3},
        Strada{"AnnullaModificataNo", true,
               [](CicloTest &t) {
                   // The events equal those of AnnullaSenzaModifiche: after No there is neither
                   // SchedaValidate nor SchedaConferma, and the list comes back on the same row.
                   ApriModificata(t);
                   static_cast<StradeTest &>(t).Domande().answer(fv::vbNo, kDomanda);
               },
               [](BarBanco &b) { b.PremiPulsante(1); },
               {"SchedaModificata", "msg:EditModeOFF", "SchedaVisualizza:3:255"}, 10, 3},
        Strada{"Successivo", true, Apri, [](BarBanco &b) { b.RecordSuccessivo(); },
               {"SchedaModificata", "SelezioneValidate:20:2", "SchedaCarica:20:1", "msg:EditMode1",
                "SchedaVisualizza:2:0"},
               20, 2},
        Strada{"SuccessivoModificatoSi", true,
               [](CicloTest &t) {
                   // The save is complete before the host hears of record 20, so SchedaConferma
                   // still concerns the record being left.
                   ApriModificata(t);
                   static_cast<StradeTest &>(t).Domande().answer(fv::vbYes, kDomanda);
               },
               [](BarBanco &b) { b.RecordSuccessivo(); },
               {"SchedaModificata", "SchedaValidate", "SchedaConferma", "SelezioneValidate:20:2", "SchedaCarica:20:1",
                "msg:EditMode1", "SchedaVisualizza:2:0"},
               20, 2},
        Strada{"SuccessivoAnnullato", true,
               [](CicloTest &t) {
                   // Cancel stops the step before the list moves: nothing follows
                   // SchedaModificata, the row is still 10 and the card stays open.
                   ApriModificata(t);
                   static_cast<StradeTest &>(t).Domande().answer(fv::vbCancel, kDomanda);
               },
               [](BarBanco &b) { b.RecordSuccessivo(); }, {"SchedaModificata"}, 10, 2},
        Strada{"SuccessivoRifiutatoMostraLElenco", true,
               [](CicloTest &t) {
                   // The refusal is switched on after the opening, because opening asks the same
                   // SelezioneValidate and would itself be refused. Here the list has already
                   // moved when the host says no, so it ends on 20 with the list shown instead of
                   // the card.
                   Apri(t);
                   static_cast<StradeTest &>(t).Host().rifiutaSelezione = true;
               },
               [](BarBanco &b) { b.RecordSuccessivo(); },
               {"SchedaModificata", "SelezioneValidate:20:2", "msg:EditModeOFF", "msg:EditModeOFF",
                "SchedaVisualizza:3:255"},
               20, 3},
        Strada{"PrecedenteSullaPrima", true, Apri, [](BarBanco &b) { b.RecordPrecedente(); }, {"SchedaModificata"},
               10, 2},
        Strada{"SuccessivoSullUltima", true,
               [](CicloTest &t) {
                   // The position is set first, so that the card opened is the last record, 30.
                   // The bar still asks whether the card was modified, but with no row to go to it
                   // loads nothing and keeps the card.
                   static_cast<StradeTest &>(t).Elenco().pos = 2;
                   Apri(t);
               },
               [](BarBanco &b) { b.RecordSuccessivo(); }, {"SchedaModificata"}, 30, 2},
        // In the list the commands only move the list, within its rows.
        Strada{"SuccessivoNellElenco", true, nullptr, [](BarBanco &b) { b.RecordSuccessivo(); }, {}, 20, 3},
        Strada{"PrecedenteNellElencoSullaPrima", true, nullptr, [](BarBanco &b) { b.RecordPrecedente(); }, {}, 10,
               3},
        Strada{"EliminaDallaScheda", true, Apri, [](BarBanco &b) { b.EliminaRecord(); },
               {"SchedaElimina:10", "msg:EditModeOFF", "SchedaVisualizza:3:255"}, 20, 3},
        Strada{"EliminaDallElenco", true, nullptr, [](BarBanco &b) { b.EliminaRecord(); },
               {"SelezioneValidate:10:3", "SchedaElimina:10"}, 20, 3},
        Strada{"EliminaRifiutataDalHost", true,
               [](CicloTest &t) {
                   // Position 1 is Id 20. The host refuses inside SchedaElimina, so that event is
                   // still recorded, but the row stays. In EliminaNonConsentita the refusal comes
                   // earlier, at SelezioneValidate, and SchedaElimina is never reached.
                   static_cast<StradeTest &>(t).Elenco().pos = 1;
                   static_cast<StradeTest &>(t).Host().rifiutaElimina = true;
               },
               [](BarBanco &b) { b.EliminaRecord(); }, {"SelezioneValidate:20:3", "SchedaElimina:20"}, 20, 3},
        Strada{"EliminaNonConsentita", true,
               [](CicloTest &t) { static_cast<StradeTest &>(t).Host().rifiutaSelezione = true; },
               [](BarBanco &b) { b.EliminaRecord(); }, {"SelezioneValidate:10:3", "msg:EditModeOFF"}, 10, 3},
        // A new record that was never stored is no row of the list.
        Strada{"EliminaNuovoNonSalvato", true,
               [](CicloTest &t) { static_cast<StradeTest &>(t).Bar().NuovaScheda(); },
               [](BarBanco &b) { b.EliminaRecord(); }, {}, 10, 2}),
    [](const auto &info) { return std::string(info.param.nome); });

// After a delete the list is read again, and the bar must choose a row near the one that is gone.
// The fake list plays the database: dopoRiesecuzione holds the rows the second reading finds.
TEST_F(CicloTest, EliminaLUltimaRigaLasciaLaNuovaUltima)
{
    avvia(1, true);
    elenco.pos = 2;
    elenco.cambiaDopoRiesecuzione = true;
    // Id 30 was the last row and nothing follows it, so the position falls back to 20.
    elenco.dopoRiesecuzione = {{10, {}}, {20, {}}};
    bar->EliminaRecord();
    EXPECT_EQ(elenco.IdCorrente(), 20);
    // Deleting the row before the last finds the one that followed.
    elenco.righe = {{10, {}}, {20, {}}, {30, {}}};
    elenco.pos = 1;
    // Id 20 stood between the others; 30 followed it and becomes current, not 10.
    elenco.dopoRiesecuzione = {{10, {}}, {30, {}}};
    bar->EliminaRecord();
    EXPECT_EQ(elenco.IdCorrente(), 30);
}

// With no current row there is nothing to open, so ApriScheda takes the road of a new record and
// its first event is SchedaAggiungi.
TEST_F(CicloTest, ElencoVuotoModificaIniziaUnNuovoRecord)
{
    elenco = ElencoFinto{};
    avvia(1, true);
    bar->ApriScheda(0);
    EXPECT_EQ(eventi().value(0), "SchedaAggiungi");
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    registro.clear();
    // The new record was never stored, so the delete must not reach the host at all.
    bar->EliminaRecord();
    EXPECT_TRUE(eventi().isEmpty());
}

// The save modes: mode and whether the card was modified, and what follows.
struct CasoSalvataggio {
    // As the table below shows, 0 saves without asking, 1 neither saves nor asks, 2 asks when the
    // card is modified, and 3 saves a modified card without asking.
    int32_t nChiusura;
    // Set in mode 0 it limits the save to a modified card; the table does not try it with the
    // other modes.
    bool lSeModificata;
    bool modificata;
    std::optional<fv::MsgAnswer> risposta; // the question was asked, with this answer
    bool salvata;
    // False means that the caller must not go on. That happens after Cancel; No gives true,
    // because leaving without saving is a valid choice.
    bool risultato;
    // False in mode 1, where the host is not even asked whether the card changed.
    bool eventoModificata;
};

class ModiSalvataggio : public CicloTest, public ::testing::WithParamInterface<CasoSalvataggio> {};

TEST_P(ModiSalvataggio, ChiesteSalvateRisultato)
{
    const auto &c = GetParam();
    avvia(1, false);
    if (c.modificata)
        modifica();
    // The answer has to be waiting before SalvaScheda runs, since the question comes up inside
    // that call.
    if (c.risposta)
        domande.answer(*c.risposta, kDomanda);
    registro.clear();
    EXPECT_EQ(bar->SalvaScheda(c.nChiusura, c.lSeModificata), c.risultato);
    EXPECT_EQ(registro.contains(QStringLiteral("SchedaConferma")), c.salvata);
    EXPECT_EQ(registro.contains(QStringLiteral("SchedaModificata")), c.eventoModificata);
    // Catches a question that is left out as well as one that is put twice.
    EXPECT_EQ(domande.asked().size(), c.risposta ? 1 : 0);
    if (c.risposta) {
        EXPECT_EQ(domande.asked().value(0).style, fv::vbYesNoCancel | fv::vbQuestion);
    }
    // Saving leaves the modified flags as they were.
    if (c.modificata) {
        EXPECT_TRUE(bar->aDati(0)->CampoModificato());
    }
}

// Example: {2, false, true, vbNo, false, true, true} modifies a field, answers No, and expects one
// question, no SchedaConferma, a true result and a SchedaModificata event.
INSTANTIATE_TEST_SUITE_P(
    Modi, ModiSalvataggio,
    ::testing::Values(
        // nChiusura, lSeModificata, modified, question, saved, result, SchedaModificata
        CasoSalvataggio{0, false, false, std::nullopt, true, true, true},
        CasoSalvataggio{0, true, false, std::nullopt, false, true, true},
        CasoSalvataggio{0, false, true, std::nullopt, true, true, true},
        CasoSalvataggio{0, true, true, std::nullopt, true, true, true},
        CasoSalvataggio{1, false, false, std::nullopt, false, true, false},
        CasoSalvataggio{1, false, true, std::nullopt, false, true, false},
        CasoSalvataggio{2, false, false, std::nullopt, false, true, true},
        CasoSalvataggio{2, false, true, fv::vbYes, true, true, true},
        CasoSalvataggio{2, false, true, fv::vbNo, false, true, true},
        CasoSalvataggio{2, false, true, fv::vbCancel, false, false, true},
        CasoSalvataggio{3, false, false, std::nullopt, false, true, true},
        CasoSalvataggio{3, false, true, std::nullopt, true, true, true}));

TEST_F(CicloTest, SchedaNonModificataPerIlHostNonChiede)
{
    avvia(1, false);
    modifica();
    // The host's reply to SchedaModificata outweighs the field's own flag: mode 2 would ask about
    // this field, but the host calls the card unmodified.
    host->modificata = false;
    EXPECT_TRUE(bar->SalvaScheda(2, false));
    EXPECT_TRUE(domande.asked().isEmpty());
    EXPECT_FALSE(registro.contains(QStringLiteral("SchedaConferma")));
}

TEST_F(CicloTest, CampoRifiutatoFermaIlSalvataggio)
{
    avvia(1, true);
    bar->ApriScheda(0);
    // The refusal comes at SchedaValidate, so SchedaConferma must not follow and the card must
    // stay open with its data.
    host->rifiutaValidazione = true;
    registro.clear();
    bar->PremiPulsante(0);
    EXPECT_EQ(eventi(), QStringList({"SchedaModificata", "SchedaValidate"}));
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
}

TEST_F(CicloTest, SalvataggioRitrovaIlRecordNellElenco)
{
    avvia(1, true);
    bar->NuovaScheda();
    // The Id under which the host stores the new record. It is a row of the fake list, so after
    // the save the list must move there from 10.
    host->idDopoConferma = 30;
    QCursor durante;
    // Runs inside SchedaConferma, the moment when the wait cursor has to be showing; a look after
    // PremiPulsante returns could not tell.
    host->inConferma = [&] { durante = host->cursor(); };
    registro.clear();
    // OK on a new record stores it, then starts the next one.
    bar->PremiPulsante(0);
    EXPECT_EQ(durante.shape(), Qt::WaitCursor);
    EXPECT_EQ(elenco.IdCorrente(), 30);
    EXPECT_EQ(eventi(), QStringList({"SchedaModificata", "SchedaValidate", "SchedaConferma", "SchedaAggiungi",
                                     "msg:InsertMode", "SchedaAzzera:Nuovo inserimento", "msg:EditMode1",
                                     "SchedaVisualizza:2:0"}));
    // The card already belongs to the next new record, which has no Id yet, although the list
    // stands on 30.
    EXPECT_EQ(bar->IdScheda(), 0);
}

TEST_F(CicloTest, NuovoAutomaticoRifiutatoRimostraLaScheda)
{
    avvia(2, true);
    bar->NuovaScheda();
    bar->MostraSchedaInput(1, QString());
    // Set after NuovaScheda, so that the first new record is accepted and just the automatic one
    // that follows the save is refused.
    host->rifiutaAggiungi = true;
    registro.clear();
    bar->PremiPulsante(0);
    // The save itself succeeds; then the card that was showing returns instead of the list. The
    // page message counts cards from one, while the event and SchedaInput count from zero, so
    // "EditMode2" and ":1" are the same card.
    EXPECT_EQ(eventi(), QStringList({"SchedaModificata", "SchedaValidate", "SchedaConferma", "SchedaAggiungi",
                                     "msg:EditModeOFF", "msg:EditMode2", "SchedaVisualizza:2:1"}));
    EXPECT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
    EXPECT_EQ(bar->SchedaInput(), 1);
    EXPECT_EQ(bar->ButtonANNULLA()->text(), "&Annulla");
}

TEST_F(CicloTest, IntestazioneDellaRiga)
{
    QHash<QString, CampoElenco> campi;
    // Amounts are whole numbers of ten-thousandths: 12345000 / 10000 = 1234.5, shown as
    // "1.234,50".
    campi[QStringLiteral("Importo")] = {CampoElenco::Valuta, QVariant::fromValue<qlonglong>(12345000)};
    campi[QStringLiteral("Data")] = {CampoElenco::Data, QDate(2015, 3, 5)};
    campi[QStringLiteral("Nome")] = {CampoElenco::Altro, QStringLiteral("Rossi")};
    ElencoFinto e{7};
    e.righe[0].campi = campi;
    // The stray spaces are deliberate input: names are trimmed before the lookup.
    const QStringList nomi{QStringLiteral("Importo"), QStringLiteral(" Data"), QStringLiteral("Nome ")};
    EXPECT_EQ(TestoIntestazione(nomi, e), "Euro 1.234,50 - 05/03/2015 - Rossi");
    // A null value gives an empty text but keeps its place, so the separator before it remains.
    e.righe[0].campi[QStringLiteral("Nome")].valore = QVariant();
    EXPECT_EQ(TestoIntestazione(nomi, e), "Euro 1.234,50 - 05/03/2015 - ");
    e.righe[0].campi[QStringLiteral("Importo")].valore = QVariant::fromValue<qlonglong>(-50000);
    // The minus sign goes before the currency name, not before the digits.
    EXPECT_EQ(TestoIntestazione({QStringLiteral("Importo")}, e), "-Euro 5,00");
}

TEST_F(CicloTest, CaricaConIntestazioneEdAltraScheda)
{
    elenco.righe[0].campi[QStringLiteral("Nome")] = {CampoElenco::Altro, QStringLiteral("Rossi")};
    // The header fields come from the page.
    host = std::make_unique<HostRegistra>(&registro, 2);
    bar = new BarBanco(host.get());
    bar->elenco = &elenco;
    host->show();
    auto e = ElementiBanco(2, true);
    // Has to be in the elements before Completa hands them over, which is why this test builds the
    // bench by hand instead of calling avvia.
    e.testi[QStringLiteral("CampiIntestazione")] = QStringLiteral("Nome");
    pagina->Completa(e);
    // The host names the card counting from one; SchedaInput below reports the same card as 1,
    // counting from zero.
    host->schedaDaMostrare = 2;
    registro.clear();
    bar->ApriScheda(0);
    EXPECT_EQ(host->ultimaIntestazione, "Rossi");
    EXPECT_EQ(bar->BarraTitolo()->text().trimmed(), "Rossi");
    EXPECT_EQ(bar->SchedaInput(), 1);
    EXPECT_EQ(bar->IDRecord(), 10);
    // Opened from the list, Annulla has the focus.
    EXPECT_EQ(host->focusWidget(), bar->ButtonANNULLA());
    // Filling the fields from the record must not count as a change, or leaving an untouched card
    // would raise the question.
    EXPECT_FALSE(bar->aDati(0)->CampoModificato());
}

// Printing treats the open card like save mode 3: a modified one is stored without a question, an
// unmodified one is left alone.
TEST_F(CicloTest, StampaSalvaSoloUnaSchedaModificata)
{
    avvia(1, false, 1);
    pagina->Assegna(QStringLiteral("#CMD:Stampa1"));
    EXPECT_FALSE(registro.contains(QStringLiteral("SchedaConferma")));
    bar->MostraSchedaStampa(2);
    modifica();
    registro.clear();
    pagina->Assegna(QStringLiteral("#CMD:Stampa1"));
    EXPECT_TRUE(registro.contains(QStringLiteral("SchedaConferma")));
    EXPECT_TRUE(domande.asked().isEmpty());
}

TEST_F(CicloTest, ModificaSchedaInAttesaFinisceConIlHost)
{
    host = std::make_unique<HostRegistra>(&registro, 1);
    bar = new BarBanco(host.get());
    host->show();
    // The host goes away while the wait runs: the wait ends.
    QTimer::singleShot(0, [this] { host.reset(); });
    bar->ModificaScheda(-1, 1, true, 0);
    // Shows that the host was destroyed during the wait. The bar was built on that host, so it
    // must not be used from here on.
    EXPECT_FALSE(host);
}
