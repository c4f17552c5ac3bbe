#include "platform/GridLines.h"

#include "platform/VbValue.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The most a packed row's texts may hold: their ends are single characters.
constexpr unsigned kPackedChars = 0xFFFF;

// Whether two texts of `size` characters are the same. A long list compares
// a few million short texts: a few loads each, the last ones overlapping
// the ones before, rather than a call and a loop a character.
Q_ALWAYS_INLINE bool sameChars(const char16_t* a, const char16_t* b, unsigned size)
{
    auto same = [a, b]<class Word>(Word, unsigned at) {
        Word x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (size >= 4) {
        for (unsigned at = 0; at + 4 < size; at += 4)
            if (!same(quint64(), at))
                return false;
        return same(quint64(), size - 4);
    }
    if (size >= 2)
        return same(quint32(), 0) && same(quint32(), size - 2);
    return size == 0 || *a == *b;
}

// Bit c set where text c (of the first `n`, at most 32) is as long in
// both rows, from their ends: where the two rows' ends differ by as much
// as the ends before them. Every line of a long list asks, so it is done
// eight columns at a time where the machine can.
quint32 sameSizes(const char16_t* ends, const char16_t* otherEnds, int n)
{
    // A zero before each row's ends: the end before the first text.
    alignas(16) char16_t a[33 + 7] = {}, b[33 + 7] = {};
    std::memcpy(a + 1, ends, size_t(n) * sizeof(char16_t));
    std::memcpy(b + 1, otherEnds, size_t(n) * sizeof(char16_t));
    quint32 same = 0;
#if defined(__SSE2__)
    for (int at = 0; at < n; at += 16) {
        auto load = [](const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        auto eight = [&](int from) {
            const __m128i diff = _mm_sub_epi16(load(a + from + 1), load(b + from + 1));
            const __m128i before = _mm_sub_epi16(load(a + from), load(b + from));
            return _mm_cmpeq_epi16(diff, before);
        };
        const __m128i both = _mm_packs_epi16(eight(at), eight(at + 8));
        same |= quint32(quint16(_mm_movemask_epi8(both))) << at;
    }
#else
    for (int c = 0; c < n; ++c)
        same |= quint32(char16_t(a[c + 1] - b[c + 1]) == char16_t(a[c] - b[c])) << c;
#endif
    return n >= 32 ? same : same & ((quint32(1) << n) - 1);
}

// A line's ends (none past kPackedChars) as the packed row's characters.
// Every line of a long list lays out its two dozen, so eight go at a time
// where the machine can: each less 0x8000 fits a signed half-word exactly.
void packEnds(const unsigned* ends, int n, char16_t* out)
{
    int c = 0;
#if defined(__SSE2__)
    const __m128i bias = _mm_set1_epi32(0x8000);
    for (; c + 8 <= n; c += 8) {
        const __m128i low = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + c)), bias);
        const __m128i high = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + c + 4)), bias);
        const __m128i packed = _mm_xor_si128(_mm_packs_epi32(low, high), _mm_set1_epi16(short(0x8000)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), packed);
    }
#endif
    for (; c < n; ++c)
        out[c] = char16_t(ends[c]);
}

}  // namespace

GridLines::GridLines(int cols, std::optional<Repeats> repeats)
    : cols_(cols < 0 ? 0 : cols), ends_(size_t(cols_)), repeats_(repeats)
{
    if (repeats_) {
        // Columns past the line's, or past those a row can name, are no
        // columns to compare.
        const int named = std::min(cols_, PackedTexts::Carver::kMostOver);
        repeats_->columns &= named >= 32 ? ~quint32(0) : (quint32(1) << named) - 1;
        if (repeats_->key < 0 || repeats_->key >= named)
            repeats_->columns = 0;
        else
            repeats_->columns |= quint32(1) << repeats_->key;
    }
    line_.resize(1 + size_t(cols_) + 256);
    restartLine();
}

