/*
 * Keeps a grid row's texts behind one tagged pointer. It points either to a Qt string block whose
 * characters are the row's packed layout, or, with the kCarved bit, to a row a Carver carved out
 * of a shared block of about 64 kB. The packed layout is a count, then the end offset of each
 * text, then all the characters back to back. A carved row may instead read chosen columns through
 * an earlier row of the same block and store only its own texts. A block is held by each of its
 * rows and by the carver filling it; addRef and release keep that count, and the last holder to
 * let go frees the block.
 */
#include "platform/PackedTexts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

static_assert(sizeof(PackedTexts) == 8, "a grid keeps one a row");

namespace {

// Text `col` of a packed layout. For "ab", "", "cde" the layout is 3, 2, 2, 5 followed by "abcde",
// and column 2 runs from p[2] = 2 to p[3] = 5. A column past the count is empty.
QStringView plainText(const char16_t* p, int col)
{
    const int n = p[0];
    if (col >= n)
        return {};
    const int start = col == 0 ? 0 : p[col];
    const int end = p[col + 1];
    if (end == start)
        return {};
    return QStringView(p + 1 + n + start, end - start);
}

}  // namespace

// A block of carved rows: its count of rows (and carver) that keep it, then
// its characters. A row's character before its count says how far into the
// characters it starts, which finds the block from the row alone.
struct PackedTexts::Block
{
    // Held once by the carver filling the block and once by each row carved from it.
    std::atomic<int> ref;
    static constexpr size_t kChars = 32756;  // a block of 64 kB
    // A row's offset is stored in one char16_t, so the block must stay within 0xFFFF characters,
    // and it always has room for a row of kMostChars.
    static_assert(kChars <= 0xFFFF && kChars > 2 * Carver::kMostChars);
    char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }
};

// row[-1] is the row's distance from the block's first character. The first row of a block sits at
// chars() + 1 with 1 before it, so stepping back lands on chars(), and one Block before that is
// the header.
PackedTexts::Block* PackedTexts::blockOf(const char16_t* row)
{
    return reinterpret_cast<Block*>(const_cast<char16_t*>(row - row[-1])) - 1;
}

// Allocates a Qt array block of `size` characters and throws through qBadAlloc when that fails.
QTypedArrayData<char16_t>* PackedTexts::made(qsizetype size, char16_t** chars)
{
    auto [d, data] = Data::allocate(size);
    if (!d)
        qBadAlloc();
    // A row keeps the block alone: its texts start where the block's data does.
    Q_ASSERT(data == Data::dataStart(d, alignof(Data::AlignmentDummy)));
    *chars = data;
    return d;
}

// Adding a holder needs no ordering because this row already keeps the block alive. Dropping one
// in release uses acquire-release, so the last holder sees every earlier write before it frees the
// block.
void PackedTexts::addRef() const noexcept
{
    if (isCarved())
        blockOf(chars())->ref.fetch_add(1, std::memory_order_relaxed);
    else
        data()->ref();
}

void PackedTexts::release() noexcept
{
    if (isCarved()) {
        Block* block = blockOf(chars());
        if (block->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            block->~Block();
            std::free(block);
        }
    } else if (!data()->deref()) {
        Data::deallocate(data());
    }
}

// An empty string gives the null row, whose texts all read as empty.
PackedTexts PackedTexts::copiedString(const QString& packed)
{
    return packed.isEmpty() ? PackedTexts() : copied(packed);
}

// Copies a whole layout into a Qt string block of its own, outside any carved block.
PackedTexts PackedTexts::copied(QStringView layout)
{
    PackedTexts row;
    if (layout.isEmpty())
        return row;
    char16_t* p = nullptr;
    row.p_ = quintptr(made(layout.size(), &p));
    std::memcpy(p, layout.utf16(), size_t(layout.size()) * sizeof(char16_t));
    return row;
}

inline QStringView PackedTexts::carvedText(const char16_t* p, int col)
{
    // A base row may itself read through a row kept whole (see
    // Carver::canReadThrough): at most two steps.
    while (p[0] & kReadsThrough) {
        // The count, the mask of the texts read through the base row, how
        // far back that row starts, then the ends of the row's own texts
        // (only theirs: most of a row's texts are read through) and those
        // texts.
        const int n = p[0] & kCountBits;
        if (col >= n)
            return {};
        const quint32 through = quint32(p[1]) | quint32(p[2]) << 16;
        // A column read through the base row is looked up there instead, by stepping back p[3]
        // characters within the block.
        if ((through >> col) & 1) {
            p -= p[3];
            continue;
        }
        // Own texts are stored in column order, so the count of own columns before col indexes its
        // end. With through 0b101 and col 1, no own column comes before it, so its text starts at
        // 0.
        const int own = bitsSet(~through & ((quint32(1) << col) - 1));  // own texts before it
        const char16_t* ends = p + 4;
        const int start = own == 0 ? 0 : ends[own - 1];
        const int end = ends[own];
        if (end == start)
            return {};
        // Own characters start after the ends of the own texts, which number n minus the columns
        // read through.
        return QStringView(ends + (n - bitsSet(through)) + start, end - start);
    }
    return plainText(p, col);
}

