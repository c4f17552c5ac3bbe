#pragma once

#include "platform/FlexGridOps.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class FlexGridModel;
class GridRowSource;
class QComboBox;
class QLineEdit;

// The grid of the hospital's windows: cells of text, fixed (heading) rows and
// columns, the windows' edit events, drop-down lists, tick boxes, sorting,
// subtotal rows and merged cells, with the member names the windows are
// written against. Counts and positions are 32-bit; widths and heights are in
// twips. An access outside the grid raises AppError 381.
//
// Fixed rows and columns are ordinary rows and columns of the table drawn as
// headings: TextMatrix(0, c) is a column's heading text.

// Cell(setting, …) properties.
enum : int {
    flexcpText = 0,
    flexcpAlignment = 2,
    flexcpBackColor = 6,
    flexcpForeColor = 7,
    flexcpFontBold = 13,
};

enum : int {
    flexSelectionFree = 0,
    flexSelectionByRow = 1,
    flexSelectionByColumn = 2,
    flexSelectionListBox = 3,   // whole rows, as by row
};

enum : int { flexHighlightNever = 0, flexHighlightAlways = 1, flexHighlightWithFocus = 2 };

// Editable: by typing (and F2), or also by double click.
enum : int { flexEDNone = 0, flexEDKbd = 1, flexEDKbdMouse = 2 };

// ColDataType: a Boolean column shows tick boxes.
enum : int { flexDTString = 8, flexDTBoolean = 11 };

// What a print surface needs to draw the grid as it shows: the visible rows
// and columns with their measures, the shown texts and the look of each cell.
struct FlexGridPicture
{
    struct Cell
    {
        QString text;          // as shown (column format, list texts applied)
        int alignment = flexAlignLeftCenter;  // never flexAlignGeneral
        QColor foreColor;
        QColor backColor;
        bool bold = false;
        int check = -1;        // tick box: -1 none, 0 clear, 1 ticked
        int rowSpan = 1;       // the top-left cell of merged cells carries the spans
        int colSpan = 1;
        bool covered = false;  // inside another cell's span
    };

    int fixedRows = 0;               // of the visible rows
    int fixedCols = 0;
    std::vector<int> rowIndex;       // grid row of each visible row
    std::vector<int> colIndex;
    std::vector<int> rowHeights;     // twips
    std::vector<int> colWidths;      // twips
    std::vector<std::vector<Cell>> cells;
    QColor gridColor;
    QColor gridColorFixed;
    QFont font;
};

class FlexGrid : public QTableView
{
    Q_OBJECT

public:
    // Display of a cell text by a column format; the VB Format rules by default.
    using Formatter = std::function<QString(const QString& text, const QString& pattern)>;

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // ---- cells ----
    // A new grid has one fixed row, no columns and no fixed column.
    int Rows() const;
    void setRows(int rows);          // grows with empty rows, shrinks from the end
    // setRows(first), then setRows(first + count) with each added row handed
    // to `write(row)` to fill in turn (setRowTexts, cell settings of that row
    // alone). The same as writing the rows after setRows, but a window
    // refilling thousands of rows goes over each row's cells once. The views
    // keep the rows that stay, and hear of those changed and of the rows
    // dropped or added at the end (the writes after the rows are in): a list
    // reloaded is not laid out anew. When `write` throws, the rows after are
    // left empty and the exception goes on.
    void refillRows(int first, int count, const std::function<void(int row)>& write);
    // The rows from `first` on become the source's rows, one grid row each
    // in the source's order (GridRowSource.h): the grid then has first +
    // source->rowCount() rows, and asks the source for a cell's text and a
    // row's look when it shows, prints or reads them. The views keep the
    // rows that stay, as refillRows. A row before `first` that showed the
    // last source's row gets cells with its texts.
    //
    // The grid then follows the rows the source adds, removes and changes
    // (TypedRows::insert, remove, changed): a row added gets a grid row
    // where the row it moved down is shown, else after the row before it,
    // else at its place from `first`; a row removed takes its grid row with
    // it, written into or not; a row changed is shown anew unless written
    // into.
    void setRowSource(int first, std::shared_ptr<GridRowSource> source);
    // The source row a grid row shows (rows move with sorting and subtotal
    // rows); -1 for a row of cells: a heading, a row added, or a row
    // written into since where its source did not take the text.
    int sourceRow(int row) const;
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const;
    void setFixedRows(int rows);     // more than Rows adds rows
    int FixedCols() const;
    void setFixedCols(int cols);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The texts of a row's cells from column 0 on, as setTextMatrix writes
    // them one by one; for a window filling thousands of rows. The texts are
    // taken over: they are left empty.
    void setRowTexts(int row, QString* texts, int count);
    // The current cell (Row, Col).
    QString Text() const;
    void setText(const QString& text);
    // The cell's number (thousands commas allowed); 0 for other texts.
    double ValueMatrix(int row, int col) const;

