/*
 * Turns query templates into SQL with a matching list of values, and shapes the columns and cells
 * of the list grid. SostituisciSegnaposti walks a template once: at each position outside words
 * and quotes SegnapostoA tells whether a placeholder starts there, ValoreDi fetches its value, and
 * either a "?" or a checked name is written. The resulting text and values can then serve as the
 * condition of SqlElenco or SqlFiltro, which keep values in the order of their marks.
 * LeggiColonnaGriglia splits a column description, LarghezzeColonne works out the widths of all
 * columns together, and TestoCella applies the format to a value.
 */
#include "explorer/QueryElenco.h"

#include "app/fvGestioneStringhe.h"
#include "explorer/VariabiliGlobali.h"
#include "platform/ItalianText.h"

#include <QRegularExpression>

namespace dicor {

namespace {

const QString kValore = QStringLiteral("@VALORE");

ErrorePagina Errore(const QString &elemento, const QString &motivo)
{
    return ErrorePagina{elemento, motivo};
}

// A placeholder found at a position: its length (0: none), its name, and
// whether it is "@VALORE".
struct Segnaposto {
    // The length counts the delimiters while the name leaves them out: "[Anno]" has length 6 and
    // name "Anno". The scan advances by the length and takes 0 as ordinary text.
    qsizetype lunghezza = 0;
    QString nome;
    bool campo = false;
};

// The placeholder that starts at `i` of `t`.
std::variant<Segnaposto, ErrorePagina> SegnapostoA(const QString &t, qsizetype i, const RegoleSegnaposti &r)
{
    if (r.valoreCampo && QStringView(t).mid(i).startsWith(kValore))
        return Segnaposto{kValore.size(), kValore, true};
    if (!r.apertura.isNull() && t[i] == r.apertura) {
        // The first closing character ends the name, so placeholders do not nest. For a quoted
        // text the caller passes just its content, so the closing must stand within the same
        // quotes.
        const qsizetype fine = t.indexOf(r.chiusura, i + 1);
        if (fine < 0)
            return Errore(QString(), QStringLiteral("Un segnaposto \"%1\" non è chiuso da \"%2\".")
                                         .arg(r.apertura)
                                         .arg(r.chiusura));
        return Segnaposto{fine - i + 1, t.mid(i + 1, fine - i - 1), false};
    }
    return Segnaposto{};
}

// The value of a placeholder as it is handed to the engine.
std::variant<QVariant, ErrorePagina> ValoreDi(const Segnaposto &s, const RegoleSegnaposti &r,
                                              const VariabiliGlobali &valori)
{
    // SegnapostoA sets campo only after finding valoreCampo filled, so the optional holds a value
    // here.
    if (s.campo)
        return *r.valoreCampo;
    const auto v = valori.Valore(s.nome);
    if (!v)
        return Errore(s.nome, QStringLiteral("Il valore \"%1\" richiesto dalla pagina del menu non esiste.").arg(s.nome));
    return *v;
}

// Text as the quoted texts of the program's values show it.
QString TestoParametro(const QVariant &v, bool campo)
{
    return campo ? TestoDiValore(v) : TestoVariabile(v);
}

// The value written bare in place of "@VALORE": a whole number, or a decimal
// one as text with a point (the engine reads it as a number where the other
// side is one).
std::optional<QVariant> NumeroDi(const QVariant &v)
{
    // At most 18 digits keep toLongLong within its range. "12,5" becomes the text "12.5"; "1.234"
    // counts as a decimal, and "1.234,56" matches neither pattern, which the caller reports as an
    // error.
    static const QRegularExpression intero(QStringLiteral("^[-+]?\\d{1,18}$"));
    static const QRegularExpression decimale(QStringLiteral("^[-+]?\\d{1,18}[.,]\\d{1,8}$"));
    const QString t = TestoDiValore(v).trimmed();
    if (intero.match(t).hasMatch())
        return QVariant(t.toLongLong());
    if (decimale.match(t).hasMatch())
        return QVariant(QString(t).replace(u',', u'.'));
    return std::nullopt;
}

// Doubles the inner quotes again after the scan of a quoted text has read each pair as one:
// dell'anno is written 'dell''anno'.
QString Letterale(const QString &testo)
{
    return u'\'' + QString(testo).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// These words are followed by a table name, which SQL does not accept as a bound parameter. The
// word must arrive in upper case, as SostituisciSegnaposti stores it.
bool PosizioneDiTabella(const QString &parola)
{
    return parola == u"FROM" || parola == u"JOIN" || parola == u"INTO" || parola == u"UPDATE";
}

} // namespace

// Checks text that is about to be pasted into a statement as a name, since a name cannot be bound
// like a value. "sconti_2" passes; "2sconti", "a.b" and an empty text fail, so a qualified name
// has to be split first, as SqlFiltro does.
bool IdentificatoreSemplice(const QString &testo)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(testo).hasMatch();
}

// Values are appended in the same order as their "?" marks, so the n-th value belongs to the n-th
// mark. A bare "?" already in the template is copied without a value and would shift the pairing.
// The first error ends the pass and the partial text is dropped.
std::variant<TestoSql, ErrorePagina> SostituisciSegnaposti(const QString &t, const RegoleSegnaposti &r,
                                                           const VariabiliGlobali &valori)
{
    TestoSql out;
    // With dopoFrom the scan starts as though FROM had just been read, so in "[Tabella] AS t" the
    // placeholder is written as a table name instead of being bound.
    QString ultimaParola = r.dopoFrom ? QStringLiteral("FROM") : QString(); // the last word outside quotes
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        if (c == u'\'') {
            // A quoted text: its placeholders become text parameters joined
            // to the pieces around them.
            QString contenuto;
            qsizetype j = i + 1;
            bool chiuso = false;
            while (j < n) {
                // Two quotes in a row stand for one quote of the content. Testing for the pair
                // before closing keeps 'dell''anno' in one piece.
                if (t[j] == u'\'') {
                    if (j + 1 < n && t[j + 1] == u'\'') {
                        contenuto += u'\'';
                        j += 2;
                        continue;
                    }
                    chiuso = true;
                    break;
                }
                contenuto += t[j++];
            }
            if (!chiuso)
                return Errore(QString(), QStringLiteral("Un testo tra apici non è chiuso."));
            // A "?" inside quotes would be plain text to the engine, so the literal is broken into
            // pieces. With Nome holding ROSSI, '%[Nome]%' becomes ('%' || ? || '%') with ROSSI as
            // the parameter, while '[Nome]' alone is a single piece and becomes a bare ?.
            QStringList pezzi;
            QString corrente;
            bool conSegnaposti = false;
            for (qsizetype k = 0; k < contenuto.size();) {
                auto trovato = SegnapostoA(contenuto, k, r);
                if (auto *e = std::get_if<ErrorePagina>(&trovato))
                    return *e;
                const Segnaposto s = std::get<Segnaposto>(trovato);
                if (s.lunghezza == 0) {
                    corrente += contenuto[k++];
                    continue;
                }
                auto valore = ValoreDi(s, r, valori);
                if (auto *e = std::get_if<ErrorePagina>(&valore))
                    return *e;
                if (!corrente.isEmpty())
                    pezzi << Letterale(corrente);
                corrente.clear();
                pezzi << QStringLiteral("?");
                out.parametri << TestoParametro(std::get<QVariant>(valore), s.campo);
                conSegnaposti = true;
                k += s.lunghezza;
            }
            // A literal without placeholders is copied from the template with its doubled quotes
            // intact; the empty '' takes this path too.
            if (!conSegnaposti) {
                out.testo += t.mid(i, j - i + 1);
            } else {
                if (!corrente.isEmpty())
                    pezzi << Letterale(corrente);
                out.testo += pezzi.size() == 1 ? pezzi[0] : u'(' + pezzi.join(QStringLiteral(" || ")) + u')';
            }
            i = j + 1;
            ultimaParola.clear();
            continue;
        }
        if (c == u'"') {
            // A quoted name is copied as it stands.
            qsizetype j = i + 1;
            // A doubled quotation mark belongs to the name and is stepped over as a pair. Copying
            // the whole name also keeps a bracket inside it from being read as a placeholder.
            while (j < n && !(t[j] == u'"' && !(j + 1 < n && t[j + 1] == u'"')))
                j += t[j] == u'"' ? 2 : 1;
            if (j >= n)
                return Errore(QString(), QStringLiteral("Un nome tra virgolette non è chiuso."));
            out.testo += t.mid(i, j - i + 1);
            i = j + 1;
            ultimaParola.clear();
            continue;
        }
        auto trovato = SegnapostoA(t, i, r);
        if (auto *e = std::get_if<ErrorePagina>(&trovato))
            return *e;
        const Segnaposto s = std::get<Segnaposto>(trovato);
        if (s.lunghezza > 0) {
            auto valore = ValoreDi(s, r, valori);
            if (auto *e = std::get_if<ErrorePagina>(&valore))
                return *e;
            const QVariant v = std::get<QVariant>(valore);
            // The value enters the statement as text here, so it has to pass the identifier check.
            // This comes before the number case, so even "@VALORE" is a name when it directly
            // follows FROM.
            if (r.modo == ModoSegnaposto::Nome || PosizioneDiTabella(ultimaParola)) {
                const QString nome = TestoParametro(v, s.campo);
                if (!IdentificatoreSemplice(nome))
                    return Errore(s.nome, QStringLiteral("Il valore di \"%1\" non è un nome valido.").arg(s.nome));
                out.testo += nome;
            } else if (s.campo) {
                const auto numero = NumeroDi(v);
                if (!numero)
                    return Errore(s.nome, QStringLiteral("Il valore cercato non è un numero."));
                out.testo += u'?';
                out.parametri << *numero;
            } else {
                out.testo += u'?';
                out.parametri << v;
            }
            i += s.lunghezza;
            ultimaParola.clear();
            continue;
        }
        // Taking whole words keeps a name such as DATA_FROM from counting as FROM, and the upper
        // case lets "from" count as well.
        if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (t[j].isLetterOrNumber() || t[j] == u'_'))
                ++j;
            const QString parola = t.mid(i, j - i);
            out.testo += parola;
            ultimaParola = parola.toUpper();
            i = j;
            continue;
        }
        // Blanks leave the last word standing, so spaces or line ends may separate FROM from its
        // placeholder; any other character, such as "=", ends the table position.
        if (!c.isSpace())
            ultimaParola.clear();
        out.testo += c;
        ++i;
    }
    return out;
}

