// The rows of the lists a nurse opens: the bed patients, the bill lines, the
// order list, the fee detail query, the workload table, the charge sheet, the
// drug stock and the critical values.

#include "HospitalBench.h"

#include "HospitalStore.h"
#include "RawQuery.h"

#include "charges/ChargeSheet.h"
#include "charges/windows/frmOrderCosts.h"
#include "core/BedPatients.h"
#include "core/BillLines.h"
#include "core/Dictionaries.h"
#include "core/LoadedPatient.h"
#include "core/SysParams.h"
#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "db/SqliteConnection.h"
#include "orders/windows/frmOrdersList.h"
#include "pharmacy/CriticalValues.h"
#include "pharmacy/windows/frmQueryStock.h"
#include "pharmacy/windows/frmWJZSD.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "queries/windows/frmQryMoneyDep.h"
#include "queries/windows/frmbrfbcx.h"
#include "servers/CreateObject.h"
#include "servers/InpBillDetails.h"
#include "servers/OrdersAssistant.h"
#include "servers/SQLExcute.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace HospitalBench {

QStringList billLineFields()
{
    return {QStringLiteral("item_class"), QStringLiteral("item_name"), QStringLiteral("item_spec"),
            QStringLiteral("unit"), QStringLiteral("amount"), QStringLiteral("costs"), QStringLiteral("charges"),
            QStringLiteral("performed_by"), QStringLiteral("ordered_by"), QStringLiteral("operator_no"),
            QStringLiteral("billing_time"), QStringLiteral("item_no"), QStringLiteral("item_code"),
            QStringLiteral("inp_class"), QStringLiteral("rcpt_no"), QStringLiteral("item_red_no"),
            QStringLiteral("price")};
}

// A bill line as a plain program keeps the lines it lists: its texts
// decoded, its numbers as numbers.
struct RawBillLine {
    QString itemClass, itemName, itemSpec, unit;
    double amount = 0, costs = 0, charges = 0;
    QString performedBy, orderedBy, operatorNo, billingTime;
    qint64 itemNo = 0;
    QString itemCode, inpClass, rcptNo;
    qint64 redNo = 0;
    double price = 0;
};

// The raw side of the lists of bill lines: the rows of the statement that
// reads billLineFields() kept a RawBillLine each, in a plain vector.
RawQuery::Read keepBillLines(RawQuery::Prepared& prepared)
{
    std::vector<RawBillLine> lines;
    RawQuery::Read read = prepared.runNamed([&lines](sqlite3_stmt* st, const std::vector<int>& columns) {
        const auto text = [&](int field) { return RawQuery::textAt(st, columns[size_t(field)]); };
        const auto number = [&](int field) { return RawQuery::realAt(st, columns[size_t(field)]); };
        const auto integer = [&](int field) { return RawQuery::integerAt(st, columns[size_t(field)]); };
        RawBillLine& line = lines.emplace_back();
        line.itemClass = text(0);
        line.itemName = text(1);
        line.itemSpec = text(2);
        line.unit = text(3);
        line.amount = number(4);
        line.costs = number(5);
        line.charges = number(6);
        line.performedBy = text(7);
        line.orderedBy = text(8);
        line.operatorNo = text(9);
        line.billingTime = text(10);
        line.itemNo = integer(11);
        line.itemCode = text(12);
        line.inpClass = text(13);
        line.rcptNo = text(14);
        line.redNo = integer(15);
        line.price = number(16);
    });
    if (lines.empty() || qint64(lines.size()) != read.rows) {
        std::fprintf(stderr, "the raw side found no statement of the bill lines' fields alone\n");
        std::exit(1);
    }
    read.checksum += lines.size();
    return read;
}

// A patient's bill lines between two billing times, in line order, as a
// window sends a statement of its own through the program's SQL server and
// reads every field of every row by name: the recordset layer, which the
// rows hold against the same statement read through QtSql (QtSqlPeer.h).
qint64 readBillLinesAsSet(const QString& patientId, const QDateTime& from, const QDateTime& to)
{
    auto server = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
    Recordset rs = server->ExecuteSQLText(
        QStringLiteral("select * from inpbill.dbo.inp_bill_detail where patient_id = ? and visit_id = ?"
                       " and billing_time between ? and ? order by item_no"),
        {patientId, 1, from, to});
    QStringList names;
    for (int i = 0; i < rs.FieldCount(); ++i)
        names.append(rs.FieldName(i));
    qint64 rows = 0;
    qint64 nulls = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++rows)
        for (const QString& name : names)
            nulls += rs.Fields(name).Value().isNull();
    benchmark::DoNotOptimize(nulls);
    return rows;
}

QString middlePatient()
{
    return QStringLiteral("P%1").arg(std::max(1, gBench->scale.patients / 2), 4, 10, QLatin1Char('0'));
}

