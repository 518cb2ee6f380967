#pragma once
// Numbers, amounts and dates as text under fixed Italian rules (decimal comma,
// thousands point, day/month/year), whatever the process locale says. Values
// stored as text in a data folder read the same on every machine.
#include "platform/Currency.h"
#include <QDate>
#include <QVariant>
#include <QString>
#include <optional>

namespace fv::italiano {

// "#,##0" followed by "," and `decimals` digits: 1234.5 with 2 -> "1.234,50";
// rounded to `decimals` (0..4), ties to even.
QString formatAmount(Currency amount, int decimals, bool thousands = true);

// The plain text of an amount as it is stored: no thousands separator,
// a leading "-", decimals only when there are some ("1234", "-7", "12,5").
QString amountText(Currency amount);

// Reads an amount as the Italian settings write it: blanks around, a sign
// ("-" or "+" in front, or "-" behind), points as thousands separators
// (ignored), one comma as decimal separator. More than four decimals are
// rounded half to even. Empty when the text is not an amount or is out of range.
std::optional<Currency> parseAmount(const QString &text);

// Whole and real numbers (not amounts) in the same conventions.
QString formatNumber(double value);  // general format: "7,3", "9", "-0,5"
std::optional<double> parseNumber(const QString &text);
QString formatInteger(long long value, bool thousands = false);

// Dates: "dd/mm/yyyy".
QString formatDate(const QDate &date);
// Accepts d/m/yyyy, d/m/yy, with "/", "-" or "." as separator, and the
// eight-digit form ddmmyyyy. Two-digit years: 00-29 -> 2000s, 30-99 -> 1900s.
std::optional<QDate> parseDate(const QString &text);

} // namespace fv::italiano

namespace fv {

// A stored field value, whatever type its writer handed over, as an amount
// and as the text that is stored and written into the records. A check box
// holds 1 (ticked) or 0: a truth value counts the same, 1 and "1". Numbers
// of every width are whole units, reals are read to eight decimals; text is
// read under the Italian rules. Dates are text only ("dd/mm/yyyy", with the
// time when it is not midnight). No amount for anything else, and empty
// text for an absent value.
std::optional<Currency> importoDiValore(const QVariant &valore);
// True for the small integer types (a check box's 1, a module count).
bool interoBreve(const QVariant &valore);
QString testoDiValore(const QVariant &valore);

} // namespace fv
