#include "platform/PackedTexts.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(PackedTexts) == 8, "a grid keeps one a row");

namespace {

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

QTypedArrayData<char16_t>* PackedTexts::made(qsizetype size, char16_t** chars)
{
    auto [d, data] = Data::allocate(size);
    if (!d)
        qBadAlloc();
    // A row keeps the block alone: its texts start where the block's data does.
    Q_ASSERT(data == PackedTexts::chars(d));
    *chars = data;
    return d;
}

void PackedTexts::release(Data* d) noexcept
{
    if (!d->deref())
        Data::deallocate(d);
}

PackedTexts PackedTexts::copiedString(const QString& packed)
{
    return packed.isEmpty() ? PackedTexts() : copied(packed);
}

PackedTexts PackedTexts::copied(QStringView layout)
{
    PackedTexts row;
    if (layout.isEmpty())
        return row;
    char16_t* p = nullptr;
    row.d_ = made(layout.size(), &p);
    std::memcpy(p, layout.utf16(), size_t(layout.size()) * sizeof(char16_t));
    return row;
}

QStringView PackedTexts::text(int col) const
{
    return d_ && col >= 0 ? plainText(chars(d_), col) : QStringView();
}

QString PackedTexts::plainString() const&
{
    return PackedTexts(*this).plainString();
}

bool PackedTexts::operator==(const PackedTexts& other) const
{
    const int n = std::max(count(), other.count());
    for (int c = 0; c < n; ++c)
        if (text(c) != other.text(c))
            return false;
    return true;
}

std::optional<QString> packedRow(const QStringView* texts, int count, QStringView ready)
{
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
        char16_t* p = reinterpret_cast<char16_t*>(packed.data());
        p[0] = char16_t(count);
        char16_t* out = p + 1 + count;
        qsizetype end = 0;
        for (int c = 0; c < count; ++c) {
            const qsizetype size = texts[c].size();
            if (size > 0)
                std::memcpy(out + end, texts[c].utf16(), size_t(size) * sizeof(char16_t));
            end += size;
            p[1 + c] = char16_t(end);
        }
    }
    return packed;
}

