#pragma once

#include "core/BillLines.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/GridRowSource.h"
#include "servers/InpBilling.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Recordset;
struct LoadedPatient;

// The charge sheet's rules apart from its window: what a charge row must
// hold, what it comes to, the bill queries, sending rows to the account,
// deleting and red-reversing saved charges, and the charge list's header.
namespace ChargeSheet {

// The charge grid's columns, by number as the rest of the sheet refers to them.
enum Column : int {
    ColClass = 0,          // 类别 (class name)
    ColItemName = 1,       // 项目名称
    ColSpec = 2,           // 规格
    ColUnits = 3,          // 单位
    ColPrice = 4,          // 单价
    ColQuantity = 5,       // 数量
    ColCharges = 6,        // 金额: with the fee rate (实收)
    ColPerformedName = 7,  // 执行科室
    ColOrderedName = 8,    // 申请科室
    ColOperator = 9,       // 划价员
    ColTime = 10,          // 计价时间
    ColItemNo = 11,        // 序号: the bill item number of a saved row
    ColItemCode = 12,      // 类别代码: the item's code
    ColFeeCode = 13,       // 费用代码
    ColBilledPrice = 14,   // 费用单价
    ColCosts = 15,         // 病人费用: without the fee rate (应收)
    ColOrderedBy = 16,     // 开单科室代码
    ColPerformedBy = 17,   // 执行科室代码
    ColClassCode = 18,     // 类别分类
    ColHandPriced = 19,    // 手动划价 "1"
    ColInpClass = 20,      // 结算类型
    ColEntryMark = 21,     // 0 on a row entered here; the receipt number on a listed one
    ColUnused = 22,
    ColRedNo = 23,         // the red-reversal mark of a listed row
    CostColumns = 24,
};

// The summary grid's columns.
enum SummaryColumn : int {
    SumPrint = 1, SumClass, SumName, SumSpec, SumQuantity, SumUnits, SumPrice, SumCosts, SumCharges,
    SumPerformed, SumTime, SummaryColumns,
};

// ---- a charge being entered --------------------------------------------------------------

// A charge entered on the sheet, added and typed or imported from a
// template, and kept after its save: what the save sends, and what its row
// shows in the charge grid's columns.
struct EnteredCharge
{
    QString className;                      // as shown; the class is classCode's
    QString itemName;
    QString itemSpec;
    QString units;
    std::optional<Currency> price;          // none: not entered
    std::optional<BillQuantity> quantity;   // none: not entered
    std::optional<Currency> charges;        // 实收, with the fee rate; none: not priced
    std::optional<Currency> costs;          // 应收
    QString performedName;
    QString orderedName;
    QString operatorName;
    QString time;
    std::optional<qint32> itemNo;           // the bill item number once saved
    QString itemCode;
    QString orderedBy;
    QString performedBy;
    QString classCode;
    bool handPriced = false;                // its item has no price of its own
    QString inpClass;
    bool refused = false;                   // kept back by the balance check: shown on red
    bool reversed = false;                  // red-reversed from the sheet: shown red
};

// A quantity as a charge holds it: the single the server is sent, to four
// places, which the account charges it by too; none when it cannot be held.
std::optional<BillQuantity> chargeQuantity(double quantity);
// A text typed or written into a cell of an entered charge's row, taken into
// the charge as the save sends it. A price or an amount is read as a typed
// price is (readTypedPrice; an amount may be below 0): one it refuses
// leaves the charge's as it was. A quantity is the single the server is
// sent, to four places, and none when it cannot be held. False for the columns a charge keeps nothing
// of (13, 14, 21, 22).
bool takeChargeText(EnteredCharge& charge, int col, const QString& text);
// A cell of an entered charge's row, by the sheet's columns.
QString chargeCellText(const EnteredCharge& charge, int col);
// Empties the item of a charge: its name, 规格, unit, price, quantity,
// amount, item code and number (the class, departments and 应收 stay).
void clearChargeItem(EnteredCharge& charge);

// The performing department a charge line takes when its item is picked,
// by hand on the charge sheet and in a charge template alike: the login
// department, where it has a name; nullopt leaves the line's own.
struct PerformingDept
{
    QString code;
    QString name;
};
std::optional<PerformingDept> pickedItemPerformer();

// The first thing a charge lacks, as the text after "第" and its row number
// ("行,请输入收费项目"); nullopt when it is complete. A quantity of 0 or below
// passes only for a user with the right "F"; a price must be above 0.
std::optional<QString> chargeFault(const EnteredCharge& charge, bool mayEnterNonPositive);

// A row's amounts at a unit price and a quantity, as the billing server
// stores them: the receivable (应收, price × quantity to the cent) and the
// charged amount (实收, the receivable at the fee rate, to the cent).
struct RowAmounts
{
    Currency costs;
    Currency charges;
};
RowAmounts rowAmounts(Currency price, BillQuantity quantity, double feeRate);
// The charge priced at the fee rate: no price or quantity counts as 0.
void priceCharge(EnteredCharge& charge, double feeRate);

// The listed total as the label shows it, after a query and an edit alike:
// "共计:1,234.50元".
QString totalCaption(Currency total);

// ---- the bill queries -------------------------------------------------------------------

// The range and class of a query: from the start date's 00:00:00 to the end
// date's 23:59:59; no class when the class box shows nothing or "全部".
struct BillQuery
{
    QDateTime start;
    QDateTime end;
    std::optional<QString> itemClass;
};
BillQuery billQuery(const QDate& startDate, const QDate& endDate, const QString& classText,
                    const QString& classCode);

// The visit's bill lines of the range (RambletVC.InpBillDetails.Finds).
BillLines billDetails(const LoadedPatient& patient, const BillQuery& query);

// ---- the detail list and the class summary ----------------------------------------------

// A row of the detail list: a bill line as listed, or the total of a run of
// lines of one class and item, which follows the run. A row names its line
// by its place among the lines read, so that the list holds each line once.
// On the sheet a row may also be a charge entered there, named by its place
// among the charges entered.
struct CostRow
{
    qint32 line = 0;         // a total: the run's first line (its item's name)
    bool itemTotal = false;
    bool reversed = false;   // a line red-reversed from the sheet
    bool entered = false;    // a charge entered on the sheet (SheetRows)
    Currency charges;        // a total's
    Currency quantitySum;    // a total's quantities, to the account's four places
};
// The lines as read, their rows with a total after each run, and the lines'
// charges in all.
struct CostDetails
{
    BillLines lines;
    std::vector<CostRow> rows;
    Currency total;
};
CostDetails costDetails(BillLines lines);
// A cell of a detail row as the grid holds it, by the sheet's columns: a
// line's amounts as plain decimals (its price empty for a quantity of 0),
// its numbers and codes (the red-reversal mark 1 once reversed from the
// sheet); a total's "<item>合计", its quantity ("###") and charges ("##0.00").
QString costCellText(const BillLines& lines, const CostRow& row, int col);
// Shown red: a reversal, a reversed line and a negative quantity.
bool isRedLine(const BillLines& lines, const CostRow& row);

// What deleting and red-reversing read of a row of the sheet.
struct RowOnAccount
{
    std::optional<qint32> itemNo;   // none: not on the account
    QString operatorName;
    QString receipt;                // of a settled line; empty otherwise
    Currency charges;
    qint32 redNo = 0;               // reversed or a reversal: not 0
    double quantity = 0;
};

// The charge grid's rows as records, in the order the grid shows them: the
// lines a detail query listed, each run followed by its total, and the
// charges entered on the sheet where the sheet puts them. The rows are added,
// changed and removed here, and the grid showing them is told, as a view
// follows its model: a run's total is a record too, kept without a line
// deleted or reversed from the sheet, and gone with its run's last line.
class SheetRows final : public GridRowSource
{
public:
    SheetRows() = default;
    explicit SheetRows(CostDetails details);

