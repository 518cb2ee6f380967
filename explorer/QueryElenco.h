#pragma once
// The statements of the explorer control's record list and field look-ups:
// placeholders replaced in one left-to-right pass (values become bound
// parameters, names are written only when they are plain identifiers), the
// list, filter and order texts, and the column descriptions of the grid.
#include "explorer/ConfigurazionePagina.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>
#include <variant>

namespace dicor {

class VariabiliGlobali;

// A statement and the values of its "?" marks, in order.
struct TestoSql {
    QString testo;
    QVariantList parametri;

    bool operator==(const TestoSql &) const = default;
};

// How a placeholder that stands outside quotes is written.
enum class ModoSegnaposto {
    // A bound parameter; right after FROM or JOIN a table name (see Nome).
    Valore,
    // A name written into the text: the value must be a plain identifier
    // (letters, digits and "_", not starting with a digit).
    Nome,
};

struct RegoleSegnaposti {
    QChar apertura, chiusura;            // named values: a name between them (null: none)
    ModoSegnaposto modo = ModoSegnaposto::Valore;
    std::optional<QVariant> valoreCampo; // "@VALORE" stands for this value when set
    bool dopoFrom = false;               // the text follows a FROM (a list's table part)
};

// Replaces the placeholders of `testo` in one pass from left to right; the
// values written in are never read again as placeholders. Inside a quoted
// text ('...') a placeholder becomes a text parameter joined to the rest of
// the quoted text; outside quotes a named value becomes a parameter of its
// own type and "@VALORE" a number parameter (a value that is not a whole or
// decimal number is an error). A name that has no value, an opening without
// its closing, an unclosed quote, or a name placeholder whose value is not a
// plain identifier is an error.
std::variant<TestoSql, ErrorePagina> SostituisciSegnaposti(const QString &testo, const RegoleSegnaposti &regole,
                                                           const VariabiliGlobali &valori);

// Letters, digits and "_", not starting with a digit.
bool IdentificatoreSemplice(const QString &testo);

// The first column of an order clause: the text before its first comma
// without " ASC" or " DESC" (any letter case) and the blanks around.
QString ColonnaChiave(const QString &ordine);

// The list query: SELECT select FROM from [WHERE where] [ORDER BY ordine].
TestoSql SqlElenco(const QString &select, const QString &from, const TestoSql &where, const QString &ordine);
// The filtered list: the rows whose key column holds `testo` (without regard
// to letter case), also meeting the page's condition, which stands in
// parentheses. nullopt when the key column is not a (table-qualified) plain
// identifier.
std::optional<TestoSql> SqlFiltro(const QString &select, const QString &from, const TestoSql &where,
                                  const QString &ordine, const QString &chiave, const QString &testo);

// One column of the list grid: "caption][field][width][alignment][format".
struct ColonnaGriglia {
    QString intestazione;
    QString campo;
    QString larghezza;     // "1000", "70%", "-25%" or a quoted sample text
    int allineamento = 0;  // 0 left, 1 right, 2 centred
    QString formato;       // number format without its delimiters; empty: none

    bool operator==(const ColonnaGriglia &) const = default;
};
// Missing parts count as empty; an alignment other than S, D or C is left.
ColonnaGriglia LeggiColonnaGriglia(const QString &testo);

// The widths in twips of the columns of a grid `larghezzaGriglia` twips wide
// at `twipsPixel`: fixed widths as written, a quoted sample as wide as the
// text (quotes included) measured by `larghezzaTesto` (twips), "-N%" that
// share of the whole grid less 16 pixels, "N%" that share of what the other
// columns leave of the grid less 17 pixels. A width that is no number counts
// as 1000 twips.
QVector<double> LarghezzeColonne(const QVector<ColonnaGriglia> &colonne, double larghezzaGriglia, double twipsPixel,
                                 const std::function<double(const QString &)> &larghezzaTesto);

// What a list cell shows, Italian style.
enum class TipoValore { Testo, Numero, Valuta, Data };
// `formato` "#,##0.00": an amount with two decimals and thousands points;
// without a format amounts show two decimals, dates dd/mm/yyyy.
QString TestoCella(const QVariant &valore, TipoValore tipo, const QString &formato);

} // namespace dicor
