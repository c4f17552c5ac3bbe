/*
 * Presents the program's tables as a QTableView driven through VB-style properties (Rows,
 * TextMatrix, Cell, Row/RowSel and the like). FlexGridModel holds the GridTable and the per-column
 * settings, and tells the views of changes, holding them back while Redraw is off. Three views
 * over FixedCellsModel repeat the fixed rows, the fixed columns and their corner above the table,
 * with sizes, spans and scroll positions mirrored from it. The current cell and selection live in
 * row_, col_, rowSel_ and colSel_, and the delegate paints them. Edits put a line edit or combo
 * box over the cell between BeforeEdit, ValidateEdit and AfterEdit, while Boolean columns toggle a
 * tick.
 */
#include "platform/FlexGrid.h"

#include "platform/AppError.h"
#include "platform/GridRowSource.h"
#include "platform/Keys.h"
#include "platform/ShownText.h"
#include "platform/Twips.h"
#include "platform/VbValue.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// VB's "invalid property array index", which the windows' error handlers
// report for a row or column outside the grid.
constexpr qint32 ErrBadIndex = 381;

[[noreturn]] void badIndex(const char* what)
{
    // Every property that takes a row or column index calls one of the check functions first, so
    // that an index outside the table ends in this AppError rather than reaching the table's
    // vectors.
    throw AppError(ErrBadIndex, QStringLiteral("FlexGrid"),
                   QStringLiteral("Invalid %1 value").arg(QLatin1String(what)));
}

// Maps a flex alignment code onto Qt flags, starting from left and vertically centred. For example
// flexAlignCenterBottom gives AlignHCenter | AlignBottom. flexAlignGeneral and unknown codes fall
// to the default, but effectiveAlignment resolves general by the cell's text before it calls this.
Qt::Alignment toQtAlignment(int align)
{
    Qt::Alignment h = Qt::AlignLeft;
    Qt::Alignment v = Qt::AlignVCenter;
    switch (align) {
    case flexAlignLeftTop: v = Qt::AlignTop; break;
    case flexAlignLeftBottom: v = Qt::AlignBottom; break;
    case flexAlignCenterTop: h = Qt::AlignHCenter; v = Qt::AlignTop; break;
    case flexAlignCenterCenter: h = Qt::AlignHCenter; break;
    case flexAlignCenterBottom: h = Qt::AlignHCenter; v = Qt::AlignBottom; break;
    case flexAlignRightTop: h = Qt::AlignRight; v = Qt::AlignTop; break;
    case flexAlignRightCenter: h = Qt::AlignRight; break;
    case flexAlignRightBottom: h = Qt::AlignRight; v = Qt::AlignBottom; break;
    default: break;
    }
    return h | v;
}

// Takes a QColor as it is, or a number in VB's colour order, blue in the high byte and red in the
// low byte. For example 255 gives red (255, 0, 0), and 0xFF0000 gives blue. Bits above the low 24
// are dropped. An empty or non-numeric variant gives an invalid QColor, which the cell looks read
// as no colour set, so the palette shows.
QColor toColor(const QVariant& value)
{
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    if (!value.isValid())
        return QColor();
    bool ok = false;
    const qlonglong bgr = value.toLongLong(&ok);
    if (!ok)
        return QColor();
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Has the Formatter signature, so the model starts with it and setFormatter falls back to it when
// given none.
QString defaultFormat(const QString& text, const QString& pattern)
{
    return formatCellText(text, pattern);
}

// The width a drop-down list needs to show every entry whole, in each of
// its columns.
int listWidth(QComboBox& box)
{
    QAbstractItemView* view = box.view();
    int width = 0;
    // A list with more than one column is shown in a QTableView by beginEdit, with its columns
    // already sized to their contents, so their widths are summed. A single list asks its first
    // column's hint. Both frame sides and a vertical scroll bar's width are added, so that a
    // scroll bar, when shown, covers no text.
    if (auto* table = qobject_cast<QTableView*>(view)) {
        for (int c = 0; c < box.model()->columnCount(); ++c)
            width += table->columnWidth(c);
    } else {
        width = view->sizeHintForColumn(0);
    }
    return width + 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
}

} // namespace

// ---- model -------------------------------------------------------------------

struct ColumnInfo
{
    // Width in twips as set through setColWidth; -1 means the header's default section width,
    // which ColWidth reports back in twips.
    int widthTwips = -1;
    // Kept apart from the view's own hidden state, so that applyLayout can restore it after a
    // model reset.
    bool hidden = false;
    int alignment = flexAlignGeneral;
    QString format;
    int dataType = flexDTString;
    // The list text as set, returned by ColComboList; combo below is its parsed form, read for
    // display and to build the drop-down editor.
    QString comboText;
    ComboList combo;
    // The mask as the program gives it; beginEdit turns it into a Qt input mask, and EditText
    // reads the typed text back through it.
    QString editMask;
    bool merge = false;
    // The last ticked text written into a non-fixed cell of a Boolean column, trimmed. toggleTick
    // writes it when a tick is set, and writes "-1" while it is still empty.
    QString tickText;
};

// Holds the grid's cells (table) and column settings (columns), answers the views from them, and
// is the only model the table's own view has. Fixed rows and columns are counted from the top and
// left: by default one fixed row and none fixed columns.
class FlexGridModel : public QAbstractTableModel
{
public:
    explicit FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : table.rowCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : table.colCount();
    }

    // A cell is fixed when it lies in the leading fixedRows rows or fixedCols columns; fixed cells
    // are headings, painted in button colours and never selected or edited.
    bool isFixed(int row, int col) const { return row < fixedRows || col < fixedCols; }
    // A tick cell shows a check box instead of text: a non-fixed cell of a Boolean column, except
    // on subtotal rows, which keep their totals as text.
    bool isTickCell(int row, int col) const
    {
        return !isFixed(row, col) && columns[size_t(col)].dataType == flexDTBoolean
            && !table.rows[size_t(row)].subtotal;
    }

    // What the cell shows, painted, printed or read as shown: the text with
    // its format controls as markers, so that a stored text shows its
    // characters in their stored order.
    QString shownText(int row, int col) const { return withFormatControlsShown(formattedText(row, col)); }

    // Fixed cells show their text unformatted, and tick cells show none. Other cells first go
    // through the column's combo list, so a stored value shows as its entry's text. Then the
    // column's format, when there is one, goes through the formatter.
    QString formattedText(int row, int col) const
    {
        const QString text = table.text(row, col);
        if (isFixed(row, col))
            return text;
        if (isTickCell(row, col))
            return QString();
        const ColumnInfo& info = columns[size_t(col)];
        const QString listed = info.combo.displayFor(text);
        if (info.format.isEmpty())
            return listed;
        return formatter ? formatter(listed, info.format) : listed;
    }

    // A cell's own alignment (0 or more) wins over its column's. General, or a code out of range,
    // is decided by the text. For example "12.5" in a body cell is right-aligned, while "12a", an
    // empty cell or a fixed "12" is left-aligned.
    int effectiveAlignment(int row, int col) const
    {
        const CellLook& look = table.look(row, col);
        int align = look.alignment >= 0 ? look.alignment : columns[size_t(col)].alignment;
        if (align == flexAlignGeneral || align < 0 || align > flexAlignGeneral) {
            const QString text = table.text(row, col);
            align = !text.isEmpty() && IsNumeric(QVariant(text)) && !isFixed(row, col) ? flexAlignRightCenter
                                                                                       : flexAlignLeftCenter;
        }
        return align;
    }

    // An unset cell colour falls back to the grid's palette: button colour for fixed cells, base
    // colour for the others. Cell() and picture() read the same answer.
    QColor backColor(int row, int col) const
    {
        const CellLook& look = table.look(row, col);
        if (look.backColor.isValid())
            return look.backColor;
        return grid_->palette().color(isFixed(row, col) ? QPalette::Button : QPalette::Base);
    }

    QColor foreColor(int row, int col) const
    {
        const CellLook& look = table.look(row, col);
        if (look.foreColor.isValid())
            return look.foreColor;
        return grid_->palette().color(isFixed(row, col) ? QPalette::ButtonText : QPalette::Text);
    }

    // Colours are returned only when set or for fixed cells. Other cells return none, so the style
    // paints them with the view's own colours, highlight included.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !table.contains(index.row(), index.column()))
            return QVariant();
        const int r = index.row();
        const int c = index.column();
        const CellLook& look = table.look(r, c);
        switch (role) {
        case Qt::DisplayRole:
            return shownText(r, c);
        case Qt::CheckStateRole:
            if (isTickCell(r, c))
                return isTickedText(table.text(r, c)) ? Qt::Checked : Qt::Unchecked;
            return QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(toQtAlignment(effectiveAlignment(r, c)));
        case Qt::BackgroundRole:
            if (look.backColor.isValid() || isFixed(r, c))
                return backColor(r, c);
            return QVariant();
        case Qt::ForegroundRole:
            if (look.foreColor.isValid() || isFixed(r, c))
                return foreColor(r, c);
            return QVariant();
        case Qt::FontRole:
            if (look.bold) {
                QFont f = grid_->font();
                f.setBold(true);
                return f;
            }
            return QVariant();
        default:
            return QVariant();
        }
    }

    // Cells are enabled but neither selectable nor editable: the view's own selection and editors
    // never start, since the grid keeps both itself.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // An empty table has no index to name, so nothing is sent.
    void cellsChanged(int r1, int c1, int r2, int c2)
    {
        if (table.rowCount() == 0 || table.colCount() == 0)
            return;
        // While the grid is not redrawn, the views hear of the changes once,
        // when it is again: a fill of thousands of cells is one signal.
        if (held) {
            changedWhileHeld = true;
            return;
        }
        emit dataChanged(index(r1, c1), index(r2, c2));
    }
    // Set while Redraw is off and during addRows and refillKeeping; then a change only marks
    // changedWhileHeld.
    bool held = false;
    // Whoever ends the hold and finds this set clears it and sends one allChanged.
    bool changedWhileHeld = false;
    void allChanged() { cellsChanged(0, 0, table.rowCount() - 1, table.colCount() - 1); }

    // The views are told of exactly the rows added or removed at the end; rows are only ever added
    // or dropped there.
    void setRowCount(int rows)
    {
        const int old = table.rowCount();
        if (rows > old) {
            beginInsertRows(QModelIndex(), old, rows - 1);
            table.setRowCount(rows);
            endInsertRows();
        } else if (rows < old) {
            beginRemoveRows(QModelIndex(), rows, old - 1);
            table.setRowCount(rows);
            endRemoveRows();
        }
    }

    // Rows added at the end, each written by `added(row)` as it is added;
    // the views hear of the rows once, and of the writes after them.
    void addRows(int rows, const std::function<void(int row)>& added)
    {
        // Asking for no more rows than there are does nothing. The guard ends the insertion even
        // when `added` throws, so the views are never left inside a begin without its end. held
        // goes back to its earlier value, so a fill made while Redraw is off stays held until
        // Redraw is on again.
        const int old = table.rowCount();
        if (rows <= old)
            return;
        beginInsertRows(QModelIndex(), old, rows - 1);
        const bool wasHeld = held;
        held = true;
        auto tell = qScopeGuard([&] {
            held = wasHeld;
            endInsertRows();
            if (!held && changedWhileHeld) {
                changedWhileHeld = false;
                allChanged();
            }
        });
        table.setRowCount(rows, added);
    }

    // The rows from `first` on written anew, `rows` rows in all, the table
    // changing as setRowCount(first) and addRows(rows, added) change it. The
    // views keep the rows that stay (told they changed) and hear only of
    // the rows dropped or added at the end: a list reloaded with about as
    // many rows is not laid out again. `emptied` runs once the table holds
    // its first `first` rows alone, before any row is written.
    void refillKeeping(int first, int rows, const std::function<void(int row)>& added,
                       const std::function<void()>& emptied)
    {
        // A shorter table is cut first through setRowCount, so the views hear the rows past the
        // new end removed. For example, with 500 rows, first 1 and count 300 (rows 301), rows 301
        // to 499 go; kept is then 301, and rows 1 to 300 are written with no insertion signal.
        // With count 700 (rows 701), rows 1 to 499 are written silently, and grow inserts 500 to
        // 700.
        if (rows < table.rowCount())
            setRowCount(rows);
        const int kept = table.rowCount();  // the rows the views have
        table.setRowCount(first);
        emptied();
        const bool wasHeld = held;
        held = true;
        auto tell = qScopeGuard([&] {
            held = wasHeld;
            // Rows the views already held were rewritten without a signal, so any kept row past
            // `first` marks every cell as changed.
            changedWhileHeld = changedWhileHeld || kept > first;
            if (!held && changedWhileHeld) {
                changedWhileHeld = false;
                allChanged();
            }
        });
        const auto grow = [&](const std::function<void(int row)>& write) {
            if (rows <= kept)
                return;
            beginInsertRows(QModelIndex(), kept, rows - 1);
            auto inserted = qScopeGuard([&] { endInsertRows(); });
            table.setRowCount(rows, write);
        };
        // A write that throws still has the rows past `kept` added, without writing them, before
        // the exception goes on; the guard above then tells the views of the change.
        try {
            table.setRowCount(kept, added);
        } catch (...) {
            grow({});
            throw;
        }
        grow(added);
    }

    // columns is resized with the table, so every column index the table has also has its
    // ColumnInfo.
    void setColCount(int cols)
    {
        const int old = table.colCount();
        if (cols > old) {
            beginInsertColumns(QModelIndex(), old, cols - 1);
            table.setColCount(cols);
            columns.resize(size_t(cols));
            endInsertColumns();
        } else if (cols < old) {
            beginRemoveColumns(QModelIndex(), cols, old - 1);
            table.setColCount(cols);
            columns.resize(size_t(cols));
            endRemoveColumns();
        }
    }

    // Tab-split texts beyond the column count are dropped, and columns past the texts stay empty.
    void insertRowAt(int at, const QStringList& texts)
    {
        beginInsertRows(QModelIndex(), at, at);
        GridRow& row = table.insertRow(at);
        for (int c = 0; c < table.colCount() && c < texts.size(); ++c)
            row.cells[size_t(c)].text = texts.at(c);
        endInsertRows();
    }

    void removeRowAt(int at)
    {
        beginRemoveRows(QModelIndex(), at, at);
        table.removeRow(at);
        endRemoveRows();
    }

    // For sorts and subtotals that move rows around: the views forget everything and lay out
    // again.
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

    // Rows with their cells or source index, heights, hidden flags, merge flags and status.
    GridTable table;
    std::vector<ColumnInfo> columns;
    int fixedRows = 1;
    int fixedCols = 0;
    // Called with (text after the combo list, column format) for each non-fixed, non-tick cell
    // that has a column format.
    FlexGrid::Formatter formatter = defaultFormat;

