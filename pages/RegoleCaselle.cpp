#include "pages/RegoleCaselle.h"

#include "platform/Cp1252.h"
#include "platform/Currency.h"
#include "platform/ItalianText.h"
#include "platform/ParoleDiByte.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace dicor {

namespace {

using Genere = RegolaCasella::Genere;

bool controllo(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Why a character cannot stand in a record; empty when it can.
QString carattereNonAmmesso(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u == u'\t')
        return QStringLiteral("contiene un carattere non ammesso (TAB)");
    if (u == u'\n' || u == u'\r')
        return QStringLiteral("contiene un carattere non ammesso (a capo)");
    if (controllo(u))
        return QStringLiteral("contiene un carattere non ammesso (codice %1)").arg(int(u));
    if (fv::cp1252::code(ch) < 0)
        return QStringLiteral("contiene un carattere non ammesso (\"%1\")").arg(ch);
    return {};
}

bool cifra(char16_t c) { return c >= u'0' && c <= u'9'; }
bool maiuscola(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool minuscola(char16_t c) { return c >= u'a' && c <= u'z'; }

// The characters of a value in either form the rule reads: UTF-16 text, or
// bytes that are all ASCII, where each byte is its character. Every rule
// below is written once over them.
template <typename Car>
class Caratteri {
public:
    constexpr Caratteri(const Car *dati, qsizetype n) : dati_(dati), n_(n) {}
    qsizetype size() const { return n_; }
    bool isEmpty() const { return n_ == 0; }
    char16_t operator[](qsizetype i) const { return char16_t(std::make_unsigned_t<Car>(dati_[i])); }
    char16_t front() const { return (*this)[0]; }
    char16_t back() const { return (*this)[n_ - 1]; }
    bool startsWith(char16_t c) const { return n_ > 0 && front() == c; }
    Caratteri sliced(qsizetype da) const { return {dati_ + da, n_ - da}; }
    Caratteri chopped(qsizetype n) const { return {dati_, n_ - n}; }
    const Car *dati() const { return dati_; }
    // Whether the characters are those of an ASCII text.
    bool operator==(const char *ascii) const
    {
        const qsizetype n = qsizetype(std::strlen(ascii));
        if (n != n_)
            return false;
        for (qsizetype i = 0; i < n; ++i)
            if ((*this)[i] != char16_t(uchar(ascii[i])))
                return false;
        return true;
    }
    bool contains(char16_t c) const
    {
        for (qsizetype i = 0; i < n_; ++i)
            if ((*this)[i] == c)
                return true;
        return false;
    }
    // The characters as a text, for the readings that take one.
    QString testo() const
    {
        if constexpr (sizeof(Car) == 1)
            return QString::fromLatin1(dati_, n_);
        else
            return QStringView(dati_, n_).toString();
    }

private:
    const Car *dati_;
    qsizetype n_;
};

using Testo = Caratteri<char16_t>;
using Ascii = Caratteri<char>;

Testo caratteri(QStringView t) { return {reinterpret_cast<const char16_t *>(t.utf16()), t.size()}; }
Ascii caratteri(QByteArrayView t) { return {t.data(), t.size()}; }

// Whether every character is a digit; bytes eight at a time.
bool tutteCifre(Testo t)
{
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!cifra(t[i]))
            return false;
    return true;
}

bool tutteCifre(Ascii t)
{
    return fv::parole::TutteCifre(t.dati(), t.size());
}

bool soloAscii(QByteArrayView t)
{
    return fv::parole::TuttiAscii(t.data(), t.size());
}

template <typename Car>
Caratteri<Car> senzaSpaziInCoda(Caratteri<Car> t)
{
    while (!t.isEmpty() && t.back() == u' ')
        t = t.chopped(1);
    return t;
}

// The value without the blanks at its ends: only the blank, the character the
// checks pass over, never another space (a no-break space is part of a code).
QString senzaSpazi(QString t)
{
    qsizetype da = 0;
    while (da < t.size() && t.at(da) == u' ')
        ++da;
    qsizetype a = t.size();
    while (a > da && t.at(a - 1) == u' ')
        --a;
    return t.mid(da, a - da);
}

QString troppoLungo(int lunghezza)
{
    return lunghezza == 1 ? QStringLiteral("è più lungo di un carattere")
                          : QStringLiteral("è più lungo di %1 caratteri").arg(lunghezza);
}

// A fiscal code or VAT number: capitals and digits, letters in the first
// `lettere` places only (all of them for a fiscal code); zeros alone are
// no code (the check of classlib/FVCodiceFiscale.h refuses them too).
template <typename Car>
QString difettoIdentificativo(Caratteri<Car> t, qsizetype lettere)
{
    bool zeri = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        zeri = zeri && t[i] == u'0';
        const char16_t c = t[i];
        if (c == u' ')
            return QStringLiteral("contiene spazi");
        if (minuscola(c))
            return QStringLiteral("contiene lettere minuscole");
        if (maiuscola(c)) {
            if (i >= lettere)
                return QStringLiteral("ha lettere dopo il prefisso del paese");
            continue;
        }
        if (!cifra(c))
            return QStringLiteral("contiene un carattere non ammesso (\"%1\")").arg(QChar(c));
    }
    if (zeri && !t.isEmpty())
        return QStringLiteral("contiene solo zeri");
    return {};
}

