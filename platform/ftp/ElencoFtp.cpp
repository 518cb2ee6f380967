#include "platform/ftp/ElencoFtp.h"
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>

namespace fv {

namespace {

QStringList righe(const QByteArray &dati)
{
    QStringList r;
    for (const QByteArray &riga : dati.split('\n')) {
        QByteArray t = riga;
        if (t.endsWith('\r'))
            t.chop(1);
        if (!t.isEmpty())
            r.append(QString::fromUtf8(t));
    }
    return r;
}

// A name a file can be taken by: not empty, no folder part, no control
// character (a stray carriage return or NUL in a listing).
bool nomeLeggibile(const QString &nome)
{
    if (nome.isEmpty() || nome.contains(u'/'))
        return false;
    for (QChar c : nome)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// "YYYYMMDDHHMMSS[.sss]" in coordinated universal time.
QDateTime dataMlsd(const QString &testo)
{
    QDateTime d = QDateTime::fromString(testo.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (!d.isValid())
        return QDateTime();
    d.setTimeZone(QTimeZone::utc());
    return d.toLocalTime();
}

int mese(const QString &nome)
{
    static const char *const mesi[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (nome.compare(QLatin1String(mesi[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

} // namespace

std::vector<FtpFile> LeggiElencoMlsd(const QByteArray &dati)
{
    std::vector<FtpFile> voci;
    for (const QString &riga : righe(dati)) {
        const qsizetype spazio = riga.indexOf(u' ');
        if (spazio <= 0 || spazio + 1 >= riga.size())
            continue;
        FtpFile f;
        f.Name = riga.mid(spazio + 1);
        bool file = false;
        bool dimensione = false;
        for (const QString &fatto : riga.left(spazio).split(u';', Qt::SkipEmptyParts)) {
            const QString chiave = fatto.section(u'=', 0, 0).toLower();
            const QString valore = fatto.section(u'=', 1);
            if (chiave == QLatin1String("type"))
                file = valore.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
            else if (chiave == QLatin1String("size"))
                f.Size = std::max<qint64>(valore.toLongLong(&dimensione), 0);
            else if (chiave == QLatin1String("modify"))
                f.Date = dataMlsd(valore);
        }
        if (file && nomeLeggibile(f.Name))
            voci.push_back(std::move(f));
    }
    return voci;
}

std::vector<FtpFile> LeggiElencoList(const QByteArray &dati, const QDateTime &adesso)
{
    static const QRegularExpression unix(QStringLiteral(
        R"(^([-dlcbps])\S*\s+\d+\s+(?:\S+\s+)?\S+\s+(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    static const QRegularExpression dos(QStringLiteral(
        R"(^(\d{2})-(\d{2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    std::vector<FtpFile> voci;
    for (const QString &riga : righe(dati)) {
        FtpFile f;
        if (const auto m = unix.match(riga); m.hasMatch()) {
            if (m.captured(1) != QLatin1String("-"))
                continue;
            f.Size = m.captured(2).toLongLong();
            const int nMese = mese(m.captured(3));
            const int giorno = m.captured(4).toInt();
            const QString ora = m.captured(5);
            if (ora.contains(u':')) {
                const QTime t = QTime::fromString(ora.rightJustified(5, u'0'), QStringLiteral("HH:mm"));
                QDateTime d(QDate(adesso.date().year(), nMese, giorno), t);
                if (d.isValid() && d > adesso.addDays(1))
                    d = QDateTime(QDate(adesso.date().year() - 1, nMese, giorno), t);
                f.Date = d;
            } else {
                f.Date = QDateTime(QDate(ora.toInt(), nMese, giorno), QTime(0, 0));
            }
            f.Name = m.captured(6);
        } else if (const auto m = dos.match(riga); m.hasMatch()) {
            if (m.captured(7) == QLatin1String("<DIR>"))
                continue;
            int anno = m.captured(3).toInt();
            if (anno < 100)
                anno += anno < 70 ? 2000 : 1900;
            int ore = m.captured(4).toInt();
            const QString ampm = m.captured(6).toUpper();
            if (ampm == QLatin1String("PM") && ore < 12)
                ore += 12;
            else if (ampm == QLatin1String("AM") && ore == 12)
                ore = 0;
            f.Date = QDateTime(QDate(anno, m.captured(1).toInt(), m.captured(2).toInt()),
                               QTime(ore, m.captured(5).toInt()));
            f.Size = m.captured(7).toLongLong();
            f.Name = m.captured(8);
        } else {
            continue;
        }
        if (nomeLeggibile(f.Name))
            voci.push_back(std::move(f));
    }
    return voci;
}

} // namespace fv