QStringView PackedTexts::text(int col) const
{
    // A null row and a negative column read as empty.
    if (!isCarved())  // a string's block, the most common
        return p_ && col >= 0 ? plainText(Data::dataStart(data(), alignof(Data::AlignmentDummy)), col) : QStringView();
    return col < 0 ? QStringView() : carvedText(chars(), col);
}

// Does what text() does for many columns, finding the kind of row and where its characters start
// once for all of them.
void PackedTexts::texts(const int* cols, int n, QStringView* out) const
{
    if (!isCarved()) {
        const char16_t* const p = p_ ? Data::dataStart(data(), alignof(Data::AlignmentDummy)) : nullptr;
        for (int i = 0; i < n; ++i)
            out[i] = p && cols[i] >= 0 ? plainText(p, cols[i]) : QStringView();
        return;
    }
    const char16_t* const p = chars();
    for (int i = 0; i < n; ++i)
        out[i] = cols[i] < 0 ? QStringView() : carvedText(p, cols[i]);
}

QString PackedTexts::plainString() const&
{
    // Works on a copy through the overload for a temporary, so this row is left as it is.
    return PackedTexts(*this).plainString();
}

QString PackedTexts::carvedString() const
{
    // A null row gives an empty string. Otherwise the layout is copied when layout() gives one; if
    // not, the row is packed anew from its texts, which gives an empty string when they are too
    // large for packedRow.
    if (!p_)
        return QString();
    if (const QStringView plain = layout(); !plain.isEmpty())
        return plain.toString();
    std::vector<QStringView> texts(static_cast<size_t>(count()));
    for (int c = 0; c < count(); ++c)
        texts[size_t(c)] = text(c);
    return packedRow(texts.data(), count()).value_or(QString());
}

bool PackedTexts::operator==(const PackedTexts& other) const
{
    // Compares column by column up to the larger count, and columns past a row's count read as
    // empty, so rows that differ only by trailing empty texts compare equal.
    const int n = std::max(count(), other.count());
    for (int c = 0; c < n; ++c)
        if (text(c) != other.text(c))
            return false;
    return true;
}

// ---- carved rows ------------------------------------------------------------

PackedTexts::Carver::~Carver()
{
    letGo();
}

// Drops the carver's hold on its block; rows carved from it keep the block until they go.
void PackedTexts::Carver::letGo() noexcept
{
    if (block_ && block_->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        std::free(block_);
    }
    block_ = nullptr;
}

// A row takes `size` characters plus the one before it that holds its offset. A new block is made
// when there is no room, and the old one is let go only afterwards, so a failed allocation leaves
// the carver with its old block. In a fresh block the first row's offset is chars[0] = 1, the row
// starts at chars + 1 and used_ becomes 1 + size.
char16_t* PackedTexts::Carver::room(size_t size)
{
    // The character before the row: where in the block it starts.
    if (!block_ || used_ + 1 + size > Block::kChars) {
        void* memory = std::malloc(sizeof(Block) + Block::kChars * sizeof(char16_t));
        if (!memory)
            qBadAlloc();
        Block* fresh = new (memory) Block{{1}};
        letGo();
        block_ = fresh;
        used_ = 0;
        ++blocks_;
    }
    char16_t* chars = block_->chars();
    chars[used_] = char16_t(used_ + 1);
    char16_t* row = chars + used_ + 1;
    used_ += 1 + size;
    return row;
}

PackedTexts PackedTexts::Carver::rowAt(char16_t* row)
{
    // Each row takes a hold on the block, and the kCarved bit marks the pointer as a carved row.
    block_->ref.fetch_add(1, std::memory_order_relaxed);
    PackedTexts made;
    made.p_ = quintptr(row) | kCarved;
    return made;
}

PackedTexts PackedTexts::Carver::carve(QStringView layout)
{
    if (layout.isEmpty())
        return {};
    // A layout longer than kMostChars, or one whose count has the kReadsThrough bit that
    // carvedText would misread, goes into a string block of its own.
    if (size_t(layout.size()) > kMostChars || (layout.front().unicode() & kReadsThrough))
        return copied(layout);
    char16_t* row = room(size_t(layout.size()));
    std::memcpy(row, layout.utf16(), size_t(layout.size()) * sizeof(char16_t));
    return rowAt(row);
}

PackedTexts PackedTexts::Carver::carve(const QStringView* texts, int count, size_t chars)
{
    // Lays the texts out straight into their room with no string in between; `chars` must be their
    // total length.
    const size_t size = 1 + size_t(count) + chars;
    // A count that would read as reading through is past kMostChars too.
    if (size > kMostChars) {
        PackedTexts row;
        char16_t* p = nullptr;
        row.p_ = quintptr(made(qsizetype(size), &p));
        layOutRow(p, texts, count);
        return row;
    }
    char16_t* row = room(size);
    layOutRow(row, texts, count);
    return rowAt(row);
}