template <typename Car>
QString difettoLimiti(const RegolaCasella &r, Caratteri<Car> t);

// Whether the value is written as an Italian amount with decimals, as the
// reading of an amount takes it (a sign, digits with thousands points, one
// comma, digits): one that reading refuses lies beyond the range of an
// amount.
template <typename Car>
bool scrittoComeImportoConDecimali(Caratteri<Car> t)
{
    if (t.startsWith(u'-') || t.startsWith(u'+'))
        t = t.sliced(1);
    bool virgola = false;
    bool cifre = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (cifra(c))
            cifre = true;
        else if (c == u',' && !virgola)
            virgola = true;
        else if (c != u'.' || virgola)
            return false;
    }
    return virgola && cifre;
}

// Why an amount with decimals is too large for the box, empty when it is not:
// its whole euros as the page keeps them (rounded, ties to even) longer than
// the box or beyond its bounds, or the amount beyond the range of an amount.
// That is said before the decimals: the user must first know the figure does
// not fit.
template <typename Car>
QString difettoDimensioneDecimali(const RegolaCasella &r, Caratteri<Car> t,
                                  const std::optional<fv::Currency> &importo)
{
    if (!importo)
        return scrittoComeImportoConDecimali(t) ? QStringLiteral("è troppo grande") : QString();
    fv::Currency intero;
    try {
        intero = importo->rounded(0);
    } catch (...) {
        return QStringLiteral("è troppo grande");
    }
    const QString euro = QString::number(intero.units());
    if (r.lunghezza > 0 && euro.size() > r.lunghezza)
        return QStringLiteral("è troppo grande");
    if (r.conLimiti())
        return difettoLimiti(r, caratteri(QStringView(euro)));
    return {};
}

template <typename Car>
QString difettoImporto(const RegolaCasella &r, Caratteri<Car> t)
{
    Caratteri<Car> cifre = t;
    const bool negativo = t.startsWith(u'-');
    if (negativo)
        cifre = cifre.sliced(1);
    bool soloCifre = !cifre.isEmpty() && tutteCifre(cifre);
    if (!soloCifre) {
        if (!t.contains(u','))
            return QStringLiteral("non è un importo");
        const std::optional<fv::Currency> importo = fv::italiano::parseAmount(t.testo());
        if (QString d = difettoDimensioneDecimali(r, t, importo); !d.isEmpty())
            return d;
        if (!importo)
            return QStringLiteral("non è un importo");
        // A figure below zero where the box takes none is wrong for its sign
        // before its cents: without the cents it would still be refused.
        return negativo && !r.conSegno ? QStringLiteral("il segno non è ammesso") : QStringLiteral("ha dei decimali");
    }
    if (negativo && !r.conSegno)
        return QStringLiteral("il segno non è ammesso");
    if (cifre.size() > 1 && cifre.front() == u'0')
        return QStringLiteral("ha zeri iniziali");
    if (negativo && cifre == "0")
        return QStringLiteral("non è un importo");
    // Up to 14 digits every amount holds; beyond, the range decides.
    if ((r.lunghezza > 0 && t.size() > r.lunghezza) || (cifre.size() > 14 && !fv::italiano::parseAmount(t.testo())))
        return QStringLiteral("è troppo grande");
    return {};
}

