#pragma once

#include "platform/FlexGridOps.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

// Rows a list hands its grid as records of its own (amounts as Currency,
// times as stored, codes and names as shared strings) rather than as cell
// texts. The grid keeps no text of such a row: a cell's text is made when
// the view paints it, when TextMatrix reads it, or when a print-out or an
// export asks for it. The list's rules and saves read the records, never a
// cell's text parsed back, and the list sums its totals from them.
//
// FlexGrid::setRowSource shows a source's rows and listens to it: a row the
// source adds, removes or changes is added, removed or shown anew in the
// grid, as a view follows its model. A text the program or the nurse writes
// into a cell goes to the row's record when the source takes it
// (setCellText); a row whose source does not becomes ordinary cells, holding
// the texts it showed.
class GridRowSource
{
public:
    // What a grid showing the rows is told of the list's changes to them.
    class Listener
    {
    public:
        // A new row `row`; the rows from `row` on were moved one down.
        virtual void rowInserted(int row) = 0;
        // Row `row` is gone; the rows after it were moved one up.
        virtual void rowRemoved(int row) = 0;
        // Row `row`'s texts, looks or subtotal mark changed.
        virtual void rowChanged(int row) = 0;

    protected:
        ~Listener() = default;
    };

    GridRowSource() = default;
    GridRowSource(const GridRowSource&) = delete;
    GridRowSource& operator=(const GridRowSource&) = delete;
    virtual ~GridRowSource() = default;

    virtual int rowCount() const = 0;
    // The text of a cell as a cell would hold it: the column's format and
    // drop-down list apply to it as to any cell's text.
    virtual QString cellText(int row, int col) const = 0;
    // How a cell is drawn beyond its text (a status mark in its colour, a
    // total shaded): asked for each time the view paints the cell, and
    // given to the cell when its row becomes cells.
    virtual CellLook cellLook(int row, int col) const
    {
        (void)row;
        (void)col;
        return {};
    }
    // Whether the row is a total the list made of its other rows: the grid
    // takes it as one of its subtotal rows (IsSubtotal, flexSTClear).
    virtual bool isSubtotal(int row) const
    {
        (void)row;
        return false;
    }
    // A text typed or written into a cell of the row, taken into its
    // record: the row stays the source's and shows the record's text of the
    // cell from then on. False (as by default) for a cell the record keeps
    // nothing of: the row then becomes cells. The grid shows that cell anew;
    // a list whose other cells follow from it tells the grid that the row
    // changed (tellChanged, as TypedRows::changed does).
    virtual bool setCellText(int row, int col, const QString& text)
    {
        (void)row;
        (void)col;
        (void)text;
        return false;
    }

    // A grid that shows the rows starts or stops hearing of their changes.
    // Listening changes no row, so a source shown as const is listened to.
    void listen(Listener* listener) const { listeners_.push_back(listener); }
    void stopListening(Listener* listener) const { std::erase(listeners_, listener); }

protected:
    void tellInserted(int row) const { tell(&Listener::rowInserted, row); }
    void tellRemoved(int row) const { tell(&Listener::rowRemoved, row); }
    void tellChanged(int row) const { tell(&Listener::rowChanged, row); }

private:
    void tell(void (Listener::*told)(int), int row) const
    {
        // A listener told may stop listening meanwhile.
        const std::vector<Listener*> listeners = listeners_;
        for (Listener* listener : listeners)
            (listener->*told)(row);
    }

    mutable std::vector<Listener*> listeners_;
};

// The one way a list hands its grid typed rows: its records in a vector and
// a function that makes a cell's text of a record, with its cells' look, its
// subtotal mark and the edits its records take where the list has them. The
// records are added, removed and changed here, and the grid showing them is
// told. A list read without a known count may keep its records in a QList
// of a type declared relocatable (Q_DECLARE_TYPEINFO), which grows by moving
// its memory where a std::vector moves each record at every doubling: the
// bill lines of a long stay (see BillLines).
template <class Row, class Rows = std::vector<Row>>
class TypedRows final : public GridRowSource
{
public:
    using Text = std::function<QString(const Row& row, int col)>;
    using Look = std::function<CellLook(const Row& row, int col)>;
    using Mark = std::function<bool(const Row& row)>;
    using Edit = std::function<bool(Row& row, int col, const QString& text)>;

    TypedRows(Rows rows, Text text, Look look = {}, Mark subtotal = {})
        : rows_(std::move(rows)), text_(std::move(text)), look_(std::move(look)), subtotal_(std::move(subtotal))
    {
    }

    const Rows& rows() const { return rows_; }
    // A row, out of range raising std::out_of_range (as do the changes below).
    const Row& at(int row) const { return rows_[inRange(row)]; }
    // A row to change; changed(row) then tells the grid.
    Row& at(int row) { return rows_[inRange(row)]; }
    // Row `row` was changed through at(): the grid shows it anew.
    void changed(int row) { tellChanged(inRange(row)); }
    // `added` becomes row `row`, from 0 to rowCount() (the end).
    void insert(int row, Row added)
    {
        if (row < 0 || row > rowCount())
            throw std::out_of_range("TypedRows::insert");
        rows_.insert(rows_.begin() + row, std::move(added));
        tellInserted(row);
    }
    void remove(int row)
    {
        rows_.erase(rows_.begin() + inRange(row));
        tellRemoved(row);
    }
    // The texts written into the rows' cells go to `edit`, which takes them
    // into the record or returns false (setCellText).
    void takeEdits(Edit edit) { edit_ = std::move(edit); }

    int rowCount() const override { return int(rows_.size()); }
    QString cellText(int row, int col) const override { return text_(rows_[row], col); }
    CellLook cellLook(int row, int col) const override
    {
        return look_ ? look_(rows_[row], col) : CellLook();
    }
    bool isSubtotal(int row) const override { return subtotal_ && subtotal_(rows_[row]); }
    bool setCellText(int row, int col, const QString& text) override
    {
        return edit_ && edit_(rows_[row], col, text);
    }

private:
    int inRange(int row) const
    {
        if (row < 0 || row >= rowCount())
            throw std::out_of_range("TypedRows::at");
        return row;
    }

    Rows rows_;
    Text text_;
    Look look_;
    Mark subtotal_;
    Edit edit_;
};
