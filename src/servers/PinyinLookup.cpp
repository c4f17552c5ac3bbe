#include "servers/PinyinLookup.h"

#include "db/Connection.h"
#include "db/HisText.h"
#include "db/Schema.h"
#include "servers/PickerServices.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace PinyinLookup {

namespace {

bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

char asciiFolded(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

QString escaped(const QString& typed)
{
    QString out;
    for (const QChar c : typed.trimmed()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')
            || c == QLatin1Char('['))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

}  // namespace

QString prefixPattern(const QString& typed)
{
    return escaped(typed) + QLatin1Char('%');
}

QString containsPattern(const QString& typed)
{
    return QLatin1Char('%') + escaped(typed) + QLatin1Char('%');
}

QString matchCondition(const Connection& connection, const QString& inputColumn, const QString& codeColumn,
                       const QString& nameColumn, const QString& typed, QVariantList& params)
{
    if (connection.backend() == QLatin1String("sqlite")) {
        const QString text = typed.trimmed();
        params << text;
        return QStringLiteral("histext_lookup(%1, %2, %3, ?)").arg(inputColumn, codeColumn, nameColumn);
    }
    params << prefixPattern(typed) << prefixPattern(typed) << containsPattern(typed);
    return QStringLiteral("%1 like ? escape '\\' or %2 like ? escape '\\' or %3 like ? escape '\\'")
        .arg(inputColumn, codeColumn, nameColumn);
}

std::vector<Entry> entriesOf(const Recordset& rows)
{
    std::vector<Entry> found;
    const qint64 count = rows.rowCountUnfiltered();
    found.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const std::vector<QVariant>& row = rows.rowValues(i);
        found.push_back({row[0].toString(), row[1].toString(), row[2].toString(), QVariant()});
    }
    return found;
}

EntryList::EntryList(std::shared_ptr<const std::vector<Entry>> entries) : whole_(std::move(entries)) {}

size_t EntryList::size() const
{
    return whole_ ? whole_->size() : packed_ ? packed_->exact_.size() + packed_->rest_.size() : 0;
}

size_t EntryList::exactCount() const
{
    return packed_ ? packed_->exact_.size() : 0;
}

QString EntryList::text(size_t i, int field) const
{
    if (whole_) {
        const Entry& e = (*whole_)[i];
        return field == 0 ? e.code : field == 1 ? e.name : e.inputCode;
    }
    return QString::fromUtf8(packed_->field(packed_->rowOf(i), field));
}

Entry EntryList::operator[](size_t i) const
{
    if (whole_)
        return (*whole_)[i];
    const size_t row = packed_->rowOf(i);
    return {text(i, 0), text(i, 1), text(i, 2), row < packed_->extras_.size() ? packed_->extras_[row] : QVariant()};
}

bool EntryList::complete() const
{
    return !packed_ || !packed_->more_;
}

bool EntryList::readMore(size_t rows) const
{
    return !packed_ || packed_->readMore(rows);
}

void EntryList::fill(size_t entries) const
{
    // Rows repeating an entry add none: read on until enough are there.
    while (!complete() && size() < entries)
        readMore(std::max<size_t>(entries - size(), 64));
}

void EntryList::stop() const
{
    if (packed_)
        packed_->stop();
}

namespace {

// The bytes of an ASCII text with its letters in lower case; empty for any other.
QByteArray asciiFoldedOrEmpty(const QByteArray& utf8)
{
    QByteArray folded;
    for (const char c : utf8) {
        if (!isAscii(c))
            return QByteArray();
        folded += asciiFolded(c);
    }
    return folded;
}

}  // namespace

Collector::Collector(const QString& typed)
    : wanted_(typed.trimmed()), wantedUtf8_(wanted_.toUtf8()), wantedFolded_(asciiFoldedOrEmpty(wantedUtf8_))
{
}
Collector::~Collector() = default;
Collector::Collector(Collector&&) noexcept = default;
Collector& Collector::operator=(Collector&&) noexcept = default;

void Collector::reserve(qsizetype rows)
{
    rest_.reserve(size_t(rows));
    starts_.reserve(3 * size_t(rows));
    size_t size = 16;
    while (size < 2 * size_t(rows))
        size *= 2;
    if (size > seen_.size())
        rehash(size);
}

void Collector::rehash(size_t size)
{
    std::vector<Slot> old = std::exchange(seen_, std::vector<Slot>(size, Slot{0, 0}));
    for (const Slot& s : old) {
        if (!s.ref)
            continue;
        size_t i = s.hash & (size - 1);
        while (seen_[i].ref)
            i = (i + 1) & (size - 1);
        seen_[i] = s;
    }
}

QByteArrayView Collector::field(size_t row, int f) const
{
    const size_t at = 3 * row + size_t(f);
    const quint32 from = starts_[at];
    const quint32 to = at + 1 < starts_.size() ? starts_[at + 1] : quint32(texts_.size());
    return QByteArrayView(texts_.data() + from, qsizetype(to - from));
}

size_t Collector::rowOf(size_t i) const
{
    return i < exact_.size() ? exact_[i] : rest_[i - exact_.size()];
}

void Collector::readLater(More more)
{
    more_ = std::move(more);
}

bool Collector::readMore(size_t rows)
{
    if (!more_)
        return true;
    bool remain = false;
    try {
        remain = more_(rows, *this);
    } catch (...) {
        stop();
        throw;
    }
    if (!remain)
        stop();
    return !remain;
}

void Collector::stop()
{
    more_ = nullptr;
    seen_ = std::vector<Slot>();
    kept_ = 0;
}

namespace {

bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool sameAsTypedAnyText(QByteArrayView text, const QString& wanted, const QByteArray& wantedUtf8);

// HisText::compare of the text trimmed (QString::trimmed's white space) and
// the typed text, on the text's UTF-8 bytes. wantedFolded: the typed text's
// bytes with ASCII letters in lower case when it is all ASCII, else empty.
inline bool sameAsTyped(QByteArrayView text, const QString& wanted, const QByteArray& wantedUtf8,
                        const QByteArray& wantedFolded)
{
    if (text.isEmpty() || (isAscii(text.front()) && !isAsciiBlank(text.front()) && isAscii(text.back())
                           && !isAsciiBlank(text.back()))) {
        // Every row is asked, and nearly every answer is no: an ASCII typed
        // text is told apart from ASCII bytes here, as the comparison would
        // (at the first letter that differs, or else by the lengths), and
        // only a text with other letters among its first goes to it.
        const qsizetype n = std::min(text.size(), wantedFolded.size());
        qsizetype i = 0;
        for (; i < n && isAscii(text[i]); ++i)
            if (asciiFolded(text[i]) != wantedFolded[i])
                return false;
        if (i == n && !wantedFolded.isEmpty())
            return text.size() == wantedFolded.size();
    }
    return sameAsTypedAnyText(text, wanted, wantedUtf8);
}

// sameAsTyped() of a text beyond what it tells apart on its own: kept out
// of line, as a row seldom needs it.
bool sameAsTypedAnyText(QByteArrayView text, const QString& wanted, const QByteArray& wantedUtf8)
{
    if (text.isEmpty() || (isAscii(text.front()) && !isAsciiBlank(text.front()) && isAscii(text.back())
                           && !isAsciiBlank(text.back())))
        return HisText::compareUtf8(text.data(), text.size(), wantedUtf8.constData(), wantedUtf8.size()) == 0;
    // White space beyond ASCII, or letters at the ends that might be.
    return HisText::compare(QStringView(QString::fromUtf8(text)).trimmed(), wanted) == 0;
}

quint64 mixed(quint64 h, quint64 word)
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
}

quint64 hashed(quint64 h, QByteArrayView text)
{
    const char* p = text.data();
    size_t n = size_t(text.size());
    h = mixed(h, n);
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = mixed(h, word);
    }
    // The last bytes as one word or two overlapping halves (their length
    // went in above), without a copy of a length known only here.
    if (n >= 4) {
        quint32 first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        h = mixed(h, quint64(first) << 32 | last);
    } else if (n) {
        const auto byte = [p](size_t i) { return quint64(static_cast<unsigned char>(p[i])); };
        h = mixed(h, byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
    }
    return h;
}

// Code and name hashed together, eight bytes at a step: it is asked for
// every row read, and the texts come from this hospital's own dictionary,
// so a plain multiplicative hash serves where Qt's seeded one was a good
// part of the cost of keeping a row. Each text's length goes in, so that
// texts split differently between code and name hash apart.
quint32 pairHash(QByteArrayView code, QByteArrayView name)
{
    quint64 h = hashed(hashed(0, code), name);
    h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL;
    return quint32(h ^ (h >> 32));
}

}  // namespace

