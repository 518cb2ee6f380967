// The real main window, offscreen: commands by key, enabling by state, page
// check marks, status bar, recent list and progress.
#include "app/BloccoArchivio.h"
#include "app/ComandiPrincipali.h"
#include "app/ServiziComandi.h"
#include "app/ui/frmMain.h"
#include "app/ui/IconeComandi.h"
#include "app/ui/StileProgramma.h"
#include "pageimages/cDicor2016.h"
#include "platform/FvError.h"
#include "common/ScriptedInteraction.h"
#include "DatabaseFixture.h"
#include "app/FinestraPrincipale.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/ProgramSettings.h"
#include "classlib/cMRUFileList.h"
#include "platform/Places.h"
#include "tests/app/MontaggiDiProva.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>

using namespace dicor;

namespace {

// The recent list as stored in the program's settings.
cMRUFileList listaSalvata()
{
    cMRUFileList l;
    cRegistry r = fvsettings::programRegistry();
    l.Load(r);
    return l;
}

void salvaLista(const QStringList &voci)
{
    cMRUFileList l;
    l.setMaxFileCount(4);
    for (auto it = voci.rbegin(); it != voci.rend(); ++it)
        l.AddFile(*it);
    cRegistry r = fvsettings::programRegistry();
    ASSERT_TRUE(l.Save(r));
}

// Every routine of the other parts records its call; opening and closing
// behave as the declaration routines do towards the window.
class FinestraMain : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        servizi_ = serviziComandi();
        svuotaModello();
        if (!vociIniziali().isEmpty())
            salvaLista(vociIniziali());
        finestra = std::make_unique<frmMain>();
        lista = &finestra->MRUList();
        finestra->resize(1024, 700);
        installaServizi();
    }
    void TearDown() override
    {
        finestra.reset();
        svuotaModello();
        serviziComandi() = servizi_;
        DatabaseFixture::TearDown();
    }
    static void svuotaModello()
    {
        CodiceCorrente = QString(10, u' ');
        InizializzaDati();
    }
    virtual QStringList vociIniziali() const { return {}; }

    void installaServizi()
    {
        ServiziComandi &s = serviziComandi();
        s = ServiziComandi();
        auto registra = [this](const QString &voce) { chiamate.append(voce); };
        s.NuovaDichiarazione = [=](bool ivc) { registra(QStringLiteral("Nuova(%1)").arg(ivc)); return true; };
        s.ApriElenco = [=] { registra(QStringLiteral("ApriElenco")); };
        s.ApriDichiarazione = [=](const QString &codice, bool silenzioso) {
            registra(QStringLiteral("Apri(%1,%2)").arg(codice).arg(silenzioso));
            apri(codice);
            return true;
        };
        s.ChiudiDichiarazione = [=](bool silenzioso) {
            registra(QStringLiteral("Chiudi(%1)").arg(silenzioso));
            ChiudiDichiarazione(silenzioso);
        };
        s.SalvaDichiarazione = [=] { registra(QStringLiteral("Salva")); return true; };
        s.SalvaDichiarazioneConNome = [=] { registra(QStringLiteral("SalvaConNome")); return true; };
        s.EliminaDichiarazione = [=](const QString &c, const QString &d) {
            registra(QStringLiteral("Elimina(%1,%2)").arg(c, d));
            return true;
        };
        s.EliminaDatiDichiarazione = [=] { registra(QStringLiteral("EliminaDati")); return true; };
        s.EliminaDatiComunicazione = [=] { registra(QStringLiteral("EliminaDatiIVC")); return true; };
        s.StampaDichiarazioneCorrente = [=] { registra(QStringLiteral("StampaCorrente")); };
        s.StampaDichiarazioni = [=](bool ivc) { registra(QStringLiteral("Stampa(%1)").arg(ivc)); };
        s.StampaComunicazioneCorrente = [=] { registra(QStringLiteral("StampaIVCCorrente")); };
        s.MostraPagina = [=](const QString &f) { registra(QStringLiteral("Pagina(%1)").arg(f)); };
        s.AssegnaIntermediario = [=] { registra(QStringLiteral("Intermediario")); };
        s.MostraSelezione = [=](bool st, bool ivc) { registra(QStringLiteral("Selezione(%1,%2)").arg(st).arg(ivc)); };
        s.ConfiguraPercorsoArchivi = [=](bool avvio) { registra(QStringLiteral("Archivi(%1)").arg(avvio)); };
        s.MostraServizioAssistenza = [=] { registra(QStringLiteral("Assistenza")); };
        s.MostraTeleAssistenza = [=] { registra(QStringLiteral("TeleAssistenza")); };
        s.ConfiguraAggiornamento = [=](const QString &) { registra(QStringLiteral("Aggiornamento")); return aggiornato; };
        s.ChiudiProgramma = [=] { registra(QStringLiteral("ChiudiProgramma")); };
        s.MostraGuida = [=](const QString &a) { registra(QStringLiteral("Guida(%1)").arg(a)); };
        s.MostraInformazioni = [=] { registra(QStringLiteral("Informazioni")); };
        s.ApriDocumento = [=](const QString &d) { registra(QStringLiteral("Documento(%1)").arg(d)); };
    }

    // Opens a return as the declaration routines do: the model filled, the
    // recent entry added, then commands, status bar and recent items.
    void apri(const QString &codice, const QString &cognome = QStringLiteral("ROSSI"),
              const QString &nome = QStringLiteral("MARIO"), const QString &cf = QStringLiteral("RSSMRA80A01H501U"))
    {
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, QStringLiteral("B12"), cognome);
        AggiungiDato(collIVA, QStringLiteral("B13"), nome);
        AggiungiDato(collIVA, QStringLiteral("B2"), cf);
        AggiungiDato(collIVA, QStringLiteral("B29"), 1);
        finestraPrincipale().AggiungiRecente(DescrizioneDichiarazione(true, true));
        finestraPrincipale().DisplayMRUList();
        finestraPrincipale().AttivaOpzione(0, true);
        finestraPrincipale().AggiornaStatusBar();
    }
    static void dato(DatiQuadro &quadro, const char *campo) { AggiungiDato(quadro, QString::fromLatin1(campo), QStringLiteral("1")); }
    static void moduli(int n)
    {
        AggiungiDato(collIVA, QStringLiteral("B29"), n);
        RidimensionaModuli();
    }

    QStringList esegui(const QString &chiave)
    {
        chiamate.clear();
        finestra->EsegueOpzione(chiave);
        return chiamate;
    }

    bool abilitata(const QString &chiave) const { return finestra->vocemenu(chiave)->isEnabled(); }
    bool segnata(const QString &chiave) const { return finestra->vocemenu(chiave)->isChecked(); }
    QLabel *pannello(const QString &chiave) const { return finestra->pannello(chiave); }

    cMRUFileList *lista = nullptr;
    std::unique_ptr<frmMain> finestra;
    QStringList chiamate;
    bool aggiornato = false;

