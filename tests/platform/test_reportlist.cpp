/*
 * Tests the twip-to-pixel conversion and the ReportList report view with GoogleTest and QTest.
 * ReportListTest builds four column headers in SetUp, and each test adds rows through addRow, then
 * checks indexes, keys, error numbers, selection, sorting, colouring and checkboxes.
 * ReportListEvents also shows and activates the window, so real mouse, key and header clicks reach
 * the list. Rows, headers, sub-items and selection are counted from one, while Qt calls such as
 * columnWidth, textAlignment and sectionViewportPosition count columns from zero. Failures are
 * compared by the Number of the AppError thrown, read through errorNumber.
 */
#include "platform/AppError.h"
#include "platform/Keys.h"
#include "platform/ReportList.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs f and returns the Number of the AppError it throws, or 0 when it returns normally; any
// other exception type passes through to the test.
qint32 errorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.Number;
    }
    return 0;
}

TEST(TwipsTest, ConvertsAtFifteenTwipsAPixel)
{
    struct Case { int twips; int pixels; };
    // Conversion rounds to the nearest pixel at 15 twips each: 7/15 ≈ 0.47 gives 0, 8/15 ≈ 0.53
    // gives 1, 22 gives 1 and 23 gives 2. The negative case -8 gives -1, and 8715/15 is exactly
    // 581.
    const Case cases[] = {{0, 0}, {1440, 96}, {1140, 76}, {7, 0}, {8, 1}, {22, 1}, {23, 2}, {-8, -1}, {8715, 581}};
    for (const Case& c : cases)
        EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips;
    // The reverse direction is exact for whole pixels: 96 × 15 = 1440.
    EXPECT_EQ(pixelsToTwips(96), 1440);
}

// The 规格 (item size) picker's shape: a visible left column, a right-aligned
// price, hidden columns that only carry values.
class ReportListTest : public ::testing::Test
{
protected:
    // Header order fixes the column layout every test relies on: size, unit, price, and a fourth
    // column of width 0 that only holds a code.
    void SetUp() override
    {
        list.addColumnHeader(QStringLiteral("规格"), 1440);
        list.addColumnHeader(QStringLiteral("单位"), 1140);
        // Only this column is right-aligned, so its cells are the ones checked for Qt::AlignRight.
        list.addColumnHeader(QStringLiteral("单价"), 1200, ReportList::lvwColumnRight);
        list.addColumnHeader(QString(), 0);
    }

    // Sub-item indexes 1 to 3 fill the second to fourth columns, so each row built here has a
    // value in every column.
    ReportListItem* addRow(const QString& size, const QString& unit, const QString& price, const QString& code)
    {
        ReportListItem* row = list.addItem(size);
        row->setSubItems(1, unit);
        row->setSubItems(2, price);
        row->setSubItems(3, code);
        return row;
    }

    ReportList list;
};

// columnHeaderText and columnHeaderWidth take one-based header numbers and report twips, while
// columnWidth is the zero-based Qt column in pixels. So header 2 is 1140 twips, and column 0 is
// 1440 / 15 = 96 pixels.
TEST_F(ReportListTest, ColumnsHaveTextWidthInTwipsAndAlignment)
{
    EXPECT_EQ(list.columnHeaderCount(), 4);
    EXPECT_EQ(list.columnHeaderText(3), QStringLiteral("单价"));
    EXPECT_EQ(list.columnWidth(0), 96);
    EXPECT_EQ(list.columnHeaderWidth(2), 1140);
    // A width of 0 stays 0: the column carries values the user never sees.
    EXPECT_EQ(list.columnWidth(3), 0);
    EXPECT_EQ(list.columnHeaderWidth(4), 0);
    list.resize(800, 200);
    list.show();
    // Checked only after show, because section sizes are laid out once the header has real
    // geometry.
    EXPECT_EQ(list.header()->sectionSize(3), 0) << "the last column must not stretch";

    ReportListItem* row = addRow(QStringLiteral("10mg"), QStringLiteral("支"), QStringLiteral("1,234.57"), QStringLiteral("A1"));
    EXPECT_TRUE(row->textAlignment(2) & Qt::AlignRight);
    EXPECT_TRUE(row->textAlignment(0) & Qt::AlignLeft);
    // Header 2 is Qt column 1, so centring it shows up in textAlignment(1) of a row that already
    // exists.
    list.setColumnHeaderAlignment(2, ReportList::lvwColumnCenter);
    EXPECT_TRUE(row->textAlignment(1) & Qt::AlignHCenter);
    EXPECT_EQ(list.columnHeaderAlignment(2), ReportList::lvwColumnCenter);
}