bool Collector::isExact(const QByteArrayView* texts) const
{
    return sameAsTyped(texts[2], wanted_, wantedUtf8_, wantedFolded_)
           || sameAsTyped(texts[0], wanted_, wantedUtf8_, wantedFolded_);
}

void Collector::addUtf8(const QByteArrayView* texts)
{
    if (2 * (kept_ + 1) > seen_.size())
        rehash(seen_.empty() ? 16 : 2 * seen_.size());
    const quint32 hash = pairHash(texts[0], texts[1]);
    const size_t mask = seen_.size() - 1;
    size_t i = hash & mask;
    for (; seen_[i].ref; i = (i + 1) & mask) {
        if (seen_[i].hash != hash)
            continue;
        const size_t kept = seen_[i].ref - 1;
        if (field(kept, 0) == texts[0] && field(kept, 1) == texts[1])
            return;
    }
    const size_t row = rows_++;
    for (int f = 0; f < 3; ++f) {
        starts_.push_back(quint32(texts_.size()));
        texts_.append(texts[f].data(), size_t(texts[f].size()));
    }
    seen_[i] = {hash, quint32(row + 1)};
    ++kept_;
    (isExact(texts) ? exact_ : rest_).push_back(quint32(row));
}

void Collector::add(const Entry& e)
{
    const QByteArray utf8[] = {e.code.toUtf8(), e.name.toUtf8(), e.inputCode.toUtf8()};
    const QByteArrayView texts[] = {utf8[0], utf8[1], utf8[2]};
    const size_t before = rows_;
    addUtf8(texts);
    if (rows_ == before || (extras_.empty() && !e.extra.isValid()))
        return;
    extras_.resize(rows_);
    extras_.back() = e.extra;
}

