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
// the records here, and the grid shows the same records (they are its row
// source): a record changed, added or removed through this class is shown
// anew from the record, its texts and looks, without the row becoming cells.
template <class Row>
class ListedRows
{
public:
    using Text = typename TypedRows<Row>::Text;
    using Look = typename TypedRows<Row>::Look;

    ListedRows(FlexGrid& grid, Text text, Look look = {})
        : grid_(grid), text_(std::move(text)), look_(std::move(look)), records_(none())
    {
    }

    // The rows from row 1 on become the records'.
    void show(std::vector<Row> rows)
    {
        records_ = std::make_shared<TypedRows<Row>>(std::move(rows), text_, look_);
        grid_.setRowSource(1, records_);
        shown_ = true;
    }
    // The records a loader has just shown from row 1 on, as the grid's row
    // source; none: no records.
    void keep(std::shared_ptr<TypedRows<Row>> shown)
    {
        shown_ = bool(shown);
        records_ = shown ? std::move(shown) : none();
    }
    // The records of the grid's rows (as many as it has).
    std::span<const Row> rows() const
    {
        const std::vector<Row>& all = std::as_const(*records_).rows();
        return std::span<const Row>(all).first(std::min(all.size(), size_t(std::max(grid_.Rows() - 1, 0))));
    }
    // The record of a grid row; an empty record for a row without one.
    const Row& at(int row) const
    {
        static const Row empty{};
        return row >= 1 && size_t(row) <= rows().size() ? rows()[size_t(row - 1)] : empty;
    }
    // A record to change; write(row) then shows it.
    Row& change(int row) { return records_->at(row - 1); }
    // The row shows its record anew.
    void write(int row) { grid_.showSourceRow(row, row - 1); }
    // A new grid row at `row` (up to Rows(), the end) showing `added`.
    void insert(int row, Row added)
    {
        std::vector<Row>& all = records_->rows();
        all.resize(rows().size());
        all.insert(all.begin() + std::min(size_t(row - 1), all.size()), std::move(added));
        if (!shown_) {
            grid_.setRowSource(1, records_);
            shown_ = true;
            return;
        }
        if (row == grid_.Rows())
            grid_.setRows(row + 1);
        else
            grid_.AddItem(QString(), row);
        showFrom(row);
    }
    void remove(int row)
    {
        std::vector<Row>& all = records_->rows();
        if (row >= 1 && size_t(row) <= all.size())
            all.erase(all.begin() + (row - 1));
        grid_.RemoveItem(row);
        showFrom(row);
    }
    // No rows below the heading.
    void clear()
    {
        grid_.setRows(1);
        records_ = none();
        shown_ = false;
    }

private:
    std::shared_ptr<TypedRows<Row>> none() const
    {
        return std::make_shared<TypedRows<Row>>(std::vector<Row>(), text_, look_);
    }
    // The rows from `first` on show their records again, where a record
    // added or removed before them moved them.
    void showFrom(int first)
    {
        for (int r = first; r < grid_.Rows() && size_t(r) <= records_->rows().size(); ++r)
            grid_.showSourceRow(r, r - 1);
    }

    FlexGrid& grid_;
    Text text_;
    Look look_;
    std::shared_ptr<TypedRows<Row>> records_;
    bool shown_ = false;  // the grid shows records_ from row 1 on
};