// A whole number of digits, after a "-" where there is one, as a figure;
// one too long for any bound beyond every bound.
template <typename Car>
int64_t interoDelTesto(Caratteri<Car> t)
{
    const bool negativo = t.startsWith(u'-');
    Caratteri<Car> c = negativo ? t.sliced(1) : t;
    while (c.size() > 1 && c.front() == u'0')
        c = c.sliced(1);
    if (c.size() > 12)
        return negativo ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    int64_t n = 0;
    for (qsizetype i = 0; i < c.size(); ++i)
        n = n * 10 + (c[i] - u'0');
    return negativo ? -n : n;
}

// Whether a whole number is below or above the bounds of the rule: the
// extreme ints stand for no bound, whatever the number.
bool sottoIlMinimo(const RegolaCasella &r, int64_t n)
{
    return r.minimo != RegolaCasella::SenzaMinimo && n < r.minimo;
}

bool sopraIlMassimo(const RegolaCasella &r, int64_t n)
{
    return r.massimo != RegolaCasella::SenzaMassimo && n > r.massimo;
}

// The bounds the page keeps, for a value that is a whole number.
template <typename Car>
QString difettoLimiti(const RegolaCasella &r, Caratteri<Car> t)
{
    const int64_t n = interoDelTesto(t);
    const bool sotto = sottoIlMinimo(r, n);
    if (!sotto && !sopraIlMassimo(r, n))
        return {};
    if (r.genere == Genere::Scelta && r.minimo != RegolaCasella::SenzaMinimo
        && r.massimo != RegolaCasella::SenzaMassimo)
        return QStringLiteral("non è un codice dell'elenco (da %1 a %2)").arg(r.minimo).arg(r.massimo);
    if (sotto)
        return QStringLiteral("è inferiore al valore minimo consentito (%1)").arg(r.minimo);
    return QStringLiteral("supera il valore massimo consentito (%1)").arg(r.massimo);
}

template <typename Car>
QString difettoCifre(const RegolaCasella &r, Caratteri<Car> t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (cifra(c))
            continue;
        if (c == u'-' || c == u'+')
            return QStringLiteral("il segno non è ammesso");
        return r.genere == Genere::Scelta ? QStringLiteral("non è una voce dell'elenco")
                                          : QStringLiteral("non è un numero di sole cifre");
    }
    return {};
}

// Whether a small letter stands among the characters.
template <typename Car>
bool conMinuscole(Caratteri<Car> t)
{
    for (qsizetype i = 0; i < t.size(); ++i)
        if (QChar::isLower(char32_t(t[i])))
            return true;
    return false;
}

template <typename Car>
QString difettoDeiCaratteri(Caratteri<Car> valore)
{
    for (qsizetype i = 0; i < valore.size(); ++i) {
        const char16_t c = valore[i];
        // Printable ASCII, nearly every character, at once.
        if (c >= 0x20 && c < 0x7F)
            continue;
        if (QString d = carattereNonAmmesso(QChar(c)); !d.isEmpty())
            return d;
    }
    return {};
}

// Whether every byte is printable ASCII (0x20 to 0x7E): characters that
// any record holds.
bool stampabiliAscii(QByteArrayView t)
{
    return fv::parole::TuttiStampabili(t.data(), t.size());
}

// The rule of every box over the characters of its value, once they are
// known to be characters of the records.
template <typename Car>
QString difettoDellaForma(const RegolaCasella &r, Caratteri<Car> valore);

// The rule of every box, over the characters of its value.
template <typename Car>
QString difettoDelValore(const RegolaCasella &r, Caratteri<Car> valore)
{
    if (QString d = difettoDeiCaratteri(valore); !d.isEmpty())
        return d;
    return difettoDellaForma(r, valore);
}

