#include "classlib/FVCodiceFiscale.h"

#include <array>

namespace {

// Prefixes of the other EU countries, in the order they are tried. IT is not
// among them: an Italian number is written without prefix.
constexpr std::array<const char *, 26> prefissiUE = {
    "AT", "LU", "NL", "PT", "SM", "FI", "SE", "BE", "DE", "DK", "EL", "ES", "FR",
    "GB", "IE", "CY", "EE", "LV", "LT", "MT", "PL", "CZ", "SK", "SI", "HU", "ZZ",
};

// Values of the characters in odd position (1st, 3rd, ... 15th) for the check
// letter: digits 0-9 take the values of the letters A-J.
constexpr std::array<int, 26> valoriDispari = {
    1, 0, 5, 7, 9, 13, 15, 17, 19, 21,                         // A-J (and 0-9)
    2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23, // K-Z
};

bool soloCifre(QStringView testo)
{
    for (QChar c : testo)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

// Place of a character in the check-letter tables: digits 0-9 and letters of
// either case A-Z (0-25); -1 for anything else.
int posizione(QChar c, bool &cifra)
{
    const char16_t u = c.unicode();
    cifra = u >= u'0' && u <= u'9';
    if (cifra)
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a';
    return -1;
}

QString senzaBlanchiEsterni(const QString &testo)
{
    qsizetype inizio = 0;
    qsizetype fine = testo.size();
    while (inizio < fine && testo.at(inizio) == u' ')
        ++inizio;
    while (fine > inizio && testo.at(fine - 1) == u' ')
        --fine;
    return testo.mid(inizio, fine - inizio);
}

// The check letter of a 16-character code matches. A character outside
// letters and digits cannot take part in the sum: such a code is not valid.
bool carattereDiControlloValido(const QString &codice)
{
    int somma = 0;
    for (int i = 0; i < 15; ++i) {
        bool cifra = false;
        const int p = posizione(codice.at(i), cifra);
        if (p < 0)
            return false;
        // Positions counted from 1: odd ones use the table, even ones the place.
        somma += (i % 2 == 0) ? valoriDispari[p] : p;
    }
    bool cifra = false;
    const int controllo = posizione(codice.at(15), cifra);
    return !cifra && controllo == somma % 26;
}

} // namespace

bool ControllaPartitaIva(const QString &testo)
{
    bool valida = false;
    const QStringView prefisso2 = QStringView(testo).left(2);
    // Every prefix is two capitals: an Italian number, digits from the
    // first, needs no look at them.
    const auto capitale = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    const bool conPrefisso = testo.size() >= 2 && capitale(testo[0]) && capitale(testo[1]);
    for (const char *prefisso : prefissiUE) {
        if (conPrefisso && prefisso2 == QLatin1String(prefisso)) {
            valida = soloCifre(QStringView(testo).mid(2));
            break;
        }
    }
    if (testo.startsWith(QLatin1String("ATU")))
        valida = soloCifre(QStringView(testo).mid(3));
    return valida || ControllaPartitaIvaItaliana(testo);
}

bool ControllaPartitaIvaItaliana(const QString &testo)
{
    const QString numero = senzaBlanchiEsterni(testo);
    if (numero.isEmpty())
        return true;
    if (numero.size() != 11 || !soloCifre(numero))
        return false;
    // Zeros alone pass the check digit, but are no number.
    if (numero == QLatin1String("00000000000"))
        return false;

    int somma = 0;
    for (int i = 0; i < 10; ++i) {
        const int cifra = numero.at(i).unicode() - u'0';
        if (i % 2 == 0) {
            somma += cifra;
        } else {
            const int doppio = cifra * 2;
            somma += doppio > 9 ? doppio - 9 : doppio;
        }
    }
    const int controllo = (10 - somma % 10) % 10;
    return numero.at(10).unicode() - u'0' == controllo;
}

bool ControllaCodiceFiscale(const QString &testo)
{
    QString codice = testo;
    codice.remove(u' ');
    if (codice.isEmpty())
        return true;
    if (codice.size() == 16) {
        return carattereDiControlloValido(codice);
    }
    // A company's fiscal code is its VAT number, without EU prefix.
    return ControllaPartitaIvaItaliana(codice);
}

bool ControllaCodiceFiscaleDigitato(const QString &testo)
{
    if (ControllaCodiceFiscale(testo))
        return true;
    // A check letter that does not match what the user typed.
    QString codice = testo;
    codice.remove(u' ');
    if (codice.size() == 16)
        EmettiSegnaleAcustico();
    return false;
}
