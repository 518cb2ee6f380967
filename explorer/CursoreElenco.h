#pragma once
// The record list's cursor over the database layer: the rows of the list
// statement, read when it is opened, with a current row that moves first,
// last, next, previous or to a position, and searches typed by the column's
// kind (the searched text is a value, never part of a statement).
#include "app/fvDatabase.h"
#include "explorer/ElencoRecord.h"
#include "explorer/QueryElenco.h"

#include <QVector>
#include <functional>

namespace dicor {

class CursoreElenco : public ElencoRecord {
public:
    // The database stays the caller's and must outlive the cursor.
    explicit CursoreElenco(Database &db);

    // Reads the rows of `query` and stands on the first. Raises FvError when
    // the statement fails; the rows read before stay then.
    void Apri(const TestoSql &query);
    const TestoSql &Query() const { return query_; }

    // ElencoRecord.
    int Conteggio() const override { return int(righe_.size()); }
    int Posizione() const override;
    bool PrimaDellInizio() const override { return righe_.isEmpty() || pos_ < 0; }
    bool DopoLaFine() const override { return righe_.isEmpty() || pos_ >= righe_.size(); }
    bool Primo() override;
    bool Ultimo() override;
    bool Precedente() override;
    bool Successivo() override;
    // Reads the same statement again; on failure the rows stay as they were.
    void Riesegui() override;
    void TrovaId(int32_t id) override;
    std::optional<int32_t> Id() const override;
    std::optional<CampoElenco> Campo(const QString &nome) const override;

    // Moves to position `posizione` (from 1); false when there is no such row.
    bool VaiA(int posizione);

    int NumeroCampi() const { return int(nomi_.size()); }
    int IndiceCampo(const QString &nome) const; // -1 when missing
    QString NomeCampo(int i) const { return nomi_.value(i); }
    TipoValore Tipo(int campo) const { return tipi_.value(campo, TipoValore::Testo); }
    // The size a text column was declared with ("VARCHAR(5)" -> 5), 0 when none.
    int Dimensione(int campo) const { return dimensioni_.value(campo); }
    QVariant Valore(int riga, int campo) const; // riga from 0

    // The first row, from the first, whose column is at least `testo` read by
    // the column's kind: a text column compares without regard to letter
    // case (a column named "...Chiave..." keeps only letters and digits of
    // the text, one named "...Codice..." right-aligns an all-digit text to
    // the column's size), numbers, amounts and dates are compared as such.
    enum class EsitoRicerca { Trovato, NonTrovato, NonValida };
    // Not found: the cursor stands on the last row. Not valid (no such
    // column, a text that is not of the column's kind): it does not move.
    EsitoRicerca CercaChiave(const QString &colonna, const QString &testo);

    // Told after every change: `righe` true when the rows were read anew,
    // false when only the current row moved.
    void Osserva(std::function<void(bool righe)> osservatore) { osservatore_ = std::move(osservatore); }

private:
    Database &db_;
    TestoSql query_;
    QStringList nomi_;
    QVector<TipoValore> tipi_;
    QVector<int> dimensioni_;
    QVector<QVector<QVariant>> righe_;
    int pos_ = -1; // -1 before the first row, size after the last
    std::function<void(bool)> osservatore_;

    void Avvisa(bool righe) const
    {
        if (osservatore_)
            osservatore_(righe);
    }
    bool Sposta(int pos)
    {
        pos_ = pos;
        Avvisa(false);
        return true;
    }
};

} // namespace dicor