template <typename Car>
QString difettoDellaForma(const RegolaCasella &r, Caratteri<Car> valore)
{
    // Blanks alone: the box is empty.
    const Caratteri<Car> t = senzaSpaziInCoda(valore);
    if (t.isEmpty())
        return {};
    if (r.genere != Genere::Testo && t.front() == u' ')
        return QStringLiteral("comincia con uno spazio");
    switch (r.genere) {
    case Genere::Importo:
        if (t.size() != valore.size())
            return QStringLiteral("non è un importo");
        if (QString d = difettoImporto(r, t); !d.isEmpty() || !r.conLimiti())
            return d;
        return difettoLimiti(r, t);
    case Genere::Spunta:
        return t == "1" ? QString() : QStringLiteral("una casella da barrare vale 1");
    case Genere::Data: {
        const std::optional<QDate> d = fv::italiano::parseDate(t.testo());
        return d && d->isValid() ? QString() : QStringLiteral("non è una data");
    }
    case Genere::CodiceFiscale:
    case Genere::PartitaIva:
        if (QString d = difettoIdentificativo(t, r.genere == Genere::CodiceFiscale ? t.size() : 3); !d.isEmpty())
            return d;
        break;
    case Genere::Cifre:
    case Genere::Scelta:
        if (QString d = difettoCifre(r, t); !d.isEmpty())
            return d;
        break;
    case Genere::Codice:
        if (conMinuscole(t))
            return QStringLiteral("contiene lettere minuscole");
        break;
    case Genere::Sesso:
        return t == "M" || t == "F" ? QString() : QStringLiteral("il sesso vale \"M\" o \"F\"");
    case Genere::Testo:
        // A page that keeps its text in capitals stores no small letter.
        if (r.maiuscolo && conMinuscole(t))
            return QStringLiteral("contiene lettere minuscole");
        break;
    }
    if (r.lunghezza > 0 && t.size() > r.lunghezza)
        return troppoLungo(r.lunghezza);
    if (r.conLimiti() && (r.genere == Genere::Cifre || r.genere == Genere::Scelta))
        return difettoLimiti(r, t);
    return {};
}

template <typename Car>
bool soloOltreLaValuta(const RegolaCasella &r, Caratteri<Car> valore)
{
    if (!ForseOltreLaValuta(r, valore.size()))
        return false;
    const Caratteri<Car> cifre = valore.sliced(r.conSegno && valore.startsWith(u'-') ? 1 : 0);
    if (cifre.size() <= 1 || cifre.front() == u'0')
        return false;
    for (qsizetype i = 0; i < cifre.size(); ++i)
        if (!cifra(cifre[i]))
            return false;
    return !fv::italiano::parseAmount(valore.testo());
}

// The commonest values of a record, taken at once in printable ASCII: a
// text within its length, a ticked box, and a whole amount of digits that no
// bound limits. Whatever else difettoDellaForma reads in full; anything
// taken here it takes too.
bool comuneEGiusto(const RegolaCasella &r, QByteArrayView valore)
{
    const qsizetype n = valore.size();
    if (r.genere == Genere::Testo)
        return (r.lunghezza <= 0 || n <= r.lunghezza) && !(r.maiuscolo && conMinuscole(caratteri(valore)));
    if (r.genere == Genere::Spunta)
        return n == 1 && valore[0] == '1';
    if (r.genere != Genere::Importo || r.conLimiti() || (r.lunghezza > 0 && n > r.lunghezza))
        return false;
    const char *p = valore.data();
    const bool segno = n > 0 && p[0] == '-';
    const qsizetype cifre = n - (segno ? 1 : 0);
    // No sign where none is taken, no leading zero, no "-0", up to 14 digits.
    return cifre >= 1 && cifre <= 14 && (!segno || r.conSegno) && (cifre == 1 || p[n - cifre] != '0')
        && !(segno && p[n - cifre] == '0') && fv::parole::TutteCifre(p + n - cifre, cifre);
}

} // namespace

QString DifettoDeiCaratteri(QStringView valore)
{
    return difettoDeiCaratteri(caratteri(valore));
}

QString DifettoDelValore(const RegolaCasella &r, QStringView valore)
{
    return difettoDelValore(r, caratteri(valore));
}

QString DifettoDeiByte(const RegolaCasella &r, QByteArrayView valore)
{
    // Printable ASCII, nearly every value, holds no character the records
    // refuse; a byte beyond ASCII stands for the character Windows-1252
    // gives it.
    if (stampabiliAscii(valore)) {
        if (comuneEGiusto(r, valore))
            return {};
        return difettoDellaForma(r, caratteri(valore));
    }
    return soloAscii(valore) ? difettoDelValore(r, caratteri(valore))
                             : difettoDelValore(r, caratteri(QStringView(fv::cp1252::decode(valore.toByteArray()))));
}

