/*
 * Turns fields of the current row into the card header and finds a record again after a re-query,
 * using nothing but the ElencoRecord interface.
 */
#include "explorer/ElencoRecord.h"

#include "platform/ItalianText.h"

namespace dicor {

namespace {

QString TestoCampo(const CampoElenco &campo)
{
    if (campo.valore.isNull() || !campo.valore.isValid())
        return QString();
    switch (campo.tipo) {
    case CampoElenco::Valuta: {
        // The sign stands before the whole text, as the format places it.
        const auto importo = fv::Currency::fromRaw(campo.valore.toLongLong());
        // The amount is formatted without its sign, so the minus put before "Euro" appears once.
        return (importo.isNegative() ? QStringLiteral("-Euro ") : QStringLiteral("Euro ")) +
               fv::italiano::formatAmount(importo.abs(), 2, true);
    }
    case CampoElenco::Data:
        return fv::italiano::formatDate(campo.valore.toDate());
    case CampoElenco::Altro:
        break;
    }
    return campo.valore.toString();
}

} // namespace

QString TestoIntestazione(const QStringList &campiIntestazione, const ElencoRecord &elenco)
{
    QStringList parti;
    for (const QString &nome : campiIntestazione) {
        const auto campo = elenco.Campo(nome.trimmed());
        // A missing field still adds an empty part: A, none, C gives "A -  - C".
        parti << (campo ? TestoCampo(*campo) : QString());
    }
    return parti.join(QStringLiteral(" - "));
}

void RitrovaRecord(ElencoRecord &elenco, int32_t id)
{
    elenco.Riesegui();
    // Needed because TrovaId looks only forwards and Riesegui may fail without moving.
    elenco.Primo();
    elenco.TrovaId(id);
}

} // namespace dicor
