#include "platform/FlexGridOps.h"

#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/GridRowSource.h"
#include "platform/VbValue.h"

#include <QVariant>


#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <memory>
#include <numeric>
#include <utility>

// ---- rows -------------------------------------------------------------------

static_assert(sizeof(GridRow) <= 24, "a grid keeps one small row record a line");

GridRow::Block* GridRow::makeBlock(int count, const Block* head)
{
    void* raw = ::operator new(sizeof(Block) + size_t(count) * sizeof(GridCell));
    Block* block = ::new (raw) Block;
    if (head) {
        block->status = head->status;
        block->heightTwips = head->heightTwips;
        block->subtotalLevel = head->subtotalLevel;
    }
    block->count = count;
    std::uninitialized_value_construct_n(block->cells(), count);
    return block;
}

GridRow::Block* GridRow::copyBlock(const Block& block)
{
    Block* copy = makeBlock(block.count, &block);
    copy->packed = block.packed;
    std::copy_n(block.cells(), block.count, copy->cells());
    return copy;
}

void GridRow::freeBlock(Block* block)
{
    std::destroy_n(block->cells(), block->count);
    block->~Block();
    ::operator delete(block);
}

GridRow::Block& GridRow::block()
{
    if (!hasBlock_) {
        Block* made = makeBlock(0, nullptr);
        made->packed = std::move(packed_);
        packed_.~PackedTexts();
        block_ = made;
        hasBlock_ = 1;
    }
    return *block_;
}

void GridRow::changeCells(int count)
{
    count = std::max(count, 0);
    const bool spills = statusCode_ == statusSpilled || hasHeight_ || levelSpilled_;
    if (count == 0 && !spills) {
        if (hasBlock_) {
            // The packed texts stay the row's.
            Block* old = block_;
            ::new (&packed_) PackedTexts(std::move(old->packed));
            hasBlock_ = 0;
            freeBlock(old);
        }
        return;
    }
    Block* resized = makeBlock(count, hasBlock_ ? block_ : nullptr);
    if (hasBlock_) {
        Block* old = block_;
        resized->packed = std::move(old->packed);
        std::move(old->cells(), old->cells() + std::min(count, old->count), resized->cells());
        freeBlock(old);
    } else {
        resized->packed = std::move(packed_);
        packed_.~PackedTexts();
        hasBlock_ = 1;
    }
    block_ = resized;
}

void GridRow::spillStatus(int status)
{
    block().status = status;
    statusCode_ = statusSpilled;
}

void GridRow::setHeightTwips(int twips)
{
    if (twips < 0) {
        hasHeight_ = 0;
        return;
    }
    block().heightTwips = twips;
    hasHeight_ = 1;
}

void GridRow::spillLevel(int level)
{
    block().subtotalLevel = level;
    levelSpilled_ = 1;
}

// ---- table ------------------------------------------------------------------

GridRow& GridTable::insertRow(int at)
{
    GridRow row;
    row.resizeCells(cols);
    return *rows.insert(rows.begin() + at, std::move(row));
}

void GridTable::removeRow(int at)
{
    rows.erase(rows.begin() + at);
}

void GridTable::setRowCount(int count, const std::function<void(int row)>& added)
{
    const size_t wanted = size_t(count);
    // Rows given up are kept for the rows added next: a window refills its
    // grid with thousands of rows at each load, and their cells need not be
    // freed and allocated anew. A packed row has no cells to keep. Whether
    // a row has them is read from the row alone: a list of thousands of rows
    // given up at once would otherwise wait for each row's block to come
    // from memory, only to find what the row's own word says. A block of no
    // cells kept as well is given its cells when it is taken back.
    while (rows.size() > wanted) {
        if (rows.back().hasBlock())
            spare_.push_back(std::move(rows.back()));
        rows.pop_back();
    }
    const size_t first = rows.size();
    if (first >= wanted)
        return;
    rows.reserve(wanted);
    const size_t takenBack = std::min(spare_.size(), wanted - first);
    for (size_t i = 0; i < takenBack; ++i) {
        rows.push_back(GridRow::reusing(std::move(spare_.back())));
        spare_.pop_back();
    }
    // New rows are packed rows of empty texts: they get cells only when a
    // cell of theirs is written, so a caller that lets go of its own copy of
    // each row as it writes it has the next row's cells made in the memory
    // just given back.
    rows.resize(wanted);
    // A row taken back is emptied right before it is handed on, so that a
    // refill goes over its cells once, while they are at hand. The texts it
    // held are let go of once it is written: letting go of a text is a
    // locked count, which would otherwise wait, cell by cell, for the cells
    // just emptied to come back from memory.
    std::vector<QString>& held = heldTexts_;
    // A text moved out leaves its cell's text null, so only the look is left
    // to clear.
    auto empty = [this, &held](GridRow& row) {
        for (GridCell& cell : row.cells()) {
            if (!cell.text.isNull())
                held.push_back(std::move(cell.text));
            cell.look = 0;
        }
        row.resizeCells(cols);
    };
    auto letGo = [&held] { held.clear(); };
    auto prepare = [&](size_t r) {
        if (r < first + takenBack)
            empty(rows[r]);
    };
    size_t r = first;
    try {
        for (; r < wanted; ++r) {
            prepare(r);
            if (added)
                added(int(r));
            letGo();
        }
    } catch (...) {
        for (++r; r < wanted; ++r)
            prepare(r);
        letGo();
        throw;
    }
}