    int rowCount() const override;
    QString cellText(int row, int col) const override;
    // Totals shaded, red lines in red; an entered charge on red once
    // refused, red once reversed (the columns up to 执行科室代码).
    CellLook cellLook(int row, int col) const override;
    bool isSubtotal(int row) const override;
    // An entered charge takes the text (takeChargeText); a listed row takes
    // none.
    bool setCellText(int row, int col, const QString& text) override;

    // The entered charge; nullptr for a listed row and out of range.
    const EnteredCharge* entered(int row) const;
    // An entered charge to change; changed(row) then tells the grid.
    EnteredCharge* entered(int row) { return const_cast<EnteredCharge*>(std::as_const(*this).entered(row)); }
    // Row `row` was changed through entered(): the grid shows it anew.
    void changed(int row);
    // `charge` becomes row `row`, from 0 to rowCount() (the end).
    void enter(int row, EnteredCharge charge);
    // The row goes; a listed line's run total then counts it no more, and a
    // run left without lines goes with it.
    void remove(int row);
    // Red-reversed from the sheet: shown so, counted no more, in the sheet's
    // total and in its run's.
    void markReversed(int row);
    // What the rows come to: each line's and entered charge's 实收 until
    // red-reversed from the sheet.
    Currency total() const;
    RowOnAccount onAccount(int row) const;

private:
    // The listed line; nullptr for a total and for an entered charge.
    const BillLine* listedLine(int row) const;
    // The row of the total of a listed line's run; -1 for none.
    int runTotalRow(int row) const;
    // Whether a line of the total's run is left above it.
    bool runHasLines(int totalRow) const;

