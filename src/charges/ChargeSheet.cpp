/*
 * Keeps an inpatient charge sheet: typed cell text becomes charges and back, charges are checked
 * and priced, account lines are listed in runs of the same item, each followed by a run total, and
 * new charges, deletions and reversals go to the billing servers. Listed lines flow from billQuery
 * through billDetails and costDetails into SheetRows, which holds them and the charges entered in
 * this session in one row order, each row indexing into one of two stores. SheetRows keeps run
 * totals current as rows are removed or marked reversed, and reports each insertion, removal and
 * change through tellInserted, tellRemoved and tellChanged. Entered charges are checked by
 * chargeFault, priced by priceCharge, measured against the patient's usable money by
 * newRowsFitValidMoney, and sent as NewBillLine values by sendNewBillLines. classSummary builds a
 * per-class summary separately, from a stored procedure's records.
 */
#include "charges/ChargeSheet.h"

#include "core/LoadedPatient.h"
#include "core/CurrentUser.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/MoneyChecks.h"
#include "core/SharedRecords.h"
#include "core/TypedQuantity.h"
#include "db/Recordset.h"
#include "platform/StoredValues.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/InpBillDetails.h"
#include "servers/InpBilling.h"
#include "servers/OrdersAssistant.h"
#include "servers/SQLExcute.h"

#include <algorithm>
#include <cmath>