QStringView GridTable::view(const GridRow& row, int col) const
{
    if (const std::span<const GridCell> cells = row.cells(); !cells.empty())
        return cells[size_t(col)].text;
    return row.packed().text(col);
}

void GridTable::unpack(GridRow& row)
{
    row.resizeCells(cols);
    const std::span<GridCell> cells = row.cells();
    if (row.look != 0) {  // new cells have the plain look already
        for (GridCell& cell : cells)
            cell.look = row.look;
        row.look = 0;
    }
    if (row.source >= 0) {
        for (int c = 0; c < cols; ++c) {
            cells[size_t(c)].text = source_->cellText(row.source, c);
            cells[size_t(c)].look = lookNumber(source_->cellLook(row.source, c));
        }
        return;
    }
    const PackedTexts& packed = row.packed();
    if (packed.isNull())
        return;
    const int n = std::min(packed.count(), cols);
    for (int c = 0; c < n; ++c)
        cells[size_t(c)].text = packed.text(c).toString();
    row.setPacked(PackedTexts());
}

bool GridTable::hasOneLook(const GridRow& r, quint32& look) const
{
    const std::span<const GridCell> cells = r.cells();
    look = cells.empty() ? r.look : cells.front().look;
    const quint32 first = look;
    return std::all_of(cells.begin(), cells.end(), [first](const GridCell& cell) { return cell.look == first; });
}

void GridTable::pack(GridRow& r, const QStringView* texts, int count, QStringView ready)
{
    // A source row written whole keeps the looks it showed.
    if (r.source >= 0 && !r.hasCells())
        unpack(r);
    r.source = -1;
    count = std::min(count, cols);
    quint32 look = 0;
    std::optional<QString> packed;
    if (hasOneLook(r, look))
        packed = packedRow(texts, count, ready);
    if (!packed) {
        // The texts may be views of the row's own, which unpacking lets go of.
        std::vector<QString> made;
        made.reserve(size_t(cols));
        for (int c = 0; c < cols; ++c)
            made.push_back(c < count ? texts[c].toString() : QString());
        if (!r.hasCells())
            unpack(r);
        const std::span<GridCell> cells = r.cells();
        for (int c = 0; c < cols; ++c)
            cells[size_t(c)].text = std::move(made[size_t(c)]);
        return;
    }
    r.resizeCells(0);
    r.look = look;
    r.setPacked(PackedTexts(std::move(*packed)));
}

void GridTable::setPackedInto(GridRow& r, PackedTexts&& packed)
{
    r.source = -1;
    quint32 look = 0;
    if (packed.count() > cols || !hasOneLook(r, look)) {
        const PackedTexts held = std::move(packed);
        std::vector<QStringView> texts;
        for (int c = 0; c < held.count(); ++c)
            texts.push_back(held.text(c));
        pack(r, texts.data(), int(texts.size()));
        return;
    }
    r.resizeCells(0);
    r.look = look;
    r.setPacked(std::move(packed));
}

QString GridTable::sourceText(const GridRow& row, int col) const
{
    return source_->cellText(row.source, col);
}

CellLook GridTable::sourceLook(const GridRow& row, int col) const
{
    return source_->cellLook(row.source, col);
}

void GridTable::showSourceRow(int row, int sourceRow)
{
    GridRow& r = rows[size_t(row)];
    r.resizeCells(0);
    r.setPacked(PackedTexts());
    r.source = sourceRow;
    r.look = 0;
    r.subtotal = source_->isSubtotal(sourceRow);
}

void GridTable::makeSourceRowsCells()
{
    for (GridRow& row : rows)
        if (row.source >= 0 && !row.hasCells())
            unpack(row);
}

quint32 GridTable::lookNumber(const CellLook& look)
{
    // The looks in use are a handful (status colours, a money panel's
    // shading), so they are looked for one by one.
    const auto known = std::find(looks_.begin(), looks_.end(), look);
    if (known != looks_.end())
        return quint32(known - looks_.begin());
    looks_.push_back(look);
    return quint32(looks_.size() - 1);
}

void GridTable::setColCount(int count)
{
    cols = count;
    spare_.clear();
    for (GridRow& row : rows) {
        if (row.hasCells())
            row.resizeCells(count);
        else if (row.packed().count() > count)
            unpack(row);  // the texts of the columns let go of go with them
    }
}