private:
    ServiziComandi servizi_;
};

const QStringList kConDichiarazione = {
    "Chiudi",     "Salva",      "SalvaConNome", "Elimina",  "StampaSingolaIVC", "StampaSingola",
    "QuadroComunicazione", "QuadroInformativa", "QuadroDatiAnagrafici", "QuadroAttestazioni",
    "QuadroVA",   "QuadroVB",   "QuadroVC",     "QuadroVD", "QuadroVE", "QuadroVF", "QuadroVJ",
    "QuadroVH",   "QuadroVK",   "QuadroVL",     "QuadroVT", "QuadroVX", "QuadroVO"};
const QStringList kSempre = {"Nuovo", "NuovoIVA", "NuovoIVC", "Apri", "StampaTutteIVC", "Esci",
                             "AssegnaIntermediario", "TelematicoComunicazione", "CreaTelematico",
                             "Aggiornamento", "ServizioAssistenza", "TeleAssistenza", "Guida",
                             "IstruzioniComunicazione", "Novità", "IstruzioniDichiarazione",
                             "Internet", "E-Mail", "Storico", "Informazioni"};

} // namespace

TEST_F(FinestraMain, AllAvvioNessunaDichiarazioneAperta)
{
    EXPECT_EQ(finestra->windowTitle(), TitoloProgramma());
    EXPECT_EQ(lista->MaxFileCount(), 4);
    EXPECT_EQ(lista->FileCount(), 0);

    for (const QString &k : kConDichiarazione)
        EXPECT_FALSE(abilitata(k)) << k.toStdString();
    for (const QString &k : kSempre)
        EXPECT_TRUE(abilitata(k)) << k.toStdString();
    EXPECT_TRUE(abilitata("ConfigurazioneRete"));
    EXPECT_FALSE(abilitata("EliminaIVA"));
    EXPECT_FALSE(abilitata("StampaTutte"));
    for (const QString &k : ChiaviPagine())
        EXPECT_FALSE(segnata(k)) << k.toStdString();

    // Toolbars: the state buttons disabled, the page band hidden.
    for (const char *k : {"Chiudi", "Salva", "EliminaIVA"})
        EXPECT_FALSE(finestra->pulsante(0, k)->isEnabled()) << k;
    for (const char *k : {"NuovoIVA", "Apri", "StampaSingola", "TeleAssistenza", "Esci"})
        EXPECT_TRUE(finestra->pulsante(0, k)->isEnabled()) << k;
    EXPECT_TRUE(finestra->barraStrumenti(1)->isHidden());

    // First run: no recent entry, the four items disabled and empty.
    for (int n = 1; n <= 4; ++n) {
        QAction *a = finestra->vocemenu(QStringLiteral("MRUList%1").arg(n));
        EXPECT_FALSE(a->isEnabled());
        EXPECT_TRUE(a->text().isEmpty());
        EXPECT_FALSE(a->isChecked());
    }

    // The status bar tells the real state at once: no taxpayer panel, no
    // design placeholders.
    EXPECT_TRUE(pannello("CONTRIBUENTE")->isHidden());
    EXPECT_TRUE(pannello("MODULI")->isHidden());
    EXPECT_TRUE(pannello("MSG")->isHidden());
    EXPECT_FALSE(pannello("VALUTA")->isHidden());
    EXPECT_FALSE(pannello("VALUTA")->text().contains("xxxx"));
    EXPECT_FALSE(finestra->barProgress()->isVisible());
}

TEST_F(FinestraMain, AperturaEChiusuraCambianoLoStato)
{
    apri("ROSSI01");
    for (const QString &k : kConDichiarazione)
        EXPECT_TRUE(abilitata(k)) << k.toStdString();
    for (const QString &k : kSempre)
        EXPECT_TRUE(abilitata(k)) << k.toStdString();
    EXPECT_FALSE(abilitata("ConfigurazioneRete"));
    EXPECT_FALSE(abilitata("EliminaIVA")); // never enabled in the menu...
    EXPECT_TRUE(finestra->pulsante(0, "EliminaIVA")->isEnabled()); // ...but on the toolbar
    EXPECT_TRUE(finestra->pulsante(0, "Chiudi")->isEnabled());
    EXPECT_TRUE(finestra->pulsante(0, "Salva")->isEnabled());
    EXPECT_FALSE(finestra->barraStrumenti(1)->isHidden());

    EXPECT_FALSE(pannello("CONTRIBUENTE")->isHidden());
    EXPECT_EQ(pannello("CONTRIBUENTE")->text(), "CONTRIBUENTE: ROSSI MARIO (RSSMRA80A01H501U)");
    EXPECT_FALSE(pannello("MODULI")->isHidden());
    EXPECT_EQ(pannello("MODULI")->text(), "Numero di moduli: 1 ");
    EXPECT_TRUE(segnata("MRUList1"));

    dato(collVE(1), "VE001001");
    finestra->AttivaOpzione(0, true);
    EXPECT_TRUE(segnata("QuadroVE"));

    EXPECT_EQ(esegui("Chiudi"), QStringList{"Chiudi(0)"});
    for (const QString &k : ChiaviPagine()) {
        EXPECT_FALSE(abilitata(k)) << k.toStdString();
        EXPECT_FALSE(segnata(k)) << k.toStdString();
    }
    EXPECT_TRUE(abilitata("ConfigurazioneRete"));
    EXPECT_TRUE(finestra->barraStrumenti(1)->isHidden());
    EXPECT_TRUE(pannello("CONTRIBUENTE")->isHidden());
    EXPECT_TRUE(pannello("MODULI")->isHidden());
    EXPECT_FALSE(segnata("MRUList1"));
    // The closed return stays in the recent list.
    EXPECT_TRUE(abilitata("MRUList1"));
}

