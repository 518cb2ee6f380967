#include "app/fvSistema.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"

namespace dicor {

namespace {

constexpr int MaxLen = 32767;

int keyCode(QChar c)
{
    const int k = fv::cp1252::code(c);
    return k < 0 ? '?' : k;
}

} // namespace

QString TrasformaTesto(int direzione, const QString &testo, const QString &chiave1, const QString &chiave2)
{
    if (testo.size() > MaxLen || chiave1.size() > MaxLen || chiave2.size() > MaxLen)
        throw fv::FvError(fv::ErrOverflow, QStringLiteral("fvSistema"), QStringLiteral("Overflow"));
    if (testo.isEmpty())
        return QString();
    if (chiave1.isEmpty() || chiave2.isEmpty())
        throw fv::FvError(fv::ErrInvalidProcedureCall, QStringLiteral("fvSistema"),
                          QStringLiteral("Invalid procedure call or argument"));

    QString intermedio;
    int j = 0;
    for (QChar ch : testo) {
        const int c = keyCode(ch);
        const int k = keyCode(chiave1[j]);
        const int nuovo = c - direzione * (k - 100);
        if (nuovo >= 0 && nuovo <= 255)
            intermedio += fv::cp1252::fromCode(nuovo);
        if (++j >= chiave1.size())
            j = 0;
    }

    QString risultato;
    j = 0;
    for (QChar ch : intermedio) {
        const int c = keyCode(ch);
        const QChar kc = chiave2[j];
        const int n = (kc >= u'0' && kc <= u'9') ? kc.unicode() - '0' : 0;
        const int nuovo = c + direzione * n;
        if (nuovo >= 0 && nuovo <= 255)
            risultato += fv::cp1252::fromCode(nuovo);
        if (++j >= chiave2.size())
            j = 0;
    }
    return risultato;
}

QString DecodificaTesto(const QString &testo, const QString &chiave1, const QString &chiave2)
{
    return TrasformaTesto(-1, testo, chiave1, chiave2);
}

} // namespace dicor
