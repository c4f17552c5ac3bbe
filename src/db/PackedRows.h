#pragma once

#include "platform/Currency.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// A set's rows kept as bytes: per cell a tag and its value (numbers, amounts
// and date digits in place, a text as its UTF-16 characters or as the number
// of a text the set keeps once). A cell as a QVariant took 32 bytes, a row a
// vector and a heap block, a text one more; a first reading touched a fresh
// page of memory every hundred cells or so, and on this hardware a fresh page
// costs more than reading the cells. The QVariants are made when a row is
// read, into a row that serves every row in turn.
class PackedRows
{
public:
    // The short forms hold what most cells hold (a number, an amount under
    // 214,748, a set's first 65,536 texts, a short text) in fewer bytes: a
    // list's rows then take fewer fresh pages. A visit, a sub-number or a
    // flag, and a set's first texts (its patient, class, unit, department),
    // are the tag alone: see the one-byte cells below.
    enum Tag : std::uint8_t {
        Null,
        Integer,
        Real,
        Money,
        Digits,
        SharedText,
        OwnText,
        OwnUtf8,
        Other,
        Integer32,
        WholeReal32,
        Money32,
        SharedText16,
        ShortUtf8,
        ShortDateTime,
    };
    // One-byte cells: a tag from OneByteText on is one of the set's first
    // 64 texts, from OneByteInteger on an integer from OneByteLow up.
    static constexpr std::uint8_t OneByteText = 64;
    static constexpr std::uint8_t OneByteInteger = 128;
    static constexpr int OneByteLow = -16;
    static constexpr int OneByteHigh = OneByteLow + 255 - OneByteInteger;

    size_t width() const { return width_; }
    size_t size() const { return starts_.size(); }
    // Row r's values into `out` (resized to the width).
    void decode(size_t r, std::vector<QVariant>& out) const;
    // The same, where `held` tells what `out` holds now (both as this left
    // them, or both empty): a cell that repeats the one `out` holds (a
    // list's patient, unit or operator, row after row) is left as it is.
    void decodeOver(size_t r, std::vector<QVariant>& out, std::vector<std::uint64_t>& held) const;
    // Row r's values appended to `out`, a row that holds none yet.
    void decodeNew(size_t r, std::vector<QVariant>& out) const;
    QVariant cell(size_t r, size_t c) const;

    // A cell as it is kept, for a reader that turns a row's cells into values
    // of its own (a grid's texts): making a QVariant of every cell first, and
    // reading it back, cost a long list more than the rest of its row.
    struct CellView
    {
        enum Kind : std::uint8_t { Null, Integer, Real, Money, Digits, DateWord, Text, Utf8, Utf16, Other };
        Kind kind = Null;
        qsizetype length = 0;  // of Utf8 (bytes) and Utf16 (characters)
        union {
            qint64 integer;
            double real;
            qint64 money;         // Currency::raw
            quint64 digits;       // DateText::StoredDigits
            quint64 word;         // a date-time's one word
            const QString* text;  // a text the set keeps
            const char* utf8;
            const char16_t* utf16;
            const QVariant* other;
        };
        CellView() : integer(0) {}
    };
    // Row r's cells into `out` (width() of them). Texts and bytes are the
    // set's own: they hold while the set does and row r's block is kept.
    void view(size_t r, CellView* out) const;
    // The value decode() makes of a cell.
    static QVariant valueOf(const CellView& cell);
    // The text a text cell (Text, Utf8, Utf16) holds, as decode() makes it.
    static QString textOf(const CellView& cell);
    // Frees the blocks wholly before row r's: the rows in them are not to
    // be read again.
    void releaseBlocksBefore(size_t r);

private:
    friend class RowPacker;
    struct Start
    {
        std::uint32_t chunk;
        std::uint32_t offset;
    };
    static constexpr size_t ChunkBytes = 60 * 1024;  // under malloc's own-mapping threshold
    size_t width_ = 0;
    std::vector<Start> starts_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<QString> texts_;
    // Mostly date-times, one for each time met: kept in blocks that stay
    // where they are, as a vector grown to a thousand of them copied each
    // one several times into fresh memory.
    std::deque<QVariant> others_;

    const char* rowBytes(size_t r) const { return chunks_[starts_[r].chunk].get() + starts_[r].offset; }
    static const char* skipCell(const char* p);
    // A cell's tag and short value as one number in `key`, for telling a
    // repeat, and the cell's bytes; 0 for a cell whose value does not fit
    // beside its tag.
    static constexpr std::uint64_t NoKey = ~std::uint64_t(0);
    static size_t shortKey(const char* p, std::uint64_t& key);
    template <typename Put>
    [[gnu::always_inline]] const char* decodeCell(const char* p, Put&& put) const;
    [[gnu::always_inline]] const char* decodeInto(const char* p, QVariant& cell) const;
};