QString bedOf(const QString& patient, Connection& store)
{
    return store
        .execute(QStringLiteral("select bed_no from inpadm.pats_in_hospital where patient_id = ?"), {patient})
        .Fields(0)
        .Value()
        .toString();
}

// A generated 治疗 item (class E: every fourth generated item) half-way
// down the price list.
QString middleItemCode()
{
    const int n = std::max(2, gBench->scale.priceItems / 2 / 4 * 4 + 2);
    return QStringLiteral("X%1").arg(n, 5, 10, QLatin1Char('0'));
}

Call bedPatientList()
{
    gSysParam.Ward_Code = Demo::WardCode;
    return {[] {
        GetPatWithBed();
        return qint64(gBedPatients.size()) - 1;  // entry 0 is the blank one
    }};
}

// The order list loading the bed of the patient with a long stay's orders:
// the bed lookup with its header, discharge check and money panel, then the
// grid of all his orders under the filters the window opens with (全部/全部).
Call orderListBed()
{
    const QString bed = bedOf(middlePatient());
    gLaunch.DeptCode = Demo::Dept1;
    auto list = std::make_shared<frmOrdersList>();
    for (int i = 0; i < list->Comdept->count(); ++i)
        if (list->Comdept->itemText(i).startsWith(Demo::Dept1 + QLatin1Char('|')))
            list->Comdept->setCurrentIndex(i);
    return {[list, bed] {
        list->close();  // forgets the last bed, so the same bed loads again
        list->mskBedNo->setText(bed);
        bool cancel = false;
        list->mskBedNo_Validate(cancel);
        return qint64(list->grdOrderList->Rows() - 1);
    }};
}

// The drug stock query over every drug of the western pharmacy: the stock
// lines, their packages, prices, makers and the two totals.
Call stockQuery()
{
    LoadPhamSuppliers();
    auto window = std::make_shared<frmQueryStock>();
    window->TxtPhamDept->setText(QStringLiteral("西药房"));
    setBoxTag(window->TxtPhamDept, QStringLiteral("1101"));
    return {[window] {
        window->cmdQuery_Click();
        return qint64(window->vsDetail->Rows() - 1);
    }};
}

// The critical-value query of the last month, every department: the
// examination reports, or (lab) the laboratory results in a warning range
// over the direct connection.
Call criticalValuesMonth(bool lab)
{
    InitDeptArray();
    auto window = std::make_shared<frmWJZSD>();
    const QDate today = HospitalStore::now().date();
    window->dtStartDate->setDate(today.addDays(-30));
    window->dtEndDate->setDate(today);
    window->OptJY->setChecked(lab);
    return {[window] {
        window->cmdQuery_Click();
        return qint64(window->VsfCharge->Rows() - 1);
    }};
}

// The laboratory statement of that query, as the window sends it over the
// direct connection.
void labMonthStatement()
{
    const QDate today = HospitalStore::now().date();
    const CriticalValues::Statement s = CriticalValues::labStatement(today.addDays(-30), today, QString());
    Recordset rs = gBench->store->execute(s.sql, s.params);
    benchmark::DoNotOptimize(rs.RecordCount());
}

namespace {

// The last `days` days before the store's day, or (0) the whole stay.
std::pair<QDateTime, QDateTime> billingRange(int days)
{
    const QDate today = HospitalStore::now().date();
    if (days > 0)
        return {today.addDays(-days).startOfDay(), QDateTime(today.addDays(-1), QTime(23, 59, 59))};
    return {QDate(2000, 1, 1).startOfDay(), QDateTime(today, QTime(23, 59, 59))};
}

}  // namespace

// A patient's bill lines as the windows that list them read them: the
// bill-details server's lines into BillLines, the server made per query as
// the charge sheet makes it.
Call billLines(int days)
{
    const QString patient = middlePatient();
    const auto [from, to] = billingRange(days);
    return {[patient, from, to] {
        auto server = CreateObjectAs<InpBillDetails>(QString::fromLatin1(InpBillDetails::ProgId));
        const BillLines read = readBillLines(*server, patient, 1, from, to, std::nullopt);
        return qint64(read.lines.size());
    }};
}

Call billLinesAsSet(int days)
{
    const QString patient = middlePatient();
    const auto [from, to] = billingRange(days);
    return {[patient, from, to] { return readBillLinesAsSet(patient, from, to); }};
}

