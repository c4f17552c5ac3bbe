/*
 * Does the grid's data work apart from the widget: row storage in GridTable, text formatting and
 * tick reading, multi-column sorting, subtotal rows, the spans of merged cells, and the parsing of
 * combo lists and edit masks. A row either owns cells or shows a GridRowSource row by its `source`
 * number, and GridTable::text reads the cells first, then the source, else gives an empty text.
 * Cell looks are kept as numbers into a shared list of CellLook values. Sorting and subtotals move
 * whole GridRow values, so a row's cells, source and subtotal mark travel together.
 */
#include "platform/FlexGridOps.h"

#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/GridRowSource.h"
#include "platform/VbValue.h"

#include <QVariant>

#include <algorithm>
#include <numeric>

// ---- table ------------------------------------------------------------------

GridRow& GridTable::insertRow(int at)
{
    // The new row gets one empty cell per column; `at` must lie within 0..rowCount, as
    // vector::insert requires.
    GridRow row;
    row.cells.resize(size_t(cols));
    return *rows.insert(rows.begin() + at, std::move(row));
}

void GridTable::removeRow(int at)
{
    rows.erase(rows.begin() + at);
}

// Growing default-constructs the new rows and hands each new index, from the old count up, to
// `added`; shrinking drops rows from the end and calls nothing.
void GridTable::setRowCount(int count, const std::function<void(int row)>& added)
{
    const size_t first = rows.size();
    rows.resize(size_t(count));
    if (!added)
        return;
    for (size_t r = first; r < rows.size(); ++r)
        added(int(r));
}

QString GridTable::text(int row, int col) const
{
    const GridRow& r = rows[size_t(row)];
    if (r.hasCells())
        return r.cells[size_t(col)].text;
    if (r.source >= 0)
        return source_->cellText(r.source, col);
    return QString();
}

// Turns a row into cells of its own. A source row keeps what it showed: each column's text and
// look, the look stored through lookNumber. A row without a source gives every cell the row's
// look, and row.look is cleared so the look now lives in the cells only.
void GridTable::makeCells(GridRow& row)
{
    row.cells.resize(size_t(cols));
    for (int c = 0; c < cols; ++c) {
        GridCell& cell = row.cells[size_t(c)];
        if (row.source >= 0) {
            // A source row becomes cells holding the texts and looks it showed.
            cell.text = source_->cellText(row.source, c);
            cell.look = lookNumber(source_->cellLook(row.source, c));
        } else {
            cell.look = row.look;
        }
    }
    row.look = 0;
}

CellLook GridTable::sourceLook(const GridRow& row, int col) const
{
    return source_->cellLook(row.source, col);
}

// Dropping the cells is what makes text() read the source row from now on; the subtotal mark
// follows the source.
void GridTable::showSourceRow(int row, int sourceRow)
{
    GridRow& r = rows[size_t(row)];
    r.cells.clear();
    r.source = sourceRow;
    r.look = 0;
    r.subtotal = source_->isSubtotal(sourceRow);
}

// Each distinct look is stored once and a look's number is its index in looks_; entries are only
// ever appended, so numbers already handed out stay valid.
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
    // Rows that show a source hold no cells and take any column count as it is.
    for (GridRow& row : rows)
        if (row.hasCells())
            row.cells.resize(size_t(count));
}

// ---- values and formats -------------------------------------------------------

namespace {

// Any of y, m, d, h, n or s, in either case, marks a date pattern: "YYYY-MM-DD" does, "###0.00"
// does not.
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

// In number patterns every '9' becomes '#', so "999.99" is formatted as "###.##"; date patterns
// and patterns without a '9' pass unchanged.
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
    // An empty pattern, or a value Format refuses with an AppError, gives the plain CStr text.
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
    // Empty texts stay empty rather than being formatted, and a text Format cannot take is shown
    // as it is.
    if (pattern.isEmpty() || text.isEmpty())
        return text;
    try {
        return Format(QVariant(text), numberPattern(pattern));
    } catch (const AppError&) {
        return text;
    }
}

// Trimmed text "True" in any case, or any number other than zero, is ticked: "-1", "1" and "0.5"
// are; "0", "False" and "" are not.
bool isTickedText(QStringView text)
{
    const QString t = text.trimmed().toString();
    if (t.isEmpty())
        return false;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (!IsNumeric(QVariant(t)))
        return false;
    return CDbl(QVariant(t)) != 0;
}


