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

}  // namespace

const char* PackedRows::decodeCell(const char* p, QVariant& out, const PackedRows& set)
{
    const auto tag = Tag(std::uint8_t(*p++));
    switch (tag) {
    case Null:
        out = QVariant();
        return p;
    case Integer: {
        qint64 v;
        p = take(p, v);
        out = QVariant(qlonglong(v));
        return p;
    }
    case Real: {
        double v;
        p = take(p, v);
        out = QVariant(v);
        return p;
    }
    case Money: {
        qint64 v;
        p = take(p, v);
        const Currency amount = Currency::fromRaw(v);
        out = QVariant(QMetaType::fromType<Currency>(), &amount);
        return p;
    }
    case Digits: {
        quint64 v;
        p = take(p, v);
        const DateText::StoredDigits stored{v};
        out = QVariant(QMetaType::fromType<DateText::StoredDigits>(), &stored);
        return p;
    }
    case SharedText: {
        std::uint32_t i;
        p = take(p, i);
        out = QVariant(set.texts_[i]);
        return p;
    }
    case OwnText: {
        std::uint32_t n;
        p = take(p, n);
        out = QVariant(QString(reinterpret_cast<const QChar*>(p), qsizetype(n)));
        return p + size_t(n) * 2;
    }
    case Other: {
        std::uint32_t i;
        p = take(p, i);
        out = set.others_[i];
        return p;
    }
    }
    return p;
}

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
    }
    return p;
}

void PackedRows::decode(size_t r, std::vector<QVariant>& out) const
{
    out.resize(width_);
    const char* p = rowBytes(r);
    for (size_t c = 0; c < width_; ++c)
        p = decodeCell(p, out[c], *this);
}

QVariant PackedRows::cell(size_t r, size_t c) const
{
    const char* p = rowBytes(r);
    for (size_t i = 0; i < c; ++i)
        p = skipCell(p);
    QVariant v;
    decodeCell(p, v, *this);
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
    auto found = sharedAt_.constFind(key);
    if (found == sharedAt_.cend()) {
        found = sharedAt_.insert(key, std::uint32_t(set_.texts_.size()));
        set_.texts_.push_back(text);
    }
    lastShared_ = *found;
    sharedIndex(lastShared_);
}

void RowPacker::ownText(const QChar* p, qsizetype n)
{
    put(PackedRows::OwnText);
    const auto count = std::uint32_t(n);
    row_.append(reinterpret_cast<const char*>(&count), sizeof count);
    row_.append(reinterpret_cast<const char*>(p), size_t(n) * 2);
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

void RowPacker::endRow()
{
    if (set_.chunks_.empty() || used_ + row_.size() > PackedRows::ChunkBytes) {
        set_.chunks_.emplace_back(new char[std::max(PackedRows::ChunkBytes, row_.size())]);
        used_ = 0;
    }
    char* at = set_.chunks_.back().get() + used_;
    std::memcpy(at, row_.data(), row_.size());
    set_.starts_.push_back({std::uint32_t(set_.chunks_.size() - 1), std::uint32_t(used_)});
    used_ += row_.size();
    row_.clear();
}

PackedRows RowPacker::finish()
{
    sharedAt_.clear();
    return std::move(set_);
}
