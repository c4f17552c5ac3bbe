#pragma once

#include "core/PriceClasses.h"
#include "core/TypedQuantity.h"

#include <QObject>
#include <QString>
#include <functional>

class FlexGrid;
struct PriceItemInfo;

// Where a charge grid keeps the parts of a line that the entry reads or
// writes (the item's code, 规格, unit and the rest are the owner's, through
// itemPicked).
struct ChargeColumns {
    int className = 0;
    int itemName = 1;
    int quantity = 4;
    int classCode = 6;
    int price = 7;
    // The line's quantity per execution, which takes a typed quantity; -1
    // when the grid keeps none.
    int baseQuantity = -1;
    // Enter on this column or past it goes to the next row's first cell.
    int rowEnd = 7;
    // Where the cursor stands once a price item is picked.
    int afterPick = 4;
    // The performing department's name and code, looked up by what is typed
    // into the name; -1 when the grid has no department.
    int department = -1;
    int departmentCode = -1;
};

// How a class is typed into the class cell.
enum class ClassTyping {
    DigitOrLetter,   // the editors' numbered hint: 1 to 9, then A, B …
    NumberOrName,    // the charge sheet's list: the position from 1, or the name
};

// The line Esc drops when its quantity is empty.
enum class EscDrops {
    CurrentLine,     // the current one (never the order's own line)
    LastLine,        // the last one, whichever is current
    NoLine,          // none: the charge sheet drops rows only by Delete
};

// How a text typed into the item cell is looked up.
enum class ItemLookup {
    // The order editors: a text typed again as it stood is taken as it is;
    // one that names no price item keeps the editor open and the line as it
    // was.
    KeepLine,
    // The charge sheet and its templates: an empty text is taken, any other
    // is looked up, also when typed again; one that names nothing empties
    // the line's item (the owner's clearLine).
    ClearLine,
};

// Where the charge grids differ; the defaults are the order editors'.
struct ChargeEntryOptions {
    ChargeColumns columns;
    ClassTyping classTyping = ClassTyping::DigitOrLetter;
    // A class text that names no class keeps the editor open; without it the
    // text is taken and the row keeps its class code.
    bool refuseUnknownClass = true;
    // Row 1 is the order's own line, which Esc never drops.
    bool ownLineFirst = true;
    EscDrops escDrops = EscDrops::CurrentLine;
    // Enter in an open quantity cell goes straight to the price; otherwise
    // to the next cell.
    bool quantityEnterToPrice = true;
    ItemLookup itemLookup = ItemLookup::KeepLine;
    // Enter passes over hidden columns: a cursor the nurse cannot see would
    // take no key.
    bool enterSkipsHidden = false;
};

