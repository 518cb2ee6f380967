#include "workflow/ui/StampaPrincipale.h"
#include "app/CatalogoPagine.h"
#include "app/ui/FinestraPrincipaleQt.h"
#include "pageimages/LayoutPagina.h"
#include "workflow/ControlloRecord.h"
#include "workflow/mdStampa.h"
#include "workflow/ui/AttesaFinestra.h"
#include <QHash>
#include <memory>
#include <mutex>
#include <optional>

namespace dicor {

namespace {

// The box of `codice` on a page: the box of that code, else the first box
// of the element behind two ("B24" for "B24m").
const CampoPagina *casellaDelCodice(const PageLayout &layout, const QString &codice)
{
    if (const CampoPagina *c = layout.campo(codice))
        return c;
    for (const CampoPagina &c : layout.campi)
        if (c.codice.size() == codice.size() + 1 && c.codice.startsWith(codice, Qt::CaseInsensitive)
            && c.codice.back().isLower())
            return &c;
    return nullptr;
}

} // namespace

namespace {

// The list of the pages that hold data of a module: the page that marks
// them, "Quadri compilati", for the module shown.
std::optional<CasellaDiPagina> cercaListaPagine()
{
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (p.sezione != SezionePagina::Quadri)
            continue;
        const PageLayout *layout = LayoutPagina(p.paginaId);
        if (layout && !layout->segni().isEmpty())
            return CasellaDiPagina{QString(p.testoMenu).remove(u'&'),
                                   QString::fromLatin1(sendrix::CodiceListaPagine)
                                       + QStringLiteral(" (Quadri compilati)"),
                                   p.conModuli()};
    }
    return std::nullopt;
}

std::optional<CasellaDiPagina> cercaCasella(const QString &codice, bool comunicazione)
{
    if (!comunicazione && codice == QLatin1String(sendrix::CodiceListaPagine))
        return cercaListaPagine();
    std::optional<CasellaDiPagina> trovata;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        // The pages of the return that the user opens from the menu.
        if (comunicazione ? p.sezione != SezionePagina::Comunicazione
                          : p.sezione != SezionePagina::Frontespizio && p.sezione != SezionePagina::Quadri)
            continue;
        const PageLayout *layout = LayoutPagina(p.paginaId);
        const CampoPagina *c = layout ? casellaDelCodice(*layout, codice) : nullptr;
        if (!c)
            continue;
        const QString etichetta = c->etichetta.trimmed().isEmpty() ? c->didascalia.trimmed() : c->etichetta.trimmed();
        const QString casella = etichetta.isEmpty() ? c->codice : c->codice + QStringLiteral(" (") + etichetta + u')';
        trovata = CasellaDiPagina{QString(p.testoMenu).remove(u'&'), casella, p.conModuli()};
        // The Informativa repeats the names that Dati anagrafici edits.
        if (p.paginaId.compare(QLatin1String("Informativa"), Qt::CaseInsensitive) != 0)
            break;
    }
    return trovata;
}

} // namespace

std::optional<CasellaDiPagina> CasellaDaAprire(const QString &codice, bool comunicazione)
{
    // The layouts never change: a code is looked for on the pages once.
    static std::mutex guardia;
    static QHash<QString, std::optional<CasellaDiPagina>> trovate;
    const QString chiave = (comunicazione ? QStringLiteral("C") : QStringLiteral("D")) + codice;
    const std::lock_guard blocco(guardia);
    const auto it = trovate.constFind(chiave);
    if (it != trovate.constEnd())
        return *it;
    return *trovate.insert(chiave, cercaCasella(codice, comunicazione));
}

void RegistraStampaPrincipale()
{
    auto attesa = std::make_shared<std::optional<AttesaFinestra>>();
    RegistraStampa([attesa](bool inCorso) {
        if (!inCorso)
            attesa->reset();
        else if (QWidget *principale = FinestraPrincipaleQt())
            attesa->emplace(principale);
    });
    servizi().CasellaDellaPagina = &CasellaDaAprire;
}

} // namespace dicor
