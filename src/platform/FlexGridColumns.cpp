/*
 * Lays out a FlexGrid's columns from a table of GridColumn entries and then fits their on-screen
 * widths. setGridColumns writes every entry into the heading row and the column properties.
 * widenColumnsToFit and keepColumnsInView work in pixels through QTableView::columnWidth, while
 * FlexGrid's setters take twips, so widths are converted back with pixelsToTwips. Call
 * setGridColumns first, since the other two read the columns it sets.
 */
#include "platform/FlexGridColumns.h"

#include "platform/FlexGrid.h"
#include "platform/Twips.h"

#include <QFontMetrics>
#include <QStyle>

void setGridColumns(FlexGrid& grid, std::span<const GridColumn> columns)
{
    grid.setCols(int(columns.size()));
    for (int c = 0; c < int(columns.size()); ++c) {
        const GridColumn& column = columns[size_t(c)];
        grid.setTextMatrix(0, c, QString::fromUtf8(column.heading));
        // A negative width from the entry asks the grid for its default width.
        grid.setColWidth(c, column.width);
        grid.setColFormat(c, QString::fromUtf8(column.format));
        grid.setColAlignment(c, column.alignment);
        grid.setColHidden(c, column.hidden);
        grid.setColComboList(c, QString::fromUtf8(column.comboList));
    }
}

void widenColumnsToFit(FlexGrid& grid, std::initializer_list<int> rows)
{
    const QAbstractItemModel& model = *grid.model();
    // The cell's own margins on either side of its text.
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 4;
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.ColHidden(c))
            continue;
        int needed = 0;
        for (int r : rows) {
            if (r < 0 || r >= grid.Rows())
                continue;
            const QModelIndex cell = model.index(r, c);
            const QVariant font = model.data(cell, Qt::FontRole);
            // Measured in the cell's own font where the model gives one (a bold subtotal cell is
            // wider), else in the grid's font.
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid.font());
            needed = std::max(needed, metrics.horizontalAdvance(model.data(cell, Qt::DisplayRole).toString()) + margins);
        }
        // The pixel width is compared and converted back to twips only when the column is too
        // narrow, so a wider column is never narrowed.
        if (grid.columnWidth(c) < needed)
            grid.setColWidth(c, pixelsToTwips(needed));
    }
}

void keepColumnsInView(FlexGrid& grid)
{
    // Frame on both sides plus a scroll bar's width, counted whether or not the bar shows.
    int width = 2 * grid.frameWidth() + grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    for (int c = 0; c < grid.Cols(); ++c) {
        if (!grid.ColHidden(c))
            width += grid.columnWidth(c);
    }
    grid.setMinimumWidth(width);
}
