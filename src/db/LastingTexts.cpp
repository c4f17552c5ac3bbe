#include "db/LastingTexts.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace {

// Memory is taken in blocks of this size as texts come, so a program that
// reads few texts holds little.
constexpr std::size_t BlockBytes = 32 * 1024;

// The table's first size: the start-up dictionaries keep some two hundred
// texts, which this holds at half full without the table made again.
constexpr std::size_t FirstSlots = 512;

// A text is kept only while its characters and bytes fit in one block
// (which also keeps its counts within an entry's); a longer one, which no
// list repeats, is made as usual.
constexpr std::size_t pieceBytes(std::size_t units, int bytes)
{
    return units * sizeof(QChar) + std::size_t(bytes);
}

// The slot a hash starts at, and the check kept of it.
quint32 folded(quint64 hash)
{
    return quint32(hash ^ (hash >> 32));
}

// Decodes bytes[k..] into text[k..] where they are ASCII and two- and
// three-byte sequences well formed, which every Chinese name is: the
// general decoder, set up anew for each text, cost several times the
// decoding of a short one. False, with `text` to be written again, at
// anything else (a longer sequence, a malformed one, a byte-order mark),
// which is left to the general decoder whole. units counts the zero after.
bool decodeCommon(const unsigned char* u, int bytes, int k, QChar* text, std::size_t& units)
{
    int out = k;
    while (k < bytes) {
        const unsigned c = u[k];
        if (c < 0x80) {
            text[out++] = QChar(char16_t(c));
            ++k;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (bytes - k < 2 || (u[k + 1] & 0xC0) != 0x80)
                return false;
            text[out++] = QChar(char16_t(((c & 0x1F) << 6) | (u[k + 1] & 0x3F)));
            k += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (bytes - k < 3 || (u[k + 1] & 0xC0) != 0x80 || (u[k + 2] & 0xC0) != 0x80)
                return false;
            const unsigned ch = ((c & 0x0F) << 12) | ((u[k + 1] & 0x3F) << 6) | (u[k + 2] & 0x3F);
            // Overlong, a surrogate's half, a byte-order mark.
            if (ch < 0x800 || (ch >= 0xD800 && ch <= 0xDFFF) || ch == 0xFEFF)
                return false;
            text[out++] = QChar(char16_t(ch));
            k += 3;
        } else {
            return false;
        }
    }
    units = std::size_t(out) + 1;
    return true;
}

}  // namespace

LastingTexts::LastingTexts(std::size_t maxTexts, std::size_t maxUnits) : maxTexts_(maxTexts), maxUnits_(maxUnits) {}

LastingTexts::~LastingTexts() = default;

LastingTexts& LastingTexts::process()
{
    // Never destroyed: texts handed out may be held by objects that are
    // destroyed after it at exit. At most some 2.5 MB in all (characters,
    // bytes and the table that finds them); a ward's lists repeat far fewer
    // texts than that.
    static LastingTexts* const texts = new LastingTexts(16 * 1024, 256 * 1024);
    return *texts;
}

std::size_t LastingTexts::units() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return units_;
}

char* LastingTexts::room(std::size_t n, std::size_t align)
{
    const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(block_) % align) % align;
    if (!block_ || pad + n > blockLeft_) {
        blocks_.push_back(std::make_unique<char[]>(BlockBytes));
        block_ = blocks_.back().get();
        blockLeft_ = BlockBytes;
        return room(n, align);
    }
    char* at = block_ + pad;
    block_ += pad + n;
    blockLeft_ -= pad + n;
    return at;
}

void LastingTexts::giveBack(std::size_t n)
{
    block_ -= n;
    blockLeft_ += n;
}

void LastingTexts::grow()
{
    std::vector<Entry> old(entries_.empty() ? FirstSlots : entries_.size() * 2);
    old.swap(entries_);
    const std::size_t mask = entries_.size() - 1;
    for (const Entry& e : old) {
        if (!e.text)
            continue;
        std::size_t i = e.hash & mask;
        while (entries_[i].text)
            i = (i + 1) & mask;
        entries_[i] = e;
    }
}

QString LastingTexts::text(const char* utf8, int bytes, quint64 hash)
{
    if (bytes <= 0)
        return QString::fromUtf8(utf8, bytes);
    if (std::size_t(bytes) > BlockBytes)
        return QString::fromUtf8(utf8, bytes);
    const quint32 check = folded(hash);
    std::lock_guard<std::mutex> guard(lock_);
    if (!entries_.empty()) {
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = check & mask; entries_[i].text; i = (i + 1) & mask) {
            const Entry& e = entries_[i];
            if (e.hash == check && e.bytes == bytes && std::memcmp(e.utf8(), utf8, std::size_t(bytes)) == 0)
                return QString::fromRawData(e.text, e.units);
        }
    }
    if (used_ >= maxTexts_)
        return QString::fromUtf8(utf8, bytes);
    // A text has at most a character for every byte: the characters are
    // written straight into a piece of kept memory of that room, without a
    // text made first, and what the piece did not need is given back.
    const std::size_t most = std::size_t(bytes) + 1;
    if (pieceBytes(most, bytes) > BlockBytes)
        return QString::fromUtf8(utf8, bytes);
    char* piece = room(pieceBytes(most, bytes), alignof(QChar));
    auto* text = reinterpret_cast<QChar*>(piece);
    // ASCII bytes are their characters one for one (a code, a number).
    const auto* u = reinterpret_cast<const unsigned char*>(utf8);
    int k = 0;
    for (; k < bytes && u[k] < 0x80; ++k)
        text[k] = QChar(char16_t(u[k]));
    std::size_t units = most;
    if (k < bytes && !decodeCommon(u, bytes, k, text, units)) {
        // Decoded as any text is, so that it is the very same characters (a
        // leading byte-order mark dropped, a malformed sequence read as the
        // replacement character).
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        units = std::size_t(decoder.appendToBuffer(text, QByteArrayView(utf8, bytes)) - text) + 1;
    }
    if (units_ + units > maxUnits_) {
        QString made(text, qsizetype(units - 1));
        giveBack(pieceBytes(most, bytes));
        return made;
    }
    if ((used_ + 1) * 2 > entries_.size())
        grow();
    text[units - 1] = QChar(0);  // as a text's own characters end
    // The bytes follow the characters and their zero.
    std::memcpy(piece + units * sizeof(QChar), utf8, std::size_t(bytes));
    giveBack(pieceBytes(most, bytes) - pieceBytes(units, bytes));
    const std::size_t mask = entries_.size() - 1;
    std::size_t i = check & mask;
    while (entries_[i].text)
        i = (i + 1) & mask;
    entries_[i] = {text, check, quint16(bytes), quint16(units - 1)};
    ++used_;
    units_ += units;
    return QString::fromRawData(text, qsizetype(units - 1));
}