TEST_F(ReportListTest, OutOfRangeAndInvalidUsesRaiseTheListsErrors)
{
    ReportListItem* row = addRow(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"));
    list.addItem(QStringLiteral("x"), QStringLiteral("k1"));
    struct Case { const char* name; std::function<void()> f; qint32 number; };
    // Each case names a call and the error number it must raise, where 0 means no error. Sub-items
    // run from 1 to 3, rows from 1 to count, headers from 1 to 4, and the first column may not be
    // right-aligned.
    const Case cases[] = {
        {"sub-item 0", [&] { row->setSubItems(0, QStringLiteral("x")); }, ReportListError::IndexOutOfBounds},
        {"sub-item past the columns", [&] { row->setSubItems(4, QStringLiteral("x")); }, ReportListError::IndexOutOfBounds},
        {"read past the columns", [&] { (void)row->subItems(4); }, ReportListError::IndexOutOfBounds},
        {"row 0", [&] { (void)list.item(0); }, ReportListError::IndexOutOfBounds},
        {"row past the end", [&] { (void)list.item(3); }, ReportListError::IndexOutOfBounds},
        {"select past the end", [&] { list.setSelectedIndex(3); }, ReportListError::IndexOutOfBounds},
        {"header 5", [&] { (void)list.columnHeaderText(5); }, ReportListError::IndexOutOfBounds},
        {"duplicate key", [&] { list.addItem(QStringLiteral("y"), QStringLiteral("k1")); }, ReportListError::KeyNotUnique},
        {"first column right", [&] { list.setColumnHeaderAlignment(1, ReportList::lvwColumnRight); },
         ReportListError::InvalidPropertyValue},
        {"last sub-item is fine", [&] { row->setSubItems(3, QStringLiteral("x")); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorNumber(c.f), c.number) << c.name;
    // The rejected duplicate key must not leave a row behind.
    EXPECT_EQ(list.count(), 2);
}

TEST_F(ReportListTest, RowsKeepTheirValuesKeysAndTags)
{
    addRow(QStringLiteral("10mg"), QStringLiteral("支"), QStringLiteral("1.00"), QStringLiteral("A1"));
    ReportListItem* second = list.addItem(QStringLiteral("20mg"), QStringLiteral("B2"));
    second->setTag(QStringLiteral("阿莫西林"));

    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->subItems(3), QStringLiteral("A1"));
    EXPECT_EQ(list.item(1)->subItems(1), QStringLiteral("支"));
    // Lookup by key returns nullptr for an unknown key, whereas lookup by an out-of-range index
    // raises IndexOutOfBounds.
    EXPECT_EQ(list.item(QStringLiteral("B2")), second);
    EXPECT_EQ(list.item(QStringLiteral("none")), nullptr);
    EXPECT_EQ(second->index(), 2);
    EXPECT_EQ(second->tag(), QStringLiteral("阿莫西林"));
    // A sub-item never set reads as a null QString, not an error.
    EXPECT_EQ(second->subItems(2), QString());

    list.clearItems();
    EXPECT_EQ(list.count(), 0);
    // Clearing rows resets the selection to 0, which stands for no row.
    EXPECT_EQ(list.selectedIndex(), 0);
    EXPECT_EQ(list.selectedItem(), nullptr);
    EXPECT_EQ(list.columnHeaderCount(), 4) << "clearing rows keeps the headers";
}

TEST_F(ReportListTest, FirstRowAddedIsSelectedAndSelectionIsOneBased)
{
    EXPECT_EQ(list.selectedIndex(), 0);
    addRow(QStringLiteral("a"), {}, {}, {});
    addRow(QStringLiteral("b"), {}, {}, {});
    addRow(QStringLiteral("c"), {}, {}, {});
    // Adding rows to an empty list selects the first one; the later rows leave it selected.
    EXPECT_EQ(list.selectedIndex(), 1);

    list.setSelectedIndex(3);
    EXPECT_EQ(list.selectedIndex(), 3);
    EXPECT_EQ(list.selectedItem()->Text(), QStringLiteral("c"));
    EXPECT_EQ(list.currentItem(), list.item(3)) << "the keyboard goes on from the selected row";
    // Index 0 is accepted here and clears the selection.
    list.setSelectedIndex(0);
    EXPECT_EQ(list.selectedItem(), nullptr);
    addRow(QStringLiteral("d"), {}, {}, {});
    EXPECT_EQ(list.selectedIndex(), 0) << "only the first row of an empty list is selected by itself";
}

TEST_F(ReportListTest, ForeColorAndBoldTouchOnlyTheRowsOwnText)
{
    ReportListItem* row = addRow(QStringLiteral("a"), QStringLiteral("b"), {}, {});
    row->setForeColor(QColor(255, 0, 0));
    row->setBold(true);
    EXPECT_EQ(row->foreColor(), QColor(255, 0, 0));
    EXPECT_TRUE(row->bold());
    // Colour and boldness are set on column 0 only; the other cells keep no foreground data and a
    // regular font.
    EXPECT_FALSE(row->data(1, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(row->font(1).bold());
}

TEST_F(ReportListTest, SortedListsOrderByTheSortKeyWithoutCase)
{
    addRow(QStringLiteral("b"), QStringLiteral("2"), {}, {});
    addRow(QStringLiteral("A"), QStringLiteral("3"), {}, {});
    addRow(QStringLiteral("c"), QStringLiteral("1"), {}, {});
    auto order = [this] {
        QStringList texts;
        for (int i = 1; i <= list.count(); ++i)
            texts << list.item(i)->Text();
        return texts;
    };
    // order() reads the rows by their one-based index.
    EXPECT_EQ(order(), (QStringList{"b", "A", "c"})) << "unsorted keeps the order of adding";

    list.setSorted(true);
    EXPECT_EQ(order(), (QStringList{"A", "b", "c"}));
    list.addItem(QStringLiteral("B"));
    // The comparison ignores case and keeps equal keys in their existing order, so a new "B" is
    // placed after the existing "b".
    EXPECT_EQ(order(), (QStringList{"A", "b", "B", "c"})) << "added rows go to their place, after equals";

    list.setSortOrder(ReportList::lvwDescending);
    EXPECT_EQ(order().front(), QStringLiteral("c"));
    // Sorting by sub-item 1 uses the unit column. The units are B empty, c "1", b "2", A "3", so B
    // comes first and c second.
    list.setSortKey(1);
    list.setSortOrder(ReportList::lvwAscending);
    EXPECT_EQ(list.item(1)->subItems(1), QString()) << "B has no unit and comes first";
    EXPECT_EQ(list.item(2)->Text(), QStringLiteral("c"));
}

TEST_F(ReportListTest, CheckboxesShowTheTickKeptBeforeThey)
{
    ReportListItem* row = addRow(QStringLiteral("a"), {}, {}, {});
    row->setChecked(true);
    EXPECT_TRUE(row->checked());
    // The checked flag is kept even while no box is drawn; enabling checkboxes later shows it as
    // Qt::Checked.
    EXPECT_FALSE(row->data(0, Qt::CheckStateRole).isValid()) << "no box without check boxes";
    list.setCheckboxes(true);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    ReportListItem* second = addRow(QStringLiteral("b"), {}, {}, {});
    EXPECT_EQ(second->checkState(0), Qt::Unchecked);
    row->setChecked(false);
    EXPECT_FALSE(row->checked());
    list.setCheckboxes(false);
    EXPECT_FALSE(row->data(0, Qt::CheckStateRole).isValid());
}

class ReportListEvents : public ReportListTest
{
protected:
    void SetUp() override
    {
        ReportListTest::SetUp();
        // Three rows a, b and c are added before the window is shown, so row 1 is already selected
        // when each test starts.
        for (const char* s : {"a", "b", "c"})
            addRow(QString::fromLatin1(s), QStringLiteral("u"), QStringLiteral("1"), QStringLiteral("k"));
        list.resize(600, 300);
        list.show();
        QApplication::setActiveWindow(&list);
        // Events are sent only once the window is active; otherwise key and focus events might not
        // reach the list.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
        list.setFocus();
    }

    QPoint rowCenter(int index)
    {
        // Takes a one-based row index and returns the centre of that row in viewport coordinates,
        // the point where mouse clicks are aimed.
        return list.visualItemRect(list.item(index)).center();
    }
};

TEST_F(ReportListEvents, ClickSelectsTheRowThenRaisesItemClickAndClick)
{
    QStringList events;
    QObject::connect(&list, &ReportList::ItemClick, [&](ReportListItem* row) {
        events << QStringLiteral("ItemClick ") + row->Text() + QStringLiteral(" sel ")
                      + QString::number(list.selectedIndex());
    });
    QObject::connect(&list, &ReportList::Click, [&] { events << QStringLiteral("Click"); });
    QObject::connect(&list, &ReportList::DblClick, [&] { events << QStringLiteral("DblClick"); });

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCenter(2));
    // ItemClick comes before Click, and the selection has already moved to the clicked row when
    // ItemClick runs.
    EXPECT_EQ(events, (QStringList{"ItemClick b sel 2", "Click"}));

    events.clear();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowCenter(3));
    EXPECT_EQ(events.back(), QStringLiteral("DblClick"));
    // A double click raises DblClick only once, after whatever the first press of the pair raised.
    EXPECT_EQ(events.count(QStringLiteral("DblClick")), 1);
    EXPECT_EQ(list.selectedIndex(), 3);

    events.clear();
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, rowCenter(1));
    EXPECT_TRUE(events.isEmpty()) << "only the left button clicks";

    events.clear();
    const QPoint below(10, list.viewport()->height() - 5);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, below);
    // Clicking below the last row raises Click without ItemClick.
    EXPECT_EQ(events, QStringList{"Click"}) << "a click on no row is a click on the list only";
}

