#include "platform/GridLines.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

// Lines come back as written, in order, across the blocks they fill: short
// lines, a line longer than a block, lines written short (their last cells
// empty) or with a cell too many (not kept).
TEST(GridLines, LinesComeBackAsWrittenAcrossBlocks)
{
    const int cols = 3;
    std::vector<QStringList> written;
    for (int i = 0; i < 3000; ++i) {
        if (i == 1500)
            written.push_back({QString(20000, QChar(u'长')), "", "x"});
        else if (i % 7 == 0)
            written.push_back({QString::number(i)});
        else if (i % 11 == 0)
            written.push_back({"a", "b", "c", "extra"});
        else
            written.push_back({QString::number(i), QStringLiteral("第%1行").arg(i), QString(i % 40, QChar(u'z'))});
    }
    GridLines lines(cols);
    for (size_t i = 0; i < written.size(); ++i) {
        for (const QString& text : written[i])
            lines.add(text);
        lines.endLine(i % 5 == 0);
    }
    ASSERT_EQ(lines.size(), written.size());
    QStringView cells[cols];
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines.take(i, cells), i % 5 == 0);
        for (int c = 0; c < cols; ++c)
            EXPECT_EQ(cells[c].toString(), c < written[i].size() ? written[i][c] : QString()) << c;
    }
}