// A window shown over the main window disables it while it is open and
// enables it when it closes: the menus and buttons then follow the state of
// the return as before, submenus included.
TEST_F(FinestraMain, DopoUnaFinestraCheLaDisabilitavaIMenuSeguonoLoStato)
{
    const auto stato = [this] {
        std::map<QString, bool> abilitazioni;
        for (const QAction *a : finestra->findChildren<QAction *>())
            if (!a->property("chiave").toString().isEmpty())
                abilitazioni[a->property("chiave").toString() + u'/' + a->text()] = a->isEnabled();
        return abilitazioni;
    };
    for (const bool aperta : {false, true}) {
        SCOPED_TRACE(aperta ? "dichiarazione aperta" : "nessuna dichiarazione");
        if (aperta)
            apri("ROSSI01");
        else
            esegui("Chiudi");
        const auto prima = stato();
        ASSERT_FALSE(prima.empty());
        finestra->setEnabled(false);
        finestra->setEnabled(true);
        EXPECT_EQ(stato(), prima);
        EXPECT_EQ(abilitata("Elimina"), aperta);
        EXPECT_EQ(abilitata("ConfigurazioneRete"), !aperta);
    }
}

TEST_F(FinestraMain, SegniDellePagineSeguonoIDati)
{
    apri("ROSSI01");
    moduli(3);
    dato(collVB(1), "VB001001");
    dato(collVL(3), "VL001001");
    dato(collVT, "VT001001");
    finestra->AttivaOpzione(0, true);
    QStringList segnate;
    for (const QString &k : ChiaviPagine())
        if (segnata(k))
            segnate << k;
    EXPECT_EQ(segnate, (QStringList{"QuadroVA", "QuadroVB", "QuadroVL", "QuadroVT"}));

    // Key 1 is not defined: nothing changes.
    collVB(1).Clear();
    collVL(3).Clear();
    collVT.Clear();
    finestra->AttivaOpzione(1, false);
    EXPECT_TRUE(segnata("QuadroVL"));
    EXPECT_TRUE(abilitata("Salva"));

    // Clicking a marked page item opens the page and keeps the mark as the
    // data decide.
    dato(collVE(1), "VE001001");
    finestra->AttivaOpzione(0, true);
    for (const bool conDati : {true, false}) {
        EXPECT_EQ(segnata("QuadroVE"), conDati);
        chiamate.clear();
        finestra->vocemenu("QuadroVE")->trigger();
        EXPECT_EQ(chiamate, QStringList{"Pagina(frmQuadroVE)"});
        EXPECT_EQ(segnata("QuadroVE"), conDati);
        collVE(1).Clear();
        finestra->AttivaOpzione(0, true);
    }
}

