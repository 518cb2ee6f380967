#pragma once
// An in-memory menu page for the explorer control's tests: it records what
// the control asks of it in a shared log and completes its document when the
// test says so; the test assigns titles as the page's scripts would.
#include "explorer/PaginaMenu.h"

#include <QFileInfo>
#include <QStringList>
#include <QWidget>

namespace explorertest {

class PaginaFinta : public dicor::PaginaMenu {
    Q_OBJECT
public:
    PaginaFinta(QStringList *registro, QWidget *contenitore, QObject *parent)
        : dicor::PaginaMenu(parent), registro_(registro), vista_(new QWidget(contenitore))
    {
    }

    QWidget *Vista() override { return vista_; }

    QString caricata;          // the path loaded
    dicor::ElementiPagina elementi;
    QString testoRicerca;      // what txtRicerca holds
    bool filtro = false;       // whether chkFiltro is ticked

    void Carica(const QString &percorso) override
    {
        caricata = percorso;
        *registro_ << QStringLiteral("carica:") + QFileInfo(percorso).fileName();
    }
    void InviaMessaggio(const QString &m) override { *registro_ << QStringLiteral("msg:") + m; }
    void Clicca(const QString &id) override { *registro_ << QStringLiteral("clic:") + id; }
    void ImpostaValore(const QString &id, const QString &v) override
    {
        *registro_ << QStringLiteral("valore:") + id + u'=' + v;
    }
    void ImpostaVisualizzazione(const QString &id, const QString &d) override
    {
        *registro_ << QStringLiteral("display:") + id + u'=' + d;
    }
    void ApriSezione(const QString &nome, bool apri) override
    {
        *registro_ << (apri ? QStringLiteral("apri:") : QStringLiteral("chiudi:")) + nome;
    }
    void ImpostaTitolo(const QString &titolo) override
    {
        *registro_ << QStringLiteral("titolo:") + titolo;
        emit TitoloAssegnato(titolo);
    }
    void DaiFuoco(const QString &id) override { *registro_ << QStringLiteral("fuoco:") + id; }
    void SostituisciNelPrimoScript(const QString &da, const QString &a) override
    {
        *registro_ << QStringLiteral("script:") + da + QStringLiteral("=>") + a;
    }
    void NascondiSempre(const QString &id) override { *registro_ << QStringLiteral("sempre:") + id; }
    void LeggiRicerca(std::function<void(const QString &, bool)> risposta) override
    {
        *registro_ << QStringLiteral("leggiRicerca");
        risposta(testoRicerca, filtro);
    }

    // The document has loaded with `e` (or failed).
    void Completa(const dicor::ElementiPagina &e, bool ok = true)
    {
        elementi = e;
        emit DocumentoCompletato(ok, e);
    }
    // The page's script assigns its title.
    void Assegna(const QString &titolo) { emit TitoloAssegnato(titolo); }

private:
    QStringList *registro_;
    QWidget *vista_;
};

// The elements of a sound page: `schede` input cards and no list.
inline dicor::ElementiPagina ElementiValidi(int schede = 2)
{
    dicor::ElementiPagina e;
    auto &t = e.testi;
    t[QStringLiteral("TotaleSchedeInput")] = QString::number(schede);
    t[QStringLiteral("ComandoSchedeInput")] = QStringLiteral("&Invia");
    for (int n = 1; n <= schede; ++n) {
        t[QStringLiteral("TitoloSchedaInput%1").arg(n)] = QStringLiteral("Scheda %1").arg(n);
        t[QStringLiteral("PulsantiSchedaInput%1").arg(n)] = QString();
    }
    t[QStringLiteral("TotaleSchedeStampa")] = QStringLiteral("0");
    t[QStringLiteral("IDHelp")] = QStringLiteral("108");
    t[QStringLiteral("TotaleMacro")] = QStringLiteral("0");
    t[QStringLiteral("TotaleVariabili")] = QStringLiteral("0");
    t[QStringLiteral("SqlSelect")] = QString();
    t[QStringLiteral("SqlFrom")] = QString();
    t[QStringLiteral("SqlWhere")] = QString();
    t[QStringLiteral("txtInterfaceVB")] = QString();
    e.larghezzaCorpo = 220;
    return e;
}

} // namespace explorertest
