#pragma once

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Well-formed UTF-8 of the Basic Multilingual Plane decoded into `out` (room
// for bytes.size() characters), for a list that writes its texts where they
// stay: the end of what was written, or nullptr for anything else (a
// malformed sequence, a character beyond the plane, a leading byte-order
// mark), which the caller then makes as its general reading makes the text.
// A byte at a time, `start` being where the text's first character goes:
// what decodeBmpUtf8 must give on any bytes, and how it reads a sequence its
// quick ways leave. Inline: a long list decodes a million cells.
Q_ALWAYS_INLINE char16_t* decodeBmpUtf8Bytewise(QByteArrayView bytes, char16_t* out, char16_t* start)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            *out++ = char16_t(b);
            ++p;
        } else if ((b & 0xF0) == 0xE0) {
            // Three bytes first: a ward's names are Chinese. A continuation
            // byte less 0x80 is below 0x40, so both are checked at once.
            if (end - p < 3)
                return nullptr;
            const unsigned b1 = p[1] ^ 0x80u, b2 = p[2] ^ 0x80u;
            if ((b1 | b2) >= 0x40)
                return nullptr;
            const unsigned c = (b & 0x0F) << 12 | b1 << 6 | b2;
            // Too long a form, a surrogate, a leading byte-order mark: only
            // a lead byte of E0, ED or EF can start one.
            if ((b == 0xE0 || b >= 0xED) && (c < 0x800 || c - 0xD800 < 0x800 || (c == 0xFEFF && out == start)))
                return nullptr;
            *out++ = char16_t(c);
            p += 3;
        } else if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] ^ 0x80u) < 0x40) {
            *out++ = char16_t((b & 0x1F) << 6 | (p[1] ^ 0x80u));
            p += 2;
        } else {
            return nullptr;
        }
    }
    return out;
}

Q_ALWAYS_INLINE char16_t* decodeBmpUtf8Bytewise(QByteArrayView bytes, char16_t* out)
{
    return decodeBmpUtf8Bytewise(bytes, out, out);
}

namespace BmpUtf8Detail {

template <class T>
Q_ALWAYS_INLINE T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

// The character of the low three bytes of `w`, taken to be a three-byte
// sequence.
Q_ALWAYS_INLINE std::uint32_t threeBytes(std::uint64_t w)
{
    return std::uint32_t((w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F));
}

// The character of a three-byte sequence in the low bytes of `w`, or 0
// where it is not one above the two-byte characters, nor a surrogate, nor
// the byte-order mark (which only the bytewise reading tells from a mark
// inside a text). Full-width signs lie above the surrogates.
Q_ALWAYS_INLINE std::uint32_t usualThreeBytes(std::uint64_t w)
{
    const std::uint32_t c = threeBytes(w);
    if ((w & 0xC0C0F0) != 0x8080E0)
        return 0;
    return c - 0x800 < 0xD800 - 0x800 || (c >= 0xE000 && c != 0xFEFF) ? c : 0;
}

// `n` (4 or 8) ASCII bytes widened; the count of them before the first
// that is not ASCII.
template <int n>
Q_ALWAYS_INLINE int widenAscii(const unsigned char* p, char16_t* out)
{
    using Word = std::conditional_t<n == 8, std::uint64_t, std::uint32_t>;
    const Word word = load<Word>(p);
#if defined(__SSE2__)
    const __m128i bytes = n == 8 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))
                                 : _mm_cvtsi32_si128(int(load<std::uint32_t>(p)));
    const __m128i wide = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
    if constexpr (n == 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), wide);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), wide);
#else
    for (int i = 0; i < n; ++i)
        out[i] = char16_t(word >> (8 * i) & 0xFF);
#endif
    // The first byte is ASCII, so a run is at least one.
    const Word high = word & Word(0x8080808080808080u);
    return high ? std::countr_zero(high) / 8 : n;
}

}  // namespace BmpUtf8Detail

// As decodeBmpUtf8Bytewise, with runs of ASCII (a dose, a code, a frequency)
// taken four or eight bytes at a time and a Chinese character's three bytes
// (two characters' six where there are two) tested at once. Where a run of
// ASCII is cut short by a wider character, the characters written past it
// are written over by what follows; that stays inside the room, as every
// character read takes at least a byte. Anything rarer (a two-byte
// character, a byte-order mark, a lead byte starting a form the bytewise
// reading declines, a sequence cut by the end) is read alone the bytewise
// way, which then decides it.
Q_ALWAYS_INLINE char16_t* decodeBmpUtf8(QByteArrayView bytes, char16_t* out)
{
    using namespace BmpUtf8Detail;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char16_t* const start = out;
    while (p < end) {
        const std::ptrdiff_t left = end - p;
        if (*p < 0x80) {
            if (left < 4) {
                // A text's last few: a byte at a time while they are ASCII.
                do
                    *out++ = *p++;
                while (p < end && *p < 0x80);
                continue;
            }
            const int run = left >= 8 ? widenAscii<8>(p, out) : widenAscii<4>(p, out);
            p += run;
            out += run;
            continue;
        }
        if (left >= 6) {
            const std::uint64_t w = load<std::uint32_t>(p) | std::uint64_t(load<std::uint16_t>(p + 4)) << 32;
            if ((w & 0xC0C0F0C0C0F0u) == 0x8080E08080E0u) {
                // Both characters at once, the second 24 bits above the first.
                const std::uint64_t both = (w & 0x0F00000Fu) << 12 | (w >> 2 & 0xFC0000FC0u) | (w >> 16 & 0x3F00003Fu);
                const auto c = std::uint32_t(both & 0xFFFF), d = std::uint32_t(both >> 24);
                if (c - 0x800 < 0xD800 - 0x800 && d - 0x800 < 0xD800 - 0x800) {
                    out[0] = char16_t(c);
                    out[1] = char16_t(d);
                    out += 2;
                    p += 6;
                    continue;
                }
            }
            if (const std::uint32_t c = usualThreeBytes(w)) {
                *out++ = char16_t(c);
                p += 3;
                continue;
            }
        } else if (left >= 3) {
            if (const std::uint32_t c = usualThreeBytes(load<std::uint16_t>(p) | std::uint32_t(p[2]) << 16)) {
                *out++ = char16_t(c);
                p += 3;
                continue;
            }
        }
        // One sequence the bytewise way (a two-byte character, a byte-order
        // mark, or what it declines), then on as before.
        const std::ptrdiff_t size = std::min<std::ptrdiff_t>(*p >= 0xE0 ? 3 : 2, left);
        out = decodeBmpUtf8Bytewise(QByteArrayView(p, size), out, start);
        if (!out)
            return nullptr;
        p += size;
    }
    return out;
}