// The instruction documents, installed by the user in a program folder of
// the test's own; the folder setting is withdrawn at the end.
struct IstruzioniInstallate {
    explicit IstruzioniInstallate(const QString &cartella, const QStringList &documenti)
    {
        QDir().mkpath(cartella);
        qputenv("DICOR_PROGRAM_DIR", cartella.toLocal8Bit());
        for (const QString &d : documenti) {
            QFile f(cartella + d);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    ~IstruzioniInstallate() { qunsetenv("DICOR_PROGRAM_DIR"); }
};

TEST_F(FinestraMain, ComandiPerChiave)
{
    apri("ROSSI01");
    const IstruzioniInstallate istruzioni(
        home.file("programma/"),
        {"Comunicazione.pdf", "Dichiarazione.pdf", QString::fromUtf8("Novità.pdf"), "Rimborso.pdf"});
    const struct {
        const char *chiave;
        QStringList attese;
    } casi[] = {
        {"NuovoIVA", {"Nuova(0)"}},
        {"NuovoIVC", {"Nuova(1)"}},
        {"Apri", {"ApriElenco"}},
        {"Salva", {"Salva"}},
        {"SalvaConNome", {"SalvaConNome"}},
        {"Elimina", {"Elimina(,)"}},
        {"EliminaIVA", {"EliminaDati"}},
        {"EliminaIVC", {"EliminaDatiIVC"}},
        {"StampaSingola", {"StampaCorrente"}},
        {"StampaTutte", {"Stampa(0)"}},
        {"StampaTutteIVC", {"Stampa(1)"}},
        {"StampaSingolaIVC", {"StampaIVCCorrente"}},
        {"QuadroComunicazione", {"Pagina(frmComunicazione)"}},
        {"QuadroInformativa", {"Pagina(frmInformativa)"}},
        {"QuadroDatiAnagrafici", {"Pagina(frmDatiAnagrafici)"}},
        {"QuadroAttestazioni", {"Pagina(frmAttestazioni)"}},
        {"QuadroVA", {"Pagina(frmQuadroVA)"}},
        {"QuadroVJ", {"Pagina(frmQuadroVJ)"}},
        {"QuadroVO", {"Pagina(frmQuadroVO)"}},
        {"AssegnaIntermediario", {"Intermediario"}},
        {"TelematicoComunicazione", {"Selezione(0,1)"}},
        {"CreaTelematico", {"Selezione(0,0)"}},
        {"TeleAssistenza", {"TeleAssistenza"}},
        {"ServizioAssistenza", {"Assistenza"}},
        {"Aggiornamento", {"Aggiornamento"}},
        {"Guida", {"Guida()"}},
        {"Storico", {"Guida(Upgrade.htm)"}},
        {"Informazioni", {"Informazioni"}},
        {"Internet", {"Documento(" + IndirizzoSitoWeb() + ")"}},
        {"E-Mail", {"Documento(mailto:" + IndirizzoPostaAssistenza() + ")"}},
        {"IstruzioniComunicazione", {"Documento(" + fv::places::programDir() + "Comunicazione.pdf)"}},
        {"IstruzioniDichiarazione", {"Documento(" + fv::places::programDir() + "Dichiarazione.pdf)"}},
        {"Novità", {"Documento(" + fv::places::programDir() + "Novità.pdf)"}},
        {"IstruzioniRimborso", {"Documento(" + fv::places::programDir() + "Rimborso.pdf)"}},
        // Keys that name no command.
        {"TelematicoDichiarazione", {}},
        {"Separatore", {}},
        {"mnuFile", {}},
        {"Nuovo", {}},
        {"Stampa", {}},
        {"Istruzioni", {}},
        {"quadrova", {}},
        {"", {}},
    };
    fvtest::ScriptedInteraction domande; // any message would fail the test
    for (const auto &c : casi)
        EXPECT_EQ(esegui(QString::fromUtf8(c.chiave)), c.attese) << c.chiave;
}

TEST_F(FinestraMain, SenzaDichiarazioneIComandiDellaDichiarazioneSonoRifiutati)
{
    fvtest::ScriptedInteraction domande;
    // From wherever the key comes (the record explorer passes keys straight
    // in): nothing runs, nothing is asked.
    for (const QString &k : kConDichiarazione) {
        if (k == "StampaSingolaIVC")
            continue;
        EXPECT_TRUE(esegui(k).isEmpty()) << k.toStdString();
    }
    for (const char *k : {"EliminaIVA", "EliminaIVC"})
        EXPECT_TRUE(esegui(k).isEmpty()) << k;
    // The communication print offers the selection instead.
    EXPECT_EQ(esegui("StampaSingolaIVC"), QStringList{"Stampa(1)"});
    EXPECT_EQ(esegui("ConfigurazioneRete"), QStringList{"Archivi(0)"});

    // Moving the data folder is refused while a return is open.
    apri("ROSSI01");
    EXPECT_TRUE(esegui("ConfigurazioneRete").isEmpty());
}

TEST_F(FinestraMain, UnDocumentoDiIstruzioniMancanteDiceQualeEDove)
{
    apri("ROSSI01");
    const QString cartella = home.file("programma/");
    const IstruzioniInstallate istruzioni(cartella, {"Comunicazione.pdf"});
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, QString::fromUtf8("\"Dichiarazione.pdf\" non è installato"));
    EXPECT_TRUE(esegui("IstruzioniDichiarazione").isEmpty()); // nothing opened
    ASSERT_EQ(domande.asked().size(), 1);
    EXPECT_TRUE(domande.asked().last().text.contains(QDir::toNativeSeparators(cartella)));
    EXPECT_EQ(domande.asked().last().style, fv::vbExclamation);
    EXPECT_EQ(esegui("IstruzioniComunicazione"), QStringList{"Documento(" + cartella + "Comunicazione.pdf)"});
}

TEST_F(FinestraMain, MessaggiFissiEComandiNonAncoraInstallati)
{
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "Opzione non ancora disponibile!");
    esegui("StampaElenco");
    domande.answer(fv::vbOK, "Opzione non disponibile in questa versione!");
    esegui("FusioneUnico");
    ASSERT_EQ(domande.asked().size(), 2);
    EXPECT_EQ(domande.asked()[0].title, QString());
    EXPECT_EQ(domande.asked()[0].style, fv::vbInformation);
    EXPECT_EQ(domande.asked()[1].title, "Telematico");
    EXPECT_EQ(domande.asked()[1].style, fv::vbInformation);

    // A part of the program not installed yet: a message, nothing else.
    serviziComandi().MostraSelezione = nullptr;
    serviziComandi().MostraServizioAssistenza = nullptr;
    domande.answer(fv::vbOK, "Opzione non ancora disponibile!");
    EXPECT_TRUE(esegui("CreaTelematico").isEmpty());
    domande.answer(fv::vbOK, "Opzione non ancora disponibile!");
    EXPECT_TRUE(esegui("ServizioAssistenza").isEmpty()); // the database stays open
}

TEST_F(FinestraMain, IlServizioAssistenzaLavoraSulDatabaseChiuso)
{
    apriIva();
    bool apertoDurante = true;
    serviziComandi().MostraServizioAssistenza = [&] { apertoDurante = DatabaseAperto("dbIVA"); };
    finestra->EsegueOpzione("ServizioAssistenza");
    EXPECT_FALSE(apertoDurante);
    EXPECT_TRUE(DatabaseAperto("dbIVA"));

    // Also when the window fails, and when the database was not open before.
    ChiudiDatabase("dbIVA");
    serviziComandi().MostraServizioAssistenza = [&] {
        apertoDurante = DatabaseAperto("dbIVA");
        throw std::runtime_error("guasto");
    };
    EXPECT_THROW(finestra->EsegueOpzione("ServizioAssistenza"), std::runtime_error);
    EXPECT_FALSE(apertoDurante);
    EXPECT_TRUE(DatabaseAperto("dbIVA"));
}