QString ColonnaChiave(const QString &ordine)
{
    // The blank before and the word boundary after protect longer names: "Descrizione DESC, Id"
    // gives "Descrizione". The cut at the first comma ignores parentheses, so "coalesce(a,b)"
    // gives "coalesce(a", which SqlFiltro refuses.
    static const QRegularExpression verso(QStringLiteral("\\s+(ASC|DESC)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString chiave = ordine.section(u',', 0, 0);
    chiave.remove(verso);
    return chiave.trimmed();
}

TestoSql SqlElenco(const QString &select, const QString &from, const TestoSql &where, const QString &ordine)
{
    // Only the condition brings values along; the other three texts are pasted as they are and
    // must contain no "?" of their own.
    TestoSql q{QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from, {}};
    if (!where.testo.isEmpty()) {
        q.testo += QStringLiteral(" WHERE ") + where.testo;
        q.parametri = where.parametri;
    }
    if (!ordine.isEmpty())
        q.testo += QStringLiteral(" ORDER BY ") + ordine;
    return q;
}

std::optional<TestoSql> SqlFiltro(const QString &select, const QString &from, const TestoSql &where,
                                  const QString &ordine, const QString &chiave, const QString &testo)
{
    // The key is pasted into the statement, so each part is checked: "Clienti.Nome" passes,
    // "a.b.c" and "a." do not.
    const QStringList parti = chiave.split(u'.');
    if (parti.size() > 2)
        return std::nullopt;
    for (const QString &p : parti)
        if (!IdentificatoreSemplice(p))
            return std::nullopt;
    // Because instr compares literally, "%" and "_" in the searched text are ordinary characters.
    // This mark comes first, so its value must too: "ros" with the condition "Attivo = ?" and 1
    // gives the values "ros", 1.
    TestoSql condizione{QStringLiteral("instr(upper(") + chiave + QStringLiteral("), upper(?)) > 0"), {testo}};
    if (!where.testo.isEmpty()) {
        // Without the parentheses, a condition like "A = 1 OR B = 2" would admit rows that do not
        // contain the searched text.
        condizione.testo += QStringLiteral(" AND (") + where.testo + u')';
        condizione.parametri += where.parametri;
    }
    return SqlElenco(select, from, condizione, ordine);
}

ColonnaGriglia LeggiColonnaGriglia(const QString &testo)
{
    const QStringList parti = testo.split(QStringLiteral("]["));
    ColonnaGriglia c;
    c.intestazione = parti.value(0);
    c.campo = parti.value(1).trimmed();
    c.larghezza = parti.value(2).trimmed();
    const QString allineamento = parti.value(3).trimmed();
    if (allineamento == u"D")
        c.allineamento = 1;
    else if (allineamento == u"C")
        c.allineamento = 2;
    const QString formato = parti.value(4);
    // The first and last characters are dropped whatever they are, so a format must come with a
    // delimiter on both sides; anything shorter than two characters leaves no format.
    if (formato.size() >= 2)
        c.formato = formato.mid(1, formato.size() - 2);
    return c;
}

namespace {

// The number at the start of a width ("70%" -> 70, "-25%" -> 25).
std::optional<double> NumeroIniziale(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^-?\\s*(\\d+(?:[.,]\\d+)?)"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    return QString(m.captured(1)).replace(u',', u'.').toDouble();
}

bool Percentuale(const QString &l)
{
    return l.endsWith(u'%') && !l.startsWith(u'-');
}

} // namespace

// Works in two passes, since "N%" shares need the rest left after the fixed widths. With a grid of
// 10000 twips at 15 per pixel, the rest starts at 9745; a "1000" column lowers it to 8745, and
// "70%" then gets 6121.5. A "-25%" column gets 25% of 9760, which is 2440.
QVector<double> LarghezzeColonne(const QVector<ColonnaGriglia> &colonne, double larghezzaGriglia, double twipsPixel,
                                 const std::function<double(const QString &)> &larghezzaTesto)
{
    QVector<double> larghezze;
    double resto = larghezzaGriglia - 17 * twipsPixel;
    for (const ColonnaGriglia &c : colonne) {
        const QString &l = c.larghezza;
        double w;
        if (l.endsWith(u'%') && l.startsWith(u'-'))
            w = std::round((larghezzaGriglia - 16 * twipsPixel) * NumeroIniziale(l).value_or(0) / 100);
        else if (l.endsWith(u'%'))
            w = 100;
        else if (l.startsWith(u'"'))
            w = std::round(larghezzaTesto ? larghezzaTesto(l) : 0);
        else {
            bool ok = false;
            w = l.toLong(&ok);
            if (!ok)
                w = 1000;
        }
        larghezze << w;
        if (!l.startsWith(u'-') && !l.endsWith(u'%'))
            resto -= std::round(w);
    }
    for (int i = 0; i < colonne.size(); ++i)
        if (Percentuale(colonne[i].larghezza))
            larghezze[i] = resto * NumeroIniziale(colonne[i].larghezza).value_or(0) / 100;
    return larghezze;
}

QString TestoCella(const QVariant &valore, TipoValore tipo, const QString &formato)
{
    if (!valore.isValid() || valore.isNull())
        return QString();
    // A "d" or "y" in the format makes the cell a date even when the type is not Data. The pattern
    // itself is not followed, as formatDate decides the layout, and text that does not parse as a
    // date is shown through TestoDiValore.
    const bool formatoData = formato.contains(u'd', Qt::CaseInsensitive) || formato.contains(u'y', Qt::CaseInsensitive);
    if (tipo == TipoValore::Data || (formatoData && !formato.isEmpty())) {
        const auto data = valore.metaType().id() == QMetaType::QDate
                              ? std::optional<QDate>(valore.toDate())
                              : fv::italiano::parseDate(valore.toString());
        if (data && data->isValid())
            return fv::italiano::formatDate(*data);
        return TestoDiValore(valore);
    }
    if (!formato.isEmpty() || tipo == TipoValore::Valuta) {
        const auto importo = fv::importoDiValore(valore);
        if (!importo)
            return TestoDiValore(valore);
        int decimali = 2;
        bool migliaia = true;
        if (!formato.isEmpty()) {
            // Decimals are the "0" and "#" signs right after the point, and a comma anywhere turns
            // on thousands points: "#,##0.00" gives two decimals with points, "0.000" three
            // without. More than four are cut to four.
            const qsizetype punto = formato.indexOf(u'.');
            decimali = 0;
            if (punto >= 0)
                for (qsizetype k = punto + 1; k < formato.size() && (formato[k] == u'0' || formato[k] == u'#'); ++k)
                    ++decimali;
            migliaia = formato.contains(u',');
        }
        return fv::italiano::formatAmount(*importo, std::min(decimali, 4), migliaia);
    }
    return TestoDiValore(valore);
}

} // namespace dicor
