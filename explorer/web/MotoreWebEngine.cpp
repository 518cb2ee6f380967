// The browser engine module: menu pages in QtWebEngine. The program loads it
// at run time (explorer/ui/CaricaMotoreWeb.h), so that only the windows
// with a menu page pay for the engine.
#include "explorer/ui/MotoreWeb.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

// The engine's own set-up, which it runs by itself when the program links it
// and is started before the application object: the drawing context that
// the engine shares with the application. Loaded later, the engine needs it
// run before its first page (the engine's core library exports it).
namespace QtWebEngineCore {
void initialize();
}

namespace dicor {

namespace {

class Pagina : public QWebEnginePage {
public:
    Pagina(QWebEngineProfile *profilo, std::function<void(const QString &)> console)
        : QWebEnginePage(profilo, nullptr), console_(std::move(console)) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &messaggio, int,
                                  const QString &) override
    {
        if (console_)
            console_(messaggio);
    }

    // Only local files: menu items that open web addresses do so outside
    // the page.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return url.isLocalFile() || url.scheme() == u"about";
    }

private:
    std::function<void(const QString &)> console_;
};

// A process run as the system administrator cannot use the engine's
// sandbox, which is then switched off (as the engine demands); for everyone
// else it stays on. Before the first page of the process.
void PreparaMotore()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

class PaginaEngine : public MotoreWeb {
public:
    PaginaEngine(QWidget *contenitore, const QString &scriptCreazione, AscoltoMotoreWeb ascolto)
    {
        profilo_ = new QWebEngineProfile(); // without a name: nothing is kept on disk
        profilo_->setHttpCacheType(QWebEngineProfile::NoCache);
        profilo_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        pagina_ = new Pagina(profilo_, std::move(ascolto.console));
        auto *impostazioni = pagina_->settings();
        impostazioni->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        impostazioni->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        impostazioni->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

        if (!scriptCreazione.isEmpty()) {
            QWebEngineScript script;
            script.setName(QStringLiteral("DicorCreazione"));
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            script.setRunsOnSubFrames(false);
            script.setSourceCode(scriptCreazione);
            pagina_->scripts().insert(script);
        }
        if (ascolto.caricato)
            QObject::connect(pagina_, &QWebEnginePage::loadFinished, pagina_, std::move(ascolto.caricato));

        vista_ = new QWebEngineView(contenitore);
        vista_->setPage(pagina_);
        vista_->setContextMenuPolicy(Qt::NoContextMenu);
        vista_->setAcceptDrops(false);
    }

    ~PaginaEngine() override
    {
        // The page goes before its profile.
        if (vista_)
            vista_->setPage(nullptr);
        delete pagina_;
        delete profilo_;
    }

    QWidget *Vista() override { return vista_; }

    void Carica(const QUrl &indirizzo) override { pagina_->load(indirizzo); }

    void EseguiScript(const QString &script, std::function<void(const QVariant &)> risultato) override
    {
        if (risultato)
            pagina_->runJavaScript(script, [risultato = std::move(risultato)](const QVariant &v) { risultato(v); });
        else
            pagina_->runJavaScript(script);
    }

private:
    QWebEngineProfile *profilo_ = nullptr;
    Pagina *pagina_ = nullptr;
    QPointer<QWebEngineView> vista_;
};

} // namespace

class FabbricaWebEngine : public QObject, public FabbricaMotoreWeb {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DICOR_FABBRICA_MOTORE_WEB_IID)
    Q_INTERFACES(dicor::FabbricaMotoreWeb)
public:
    std::unique_ptr<MotoreWeb> Crea(QWidget *contenitore, const QString &scriptCreazione,
                                    AscoltoMotoreWeb ascolto) override
    {
        PreparaMotore();
        static const bool avviato = (QtWebEngineCore::initialize(), true);
        Q_UNUSED(avviato);
        return std::make_unique<PaginaEngine>(contenitore, scriptCreazione, std::move(ascolto));
    }
};

} // namespace dicor

#include "MotoreWebEngine.moc"