// ---- sorting ----------------------------------------------------------------

namespace {

struct SortKey
{
    bool numeric = false;
    double number = 0;
    QString text;
};

// Numeric orders always key by Val, so a text without a leading number sorts as Val gives it;
// generic orders key by number only for texts IsNumeric accepts; other orders keep only the text.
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
    // A number against a non-number in a generic sort falls back to comparing texts; case matters
    // only for the two flexSortString orders.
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

// Keys are built once per row, then indices are stable-sorted, so rows with equal keys keep their
// order in either direction, because descending only flips the comparison's sign. A range clamped
// to fewer than two rows, flexSortNone or no key columns leaves the rows as they are.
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
    // Rows are moved out in sorted order and then moved back over the range they came from.
    for (int i : index)
        sorted.push_back(std::move(table.rows[size_t(firstRow + i)]));
    std::move(sorted.begin(), sorted.end(), table.rows.begin() + firstRow);
}

// ---- subtotals ----------------------------------------------------------------

namespace {

// The total of one group's cells of the total column. Amounts are summed
// exactly as money; a sum past what money holds falls back to a double.
struct Aggregate
{
    // Exact money sum; once an add overflows it, sumOverflow stays set and doubleSum is reported
    // instead.
    Currency sum;
    double doubleSum = 0;
    bool sumOverflow = false;
    // Every row added counts here, numeric or not, while `numbers` counts only numeric cells, so
    // flexSTCount of a group with two numbers and one empty cell gives 3.
    int rows = 0;
    int numbers = 0;
    double max = 0;
    double min = 0;

    void add(const QString& text)
    {
        ++rows;
        const QVariant value(text);
        if (!IsNumeric(value))
            return;
        const double number = CDbl(value);
        try {
            if (!sumOverflow)
                sum += CCur(value);
        } catch (const AppError&) {
            sumOverflow = true;
        }
        doubleSum += number;
        // The first number sets both max and min, so a group of only negatives still reports a
        // negative max.
        max = numbers == 0 ? number : std::max(max, number);
        min = numbers == 0 ? number : std::min(min, number);
        ++numbers;
    }

