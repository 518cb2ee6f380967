#pragma once
// The browser engine behind the menu pages, seen through a small interface.
// The engine is large and only the windows with a menu page need it, so it
// lives in a module of its own beside the program (explorer/web/) that is
// loaded the first time such a window opens (explorer/ui/CaricaMotoreWeb.h);
// nothing else of the program links it.
//
// The interface holds plain Qt types only: the module knows nothing of the
// program's own classes.
#include <QString>
#include <QVariant>
#include <QtPlugin>
#include <functional>
#include <memory>

class QUrl;
class QWidget;

namespace dicor {

// One page in the engine, with its view.
class MotoreWeb {
public:
    virtual ~MotoreWeb() = default;
    // The view that shows the page (a child of the container it was made in).
    virtual QWidget *Vista() = 0;
    // Loads a local file.
    virtual void Carica(const QUrl &indirizzo) = 0;
    // Runs a script in the page; `risultato` (when given) receives its value.
    virtual void EseguiScript(const QString &script, std::function<void(const QVariant &)> risultato) = 0;
};

// What a page reports.
struct AscoltoMotoreWeb {
    // Each line the page's scripts write on the console.
    std::function<void(const QString &riga)> console;
    // The document has finished loading (or failed).
    std::function<void(bool ok)> caricato;
};

// The module's entry point.
class FabbricaMotoreWeb {
public:
    virtual ~FabbricaMotoreWeb() = default;
    // A page in a private profile that keeps nothing on disk and may only
    // navigate to local files; `scriptCreazione` runs in every document
    // when it is created, before the document's own scripts.
    virtual std::unique_ptr<MotoreWeb> Crea(QWidget *contenitore, const QString &scriptCreazione,
                                            AscoltoMotoreWeb ascolto) = 0;
};

} // namespace dicor

#define DICOR_FABBRICA_MOTORE_WEB_IID "it.dicor.Dicor2016.FabbricaMotoreWeb/1"
Q_DECLARE_INTERFACE(dicor::FabbricaMotoreWeb, DICOR_FABBRICA_MOTORE_WEB_IID)
