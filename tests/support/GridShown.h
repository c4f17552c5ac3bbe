#pragma once

// A grid's rows as the grid tells them and as its view is handed them, line
// by line, for tests that compare two ways of coming to the same rows (a
// refill over rows shown before against a fresh window's first fill). The
// column picked is left out: it stays the nurse's across a refill.

#include "platform/FlexGrid.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QStringList>
#include <QStyle>
#include <QHeaderView>
#include <QTableView>
#include <QVariant>

#include <gtest/gtest.h>

// A cell's colour as the view is handed it: none, a colour or a brush.
inline QString shownColour(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("none");
    return (v.typeId() == QMetaType::QBrush ? v.value<QBrush>().color() : v.value<QColor>()).name(QColor::HexArgb);
}

inline QStringList shownGridRows(FlexGrid& g)
{
    const QTableView& view = g;
    const QAbstractItemModel& model = *g.model();
    QStringList out;
    out << QStringLiteral("rows %1, cols %2, view rows %3, at row %4 to %5, merging %6")
               .arg(g.Rows())
               .arg(g.Cols())
               .arg(model.rowCount())
               .arg(g.Row())
               .arg(g.RowSel())
               .arg(g.MergeCells());
    for (int r = 0; r < g.Rows(); ++r) {
        out << QStringLiteral("row %1: status %2, subtotal %3, hidden %4/%5, height %6/%7")
                   .arg(r)
                   .arg(g.RowStatus(r))
                   .arg(g.IsSubtotal(r))
                   .arg(g.RowHidden(r))
                   .arg(view.isRowHidden(r))
                   .arg(g.RowHeight(r))
                   .arg(view.rowHeight(r));
        for (int c = 0; c < g.Cols(); ++c) {
            const QModelIndex at = model.index(r, c);
            out << QStringLiteral("%1,%2 \"%3\" \"%4\" %5 %6 %7 %8 span %9")
                       .arg(r)
                       .arg(c)
                       .arg(g.TextMatrix(r, c), at.data(Qt::DisplayRole).toString())
                       .arg(shownColour(at.data(Qt::ForegroundRole)), shownColour(at.data(Qt::BackgroundRole)))
                       .arg(at.data(Qt::FontRole).value<QFont>().bold())
                       .arg(at.data(Qt::TextAlignmentRole).toInt())
                       .arg(QStringLiteral("%1x%2").arg(view.rowSpan(r, c)).arg(view.columnSpan(r, c)));
        }
    }
    return out;
}

// Every cell of `row` (a heading row) has room, on screen, for its text in
// the font it is drawn in, between the margins the view keeps on either side
// of a cell's text and the grid line: a merged cell has the room of the
// columns it spans; a column of no width is not shown, so nothing is cut.
inline ::testing::AssertionResult cellsFitTheirColumns(FlexGrid& g, int row)
{
    const QAbstractItemModel& model = *g.model();
    const QTableView& view = g;
    const int margins = 2 * (g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1);
    const int gridLine = view.showGrid() ? 1 : 0;
    for (int c = 0; c < g.Cols(); ++c) {
        if (g.ColHidden(c))
            continue;
        const QModelIndex cell = model.index(row, c);
        const QString text = model.data(cell, Qt::DisplayRole).toString();
        const int width = view.visualRect(cell).width();
        if (text.isEmpty() || width <= 0)
            continue;
        const QVariant font = model.data(cell, Qt::FontRole);
        const int needed =
            QFontMetrics(font.isValid() ? font.value<QFont>() : g.font()).horizontalAdvance(text) + margins + gridLine;
        if (width < needed)
            return ::testing::AssertionFailure() << "column " << c << " \"" << text.toStdString() << "\" needs "
                                                 << needed << " px, has " << width;
    }
    return ::testing::AssertionSuccess();
}