    // Sum and count always give a text (a sum of no numbers is zero); average, max and min of a
    // group without numbers are empty.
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

// A run of rows that agree in the compared columns, from its first row to
// its last (subtotal rows of inner groups may lie between).
struct Group
{
    int first = -1;
    int last = -1;
    QString value;  // the group column's text of its first row
    Aggregate total;
};

} // namespace

void subtotal(GridTable& table, int fixedRows, int fixedCols, const SubtotalRequest& sub)
{
    if (sub.function == flexSTClear) {
        clearSubtotals(table);
        return;
    }
    if (sub.function == flexSTNone)
        return;
    // Group column -1 compares no columns at all: every data row between closing subtotal rows
    // joins one group, as for a grand total.
    const int level = sub.groupOnCol < 0 ? -1 : sub.groupOnCol;
    if (level >= table.colCount() || sub.totalOnCol < 0 || sub.totalOnCol >= table.colCount())
        throw AppError(381, QStringLiteral("FlexGrid"), QStringLiteral("Subtotal: column out of range"));

    // Groups compare columns fromCol..level, where fromCol is matchFrom, else the first scrollable
    // column, but never past the group column: with one fixed column and group column 3, columns 1
    // to 3 must all agree.
    int fromCol = sub.matchFrom >= 0 ? sub.matchFrom : fixedCols;
    if (level >= 0)
        fromCol = std::min(fromCol, level);
    // The caption goes into the group column, or into the first scrollable column clamped to the
    // grid when there is no group column.
    const int captionCol = level >= 0 ? level : std::clamp(fixedCols, 0, table.colCount() - 1);
    // A group column with no caption shows the group's value; with no group column and no caption
    // the caption is empty.
    const QString captionPattern = sub.caption.isEmpty() && level >= 0 ? QStringLiteral("%s") : sub.caption;

    // Runs of data rows; a subtotal row of this or an outer group column
    // ends a run, subtotal rows of inner groups are passed over.
    const int firstRow = std::max(fixedRows, 0);
    std::vector<Group> groups;
    bool open = false;
    // Whether a subtotal row was met: without one, each group's row goes
    // right below (or above) it, and no row of its own is looked for.
    bool metSubtotals = false;
    auto sameGroup = [&](int r) {
        const int first = groups.back().first;
        for (int c = fromCol; c <= level; ++c)
            if (table.text(r, c) != table.text(first, c))
                return false;
        return true;
    };
    for (int r = firstRow; r < table.rowCount(); ++r) {
        const GridRow& row = table.rows[size_t(r)];
        // A subtotal row of this level or an outer one (lower level) closes the run, so the next
        // data row starts a new group even when its texts match; inner levels are passed over
        // without closing it.
        if (row.subtotal) {
            metSubtotals = true;
            if (row.subtotalLevel <= level)
                open = false;
            continue;
        }
        if (!open || !sameGroup(r)) {
            Group& group = groups.emplace_back();
            group.first = r;
            if (level >= 0)
                group.value = table.text(r, level);
            open = true;
        }
        groups.back().total.add(table.text(r, sub.totalOnCol));
        groups.back().last = r;
    }

    // Where a group's row goes: its own row of this group column (`target`)
    // where it has one, otherwise a new row before row `at`.
    struct Place
    {
        int at = -1;
        int target = -1;
    };
    // Without subtotal rows the new row goes at the group's first row (above) or right after its
    // last (below). Otherwise the walk starts beside the group and passes inner subtotal rows; a
    // row of this very level is reused as `target`, and an outer one stops the walk. Below, group
    // rows 3..5 with an inner subtotal row at 6 and a data row at 7: k ends at 7, so the row goes
    // before row 7.
    auto placeOf = [&](const Group& group) {
        Place place;
        if (!metSubtotals) {
            place.at = sub.position == flexSTAbove ? group.first : group.last + 1;
            return place;
        }
        // Up from above the group's first row, or down from below its last,
        // past subtotal rows of inner groups.
        const int step = sub.position == flexSTAbove ? -1 : 1;
        int k = step < 0 ? group.first - 1 : group.last + 1;
        while (k >= fixedRows && k < table.rowCount() && table.rows[size_t(k)].subtotal) {
            const int l = table.rows[size_t(k)].subtotalLevel;
            if (l == level) {
                place.target = k;
                break;
            }
            if (l < level)
                break;
            k += step;
        }
        place.at = step < 0 ? k + 1 : k;
        return place;
    };
    // Every "%s" in the caption becomes the group value. Colours change only when valid and bold
    // is only ever turned on, so an earlier look stays where the request gives none; the look goes
    // to every cell of the row.
    auto write = [&](std::vector<GridCell>& cells, const Group& group) {
        QString caption = captionPattern;
        caption.replace(QLatin1String("%s"), group.value);
        cells[size_t(captionCol)].text = caption;
        cells[size_t(sub.totalOnCol)].text = group.total.result(sub.function, sub.format);
        for (GridCell& cell : cells)
            table.changeLook(cell, [&sub](CellLook& look) {
                if (sub.backColor.isValid())
                    look.backColor = sub.backColor;
                if (sub.foreColor.isValid())
                    look.foreColor = sub.foreColor;
                if (sub.bold)
                    look.bold = true;
            });
    };

    // The new rows are merged in with the rows in one pass.
    std::vector<std::pair<int, GridRow>> added;
    for (const Group& group : groups) {
        const Place place = placeOf(group);
        // A group that already has its own row of this level gets it written anew, so repeating a
        // request adds no rows.
        if (place.target >= 0) {
            write(table.cells(place.target), group);
            continue;
        }
        GridRow row;
        row.subtotal = true;
        row.subtotalLevel = level;
        row.cells.resize(size_t(table.colCount()));
        write(row.cells, group);
        added.emplace_back(place.at, std::move(row));
    }
    if (added.empty())
        return;
    // Positions refer to the row numbers before any insert, so no insert shifts another; the
    // stable sort keeps groups in order where two rows share a position.
    std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GridRow> merged;
    merged.reserve(table.rows.size() + added.size());
    auto next = added.begin();
    // The loop runs to rowCount inclusive so that rows placed after the last row are appended.
    for (int r = 0; r <= table.rowCount(); ++r) {
        for (; next != added.end() && next->first == r; ++next)
            merged.push_back(std::move(next->second));
        if (r < table.rowCount())
            merged.push_back(std::move(table.rows[size_t(r)]));
    }
    table.rows = std::move(merged);
}

void subtotals(GridTable& table, int fixedRows, int fixedCols, const std::vector<SubtotalRequest>& requests)
{
    // Applied in order, each request sees the subtotal rows the earlier ones added.
    for (const SubtotalRequest& sub : requests)
        subtotal(table, fixedRows, fixedCols, sub);
}

void clearSubtotals(GridTable& table)
{
    // Removes subtotal rows of every level at once.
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

    // Vertical merging comes first, and only in columns whose MergeCol is set.
    for (int c = 0; c < cols; ++c) {
        auto& col = down[size_t(c)];
        col.assign(size_t(rows), 0);
        if (!colMerges(c))
            continue;
        for (int r = 0; r + 1 < rows; ++r) {
            // A span never crosses from the fixed rows into the scrollable ones.
            if ((r < layout.fixedRows) != (r + 1 < layout.fixedRows))
                continue;
            // Restricted columns merge a cell down only where the column to its left merged at the
            // same row; column 0 is free. A column right of one that does not merge never merges
            // when restricted: texts A, A, B in column 0 let column 1 merge only rows 0 and 1,
            // whatever its texts.
            if (restrictCols && c > 0 && !down[size_t(c - 1)][size_t(r)])
                continue;
            col[size_t(r)] = textAt(r, c) == textAt(r + 1, c);
        }
        // Each run of equal adjacent texts becomes one span from its first row, and its cells are
        // marked covered for the horizontal pass.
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
    // `above` holds the previous row's `right`, zeroed for a row that does not merge, so under the
    // row restriction a row below a non-merging row never merges sideways.
    std::vector<char> right(size_t(cols), 0);
    for (int r = 0; r < rows; ++r) {
        std::fill(right.begin(), right.end(), 0);
        if (rowMerges(r)) {
            for (int c = 0; c + 1 < cols; ++c) {
                // Spans never cross from the fixed columns into the scrollable ones.
                if ((c < layout.fixedCols) != (c + 1 < layout.fixedCols))
                    continue;
                if (restrictRows && r > 0 && !above[size_t(c)])
                    continue;
                right[size_t(c)] = textAt(r, c) == textAt(r, c + 1);
            }
            for (int c = 0; c < cols;) {
                // Vertical spans win: a horizontal run never starts on a covered cell and stops
                // before the next one.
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
    // Only lists with valued entries translate; the first entry whose value equals the cell text
    // gives its text, and an unmatched text shows as it is.
    if (!hasValues)
        return cellText;
    for (const ComboEntry& entry : entries) {
        if (entry.value == cellText)
            return entry.text;
    }
    return cellText;
}

// An empty list or one starting with "..." gives an empty ComboList, and a leading '|' makes the
// list editable. "#0;长期|#1;临时" gives values "0" and "1" with texts "长期" and "临时"; an item starting
// with '#' but without ';' is taken as plain text, '#' included.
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
        // Tab-separated columns of an entry lose their trailing empty ones, but at least one
        // column always stays, and the first one is the entry's text.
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
    // Characters Qt input masks read as placeholders or directives; a mask character that stands
    // for itself is escaped when it is one of them.
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;");
    return special.contains(ch);
}

// The Qt mask character of a placeholder of the column's edit mask, or a null
// character when `ch` stands for itself.
QChar qtPlaceholder(QChar ch)
{
    // '0' becomes Qt's required digit '9' and '9' Qt's optional digit '0'; the letters map to Qt's
    // required or optional letter, alphanumeric and any-character placeholders.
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

// A backslash copies the next character escaped, '<' and '>' stay as Qt's case shifts,
// placeholders are mapped, and anything else is a literal, escaped where Qt would read it
// specially: "AA-9" becomes "NN-0". A lone trailing backslash becomes an escaped backslash.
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

// Gathers the mask's literal characters, those escaped or not placeholders, ignoring case shifts,
// and gives an empty text when the editor holds nothing but spaces and those literals.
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
    // With mask "00-00", an editor showing only spaces and the '-' yields ""; any typed character
    // keeps the editor's text unchanged, literals included.
    for (QChar ch : editorText) {
        if (!ch.isSpace() && !literals.contains(ch))
            return editorText;
    }
    return QString();
}