// ---- values and formats -------------------------------------------------------

namespace {

bool isDatePattern(const QString& pattern)
{
    for (QChar ch : pattern) {
        switch (ch.toLower().unicode()) {
        case 'y': case 'm': case 'd': case 'h': case 'n': case 's':
            return true;
        default:
            break;
        }
    }
    return false;
}

QString numberPattern(const QString& pattern)
{
    if (isDatePattern(pattern) || !pattern.contains(QLatin1Char('9')))
        return pattern;
    QString fixed = pattern;
    fixed.replace(QLatin1Char('9'), QLatin1Char('#'));
    return fixed;
}

QString formatValue(const QVariant& value, const QString& pattern)
{
    if (pattern.isEmpty())
        return CStr(value);
    try {
        return Format(value, numberPattern(pattern));
    } catch (const AppError&) {
        return CStr(value);
    }
}

} // namespace

QString formatCellText(const QString& text, const QString& pattern)
{
    if (pattern.isEmpty() || text.isEmpty())
        return text;
    try {
        return Format(QVariant(text), numberPattern(pattern));
    } catch (const AppError&) {
        return text;
    }
}


// ---- sorting ----------------------------------------------------------------

namespace {

struct SortKey
{
    bool numeric = false;
    double number = 0;
    QString text;
};

SortKey makeKey(const QString& text, int order)
{
    SortKey key;
    key.text = text;
    switch (order) {
    case flexSortNumericAscending:
    case flexSortNumericDescending:
        key.numeric = true;
        key.number = Val(text);
        break;
    case flexSortGenericAscending:
    case flexSortGenericDescending:
        if (IsNumeric(QVariant(text))) {
            key.numeric = true;
            key.number = CDbl(QVariant(text));
        }
        break;
    default:
        break;
    }
    return key;
}

int compareKeys(const SortKey& a, const SortKey& b, int order)
{
    if (a.numeric && b.numeric)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    const bool ignoreCase = order != flexSortStringAscending && order != flexSortStringDescending;
    return compareCellTexts(a.text, b.text, ignoreCase);
}

bool isDescending(int order)
{
    return order == flexSortGenericDescending || order == flexSortNumericDescending
        || order == flexSortStringNoCaseDescending || order == flexSortStringDescending;
}

} // namespace

void sortRows(GridTable& table, int firstRow, int lastRow, const std::vector<int>& keyCols, int order)
{
    if (order == flexSortNone || keyCols.empty())
        return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, table.rowCount() - 1);
    if (lastRow <= firstRow)
        return;

    const int count = lastRow - firstRow + 1;
    std::vector<std::vector<SortKey>> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& rowKeys = keys[size_t(i)];
        rowKeys.reserve(keyCols.size());
        for (int col : keyCols)
            rowKeys.push_back(makeKey(table.text(firstRow + i, col), order));
    }

    std::vector<int> index(static_cast<size_t>(count));
    std::iota(index.begin(), index.end(), 0);
    const bool descending = isDescending(order);
    std::stable_sort(index.begin(), index.end(), [&](int a, int b) {
        const auto& ka = keys[size_t(a)];
        const auto& kb = keys[size_t(b)];
        for (size_t k = 0; k < ka.size(); ++k) {
            const int c = compareKeys(ka[k], kb[k], order);
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });

    std::vector<GridRow> sorted;
    sorted.reserve(size_t(count));
    for (int i : index)
        sorted.push_back(std::move(table.rows[size_t(firstRow + i)]));
    std::move(sorted.begin(), sorted.end(), table.rows.begin() + firstRow);
}

// ---- subtotals ----------------------------------------------------------------

namespace {

// A run of rows up to its last (subtotal rows of inner groups may lie
// between). It starts at the first row after the run before it that is not
// a subtotal row. A long list has tens of thousands of runs, each record
// touched anew by a first query: what the rows tell again is not kept.
struct Group
{
    int last = -1;
    quint32 value = 0;  // the group column's text of its first row, by number
};

// A cell's text as GridTable::view gives it, in place: a long list's
// subtotals read four cells of each of its rows.
inline QStringView cellText(const GridRow& row, int col)
{
    if (const std::span<const GridCell> cells = row.cells(); !cells.empty())
        return cells[size_t(col)].text;
    return row.packed().text(col);
}

// The last plain decimal a total read, by where its text lies: a long
// list's rows mostly read their quantity and amount through the row above
// (the same characters at the same address), which is not read again.
// Kept from group to group.
struct LastRead
{
    const QChar* at = nullptr;
    qsizetype size = 0;
    Currency value;
};

struct Aggregate
{
    Currency sum;
    double doubleSum = 0;
    bool sumOverflow = false;
    int rows = 0;
    int numbers = 0;
    double max = 0;
    double min = 0;