private:
    // Read for the palette and font that unset colours and bold cells fall back on.
    FlexGrid* grid_;
};

// The cells a view laid over the table shows. The views along the top show
// the fixed rows alone and the view down the left every row, while there are
// fixed columns; a view is told of no other rows, so that a refill of
// thousands of rows is laid out by the table's own view only, not by four.
class FixedCellsModel : public QAbstractTableModel
{
public:
    // FixedRowsOnly serves the top and corner views, and EveryRow the view down the left.
    enum Rows { FixedRowsOnly, EveryRow };

    // Column changes are always relayed, since the views over the fixed cells have every column.
    // Row changes are relayed only while following() holds; otherwise fit() adjusts the count
    // afterwards, so a view is never told of a row it does not have.
    FixedCellsModel(FlexGridModel* source, Rows rows) : QAbstractTableModel(source), source_(source), rows_(rows)
    {
        shown_ = wanted();
        connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) { beginInsertColumns(QModelIndex(), first, last); });
        connect(source, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
        connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { beginRemoveColumns(QModelIndex(), first, last); });
        connect(source, &QAbstractItemModel::columnsRemoved, this, [this] { endRemoveColumns(); });
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    // Whether to relay is decided at the begin and kept in relaying_, so the
                    // matching end is sent even if the fixed settings change between the two
                    // signals.
                    if ((relaying_ = following()))
                        beginInsertRows(QModelIndex(), first, last);
                });
        connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            if (relaying_) {
                relaying_ = false;
                shown_ += last - first + 1;
                endInsertRows();
            }
            rowsMoved(first);
        });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    if ((relaying_ = following()))
                        beginRemoveRows(QModelIndex(), first, last);
                });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            if (relaying_) {
                relaying_ = false;
                shown_ -= last - first + 1;
                endRemoveRows();
            }
            rowsMoved(first);
        });
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            shown_ = wanted();
            endResetModel();
        });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                    // Changes are clipped to the rows shown. For example, with one fixed row
                    // shown, a change over rows 0 to 999 is passed on for row 0 only, and one
                    // starting at row 5 is not passed on.
                    if (topLeft.row() < shown_)
                        emit dataChanged(index(topLeft.row(), topLeft.column()),
                                         index(std::min(bottomRight.row(), shown_ - 1), bottomRight.column()), roles);
                });
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : shown_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return source_->columnCount(parent);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() ? source_->data(source_->index(index.row(), index.column()), role) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // Takes on or gives up rows at the end after the fixed rows or columns
    // changed; the rows taken on are of the default height.
    void fit()
    {
        // Inserts or removes only the difference at the end, so a view keeps the sizes of the rows
        // it still has.
        const int rows = wanted();
        if (rows > shown_) {
            beginInsertRows(QModelIndex(), shown_, rows - 1);
            shown_ = rows;
            endInsertRows();
        } else if (rows < shown_) {
            beginRemoveRows(QModelIndex(), rows, shown_ - 1);
            shown_ = rows;
            endRemoveRows();
        }
    }

private:
    int wanted() const
    {
        // FixedRowsOnly shows min(fixedRows, rows), so no rows with fixedRows 1 and an empty
        // table. EveryRow shows all rows while there is a fixed column and none otherwise.
        const int rows = source_->rowCount();
        if (rows_ == FixedRowsOnly)
            return std::min(source_->fixedRows, rows);
        return source_->fixedCols > 0 ? rows : 0;
    }
    // Every row is shown and goes on being: a change of rows is passed on
    // as it is.
    bool following() const { return rows_ == EveryRow && source_->fixedCols > 0 && shown_ == source_->rowCount(); }
    // After rows from `first` on were added or removed: the rows shown
    // from there on are other rows now.
    void rowsMoved(int first)
    {
        // For example, with two fixed rows, a row inserted at 0 leaves the top view with two rows,
        // but both now show other cells, so both are repainted.
        fit();
        if (rows_ == FixedRowsOnly && first < shown_ && columnCount() > 0)
            emit dataChanged(index(first, 0), index(shown_ - 1, columnCount() - 1));
    }

    FlexGridModel* source_;
    Rows rows_;
    // The row count this model has told its views, which can trail the source's until fit() runs.
    int shown_ = 0;
    bool relaying_ = false;
};

// Paints the grid's own selection and current cell; the view's selection
// model is not used, so that Row/RowSel stay the only selection state.
class FlexGridDelegate : public QStyledItemDelegate
{
public:
    // One delegate serves the table and the three views over it: makeFrozenView hands each the
    // table's delegate.
    explicit FlexGridDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        const int r = index.row();
        const int c = index.column();
        // The view's own selection model is never used (NoSelection), so its state flags are
        // overwritten here from isSelected and isCurrent. The focus frame shows only while the
        // grid itself has the focus.
        if (grid_->isSelected(r, c))
            opt.state |= QStyle::State_Selected;
        else
            opt.state &= ~QStyle::State_Selected;
        if (grid_->isCurrent(r, c) && grid_->hasFocus())
            opt.state |= QStyle::State_HasFocus;
        else
            opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
    }

    // The text of a cell of `size` as painted.
    QString paintedText(const QModelIndex& index, QSize size) const
    {
        // Runs the same initStyleOption as painting, so the text returned is the one painted, '#'
        // replacement included.
        QStyleOptionViewItem opt;
        opt.initFrom(grid_);
        opt.rect = QRect(QPoint(0, 0), size);
        initStyleOption(&opt, index);
        return opt.text;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The cells draw their text unelided: a number wider than its cell
        // would lose digits at one end and read as another number.
        const QStyle* style = option->widget ? option->widget->style() : grid_->style();
        // Room is the cell's width less the focus margin on both sides. A numeric text wider than
        // that becomes '#' filling the room: with a room of 40 pixels and '#' 8 pixels wide, five
        // of them. There is always at least one. Text that is not a number is left as it is and is
        // clipped at the cell's edge.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, option, option->widget) + 1;
        const int room = option->rect.width() - 2 * margin;
        if (option->fontMetrics.horizontalAdvance(option->text) <= room || !IsNumeric(QVariant(option->text)))
            return;
        const int hashWidth = std::max(1, option->fontMetrics.horizontalAdvance(QLatin1Char('#')));
        option->text = QString(std::max(1, room / hashWidth), QLatin1Char('#'));
    }

private:
    FlexGrid* grid_;
};

// ---- the row source -------------------------------------------------------------------

// The grid's rows follow the rows of the source it shows, as a view's follow
// its model's.
class FlexGrid::SourceFollower final : public GridRowSource::Listener
{
public:
    // first is the grid row that shows the source's row 0. The follower listens from construction
    // to destruction, so the source never calls one that is gone.
    SourceFollower(FlexGrid& grid, std::shared_ptr<const GridRowSource> source, int first)
        : grid_(grid), source_(std::move(source)), first_(first)
    {
        source_->listen(this);
    }
    ~SourceFollower() { source_->stopListening(this); }
    SourceFollower(const SourceFollower&) = delete;
    SourceFollower& operator=(const SourceFollower&) = delete;

    void rowInserted(int row) override
    {
        // Both lookups run before the source indices are shifted. If a grid row still shows the
        // index inserted at, the new row goes there and pushes it down. Otherwise it goes under
        // the row showing the one before, or else at first_ + row, capped at Rows(). For example,
        // with first_ 1 and source rows 0 to 2 at grid rows 1 to 3, inserting source row 1 gives
        // at 2. Then rows showing 1 and 2 move to 2 and 3, and the new grid row 2 shows source row
        // 1.
        const int moved = gridRowOf(row);
        const int before = row > 0 ? gridRowOf(row - 1) : -1;
        const int at = moved >= 0 ? moved : before >= 0 ? before + 1 : std::min(first_ + row, grid_.Rows());
        for (GridRow& shown : rows())
            if (shown.source >= row)
                ++shown.source;
        grid_.AddItem(QString(), at);
        grid_.showSourceRow(at, row);
    }
    void rowRemoved(int row) override
    {
        // The grid row showing the removed row is found before the indices above are lowered;
        // lowered first, the row after it would be found and removed instead.
        if (const int shown = gridRowOf(row); shown >= 0)
            grid_.RemoveItem(shown);
        for (GridRow& shown : rows())
            if (shown.source > row)
                --shown.source;
    }
    void rowChanged(int row) override
    {
        // A row written into keeps the texts it holds.
        if (const int shown = gridRowOf(row); shown >= 0 && grid_.sourceRow(shown) >= 0)
            grid_.showSourceRow(shown, row);
    }

private:
    std::vector<GridRow>& rows() { return grid_.model_->table.rows; }
    // The grid row of the source's row, written into or not; -1 for none.
    int gridRowOf(int row)
    {
        // A linear search over every grid row, once per call; it returns the first row carrying
        // that source index.
        const auto shown = std::ranges::find(rows(), row, &GridRow::source);
        return shown == rows().end() ? -1 : int(shown - rows().begin());
    }

