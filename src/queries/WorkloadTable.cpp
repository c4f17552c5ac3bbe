/*
 * Builds a per-doctor workload table from the billing server's statistics, grouped by one of five
 * class families. Each family pairs its display text with a stored procedure and a dictionary that
 * supplies the class columns. A caller builds the call texts, constructs a WorkloadTable with the
 * class list, and feeds it the statistics and receipt-count recordsets. It then calls finish,
 * which computes subtotals and drug shares, fills in department names, sorts the results, and
 * appends department and grand-total rows. Cells are kept as text throughout and read back into
 * Currency by cellAmount whenever they are summed.
 */
#include "queries/WorkloadTable.h"

#include "queries/FeeQuery.h"

#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/TextCollation.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/TarvelloDicts.h"

#include <algorithm>

namespace {

const QString kWorkloadSource = QStringLiteral("frmQryMoneyDep");

// One selectable statistics family: its display text, the procedure named in the call text, a
// reader of its class dictionary, and the code and name columns of that dictionary.
struct FamilyInfo
{
    const char16_t* text;
    const char* procedure;
    Recordset (*read)();
    const char* codeField;
    const char* nameField;
};

template <class Server, Recordset (Server::*Member)()>
Recordset readDictionary()
{
    // The dictionary server exists only for this one read; its creation failure raises under this
    // file's error source.
    std::unique_ptr<Server> server = createOrRaise<Server>(QStringLiteral("IntGrid"), kWorkloadSource);
    return (server.get()->*Member)();
}

const FamilyInfo kFamilies[] = {
    {u"按核算项目", "inpbill.dbo.Up_QueryOrderDoctorJobRK",
     readDictionary<ReckItemClassDict, &ReckItemClassDict::Find>, "class_code", "class_Name"},
    {u"按会计科目", "inpbill.dbo.Up_QueryOrderDoctorJobTY", readDictionary<Subjects, &Subjects::FindAll>,
     "Subj_Code", "subj_name"},
    {u"按收据类别", "inpbill.dbo.Up_QueryOrderDoctorJobIR", readDictionary<InpClasses, &InpClasses::Find>,
     "fee_class_CODE", "fee_class_name"},
    {u"按病案首页类别", "inpbill.dbo.Up_QueryOrderDoctorJobMF", readDictionary<MrFeeClass, &MrFeeClass::Find>,
     "mr_fee_class_code", "mr_fee_class_name"},
    {u"按价表类别", "inpbill.dbo.Up_QueryOrderDoctorJobIC", readDictionary<PriceItems, &PriceItems::FindAll>,
     "class_code", "class_Name"},
};

// The text is trimmed before matching, and an unknown family raises an invalid-call error naming
// it.
const FamilyInfo& familyOf(const QString& text)
{
    const QString wanted = text.trimmed();
    for (const FamilyInfo& f : kFamilies)
        if (QString::fromUtf16(f.text) == wanted)
            return f;
    throw AppError(ErrNo::InvalidProcedureCall, kWorkloadSource, QStringLiteral("没有这种统计类型: ") + wanted);
}

// A value inside a quoted argument of a call text: a quote is doubled, so it
// stays part of the value.
QString quoted(const QString& value)
{
    QString v = value;
    // O'Brien becomes 'O''Brien'.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString callTime(const QDateTime& t)
{
    // Seconds are included, so a range ending at 23:59:59 covers its last second.
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void checkPeriod(const WorkloadRequest& r)
{
    if (!r.start.isValid() || !r.end.isValid())
        throw AppError(ErrNo::InvalidProcedureCall, kWorkloadSource, QStringLiteral("统计时间无效"));
    // Equal start and end pass; only an end strictly earlier is refused.
    if (r.end < r.start)
        throw AppError(ErrNo::InvalidProcedureCall, kWorkloadSource,
                       QStringLiteral("统计时间的终止时间早于起始时间"));
}

// drug × 100 / base (1 when base is 0), "##0.00％"; computed once from the
// exact amounts and rounded only for the text.
QString shareText(Currency drug, Currency base)
{
    // Both raw values share Currency's scale, so their ratio is the ratio of the amounts. With a
    // zero base the divisor is the raw value of one unit, so the share is the drug amount times
    // 100.
    const double divisor = base == Currency() ? double(Currency::Scale) : double(base.raw());
    // Drug 25.00 over a base of 200.00 gives 12.5, shown as "12.50％".
    const double share = double(drug.raw()) * 100.0 / divisor;
    return Format(QVariant(share), QStringLiteral("##0.00")) + QStringLiteral("％");
}

// Sort key compare of two cells as the grid's generic order: numbers as
// numbers, other texts by the Chinese collation, numbers before texts.
int compareGeneric(const QString& a, const QString& b)
{
    // An empty cell counts as text, so it sorts after every number.
    const bool na = !a.isEmpty() && IsNumeric(QVariant(a));
    const bool nb = !b.isEmpty() && IsNumeric(QVariant(b));
    if (na && nb) {
        const Currency x = cellAmount(a), y = cellAmount(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (na != nb)
        return na ? -1 : 1;
    // The third argument of compareCellTexts is passed as true here; texts use the collation only
    // when both cells are non-numeric.
    return compareCellTexts(a, b, true);
}

}  // namespace

QStringList workloadFamilies()
{
    QStringList list;
    for (const FamilyInfo& f : kFamilies)
        list << QString::fromUtf16(f.text);
    return list;
}

std::vector<ClassItem> loadClassList(const QString& family)
{
    const FamilyInfo& f = familyOf(family);
    Recordset rs = f.read();
    std::vector<ClassItem> list;
    list.reserve(size_t(rs.RecordCount()));
    for (; !rs.Eof(); rs.MoveNext())
        list.push_back({rs.Fields(QString::fromLatin1(f.nameField)).Text(),
                        rs.Fields(QString::fromLatin1(f.codeField)).Text()});
    return list;
}

QString workloadCallText(const WorkloadRequest& r)
{
    checkPeriod(r);
    const FamilyInfo& f = familyOf(r.family);
    // Arguments in order: start, end, 1 or 0 for the performing side, the trimmed department code,
    // the kind, and the trimmed charge type. Only the flag goes in unquoted.
    return QString::fromLatin1(f.procedure) + QStringLiteral("( ") + quoted(callTime(r.start)) + QLatin1Char(',')
        + quoted(callTime(r.end)) + QLatin1Char(',') + (r.performingSide ? QLatin1Char('1') : QLatin1Char('0'))
        + QLatin1Char(',') + quoted(r.deptCode.trimmed()) + QLatin1Char(',') + quoted(r.kind) + QLatin1Char(',')
        + quoted(r.chargeType.trimmed()) + QLatin1Char(')');
}

QString receiptCountCallText(const WorkloadRequest& r)
{
    checkPeriod(r);
    // The receipt-count procedure is the same for every family and takes no side flag and no kind.
    return QStringLiteral("inpbill.dbo.Up_QueryOrderDoctorJobForNum( ") + quoted(callTime(r.start))
        + QLatin1Char(',') + quoted(callTime(r.end)) + QLatin1Char(',') + quoted(r.deptCode.trimmed())
        + QLatin1Char(',') + quoted(r.chargeType.trimmed()) + QLatin1Char(')');
}

Currency cellAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Currency();
    // The leading number: "12.50％" reads 12.5.
    int end = 0;
    // A sign is accepted only as the first character, and commas may appear anywhere within the
    // digits; the scan stops at the first other character.
    while (end < t.size() && (t[end].isDigit() || t[end] == QLatin1Char('.') || t[end] == QLatin1Char(',')
                              || (end == 0 && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))))
        ++end;
    QString number = t.left(end);
    // "1,234.5" reads as 1234.5.
    number.remove(QLatin1Char(','));
    // Text with no digits, such as "abc", a lone sign or a lone point, reads as zero.
    if (number.isEmpty() || number == QLatin1String("-") || number == QLatin1String("+")
        || number == QLatin1String("."))
        return Currency();
    return Currency::fromString(number);
}

// ---- the table ----------------------------------------------------------------

std::optional<Currency> WorkloadTable::number(int row, int col) const
{
    // Heading rows and the three leading text columns never yield a number.
    if (rowKind(row) == RowKind::Heading || col <= ColDoctor)
        return std::nullopt;
    const QString shown = text(row, col).trimmed();
    bool isNumber = false;
    // Unlike cellAmount, the whole trimmed text must parse, so "12.50％" or "1,234" is not a number
    // here.
    shown.toDouble(&isNumber);
    return isNumber ? std::optional<Currency>(Currency::fromString(shown)) : std::nullopt;
}

WorkloadTable::WorkloadTable(std::vector<ClassItem> classes, FeeKinds kinds)
    : classes_(std::move(classes)), kinds_(kinds)
{
    const int n = int(classes_.size());
    // With both kinds each class takes a costs and a charges column: n = 2 gives classes at 3..6,
    // subtotals at 7 and 8, receipts at 9, and 10 columns. With one kind, n = 2 gives classes at 3
    // and 4, then subtotal 5, receipts 6, share 7, without-material 8 and share 9, also 10
    // columns.
    cols_ = kinds_ == FeeKinds::Both ? 6 + 2 * n : 8 + n;
    for (int r = 0; r < FirstResultRow; ++r)
        addRow(RowKind::Heading);
    // The references are taken only after every heading row exists, because each addRow may
    // reallocate rows_.
    Row& titles = rows_[0];
    Row& subTitles = rows_[1];
    Row& placeholder = rows_[2];
    titles.cells[ColDeptCode] = QStringLiteral("科室代码");
    titles.cells[ColDeptName] = QStringLiteral("科室名称");
    titles.cells[ColDoctor] = QStringLiteral("医生姓名");
    if (kinds_ == FeeKinds::Both) {
        for (int k = 0; k < n; ++k) {
            titles.cells[size_t(3 + 2 * k)] = classes_[size_t(k)].Name;
            titles.cells[size_t(4 + 2 * k)] = classes_[size_t(k)].Name;
        }
        titles.cells[size_t(3 + 2 * n)] = QStringLiteral("费用小计");
        titles.cells[size_t(4 + 2 * n)] = QStringLiteral("费用小计");
        // Both columns of a class, and of the subtotal, carry the same heading; the row below
        // tells them apart.
        titles.cells[size_t(5 + 2 * n)] = QStringLiteral("收据笔数");
        // By column number, 收据笔数 included: odd 应收, even 实收.
        for (int c = 3; c < cols_; ++c)
            subTitles.cells[size_t(c)] = c % 2 == 1 ? QStringLiteral("应收") : QStringLiteral("实收");
    } else {
        for (int k = 0; k < n; ++k)
            titles.cells[size_t(3 + k)] = classes_[size_t(k)].Name;
        const QStringList tail{QStringLiteral("费用小计"), QStringLiteral("收据笔数"), QStringLiteral("药品比例"),
                               QStringLiteral("(小计)不含材料"), QStringLiteral("药品比例")};
        for (int i = 0; i < tail.size(); ++i)
            titles.cells[size_t(3 + n + i)] = tail[i];
    }
    // The third heading row carries only 合计 under the doctor column.
    placeholder.cells[ColDoctor] = QStringLiteral("合计");
}

WorkloadTable::Row& WorkloadTable::addRow(RowKind kind)
{
    Row row;
    row.kind = kind;
    row.cells.resize(size_t(cols_));
    rows_.push_back(std::move(row));
    // The returned reference is valid only until the next row is added.
    return rows_.back();
}

int WorkloadTable::receiptCol() const
{
    const int n = int(classes_.size());
    return kinds_ == FeeKinds::Both ? 5 + 2 * n : 4 + n;
}

int WorkloadTable::subtotalCol() const
{
    const int n = int(classes_.size());
    return kinds_ == FeeKinds::Both ? 3 + 2 * n : 3 + n;
}

int WorkloadTable::firstShareCol() const
{
    // These three columns exist only with a single fee kind; with both kinds the functions return
    // -1, and callers reach them only when kinds_ is not Both.
    return kinds_ == FeeKinds::Both ? -1 : 5 + int(classes_.size());
}

int WorkloadTable::withoutMaterialCol() const
{
    return kinds_ == FeeKinds::Both ? -1 : 6 + int(classes_.size());
}

int WorkloadTable::secondShareCol() const
{
    return kinds_ == FeeKinds::Both ? -1 : 7 + int(classes_.size());
}

int WorkloadTable::lastClassCol() const
{
    return subtotalCol() - 1;
}

bool WorkloadTable::isDrugCol(int col) const
{
    // A class counts as drugs when its heading contains 药 and as material when it contains 材料, so
    // one class can count as both.
    return rows_[0].cells[size_t(col)].contains(QStringLiteral("药"));
}

bool WorkloadTable::isMaterialCol(int col) const
{
    return rows_[0].cells[size_t(col)].contains(QStringLiteral("材料"));
}

int WorkloadTable::findDoctorRow(const QString& deptCode, const QString& doctor) const
{
    const QString dept = deptCode.trimmed();
    const QString name = doctor.trimmed();
    // The scan is linear, covers Result rows only, and compares trimmed texts; -1 means no match.
    for (int r = FirstResultRow; r < rows(); ++r) {
        const Row& row = rows_[size_t(r)];
        if (row.kind == RowKind::Result && row.cells[ColDeptCode].trimmed() == dept
            && row.cells[ColDoctor].trimmed() == name)
            return r;
    }
    return -1;
}

void WorkloadTable::putStatistics(const QString& deptCode, const QString& doctor, const QString& classCode,
                                  Currency costs, Currency charges)
{
    // A doctor's row is keyed by department and doctor, so the same doctor in two departments gets
    // two rows.
    int r = findDoctorRow(deptCode, doctor);
    // The row is added before the class is looked up, so a record whose class is not in the list
    // still gives its doctor a row, just with no amount.
    if (r < 0) {
        Row& row = addRow(RowKind::Result);
        row.cells[ColDeptCode] = deptCode;
        row.cells[ColDoctor] = doctor;
        r = rows() - 1;
    }
    const auto k = std::find_if(classes_.begin(), classes_.end(),
                                [&](const ClassItem& c) { return c.Code == classCode; });
    if (k == classes_.end())
        return;
    const int position = int(k - classes_.begin());
    Row& row = rows_[size_t(r)];
    switch (kinds_) {
    case FeeKinds::Both:
        // A second record for the same doctor and class replaces the earlier amounts rather than
        // adding to them.
        row.cells[size_t(3 + 2 * position)] = costs.toString();
        row.cells[size_t(4 + 2 * position)] = charges.toString();
        break;
    case FeeKinds::Costs:
        row.cells[size_t(3 + position)] = costs.toString();
        break;
    case FeeKinds::Charges:
        row.cells[size_t(3 + position)] = charges.toString();
        break;
    }
}

void WorkloadTable::putStatistics(Recordset& rs)
{
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString dept = rs.Fields(QStringLiteral("dept_code")).Text();
        const QString doctor = rs.Fields(QStringLiteral("doctor")).Text();
        const QString cls = rs.Fields(QStringLiteral("class_code")).Text();
        const Currency costs = rs.Fields(QStringLiteral("Costs")).Cur();
        const Currency charges = rs.Fields(QStringLiteral("Charges")).Cur();
        putStatistics(dept, doctor, cls, costs, charges);
    }
}

void WorkloadTable::putReceiptCount(const QString& doctor, const QString& deptCode, const QString& count)
{
    // Both sides trimmed, so a code the server pads still finds its row.
    const int r = findDoctorRow(deptCode, doctor);
    if (r >= 0)
        rows_[size_t(r)].cells[size_t(receiptCol())] = count;
}

void WorkloadTable::putReceiptCounts(Recordset& rs)
{
    for (; !rs.Eof(); rs.MoveNext())
        putReceiptCount(rs.Fields(QStringLiteral("Doctor")).Text(), rs.Fields(QStringLiteral("dept_code")).Text(),
                        rs.Fields(QStringLiteral("NUM")).Text());
}

void WorkloadTable::computeRowShares(Row& row, Currency drugSum) const
{
    const Currency total = cellAmount(row.cells[size_t(subtotalCol())]);
    const Currency withoutMaterial = cellAmount(row.cells[size_t(withoutMaterialCol())]);
    // The first share is drugs over the subtotal, the second drugs over the subtotal without
    // material.
    row.cells[size_t(firstShareCol())] = shareText(drugSum, total);
    row.cells[size_t(secondShareCol())] = shareText(drugSum, withoutMaterial);
}

void WorkloadTable::computeShares()
{
    for (Row& row : rows_) {
        if (row.kind != RowKind::Result)
            continue;
        if (kinds_ == FeeKinds::Both) {
            Currency costs, charges;
            // Class columns alternate costs and charges starting at column 3, so odd columns add
            // to costs and even columns to charges.
            for (int c = 3; c <= lastClassCol(); ++c)
                (c % 2 == 1 ? costs : charges) += cellAmount(row.cells[size_t(c)]);
            row.cells[size_t(subtotalCol())] = costs.toString();
            row.cells[size_t(subtotalCol() + 1)] = charges.toString();
            continue;
        }
        Currency total, drug, material;
        for (int c = 3; c <= lastClassCol(); ++c) {
            const Currency amount = cellAmount(row.cells[size_t(c)]);
            total += amount;
            if (isDrugCol(c))
                drug += amount;
            if (isMaterialCol(c))
                material += amount;
        }
        row.cells[size_t(subtotalCol())] = total.toString();
        // Material is subtracted once per column; a column counted as both drugs and material
        // stays in the drug sum.
        row.cells[size_t(withoutMaterialCol())] = (total - material).toString();
        computeRowShares(row, drug);
    }
}

void WorkloadTable::sortResults()
{
    // Only result rows are sorted, since the subtotal rows do not exist yet. The key runs over
    // every column in turn, so the order is department code, then department name, doctor and
    // amounts.
    std::stable_sort(rows_.begin() + FirstResultRow, rows_.end(), [&](const Row& a, const Row& b) {
        for (int c = 0; c < cols_; ++c) {
            const int order = compareGeneric(a.cells[size_t(c)], b.cells[size_t(c)]);
            if (order != 0)
                return order < 0;
        }
        return false;
    });
}

bool WorkloadTable::isSummedCol(int col) const
{
    if (col < 3)
        return false;
    if (kinds_ == FeeKinds::Both)
        return true;
    // With one kind every column from 3 is summed, receipt counts and the without-material
    // subtotal included, except the two share columns.
    return col != firstShareCol() && col != secondShareCol();
}

WorkloadTable::Row WorkloadTable::sumRow(RowKind kind, const QString& caption, const std::vector<Currency>& sums) const
{
    Row row;
    row.kind = kind;
    row.cells.resize(size_t(cols_));
    row.cells[ColDeptName] = caption;
    for (int c = 3; c < cols_; ++c) {
        // A department's shares are worked out below, not summed; the grand
        // total's are replaced the same way.
        if (kind == RowKind::DeptSubtotal && !isSummedCol(c))
            continue;
        // Every summed cell, receipt counts included, prints with two decimals.
        row.cells[size_t(c)] = money2(sums[size_t(c)]);
    }
    if (kinds_ != FeeKinds::Both)
        computeRowShares(row, drugSum(sums));
    return row;
}

Currency WorkloadTable::drugSum(const std::vector<Currency>& sums) const
{
    Currency drug;
    for (int c = 3; c <= lastClassCol(); ++c)
        if (isDrugCol(c))
            drug += sums[size_t(c)];
    return drug;
}

bool WorkloadTable::hasTotal(int col) const
{
    // Before addSubtotals has run, or when finish found no results, no column has a total.
    if (grandTotal_.empty() || col <= ColDoctor || col >= cols_)
        return false;
    // A share is the drugs' part of an amount: none without drugs.
    if (col == firstShareCol() || col == secondShareCol())
        return drugSum(grandTotal_) != Currency();
    return grandTotal_[size_t(col)] != Currency();
}

void WorkloadTable::addSubtotals()
{
    // The heading rows are carried over unchanged, and the result rows are copied after them with
    // the subtotal rows interleaved.
    std::vector<Row> result(rows_.begin(), rows_.begin() + FirstResultRow);
    std::vector<Currency> grand(static_cast<size_t>(cols_));
    std::vector<Currency> sums(static_cast<size_t>(cols_));
    QString group;
    bool open = false;
    for (size_t i = FirstResultRow; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        // A group is a run of consecutive rows with the same department name, so the rows must
        // already be sorted for each department to get one subtotal.
        if (open && row.cells[ColDeptName] != group) {
            result.push_back(sumRow(RowKind::DeptSubtotal, group + QStringLiteral("合计"), sums));
            sums.assign(size_t(cols_), Currency());
        }
        group = row.cells[ColDeptName];
        open = true;
        for (int c = 3; c < cols_; ++c) {
            // Share cells such as "12.50％" read as 12.5 and are summed like any other column;
            // sumRow then skips or replaces those sums.
            const Currency amount = cellAmount(row.cells[size_t(c)]);
            sums[size_t(c)] += amount;
            grand[size_t(c)] += amount;
        }
        result.push_back(row);
    }
    if (open)
        result.push_back(sumRow(RowKind::DeptSubtotal, group + QStringLiteral("合计"), sums));
    // The grand total goes last, after the final department's subtotal.
    result.push_back(sumRow(RowKind::GrandTotal, QStringLiteral("总计"), grand));
    rows_ = std::move(result);
    grandTotal_ = std::move(grand);
}

void WorkloadTable::finish(const std::function<QString(const QString&)>& deptName)
{
    // Without result rows nothing is added, not even the total row, and grandTotal_ stays empty.
    if (rows() <= FirstResultRow)
        return;
    // Shares come first, while only result rows exist.
    computeShares();
    for (Row& row : rows_) {
        if (row.kind != RowKind::Result)
            continue;
        const QString name = deptName(row.cells[ColDeptCode]);
        // A code for which the callback returns a blank name is shown as the code followed by
        // :已不在的科室.
        row.cells[ColDeptName] =
            name.trimmed().isEmpty() ? row.cells[ColDeptCode] + QStringLiteral(":已不在的科室") : name;
    }
    // Names are filled in before sorting and grouping, since addSubtotals groups by the name
    // column.
    sortResults();
    addSubtotals();
}