    // One property of a cell, or of every cell of a range when setting:
    // flexcpText (text), flexcpAlignment (flexAlign*), flexcpBackColor and
    // flexcpForeColor (a QColor, or an 0xBBGGRR colour number), flexcpFontBold.
    // Colours read back as the cell shows them.
    QVariant Cell(int setting, int row, int col) const;
    void setCell(int setting, int row, int col, const QVariant& value);
    void setCell(int setting, int row1, int col1, int row2, int col2, const QVariant& value);
    void setCellBackColor(int row1, int col1, int row2, int col2, const QColor& color);
    void setCellForeColor(int row1, int col1, int row2, int col2, const QColor& color);
    void setCellFontBold(int row1, int col1, int row2, int col2, bool bold);
    void setCellAlignment(int row1, int col1, int row2, int col2, int alignment);

    // "<类别|>单价|^数量": one heading per column ('|' between), a leading
    // '<' left, '>' right, '^' centred, nothing general. Sets the headings of
    // row 0 and the columns' alignment; adds columns when there are fewer.
    QString FormatString() const;
    void setFormatString(const QString& format);

    // ---- position and selection ----
    // The current cell; setting Row or Col moves it (the selection shrinks to
    // it), scrolls it into view and raises RowColChange. While a cell editor
    // is open, the move leaves the editor on its cell; the edit is closed by
    // Enter, Esc, Tab, a click or the focus leaving it.
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int col);
    // The other corner of the selection.
    int RowSel() const;
    void setRowSel(int row);
    int ColSel() const;
    void setColSel(int col);
    // rowSel/colSel -1: the same as row/col.
    void Select(int row, int col, int rowSel = -1, int colSel = -1);
    int SelectionMode() const;
    void setSelectionMode(int mode);
    int HighLight() const;
    void setHighLight(int mode);
    // Whether the user may select more than one cell (or row).
    bool AllowSelection() const;
    void setAllowSelection(bool allow);

    // ---- layout ----
    // Widths and heights in twips; a hidden column keeps and reports its width.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);   // negative: the default width
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    // The height of the rows not given one of their own (twips), for a grid
    // whose rows are all of one height: a fill of thousands of rows then
    // resizes none of them. A change of the grid's font sets it anew.
    void setDefaultRowHeight(int twips);
    bool ColHidden(int col) const;
    void setColHidden(int col, bool hidden);
    bool RowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    // Display pattern of the scrollable cells of a column ("###0.00",
    // "YYYY-MM-DD HH:MM:SS"); the cells keep their texts.
    QString ColFormat(int col) const;
    void setColFormat(int col, const QString& format);
    void setFormatter(Formatter formatter);
    int ColDataType(int col) const;
    void setColDataType(int col, int type);
    // Drop-down list of a column (see ComboList in FlexGridOps.h). Cells of a
    // column whose entries carry values ("#0;长期|#1;临时") keep the value and
    // show the entry's text.
    QString ColComboList(int col) const;
    void setColComboList(int col, const QString& list);
    QString ColEditMask(int col) const;
    void setColEditMask(int col, const QString& mask);
    // Redraw false holds painting (and the merging of cells) until it is set
    // true again.
    bool Redraw() const;
    void setRedraw(bool redraw);
    QColor GridColor() const;
    void setGridColor(const QColor& color);
    QColor GridColorFixed() const;
    void setGridColorFixed(const QColor& color);
    double FontSize() const;
    void setFontSize(double points);

    // ---- editing ----
    int Editable() const;
    void setEditable(int mode);
    // The text in the open cell editor; without an editor the current cell's
    // text (setting it then does nothing).
    QString EditText() const;
    void setEditText(const QString& text);
    // Opens the editor on the current cell (BeforeEdit may refuse).
    void EditCell();
    bool isEditing() const;
    int editRow() const;
    int editCol() const;
    QWidget* editorWidget() const;
    // Closes the open editor without taking its text, as Esc does.
    void cancelEdit();
    // While ValidateEdit runs: whether the edit ends because the user went
    // elsewhere (a click outside the editor, the focus moving on) rather
    // than by a key in the editor. A refused edit keeps its editor and the
    // focus; a handler may let the edit go instead (cancelEdit).
    bool isLeavingEdit() const { return leavingEdit_; }

    // Tick boxes of a Boolean column: a cell is ticked when it holds a number
    // other than 0 or "True". Ticking by the user writes the ticked text that
    // the program last put into the column ("-1" or "1"; "-1" when it has
    // written none), unticking writes "0".
    bool isCellTicked(int row, int col) const;

    // ---- rows ----
    // Cell texts separated by tabs; index -1 appends, otherwise the row is
    // inserted before row `index` (Rows appends too).
    void AddItem(const QString& item, int index = -1);
    void RemoveItem(int row);
    // Empties every cell's text and formatting; rows and columns stay.
    void Clear();
    // Status kept per row (flexRowWritten when added or filled by the program;
    // flexRowEdited once an edit of one of its cells by the user is committed).
    int RowStatus(int row) const;
    void setRowStatus(int row, int status);
    bool IsSubtotal(int row) const;

    // Sorts rows Row..RowSel (every scrollable row when they are the same
    // row) with columns Col..ColSel as keys, left to right.
    void setSort(int order);
    // Subtotal rows (see subtotal() in FlexGridOps.h); flexSTClear removes them.
    void Subtotal(int function, int groupOnCol = -1, int totalOnCol = 0, const QString& format = QString(),
                  const QColor& backColor = QColor(), const QColor& foreColor = QColor(), bool fontBold = false,
                  const QString& caption = QString(), int matchFrom = -1);
    // Several totals at once, the same as Subtotal called with each in turn
    // (each request's position is SubtotalPosition).
    void Subtotal(std::vector<SubtotalRequest> totals);
    int SubtotalPosition() const;
    void setSubtotalPosition(int position);

    int MergeCells() const;
    void setMergeCells(int mode);
    bool MergeCol(int col) const;
    void setMergeCol(int col, bool merge);
    bool MergeRow(int row) const;
    void setMergeRow(int row, bool merge);
    // Applies pending merges now (they are otherwise applied when control
    // returns to the event loop).
    void refreshMerges();

    // ---- printing ----
    FlexGridPicture picture() const;

    // The text a cell shows (list text, column format; empty for tick boxes).
    QString displayText(int row, int col) const;
    // The text a cell is painted with at its column's width: a number too
    // wide for the cell is painted as "###" (cut, it would read as another
    // number); any other text as displayText gives it.
    QString paintedText(int row, int col) const;

