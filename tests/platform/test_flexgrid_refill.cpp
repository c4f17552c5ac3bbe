#include "platform/AppError.h"
#include "platform/FlexGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

// A list reloaded keeps the view's rows that stay. Whatever the grid held and
// showed before, a reload must leave it, its views and what its window heard
// as a grid emptied down to the first row reloaded and then filled.

namespace {

constexpr int ColCount = 4;  // the last a tick-box column

struct Case
{
    const char* name;
    int before;  // rows before the reload, the heading row counted
    int first;   // the first row reloaded
    int count;
    int row = -1;     // Select(row, 1, rowSel, 2) before; -1: the grid's own
    int rowSel = -1;
    int fixedCols = 0;
    bool shaped = false;          // rows given heights or hidden
    bool scrolledDown = false;
    bool scrolledAcross = false;
    int editRow = -1;             // an editor open on this row's cell
    bool merged = false;
    bool heldRedraw = false;      // reloaded with Redraw off
    int throwAt = -1;             // the write of row first + throwAt throws
    int viewCurrent = 0;          // the row of the view's own current cell, as focus leaves it
    bool blank = false;           // the write leaves every row empty
};

void prepare(FlexGrid& g, const Case& c)
{
    g.resize(320, 200);
    g.setCols(ColCount);
    g.setFixedCols(c.fixedCols);
    g.setColDataType(ColCount - 1, flexDTBoolean);
    g.setColFormat(2, u"0.00"_s);
    g.setColWidth(1, 3000);
    g.setFormatString(u"<编号|<名称|>数量|^选"_s);
    g.setRows(c.before);
    for (int r = 1; r < c.before; ++r) {
        QString texts[] = {u"old%1"_s.arg(r), (r / 3) % 2 ? u"甲"_s : u"乙"_s, QString::number(r), u"1"_s};
        g.setRowTexts(r, texts, ColCount);
    }
    if (c.before > 4) {
        g.setCellBackColor(1, 0, c.before - 1, ColCount - 1, Qt::yellow);
        g.setCellFontBold(2, 0, 2, ColCount - 1, true);
        g.setCellAlignment(3, 1, 3, 1, flexAlignCenterCenter);
        g.setRowStatus(4, flexRowEdited);
    }
    if (c.shaped) {
        g.setRowHeight(2, 600);
        g.setRowHidden(3, true);
        if (c.first + 1 < c.before)
            g.setRowHeight(c.first + 1, 700);
        if (c.first + 2 < c.before)
            g.setRowHidden(c.first + 2, true);
    }
    if (c.merged) {
        g.setMergeCells(flexMergeFree);
        g.setMergeCol(1, true);
    }
    // The view's own current cell is where the case puts it, not where the
    // focus coming in would.
    g.setFocusPolicy(Qt::NoFocus);
    g.show();
    QApplication::processEvents();
    g.selectionModel()->setCurrentIndex(g.model()->index(c.viewCurrent, 0), QItemSelectionModel::NoUpdate);
    if (c.row >= 0)
        g.Select(c.row, 1, c.rowSel, 2);
    if (c.scrolledDown)
        g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    if (c.scrolledAcross)
        g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    if (c.editRow >= 0) {
        g.setEditable(flexEDKbd);
        g.Select(c.editRow, 1);
        g.EditCell();
        ASSERT_TRUE(g.isEditing());
    }
    if (c.heldRedraw)
        g.setRedraw(false);
}

void writeRow(FlexGrid& g, const Case& c, int r)
{
    if (c.throwAt >= 0 && r == c.first + c.throwAt)
        throw AppError(5, u"test"_s, u"write"_s);
    if (c.blank)
        return;
    QString texts[] = {u"new%1"_s.arg(r), r % 3 ? u"甲"_s : u"乙"_s, QString::number(r * 1.5), r % 2 ? u"-1"_s : u"0"_s};
    g.setRowTexts(r, texts, ColCount);
    if (r % 4 == 0)
        g.setCellForeColor(r, 0, r, 1, Qt::red);
    if (r % 5 == 0)
        g.setCellBackColor(r, 0, r, ColCount - 1, Qt::cyan);
}

void reload(FlexGrid& g, const Case& c, bool emptiedFirst)
{
    try {
        if (emptiedFirst)
            g.setRows(c.first);
        g.refillRows(c.first, c.count, [&](int r) { writeRow(g, c, r); });
        EXPECT_EQ(c.throwAt, -1);
    } catch (const AppError&) {
        EXPECT_NE(c.throwAt, -1);
    }
    if (c.heldRedraw)
        g.setRedraw(true);
}

// What a grid holds and shows, a line a fact, and its picture: the grids
// compared are shown one at a time, each the active window in turn, so that
// the focus (and an open editor's cursor) is alike.
struct Shown
{
    QStringList facts;
    QImage image;
};

void describeView(QStringList& facts, const QString& name, const QTableView& v)
{
    facts << u"%1: %2 rows, %3 sections, shown %4 at %5,%6 %7x%8, scrolled %9,%10"_s.arg(name)
                 .arg(v.model()->rowCount())
                 .arg(v.verticalHeader()->count())
                 .arg(v.isVisible())
                 .arg(v.geometry().x())
                 .arg(v.geometry().y())
                 .arg(v.geometry().width())
                 .arg(v.geometry().height())
                 .arg(v.verticalScrollBar()->value())
                 .arg(v.horizontalScrollBar()->value());
    for (int r = 0; r < v.model()->rowCount(); ++r) {
        QString spans;
        for (int c = 0; c < v.model()->columnCount(); ++c)
            spans += u" %1x%2"_s.arg(v.rowSpan(r, c)).arg(v.columnSpan(r, c));
        facts << u"%1 row %2: hidden %3, %4 px, spans%5"_s.arg(name).arg(r).arg(v.isRowHidden(r)).arg(v.rowHeight(r)).arg(spans);
    }
}

QString roleText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QFont)
        return value.value<QFont>().toString();
    if (value.typeId() == QMetaType::QBrush)
        return value.value<QBrush>().color().name(QColor::HexArgb);
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>().name(QColor::HexArgb);
    return value.isValid() ? value.toString() + u":"_s + QLatin1String(value.typeName()) : u"-"_s;
}