    FlexGrid& grid_;
    const std::shared_ptr<const GridRowSource> source_;
    const int first_;
};

// ---- construction -------------------------------------------------------------------

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent)
{
    model_ = new FlexGridModel(this);
    // The table gets its one row directly, before setModel, so there is no view yet to tell. The
    // row matches the model's one fixed row.
    model_->table.setRowCount(1);
    setModel(model_);
    setItemDelegate(new FlexGridDelegate(this));
    // Qualified, because FlexGrid's own setSelectionMode is the VB-style mode that isSelected
    // reads; the view's selection stays off.
    QTableView::setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid, as handled in event() and keyPressEvent, instead of moving between
    // cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A zero minimum lets a column or row set to 0 twips be that narrow.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(64);
    // Font height plus 6 pixels; changeEvent sets it again when the font changes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Needed for inputMethodEvent to receive composed text that starts an edit.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setFocusPolicy(Qt::StrongFocus);

    // The corner view shows the fixed rows like the top one, but placeFrozen gives it only the
    // fixed columns' width, so it covers the top-left cells where the other two overlap.
    frozenTop_ = makeFrozenView(new FixedCellsModel(model_, FixedCellsModel::FixedRowsOnly));
    frozenLeft_ = makeFrozenView(new FixedCellsModel(model_, FixedCellsModel::EveryRow));
    frozenCorner_ = makeFrozenView(new FixedCellsModel(model_, FixedCellsModel::FixedRowsOnly));
    // Rows added or removed before the fixed rows' end bring other rows into
    // them, with their own heights.
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, changed, this, [this](const QModelIndex&, int first, int) {
            // Inserting or removing a row above the fixed rows' end shifts other rows into the top
            // views, whose heights must be copied again.
            if (first < FixedRows())
                mirrorRows(0, std::min(FixedRows(), Rows()));
        });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int) { mirrorSection(Qt::Horizontal, section); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int) { mirrorSection(Qt::Vertical, section); });
    // The top view scrolls sideways with the table and the left view up and down with it; neither
    // follows the other direction (placeFrozen holds that at 0).
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, frozenTop_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, frozenLeft_->verticalScrollBar(),
            &QScrollBar::setValue);
    // The view down the left lays out rows added to it only after the table
    // may have scrolled to them: until then its range held it short of the
    // table's position, so it takes that position again once it can.
    connect(frozenLeft_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] {
                if (frozenLeft_)
                    frozenLeft_->verticalScrollBar()->setValue(verticalScrollBar()->value());
            });
    placeFrozen();
}

QTableView* FlexGrid::makeFrozenView(QAbstractItemModel* cells)
{
    auto* view = new QTableView(this);
    view->setModel(cells);
    // The views over the fixed cells take no focus and no selection. Their viewports' events go to
    // FlexGrid::eventFilter, which turns clicks into clicks on the grid. They stay hidden until
    // placeFrozen sizes them.
    view->setItemDelegate(itemDelegate());
    view->setFocusPolicy(Qt::NoFocus);
    view->QAbstractItemView::setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setMinimumSectionSize(0);
    view->horizontalHeader()->setDefaultSectionSize(horizontalHeader()->defaultSectionSize());
    view->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideNone);
    view->setCornerButtonEnabled(false);
    view->viewport()->installEventFilter(this);
    view->hide();
    return view;
}

void FlexGrid::mirrorSection(Qt::Orientation orientation, int section)
{
    // Each view copies a section's hidden flag, and its size only while it is shown. placeFrozen
    // then runs, because the fixed rows' height or the fixed columns' width may have changed.
    for (QTableView* view : {frozenTop_, frozenLeft_, frozenCorner_}) {
        if (!view)
            continue;
        if (orientation == Qt::Horizontal) {
            view->setColumnHidden(section, isColumnHidden(section));
            if (!isColumnHidden(section))
                view->setColumnWidth(section, columnWidth(section));
        } else {
            view->setRowHidden(section, isRowHidden(section));
            if (!isRowHidden(section))
                view->setRowHeight(section, rowHeight(section));
        }
    }
    placeFrozen();
}

void FlexGrid::mirrorRows(int first, int end)
{
    for (int r = first; r < end; ++r)
        mirrorSection(Qt::Vertical, r);
}

// The views over the fixed cells take on or give up rows as the fixed rows
// and columns change; those taken on get their heights from the table.
void FlexGrid::fitFrozen()
{
    const auto fit = [](QTableView* view) {
        const int before = view->model()->rowCount();
        static_cast<FixedCellsModel*>(view->model())->fit();
        return before;
    };
    // Each fit returns the row count before it. For example, raising fixed rows from 1 to 3 in a
    // table of 10 leaves the top view with rows 1 and 2 new, and only their heights are mirrored.
    const int top = fit(frozenTop_);
    fit(frozenCorner_);
    const int left = fit(frozenLeft_);
    const int fixedEnd = std::min(FixedRows(), Rows());
    if (top < fixedEnd)
        mirrorRows(top, fixedEnd);
    // The view down the left, shown anew, takes every row's height.
    if (left == 0 && frozenLeft_->model()->rowCount() > 0) {
        const int defaultHeight = verticalHeader()->defaultSectionSize();
        for (int r = 0; r < Rows(); ++r)
            if (isRowHidden(r) || rowHeight(r) != defaultHeight)
                mirrorSection(Qt::Vertical, r);
    }
}

int FlexGrid::frozenHeight() const
{
    // Hidden rows count zero, so two fixed rows of 20 pixels with the second hidden give 20.
    int height = 0;
    for (int r = 0; r < std::min(FixedRows(), Rows()); ++r)
        height += isRowHidden(r) ? 0 : rowHeight(r);
    return height;
}

int FlexGrid::frozenWidth() const
{
    int width = 0;
    for (int c = 0; c < std::min(FixedCols(), Cols()); ++c)
        width += isColumnHidden(c) ? 0 : columnWidth(c);
    return width;
}

void FlexGrid::placeFrozen()
{
    if (!frozenTop_)
        return;
    // Each view is clamped to the viewport. One with no width or height is hidden, so without
    // fixed columns the left and corner views disappear. A visible view is raised over the table's
    // viewport. The top view's vertical and the left view's horizontal scroll are held at 0, so
    // they always show the leading rows and columns.
    const QRect area = viewport()->geometry();
    const int height = std::min(frozenHeight(), area.height());
    const int width = std::min(frozenWidth(), area.width());
    auto place = [](QTableView* view, const QRect& rect) {
        view->setGeometry(rect);
        view->setVisible(rect.width() > 0 && rect.height() > 0);
        if (view->isVisible())
            view->raise();
    };
    place(frozenTop_, QRect(area.left(), area.top(), area.width(), height));
    place(frozenLeft_, QRect(area.left(), area.top(), width, area.height()));
    place(frozenCorner_, QRect(area.left(), area.top(), width, height));
    frozenTop_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    frozenLeft_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    frozenTop_->verticalScrollBar()->setValue(0);
    frozenLeft_->horizontalScrollBar()->setValue(0);
}

void FlexGrid::placeEditor()
{
    // Called after any scroll or layout change, so the editor keeps lying over its cell.
    if (editor_ && model_->table.contains(editRow_, editCol_))
        editor_->setGeometry(visualRect(model_->index(editRow_, editCol_)));
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Rows just added are laid out first: the scroll range still ends at
    // the rows there were, and would stop the table short of them.
    executeDelayedItemsLayout();
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || model_->isFixed(index.row(), index.column()))
        return;
    // Keep the cell clear of the fixed rows and columns laid over the table.
    const int top = frozenHeight();
    // Backs off one scroll step at a time, at most 1000 steps, until the cell's top is no longer
    // under the fixed rows or the bar is at 0. For example, with fixed rows 20 pixels high and the
    // cell's top at 5, it steps back until the top is 20 or lower. The columns are handled the
    // same way below.
    for (int guard = 0; guard < 1000 && visualRect(index).top() < top && verticalScrollBar()->value() > 0; ++guard)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    const int left = frozenWidth();
    for (int guard = 0; guard < 1000 && visualRect(index).left() < left && horizontalScrollBar()->value() > 0;
         ++guard)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
}

void FlexGrid::updateGeometries()
{
    // Headers and scroll bars change here, so the views over the fixed cells and the editor are
    // placed again afterwards.
    QTableView::updateGeometries();
    placeFrozen();
    placeEditor();
}

void FlexGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFrozen();
    placeEditor();
}

void FlexGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // The views over the fixed cells exist only once the constructor has made them, and
    // setDefaultRowPixels reaches into each.
    if (event->type() != QEvent::FontChange || !frozenTop_)
        return;
    // Rows of the default height follow the grid's font.
    setDefaultRowPixels(fontMetrics().height() + 6);
}

void FlexGrid::setDefaultRowHeight(int twips)
{
    setDefaultRowPixels(twipsToPixels(twips));
}

void FlexGrid::setDefaultRowPixels(int height)
{
    // The three views over the fixed cells share the default, so a row of default height keeps one
    // height in all of them.
    verticalHeader()->setDefaultSectionSize(height);
    for (QTableView* view : {frozenTop_, frozenLeft_, frozenCorner_})
        view->verticalHeader()->setDefaultSectionSize(height);
    // applyLayout then resets every row's section and sets rowsShaped_ back to whether any row has
    // its own height or is hidden.
    rowsShaped_ = true;  // every row takes the new height
    applyLayout();
    placeFrozen();
}

void FlexGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    placeEditor();
}

FlexGrid::~FlexGrid()
{
    // The editor's key target may outlive the grid's filter list, so the filter is removed from it
    // first.
    if (keyTarget_)
        keyTarget_->removeEventFilter(this);
    editor_ = nullptr;
    keyTarget_ = nullptr;
    // Forget each fixed-cell view before deleting it: its viewport still sends
    // events to the filter while it goes, and the filter looks at the views.
    for (QTableView** view : {&frozenTop_, &frozenLeft_, &frozenCorner_}) {
        QTableView* going = *view;
        *view = nullptr;
        if (going)
            going->viewport()->removeEventFilter(this);
        delete going;
    }
}

// ---- checks -------------------------------------------------------------------------

void FlexGrid::checkRow(int row) const
{
    // Counted in the table, fixed rows included; Rows() is the same count.
    if (row < 0 || row >= model_->table.rowCount())
        badIndex("Row");
}

void FlexGrid::checkCol(int col) const
{
    if (col < 0 || col >= model_->table.colCount())
        badIndex("Col");
}

void FlexGrid::checkCell(int row, int col) const
{
    checkRow(row);
    checkCol(col);
}

// ---- cells ----------------------------------------------------------------------------

int FlexGrid::Rows() const { return model_->table.rowCount(); }
int FlexGrid::Cols() const { return model_->table.colCount(); }
int FlexGrid::FixedRows() const { return model_->fixedRows; }
int FlexGrid::FixedCols() const { return model_->fixedCols; }

