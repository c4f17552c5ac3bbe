#include "platform/FlexGridOps.h"
#include "platform/GridLines.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A table from rows of '|'-separated cells, each kept in its cells or packed.
GridTable makeTable(const QStringList& rows, bool packed = false)
{
    GridTable table;
    int cols = 0;
    for (const QString& row : rows)
        cols = std::max(cols, int(row.split(QLatin1Char('|')).size()));
    table.setColCount(cols);
    for (const QString& row : rows) {
        GridRow& added = table.insertRow(table.rowCount());
        const QStringList cells = row.split(QLatin1Char('|'));
        if (packed) {
            std::vector<QStringView> views(cells.begin(), cells.end());
            table.packRow(table.rowCount() - 1, views.data(), int(views.size()));
            continue;
        }
        for (int c = 0; c < cells.size(); ++c)
            added.cells()[size_t(c)].text = cells.at(c);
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
    table.rows[4].setStatus(flexRowEdited);
    table.changeLook(table.rows[4].cells()[1], [](CellLook& look) { look.backColor = QColor(Qt::red); });
    sortRows(table, 1, table.rowCount() - 1, {0}, flexSortGenericAscending);
    EXPECT_EQ(rowTexts(table), QStringList({"h|h", "a|2", "a|4", "b|1", "b|3"}));
    EXPECT_EQ(table.rows[2].status(), flexRowEdited);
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
        s.status = row.status();
        s.heightTwips = row.heightTwips();
        s.subtotalLevel = row.subtotalLevel();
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

// Settings of every value the grid takes, on packed rows and rows with cells,
// stay with their row however the table is rearranged; a row given up leaves
// none of them to the row that reuses its cells.
TEST(FlexGridOps, RowSettingsStayWithTheirRow)
{
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    constexpr int widest = (1 << 23) - 1;  // the widest level a row keeps beside its flags
    struct Case
    {
        const char* what;
        int status;
        int heightTwips;
        int level;
        bool cells;
    };
    const Case cases[] = {
        {"as made, packed", flexRowWritten, -1, 0, false},
        {"edited, with cells", flexRowEdited, -1, 0, true},
        {"a status of the window's own, packed", 7, -1, -1, false},
        {"lowest status, zero height, with cells", least, 0, -1, true},
        {"highest status, tallest row, packed", most, most, 2, false},
        {"a height, packed", flexRowWritten, 450, 3, false},
        {"the widest level beside the flags", flexRowEdited, -1, widest, true},
        {"a level just wider", flexRowEdited, -1, widest + 1, false},
        {"a level just lower, with a height", 0, 300, -widest - 2, true},
        {"levels at the ends of int", flexRowWritten, -1, most, false},
        {"lowest level, with cells", flexRowWritten, 900, least, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridTable table = makeTable({u"h|h|h"_s, u"d|4|"_s, u"b|3|二"_s, u"c|2|"_s, u"a|1|"_s}, true);
        const auto bold = [](CellLook& look) { look.bold = true; };
        GridRow& row = table.rows[2];
        if (c.cells)
            table.changeLook(table.cell(2, 1), bold);  // one cell bold: the row keeps its cells
        row.setStatus(c.status);
        row.setHeightTwips(c.heightTwips);
        row.setSubtotalLevel(c.level);
        row.hidden = row.merge = row.subtotal = true;
        // A neighbour with settings of its own, which must not cross.
        table.rows[1].setStatus(flexRowEdited);
        table.rows[1].setHeightTwips(600);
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
        copied.rows[2].setStatus(flexRowWritten);
        copied.rows[2].setHeightTwips(-1);
        copied.rows[2].setSubtotalLevel(5);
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
        table.rows[1].setStatus(flexRowEdited);
        table.rows[1].setHeightTwips(600);
        table.rows[1].merge = true;
        EXPECT_EQ(byFirstText(statesOf(table)), byFirstText(before));

        // A column added and taken away again, the row's texts written
        // packed again and changed in a cell.
        table.setColCount(4);
        table.setColCount(3);
        const QStringView texts[] = {u"b", u"3", u"二"};
        table.packRow(2, texts, 3);
        EXPECT_EQ(table.rows[2].hasCells(), c.cells);
        table.cell(2, 2).text = u"二"_s;
        table.packRow(2, texts, 3);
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

// ---- packed rows ----------------------------------------------------------------

// A row written whole reads back as written; changing one cell gives the row
// its cells with every other text and the row's look kept.
TEST(FlexGridOps, PackedRowReadsAndChangesLikeCells)
{
    GridTable table = makeTable({"h|h|h|h", "", ""});
    const QString own = u"自费"_s;
    const QStringView texts[] = {u"治疗", QStringView(), own};
    table.packRow(1, texts, 3);
    EXPECT_FALSE(table.rows[1].hasCells());
    EXPECT_EQ(column(table, 0, 1), QStringList({u"治疗"_s, QString()}));
    EXPECT_EQ(table.text(1, 1), QString());
    EXPECT_EQ(table.text(1, 2), own);
    EXPECT_EQ(table.text(1, 3), QString());  // beyond the texts given

    table.changeRowLook(table.rows[1], [](CellLook& look) { look.foreColor = QColor(Qt::red); });
    table.cell(1, 1).text = u"x"_s;
    EXPECT_EQ(rowTexts(table).at(1), u"治疗|x|自费|"_s);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(table.look(1, c).foreColor, QColor(Qt::red)) << c;

    // A row whose cells differ in look keeps its cells and their looks.
    table.changeLook(table.cell(1, 0), [](CellLook& look) { look.bold = true; });
    table.packRow(1, texts, 2);
    EXPECT_EQ(rowTexts(table).at(1), u"治疗|||"_s);
    EXPECT_TRUE(table.look(1, 0).bold);
    EXPECT_FALSE(table.look(1, 1).bold);

    // Texts too long to pack go into the cells.
    const QString longText(70000, u'a');
    const QStringView tooLong[] = {longText, u"b"};
    table.packRow(2, tooLong, 2);
    EXPECT_TRUE(table.rows[2].hasCells());
    EXPECT_EQ(table.text(2, 0), longText);
    EXPECT_EQ(table.text(2, 1), u"b"_s);

    // Fewer columns let go of the texts beyond them, also when packed.
    table.packRow(2, texts, 3);
    table.setColCount(2);
    table.setColCount(4);
    EXPECT_EQ(rowTexts(table).at(2), u"治疗|||"_s);
}

// Lines gathered as the grid packs them go into the rows as the rows would
// pack their cells; a line too long to pack still gives its cells.
TEST(FlexGridOps, GatheredLinesPackAsTheirCellsWould)
{
    const int cols = 3;
    const std::vector<QStringList> written = {
        {u"治疗"_s, "", u"自费"_s}, {"", "", ""}, {"a"}, {QString(70000, u'z'), "b", "c"}};
    GridLines lines(cols);
    for (const QStringList& line : written) {
        for (const QString& text : line)
            lines.add(text);
        lines.endLine();
    }
    GridTable byCells = makeTable({"|||", "", "", ""}), byLines = makeTable({"|||", "", "", ""});
    byCells.setColCount(cols);
    byLines.setColCount(cols);
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        QStringView cells[cols], packed;
        lines.take(i, cells, &packed);
        EXPECT_EQ(packed.isEmpty(), i == 1 || i == 3);  // all empty: no packed row
        byCells.packRow(int(i), cells, cols);
        byLines.packRow(int(i), cells, cols, packed);
        EXPECT_EQ(byLines.rows[i].packed(), byCells.rows[i].packed());
        EXPECT_EQ(byLines.rows[i].hasCells(), byCells.rows[i].hasCells());
        for (int c = 0; c < cols; ++c)
            EXPECT_EQ(byLines.text(int(i), c), c < written[i].size() ? written[i][c] : QString()) << c;
    }

    // Taken over as a packed row, a line is the row its cells pack to; one
    // all empty or too long to pack is no such row, and comes as cells.
    GridLines again(cols);
    for (const QStringList& line : written) {
        for (const QString& text : line)
            again.add(text);
        again.endLine();
    }
    GridTable taken = makeTable({"|||", "", "", ""});
    taken.setColCount(cols);
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        QString packed = again.takePacked(i);
        EXPECT_EQ(packed.isNull(), i == 1 || i == 3);
        if (packed.isNull()) {
            QStringView cells[cols];
            again.take(i, cells);
            EXPECT_EQ(cells[0].toString(), written[i][0]);
            continue;
        }
        taken.setPacked(int(i), PackedTexts(std::move(packed)));
        EXPECT_EQ(taken.rows[i].packed(), byCells.rows[i].packed());
    }
}

// A packed row keeps only a pointer to its texts' block: a string handed
// over is taken over where its texts start at its block's start, and copied
// where they do not (texts cut from the front, raw data), or a row would read
// another string's characters. Copies share the block and outlive the string
// and each other.
TEST(FlexGridOps, PackedTextsReadTheSameFromEveryKindOfString)
{
    const QStringView texts[] = {u"治疗费", u"", u"12.50", u"王医生"};
    const int count = 4;
    const QString laidOut = packedRow(texts, count).value();
    struct Case
    {
        const char* name;
        std::function<QString()> make;
        bool sharesMemory;
    };
    const std::vector<Case> cases = {
        {"fresh", [&] { return QString(laidOut.constData(), laidOut.size()); }, true},
        {"shared with another string", [&] { return laidOut; }, true},
        {"cut from the front",
         [&] {
             QString cut = u"前缀"_s + laidOut;
             cut.remove(0, 2);
             EXPECT_GT(cut.data_ptr().freeSpaceAtBegin(), 0);  // else the case shows nothing
             return cut;
         },
         false},
        {"raw data", [&] { return QString::fromRawData(laidOut.constData(), laidOut.size()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString given = c.make();
        const void* givenChars = given.constData();
        PackedTexts row(std::move(given));
        EXPECT_EQ(static_cast<const void*>(row.layout().utf16()) == givenChars, c.sharesMemory);
        PackedTexts copy = row;
        row = PackedTexts();
        ASSERT_EQ(copy.count(), count);
        for (int col = 0; col < count; ++col)
            EXPECT_EQ(copy.text(col), texts[col]) << col;
        EXPECT_TRUE(copy.text(1).isNull());  // an empty text reads as no text, as a cell's does
        EXPECT_TRUE(copy.text(count).isEmpty());
        EXPECT_EQ(copy.plainString(), laidOut);
    }
    EXPECT_TRUE(PackedTexts(QString()).isNull());
    EXPECT_TRUE(PackedTexts(packedRow(texts + 1, 1).value()).isNull());  // all empty
}

// Rows carved straight from their texts are the rows carved from the same
// texts laid out first: no texts, all empty, short and long ones, rows at
// and past the most a block row holds, and enough of them that the rows
// run over into new blocks.
TEST(FlexGridOps, RowsCarvedFromTheirTextsAreTheRowsCarvedFromTheirLayout)
{
    const size_t most = PackedTexts::Carver::kMostChars;
    const QString longText(int(most) - 3, u'药'), pastMost(int(most) - 2, u'液');
    const std::vector<std::vector<QString>> rows = {
        {},
        {QString(), QString(), QString()},
        {u"a"_s},
        {u"治疗费"_s, QString(), u"12.50"_s, u"王医生"_s, u""_s},
        {longText, QString()},  // 1 + 2 + most - 3 characters: the most a carved row holds
        {pastMost, QString()},  // one more
        {QString(), u"x"_s.repeated(3000), u"y"_s.repeated(3000)},
        {u"x"_s.repeated(3000), u"y"_s.repeated(3000), u"z"_s.repeated(2000)},
        {u"最后"_s, u"一行"_s},
    };
    PackedTexts::Carver direct, laidOut;
    std::vector<PackedTexts> kept;  // all alive at once, as a list keeps them
    for (int round = 0; round < 6; ++round) {
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", row " << i);
            std::vector<QStringView> texts(rows[i].begin(), rows[i].end());
            const int count = int(texts.size());
            size_t chars = 0;
            for (QStringView t : texts)
                chars += size_t(t.size());
            std::vector<char16_t> layout(1 + size_t(count) + chars);
            layOutRow(layout.data(), texts.data(), count);
            PackedTexts a = direct.carve(texts.data(), count, chars);
            const PackedTexts b = laidOut.carve(QStringView(layout.data(), qsizetype(layout.size())));
            ASSERT_EQ(a.count(), b.count());
            ASSERT_EQ(a.count(), count);
            EXPECT_EQ(a.layout(), b.layout());
            EXPECT_TRUE(a == b);
            for (int c = 0; c < count; ++c)
                EXPECT_EQ(a.text(c), texts[size_t(c)]) << c;
            kept.push_back(std::move(a));
        }
        EXPECT_EQ(direct.blocksMade(), laidOut.blocksMade());
    }
    EXPECT_GT(direct.blocksMade(), 2u);
    // Each row still reads its own texts after the rows carved after it.
    for (size_t k = 0; k < kept.size(); ++k) {
        const std::vector<QString>& texts = rows[k % rows.size()];
        for (size_t c = 0; c < texts.size(); ++c)
            ASSERT_EQ(kept[k].text(int(c)), texts[c]) << k << " " << c;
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

// Rows whose repeated texts are kept once, read through the row that holds
// them, sort, get their subtotals and have a cell changed as rows of cells
// do: a row reads the texts it repeats wherever the two rows go, and a
// change to the row it reads them through is no change to it.
TEST(FlexGridOps, RowsKeepingRepeatsOnceSortSubtotalAndChangeAsCells)
{
    const QStringList written = {
        u"治疗|阿莫西林胶囊|0.25g|2|10.50|内科一病区"_s, u"治疗|阿莫西林胶囊|0.25g|3|4.50|内科一病区"_s,
        u"治疗|阿莫西林胶囊|0.25g|1|2.00|内科一病区"_s,  u"检查|头孢克肟分散片|0.1g|1|8.00|内科一病区"_s,
        u"检查|头孢克肟分散片|0.1g|4|32.00|内科一病区"_s, u"治疗|阿莫西林胶囊|0.25g|5|12.00|内科一病区"_s,
    };
    const int cols = 6;
    GridLines lines(cols, GridLines::Repeats{1, 0b100111});
    for (const QString& line : written) {
        for (const QString& text : line.split(u'|'))
            lines.add(text);
        lines.endLine();
    }
    GridTable byCells = makeTable(QStringList{u"h|h|h|h|h|h"_s} + written);
    GridTable byLines = makeTable({u"h|h|h|h|h|h"_s});
    int readThrough = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        byLines.insertRow(byLines.rowCount());
        PackedTexts row = lines.takeRow(i);
        readThrough += row.layout().isEmpty();
        byLines.setPacked(byLines.rowCount() - 1, std::move(row));
    }
    ASSERT_GT(readThrough, 0);  // else the case shows nothing
    EXPECT_EQ(rowTexts(byLines), rowTexts(byCells));

    byCells.cell(1, 1).text = u"改了"_s;
    byLines.cell(1, 1).text = u"改了"_s;
    for (GridTable* table : {&byCells, &byLines}) {
        sortRows(*table, 1, table->rowCount() - 1, {4}, flexSortNumericDescending);
        subtotals(*table, 1, 0, {sumOf(1, 3, "###", u"%s合计"_s), sumOf(1, 4, "##0.00", u"%s合计"_s)});
    }
    EXPECT_EQ(rowTexts(byLines), rowTexts(byCells));
    EXPECT_TRUE(rowTexts(byLines).contains(u"治疗|改了|0.25g|2|10.50|内科一病区"_s));
}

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
        for (bool packed : {false, true}) {
            for (bool onePass : {false, true}) {
              // A table with room for the subtotal rows takes them in place.
              for (bool roomy : {false, true}) {
                SCOPED_TRACE(tc.name);
                SCOPED_TRACE(packed ? "packed rows" : "rows of cells");
                SCOPED_TRACE(onePass ? "both totals in one pass" : "one call a total");
                SCOPED_TRACE(roomy ? "room for the subtotal rows" : "no room");
                GridTable table = makeTable(tc.rows, packed);
                if (roomy)
                    table.rows.reserve(table.rows.size() * 2);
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
      for (bool roomy : {false, true}) {
        SCOPED_TRACE(atOnce ? "at once" : "one call a request");
        SCOPED_TRACE(roomy ? "room for the subtotal rows" : "no room");
        GridTable table = makeTable({u"代码|科室|医生|金额|笔数"_s, u"01|内科|甲|10|1"_s, u"01|内科|乙|20|2"_s,
                                     u"02|外科|丙|5|3"_s});
        if (roomy)
            table.rows.reserve(16);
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
        EXPECT_EQ(table.rows.back().subtotalLevel(), -1);
      }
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
        for (bool packed : {false, true}) {
            for (bool roomy : {false, true}) {
                SCOPED_TRACE(tc.name);
                SCOPED_TRACE(packed ? "packed rows" : "rows of cells");
                SCOPED_TRACE(roomy ? "room for the subtotal rows" : "no room");
                GridTable table =
                    makeTable({u"类|项|量|额"_s, u"a|x|1|10"_s, u"a|x|2|20"_s, u"b|y|4|40"_s, u"c|z|8|80"_s}, packed);
                if (roomy)
                    table.rows.reserve(32);
                table.rows[1].setStatus(flexRowEdited);
                table.rows[1].setHeightTwips(300);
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
                        table.setText(at, c, cells[c]);
                }
                table.rows[6].setStatus(7);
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
                        EXPECT_EQ(row.subtotalLevel(), 1);
                        EXPECT_EQ(row.status(), flexRowWritten);
                        EXPECT_EQ(row.heightTwips(), -1);
                        EXPECT_FALSE(row.hidden || row.merge);
                        for (int c = 0; c < 4; ++c)
                            EXPECT_EQ(table.look(r, c).backColor, cyan) << c;
                        continue;
                    }
                    EXPECT_EQ(row.status(), first == u"a1"_s ? flexRowEdited : first == u"e32"_s ? 7 : flexRowWritten);
                    EXPECT_EQ(row.heightTwips(), first == u"a1"_s ? 300 : -1);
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
        const QStringView written[] = {u"A计", u"7"};
        table.packRow(10, written, 2);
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
        for (bool packed : {false, true}) {
            SCOPED_TRACE(tc.name);
            SCOPED_TRACE(packed ? "packed rows" : "rows of cells");
            GridTable table = makeTable({"h|h|h", "a|x|1", "a|y|2", "b|z|4"}, packed);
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
                    EXPECT_EQ(row.subtotalLevel(), table.text(r, 0).isEmpty() ? 1 : 0) << r;
                }
            }
        }
    }
}

// A long bill whose items take turns in short runs, far more items than a
// handful: written as the charge sheet writes it (repeated texts kept once,
// read through other lines) and as cells, its subtotal rows are those of
// each run, with its own item's name and sums.
TEST(FlexGridOps, SubtotalsOfItemsTakingTurnsInALongList)
{
    const int cols = 4;  // class, item, quantity, amount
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
    GridLines lines(cols, GridLines::Repeats{1, 0b1111});
    for (const QString& line : written) {
        for (const QString& text : line.split(u'|'))
            lines.add(text);
        lines.endLine();
    }
    GridTable byLines = makeTable({u"h|h|h|h"_s});
    byLines.setRowCount(1 + int(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        byLines.setPacked(1 + int(i), lines.takeRow(i));
    GridTable byCells = makeTable(QStringList{u"h|h|h|h"_s} + written);
    for (GridTable* table : {&byLines, &byCells}) {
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

// Subtotals over rows that read their repeated texts through the row above
// (the same characters at one address, which the pass takes for known) come
// out as over rows of cells, each text its own, for every kind of total:
// repeats read again or not, blank, odd and huge amounts, groups of one row,
// equal items under another class, and a table already subtotalled.
TEST(FlexGridOps, SubtotalsOverTextsReadThroughMatchRowsOfCells)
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
    int readThrough = 0;
    for (const Case& tc : cases) {
        for (size_t set = 0; set < requestSets.size(); ++set) {
            for (bool twice : {false, true}) {
                SCOPED_TRACE(tc.name);
                SCOPED_TRACE(set);
                SCOPED_TRACE(twice ? "subtotalled again" : "subtotalled once");
                GridLines lines(6, GridLines::Repeats{1, 0b111111});
                for (const QString& line : tc.rows) {
                    for (const QString& text : line.split(u'|'))
                        lines.add(text);
                    lines.endLine();
                }
                GridTable byCells = makeTable(QStringList{u"h|h|h|h|h|h"_s} + tc.rows);
                GridTable byLines = makeTable({u"h|h|h|h|h|h"_s});
                for (size_t i = 0; i < lines.size(); ++i) {
                    byLines.insertRow(byLines.rowCount());
                    PackedTexts row = lines.takeRow(i);
                    readThrough += row.layout().isEmpty();
                    byLines.setPacked(byLines.rowCount() - 1, std::move(row));
                }
                ASSERT_EQ(rowTexts(byLines), rowTexts(byCells));
                for (GridTable* table : {&byCells, &byLines}) {
                    subtotals(*table, 1, 0, requestSets[set]);
                    if (twice)
                        subtotals(*table, 1, 0, requestSets[set]);
                }
                EXPECT_EQ(statesOf(byLines), statesOf(byCells));
                if (set == 0 && !tc.subtotalRows.isEmpty()) {
                    QStringList subtotalRows;
                    for (int r = 0; r < byLines.rowCount(); ++r)
                        if (byLines.rows[size_t(r)].subtotal)
                            subtotalRows << rowTexts(byLines)[r];
                    EXPECT_EQ(subtotalRows, tc.subtotalRows);
                }
            }
        }
    }
    EXPECT_GT(readThrough, 0);  // else the rows read nothing through
}

// A row's texts read several at once are those read one by one, for every
// kind of row: none, a string's, carved whole, carved reading through
// another row, and one too long to carve; the columns asked for in any
// order, repeated, negative or past the row's last.
TEST(FlexGridOps, PackedTextsReadSeveralAtOnceAsOneByOne)
{
    const int cols = 6;
    GridLines lines(cols, GridLines::Repeats{1, 0b111111});
    std::vector<QStringList> written;
    for (int i = 0; i < 40; ++i) {
        const QString item = QStringLiteral("项目%1").arg(i / 4 % 3);
        if (i % 13 == 12)
            written.push_back({u"治疗"_s, item, QString(9000, u'宽'), u"1"_s});  // too long to carve
        else if (i % 11 == 10)
            written.push_back({});  // no texts
        else
            written.push_back({u"治疗"_s, item, i % 5 == 0 ? u"0.25g"_s : QString(), QString::number(i % 4),
                               QString::number(i), u"内科"_s});
        for (const QString& text : written.back())
            lines.add(text);
        lines.endLine();
    }
    std::vector<PackedTexts> rows;
    for (size_t i = 0; i < lines.size(); ++i)
        rows.push_back(lines.takeRow(i));
    rows.emplace_back(packedRow(std::vector<QStringView>{u"plain", u"", u"row"}.data(), 3).value());
    const std::vector<std::vector<int>> asked = {
        {0, 1, 3, 4}, {4, 3, 1, 0}, {-1, 0, -7}, {5, 6, 40}, {1, 1, 2, 2}, {0, 1, 2, 3, 4, 5}, {},
    };
    int readThrough = 0, whole = 0, none = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const PackedTexts& row = rows[r];
        readThrough += row.carved() && row.layout().isEmpty();
        whole += !row.layout().isEmpty();
        none += row.isNull();
        for (const std::vector<int>& colList : asked) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", " << colList.size() << " columns");
            std::vector<QStringView> got(colList.size(), u"unset");
            row.texts(colList.data(), int(colList.size()), got.data());
            for (size_t k = 0; k < colList.size(); ++k) {
                EXPECT_EQ(got[k], row.text(colList[k])) << colList[k];
                EXPECT_EQ(got[k].isNull(), row.text(colList[k]).isNull()) << colList[k];
            }
        }
    }
    // Else the rows lack a kind the test is for.
    EXPECT_GT(readThrough, 0);
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}

// Rows given up are kept for the next rows, whatever they held: cells,
// packed texts, or packed texts with settings that spilled into a block of
// no cells. Taken back and written, each must read as a row a table that
// never held it makes and writes.
TEST(FlexGridOps, RowsGivenUpAndTakenBackReadAsNewRows)
{
    constexpr int Cols = 3;
    enum Kind { Cells, Packed, PackedSpilledStatus, PackedSpilledHeight, PackedSpilledLevel, CellsSpilled };
    const Kind kinds[] = {Cells, Packed, PackedSpilledStatus, PackedSpilledHeight, PackedSpilledLevel, CellsSpilled};
    GridTable reused;
    reused.setColCount(Cols);
    for (int round = 0; round < 2; ++round)
        for (const Kind kind : kinds) {
            reused.insertRow(reused.rowCount());
            const int r = reused.rowCount() - 1;
            const QStringView texts[] = {u"旧", u"old", u"7"};
            if (kind == Cells || kind == CellsSpilled) {
                for (int c = 0; c < Cols; ++c)
                    reused.cell(r, c).text = texts[c].toString();
                reused.changeLook(reused.cell(r, 1), [](CellLook& look) { look.foreColor = Qt::red; });
            } else {
                reused.packRow(r, texts, Cols);
                reused.changeRowLook(reused.rows[size_t(r)], [](CellLook& look) { look.backColor = Qt::blue; });
            }
            GridRow& kept = reused.rows[size_t(r)];
            if (kind == PackedSpilledStatus || kind == CellsSpilled)
                kept.setStatus(9);
            if (kind == PackedSpilledHeight)
                kept.setHeightTwips(480);
            if (kind == PackedSpilledLevel)
                kept.setSubtotalLevel(1 << 25);
            kept.hidden = true;
            kept.subtotal = true;
        }
    // Among the rows given up are blocks of no cells, else the test misses
    // its point.
    ASSERT_TRUE(std::any_of(reused.rows.begin(), reused.rows.end(),
                            [](const GridRow& r) { return r.hasBlock() && !r.hasCells(); }));

    const auto write = [](GridTable& t) {
        return [&t](int r) {
            if (r % 3 == 0)
                return;  // left as made
            if (r % 3 == 1) {
                t.cell(r, 0).text = u"新%1"_s.arg(r);
                t.changeLook(t.cell(r, 2), [](CellLook& look) { look.bold = true; });
                return;
            }
            const QString number = QString::number(r);
            const QStringView texts[] = {u"packed", number};
            t.packRow(r, texts, 2);
        };
    };
    for (const int count : {1, 5, 12, 20}) {
        SCOPED_TRACE(count);
        reused.setRowCount(1);
        reused.setRowCount(count, write(reused));
        GridTable fresh;
        fresh.setColCount(Cols);
        fresh.setRowCount(count, write(fresh));
        ASSERT_EQ(reused.rowCount(), count);
        for (int r = 1; r < count; ++r) {
            SCOPED_TRACE(r);
            const GridRow& a = reused.rows[size_t(r)];
            const GridRow& b = fresh.rows[size_t(r)];
            EXPECT_EQ(a.status(), b.status());
            EXPECT_EQ(a.heightTwips(), b.heightTwips());
            EXPECT_EQ(a.subtotalLevel(), b.subtotalLevel());
            EXPECT_EQ(a.hidden, b.hidden);
            EXPECT_EQ(a.subtotal, b.subtotal);
            for (int c = 0; c < Cols; ++c) {
                EXPECT_EQ(reused.text(r, c), fresh.text(r, c)) << c;
                EXPECT_EQ(reused.text(r, c).isNull(), fresh.text(r, c).isNull()) << c;
                EXPECT_TRUE(reused.look(r, c) == fresh.look(r, c)) << c;
            }
        }
        // Rows given up again, each kind as the rows of the next round.
        reused.setRowCount(1);
        for (int i = 0; i < int(std::size(kinds)); ++i) {
            GridRow& row = reused.insertRow(reused.rowCount());
            const QStringView texts[] = {u"x", u"y", u"z"};
            reused.packRow(reused.rowCount() - 1, texts, Cols);
            if (i % 2)
                row.setStatus(5);
            else
                row.setHeightTwips(300);
        }
    }
}

// A row taken over packed reads as the same texts packed into it from the
// texts themselves, whatever the row held: nothing (a row just added), a
// look of its own, cells of one look or of several, settings kept in a
// block; and whatever the packed row holds: no texts, fewer than the
// columns, as many, more (those past the last column dropped, also once
// columns are added).
TEST(FlexGridOps, RowsTakenOverPackedReadAsTheirTextsPacked)
{
    constexpr int Cols = 3;
    const std::vector<std::vector<QStringView>> rows = {
        {}, {u"甲"}, {u"a", u"", u"c"}, {u"a", u"b", u"c", u"d", u"长期"}};
    enum Kind { Added, Looked, OneLookCells, CellsOfTwoLooks, Status, Height };
    for (const Kind kind : {Added, Looked, OneLookCells, CellsOfTwoLooks, Status, Height}) {
        for (const std::vector<QStringView>& texts : rows) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << ", " << texts.size() << " texts");
            GridTable taken, packed;
            for (GridTable* t : {&taken, &packed}) {
                t->setColCount(Cols);
                t->setRowCount(2);
                GridRow& row = t->rows[1];
                if (kind == Looked)
                    t->changeRowLook(row, [](CellLook& look) { look.backColor = Qt::blue; });
                if (kind == OneLookCells || kind == CellsOfTwoLooks) {
                    for (int c = 0; c < Cols; ++c)
                        t->cell(1, c).text = u"旧"_s;
                    if (kind == CellsOfTwoLooks)
                        t->changeLook(t->cell(1, 1), [](CellLook& look) { look.bold = true; });
                }
                if (kind == Status)
                    row.setStatus(9);
                if (kind == Height)
                    row.setHeightTwips(480);
            }
            const int n = int(texts.size());
            std::optional<QString> made = packedRow(texts.data(), n);
            ASSERT_TRUE(made);
            taken.setPacked(1, PackedTexts(std::move(*made)));
            packed.packRow(1, texts.data(), n);
            for (const int cols : {Cols, Cols + 2}) {
                taken.setColCount(cols);
                packed.setColCount(cols);
                for (int c = 0; c < cols; ++c) {
                    EXPECT_EQ(taken.text(1, c), packed.text(1, c)) << c;
                    EXPECT_TRUE(taken.look(1, c) == packed.look(1, c)) << c;
                }
            }
            EXPECT_EQ(taken.rows[1].status(), packed.rows[1].status());
            EXPECT_EQ(taken.rows[1].heightTwips(), packed.rows[1].heightTwips());
            EXPECT_EQ(taken.rows[1].hasCells(), packed.rows[1].hasCells());
        }
    }
}