    void add(QStringView view, LastRead& last)
    {
        ++rows;
        if (view.data() == last.at && view.size() == last.size && last.at) {
            addValue(last.value);
            return;
        }
        // Most cells hold a plain decimal ("12.5", "-2"): read at once.
        if (const std::optional<Currency> plain = plainDecimal(view)) {
            last = {view.data(), view.size(), *plain};
            addValue(*plain);
            return;
        }
        const QVariant text(view.toString());
        if (!IsNumeric(text))
            return;
        const double value = CDbl(text);
        try {
            if (!sumOverflow)
                sum += CCur(text);
        } catch (const AppError&) {
            sumOverflow = true;
        }
        addNumber(value);
    }

    // A plain decimal's value, exact as amount and as double alike; the sum
    // overflows where the amounts' own sum would.
    void addValue(Currency exact)
    {
        qint64 raw = 0;
        if (!sumOverflow) {
            if (__builtin_add_overflow(sum.raw(), exact.raw(), &raw))
                sumOverflow = true;
            else
                sum = Currency::fromRaw(raw);
        }
        addNumber(exact.toDouble());
    }

    void addNumber(double value)
    {
        doubleSum += value;
        max = numbers == 0 ? value : std::max(max, value);
        min = numbers == 0 ? value : std::min(min, value);
        ++numbers;
    }

    // An optional sign, up to 14 digits and at most four decimals, nothing
    // else: a text whose value an amount holds exactly, as double and as
    // amount alike.
    static std::optional<Currency> plainDecimal(QStringView text)
    {
        const int n = int(text.size());
        int i = 0;
        const bool negative = i < n && text[i] == u'-';
        if (negative)
            ++i;
        int digits = 0;
        int decimals = -1;
        qint64 raw = 0;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c >= u'0' && c <= u'9') {
                if (decimals >= 0)
                    ++decimals;
                else
                    ++digits;
                if (digits > 14 || decimals > 4)
                    return std::nullopt;
                raw = raw * 10 + (c - u'0');
            } else if (c == u'.' && decimals < 0) {
                decimals = 0;
            } else {
                return std::nullopt;
            }
        }
        if (digits == 0 || decimals == 0)
            return std::nullopt;
        // At most 18 digits: the count of ten-thousandths fits.
        for (int d = std::max(decimals, 0); d < 4; ++d)
            raw *= 10;
        return Currency::fromRaw(negative ? -raw : raw);
    }

    QString result(int function, const QString& format) const
    {
        switch (function) {
        case flexSTSum:
            return sumOverflow ? formatValue(QVariant(doubleSum), format)
                               : formatValue(QVariant::fromValue(sum), format);
        case flexSTCount:
            return formatValue(QVariant(rows), format);
        case flexSTAverage:
            return numbers == 0 ? QString() : formatValue(QVariant(doubleSum / numbers), format);
        case flexSTMax:
            return numbers == 0 ? QString() : formatValue(QVariant(max), format);
        case flexSTMin:
            return numbers == 0 ? QString() : formatValue(QVariant(min), format);
        default:
            return QString();
        }
    }
};

} // namespace

void subtotal(GridTable& table, int fixedRows, int fixedCols, const SubtotalRequest& sub)
{
    subtotals(table, fixedRows, fixedCols, {sub});
}

namespace {

bool sameGrouping(const SubtotalRequest& a, const SubtotalRequest& b)
{
    auto groups = [](const SubtotalRequest& s) { return s.function != flexSTClear && s.function != flexSTNone; };
    return groups(a) && groups(b) && a.groupOnCol == b.groupOnCol && a.matchFrom == b.matchFrom
        && a.position == b.position;
}

}  // namespace

