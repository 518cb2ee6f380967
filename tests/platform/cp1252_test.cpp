/*
 * Checks the conversion between Unicode text and Windows-1252 bytes in both directions, and the
 * question mark written for a character that has no byte.
 */
#include "platform/Cp1252.h"
#include <gtest/gtest.h>

namespace cp = fv::cp1252;

TEST(Cp1252, AccentsAndEuroRoundTrip)
{
    const QString text = QString::fromUtf8("\u20AC\u00E0\u00E8\u00E9\u00EC\u00F2\u00F9");
    const QByteArray bytes = cp::encode(text);
    EXPECT_EQ(bytes, QByteArray("\x80\xE0\xE8\xE9\xEC\xF2\xF9"));
    EXPECT_EQ(cp::decode(bytes), text);
}

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // Starting from bytes covers the codes without a printable character too: two bytes decoded to
    // the same character could not both come back.
    EXPECT_EQ(cp::encode(cp::decode(all)), all);
}

TEST(Cp1252, UnmappableBecomesQuestionMark)
{
    const QString text = QString::fromUtf8("a\u4E2Db");
    EXPECT_EQ(cp::encode(text), QByteArray("a?b"));
    EXPECT_FALSE(cp::canEncode(text));
    EXPECT_TRUE(cp::canEncode(QString::fromUtf8("\u2019\u201C\u0160")));
    EXPECT_EQ(cp::code(QChar(0x2019)), 0x92);
    EXPECT_EQ(cp::fromCode(0x80), QChar(0x20AC));
}
