#pragma once

#include "platform/FlexGridOps.h"

#include <initializer_list>
#include <span>

class FlexGrid;

// One column of a grid as a window lays it out. The windows give their grids
// as tables of columns; written as one, the table reads like that layout
// and no column is left half set.
struct GridColumn
{
    const char* heading = "";          // UTF-8, the column's cell of row 0
    int width = -1;                    // twips; negative: the grid's default width
    const char* format = "";           // ColFormat ("###,##0.00")
    int alignment = flexAlignGeneral;  // ColAlignment
    bool hidden = false;
    const char* comboList = "";        // ColComboList ("#0;长期|#1;临时")
};

// The grid gets one column per entry (Cols), each laid out wholly by its
// entry: what the entry leaves out goes back to the grid's default. The
// grid needs its heading row.
void setGridColumns(FlexGrid& grid, std::span<const GridColumn> columns);

// Columns whose shown text the given rows' cells do not fit are widened on
// screen until it fits, so no heading (or cell) is cut at the window's size;
// wider columns keep their width. Hidden columns are left alone.
void widenColumnsToFit(FlexGrid& grid, std::initializer_list<int> rows);

// The grid is at least as wide as its shown columns, with its frame and a
// vertical scroll bar: none of them is out of sight at the window's size,
// only to be reached by scrolling sideways.
void keepColumnsInView(FlexGrid& grid);
