#include "db/PackedRows.h"

#include "db/DateText.h"
#include "platform/BmpUtf8.h"

#include <QDateTime>
#include <QStringDecoder>

#include <cstring>
#include <type_traits>
#include <variant>

namespace {

template <typename T>
const char* take(const char* p, T& v)
{
    std::memcpy(&v, p, sizeof v);
    return p + sizeof v;
}

// The value at p, p moved past it.
template <typename T>
T next(const char*& p)
{
    T v;
    p = take(p, v);
    return v;
}

// A text kept as its UTF-8 bytes, made a QString where it is read.
struct Utf8Cell
{
    const char* p;
    qsizetype n;
};

// A date-time kept as the word Qt keeps it in (RowPacker::dateTime).
struct DateWord
{
    quint64 word;
};

static_assert(sizeof(QDateTime) == sizeof(quint64));

quint64 wordOf(const QDateTime& v)
{
    quint64 word;
    std::memcpy(&word, static_cast<const void*>(&v), sizeof word);
    return word;
}

// Qt marks a date-time held whole in its word by the word's low bit; one
// kept apart is a pointer, whose low bit is clear.
bool isShortWord(quint64 word) { return (word & 1) != 0; }

QDateTime dateTimeOf(DateWord w)
{
    // A default date-time is itself short: its word is written over with
    // nothing to give back.
    QDateTime v;
    std::memcpy(static_cast<void*>(&v), &w.word, sizeof w.word);
    return v;
}

// A date-time over the one the cell held, where that was short as well:
// no value made and copied in.
void dateTimeOver(QVariant& cell, DateWord w)
{
    if (cell.data_ptr().type() == QMetaType::fromType<QDateTime>() && cell.isDetached()) {
        auto* held = static_cast<QDateTime*>(const_cast<void*>(cell.constData()));
        if (isShortWord(wordOf(*held))) {
            std::memcpy(static_cast<void*>(held), &w.word, sizeof w.word);
            return;
        }
    }
    cell.setValue(dateTimeOf(w));
}

// A text of its own over the text the cell held: a list's names or codes,
// each its own row after row, are written into the room of the one before
// where no one else holds that, instead of a text allocated (and the one
// before freed) for every cell.
void textOver(QVariant& cell, Utf8Cell text)
{
    if (text.n > 0 && cell.isDetached() && cell.data_ptr().type() == QMetaType::fromType<QString>()) {
        auto& s = *static_cast<QString*>(const_cast<void*>(cell.constData()));
        if (s.isDetached() && s.capacity() >= text.n) {
            // Written in place and its length set as QString::resize sets
            // it (the characters, then the closing zero after them): the
            // two calls into the library to size it cost as much as
            // decoding a short name.
            QString::DataPointer& d = s.data_ptr();
            char16_t* const begin = d.data();
            // A list's names are Chinese or ASCII, which the general
            // decoder, made for any bytes, took twice as long over.
            const char16_t* end = decodeBmpUtf8(QByteArrayView(text.p, text.n), begin);
            if (!end) {
                // As QString::fromUtf8 decodes (a leading byte-order mark
                // dropped, a malformed sequence read as the replacement
                // character).
                QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                end = reinterpret_cast<const char16_t*>(
                    utf8.appendToBuffer(reinterpret_cast<QChar*>(begin), QByteArrayView(text.p, text.n)));
            }
            d.size = end - begin;
            begin[d.size] = u'\0';
            return;
        }
    }
    cell.setValue(QString::fromUtf8(text.p, text.n));
}

}  // namespace

