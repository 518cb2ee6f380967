#pragma once
// A host of the explorer control over the test database: one input card
// with a text field, the list grid dbgElenco, and optionally the card grid
// grdInput0 with its sub-card frame corScheda0. It logs its events.
#include "AmbientePagina.h"
#include "RubricaProva.h"
#include "classlib/ui/FVControls.h"
#include "common/ScriptedInteraction.h"
#include "explorer/ElencoRecord.h"
#include "explorer/ui/EventiExplorerBar.h"
#include "explorer/ui/fvExplorerBar.h"

#include <QLabel>
#include <QTableView>
#include <functional>

namespace explorertest {

class HostElenco : public QWidget, public dicor::EventiExplorerBar {
public:
    explicit HostElenco(QStringList *registro) : registro_(registro)
    {
        campi = PreparaHost(this, 1);
        auto *cornice = campi[0]->parentWidget();
        etichetta = new QLabel(cornice);
        etichetta->setObjectName(QStringLiteral("etcCliente"));
        etichetta->setGeometry(200, 10, 120, 20);
        grigliaScheda = new QTableView(cornice);
        grigliaScheda->setObjectName(QStringLiteral("grdInput0"));
        grigliaScheda->setGeometry(10, 50, 400, 150);
        sottoScheda = new QGroupBox(this);
        sottoScheda->setObjectName(QStringLiteral("corScheda0"));
        sottoScheda->setGeometry(300, 100, 300, 120);
        sottoScheda->hide();
        campoSotto = new QLineEdit(sottoScheda);
        campoSotto->setObjectName(QStringLiteral("txtRiga"));
        griglia = new QTableView(this);
        griglia->setObjectName(QStringLiteral("dbgElenco"));
        setWindowTitle(QStringLiteral("Prova"));
    }

    QString database = QStringLiteral("dbProva");
    QList<QLineEdit *> campi;
    QLabel *etichetta = nullptr;
    QTableView *griglia = nullptr;
    QTableView *grigliaScheda = nullptr;
    QGroupBox *sottoScheda = nullptr;
    QLineEdit *campoSotto = nullptr;
    std::function<void(dicor::DatiInput &)> inInizializza;
    bool annullaConfermaInterna = false;
    bool annullaEliminaInterna = false;
    int schedaCambiata = -1; // a card number the sub-card events give back

