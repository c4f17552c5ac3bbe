#include "platform/FlexGridOps.h"
#include "platform/GridRowSource.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A table from rows of '|'-separated cells, each kept in its cells or shown
// from a row source that makes the same texts.
GridTable makeTable(const QStringList& rows, bool fromSource = false)
{
    GridTable table;
    int cols = 0;
    for (const QString& row : rows)
        cols = std::max(cols, int(row.split(QLatin1Char('|')).size()));
    table.setColCount(cols);
    std::vector<QStringList> records;
    for (const QString& row : rows)
        records.push_back(row.split(QLatin1Char('|')));
    if (fromSource)
        table.setRowSource(std::make_shared<TypedRows<QStringList>>(
            records, [](const QStringList& record, int col) { return record.value(col); }));
    for (size_t r = 0; r < records.size(); ++r) {
        GridRow& added = table.insertRow(table.rowCount());
        if (fromSource) {
            table.showSourceRow(int(r), int(r));
            continue;
        }
        for (int c = 0; c < records[r].size(); ++c)
            added.cells[size_t(c)].text = records[r].at(c);
    }
    return table;
}

QStringList column(const GridTable& table, int col, int from = 0)
{
    QStringList out;
    for (int r = from; r < table.rowCount(); ++r)
        out << table.text(r, col);
    return out;
}