Shown shown(FlexGrid& g)
{
    Shown s;
    QStringList& f = s.facts;
    f << u"rows %1 cols %2 fixed %3,%4"_s.arg(g.Rows()).arg(g.Cols()).arg(g.FixedRows()).arg(g.FixedCols())
      << u"at %1,%2 to %3,%4"_s.arg(g.Row()).arg(g.Col()).arg(g.RowSel()).arg(g.ColSel())
      << u"editing %1 on %2,%3"_s.arg(g.isEditing()).arg(g.editRow()).arg(g.editCol())
      << u"view's current cell %1,%2"_s.arg(g.currentIndex().row()).arg(g.currentIndex().column());
    for (int r = 0; r < g.Rows(); ++r) {
        f << u"row %1: %2 twips, hidden %3, status %4, subtotal %5"_s.arg(r)
                 .arg(g.RowHeight(r))
                 .arg(g.RowHidden(r))
                 .arg(g.RowStatus(r))
                 .arg(g.IsSubtotal(r));
        for (int c = 0; c < g.Cols(); ++c) {
            QString cell = u"cell %1,%2: \"%3\""_s.arg(r).arg(c).arg(g.TextMatrix(r, c));
            for (int role : {int(Qt::DisplayRole), int(Qt::CheckStateRole), int(Qt::TextAlignmentRole),
                             int(Qt::BackgroundRole), int(Qt::ForegroundRole), int(Qt::FontRole)})
                cell += u" | "_s + roleText(g.model()->index(r, c).data(role));
            f << cell;
        }
    }
    describeView(f, u"table"_s, g);
    const QList<QTableView*> over = g.findChildren<QTableView*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < over.size(); ++i)
        describeView(f, u"fixed-cell view %1"_s.arg(i), *over[i]);
    s.image = g.grab().toImage();
    return s;
}

void expectSame(const Shown& a, const Shown& b)
{
    for (qsizetype i = 0; i < std::max(a.facts.size(), b.facts.size()); ++i) {
        const QString fa = i < a.facts.size() ? a.facts[i] : QString();
        const QString fb = i < b.facts.size() ? b.facts[i] : QString();
        EXPECT_EQ(fa, fb);
        if (fa != fb)
            return;  // the first difference tells; the rest follow from it
    }
    EXPECT_TRUE(a.image == b.image) << "the grids look different";
}

// A grid prepared for the case, reloaded (after setRows(first) when
// `emptiedFirst`), as it shows then and once the event loop has run.
struct Reloaded
{
    QStringList heard;    // RowColChange and SelChange, with the grid as the handler sees it
    std::set<int> told;   // rows the view heard of as added or changed
    Shown atOnce;
    Shown settled;
};

