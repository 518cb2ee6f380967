#include "platform/ParoleDiByte.h"

#include <gtest/gtest.h>

#include <string>

using namespace fv::parole;

namespace {

// The same tests byte by byte: what the word-at-a-time ones must agree with.
bool asciiLento(const std::string &s)
{
    for (const char c : s)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool stampabiliLento(const std::string &s)
{
    for (const char c : s)
        if (uchar(c) < 0x20 || uchar(c) > 0x7E)
            return false;
    return true;
}

bool cifreLento(const std::string &s)
{
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// Every length from none to past two words of the long path, with each byte
// that sits at a border of a class (and a few others) put in every place:
// the words overlap and pad, and no place or byte may slip through.
TEST(ParoleDiByte, OgniByteInOgniPostoComeByteAByte)
{
    const unsigned char bordi[] = {0x00, 0x09, 0x1F, 0x20, 0x2F, 0x30, 0x39, 0x3A, 0x41,
                                   0x7E, 0x7F, 0x80, 0x9D, 0xA0, 0xDE, 0xDF, 0xFF};
    for (const char sfondo : {'0', 'a', ' '}) {
        for (int n = 0; n <= 40; ++n) {
            for (int posto = 0; posto < std::max(n, 1); ++posto) {
                for (const unsigned char b : bordi) {
                    std::string s(size_t(n), sfondo);
                    if (n > 0)
                        s[size_t(posto)] = char(b);
                    // Bytes beyond the run that the tests must not read as its own.
                    const std::string conCoda = s + std::string(16, char(0x81));
                    const char *p = conCoda.data();
                    SCOPED_TRACE(::testing::Message() << "sfondo " << sfondo << ", " << n << " byte, 0x" << std::hex
                                                      << int(b) << " al posto " << std::dec << posto);
                    ASSERT_EQ(TuttiAscii(p, n), asciiLento(s));
                    ASSERT_EQ(TuttiStampabili(p, n), stampabiliLento(s));
                    ASSERT_EQ(TutteCifre(p, n), cifreLento(s));
                }
            }
        }
    }
}

TEST(ParoleDiByte, SpaziAiDueCapi)
{
    struct Caso {
        const char *testo;
        qsizetype testa, coda;
    } const casi[] = {
        {"", 0, 0},
        {" ", 1, 1},
        {"A", 0, 0},
        {"  A ", 2, 1},
        {"        ", 8, 8},
        {"         X", 9, 0},
        {"X         ", 0, 9},
        {"  12345678901234  ", 2, 2},
        {"A        B", 0, 0},
        {"                X                ", 16, 16},
        {"\t X \t", 0, 0},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.testo);
        const qsizetype n = qsizetype(std::strlen(c.testo));
        EXPECT_EQ(SpaziInTesta(c.testo, n), c.testa);
        EXPECT_EQ(SpaziInCoda(c.testo, n), c.coda);
    }
}

// Every ASCII byte in every place of a word of capitals and digits: only a
// small letter is told.
TEST(ParoleDiByte, MinuscoleInOgniPosto)
{
    for (int posto = 0; posto < 8; ++posto) {
        for (int b = 0; b < 0x80; ++b) {
            char parola[8];
            std::memcpy(parola, "VA0Z1A9@", 8);
            parola[posto] = char(b);
            SCOPED_TRACE(::testing::Message() << "byte " << b << " al posto " << posto);
            ASSERT_EQ(Minuscole(fv::parole::parola(parola)) != 0, b >= 'a' && b <= 'z');
        }
    }
}
