#include "platform/Versions.h"
#include <QStringList>

namespace fv::versioni {

namespace {

std::optional<quint64> numero(const QString &parte)
{
    const QString t = parte.trimmed();
    if (t.isEmpty() || t.size() > 19)
        return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toULongLong();
}

} // namespace

QString confrontabile(const QString &versione)
{
    const QStringList parti = versione.split(u'.');
    QString risultato;
    for (int i = 0; i < parti.size() && i < 3; ++i) {
        bool ok = false;
        const qlonglong n = parti[i].trimmed().toLongLong(&ok);
        risultato += ok && n >= 0 ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) : parti[i];
    }
    return risultato;
}

std::optional<std::array<quint64, 3>> numeri(const QString &versione)
{
    const QString t = versione.trimmed();
    std::array<quint64, 3> r{0, 0, 0};
    if (t.size() == 12 && !t.contains(u'.')) {
        for (int i = 0; i < 3; ++i) {
            const auto n = numero(t.mid(i * 4, 4));
            if (!n)
                return std::nullopt;
            r[i] = *n;
        }
        return r;
    }
    const QStringList parti = t.split(u'.');
    for (int i = 0; i < parti.size() && i < 3; ++i) {
        const auto n = numero(parti[i]);
        if (!n)
            return std::nullopt;
        r[i] = *n;
    }
    return r;
}

std::optional<int> confronta(const QString &a, const QString &b)
{
    const auto na = numeri(a);
    const auto nb = numeri(b);
    if (!na || !nb)
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if ((*na)[i] != (*nb)[i])
            return (*na)[i] < (*nb)[i] ? -1 : 1;
    return 0;
}

bool piuRecente(const QString &offerta, const QString &installata)
{
    const auto c = confronta(offerta, installata);
    return c && *c > 0;
}

} // namespace fv::versioni