bool ImportoAmmesso(const RegolaCasella &r, fv::Currency importo)
{
    if (r.genere != Genere::Importo || importo.fraction() != 0 || (importo.isNegative() && !r.conSegno))
        return false;
    const int64_t n = importo.units();
    if (r.conLimiti() && (sottoIlMinimo(r, n) || sopraIlMassimo(r, n)))
        return false;
    if (r.lunghezza > 0) {
        // The length of its text: the digits, and the sign.
        int caratteri = n < 0 ? 2 : 1;
        for (uint64_t m = n < 0 ? 0 - uint64_t(n) : uint64_t(n); m >= 10; m /= 10)
            ++caratteri;
        if (caratteri > r.lunghezza)
            return false;
    }
    return true;
}

bool SoloOltreLaValuta(const RegolaCasella &r, QStringView valore)
{
    return soloOltreLaValuta(r, caratteri(valore));
}

bool SoloOltreLaValuta(const RegolaCasella &r, QByteArrayView valore)
{
    if (!ForseOltreLaValuta(r, valore.size()))
        return false;
    return soloAscii(valore) ? soloOltreLaValuta(r, caratteri(valore))
                             : soloOltreLaValuta(r, caratteri(QStringView(fv::cp1252::decode(valore.toByteArray()))));
}

QString ValoreDellaCasella(const RegolaCasella &r, QStringView valore)
{
    QString v = valore.toString();
    for (QChar &c : v)
        if (controllo(c.unicode()))
            c = u' ';
    switch (r.genere) {
    case Genere::Importo: {
        const QString t = v.trimmed();
        std::optional<fv::Currency> a = fv::italiano::parseAmount(t);
        if (a && a->fraction() != 0) {
            // Whole euros, as the page shows an amount: ties to even.
            try {
                a = a->rounded(0);
            } catch (...) {
                a.reset();
            }
        }
        if (!t.isEmpty() && a)
            return fv::italiano::amountText(*a);
        return t.isEmpty() ? QString() : v;
    }
    case Genere::Spunta: {
        const QString t = v.trimmed();
        if (t == u"1" || t == u"-1" || t.compare(u"true", Qt::CaseInsensitive) == 0)
            return QStringLiteral("1");
        if (t.isEmpty() || t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0)
            return {};
        return v;
    }
    case Genere::Data: {
        const QString t = v.trimmed();
        if (const std::optional<QDate> d = fv::italiano::parseDate(t); d && d->isValid())
            return fv::italiano::formatDate(*d);
        return t;
    }
    case Genere::CodiceFiscale:
    case Genere::PartitaIva:
        v.remove(u' ');
        return v.toUpper();
    case Genere::Cifre:
        return senzaSpazi(v);
    case Genere::Scelta:
        // The list leaves the entry's code followed by a blank.
        while (v.startsWith(u' '))
            v.remove(0, 1);
        return v;
    case Genere::Codice:
    case Genere::Sesso:
        return senzaSpazi(v).toUpper();
    case Genere::Testo:
        // In capitals where the page keeps them; the blanks at its ends
        // dropped first, then cut to the box (and the blanks the cut leaves
        // at its end dropped too): a value that fits once trimmed keeps
        // every letter.
        if (r.maiuscolo)
            v = v.toUpper();
        v = senzaSpazi(std::move(v));
        if (r.lunghezza > 0 && v.size() > r.lunghezza) {
            v.truncate(r.lunghezza);
            v = senzaSpazi(std::move(v));
        }
        return v;
    }
    return v;
}

QString NomeDelGenere(RegolaCasella::Genere genere)
{
    switch (genere) {
    case Genere::Importo:
        return QStringLiteral("importo");
    case Genere::Spunta:
        return QStringLiteral("casella da barrare");
    case Genere::Data:
        return QStringLiteral("data");
    case Genere::CodiceFiscale:
        return QStringLiteral("codice fiscale");
    case Genere::PartitaIva:
        return QStringLiteral("partita IVA");
    case Genere::Cifre:
        return QStringLiteral("numero");
    case Genere::Codice:
        return QStringLiteral("codice");
    case Genere::Scelta:
        return QStringLiteral("voce di un elenco");
    case Genere::Testo:
        return QStringLiteral("testo");
    case Genere::Sesso:
        return QStringLiteral("sesso");
    }
    return {};
}

} // namespace dicor