QStringList rowTexts(const GridTable& table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.colCount(); ++c)
            cells << table.text(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// ---- sorting ------------------------------------------------------------------

struct SortCase
{
    const char* name;
    int order;
    QStringList values;
    QStringList expected;
};

class SortOrders : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(SortOrders, OrdersOneKeyColumn)
{
    const SortCase& tc = GetParam();
    QStringList rows;
    for (const QString& v : tc.values)
        rows << v;
    GridTable table = makeTable(rows);
    sortRows(table, 0, table.rowCount() - 1, {0}, tc.order);
    EXPECT_EQ(column(table, 0), tc.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FlexGridOps, SortOrders,
    ::testing::Values(
        // The hospital's names sort by pinyin: a, l, w, zh.
        SortCase{"PinyinAscending", flexSortStringNoCaseAscending,
                 {u"张三"_s, u"李四"_s, u"王五"_s, u"阿明"_s},
                 {u"阿明"_s, u"李四"_s, u"王五"_s, u"张三"_s}},
        SortCase{"PinyinDescending", flexSortStringNoCaseDescending,
                 {u"李四"_s, u"阿明"_s, u"张三"_s, u"王五"_s},
                 {u"张三"_s, u"王五"_s, u"李四"_s, u"阿明"_s}},
        SortCase{"GenericNamesByPinyin", flexSortGenericAscending,
                 {u"张三"_s, u"阿明"_s}, {u"阿明"_s, u"张三"_s}},
        SortCase{"NumericByValue", flexSortNumericAscending,
                 {"10", "9", "100", "-1"}, {"-1", "9", "10", "100"}},
        SortCase{"NumericDescending", flexSortNumericDescending,
                 {"10", "9", "100"}, {"100", "10", "9"}},
        SortCase{"StringByCharacters", flexSortStringAscending,
                 {"10", "9", "100"}, {"10", "100", "9"}},
        SortCase{"GenericNumbersAsNumbers", flexSortGenericAscending,
                 {"10", "9", "1,000.5", "100"}, {"9", "10", "100", "1,000.5"}},
        SortCase{"NoCaseIgnoresCase", flexSortStringNoCaseAscending,
                 {"b", "A", "a", "B"}, {"A", "a", "b", "B"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(FlexGridOps, SortIsStableAndCarriesTheWholeRow)
{
    GridTable table = makeTable({"h|h", "b|1", "a|2", "b|3", "a|4"});
    table.rows[4].status = flexRowEdited;
    table.changeLook(table.rows[4].cells[1], [](CellLook& look) { look.backColor = QColor(Qt::red); });
    sortRows(table, 1, table.rowCount() - 1, {0}, flexSortGenericAscending);
    EXPECT_EQ(rowTexts(table), QStringList({"h|h", "a|2", "a|4", "b|1", "b|3"}));
    EXPECT_EQ(table.rows[2].status, flexRowEdited);
    EXPECT_EQ(table.look(2, 1).backColor, QColor(Qt::red));
}

TEST(FlexGridOps, SortWithSeveralKeysLetsTheFirstDecide)
{
    // Department code first, then doctor, then amount.
    GridTable table = makeTable({u"02|王五|5"_s, u"01|张三|7"_s, u"01|李四|9"_s, u"01|李四|10"_s});
    sortRows(table, 0, 3, {0, 1, 2}, flexSortGenericAscending);
    EXPECT_EQ(rowTexts(table), QStringList({u"01|李四|9"_s, u"01|李四|10"_s, u"01|张三|7"_s, u"02|王五|5"_s}));
}

// ---- row records ----------------------------------------------------------------

namespace {

// What a row holds beside its place, as the table gives it back.
struct RowState
{
    QStringList texts;
    QList<bool> bold;
    int status = flexRowWritten;
    int heightTwips = -1;
    int subtotalLevel = 0;
    bool hidden = false;
    bool merge = false;
    bool subtotal = false;
    bool operator==(const RowState&) const = default;
};

void PrintTo(const RowState& s, std::ostream* os)
{
    *os << qPrintable(s.texts.join(u'|')) << " status " << s.status << " height " << s.heightTwips << " level "
        << s.subtotalLevel << (s.hidden ? " hidden" : "") << (s.merge ? " merge" : "")
        << (s.subtotal ? " subtotal" : "");
}

std::vector<RowState> statesOf(const GridTable& table)
{
    std::vector<RowState> states;
    for (int r = 0; r < table.rowCount(); ++r) {
        const GridRow& row = table.rows[size_t(r)];
        RowState& s = states.emplace_back();
        for (int c = 0; c < table.colCount(); ++c) {
            s.texts << table.text(r, c);
            s.bold << table.look(r, c).bold;
        }
        s.status = row.status;
        s.heightTwips = row.heightTwips;
        s.subtotalLevel = row.subtotalLevel;
        s.hidden = row.hidden;
        s.merge = row.merge;
        s.subtotal = row.subtotal;
    }
    return states;
}

// The states in the order of the rows' first texts.
std::vector<RowState> byFirstText(std::vector<RowState> states)
{
    std::sort(states.begin(), states.end(), [](const RowState& a, const RowState& b) { return a.texts[0] < b.texts[0]; });
    return states;
}

} // namespace

// Settings of every value the grid takes, on rows shown from a source and
// rows with cells, stay with their row however the table is rearranged; a
// row given up leaves none of them to the row added in its place.
TEST(FlexGridOps, RowSettingsStayWithTheirRow)
{
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    struct Case
    {
        const char* what;
        int status;
        int heightTwips;
        int level;
        bool cells;
    };
    const Case cases[] = {
        {"as made, from the source", flexRowWritten, -1, 0, false},
        {"edited, with cells", flexRowEdited, -1, 0, true},
        {"a status of the window's own, from the source", 7, -1, -1, false},
        {"lowest status, zero height, with cells", least, 0, -1, true},
        {"highest status, tallest row, from the source", most, most, 2, false},
        {"levels at the ends of int", flexRowWritten, -1, most, false},
        {"lowest level, with cells", flexRowWritten, 900, least, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridTable table = makeTable({u"h|h|h"_s, u"d|4|"_s, u"b|3|二"_s, u"c|2|"_s, u"a|1|"_s}, true);
        ASSERT_EQ(table.text(2, 2), u"二"_s);
        const auto bold = [](CellLook& look) { look.bold = true; };
        GridRow& row = table.rows[2];
        if (c.cells)
            table.changeLook(table.cell(2, 1), bold);  // one cell bold: the row keeps its cells
        row.status = c.status;
        row.heightTwips = c.heightTwips;
        row.subtotalLevel = c.level;
        row.hidden = row.merge = row.subtotal = true;
        // A neighbour with settings of its own, which must not cross.
        table.rows[1].status = flexRowEdited;
        table.rows[1].heightTwips = 600;
        table.rows[1].merge = true;
        table.changeRowLook(table.rows[3], bold);
        const std::vector<RowState> before = statesOf(table);
        ASSERT_EQ(before[2].status, c.status);
        ASSERT_EQ(before[2].heightTwips, c.heightTwips);
        ASSERT_EQ(before[2].subtotalLevel, c.level);
        ASSERT_EQ(table.rows[2].hasCells(), c.cells);

        // Copies are rows of their own: changing one leaves the table as it was.
        GridTable copied = table;
        GridTable assigned = makeTable({u"x|x|x"_s, u"x"_s, u"x"_s});
        assigned = table;
        EXPECT_EQ(statesOf(copied), before);
        EXPECT_EQ(statesOf(assigned), before);
        copied.cell(2, 2).text = u"改"_s;
        copied.rows[2].status = flexRowWritten;
        copied.rows[2].heightTwips = -1;
        copied.rows[2].subtotalLevel = 5;
        assigned.setRowCount(0);
        EXPECT_EQ(statesOf(table), before);

        sortRows(table, 1, 4, {0}, flexSortStringAscending);
        EXPECT_EQ(column(table, 0), QStringList({"h", "a", "b", "c", "d"}));
        EXPECT_EQ(byFirstText(statesOf(table)), byFirstText(before));
        sortRows(table, 1, 4, {1}, flexSortNumericDescending);
        EXPECT_EQ(column(table, 0), QStringList({"h", "d", "b", "c", "a"}));
        EXPECT_EQ(statesOf(table), before);

        // Rows removed and inserted above move it down and back.
        table.removeRow(1);
        table.insertRow(0);
        EXPECT_EQ(table.text(3, 0), u"c"_s);
        table.removeRow(0);
        table.insertRow(1);
        table.cell(1, 0).text = u"d"_s;
        table.cell(1, 1).text = u"4"_s;
        table.rows[1].status = flexRowEdited;
        table.rows[1].heightTwips = 600;
        table.rows[1].merge = true;
        EXPECT_EQ(byFirstText(statesOf(table)), byFirstText(before));

        // A column added and taken away again; a cell written with the text
        // it showed.
        table.setColCount(4);
        table.setColCount(3);
        EXPECT_EQ(table.rows[2].hasCells(), c.cells);
        table.cell(2, 2).text = u"二"_s;
        EXPECT_EQ(byFirstText(statesOf(table)), byFirstText(before));

        clearSubtotals(table);
        EXPECT_EQ(column(table, 0), QStringList({"h", "d", "c", "a"}));

        // Rows given up and added again are as made.
        table.setRowCount(1);
        table.setRowCount(5);
        const RowState blank{{"", "", ""}, {false, false, false}};
        for (int r = 1; r < 5; ++r)
            EXPECT_EQ(statesOf(table)[size_t(r)], blank) << r;
    }
}

// ---- subtotals ------------------------------------------------------------------

namespace {

SubtotalRequest sumOf(int group, int total, const QString& format, const QString& caption)
{
    SubtotalRequest sub;
    sub.function = flexSTSum;
    sub.groupOnCol = group;
    sub.totalOnCol = total;
    sub.format = format;
    sub.caption = caption;
    return sub;
}

} // namespace

// The charge list: class, item, quantity, amount; grouped on the item, so rows
// must agree in class and item. Called twice, once per total column.
TEST(FlexGridOps, SubtotalOfRunsFilledByASecondCall)
{
    struct Case
    {
        const char* name;
        QStringList rows;
        QStringList expected;
    };
    const Case cases[] = {
        {"AAB",
         {u"类别|项目|数量|金额"_s, u"治疗|A|2|10.5"_s, u"治疗|A|3|4.5"_s, u"治疗|B|1|2"_s},
         {u"类别|项目|数量|金额"_s, u"治疗|A|2|10.5"_s, u"治疗|A|3|4.5"_s, u"|A合计|5|15.00"_s,
          u"治疗|B|1|2"_s, u"|B合计|1|2.00"_s}},
        {"ABA",
         {u"h|h|h|h"_s, u"治疗|A|1|1"_s, u"治疗|B|1|1"_s, u"治疗|A|1|1"_s},
         {u"h|h|h|h"_s, u"治疗|A|1|1"_s, u"|A合计|1|1.00"_s, u"治疗|B|1|1"_s, u"|B合计|1|1.00"_s,
          u"治疗|A|1|1"_s, u"|A合计|1|1.00"_s}},
        {"SameItemOtherClass",
         {u"h|h|h|h"_s, u"治疗|A|1|1"_s, u"检查|A|2|2"_s},
         {u"h|h|h|h"_s, u"治疗|A|1|1"_s, u"|A合计|1|1.00"_s, u"检查|A|2|2"_s, u"|A合计|2|2.00"_s}},
        {"EmptyAndOddCellsCountZero",
         {u"h|h|h|h"_s, u"x|A||"_s, u"x|A|abc|12％"_s},
         {u"h|h|h|h"_s, u"x|A||"_s, u"x|A|abc|12％"_s, u"|A合计||0.00"_s}},
    };
    for (const Case& tc : cases) {
        for (bool fromSource : {false, true}) {
            for (bool onePass : {false, true}) {
                SCOPED_TRACE(tc.name);
                SCOPED_TRACE(fromSource ? "rows from a source" : "rows of cells");
                SCOPED_TRACE(onePass ? "both totals in one pass" : "one call a total");
                GridTable table = makeTable(tc.rows, fromSource);
                const SubtotalRequest quantity = sumOf(1, 2, "###", u"%s合计"_s);
                const SubtotalRequest amount = sumOf(1, 3, "##0.00", u"%s合计"_s);
                if (onePass) {
                    subtotals(table, 1, 0, {quantity, amount});
                } else {
                    subtotal(table, 1, 0, quantity);
                    subtotal(table, 1, 0, amount);
                }
                EXPECT_EQ(rowTexts(table), tc.expected);
                for (int r = 0; r < table.rowCount(); ++r)
                    EXPECT_EQ(table.rows[size_t(r)].subtotal, table.text(r, 1).endsWith(u"合计"_s)) << r;
            }
        }
    }
}

TEST(FlexGridOps, SubtotalRowsTakeTheGivenLook)
{
    GridTable table = makeTable({"h|h|h", "a|x|1", "a|x|2"});
    SubtotalRequest sub = sumOf(1, 2, "0", "%s");
    sub.backColor = QColor(192, 255, 255);
    sub.bold = true;
    subtotal(table, 1, 0, sub);
    ASSERT_EQ(table.rowCount(), 4);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(table.look(3, c).backColor, QColor(192, 255, 255)) << c;
        EXPECT_TRUE(table.look(3, c).bold) << c;
    }
    EXPECT_FALSE(table.look(2, 0).bold);
    // A cell of the subtotal row changed on its own keeps the others' look.
    table.changeLook(table.cell(3, 0), [](CellLook& look) { look.bold = false; });
    EXPECT_FALSE(table.look(3, 0).bold);
    EXPECT_TRUE(table.look(3, 1).bold);
    EXPECT_EQ(table.text(3, 1), u"x"_s);
    EXPECT_EQ(table.text(3, 2), u"3"_s);
}

// The workload table: department subtotals, then a total over all rows that
// leaves the department subtotals out and ends the table.
TEST(FlexGridOps, GrandTotalFollowsGroupSubtotals)
{
    // Given one request a call, or all four at once (two groupings, taken in turn).
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "at once" : "one call a request");
        GridTable table = makeTable({u"代码|科室|医生|金额|笔数"_s, u"01|内科|甲|10|1"_s, u"01|内科|乙|20|2"_s,
                                     u"02|外科|丙|5|3"_s});
        const int fixedCols = 1;
        std::vector<SubtotalRequest> requests;
        for (int c = 3; c <= 4; ++c) {
            SubtotalRequest sub = sumOf(1, c, "##0.00", u"%s合计"_s);
            sub.foreColor = QColor(Qt::black);
            sub.bold = true;
            requests.push_back(sub);
        }
        for (int c = 3; c <= 4; ++c)
            requests.push_back(sumOf(-1, c, "##0.00", u"总计"_s));
        if (atOnce) {
            subtotals(table, 1, fixedCols, requests);
        } else {
            for (const SubtotalRequest& sub : requests)
                subtotal(table, 1, fixedCols, sub);
        }
        EXPECT_TRUE(table.look(3, 3).bold);
        EXPECT_EQ(rowTexts(table),
                  QStringList({u"代码|科室|医生|金额|笔数"_s, u"01|内科|甲|10|1"_s, u"01|内科|乙|20|2"_s,
                               u"|内科合计||30.00|3.00"_s, u"02|外科|丙|5|3"_s, u"|外科合计||5.00|3.00"_s,
                               u"|总计||35.00|6.00"_s}));
        EXPECT_EQ(table.rows.back().subtotalLevel, -1);
    }
}

// A second call among rows added since the first: the groups that have
// their subtotal row get it filled, the others a new one, and every row,
// moved down past new ones or not, keeps its own settings; a new row has
// none but its own.
TEST(FlexGridOps, SubtotalRowsGoInAmongRowsThatKeepTheirSettings)
{
    struct Case
    {
        const char* name;
        int position;
        QStringList expected;
    };
    const Case cases[] = {
        {"below", flexSTBelow,
         {u"类|项|量|额"_s, u"a|x|1|10"_s, u"a|x|2|20"_s, u"|x合计|3|30"_s, u"b|y|4|40"_s, u"|y合计|4|40"_s,
          u"e|v|32|320"_s, u"|v合计||320"_s, u"c|z|8|80"_s, u"|z合计|8|80"_s, u"d|w|16|160"_s, u"|w合计||160"_s}},
        {"above", flexSTAbove,
         {u"类|项|量|额"_s, u"|x合计|3|30"_s, u"a|x|1|10"_s, u"a|x|2|20"_s, u"|y合计|4|40"_s, u"b|y|4|40"_s,
          u"|v合计||320"_s, u"e|v|32|320"_s, u"|z合计|8|80"_s, u"c|z|8|80"_s, u"|w合计||160"_s, u"d|w|16|160"_s}},
    };
    const QColor cyan(192, 255, 255);
    const auto bold = [](CellLook& look) { look.bold = true; };
    for (const Case& tc : cases) {
        for (bool fromSource : {false, true}) {
            {
                SCOPED_TRACE(tc.name);
                SCOPED_TRACE(fromSource ? "rows from a source" : "rows of cells");
                GridTable table =
                    makeTable({u"类|项|量|额"_s, u"a|x|1|10"_s, u"a|x|2|20"_s, u"b|y|4|40"_s, u"c|z|8|80"_s}, fromSource);
                table.rows[1].status = flexRowEdited;
                table.rows[1].heightTwips = 300;
                table.rows[2].hidden = true;
                table.rows[3].merge = true;
                table.changeLook(table.cell(3, 3), bold);
                SubtotalRequest quantity = sumOf(1, 2, QString(), u"%s合计"_s);
                quantity.position = tc.position;
                quantity.backColor = cyan;
                subtotal(table, 1, 0, quantity);
                // A new group among the others, and one at the end.
                // (before c's rows, whichever side its subtotal row is on).
                for (const auto& [at, texts] : {std::pair{6, u"e|v|32|320"_s},
                                                std::pair{table.rowCount() + 1, u"d|w|16|160"_s}}) {
                    table.insertRow(at);
                    const QStringList cells = texts.split(u'|');
                    for (int c = 0; c < 4; ++c)
                        table.cell(at, c).text = cells[c];
                }
                table.rows[6].status = 7;
                SubtotalRequest amount = quantity;
                amount.totalOnCol = 3;
                subtotal(table, 1, 0, amount);

                EXPECT_EQ(rowTexts(table), tc.expected);
                for (int r = 1; r < table.rowCount(); ++r) {
                    SCOPED_TRACE(r);
                    const GridRow& row = table.rows[size_t(r)];
                    const QString first = table.text(r, 0) + table.text(r, 2);
                    EXPECT_EQ(row.subtotal, table.text(r, 1).endsWith(u"合计"_s));
                    if (row.subtotal) {
                        EXPECT_EQ(row.subtotalLevel, 1);
                        EXPECT_EQ(row.status, flexRowWritten);
                        EXPECT_EQ(row.heightTwips, -1);
                        EXPECT_FALSE(row.hidden || row.merge);
                        for (int c = 0; c < 4; ++c)
                            EXPECT_EQ(table.look(r, c).backColor, cyan) << c;
                        continue;
                    }
                    EXPECT_EQ(row.status, first == u"a1"_s ? flexRowEdited : first == u"e32"_s ? 7 : flexRowWritten);
                    EXPECT_EQ(row.heightTwips, first == u"a1"_s ? 300 : -1);
                    EXPECT_EQ(row.hidden, first == u"a2"_s);
                    EXPECT_EQ(row.merge, first == u"b4"_s);
                    EXPECT_EQ(table.look(r, 3).bold, first == u"b4"_s);
                    EXPECT_FALSE(table.look(r, 0).backColor.isValid());
                }
            }
        }
    }
}

// Subtotal rows of the same texts are rows of their own: one changed, or
// written anew, leaves the others as they were; rows of the same item with
// other totals, or of another item with the same totals, show their own.
TEST(FlexGridOps, SubtotalRowsOfTheSameTextsStayRowsOfTheirOwn)
{
    for (int function : {flexSTSum, flexSTCount}) {
        SCOPED_TRACE(function);
        GridTable table = makeTable({"h|h", "A|1", "B|1", "A|2", "B|1", "A|1"}, true);
        SubtotalRequest sub = sumOf(0, 1, QString(), u"%s计"_s);
        sub.function = function;
        subtotal(table, 1, 0, sub);
        const QStringList expected =
            function == flexSTSum
                ? QStringList{"h|h", "A|1", u"A计|1"_s, "B|1", u"B计|1"_s, "A|2", u"A计|2"_s, "B|1", u"B计|1"_s,
                              "A|1", u"A计|1"_s}
                : QStringList{"h|h", "A|1", u"A计|1"_s, "B|1", u"B计|1"_s, "A|2", u"A计|1"_s, "B|1", u"B计|1"_s,
                              "A|1", u"A计|1"_s};
        ASSERT_EQ(rowTexts(table), expected);
        table.cell(2, 1).text = u"9"_s;
        table.cell(10, 0).text = u"A计"_s;
        table.cell(10, 1).text = u"7"_s;
        QStringList changed = expected;
        changed[2] = u"A计|9"_s;
        changed[10] = u"A计|7"_s;
        EXPECT_EQ(rowTexts(table), changed);
    }
}

TEST(FlexGridOps, SubtotalAboveAndClear)
{
    GridTable table = makeTable({"h|h", "a|1", "a|2", "b|4"});
    SubtotalRequest sub = sumOf(0, 1, "0", "%s:");
    sub.position = flexSTAbove;
    subtotal(table, 1, 0, sub);
    sub.totalOnCol = 1;
    subtotal(table, 1, 0, sub);  // again: fills, adds nothing
    EXPECT_EQ(rowTexts(table), QStringList({"h|h", "a:|3", "a|1", "a|2", "b:|4", "b|4"}));

    SubtotalRequest clear;
    clear.function = flexSTClear;
    subtotal(table, 1, 0, clear);
    EXPECT_EQ(rowTexts(table), QStringList({"h|h", "a|1", "a|2", "b|4"}));
}

// Subtotals by class over subtotals by item, below and above: the class's
// groups start past the item's subtotal rows, and a later call fills the
// class's rows wherever the item's lie between them and their rows.
TEST(FlexGridOps, SubtotalsOverInnerSubtotalRows)
{
    struct Case
    {
        const char* name;
        int position;
        QStringList byClass;  // after the class's sums
        QStringList counted;  // after the class's counts fill the same rows
    };
    const Case cases[] = {
        {"below", flexSTBelow,
         {"h|h|h", "a|x|1", u"|x小计|1"_s, "a|y|2", u"|y小计|2"_s, u"a合计||3"_s, "b|z|4", u"|z小计|4"_s,
          u"b合计||4"_s},
         {"h|h|h", "a|x|1", u"|x小计|1"_s, "a|y|2", u"|y小计|2"_s, u"a合计||2"_s, "b|z|4", u"|z小计|4"_s,
          u"b合计||1"_s}},
        {"above", flexSTAbove,
         {"h|h|h", u"a合计||3"_s, u"|x小计|1"_s, "a|x|1", u"|y小计|2"_s, "a|y|2", u"b合计||4"_s, u"|z小计|4"_s,
          "b|z|4"},
         {"h|h|h", u"a合计||2"_s, u"|x小计|1"_s, "a|x|1", u"|y小计|2"_s, "a|y|2", u"b合计||1"_s, u"|z小计|4"_s,
          "b|z|4"}},
    };
    for (const Case& tc : cases) {
        for (bool fromSource : {false, true}) {
            SCOPED_TRACE(tc.name);
            SCOPED_TRACE(fromSource ? "rows from a source" : "rows of cells");
            GridTable table = makeTable({"h|h|h", "a|x|1", "a|y|2", "b|z|4"}, fromSource);
            SubtotalRequest byItem = sumOf(1, 2, QString(), u"%s小计"_s);
            byItem.position = tc.position;
            subtotal(table, 1, 0, byItem);
            SubtotalRequest byClass = sumOf(0, 2, QString(), u"%s合计"_s);
            byClass.position = tc.position;
            subtotal(table, 1, 0, byClass);
            EXPECT_EQ(rowTexts(table), tc.byClass);
            byClass.function = flexSTCount;
            subtotal(table, 1, 0, byClass);
            EXPECT_EQ(rowTexts(table), tc.counted);
            for (int r = 1; r < table.rowCount(); ++r) {
                const GridRow& row = table.rows[size_t(r)];
                EXPECT_EQ(row.subtotal, table.text(r, 0).isEmpty() || table.text(r, 1).isEmpty()) << r;
                if (row.subtotal) {
                    EXPECT_EQ(row.subtotalLevel, table.text(r, 0).isEmpty() ? 1 : 0) << r;
                }
            }
        }
    }
}

// A long bill whose items take turns in short runs, far more items than a
// handful: shown from a source and as cells, its subtotal rows are those of
// each run, with its own item's name and sums.
TEST(FlexGridOps, SubtotalsOfItemsTakingTurnsInALongList)
{
    const int items = 150;
    QStringList written;
    QStringList expected{u"h|h|h|h"_s};
    auto money = [](qint64 cents) {
        return QString::number(cents / 100) + u'.' + QString::number(cents % 100).rightJustified(2, u'0');
    };
    for (int run = 0, line = 0; run < 1200; ++run) {
        // Item names of several lengths, some a prefix of another's.
        const int item = (run * 37) % items;
        const QString name = (item % 3 == 0 ? u"阿莫西林"_s : u"阿莫西林胶囊"_s) + QString::number(item);
        const QString cls = item % 2 ? u"治疗"_s : u"检查"_s;
        qint64 quantity = 0;
        qint64 cents = 0;
        for (int k = 0; k <= run % 3; ++k, ++line) {
            const int q = 1 + line % 4;
            const qint64 c = 105 * (line % 7) + 1;
            written << cls + u'|' + name + u'|' + QString::number(q) + u'|' + money(c);
            expected << written.back();
            quantity += q;
            cents += c;
        }
        expected << u'|' + name + u"合计|"_s + QString::number(quantity) + u'|' + money(cents);
    }
    GridTable bySource = makeTable(QStringList{u"h|h|h|h"_s} + written, true);
    GridTable byCells = makeTable(QStringList{u"h|h|h|h"_s} + written);
    for (GridTable* table : {&bySource, &byCells}) {
        subtotals(*table, 1, 0, {sumOf(1, 2, "###", u"%s合计"_s), sumOf(1, 3, "##0.00", u"%s合计"_s)});
        EXPECT_EQ(rowTexts(*table), expected);
    }
}

TEST(FlexGridOps, SubtotalFunctions)
{
    struct Case
    {
        int function;
        const char* expected;
    };
    const Case cases[] = {{flexSTSum, "12.5"}, {flexSTCount, "4"}, {flexSTAverage, "4.16666666666667"},
                          {flexSTMax, "7.5"}, {flexSTMin, "1"}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.function);
        GridTable table = makeTable({"h|h", "g|4", "g|7.5", "g|", "g|1"});
        SubtotalRequest sub = sumOf(0, 1, QString(), QString());
        sub.function = tc.function;
        subtotal(table, 1, 0, sub);
        EXPECT_EQ(table.text(5, 1), QString::fromLatin1(tc.expected));
    }
}

TEST(FlexGridOps, SubtotalSumsMoneyExactly)
{
    // Ten times 0.1 is 1 exactly; a binary float sum would be 0.9999999999999999.
    QStringList rows{"h|h"};
    for (int i = 0; i < 10; ++i)
        rows << "g|0.1";
    GridTable table = makeTable(rows);
    subtotal(table, 1, 0, sumOf(0, 1, QString(), QString()));
    EXPECT_EQ(table.text(table.rowCount() - 1, 1), "1");
}

// ---- merging ------------------------------------------------------------------------

namespace {

std::vector<CellSpan> spansOf(const GridTable& table, int mode, std::vector<bool> mergeCol,
                              std::vector<bool> mergeRow = {}, int fixedRows = 0, int fixedCols = 0)
{
    MergeLayout layout;
    layout.mode = mode;
    layout.rows = table.rowCount();
    layout.cols = table.colCount();
    layout.fixedRows = fixedRows;
    layout.fixedCols = fixedCols;
    layout.mergeCol = std::move(mergeCol);
    layout.mergeRow = std::move(mergeRow);
    return mergeSpans(layout, [&](int r, int c) { return table.text(r, c); });
}

} // namespace

// The dispensed-prescription list: doctor, prescription number, date.
TEST(FlexGridOps, MergeFreeAgainstRestrictedColumns)
{
    const GridTable table = makeTable({"D1|P1|d1", "D1|P1|d1", "D1|P2|d1", "D2|P2|d1"});
    struct Case
    {
        const char* name;
        int mode;
        std::vector<CellSpan> expected;
    };
    const Case cases[] = {
        {"Never", flexMergeNever, {}},
        // Free: equal neighbours merge whatever the columns left of them do.
        {"Free", flexMergeFree, {{0, 0, 3, 1}, {0, 1, 2, 1}, {2, 1, 2, 1}, {0, 2, 4, 1}}},
        // Restricted: P2 under another doctor, and the date across prescriptions, stay apart.
        {"RestrictColumns", flexMergeRestrictColumns, {{0, 0, 3, 1}, {0, 1, 2, 1}, {0, 2, 2, 1}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(spansOf(table, tc.mode, {true, true, true}), tc.expected);
    }
}

TEST(FlexGridOps, MergeKeepsHeadingsApartAndMergesMarkedRows)
{
    // Heading row with a class title over its two sub-columns; the data below
    // holds the same texts but must not merge into the heading.
    const GridTable table = makeTable({u"科室|药品|药品|小计"_s, u"内科|药品|药品|1"_s, u"内科|3|4|1"_s});
    EXPECT_EQ(spansOf(table, flexMergeFree, {true, false, false, false}, {true, false, false}, 1, 0),
              std::vector<CellSpan>({{1, 0, 2, 1}, {0, 1, 1, 2}}));
    // A column run wins over a row run through the same cell.
    const GridTable square = makeTable({"x|x", "x|y"});
    EXPECT_EQ(spansOf(square, flexMergeFree, {true, false}, {true, false}),
              std::vector<CellSpan>({{0, 0, 2, 1}}));
}

TEST(FlexGridOps, MergeRestrictRows)
{
    const GridTable table = makeTable({"a|b|b", "c|c|c"});
    EXPECT_EQ(spansOf(table, flexMergeFree, {}, {true, true}), std::vector<CellSpan>({{0, 1, 1, 2}, {1, 0, 1, 3}}));
    // Row 1 may merge only where row 0 merged: columns 1 and 2.
    EXPECT_EQ(spansOf(table, flexMergeRestrictRows, {}, {true, true}),
              std::vector<CellSpan>({{0, 1, 1, 2}, {1, 1, 1, 2}}));
}

// ---- lists, masks and formats ----------------------------------------------------------

TEST(FlexGridOps, ComboLists)
{
    const ComboList orderType = parseComboList(u"#0;长期|#1;临时"_s);
    EXPECT_FALSE(orderType.editable);
    EXPECT_TRUE(orderType.hasValues);
    EXPECT_EQ(orderType.displayFor("0"), u"长期"_s);
    EXPECT_EQ(orderType.displayFor("1"), u"临时"_s);
    EXPECT_EQ(orderType.displayFor("2"), "2");

    const ComboList classes = parseComboList(u"|#1;西药\t1|#2;中药\t2"_s);
    EXPECT_TRUE(classes.editable);
    ASSERT_EQ(classes.entries.size(), 2u);
    EXPECT_EQ(classes.entries[1].value, "2");
    EXPECT_EQ(classes.entries[1].text, u"中药"_s);
    EXPECT_EQ(classes.entries[1].columns, QStringList({u"中药"_s, "2"}));
    // Cells of the class column hold names, which show as they are.
    EXPECT_EQ(classes.displayFor(u"西药"_s), u"西药"_s);

    const ComboList healing = parseComboList(u"|愈合\t|否\t"_s);
    EXPECT_TRUE(healing.editable);
    EXPECT_FALSE(healing.hasValues);
    ASSERT_EQ(healing.entries.size(), 2u);
    EXPECT_EQ(healing.entries[0].text, u"愈合"_s);
    EXPECT_EQ(healing.entries[1].value, u"否"_s);

    EXPECT_TRUE(parseComboList(QString()).empty());
}

TEST(FlexGridOps, EditMasks)
{
    EXPECT_EQ(toQtInputMask("####-##-## ##:##"), "####-##-## ##:##");
    EXPECT_EQ(toQtInputMask("000-LL?&"), "999-AAaX");
    // Characters that Qt reads as places stand for themselves here.
    EXPECT_EQ(toQtInputMask("H0\\A"), "\\H9\\A");

    EXPECT_EQ(maskedEditText("    -  -     :  ", "####-##-## ##:##"), "");
    EXPECT_EQ(maskedEditText("-- :", "####-##-## ##:##"), "");
    EXPECT_EQ(maskedEditText("2024-03-01 08:05", "####-##-## ##:##"), "2024-03-01 08:05");
}

TEST(FlexGridOps, ColumnFormats)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"1234.5", "##,###,##0.00", "1,234.50"},
        {"2.5", "9990.099", "2.5"},            // nines are digit places, not literal text
        {"0.125", "9990.099", "0.125"},
        {"2024-03-01 08:05:09", "YYYY-MM-DD HH:MM:SS", "2024-03-01 08:05:09"},
        {"abc", "##0.00", "abc"},
        {"", "##0.00", ""},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.text);
        EXPECT_EQ(formatCellText(QString::fromUtf8(tc.text), QString::fromUtf8(tc.pattern)),
                  QString::fromUtf8(tc.expected));
    }
}

// Subtotals over rows shown from a source come out as over rows of cells,
// for every kind of total: repeated texts, blank, odd and huge amounts,
// groups of one row, equal items under another class, and a table already
// subtotalled.
TEST(FlexGridOps, SubtotalsOverSourceRowsMatchRowsOfCells)
{
    struct Case
    {
        const char* name;
        QStringList rows;          // class|item|package size|quantity|amount|ward
        QStringList subtotalRows;  // of the sums, when given
    };
    const Case cases[] = {
        {"repeats then one of another length",
         {u"治疗|A|s|1|2.5|w"_s, u"治疗|A|s|1|2.5|w"_s, u"治疗|A|s|1|2.5|w"_s, u"治疗|A|s|10|2.50|w"_s,
          u"治疗|B|s|1|2.5|w"_s},
         {u"|A合计||13|10.00|"_s, u"|B合计||1|2.50|"_s}},
        {"negative and fractional",
         {u"治疗|A|s|-2|-3.10|w"_s, u"治疗|A|s|-2|-3.10|w"_s, u"治疗|A|s|0.5|0.0001|w"_s,
          u"治疗|A|s|0.5|-0.0001|w"_s, u"治疗|B|s|-1|-0.5|w"_s, u"治疗|B|s|-1|-0.5|w"_s},
         {u"|A合计||-3|-6.20|"_s, u"|B合计||-2|-1.00|"_s}},
        {"blank and odd texts",
         {u"治疗|A|s||abc|w"_s, u"治疗|A|s||abc|w"_s, u"治疗|A|s|2|1e3|w"_s, u"治疗|A|s| 3 |1,5|w"_s,
          u"治疗|A|s|-|.|w"_s, u"治疗|A|s|1.|12％|w"_s},
         {}},
        {"groups of one row",
         {u"治疗|A|s|1|1|w"_s, u"治疗|B|s|1|1|w"_s, u"治疗|A|s|1|1|w"_s, u"治疗|C|s|2|3|w"_s},
         {u"|A合计||1|1.00|"_s, u"|B合计||1|1.00|"_s, u"|A合计||1|1.00|"_s, u"|C合计||2|3.00|"_s}},
        {"the same item under another class",
         {u"治疗|A|s|1|2|w"_s, u"治疗|A|s|1|2|w"_s, u"检查|A|s|1|2|w"_s, u"检查|A|s|1|2|w"_s},
         {u"|A合计||2|4.00|"_s, u"|A合计||2|4.00|"_s}},
        {"amounts past what a sum holds",
         QStringList(12, u"治疗|A|s|99999999999999|99999999999999.9999|w"_s) << u"治疗|B|s|1|1|w"_s,
         {}},
    };
    const SubtotalRequest sumsOf[] = {sumOf(1, 3, "###", u"%s合计"_s), sumOf(1, 4, "##0.00", u"%s合计"_s)};
    auto alike = [](int function, int total) {
        SubtotalRequest sub = sumOf(1, total, "0.00", u"%s"_s);
        sub.function = function;
        return sub;
    };
    const std::vector<std::vector<SubtotalRequest>> requestSets = {
        {sumsOf[0], sumsOf[1]},
        {alike(flexSTAverage, 3), alike(flexSTMax, 4)},
        {alike(flexSTMin, 3), alike(flexSTCount, 4)},
        {alike(flexSTMax, 3), alike(flexSTAverage, 4)},
    };
    for (const Case& tc : cases) {
        for (size_t set = 0; set < requestSets.size(); ++set) {
            for (bool twice : {false, true}) {
                SCOPED_TRACE(tc.name);
                SCOPED_TRACE(set);
                SCOPED_TRACE(twice ? "subtotalled again" : "subtotalled once");
                GridTable byCells = makeTable(QStringList{u"h|h|h|h|h|h"_s} + tc.rows);
                GridTable bySource = makeTable(QStringList{u"h|h|h|h|h|h"_s} + tc.rows, true);
                ASSERT_EQ(rowTexts(bySource), rowTexts(byCells));
                for (GridTable* table : {&byCells, &bySource}) {
                    subtotals(*table, 1, 0, requestSets[set]);
                    if (twice)
                        subtotals(*table, 1, 0, requestSets[set]);
                }
                EXPECT_EQ(statesOf(bySource), statesOf(byCells));
                if (set == 0 && !tc.subtotalRows.isEmpty()) {
                    QStringList subtotalRows;
                    for (int r = 0; r < bySource.rowCount(); ++r)
                        if (bySource.rows[size_t(r)].subtotal)
                            subtotalRows << rowTexts(bySource)[r];
                    EXPECT_EQ(subtotalRows, tc.subtotalRows);
                }
            }
        }
    }
}