void FlexGrid::setRows(int rows)
{
    // An editor on a row being dropped is closed first. Fixed rows are lowered to the new count,
    // so setRows(0) also leaves no fixed rows. The current cell and selection are clamped
    // afterwards.
    if (rows < 0)
        badIndex("Rows");
    if (editor_ && editRow_ >= rows)
        cancelEdit();
    model_->setRowCount(rows);
    if (model_->fixedRows > rows) {
        model_->fixedRows = rows;
        model_->allChanged();
    }
    clampPosition();
    scheduleMerges();
}

void FlexGrid::refillRows(int first, int count, const std::function<void(int row)>& write)
{
    // clampPosition and scheduleMerges run however this returns, a throwing writer included.
    if (count < 0)
        badIndex("Rows");
    auto settle = qScopeGuard([this] {
        clampPosition();
        scheduleMerges();
    });
    // Merged cells are made again over the new rows in any case: taken off
    // first, the rows that stay are kept, not dropped with their spans.
    if (first >= model_->fixedRows && first < Rows())
        takeOffSpans();
    if (refillsInPlace(first)) {
        if (editor_ && editRow_ >= first)
            cancelEdit();
        // The rows that stay show as rows just added do.
        const int kept = std::min(Rows(), first + count);
        if (rowsShaped_) {
            const int defaultHeight = verticalHeader()->defaultSectionSize();
            for (int r = first; r < kept; ++r) {
                if (!isRowHidden(r) && rowHeight(r) == defaultHeight)
                    continue;
                QTableView::setRowHidden(r, false);
                QTableView::setRowHeight(r, defaultHeight);
                mirrorSection(Qt::Vertical, r);
            }
        }
        // Once the table holds only its first `first` rows, the current cell is clamped into them,
        // so it never points past the rows already written.
        model_->refillKeeping(first, first + count, write, [this] { clampPosition(); });
        return;
    }
    // The path that drops the rows and adds them again, each written by `write` as it is added.
    setRows(first);
    model_->addRows(first + count, write);
}

// Whether a refill from row `first` on may leave the views the rows that
// stay and still leave them as dropping and adding the rows again would.
// Otherwise the rows are dropped, as setRows drops them: fewer fixed rows,
// merged cells still spanning (the view's spans over the rows dropped go
// with them), or the view's own current cell (focus only ever puts it on
// the first row shown) on a row that would be dropped.
bool FlexGrid::refillsInPlace(int first) const
{
    // Uses the view's own current index, not row_; focus puts that index on a row of its own.
    if (first < model_->fixedRows || first >= Rows() || hasSpans_)
        return false;
    const QModelIndex current = currentIndex();
    return !current.isValid() || current.row() < first;
}

void FlexGrid::setRowSource(int first, std::shared_ptr<GridRowSource> source)
{
    if (first < 0)
        badIndex("Rows");
    GridTable& table = model_->table;
    // Rows above `first` that showed the earlier source are given cells of their own through
    // cells(r) and stop following any source.
    for (int r = 0; r < std::min(first, Rows()); ++r) {
        if (table.rows[size_t(r)].source >= 0) {
            table.cells(r);
            table.rows[size_t(r)].source = -1;
        }
    }
    // The old follower stops listening before the new one starts, so no source's changes reach the
    // grid twice.
    follower_.reset();
    if (source)
        follower_ = std::make_unique<SourceFollower>(*this, source, first);
    const int count = source ? source->rowCount() : 0;
    table.setRowSource(std::move(source));
    // Grid row r shows source row r - first; for example, with first 1, grid row 1 shows source
    // row 0.
    refillRows(first, count, [&table, first](int row) { table.showSourceRow(row, row - first); });
}

int FlexGrid::sourceRow(int row) const
{
    checkRow(row);
    const GridRow& r = model_->table.rows[size_t(row)];
    // A row with its own cells reports -1, even when its source index is still set.
    return r.hasCells() ? -1 : r.source;
}

void FlexGrid::showSourceRow(int row, int sourceRow)
{
    checkRow(row);
    GridTable& table = model_->table;
    // Source rows are checked against the source's count, so showing a row the source lacks is the
    // same AppError as a bad row.
    if (!table.rowSource() || sourceRow < 0 || sourceRow >= table.rowSource()->rowCount())
        badIndex("Row");
    table.showSourceRow(row, sourceRow);
    if (Cols() > 0)
        model_->cellsChanged(row, 0, row, Cols() - 1);
    scheduleMerges();
}

void FlexGrid::setCols(int cols)
{
    if (cols < 0)
        badIndex("Cols");
    if (editor_ && editCol_ >= cols)
        cancelEdit();
    const int old = Cols();
    model_->setColCount(cols);
    // New columns get the default width explicitly; a section the header knew before may still
    // hold an earlier width.
    for (int c = old; c < cols; ++c)
        setColumnWidth(c, horizontalHeader()->defaultSectionSize());
    if (model_->fixedCols > cols) {
        model_->fixedCols = cols;
        fitFrozen();
        model_->allChanged();
    }
    clampPosition();
    scheduleMerges();
}

void FlexGrid::setFixedRows(int rows)
{
    if (rows < 0)
        badIndex("FixedRows");
    // The rows grow to hold the fixed ones: FixedRows 2 on an empty grid gives two rows. Every
    // cell is then marked changed, since fixed cells paint differently.
    if (rows > Rows())
        setRows(rows);
    model_->fixedRows = rows;
    fitFrozen();
    model_->allChanged();
    placeFrozen();
    scheduleMerges();
}

void FlexGrid::setFixedCols(int cols)
{
    if (cols < 0)
        badIndex("FixedCols");
    if (cols > Cols())
        setCols(cols);
    model_->fixedCols = cols;
    fitFrozen();
    model_->allChanged();
    placeFrozen();
    scheduleMerges();
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    checkCell(row, col);
    return model_->table.text(row, col);
}

void FlexGrid::writeTextIntoSourceOrCell(int row, int col, QString text)
{
    // A row whose source takes the text stays the source's.
    GridTable& table = model_->table;
    const int shown = sourceRow(row);
    // When the source refuses the text, the row is given its own cell through table.cell and stops
    // showing its source in that column.
    if (shown >= 0 && table.rowSource()->setCellText(shown, col, text)) {
        noteTickText(row, col, text);
        return;
    }
    writeTextIntoCell(row, col, table.cell(row, col).text, std::move(text));
}

void FlexGrid::writeTextIntoCell(int row, int col, QString& cell, QString&& text)
{
    cell = std::move(text);
    noteTickText(row, col, cell);
}

void FlexGrid::noteTickText(int row, int col, const QString& text)
{
    ColumnInfo& info = model_->columns[size_t(col)];
    // Only non-fixed rows of a Boolean column are noted, and only texts that isTickedText accepts;
    // the text is kept trimmed, so a ticked text written with spaces around it is kept without
    // them.
    if (info.dataType == flexDTBoolean && row >= model_->fixedRows && isTickedText(text))
        info.tickText = text.trimmed();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    checkCell(row, col);
    writeTextIntoSourceOrCell(row, col, text);
    model_->cellsChanged(row, col, row, col);
    scheduleMerges();
}

void FlexGrid::setRowTexts(int row, QString* texts, int count)
{
    // The texts are moved out of the caller's array and written straight into the row's cells,
    // never through a source. The row must already have `count` columns, or the check throws
    // before any write.
    if (count <= 0)
        return;
    checkCell(row, 0);
    checkCol(count - 1);
    std::vector<GridCell>& cells = model_->table.cells(row);
    for (int c = 0; c < count; ++c)
        writeTextIntoCell(row, c, cells[size_t(c)].text, std::move(texts[c]));
    model_->cellsChanged(row, 0, row, count - 1);
    scheduleMerges();
}

QString FlexGrid::Text() const { return TextMatrix(row_, col_); }
void FlexGrid::setText(const QString& text) { setTextMatrix(row_, col_, text); }

double FlexGrid::ValueMatrix(int row, int col) const
{
    const QString text = TextMatrix(row, col);
    // A text that is not numeric reads as 0.
    return IsNumeric(QVariant(text)) ? CDbl(QVariant(text)) : 0.0;
}

QVariant FlexGrid::Cell(int setting, int row, int col) const
{
    checkCell(row, col);
    const CellLook& look = model_->table.look(row, col);
    // Colours come back resolved, palette fallback included; alignment -1 on the cell reports the
    // column's. An unknown setting gives an invalid variant.
    switch (setting) {
    case flexcpText:
        return model_->table.text(row, col);
    case flexcpAlignment:
        return look.alignment >= 0 ? look.alignment : model_->columns[size_t(col)].alignment;
    case flexcpBackColor:
        return model_->backColor(row, col);
    case flexcpForeColor:
        return model_->foreColor(row, col);
    case flexcpFontBold:
        return look.bold;
    default:
        return QVariant();
    }
}

// A range as the cell settings take it: a negative end is the start, the
// corners in either order.
void FlexGrid::checkRange(int& row1, int& col1, int& row2, int& col2) const
{
    // For example (row1 5, col1 3, row2 2, col2 -1) becomes rows 2 to 5 in column 3. Both corners
    // are then checked, so nothing is changed when either lies outside.
    if (row2 < 0)
        row2 = row1;
    if (col2 < 0)
        col2 = col1;
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    checkCell(row1, col1);
    checkCell(row2, col2);
}

void FlexGrid::setCell(int setting, int row, int col, const QVariant& value)
{
    setCell(setting, row, col, row, col, value);
}

void FlexGrid::setCell(int setting, int row1, int col1, int row2, int col2, const QVariant& value)
{
    // Colours go through setCellColor, which checks the range itself. Other settings check, then
    // apply cell by cell. An unknown setting changes nothing, but still checks and marks the range
    // changed.
    if (setting == flexcpBackColor || setting == flexcpForeColor) {
        setCellColor(setting, row1, col1, row2, col2, toColor(value));
        return;
    }
    checkRange(row1, col1, row2, col2);
    for (int r = row1; r <= row2; ++r) {
        for (int c = col1; c <= col2; ++c) {
            GridTable& table = model_->table;
            switch (setting) {
            case flexcpText: writeTextIntoSourceOrCell(r, c, value.toString()); break;
            case flexcpAlignment:
                table.changeLook(table.cell(r, c), [a = value.toInt()](CellLook& look) { look.alignment = a; });
                break;
            case flexcpFontBold:
                table.changeLook(table.cell(r, c), [b = value.toBool()](CellLook& look) { look.bold = b; });
                break;
            default: break;
            }
        }
    }
    model_->cellsChanged(row1, col1, row2, col2);
    if (setting == flexcpText)
        scheduleMerges();
}

// The colour as setCell gives it, without the round trip through a
// variant: a list colours a cell of each of its rows.
void FlexGrid::setCellColor(int setting, int row1, int col1, int row2, int col2, const QColor& color)
{
    checkRange(row1, col1, row2, col2);
    GridTable& table = model_->table;
    // One function writes whichever of the two colours the setting names, for both the row-look
    // and the cell paths.
    const auto paint = [&](CellLook& look) { (setting == flexcpBackColor ? look.backColor : look.foreColor) = color; };
    // A row of its own coloured whole keeps one look without cells; a
    // source row's looks are its source's: coloured here, it becomes cells,
    // as when written into.
    const bool wholeRows = col1 == 0 && col2 == table.colCount() - 1;
    for (int r = row1; r <= row2; ++r) {
        GridRow& row = table.rows[size_t(r)];
        if (wholeRows && !row.hasCells() && row.source < 0) {
            table.changeRowLook(row, paint);
            continue;
        }
        for (int c = col1; c <= col2; ++c)
            table.changeLook(table.cell(r, c), paint);
    }
    model_->cellsChanged(row1, col1, row2, col2);
}

void FlexGrid::setCellBackColor(int row1, int col1, int row2, int col2, const QColor& color)
{
    setCellColor(flexcpBackColor, row1, col1, row2, col2, color);
}