const char* PackedRows::skipCell(const char* p)
{
    if (std::uint8_t(*p) >= OneByteText)
        return p + 1;
    switch (Tag(std::uint8_t(*p++))) {
    case Null:
        return p;
    case Integer:
    case Real:
    case Money:
    case Digits:
    case ShortDateTime:
        return p + 8;
    case SharedText:
    case Other:
    case Integer32:
    case WholeReal32:
    case Money32:
        return p + 4;
    case SharedText16:
        return p + 2;
    case ShortUtf8:
        return p + 1 + std::uint8_t(*p);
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

// One cell's value handed to `put` as the value itself (Null as
// std::monostate, a text kept as its bytes as those bytes, a value of
// another type as the QVariant kept).
template <typename Put>
inline const char* PackedRows::decodeCell(const char* p, Put&& put) const
{
    if (const auto tag = std::uint8_t(*p); tag >= OneByteText) {
        if (tag >= OneByteInteger)
            put(qlonglong(int(tag - OneByteInteger) + OneByteLow));
        else
            put(texts_[tag - OneByteText]);
        return p + 1;
    }
    switch (Tag(std::uint8_t(*p++))) {
    case Null:
        put(std::monostate());
        return p;
    case Integer:
        put(qlonglong(next<qint64>(p)));
        return p;
    case Integer32:
        put(qlonglong(next<qint32>(p)));
        return p;
    case Real:
        put(next<double>(p));
        return p;
    case WholeReal32:
        put(double(next<qint32>(p)));
        return p;
    case Money:
        put(Currency::fromRaw(next<qint64>(p)));
        return p;
    case Money32:
        put(Currency::fromRaw(next<qint32>(p)));
        return p;
    case Digits:
        put(DateText::StoredDigits{next<quint64>(p)});
        return p;
    case ShortDateTime:
        put(DateWord{next<quint64>(p)});
        return p;
    case SharedText:
        put(texts_[next<std::uint32_t>(p)]);
        return p;
    case SharedText16:
        put(texts_[next<std::uint16_t>(p)]);
        return p;
    case Other:
        put(others_[next<std::uint32_t>(p)]);
        return p;
    case OwnText: {
        const auto n = next<std::uint32_t>(p);
        put(QString(reinterpret_cast<const QChar*>(p), qsizetype(n)));
        return p + size_t(n) * 2;
    }
    case OwnUtf8: {
        const auto n = next<std::uint32_t>(p);
        put(Utf8Cell{p, qsizetype(n)});
        return p + n;
    }
    case ShortUtf8: {
        const auto n = next<std::uint8_t>(p);
        put(Utf8Cell{p, qsizetype(n)});
        return p + n;
    }
    }
    return p;
}

// Written over the value made before: a cell that held a value of the same
// type takes the new one in its place, as a list's rows mostly have the
// types of the row before.
inline const char* PackedRows::decodeInto(const char* p, QVariant& cell) const
{
    return decodeCell(p, [&cell](auto&& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
            if (cell.isValid())
                cell = QVariant();
        } else if constexpr (std::is_same_v<T, Utf8Cell>) {
            textOver(cell, v);
        } else if constexpr (std::is_same_v<T, DateWord>) {
            dateTimeOver(cell, v);
        } else if constexpr (std::is_same_v<T, QVariant>) {
            // A date-time, which most of these are, without a copy of the
            // value around it.
            if (v.metaType() == QMetaType::fromType<QDateTime>())
                cell.setValue(*static_cast<const QDateTime*>(v.constData()));
            else
                cell = v;
        } else {
            cell.setValue(std::forward<decltype(v)>(v));
        }
    });
}

void PackedRows::releaseBlocksBefore(size_t r)
{
    for (size_t c = starts_[r].chunk; c-- > 0 && chunks_[c];)
        chunks_[c].reset();
}

void PackedRows::decode(size_t r, std::vector<QVariant>& out) const
{
    out.resize(width_);
    const char* p = rowBytes(r);
    for (QVariant& cell : out)
        p = decodeInto(p, cell);
}

inline size_t PackedRows::shortKey(const char* p, std::uint64_t& key)
{
    const auto tag = std::uint8_t(*p);
    key = tag;
    if (tag >= OneByteText || tag == Null)
        return 1;
    switch (Tag(tag)) {
    case SharedText:
    case Other:
    case Integer32:
    case WholeReal32:
    case Money32: {
        std::uint32_t v;
        std::memcpy(&v, p + 1, sizeof v);
        key |= std::uint64_t(v) << 8;
        return 1 + sizeof v;
    }
    case SharedText16: {
        std::uint16_t v;
        std::memcpy(&v, p + 1, sizeof v);
        key |= std::uint64_t(v) << 8;
        return 1 + sizeof v;
    }
    default:
        key = NoKey;
        return 0;
    }
}

void PackedRows::decodeOver(size_t r, std::vector<QVariant>& out, std::vector<std::uint64_t>& held) const
{
    out.resize(width_);
    held.resize(width_, NoKey);
    const char* p = rowBytes(r);
    for (size_t c = 0; c < width_; ++c) {
        std::uint64_t key;
        const size_t bytes = shortKey(p, key);
        if (key == held[c] && bytes) {
            p += bytes;
            continue;
        }
        p = decodeInto(p, out[c]);
        held[c] = key;
    }
}

void PackedRows::decodeNew(size_t r, std::vector<QVariant>& out) const
{
    out.reserve(width_);
    const char* p = rowBytes(r);
    for (size_t c = 0; c < width_; ++c) {
        p = decodeCell(p, [&out](auto&& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                out.emplace_back();
            else if constexpr (std::is_same_v<T, Utf8Cell>)
                out.emplace_back(QString::fromUtf8(v.p, v.n));
            else if constexpr (std::is_same_v<T, DateWord>)
                out.emplace_back(dateTimeOf(v));
            else if constexpr (std::is_same_v<T, Currency> || std::is_same_v<T, DateText::StoredDigits>)
                out.emplace_back(QMetaType::fromType<T>(), &v);
            else
                out.emplace_back(std::forward<decltype(v)>(v));
        });
    }
}

void PackedRows::view(size_t r, CellView* out) const
{
    const char* p = rowBytes(r);
    for (size_t c = 0; c < width_; ++c) {
        CellView& cell = out[c];
        // An own text of UTF-16 characters is viewed where it lies: decodeCell
        // makes a QString of it.
        if (*p == char(OwnText)) {
            const auto n = next<std::uint32_t>(++p);
            cell.kind = CellView::Utf16;
            cell.utf16 = reinterpret_cast<const char16_t*>(p);
            cell.length = qsizetype(n);
            p += size_t(n) * 2;
            continue;
        }
        p = decodeCell(p, [&cell](auto&& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                cell.kind = CellView::Null;
            } else if constexpr (std::is_same_v<T, qlonglong>) {
                cell.kind = CellView::Integer;
                cell.integer = v;
            } else if constexpr (std::is_same_v<T, double>) {
                cell.kind = CellView::Real;
                cell.real = v;
            } else if constexpr (std::is_same_v<T, Currency>) {
                cell.kind = CellView::Money;
                cell.money = v.raw();
            } else if constexpr (std::is_same_v<T, DateText::StoredDigits>) {
                cell.kind = CellView::Digits;
                cell.digits = v.digits;
            } else if constexpr (std::is_same_v<T, DateWord>) {
                cell.kind = CellView::DateWord;
                cell.word = v.word;
            } else if constexpr (std::is_same_v<T, Utf8Cell>) {
                cell.kind = CellView::Utf8;
                cell.utf8 = v.p;
                cell.length = v.n;
            } else if constexpr (std::is_same_v<T, QVariant>) {
                cell.kind = CellView::Other;
                cell.other = &v;
            } else if constexpr (std::is_same_v<T, QString> && std::is_lvalue_reference_v<decltype(v)>) {
                cell.kind = CellView::Text;
                cell.text = &v;
            } else {
                Q_UNREACHABLE();  // own texts are taken above
            }
        });
    }
}

