#pragma once
// The menu page in the browser engine (explorer/ui/MotoreWeb.h, loaded on
// first use). Every assignment of the
// document title reaches TitoloAssegnato, also a repeated one: a script put
// into every document at its creation wraps the title's setter and reports
// each assignment on the console channel. When a document has loaded, one
// script collects the text of every element with an id and the body's
// width, and DocumentoCompletato carries them.
//
// The page runs in a private profile that keeps nothing on disk; it may
// only navigate to local files (menu items that open web addresses do so
// through the "#WEB:" command, outside the page). When the engine cannot be
// loaded the page has no view and its loading fails.
#include "explorer/PaginaMenu.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

namespace dicor {

class MotoreWeb;

class PaginaMenuWeb : public PaginaMenu {
    Q_OBJECT
public:
    // `contenitore`: the parent of the view that shows the page.
    explicit PaginaMenuWeb(QWidget *contenitore, QObject *parent = nullptr);
    ~PaginaMenuWeb() override;

    QWidget *Vista() override;
    void Carica(const QString &percorso) override;
    void InviaMessaggio(const QString &messaggio) override;
    void Clicca(const QString &id) override;
    void ImpostaValore(const QString &id, const QString &valore) override;
    void ImpostaVisualizzazione(const QString &id, const QString &display) override;
    void ApriSezione(const QString &nome, bool apri) override;
    void ImpostaTitolo(const QString &titolo) override;
    void DaiFuoco(const QString &id) override;
    void SostituisciNelPrimoScript(const QString &da, const QString &a) override;
    void NascondiSempre(const QString &id) override;
    void LeggiRicerca(std::function<void(const QString &testo, bool filtro)> risposta) override;

    // Runs a script in the page; `risultato` receives its value.
    void EseguiScript(const QString &script, std::function<void(const QVariant &)> risultato = {});

private:
    // False once the page is being destroyed: the answers the engine still
    // owes (it gives them while its page goes) reach no one.
    std::shared_ptr<bool> viva_ = std::make_shared<bool>(true);
    std::unique_ptr<MotoreWeb> motore_;

    void Completato(bool ok);
};

} // namespace dicor