// On a data folder used by one installation at a time the archive stays
// this installation's while the support window works on the closed file.
TEST_F(FinestraMain, IlServizioAssistenzaTrattieneLArchivioUsatoDaUnaPostazioneAllaVolta)
{
    ASSERT_TRUE(fvtest::MontaggiSoloUnaPostazione(home.file("mountinfo")));
    struct Ripristina {
        ~Ripristina() { ImpostaFonteMontaggi(FonteUnita()); }
    } ripristina;
    apriIva();
    const QString blocco = archivi + FileBloccoArchivio;
    const auto nostro = [&] {
        QFile b(blocco);
        const auto t = b.open(QIODevice::ReadOnly) ? TitolareArchivio::DaTesto(b.readAll()) : std::nullopt;
        return t && t->processo == QCoreApplication::applicationPid();
    };
    ASSERT_TRUE(nostro());
    bool nostroDurante = false;
    serviziComandi().MostraServizioAssistenza = [&] { nostroDurante = !DatabaseAperto("dbIVA") && nostro(); };
    finestra->EsegueOpzione("ServizioAssistenza");
    EXPECT_TRUE(nostroDurante);
    EXPECT_TRUE(DatabaseAperto("dbIVA"));
    EXPECT_TRUE(nostro());
    ChiudiDatabase("dbIVA");
    EXPECT_FALSE(QFile::exists(blocco));
}

TEST_F(FinestraMain, EsciEAggiornamentoApplicato)
{
    finestra->show();
    aggiornato = false;
    EXPECT_EQ(esegui("Aggiornamento"), QStringList{"Aggiornamento"});
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_EQ(listaSalvata().MaxFileCount(), 0); // nothing saved yet

    aggiornato = true;
    EXPECT_EQ(esegui("Aggiornamento"), (QStringList{"Aggiornamento", "ChiudiProgramma"}));
    EXPECT_FALSE(finestra->isVisible());
    EXPECT_EQ(listaSalvata().MaxFileCount(), 4); // the window's closing saved the list
}

TEST_F(FinestraMain, ChiusuraConIlPulsanteSalvaSoloLaListaRecente)
{
    finestra->show();
    apri("ROSSI01");
    EXPECT_EQ(listaSalvata().FileCount(), 0); // entries live in memory until the window closes
    chiamate.clear();
    finestra->close();
    EXPECT_TRUE(chiamate.isEmpty());
    const cMRUFileList salvata = listaSalvata();
    EXPECT_EQ(salvata.MaxFileCount(), 4);
    ASSERT_EQ(salvata.FileCount(), 1);
    EXPECT_EQ(salvata.file(1), "ROSSI01: ROSSI MARIO (RSSMRA80A01H501U)");
}

TEST_F(FinestraMain, MenuEPulsantiPortanoLaLoroChiave)
{
    finestra->show();
    chiamate.clear();
    finestra->vocemenu("NuovoIVC")->trigger();
    finestra->pulsante(0, "Apri")->trigger();
    finestra->vocemenu("TelematicoDichiarazione")->trigger(); // a submenu title
    EXPECT_EQ(chiamate, (QStringList{"Nuova(1)", "ApriElenco"}));

    // The drop-down arrows offer the File menu's entries of the same command.
    const struct {
        const char *pulsante;
        const char *voce;
    } tendine[] = {{"NuovoIVA", "Nuovo"}, {"EliminaIVA", "Elimina"}, {"StampaSingola", "Stampa"}};
    for (const auto &t : tendine) {
        auto *b = qobject_cast<QToolButton *>(
            finestra->barraStrumenti(0)->widgetForAction(finestra->pulsante(0, t.pulsante)));
        ASSERT_NE(b, nullptr) << t.pulsante;
        EXPECT_EQ(b->menu(), finestra->vocemenu(t.voce)->menu()) << t.pulsante;
        EXPECT_EQ(b->popupMode(), QToolButton::MenuButtonPopup) << t.pulsante;
    }
    // A choice in the drop-down arrives as the menu item's command.
    auto *nuovo = qobject_cast<QToolButton *>(
        finestra->barraStrumenti(0)->widgetForAction(finestra->pulsante(0, "NuovoIVA")));
    chiamate.clear();
    for (QAction *a : nuovo->menu()->actions())
        a->trigger();
    EXPECT_EQ(chiamate, (QStringList{"Nuova(1)", "Nuova(0)"}));

    // F1 opens the user guide.
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    chiamate.clear();
    QTest::keyClick(finestra.get(), Qt::Key_F1);
    EXPECT_EQ(chiamate, QStringList{"Guida()"});
}

TEST_F(FinestraMain, BarraDiStatoPerUnaNuovaDichiarazione)
{
    // A new return right after its code: no name yet, no module count yet.
    CodiceCorrente = QStringLiteral("NUOVA01   ");
    finestra->AttivaOpzione(0, true);
    finestra->AggiornaStatusBar();
    EXPECT_EQ(pannello("CONTRIBUENTE")->text(), "CONTRIBUENTE: Nuova dichiarazione");
    EXPECT_FALSE(pannello("MODULI")->text().startsWith("Numero di moduli"));

    // The Informativa page closes: name, fiscal code, one module.
    AggiungiDato(collIVA, QStringLiteral("B12"), QStringLiteral("BIANCHI"));
    AggiungiDato(collIVA, QStringLiteral("B13"), QStringLiteral("LUCIA"));
    AggiungiDato(collIVA, QStringLiteral("B2"), QStringLiteral("BNCLCU75B41F205X"));
    AggiungiDato(collIVA, QStringLiteral("B29"), 1);
    finestra->AggiornaStatusBar();
    EXPECT_EQ(pannello("CONTRIBUENTE")->text(), "CONTRIBUENTE: BIANCHI LUCIA (BNCLCU75B41F205X)");
    EXPECT_EQ(pannello("MODULI")->text(), "Numero di moduli: 1 ");

    // A fiscal code without a name: two blanks after the colon. "B29" gone:
    // the modules panel keeps its text.
    AggiungiDato(collIVA, QStringLiteral("B12"), QString());
    AggiungiDato(collIVA, QStringLiteral("B13"), QString());
    AggiungiDato(collIVA, QStringLiteral("B29"), 0);
    finestra->AggiornaStatusBar();
    EXPECT_EQ(pannello("CONTRIBUENTE")->text(), "CONTRIBUENTE:  (BNCLCU75B41F205X)");
    EXPECT_EQ(pannello("MODULI")->text(), "Numero di moduli: 1 ");

    // A company with three modules.
    AggiungiDato(collIVA, QStringLiteral("B14"), QStringLiteral("ALFA SRL"));
    moduli(3);
    finestra->AggiornaStatusBar();
    EXPECT_EQ(pannello("CONTRIBUENTE")->text(), "CONTRIBUENTE: ALFA SRL (BNCLCU75B41F205X)");
    EXPECT_EQ(pannello("MODULI")->text(), "Numero di moduli: 3 ");
}

