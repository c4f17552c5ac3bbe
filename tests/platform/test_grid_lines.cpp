#include "platform/GridLines.h"
#include "platform/VbValue.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <variant>

using namespace Qt::StringLiterals;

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

namespace {

// A bill's lines: an item's texts repeat down its run, the time and amount
// change each line.
QStringList billLine(int i, const QString& item)
{
    return {u"西药费"_s, item, u"0.25g×24粒"_s, u"盒"_s, u"内科一病区"_s, QStringLiteral("2024-03-%1 08:00:00").arg(i % 28 + 1, 2, 10, QChar(u'0')),
            QString::number(i), u"12.50"_s};
}

}  // namespace

// Lines that keep repeated texts once give every text as written, in
// either way they are taken, also after the lines and the rows taken
// before them are gone. The cases are where a repeat could be wrongly
// found or lost: a text that differs only in case, a trailing space or one
// Chinese character, empty cells on either side, an all-empty or too long
// line among repeats, a changed item (the next lines repeat that one, and
// a line whose item differs is kept whole unless the item came before),
// more columns than a line can name, and lines across many blocks.
TEST(GridLines, LinesKeepingRepeatsOnceGiveTheirTextsAsWritten)
{
    struct Case
    {
        const char* name;
        std::vector<QStringList> lines;
        bool readsThrough;  // some line is kept reading through another
    };
    std::vector<Case> cases;
    {
        Case c{"an item's run, then another's", {}, true};
        for (int i = 0; i < 12; ++i)
            c.lines.push_back(billLine(i, i < 5 ? u"阿莫西林胶囊"_s : u"头孢克肟分散片"_s));
        cases.push_back(c);
    }
    {
        Case c{"texts alike but not the same", {}, true};
        const QString items[] = {u"Amoxicillin"_s, u"amoxicillin"_s, u"Amoxicillin "_s, u"阿莫西林胶囊"_s,
                                 u"阿莫西林胶裳"_s, u"Amoxicillin"_s};
        for (int i = 0; i < 6; ++i) {
            QStringList line = billLine(0, u"阿莫西林胶囊"_s);
            line[3] = items[i];
            line[2] = i % 2 ? u"0.25g×24粒"_s : u"0.25G×24粒"_s;
            c.lines.push_back(line);
        }
        cases.push_back(c);
    }
    {
        Case c{"each line a new item, the rest repeats", {}, false};
        for (int i = 0; i < 6; ++i)
            c.lines.push_back(billLine(0, QStringLiteral("头孢克肟分散片%1").arg(i)));
        cases.push_back(c);
    }
    {
        // A line reads through the last line of its own item, not of the
        // item before it.
        Case c{"items taking turns", {}, true};
        const QString items[] = {u"阿莫西林胶囊"_s, u"头孢克肟分散片"_s, u"阿莫西林胶裳"_s};
        for (int i = 0; i < 9; ++i) {
            QStringList line = billLine(i / 3, items[i % 3]);
            line[3] = i % 3 == 1 ? u"片"_s : u"盒"_s;
            c.lines.push_back(line);
        }
        cases.push_back(c);
    }
    {
        // A run of an item coming back at a later time: its first line reads
        // through the item's earlier line, the run's others through that one.
        Case c{"an item's run coming back later", {}, true};
        for (int i = 0; i < 12; ++i) {
            QStringList line = billLine(i / 4, i / 2 % 2 ? u"头孢克肟分散片"_s : u"阿莫西林胶囊"_s);
            line[6] = QString::number(i);
            c.lines.push_back(line);
        }
        cases.push_back(c);
    }
    {
        // The same characters side by side, split otherwise between two
        // texts: each text differs though the two together do not.
        Case c{"a character moved to the next text", {}, true};
        for (int i = 0; i < 6; ++i) {
            QStringList line = billLine(0, u"阿莫西林胶囊"_s);
            if (i % 2) {
                line[2] = u"0.25g×24"_s;
                line[3] = u"粒盒"_s;
            }
            c.lines.push_back(line);
        }
        cases.push_back(c);
    }
    {
        // Texts as long as the base's that differ in one character, or in
        // two texts of a run, at every place: first and last characters,
        // across the eight-character steps a run is searched in, in texts
        // of one character, beside empty texts, and in a run shorter than
        // a step.
        Case c{"one or two characters changed anywhere in a run", {}, true};
        const QStringList base = {u"西药费"_s, u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"盒"_s, QString(),
                                  u"x"_s, QString(), u"内科一病区"_s, u"2024-03-01 08:00:00"_s, u"12.50"_s};
        c.lines.push_back(base);
        for (int col = 0; col < base.size(); ++col) {
            for (int at = 0; at < base[col].size(); ++at) {
                QStringList line = base;
                line[col][at] = u'#';
                c.lines.push_back(line);
                // With a later text changed too, at its first or last character.
                for (int other = col + 1; other < base.size(); ++other) {
                    if (base[other].isEmpty() || other == 1)
                        continue;
                    for (const qsizetype changed : {qsizetype(0), base[other].size() - 1}) {
                        QStringList both = line;
                        both[other][changed] = u'#';
                        c.lines.push_back(both);
                    }
                }
                c.lines.push_back(base);
            }
        }
        cases.push_back(c);
    }
    {
        Case c{"empty cells either side", {}, true};
        QStringList full = billLine(1, u"阿莫西林胶囊"_s);
        QStringList gaps = full;
        gaps[0] = QString();
        gaps[4] = QString();
        QStringList fewer = full.mid(0, 5);
        c.lines = {full, gaps, full, fewer, gaps, full};
        cases.push_back(c);
    }
    {
        Case c{"all empty and too long among repeats", {}, true};
        const QStringList line = billLine(2, u"阿莫西林胶囊"_s);
        QStringList tooLong = line;
        tooLong[1] = QString(70000, u'长');
        c.lines = {line, line, {}, line, tooLong, line, line, {"", "", ""}, line};
        cases.push_back(c);
    }
    {
        // Longer than a row carved from a block may be: kept on its own.
        Case c{"too long to carve among repeats", {}, true};
        const QStringList line = billLine(3, u"阿莫西林胶囊"_s);
        QStringList wide = line;
        wide[2] = QString(9000, u'宽');
        c.lines = {line, wide, line, line, wide, wide, line};
        cases.push_back(c);
    }
    {
        Case c{"more columns than a line names", {}, false};
        QStringList wide;
        for (int col = 0; col < 40; ++col)
            wide << QStringLiteral("第%1列").arg(col);
        c.lines = {wide, wide, wide};
        c.lines[1][39] = u"最后"_s;
        cases.push_back(c);
    }
    {
        Case c{"many blocks", {}, true};
        for (int i = 0; i < 6000; ++i)
            c.lines.push_back(billLine(i, QStringLiteral("项目%1").arg(i / 3) + QString(i / 3 % 50, u'x')));
        cases.push_back(c);
    }
    {
        // More items than are kept by their key, coming back across blocks.
        Case c{"many items taking turns across blocks", {}, true};
        for (int i = 0; i < 6000; ++i)
            c.lines.push_back(billLine(i / 2, QStringLiteral("项目%1").arg(i / 2 % 150) + QString(i / 2 % 7, u'y')));
        cases.push_back(c);
    }
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        int cols = 0;
        for (const QStringList& line : tc.lines)
            cols = std::max(cols, int(line.size()));
        auto expected = [&](size_t i, int c) { return c < tc.lines[i].size() ? tc.lines[i][c] : QString(); };
        std::vector<PackedTexts> rows;
        std::vector<QString> strings;
        bool readThrough = false;
        {
            GridLines lines(cols, GridLines::Repeats{1, ~quint32(0)});  // keyed on the item
            for (size_t i = 0; i < tc.lines.size(); ++i) {
                for (const QString& text : tc.lines[i])
                    lines.add(text);
                lines.endLine(i % 3 == 0);
            }
            std::vector<QStringView> cells(static_cast<size_t>(cols));
            for (size_t i = 0; i < tc.lines.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(lines.marked(i), i % 3 == 0);
                // As one string, as a row, or (neither: all empty or too
                // long) as the line's cells.
                const bool asString = i % 4 == 1;
                strings.push_back(asString ? lines.takePacked(i) : QString());
                rows.push_back(asString ? PackedTexts() : lines.takeRow(i));
                if (!rows.back().isNull()) {
                    readThrough = readThrough || rows.back().layout().isEmpty();
                } else if (strings.back().isNull()) {
                    lines.take(i, cells.data());
                    for (int c = 0; c < cols; ++c)
                        EXPECT_EQ(cells[size_t(c)].toString(), expected(i, c)) << c;
                }
            }
        }
        EXPECT_EQ(readThrough, tc.readsThrough);
        // Read after the lines are gone, and again after every other row
        // is let go of.
        for (size_t pass = 0; pass < 2; ++pass) {
            for (size_t i = pass; i < tc.lines.size(); i += 1 + pass) {
                SCOPED_TRACE(i);
                if (!strings[i].isNull()) {
                    std::vector<QStringView> texts(static_cast<size_t>(cols));
                    for (int c = 0; c < cols; ++c)
                        texts[size_t(c)] = c < tc.lines[i].size() ? QStringView(tc.lines[i][c]) : QStringView();
                    EXPECT_EQ(strings[i], packedRow(texts.data(), cols).value());
                }
                if (!rows[i].isNull()) {
                    EXPECT_EQ(rows[i].count(), cols);
                    for (int c = 0; c < cols; ++c)
                        EXPECT_EQ(rows[i].text(c).toString(), expected(i, c)) << c;
                }
            }
            for (size_t i = 0; i < rows.size(); i += 2)
                rows[i] = PackedTexts();
        }
    }
}