void subtotals(GridTable& table, int fixedRows, int fixedCols, const std::vector<SubtotalRequest>& requests)
{
    if (requests.empty())
        return;
    if (!std::all_of(requests.begin() + 1, requests.end(), [&](const SubtotalRequest& s) { return sameGrouping(requests[0], s); })) {
        for (const SubtotalRequest& s : requests)
            subtotals(table, fixedRows, fixedCols, {s});
        return;
    }
    const SubtotalRequest& sub = requests.front();
    if (sub.function == flexSTClear) {
        clearSubtotals(table);
        return;
    }
    if (sub.function == flexSTNone)
        return;
    // Totals of cell texts: a list of typed rows sums its own, and rows it
    // showed are read here as the cells they showed.
    table.makeSourceRowsCells();
    const int level = sub.groupOnCol < 0 ? -1 : sub.groupOnCol;
    for (const SubtotalRequest& s : requests)
        if (level >= table.colCount() || s.totalOnCol < 0 || s.totalOnCol >= table.colCount())
            throw AppError(381, QStringLiteral("FlexGrid"), QStringLiteral("Subtotal: column out of range"));

    int fromCol = sub.matchFrom >= 0 ? sub.matchFrom : fixedCols;
    if (level >= 0)
        fromCol = std::min(fromCol, level);

    const int captionCol = level >= 0 ? level : std::clamp(fixedCols, 0, table.colCount() - 1);
    // What each total does, for every group: the few looks met are changed
    // once each, not once a row, and many groups come to the same sum, which
    // is formatted once.
    struct Total
    {
        const SubtotalRequest* request = nullptr;
        std::vector<std::pair<quint32, quint32>> changedLooks;
        // The totals' texts, each where it stays, and which of them shows a sum.
        std::deque<QString> shown;
        std::unordered_map<qint64, quint32> sums;
        std::optional<qint64> lastSum;  // the sum looked for last, and its text
        quint32 lastShown = 0;
        // The caption's pattern split at each "%s", where the group's value goes.
        QStringList captionPieces;
        QString caption;
    };
    std::vector<Total> totals(requests.size());
    for (size_t k = 0; k < requests.size(); ++k) {
        totals[k].request = &requests[k];
        const QString pattern = requests[k].caption.isEmpty() && level >= 0 ? QStringLiteral("%s") : requests[k].caption;
        totals[k].captionPieces = pattern.split(QLatin1String("%s"));
    }
    auto changedLook = [&table](Total& t, quint32 before) {
        const auto known = std::find_if(t.changedLooks.begin(), t.changedLooks.end(),
                                        [before](const auto& c) { return c.first == before; });
        if (known != t.changedLooks.end())
            return known->second;
        GridCell probe;
        probe.look = before;
        const SubtotalRequest& sub = *t.request;
        table.changeLook(probe, [&sub](CellLook& look) {
            if (sub.backColor.isValid())
                look.backColor = sub.backColor;
            if (sub.foreColor.isValid())
                look.foreColor = sub.foreColor;
            if (sub.bold)
                look.bold = true;
        });
        t.changedLooks.emplace_back(before, probe.look);
        return probe.look;
    };
    auto formatted = [](Total& t, const Aggregate& agg) -> quint32 {
        const SubtotalRequest& sub = *t.request;
        if (sub.function != flexSTSum || agg.sumOverflow) {
            t.shown.emplace_back(agg.result(sub.function, sub.format));
            return quint32(t.shown.size() - 1);
        }
        // Groups in a row often come to one sum (an item given once a day).
        if (t.lastSum && *t.lastSum == agg.sum.raw())
            return t.lastShown;
        const auto [known, added] = t.sums.try_emplace(agg.sum.raw(), quint32(t.shown.size()));
        if (added)
            t.shown.emplace_back(agg.result(sub.function, sub.format));
        t.lastSum = agg.sum.raw();
        t.lastShown = known->second;
        return known->second;
    };
    // The groups' values, each distinct text once (0: the empty one), as
    // views of the rows' texts, which stay where they are while rows move.
    // A long list's groups mostly take turns among a few dozen values, and
    // rows that read their texts through one row have them at one address:
    // a value is looked for by its address first, by its text only when
    // that is not known yet.
    std::vector<QStringView> values{QStringView()};
    auto textHash = [](QStringView text) { return size_t(qHash(text)); };
    std::unordered_map<QStringView, quint32, decltype(textHash)> valueNumbers(16, textHash);
    struct KnownAt
    {
        const QChar* at = nullptr;
        qsizetype size = 0;
        quint32 number = 0;
    };
    constexpr size_t knownAtMost = 64;
    std::array<KnownAt, knownAtMost> knownAt{};
    auto valueNumber = [&](QStringView value) -> quint32 {
        if (value.isEmpty())
            return 0;
        KnownAt& slot = knownAt[(quintptr(value.data()) >> 1) % knownAtMost];
        if (slot.at == value.data() && slot.size == value.size())
            return slot.number;
        const auto [known, added] = valueNumbers.try_emplace(value, quint32(values.size()));
        if (added)
            values.push_back(value);
        slot = {value.data(), value.size(), known->second};
        return known->second;
    };
    // Runs of data rows; a subtotal row of this or an outer group column ends
    // a run, subtotal rows of inner groups are passed over. A run's totals
    // are summed as its rows are passed: a long list's rows are read again
    // only for its groups' subtotal rows.
    std::vector<Group> groups;
    // Each group's total of each request, in turn, by its place in the
    // total's texts: a long list's tens of thousands of groups cost a few
    // bytes each (memory a first query pays for page by page).
    std::vector<quint32> groupTotals;
    // Every row may be a group of its own: reserved once, not doubled into
    // anew (what is never used is never touched).
    const size_t most = size_t(std::max(table.rowCount() - std::max(fixedRows, 0), 0));
    groups.reserve(most);
    groupTotals.reserve(most * totals.size());
    Group current;
    bool open = false;
    // Whether a subtotal row was met: without one, each group's row goes
    // right below (or above) it, and nothing need be looked for.
    bool metSubtotals = false;
    std::vector<Aggregate> running(totals.size());  // the current group's
    auto close = [&] {
        if (open) {
            groups.push_back(current);
            for (size_t k = 0; k < totals.size(); ++k)
                groupTotals.push_back(formatted(totals[k], running[k]));
        }
        open = false;
        current = Group();
        std::fill(running.begin(), running.end(), Aggregate());
    };
    // The compared texts of the current group's first row, each compared
    // as a row's is read. Rows that read their texts through one row have
    // them at one address, equal without a look at their characters.
    const size_t compared = level >= 0 ? size_t(level - fromCol + 1) : 0;
    std::vector<QStringView> groupTexts(compared);
    auto sameText = [](QStringView a, QStringView b) {
        return a.size() == b.size() && (a.data() == b.data() || a == b);
    };
    std::vector<int> totalCols(totals.size());
    for (size_t k = 0; k < totals.size(); ++k)
        totalCols[k] = totals[k].request->totalOnCol;
    std::vector<LastRead> lastRead(totals.size());
    // The columns each row is read for, the compared ones first: a packed
    // row gives them in one step.
    std::vector<int> readCols(compared + totals.size());
    for (size_t c = 0; c < compared; ++c)
        readCols[c] = fromCol + int(c);
    std::copy(totalCols.begin(), totalCols.end(), readCols.begin() + qsizetype(compared));
    std::vector<QStringView> read(readCols.size());
    const int firstRow = std::max(fixedRows, 0);
    for (int r = firstRow; r < table.rowCount(); ++r) {
        const GridRow& row = table.rows[size_t(r)];
        if (row.subtotal) {
            metSubtotals = true;
            if (row.subtotalLevel() <= level)
                close();
            continue;
        }
        if (row.cells().empty())
            row.packed().texts(readCols.data(), int(readCols.size()), read.data());
        else
            for (size_t i = 0; i < readCols.size(); ++i)
                read[i] = cellText(row, readCols[i]);
        bool starts = !open;
        for (size_t c = 0; c < compared; ++c) {
            const QStringView text = read[c];
            if (!starts && sameText(text, groupTexts[c]))
                continue;
            starts = true;
            groupTexts[c] = text;
        }
        if (starts) {
            close();
            open = true;
            if (level >= 0)
                current.value = valueNumber(groupTexts.back());
        }
        for (size_t k = 0; k < totals.size(); ++k)
            running[k].add(read[compared + k], lastRead[k]);
        current.last = r;
    }
    close();

    // A group's first row: the first after the group before it that is not
    // a subtotal row.
    auto firstOf = [&](size_t g) {
        int r = g == 0 ? firstRow : groups[g - 1].last + 1;
        while (table.rows[size_t(r)].subtotal)
            ++r;
        return r;
    };
    // Where a group's row goes (its own, `target`, where it has one, or -1):
    // read while the rows around the group have not moved.
    auto placeOf = [&](size_t g, int& target) {
        target = -1;
        if (!metSubtotals)
            return sub.position == flexSTAbove ? firstOf(g) : groups[g].last + 1;
        // Up from above the group's first row, or down from below its last,
        // past subtotal rows of inner groups.
        const int step = sub.position == flexSTAbove ? -1 : 1;
        int k = step < 0 ? firstOf(g) - 1 : groups[g].last + 1;
        while (k >= fixedRows && k < table.rowCount() && table.rows[size_t(k)].subtotal) {
            const int l = table.rows[size_t(k)].subtotalLevel();
            if (l == level) {
                target = k;
                break;
            }
            if (l < level)
                break;
            k += step;
        }
        return step < 0 ? k + 1 : k;
    };
    size_t fresh = groups.size();
    if (metSubtotals) {
        fresh = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            int target = -1;
            placeOf(g, target);
            if (target < 0)
                ++fresh;
        }
    }

    // New rows are made in their final places: the table grows once, and,
    // last group first, the rows below each new row's place move down past
    // it, so that every row moves once and a new row is never made on the
    // side and moved in (a long list's tens of thousands of them). A group's
    // own row lies above every place met before it, so it has not moved.
    const size_t before = table.rows.size();
    table.rows.resize(before + fresh);
    size_t from = before;
    size_t to = table.rows.size();
    // A long list's subtotal rows mostly repeat (the same item, the same
    // quantity and amount): a new row's texts follow from its group's value
    // and its totals (a sum's text is made once for each sum met), so new
    // rows of the same value and totals share one string, made for the
    // first of them. A few hundred are kept to be shared, which a list whose
    // totals rarely repeat pays little for.
    struct SameTexts
    {
        quint32 value;
        const quint32* totals;
    };
    const size_t totalCount = totals.size();
    auto hashOf = [totalCount](const SameTexts& s) {
        size_t h = s.value;
        for (size_t k = 0; k < totalCount; ++k)
            h = h * 31 + s.totals[k];
        return std::hash<size_t>()(h);
    };
    auto sameAs = [totalCount](const SameTexts& a, const SameTexts& b) {
        return a.value == b.value && std::equal(a.totals, a.totals + totalCount, b.totals);
    };
    constexpr size_t sharedMost = 512;
    std::unordered_map<SameTexts, PackedTexts, decltype(hashOf), decltype(sameAs)> shared(64, hashOf, sameAs);
    std::vector<QStringView> texts(size_t(table.colCount()));
    // A subtotal row stays packed: a list of thousands of groups gets one
    // string a subtotal row (or shares one). Each total writes its caption
    // and total in turn, as calls one after the other would.
    auto writeTotals = [&](QStringView groupValue, const quint32* groupTotal) {
        for (size_t k = 0; k < totals.size(); ++k) {
            Total& t = totals[k];
            t.caption.resize(0);  // keeps its room for the next group's
            t.caption += t.captionPieces.front();
            for (qsizetype p = 1; p < t.captionPieces.size(); ++p) {
                t.caption += groupValue;
                t.caption += t.captionPieces[p];
            }
            texts[size_t(captionCol)] = t.caption;
            texts[size_t(t.request->totalOnCol)] = t.shown[groupTotal[k]];
        }
    };
    // Last group first, as the rows below a group were passed already.
    for (size_t g = groups.size(); g-- > 0;) {
        const quint32* groupTotal = groupTotals.data() + g * totals.size();
        const QStringView groupValue = values[groups[g].value];
        int target = -1;
        const int insertAt = placeOf(g, target);
        GridRow* row = nullptr;
        if (target >= 0) {
            row = &table.rows[size_t(target)];
            for (int c = 0; c < table.colCount(); ++c)
                texts[size_t(c)] = table.view(*row, c);
            writeTotals(groupValue, groupTotal);
            table.pack(*row, texts.data(), table.colCount());
        } else {
            while (from > size_t(insertAt))
                table.rows[--to] = std::move(table.rows[--from]);
            row = &table.rows[--to];
            *row = GridRow();  // its place held a row moved on, or none
            row->subtotal = true;
            row->setSubtotalLevel(level);
            const SameTexts same{groups[g].value, groupTotal};
            auto known = shared.find(same);
            if (known == shared.end()) {
                // A new row has no texts yet: a list of thousands of groups
                // would otherwise look at each empty cell of each.
                std::fill(texts.begin(), texts.end(), QStringView());
                writeTotals(groupValue, groupTotal);
                std::optional<QString> packed = packedRow(texts.data(), table.colCount());
                if (packed && shared.size() < sharedMost)
                    known = shared.emplace(same, PackedTexts(std::move(*packed))).first;
                else if (packed)
                    table.setPacked(int(to), PackedTexts(std::move(*packed)));
                else
                    table.pack(*row, texts.data(), table.colCount());  // too long to pack
            }
            if (known != shared.end())
                table.setPacked(int(to), PackedTexts(known->second));
        }
        for (Total& t : totals) {
            if (!row->hasCells())
                row->look = changedLook(t, row->look);
            for (GridCell& cell : row->cells())
                cell.look = changedLook(t, cell.look);
        }
    }
}

