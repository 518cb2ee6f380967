#include "explorer/ui/PaginaMenuWeb.h"

#include "explorer/ProtocolloPagina.h"

#include <QFileInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace dicor {

namespace {

// The console line that carries a title assignment starts with this mark.
const QString kMarcaTitolo = QStringLiteral("\u0001DicorTitolo:");

// Wraps document.title's setter: each assignment is reported, even one that
// repeats the current title (the engine raises no title change then).
QString ScriptTitolo()
{
    return QStringLiteral(
               "(function(){"
               "var d=Object.getOwnPropertyDescriptor(Document.prototype,'title');"
               "if(!d||!d.set)return;"
               "Object.defineProperty(document,'title',{configurable:false,enumerable:true,"
               "get:function(){return d.get.call(document);},"
               "set:function(v){d.set.call(document,v);console.log(%1+String(v));}});"
               "})();")
        .arg(LetteraleScript(kMarcaTitolo));
}

const char *kScriptElementi =
    "(function(){var r={};var l=document.querySelectorAll('[id]');"
    "for(var i=0;i<l.length;i++){var e=l[i];if(Object.prototype.hasOwnProperty.call(r,e.id))continue;"
    "var t=(e.tagName==='INPUT'||e.tagName==='TEXTAREA'||e.tagName==='SELECT')?'':e.innerText;"
    "if(t===undefined||t===null)t=e.textContent||'';r[e.id]=String(t);}"
    "return {testi:r,larghezza:document.body?document.body.clientWidth:0};})()";

QString Elemento(const QString &id)
{
    return QStringLiteral("document.getElementById(%1)").arg(LetteraleScript(id));
}

} // namespace

class PaginaMenuWeb::Pagina : public QWebEnginePage {
public:
    Pagina(QWebEngineProfile *profilo, PaginaMenuWeb *proprietario)
        : QWebEnginePage(profilo, nullptr), proprietario_(proprietario) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &messaggio, int,
                                  const QString &) override
    {
        if (messaggio.startsWith(kMarcaTitolo))
            emit proprietario_->TitoloAssegnato(messaggio.mid(kMarcaTitolo.size()));
    }

    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return url.isLocalFile() || url.scheme() == u"about";
    }

private:
    PaginaMenuWeb *proprietario_;
};

void PaginaMenuWeb::PreparaMotore()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

PaginaMenuWeb::PaginaMenuWeb(QWidget *contenitore, QObject *parent) : PaginaMenu(parent)
{
    PreparaMotore();
    profilo_ = new QWebEngineProfile(this); // without a name: nothing is kept on disk
    profilo_->setHttpCacheType(QWebEngineProfile::NoCache);
    profilo_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    pagina_ = new Pagina(profilo_, this);
    auto *impostazioni = pagina_->settings();
    impostazioni->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    impostazioni->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    impostazioni->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    QWebEngineScript titolo;
    titolo.setName(QStringLiteral("DicorTitolo"));
    titolo.setInjectionPoint(QWebEngineScript::DocumentCreation);
    titolo.setWorldId(QWebEngineScript::MainWorld);
    titolo.setRunsOnSubFrames(false);
    titolo.setSourceCode(ScriptTitolo());
    pagina_->scripts().insert(titolo);

    connect(pagina_, &QWebEnginePage::loadFinished, this, &PaginaMenuWeb::Completato);

    vista_ = new QWebEngineView(contenitore);
    vista_->setPage(pagina_);
    vista_->setContextMenuPolicy(Qt::NoContextMenu);
    vista_->setAcceptDrops(false);
}

PaginaMenuWeb::~PaginaMenuWeb()
{
    // The page goes before its profile.
    if (vista_)
        vista_->setPage(nullptr);
    delete pagina_;
    pagina_ = nullptr;
    delete profilo_;
}

QWidget *PaginaMenuWeb::Vista()
{
    return vista_;
}

void PaginaMenuWeb::Carica(const QString &percorso)
{
    pagina_->load(QUrl::fromLocalFile(QFileInfo(percorso).absoluteFilePath()));
}