void FlexGrid::setCellForeColor(int row1, int col1, int row2, int col2, const QColor& color)
{
    setCellColor(flexcpForeColor, row1, col1, row2, col2, color);
}

void FlexGrid::setCellFontBold(int row1, int col1, int row2, int col2, bool bold)
{
    setCell(flexcpFontBold, row1, col1, row2, col2, bold);
}

void FlexGrid::setCellAlignment(int row1, int col1, int row2, int col2, int alignment)
{
    setCell(flexcpAlignment, row1, col1, row2, col2, alignment);
}

QString FlexGrid::FormatString() const { return formatString_; }

void FlexGrid::setFormatString(const QString& format)
{
    formatString_ = format;
    // Titles are separated by '|', and a leading '<', '>' or '^' sets the column left, right or
    // centred. For example "<Name|>Amount|^Date" gives three columns with "Name" left, "Amount"
    // right and "Date" centred. A title with none of these sets its column back to general.
    // Columns only grow, never shrink, and the titles go into row 0.
    const QStringList parts = format.split(QLatin1Char('|'));
    if (parts.size() > Cols())
        setCols(int(parts.size()));
    if (Rows() == 0)
        setRows(1);
    for (int c = 0; c < parts.size(); ++c) {
        QString title = parts.at(c);
        int align = flexAlignGeneral;
        if (title.startsWith(QLatin1Char('<'))) {
            align = flexAlignLeftCenter;
            title.remove(0, 1);
        } else if (title.startsWith(QLatin1Char('>'))) {
            align = flexAlignRightCenter;
            title.remove(0, 1);
        } else if (title.startsWith(QLatin1Char('^'))) {
            align = flexAlignCenterCenter;
            title.remove(0, 1);
        }
        model_->columns[size_t(c)].alignment = align;
        writeTextIntoSourceOrCell(0, c, title);
    }
    model_->allChanged();
    scheduleMerges();
}

// ---- position and selection -------------------------------------------------------------

int FlexGrid::Row() const { return row_; }
int FlexGrid::Col() const { return col_; }
int FlexGrid::RowSel() const { return rowSel_; }
int FlexGrid::ColSel() const { return colSel_; }

void FlexGrid::setRow(int row)
{
    checkRow(row);
    // Setting Row or Col collapses the selection onto the new current cell; RowSel and ColSel move
    // only the far corner.
    setPosition(row, col_, row, col_);
}

void FlexGrid::setCol(int col)
{
    checkCol(col);
    setPosition(row_, col, row_, col);
}

void FlexGrid::setRowSel(int row)
{
    checkRow(row);
    setPosition(row_, col_, row, colSel_);
}

void FlexGrid::setColSel(int col)
{
    checkCol(col);
    setPosition(row_, col_, rowSel_, col);
}

void FlexGrid::Select(int row, int col, int rowSel, int colSel)
{
    checkCell(row, col);
    // A negative far corner means the single cell (row, col).
    if (rowSel < 0)
        rowSel = row;
    if (colSel < 0)
        colSel = col;
    checkCell(rowSel, colSel);
    setPosition(row, col, rowSel, colSel);
}

void FlexGrid::setPosition(int row, int col, int rowSel, int colSel)
{
    // No index is checked here; callers check first, and clampPosition passes -1 for an empty
    // dimension. RowColChange is sent only when the current cell moved, and SelChange for any
    // change, so moving the far corner sends SelChange alone.
    const bool moved = row != row_ || col != col_;
    const bool selChanged = moved || rowSel != rowSel_ || colSel != colSel_;
    row_ = row;
    col_ = col;
    rowSel_ = rowSel;
    colSel_ = colSel;
    // Scrolling is skipped for a hidden row or column or a -1 position; there is nothing to scroll
    // to.
    if (row_ >= 0 && col_ >= 0 && !isRowHidden(row_) && !isColumnHidden(col_))
        scrollTo(model_->index(row_, col_));
    viewport()->update();
    if (moved)
        emit RowColChange();
    if (selChanged)
        emit SelChange();
}

void FlexGrid::clampPosition()
{
    // An empty dimension gives -1. For example, row_ 9 with 5 rows becomes 4, and col_ -1 becomes
    // the first non-fixed column (FixedCols(), capped at the last column). A missing far corner
    // starts at the current column.
    auto clamp = [](int v, int count) { return count == 0 ? -1 : std::clamp(v, 0, count - 1); };
    const int row = clamp(row_, Rows());
    const int col = clamp(col_ < 0 ? FixedCols() : col_, Cols());
    const int rowSel = clamp(rowSel_, Rows());
    const int colSel = clamp(colSel_ < 0 ? col : colSel_, Cols());
    if (row != row_ || col != col_ || rowSel != rowSel_ || colSel != colSel_)
        setPosition(row, col, rowSel, colSel);
}

int FlexGrid::SelectionMode() const { return selectionMode_; }

void FlexGrid::setSelectionMode(int mode)
{
    selectionMode_ = mode;
    viewport()->update();
}

int FlexGrid::HighLight() const { return highLight_; }

void FlexGrid::setHighLight(int mode)
{
    highLight_ = mode;
    viewport()->update();
}

bool FlexGrid::AllowSelection() const { return allowSelection_; }
void FlexGrid::setAllowSelection(bool allow) { allowSelection_ = allow; }

bool FlexGrid::isCurrent(int row, int col) const
{
    return row == row_ && col == col_;
}

bool FlexGrid::isSelected(int row, int col) const
{
    // flexHighlightNever paints no selection, and flexHighlightWithFocus paints it only while the
    // grid has the focus; focusIn and focusOut repaint for this.
    if (highLight_ == flexHighlightNever || (highLight_ == flexHighlightWithFocus && !hasFocus()))
        return false;
    if (model_->isFixed(row, col) || row_ < 0 || col_ < 0)
        return false;
    const bool inRows = row >= std::min(row_, rowSel_) && row <= std::max(row_, rowSel_);
    const bool inCols = col >= std::min(col_, colSel_) && col <= std::max(col_, colSel_);
    // By row and list box select whole rows in the row range; by column selects whole columns; any
    // other mode is the rectangle.
    switch (selectionMode_) {
    case flexSelectionByRow:
    case flexSelectionListBox:
        return inRows;
    case flexSelectionByColumn:
        return inCols;
    default:
        return inRows && inCols;
    }
}

void FlexGrid::moveTo(int row, int col, bool extend)
{
    // Shift extends only when AllowSelection is on; otherwise it moves as a plain move would.
    if (extend && allowSelection_)
        setPosition(row_, col_, row, col);
    else
        setPosition(row, col, row, col);
}

int FlexGrid::nextVisibleRow(int from, int step) const
{
    // Only non-fixed rows are returned, and -1 when none is visible in that direction.
    for (int r = from + step; r >= FixedRows() && r < Rows(); r += step) {
        if (!isRowHidden(r))
            return r;
    }
    return -1;
}

int FlexGrid::nextVisibleCol(int from, int step) const
{
    for (int c = from + step; c >= FixedCols() && c < Cols(); c += step) {
        if (!isColumnHidden(c))
            return c;
    }
    return -1;
}

void FlexGrid::moveByKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (Rows() <= FixedRows() || Cols() <= FixedCols())
        return;
    const bool extend = modifiers & Qt::ShiftModifier;
    // Shift moves the far corner, so the arrow starts from RowSel and ColSel. Starting at
    // FixedRows() - 1 lets a Down from position -1 land on the first non-fixed row.
    const int fromRow = extend ? rowSel_ : row_;
    const int fromCol = extend ? colSel_ : col_;
    int row = std::max(fromRow, FixedRows() - 1);
    int col = std::max(fromCol, FixedCols() - 1);
    auto stepRows = [&](int count, int step) {
        for (int i = 0; i < count; ++i) {
            const int next = nextVisibleRow(row, step);
            if (next < 0)
                break;
            row = next;
        }
    };
    // A page is the rows of default height that fit, less one. For example, a viewport 200 pixels
    // high with 20-pixel rows gives 9.
    const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
    switch (key) {
    case Qt::Key_Up: stepRows(1, -1); break;
    case Qt::Key_Down: stepRows(1, 1); break;
    case Qt::Key_PageUp: stepRows(page, -1); break;
    case Qt::Key_PageDown: stepRows(page, 1); break;
    case Qt::Key_Left: if (int c = nextVisibleCol(col, -1); c >= 0) col = c; break;
    case Qt::Key_Right: if (int c = nextVisibleCol(col, 1); c >= 0) col = c; break;
    case Qt::Key_Home:
        if (modifiers & Qt::ControlModifier)
            row = std::max(nextVisibleRow(FixedRows() - 1, 1), row);
        if (int c = nextVisibleCol(FixedCols() - 1, 1); c >= 0)
            col = c;
        break;
    case Qt::Key_End:
        if (modifiers & Qt::ControlModifier) {
            // Ctrl+End goes to the last visible row; End alone moves only to the last visible
            // column.
            if (int r = nextVisibleRow(Rows(), -1); r >= 0)
                row = r;
        }
        if (int c = nextVisibleCol(Cols(), -1); c >= 0)
            col = c;
        break;
    default:
        return;
    }
    // A position still among the fixed cells moves to the first visible non-fixed one. If there is
    // none, the key does nothing.
    if (row < FixedRows())
        row = nextVisibleRow(FixedRows() - 1, 1);
    if (col < FixedCols())
        col = nextVisibleCol(FixedCols() - 1, 1);
    if (row < 0 || col < 0)
        return;
    moveTo(row, col, extend);
}

// ---- layout -----------------------------------------------------------------------------

int FlexGrid::ColWidth(int col) const
{
    // Returned in twips; an unset width reports the default section width converted to twips.
    checkCol(col);
    const int twips = model_->columns[size_t(col)].widthTwips;
    return twips >= 0 ? twips : pixelsToTwips(horizontalHeader()->defaultSectionSize());
}

void FlexGrid::setColWidth(int col, int twips)
{
    checkCol(col);
    // A negative width sets the column back to the default, and ColWidth then reports the default
    // again.
    model_->columns[size_t(col)].widthTwips = twips < 0 ? -1 : twips;
    setColumnWidth(col, twips < 0 ? horizontalHeader()->defaultSectionSize() : twipsToPixels(twips));
}

int FlexGrid::RowHeight(int row) const
{
    checkRow(row);
    const int twips = model_->table.rows[size_t(row)].heightTwips;
    return twips >= 0 ? twips : pixelsToTwips(verticalHeader()->defaultSectionSize());
}

void FlexGrid::setRowHeight(int row, int twips)
{
    checkRow(row);
    // The twips are kept in the row so that applyLayout can restore them after a model reset;
    // rowsShaped_ tells it that some row is shaped.
    model_->table.rows[size_t(row)].heightTwips = twips < 0 ? -1 : twips;
    rowsShaped_ = true;
    QTableView::setRowHeight(row, twips < 0 ? verticalHeader()->defaultSectionSize() : twipsToPixels(twips));
}

bool FlexGrid::ColHidden(int col) const
{
    checkCol(col);
    return model_->columns[size_t(col)].hidden;
}

void FlexGrid::setColHidden(int col, bool hidden)
{
    checkCol(col);
    ColumnInfo& info = model_->columns[size_t(col)];
    info.hidden = hidden;
    setColumnHidden(col, hidden);
    // A column shown again gets its width from its twips or the default, since the section may
    // have been left without a width while hidden.
    if (!hidden)
        setColumnWidth(col, info.widthTwips < 0 ? horizontalHeader()->defaultSectionSize()
                                                : twipsToPixels(info.widthTwips));
}

