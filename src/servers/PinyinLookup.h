#pragma once

#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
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

// The entries a lookup offers in its pick list, those whose input code or
// code is the typed text first. A short typed text finds thousands, of which
// the list shows a screenful: a long list is handed over once its first
// screenful is read, and readAll() reads the rest (the list asks for it when
// it has been painted, or when the user moves past what it holds). An entry
// read later whose input code or code is the typed text goes in after the
// exactCount() ones before it; the others keep their places.
//
// A list is a handle: its copies share the entries.
class EntryList
{
public:
    EntryList() = default;
    // Entries as they are, shared and never copied.
    explicit EntryList(std::shared_ptr<const std::vector<Entry>> entries);

    size_t size() const;
    bool empty() const { return size() == 0; }
    const Entry& operator[](size_t i) const;
    // One text of entry i: 0 code, 1 name, 2 input code.
    QString text(size_t i, int field) const;
    // How many of the first entries have the typed text itself as input code or code.
    size_t exactCount() const;

    // Whether every row the lookup finds has been read.
    bool complete() const;
    // Reads the rows not read yet. A failure to read is raised, and ends
    // the reading.
    void readAll() const;
    // readAll() when the list holds fewer than `entries` entries.
    void fill(size_t entries) const;
    // Ends the reading where it is: the list is complete with the entries
    // read so far.
    void stop() const;

    class const_iterator
    {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        const_iterator(const EntryList* list, size_t i) : list_(list), i_(i) {}
        const Entry& operator*() const { return (*list_)[i_]; }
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
    std::shared_ptr<Collector> collected_;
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

    void add(const Entry& e);
    size_t size() const { return exact_.size() + rest_.size(); }
    // The rows still to be read after those added: `rest` adds them when
    // the list taken asks for them. A collector stopped first lets go of it.
    void readLater(std::function<void(Collector& into)> rest);
    // The entries added so far, and any still to be read, in ordered()'s
    // order; the collector is then empty.
    std::vector<Entry> take();
    EntryList takeList();

private:
    friend class EntryList;
    const Entry& at(size_t i) const { return i < exact_.size() ? exact_[i] : rest_[i - exact_.size()]; }
    // Whether a text is the typed one, as the store compares texts.
    bool isTyped(const QString& text) const;
    void readAll();
    void stop();

    QString wanted_;
    std::vector<Entry> exact_;
    std::vector<Entry> rest_;
    // Code and name of every entry added: an entry repeating one is dropped.
    QSet<QPair<QString, QString>> seen_;
    std::function<void(Collector& into)> more_;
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