TEST_F(ReportListEvents, KeyDownGetsKeyCodesAndCanDropTheKey)
{
    std::vector<std::pair<int, int>> seen;
    bool drop = false;
    // keyCode is passed by reference; setting it to 0 in a handler drops the key, so the list does
    // not act on it.
    QObject::connect(&list, &ReportList::KeyDown, [&](int& keyCode, int shift) {
        seen.emplace_back(keyCode, shift);
        if (drop)
            keyCode = 0;
    });

    QTest::keyClick(&list, Qt::Key_Down);
    // Selection starts at row 1, so the first Down moves it to row 2.
    EXPECT_EQ(list.selectedIndex(), 2);
    drop = true;
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.selectedIndex(), 2) << "a dropped key does not move the selection";
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Escape, Qt::ShiftModifier);

    // Shift+Escape shows up as two KeyDown calls: first the Shift key itself, then Escape, both
    // carrying vbShiftMask.
    const std::vector<std::pair<int, int>> expected{
        {vbKeyDown, 0}, {vbKeyDown, 0}, {vbKeyReturn, 0}, {vbKeyShift, vbShiftMask}, {vbKeyEscape, vbShiftMask}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ReportListEvents, HeaderClickGivesTheOneBasedColumn)
{
    QSignalSpy spy(&list, &ReportList::ColumnClick);
    // sectionViewportPosition takes zero-based section 2, and ColumnClick reports it as column 3.
    const int x = list.header()->sectionViewportPosition(2) + 5;
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, QPoint(x, list.header()->height() / 2));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);
    EXPECT_EQ(list.item(1)->Text(), QStringLiteral("a")) << "a header click does not sort by itself";
}

