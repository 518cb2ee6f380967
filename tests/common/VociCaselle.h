#pragma once
// Boxes of a test's table written as "B12=ROSSI;B13=MARIO": a box with
// nothing after "=" is one that must be empty; nullptr is no box.
#include <QList>
#include <QString>
#include <utility>

namespace fvtest {

inline QList<std::pair<QString, QString>> voci(const char *elenco)
{
    QList<std::pair<QString, QString>> l;
    if (!elenco)
        return l;
    for (const QString &v : QString::fromUtf8(elenco).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype uguale = v.indexOf(u'=');
        l.append({v.left(uguale), v.mid(uguale + 1)});
    }
    return l;
}

} // namespace fvtest
