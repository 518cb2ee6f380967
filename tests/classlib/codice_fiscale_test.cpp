#include "classlib/FVCodiceFiscale.h"

#include "common/ContaBip.h"

#include <gtest/gtest.h>

namespace {

using fvtest::ContaBip;

struct Caso {
    const char *testo;
    bool valido;
    bool bip;
};

} // namespace

TEST(CodiceFiscale, PersoneESocieta)
{
    const Caso casi[] = {
        {"RSSMRA80A01H501U", true, false},
        {"rssmra80a01h501u", true, false},      // letter case does not matter
        {"MRTNTN23M02D969P", true, false},
        {"RSS MRA 80A01 H501U", true, false},   // blanks anywhere are dropped
        {"RSSMRA80A01H501A", false, true},      // wrong check letter
        {"FOXDRA26C24H872A", false, true},
        {"RSSMRA80A01H5010", false, true},      // a digit is never the check letter
        {"RSSMRA80A01H50-U", false, true},      // a character outside the tables
        {"RSSMRA80A01H50\xC3\x9F" "U", false, true},  // sharp s would grow when upper-cased
        // Only the check letter is verified: 1 and B share their value in an odd
        // position, so a letter in place of the last digit goes unnoticed.
        {"RSSMRA80A01H50BU", true, false},
        // A company's code is its VAT number.
        {"12345678903", true, false},
        {"123 456 789 03", true, false},
        {"12345678901", false, false},
        {"DE12345678903", false, false},        // no EU prefix for a fiscal code
        // Any other length goes to the VAT-number check and fails there, silently.
        {"RSSMRA80A01H501", false, false},
        {"RSSMRA80A01H501UX", false, false},
        {"", true, false},
        {"     ", true, false},
    };
    for (const auto &c : casi) {
        ContaBip conta;
        const QString testo = QString::fromUtf8(c.testo);
        // The check itself is silent: the writer, the print and the companion
        // run it over every code they meet.
        EXPECT_EQ(ControllaCodiceFiscale(testo), c.valido) << c.testo;
        EXPECT_EQ(conta.bip, 0) << c.testo;
        // A code the user has typed beeps on a wrong check letter.
        EXPECT_EQ(ControllaCodiceFiscaleDigitato(testo), c.valido) << c.testo;
        EXPECT_EQ(conta.bip, c.bip ? 1 : 0) << c.testo;
        EXPECT_EQ(FVCodiceFiscale::CodiceFiscaleOK(testo), c.valido) << c.testo;
        EXPECT_EQ(conta.bip, c.bip ? 2 : 0) << c.testo;
    }
}

TEST(CodiceFiscale, PartitaIvaItaliana)
{
    const Caso casi[] = {
        {"12345678903", true, false},
        {"12345678901", false, false},
        {"00743110157", true, false},
        {"00743110158", false, false},
        {"  00743110157  ", true, false},   // blanks at the ends are trimmed
        {"0074311 0157", false, false},     // but not inside
        {"0074311015", false, false},
        {"007431101570", false, false},
        {"0074311015A", false, false},
        {"00000000000", false, false},      // the check digit fits, but zeros are no number
        {"", true, false},
        {"   ", true, false},
    };
    for (const auto &c : casi) {
        ContaBip conta;
        EXPECT_EQ(ControllaPartitaIvaItaliana(QString::fromUtf8(c.testo)), c.valido) << c.testo;
        EXPECT_EQ(conta.bip, 0) << c.testo;
    }
}

TEST(CodiceFiscale, PartitaIvaConPrefissoUE)
{
    const Caso casi[] = {
        {"00743110157", true, false},
        {"00743110158", false, false},
        {"12345678903   ", true, false},
        {"IT12345678903", false, false},    // IT is no accepted prefix
        {"DE123456789", true, false},       // any run of digits behind a prefix
        {"DE1", true, false},
        {"DE", true, false},
        {"de123456789", false, false},      // prefixes only in upper case
        {" DE123456789", false, false},
        {"DE 123456789", false, false},
        {"NL12345678B01", false, false},    // letters after the prefix
        {"ATU12345678", true, false},
        {"ATX12345678", false, false},
        {"AT12345678", true, false},
        {"ZZ999", true, false},
        {"SM0074311015", true, false},
        {"US123456789", false, false},
        {"EL094019245", true, false},
        {"GR094019245", false, false},
        {"", true, false},
    };
    for (const auto &c : casi) {
        const QString testo = QString::fromUtf8(c.testo);
        EXPECT_EQ(ControllaPartitaIva(testo), c.valido) << c.testo;
        EXPECT_EQ(FVCodiceFiscale::PartivaIvaOK(testo), c.valido) << c.testo;
    }
}

TEST(CodiceFiscale, SegnaleAcusticoSostituibile)
{
    int primo = 0;
    int secondo = 0;
    const SegnaleAcustico originale = ImpostaSegnaleAcustico([&] { ++primo; });
    ControllaCodiceFiscaleDigitato("RSSMRA80A01H501A");
    const SegnaleAcustico tolto = ImpostaSegnaleAcustico([&] { ++secondo; });
    ControllaCodiceFiscaleDigitato("RSSMRA80A01H501A");
    ImpostaSegnaleAcustico({});
    ControllaCodiceFiscaleDigitato("RSSMRA80A01H501A");   // silenced: nothing to call
    ImpostaSegnaleAcustico(originale);
    EXPECT_EQ(primo, 1);
    EXPECT_EQ(secondo, 1);
    ASSERT_TRUE(tolto);
    tolto();
    EXPECT_EQ(primo, 2);
}
