#include "app/fvSistema.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include <gtest/gtest.h>

using namespace dicor;

namespace {
QString bytes(std::initializer_list<int> codes)
{
    QString s;
    for (int c : codes)
        s += fv::cp1252::fromCode(c);
    return s;
}
} // namespace

TEST(Scrambler, EmptyTextGivesEmptyText)
{
    EXPECT_EQ(TrasformaTesto(1, "", "ABCDEFGH", "1234567"), "");
    EXPECT_EQ(DecodificaTesto("", "ABCDEFGH", "1234567"), "");
}

TEST(Scrambler, RoundTrip)
{
    const QString k1 = "efghijkl"; // codes 101..108
    const QString k2 = "3141592";
    const QString texts[] = {"ftp.example.it", "utente", "P@ssw0rd!", "/supporto/dicor2016/",
                             QString::fromUtf8("caff\u00E8 \u20AC 123")};
    for (const QString &t : texts) {
        const QString s = TrasformaTesto(1, t, k1, k2);
        EXPECT_NE(s, t);
        EXPECT_EQ(DecodificaTesto(s, k1, k2), t) << t.toStdString();
    }
}

TEST(Scrambler, KeyValuesActByPosition)
{
    // First key code 100 ('d') leaves a character alone; letters in the second
    // key count 0.
    EXPECT_EQ(TrasformaTesto(1, "Hello", "dddddddd", "abcdefg"), "Hello");
    // 'e' = 101: +1 scrambles by subtracting 1.
    EXPECT_EQ(TrasformaTesto(1, "B", "eddddddd", "abcdefg"), "A");
    // Ninth character uses the first key's first character again.
    EXPECT_EQ(TrasformaTesto(1, "BBBBBBBBB", "edddddde", "aaaaaaa"), "ABBBBBBAA");
    // Eighth character uses the second key's first character again.
    EXPECT_EQ(TrasformaTesto(1, "AAAAAAAA", "dddddddd", "1000000"), "BAAAAAAB");
}

TEST(Scrambler, OutOfRangeCharacterDroppedKeyStillAdvances)
{
    // Code 0 minus (101-100) leaves the range: dropped; the next character
    // still uses key position 2.
    const QString in = bytes({0, 'C', 'C'});
    EXPECT_EQ(TrasformaTesto(1, in, "efdddddd", "aaaaaaa"), "AC");
    // Second pass: 255 + 1 leaves the range.
    EXPECT_EQ(TrasformaTesto(1, bytes({255, 'A'}), "dddddddd", "11aaaaa"), "B");
}

TEST(Scrambler, OverlongTextRefused)
{
    EXPECT_THROW(TrasformaTesto(1, QString(32768, 'a'), "dddddddd", "1234567"), fv::FvError);
    EXPECT_NO_THROW(TrasformaTesto(1, QString(32767, 'a'), "dddddddd", "1234567"));
}