// base must have been carved from the carver's current block, since p[3] is an offset within it.
// It must also be at most one step from a plain row, so carvedText takes at most two steps. The
// column count must be within kMostOver, and the block needs room for the offset character, four
// header characters, up to `cols` ends and ownChars characters.
bool PackedTexts::Carver::canReadThrough(const PackedTexts& base, int cols, size_t ownChars) const
{
    if (!base.isCarved() || cols > kMostOver || cols <= 0 || !block_)
        return false;
    const char16_t* p = base.chars();
    if (p[0] & kReadsThrough) {
        const char16_t* under = p - p[3];
        if (under[0] & kReadsThrough)
            return false;
    }
    return blockOf(p) == block_ && used_ + 1 + 4 + size_t(cols) + ownChars <= Block::kChars;
}

PackedTexts PackedTexts::Carver::carveOver(const PackedTexts& base, quint32 through, QStringView layout,
                                           size_t ownChars)
{
    // layout is the packed layout of the new row's texts. The columns whose bits are set in
    // `through` are read from base, and only the others are copied. With cols 3 and through 0b101,
    // only column 1 is copied and one end is written.
    const char16_t* const ends = layout.utf16() + 1;
    const int cols = ends[-1];
    Q_ASSERT(canReadThrough(base, cols, ownChars));
    const char16_t* const texts = ends + cols;
    const int ownCols = cols - bitsSet(through);
    char16_t* row = room(4 + size_t(ownCols) + ownChars);
    row[0] = char16_t(cols) | kReadsThrough;
    row[1] = char16_t(through);
    row[2] = char16_t(through >> 16);
    // Distance back to base, which was carved earlier in this same block.
    row[3] = char16_t(row - base.chars());
    char16_t* ownEnd = row + 4;
    char16_t* const out = ownEnd + ownCols;
    unsigned at = 0;
    // Shifting a 32-bit one by 32 would be undefined, so 32 columns or more take every bit.
    const quint32 all = cols >= 32 ? ~quint32(0) : (quint32(1) << cols) - 1;
    // Own columns are visited lowest first (countr_zero, then clearing that bit), and each gets
    // the running end of the characters copied so far.
    for (quint32 own = all & ~through; own != 0; own &= own - 1) {
        const int c = std::countr_zero(own);
        const unsigned start = c == 0 ? 0 : ends[c - 1], end = ends[c];
        if (end > start) {
            std::memcpy(out + at, texts + start, (end - start) * sizeof(char16_t));
            at += end - start;
        }
        *ownEnd++ = char16_t(at);
    }
    Q_ASSERT(at == ownChars);
    return rowAt(row);
}

std::optional<QString> packedRow(const QStringView* texts, int count, QStringView ready)
{
    // A row whose texts are all empty packs to an empty string. The count and every end must fit
    // one char16_t, or the result is nullopt. A ready layout of the right length whose first
    // character is the count is taken as it is.
    qsizetype total = 0;
    for (int c = 0; c < count; ++c)
        total += texts[c].size();
    if (total > 0xFFFF || count > 0xFFFF)
        return std::nullopt;
    QString packed;
    if (total > 0 && ready.size() == 1 + count + total && ready.front().unicode() == count) {
        packed = ready.toString();
    } else if (total > 0) {
        packed = QString(1 + count + total, Qt::Uninitialized);
        layOutRow(reinterpret_cast<char16_t*>(packed.data()), texts, count);
    }
    return packed;
}

namespace {

// Most texts of a row are a few characters (a date, a name, a number):
// copied with a load or two rather than a call each.
inline void copyChars(char16_t* out, QStringView text)
{
    // For 4 to 8 characters, two 8-byte words are copied: the first four characters and the last
    // four, overlapping where needed, so 6 characters copy 0-3 and 2-5. Two or three characters go
    // the same way with 4-byte words, a single one directly, and none not at all.
    const size_t size = size_t(text.size());
    const char16_t* in = text.utf16();
    auto copy = [&]<class Word>(Word, size_t at) {
        Word w;
        std::memcpy(&w, in + at, sizeof w);
        std::memcpy(out + at, &w, sizeof w);
    };
    if (size > 8)
        std::memcpy(out, in, size * sizeof(char16_t));
    else if (size >= 4)
        copy(quint64(), 0), copy(quint64(), size - 4);
    else if (size >= 2)
        copy(quint32(), 0), copy(quint32(), size - 2);
    else if (size == 1)
        out[0] = in[0];
}

} // namespace

// into needs room for 1 + count + the texts' total characters. Each end is the running total after
// its text, so "x", "yz" gives count 2, ends 1 and 3, then "xyz".
void layOutRow(char16_t* into, const QStringView* texts, int count)
{
    into[0] = char16_t(count);
    char16_t* const out = into + 1 + count;
    size_t end = 0;
    for (int c = 0; c < count; ++c) {
        copyChars(out + end, texts[c]);
        end += size_t(texts[c].size());
        into[1 + c] = char16_t(end);
    }
}

