/*
 * Drives charge entry in a FlexGrid by answering the grid's edit, key and cursor signals, looking
 * typed class, item and department text up, and passing each line's bookkeeping to the owner's
 * optional callbacks; any callback left empty is skipped. Each edit runs beforeEdit, which records
 * the cell's starting text and the row's class mark, then validateEdit, which checks or looks up
 * the typed text and may cancel, then afterEdit, which reports a changed class or a taken quantity
 * or price. oldText_, beginText_, oldClass_ and refused_ carry state between these three calls, so
 * the later two read what beforeEdit stored.
 */
#include "core/ChargeEntryGrid.h"

#include "core/ErrorReporter.h"
#include "core/ItemLookups.h"
#include "core/PinyinChoiceDialog.h"
#include "core/PickCode.h"
#include "core/PinyinInput.h"
#include "platform/FlexGrid.h"
#include "platform/Keys.h"
#include "platform/VbValue.h"
#include "servers/ItemRecords.h"

#include <QLineEdit>

const QString ChargeEntryGrid::PickHint = QStringLiteral("请直接输入价表项目的名称或拼音字头码");
const QString ChargeEntryGrid::QuantityHint = QStringLiteral("请输入数量");

// The grid is the QObject parent, so this object goes with the grid, and each connection uses this
// as its context.
ChargeEntryGrid::ChargeEntryGrid(FlexGrid* grid, ChargeEntryOptions options, ChargeEntryOwner owner)
    : QObject(grid), grid_(grid), options_(options), owner_(std::move(owner))
{
    // Its item and department cells look typed pinyin up.
    preparePickList(grid);
    connect(grid, &FlexGrid::BeforeEdit, this, [this](int r, int c, bool& cancel) { beforeEdit(r, c, cancel); });
    connect(grid, &FlexGrid::ValidateEdit, this, [this](int r, int c, bool& cancel) { validateEdit(r, c, cancel); });
    connect(grid, &FlexGrid::AfterEdit, this, [this](int r, int c) { afterEdit(r, c); });
    connect(grid, &FlexGrid::KeyDown, this, [this](int& key, int shift) { keyDown(key, shift); });
    connect(grid, &FlexGrid::KeyDownEdit, this,
            [this](int r, int c, int& key, int shift) { keyDownEdit(r, c, key, shift); });
    connect(grid, &FlexGrid::RowColChange, this, [this] { rowColChange(); });
}

void ChargeEntryGrid::setClasses(ChargeClasses classes)
{
    classes_ = std::move(classes);
    // The class column's hint is rebuilt from the new classes here; changing classes_ any other
    // way would leave the hint stale.
    classHint_ = chargeClassHint(classes_);
}

QString ChargeEntryGrid::className(const QString& classCode) const
{
    return chargeClassName(classes_, classCode);
}

void ChargeEntryGrid::setRowClass(int row, const QString& classCode)
{
    // Row 0 holds the headings and never takes a class; rows past the end are ignored. An unknown
    // code leaves the name column as it was.
    if (row < 1 || row >= grid_->Rows())
        return;
    grid_->setTextMatrix(row, options_.columns.classCode, classCode);
    const QString name = className(classCode);
    if (!name.isEmpty())
        grid_->setTextMatrix(row, options_.columns.className, name);
}

void ChargeEntryGrid::beforeEdit(int row, int col, bool& cancel)
{
    if (row < 1)
        return;
    const ChargeColumns& c = options_.columns;
    refused_ = Refused();
    // With no cellEditable callback every cell is open. The method goes on after a refusal, so the
    // starting texts are recorded either way.
    cancel = owner_.cellEditable && !owner_.cellEditable(row, col);
    if (cancel) {
        // A key typed into a closed cell is not lost without a word.
        QString why = owner_.whyClosed ? owner_.whyClosed(row, col) : QString();
        if (why.isEmpty()) {
            const QString heading = grid_->TextMatrix(0, col);
            why = (heading.isEmpty() ? QStringLiteral("此格") : heading) + QStringLiteral("不能修改");
        }
        showRefusal(why);
    }
    beginText_ = grid_->TextMatrix(row, col);
    if (col == c.className) {
        oldClass_ = classMark(row);
        if (owner_.classNoted)
            owner_.classNoted(grid_->TextMatrix(row, c.classCode));
    }
    // The department and price branches apply only while that column index is not negative.
    if (col == c.className || col == c.itemName || col == c.quantity || (col == c.department && col >= 0))
        oldText_ = grid_->TextMatrix(row, col);
}

