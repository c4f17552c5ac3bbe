#pragma once

#include <QString>
#include <QStringView>

#include <new>
#include <optional>
#include <utility>

// A row's texts kept in one block of memory (see GridRow): its first
// character is their number n, the next n where each text ends, then the
// texts one after the other. A handle of one pointer to a string's own
// memory, shared on copy: a grid keeps one a row, and a list of a hundred
// thousand rows touches their table page by page.
class PackedTexts
{
public:
    class Carver;

    PackedTexts() noexcept = default;
    // Takes over a string laid out as above (packedRow()), its memory where
    // it can; an empty one is a row of empty texts.
    explicit PackedTexts(QString&& packed)
    {
        QString::DataPointer& data = packed.data_ptr();
        if (!packed.isEmpty() && data.d_ptr() && data.freeSpaceAtBegin() == 0) {
            // The string's reference moves to the row as it is: a list of
            // thousands of rows counts none up and down.
            alignas(QString::DataPointer) unsigned char room[sizeof(QString::DataPointer)];
            p_ = quintptr((new (room) QString::DataPointer(std::move(data)))->d_ptr());
        } else {
            *this = copiedString(packed);
        }
    }
    PackedTexts(const PackedTexts& other) noexcept : p_(other.p_)
    {
        if (p_)
            addRef();
    }
    PackedTexts(PackedTexts&& other) noexcept : p_(std::exchange(other.p_, 0)) {}
    PackedTexts& operator=(const PackedTexts& other) noexcept
    {
        PackedTexts(other).swap(*this);
        return *this;
    }
    PackedTexts& operator=(PackedTexts&& other) noexcept
    {
        PackedTexts(std::move(other)).swap(*this);
        return *this;
    }
    ~PackedTexts()
    {
        if (p_)
            release();
    }
    void swap(PackedTexts& other) noexcept { std::swap(p_, other.p_); }

    // Null: every text empty.
    bool isNull() const { return p_ == 0; }
    int count() const { return p_ ? chars()[0] & (isCarved() ? kCountBits : 0xFFFF) : 0; }
    // Text `col` (empty past the last).
    QStringView text(int col) const;
    // The texts of `n` columns at once, as text() gives each: a pass over
    // a long list reads a few columns of each of its rows.
    void texts(const int* cols, int n, QStringView* out) const;
    // The texts laid out as packedRow() lays them out; empty for a row that
    // reads some of them through another (Carver::carveOver).
    QStringView layout() const
    {
        if (!p_)
            return {};
        const char16_t* p = chars();
        if (isCarved() && (p[0] & kReadsThrough))
            return {};
        const int n = p[0];
        return QStringView(p, 1 + n + (n == 0 ? 0 : p[n]));
    }
    // The same as one string, sharing the row's block where it is one.
    // Null for a null row.
    QString plainString() const&;
    QString plainString() &&
    {
        if (!p_ || isCarved())
            return carvedString();
        const QStringView plain = layout();
        return QString(QString::DataPointer(reinterpret_cast<Data*>(std::exchange(p_, 0)),
                                            const_cast<char16_t*>(plain.utf16()), plain.size()));
    }
    // The same texts in every column, however kept.
    bool operator==(const PackedTexts& other) const;

    // A row of the texts laid out in `layout` (count, ends, texts), copied.
    static PackedTexts copied(QStringView layout);

    // Whether the row is carved from a block of rows (Carver).
    bool carved() const { return isCarved(); }
    // A carved row let go of by its handle while it stays, to be taken back
    // with adopt() once: a list of a hundred thousand rows carved one after
    // the other finds each again from the one before (carvedAfter) rather
    // than keeping a handle a row.
    quintptr detach() && noexcept { return std::exchange(p_, 0); }
    static PackedTexts adopt(quintptr row) noexcept
    {
        PackedTexts taken;
        taken.p_ = row;
        return taken;
    }
    // The row carved right after a detached one in its block (there must
    // be one). Inline: a list of a hundred thousand rows walks them all.
    static quintptr carvedAfter(quintptr row)
    {
        const char16_t* p = reinterpret_cast<const char16_t*>(row & ~kCarved);
        const int n = p[0] & kCountBits;
        size_t size = 0;
        if (p[0] & kReadsThrough) {
            // The head (count, mask, how far back its base is), the ends of
            // its own texts, those texts.
            const int own = n - bitsSet(quint32(p[1]) | quint32(p[2]) << 16);
            size = 4 + size_t(own) + (own == 0 ? 0 : p[4 + own - 1]);
        } else {
            size = 1 + size_t(n) + (n == 0 ? 0 : p[n]);
        }
        // Past the row and the next row's character saying where it starts.
        return quintptr(p + size + 1) | kCarved;
    }

private:
    using Data = QTypedArrayData<char16_t>;
    // A carved row (low bit set) points at its count in a block of rows
    // (Carver); any other at a string's block.
    static constexpr quintptr kCarved = 1;
    // A carved row's count keeps this bit when it reads the texts its mask
    // names through another row of its block.
    static constexpr char16_t kReadsThrough = 0x8000;
    static constexpr char16_t kCountBits = 0x7FFF;
    struct Block;