// What the owner of the grid decides; an unset one is taken as "yes" or
// "nothing to do".
struct ChargeEntryOwner {
    // Whether a cell opens an editor.
    std::function<bool(int row, int col)> cellEditable;
    // A quantity typed into a line (the text as typed, the cell's text when
    // the edit began): false keeps the editor open, showing the cell's own
    // quantity again. It may put another quantity into `typed` (the
    // pharmacy's dispensing amount).
    std::function<bool(int row, QString& typed, const QString& oldText)> quantityTyped;
    // A quantity or a price is in its cell, a typed quantity also in the
    // base cell where the grid keeps one (the charge sheet prices the line
    // and its total from both, whichever the nurse typed last; the order
    // editors take the base back to one execution's).
    std::function<void(int row)> quantityOrPriceTaken;
    // A price item picked for the row, to be written into it.
    std::function<void(int row, const QString& classCode, const PriceItemInfo& item)> itemPicked;
    // The row's class code differs from what it was when the edit began.
    // With ClassTyping::NumberOrName the class cell's text decides, so that
    // a text that names no class still counts as a change.
    std::function<void(int row, const QString& classCode)> classChanged;
    // ItemLookup::ClearLine: empty the row's item.
    std::function<void(int row)> clearLine;
    // The class code the grid takes as the row's before an edit and after a
    // change: the order editors keep it in the window's oldClass, which the
    // order-class box reads too.
    std::function<void(const QString& classCode)> classNoted;
    // A line after the last (Insert; Enter at the row's end): false when
    // adding is off, and Enter then moves on.
    std::function<bool()> addLine;
    // Delete: the current line, when the owner allows it.
    std::function<void()> deleteLine;
    // Esc drops the line of that row, which the owner removes from its
    // lines (and so from the grid); unset: the grid's row is removed.
    std::function<void(int row)> dropLine;
    // Esc, and Tab at the row's end, leave the grid (to the save button).
    std::function<void(Qt::FocusReason reason)> leave;
    // The hint for the cell the cursor moves to (the class list, how to
    // pick an item, the quantity); unset: no hint as the cursor moves.
    std::function<void(const QString& hint)> showCellHint;
    // Why a typed text or key was not taken (a code that names no item, a
    // cell that stays closed), for the hint line; unset: showCellHint.
    std::function<void(const QString& why)> showRefusal;
    // Why a cell stays closed, told when the nurse types into it; unset or
    // empty: its heading and "不能修改".
    std::function<QString(int row, int col)> whyClosed;
    // The owner's own entry order for Enter, in place of moveToNextCell (the
    // charge-sheet template's item grid appends a line at its end).
    std::function<void()> nextCell;
};

// The charge-line entry of a grid: a class by what is typed into the class
// cell, a price item by name, pinyin or code, the quantity, and the keys
// Enter, Esc, Tab, Insert and Delete. It handles the grid's edit and key
// events; the owner keeps the lines' meaning (which cells open, what a
// quantity asks of the pharmacy, what a picked item writes).
class ChargeEntryGrid : public QObject
{
public:
    ChargeEntryGrid(FlexGrid* grid, ChargeEntryOptions options, ChargeEntryOwner owner);

    // The class table; builds the hint.
    void setClasses(ChargeClasses classes);
    const ChargeClasses& classes() const { return classes_; }
    const QString& classHint() const { return classHint_; }
    QString className(const QString& classCode) const;
    // The class code into the row and, when the table has the code, its name.
    void setRowClass(int row, const QString& classCode);
    const ChargeEntryOptions& options() const { return options_; }

    static const QString PickHint;
    static const QString QuantityHint;

    // The grid's events.
    void beforeEdit(int row, int col, bool& cancel);
    void validateEdit(int row, int col, bool& cancel);
    void afterEdit(int row, int col);
    void keyDown(int& keyCode, int shift);
    void keyDownEdit(int row, int col, int& keyCode, int shift);
    void rowColChange();
    // The next cell of a line's entry order.
    void moveToNextCell();

private:
    bool validateClass(int row, QString typed);
    bool validateItem(int row, const QString& typed);
    bool validateDepartment(int row, const QString& typed);
    // A lookup of a typed text that found nothing: the hint line says so,
    // and the editor stays open with the text selected, so that the next
    // typing replaces it.
    void refuseLookup(const QString& what, const QString& typed);
    void showRefusal(const QString& why);
    // Enter: the owner's entry order, or the grid's.
    void nextCell();
    // What tells a new class from the old one: the code, or under
    // NumberOrName the cell's text.
    QString classMark(int row) const;
    void dropOnEsc();

    FlexGrid* grid_;
    ChargeEntryOptions options_;
    ChargeEntryOwner owner_;
    ChargeClasses classes_;
    QString classHint_;
    QString oldClass_;
    QString oldText_;
    // The cell's text when its edit began.
    QString beginText_;
    // The text an open editor was refused with, which the nurse may leave
    // as it stands for another cell or control.
    struct Refused {
        int row = -1;
        int col = -1;
        QString text;
    } refused_;
};
