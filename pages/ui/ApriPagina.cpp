/*
 * Keeps a table from window name to factory and opens the page editors through it. RegistraPagine
 * has to run first: it fills the table and installs the callbacks through which the rest of the
 * program opens and closes pages. Open pages are not listed here; both closing functions look for
 * them among the application's top-level widgets and skip those already unloaded.
 */
#include "pages/ui/ApriPagina.h"
#include "platform/LavoroInCorso.h"

#include "app/CatalogoPagine.h"
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "pages/ui/FormQuadro.h"
#include "pages/ui/frmAttestazioni.h"
#include "pages/ui/frmComunicazione.h"
#include "pages/ui/frmDatiAnagrafici.h"
#include "pages/ui/frmInformativa.h"
#include "pages/ui/frmQuadroVA.h"
#include "pages/ui/frmQuadroVB.h"
#include "pages/ui/frmQuadroVC.h"
#include "pages/ui/frmQuadroVD.h"
#include "pages/ui/frmQuadroVE.h"
#include "pages/ui/frmQuadroVF.h"
#include "pages/ui/frmQuadroVH.h"
#include "pages/ui/frmQuadroVJ.h"
#include "pages/ui/frmQuadroVK.h"
#include "pages/ui/frmQuadroVL.h"
#include "pages/ui/frmQuadroVO.h"
#include "pages/ui/frmQuadroVT.h"
#include "pages/ui/frmQuadroVX.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QHash>
#include <QWindow>

namespace dicor {

namespace {
QHash<QString, FabbricaPagina> &fabbriche()
{
    // Built at the first call, so the table exists whenever a registration reaches it.
    static QHash<QString, FabbricaPagina> f;
    return f;
}
} // namespace

void RegistraPagina(const QString &nomeForm, FabbricaPagina fabbrica)
{
    fabbriche().insert(nomeForm, std::move(fabbrica));
}

bool PaginaRegistrata(const QString &nomeForm)
{
    return fabbriche().contains(nomeForm);
}

FormQuadro *ApriPagina(const QString &nomeForm, bool attendi)
{
    const auto it = fabbriche().constFind(nomeForm);
    // A name may be registered with an empty function, and calling that would throw.
    if (it == fabbriche().constEnd() || !*it)
        return nullptr;
    FormQuadro *pagina = (*it)();
    if (!pagina)
        return nullptr;
    // The page owns itself from here on: a pointer to it is good only until it closes.
    pagina->setAttribute(Qt::WA_DeleteOnClose);
    // Loaded before it is shown, because Carica also sizes and places the window and disables the
    // main one.
    pagina->Carica();
    // Kept in front of the main window without being its child, so that
    // disabling the main window leaves the page enabled.
    if (QWidget *principale = FinestraPrincipaleQt()) {
        // Asking for the id creates the native window; before the first show windowHandle() would
        // otherwise be null and the link to the main window would be skipped.
        pagina->winId();
        if (pagina->windowHandle() && principale->windowHandle())
            pagina->windowHandle()->setTransientParent(principale->windowHandle());
    }
    if (attendi) {
        pagina->setWindowModality(Qt::ApplicationModal);
        fv::CicloFinestra ciclo(pagina);
        pagina->exec();
        // exec() deletes a WA_DeleteOnClose dialog before it returns, so no page is left to
        // answer.
        return nullptr;
    }
    pagina->show();
    return pagina;
}

void ChiudiPagineAperte()
{
    // A closed page waits for the event loop to delete it and can still be in this list;
    // Scaricata() passes it by.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *pagina = qobject_cast<FormQuadro *>(w); pagina && !pagina->Scaricata())
            pagina->ChiudiQuadro();
}

bool ChiudiPagineConDomanda()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *pagina = qobject_cast<FormQuadro *>(w);
        if (!pagina || pagina->Scaricata())
            continue;
        // close() reaches closeEvent without the mark ChiudiQuadro sets, and so the page asks
        // about its edits.
        if (pagina->isVisible())
            pagina->close();
        else
            pagina->ChiudiQuadro(); // loaded, never shown: nothing typed in it
        // A refused close leaves closeEvent before Scarica, so the page still counts as loaded.
        if (!pagina->Scaricata())
            return false;
    }
    return true;
}

namespace {

// An editor class registered under the window name its page has in the
// catalogue.
template <class Editor>
void registra(const char *chiave)
{
    // The key must be in the catalogue, since the window name found there becomes the key of the
    // table.
    const DescrizionePagina *pagina = PaginaDaChiave(QString::fromLatin1(chiave));
    Q_ASSERT(pagina);
    RegistraPagina(pagina->nomeForm, [] { return new Editor; });
}

} // namespace

void RegistraPagine()
{
    registra<frmInformativa>("QuadroInformativa");
    registra<frmDatiAnagrafici>("QuadroDatiAnagrafici");
    registra<frmAttestazioni>("QuadroAttestazioni");
    registra<frmQuadroVA>("QuadroVA");
    registra<frmQuadroVB>("QuadroVB");
    registra<frmQuadroVC>("QuadroVC");
    registra<frmQuadroVD>("QuadroVD");
    registra<frmQuadroVE>("QuadroVE");
    registra<frmQuadroVF>("QuadroVF");
    registra<frmQuadroVH>("QuadroVH");
    registra<frmQuadroVJ>("QuadroVJ");
    registra<frmQuadroVK>("QuadroVK");
    registra<frmQuadroVL>("QuadroVL");
    registra<frmQuadroVT>("QuadroVT");
    registra<frmQuadroVX>("QuadroVX");
    registra<frmQuadroVO>("QuadroVO");
    registra<frmComunicazione>("QuadroComunicazione");

    serviziComandi().MostraPagina = [](const QString &finestra) {
        // Checked here to tell the user, as ApriPagina only answers nullptr for an unknown name.
        if (!PaginaRegistrata(finestra))
            fv::MsgBox(QStringLiteral("Opzione non ancora disponibile!"), fv::vbInformation);
        else
            ApriPagina(finestra);
    };
    serviziComandi().ChiudiPagine = ChiudiPagineConDomanda;
    // Starts from a catalogue key, not a window name, and waits until the page is closed.
    servizi().MostraInformativa = [] { ApriPagina(PaginaDaChiave(QStringLiteral("QuadroInformativa"))->nomeForm, true); };
    servizi().MostraComunicazione = [] {
        ApriPagina(PaginaDaChiave(QStringLiteral("QuadroComunicazione"))->nomeForm, true);
    };
}

} // namespace dicor