namespace ChargeSheet {

namespace {

const QString kSheetTitle = QStringLiteral("计价单");
// Red serves two uses: the text of reversed and reversal lines, and the background of entered
// charges that the balance check refused.
const QColor kRed(255, 0, 0);
const QColor kLightCyan(192, 255, 255);

// Money typed or written as text into a charge: none when empty; a text
// the typed price's reader refuses leaves the charge's money as it was,
// never 0 in its place.
void takeMoney(std::optional<Currency>& money, const QString& text, bool negativeAllowed)
{
    if (text.trimmed().isEmpty()) {
        money.reset();
        return;
    }
    const PriceReading read = readTypedPrice(text, negativeAllowed);
    if (read.fault == PriceFault::None)
        money = read.value;
}

std::optional<BillQuantity> quantityOf(const QString& text)
{
    // An empty cell leaves the charge without a quantity, which chargeFault then asks for. Any
    // other text goes through chargeQuantity, so a value that BillQuantity refuses also comes back
    // as none.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return chargeQuantity(Val(text));
}

// An item number written as text: the number made whole, 0 when none.
qint32 itemNoOf(const QString& text)
{
    // nearbyint rounds under the current rounding mode, by default to nearest with halves to even,
    // so "12.5" gives 12 and "12.6" gives 13. Infinities, NaN and values beyond ±2147483647 give 0
    // instead of an out-of-range cast.
    const double v = std::nearbyint(Val(text));
    return std::isfinite(v) && std::abs(v) <= 2147483647.0 ? qint32(v) : 0;
}

QString moneyText(const std::optional<Currency>& amount)
{
    return amount ? amount->toString() : QString();
}

}  // namespace

std::optional<BillQuantity> chargeQuantity(double quantity)
{
    // A non-finite quantity is taken as 0 before conversion, and a value that BillQuantity::of
    // refuses with AppError comes back as none, so callers get one kind of answer for every bad
    // input.
    try {
        return BillQuantity::of(std::isfinite(quantity) ? float(quantity) : 0.0f);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

bool takeChargeText(EnteredCharge& c, int col, const QString& text)
{
    // Each column takes its text into one field. Price may not be negative, while charges and
    // costs may. Columns not listed here, ColEntryMark and ColBilledPrice among them, return
    // false, so the caller can tell that an edit did not land.
    switch (col) {
    case ColClass: c.className = text; break;
    case ColItemName: c.itemName = text; break;
    case ColSpec: c.itemSpec = text; break;
    case ColUnits: c.units = text; break;
    case ColPrice: takeMoney(c.price, text, false); break;
    case ColQuantity: c.quantity = quantityOf(text); break;
    case ColCharges: takeMoney(c.charges, text, true); break;
    case ColPerformedName: c.performedName = text; break;
    case ColOrderedName: c.orderedName = text; break;
    case ColOperator: c.operatorName = text; break;
    case ColTime: c.time = text; break;
    case ColItemNo:
        // An empty item number clears it. Any other text keeps a number, 0 when it cannot be read,
        // so the charge then counts as having an item number.
        c.itemNo = text.trimmed().isEmpty() ? std::nullopt : std::optional<qint32>(itemNoOf(text));
        break;
    case ColItemCode: c.itemCode = text; break;
    case ColCosts: takeMoney(c.costs, text, true); break;
    case ColOrderedBy: c.orderedBy = text; break;
    case ColPerformedBy: c.performedBy = text; break;
    case ColClassCode: c.classCode = text; break;
    // Only the exact text "1" marks the charge hand-priced.
    case ColHandPriced: c.handPriced = text == QStringLiteral("1"); break;
    case ColInpClass: c.inpClass = text; break;
    // Any text whose value is non-zero marks the charge reversed.
    case ColRedNo: c.reversed = Val(text) != 0; break;
    default: return false;
    }
    return true;
}

QString chargeCellText(const EnteredCharge& c, int col)
{
    switch (col) {
    case ColClass: return c.className;
    case ColItemName: return c.itemName;
    case ColSpec: return c.itemSpec;
    case ColUnits: return c.units;
    case ColPrice: return moneyText(c.price);
    case ColQuantity: return c.quantity ? c.quantity->toString() : QString();
    case ColCharges: return moneyText(c.charges);
    case ColPerformedName: return c.performedName;
    case ColOrderedName: return c.orderedName;
    case ColOperator: return c.operatorName;
    case ColTime: return c.time;
    case ColItemNo: return c.itemNo ? QString::number(*c.itemNo) : QString();
    case ColItemCode: return c.itemCode;
    case ColCosts: return moneyText(c.costs);
    case ColOrderedBy: return c.orderedBy;
    case ColPerformedBy: return c.performedBy;
    case ColClassCode: return c.classCode;
    case ColHandPriced: return c.handPriced ? QStringLiteral("1") : QString();
    case ColInpClass: return c.inpClass;
    // An entered charge shows "0" in the column where a listed line shows its receipt number. This
    // is the same mark a listed line of no receipt may carry, which onAccount reads as no receipt.
    case ColEntryMark: return QStringLiteral("0");
    case ColRedNo: return c.reversed ? QStringLiteral("1") : QString();
    default: return QString();
    }
}

void clearChargeItem(EnteredCharge& c)
{
    // Empties only the item's own fields. The row's class, people, time and flags stay for the
    // next item.
    c.itemName.clear();
    c.itemSpec.clear();
    c.units.clear();
    c.price.reset();
    c.quantity.reset();
    c.charges.reset();
    c.itemNo.reset();
    c.itemCode.clear();
}

std::optional<PerformingDept> pickedItemPerformer()
{
    // The performing department is the one the program was launched for. A code whose name looks
    // up blank gives none.
    const QString name = GetDeptName(gLaunch.DeptCode);
    if (Trim(name).isEmpty())
        return std::nullopt;
    return PerformingDept{gLaunch.DeptCode, name};
}

std::optional<QString> chargeFault(const EnteredCharge& c, bool mayEnterNonPositive)
{
    // Checks run in a fixed order and only the first fault is returned: class, item, quantity
    // present, quantity sign, price present, price sign, then the cent rule. With
    // mayEnterNonPositive, a quantity of zero or below passes, but the price must still be above
    // zero.
    if (c.classCode.trimmed().isEmpty())
        return QStringLiteral("行,请选择项目类别");
    if (c.itemCode.trimmed().isEmpty())
        return QStringLiteral("行,请输入收费项目");
    if (!c.quantity)
        return QStringLiteral("行,请输入数量");
    if (!mayEnterNonPositive && c.quantity->tenThousandths() <= 0)
        return QStringLiteral("行,数量必须大于零！");
    if (!c.price)
        return QStringLiteral("行,请输入单价");
    if (*c.price <= Currency())
        return QStringLiteral("行,单价必须大于零！");
    // The account holds money to the cent: a row that comes to less would
    // be stored as nothing, or refused by the billing server half-way
    // through the save.
    if (underACent(billAmount(*c.price, *c.quantity), *c.quantity))
        return QStringLiteral("行,") + QString::fromUtf8(kUnderACent);
    return std::nullopt;
}

RowAmounts rowAmounts(Currency price, BillQuantity quantity, double feeRate)
{
    // Costs come from billAmount of price and quantity, and charges come from those costs through
    // chargedAmount at the fee rate, never from the price directly.
    const Currency costs = billAmount(price, quantity);
    return {costs, chargedAmount(costs, feeRate)};
}

void priceCharge(EnteredCharge& c, double feeRate)
{
    // A missing price or quantity is taken as its default value, so an incomplete row is still
    // priced and its money is overwritten instead of left stale.
    const RowAmounts a = rowAmounts(c.price.value_or(Currency()), c.quantity.value_or(BillQuantity()), feeRate);
    c.costs = a.costs;
    c.charges = a.charges;
}

QString totalCaption(Currency total)
{
    // The pattern groups thousands and keeps two decimals, with a leading zero below one.
    return QStringLiteral("共计:") + Format(QVariant::fromValue(total), QStringLiteral("##,###,##0.00"))
           + QStringLiteral("元");
}

BillQuery billQuery(const QDate& startDate, const QDate& endDate, const QString& classText,
                    const QString& classCode)
{
    BillQuery q;
    // The range covers whole days, from the start date's midnight to the last second of the end
    // date, so a query for one day uses the same date twice.
    q.start = QDateTime(startDate, QTime(0, 0, 0));
    q.end = QDateTime(endDate, QTime(23, 59, 59));
    // An empty class text or 全部 leaves itemClass unset, which asks for every class. Otherwise the
    // code is sent, not the shown text.
    if (!classText.isEmpty() && classText != QStringLiteral("全部"))
        q.itemClass = classCode;
    return q;
}

namespace {

std::unique_ptr<InpBillDetails> billDetailsServer()
{
    auto details = CreateObjectAs<InpBillDetails>(QString::fromLatin1(InpBillDetails::ProgId));
    // A server that cannot be created is raised as AppError, so billDetails never dereferences a
    // null pointer.
    if (!details)
        throw AppError(-1, QStringLiteral("病人明细费用查询"),
                       QStringLiteral("CbQuery_Click 不能创建对象 RAMBLETVC.InpBillDetails"));
    return details;
}

}  // namespace

BillLines billDetails(const LoadedPatient& patient, const BillQuery& query)
{
    // The patient id is trimmed before it goes to the server, and the server object lives only for
    // this one read.
    return readBillLines(*billDetailsServer(), patient.patientId.trimmed(), patient.visitId, query.start, query.end,
                         query.itemClass);
}

namespace {

// A line's quantity as a run's total sums it, to the account's four places.
Currency runQuantity(const BillLine& line)
{
    // For example, a stored quantity of 2.5 becomes 25000 ten-thousandths and so Currency 2.5, so
    // a run's quantities add exactly at four places instead of as floating point.
    return Currency::fromRaw(BillQuantity::ofStored(line.quantity).tenThousandths());
}

// A run's total without one of its lines: deleted, or reversed (the
// account's reversal line cancels it).
void takeOffRunTotal(CostRow& total, const BillLine& line)
{
    // Both quantity and charges come off the total. This must happen only once per line, which
    // remove and markReversed ensure by checking the row's reversed flag.
    total.quantitySum -= runQuantity(line);
    total.charges -= line.charges;
}

}  // namespace

CostDetails costDetails(BillLines lines)
{
    CostDetails details;
    details.lines = std::move(lines);
    const QList<BillLine>& listed = details.lines.lines;
    const BillNames& names = details.lines.names;
    // At most a total for each line.
    details.rows.reserve(listed.size() * 2);
    // A run is of lines that show the same class and item, as the nurse
    // sees them one under the other.
    auto sameRun = [&names](const BillLine& a, const BillLine& b) {
        // Every line is compared with its run's first line, not with the line before it. A
        // different class code still joins the run when both codes show the same class name.
        return a.itemName == b.itemName
               && (a.classCode == b.classCode || names.className(a) == names.className(b));
    };
    CostRow total;
    auto closeRun = [&] {
        // A run is written out only once it has a first line, and its total row follows its lines.
        // Lines A, A, B give the rows A, A, total of A, B, total of B. Every run gets a total,
        // even a run of one line.
        if (total.itemTotal)
            details.rows.push_back(total);
        total = CostRow();
    };
    for (qint32 i = 0; i < qint32(listed.size()); ++i) {
        const BillLine& line = listed[i];
        if (total.itemTotal && !sameRun(listed[total.line], line))
            closeRun();
        if (!total.itemTotal) {
            total.itemTotal = true;
            total.line = i;
        }
        total.quantitySum += runQuantity(line);
        // A line that would take a total past the money's range is told and
        // left out of it: the total is of the lines it could add.
        const auto place = [&] { return details.lines.chargesPlace; };
        // The place lambda gives storedSum the listing's charges column to name in its report.
        total.charges = storedSum(place, total.charges, line.charges).value_or(total.charges);
        // The grand total takes every listed line, reversal lines included.
        details.total = storedSum(place, details.total, line.charges).value_or(details.total);
        // The line's own row holds its index in the listing; its run total is pushed after it when
        // the run closes.
        details.rows.push_back({i, false, false, false, Currency(), Currency()});
    }
    closeRun();
    return details;
}

QString costCellText(const BillLines& lines, const CostRow& row, int col)
{
    // Both kinds of row point at a listed line; a total row points at its run's first line and
    // shows that line's item name followed by 合计.
    const BillLine& l = lines.lines[row.line];
    if (row.itemTotal) {
        switch (col) {
        case ColItemName: return l.itemName + QStringLiteral("合计");
        case ColQuantity: return Format(QVariant::fromValue(row.quantitySum), QStringLiteral("###"));
        case ColCharges: return Format(QVariant::fromValue(row.charges), QStringLiteral("##0.00"));
        default: return QString();
        }
    }
    switch (col) {
    case ColClass: return lines.names.className(l);
    case ColItemName: return l.itemName;
    case ColSpec: return l.itemSpec;
    case ColUnits: return l.units;
    case ColPrice:
    // A line of quantity 0 shows no unit price, and both price columns show the same text.
    case ColBilledPrice: return l.quantity != 0 ? billAmountText(l, BillLine::Price) : QString();
    case ColQuantity: return billQuantityText(l);
    case ColCharges: return billAmountText(l, BillLine::Charges);
    case ColPerformedName: return lines.names.performedName(l);
    case ColOrderedName: return lines.names.orderedName(l);
    case ColOperator: return l.operatorName;
    case ColTime: return billTimeText(l);
    case ColItemNo: return QString::number(l.itemNo);
    case ColItemCode: return l.itemCode;
    case ColCosts: return billAmountText(l, BillLine::Costs);
    case ColOrderedBy: return l.orderedBy;
    case ColPerformedBy: return l.performedBy;
    case ColClassCode: return l.classCode;
    case ColInpClass: return l.inpClass;
    // For listed lines, this column carries the receipt number, while entered charges show "0"
    // here.
    case ColEntryMark: return l.rcptNo;
    // A line reversed in this session shows "1" until the account is read again; otherwise the
    // account's own red number is shown.
    case ColRedNo: return row.reversed ? QStringLiteral("1") : QString::number(l.redNo);
    default: return QString();
    }
}

bool isRedLine(const BillLines& lines, const CostRow& row)
{
    if (row.itemTotal)
        return false;
    const BillLine& l = lines.lines[row.line];
    // A line is red when it was marked reversed here, when the account gives it a red number, or
    // when its quantity is negative.
    return row.reversed || l.redNo != 0 || l.quantity < 0;
}

// Only the lines and rows are kept; details.total is dropped. total() works the sum out again from
// the rows, so it follows later removals and reversals.
SheetRows::SheetRows(CostDetails details) : lines_(std::move(details.lines)), rows_(std::move(details.rows)) {}

int SheetRows::rowCount() const
{
    return int(rows_.size());
}

QString SheetRows::cellText(int row, int col) const
{
    const CostRow& r = rows_[size_t(row)];
    // For entered charges, a row's line index points into entered_; for other rows it points into
    // the listing. The entered flag decides which store is read.
    return r.entered ? chargeCellText(entered_[size_t(r.line)], col) : costCellText(lines_, r, col);
}

CellLook SheetRows::cellLook(int row, int col) const
{
    CellLook look;
    const CostRow& r = rows_[size_t(row)];
    // Listed lines and totals look the same in every column, while entered charges colour only the
    // columns up to ColPerformedBy.
    if (!r.entered) {
        if (r.itemTotal)
            look.backColor = kLightCyan;
        else if (isRedLine(lines_, r))
            look.foreColor = kRed;
        return look;
    }
    const EnteredCharge& c = entered_[size_t(r.line)];
    if (col <= ColPerformedBy) {
        if (c.refused)
            look.backColor = kRed;
        if (c.reversed)
            look.foreColor = kRed;
    }
    return look;
}

bool SheetRows::isSubtotal(int row) const
{
    return rows_[size_t(row)].itemTotal;
}

bool SheetRows::setCellText(int row, int col, const QString& text)
{
    // Only entered charges can be edited: entered() gives null for listed lines, totals and rows
    // out of range.
    EnteredCharge* c = entered(row);
    return c && takeChargeText(*c, col, text);
}

const BillLine* SheetRows::listedLine(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    const CostRow& r = rows_[size_t(row)];
    return r.entered || r.itemTotal ? nullptr : &lines_.lines[r.line];
}

const EnteredCharge* SheetRows::entered(int row) const
{
    if (row < 0 || row >= rowCount() || !rows_[size_t(row)].entered)
        return nullptr;
    return &entered_[size_t(rows_[size_t(row)].line)];
}

void SheetRows::changed(int row)
{
    if (row >= 0 && row < rowCount())
        tellChanged(row);
}

void SheetRows::enter(int row, EnteredCharge charge)
{
    // row is clamped to 0..rowCount, so a row past the end appends. The charge always goes to the
    // end of entered_, so the indices other rows hold stay valid wherever the new row lands in the
    // sheet.
    row = std::clamp(row, 0, rowCount());
    entered_.push_back(std::move(charge));
    CostRow added;
    added.entered = true;
    added.line = qint32(entered_.size() - 1);
    rows_.insert(rows_.begin() + row, added);
    tellInserted(row);
}

int SheetRows::runTotalRow(int row) const
{
    // Charges entered here may stand among a run's lines (imported below
    // the current row): the total is the next one.
    for (int r = row + 1; r < rowCount(); ++r)
        if (rows_[size_t(r)].itemTotal)
            return r;
    // Returns -1 when no total follows the row.
    return -1;
}

bool SheetRows::runHasLines(int totalRow) const
{
    // Walks upward past entered charges. The first other row is either a listed line, meaning the
    // run still has lines, or the previous run's total, meaning the run is empty; reaching the top
    // also means empty.
    for (int r = totalRow - 1; r >= 0; --r)
        if (!rows_[size_t(r)].entered)
            return !rows_[size_t(r)].itemTotal;
    return false;
}

void SheetRows::remove(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The row is copied because the erase below invalidates references into rows_.
    const CostRow gone = rows_[size_t(row)];
    const BillLine* line = listedLine(row);
    int totalRow = line ? runTotalRow(row) : -1;
    // Only listed lines touch a run total. A line already marked reversed was taken off its total
    // at that time, so it is not taken off twice.
    if (totalRow >= 0 && !gone.reversed)
        takeOffRunTotal(rows_[size_t(totalRow)], *line);
    if (gone.entered) {
        // Entered charges after the erased one move down by one in entered_, so every row holding
        // a larger index is renumbered.
        entered_.erase(entered_.begin() + gone.line);
        for (CostRow& r : rows_)
            if (r.entered && r.line > gone.line)
                --r.line;
    }
    rows_.erase(rows_.begin() + row);
    tellRemoved(row);
    if (totalRow < 0)
        return;
    // The removed row stood above its total, so the total has moved up one. For the rows [A, total
    // of A], removing A leaves the total at 0 with nothing above it, and runHasLines then sends
    // the total away too.
    --totalRow;
    if (runHasLines(totalRow)) {
        tellChanged(totalRow);
        return;
    }
    rows_.erase(rows_.begin() + totalRow);
    tellRemoved(totalRow);
}

void SheetRows::markReversed(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    CostRow& r = rows_[size_t(row)];
    if (r.entered) {
        // An entered charge is only flagged, since it has no run total to change.
        entered_[size_t(r.line)].reversed = true;
        tellChanged(row);
        return;
    }
    const BillLine* line = listedLine(row);
    // Totals, out-of-range rows and lines already reversed are left as they are, so a run total
    // never loses the same line twice.
    if (!line || r.reversed)
        return;
    r.reversed = true;
    tellChanged(row);
    if (const int totalRow = runTotalRow(row); totalRow >= 0) {
        takeOffRunTotal(rows_[size_t(totalRow)], *line);
        tellChanged(totalRow);
    }
}

Currency SheetRows::total() const
{
    // A line that would take the total past the money's range is left out
    // of it, as the listing's totals leave it out; it was told as the lines
    // were listed.
    const StoredValueFaults toldAsListed;
    const auto place = [this] { return lines_.chargesPlace; };
    Currency total;
    for (const CostRow& r : rows_) {
        if (r.entered) {
            const EnteredCharge& c = entered_[size_t(r.line)];
            if (!c.reversed)
                total = storedSum(place, total, c.charges.value_or(Currency())).value_or(total);
        } else if (!r.itemTotal && !r.reversed) {
            total = storedSum(place, total, lines_.lines[r.line].charges).value_or(total);
        }
    }
    return total;
}

RowOnAccount SheetRows::onAccount(int row) const
{
    // An entered charge has no receipt, and its red number is 1 when it is flagged reversed, so
    // deleteRow and reverseRow treat it like a reversed listed line.
    if (const EnteredCharge* c = entered(row))
        return {c->itemNo, c->operatorName, QString(), c->charges.value_or(Currency()), c->reversed ? 1 : 0,
                c->quantity ? c->quantity->toDouble() : 0.0};
    const BillLine* l = listedLine(row);
    if (!l)
        return {};
    // A settled line carries its receipt number; a line of no receipt may
    // carry 0 in its place.
    const QString receipt = l->rcptNo.trimmed();
    return {l->itemNo,  l->operatorName, receipt == QStringLiteral("0") ? QString() : receipt,
            l->charges, rows_[size_t(row)].reversed ? 1 : l->redNo,
            l->quantity};
}

ClassSummary classSummary(Recordset& rs)
{
    ClassSummary summary;
    // Null fields read as empty text, and null money reads as none instead of zero, so a missing
    // amount shows blank.
    auto text = [&rs](const char* name) {
        const Field f = rs.Fields(QString::fromLatin1(name));
        return f.IsNull() ? QString() : f.Text();
    };
    auto money = [&rs](const char* name) -> std::optional<Currency> {
        const Field f = rs.Fields(QString::fromLatin1(name));
        return f.IsNull() ? std::nullopt : std::optional<Currency>(f.Cur());
    };
    SummaryRow total;
    auto closeRun = [&] {
        if (total.classTotal)
            summary.rows.push_back(std::move(total));
        total = SummaryRow();
    };
    for (; !rs.Eof(); rs.MoveNext()) {
        SummaryRow row;
        // The class and the performing department arrive as codes and are shown by their names.
        row.className = GetPriceClassName(text("item_class"));
        row.itemName = text("Item_Name");
        row.itemSpec = text("Item_Spec");
        row.units = text("Unit");
        row.price = money("Price");
        if (const Field quantity = rs.Fields(QStringLiteral("Amount")); !quantity.IsNull())
            row.quantity = quantity.Dbl();
        row.costs = money("costs");
        row.charges = money("Charges");
        row.performedName = GetDeptName(text("performed_by"));
        if (const Field time = rs.Fields(QStringLiteral("Billing_Time")); !time.IsNull())
            row.time = time.Date();
        // Runs are formed by class name across consecutive records, so a class the procedure
        // returns in two separate places gets two totals.
        if (total.classTotal && total.className != row.className)
            closeRun();
        if (!total.classTotal) {
            total.classTotal = true;
            total.className = row.className;
            // A class total starts at zero instead of none, so its cells show 0.00 even when no
            // item carried an amount.
            total.costs = Currency();
            total.charges = Currency();
        }
        // An item without an amount counts nothing towards its class; one
        // that would take a total past the money's range is told and left
        // out of it.
        const auto add = [&rs](const char* name, Currency sum, const std::optional<Currency>& amount) {
            const auto place = [&] {
                // The reported place is the column's origin when the recordset gives one, and
                // otherwise the name that was asked for.
                const QString origin = rs.columnOrigin(rs.columnIndex(QString::fromLatin1(name)));
                return origin.isEmpty() ? QString::fromLatin1(name) : origin;
            };
            return storedSum(place, sum, amount.value_or(Currency())).value_or(sum);
        };
        total.costs = add("costs", *total.costs, row.costs);
        total.charges = add("Charges", *total.charges, row.charges);
        // The overall total adds charges only, once for each item row.
        summary.total = add("Charges", summary.total, row.charges);
        summary.rows.push_back(std::move(row));
    }
    closeRun();
    return summary;
}

QString summaryCellText(const SummaryRow& row, int col)
{
    auto money = [](const std::optional<Currency>& amount) { return amount ? amount->toString() : QString(); };
    auto total = [](const std::optional<Currency>& amount) {
        // Totals always show two decimals, while item rows show money as Currency text.
        return Format(QVariant::fromValue(amount.value_or(Currency())), QStringLiteral("##0.00"));
    };
    if (row.classTotal) {
        switch (col) {
        case SumClass: return row.className + QStringLiteral("合计");
        case SumCosts: return total(row.costs);
        case SumCharges: return total(row.charges);
        default: return QString();
        }
    }
    switch (col) {
    case SumPrint: return row.print ? QStringLiteral("1") : QStringLiteral("0");
    case SumClass: return row.className;
    case SumName: return row.itemName;
    case SumSpec: return row.itemSpec;
    case SumQuantity: return row.quantity ? BillQuantity::ofStored(*row.quantity).toString() : QString();
    case SumUnits: return row.units;
    case SumPrice: return money(row.price);
    case SumCosts: return money(row.costs);
    case SumCharges: return money(row.charges);
    case SumPerformed: return row.performedName;
    case SumTime: return row.time.isValid() ? row.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    default: return QString();
    }
}

bool takeSummaryText(SummaryRow& row, int col, const QString& text)
{
    if (col != SumPrint || row.classTotal)
        return false;
    // Any numeric non-zero text marks the row for printing. Other text, "0" and non-numeric text
    // alike, clears the mark, and the edit is still reported as taken.
    row.print = IsNumeric(text) && Val(text) != 0;
    return true;
}

Recordset queryClassSummary(const LoadedPatient& patient, const BillQuery& query)
{
    // An unset class is sent as an empty string.
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("CbQuery_Click"));
    // The dates travel as values: no regional date text can be misread.
    return sql->ExecuteProcedure(QStringLiteral("inpbill.dbo.up_QueryHZCost"),
                                 {patient.patientId.trimmed(), int(patient.visitId), query.itemClass.value_or(QString()),
                                  query.start, query.end});
}

bool newRowsFitValidMoney(const LoadedPatient& patient, Currency newRowsTotal)
{
    auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
    // A missing assistant is raised instead of answered with false, so the caller cannot mistake
    // it for a refusal.
    if (!assistant)
        throw AppError(-1, QStringLiteral("费用计价"), QStringLiteral("不能创建对象 Quillan.OrdersAssistant"));
    // The loaded visit's account as it stands now, never a bed looked up
    // again: another patient may lie in that bed by now.
    const std::optional<LoadedPatient> now = patientById(*assistant, patient.patientId, patient.visitId);
    if (!now) {
        MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical, QStringLiteral("错误"));
        return false;
    }
    // A total equal to the usable money is allowed; only more is refused. Both refusals show their
    // own message, so a false answer needs no further text.
    if (newRowsTotal > now->validMoney) {
        MsgBox(QStringLiteral("录入的费用总额大于病人的可用金额!不允许保存!"), vbCritical, QStringLiteral("提示"));
        return false;
    }
    return true;
}

NewBillLine newBillLine(const EnteredCharge& c, int row)
{
    NewBillLine line;
    line.row = row;
    // Text fields are trimmed. A missing quantity goes as 0 and missing money as the default
    // Currency.
    line.classCode = c.classCode.trimmed();
    line.itemName = c.itemName.trimmed();
    line.itemCode = c.itemCode.trimmed();
    line.itemSpec = c.itemSpec.trimmed();
    line.quantity = c.quantity ? float(c.quantity->toDouble()) : 0.0f;
    line.units = c.units.trimmed();
    line.orderedBy = c.orderedBy.trimmed();
    line.performedBy = c.performedBy.trimmed();
    line.costs = c.costs.value_or(Currency());
    line.charges = c.charges.value_or(Currency());
    return line;
}

SaveOutcome sendNewBillLines(const LoadedPatient& patient, const QString& bedNo, const QString& costOperator,
                            const std::vector<NewBillLine>& lines,
                            const std::function<void(int row, qint32 itemNo)>& stored)
{
    SaveOutcome outcome;
    try {
        auto bus = CreateObjectAs<InpBillBus>(QString::fromLatin1(InpBillBus::ProgId));
        if (!bus)
            throw AppError(-1, kSheetTitle, notCreatableText(QStringLiteral("cbSave_Click"),
                                                             QString::fromLatin1(InpBillBus::ProgId)));
        for (const NewBillLine& line : lines) {
            // failedRow names the row in progress, so if a step raises, the outcome tells where
            // saving stopped. After the last line it is set back to 0.
            outcome.failedRow = line.row;
            // A line whose costs the balance check refuses is recorded and skipped, and later
            // lines are still tried.
            if (!CheckChargeBalance(patient.patientId, patient.visitId, bedNo, line.costs.toString())) {
                outcome.refused.push_back(line.row);
                continue;
            }
            qint16 visit = patient.visitId;
            const qint32 itemNo =
                bus->AddPatsBill(patient.patientId.trimmed(), visit, 0, 0, line.classCode, line.itemName,
                                 line.itemCode, line.itemSpec, line.quantity, line.units, line.orderedBy,
                                 line.performedBy, line.costs, line.charges, costOperator.trimmed());
            // A non-positive item number is raised and ends the save. Lines already added stay on
            // the account and are counted in saved.
            if (itemNo <= 0)
                throw AppError(-1, kSheetTitle,
                               QStringLiteral("计价服务返回的序号“%1”无效，此行未保存").arg(itemNo));
            ++outcome.saved;
            // The caller gets each new item number as soon as its line is stored. Anything the
            // callback raises is caught below like a server failure, after that line is already
            // saved.
            stored(line.row, itemNo);
        }
        outcome.failedRow = 0;
    } catch (...) {
        // Every failure is caught and returned, so callers read the outcome instead of handling an
        // exception.
        outcome.failure = currentError();
    }
    return outcome;
}

QString saveSummary(const SaveOutcome& outcome)
{
    QString text;
    if (outcome.saved > 0)
        text = QStringLiteral("保存成功!共保存%1行").arg(outcome.saved);
    else
        text = QStringLiteral("没有保存任何计价行");
    // Refused rows are reported whether or not any row was saved.
    if (!outcome.refused.empty())
        text += QStringLiteral("，%1行因可用金额不足未保存(已标红)").arg(outcome.refused.size());
    return text;
}

namespace {

// A row 删除 or 冲红 can act on: a line or a charge, not a total.
bool actedOn(const SheetRows& rows, int row)
{
    return row >= 0 && row < rows.rowCount() && !rows.isSubtotal(row);
}

void deleteSavedCharge(const LoadedPatient& patient, qint32 itemNo, const QString& operatorName)
{
    auto rule = CreateObjectAs<InpAcctRule>(QString::fromLatin1(InpAcctRule::ProgId));
    if (!rule)
        throw AppError(-1, kSheetTitle, QStringLiteral("CbDelete_Click 不能创建对象 Kessaly.InpAcctRule"));
    qint16 visit = patient.visitId;
    rule->DeletePatsBill(patient.patientId, visit, itemNo, operatorName);
}

}  // namespace

RowActionOutcome deleteRow(SheetRows& rows, int row, const LoadedPatient& patient)
{
    if (!actedOn(rows, row))
        return {};
    const RowOnAccount line = rows.onAccount(row);
    // With the cost-sheet setting on, saved lines are deleted on the account after the checks
    // below. With it off, only charges not yet saved may be removed.
    if (gSysParam.CostSheetOn) {
        // A row entered by another operator needs right D, and this check applies to unsaved rows
        // too.
        if (Trim(line.operatorName) != Trim(gLaunch.CostOperator) && !hasRight(QLatin1Char('D')))
            return {false, false, QStringLiteral("不能删除他人录入的计价单")};
        // A settled line (one with a receipt) is the billing office's: its
        // money has been accounted for and is not given back here.
        if (line.itemNo && !line.receipt.isEmpty())
            return {false, false, QStringLiteral("此项目已结算(收据号%1)，不能删除！").arg(line.receipt)};
        // A reversal line carries the number of the line it cancels, as that
        // line carries its: the two stay on the account together.
        if (line.itemNo && line.redNo != 0)
            return {false, false,
                    line.quantity < 0 ? QStringLiteral("此项目是冲红记录，不能删除！")
                                      : QStringLiteral("此项目已冲红，不能删除！")};
        if (line.itemNo)
            deleteSavedCharge(patient, *line.itemNo, gUser.UserName);
    } else {
        if (line.itemNo)
            return {false, false, QStringLiteral("当前设置为：不能删除计价单项目！")};
        // With the setting off, an unsaved row with no operator name is passed over without a
        // message.
        if (line.operatorName.isEmpty())
            return {};
    }
    rows.remove(row);
    // The second flag tells whether the row had an item number, that is, whether the account was
    // changed.
    return {true, line.itemNo.has_value(), QString()};
}

RowActionOutcome reverseRow(SheetRows& rows, int row, const LoadedPatient& patient)
{
    if (!actedOn(rows, row))
        return {};
    const RowOnAccount line = rows.onAccount(row);
    // Without right H, only a saved row gets a message; an unsaved row is passed over silently.
    if (!hasRight(QLatin1Char('H')))
        return {false, false, line.itemNo ? QStringLiteral("您没有权限冲红计价单项目！") : QString()};
    // A reversal line carries the number of the line it cancels, as that
    // line carries its: it is not reversible, and was never reversed.
    if (line.redNo != 0 && line.quantity < 0)
        return {false, false, QStringLiteral("此项目是冲红记录，不能冲红！")};
    if (line.redNo != 0)
        return {false, false, QStringLiteral("此项目已冲红！")};
    // Unsaved rows are left without a message, and so are saved rows whose quantity rounds to 0 or
    // below; for example, 0.4 rounds to 0.
    if (!line.itemNo || std::nearbyint(line.quantity) <= 0)
        return {};
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("cmdReSave_Click"), kSheetTitle);
    // The item number is sent as text, along with the user who reverses the line.
    sql->ExecuteProcedure(QStringLiteral("inpbill.dbo.Up_RedOrderCostBill"),
                          {patient.patientId, int(patient.visitId), QString::number(*line.itemNo), gUser.UserName});
    // Marked at once, so the same row is not reversed a second time.
    rows.markReversed(row);
    return {true, true, QString()};
}

QString headerPad(const QString& text)
{
    // Pads a header field to about ten characters by taking half the text's length off. Two
    // characters give 9 spaces; three give 8.5, rounded to 8 by halves-to-even; twenty give none;
    // and past twenty, a single space keeps the fields apart.
    const double m = 10.0 - double(text.size()) / 2.0;
    if (m < 0)
        return QStringLiteral(" ");
    return QString(int(std::nearbyint(m)), QLatin1Char(' '));
}

QString chargeListPatientLine(const QString& patientId, const QString& name, const QString& classText)
{
    // The text opens with CRLF. The pad is measured on the id as given, before trimming, so
    // surrounding blanks shorten it.
    QString line = QStringLiteral("\r\n") + QStringLiteral(" 住院ID号：") + patientId.trimmed()
                   + headerPad(patientId) + QStringLiteral("姓名：") + name + headerPad(name);
    if (!classText.isEmpty())
        line += QStringLiteral("费用类型：") + classText;
    else
        line += QStringLiteral("费用类别：全部");
    return line;
}

}  // namespace ChargeSheet