void clearSubtotals(GridTable& table)
{
    std::erase_if(table.rows, [](const GridRow& row) { return row.subtotal; });
}

// ---- merging ----------------------------------------------------------------

std::vector<CellSpan> mergeSpans(const MergeLayout& layout, const std::function<QString(int, int)>& textAt)
{
    std::vector<CellSpan> spans;
    const int rows = layout.rows;
    const int cols = layout.cols;
    if (layout.mode == flexMergeNever || rows <= 0 || cols <= 0)
        return spans;
    const bool restrictRows = layout.mode == flexMergeRestrictRows || layout.mode == flexMergeRestrictAll;
    const bool restrictCols = layout.mode == flexMergeRestrictColumns || layout.mode == flexMergeRestrictAll;
    auto colMerges = [&](int c) { return c < int(layout.mergeCol.size()) && layout.mergeCol[size_t(c)]; };
    auto rowMerges = [&](int r) { return r < int(layout.mergeRow.size()) && layout.mergeRow[size_t(r)]; };

    // down[c][r]: cell (r, c) merges with (r + 1, c).
    std::vector<std::vector<char>> down(static_cast<size_t>(cols));
    std::vector<char> covered(size_t(rows) * size_t(cols), 0);
    auto isCovered = [&](int r, int c) -> char& { return covered[size_t(r) * size_t(cols) + size_t(c)]; };

    for (int c = 0; c < cols; ++c) {
        auto& col = down[size_t(c)];
        col.assign(size_t(rows), 0);
        if (!colMerges(c))
            continue;
        for (int r = 0; r + 1 < rows; ++r) {
            if ((r < layout.fixedRows) != (r + 1 < layout.fixedRows))
                continue;
            if (restrictCols && c > 0 && !down[size_t(c - 1)][size_t(r)])
                continue;
            col[size_t(r)] = textAt(r, c) == textAt(r + 1, c);
        }
        for (int r = 0; r < rows;) {
            int end = r;
            while (end + 1 < rows && col[size_t(end)])
                ++end;
            if (end > r) {
                spans.push_back({r, c, end - r + 1, 1});
                for (int k = r; k <= end; ++k)
                    isCovered(k, c) = 1;
            }
            r = end + 1;
        }
    }

    // right[c]: in the row above, cell c merged with c + 1 (for the row restriction).
    std::vector<char> above(size_t(cols), 0);
    std::vector<char> right(size_t(cols), 0);
    for (int r = 0; r < rows; ++r) {
        std::fill(right.begin(), right.end(), 0);
        if (rowMerges(r)) {
            for (int c = 0; c + 1 < cols; ++c) {
                if ((c < layout.fixedCols) != (c + 1 < layout.fixedCols))
                    continue;
                if (restrictRows && r > 0 && !above[size_t(c)])
                    continue;
                right[size_t(c)] = textAt(r, c) == textAt(r, c + 1);
            }
            for (int c = 0; c < cols;) {
                if (isCovered(r, c)) {
                    ++c;
                    continue;
                }
                int end = c;
                while (end + 1 < cols && right[size_t(end)] && !isCovered(r, end + 1))
                    ++end;
                if (end > c)
                    spans.push_back({r, c, 1, end - c + 1});
                c = end + 1;
            }
        }
        above = right;
    }
    return spans;
}

