/*
 * Keeps the whole result of a list statement in memory and moves a current row over it. Apri fills
 * the rows and the per-column names, kinds and sizes together, so an index into one fits the
 * others. Moves change only pos_, which may also stand one step outside the rows at either end,
 * and then tell the observer. CercaChiave relies on the column kinds that Apri worked out, so it
 * finds no column before the first successful Apri.
 */
#include "explorer/CursoreElenco.h"

#include "app/fvGestioneStringhe.h"
#include "platform/ItalianText.h"

#include <QRegularExpression>

namespace dicor {

namespace {

// The kind of a column by its declared type; by its first value when it has
// none (an expression).
TipoValore TipoDichiarato(const QString &dichiarato, const QVector<QVector<QVariant>> &righe, int campo)
{
    // The declared type is matched by fragments, so "DOUBLE PRECISION" and "DECIMAL(10,2)" are
    // numbers while "VARCHAR(5)" falls through to text. BIT and BYTE must be the entire type.
    const QString t = dichiarato.toUpper();
    if (t.contains(QStringLiteral("CURRENCY")) || t.contains(QStringLiteral("MONEY")))
        return TipoValore::Valuta;
    if (t.contains(QStringLiteral("DATE")) || t.contains(QStringLiteral("TIME")))
        return TipoValore::Data;
    if (t.contains(QStringLiteral("INT")) || t.contains(QStringLiteral("REAL")) || t.contains(QStringLiteral("FLOA")) ||
        t.contains(QStringLiteral("DOUB")) || t.contains(QStringLiteral("NUM")) || t.contains(QStringLiteral("DEC")) ||
        t.contains(QStringLiteral("BOOL")) || t == u"BIT" || t == u"BYTE")
        return TipoValore::Numero;
    if (!t.isEmpty())
        return TipoValore::Testo;
    // The first value that is not null decides for the column. With no rows, or nothing but nulls,
    // the column counts as text.
    for (const auto &riga : righe) {
        const QVariant &v = riga[campo];
        if (v.isNull() || !v.isValid())
            continue;
        const int id = v.metaType().id();
        return id == QMetaType::LongLong || id == QMetaType::Double || id == QMetaType::Bool ? TipoValore::Numero
                                                                                           : TipoValore::Testo;
    }
    return TipoValore::Testo;
}

int DimensioneDichiarata(const QString &dichiarato)
{
    // The closing bracket must follow the digits, so a precision with scale such as
    // "DECIMAL(10,2)" gives 0 and not 10.
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(dichiarato);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

std::optional<QDate> DataDi(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    // A date held as text may carry a time after a blank; only the part before the first blank is
    // parsed.
    return fv::italiano::parseDate(v.toString().section(u' ', 0, 0));
}

} // namespace

CursoreElenco::CursoreElenco(Database &db) : db_(db) {}

void CursoreElenco::Apri(const TestoSql &query)
{
    // The rows are read once, straight into the cursor.
    const auto lettura = db_.Leggi(query.testo, query.parametri);
    const int campi = lettura->NumeroCampi();
    // Rows are collected in a local so that an FvError during reading leaves the old rows, columns
    // and position untouched.
    QVector<QVector<QVariant>> righe;
    while (lettura->Avanza()) {
        QVector<QVariant> riga;
        riga.reserve(campi);
        for (int i = 0; i < campi; ++i)
            riga << lettura->Campo(i);
        righe << riga;
    }
    // Riesegui passes query_ itself, so `query` may be this very member; it must not be cleared or
    // changed before the statement has been read.
    query_ = query;
    nomi_.clear();
    tipi_.clear();
    dimensioni_.clear();
    // The rows must be in place before the loop below, because TipoDichiarato samples them for
    // columns without a declared type.
    righe_ = std::move(righe);
    for (int i = 0; i < campi; ++i) {
        const QString dichiarato = lettura->TipoDichiarato(i);
        nomi_ << lettura->NomeCampo(i);
        tipi_ << TipoDichiarato(dichiarato, righe_, i);
        dimensioni_ << DimensioneDichiarata(dichiarato);
    }
    pos_ = righe_.isEmpty() ? -1 : 0;
    // Told last, when rows, columns and position agree, since the observer may read the cursor at
    // once.
    Avvisa(true);
}

int CursoreElenco::Posizione() const
{
    // Both outside positions, before the first row and after the last, give -1; pos_ 0 is position
    // 1.
    return pos_ >= 0 && pos_ < righe_.size() ? pos_ + 1 : -1;
}

bool CursoreElenco::Primo()
{
    if (righe_.isEmpty())
        return false;
    return Sposta(0);
}

bool CursoreElenco::Ultimo()
{
    if (righe_.isEmpty())
        return false;
    return Sposta(int(righe_.size()) - 1);
}

bool CursoreElenco::Precedente()
{
    // Stepping back from the first row succeeds and leaves pos_ at -1; only the next call returns
    // false. From after the last row it returns to the last row.
    if (PrimaDellInizio())
        return false;
    return Sposta(pos_ - 1);
}

bool CursoreElenco::Successivo()
{
    // The mirror of Precedente: from the last row it succeeds and stands after it, so a loop must
    // test DopoLaFine and not just the result.
    if (DopoLaFine())
        return false;
    return Sposta(pos_ + 1);
}

void CursoreElenco::Riesegui()
{
    // A failed statement is swallowed here: rows and position stay and the observer is not told.
    // Callers that need the first row must therefore move there themselves.
    try {
        Apri(query_);
    } catch (const fv::FvError &) {
    }
}

bool CursoreElenco::VaiA(int posizione)
{
    // Only real rows can be reached this way; the positions outside the rows are refused without a
    // notification.
    if (posizione < 1 || posizione > righe_.size())
        return false;
    return Sposta(posizione - 1);
}

int CursoreElenco::IndiceCampo(const QString &nome) const
{
    // Letter case is ignored, and of two columns with the same name the first is found.
    for (int i = 0; i < nomi_.size(); ++i)
        if (nomi_[i].compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant CursoreElenco::Valore(int riga, int campo) const
{
    // Reads any row without moving the cursor; an index outside the rows or columns gives an
    // invalid value instead of an access out of range.
    if (riga < 0 || riga >= righe_.size() || campo < 0 || campo >= nomi_.size())
        return QVariant();
    return righe_[riga][campo];
}

void CursoreElenco::TrovaId(int32_t id)
{
    const int campo = IndiceCampo(QStringLiteral("Id"));
    // The search runs forwards only, so a row above the current one is not found unless the caller
    // goes to the first row before. From before the first row it starts at row 0.
    for (int i = std::max(pos_, 0); campo >= 0 && i < righe_.size(); ++i) {
        const QVariant &v = righe_[i][campo];
        bool ok = false;
        // The null test comes first so that a missing Id is not taken for 0, and `ok` is read
        // after the conversion that sets it.
        if (!v.isNull() && v.toLongLong(&ok) == id && ok) {
            Sposta(i);
            return;
        }
    }
    // Reached also when the rows have no Id column.
    Sposta(int(righe_.size()));
}

std::optional<int32_t> CursoreElenco::Id() const
{
    const int campo = IndiceCampo(QStringLiteral("Id"));
    // The position test protects the row access below, as pos_ may be -1 or equal to the number of
    // rows.
    if (campo < 0 || Posizione() < 1)
        return std::nullopt;
    bool ok = false;
    const qlonglong id = righe_[pos_][campo].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<int32_t>(id);
}

std::optional<CampoElenco> CursoreElenco::Campo(const QString &nome) const
{
    const int campo = IndiceCampo(nome);
    // Two kinds of nothing are kept apart: nullopt for a missing column or no current row, a field
    // with a null value for a column that is empty in this row.
    if (campo < 0 || Posizione() < 1)
        return std::nullopt;
    const QVariant &v = righe_[pos_][campo];
    CampoElenco c;
    if (v.isNull() || !v.isValid())
        return c;
    switch (Tipo(campo)) {
    case TipoValore::Valuta:
        if (const auto importo = fv::importoDiValore(v)) {
            c.tipo = CampoElenco::Valuta;
            // The raw amount is stored as an integer, the form from which TestoCampo rebuilds the
            // Currency.
            c.valore = QVariant(qlonglong(importo->raw()));
            return c;
        }
        // A value that cannot be read as an amount is not lost: it leaves the switch and is
        // returned unconverted with the kind Altro. Dates do the same.
        break;
    case TipoValore::Data:
        if (const auto data = DataDi(v)) {
            c.tipo = CampoElenco::Data;
            c.valore = *data;
            return c;
        }
        break;
    default:
        break;
    }
    c.valore = v;
    return c;
}

CursoreElenco::EsitoRicerca CursoreElenco::CercaChiave(const QString &colonna, const QString &testo)
{
    // A key written with its table ("r.Nome") is the field "Nome" of the rows.
    int campo = IndiceCampo(colonna);
    // The name is tried as written first; only then is the part after the last dot used.
    if (campo < 0 && colonna.contains(u'.'))
        campo = IndiceCampo(colonna.section(u'.', -1));
    if (campo < 0)
        return EsitoRicerca::NonValida;
    // Whether a value is at least the text, by the column's kind.
    std::function<bool(const QVariant &)> almeno;
    switch (Tipo(campo)) {
    case TipoValore::Testo: {
        QString t = testo;
        // Both tests look at the column name as the caller wrote it and respect letter case. A
        // name holding both words gets both adjustments, the alphanumeric one first.
        if (colonna.contains(QStringLiteral("Chiave")))
            t = SoloAlfanumerici(t, true);
        if (colonna.contains(QStringLiteral("Codice")))
            t = AllineaNumero(t, Dimensione(campo));
        // The text is captured by copy because `t` ends with this block while the test is run
        // later, in the loop over the rows.
        almeno = [t](const QVariant &v) { return v.toString().compare(t, Qt::CaseInsensitive) >= 0; };
        break;
    }
    case TipoValore::Numero: {
        // The searched text is parsed once, before any move, so an unreadable one is refused with
        // the cursor still in place.
        const auto n = fv::italiano::parseNumber(testo);
        if (!n)
            return EsitoRicerca::NonValida;
        almeno = [n](const QVariant &v) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // A stored value that does not convert is passed over rather than compared as 0.
            return ok && d >= *n;
        };
        break;
    }
    case TipoValore::Valuta: {
        const auto a = fv::italiano::parseAmount(testo);
        if (!a)
            return EsitoRicerca::NonValida;
        almeno = [a](const QVariant &v) {
            const auto x = fv::importoDiValore(v);
            return x && *x >= *a;
        };
        break;
    }
    case TipoValore::Data: {
        const auto d = fv::italiano::parseDate(testo);
        if (!d)
            return EsitoRicerca::NonValida;
        almeno = [d](const QVariant &v) {
            const auto x = DataDi(v);
            return x && *x >= *d;
        };
        break;
    }
    }
    // The scan stops at the first value not below the text, which is the nearest key only when the
    // rows are sorted by this column. With Bianchi, Rossi, Verdi, the text "ro" stops at Rossi.
    for (int i = 0; i < righe_.size(); ++i) {
        const QVariant &v = righe_[i][campo];
        // Nulls are skipped because they could convert to 0 or to an empty text and match a low
        // search value.
        if (!v.isNull() && v.isValid() && almeno(v)) {
            Sposta(i);
            return EsitoRicerca::Trovato;
        }
    }
    // On an empty list this moves nothing and tells nobody, yet the result is still NonTrovato.
    Ultimo();
    return EsitoRicerca::NonTrovato;
}

} // namespace dicor