Reloaded reloadShown(const Case& c, bool emptiedFirst)
{
    Reloaded out;
    FlexGrid g;
    prepare(g, c);
    auto note = [&g, &out](const char* what) {
        out.heard << u"%1 %2,%3 %4,%5 of %6"_s.arg(QLatin1String(what))
                         .arg(g.Row())
                         .arg(g.Col())
                         .arg(g.RowSel())
                         .arg(g.ColSel())
                         .arg(g.Rows());
    };
    QObject::connect(&g, &FlexGrid::RowColChange, &g, [note] { note("RowColChange"); });
    QObject::connect(&g, &FlexGrid::SelChange, &g, [note] { note("SelChange"); });
    const auto tell = [&out](int from, int to) {
        for (int r = from; r <= to; ++r)
            out.told.insert(r);
    };
    QObject::connect(g.model(), &QAbstractItemModel::rowsInserted, &g,
                     [tell](const QModelIndex&, int from, int to) { tell(from, to); });
    QObject::connect(g.model(), &QAbstractItemModel::dataChanged, &g,
                     [tell](const QModelIndex& from, const QModelIndex& to) { tell(from.row(), to.row()); });
    reload(g, c, emptiedFirst);
    out.atOnce = shown(g);
    QApplication::processEvents();  // the merges made again, the views laid out
    out.settled = shown(g);
    return out;
}

} // namespace

TEST(FlexGridRefill, ReloadShowsAsAGridEmptiedAndFilledAgain)
{
    const Case cases[] = {
        {"as many rows", 12, 1, 11},
        {"fewer rows", 12, 1, 5},
        {"more rows", 6, 1, 14},
        {"no rows left", 8, 1, 0},
        {"rows above the reload stay", 10, 3, 9, 2, 2},
        {"into fewer rows than the first reloaded", 2, 3, 4},
        {"current row among the reloaded", 12, 1, 11, 5, 8},
        {"selection reaching into the reloaded", 12, 3, 4, 2, 7},
        {"rows given heights or hidden", 12, 1, 11, 1, 1, 0, true},
        {"fixed column, rows shaped, more rows", 12, 1, 15, -1, -1, 1, true},
        {"fixed column, rows shaped, fewer rows", 12, 1, 6, 3, 3, 1, true},
        {"scrolled down", 40, 1, 40, -1, -1, 0, false, true},
        {"scrolled down, fewer rows, current row dropped", 40, 1, 8, 30, 30, 0, false, true},
        {"scrolled down past tall rows kept above", 40, 4, 30, -1, -1, 0, true, true},
        {"scrolled down, more rows kept above than fit", 40, 20, 25, -1, -1, 0, false, true},
        {"scrolled across", 12, 1, 11, -1, -1, 0, false, false, true},
        {"editor open on a reloaded row", 8, 1, 7, -1, -1, 0, false, false, false, 3},
        {"editor open above the reload", 8, 3, 7, -1, -1, 0, false, false, false, 2},
        {"merged cells", 12, 1, 11, -1, -1, 0, false, false, false, -1, true},
        {"merged cells, none merged before", 2, 1, 11, -1, -1, 0, false, false, false, -1, true},
        {"redraw off", 12, 1, 13, -1, -1, 0, false, false, false, -1, false, true},
        {"a write throws among the kept rows", 12, 1, 10, 4, 4, 0, false, false, false, -1, false, false, 3},
        {"a write throws among the added rows", 6, 1, 12, -1, -1, 0, false, false, false, -1, false, false, 8},
        {"the view's current cell on a reloaded row", 12, 1, 11, -1, -1, 0, false, false, false, -1, false, false, -1, 5},
        {"the view's current cell above the reload", 12, 3, 11, -1, -1, 0, false, false, false, -1, false, false, -1, 2},
        {.name = "rows left empty", .before = 12, .first = 1, .count = 9, .blank = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reloaded reloaded = reloadShown(c, false);
        const Reloaded emptied = reloadShown(c, true);
        EXPECT_EQ(reloaded.heard, emptied.heard);
        // Every row reloaded is one the view was told of: added, or changed.
        for (int r = c.first; r < c.first + c.count; ++r)
            EXPECT_TRUE(reloaded.told.count(r)) << "row " << r << " never told";
        {
            SCOPED_TRACE("as reloaded");
            expectSame(reloaded.atOnce, emptied.atOnce);
        }
        {
            SCOPED_TRACE("once the event loop has run");
            expectSame(reloaded.settled, emptied.settled);
        }
    }
}

// Two pictures of a grid with an open editor, taken a while apart, are alike:
// its caret does not blink, so no comparison of pictures depends on how long
// a loaded machine took between them.
TEST(FlexGridRefill, AnOpenEditorLooksAlikeHoweverLongTheLoopRan)
{
    FlexGrid g;
    Case c{"editor open", 8, 1, 7};
    c.editRow = 2;
    prepare(g, c);
    const QImage first = g.grab().toImage();
    // Longer than half of a blink of Qt's caret (a second), shorter than one.
    QTest::qWait(750);
    EXPECT_TRUE(g.grab().toImage() == first) << "the editor's picture changed";
}
