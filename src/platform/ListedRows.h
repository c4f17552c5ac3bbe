#pragma once

#include "platform/FlexGrid.h"
#include "platform/GridRowSource.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// The records of a list whose program adds, changes and removes its rows
// after a load (an order stored, an action's new status): grid row r, from
// row 1 on, shows record r - 1. The list's rules and actions read and change
// the records here; the grid shows a load's records from a copy of its own
// (TypedRows) and a row written since from the cells written of its record.
// Rows added or removed through this class keep the two in step.
template <class Row>
class ListedRows
{
public:
    using Text = typename TypedRows<Row>::Text;

    ListedRows(FlexGrid& grid, Text text) : grid_(grid), text_(std::move(text)) {}

    // The rows from row 1 on become the records'.
    void show(std::vector<Row> rows)
    {
        rows_ = std::move(rows);
        grid_.setRowSource(1, std::make_shared<TypedRows<Row>>(rows_, text_));
    }
    // The records of the rows a loader has just shown from row 1 on.
    void keep(std::vector<Row> rows) { rows_ = std::move(rows); }
    // The records of the grid's rows (as many as it has).
    std::span<const Row> rows() const
    {
        return std::span<const Row>(rows_).first(std::min(rows_.size(), size_t(std::max(grid_.Rows() - 1, 0))));
    }
    // The record of a grid row; an empty record for a row without one.
    const Row& at(int row) const
    {
        static const Row none{};
        return row >= 1 && size_t(row) <= rows().size() ? rows_[size_t(row - 1)] : none;
    }
    // A record to change; write(row) then shows it.
    Row& change(int row) { return rows_.at(size_t(row - 1)); }
    // The row's cells written from its record.
    void write(int row)
    {
        for (int c = 0; c < grid_.Cols(); ++c)
            grid_.setTextMatrix(row, c, text_(at(row), c));
    }
    // A new grid row at `row` (up to Rows(), the end) showing `added`.
    void insert(int row, Row added)
    {
        rows_.resize(rows().size());
        rows_.insert(rows_.begin() + (row - 1), std::move(added));
        if (row == grid_.Rows())
            grid_.setRows(row + 1);
        else
            grid_.AddItem(QString(), row);
        write(row);
    }
    void remove(int row)
    {
        if (row >= 1 && size_t(row) <= rows_.size())
            rows_.erase(rows_.begin() + (row - 1));
        grid_.RemoveItem(row);
    }
    // No rows below the heading.
    void clear()
    {
        grid_.setRows(1);
        rows_.clear();
    }

private:
    FlexGrid& grid_;
    Text text_;
    std::vector<Row> rows_;
};
