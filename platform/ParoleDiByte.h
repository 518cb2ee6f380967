#pragma once
// Tests over runs of bytes made eight at a time: the values of the records
// and of the stored rows are short runs of printable ASCII, each looked at
// several times in a supply's checks. A run is covered by whole words (the
// last one overlapping the one before); a run shorter than a word by a word
// whose other bytes pass every test.
#include <QtEndian>
#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fv::parole {

inline constexpr uint64_t Uno = 0x0101010101010101ULL;
inline constexpr uint64_t Alti = 0x8080808080808080ULL;
inline constexpr uint64_t OttoSpazi = Uno * 0x20;

// Eight bytes as they stand in memory (the first in the lowest bits).
Q_ALWAYS_INLINE uint64_t parola(const char *p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// Calls `f` on words that together hold each of the `n` bytes at `p`, some
// of them twice; a run shorter than four bytes fills its word with `neutro`.
template <typename F>
Q_ALWAYS_INLINE void perParole(const char *p, qsizetype n, unsigned char neutro, F &&f)
{
    if (n >= 8) {
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8)
            f(parola(p + i));
        if (i < n)
            f(parola(p + n - 8));
        return;
    }
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        f(uint64_t(a) | uint64_t(b) << 32);
        return;
    }
    uint64_t x = Uno * neutro;
    if (n > 0)
        x = (x & ~uint64_t(0xFFFFFF)) | uint64_t(uchar(p[0])) | uint64_t(uchar(p[n / 2])) << 8
            | uint64_t(uchar(p[n - 1])) << 16;
    f(x);
}

// The high bit of each byte of `x` below `soglia` (at most 0x80), or of a
// byte after it; none when no byte is below it.
Q_ALWAYS_INLINE uint64_t sotto(uint64_t x, unsigned soglia)
{
    return (x - Uno * soglia) & ~x & Alti;
}

// The same for bytes above `soglia` (below 0x80).
Q_ALWAYS_INLINE uint64_t sopra(uint64_t x, unsigned soglia)
{
    return ((x + Uno * (0x7F - soglia)) | x) & Alti;
}

// The high bit of each small letter (a to z) of a word of ASCII bytes.
Q_ALWAYS_INLINE uint64_t Minuscole(uint64_t x)
{
    return (x + Uno * 0x1F) & ~(x + Uno * 0x05) & Alti;
}

// Whether every byte is ASCII (below 0x80).
inline bool TuttiAscii(const char *p, qsizetype n)
{
#if defined(__SSE2__)
    // A long run (a whole record) sixteen bytes at a time.
    if (n >= 32) {
        __m128i o = _mm_setzero_si128();
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16)
            o = _mm_or_si128(o, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        o = _mm_or_si128(o, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 16)));
        return _mm_movemask_epi8(o) == 0;
    }
#endif
    uint64_t o = 0;
    perParole(p, n, 0, [&](uint64_t x) { o |= x; });
    return (o & Alti) == 0;
}

// Whether every byte is printable ASCII (0x20 to 0x7E).
inline bool TuttiStampabili(const char *p, qsizetype n)
{
#if defined(__SSE2__)
    // A long run sixteen bytes at a time: moved by 0x60, the printable bytes
    // are the signed ones from -128 to -34, and no other byte is.
    if (n >= 32) {
        const __m128i sposta = _mm_set1_epi8(0x60);
        const __m128i ultimo = _mm_set1_epi8(-34);
        __m128i fuori = _mm_setzero_si128();
        const auto prova = [&](const char *q) {
            const __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q)), sposta);
            fuori = _mm_or_si128(fuori, _mm_cmpgt_epi8(v, ultimo));
        };
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16)
            prova(p + i);
        prova(p + n - 16);
        return _mm_movemask_epi8(fuori) == 0;
    }
#endif
    uint64_t fuori = 0;
    perParole(p, n, ' ', [&](uint64_t x) { fuori |= sotto(x, 0x20) | sopra(x, 0x7E); });
    return fuori == 0;
}

// Whether every byte is a digit.
inline bool TutteCifre(const char *p, qsizetype n)
{
    uint64_t fuori = 0;
    perParole(p, n, '0', [&](uint64_t x) { fuori |= sotto(x, '0') | sopra(x, '9'); });
    return fuori == 0;
}

// The blanks at the end of the `n` bytes at `p`.
inline qsizetype SpaziInCoda(const char *p, qsizetype n)
{
    qsizetype k = 0;
    while (n - k >= 8) {
        const uint64_t d = parola(p + n - k - 8) ^ OttoSpazi;
        if (d != 0)
            return k + std::countl_zero(qFromLittleEndian(d)) / 8;
        k += 8;
    }
    while (k < n && p[n - k - 1] == ' ')
        ++k;
    return k;
}

// The blanks at the start of the `n` bytes at `p`.
inline qsizetype SpaziInTesta(const char *p, qsizetype n)
{
    qsizetype k = 0;
    while (n - k >= 8) {
        const uint64_t d = parola(p + k) ^ OttoSpazi;
        if (d != 0)
            return k + std::countr_zero(qFromLittleEndian(d)) / 8;
        k += 8;
    }
    while (k < n && p[k] == ' ')
        ++k;
    return k;
}

} // namespace fv::parole