// The charge sheet with the bed of a patient of 100,000 bill lines loaded
// and his whole stay as the range: 查询[&Q] fills the detail list with its
// subtotals, or (summary) the class summary.
Call chargeSheetQuery(bool summary)
{
    GetSysParam(gSysParam);
    loadStartupDictionaries();
    gSysParam.Ward_Code = Demo::WardCode;
    // No balance message while the bed loads: the query is what is measured.
    gSysParam.Alert_Limit = Currency(-1000000000);
    gSysParam.Stop_Limit = Currency(-1000000000);
    auto sheet = std::make_shared<frmOrderCosts>();
    sheet->setMskBedNoText(bedOf(QStringLiteral("P0001")));
    bool cancel = false;
    sheet->mskBedNo_Validate(cancel);
    sheet->dtStartDate->setDate(QDate(2000, 1, 1));
    sheet->dtEndDate->setDate(HospitalStore::now().date());
    sheet->chkZh->setChecked(summary);
    sheet->chkZh_Click();
    return {[sheet, summary] {
        sheet->cbQuery_Click();
        return qint64((summary ? sheet->vsGrid : sheet->grdCosts)->Rows() - 1);
    }};
}

// Twenty typed rows of one patient saved as the charge sheet saves them:
// each after the balance check, then sent to the billing server. The call
// then takes them off the account again, so that every run (and the raw
// replay of its statements) stores the same rows under the same numbers.
Call chargeSheetSave()
{
    GetSysParam(gSysParam);
    gSysParam.Alert_Limit = Currency(-1000000000);
    gSysParam.Stop_Limit = Currency(-1000000000);
    OrdersAssistant assistant;
    const auto patient = std::make_shared<LoadedPatient>(
        patientById(assistant, QStringLiteral("P0001"), qint16(1)).value());
    std::vector<ChargeSheet::NewBillLine> lines;
    for (int row = 1; row <= 20; ++row) {
        ChargeSheet::NewBillLine l;
        l.row = row;
        l.classCode = QStringLiteral("C");
        l.itemName = QStringLiteral("血常规");
        l.itemCode = QStringLiteral("C0001");
        l.itemSpec = QStringLiteral("/");
        l.quantity = float(row % 3 + 1);
        l.units = QStringLiteral("次");
        l.orderedBy = Demo::Dept1;
        l.performedBy = Demo::LabDept;
        l.costs = Currency(20) * double(l.quantity);
        l.charges = l.costs;
        lines.push_back(l);
    }
    Connection& c = Database::connection();
    const qint64 lastItem = c.execute(QStringLiteral("select max(item_no) from inpbill.dbo.inp_bill_detail"
                                                     " where patient_id = ? and visit_id = 1"),
                                      {patient->patientId})
                                .Fields(0)
                                .Value()
                                .toLongLong();
    const QVariant charged = c.execute(QStringLiteral("select total_charges from inpadm.dbo.pats_in_hospital"
                                                      " where patient_id = ? and visit_id = 1"),
                                       {patient->patientId})
                                 .Fields(0)
                                 .Value();
    const auto takeBack = [patient, lastItem, charged] {
        Connection& c = Database::connection();
        c.execute(QStringLiteral("delete from inpbill.dbo.inp_bill_detail where patient_id = ? and visit_id = 1"
                                 " and item_no > ?"),
                  {patient->patientId, lastItem});
        c.execute(QStringLiteral("update inpadm.dbo.pats_in_hospital set total_charges = ?"
                                 " where patient_id = ? and visit_id = 1"),
                  {charged, patient->patientId});
    };
    return {[patient, lines, takeBack] {
        qint64 saved = 0;
        const ChargeSheet::SaveOutcome outcome = ChargeSheet::sendNewBillLines(
            *patient, patient->bedNo, Demo::OperatorName, lines, [&](int, qint32) { ++saved; });
        // Taken back also when the save stopped part way (the store busy
        // past its wait under a slow tool): the next run meets the same bill.
        takeBack();
        if (outcome.failure)
            throw std::runtime_error(outcome.failure->Description.toStdString());
        return saved;
    }};
}

// The fee detail query listing a patient's whole bill in its grid: the
// patient loaded by id first, as a nurse does before 查询.
Call feeDetailWhole(const QString& patient)
{
    auto window = std::make_shared<frmbrfbcx>();
    window->Option2->setChecked(true);
    window->mskBedNo->setText(patient);
    bool cancel = false;
    window->mskBedNo_Validate(cancel);
    window->dtStartDate->setDate(QDate(2000, 1, 1));
    window->dtEndDate->setDate(HospitalStore::now().date());
    return {[window] {
        window->cbQuery_Click();
        return qint64(window->grdCosts->Rows() - 1);
    }};
}

// The workload table of the first department over the last month (病人费用台帐,
// 按核算项目: every bill line of the period): the statistics procedure, the
// table computed and shown.
Call workloadMonth()
{
    gLaunch.DeptCode = Demo::Dept1;
    auto window = std::make_shared<frmQryMoneyDep>();
    const QDate today = HospitalStore::now().date();
    window->DTPStart->setDateTime(today.addMonths(-1).startOfDay());
    window->DTPEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    window->OptAllMoney->setChecked(true);
    return {[window] {
        window->cmdQuery_Click();
        return qint64(window->table().rows() - WorkloadTable::FirstResultRow);
    }};
}

}  // namespace HospitalBench
