#pragma once
// The menu page as the explorer control sees it: a document that is loaded
// once, reports each assignment of its title, shows its elements when it has
// loaded, and takes small operations on its elements. The program uses a
// browser engine (explorer/ui/PaginaMenuWeb.h); tests use an in-memory page.
//
// Operations are carried out in the order they are asked; they do not wait
// for the page, so they return nothing.
#include "explorer/ConfigurazionePagina.h"

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace dicor {

class PaginaMenu : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PaginaMenu() override = default;

    // The widget that shows the page; nullptr for a page that is not shown.
    virtual QWidget *Vista() { return nullptr; }

    // Loads the local file `percorso`, with no history entry and no cache.
    virtual void Carica(const QString &percorso) = 0;

    // Hands a message to the page: txtInterfaceVB's value, then a click on it.
    virtual void InviaMessaggio(const QString &messaggio) = 0;
    // Clicks the element `id` (nothing when there is none).
    virtual void Clicca(const QString &id) = 0;
    // Sets the value of the input `id`.
    virtual void ImpostaValore(const QString &id, const QString &valore) = 0;
    // Sets style.display of the element `id`.
    virtual void ImpostaVisualizzazione(const QString &id, const QString &display) = 0;
    // Opens (or closes) the section grp<nome> by clicking title<nome> when
    // its body is closed (open); when the state cannot be read the title is
    // clicked.
    virtual void ApriSezione(const QString &nome, bool apri) = 0;
    // Assigns the document title, as the page's own scripts do.
    virtual void ImpostaTitolo(const QString &titolo) = 0;
    // Moves the page's focus to the element `id`.
    virtual void DaiFuoco(const QString &id) = 0;
    // Replaces every occurrence of `da` by `a` in the text of the page's
    // first script. A page whose scripts have already run is not changed by
    // this: what they do from then on stays as loaded.
    virtual void SostituisciNelPrimoScript(const QString &da, const QString &a) {}
    // Keeps the element `id` hidden from now on, whatever the page's own
    // scripts set on its style.
    virtual void NascondiSempre(const QString &id) {}
    // Reads the search text (the value of txtRicerca) and whether the box
    // chkFiltro is ticked, and hands them to `risposta` once the page has
    // answered; a missing element gives an empty text or a box not ticked.
    virtual void LeggiRicerca(std::function<void(const QString &testo, bool filtro)> risposta)
    {
        risposta(QString(), false);
    }

signals:
    // The document has loaded (ok) or could not be loaded; `elementi` holds
    // what the page shows of itself.
    void DocumentoCompletato(bool ok, const dicor::ElementiPagina &elementi);
    // The page assigned its title: raised for every assignment, also when
    // the text repeats the current title.
    void TitoloAssegnato(const QString &titolo);
};

} // namespace dicor

Q_DECLARE_METATYPE(dicor::ElementiPagina)
