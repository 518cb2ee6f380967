/*
 * Drives a menu page by running small scripts in the browser engine and listening to what the page
 * writes on its console. A loaded document is first read for the texts of its elements, and only
 * then is DocumentoCompletato emitted. Commands to the page go through EseguiScript, which does
 * nothing when the engine could not be loaded. Answers arrive later through callbacks, so a shared
 * flag tells them whether the page object is still in use.
 */
#include "explorer/ui/PaginaMenuWeb.h"

#include "explorer/ProtocolloPagina.h"
#include "explorer/ui/CaricaMotoreWeb.h"

#include <QFileInfo>
#include <QUrl>

namespace dicor {

namespace {

// The console line that carries a title assignment starts with this mark.
const QString kMarcaTitolo = QStringLiteral("\u0001DicorTitolo:");

// Wraps document.title's setter: each assignment is reported, even one that
// repeats the current title (the engine raises no title change then).
QString ScriptTitolo()
{
    // The property is defined on the document itself and hides the one of the prototype, whose
    // getter and setter still do the work. Being non-configurable, it cannot be redefined by the
    // page's scripts. The real title is set before the line is logged.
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

// When an id occurs twice the first element counts. Input fields, text areas and selects give an
// empty text; elements without innerText, such as SVG ones, give their textContent.
const char *kScriptElementi =
    "(function(){var r={};var l=document.querySelectorAll('[id]');"
    "for(var i=0;i<l.length;i++){var e=l[i];if(Object.prototype.hasOwnProperty.call(r,e.id))continue;"
    "var t=(e.tagName==='INPUT'||e.tagName==='TEXTAREA'||e.tagName==='SELECT')?'':e.innerText;"
    "if(t===undefined||t===null)t=e.textContent||'';r[e.id]=String(t);}"
    "return {testi:r,larghezza:document.body?document.body.clientWidth:0};})()";

// The id goes in as a script literal, so quotes in it do not break the expression. The result is
// null for an unknown id, which the callers' scripts test for.
QString Elemento(const QString &id)
{
    return QStringLiteral("document.getElementById(%1)").arg(LetteraleScript(id));
}

} // namespace

PaginaMenuWeb::PaginaMenuWeb(QWidget *contenitore, QObject *parent) : PaginaMenu(parent)
{
    QString errore;
    FabbricaMotoreWeb *fabbrica = FabbricaWeb(&errore);
    if (!fabbrica) {
        // The object stays usable without an engine: Vista returns nullptr and Carica reports a
        // failed load.
        qWarning("Motore delle pagine non disponibile: %s", qUtf8Printable(errore));
        return;
    }
    QPointer<PaginaMenuWeb> io(this);
    AscoltoMotoreWeb ascolto;
    // Both guards matter: a QPointer is cleared only in the QObject destructor, when the members
    // of this class are already gone, while the flag falls at the start of the destructor. Console
    // lines without the mark are ignored.
    ascolto.console = [io, viva = viva_](const QString &riga) {
        if (*viva && io && riga.startsWith(kMarcaTitolo))
            emit io->TitoloAssegnato(riga.mid(kMarcaTitolo.size()));
    };
    ascolto.caricato = [io, viva = viva_](bool ok) {
        if (*viva && io)
            io->Completato(ok);
    };
    motore_ = fabbrica->Crea(contenitore, ScriptTitolo(), std::move(ascolto));
}

PaginaMenuWeb::~PaginaMenuWeb()
{
    *viva_ = false;
    // The flag is lowered first, so callbacks fired while the engine's page is torn down find it
    // false and do nothing.
    motore_.reset();
}

QWidget *PaginaMenuWeb::Vista()
{
    return motore_ ? motore_->Vista() : nullptr;
}

void PaginaMenuWeb::Carica(const QString &percorso)
{
    // The failure is queued, so it reaches the caller after Carica has returned, and it is dropped
    // if this object is destroyed before then.
    if (!motore_) {
        // Without the engine the loading fails, as for a page that cannot be read.
        QMetaObject::invokeMethod(this, [this] { Completato(false); }, Qt::QueuedConnection);
        return;
    }
    // QUrl::fromLocalFile would turn a relative path into a relative address, so the path is made
    // absolute first.
    motore_->Carica(QUrl::fromLocalFile(QFileInfo(percorso).absoluteFilePath()));
}

void PaginaMenuWeb::Completato(bool ok)
{
    if (!ok) {
        emit DocumentoCompletato(false, ElementiPagina{});
        return;
    }
    QPointer<PaginaMenuWeb> io(this);
    // The signal waits for this script's answer. If the script yields no value, v is invalid and
    // the page is reported as failed even though it loaded.
    EseguiScript(QString::fromLatin1(kScriptElementi), [io](const QVariant &v) {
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
    if (!motore_)
        return;
    // An empty function is passed on as empty; wrapped in the lambda below it would throw
    // std::bad_function_call when the answer came.
    if (!risultato) {
        motore_->EseguiScript(script, {});
        return;
    }
    motore_->EseguiScript(script, [viva = viva_, risultato = std::move(risultato)](const QVariant &v) {
        if (*viva)
            risultato(v);
    });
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
    // The two-argument arg fills both places in one pass, so a "%1" or "%2" inside the value is
    // left as it is.
    EseguiScript(QStringLiteral("(function(){var e=%1;if(e)e.value=%2;})()").arg(Elemento(id), LetteraleScript(valore)));
}

void PaginaMenuWeb::ImpostaVisualizzazione(const QString &id, const QString &display)
{
    EseguiScript(
        QStringLiteral("(function(){var e=%1;if(e)e.style.display=%2;})()").arg(Elemento(id), LetteraleScript(display)));
}

void PaginaMenuWeb::ApriSezione(const QString &nome, bool apri)
{
    // A section is toggled by clicking its title, so the click is made only when the state differs
    // from the one wanted: with apri true and the group's display at 'none', chiusa is true,
    // equals %3, and the title is clicked. If there is no group element, reading its style throws
    // and the title is clicked in any case; with no title nothing happens.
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
    // Splitting and joining replaces every occurrence and takes the text literally, with no
    // pattern characters: "a.b" matches only "a.b".
    EseguiScript(QStringLiteral("(function(){var s=document.getElementsByTagName('script')[0];if(!s)return;"
                                "s.text=s.text.split(%1).join(%2);})()")
                     .arg(LetteraleScript(da), LetteraleScript(a)));
}

// CSS.escape keeps the selector valid for ids that CSS would not accept as they are, such as one
// starting with a digit. The rule goes by id, so it also covers an element created later with the
// same id. If the element is missing now, no rule is added.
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
    // A missing search field reads as an empty text and a missing check box as false, so the
    // answer has two entries. The value() calls below give the same defaults if the script returns
    // nothing.
    EseguiScript(QStringLiteral("(function(){var t=%1,f=%2;return [t&&t.value!=null?String(t.value):'',"
                                "!!(f&&f.checked)];})()")
                     .arg(Elemento(QStringLiteral("txtRicerca")), Elemento(QStringLiteral("chkFiltro"))),
                 [risposta](const QVariant &v) {
                     const QVariantList l = v.toList();
                     risposta(l.value(0).toString(), l.value(1).toBool());
                 });
}

} // namespace dicor
