#include "pages/CodiciQuadroVO.h"

namespace dicor {

namespace {

// The printed lines of page VO and how many boxes each holds.
struct RigoVO {
    int rigo;
    int caselle;
};

constexpr RigoVO kRighiVO[] = {
    {1, 1},  {2, 2},  {3, 6},  {4, 2},  {5, 2},  {6, 2},  {7, 2},  {8, 2},  {9, 5},  {10, 28},
    {11, 27}, {12, 2}, {13, 4}, {14, 2}, {15, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}, {24, 2},
    {25, 2}, {30, 2}, {31, 2}, {32, 2}, {33, 1}, {34, 1}, {40, 2}, {50, 2},
};

} // namespace

const QStringList &CodiciQuadroVO()
{
    static const QStringList codici = [] {
        QStringList c;
        for (const RigoVO &r : kRighiVO)
            for (int casella = 1; casella <= r.caselle; ++casella)
                c << QStringLiteral("VO%1%2")
                         .arg(r.rigo, 3, 10, QLatin1Char('0'))
                         .arg(casella, 3, 10, QLatin1Char('0'));
        return c;
    }();
    return codici;
}

} // namespace dicor