// A window may pass lines over, look at a line's cells before taking it as
// a row, or let the list go with lines not taken: each line it takes gives
// its own texts whichever lines went before it, and the rows taken outlive
// the list.
TEST(GridLines, LinesPassedOverOrLookedAtFirstKeepTheirTexts)
{
    const int cols = 8;
    std::vector<QStringList> written;
    for (int i = 0; i < 3000; ++i) {
        QStringList line = billLine(i, QStringLiteral("项目%1").arg(i / 2 % 40));
        if (i % 97 == 5)
            line[2] = QString(9000, u'宽');  // too long to carve
        if (i % 89 == 7)
            line = QStringList();  // all empty
        written.push_back(line);
    }
    auto expected = [&](size_t i, int c) { return c < written[i].size() ? written[i][c] : QString(); };
    for (size_t leftAt : {size_t(0), size_t(1000), written.size()}) {
        SCOPED_TRACE(leftAt);
        std::vector<std::pair<size_t, PackedTexts>> rows;
        {
            GridLines lines(cols, GridLines::Repeats{1, ~quint32(0)});
            for (const QStringList& line : written) {
                for (const QString& text : line)
                    lines.add(text);
                lines.endLine();
            }
            for (size_t i = 0; i < leftAt; i += 1 + i % 3) {
                SCOPED_TRACE(i);
                QStringView cells[cols];
                if (i % 2 == 0) {
                    lines.take(i, cells);
                    for (int c = 0; c < cols; ++c)
                        EXPECT_EQ(cells[c].toString(), expected(i, c)) << c;
                }
                PackedTexts row = lines.takeRow(i);
                EXPECT_EQ(row.isNull(), written[i].isEmpty());
                if (!row.isNull())
                    rows.emplace_back(i, std::move(row));
            }
        }
        for (const auto& [i, row] : rows) {
            SCOPED_TRACE(i);
            for (int c = 0; c < cols; ++c)
                EXPECT_EQ(row.text(c).toString(), expected(i, c)) << c;
        }
    }
}

