#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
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

// The entries a lookup offers in its pick list. A short typed text finds
// thousands; the list shows them as they are, shared and never copied.
using Entries = std::shared_ptr<const std::vector<Entry>>;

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
    void reserve(qsizetype rows);
    void add(Entry e);
    // The entries added so far, in ordered()'s order; the collector is then empty.
    std::vector<Entry> take();

private:
    // The entry a slot of seen_ refers to.
    const Entry& at(quint32 ref) const;
    void rehash(size_t size);

    QString wanted_;
    std::vector<Entry> exact_;
    std::vector<Entry> rest_;
    // Code and name of every entry kept, as an open-addressed table of
    // {hash, ref}: ref 0 is a free slot, else 1 + 2 * index + (1 if exact).
    // A short typed text finds thousands of rows; a set of text pairs would
    // copy both texts of each and allocate as it grows.
    struct Slot {
        quint32 hash;  // the low half of the texts' hash, enough to place and to tell most apart
        quint32 ref;
    };
    std::vector<Slot> seen_;
    size_t kept_ = 0;
};

// The entry the server settles on: none when nothing was found, the one
// entry when one was found, else the one the user picks from the list (none
// when the user closes the list without a pick).
std::optional<Entry> settle(std::vector<Entry> entries, const QString& title);

// Looks the typed text up in one class of an item dictionary table (columns
// item_class, item_code, item_name, input_code): input code or code beginning
// with it, or name holding it; then settles on one entry. table and
// orderBy are the server's own constants, never outside text.
std::optional<Entry> findClassItem(const QString& table, const QString& orderBy,
                                   const QString& itemClass, const QString& typed,
                                   const QString& chooserTitle);

// Shows the list of several entries (through PickerServices, whose Qt list is
// PinyinChoiceDialog in core) and returns the picked row, -1 when none.
int choose(const QString& title, const Entries& entries);

}  // namespace PinyinLookup
