#pragma once

#include "platform/BmpUtf8.h"
#include "platform/Currency.h"
#include "platform/PackedTexts.h"
#include "platform/ShortBytes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstring>
#include <map>
#include <optional>
#include <vector>

// The texts of a list's lines, gathered while its rows are read and handed
// to the grid once they all are (so that a row that fails leaves the grid as
// it was). Each line is written once, as the grid keeps a row's texts packed
// (see GridRow): its count, the ends of its texts, the texts one after the
// other in one block (PackedTexts), made when the line ends from a buffer the
// lines share. The grid takes that block over (FlexGrid::setPackedRow), so a
// list of thousands of lines costs one allocation a line and no copy of it.
class GridLines
{
public:
    // A list whose lines mostly repeat texts of the line above (a long
    // bill's item, names and codes) keeps its lines carved from large
    // blocks, and a line that repeats most texts of the last line kept
    // whole reads those through it (PackedTexts::Carver::carveOver). Only
    // the columns named are compared, `key` (one of them, the one that
    // changes first: a bill's item) before the others: a line whose key
    // differs is kept whole. Either way a line gives the same texts.
    struct Repeats
    {
        int key;
        quint32 columns;  // bit c: column c, of the first 32
    };
    explicit GridLines(int cols, std::optional<Repeats> repeats = std::nullopt);
    // A list moved from has no lines left to let go of.
    GridLines(GridLines&&) noexcept = default;
    GridLines& operator=(GridLines&&) = delete;
    ~GridLines();

    // The next cell of the line being written, from column 0 on; cells
    // beyond the last column are not kept. Inline, a short text copied in
    // two overlapping moves: a long list adds a few names a line, of two
    // or three characters, where a call and a copy of any length cost more
    // than the copy.
    Q_ALWAYS_INLINE void add(QStringView text)
    {
        const size_t size = size_t(text.size());
        copyBytes(cellRoom(size), text.utf16(), size * sizeof(char16_t));
        cellWritten(size);
    }
    // The same with the text written in place: room for at most `most`
    // characters of the next cell, then cellWritten() with how many were
    // written. A list that makes its texts (digits, decoded bytes) writes
    // them where they stay.
    // Both inline: a long list writes a million cells.
    // Both work on pointers into the line, not on counts: a count kept in
    // the list is read again after each character stored.
    Q_ALWAYS_INLINE char16_t* cellRoom(size_t most)
    {
        if (size_t(limit_ - at_) < most) [[unlikely]]
            grow(most);
        return at_;
    }
    Q_ALWAYS_INLINE void cellWritten(size_t size)
    {
        if (nextEnd_ == endsStop_) [[unlikely]]
            return;
        at_ += size;
        *nextEnd_++ = unsigned(at_ - texts_);
    }
    // The next cell from well-formed UTF-8 of the Basic Multilingual Plane,
    // decoded in place; false, with nothing written, for anything else (a
    // malformed sequence, a character beyond it, a leading byte-order mark),
    // which the caller then adds as its general reading makes the text.
    // Inline: a long list adds ten fields a line, of a few characters each,
    // where a call cost about as much as the decoding.
    Q_ALWAYS_INLINE bool addUtf8(QByteArrayView bytes)
    {
        char16_t* const start = cellRoom(size_t(bytes.size()));
        const char16_t* const end = decodeBmpUtf8(bytes, start);
        if (!end)
            return false;
        cellWritten(size_t(end - start));
        return true;
    }
    // The next cell as a whole number's digits, as integerDigits writes
    // them. Most are of one or two digits (a bill's counts and the mark of
    // a line not reversed, an order's type, number and sub-number), written
    // at once.
    void addWhole(qint64 value)
    {
        if (quint64(value) < 10) {
            *cellRoom(1) = char16_t(u'0' + value);
            return cellWritten(1);
        }
        if (quint64(value) < 100) {
            char16_t* const out = cellRoom(2);
            out[0] = char16_t(u'0' + value / 10);
            out[1] = char16_t(u'0' + value % 10);
            return cellWritten(2);
        }
        addDigits(value);
    }
    // The next cell as an amount's text (Currency::toChars). A bill's line
    // mostly shows one amount as its price, costs and charges, and the lines
    // of a run the same: the last amount's text is written again as it is.
    Q_ALWAYS_INLINE void addMoney(Currency amount)
    {
        char16_t* out = cellRoom(Currency::TextChars);
        if (moneyChars_ < 0 || amount.raw() != money_) {
            money_ = amount.raw();
            moneyChars_ = amount.toChars(moneyText_);
        }
        std::memcpy(out, moneyText_, sizeof moneyText_);
        cellWritten(size_t(moneyChars_));
    }
    // Ends the line: the cells not written are empty. `marked` is the
    // caller's own note of the line (a line shown red).
    void endLine(bool marked = false);

    size_t size() const { return marks_.size(); }
    int cols() const { return cols_; }