// What the user sees of the selected row: the highlight's extent follows
// FullRowSelect, and HideSelection takes it away while the list has no focus.
TEST_F(ReportListEvents, HighlightFollowsFullRowSelectAndHideSelection)
{
    list.setSelectedIndex(2);
    const QRect rowRect = list.visualItemRect(list.item(2));
    const int y = rowRect.center().y();
    const QPoint firstCell(list.columnWidth(0) - 4, y);                        // past the text
    const QPoint secondCell(list.columnWidth(0) + list.columnWidth(1) - 4, y); // past the text
    auto highlighted = [this](QPoint p) {
        const QImage image = list.viewport()->grab().toImage();
        const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
        // The grab may be scaled, so the logical point is multiplied by devicePixelRatio before
        // reading a pixel.
        const QColor seen = image.pixelColor(p * image.devicePixelRatio());
        // The style shades its highlight slightly.
        return std::abs(seen.red() - highlight.red()) < 16 && std::abs(seen.green() - highlight.green()) < 16
            && std::abs(seen.blue() - highlight.blue()) < 16;
    };

    struct Case { bool fullRow; bool hide; bool focused; bool first; bool second; };
    // Fields are fullRow, hide, focused, then whether the first and second cells should look
    // highlighted. Without full-row select only the first cell is lit. HideSelection removes the
    // highlight only while the list lacks focus.
    const Case cases[] = {
        {false, false, true, true, false},
        {true, false, true, true, true},
        {true, true, true, true, true},
        {true, true, false, false, false},
    };
    QWidget elsewhere;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fullRow " << c.fullRow << " hide " << c.hide << " focused " << c.focused);
        list.setFullRowSelect(c.fullRow);
        list.setHideSelection(c.hide);
        if (c.focused)
            list.setFocus();
        else
            list.clearFocus();
        EXPECT_EQ(highlighted(firstCell), c.first);
        EXPECT_EQ(highlighted(secondCell), c.second);
    }
}

} // namespace
