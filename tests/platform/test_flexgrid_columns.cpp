#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"

#include <gtest/gtest.h>

namespace {

// A grid laid out anew (a window's grid set up again for another list) takes
// the table whole: nothing of the layout before survives in a column the
// table leaves at its defaults.
TEST(GridColumnsTest, TableLaysOutEveryColumnWhole)
{
    FlexGrid grid;
    grid.setRows(3);
    grid.setCols(5);
    const int defaultWidth = grid.ColWidth(0);
    for (int c = 0; c < 5; ++c) {
        grid.setColWidth(c, 4321);
        grid.setColHidden(c, true);
        grid.setColFormat(c, QStringLiteral("0.00"));
        grid.setColAlignment(c, flexAlignRightCenter);
        grid.setColComboList(c, QStringLiteral("#0;旧"));
    }
    grid.setTextMatrix(1, 1, QStringLiteral("0"));
    grid.setTextMatrix(1, 2, QStringLiteral("1234.5"));

    static constexpr GridColumn columns[] = {
        {.width = 300},
        {.heading = "长/临", .width = 600, .comboList = "#0;长期|#1;临时"},
        {.heading = "单价", .width = 1000, .format = "###,##0.00", .alignment = flexAlignRightCenter},
        {.hidden = true},
    };
    setGridColumns(grid, columns);

    ASSERT_EQ(grid.Cols(), 4);
    const struct
    {
        const char* heading;
        int width;
        bool hidden;
        const char* format;
        int alignment;
        const char* comboList;
    } expected[] = {
        {"", 300, false, "", flexAlignGeneral, ""},
        {"长/临", 600, false, "", flexAlignGeneral, "#0;长期|#1;临时"},
        {"单价", 1000, false, "###,##0.00", flexAlignRightCenter, ""},
        {"", defaultWidth, true, "", flexAlignGeneral, ""},
    };
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.TextMatrix(0, c), QString::fromUtf8(expected[c].heading));
        EXPECT_EQ(grid.ColWidth(c), expected[c].width);
        EXPECT_EQ(grid.ColHidden(c), expected[c].hidden);
        EXPECT_EQ(grid.ColFormat(c), QString::fromUtf8(expected[c].format));
        EXPECT_EQ(grid.ColAlignment(c), expected[c].alignment);
        EXPECT_EQ(grid.ColComboList(c), QString::fromUtf8(expected[c].comboList));
    }
    // The rows keep their texts and show them by the new layout.
    EXPECT_EQ(grid.displayText(1, 1), QStringLiteral("长期"));
    EXPECT_EQ(grid.displayText(1, 2), QStringLiteral("1,234.50"));
}

} // namespace