bool FlexGrid::RowHidden(int row) const
{
    checkRow(row);
    return model_->table.rows[size_t(row)].hidden;
}

void FlexGrid::setRowHidden(int row, bool hidden)
{
    checkRow(row);
    GridRow& info = model_->table.rows[size_t(row)];
    info.hidden = hidden;
    rowsShaped_ = true;
    QTableView::setRowHidden(row, hidden);
    if (!hidden)
        QTableView::setRowHeight(row, info.heightTwips < 0 ? verticalHeader()->defaultSectionSize()
                                                             : twipsToPixels(info.heightTwips));
}

int FlexGrid::ColAlignment(int col) const
{
    checkCol(col);
    return model_->columns[size_t(col)].alignment;
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    checkCol(col);
    model_->columns[size_t(col)].alignment = alignment;
    // Every row of the column repaints, because a general alignment is judged by each cell's text.
    model_->cellsChanged(0, col, Rows() - 1, col);
}

QString FlexGrid::ColFormat(int col) const
{
    checkCol(col);
    return model_->columns[size_t(col)].format;
}

void FlexGrid::setColFormat(int col, const QString& format)
{
    checkCol(col);
    model_->columns[size_t(col)].format = format;
    model_->cellsChanged(0, col, Rows() - 1, col);
    scheduleMerges();
}

void FlexGrid::setFormatter(Formatter formatter)
{
    // An empty formatter restores defaultFormat, so formattedText always has one to call.
    model_->formatter = formatter ? std::move(formatter) : Formatter(defaultFormat);
    model_->allChanged();
    scheduleMerges();
}

int FlexGrid::ColDataType(int col) const
{
    checkCol(col);
    return model_->columns[size_t(col)].dataType;
}

void FlexGrid::setColDataType(int col, int type)
{
    checkCol(col);
    model_->columns[size_t(col)].dataType = type;
    model_->cellsChanged(0, col, Rows() - 1, col);
}

QString FlexGrid::ColComboList(int col) const
{
    checkCol(col);
    return model_->columns[size_t(col)].comboText;
}

void FlexGrid::setColComboList(int col, const QString& list)
{
    checkCol(col);
    ColumnInfo& info = model_->columns[size_t(col)];
    info.comboText = list;
    info.combo = parseComboList(list);
    model_->cellsChanged(0, col, Rows() - 1, col);
    scheduleMerges();
}

QString FlexGrid::ColEditMask(int col) const
{
    checkCol(col);
    return model_->columns[size_t(col)].editMask;
}

void FlexGrid::setColEditMask(int col, const QString& mask)
{
    checkCol(col);
    model_->columns[size_t(col)].editMask = mask;
}

bool FlexGrid::Redraw() const { return redraw_; }

void FlexGrid::setRedraw(bool redraw)
{
    // Redraw off disables the viewport's painting and holds the model's signals. Turning it on
    // sends one change for everything written meanwhile and applies any merges that were put off.
    if (redraw == redraw_)
        return;
    redraw_ = redraw;
    viewport()->setUpdatesEnabled(redraw);
    model_->held = !redraw;
    if (redraw) {
        if (model_->changedWhileHeld) {
            model_->changedWhileHeld = false;
            model_->allChanged();
        }
        if (mergesPending_)
            applyMerges();
        viewport()->update();
    }
}

QColor FlexGrid::GridColor() const
{
    return gridColor_.isValid() ? gridColor_ : palette().color(QPalette::Mid);
}

void FlexGrid::setGridColor(const QColor& color)
{
    // Kept in gridColor_, and written into the palette's Mid role, which GridColor also falls back
    // on.
    gridColor_ = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Mid, color);
    setPalette(pal);
}

QColor FlexGrid::GridColorFixed() const
{
    return gridColorFixed_.isValid() ? gridColorFixed_ : GridColor();
}

void FlexGrid::setGridColorFixed(const QColor& color)
{
    // Only stored; GridColorFixed reads it, and picture() passes it to printing.
    gridColorFixed_ = color;
}

double FlexGrid::FontSize() const { return font().pointSizeF(); }

