#pragma once
// The check of a telematic supply file: a sequence of 1900-byte records, each
// with "A" at column 1898 and CR LF at 1899-1900, in the order A, then for
// every return a record B followed by its D records, then Z, whose columns
// 16-24 count the B records and 25-33 the D records (nine blanks for none).
#include "workflow/TracciatiFornitura.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <cstdint>

namespace sendrix {

struct EsitoControllo {
    bool valido = false;
    QString messaggio;        // what is wrong, or a summary of a sound file
    QString codiceFornitura;  // columns 16-20 of record A
    int64_t recordB = 0;
    int64_t recordD = 0;
};

// "1 dichiarazione", "2 dichiarazioni": a count with its noun.
QString Quante(int64_t n, const char *singolare, const char *plurale);
inline QString Dichiarazioni(int64_t n) { return Quante(n, "dichiarazione", "dichiarazioni"); }

// The same check one record at a time, for a reading that does more with
// each record: record() takes the next record (a shorter one is the file's
// truncated end) and answers false once the file is refused; fine() gives
// the outcome once the file is over.
class SequenzaFornitura {
public:
    explicit SequenzaFornitura(bool stampa = false) : stampa_(stampa) {}
    bool record(QByteArrayView r);
    EsitoControllo fine();

private:
    bool rifiuta(const QString &motivo);

    EsitoControllo esito_;
    QString rifiuto_;
    int64_t numero_ = 0;
    char precedente_ = '\0';
    bool chiuso_ = false;
    bool stampa_ = false;
};

// Reads `file` from its current position to its end. A print file
// (`stampa`) may also close with both counts 0 ("000000000" and blanks), as
// the print of a single return does.
EsitoControllo ControllaFornitura(QIODevice &file, bool stampa = false);

} // namespace sendrix
