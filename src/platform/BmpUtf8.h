#pragma once

#include <QByteArrayView>

// Well-formed UTF-8 of the Basic Multilingual Plane decoded into `out` (room
// for bytes.size() characters), for a list that writes its texts where they
// stay: the end of what was written, or nullptr for anything else (a
// malformed sequence, a character beyond the plane, a leading byte-order
// mark), which the caller then makes as its general reading makes the text.
// Inline: a long list decodes a million cells.
Q_ALWAYS_INLINE char16_t* decodeBmpUtf8(QByteArrayView bytes, char16_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char16_t* const start = out;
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
