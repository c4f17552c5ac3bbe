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

// A window takes most lines over as packed rows and the others as cells, in
// order: each gives its own texts and mark, whichever way the lines before
// it went.
TEST(GridLines, LinesTakenPackedOrAsCellsKeepTheirTexts)
{
    const int cols = 2;
    // Lines too long to pack, alone and side by side.
    const auto isLong = [](size_t i) { return i == 7 || i == 250 || i == 251; };
    GridLines lines(cols);
    for (size_t i = 0; i < 500; ++i) {
        lines.add(i % 3 == 0 ? QString() : QString::number(i));
        lines.add(isLong(i) ? QString(70000 + int(i), QChar(u'长')) : QStringLiteral("第%1行").arg(i));
        lines.endLine(i % 4 == 0);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const QString first = i % 3 == 0 ? QString() : QString::number(i);
        const QString second = isLong(i) ? QString(70000 + int(i), QChar(u'长')) : QStringLiteral("第%1行").arg(i);
        EXPECT_EQ(lines.marked(i), i % 4 == 0);
        QStringView cells[cols];
        if (i % 2 == 0) {
            const QString packed = lines.takePacked(i);
            ASSERT_EQ(packed.isNull(), isLong(i));
            if (!packed.isNull()) {
                ASSERT_EQ(packed.at(0).unicode(), cols);
                const int firstEnd = packed.at(1).unicode();
                EXPECT_EQ(packed.mid(1 + cols, firstEnd), first);
                EXPECT_EQ(packed.mid(1 + cols + firstEnd), second);
                continue;
            }
        }
        lines.take(i, cells);
        EXPECT_EQ(cells[0].toString(), first);
        EXPECT_EQ(cells[1].toString(), second);
    }
}
