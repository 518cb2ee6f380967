// The shipped menu pages in the real browser engine: each loads from the
// archive beside the program, holds every element the control reads, sends
// each command by title as often as it is clicked, and receives messages.
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include "app/fvSistema.h"
#include "explorer/PosizionePagina.h"
#include "explorer/ui/PaginaMenuWeb.h"
#include "explorer/ui/fvExplorerBar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace dicor;

namespace {

// The engine starts a helper process per page: on a busy machine that takes
// a while, so every wait is generous and ends as soon as its signal came.
constexpr int kAttesa = 120000;

class HostReale : public QWidget, public EventiExplorerBar {
public:
    HostReale(const QString &nome, int schede)
    {
        setObjectName(nome);
        resize(760, 460);
        for (int i = 0; i < schede; ++i)
            (new QGroupBox(this))->setObjectName(QStringLiteral("corInput%1").arg(i));
    }
    QStringList comandi;
    int visualizzazioni = 0;
    void MenuComando(int32_t &nTipo, QString &cComando, int &nScheda, bool &AnnullaComando) override
    {
        comandi << QStringLiteral("%1:%2:%3").arg(nTipo).arg(cComando).arg(nScheda);
        // The test stays on its card whatever the page asks.
        AnnullaComando = nTipo != ComandoControllo;
    }
    void SchedaVisualizza(DatiInput &, int32_t &, int &) override { ++visualizzazioni; }
};

QVariant Valuta(PaginaMenuWeb *pagina, const QString &script)
{
    QVariant risultato;
    bool arrivato = false;
    pagina->EseguiScript(script, [&](const QVariant &v) {
        risultato = v;
        arrivato = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrivato; }, kAttesa)) << script.toStdString();
    return risultato;
}

struct PaginaSpedita {
    const char *finestra;
    int schede;
};

void PrintTo(const PaginaSpedita &p, std::ostream *os)
{
    *os << p.finestra;
}

class PaginaWebTest : public ::testing::TestWithParam<PaginaSpedita> {
protected:
    fvtest::TempHome casa;
    fvtest::ScriptedInteraction domande; // no message may come
    QByteArray programmaPrima;

    void SetUp() override
    {
        programmaPrima = qgetenv("DICOR_PROGRAM_DIR");
        qputenv("DICOR_PROGRAM_DIR", DICOR_BIN_DIR);
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral(DICOR_BIN_DIR "/") + NomeArchivioMenu()));
    }
    void TearDown() override
    {
        if (programmaPrima.isNull())
            qunsetenv("DICOR_PROGRAM_DIR");
        else
            qputenv("DICOR_PROGRAM_DIR", programmaPrima);
    }
};

