#pragma once
// A bench for the explorer control's views and record cycle: a host that
// writes every card event into the shared log and answers as the test says,
// an in-memory record list, and a fixture that starts the control on an
// in-memory page with or without a list.
#include "AmbientePagina.h"
#include "classlib/ui/FVControls.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include "explorer/ElencoRecord.h"
#include "explorer/StampantePredefinita.h"
#include "explorer/VariabiliGlobali.h"
#include "explorer/ui/fvExplorerBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace explorertest {

// Rows with an Id and fields; the position runs from -1 (before the first
// row) to the row count (after the last).
class ElencoFinto : public dicor::ElencoRecord {
public:
    struct Riga {
        int32_t id;
        QHash<QString, dicor::CampoElenco> campi;
    };
    QVector<Riga> righe;
    int pos = -1;
    QVector<Riga> dopoRiesecuzione; // the rows after a re-query (a deletion or a save)
    bool cambiaDopoRiesecuzione = false;

    explicit ElencoFinto(std::initializer_list<int32_t> ids = {})
    {
        for (int32_t id : ids)
            righe.push_back({id, {}});
        pos = righe.isEmpty() ? -1 : 0;
    }

    int Conteggio() const override { return int(righe.size()); }
    int Posizione() const override { return pos >= 0 && pos < righe.size() ? pos + 1 : -1; }
    bool PrimaDellInizio() const override { return righe.isEmpty() || pos < 0; }
    bool DopoLaFine() const override { return righe.isEmpty() || pos >= righe.size(); }
    bool Primo() override { return righe.isEmpty() ? false : (pos = 0, true); }
    bool Ultimo() override { return righe.isEmpty() ? false : (pos = int(righe.size()) - 1, true); }
    bool Precedente() override
    {
        if (pos < 0)
            return false;
        --pos;
        return true;
    }
    bool Successivo() override
    {
        if (pos >= righe.size())
            return false;
        ++pos;
        return true;
    }
    void Riesegui() override
    {
        if (cambiaDopoRiesecuzione)
            righe = dopoRiesecuzione;
        pos = righe.isEmpty() ? -1 : 0;
    }
    void TrovaId(int32_t id) override
    {
        for (int i = std::max(pos, 0); i < righe.size(); ++i)
            if (righe[i].id == id) {
                pos = i;
                return;
            }
        pos = int(righe.size());
    }
    std::optional<int32_t> Id() const override
    {
        if (Posizione() < 1)
            return std::nullopt;
        return righe[pos].id;
    }
    std::optional<dicor::CampoElenco> Campo(const QString &nome) const override
    {
        if (Posizione() < 1 || !righe[pos].campi.contains(nome))
            return std::nullopt;
        return righe[pos].campi.value(nome);
    }
    int32_t IdCorrente() const { return Id().value_or(-1); }
};

// A host with input cards corInput0.., a text field in each, a list grid and
// optional print cards; it logs every card event and answers as told.
class HostRegistra : public QWidget, public dicor::EventiExplorerBar {
public:
    HostRegistra(QStringList *registro, int schede, int stampe = 0) : registro_(registro)
    {
        campi = PreparaHost(this, schede);
        for (int i = 0; i < stampe; ++i) {
            auto *cornice = new QGroupBox(this);
            cornice->setObjectName(QStringLiteral("corStampa%1").arg(i));
            new QLineEdit(cornice);
        }
        griglia = new QTableView(this);
        griglia->setObjectName(QStringLiteral("dbgElenco"));
    }

    QList<QLineEdit *> campi;
    QTableView *griglia = nullptr;
    // Answers.
    bool rifiutaAggiungi = false;
    bool rifiutaSelezione = false;
    bool rifiutaElimina = false;
    bool rifiutaValidazione = false;
    std::optional<bool> modificata;   // the answer to SchedaModificata; nullopt: as the control says
    std::optional<int> schedaDaMostrare; // the answer to SchedaCarica, from 1
    std::optional<int32_t> idDopoConferma;
    QString intestazioneCarica;       // "": leaves the control's text
    QString ultimaIntestazione;       // the text that SchedaCarica received
    std::function<void()> inConferma;
    std::function<void()> inStampa;