EntryList Collector::takeList()
{
    EntryList out;
    out.packed_ = std::make_shared<Collector>(std::move(*this));
    if (!out.packed_->more_)
        out.packed_->stop();  // nothing more to tell apart
    *this = Collector(out.packed_->wanted_);
    return out;
}

std::vector<Entry> Collector::take()
{
    const EntryList list = takeList();
    list.readAll();
    std::vector<Entry> out;
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(list[i]);
    return out;
}

std::vector<Entry> ordered(std::vector<Entry> entries, const QString& typed)
{
    Collector collector(typed);
    collector.reserve(qsizetype(entries.size()));
    for (const Entry& e : entries)
        collector.add(e);
    return collector.take();
}

std::optional<Entry> settle(std::vector<Entry> entries, const QString& title)
{
    return settle(EntryList(std::make_shared<const std::vector<Entry>>(std::move(entries))), title);
}

std::optional<Entry> settle(EntryList entries, const QString& title)
{
    // One entry settles without a list: a list still being read must show
    // it has a second before it is shown.
    entries.fill(2);
    if (entries.empty())
        return std::nullopt;
    if (entries.size() == 1)
        return entries[0];
    const Entries listed(std::make_shared<const EntryList>(std::move(entries)));
    const int row = choose(title, listed);
    // What the list had not read yet is no longer wanted.
    listed->stop();
    if (row < 0 || std::size_t(row) >= listed->size())
        return std::nullopt;
    return (*listed)[std::size_t(row)];
}

