#pragma once

#include "platform/Currency.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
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
    enum Tag : std::uint8_t { Null, Integer, Real, Money, Digits, SharedText, OwnText, Other };

    size_t width() const { return width_; }
    size_t size() const { return starts_.size(); }
    // Row r's values into `out` (resized to the width).
    void decode(size_t r, std::vector<QVariant>& out) const;
    QVariant cell(size_t r, size_t c) const;
    // Gives back the blocks that hold only rows before row r: those rows
    // are never read again.
    void releaseBefore(size_t r);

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
    std::vector<QVariant> others_;

    const char* rowBytes(size_t r) const { return chunks_[starts_[r].chunk].get() + starts_[r].offset; }
    static const char* decodeCell(const char* p, QVariant& out, const PackedRows& set);
    static const char* skipCell(const char* p);
};

// Writes rows cell by cell; a row is staged and then copied whole into the
// set's bytes, so that a row never straddles two blocks.
class RowPacker
{
public:
    explicit RowPacker(size_t width);
    void null() { put(PackedRows::Null); }
    void integer(qint64 v) { putValue(PackedRows::Integer, v); }
    void real(double v) { putValue(PackedRows::Real, v); }
    void money(Currency v) { putValue(PackedRows::Money, v.raw()); }
    void digits(quint64 v) { putValue(PackedRows::Digits, v); }
    // A text the set keeps once: a repeat of a text made before (the
    // connection's table of texts) costs a number.
    void sharedText(const QString& text);
    // The number a text just written by sharedText got, to write again.
    std::uint32_t lastShared() const { return lastShared_; }
    void sharedIndex(std::uint32_t index) { putValue(PackedRows::SharedText, index); }
    void ownText(const QChar* p, qsizetype n);
    void other(const QVariant& v);
    std::uint32_t lastOther() const { return std::uint32_t(set_.others_.size() - 1); }
    void otherIndex(std::uint32_t index) { putValue(PackedRows::Other, index); }
    // Any value, by its type.
    void value(const QVariant& v);
    void endRow();
    PackedRows finish();

private:
    PackedRows set_;
    std::string row_;
    size_t used_ = PackedRows::ChunkBytes;  // in the last block: none yet
    std::uint32_t lastShared_ = 0;
    QHash<const void*, std::uint32_t> sharedAt_;

    void put(PackedRows::Tag t) { row_.push_back(char(t)); }
    template <typename T>
    void putValue(PackedRows::Tag t, T v)
    {
        row_.push_back(char(t));
        row_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
};