void FlexGrid::setFontSize(double points)
{
    // Changing the font sends a FontChange, and changeEvent then resizes rows of the default
    // height.
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

// ---- rows --------------------------------------------------------------------------------

void FlexGrid::AddItem(const QString& item, int index)
{
    // -1 appends; any other index must lie from 0 up to Rows(). The item's texts are separated by
    // tabs.
    if (index == -1)
        index = Rows();
    if (index < 0 || index > Rows())
        badIndex("Row");
    model_->insertRowAt(index, item.split(QLatin1Char('\t')));
    // Texts placed by insertRowAt are written again through writeTextIntoSourceOrCell, so a ticked
    // text in a Boolean column is noted.
    for (int c = 0; c < Cols(); ++c) {
        if (!model_->table.text(index, c).isEmpty())
            writeTextIntoSourceOrCell(index, c, model_->table.text(index, c));
    }
    if (editor_ && editRow_ >= index)
        ++editRow_;
    // Rows at or below the insert move down one; for example, row_ 3 with an item added at 2
    // becomes 4. With no current row yet, the new row becomes current, in the first non-fixed
    // column.
    int row = row_ >= index ? row_ + 1 : row_;
    int rowSel = rowSel_ >= index ? rowSel_ + 1 : rowSel_;
    if (row_ < 0) {
        row = index;
        rowSel = index;
    }
    if (row != row_ || rowSel != rowSel_)
        setPosition(row, col_ < 0 ? std::min(FixedCols(), Cols() - 1) : col_, rowSel,
                    colSel_ < 0 ? std::min(FixedCols(), Cols() - 1) : colSel_);
    scheduleMerges();
}

void FlexGrid::RemoveItem(int row)
{
    checkRow(row);
    // An edit on the removed row is dropped, and one further down follows its row up.
    if (editor_) {
        if (editRow_ == row)
            cancelEdit();
        else if (editRow_ > row)
            --editRow_;
    }
    model_->removeRowAt(row);
    const int newRow = row_ > row ? row_ - 1 : row_;
    const int newSel = rowSel_ > row ? rowSel_ - 1 : rowSel_;
    if (newRow != row_ || newSel != rowSel_)
        setPosition(newRow, col_, newSel, colSel_);
    clampPosition();
    scheduleMerges();
}

void FlexGrid::Clear()
{
    cancelEdit();
    // Rows and columns stay, and so do column settings and row heights; texts, cell looks, row
    // looks and source links go.
    for (GridRow& row : model_->table.rows) {
        row.source = -1;
        row.look = 0;
        for (GridCell& cell : row.cells)
            cell = GridCell();
    }
    model_->allChanged();
    scheduleMerges();
}

int FlexGrid::RowStatus(int row) const
{
    checkRow(row);
    return model_->table.rows[size_t(row)].status;
}

void FlexGrid::setRowStatus(int row, int status)
{
    checkRow(row);
    model_->table.rows[size_t(row)].status = status;
}

bool FlexGrid::IsSubtotal(int row) const
{
    checkRow(row);
    return model_->table.rows[size_t(row)].subtotal;
}

void FlexGrid::resetModel(const std::function<void()>& change)
{
    // Any edit is dropped first, since its row may move. After the reset, hidden rows and heights
    // are applied again from the table.
    cancelEdit();
    model_->reset(change);
    applyLayout();
    clampPosition();
    scheduleMerges();
}

void FlexGrid::setSort(int order)
{
    if (order == flexSortNone || Rows() <= FixedRows() || Cols() == 0)
        return;
    // With a range of rows selected, only those are sorted; with one row, every non-fixed row is.
    // The key columns run from col_ to colSel_, for example columns 2 to 4 with col_ 4 and colSel_
    // 2.
    int first = std::min(row_, rowSel_);
    int last = std::max(row_, rowSel_);
    if (first == last) {
        first = FixedRows();
        last = Rows() - 1;
    }
    first = std::max(first, FixedRows());
    std::vector<int> keys;
    const int c1 = std::max(0, std::min(col_, colSel_));
    const int c2 = std::max(col_, colSel_);
    for (int c = c1; c <= c2 && c < Cols(); ++c)
        keys.push_back(c);
    resetModel([&] { sortRows(model_->table, first, last, keys, order); });
}

void FlexGrid::Subtotal(int function, int groupOnCol, int totalOnCol, const QString& format, const QColor& backColor,
                        const QColor& foreColor, bool fontBold, const QString& caption, int matchFrom)
{
    SubtotalRequest sub;
    sub.function = function;
    sub.groupOnCol = groupOnCol;
    sub.totalOnCol = totalOnCol;
    sub.format = format;
    sub.backColor = backColor;
    sub.foreColor = foreColor;
    sub.bold = fontBold;
    sub.caption = caption;
    sub.matchFrom = matchFrom;
    Subtotal(std::vector<SubtotalRequest>{sub});
}

void FlexGrid::Subtotal(std::vector<SubtotalRequest> totals)
{
    for (SubtotalRequest& sub : totals) {
        // Each request takes the grid's current SubtotalPosition. Clear and None need no columns;
        // the others check their total column and reject a group column past the last.
        sub.position = subtotalPosition_;
        if (sub.function != flexSTClear && sub.function != flexSTNone) {
            if (sub.groupOnCol >= Cols())
                badIndex("GroupOn");
            checkCol(sub.totalOnCol);
        }
    }
    resetModel([&] { subtotals(model_->table, FixedRows(), FixedCols(), totals); });
}

int FlexGrid::SubtotalPosition() const { return subtotalPosition_; }
void FlexGrid::setSubtotalPosition(int position) { subtotalPosition_ = position; }

// ---- merging ------------------------------------------------------------------------------

int FlexGrid::MergeCells() const { return mergeCells_; }

void FlexGrid::setMergeCells(int mode)
{
    mergeCells_ = mode;
    scheduleMerges();
}

bool FlexGrid::MergeCol(int col) const
{
    checkCol(col);
    return model_->columns[size_t(col)].merge;
}

void FlexGrid::setMergeCol(int col, bool merge)
{
    checkCol(col);
    model_->columns[size_t(col)].merge = merge;
    scheduleMerges();
}

bool FlexGrid::MergeRow(int row) const
{
    checkRow(row);
    return model_->table.rows[size_t(row)].merge;
}

void FlexGrid::setMergeRow(int row, bool merge)
{
    checkRow(row);
    model_->table.rows[size_t(row)].merge = merge;
    scheduleMerges();
}

MergeLayout FlexGrid::mergeLayout() const
{
    MergeLayout layout;
    layout.mode = mergeCells_;
    layout.rows = Rows();
    layout.cols = Cols();
    layout.fixedRows = FixedRows();
    layout.fixedCols = FixedCols();
    for (const ColumnInfo& info : model_->columns)
        layout.mergeCol.push_back(info.merge);
    for (const GridRow& row : model_->table.rows)
        layout.mergeRow.push_back(row.merge);
    return layout;
}

void FlexGrid::scheduleMerges()
{
    // Nothing is scheduled while merging is off and no spans remain. Calls made before the timer
    // fires share one pass. With Redraw off no timer is started, and setRedraw applies the merges
    // when drawing resumes.
    if (mergeCells_ == flexMergeNever && !hasSpans_)
        return;
    if (mergesPending_)
        return;
    mergesPending_ = true;
    if (redraw_)
        QTimer::singleShot(0, this, [this] {
            if (mergesPending_ && redraw_)
                applyMerges();
        });
}

void FlexGrid::refreshMerges()
{
    // For callers that read the spans at once, instead of after the zero timer.
    if (mergesPending_)
        applyMerges();
}

void FlexGrid::takeOffSpans()
{
    if (!hasSpans_)
        return;
    // Spans are cleared in the table and in the three views over it, which carry the same spans.
    clearSpans();
    for (QTableView* view : {frozenTop_, frozenLeft_, frozenCorner_})
        view->clearSpans();
    hasSpans_ = false;
}

void FlexGrid::applyMerges()
{
    mergesPending_ = false;
    takeOffSpans();
    if (mergeCells_ == flexMergeNever)
        return;
    // Cells are compared by the text they show, format and combo list applied, so "1" and "01"
    // formatted alike merge.
    spans_ = mergeSpans(mergeLayout(), [this](int r, int c) { return displayText(r, c); });
    for (const CellSpan& span : spans_) {
        setSpan(span.row, span.col, span.rowSpan, span.colSpan);
        for (QTableView* view : {frozenTop_, frozenLeft_, frozenCorner_})
            view->setSpan(span.row, span.col, span.rowSpan, span.colSpan);
    }
    hasSpans_ = !spans_.empty();
    placeEditor();
}

void FlexGrid::applyLayout()
{
    // Column widths and hidden flags are always applied from the column settings, since a reset
    // can leave the header's sections otherwise.
    for (int c = 0; c < Cols(); ++c) {
        const ColumnInfo& info = model_->columns[size_t(c)];
        setColumnWidth(c, info.widthTwips < 0 ? horizontalHeader()->defaultSectionSize()
                                              : twipsToPixels(info.widthTwips));
        setColumnHidden(c, info.hidden);
    }
    // The header keeps its own per-section state across a reset of the
    // model; rows moved by a sort or a subtotal take theirs from the table.
    // While no row has been given a height or hidden, every section is as
    // it was made, and a list of many thousands of rows is left as it is.
    const auto shaped = [](const GridRow& row) { return row.hidden || row.heightTwips >= 0; };
    const bool anyShaped = std::any_of(model_->table.rows.begin(), model_->table.rows.end(), shaped);
    if (!anyShaped && !rowsShaped_)
        return;
    rowsShaped_ = anyShaped;
    const int defaultHeight = verticalHeader()->defaultSectionSize();
    for (int r = 0; r < Rows(); ++r) {
        const GridRow& row = model_->table.rows[size_t(r)];
        QTableView::setRowHidden(r, row.hidden);
        if (!row.hidden)
            QTableView::setRowHeight(r, row.heightTwips >= 0 ? twipsToPixels(row.heightTwips) : defaultHeight);
    }
}

QString FlexGrid::displayText(int row, int col) const
{
    checkCell(row, col);
    // The text as shown, format controls as markers; mergeSpans compares these.
    return model_->shownText(row, col);
}

QString FlexGrid::paintedText(int row, int col) const
{
    checkCell(row, col);
    const auto* delegate = static_cast<const FlexGridDelegate*>(itemDelegate());
    // The view paints a cell inside its grid lines: that, not the column's
    // width, is the room its text is measured against.
    const int line = showGrid() ? 1 : 0;
    return delegate->paintedText(model_->index(row, col), QSize(columnWidth(col) - line, rowHeight(row) - line));
}

bool FlexGrid::isCellTicked(int row, int col) const
{
    checkCell(row, col);
    // Reads the stored text, so it answers for any cell, fixed or not a tick cell.
    return isTickedText(model_->table.text(row, col));
}

// ---- editing ------------------------------------------------------------------------------------

int FlexGrid::Editable() const { return editable_; }

void FlexGrid::setEditable(int mode)
{
    editable_ = mode;
    // flexEDNone also closes an edit already open.
    if (mode == flexEDNone)
        cancelEdit();
}

bool FlexGrid::isEditing() const { return !editor_.isNull(); }
int FlexGrid::editRow() const { return editor_ ? editRow_ : -1; }
int FlexGrid::editCol() const { return editor_ ? editCol_ : -1; }
QWidget* FlexGrid::editorWidget() const { return editor_; }

QString FlexGrid::EditText() const
{
    // While a tick toggles, ValidateEdit reads the new value here. Without an editor, this is the
    // current cell's stored text, or empty when there is none.
    if (tickEditing_)
        return tickEditText_;
    if (!editor_) {
        if (row_ < 0 || col_ < 0)
            return QString();
        return model_->table.text(row_, col_);
    }
    if (lineEditor_)
        return maskedEditText(lineEditor_->text(), model_->columns[size_t(editCol_)].editMask);
    if (comboEditor_)
        return comboEditor_->currentText();
    return QString();
}

void FlexGrid::setEditText(const QString& text)
{
    if (tickEditing_) {
        tickEditText_ = text;
        return;
    }
    if (lineEditor_) {
        lineEditor_->setText(text);
    } else if (comboEditor_) {
        // A combo box that takes no typed text only moves to an entry whose text matches;
        // otherwise it stays as it was.
        if (comboEditor_->isEditable()) {
            comboEditor_->setEditText(text);
        } else {
            const int i = comboEditor_->findText(text);
            if (i >= 0)
                comboEditor_->setCurrentIndex(i);
        }
    }
}

void FlexGrid::EditCell()
{
    if (row_ >= 0 && col_ >= 0)
        beginEdit(row_, col_, nullptr);
}

bool FlexGrid::beginEdit(int row, int col, const QString* typed)
{
    // No edit in a fixed, hidden, or out-of-range cell, or while editing is off. A second call for
    // the cell being edited succeeds without a new editor; for another cell the open edit is
    // committed first, and a refused commit stops here.
    if (editable_ == flexEDNone || !model_->table.contains(row, col) || model_->isFixed(row, col))
        return false;
    if (isRowHidden(row) || isColumnHidden(col))
        return false;
    if (editor_) {
        if (editRow_ == row && editCol_ == col)
            return true;
        if (!commitEdit())
            return false;
    }
    const ColumnInfo& info = model_->columns[size_t(col)];
    if (info.dataType == flexDTBoolean) {
        // A Boolean cell is toggled instead of edited, and false reports that no editor opened.
        toggleTick(row, col);
        return false;
    }
    bool cancel = false;
    emit BeforeEdit(row, col, cancel);
    // A BeforeEdit handler may cancel, open an editor of its own, or change the rows, so the cell
    // is checked again after it.
    if (cancel || editor_ || !model_->table.contains(row, col))
        return false;

    const QString cellText = model_->table.text(row, col);
    // A typed character starts the text; otherwise the cell's text as shown through the combo
    // list.
    const QString initial = typed ? *typed : info.combo.displayFor(cellText);
    QWidget* editor = nullptr;
    QWidget* keyTarget = nullptr;
    if (!info.combo.empty()) {
        auto* box = new QComboBox(viewport());
        int columns = 1;
        for (const ComboEntry& entry : info.combo.entries)
            columns = std::max(columns, int(entry.columns.size()));
        // One row per entry and as many columns as its widest entry; shorter entries leave their
        // last columns empty.
        auto* items = new QStandardItemModel(int(info.combo.entries.size()), columns, box);
        for (int i = 0; i < int(info.combo.entries.size()); ++i) {
            const ComboEntry& entry = info.combo.entries[size_t(i)];
            for (int k = 0; k < entry.columns.size(); ++k)
                items->setItem(i, k, new QStandardItem(entry.columns.at(k)));
        }
        box->setModel(items);
        if (columns > 1) {
            auto* view = new QTableView(box);
            view->horizontalHeader()->hide();
            view->verticalHeader()->hide();
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->setShowGrid(false);
            box->setView(view);
            view->resizeColumnsToContents();
        }
        box->setModelColumn(0);
        box->setEditable(info.combo.editable);
        // The list drops down as wide as its entries, however narrow the
        // column: a name cut in the list cannot be told from another.
        box->view()->setMinimumWidth(listWidth(*box));
        // The keys come to the box, also when it takes typed text: its text
        // box stands behind it (the box is its focus proxy) and is handed
        // each key directly, past any filter on it.
        keyTarget = box;
        if (info.combo.editable) {
            // NoInsert keeps typed text from being added to the list as an entry.
            box->setInsertPolicy(QComboBox::NoInsert);
            box->setCurrentIndex(box->findText(initial));
            box->setEditText(initial);
        } else {
            int i = -1;
            // The stored value is looked for among the entries' values first, then the shown text.
            // When neither matches, the box shows no entry (index -1).
            for (int k = 0; k < int(info.combo.entries.size()) && i < 0; ++k) {
                if (info.combo.entries[size_t(k)].value == cellText)
                    i = k;
            }
            box->setCurrentIndex(i >= 0 ? i : box->findText(initial));
        }
        comboEditor_ = box;
        editor = box;
    } else {
        auto* line = new QLineEdit(viewport());
        line->setFrame(false);
        if (!info.editMask.isEmpty())
            line->setInputMask(toQtInputMask(info.editMask));
        line->setText(initial);
        // With a typed character the cursor goes after it, so the next keys follow it; opened with
        // F2 or a double click, the text is selected to be replaced.
        if (typed)
            line->setCursorPosition(int(typed->size()));
        else
            line->selectAll();
        lineEditor_ = line;
        editor = line;
        keyTarget = line;
    }
    editor_ = editor;
    keyTarget_ = keyTarget;
    editRow_ = row;
    editCol_ = col;
    // The grid watches the key target for keys, shortcut overrides and focus loss (eventFilter).
    keyTarget->installEventFilter(this);
    editor->setGeometry(visualRect(model_->index(row, col)));
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    return true;
}

bool FlexGrid::commitEdit()
{
    if (!editor_)
        return true;
    // A second commit begun while ValidateEdit runs, when a handler moves the focus, is refused;
    // that FocusOut is also passed over in eventFilter.
    if (committing_)
        return false;
    committing_ = true;
    bool cancel = false;
    const QPointer<QWidget> editor = editor_;
    emit ValidateEdit(editRow_, editCol_, cancel);
    committing_ = false;
    // A ValidateEdit handler that closed or replaced the edit has dealt with it, and nothing more
    // is written.
    if (!editor_ || editor_ != editor)
        return true;  // the handler closed the edit itself
    if (cancel)
        return false;

    const int row = editRow_;
    const int col = editCol_;
    QString text = EditText();
    // A combo box that takes no typed text and has values writes the picked entry's value, not its
    // shown text.
    if (comboEditor_ && !comboEditor_->isEditable()) {
        const ComboList& combo = model_->columns[size_t(col)].combo;
        const int i = comboEditor_->currentIndex();
        if (combo.hasValues && i >= 0 && i < int(combo.entries.size()))
            text = combo.entries[size_t(i)].value;
    }
    // The editor goes first, so AfterEdit runs with none open, and a row removed by ValidateEdit
    // is not written.
    closeEditor();
    if (!model_->table.contains(row, col))
        return true;
    writeTextIntoSourceOrCell(row, col, text);
    // Marks the row edited for RowStatus, whatever the text written.
    model_->table.rows[size_t(row)].status = flexRowEdited;
    model_->cellsChanged(row, col, row, col);
    scheduleMerges();
    emit AfterEdit(row, col);
    return true;
}

bool FlexGrid::leaveEdit()
{
    leavingEdit_ = true;
    const bool done = commitEdit();
    leavingEdit_ = false;
    // A refused commit gives the focus back to the editor, so the nurse stays in the cell being
    // refused.
    if (!done && editor_)
        editor_->setFocus(Qt::OtherFocusReason);
    return done;
}

bool FlexGrid::editorHasFocus() const
{
    return editor_ && (editor_->hasFocus() || editor_->isAncestorOf(QApplication::focusWidget()));
}

void FlexGrid::cancelEdit()
{
    if (editor_)
        closeEditor();
}

void FlexGrid::closeEditor()
{
    QWidget* editor = editor_;
    // The focus is checked before the pointers are cleared, for the step below.
    const bool hadFocus = editor && (editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget()));
    if (keyTarget_)
        keyTarget_->removeEventFilter(this);
    editor_ = nullptr;
    keyTarget_ = nullptr;
    lineEditor_ = nullptr;
    comboEditor_ = nullptr;
    // Focus back to the grid before the editor goes, so that hiding it does
    // not pass the focus on to the window's next control.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    if (editor) {
        editor->hide();
        // deleteLater, since this may run from inside the editor's own key or focus handler.
        editor->deleteLater();
    }
    viewport()->update();
}