    // Line i (from 0), asked for in order, each line once: its cells, and
    // its texts as the grid packs them (empty when they are too long to
    // pack). The views last until a later line is asked for. Answers the
    // line's mark.
    bool take(size_t i, QStringView* cells, QStringView* packed = nullptr);
    // Line i, asked for in order, each line once, as the grid's packed row
    // to take over (FlexGrid::setPackedRow): null when its texts are all
    // empty or too long to pack, which take() then gives.
    // Inline: a long list takes a hundred thousand.
    PackedTexts takeRow(size_t i)
    {
        if (taken_ == i) [[likely]]
            return nextRow();
        return takeRowOutOfTurn(i);
    }
    // The same as one string laid out as packedRow() lays it out.
    QString takePacked(size_t i);
    bool marked(size_t i) const { return (marks_[i] & Marked) != 0; }

private:
    void grow(size_t most);
    void addDigits(qint64 value);
    // A line laid out, carved with its repeats kept once.
    PackedTexts made(QStringView layout, unsigned total);
    // The same read through `base` (its texts laid out in `baseLayout`)
    // where most of it repeats that row's texts; null where it does not.
    PackedTexts madeOver(const PackedTexts& base, QStringView baseLayout, QStringView layout, unsigned total);

    int cols_;
    // The last amount addMoney() wrote, and its text (none yet: -1).
    qint64 money_ = 0;
    int moneyChars_ = -1;
    char16_t moneyText_[Currency::TextChars] = {};
    // The line being written: its count, its ends, its texts (the first
    // characters up to `at_` of a buffer that grows to the longest line). Room
    // for the count and the ends comes first, written when the line ends.
    std::vector<char16_t> line_;
    std::vector<unsigned> ends_;   // where each of its texts ends
    // Where the next character goes, the end of the buffer, and where the
    // line's texts start; the next cell's end, and past the last column's.
    char16_t* at_ = nullptr;
    char16_t* limit_ = nullptr;
    char16_t* texts_ = nullptr;
    unsigned* nextEnd_ = nullptr;
    unsigned* endsStop_ = nullptr;
    size_t used() const { return size_t(at_ - line_.data()); }
    // Empties the line being written.
    void restartLine();
    // With repeats kept once: the block lines are carved from, and the line
    // whose texts the next lines are compared with (kept whole, or reading
    // through one kept whole), its texts laid out.
    std::optional<Repeats> repeats_;
    PackedTexts::Carver carver_;
    PackedTexts base_;
    std::vector<char16_t> baseLayout_;
    // The last line kept whole of each key met in the carver's block, by
    // the key's hash: a long bill's items take turns (a few dozen items,
    // runs of two or three lines), and a line whose item came before reads
    // through that item's line rather than being kept whole again.
    static constexpr size_t kKeyBases = 64;
    PackedTexts keyBases_[kKeyBases];
    quint32 keyBasesBlock_ = 0;   // the carver's block they were carved in
    // Each line as written, packed; null when its texts are all empty or
    // too long to pack. In blocks that are never moved: a list of a hundred
    // thousand lines would otherwise copy them into fresh memory each time
    // the list doubled. A line carved from the carver's blocks is not kept
    // here: the lines carved follow one another in those blocks, and each
    // is found again from the one before it when it is taken.
    static constexpr size_t kBlock = 256;
    PackedTexts& own(size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    std::vector<std::vector<PackedTexts>> blocks_;
    size_t owned_ = 0;
    // The carver's blocks in turn: the first line carved in each (let go
    // of by its handle, see PackedTexts::detach) and how many were.
    struct CarvedBlock
    {
        quintptr first;
        quint32 lines;
    };
    std::vector<CarvedBlock> carvedBlocks_;
    // The lines too long to pack: their texts and where each ends.
    struct LongLine
    {
        QString texts;
        std::vector<unsigned> ends;
    };
    std::map<size_t, LongLine> longLines_;
    // A line's caller's mark, whether it is too long to pack, and whether
    // it is carved.
    enum : char { Marked = 1, TooLong = 2, Carved = 4 };
    std::vector<char> marks_;
    // The next line's row, in order, let go of by the list.
    PackedTexts nextRow()
    {
        if (!(marks_[taken_++] & Carved))
            return std::move(own(ownTaken_++));
        return nextCarved();
    }
    PackedTexts nextCarved();
    // A line after lines passed over, or one take() looked at first.
    PackedTexts takeRowOutOfTurn(size_t i);
    // Lets go of the lines before line i.
    void skipTo(size_t i);
    size_t taken_ = 0;             // lines let go of, from the first
    size_t ownTaken_ = 0;
    size_t carvedBlockAt_ = 0;     // of the next block's
    quint32 leftInBlock_ = 0;      // carved lines of the block at hand not taken
    quintptr lastCarved_ = 0;      // the last carved line taken
    // The line take() gave the views of, kept until a later one is asked for.
    static constexpr size_t kNone = size_t(-1);
    PackedTexts looked_;
    size_t lookedAt_ = kNone;
};