// Writes rows cell by cell; a row is staged and then copied whole into the
// set's bytes, so that a row never straddles two blocks.
class RowPacker
{
public:
    explicit RowPacker(size_t width);
    void null() { put(PackedRows::Null); }
    void integer(qint64 v)
    {
        if (v >= PackedRows::OneByteLow && v <= PackedRows::OneByteHigh)
            put(PackedRows::Tag(PackedRows::OneByteInteger + (v - PackedRows::OneByteLow)));
        else if (v == qint32(v))
            putValue(PackedRows::Integer32, qint32(v));
        else
            putValue(PackedRows::Integer, v);
    }
    void real(double v)
    {
        // Only a number the short form gives back bit for bit (not -0.0).
        const auto whole = qint32(v >= -2147483648.0 && v < 2147483648.0 ? v : 0);
        if (double(whole) == v && (whole != 0 || !std::signbit(v)))
            putValue(PackedRows::WholeReal32, whole);
        else
            putValue(PackedRows::Real, v);
    }
    void money(Currency v)
    {
        if (v.raw() == qint32(v.raw()))
            putValue(PackedRows::Money32, qint32(v.raw()));
        else
            putValue(PackedRows::Money, v.raw());
    }
    void digits(quint64 v) { putValue(PackedRows::Digits, v); }
    // A text the set keeps once: a repeat of a text made before (the
    // connection's table of texts) costs a number. `charactersMayChange`
    // for a text over characters its maker may write later.
    void sharedText(const QString& text, bool charactersMayChange = false);
    // Keeps a text for sharedIndex without looking for it among those kept.
    std::uint32_t keep(const QString& text)
    {
        set_.texts_.push_back(text);
        return std::uint32_t(set_.texts_.size() - 1);
    }
    // The number a text just written by sharedText got, to write again.
    std::uint32_t lastShared() const { return lastShared_; }
    void sharedIndex(std::uint32_t index)
    {
        if (index < PackedRows::OneByteInteger - PackedRows::OneByteText)
            put(PackedRows::Tag(PackedRows::OneByteText + index));
        else if (index <= 0xFFFF)
            putValue(PackedRows::SharedText16, std::uint16_t(index));
        else
            putValue(PackedRows::SharedText, index);
    }
    void ownText(const QChar* p, qsizetype n);
    // A text as its stored bytes, made a QString only when read: a text
    // that is read once costs one conversion, as when it was made here.
    void ownUtf8(const char* p, int n);
    void other(const QVariant& v);
    // A date-time as the one word Qt keeps it in, where that word is all
    // of it (Qt's short form, which the store's local times have), handed
    // back to write a repeat with dateWord; else kept as another value
    // (lastOther), and 0 handed back.
    // A thousand bill lines each with a time of its own made a thousand
    // values kept apart, each read back through a copy.
    quint64 dateTime(const QDateTime& v);
    void dateWord(quint64 word) { putValue(PackedRows::ShortDateTime, word); }
    std::uint32_t lastOther() const { return std::uint32_t(set_.others_.size() - 1); }
    void otherIndex(std::uint32_t index) { putValue(PackedRows::Other, index); }
    // Any value, by its type.
    void value(const QVariant& v);
    void endRow();
    PackedRows finish();

private:
    PackedRows set_;
    // The row being written, in the last block from rowAt_ to at_; a row
    // that outgrows the block moves to a new one.
    char* rowAt_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
    void room(size_t bytes)
    {
        if (size_t(end_ - at_) < bytes)
            newBlock(bytes);
    }
    void newBlock(size_t bytes);
    std::uint32_t lastShared_ = 0;
    QHash<const void*, std::uint32_t> sharedAt_;
    // The texts met lately, by their address: most repeats are found here
    // without the hash.
    struct Recent
    {
        const void* key = nullptr;
        std::uint32_t index = 0;
        bool used = false;
    };
    Recent recent_[64];

    void put(PackedRows::Tag t)
    {
        room(1);
        *at_++ = char(t);
    }
    template <typename T>
    void putValue(PackedRows::Tag t, T v)
    {
        room(1 + sizeof v);
        *at_++ = char(t);
        std::memcpy(at_, &v, sizeof v);
        at_ += sizeof v;
    }
    void putBytes(PackedRows::Tag t, const void* p, std::uint32_t count, size_t bytes)
    {
        room(1 + sizeof count + bytes);
        *at_++ = char(t);
        std::memcpy(at_, &count, sizeof count);
        at_ += sizeof count;
        if (bytes)
            std::memcpy(at_, p, bytes);
        at_ += bytes;
    }
};