void ChargeEntryGrid::validateEdit(int row, int col, bool& cancel)
{
    const ChargeColumns& c = options_.columns;
    // Without the check below, leaving the cell would validate the same refused text again and
    // refuse it again, holding the cursor there. For example, a refused quantity was put back to
    // the cell's own text, so leaving with that text cancels the edit.
    const QString typed = grid_->EditText();
    // A refused text left as it stands for another cell or control is let
    // go: the line stays as the refusal left it, and the grid is free.
    if (grid_->isLeavingEdit() && row == refused_.row && col == refused_.col && typed == refused_.text) {
        refused_ = Refused();
        grid_->cancelEdit();
        return;
    }
    // A check that does not run to its end (guarded answers false) cancels the edit.
    const bool ran = guarded([&] {
        if (col == c.quantity) {
            QString taken = typed;
            // quantityTyped may rewrite taken, and an accepted rewrite replaces the editor's text.
            if (owner_.quantityTyped && !owner_.quantityTyped(row, taken, oldText_)) {
                // The line keeps its quantity: the cell shows that one, not
                // the refused text, so what the nurse sees is what is saved.
                grid_->setEditText(grid_->TextMatrix(row, col));
                cancel = true;
            }
            else if (taken != typed)
                grid_->setEditText(taken);
        } else if (col == c.className) {
            cancel = !validateClass(row, typed);
        } else if (col == c.itemName) {
            cancel = !validateItem(row, typed);
        } else if (col == c.department && col >= 0) {
            cancel = !validateDepartment(row, typed);
        } else if (col == c.price && col >= 0 && !Trim(typed).isEmpty()) {
            // A price is read as the number the nurse sees, or not at all;
            // the cell takes it as the line keeps it (four places), so that
            // what is shown is what is charged and sent.
            const PriceReading read = readTypedPrice(typed);
            if (read.fault != PriceFault::None) {
                showRefusal(priceRefusedHint(read.fault));
                cancel = true;
            } else {
                grid_->setEditText(read.value.toString());
            }
        }
    });
    if (!ran)
        cancel = true;
    // The text recorded is the editor's after any rewrite above, which is what the leave check
    // compares against.
    refused_ = cancel ? Refused{row, col, grid_->EditText()} : Refused();
}

bool ChargeEntryGrid::validateClass(int row, QString typed)
{
    if (typed == oldText_)
        return true;
    // The two typing modes match the text by different rules. No match is accepted as typed unless
    // refuseUnknownClass is set.
    const std::optional<std::size_t> index = options_.classTyping == ClassTyping::DigitOrLetter
                                                 ? typedChargeClass(typed, classes_)
                                                 : numberedOrNamedClass(typed, classes_);
    if (!index)
        return !options_.refuseUnknownClass;
    grid_->setEditText(classes_[*index].ClassName);
    grid_->setTextMatrix(row, options_.columns.classCode, classes_[*index].ClassCode);
    return true;
}

