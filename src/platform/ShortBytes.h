#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstring>

// Runs of a few bytes compared and copied by whole loads, the last one
// overlapping the ones before, rather than by a call to the library and
// its set-up: a long list compares or copies a few short codes and names
// of each of its hundred thousand lines.

// Whether the `n` bytes at `a` and `b` are the same.
Q_ALWAYS_INLINE bool sameBytes(const char* a, const char* b, size_t n)
{
    const auto differ = [a, b](size_t at, auto word) {
        decltype(word) x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x != y;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (differ(i, quint64()))
                return false;
        return !differ(n - 8, quint64());  // overlaps the last word read
    }
    if (n >= 4)
        return !differ(0, quint32()) && !differ(n - 4, quint32());
    // One to three bytes: the first, the middle and the last are all of them.
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// Copies `n` bytes from `from` to `out` (not overlapping).
Q_ALWAYS_INLINE void copyBytes(void* out, const void* from, size_t n)
{
    auto* const o = static_cast<char*>(out);
    const auto* const f = static_cast<const char*>(from);
    const auto move = [o, f]<class Word>(Word, size_t at) {
        Word w;
        std::memcpy(&w, f + at, sizeof w);
        std::memcpy(o + at, &w, sizeof w);
    };
    if (n >= 8 && n <= 16) {
        move(quint64(), 0);
        move(quint64(), n - 8);
    } else if (n >= 4 && n < 8) {
        move(quint32(), 0);
        move(quint32(), n - 4);
    } else if (n >= 2 && n < 4) {
        move(quint16(), 0);
        move(quint16(), n - 2);
    } else if (n == 1) {
        *o = *f;
    } else if (n > 16) {
        std::memcpy(o, f, n);
    }
}