QVariant PackedRows::valueOf(const CellView& cell)
{
    switch (cell.kind) {
    case CellView::Null:
        return QVariant();
    case CellView::Integer:
        return QVariant(qlonglong(cell.integer));
    case CellView::Real:
        return QVariant(cell.real);
    case CellView::Money:
        return QVariant::fromValue(Currency::fromRaw(cell.money));
    case CellView::Digits:
        return QVariant::fromValue(DateText::StoredDigits{cell.digits});
    case CellView::DateWord:
        return QVariant(dateTimeOf(DateWord{cell.word}));
    case CellView::Text:
    case CellView::Utf8:
    case CellView::Utf16:
        return QVariant(textOf(cell));
    case CellView::Other:
        // As decode() holds it: a date-time as a value of its own.
        if (cell.other->metaType() == QMetaType::fromType<QDateTime>())
            return QVariant(*static_cast<const QDateTime*>(cell.other->constData()));
        return *cell.other;
    }
    return QVariant();
}

QString PackedRows::textOf(const CellView& cell)
{
    switch (cell.kind) {
    case CellView::Text:
        return *cell.text;
    case CellView::Utf16:
        return QString(reinterpret_cast<const QChar*>(cell.utf16), cell.length);
    case CellView::Utf8: {
        if (cell.length == 0)
            return QString::fromUtf8(cell.utf8, 0);
        // As decode() makes it (textOver): the fast decoder where it
        // reads the bytes, the general one as QString::fromUtf8 otherwise.
        QString text(cell.length, Qt::Uninitialized);
        char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
        if (const char16_t* end = decodeBmpUtf8(QByteArrayView(cell.utf8, cell.length), begin)) {
            text.truncate(end - begin);
            return text;
        }
        return QString::fromUtf8(cell.utf8, cell.length);
    }
    default:
        return QString();
    }
}

