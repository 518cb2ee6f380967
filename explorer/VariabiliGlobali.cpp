/*
 * Keeps the named values in a map whose keys are put in lower case on every insertion, removal and
 * search, which is what makes "Ditta" and "DITTA" the same entry. Text is made only when asked
 * for, from the value as stored.
 */
#include "explorer/VariabiliGlobali.h"

#include "app/fvGestioneStringhe.h"

namespace dicor {

void VariabiliGlobali::Imposta(const QString &chiave, const QVariant &valore)
{
    valori_.insert(chiave.toLower(), valore);
}

void VariabiliGlobali::Rimuovi(const QString &chiave)
{
    valori_.remove(chiave.toLower());
}

void VariabiliGlobali::Svuota()
{
    valori_.clear();
}

bool VariabiliGlobali::Contiene(const QString &chiave) const
{
    return valori_.contains(chiave.toLower());
}

std::optional<QVariant> VariabiliGlobali::Valore(const QString &chiave) const
{
    const auto it = valori_.constFind(chiave.toLower());
    // Absence is told apart from a stored but invalid QVariant, which is returned as a value.
    if (it == valori_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> VariabiliGlobali::Testo(const QString &chiave) const
{
    const auto v = Valore(chiave);
    if (!v)
        return std::nullopt;
    return TestoVariabile(*v);
}

VariabiliGlobali &colVariabiliGlobali()
{
    static VariabiliGlobali valori;
    return valori;
}

QString TestoVariabile(const QVariant &valore)
{
    // Only a QVariant of type bool takes this path; a number 1 goes on to TestoDiValore.
    if (valore.metaType().id() == QMetaType::Bool)
        return valore.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return TestoDiValore(valore);
}

} // namespace dicor
