#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <vector>

// Text comparison as the hospital's SQL Server databases do it by default:
// letter case does not count (simple Unicode case folding) and trailing blanks
// do not count. The embedded store registers it as the HISTEXT collation; the
// recordset's Filter and Sort use the same rules.
namespace HisText {

// <0, 0, >0.
int compare(QStringView a, QStringView b);
// The same on UTF-8 bytes, for the collation callback.
int compareUtf8(const char* a, qsizetype aLength, const char* b, qsizetype bLength);

// SQL Server LIKE: % any run, _ any one character, case ignored, trailing
// blanks of the value ignored (those of the pattern count). escape, when not
// null, makes the next pattern character literal.
bool like(QStringView value, QStringView pattern, QChar escape = QChar());

// A LIKE pattern read and folded once for many values, with like()'s
// answers: the store's LIKE keeps one per statement while the pattern stays.
class LikePattern
{
public:
    explicit LikePattern(QStringView pattern, QChar escape = QChar());
    bool matches(QStringView value) const;
    // matches() on the value's UTF-8 bytes, without a text made of them, for
    // a pattern that is a start to match and then %. Nothing when the pattern
    // is of another form or the bytes are not well-formed UTF-8 (or begin
    // with a byte-order mark): matches() on the decoded text decides those.
    std::optional<bool> matchesUtf8(const char* value, qsizetype valueLength) const
    {
        if (!start_)
            return std::nullopt;
        return startMatchesUtf8(value, valueLength);
    }
    QChar escape() const { return escape_; }

private:
    std::optional<bool> startMatchesUtf8(const char* value, qsizetype valueLength) const;

    enum Kind { Literal, One, Run };
    struct Item
    {
        Kind kind;
        char32_t c;
    };
    std::vector<Item> items_;
    QChar escape_;
    // The items before a final run, ending in a literal that is no blank:
    // the value's trailing blanks can then never decide, and the value only
    // has to begin with them.
    bool start_ = false;
    // The start's own UTF-8 when it is literal text: a value that begins
    // with these bytes matches without a code point decoded.
    std::string startBytes_;
};

// like() with a pattern of literal text alone, on UTF-8 bytes: whether the
// value begins with (holds) the text. The same answers as like(value, text
// + "%") and like(value, "%" + text + "%") with every pattern character of
// the text escaped, without building the pattern; the pinyin lookups run
// them on every row of a dictionary.
bool startsWithUtf8(const char* value, qsizetype valueLength, const char* text, qsizetype textLength);
bool containsUtf8(const char* value, qsizetype valueLength, const char* text, qsizetype textLength);

// The texts that begin with text (as startsWithUtf8 sees it) are exactly
// those from `from` up to, not including, `below` in this order, so an index
// in the HISTEXT order finds them by range. None when text is empty, ends
// with a blank, holds a lone surrogate, or its last letter has no next code
// point that folds to itself.
struct PrefixRange
{
    QString from;
    QString below;
};
std::optional<PrefixRange> prefixRange(QStringView text);

// Whether an FTS5 trigram index (SQLite's own case folding) finds every
// value that holds text as containsUtf8 sees it: text has three code points
// at least, and each of them is one whose every case form (as compare()
// folds them) the tokenizer folds alike: printable ASCII, Chinese and the
// scripts beside it without case, and the full-width forms of ASCII.
bool foldsAsTrigramIndex(QStringView text);

// A literal text folded once and then looked for in many UTF-8 values, with
// the answers of startsWithUtf8 and containsUtf8 and no work per value but
// the comparing: the pinyin lookups' store function keeps one per statement.
class FoldedText
{
public:
    FoldedText(const char* text, qsizetype textLength);
    bool beginsUtf8(const char* value, qsizetype valueLength) const;
    bool inUtf8(const char* value, qsizetype valueLength) const;

private:
    bool at(const unsigned char* p, const unsigned char* end) const;
    std::vector<char32_t> folded_;
};

} // namespace HisText
