#include "pageimages/cDicor2016.h"

#include "pageimages/DisegnoPagina.h"
#include "pageimages/LayoutPagina.h"
#include "platform/FvError.h"

namespace {

// Number of the error raised when a resource of that name and type is missing.
constexpr int32_t kErrRisorsaNonTrovata = 326;

} // namespace

QImage cDicor2016::ImmagineDICOR2016(const QString &cImmagine, const QString &Sezione) const
{
    const QString origine = QStringLiteral("Dicor2016Lib.cDicor2016");
    // Resource types and names are looked up without regard to letter case.
    if (Sezione.compare(QLatin1String("DICOR2016"), Qt::CaseInsensitive) != 0)
        throw fv::FvError(kErrRisorsaNonTrovata, origine,
                          QStringLiteral("Sezione di immagini '%1' non trovata").arg(Sezione));

    const QString nome = cImmagine.toUpper();
    if (nome == QLatin1String("LOGO"))
        return dicor::DisegnaCopertina();
    if (nome == QLatin1String("FVLOGO"))
        return dicor::DisegnaLogo();
    // The commitment pictures of the intermediary wizard are the page of the
    // attestations.
    const dicor::PageLayout *layout =
        dicor::LayoutPagina(nome == QLatin1String("IMPEGNO") ? QStringLiteral("Attestazioni") : nome);
    if (!layout)
        throw fv::FvError(kErrRisorsaNonTrovata, origine,
                          QStringLiteral("Immagine '%1' non trovata").arg(cImmagine));
    return dicor::DisegnaPagina(*layout);
}

QImage ImmagineDICOR2016(const QString &cImmagine, const QString &Sezione)
{
    static const cDicor2016 istanza;
    return istanza.ImmagineDICOR2016(cImmagine, Sezione);
}