namespace {

// More rows than a pick list shows at once: a long list is shown as soon
// as these are read, and reads the rest while it is shown.
constexpr size_t kFirstScreenful = 128;

// Statements read one after the other into a collector, each begun when
// the one before it has handed over its last row.
struct StatementsInTurn {
    Connection* connection;
    std::vector<std::pair<QString, QVariantList>> statements;
    size_t next = 0;
    std::unique_ptr<Connection::Utf8Reader> reader;

    bool read(size_t rows, Collector& into)
    {
        size_t read = 0;
        const auto add = [&](const QByteArrayView* texts) {
            ++read;
            into.addUtf8(texts);
        };
        while (read < rows) {
            if (!reader) {
                if (next == statements.size())
                    return false;
                const auto& [sql, params] = statements[next++];
                reader = connection->openUtf8(sql, params, 3);
            }
            if (!reader->read(rows - read, add))
                reader.reset();
        }
        return true;
    }
};

bool nameSearchUsed = true;

// For a typed text the class's name search serves: the statement reading
// (as select does) the rows of the class whose code (or, with inputCodes,
// input code) begins with the text or whose name may hold it, and that meet
// `condition`; its parameters appended to params, the condition's after.
// Those rows are few (a short text, which matches many, is not served) and
// found through indexes: the name search, the class's code key and its
// pinyin index. Class and order as expressions, so that the statement reads
// those rows by their ids and sorts them rather than visiting the whole
// class in its pinyin index's order. Empty when the table has no name search
// or the text is one it may miss (its folding is not the store's).
QString fewCandidates(const QString& table, const QString& orderBy, const QString& cls, const QString& text,
                      const HisText::PrefixRange& range, const QString& condition, QVariantList& params,
                      bool inputCodes = false)
{
    const QString names = Schema::nameSearchOf(table);
    if (!nameSearchUsed || names.isEmpty() || !HisText::foldsAsTrigramIndex(text))
        return QString();
    // One phrase of the index's syntax: no typed letter is an operator.
    QString phrase = text;
    phrase.replace(u'"', QStringLiteral("\"\""));
    params << u'"' + phrase + u'"' << cls << range.from << range.below;
    // The index's own column (its table's name, unqualified) takes the match.
    QString found = QStringLiteral("select rowid from %1 where %2 match ?"
                                   " union select rowid from %3 where item_class = ? and item_code >= ? and item_code < ?")
                        .arg(names, names.section(u'.', -1), table);
    if (inputCodes) {
        params << cls << range.from << range.below;
        found += QStringLiteral(" union select rowid from %1 where item_class = ? and input_code >= ? and input_code < ?")
                     .arg(table);
    }
    params << cls;
    // Rows alike in orderBy's columns (规格 of one code) keep the order the
    // class's pinyin index gives them, as the statements reading the whole
    // class do: that index goes on with the name, and then the row id.
    return QStringLiteral("select item_code, item_name, input_code from %1 where rowid in (%2) and +item_class = ?"
                          " and (%3) order by +%4, item_name, rowid")
        .arg(table, found, condition, orderBy);
}

}  // namespace

void useNameSearch(bool use)
{
    nameSearchUsed = use;
}