void PaginaMenuWeb::Completato(bool ok)
{
    if (!ok) {
        emit DocumentoCompletato(false, ElementiPagina{});
        return;
    }
    QPointer<PaginaMenuWeb> io(this);
    pagina_->runJavaScript(QString::fromLatin1(kScriptElementi), [io](const QVariant &v) {
        if (!io)
            return;
        const QVariantMap mappa = v.toMap();
        ElementiPagina e;
        const QVariantMap testi = mappa.value(QStringLiteral("testi")).toMap();
        for (auto it = testi.cbegin(); it != testi.cend(); ++it)
            e.testi.insert(it.key(), it.value().toString());
        e.larghezzaCorpo = mappa.value(QStringLiteral("larghezza")).toInt();
        emit io->DocumentoCompletato(v.isValid(), e);
    });
}

void PaginaMenuWeb::EseguiScript(const QString &script, std::function<void(const QVariant &)> risultato)
{
    if (risultato)
        pagina_->runJavaScript(script, [risultato](const QVariant &v) { risultato(v); });
    else
        pagina_->runJavaScript(script);
}

void PaginaMenuWeb::InviaMessaggio(const QString &messaggio)
{
    EseguiScript(ScriptMessaggio(messaggio));
}

void PaginaMenuWeb::Clicca(const QString &id)
{
    EseguiScript(QStringLiteral("(function(){var e=%1;if(e)e.click();})()").arg(Elemento(id)));
}

void PaginaMenuWeb::ImpostaValore(const QString &id, const QString &valore)
{
    EseguiScript(QStringLiteral("(function(){var e=%1;if(e)e.value=%2;})()").arg(Elemento(id), LetteraleScript(valore)));
}

void PaginaMenuWeb::ImpostaVisualizzazione(const QString &id, const QString &display)
{
    EseguiScript(
        QStringLiteral("(function(){var e=%1;if(e)e.style.display=%2;})()").arg(Elemento(id), LetteraleScript(display)));
}

void PaginaMenuWeb::ApriSezione(const QString &nome, bool apri)
{
    EseguiScript(QStringLiteral("(function(){var g=%1,t=%2;if(!t)return;var chiusa;"
                                "try{chiusa=(g.style.display==='none');}catch(x){t.click();return;}"
                                "if(chiusa===%3)t.click();})()")
                     .arg(Elemento(QStringLiteral("grp") + nome), Elemento(QStringLiteral("title") + nome),
                          apri ? QStringLiteral("true") : QStringLiteral("false")));
}

void PaginaMenuWeb::ImpostaTitolo(const QString &titolo)
{
    EseguiScript(QStringLiteral("document.title=%1;").arg(LetteraleScript(titolo)));
}

void PaginaMenuWeb::DaiFuoco(const QString &id)
{
    EseguiScript(QStringLiteral("(function(){var e=%1;if(e)e.focus();})()").arg(Elemento(id)));
}

void PaginaMenuWeb::SostituisciNelPrimoScript(const QString &da, const QString &a)
{
    EseguiScript(QStringLiteral("(function(){var s=document.getElementsByTagName('script')[0];if(!s)return;"
                                "s.text=s.text.split(%1).join(%2);})()")
                     .arg(LetteraleScript(da), LetteraleScript(a)));
}

void PaginaMenuWeb::NascondiSempre(const QString &id)
{
    // A rule of the document's own style sheet with priority over what the
    // page's scripts write into the element's style.
    EseguiScript(QStringLiteral("(function(){var e=%1;if(!e)return;e.style.display='none';"
                                "var r=document.createElement('style');"
                                "r.textContent='#'+CSS.escape(e.id)+'{display:none !important;}';"
                                "(document.head||document.documentElement).appendChild(r);})()")
                     .arg(Elemento(id)));
}

void PaginaMenuWeb::LeggiRicerca(std::function<void(const QString &testo, bool filtro)> risposta)
{
    EseguiScript(QStringLiteral("(function(){var t=%1,f=%2;return [t&&t.value!=null?String(t.value):'',"
                                "!!(f&&f.checked)];})()")
                     .arg(Elemento(QStringLiteral("txtRicerca")), Elemento(QStringLiteral("chkFiltro"))),
                 [risposta](const QVariant &v) {
                     const QVariantList l = v.toList();
                     risposta(l.value(0).toString(), l.value(1).toBool());
                 });
}

} // namespace dicor