    BillLines lines_;
    std::vector<CostRow> rows_;
    std::vector<EnteredCharge> entered_;
};

// A row of the class summary: an item of a class over the range, or the
// total of a run of one class's items, which follows the run.
struct SummaryRow
{
    QString className;
    QString itemName;
    QString itemSpec;
    QString units;
    std::optional<double> quantity;
    std::optional<Currency> price;
    std::optional<Currency> costs;    // a total: the run's
    std::optional<Currency> charges;  // a total: the run's
    QString performedName;
    QDateTime time;
    bool classTotal = false;
    bool print = true;                // an item's print mark (打印)
};
struct ClassSummary
{
    std::vector<SummaryRow> rows;
    Currency total;                   // of the items' charges
};
// The summary set's items in order, each class's run followed by its total.
ClassSummary classSummary(Recordset& rs);
// A cell of a summary row by the summary grid's columns; an item's print
// mark is "1", or "0" once unticked.
QString summaryCellText(const SummaryRow& row, int col);
// The nurse's tick of an item's print mark: a number other than 0 ticks it.
// False for the other columns, which she does not edit.
bool takeSummaryText(SummaryRow& row, int col, const QString& text);

// The class summary of the range (up_QueryHZCost), its dates bound as values.
Recordset queryClassSummary(const LoadedPatient& patient, const BillQuery& query);

// ---- saving -----------------------------------------------------------------------------

// One new line of the patient's bill as the billing server takes it.
struct NewBillLine
{
    int row = 0;           // the grid row, for the caller's messages
    QString classCode;
    QString itemName;
    QString itemCode;
    QString itemSpec;
    float quantity = 0;
    QString units;
    QString orderedBy;
    QString performedBy;
    Currency costs;
    Currency charges;
};
// The line an entered charge sends, its texts trimmed.
NewBillLine newBillLine(const EnteredCharge& charge, int row);

// Whether the new rows' receivable total fits the patient's valid money, read
// anew for the loaded visit: a total equal to it passes. Shows the refusal
// ("录入的费用总额大于病人的可用金额!不允许保存!", or the empty-bed message
// when the visit is no longer in hospital) and returns false.
bool newRowsFitValidMoney(const LoadedPatient& patient, Currency newRowsTotal);

// How a save went, row by row.
struct SaveOutcome
{
    int saved = 0;
    std::vector<int> refused;          // rows the balance check kept back
    std::optional<AppError> failure;   // what stopped the save
    int failedRow = 0;                 // the row it stopped at (0: before any row)
};

// Sends the lines in order, each after the balance check of the loaded
// patient (which re-reads his money, so the rows saved before it and those of
// other workstations count). Each line is stored by the server in one
// transaction; `stored(row, itemNo)` is told at once, so a line is never sent
// twice. A row the balance check refuses goes to `refused` and the others go
// on; a failure, or an answer that is not a positive item number, stops the
// save there with the rows before it stored and the rest not.
SaveOutcome sendNewBillLines(const LoadedPatient& patient, const QString& bedNo, const QString& costOperator,
                            const std::vector<NewBillLine>& lines,
                            const std::function<void(int row, qint32 itemNo)>& stored);
// What the nurse is told after a save that sent or refused rows.
QString saveSummary(const SaveOutcome& outcome);

// ---- deleting and reversing -------------------------------------------------------------

// How 删除 or 冲红 of a row of the sheet went.
struct RowActionOutcome
{
    bool done = false;        // the row deleted or reversed
    bool onAccount = false;   // on the patient's account too: its money is read anew
    QString refusal;          // what the nurse is told of a row that stays; empty: nothing
};

// 删除 of a row (nothing for a total or a row past the rows): refused for
// another's row without the right "D", for a settled, reversed or reversal
// line, and for any saved line when the charge sheet may not delete
// (gSysParam.CostSheetOn); otherwise the line is deleted from the account
// when saved, and the row from the rows.
RowActionOutcome deleteRow(SheetRows& rows, int row, const LoadedPatient& patient);
// 冲红 of a row the nurse confirmed: refused without the right "H", for a
// reversal and for a line reversed; a saved line of a quantity above 0 made
// whole is red-reversed on the account and marked so in the rows.
RowActionOutcome reverseRow(SheetRows& rows, int row, const LoadedPatient& patient);

// ---- the charge list print-out ----------------------------------------------------------

// The blanks after a text of the header line: 10 − length/2 rounded (halves
// to even), one blank when that is below 0.
QString headerPad(const QString& text);
// The patient line under the list's title.
QString chargeListPatientLine(const QString& patientId, const QString& name, const QString& classText);

}  // namespace ChargeSheet
