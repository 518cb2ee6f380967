/*
 * Cleans, pads and tests short texts, reads amounts from them and looks up a file by wildcard. The
 * two alignment functions share one argument check and do the padding for AllineaSinistraVar and
 * AllineaNumero. No state is kept between calls. Bad alignment arguments throw, while an
 * unreadable amount or a failed search comes back as zero or an empty text.
 */
#include "app/fvGestioneStringhe.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace dicor {

namespace {

[[noreturn]] void invalidArgument()
{
    throw fv::FvError(fv::ErrInvalidProcedureCall, QStringLiteral("fvGestioneStringhe"),
                      QStringLiteral("Invalid procedure call or argument"));
}

// Must run before the fill text is indexed: it guarantees that riempimento[0] exists and that the
// repeat count is not negative.
void checkArgs(int lunghezza, const QString &riempimento)
{
    if (lunghezza < 0 || riempimento.isEmpty())
        invalidArgument();
}

QString trimBlanks(const QString &s)
{
    int b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    // Stopping at b leaves an all-blank text empty. Only the plain space is stripped, so tabs
    // stay.
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString SoloAlfanumerici(const QString &testo, bool senzaSpazi)
{
    const QString t = trimBlanks(testo);
    QString out;
    out.reserve(t.size());
    for (QChar c : t) {
        // One character for one: a letter without a single capital (ß) is
        // dropped like any other, never spelt out as two letters.
        const char16_t u = c.toUpper().unicode();
        // Tested after capitalising, so accented letters drop out: "Perù 2" gives "PER 2", or
        // "PER2" with senzaSpazi.
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z'))
            out += QChar(u);
        else if (u == ' ' && !senzaSpazi)
            out += c;
    }
    return out;
}

QString AllineaDestra(const QString &testo, int lunghezza, const QString &riempimento)
{
    checkArgs(lunghezza, riempimento);
    // A full width of fill goes in front, then the cut keeps the right end: "42" in 5 with "0"
    // becomes "0000042", then "00042".
    const QString s = QString(lunghezza, riempimento[0]) + testo;
    return s.right(lunghezza);
}

QString AllineaSinistra(const QString &testo, int lunghezza, const QString &riempimento)
{
    checkArgs(lunghezza, riempimento);
    return (testo + QString(lunghezza, riempimento[0])).left(lunghezza);
}

QString TestoDiValore(const QVariant &valore)
{
    return fv::testoDiValore(valore);
}

QString AllineaSinistraVar(const QVariant &valore, int lunghezza, const QString &riempimento)
{
    return AllineaSinistra(TestoDiValore(valore), lunghezza, riempimento);
}

QString AllineaNumero(const QString &testo, int lunghezza)
{
    const QString t = trimBlanks(testo.toUpper());
    // Must precede the digit test, which is true for an empty text and would return a field of
    // blanks.
    if (t.isEmpty())
        return QString();
    if (SoloCifre(t))
        return AllineaDestra(t, lunghezza, QStringLiteral(" "));
    return t;
}

bool SoloCifre(const QString &testo)
{
    for (QChar c : testo)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

fv::Currency ValutaSicura(const QString &testo)
{
    const auto v = fv::italiano::parseAmount(testo);
    return v ? *v : fv::Currency();
}

QString CercaFile(const QString &modello, int attributi)
{
    try {
        if (modello.trimmed().isEmpty())
            return QString();
        QString m = modello;
        m.replace(u'\\', u'/');
        const int slash = m.lastIndexOf(u'/');
        const QString folder = slash >= 0 ? m.left(slash + 1) : QStringLiteral("./");
        const QString pattern = slash >= 0 ? m.mid(slash + 1) : m;
        // A pattern ending in a slash names only a folder, so nothing can match.
        if (pattern.isEmpty())
            return QString();
        QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
        if (!dir.exists())
            return QString();
        QDir::Filters filters = QDir::Files | QDir::System;
        // The attribute bits combine: 18 lists both folders and hidden entries.
        if (attributi & 16)
            filters |= QDir::Dirs | QDir::NoDotAndDotDot;
        if (attributi & 2)
            filters |= QDir::Hidden;
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern, QRegularExpression::UnanchoredWildcardConversion),
                                    QRegularExpression::CaseInsensitiveOption);
        // The whole name has to match; unanchored, "a.txt" would also accept "ba.txt1".
        const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()), QRegularExpression::CaseInsensitiveOption);
        const QStringList names = dir.entryList(filters, QDir::Name);
        for (const QString &n : names)
            if (anchored.match(n).hasMatch())
                return n;
    } catch (...) {
    }
    return QString();
}

} // namespace dicor