TEST_F(FinestraMain, UnaNuovaDichiarazioneNonMostraIDatiDellaPrecedente)
{
    // A return of three modules, then a new communication, which has no
    // number of modules until its page closes.
    apri("ROSSI01");
    moduli(3);
    finestra->AggiornaStatusBar();
    ASSERT_EQ(pannello("MODULI")->text(), "Numero di moduli: 3 ");
    ChiudiDichiarazione(false);
    CodiceCorrente = QStringLiteral("NUOVA01   ");
    finestra->AttivaOpzione(0, true);
    finestra->AggiornaStatusBar();
    EXPECT_EQ(pannello("CONTRIBUENTE")->text(), "CONTRIBUENTE: Nuova dichiarazione");
    EXPECT_FALSE(pannello("MODULI")->text().contains("3"));
}

TEST_F(FinestraMain, NomiConSegniSpecialiCosiComeScritti)
{
    // A taxpayer's name is text, whatever characters it holds: "&" in the
    // recent item is no accelerator, "<SMALL>" in the status bar no markup.
    apri("ROSSI01", QStringLiteral("ALFA <SMALL> BETA & C. SNC"), QString());
    const QString voce = lista->file(1);
    ASSERT_TRUE(voce.contains("ALFA <SMALL> BETA & C. SNC"));
    QAction *primo = finestra->vocemenu("MRUList1");
    EXPECT_EQ(primo->iconText(), "1)  " + voce); // the text as the menu shows it
    EXPECT_EQ(QKeySequence::mnemonic(primo->text()), QKeySequence(Qt::ALT | Qt::Key_1));

    QLabel *contribuente = pannello("CONTRIBUENTE");
    EXPECT_EQ(contribuente->text(), "CONTRIBUENTE: " + DescrizioneDichiarazione(false, true));
    // Shown whole: as wide as the plain text needs.
    EXPECT_GE(contribuente->sizeHint().width(), contribuente->fontMetrics().horizontalAdvance(contribuente->text()));
}

TEST_F(FinestraMain, IlPulsanteStampaSenzaDichiarazioneOffreLaSuaTendina)
{
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
    QAction *stampa = finestra->pulsante(0, "StampaSingola");
    auto *b = qobject_cast<QToolButton *>(finestra->barraStrumenti(0)->widgetForAction(stampa));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled());

    // No return open: the click opens the print entries (the communications
    // can be printed all the same) and runs nothing by itself.
    QWidget *aperto = nullptr;
    QTimer::singleShot(0, [&] {
        aperto = QApplication::activePopupWidget();
        if (aperto)
            aperto->close();
    });
    chiamate.clear();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    EXPECT_EQ(aperto, finestra->vocemenu("Stampa")->menu());
    EXPECT_TRUE(chiamate.isEmpty());

    // A return open: the click prints it.
    apri("ROSSI01");
    chiamate.clear();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    EXPECT_EQ(chiamate, QStringList{"StampaCorrente"});
}

TEST_F(FinestraMain, ProgressoNellaBarraDiStato)
{
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
    apri("ROSSI01");

    MostraProgresso(0, 4, "Creazione file telematico...");
    EXPECT_TRUE(pannello("CONTRIBUENTE")->isHidden());
    EXPECT_TRUE(pannello("VALUTA")->isHidden());
    EXPECT_TRUE(pannello("MODULI")->isHidden());
    EXPECT_FALSE(pannello("MSG")->isHidden());
    EXPECT_EQ(pannello("MSG")->text(), "Creazione file telematico...");

    QProgressBar *bar = finestra->barProgress();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 0);
    // Laid over the fifth panel: 2 pixels in from its left edge, 3 below the
    // bar's top edge, 3 narrower than the panel, 4 shorter than the bar.
    QStatusBar *sb = finestra->statusBar();
    QLabel *quinto = pannello("");
    const QPoint origine = quinto->mapTo(finestra.get(), QPoint(0, 0));
    EXPECT_EQ(bar->geometry(),
              QRect(origine.x() + 2, finestra->height() - sb->height() + 3, quinto->width() - 3, sb->height() - 4));

    AvanzaProgresso();
    AvanzaProgresso();
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(ValoreProgresso(), 2);
    AvanzaProgresso(10);
    EXPECT_EQ(bar->value(), 4); // never beyond the maximum

    NascondiProgresso();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(pannello("CONTRIBUENTE")->isHidden());
    EXPECT_FALSE(pannello("MODULI")->isHidden());
    EXPECT_TRUE(pannello("MSG")->isHidden());
    EXPECT_FALSE(pannello("VALUTA")->isHidden()); // back with the others once the work is over

    // An empty message leaves the message panel as it was.
    MostraProgresso(0, 2, QString());
    EXPECT_TRUE(pannello("MSG")->isHidden());
    EXPECT_TRUE(bar->isVisible());
    NascondiProgresso();

    // Without a return open the taxpayer panels stay hidden afterwards.
    esegui("Chiudi");
    MostraProgresso(0, 2, "Stampa...");
    NascondiProgresso();
    EXPECT_TRUE(pannello("CONTRIBUENTE")->isHidden());
    EXPECT_TRUE(pannello("MODULI")->isHidden());
    EXPECT_FALSE(pannello("VALUTA")->isHidden());
    EXPECT_EQ(pannello("VALUTA")->text(), "VALUTA: Euro");
}

