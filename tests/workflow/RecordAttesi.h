#pragma once
// Expected telematic records written as column ranges, one range a line:
//   first-last "literal"   the exact text (its length must match the range)
//   first-last zeros       "0" in every column
//   first-last blanks      " " in every column
//   first-last CRLF        carriage return and line feed
// Lines starting with "#" are comments; a line "== record" starts the next
// record, whose columns count from 1 again. The ranges of a record must follow
// each other from column 1 without gap.
#include "platform/FvError.h"
#include <QFile>
#include <functional>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace attesi {

inline QString daColonne(const QString &descrizione)
{
    QString tutto;
    QString record;
    int prossima = 1;
    static const QRegularExpression riga(QStringLiteral("^(\\d+)-(\\d+) (.*)$"));
    for (const QString &r : descrizione.split(u'\n')) {
        if (r.trimmed().isEmpty() || r.startsWith(u'#'))
            continue;
        if (r.startsWith(QStringLiteral("== record"))) {
            tutto += record;
            record.clear();
            prossima = 1;
            continue;
        }
        const auto m = riga.match(r);
        if (!m.hasMatch()) {
            ADD_FAILURE() << "riga non valida: " << r.toStdString();
            return {};
        }
        const int da = m.captured(1).toInt(), a = m.captured(2).toInt();
        const QString c = m.captured(3);
        if (da != prossima)
            ADD_FAILURE() << "colonna " << da << " invece di " << prossima;
        const int larghezza = a - da + 1;
        QString testo;
        if (c == u"zeros")
            testo = QString(larghezza, u'0');
        else if (c == u"blanks")
            testo = QString(larghezza, u' ');
        else if (c == u"CRLF")
            testo = QStringLiteral("\r\n");
        else if (c.size() >= 2 && c.startsWith(u'"') && c.endsWith(u'"'))
            testo = c.mid(1, c.size() - 2);
        else
            ADD_FAILURE() << "contenuto non valido: " << c.toStdString();
        if (testo.size() != larghezza)
            ADD_FAILURE() << "colonne " << da << "-" << a << ": " << testo.size() << " caratteri";
        record += testo;
        prossima = a + 1;
    }
    return tutto + record;
}

inline QString daFile(const QString &nome)
{
    QFile f(QStringLiteral(DICOR_TEST_DATA_DIR "/") + nome);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "manca " << nome.toStdString();
        return {};
    }
    return daColonne(QString::fromUtf8(f.readAll()));
}

// The first column where two records differ, for a readable failure.
inline std::string differenza(const QString &atteso, const QString &ottenuto)
{
    const qsizetype n = std::min(atteso.size(), ottenuto.size());
    for (qsizetype i = 0; i < n; ++i)
        if (atteso[i] != ottenuto[i])
            return QStringLiteral("colonna %1 (record %2, colonna %3): atteso \"%4\", ottenuto \"%5\"")
                .arg(i + 1)
                .arg(i / 1900 + 1)
                .arg(i % 1900 + 1)
                .arg(atteso.mid(i, 20), ottenuto.mid(i, 20))
                .toStdString();
    if (atteso.size() != ottenuto.size())
        return QStringLiteral("lunghezza %1 invece di %2").arg(ottenuto.size()).arg(atteso.size()).toStdString();
    return {};
}

// The number of the FvError that f raises; 0 when it raises none.
inline int32_t numeroErrore(const std::function<void()> &f)
{
    try {
        f();
    } catch (const fv::FvError &e) {
        return e.number();
    }
    return 0;
}

} // namespace attesi

#define EXPECT_RECORD(atteso, ottenuto) EXPECT_EQ(attesi::differenza((atteso), (ottenuto)), std::string())
