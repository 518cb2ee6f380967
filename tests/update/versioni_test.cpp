// Comparable versions, the temporary folder and the descrambler of the
// update component.
#include "ConfigurazioneFixture.h"
#include "classlib/cRegistry.h"
#include "common/TempHome.h"
#include "platform/Cp1252.h"
#include "update/ImpostazioniInstallazione.h"
#include "update/MainUpdate.h"
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace MainUpdate;

namespace {

// The first three parts are each padded to four digits and joined, so 1.0.58 becomes 0001 0000
// 0058. Missing parts count 0 and a fourth is dropped. A part longer than four digits is not cut:
// 12345.0.0 gives 13 digits, so the fixed width that text sorting relies on is lost.
TEST(VersioniAggiornamento, FormaConfrontabile)
{
    const struct {
        const char *versione;
        const char *confrontabile;
    } casi[] = {
        {"1.0.58", "000100000058"},
        {"", "000000000000"},
        {"2.1.3.7", "000200010003"},
        {"12345.0.0", "1234500000000"},
        {"2000.0.0", "200000000000"},
        {"1.10.0", "000100100000"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(VersioneConfrontabile(QLatin1String(c.versione)), QLatin1String(c.confrontabile)) << c.versione;
}

// Either side may be dotted text or the 12-digit form, where 000100000012 reads as 1.0.12. Equal
// versions are not newer, and an unreadable version on either side gives false.
TEST(VersioniAggiornamento, ConfrontoNumeroPerNumero)
{
    const struct {
        const char *offerta;
        const char *installata;
        bool piuRecente;
    } casi[] = {
        {"1.10.0", "1.9.5", true},
        {"1.9.5", "1.10.0", false},
        {"12345.0.0", "2000.0.0", true}, // as text the 13 digits would sort lower
        {"2000.0.0", "12345.0.0", false},
        {"1.0.13", "000100000012", true}, // version text against the installed 12 digits
        {"1.0.12", "000100000012", false},
        {"000100100000", "000100090005", true},
        {"1.0.12.9", "1.0.12", false}, // a fourth part does not count
        {"2", "1.9.9", true},          // missing parts count 0
        {"", "000000000000", false},
        {"1.x.0", "0.0.1", false}, // unreadable: never newer
        {"1..0", "0.0.1", false},
        {"1.0.1", "garbage", false},
    };
    for (const auto &c : casi)
        EXPECT_EQ(VersionePiuRecente(QLatin1String(c.offerta), QLatin1String(c.installata)), c.piuRecente)
            << c.offerta << " vs " << c.installata;
}

TEST(VersioniAggiornamento, CartellaTemporaneaPrivataConSeparatore)
{
    fvtest::TempHome home;
    const QString cartella = PercorsoTemporaneo();
    EXPECT_TRUE(cartella.endsWith(u'/'));
    // absolutePath() resolves the ".." and drops the trailing slash, so both sides compare in the
    // same form.
    EXPECT_EQ(QDir(cartella).absolutePath(), QDir(home.path() + QStringLiteral("../runtime/tmp")).absolutePath());
    const QFileInfo info(cartella);
    EXPECT_TRUE(info.isDir());
    // Only read and write for group and others are masked in; execute bits are not checked.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

// Builds the text from codes because a string literal passed as plain characters would end at code
// 0, which the range cases need.
QString bytes(std::initializer_list<int> codes)
{
    QString s;
    for (int c : codes)
        s += fv::cp1252::fromCode(c);
    return s;
}

TEST(DescramblerAggiornamento, AndataERitorno)
{
    const struct {
        const char *k1;
        const char *k2;
    } chiavi[] = {{"efghijkl", "3141592"}, {"abcXYZ_-", "9999999"}, {"dddddddd", "abcdefg"}};
    // The round trip also covers an empty text and characters outside ASCII.
    const QString testi[] = {QStringLiteral("ftp.aggiornamenti.example.it"), QStringLiteral("utente01"),
                             QStringLiteral("P@ss-w0rd"), QStringLiteral("/pubblico/dicor/"),
                             QString::fromUtf8("citt\u00E0 \u20AC 100"), QString()};
    for (const auto &k : chiavi)
        for (const QString &t : testi) {
            const QString s = TrasformaTesto(1, t, QLatin1String(k.k1), QLatin1String(k.k2));
            EXPECT_EQ(DecodificaTesto(s, QLatin1String(k.k1), QLatin1String(k.k2)), t)
                << t.toStdString() << " / " << k.k1;
        }
}

// With direction 1, a "d" in the first key leaves a character alone, "e" lowers its code by 1 and
// "f" by 2. In the nine-letter case positions 1, 8 and 9 meet "e", the last by wrapping round. In
// the dropped-code case the first C meets "f" and gives A; had the key not advanced, the result
// would be "BA".
TEST(DescramblerAggiornamento, PosizioniDelleChiaviECodiciFuoriIntervallo)
{
    // The first key repeats every 8 characters, the second every 7.
    EXPECT_EQ(TrasformaTesto(1, "BBBBBBBBB", "edddddde", "aaaaaaa"), "ABBBBBBAA");
    // Digit 1 raises positions 1 and 8 by one, the second by wrapping after 7.
    EXPECT_EQ(TrasformaTesto(1, "AAAAAAAA", "dddddddd", "1000000"), "BAAAAAAB");
    // A second key without digits leaves pass 2 without effect.
    EXPECT_EQ(TrasformaTesto(-1, "ABC", "dddddddd", "abcdefg"), "ABC");
    // Code 0 - 1 is dropped and the key still advances.
    EXPECT_EQ(TrasformaTesto(1, bytes({0, 'C', 'C'}), "efdddddd", "aaaaaaa"), "AC");
    // Unscrambling 0 - 1 drops the character.
    EXPECT_EQ(DecodificaTesto(bytes({0, 'A'}), "dddddddd", "1aaaaaa"), "A");
}

TEST(DescramblerAggiornamento, ChiaviDalleImpostazioniDellInstallazione)
{
    fvtest::TempHome home;
    const QString k1 = QStringLiteral("Qw3rTy7!");
    const QString k2 = QStringLiteral("2718281");
    const auto scrivi = scriviImpostazioneInstallazione;
    // Stored before the keys, so that the first lookup finds the scrambled text but no keys.
    scrivi(QStringLiteral("ServerAggiornamento"), TrasformaTesto(1, QStringLiteral("ftp.example.it"), k1, k2));
    // Without key words nothing can be turned back.
    EXPECT_EQ(impostazioniaggiornamento::Decodificata(QStringLiteral("ServerAggiornamento")), QString());
    scrivi(QStringLiteral("ChiaveTesto1"), k1);
    scrivi(QStringLiteral("ChiaveTesto2"), k2);
    // The same call now succeeds, so a missing key must not be remembered from the earlier lookup.
    EXPECT_EQ(impostazioniaggiornamento::Decodificata(QStringLiteral("ServerAggiornamento")),
              QStringLiteral("ftp.example.it"));
    // A setting that was never stored gives an empty text even with both keys present.
    EXPECT_EQ(impostazioniaggiornamento::Decodificata(QStringLiteral("Mancante")), QString());
}

} // namespace