// ---- combo lists and edit masks --------------------------------------------------

QString ComboList::displayFor(const QString& cellText) const
{
    if (!hasValues)
        return cellText;
    for (const ComboEntry& entry : entries) {
        if (entry.value == cellText)
            return entry.text;
    }
    return cellText;
}

ComboList parseComboList(const QString& list)
{
    ComboList result;
    if (list.isEmpty() || list.startsWith(QLatin1String("...")))
        return result;
    QString body = list;
    if (body.startsWith(QLatin1Char('|'))) {
        result.editable = true;
        body.remove(0, 1);
    }
    const QStringList items = body.split(QLatin1Char('|'));
    for (QString item : items) {
        ComboEntry entry;
        bool valued = false;
        if (item.startsWith(QLatin1Char('#'))) {
            const qsizetype semi = item.indexOf(QLatin1Char(';'));
            if (semi > 0) {
                entry.value = item.mid(1, semi - 1);
                item = item.mid(semi + 1);
                valued = true;
            }
        }
        entry.columns = item.split(QLatin1Char('\t'));
        while (entry.columns.size() > 1 && entry.columns.back().isEmpty())
            entry.columns.removeLast();
        entry.text = entry.columns.value(0);
        if (!valued)
            entry.value = entry.text;
        result.hasValues = result.hasValues || valued;
        result.entries.push_back(std::move(entry));
    }
    return result;
}