QVariant PackedRows::cell(size_t r, size_t c) const
{
    const char* p = rowBytes(r);
    for (size_t i = 0; i < c; ++i)
        p = skipCell(p);
    QVariant v;
    decodeInto(p, v);
    return v;
}

RowPacker::RowPacker(size_t width) { set_.width_ = width; }

void RowPacker::sharedText(const QString& text, bool charactersMayChange)
{
    // A text is found again by where its characters are: a counted block
    // the set holds a copy of is neither freed nor written while the set is
    // made, and a lasting text's characters never change. Characters a
    // caller lent (QString::fromRawData) may be written over: a text found
    // by them is compared too.
    const void* key = text.isNull() ? nullptr : text.isEmpty() ? reinterpret_cast<const void*>(1) : text.constData();
    auto same = [&](std::uint32_t i) {
        const QString& kept = set_.texts_[i];
        return kept.size() == text.size() && kept.isNull() == text.isNull() && (!charactersMayChange || kept == text);
    };
    Recent& recent = recent_[(quintptr(key) >> 4) % std::size(recent_)];
    if (!recent.used || recent.key != key || !same(recent.index)) {
        auto found = sharedAt_.find(key);
        if (found == sharedAt_.end() || !same(*found)) {
            const auto index = std::uint32_t(set_.texts_.size());
            // Lent characters are copied: a copy of the text would go on
            // showing whatever is written there later.
            set_.texts_.push_back(charactersMayChange ? QString(text.constData(), text.size()) : text);
            found = sharedAt_.insert(key, index);
        }
        recent = {key, *found, true};
    }
    lastShared_ = recent.index;
    sharedIndex(lastShared_);
}

void RowPacker::ownUtf8(const char* p, int n)
{
    if (n <= 0xFF) {
        room(2 + size_t(n));
        *at_++ = char(PackedRows::ShortUtf8);
        *at_++ = char(std::uint8_t(n));
        if (n)
            std::memcpy(at_, p, size_t(n));
        at_ += n;
        return;
    }
    putBytes(PackedRows::OwnUtf8, p, std::uint32_t(n), size_t(n));
}

void RowPacker::ownText(const QChar* p, qsizetype n)
{
    putBytes(PackedRows::OwnText, p, std::uint32_t(n), size_t(n) * 2);
}

quint64 RowPacker::dateTime(const QDateTime& v)
{
    const quint64 word = wordOf(v);
    if (isShortWord(word)) {
        dateWord(word);
        return word;
    }
    other(QVariant(v));
    return 0;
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
    else if (type == QMetaType::QDateTime)
        dateTime(*static_cast<const QDateTime*>(v.constData()));
    else if (type == QMetaType::QString) {
        const auto* s = static_cast<const QString*>(v.constData());
        // A text that is shared already (a repeat) is kept once; one of
        // its own is copied.
        if (s->isNull() || s->isEmpty())
            sharedText(*s);
        else if (s->data_ptr().isShared())
            sharedText(*s, !s->data_ptr().isMutable());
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
