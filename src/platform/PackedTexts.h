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
            d_ = (new (room) QString::DataPointer(std::move(data)))->d_ptr();
        } else {
            *this = copiedString(packed);
        }
    }
    PackedTexts(const PackedTexts& other) noexcept : d_(other.d_)
    {
        if (d_)
            d_->ref();
    }
    PackedTexts(PackedTexts&& other) noexcept : d_(std::exchange(other.d_, nullptr)) {}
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
        if (d_)
            release(d_);
    }
    void swap(PackedTexts& other) noexcept { std::swap(d_, other.d_); }

    // Null: every text empty.
    bool isNull() const { return d_ == nullptr; }
    int count() const { return d_ ? chars(d_)[0] : 0; }
    // Text `col` (empty past the last).
    QStringView text(int col) const;
    // The texts laid out as packedRow() lays them out.
    QStringView layout() const
    {
        if (!d_)
            return {};
        const char16_t* p = chars(d_);
        const int n = p[0];
        return QStringView(p, 1 + n + (n == 0 ? 0 : p[n]));
    }
    // The same as one string, sharing the row's block. Null for a null row.
    QString plainString() const&;
    QString plainString() &&
    {
        const QStringView plain = layout();
        if (plain.isEmpty())
            return QString();
        return QString(
            QString::DataPointer(std::exchange(d_, nullptr), const_cast<char16_t*>(plain.utf16()), plain.size()));
    }
    // The same texts in every column, however kept.
    bool operator==(const PackedTexts& other) const;

    // A row of the texts laid out in `layout` (count, ends, texts), copied.
    static PackedTexts copied(QStringView layout);

private:
    using Data = QTypedArrayData<char16_t>;
    static const char16_t* chars(Data* d)
    {
        return Data::dataStart(d, alignof(Data::AlignmentDummy));
    }
    static Data* made(qsizetype size, char16_t** chars);
    // A string whose texts do not start at its block's start, or none.
    static PackedTexts copiedString(const QString& packed);
    static void release(Data* d) noexcept;

    Data* d_ = nullptr;
};

// Texts packed as a row keeps them (GridRow::packed), for a window that
// makes its rows before the grid takes them (GridTable::setPacked,
// FlexGrid::setPackedRow); nullopt when they do not fit one (65,535
// characters in all, or more than 65,535 texts). `ready`, when given, is the
// same texts already laid out packed (a line of GridLines), copied as it is.
std::optional<QString> packedRow(const QStringView* texts, int count, QStringView ready = {});