namespace {

bool isQtMaskSpecial(QChar ch)
{
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;");
    return special.contains(ch);
}

// The Qt mask character of a placeholder of the column's edit mask, or a null
// character when `ch` stands for itself.
QChar qtPlaceholder(QChar ch)
{
    switch (ch.unicode()) {
    case '0': return QLatin1Char('9');
    case '9': return QLatin1Char('0');
    case '#': return QLatin1Char('#');
    case 'L': return QLatin1Char('A');
    case '?': return QLatin1Char('a');
    case 'A': return QLatin1Char('N');
    case 'a': return QLatin1Char('n');
    case '&': return QLatin1Char('X');
    case 'C': return QLatin1Char('x');
    default: return QChar();
    }
}

} // namespace

QString toQtInputMask(const QString& editMask)
{
    QString mask;
    for (qsizetype i = 0; i < editMask.size(); ++i) {
        const QChar ch = editMask.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < editMask.size()) {
            mask += QLatin1Char('\\');
            mask += editMask.at(++i);
        } else if (ch == QLatin1Char('<') || ch == QLatin1Char('>')) {
            mask += ch;
        } else if (const QChar q = qtPlaceholder(ch); !q.isNull()) {
            mask += q;
        } else {
            if (isQtMaskSpecial(ch))
                mask += QLatin1Char('\\');
            mask += ch;
        }
    }
    return mask;
}

QString maskedEditText(const QString& editorText, const QString& editMask)
{
    if (editMask.isEmpty())
        return editorText;
    QString literals;
    for (qsizetype i = 0; i < editMask.size(); ++i) {
        const QChar ch = editMask.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < editMask.size())
            literals += editMask.at(++i);
        else if (ch != QLatin1Char('<') && ch != QLatin1Char('>') && qtPlaceholder(ch).isNull())
            literals += ch;
    }
    for (QChar ch : editorText) {
        if (!ch.isSpace() && !literals.contains(ch))
            return editorText;
    }
    return QString();
}
