#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// Short texts that rows repeat (a ward, a unit, a doctor, an item class),
// each kept once for the rest of the process in memory that is never freed.
// A text handed out refers to that memory (QString::fromRawData), so copying
// or dropping it, which a list does for every cell it reads and shows, costs
// no count of references: that count is an atomic instruction, and it held
// the processor up on every cell. Such a text behaves as any other (a write
// to a copy gives that copy its own characters).
//
// The memory is bounded: past the bound a text is made as usual, with its
// own characters. The same bytes asked for again give the text kept before,
// so reading the same rows again takes no more memory.
class LastingTexts
{
public:
    // At most maxTexts texts of maxUnits UTF-16 code units in all (besides
    // each text's UTF-8 bytes, kept to find it again).
    LastingTexts(std::size_t maxTexts, std::size_t maxUnits);
    ~LastingTexts();
    LastingTexts(const LastingTexts&) = delete;
    LastingTexts& operator=(const LastingTexts&) = delete;

    // The one the program's connections share.
    static LastingTexts& process();

    // The text of UTF-8 bytes (as QString::fromUtf8 makes it); hash is any
    // hash of the bytes that the caller has at hand. The empty text is
    // never kept here.
    QString text(const char* utf8, int bytes, quint64 hash);

    // Code units kept so far.
    std::size_t units() const;

private:
    // A slot of the table: 16 bytes, so that the table a program's first
    // lists fill (some hundreds of texts) fits in two pages of memory, each
    // page touched for the first time being dear. The UTF-8 bytes follow
    // the text's characters (and their zero) in the kept memory.
    struct Entry
    {
        const QChar* text = nullptr;  // zero-terminated; null for a free slot
        quint32 hash = 0;             // the hash as folded to find the slot
        quint16 bytes = 0;
        quint16 units = 0;

        const char* utf8() const { return reinterpret_cast<const char*>(text + units + 1); }
    };
    static_assert(sizeof(Entry) == 16);
    // Room for n bytes in the arena, never moved nor freed.
    char* room(std::size_t n, std::size_t align);
    // The last n bytes of the last room taken, not needed after all.
    void giveBack(std::size_t n);
    void grow();

    mutable std::mutex lock_;
    std::size_t maxTexts_;
    std::size_t maxUnits_;
    std::size_t units_ = 0;
    std::vector<Entry> entries_;  // open addressing; size a power of two
    std::size_t used_ = 0;
    char* block_ = nullptr;
    std::size_t blockLeft_ = 0;
    // Blocks of this instance; the one of process() is never destroyed.
    std::vector<std::unique_ptr<char[]>> blocks_;
};
