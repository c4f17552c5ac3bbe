/*
 * Puts an order editor's charge-line grid on a ChargeEntryGrid. The constructor gives the shared
 * entry grid its column roles and a ChargeEntryOwner, whose callbacks read and write the FlexGrid
 * and pass on to the editor's Hooks; every hook is optional. Lines move as whole rows with every
 * column copied: row 0 is the heading and row r holds line r - 1. Add and delete rebuild the whole
 * list through lines() and showLines(). serverPharmacyAsk wraps the pharmacy server as the
 * PharmacyAsk callable.
 */
#include "order_rules/windows/OrderCostGrid.h"

#include "core/ChargeEntryGrid.h"
#include "core/PriceClasses.h"
#include "order_rules/ChargeLines.h"
#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/PhamBrug.h"

OrderCostGrid::OrderCostGrid(FlexGrid* grid, Hooks hooks) : grid_(grid), hooks_(std::move(hooks))
{
    ChargeEntryOptions o;
    // Tells the entry grid which grid column holds each value it works with.
    o.columns = {.className = CostClassName,
                 .itemName = CostItemName,
                 .quantity = CostQuantity,
                 .classCode = CostClassCode,
                 .price = CostPrice,
                 .baseQuantity = CostBaseQuantity,
                 .rowEnd = CostPrice,
                 .afterPick = CostQuantity};

    ChargeEntryOwner owner;
    owner.cellEditable = [this](int row, int col) { return costCellEditable(line(row), row, col); };
    owner.quantityTyped = [this](int row, QString& typed, const QString& oldText) {
        QuantityReading read;
        // Three outcomes. Take keeps the text as typed. Refuse shows a hint built from the cell's
        // current text and the reading's fault, and keeps the cell as it was. AskPharmacy falls
        // through to the editor's dispensing.
        switch (typedQuantity(line(row), row, typed, oldText, &read)) {
        case TypedQuantity::Take:
            return true;
        case TypedQuantity::Refuse:
            if (hooks_.showHint)
                hooks_.showHint(quantityRefusedHint(grid_->TextMatrix(row, CostQuantity), read.fault));
            return false;
        case TypedQuantity::AskPharmacy:
            break;
        }
        // Starts at the reading's value. The hook overwrites it through the pointer with what the
        // line should hold, and that then replaces the typed text. Without a dispenseTyped hook
        // the typed text is refused.
        double quantity = read.value;
        if (!hooks_.dispenseTyped || !hooks_.dispenseTyped(quantity, &quantity))
            return false;
        typed = singleText(quantity);
        return true;
    };
    owner.quantityOrPriceTaken = [this](int row) {
        // What the nurse typed is what the line holds for the day, the save's
        // scaling included: the base is what gives it back at today's
        // frequency (a price typed leaves the quantity, and so its base, as
        // it was).
        const QString typed = grid_->TextMatrix(row, CostQuantity);
        // Runs only with a frequency hook and a numeric quantity cell; otherwise the base column
        // keeps its old text.
        if (hooks_.frequency && IsNumeric(typed))
            grid_->setTextMatrix(row, CostBaseQuantity, baseQuantityText(CDbl(typed), hooks_.frequency()));
    };
    owner.itemPicked = [this](int row, const QString& classCode, const PriceItemInfo& item) {
        // The line is read once, completed, repriced by the editor's hook when one is set, and
        // written back whole, so the hook's price lands in the same write.
        ChargeLine l = line(row);
        putPickedItem(l, classCode, item);
        if (hooks_.pricePicked)
            hooks_.pricePicked(l);
        setLine(row, l);
    };
    owner.classChanged = [this](int row, const QString& classCode) {
        ChargeLine l = line(row);
        setLineClass(l, classCode, entry_->classes());
        setLine(row, l);
    };
    owner.classNoted = [this](const QString& classCode) {
        if (hooks_.classNoted)
            hooks_.classNoted(classCode);
    };
    // With no addLine hook this reports false.
    owner.addLine = [this] { return hooks_.addLine && hooks_.addLine(); };
    owner.deleteLine = [this] {
        if (hooks_.deleteLine)
            hooks_.deleteLine();
    };
    owner.leave = [this](Qt::FocusReason reason) {
        if (hooks_.leave)
            hooks_.leave(reason);
    };
    owner.showCellHint = [this](const QString& hint) {
        if (hooks_.showHint)
            hooks_.showHint(hint);
    };
    // Created last, after every callback is set. The callbacks that reach entry_ depend on it
    // being set here.
    entry_ = new ChargeEntryGrid(grid, o, owner);
}

