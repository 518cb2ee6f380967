/*
 * Packs the texts of a grid into one UTF-8 buffer plus a list of end offsets. Cells are appended
 * row by row, and Testo finds one by its position and decodes it on request.
 */
#include "app/TestiElenco.h"

namespace dicor {

namespace {

bool spazioAscii(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

void TestiElenco::Aggiungi(QByteArrayView utf8, bool senzaSpazi)
{
    if (senzaSpazi) {
        while (!utf8.isEmpty() && spazioAscii(utf8.front()))
            utf8 = utf8.sliced(1);
        while (!utf8.isEmpty() && spazioAscii(utf8.back()))
            utf8.chop(1);
        // A character beyond ASCII at either end may be a blank too.
        if (!utf8.isEmpty() && (uchar(utf8.front()) >= 0x80 || uchar(utf8.back()) >= 0x80)) {
            testo_.append(QString::fromUtf8(utf8).trimmed().toUtf8());
            fine_.append(quint32(testo_.size()));
            return;
        }
    }
    testo_.append(utf8);
    // An empty text still adds an offset, which keeps later cells in position: "ab", "", "c" give
    // 2, 2, 3.
    fine_.append(quint32(testo_.size()));
}

void TestiElenco::Svuota()
{
    testo_.clear();
    fine_.clear();
}

QString TestiElenco::Testo(int riga, int colonna) const
{
    const qsizetype i = qsizetype(riga) * colonne_ + colonna;
    // The column is checked by itself because, with 3 columns, row 0 column 3 would give index 3,
    // the first cell of row 1.
    if (riga < 0 || colonna < 0 || colonna >= colonne_ || i >= fine_.size())
        return QString();
    const quint32 inizio = i > 0 ? fine_[i - 1] : 0;
    return QString::fromUtf8(testo_.constData() + inizio, qsizetype(fine_[i] - inizio));
}

} // namespace dicor
