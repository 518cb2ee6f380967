/*
 * Keeps one table of strings that grows on demand; the same function reads and replaces an entry.
 */
#include "app/TabellaPercorsi.h"
#include <vector>

namespace dicor {

namespace {

std::vector<QString> &tabella()
{
    static std::vector<QString> t;
    return t;
}

} // namespace

QString Percorsi(int indice, const QString &nuovoValore)
{
    if (indice < 0)
        return QString();
    auto &t = tabella();
    if (static_cast<size_t>(indice) >= t.size())
        t.resize(static_cast<size_t>(indice) + 1);
    // Copied, not referenced: the assignment below would otherwise change the value returned.
    const QString prima = t[static_cast<size_t>(indice)];
    if (!nuovoValore.isEmpty())
        t[static_cast<size_t>(indice)] = nuovoValore;
    return prima;
}

void AzzeraPercorsi()
{
    tabella().clear();
}

} // namespace dicor
