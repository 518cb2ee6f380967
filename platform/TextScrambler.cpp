#include "platform/TextScrambler.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"

namespace fv::scrambler {

namespace {

constexpr int MaxLen = 32767;

int codice(QChar c)
{
    const int k = fv::cp1252::code(c);
    return k < 0 ? '?' : k;
}

} // namespace

QString trasforma(int direzione, const QString &testo, const QString &chiave1, const QString &chiave2,
                  const QString &origine)
{
    if (testo.size() > MaxLen || chiave1.size() > MaxLen || chiave2.size() > MaxLen)
        throw fv::FvError(fv::ErrOverflow, origine, QStringLiteral("Overflow"));
    if (testo.isEmpty())
        return QString();
    if (chiave1.isEmpty() || chiave2.isEmpty())
        throw fv::FvError(fv::ErrInvalidProcedureCall, origine,
                          QStringLiteral("Invalid procedure call or argument"));

    QString intermedio;
    int j = 0;
    for (QChar ch : testo) {
        const int nuovo = codice(ch) - direzione * (codice(chiave1[j]) - 100);
        if (nuovo >= 0 && nuovo <= 255)
            intermedio += fv::cp1252::fromCode(nuovo);
        if (++j >= chiave1.size())
            j = 0;
    }

    QString risultato;
    j = 0;
    for (QChar ch : intermedio) {
        const QChar kc = chiave2[j];
        const int n = (kc >= u'0' && kc <= u'9') ? kc.unicode() - '0' : 0;
        const int nuovo = codice(ch) + direzione * n;
        if (nuovo >= 0 && nuovo <= 255)
            risultato += fv::cp1252::fromCode(nuovo);
        if (++j >= chiave2.size())
            j = 0;
    }
    return risultato;
}

} // namespace fv::scrambler