void FlexGrid::toggleTick(int row, int col)
{
    if (editable_ == flexEDNone || !model_->isTickCell(row, col))
        return;
    bool cancel = false;
    emit BeforeEdit(row, col, cancel);
    if (cancel || !model_->table.contains(row, col))
        return;
    const ColumnInfo& info = model_->columns[size_t(col)];
    // A ticked cell becomes "0"; an unticked one becomes the column's tickText, or "-1" while none
    // was written.
    const QString newText = isTickedText(model_->table.text(row, col))
        ? QStringLiteral("0")
        : (info.tickText.isEmpty() ? QStringLiteral("-1") : info.tickText);
    // The new value is what EditText reads while ValidateEdit runs.
    cancel = false;
    tickEditing_ = true;
    tickEditText_ = newText;
    emit ValidateEdit(row, col, cancel);
    tickEditing_ = false;
    // The cell is written only when ValidateEdit lets it and the cell still exists. The text
    // written is tickEditText_, which a handler may have changed through setEditText.
    if (cancel || !model_->table.contains(row, col))
        return;
    writeTextIntoSourceOrCell(row, col, tickEditText_);
    model_->table.rows[size_t(row)].status = flexRowEdited;
    model_->cellsChanged(row, col, row, col);
    emit AfterEdit(row, col);
}

bool FlexGrid::editorKey(QKeyEvent* event)
{
    const QPointer<QWidget> editor = editor_;
    // A handler of KeyDownEdit that sets the code to 0 takes the key; one that closes the edit
    // ends the key's handling too.
    int code = toVbKeyCode(event);
    if (code != 0) {
        emit KeyDownEdit(editRow_, editCol_, code, toVbShift(event));
        if (!editor_ || editor_ != editor)
            return true;
        if (code == 0)
            return true;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Enter and Tab commit and stay on the cell; a refused commit keeps the editor open.
        commitEdit();
        return true;
    case Qt::Key_Escape:
        cancelEdit();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and Down leave a line editor and move one row after committing; in a combo box they
        // move through its entries.
        if (lineEditor_) {
            const int key = event->key();
            if (commitEdit())
                moveByKey(key, Qt::NoModifier);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Events on the views over the fixed cells stand for the grid: a press takes the focus and
    // leaves any edit, a release or double click is a click on the grid, moves are swallowed, and
    // the wheel goes to the table's viewport.
    for (QTableView* view : {frozenTop_, frozenLeft_, frozenCorner_}) {
        if (!view || watched != view->viewport())
            continue;
        // The fixed cells are headings: a click on them is a click on the grid
        // that moves nothing; the wheel scrolls the table.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The editor's focus leaving asks for its text; one without the
            // focus is asked here.
            const bool asked = editorHasFocus();
            setFocus(Qt::MouseFocusReason);
            if (editor_ && !asked)
                leaveEdit();
            return true;
        }
        case QEvent::MouseButtonRelease:
            emit Click();
            return true;
        case QEvent::MouseButtonDblClick:
            emit DblClick();
            return true;
        case QEvent::MouseMove:
            return true;
        case QEvent::Wheel:
            QApplication::sendEvent(viewport(), event);
            return true;
        default:
            return QTableView::eventFilter(watched, event);
        }
    }
    QWidget* editor = editor_;
    if (!editor || watched != keyTarget_)
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return editorKey(static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride: {
        // Enter, Esc and Tab belong to the editor, not to a dialog's buttons.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override keeps Esc and Enter from a dialog's default or cancel button, so
        // they reach editorKey.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The focus leaving for a popup or for another window, or during a commit, keeps the edit
        // open.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || committing_)
            break;
        QWidget* next = QApplication::focusWidget();
        if (next && (next == editor || editor->isAncestorOf(next)))
            break;
        // The list dropped down is a window of its own that takes the
        // focus while the nurse picks from it: the edit goes on.
        if (next && comboEditor_ && next->window() == comboEditor_->view()->window())
            break;
        leaveEdit();
        break;
    }
    default:
        break;
    }
    return QTableView::eventFilter(watched, event);
}

// ---- input -----------------------------------------------------------------------------------------

bool FlexGrid::event(QEvent* event)
{
    // Tab reaches keyPressEvent before the widget's own focus moving, so KeyDown is sent for it
    // and a handler can take it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTableView::event(event);
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    // Accepted first, so no key the grid receives goes on to its parent.
    event->accept();
    int code = toVbKeyCode(event);
    if (code != 0) {
        // A KeyDown handler that sets the code to 0 takes the key; the grid does nothing more with
        // it.
        emit KeyDown(code, toVbShift(event));
        if (code == 0)
            return;
    }
    // While an editor is open the grid's own keys do nothing; the editor's keys come through
    // editorKey.
    if (editor_)
        return;
    const int key = event->key();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab moves on only when the grid itself has the focus, not when it reached here from a
        // child.
        if (hasFocus())
            focusNextPrevChild(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        moveByKey(key, event->modifiers());
        return;
    case Qt::Key_F2:
        EditCell();
        return;
    case Qt::Key_Space:
        // Space toggles a tick cell; elsewhere it is typed and can start an edit like any
        // printable character.
        if (row_ >= 0 && col_ >= 0 && model_->isTickCell(row_, col_)) {
            toggleTick(row_, col_);
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    // A printable key, without Ctrl or Alt, starts an edit of the current cell with that
    // character. It does not start one in a tick cell.
    if (editable_ != flexEDNone && !text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && row_ >= 0 && col_ >= 0) {
        if (model_->isTickCell(row_, col_))
            return;
        beginEdit(row_, col_, &text);
    }
}

void FlexGrid::inputMethodEvent(QInputMethodEvent* event)
{
    const QString text = event->commitString();
    // Composed text, such as the Han characters an input method produces, starts an edit the same
    // way a typed character does.
    if (!editor_ && editable_ != flexEDNone && !text.isEmpty() && row_ >= 0 && col_ >= 0) {
        beginEdit(row_, col_, &text);
        event->accept();
        return;
    }
    QTableView::inputMethodEvent(event);
}

void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    // The editor's focus leaving asks for its text (once: a refused text
    // keeps the click); one without the focus is asked here.
    const bool asked = editorHasFocus();
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const int row = index.row();
    const int col = index.column();
    // A click on another cell while editing ends the edit first. If the editor's FocusOut already
    // asked, or the commit is refused, the click goes no further.
    if (editor_ && !(row == editRow_ && col == editCol_) && (asked || !leaveEdit()))
        return;
    // Fixed cells and buttons other than the left one take the focus but move nothing.
    if (model_->isFixed(row, col) || event->button() != Qt::LeftButton)
        return;
    moveTo(row, col, event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
    // A click on a tick cell moves there and toggles it at once.
    if (model_->isTickCell(row, col))
        toggleTick(row, col);
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging only moves the far corner, and only while AllowSelection is on; fixed cells stop
    // it.
    if (!dragging_ || !allowSelection_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || model_->isFixed(index.row(), index.column()))
        return;
    if (index.row() != rowSel_ || index.column() != colSel_)
        setPosition(row_, col_, index.row(), index.column());
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDragging = dragging_;
    dragging_ = false;
    // Click is sent after a drag or when the release is over a cell, not for a release outside the
    // cells.
    if (wasDragging || indexAt(event->position().toPoint()).isValid())
        emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    emit DblClick();
    // DblClick is sent in any case. An edit starts only on the current cell, when editing by
    // keyboard and mouse is allowed and no editor is open.
    if (!index.isValid() || editable_ != flexEDKbdMouse || editor_)
        return;
    if (index.row() == row_ && index.column() == col_ && !model_->isTickCell(row_, col_))
        beginEdit(row_, col_, nullptr);
}

void FlexGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // The selection and the focus frame depend on the focus, so the cells repaint.
    viewport()->update();
}

void FlexGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

// ---- printing ---------------------------------------------------------------------------------------

FlexGridPicture FlexGrid::picture() const
{
    // Hidden rows and columns are left out. Heights and widths are in twips, and the fixed counts
    // cover the shown fixed ones only.
    FlexGridPicture pic;
    pic.font = font();
    pic.gridColor = GridColor();
    pic.gridColorFixed = GridColorFixed();
    for (int r = 0; r < Rows(); ++r) {
        if (model_->table.rows[size_t(r)].hidden)
            continue;
        pic.rowIndex.push_back(r);
        pic.rowHeights.push_back(RowHeight(r));
        if (r < FixedRows())
            ++pic.fixedRows;
    }
    for (int c = 0; c < Cols(); ++c) {
        if (model_->columns[size_t(c)].hidden)
            continue;
        pic.colIndex.push_back(c);
        pic.colWidths.push_back(ColWidth(c));
        if (c < FixedCols())
            ++pic.fixedCols;
    }
    const int rows = int(pic.rowIndex.size());
    const int cols = int(pic.colIndex.size());
    pic.cells.assign(size_t(rows), std::vector<FlexGridPicture::Cell>(size_t(cols)));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const int r = pic.rowIndex[size_t(i)];
            const int c = pic.colIndex[size_t(j)];
            FlexGridPicture::Cell& cell = pic.cells[size_t(i)][size_t(j)];
            cell.text = model_->shownText(r, c);
            cell.alignment = model_->effectiveAlignment(r, c);
            cell.foreColor = model_->foreColor(r, c);
            cell.backColor = model_->backColor(r, c);
            cell.bold = model_->table.look(r, c).bold;
            // Only tick cells carry a check state, 1 or 0 by isTickedText; other cells keep the
            // Cell default.
            if (model_->isTickCell(r, c))
                cell.check = isTickedText(model_->table.text(r, c)) ? 1 : 0;
        }
    }

    // Merges over what is shown, so that hidden rows and columns drop out.
    MergeLayout layout;
    layout.mode = mergeCells_;
    layout.rows = rows;
    layout.cols = cols;
    layout.fixedRows = pic.fixedRows;
    layout.fixedCols = pic.fixedCols;
    for (int c : pic.colIndex)
        layout.mergeCol.push_back(model_->columns[size_t(c)].merge);
    for (int r : pic.rowIndex)
        layout.mergeRow.push_back(model_->table.rows[size_t(r)].merge);
    // Spans are computed over the picture's own shown rows and columns. Each cell inside a span,
    // apart from its top-left one, is marked covered, so printing draws the span's text once.
    const auto spans = mergeSpans(layout, [&](int i, int j) { return pic.cells[size_t(i)][size_t(j)].text; });
    for (const CellSpan& span : spans) {
        pic.cells[size_t(span.row)][size_t(span.col)].rowSpan = span.rowSpan;
        pic.cells[size_t(span.row)][size_t(span.col)].colSpan = span.colSpan;
        for (int i = span.row; i < span.row + span.rowSpan; ++i) {
            for (int j = span.col; j < span.col + span.colSpan; ++j) {
                if (i != span.row || j != span.col)
                    pic.cells[size_t(i)][size_t(j)].covered = true;
            }
        }
    }
    return pic;
}
