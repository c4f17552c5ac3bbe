#include "db/HisText.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace HisText {

namespace {

// Next code point of UTF-8 text; malformed bytes stand for themselves so that
// the order stays total.
char32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        return 0xDC00 + b;
    }
    if (end - p < extra)
        return 0xDC00 + b;
    for (int k = 0; k < extra; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0xDC00 + b;
    }
    for (int k = 0; k < extra; ++k)
        c = (c << 6) | (*p++ & 0x3F);
    return c;
}

template <typename Next>
int compareWith(Next nextA, Next nextB)
{
    while (true) {
        char32_t a = 0, b = 0;
        const bool hasA = nextA(a);
        const bool hasB = nextB(b);
        if (!hasA || !hasB)
            return hasA ? 1 : (hasB ? -1 : 0);
        if (a == b)  // equal code points fold alike
            continue;
        a = QChar::toCaseFolded(a);
        b = QChar::toCaseFolded(b);
        if (a != b)
            return a < b ? -1 : 1;
    }
}

QStringView withoutTrailingBlanks(QStringView s)
{
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

std::vector<char32_t> codePoints(QStringView s)
{
    std::vector<char32_t> out;
    out.reserve(size_t(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// A code point (no surrogate) as UTF-8.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

int compare(QStringView a, QStringView b)
{
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    auto reader = [](QStringView s) {
        return [s, i = qsizetype(0)](char32_t& c) mutable {
            if (i >= s.size())
                return false;
            c = s[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(s[i], s[i + 1]);
                ++i;
            }
            ++i;
            return true;
        };
    };
    return compareWith(reader(a), reader(b));
}

int compareUtf8(const char* a, qsizetype aLength, const char* b, qsizetype bLength)
{
    while (aLength > 0 && a[aLength - 1] == ' ')
        --aLength;
    while (bLength > 0 && b[bLength - 1] == ' ')
        --bLength;
    // Keys are mostly ASCII codes, dates and numbers, and the store calls
    // this at every key comparison (a grouping of 100,000 bill lines makes
    // some two million calls): ASCII runs are compared here byte by byte;
    // from the first other byte on (a character boundary in both) the texts
    // are read as code points.
    qsizetype i = 0;
    const qsizetype n = std::min(aLength, bLength);
    for (; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80)
            break;
        if (x != y) {
            const char32_t fx = QChar::toCaseFolded(x), fy = QChar::toCaseFolded(y);
            if (fx != fy)
                return fx < fy ? -1 : 1;
        }
    }
    // All ASCII up to the shorter one's end: the longer text is the greater.
    if (i == n)
        return aLength == bLength ? 0 : (aLength > bLength ? 1 : -1);
    a += i;
    b += i;
    aLength -= i;
    bLength -= i;
    auto reader = [](const char* s, qsizetype n) {
        const auto* p = reinterpret_cast<const unsigned char*>(s);
        const auto* end = p + n;
        return [p, end](char32_t& c) mutable {
            if (p >= end)
                return false;
            c = nextUtf8(p, end);
            return true;
        };
    };
    return compareWith(reader(a, aLength), reader(b, bLength));
}

bool like(QStringView valueText, QStringView patternText, QChar escape)
{
    return LikePattern(patternText, escape).matches(valueText);
}

LikePattern::LikePattern(QStringView patternText, QChar escape) : escape_(escape)
{
    const std::vector<char32_t> raw = codePoints(patternText);
    std::string spelled;  // the literals' UTF-8 as written, while the pattern is a start of text
    bool literalsOnly = true;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char32_t c = raw[i];
        if (!escape.isNull() && c == escape.unicode() && i + 1 < raw.size()) {
            ++i;
            items_.push_back({Literal, QChar::toCaseFolded(raw[i])});
        } else if (c == U'%') {
            literalsOnly = literalsOnly && !items_.empty();  // "%..." is no start
            if (items_.empty() || items_.back().kind != Run)
                items_.push_back({Run, 0});
            continue;
        } else if (c == U'_') {
            items_.push_back({One, 0});
            literalsOnly = false;
            continue;
        } else {
            items_.push_back({Literal, QChar::toCaseFolded(c)});
        }
        // A lone surrogate has no UTF-8 of its own.
        if (QChar::isSurrogate(raw[i]))
            literalsOnly = false;
        else if (literalsOnly)
            appendUtf8(spelled, raw[i]);
    }
    const size_t n = items_.size();
    start_ = n >= 2 && items_[n - 1].kind == Run && items_[n - 2].kind == Literal && items_[n - 2].c != U' '
             && std::none_of(items_.begin(), items_.end() - 1, [](const Item& i) { return i.kind == Run; });
    // A start of literal text alone is also kept as its bytes: only a run
    // follows the literals then, so they are all spelled here.
    if (start_ && literalsOnly)
        startBytes_ = std::move(spelled);
}

std::optional<bool> LikePattern::startMatchesUtf8(const char* value, qsizetype valueLength) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(value);
    const auto* end = p + valueLength;
    // The decoded text leaves a leading byte-order mark out.
    if (valueLength >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return std::nullopt;
    // Most values that match begin with the start spelled alike: well-formed
    // bytes of the same code points, which fold alike.
    if (!startBytes_.empty() && size_t(valueLength) >= startBytes_.size()
        && std::memcmp(value, startBytes_.data(), startBytes_.size()) == 0)
        return true;
    for (size_t i = 0; i + 1 < items_.size(); ++i) {
        if (p >= end)
            return false;
        const unsigned char* from = p;
        const char32_t c = nextUtf8(p, end);
        // Decoded, a malformed sequence (overlong, a surrogate, beyond
        // U+10FFFF) would be a replacement character, which this reading
        // does not make.
        const ptrdiff_t length = p - from;
        if ((c >= 0xD800 && c <= 0xDFFF) || (length == 2 && c < 0x80) || (length == 3 && c < 0x800)
            || (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return std::nullopt;
        if (items_[i].kind == Literal && items_[i].c != QChar::toCaseFolded(c))
            return false;
    }
    return true;
}

bool LikePattern::matches(QStringView valueText) const
{
    // The value is read in place, a code point at a time (a surrogate pair
    // is one), without a list of its code points made for every value.
    const QStringView value = withoutTrailingBlanks(valueText);
    const qsizetype n = value.size();
    const auto codePointAt = [&](qsizetype i, qsizetype& next) {
        const char32_t c = value[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && value[i + 1].isLowSurrogate()) {
            next = i + 2;
            return QChar::surrogateToUcs4(value[i], value[i + 1]);
        }
        next = i + 1;
        return c;
    };

    // Greedy match with one back-track point, enough for % runs.
    const size_t size = items_.size();
    size_t p = 0;
    size_t starP = SIZE_MAX;
    qsizetype v = 0, starV = 0;
    while (v < n) {
        if (p < size && items_[p].kind == Run) {
            starP = p++;
            starV = v;
            continue;
        }
        qsizetype after = 0;
        const char32_t c = codePointAt(v, after);
        if (p < size
            && (items_[p].kind == One || (items_[p].kind == Literal && items_[p].c == QChar::toCaseFolded(c)))) {
            ++p;
            v = after;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            codePointAt(starV, starV);
            v = starV;
        } else {
            return false;
        }
    }
    while (p < size && items_[p].kind == Run)
        ++p;
    return p == size;
}

std::optional<PrefixRange> prefixRange(QStringView text)
{
    if (text.isEmpty() || text.back() == u' ')
        return std::nullopt;
    std::vector<char32_t> folded = codePoints(text);
    for (char32_t& c : folded) {
        if (QChar::isSurrogate(c))
            return std::nullopt;
        c = QChar::toCaseFolded(c);
    }
    // Lexicographic on folded code points: the folded text with its last code
    // point one up bounds the texts that go on from the folded text. That
    // bound must read back as itself, or the store's comparison would fold
    // it elsewhere.
    char32_t& last = folded.back();
    ++last;
    if (last > 0x10FFFF || QChar::isSurrogate(last) || last == U' ')  // a trailing blank would not count
        return std::nullopt;
    for (const char32_t c : folded)
        if (QChar::toCaseFolded(c) != c)
            return std::nullopt;
    return PrefixRange{text.toString(), QString::fromUcs4(folded.data(), qsizetype(folded.size()))};
}

bool foldsAsTrigramIndex(QStringView text)
{
    // Supplementary characters (a surrogate pair each) are not among those
    // allowed, so code units are code points here.
    if (text.size() < 3)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar qc) {
        const char16_t c = qc.unicode();
        return (c >= 0x20 && c < 0x7F) || (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF5E);
    });
}

FoldedText::FoldedText(const char* text, qsizetype textLength)
{
    folded_.reserve(size_t(textLength));
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + textLength;
    while (p < end)
        folded_.push_back(QChar::toCaseFolded(nextUtf8(p, end)));
}

// Whether the value's code points from p on begin with the text's, folded as
// they are read: values hold a few dozen bytes at most, so reading again from
// each start costs less than folding the whole value into a buffer.
bool FoldedText::at(const unsigned char* p, const unsigned char* end) const
{
    for (const char32_t t : folded_) {
        if (p >= end)
            return false;
        const char32_t c = QChar::toCaseFolded(nextUtf8(p, end));
        if (c != t)
            return false;
    }
    return true;
}

// The value's trailing blanks never decide here: a trimmed typed text neither
// begins nor ends with a blank.
bool FoldedText::beginsUtf8(const char* value, qsizetype valueLength) const
{
    if (valueLength < qsizetype(folded_.size()))  // a code point takes a byte at least
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(value);
    return at(p, p + valueLength);
}

bool FoldedText::inUtf8(const char* value, qsizetype valueLength) const
{
    if (valueLength < qsizetype(folded_.size()))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(value);
    const auto* end = p + valueLength;
    while (true) {
        if (at(p, end))
            return true;
        if (p >= end)
            return false;
        nextUtf8(p, end);
    }
}

bool startsWithUtf8(const char* value, qsizetype valueLength, const char* text, qsizetype textLength)
{
    return FoldedText(text, textLength).beginsUtf8(value, valueLength);
}

bool containsUtf8(const char* value, qsizetype valueLength, const char* text, qsizetype textLength)
{
    return FoldedText(text, textLength).inUtf8(value, valueLength);
}

} // namespace HisText