bool ChargeEntryGrid::validateItem(int row, const QString& typed)
{
    const ChargeColumns& c = options_.columns;
    // The typed text goes into the cell first, so the callbacks below see it in the row.
    grid_->setTextMatrix(row, c.itemName, typed);
    const QString classCode = grid_->TextMatrix(row, c.classCode);
    if (classCode.isEmpty())
        return true;
    const bool keepLine = options_.itemLookup == ItemLookup::KeepLine;
    // KeepLine accepts an unchanged text without a lookup; the other mode accepts only an empty
    // one.
    if (keepLine ? typed == oldText_ : typed.isEmpty())
        return true;
    InputItem chosen;
    // A true answer from InputPriceByPym is treated as no match and refused.
    if (InputPriceByPym(classCode, typed, chosen)) {
        // The line keeps its item and the cell shows it again, or the line
        // is emptied.
        if (keepLine)
            grid_->setTextMatrix(row, c.itemName, beginText_);
        else if (owner_.clearLine)
            owner_.clearLine(row);
        refuseLookup(QStringLiteral("价表项目"), typed);
        return false;
    }
    PriceItemInfo item;
    // An empty chosen code or a true answer from GetPriceItemByCode means no usable item was
    // found.
    if (chosen.ItemCode.isEmpty() || GetPriceItemByCode(classCode, chosen.ItemCode, item)) {
        // The same text is looked up again when the nurse confirms it once more.
        oldText_.clear();
        if (keepLine || chosen.ItemCode.isEmpty())
            return false;
        // An entry the price list does not know under the class: the line is
        // emptied and the cursor goes back to the item for another name.
        if (owner_.clearLine)
            owner_.clearLine(row);
        grid_->setEditText(grid_->TextMatrix(row, c.itemName));
        grid_->setCol(c.itemName);
        return true;
    }
    grid_->setEditText(item.ItemName);
    if (owner_.itemPicked)
        owner_.itemPicked(row, classCode, item);
    // On a match the cursor moves to the column the options name for after a pick.
    grid_->setCol(c.afterPick);
    return true;
}

bool ChargeEntryGrid::validateDepartment(int row, const QString& typed)
{
    const ChargeColumns& c = options_.columns;
    if (typed == oldText_ || typed.isEmpty())
        return true;
    InputItem dept;
    if (InputDeptByPym(typed, dept)) {
        refuseLookup(QStringLiteral("科室"), typed);
        return false;
    }
    // A lookup that picked no department empties both the name and code cells and cancels the
    // edit.
    if (dept.ItemCode.isEmpty()) {
        grid_->setTextMatrix(row, c.department, QString());
        grid_->setTextMatrix(row, c.departmentCode, QString());
        return false;
    }
    grid_->setTextMatrix(row, c.departmentCode, dept.ItemCode);
    grid_->setEditText(dept.ItemName);
    return true;
}

void ChargeEntryGrid::refuseLookup(const QString& what, const QString& typed)
{
    showRefusal(notFoundText(what, typed));
    // Selecting the whole text lets the next keys replace the refused text.
    if (auto* editor = qobject_cast<QLineEdit*>(grid_->editorWidget()))
        editor->selectAll();
}

void ChargeEntryGrid::showRefusal(const QString& why)
{
    if (owner_.showRefusal)
        owner_.showRefusal(why);
    else if (owner_.showCellHint)
        owner_.showCellHint(why);
}

QString ChargeEntryGrid::classMark(int row) const
{
    const ChargeColumns& c = options_.columns;
    // In NumberOrName mode the class is tracked by its name column, otherwise by its code.
    // afterEdit compares this mark with the one beforeEdit stored, so it reports only a real
    // change.
    return grid_->TextMatrix(row, options_.classTyping == ClassTyping::NumberOrName ? c.className : c.classCode);
}

void ChargeEntryGrid::afterEdit(int row, int col)
{
    if (row < 1)
        return;
    const ChargeColumns& c = options_.columns;
    if (col == c.className) {
        const QString mark = classMark(row);
        if (mark == oldClass_)
            return;
        oldClass_ = mark;
        const QString code = grid_->TextMatrix(row, c.classCode);
        if (owner_.classNoted)
            owner_.classNoted(code);
        if (owner_.classChanged)
            owner_.classChanged(row, code);
    } else if (col == c.quantity || col == c.price) {
        // Frequencies scale the quantity from here, so a typed one is the new base.
        if (col == c.quantity && c.baseQuantity >= 0)
            grid_->setTextMatrix(row, c.baseQuantity, grid_->TextMatrix(row, c.quantity));
        if (owner_.quantityOrPriceTaken)
            owner_.quantityOrPriceTaken(row);
    }
}