OrderCostGrid::~OrderCostGrid() = default;

// The classes are held by the entry grid, which className and setRowClass answer from.
void OrderCostGrid::loadClasses()
{
    entry_->setClasses(loadChargeClasses());
}

void OrderCostGrid::layOut()
{
    // One row that is also the fixed row leaves only the heading, so any lines shown are gone
    // after a layout.
    grid_->setRows(1);
    grid_->setFixedRows(1);
    grid_->setFixedCols(0);
    // The codes, the base quantity and the price's marks ride in hidden
    // columns beside what the nurse sees.
    static constexpr GridColumn columns[] = {
        {.heading = "类别", .width = 900},
        {.heading = "计价项目", .width = 3100},
        {.heading = "规格", .width = 1600},
        {.heading = "单位", .width = 900},
        {.heading = "数量", .width = 1100, .format = "###0.####"},
        {.hidden = true},
        {.hidden = true},
        {.heading = "单价", .width = 1500, .format = PriceFormat},
        {.hidden = true},
        {.hidden = true},
        {.hidden = true},
    };
    // Keeps the table in step with CostColumnCount, the width every line copy uses.
    static_assert(std::size(columns) == CostColumnCount);
    setGridColumns(*grid_, columns);
    keepColumnsInView(*grid_);
}

ChargeLine OrderCostGrid::line(int row) const
{
    ChargeLine l;
    for (int c = 0; c < CostColumnCount; ++c)
        l[c] = grid_->TextMatrix(row, c);
    return l;
}

void OrderCostGrid::setLine(int row, const ChargeLine& l)
{
    for (int c = 0; c < CostColumnCount; ++c)
        grid_->setTextMatrix(row, c, l[c]);
}

// Starts at row 1 to skip the heading row.
std::vector<ChargeLine> OrderCostGrid::lines() const
{
    std::vector<ChargeLine> result;
    for (int r = 1; r < grid_->Rows(); ++r)
        result.push_back(line(r));
    return result;
}

// The row count follows the list, so rows beyond its end are dropped.
void OrderCostGrid::showLines(const std::vector<ChargeLine>& lines)
{
    grid_->setRows(1 + int(lines.size()));
    for (int r = 1; r < grid_->Rows(); ++r)
        setLine(r, lines[size_t(r - 1)]);
}

void OrderCostGrid::addLine()
{
    const int current = grid_->Row();
    // Example: with lines shown and either the heading current or the current row's item name
    // empty, nothing is added. An empty grid always takes its first line.
    if (grid_->Rows() > 1 && (current < 1 || grid_->TextMatrix(current, CostItemName).isEmpty()))
        return;
    std::vector<ChargeLine> all = lines();
    // newChargeLine is given every existing line to build the new one from.
    all.push_back(newChargeLine(all));
    showLines(all);
    const int r = grid_->Rows() - 1;
    grid_->setFocus(Qt::OtherFocusReason);
    grid_->Select(r, CostClassName);
}

void OrderCostGrid::deleteSelected(int billingIndex)
{
    const int row = grid_->RowSel();
    // Nothing happens for the heading, for a row past the end, or for a line that the billing (the
    // billing combo's index) keeps.
    if (row < 1 || row >= grid_->Rows() || !chargeLineDeletable(row, billingIndex))
        return;
    std::vector<ChargeLine> all = lines();
    // Row r holds line r - 1.
    all.erase(all.begin() + (row - 1));
    showLines(all);
}

QString OrderCostGrid::className(const QString& classCode) const
{
    return entry_->className(classCode);
}

void OrderCostGrid::setRowClass(int row, const QString& classCode)
{
    entry_->setRowClass(row, classCode);
}

PharmacyAsk serverPharmacyAsk()
{
    return [](const QString& code, const QString& itemSpec, const QString& dept, qint32 units) {
        // Each call makes its own PhamBrug object. The codes and department are trimmed before
        // asking, and the unit count goes through CInt.
        auto brug = createOrRaise<PhamBrug>(QStringLiteral("CalcDrugDispensing"));
        Recordset rs = brug->ClinicGetDispensePham(Trim(code), Trim(itemSpec), Trim(dept), CInt(QVariant(units)));
        const DispenseAnswer answer = dispenseAnswer(rs);
        rs.Close();
        return answer;
    };
}