TEST_F(FinestraMain, IlLogoStaATreQuartiDellaLarghezza)
{
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
    for (const QSize dimensione : {QSize(1400, 900), QSize(1100, 800)}) {
        finestra->resize(dimensione);
        QCoreApplication::processEvents();
        QWidget *logo = finestra->imgDesktop();
        const QPoint centro = logo->mapTo(finestra.get(), logo->rect().center());
        EXPECT_NEAR(centro.x(), finestra->width() * 3 / 4, 2);
        const int sotto = finestra->centralWidget()->geometry().top();
        EXPECT_NEAR(centro.y(), sotto + (finestra->height() - sotto) / 2, 2);
        // The links move with the picture, just below it.
        const QPoint blocco = logo->geometry().bottomLeft() + QPoint(0, 1 + 12);
        EXPECT_EQ(finestra->findChild<QLabel *>("etcVelnix2")->pos(), blocco + QPoint(100, 0));
        EXPECT_EQ(finestra->findChild<QLabel *>("etcVelnix3")->pos(), blocco + QPoint(100, 23));
        EXPECT_EQ(finestra->findChild<QLabel *>("imgLogo1")->pos(), blocco + QPoint(28, 2));
    }

    // The links open the web site and a mail to the support mailbox.
    const struct {
        const char *controllo;
        QString documento;
    } collegamenti[] = {
        {"imgLogo0", IndirizzoSitoWeb()},
        {"imgLogo1", IndirizzoSitoWeb()},
        {"etcVelnix2", IndirizzoSitoWeb()},
        {"etcVelnix3", "mailto:" + IndirizzoPostaAssistenza()},
    };
    for (const auto &c : collegamenti) {
        chiamate.clear();
        auto *w = finestra->findChild<QLabel *>(c.controllo);
        ASSERT_NE(w, nullptr) << c.controllo;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        EXPECT_EQ(chiamate, QStringList{"Documento(" + c.documento + ")"}) << c.controllo;
    }
    EXPECT_EQ(finestra->findChild<QLabel *>("etcVelnix2")->text(), "Home page: " + IndirizzoSitoWeb());
    EXPECT_EQ(finestra->findChild<QLabel *>("etcVelnix3")->text(), "E-mail: " + IndirizzoPostaAssistenza());
}

namespace {

class FinestraMainConRecenti : public FinestraMain {
protected:
    QStringList vociIniziali() const override
    {
        return {"ROSSI01: ROSSI MARIO (RSSMRA80A01H501U)", "ALFA: ALFA: BETA SRL (01234567890)",
                "VERDI: VERDI ANNA (VRDNNA70A41H501Z)"};
    }
};

} // namespace

TEST_F(FinestraMainConRecenti, LeVociRecentiRiapronoLaDichiarazione)
{
    // Filled at load, the first without its mark (nothing is open).
    for (int n = 1; n <= 3; ++n) {
        QAction *a = finestra->vocemenu(QStringLiteral("MRUList%1").arg(n));
        EXPECT_TRUE(a->isEnabled());
        EXPECT_EQ(a->text(), QStringLiteral("&%1)  ").arg(n) + lista->file(n));
    }
    EXPECT_FALSE(segnata("MRUList1"));
    EXPECT_FALSE(abilitata("MRUList4"));
    EXPECT_TRUE(finestra->vocemenu("MRUList4")->text().isEmpty());

    // A slot without entry opens nothing.
    EXPECT_TRUE(esegui("MRUList4").isEmpty());

    // Only the text before the first colon is the code.
    EXPECT_EQ(esegui("MRUList2"), QStringList{"Apri(ALFA,0)"});
    EXPECT_EQ(lista->file(1), "ALFA: ROSSI MARIO (RSSMRA80A01H501U)");
    EXPECT_TRUE(segnata("MRUList1"));
    EXPECT_TRUE(abilitata("Salva"));
    // One entry a return: the one listed under its former name is the one
    // that went to the top.
    EXPECT_EQ(lista->FileCount(), 3);
    EXPECT_EQ(lista->file(2), "ROSSI01: ROSSI MARIO (RSSMRA80A01H501U)");
    EXPECT_EQ(lista->file(3), "VERDI: VERDI ANNA (VRDNNA70A41H501Z)");

    // Through the menu item: entry 2 is now the one that was first.
    chiamate.clear();
    finestra->vocemenu("MRUList2")->trigger();
    EXPECT_EQ(chiamate, QStringList{"Apri(ROSSI01,0)"});
}

// A save names the return in the recent declarations as its catalogue row
// names it, in its place in the list, and the name stays when the program
// starts again: a person's return saved as a company's is listed by the
// company's name alone, the first name that the header's rule drops
// without a surname left out as well.
TEST_F(FinestraMainConRecenti, LaVoceRecenteHaIlNomeCheLaDichiarazioneHaInArchivio)
{
    apriIva();
    finestra->show();
    apri("VERDI", "VERDI", "ANNA", "VRDNNA70A41H501Z");
    apri("ROSSI01");
    ASSERT_EQ(lista->file(1), "ROSSI01: ROSSI MARIO (RSSMRA80A01H501U)");
    collIVA.Rimuovi(QStringLiteral("B12"));
    AggiungiDato(collIVA, QStringLiteral("B14"), QStringLiteral("NUOVA DENOMINAZIONE SRL"));
    {
        fvtest::ScriptedInteraction ui;
        ui.answer(fv::vbOK, "è stata salvata come la scrivono le sue pagine");
        ASSERT_TRUE(SalvaDichiarazione());
    }
    const QString voce = QStringLiteral("ROSSI01: NUOVA DENOMINAZIONE SRL (RSSMRA80A01H501U)");
    EXPECT_EQ(DatabaseRegistrato("dbIVA")
                  .Valore("SELECT Denominazione FROM Catalogo WHERE Codice = ?", {QStringLiteral("ROSSI01")})
                  .toString(),
              "NUOVA DENOMINAZIONE SRL");
    const QStringList attese = {voce, "VERDI: VERDI ANNA (VRDNNA70A41H501Z)", "ALFA: ALFA: BETA SRL (01234567890)"};
    const auto controlla = [&] {
        ASSERT_EQ(lista->FileCount(), attese.size());
        for (int n = 1; n <= attese.size(); ++n) {
            EXPECT_EQ(lista->file(n), attese[n - 1]) << n;
            EXPECT_EQ(finestra->vocemenu(QStringLiteral("MRUList%1").arg(n))->text(),
                      QStringLiteral("&%1)  ").arg(n) + attese[n - 1])
                << n;
        }
    };
    controlla();

    // The program ends and starts again.
    finestra->close();
    finestra = std::make_unique<frmMain>();
    lista = &finestra->MRUList();
    controlla();
}