// Whole numbers and amounts written in place read as their texts made the
// slow way, wherever the one written before was the same amount, another
// with the same digits, the same amount of the other sign, a whole number,
// or a cell past the line's last; the extremes and single digits included.
TEST(GridLines, NumbersAndAmountsWrittenInPlaceReadAsTheirTexts)
{
    using Cell = std::variant<qint64, Currency>;
    const qint64 most = std::numeric_limits<qint64>::max(), least = std::numeric_limits<qint64>::min();
    const std::vector<std::vector<Cell>> written = {
        {qint64(0), Currency(), Currency()},
        {qint64(9), Currency::fromRaw(125000), Currency::fromRaw(125000)},
        {qint64(10), Currency::fromRaw(-125000), Currency::fromRaw(125000), Currency::fromRaw(1)},  // one too many
        {qint64(-1), Currency::fromRaw(1), Currency::fromRaw(1)},
        {qint64(-9), Currency::fromRaw(-1), Currency::fromRaw(10)},
        {qint64(99), Currency::fromRaw(100000), Currency::fromRaw(10000)},
        {qint64(100), Currency::fromRaw(125001), Currency::fromRaw(125001)},
        {most, Currency::fromRaw(most), Currency::fromRaw(least)},
        {least, Currency::fromRaw(least), Currency::fromRaw(most)},
        {qint64(7), Currency(), Currency::fromRaw(70000)},
        {qint64(7), Currency::fromRaw(70000), Currency()},
    };
    auto slowText = [](const Cell& cell) {
        if (const qint64* whole = std::get_if<qint64>(&cell)) {
            char16_t digits[20];
            return QString(reinterpret_cast<const QChar*>(digits), integerDigits(*whole, digits));
        }
        return std::get<Currency>(cell).toString();
    };
    const int cols = 3;
    for (bool repeats : {false, true}) {
        SCOPED_TRACE(repeats ? "repeats kept once" : "each line whole");
        GridLines lines(cols, repeats ? std::optional(GridLines::Repeats{1, ~quint32(0)}) : std::nullopt);
        for (const std::vector<Cell>& line : written) {
            for (const Cell& cell : line) {
                if (const qint64* whole = std::get_if<qint64>(&cell))
                    lines.addWhole(*whole);
                else
                    lines.addMoney(std::get<Currency>(cell));
            }
            lines.endLine();
        }
        QStringView cells[cols];
        for (size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(i);
            lines.take(i, cells);
            for (int c = 0; c < cols; ++c)
                EXPECT_EQ(cells[c].toString(), slowText(written[i][size_t(c)])) << c;
        }
    }
}