std::optional<Entry> findClassItem(const QString& table, const QString& orderBy,
                                   const QString& itemClass, const QString& typed,
                                   const QString& chooserTitle)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    Connection& connection = Database::connection();
    Collector collector(typed);
    const auto add = [&](const QByteArrayView* texts) { collector.addUtf8(texts); };
    const auto read = [&](const QString& sql, const QVariantList& params) {
        eachUtf8Row(connection, sql, params, 3, add);
    };
    const QString select =
        QStringLiteral("select item_code, item_name, input_code from %1 where item_class = ? and (%2) order by %3");
    const QString cls = itemClass.trimmed();
    const QString text = typed.trimmed();
    // Input codes are pinyin initials: a text beyond ASCII (a name typed)
    // begins none, and a range would only add a bound to compare on every row.
    const bool mayBeInputCode =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    const std::optional<HisText::PrefixRange> range = connection.backend() == QLatin1String("sqlite")
                                                              && orderBy.startsWith(QLatin1String("input_code,"))
                                                              && mayBeInputCode
                                                          ? HisText::prefixRange(text)
                                                          : std::nullopt;
    if (range) {
        // The entries that are the typed text itself come first in the
        // list: found first, through the class's pinyin index and the code
        // index, so the list can be shown before the others are all read.
        // (One whose texts have blanks the comparison does not ignore is
        // still found among the others, and put in after these.)
        // (Class and order as expressions, which no index serves: read by
        // the class's index, the statement would visit the whole class.)
        read(QStringLiteral("select item_code, item_name, input_code from %1 where +item_class = ?"
                            " and (input_code = ? or item_code = ?) order by +%2")
                 .arg(table, orderBy),
             {cls, text, text});
        // A short text's input codes hold most of a class. The class's
        // pinyin index is in input-code order, so the rows whose input code
        // begins with the text are one range of it that needs no matching,
        // and the rows before and after it (in that order) are matched as
        // one statement would: the same rows in the same order, without a
        // call into the matching function for every row of the range. No
        // input code outside the range begins with the text, so there the
        // function looks at code and name alone.
        const QString lookup = QStringLiteral("histext_lookup(null, item_code, item_name, ?)");
        auto rest = std::make_shared<StatementsInTurn>();
        rest->connection = &connection;
        const QString inRange = QStringLiteral("input_code >= ? and input_code < ?");
        QVariantList before, after;
        const QString readBefore = fewCandidates(table, orderBy, cls, text, *range,
                                                 QStringLiteral("(input_code is null or input_code < ?) and ") + lookup,
                                                 before);
        if (!readBefore.isEmpty()) {
            // The rows outside the range that may match are few and found
            // through the indexes: read in the class's order, and matched.
            const QString readAfter = fewCandidates(table, orderBy, cls, text, *range,
                                                    QStringLiteral("input_code >= ? and ") + lookup, after);
            rest->statements = {
                {readBefore, before << range->from << text},
                {select.arg(table, inRange, orderBy), {cls, range->from, range->below}},
                {readAfter, after << range->below << text},
            };
        } else {
            rest->statements = {
                {select.arg(table, QStringLiteral("input_code is null and ") + lookup, orderBy), {cls, text}},
                {select.arg(table, QStringLiteral("input_code < ? and ") + lookup, orderBy), {cls, range->from, text}},
                {select.arg(table, inRange, orderBy), {cls, range->from, range->below}},
                {select.arg(table, QStringLiteral("input_code >= ? and ") + lookup, orderBy),
                 {cls, range->below, text}},
            };
        }
        collector.readLater([rest](size_t rows, Collector& into) { return rest->read(rows, into); });
        EntryList list = collector.takeList();
        list.fill(kFirstScreenful);
        return settle(std::move(list), chooserTitle);
    }
    if (const std::optional<HisText::PrefixRange> anyRange =
            connection.backend() == QLatin1String("sqlite") ? HisText::prefixRange(text) : std::nullopt) {
        // The rows whose input code, code or name may hold the text, found
        // through the indexes, and then matched as every row would be.
        QVariantList few;
        const QString candidates =
            fewCandidates(table, orderBy, cls, text, *anyRange,
                          QStringLiteral("histext_lookup(input_code, item_code, item_name, ?)"), few, true);
        if (!candidates.isEmpty()) {
            read(candidates, few << text);
            return settle(collector.takeList(), chooserTitle);
        }
    }
    QVariantList params{cls};
    const QString matches = matchCondition(connection, QStringLiteral("input_code"), QStringLiteral("item_code"),
                                           QStringLiteral("item_name"), typed, params);
    read(select.arg(table, matches, orderBy), params);
    return settle(collector.takeList(), chooserTitle);
}

int choose(const QString& title, const Entries& entries)
{
    const std::optional<int> row = PickerServices::instance().chooseEntry(title, entries);
    return row ? *row : -1;
}

}  // namespace PinyinLookup
