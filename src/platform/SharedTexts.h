#pragma once

#include <QHash>
#include <QString>

#include <cstring>
#include <iterator>

// A list that repeats a handful of values (quantities, prices, days) over
// thousands of lines: each value's text is made once and shared by every
// line that shows it, which saves the formatting and the memory of a text a
// cell.
template <typename Key>
class SharedTexts
{
public:
    template <typename Make>
    const QString& of(const Key& key, Make make)
    {
        // The values met lately are found again without the table's search.
        Recent& recent = recent_[qHash(key) % std::size(recent_)];
        if (recent.text && recent.key == key)
            return *recent.text;
        auto it = texts_.find(key);
        if (it == texts_.end()) {
            it = texts_.emplace(key, make());
            // The table may have moved its texts to make room.
            for (Recent& r : recent_)
                r.text = nullptr;
        }
        recent.key = key;
        recent.text = &*it;
        return *it;
    }

private:
    struct Recent
    {
        Key key{};
        const QString* text = nullptr;
    };
    QHash<Key, QString> texts_;
    Recent recent_[16];
};

// A double as a key of SharedTexts: its bits, so that each distinct value
// (0 and -0 apart, as their texts may be) has its own text.
inline quint64 bitsOf(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