// A line's texts end where they were written up to the most a packed row
// holds, at any count of columns (a few, a whole number of eight, one or
// more past it): ends across half of the most, at it exactly, empty texts
// between, lines of short texts.
TEST(GridLines, LinesUpToTheMostPackedKeepWhereEachTextEnds)
{
    for (const int cols : {1, 2, 7, 8, 9, 16, 23, 24, 25, 33}) {
        SCOPED_TRACE(cols);
        std::vector<std::vector<int>> sizes;
        std::vector<int> wide(size_t(cols), 0);
        wide[0] = 0x7FFF;
        if (cols > 1)
            wide[1] = 1;  // ends at 0x8000
        for (int c = 2; c < cols - 1; ++c)
            wide[size_t(c)] = c % 3;
        int total = 0;
        for (int size : wide)
            total += size;
        wide[size_t(cols - 1)] += 0xFFFF - total;  // the last ends at the most
        sizes.push_back(wide);
        std::vector<int> small(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c)
            small[size_t(c)] = (c * 5 + 1) % 4;
        sizes.push_back(small);
        std::vector<int> lastOnly(size_t(cols), 0);
        lastOnly.back() = 0x8001;
        sizes.push_back(lastOnly);
        for (bool repeats : {false, true}) {
            SCOPED_TRACE(repeats ? "repeats kept once" : "each line whole");
            GridLines lines(cols, repeats ? std::optional(GridLines::Repeats{0, ~quint32(0)}) : std::nullopt);
            std::vector<QStringList> written;
            for (size_t i = 0; i < sizes.size(); ++i) {
                QStringList texts;
                for (int c = 0; c < cols; ++c)
                    texts << QString(sizes[i][size_t(c)], QChar(u'a' + (c + int(i)) % 26));
                for (const QString& text : texts)
                    lines.add(text);
                lines.endLine();
                written.push_back(texts);
            }
            std::vector<QStringView> cells(static_cast<size_t>(cols));
            for (size_t i = 0; i < written.size(); ++i) {
                SCOPED_TRACE(i);
                // Taken as cells or as the packed row, in turn.
                if ((i + size_t(cols)) % 2 == 0) {
                    lines.take(i, cells.data());
                    for (int c = 0; c < cols; ++c)
                        EXPECT_EQ(cells[size_t(c)], written[i][c]) << c;
                } else {
                    const PackedTexts row = lines.takeRow(i);
                    for (int c = 0; c < cols; ++c)
                        EXPECT_EQ(row.text(c), written[i][c]) << c;
                }
            }
        }
    }
}
