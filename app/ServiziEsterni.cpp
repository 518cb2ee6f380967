/*
 * Holds the table of external services and turns a box code into words for the user.
 * NomeDellaCasella first tries CasellaSullaPagina, which asks the installed lookup, and builds a
 * generic phrase when that has no answer.
 */
#include "app/ServiziEsterni.h"

namespace dicor {

ServiziEsterni &servizi()
{
    static ServiziEsterni s;
    return s;
}

std::optional<QString> CasellaSullaPagina(const QString &codice, int modulo, bool comunicazione)
{
    const auto &cerca = servizi().CasellaDellaPagina;
    // Calling an empty std::function throws, so a missing service is caught here.
    if (codice.isEmpty() || !cerca)
        return std::nullopt;
    const std::optional<CasellaDiPagina> dove = cerca(codice, comunicazione);
    if (!dove)
        return std::nullopt;
    QString parole = dove->pagina;
    if (dove->conModuli && modulo > 0)
        parole += QStringLiteral(", modulo ") + QString::number(modulo);
    return parole + QStringLiteral(", casella ") + dove->casella;
}

QString NomeDellaCasella(const QString &codice, int modulo, bool comunicazione)
{
    if (std::optional<QString> sullaPagina = CasellaSullaPagina(codice, modulo, comunicazione))
        return std::move(*sullaPagina);
    QString parole = QStringLiteral("La casella ") + codice;
    // A module number takes precedence over the B suffix: "B13" with module 0 and comunicazione
    // true gives "La casella B13 della comunicazione".
    if (modulo > 0)
        parole += QStringLiteral(" (modulo %1)").arg(modulo);
    else if (codice.startsWith(u'B'))
        parole += comunicazione ? QStringLiteral(" della comunicazione") : QStringLiteral(" della dichiarazione");
    return parole;
}

} // namespace dicor