void GridLines::restartLine()
{
    texts_ = line_.data() + 1 + cols_;
    at_ = texts_;
    limit_ = line_.data() + line_.size();
    nextEnd_ = ends_.data();
    endsStop_ = ends_.data() + cols_;
}

void GridLines::grow(size_t most)
{
    const size_t used = this->used();
    line_.resize(std::max(line_.size() * 2, used + most));
    texts_ = line_.data() + 1 + cols_;
    at_ = line_.data() + used;
    limit_ = line_.data() + line_.size();
}

void GridLines::addDigits(qint64 value)
{
    cellWritten(size_t(integerDigits(value, cellRoom(20))));
}

void GridLines::endLine(bool marked)
{
    while (nextEnd_ != endsStop_)
        add(QStringView());
    PackedTexts row;
    char mark = marked ? Marked : 0;
    if (cols_ > 0) {
        const unsigned total = ends_.back();
        if (total > kPackedChars) {
            longLines_.emplace(size(), LongLine{QString(reinterpret_cast<const QChar*>(line_.data() + 1 + cols_),
                                                        qsizetype(at_ - texts_)),
                                                ends_});
            mark |= TooLong;
        } else if (total > 0) {  // all empty: no row
            line_[0] = char16_t(cols_);
            packEnds(ends_.data(), cols_, line_.data() + 1);
            const QStringView layout(line_.data(), qsizetype(used()));
            row = repeats_ ? made(layout, total) : PackedTexts::copied(layout);
        }
    }
    if (row.carved()) {
        mark |= Carved;
        // Every block the carver makes starts with a line.
        const quintptr carved = std::move(row).detach();
        if (carvedBlocks_.size() < carver_.blocksMade())
            carvedBlocks_.push_back({carved, 1});
        else
            ++carvedBlocks_.back().lines;
    } else {
        if (owned_ % kBlock == 0)
            blocks_.emplace_back().reserve(kBlock);
        blocks_.back().push_back(std::move(row));
        ++owned_;
    }
    marks_.push_back(mark);
    restartLine();
}

GridLines::~GridLines()
{
    // The carved lines not taken are let go of.
    skipTo(size());
}

PackedTexts GridLines::nextCarved()
{
    if (leftInBlock_ == 0) {
        const CarvedBlock& block = carvedBlocks_[carvedBlockAt_++];
        lastCarved_ = block.first;
        leftInBlock_ = block.lines;
    } else {
        lastCarved_ = PackedTexts::carvedAfter(lastCarved_);
    }
    --leftInBlock_;
    return PackedTexts::adopt(lastCarved_);
}

void GridLines::skipTo(size_t i)
{
    if (lookedAt_ < i) {
        looked_ = PackedTexts();
        lookedAt_ = kNone;
    }
    while (taken_ < i)
        nextRow();  // its texts are in the grid
}

PackedTexts GridLines::madeOver(const PackedTexts& base, QStringView baseLayout, QStringView layout, unsigned total)
{
    if (baseLayout.isEmpty())
        return {};
    // Both lines' ends are laid out by now.
    const char16_t* const ends = layout.utf16() + 1;
    const char16_t* const baseEnds = baseLayout.utf16() + 1;
    const char16_t* const texts = ends + cols_;
    const char16_t* const baseTexts = baseEnds + cols_;
    auto startOf = [](const char16_t* e, int c) -> unsigned { return c == 0 ? 0 : e[c - 1]; };
    const int key = repeats_->key;
    const unsigned keyStart = startOf(ends, key), baseKeyStart = startOf(baseEnds, key);
    const unsigned keySize = ends[key] - keyStart;
    if (keySize == 0 || baseEnds[key] - baseKeyStart != keySize
        || !sameChars(texts + keyStart, baseTexts + baseKeyStart, keySize))
        return {};
    // The columns compared whose texts are as long as the base's; texts
    // side by side are compared as one run (most lines repeat nearly all
    // of theirs), a run that differs column by column. An empty text read
    // through costs nothing, kept apart it costs its end.
    const quint32 sameSize = sameSizes(ends, baseEnds, std::min(cols_, 32)) & repeats_->columns;
    quint32 through = 0;
    unsigned repeated = 0;
    for (quint32 rest = sameSize; rest != 0;) {
        const int first = std::countr_zero(rest);
        const int width = std::countr_one(rest >> first);
        const quint32 run = (width >= 32 ? ~quint32(0) : (quint32(1) << width) - 1) << first;
        rest &= ~run;
        const int last = first + width - 1;
        const unsigned start = startOf(ends, first), size = ends[last] - start;
        if (sameChars(texts + start, baseTexts + startOf(baseEnds, first), size)) {
            through |= run;
            repeated += size;
            continue;
        }
        for (int c = first; c <= last; ++c) {
            const unsigned at = startOf(ends, c), n = ends[c] - at;
            if (sameChars(texts + at, baseTexts + startOf(baseEnds, c), n)) {
                through |= quint32(1) << c;
                repeated += n;
            }
        }
    }
    // Read through the base where most of the line repeats it; one that
    // repeats less is kept whole and becomes the base of those after it.
    if (repeated > total - repeated && carver_.canReadThrough(base, cols_, total - repeated))
        return carver_.carveOver(base, through, layout, total - repeated);
    return {};
}