void ChargeEntryGrid::dropOnEsc()
{
    if (options_.escDrops == EscDrops::NoLine)
        return;
    // With ownLineFirst, row 1 is never dropped, only rows from 2 on.
    const int firstDropped = options_.ownLineFirst ? 2 : 1;
    const bool last = options_.escDrops == EscDrops::LastLine;
    // LastLine looks at the grid's last row wherever the cursor is; other modes look at the
    // cursor's row.
    const int row = last ? grid_->Rows() - 1 : grid_->Row();
    if (row < firstDropped || row >= grid_->Rows())
        return;
    // The order editors keep a line whose quantity is only blanks; the
    // charge-sheet template counts blanks as no quantity.
    const QString quantity = grid_->TextMatrix(row, options_.columns.quantity);
    if (!(last ? Trim(quantity).isEmpty() : quantity.isEmpty()))
        return;
    // With a dropLine callback the owner removes the row; otherwise the grid removes it directly.
    if (owner_.dropLine)
        owner_.dropLine(row);
    else
        grid_->RemoveItem(row);
}

void ChargeEntryGrid::keyDown(int& keyCode, int)
{
    const int rowEnd = options_.columns.rowEnd;
    switch (keyCode) {
    case vbKeyEscape:
        dropOnEsc();
        if (owner_.leave)
            owner_.leave(Qt::OtherFocusReason);
        break;
    case vbKeyTab:
        if (grid_->Col() == rowEnd && owner_.leave) {
            // Zeroing the key swallows the Tab once focus is handed away.
            keyCode = 0;
            owner_.leave(Qt::TabFocusReason);
        }
        break;
    case vbKeyReturn:
        // At the row's end, Enter first asks addLine for a new line. The cursor moves on only when
        // there is no addLine or it answers false.
        if (!(grid_->Col() == rowEnd && owner_.addLine && owner_.addLine()))
            nextCell();
        break;
    case vbKeyDelete:
        if (owner_.deleteLine)
            owner_.deleteLine();
        break;
    case vbKeyInsert:
        if (owner_.addLine)
            owner_.addLine();
        break;
    default:
        break;
    }
}

void ChargeEntryGrid::keyDownEdit(int row, int col, int& keyCode, int)
{
    // Esc leaves the cursor on the cell it edited: the Enter of a refused
    // text has moved it on already.
    if (keyCode == vbKeyEscape && (grid_->Row() != row || grid_->Col() != col))
        grid_->Select(row, col);
    if (keyCode != vbKeyReturn)
        return;
    const ChargeColumns& c = options_.columns;
    // Enter on the item goes straight to the quantity, and on the quantity to the price when
    // quantityEnterToPrice is set.
    if (col == c.itemName)
        grid_->setCol(c.quantity);
    else if (col == c.quantity && options_.quantityEnterToPrice)
        grid_->setCol(c.price);
    else
        nextCell();
}

void ChargeEntryGrid::nextCell()
{
    if (owner_.nextCell)
        owner_.nextCell();
    else
        moveToNextCell();
}

void ChargeEntryGrid::moveToNextCell()
{
    const ChargeColumns& c = options_.columns;
    const int col = grid_->Col();
    // Past the row's end the cursor wraps to column 0 of the next row; on the last row it only
    // returns to column 0.
    if (col >= c.rowEnd) {
        if (grid_->Row() < grid_->Rows() - 1)
            grid_->setRow(grid_->Row() + 1);
        grid_->setCol(0);
    } else if (col == c.itemName) {
        grid_->setCol(c.quantity);
    } else {
        int next = col + 1;
        // Hidden columns are skipped only up to rowEnd. For example, at column 3 with columns 4
        // and 5 hidden and rowEnd 7, the cursor lands on 6.
        while (options_.enterSkipsHidden && next < c.rowEnd && grid_->ColHidden(next))
            ++next;
        grid_->setCol(next);
    }
}

void ChargeEntryGrid::rowColChange()
{
    if (!owner_.showCellHint)
        return;
    const ChargeColumns& c = options_.columns;
    const int col = grid_->Col();
    // The class, item and quantity columns each get their own hint; any other column clears it.
    if (col == c.className)
        owner_.showCellHint(classHint_);
    else if (col == c.itemName)
        owner_.showCellHint(PickHint);
    else if (col == c.quantity)
        owner_.showCellHint(QuantityHint);
    else
        owner_.showCellHint(QString());
}