    void InizializzaForm(QString &cDatabase, int &nInput) override
    {
        cDatabase = database;
        nInput = int(campi.size()) + 1;
    }
    void InizializzaInput(dicor::DatiInput &aDati) override
    {
        aDati[0]->FVOggetto(campi[0]);
        aDati[0]->Descrizione(QStringLiteral("Cliente"));
        aDati[1]->FVOggetto(campoSotto);
        if (inInizializza)
            inInizializza(aDati);
    }
    void SchedaCarica(dicor::DatiInput &, int32_t &id, QString &, int &) override
    {
        *registro_ << QStringLiteral("SchedaCarica:%1").arg(id);
    }
    void SelezioneValidate(int32_t &id, bool &, int32_t op) override
    {
        *registro_ << QStringLiteral("SelezioneValidate:%1:%2").arg(id).arg(op);
    }
    void SchedaInternaVisualizza(dicor::DatiInput &, int &nScheda, int32_t &nOperazione) override
    {
        *registro_ << QStringLiteral("SchedaInternaVisualizza:%1:%2").arg(nScheda).arg(nOperazione);
        nOperazione = 7; // has no effect on the operation
    }
    void SchedaInternaConferma(dicor::DatiInput &, int &nScheda, int32_t &nOperazione, bool &Annulla) override
    {
        *registro_ << QStringLiteral("SchedaInternaConferma:%1:%2").arg(nScheda).arg(nOperazione);
        Annulla = annullaConfermaInterna;
    }
    void SchedaInternaElimina(dicor::DatiInput &, int &nScheda, bool &Annulla) override
    {
        *registro_ << QStringLiteral("SchedaInternaElimina:%1").arg(nScheda);
        Annulla = annullaEliminaInterna;
    }

private:
    QStringList *registro_;
};

// The control with its inner steps within reach.
class BarElenco : public dicor::fvExplorerBar {
public:
    using fvExplorerBar::fvExplorerBar;
    using fvExplorerBar::cOrdine_;
    using fvExplorerBar::GrigliaElenco;
    using fvExplorerBar::PremiPulsante;
    using fvExplorerBar::RecordsetElenco;
    using fvExplorerBar::SqlElenco;
    int32_t Id() const { return RecordsetElenco() ? RecordsetElenco()->Id().value_or(-1) : -1; }
    int Righe() const { return RecordsetElenco() ? RecordsetElenco()->Conteggio() : -1; }
    int32_t SottoSchedaAperta() const { return nOperazioneInterna_; }
};

// The test page of a list over Movimenti: ordered by Descrizione or by Id
// descending, four columns, the named value Minimo in its condition.
inline dicor::ElementiPagina ElementiElenco(const QString &pulsanti = QString())
{
    dicor::ElementiPagina e = ElementiValidi(1);
    auto &t = e.testi;
    t[QStringLiteral("PulsantiSchedaInput1")] = pulsanti;
    t[QStringLiteral("SqlSelect")] = QStringLiteral("Id, Descrizione, Codice, Importo, Data");
    t[QStringLiteral("SqlFrom")] = QStringLiteral("Movimenti");
    t[QStringLiteral("SqlWhere")] = QStringLiteral("Tipo IN ('U', 'E') AND Id > [Minimo]");
    t[QStringLiteral("TotaleChiaviRicerca")] = QStringLiteral("2");
    t[QStringLiteral("ChiaveRicerca1")] = QStringLiteral("Descrizione");
    t[QStringLiteral("ChiaveRicerca2")] = QStringLiteral("Id DESC");
    t[QStringLiteral("TitoloElenco")] = QStringLiteral("Movimenti");
    t[QStringLiteral("TotaleColumnGrid")] = QStringLiteral("4");
    t[QStringLiteral("ColumnGrid1")] = QStringLiteral("Descrizione][Descrizione][70%][S][");
    t[QStringLiteral("ColumnGrid2")] = QStringLiteral("Importo][Importo][1500][D][\"#,##0.00\"");
    t[QStringLiteral("ColumnGrid3")] = QStringLiteral("Data][Data][\"00/00/0000\"][C][");
    t[QStringLiteral("ColumnGrid4")] = QStringLiteral("Codice][Codice][30%][C][");
    t[QStringLiteral("mnuAggiungi")] = QString();
    return e;
}

class HostElencoTest : public RubricaProva {
protected:
    fvtest::ScriptedInteraction domande;
    QStringList registro;
    PaginaFinta *pagina = nullptr;
    std::unique_ptr<AmbientePagina> ambiente;
    std::unique_ptr<HostElenco> host;
    BarElenco *bar = nullptr;

    void SetUp() override
    {
        RubricaProva::SetUp();
        ambiente = std::make_unique<AmbientePagina>(casa.path(), &registro, &pagina);
        dicor::colVariabiliGlobali().Imposta(QStringLiteral("Minimo"), 0);
    }
    void TearDown() override
    {
        host.reset();
        ambiente.reset();
        RubricaProva::TearDown();
    }
    void avvia(const dicor::ElementiPagina &e = ElementiElenco(), const QString &database = QStringLiteral("dbProva"))
    {
        host = std::make_unique<HostElenco>(&registro);
        host->database = database;
        bar = new BarElenco(host.get());
        host->show();
        pagina->Completa(e);
        registro.clear();
    }
    void comando(const QString &titolo)
    {
        pagina->Assegna(titolo);
    }
};

} // namespace explorertest