PackedTexts GridLines::made(QStringView layout, unsigned total)
{
    if (repeats_->columns == 0)
        return carver_.carve(layout);
    const QStringView baseLayout(baseLayout_.data(), qsizetype(baseLayout_.size()));
    if (PackedTexts over = madeOver(base_, baseLayout, layout, total); !over.isNull())
        return over;
    // Another key than the base's: the last line of that key kept whole in
    // the block, if there is one, is read through, and the line is the base
    // of those after it (its run's, which then read its time and amounts
    // through it too).
    const char16_t* const ends = layout.utf16() + 1;
    const int key = repeats_->key;
    const unsigned keyStart = key == 0 ? 0 : ends[key - 1];
    const QStringView keyText(ends + cols_ + keyStart, qsizetype(ends[key] - keyStart));
    PackedTexts& keyBase = keyBases_[qHash(keyText) % kKeyBases];
    PackedTexts row;
    if (keyBasesBlock_ == carver_.blocksMade() && !keyBase.isNull())
        row = madeOver(keyBase, keyBase.layout(), layout, total);
    if (row.isNull()) {
        row = carver_.carve(layout);
        if (keyBasesBlock_ != carver_.blocksMade()) {
            // Lines of another block cannot be read through.
            for (PackedTexts& b : keyBases_)
                b = PackedTexts();
            keyBasesBlock_ = carver_.blocksMade();
        }
        keyBase = row;
    }
    base_ = row;
    baseLayout_.assign(layout.utf16(), layout.utf16() + layout.size());
    return row;
}

bool GridLines::take(size_t i, QStringView* cells, QStringView* packed)
{
    skipTo(i);
    if (taken_ == i) {
        looked_ = nextRow();
        lookedAt_ = i;
    } else if (lookedAt_ != i) {
        looked_ = PackedTexts();  // handed out by takeRow(): it reads as empty
    }
    if (marks_[i] & TooLong) {
        const LongLine& l = longLines_.at(i);
        const char16_t* texts = reinterpret_cast<const char16_t*>(l.texts.utf16());
        unsigned start = 0;
        for (int c = 0; c < cols_; ++c) {
            const unsigned end = l.ends[size_t(c)];
            cells[c] = QStringView(texts + start, qsizetype(end - start));
            start = end;
        }
        if (packed)
            *packed = QStringView();
        return marked(i);
    }
    for (int c = 0; c < cols_; ++c)
        cells[c] = looked_.text(c);
    if (packed)
        *packed = looked_.layout();
    return marked(i);
}

PackedTexts GridLines::takeRowOutOfTurn(size_t i)
{
    if (taken_ < i) {
        skipTo(i);
        return nextRow();
    }
    return lookedAt_ == i ? std::move(looked_) : PackedTexts();
}

QString GridLines::takePacked(size_t i)
{
    return takeRow(i).plainString();
}
