#include "platform/Cp1252.h"
#include <array>
#include <iconv.h>
#include <mutex>

namespace fv::cp1252 {

namespace {

// The byte -> Unicode table, built once through iconv.
struct Table {
    std::array<char16_t, 256> toUnicode{};
    Table()
    {
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
        for (int b = 0; b < 256; ++b) {
            char16_t out = static_cast<char16_t>(b); // undefined codes stay as C1 controls
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                char in = static_cast<char>(b);
                char *inp = &in;
                size_t inLeft = 1;
                char buf[4];
                char *outp = buf;
                size_t outLeft = sizeof buf;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 2)
                    out = static_cast<char16_t>(static_cast<unsigned char>(buf[0]) | (static_cast<unsigned char>(buf[1]) << 8));
            }
            toUnicode[b] = out;
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

const Table &table()
{
    static const Table t;
    return t;
}

} // namespace

int code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    const auto &t = table().toUnicode;
    for (int b = 0x80; b < 0xA0; ++b)
        if (t[b] == u)
            return b;
    return -1;
}

QChar fromCode(int c)
{
    if (c < 0 || c > 255)
        return QChar();
    return QChar(table().toUnicode[c]);
}

QByteArray encode(const QString &text)
{
    // Written in place: a record is a couple of thousand characters, nearly
    // all of them ASCII.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *p = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *p++ = static_cast<char>(u);
            continue;
        }
        const int b = code(c);
        *p++ = b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    const auto &t = table().toUnicode;
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *p = out.data();
    for (const char b : bytes)
        *p++ = QChar(t[static_cast<unsigned char>(b)]);
    return out;
}

bool canEncode(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && code(c) < 0)
            return false;
    return true;
}

} // namespace fv::cp1252