TEST_F(FinestraMainConRecenti, UnaVoceSenzaCodiceNonApreNulla)
{
    lista->AddFile("voce senza codice");
    EXPECT_TRUE(esegui("MRUList1").isEmpty());
}

TEST_F(FinestraMain, UltimaFinestraCaricata)
{
    EXPECT_EQ(finestraPrincipale().UltimaFinestraCaricata(), "frmMain");
    auto pagina = [](const char *nome) {
        auto *w = new QWidget;
        w->setObjectName(nome);
        w->show();
        return w;
    };
    QWidget *ve = pagina("frmQuadroVE");
    QWidget *vl = pagina("frmQuadroVL");
    QWidget altro; // not a window of the program
    altro.setObjectName("editor");
    altro.show();
    EXPECT_EQ(finestraPrincipale().UltimaFinestraCaricata(), "frmQuadroVL");
    delete vl;
    EXPECT_EQ(finestraPrincipale().UltimaFinestraCaricata(), "frmQuadroVE");
    delete ve;
    EXPECT_EQ(finestraPrincipale().UltimaFinestraCaricata(), "frmMain");
}

// The images of the commands and of the program come from the program's
// resources, every one in each of its sizes.
TEST(IconeComandi, OgniImmagineInOgniMisura)
{
    const QList<QSize> misure = {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    for (int i = 0; i < dicor::kNumeroIcone; ++i) {
        const QIcon icona = dicor::IconaComando(i);
        EXPECT_EQ(icona.availableSizes(), misure) << i;
        for (const QSize &m : misure)
            EXPECT_EQ(icona.pixmap(m).toImage().size(), m) << i;
    }
    EXPECT_TRUE(dicor::IconaComando(dicor::kNumeroIcone).isNull());
    EXPECT_EQ(dicor::IconaProgramma().availableSizes().size(), 4);
    EXPECT_FALSE(dicor::IconaProgramma().pixmap(64).isNull());
}

// A size between two pictures takes the next larger one scaled down, one
// larger than all is the largest; a disabled command's image is the style's
// greyed form of its picture, not the picture itself.
TEST(IconeComandi, MisureIntermedieEImmagineDisabilitata)
{
    const QIcon icona = dicor::IconaComando(3);
    const QImage da24 = icona.pixmap(24).toImage();
    EXPECT_EQ(icona.pixmap(20).size(), QSize(20, 20));
    EXPECT_EQ(icona.actualSize(QSize(20, 20)), QSize(20, 20));
    EXPECT_EQ(icona.actualSize(QSize(100, 100)), QSize(48, 48));
    EXPECT_EQ(icona.pixmap(100).size(), QSize(48, 48));
    const QImage disabilitata = icona.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
    ASSERT_EQ(disabilitata.size(), QSize(24, 24));
    EXPECT_NE(disabilitata.convertToFormat(QImage::Format_ARGB32), da24.convertToFormat(QImage::Format_ARGB32));
}

// The program's style builds the extension buttons' arrow when it is first
// shown, and it is then the platform style's own, in either direction; the
// other images are the platform style's at once.
TEST(StileProgramma, FrecciaDelleBarreCostruitaAllUsoUgualeAQuellaDelloStile)
{
    dicor::StileProgramma stile(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const auto immagine : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        for (const auto direzione : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(int(immagine) * 10 + int(direzione));
            QStyleOption opzione;
            opzione.direction = direzione;
            const QIcon differita = stile.standardIcon(immagine, &opzione);
            const QIcon attesa = base->standardIcon(immagine, &opzione);
            EXPECT_FALSE(differita.isNull());
            EXPECT_EQ(differita.availableSizes(), attesa.availableSizes());
            for (int lato : {8, 16, 32})
                EXPECT_EQ(differita.pixmap(lato).toImage(), attesa.pixmap(lato).toImage()) << lato;
        }
    const QIcon apri = stile.standardIcon(QStyle::SP_DialogOpenButton);
    EXPECT_EQ(apri.pixmap(16).toImage(), base->standardIcon(QStyle::SP_DialogOpenButton).pixmap(16).toImage());
}

// The pictures of every start, drawn when the program was built, are the
// page-image library's pictures of today: the same size and, but for the
// type's smoothing (other tests of this process change font settings), the
// same pixels.
TEST(IconeComandi, ImmaginiDellAvvioUgualiAlDisegno)
{
    for (const char *nome : {"Logo", "FvLogo"}) {
        SCOPED_TRACE(nome);
        const QImage pronta = dicor::ImmagineProgrammaComeImmagine(QLatin1String(nome)).convertToFormat(QImage::Format_RGB32);
        const QImage disegnata = ImmagineDICOR2016(QLatin1String(nome)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(pronta.size(), disegnata.size());
        int diversi = 0;
        for (int y = 0; y < pronta.height(); ++y)
            for (int x = 0; x < pronta.width(); ++x) {
                const QRgb a = pronta.pixel(x, y), b = disegnata.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48)
                    ++diversi;
            }
        EXPECT_LT(diversi, pronta.width() * pronta.height() / 50);
        EXPECT_EQ(dicor::ImmagineProgramma(QLatin1String(nome)).size(), disegnata.size());
    }
    EXPECT_THROW(dicor::ImmagineProgramma(QStringLiteral("Nessuna")), fv::FvError);
}
