#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// What the pinyin-input servers share: how a typed text finds dictionary
// entries, and the list from which the user picks one when it finds several.

class Connection;
class Recordset;

namespace PinyinLookup {

// One dictionary entry the typed text found.
struct Entry {
    QString code;
    QString name;
    QString inputCode;
    QVariant extra;  // what a server needs besides (the drug lookup: its alias flag)
};

class Collector;

// A growing array of plain values (bytes, row numbers) that grows in place
// through realloc: a long list's blocks are large enough to be mapped
// pages of their own, which realloc moves rather than copies, so each page
// is touched once where doubling a vector touches the old pages again and
// a new block's. (A page touched for the first time is costly on a slow
// machine, and a first lookup meets only such pages.)
template <typename T>
class GrowingArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    GrowingArray& operator=(GrowingArray&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~GrowingArray() { std::free(data_); }

    size_t size() const { return size_; }
    const T* data() const { return data_; }
    const T& operator[](size_t i) const { return data_[i]; }
    void reserve(size_t n)
    {
        if (n <= capacity_)
            return;
        T* grown = static_cast<T*>(std::realloc(data_, n * sizeof(T)));
        if (!grown)
            throw std::bad_alloc();
        data_ = grown;
        capacity_ = n;
    }
    void append(const T* values, size_t n)
    {
        if (size_ + n > capacity_)
            reserve(std::max({2 * capacity_, size_ + n, size_t(64)}));
        if (n)
            std::memcpy(data_ + size_, values, n * sizeof(T));
        size_ += n;
    }
    void push_back(T value) { append(&value, 1); }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The entries a lookup offers in its pick list. A short typed text finds
// thousands, of which the list shows a screenful: the texts of the rows read
// from the store are kept as their UTF-8 bytes, one block for all, and made
// into QStrings one entry at a time as they are asked for.
//
// A list is a handle: its copies share the entries. A lookup's list may be
// handed over before all its rows are read (a long one is shown as soon as
// its first screenful is known); readMore() then reads further rows into
// every copy, and the entries already there keep their places, except that
// an entry whose input code or code is the typed text goes in after the
// exactCount() ones before it.
class EntryList
{
public:
    EntryList() = default;
    // Entries as they are, shared and never copied.
    explicit EntryList(std::shared_ptr<const std::vector<Entry>> entries);

    size_t size() const;
    bool empty() const { return size() == 0; }
    Entry operator[](size_t i) const;
    // One text of entry i: 0 code, 1 name, 2 input code.
    QString text(size_t i, int field) const;
    // How many of the first entries have the typed text itself as input code or code.
    size_t exactCount() const;

    // Whether every row the lookup finds has been read.
    bool complete() const;
    // Reads up to `rows` further rows (a row adds at most one entry);
    // answers complete(). A failure to read is raised, and ends the reading.
    bool readMore(size_t rows) const;
    // Reads until the list holds `entries` entries or is complete.
    void fill(size_t entries) const;
    void readAll() const { fill(size_t(-1)); }
    // Ends the reading where it is (the store's statement finished): the
    // list is complete with the entries read so far.
    void stop() const;

    class const_iterator
    {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        const_iterator(const EntryList* list, size_t i) : list_(list), i_(i) {}
        Entry operator*() const { return (*list_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const EntryList* list_;
        size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend class Collector;
    std::shared_ptr<const std::vector<Entry>> whole_;
    std::shared_ptr<Collector> packed_;
};

// The list handed to the pick list: shared, since the dialog and the lookup
// may let go of it in either order. Made from a list or from entries as
// they are.
class Entries
{
public:
    Entries() = default;
    Entries(std::shared_ptr<const EntryList> list) : list_(std::move(list)) {}
    Entries(std::shared_ptr<const std::vector<Entry>> entries)
        : list_(std::make_shared<const EntryList>(std::move(entries)))
    {
    }
    const EntryList& operator*() const { return *list_; }
    const EntryList* operator->() const { return list_.get(); }

private:
    std::shared_ptr<const EntryList> list_;
};

// LIKE patterns for the typed text, the text's own % _ [ and \ escaped with
// a backslash, so that whatever the user typed is matched letter for letter
// ("... like ? escape '\'"). Surrounding blanks are dropped first.
QString prefixPattern(const QString& typed);    // begins with
QString containsPattern(const QString& typed);  // holds anywhere

// The condition "input code or code begins with the typed text, or name
// holds it" on the three columns, its parameters appended to params. The
// hospital's server gets the LIKE patterns above; the embedded store gets
// its HISTEXT matching functions, which give the same rows without a
// pattern matcher run three times on every row.
QString matchCondition(const Connection& connection, const QString& inputColumn, const QString& codeColumn,
                       const QString& nameColumn, const QString& typed, QVariantList& params);

// The entries of a lookup's rows, whose first three columns are code, name
// and input code.
std::vector<Entry> entriesOf(const Recordset& rows);

// Entries in the order the dictionary gave them, each code and name once;
// those whose input code or code is the typed text itself come first.
std::vector<Entry> ordered(std::vector<Entry> entries, const QString& typed);

// ordered() one entry at a time, for rows read straight from the store.
class Collector
{
public:
    explicit Collector(const QString& typed);
    ~Collector();
    Collector(Collector&&) noexcept;
    Collector& operator=(Collector&&) noexcept;

    void reserve(qsizetype rows);
    void add(const Entry& e);
    // An entry given as the UTF-8 bytes of its code, name and input code.
    void addUtf8(const QByteArrayView* texts);
    // Rows still to be read after those added: each call hands up to `rows`
    // rows to the collector's addUtf8 and answers whether any may remain.
    // The list taken reads them as it is shown; a collector destroyed or
    // stopped first lets go of the function (and the statement it reads).
    using More = std::function<bool(size_t rows, Collector& into)>;
    void readLater(More more);
    // The entries added so far, in ordered()'s order; the collector is then empty.
    std::vector<Entry> take();
    EntryList takeList();

private:
    friend class EntryList;
    // A kept row's text f (code, name or input code) as its UTF-8 bytes.
    QByteArrayView field(size_t row, int f) const;
    // Entry i of the list (exact ones first) as its row.
    size_t rowOf(size_t i) const;
    // Whether a row's input code or code (its texts as addUtf8 takes them) is the typed text.
    bool isExact(const QByteArrayView* texts) const;
    void rehash(size_t size);
    bool readMore(size_t rows);
    void stop();

    QString wanted_;
    QByteArray wantedUtf8_;
    QByteArray wantedFolded_;  // ASCII typed text in lower case, else empty
    // Every row added, duplicates dropped: texts_ holds code, name and input
    // code of each row in turn; starts_[3 * row + field] is where a text
    // begins, the next start (or the block's end) where it ends. extras_ is
    // empty when no entry has one. exact_ and rest_ the rows in their order.
    GrowingArray<char> texts_;
    GrowingArray<quint32> starts_;
    std::vector<QVariant> extras_;
    size_t rows_ = 0;
    GrowingArray<quint32> exact_;
    GrowingArray<quint32> rest_;
    // Code and name of every row kept, as an open-addressed table of
    // {hash, row + 1} (0: a free slot). A short typed text finds thousands
    // of rows; a set of text pairs would copy both texts of each and
    // allocate as it grows. Dropped once all rows are read.
    struct Slot {
        quint32 hash;  // the low half of the texts' hash, enough to place and to tell most apart
        quint32 ref;
    };
    std::vector<Slot> seen_;
    size_t kept_ = 0;
    More more_;
};

// The entry the server settles on: none when nothing was found, the one
// entry when one was found, else the one the user picks from the list (none
// when the user closes the list without a pick).
std::optional<Entry> settle(std::vector<Entry> entries, const QString& title);
std::optional<Entry> settle(EntryList entries, const QString& title);

// Looks the typed text up in one class of an item dictionary table (columns
// item_class, item_code, item_name, input_code): input code or code beginning
// with it, or name holding it; then settles on one entry. table and
// orderBy are the server's own constants, never outside text.
std::optional<Entry> findClassItem(const QString& table, const QString& orderBy,
                                   const QString& itemClass, const QString& typed,
                                   const QString& chooserTitle);

// Whether findClassItem looks a typed text up through the dictionary's name
// search where it can (the default), or matches every row of the class; the
// entries found are the same either way, which the tests compare.
void useNameSearch(bool use);

// Shows the list of several entries (through PickerServices, whose Qt list is
// PinyinChoiceDialog in core) and returns the picked row, -1 when none.
int choose(const QString& title, const Entries& entries);

}  // namespace PinyinLookup
