#pragma once
// The texts of a long list kept compact, for the windows that list stored
// returns and for the lists behind them.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace dicor {

// The texts of a list's rows kept compact, as a long list wants them: every
// cell's UTF-8 one after the other in one block, and where each one ends.
class TestiElenco {
public:
    explicit TestiElenco(int colonne) : colonne_(colonne) {}

    // Adds the next cell, row after row; `senzaSpazi`: without the blanks
    // around it (as QString::trimmed drops them).
    void Aggiungi(QByteArrayView utf8, bool senzaSpazi = false);
    void Svuota();

    int Colonne() const { return colonne_; }
    // The rows complete so far.
    int Righe() const { return colonne_ > 0 ? int(fine_.size()) / colonne_ : 0; }
    QString Testo(int riga, int colonna) const;

private:
    int colonne_;
    QByteArray testo_;
    QList<quint32> fine_;
};

} // namespace dicor
