#pragma once

#include "platform/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Recordset;

// The doctors' workload statistics: the class families a user counts by,
// the calls that fetch a period's amounts and receipt counts, and the table
// those rows make (one row per department and doctor, class columns, row
// subtotals, drug shares, department subtotals and the grand total). The
// table is computed here, away from any widget; the window shows it.

// One class of the chosen family: its column title and the code the
// statistics rows carry.
struct ClassItem
{
    QString Name;
    QString Code;
};

// The families in the order the window lists them ("按核算项目" first).
QStringList workloadFamilies();
// The family's classes, from its dictionary server, in the dictionary's
// order. An unknown family raises (error 5); a server failure raises.
std::vector<ClassItem> loadClassList(const QString& family);

// Which amount a table shows: 应收 (Costs) alone, 实收 (Charges) alone, or both.
enum class FeeKinds { Costs, Charges, Both };

// What one query asks.
struct WorkloadRequest
{
    QDateTime start;
    QDateTime end;
    bool performingSide = false;   // 按执行科室; else 按开单科室
    QString deptCode;              // "%" the whole hospital
    QString kind;                  // "Self" 已结算, "Ready" 报出院未结算, "All" 病人费用台帐
    QString chargeType;            // "%" every charge type
    QString family;                // text of the family list
};

// The statistics call of the request's family and the receipt-count call,
// in the form the billing database's procedures take. A period whose end is
// before its start, or a family that is not one of the list, raises (error
// 5); texts with a quote are refused too, since a quote would end the value.
QString workloadCallText(const WorkloadRequest& request);
QString receiptCountCallText(const WorkloadRequest& request);

class WorkloadTable
{
public:
    // Row kinds: rows 0-2 are the heading (titles, 应收/实收 sub-titles and
    // the placeholder total row); result rows follow.
    enum class RowKind { Heading, Result, DeptSubtotal, GrandTotal };

    static constexpr int ColDeptCode = 0;
    static constexpr int ColDeptName = 1;
    static constexpr int ColDoctor = 2;
    static constexpr int FirstResultRow = 3;

    WorkloadTable(std::vector<ClassItem> classes, FeeKinds kinds);

    FeeKinds kinds() const { return kinds_; }
    const std::vector<ClassItem>& classes() const { return classes_; }
    int rows() const { return int(rows_.size()); }
    int cols() const { return cols_; }
    const QString& text(int row, int col) const { return rows_[size_t(row)].cells[size_t(col)]; }
    RowKind rowKind(int row) const { return rows_[size_t(row)].kind; }
    // A result, subtotal or total cell's amount or count as the decimal it
    // shows, for a spreadsheet to add up; nullopt for the titles, names,
    // shares (with their ％) and empty cells, which stay texts.
    std::optional<Currency> number(int row, int col) const;
    int receiptCol() const;            // 收据笔数
    int subtotalCol() const;           // 费用小计 (应收 with both kinds)
    // One kind: the two 药品比例 columns and (小计)不含材料; -1 with both kinds.
    int firstShareCol() const;
    int withoutMaterialCol() const;
    int secondShareCol() const;

    // The first result row of the department and doctor (both trimmed,
    // compared exactly), or -1.
    int findDoctorRow(const QString& deptCode, const QString& doctor) const;
    // One statistics row: finds or adds the doctor's row and writes the
    // amounts of its class (a later row of the same class replaces the
    // amount). A class not in the list is dropped.
    void putStatistics(const QString& deptCode, const QString& doctor, const QString& classCode, Currency costs,
                       Currency charges);
    // The rows of a statistics recordset (dept_code, doctor, class_code,
    // Costs, Charges); a field that cannot be read raises and the rows
    // before it stay.
    void putStatistics(Recordset& rows);
    // One receipt-count row: its count goes to the first row of that doctor
    // and department (both sides trimmed); none found, the row is dropped.
    void putReceiptCount(const QString& doctor, const QString& deptCode, const QString& count);
    void putReceiptCounts(Recordset& rows);

    // Row subtotals and shares, department names (by deptName; an unknown
    // code reads "<code>:已不在的科室"), the sort, department subtotals and
    // the grand total as the last row. Only when result rows exist.
    void finish(const std::function<QString(const QString&)>& deptName);
    // Whether the grand total's amount, count or share in the column is
    // other than 0: a column without one stays off the paper. False before
    // finish made the total, and for the name columns.
    bool hasTotal(int col) const;

private:
    struct Row
    {
        RowKind kind = RowKind::Result;
        std::vector<QString> cells;
    };

    Row& addRow(RowKind kind);
    bool isDrugCol(int col) const;
    bool isMaterialCol(int col) const;
    int lastClassCol() const;
    bool isSummedCol(int col) const;
    void computeRowShares(Row& row, Currency drugSum) const;
    void computeShares();
    void sortResults();
    // The drug classes' part of a row's sums by column (one kind only).
    Currency drugSum(const std::vector<Currency>& sums) const;
    // A subtotal or total row of the sums by column, with its shares.
    Row sumRow(RowKind kind, const QString& caption, const std::vector<Currency>& sums) const;
    void addSubtotals();

    std::vector<ClassItem> classes_;
    FeeKinds kinds_;
    int cols_ = 0;
    std::vector<Row> rows_;
    // The grand total's sums by column; empty until finish made it.
    std::vector<Currency> grandTotal_;
};

// A cell's amount: the leading number of its text as money, 0 when empty.
Currency cellAmount(const QString& text);