signals:
    // cancel true: the cell stays closed.
    void BeforeEdit(int row, int col, bool& cancel);
    // The editor is closing; EditText holds its text. cancel true keeps it open.
    void ValidateEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);
    // Keys pressed on the grid with no editor open; keyCode set to 0 swallows
    // the key. A Tab that is not swallowed moves the focus to the next control.
    void KeyDown(int& keyCode, int shift);
    void KeyDownEdit(int row, int col, int& keyCode, int shift);
    void RowColChange();
    void SelChange();
    void Click();
    void DblClick();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    // Grid row `row` shows the source's row `sourceRow` from now on, its
    // cells, if it had any, let go (texts, look and subtotal mark anew).
    void showSourceRow(int row, int sourceRow);
    friend class FlexGridDelegate;
    class SourceFollower;

    void checkCell(int row, int col) const;
    void checkRow(int row) const;
    void checkRange(int& row1, int& col1, int& row2, int& col2) const;
    void checkCol(int col) const;
    // A text written as the program or the user writes it: into the row's
    // source where the row shows one that takes the text, else into the cell.
    void writeTextIntoSourceOrCell(int row, int col, QString text);
    // A text written into the cell itself, whose text `cell` is, whatever
    // source the row shows.
    void writeTextIntoCell(int row, int col, QString& cell, QString&& text);
    // A ticked text written into a Boolean column is what the user's ticks write.
    void noteTickText(int row, int col, const QString& text);
    void setCellColor(int setting, int row1, int col1, int row2, int col2, const QColor& color);
    bool isSelected(int row, int col) const;
    bool isCurrent(int row, int col) const;
    void moveTo(int row, int col, bool extend);
    void setPosition(int row, int col, int rowSel, int colSel);
    void clampPosition();
    void moveByKey(int key, Qt::KeyboardModifiers modifiers);
    int nextVisibleRow(int from, int step) const;
    int nextVisibleCol(int from, int step) const;

    bool beginEdit(int row, int col, const QString* typed);
    bool commitEdit();
    // Commits an edit the user leaves; refused, the editor gets the focus
    // back, so the keys go on into it rather than to a grid that cannot
    // open another cell meanwhile.
    bool leaveEdit();
    bool editorHasFocus() const;
    void closeEditor();
    void toggleTick(int row, int col);
    bool editorKey(QKeyEvent* event);

    bool refillsInPlace(int first) const;
    void resetModel(const std::function<void()>& change);
    void applyLayout();
    void scheduleMerges();
    void applyMerges();
    // The views' spans of merged cells taken off (made again by applyMerges).
    void takeOffSpans();
    MergeLayout mergeLayout() const;
    QTableView* makeFrozenView(QAbstractItemModel* cells);
    void mirrorSection(Qt::Orientation orientation, int section);
    void mirrorRows(int first, int end);
    void fitFrozen();
    void setDefaultRowPixels(int height);
    void placeFrozen();
    int frozenHeight() const;
    int frozenWidth() const;
    void placeEditor();

    FlexGridModel* model_ = nullptr;
    // Listens to the row source the table shows.
    std::unique_ptr<SourceFollower> follower_;
    int row_ = 0;
    int col_ = -1;
    int rowSel_ = 0;
    int colSel_ = -1;
    int selectionMode_ = flexSelectionFree;
    int highLight_ = flexHighlightAlways;
    bool allowSelection_ = true;
    int editable_ = flexEDNone;
    bool redraw_ = true;
    int subtotalPosition_ = flexSTBelow;
    int mergeCells_ = flexMergeNever;
    bool mergesPending_ = false;
    bool hasSpans_ = false;
    // A row may have been given a height or hidden since the rows were last
    // laid out: the header's sections may differ from the defaults.
    bool rowsShaped_ = false;
    std::vector<CellSpan> spans_;
    // Views over the fixed rows, the fixed columns and their corner, laid
    // over the table so that headings stay in place while it scrolls.
    QTableView* frozenTop_ = nullptr;
    QTableView* frozenLeft_ = nullptr;
    QTableView* frozenCorner_ = nullptr;
    QString formatString_;
    QColor gridColor_;
    QColor gridColorFixed_;
    bool dragging_ = false;

    QPointer<QWidget> editor_;
    QPointer<QWidget> keyTarget_;
    QLineEdit* lineEditor_ = nullptr;
    QComboBox* comboEditor_ = nullptr;
    int editRow_ = -1;
    int editCol_ = -1;
    bool committing_ = false;
    bool leavingEdit_ = false;
    bool tickEditing_ = false;
    QString tickEditText_;
};
