#pragma once

#include "platform/FlexGrid.h"
#include "platform/GridRowSource.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// The records of a list whose program adds, changes and removes its rows
// after a load (an order stored, an action's new status), shown from grid
// row 1 on: grid row r shows record r - 1. The records are the grid's row
// source, so a record added, changed or removed through this class is
// added, shown anew or removed in the grid by the grid itself, from the
// record, its texts and looks, without the row becoming cells.
template <class Row>
class ListedRows
{
public:
    using Text = typename TypedRows<Row>::Text;
    using Look = typename TypedRows<Row>::Look;

    // The grid shows no rows below the heading from here on: every row it
    // gains is a record's.
    ListedRows(FlexGrid& grid, Text text, Look look = {})
        : grid_(grid), text_(std::move(text)), look_(std::move(look))
    {
        clear();
    }

    // The rows from row 1 on become the records': the grid shows them, and
    // follows them from then on.
    void show(std::shared_ptr<TypedRows<Row>> records)
    {
        records_ = std::move(records);
        grid_.setRowSource(1, records_);
    }
    void show(std::vector<Row> rows) { show(made(std::move(rows))); }
    std::span<const Row> rows() const { return std::as_const(*records_).rows(); }
    // The record of a grid row; an empty record for the heading or a row
    // past the last.
    const Row& at(int row) const
    {
        static const Row empty{};
        return row >= 1 && row <= records_->rowCount() ? std::as_const(*records_).at(row - 1) : empty;
    }
    // A record to change; write(row) then shows it.
    Row& change(int row) { return records_->at(row - 1); }
    // The row shows its record anew.
    void write(int row) { records_->changed(row - 1); }
    // A new record shown at grid row `row`; at the records' end for a row
    // past it.
    void insert(int row, Row added)
    {
        records_->insert(std::clamp(row - 1, 0, records_->rowCount()), std::move(added));
    }
    // The row goes with its record. A row without one is a fault of the
    // caller's (std::out_of_range).
    void remove(int row) { records_->remove(row - 1); }
    // No rows below the heading.
    void clear() { show(made({})); }

private:
    std::shared_ptr<TypedRows<Row>> made(std::vector<Row> rows) const
    {
        return std::make_shared<TypedRows<Row>>(std::move(rows), text_, look_);
    }

    FlexGrid& grid_;
    Text text_;
    Look look_;
    std::shared_ptr<TypedRows<Row>> records_;
};
