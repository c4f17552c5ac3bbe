#include "platform/FlexGridColumns.h"

#include "platform/FlexGrid.h"

void setGridColumns(FlexGrid& grid, std::span<const GridColumn> columns)
{
    grid.setCols(int(columns.size()));
    for (int c = 0; c < int(columns.size()); ++c) {
        const GridColumn& column = columns[size_t(c)];
        grid.setTextMatrix(0, c, QString::fromUtf8(column.heading));
        grid.setColWidth(c, column.width);
        grid.setColFormat(c, QString::fromUtf8(column.format));
        grid.setColAlignment(c, column.alignment);
        grid.setColHidden(c, column.hidden);
        grid.setColComboList(c, QString::fromUtf8(column.comboList));
    }
}