    bool isCarved() const { return (p_ & kCarved) != 0; }
    // Text `col` (not negative) of the carved row whose count is at `p`.
    static QStringView carvedText(const char16_t* p, int col);
    // The bits set in a row's mask, counted in a few steps: the build does
    // not assume the machine's own count, and std::popcount is then a call
    // for every text read through another row.
    static int bitsSet(quint32 bits)
    {
        bits -= (bits >> 1) & 0x55555555u;
        bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
        return int((bits * 0x01010101u) >> 24);
    }
    Data* data() const { return reinterpret_cast<Data*>(p_); }
    const char16_t* chars() const
    {
        return isCarved() ? reinterpret_cast<const char16_t*>(p_ & ~kCarved)
                          : Data::dataStart(data(), alignof(Data::AlignmentDummy));
    }
    static Block* blockOf(const char16_t* row);
    // A carved row's texts as one string (null for a null row).
    QString carvedString() const;
    void addRef() const noexcept;
    static Data* made(qsizetype size, char16_t** chars);
    // A string whose texts do not start at its block's start, or none.
    static PackedTexts copiedString(const QString& packed);
    void release() noexcept;

    quintptr p_ = 0;
};

// Rows carved one after the other from large blocks rather than allocated
// one by one: a list of a hundred thousand rows, each some hundred bytes,
// then touches its memory densely and makes a few hundred allocations. A
// row keeps its block alive; the carver keeps the block it carves from.
class PackedTexts::Carver
{
public:
    Carver() = default;
    Carver(Carver&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), used_(std::exchange(other.used_, 0)),
          blocks_(other.blocks_)
    {
    }
    Carver& operator=(Carver&& other) noexcept
    {
        if (this != &other) {
            letGo();
            block_ = std::exchange(other.block_, nullptr);
            used_ = std::exchange(other.used_, 0);
            blocks_ = other.blocks_;
        }
        return *this;
    }
    ~Carver();

    // The most characters a carved row may hold.
    static constexpr size_t kMostChars = 8192;
    // The most columns a row reading through another may have.
    static constexpr int kMostOver = 32;

    // A row of the texts laid out in `layout` (count, ends, texts), copied
    // into the block; copied apart (copied()) when longer than kMostChars.
    PackedTexts carve(QStringView layout);
    // The same row of `count` texts of `chars` characters in all, laid out
    // straight into the block (layOutRow's limits): a list that makes its
    // rows one by one then lays none of them out twice.
    PackedTexts carve(const QStringView* texts, int count, size_t chars);
    // A row whose texts the mask names are those of `base` (a row of this
    // carver's current block: see canReadThrough) and whose others are its own, from `layout` (the
    // row's texts laid out as for carve(), at most kMostOver of them;
    // `ownChars` the characters of those not named).
    PackedTexts carveOver(const PackedTexts& base, quint32 through, QStringView layout, size_t ownChars);
    // Whether a row of `cols` columns and `ownChars` characters of its own
    // can be carved reading through `base`: the two in one block, and the
    // base kept whole or reading through a row kept whole.
    bool canReadThrough(const PackedTexts& base, int cols, size_t ownChars) const;
    // How many blocks were carved from so far: rows carved while it stays
    // the same are in one block.
    quint32 blocksMade() const { return blocks_; }

private:
    char16_t* room(size_t size);
    void letGo() noexcept;
    PackedTexts rowAt(char16_t* row);

    Block* block_ = nullptr;
    size_t used_ = 0;  // characters of the block carved
    quint32 blocks_ = 0;
};

// Texts packed as a row keeps them (GridRow::packed), for a window that
// makes its rows before the grid takes them (GridTable::setPacked,
// FlexGrid::setPackedRow); nullopt when they do not fit one (65,535
// characters in all, or more than 65,535 texts). `ready`, when given, is the
// same texts already laid out packed (a line of GridLines), copied as it is.
std::optional<QString> packedRow(const QStringView* texts, int count, QStringView ready = {});

// Writes `count` texts out at `into` laid out as packedRow() lays them out
// (the count, each text's end, the texts); `into` holds 1 + count + their
// characters, at most 65,535 of them.
void layOutRow(char16_t* into, const QStringView* texts, int count);