    void InizializzaForm(QString &, int &nInput) override { nInput = int(campi.size()); }
    void InizializzaInput(dicor::DatiInput &aDati) override
    {
        for (int i = 0; i < aDati.size() && i < campi.size(); ++i)
            aDati[i]->FVOggetto(campi[i]);
    }
    void SchedaAggiungi(bool &Annulla) override
    {
        *registro_ << QStringLiteral("SchedaAggiungi");
        Annulla = rifiutaAggiungi;
    }
    void SchedaAzzera(dicor::DatiInput &, QString &c) override
    {
        *registro_ << QStringLiteral("SchedaAzzera:") + c;
    }
    void SchedaCarica(dicor::DatiInput &, int32_t &id, QString &c, int &nScheda) override
    {
        *registro_ << QStringLiteral("SchedaCarica:%1:%2").arg(id).arg(nScheda);
        ultimaIntestazione = c;
        if (!intestazioneCarica.isEmpty())
            c = intestazioneCarica;
        if (schedaDaMostrare)
            nScheda = *schedaDaMostrare;
    }
    void SchedaElimina(dicor::DatiInput &, int32_t &id, bool &Annulla) override
    {
        *registro_ << QStringLiteral("SchedaElimina:%1").arg(id);
        Annulla = rifiutaElimina;
    }
    void SchedaModificata(dicor::DatiInput &, bool &l) override
    {
        *registro_ << QStringLiteral("SchedaModificata");
        if (modificata)
            l = *modificata;
    }
    void SchedaConferma(dicor::DatiInput &, int32_t &id) override
    {
        *registro_ << QStringLiteral("SchedaConferma");
        if (idDopoConferma)
            id = *idDopoConferma;
        if (inConferma)
            inConferma();
    }
    void SchedaVisualizza(dicor::DatiInput &, int32_t &nTipo, int &nScheda) override
    {
        *registro_ << QStringLiteral("SchedaVisualizza:%1:%2").arg(nTipo).arg(nScheda);
    }
    void SchedaValidate(dicor::DatiInput &, bool &Annulla, int &) override
    {
        *registro_ << QStringLiteral("SchedaValidate");
        Annulla = rifiutaValidazione;
    }
    void StampaValidate(dicor::DatiInput &, bool &, int &) override { *registro_ << QStringLiteral("StampaValidate"); }
    void Stampa(int &nScheda) override
    {
        *registro_ << QStringLiteral("Stampa:%1").arg(nScheda);
        if (inStampa)
            inStampa();
    }
    void SelezioneValidate(int32_t &id, bool &Annulla, int32_t op) override
    {
        *registro_ << QStringLiteral("SelezioneValidate:%1:%2").arg(id).arg(op);
        Annulla = rifiutaSelezione;
    }

private:
    QStringList *registro_;
};

// The control with the in-memory list and its inner steps within reach.
class BarBanco : public dicor::fvExplorerBar {
public:
    using fvExplorerBar::fvExplorerBar;
    using fvExplorerBar::ApriScheda;
    using fvExplorerBar::EliminaRecord;
    using fvExplorerBar::MostraElenco;
    using fvExplorerBar::MostraSchedaInput;
    using fvExplorerBar::MostraSchedaStampa;
    using fvExplorerBar::NuovaScheda;
    using fvExplorerBar::PremiPulsante;
    using fvExplorerBar::RecordPrecedente;
    using fvExplorerBar::RecordSuccessivo;
    using fvExplorerBar::SalvaScheda;
    ElencoFinto *elenco = nullptr;
    dicor::ElencoRecord *RecordsetElenco() const override { return elenco; }
    // The sub-card button bar with its buttons Aggiungi, Modifica, Elimina.
    void ImpostaBarra(QWidget *barra, QWidget *aggiungi, QWidget *modifica, QWidget *elimina)
    {
        cmdGrid_ = barra;
        pulsantiGriglia_ = {aggiungi, modifica, elimina};
    }
    int32_t IdScheda() const { return idRecord_; }
};

// The page of the bench: `schede` input cards, `stampe` print cards, with a
// list when `elenco` is set.
inline dicor::ElementiPagina ElementiBanco(int schede, bool elenco, int stampe = 0)
{
    dicor::ElementiPagina e = ElementiValidi(schede);
    auto &t = e.testi;
    t[QStringLiteral("TotaleSchedeStampa")] = QString::number(stampe);
    for (int n = 1; n <= stampe; ++n)
        t[QStringLiteral("TitoloSchedaStampa%1").arg(n)] = QStringLiteral("Stampa %1").arg(n);
    if (elenco) {
        t[QStringLiteral("SqlSelect")] = QStringLiteral("Id, Nome");
        t[QStringLiteral("SqlFrom")] = QStringLiteral("Anagrafe");
        t[QStringLiteral("TotaleChiaviRicerca")] = QStringLiteral("0");
        t[QStringLiteral("TitoloElenco")] = QStringLiteral("Elenco anagrafico");
        t[QStringLiteral("mnuAggiungi")] = QString();
    }
    return e;
}

class BancoExplorer : public ::testing::Test {
protected:
    fvtest::TempHome casa;
    fvtest::ScriptedInteraction domande;
    QStringList registro;
    PaginaFinta *pagina = nullptr;
    AmbientePagina ambiente{casa.path(), &registro, &pagina};
    std::unique_ptr<HostRegistra> host;
    BarBanco *bar = nullptr;
    ElencoFinto elenco{10, 20, 30};

    void SetUp() override { dicor::ImpostaLettoreStampante([] { return QStringLiteral("Ufficio"); }); }
    void TearDown() override
    {
        host.reset();
        dicor::ImpostaLettoreStampante({});
    }

    // Starts the control; the log is cleared once the first view is shown.
    void avvia(int schede, bool conElenco, int stampe = 0, int cornici = -1, int corniciStampa = -1,
               const QStringList &pulsanti = {})
    {
        host = std::make_unique<HostRegistra>(&registro, cornici < 0 ? schede : cornici,
                                              corniciStampa < 0 ? stampe : corniciStampa);
        bar = new BarBanco(host.get());
        if (conElenco)
            bar->elenco = &elenco;
        host->show();
        auto e = ElementiBanco(schede, conElenco, stampe);
        for (int i = 0; i < pulsanti.size(); ++i)
            e.testi[QStringLiteral("PulsantiSchedaInput%1").arg(i + 1)] = pulsanti[i];
        pagina->Completa(e);
        registro.clear();
    }
    // The card events and page messages, in order.
    QStringList eventi() const
    {
        return registro.filter(QRegularExpression(QStringLiteral("^(msg:|Scheda|Selezione|Stampa)")));
    }
    void modifica(int campo = 0)
    {
        bar->aDati(campo)->Valore(QStringLiteral("cambiato"));
        ASSERT_TRUE(bar->aDati(campo)->CampoModificato());
    }
};

} // namespace explorertest
