#include "db/PackedRows.h"

#include "db/DateText.h"

#include <cstring>

namespace {

template <typename T>
const char* take(const char* p, T& v)
{
    std::memcpy(&v, p, sizeof v);
    return p + sizeof v;
}

// One cell's value handed to `make` as QVariant's constructor's arguments,
// so that a row's cells are made in their place.
template <typename Make>
const char* decodeCellTo(const char* p, const std::vector<QString>& texts, const std::vector<QVariant>& others,
                         Make&& make)
{
    using Tag = PackedRows::Tag;
    const auto tag = Tag(std::uint8_t(*p++));
    switch (tag) {
    case Tag::Null:
        make();
        return p;
    case Tag::Integer: {
        qint64 v;
        p = take(p, v);
        make(qlonglong(v));
        return p;
    }
    case Tag::Real: {
        double v;
        p = take(p, v);
        make(v);
        return p;
    }
    case Tag::Money: {
        qint64 v;
        p = take(p, v);
        const Currency amount = Currency::fromRaw(v);
        make(QMetaType::fromType<Currency>(), &amount);
        return p;
    }
    case Tag::Digits: {
        quint64 v;
        p = take(p, v);
        const DateText::StoredDigits stored{v};
        make(QMetaType::fromType<DateText::StoredDigits>(), &stored);
        return p;
    }
    case Tag::SharedText: {
        std::uint32_t i;
        p = take(p, i);
        make(texts[i]);
        return p;
    }
    case Tag::OwnText: {
        std::uint32_t n;
        p = take(p, n);
        make(QString(reinterpret_cast<const QChar*>(p), qsizetype(n)));
        return p + size_t(n) * 2;
    }
    case Tag::OwnUtf8: {
        std::uint32_t n;
        p = take(p, n);
        make(QString::fromUtf8(p, qsizetype(n)));
        return p + n;
    }
    case Tag::Other: {
        std::uint32_t i;
        p = take(p, i);
        make(others[i]);
        return p;
    }
    }
    return p;
}

}  // namespace

const char* PackedRows::skipCell(const char* p)
{
    switch (Tag(std::uint8_t(*p++))) {
    case Null:
        return p;
    case Integer:
    case Real:
    case Money:
    case Digits:
        return p + 8;
    case SharedText:
    case Other:
        return p + 4;
    case OwnText: {
        std::uint32_t n;
        p = take(p, n);
        return p + size_t(n) * 2;
    }
    case OwnUtf8: {
        std::uint32_t n;
        p = take(p, n);
        return p + n;
    }
    }
    return p;
}

void PackedRows::decode(size_t r, std::vector<QVariant>& out) const
{
    out.clear();
    out.reserve(width_);
    const char* p = rowBytes(r);
    for (size_t c = 0; c < width_; ++c)
        p = decodeCellTo(p, texts_, others_, [&out](auto&&... a) { out.emplace_back(std::forward<decltype(a)>(a)...); });
}

QVariant PackedRows::cell(size_t r, size_t c) const
{
    const char* p = rowBytes(r);
    for (size_t i = 0; i < c; ++i)
        p = skipCell(p);
    QVariant v;
    decodeCellTo(p, texts_, others_, [&v](auto&&... a) { v = QVariant(std::forward<decltype(a)>(a)...); });
    return v;
}

void PackedRows::releaseBefore(size_t r)
{
    if (r >= starts_.size())
        return;
    for (size_t c = starts_[r].chunk; c-- > 0 && chunks_[c];)
        chunks_[c].reset();
}

RowPacker::RowPacker(size_t width) { set_.width_ = width; }

void RowPacker::sharedText(const QString& text)
{
    // A text block the set holds a copy of is never freed while the set is
    // made, so its address names that one text.
    const void* key = text.isNull() ? nullptr : text.isEmpty() ? reinterpret_cast<const void*>(1) : text.constData();
    Recent& recent = recent_[(quintptr(key) >> 4) % std::size(recent_)];
    if (!recent.used || recent.key != key) {
        auto found = sharedAt_.constFind(key);
        if (found == sharedAt_.cend()) {
            found = sharedAt_.insert(key, std::uint32_t(set_.texts_.size()));
            set_.texts_.push_back(text);
        }
        recent = {key, *found, true};
    }
    lastShared_ = recent.index;
    sharedIndex(lastShared_);
}

void RowPacker::ownUtf8(const char* p, int n)
{
    putBytes(PackedRows::OwnUtf8, p, std::uint32_t(n), size_t(n));
}

void RowPacker::ownText(const QChar* p, qsizetype n)
{
    putBytes(PackedRows::OwnText, p, std::uint32_t(n), size_t(n) * 2);
}

void RowPacker::other(const QVariant& v)
{
    set_.others_.push_back(v);
    otherIndex(lastOther());
}

void RowPacker::value(const QVariant& v)
{
    const int type = v.typeId();
    if (!v.isValid())
        null();
    else if (type == QMetaType::LongLong)
        integer(*static_cast<const qlonglong*>(v.constData()));
    else if (type == QMetaType::Double)
        real(*static_cast<const double*>(v.constData()));
    else if (type == qMetaTypeId<Currency>())
        money(*static_cast<const Currency*>(v.constData()));
    else if (v.metaType() == QMetaType::fromType<DateText::StoredDigits>())
        digits(static_cast<const DateText::StoredDigits*>(v.constData())->digits);
    else if (type == QMetaType::QString) {
        const auto* s = static_cast<const QString*>(v.constData());
        // A text that is shared already (a repeat) is kept once; one of
        // its own is copied.
        if (s->isNull() || s->data_ptr().isShared() || s->isEmpty())
            sharedText(*s);
        else
            ownText(s->constData(), s->size());
    } else
        other(v);
}

void RowPacker::newBlock(size_t bytes)
{
    const size_t written = size_t(at_ - rowAt_);
    const size_t size = std::max(PackedRows::ChunkBytes, 2 * (written + bytes));
    // Not zeroed: a page is touched only when a row is written into it.
    std::unique_ptr<char[]> block(new char[size]);
    char* begin = block.get();
    if (written)
        std::memcpy(begin, rowAt_, written);
    // A block that held only the start of this row held nothing else.
    if (rowAt_ && rowAt_ == set_.chunks_.back().get())
        set_.chunks_.back() = std::move(block);
    else
        set_.chunks_.push_back(std::move(block));
    rowAt_ = begin;
    at_ = begin + written;
    end_ = begin + size;
}

void RowPacker::endRow()
{
    if (!rowAt_)
        newBlock(0);  // a set of rows without cells still has its rows
    set_.starts_.push_back({std::uint32_t(set_.chunks_.size() - 1), std::uint32_t(rowAt_ - set_.chunks_.back().get())});
    rowAt_ = at_;
}

PackedRows RowPacker::finish()
{
    sharedAt_.clear();
    return std::move(set_);
}