TEST_P(PaginaWebTest, CaricaComandiEMessaggi)
{
    const PaginaSpedita &p = GetParam();
    const QString finestra = QString::fromUtf8(p.finestra);
    auto host = std::make_unique<HostReale>(finestra, p.schede);
    auto *bar = new fvExplorerBar(host.get());
    host->show();
    auto *pagina = qobject_cast<PaginaMenuWeb *>(bar->HTMLMenu());
    ASSERT_NE(pagina, nullptr);

    // The page loaded and was read: every required element is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->PaginaLetta() && host->visualizzazioni > 0; }, kAttesa));
    EXPECT_TRUE(domande.asked().isEmpty());
    EXPECT_EQ(bar->TotaleSchedeInput(), p.schede);
    EXPECT_TRUE(host->isEnabled());
    EXPECT_FALSE(bar->Configurazione().Elenco());
    const QString cartella = CartellaPagineEstratte(PercorsoTemporaneo());
    EXPECT_TRUE(bar->PercorsoPagina().startsWith(cartella)) << bar->PercorsoPagina().toStdString();
    // The unpacked page and its style sheet are gone, the pictures stay.
    EXPECT_FALSE(QFileInfo::exists(bar->PercorsoPagina()));
    EXPECT_FALSE(QFileInfo::exists(cartella + QStringLiteral("menu.css")));
    EXPECT_TRUE(QFileInfo::exists(cartella + QStringLiteral("TitleUp.svg")));

    // Each card has its menu item, and every section its title.
    for (int n = 1; n <= p.schede; ++n)
        EXPECT_TRUE(Valuta(pagina, QStringLiteral("!!document.getElementById('itmScheda%1')").arg(n)).toBool()) << n;
    EXPECT_TRUE(Valuta(pagina, QStringLiteral("(function(){var g=document.querySelectorAll('[id^=grp]');"
                                              "for(var i=0;i<g.length;i++)if(!document.getElementById("
                                              "'title'+g[i].id.substring(3)))return false;return g.length>0;})()"))
                    .toBool());

    // The first card's message reached the page when it was shown.
    EXPECT_EQ(Valuta(pagina, QStringLiteral("ultimoMessaggio")).toString(), "EditMode1");

    // The same item clicked twice is two commands.
    host->comandi.clear();
    pagina->Clicca(QStringLiteral("itmScheda1"));
    pagina->Clicca(QStringLiteral("itmScheda1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->comandi.size() >= 2; }, kAttesa));
    EXPECT_EQ(host->comandi, QStringList({"2:Scheda:1", "2:Scheda:1"}));

    // A message with quotes and script text arrives as it was sent (a text
    // input keeps no line breaks, so the messages hold none).
    const QString messaggio = QStringLiteral("varNota:l'utente \"ROSSI\"\t</script>');document.title='#MNU:Esci';('");
    pagina->InviaMessaggio(messaggio);
    EXPECT_EQ(Valuta(pagina, QStringLiteral("ultimoMessaggio")).toString(), messaggio);
    EXPECT_EQ(Valuta(pagina, QStringLiteral("document.getElementById('txtInterfaceVB').value")).toString(), "");
    QTest::qWait(50);
    EXPECT_EQ(host->comandi.size(), 2); // the message ran no command

    // A card message marks the card's item.
    pagina->InviaMessaggio(QStringLiteral("EditMode%1").arg(p.schede));
    EXPECT_EQ(Valuta(pagina, QStringLiteral("document.getElementById('itmScheda%1').className").arg(p.schede))
                  .toString(),
              "voce attiva");

    // A card taken out of use loses its menu items for good: what the page's
    // own scripts later write into their style does not bring them back.
    bar->NascondiSchedaInput(p.schede);
    const QString visibile = QStringLiteral("(function(){var e=document.getElementById('%1%2');"
                                            "e.style.display='block';return getComputedStyle(e).display;})()");
    for (const char *voce : {"itmScheda", "itmONScheda"})
        if (Valuta(pagina, QStringLiteral("!!document.getElementById('%1%2')").arg(QLatin1String(voce)).arg(p.schede))
                .toBool())
            EXPECT_EQ(Valuta(pagina, visibile.arg(QLatin1String(voce)).arg(p.schede)).toString(), "none") << voce;
    EXPECT_FALSE(host->findChild<QGroupBox *>(QStringLiteral("corInput%1").arg(p.schede - 1))->isEnabled());

    // The search text and the filter box: absent on these pages, read when there.
    const auto leggi = [&] {
        std::optional<std::pair<QString, bool>> letto;
        pagina->LeggiRicerca([&](const QString &testo, bool filtro) { letto.emplace(testo, filtro); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return letto.has_value(); }, kAttesa));
        return letto.value_or(std::make_pair(QStringLiteral("?"), true));
    };
    EXPECT_EQ(leggi(), std::make_pair(QString(), false));
    Valuta(pagina, QStringLiteral("(function(){var t=document.createElement('input');t.id='txtRicerca';"
                                  "t.value=\"d'a \\\"x\\\"\";document.body.appendChild(t);"
                                  "var c=document.createElement('input');c.type='checkbox';c.id='chkFiltro';"
                                  "c.checked=true;document.body.appendChild(c);return 1;})()"));
    EXPECT_EQ(leggi(), std::make_pair(QStringLiteral("d'a \"x\""), true));

    bar->ButtonANNULLA()->click();
    EXPECT_FALSE(host->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Pagine, PaginaWebTest,
                         ::testing::Values(PaginaSpedita{"frmServizioAssistenza", 3},
                                           PaginaSpedita{"frmTeleAssistenza", 1}),
                         [](const auto &info) { return std::string(info.param.finestra); });

} // namespace

namespace {

// A page destroyed while its scripts still owe answers (its window closed at
// that moment): the engine gives them while the page goes, and they reach
// no one, neither the callers nor the page's own signals.
TEST(PaginaWebInChiusura, LeRisposteAncoraDovuteNonArrivanoANessuno)
{
    fvtest::TempHome casa;
    const QString file = casa.file(QStringLiteral("pagina.htm"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><input id=\"txtRicerca\" value=\"x\"><p id=\"a\">a</p></body></html>");
    }
    QWidget contenitore;
    auto pagina = std::make_unique<PaginaMenuWeb>(&contenitore);
    if (!pagina->Vista())
        GTEST_SKIP() << "motore delle pagine non disponibile";
    bool caricata = false;
    int segnali = 0;
    QObject::connect(pagina.get(), &PaginaMenu::DocumentoCompletato, [&](bool ok, const ElementiPagina &) {
        caricata = ok;
        ++segnali;
    });
    QObject::connect(pagina.get(), &PaginaMenu::TitoloAssegnato, [&](const QString &) { ++segnali; });
    pagina->Carica(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return caricata; }, kAttesa));
    segnali = 0;
    int risposte = 0;
    // A script that keeps the page busy for a while, and a reading after it.
    pagina->EseguiScript(QStringLiteral("(function(){var t=Date.now();while(Date.now()-t<300){}"
                                        "document.title='fine';return 1;})()"),
                         [&](const QVariant &) { ++risposte; });
    pagina->LeggiRicerca([&](const QString &, bool) { ++risposte; });
    pagina.reset();
    EXPECT_EQ(risposte, 0);
    EXPECT_EQ(segnali, 0);
}

} // namespace
