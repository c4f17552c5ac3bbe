/*
 * Turns rows of ordadm.dbo.orders into OrderLine values and those into the order grid's cell
 * texts, and builds the bound statements that read them. readOrderLines makes a LineReader from a
 * statement's field names and reads every row through it. cellText and its helpers then give each
 * column's text, which showsAsStored also compares. The functions that work out an action's rows
 * take a span of lines with the grid row of the first one, so each row they return is firstRow
 * plus the line's index.
 */
#include "orders/OrderListRules.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/SQLExcute.h"

#include <algorithm>

namespace OrderList {

std::optional<OleColor> statusColor(const SysParam& params, int status, const QString& typeCell)
{
    // Only the text "0" counts as long-term, so an empty type cell, as on a sub-order row, takes
    // the temporary colour when executing or stopped.
    const bool longTerm = typeCell == QLatin1String("0");
    switch (status) {
    case StatusNew:
        return params.NewOrderColor;
    case StatusExecuting:
        return longTerm ? params.LongExecColor : params.TempOrderColor;
    case StatusStopped:
        return longTerm ? params.LongStopColor : params.TempOrderColor;
    case StatusCancelled:
        return params.CancelledColor;
    default:
        return std::nullopt;
    }
}

std::optional<OleColor> markerColor(const SysParam& params, const OrderLine& line)
{
    // The type goes in as its cell text, so a line with no type is coloured as temporary.
    return statusColor(params, line.statusValue(), cellText(line, ColType));
}

namespace {

QString numberText(const std::optional<int>& n)
{
    // No value gives an empty cell, not "0".
    return n ? QString::number(*n) : QString();
}

}  // namespace

QString gridTime(const QDateTime& time)
{
    return shownTimeText(time, u"yyyy-MM-dd HH:mm");
}

QDateTime shownTime(const QDateTime& time)
{
    // A no-date value becomes an invalid QDateTime; any other loses its seconds and milliseconds,
    // so 08:30:45 shows as 08:30.
    if (isNoDate(time))
        return QDateTime();
    return QDateTime(time.date(), QTime(time.time().hour(), time.time().minute()));
}

QString orderTextCell(const QString& orderText, const QString& freqDetail)
{
    const QString detail = Trim(freqDetail);
    // Without a detail the text comes back as read, untrimmed; with one both are trimmed, e.g.
    // "Inj " and " q8h" give "Inj【q8h】".
    if (detail.isEmpty())
        return orderText;
    return Trim(orderText) + QStringLiteral("【") + detail + QStringLiteral("】");
}

QString doseCell(const std::optional<double>& dosage, const QString& dosageUnit)
{
    const double value = dosage.value_or(0);
    // A Null dose reads as 0 and, like a negative one, gives an empty cell; the negated test also
    // empties a NaN.
    if (!(value > 0))
        return QString();
    // Doses of 1 and above go through CStr; smaller ones through "0.###", which keeps at most
    // three decimals, e.g. 0.3333 gives "0.333".
    if (value >= 1)
        return Trim(CStr(value)) + dosageUnit;
    return Trim(Format(value, QStringLiteral("0.###"))) + dosageUnit;
}

QString billedCell(double billingAttr, const QVariant& totalCosts)
{
    // Attribute 1 shows the amount as text, 2 shows 自带药, and any other value, including a Null
    // read as 0, shows 不计价.
    if (billingAttr == 1)
        return textOrEmpty(totalCosts);
    if (billingAttr == 2)
        return QStringLiteral("自带药");
    return QStringLiteral("不计价");
}

QString cellText(const OrderLine& line, int col)
{
    switch (col) {
    case ColMarker:
        // The marker follows the class cell, as isMainOrder does, not the sub number.
        return line.isMainOrder() ? Marker : QString();
    case ColType:
        return numberText(line.type);
    case ColClass:
        return line.orderClass;
    case ColStart:
        return gridTime(line.start);
    case ColText:
        return orderTextCell(line.orderText, line.freqDetail);
    case ColDose:
        return doseCell(line.dosage, line.dosageUnit);
    case ColRoute:
        return line.route;
    case ColFrequency:
        return line.frequency;
    case ColStop:
        return gridTime(line.stop);
    case ColOrderNo:
        return QString::number(line.orderNo);
    case ColSubNo:
        return QString::number(line.subNo);
    case ColStatus:
        return numberText(line.status);
    case ColAppNo:
        return line.appNo;
    case ColBilled:
        return billedCell(line.billingAttr, line.totalCosts);
    case ColStopNurse:
        return line.stopNurse;
    case ColSubmitted:
        return gridTime(line.submitted);
    case ColOrderedBy:
        return line.orderedBy;
    default:
        // Any column without a case here shows empty.
        return QString();
    }
}

const QStringList& gridFields()
{
    // In the order of Field.
    static const QStringList fields = {
        QStringLiteral("order_sub_no"), QStringLiteral("Repeat_Indicator"), QStringLiteral("Order_CLass"),
        QStringLiteral("start_time"),   QStringLiteral("freq_detail"),      QStringLiteral("Order_Text"),
        QStringLiteral("Dosage"),       QStringLiteral("dosage_unit"),      QStringLiteral("order_no"),
        QStringLiteral("order_status"), QStringLiteral("app_No"),           QStringLiteral("billing_attr"),
        QStringLiteral("Total_Costs"),  QStringLiteral("Administration"),   QStringLiteral("Frequency"),
        QStringLiteral("stop_time"),    QStringLiteral("stop_nurse"),       QStringLiteral("Up_Time"),
        QStringLiteral("Ordered_by")};
    // Built on first call; each name's position must match the Field enum, since LineReader
    // indexes the looked-up positions by Field.
    return fields;
}

namespace {

// Indexes into gridFields() and into LineReader's positions; FieldCount is the number of fields,
// not a field.
enum Field {
    SubNo, Repeat, Class, Start, FreqDetail, Text, Dosage, DosageUnit, OrderNo, Status, AppNo, BillingAttr,
    TotalCosts, Route, Frequency, Stop, StopNurse, UpTime, OrderedBy, FieldCount
};

// One row of an orders statement read into its line, the fields found once
// among the statement's names.
class LineReader
{
public:
    // Positions are found once per statement, so each row is then read by index rather than by
    // name.
    explicit LineReader(const FieldNames& names) : at_(RowCells::positions(names, gridFields())) {}

    OrderLine read(RowCells& row) const
    {
        OrderLine line;
        line.subNo = qint32(number(row, SubNo).value_or(0));
        line.orderNo = qint32(number(row, OrderNo).value_or(0));
        line.status = number(row, Status);
        // Here a main order is sub number 1, while isMainOrder tests the class cell; the fields
        // below are filled only for it, so sub-order rows keep them empty as the grid shows them.
        const bool main = line.subNo == 1;
        if (main) {
            line.type = number(row, Repeat);
            line.orderClass = text(row, Class);
            line.start = time(row, Start);
            line.route = text(row, Route);
            line.frequency = text(row, Frequency);
            // Stop time and stop nurse are read only for a stopped order; any other order shows
            // neither even when the store holds them.
            if (line.status == StatusStopped) {
                line.stop = time(row, Stop);
                line.stopNurse = text(row, StopNurse);
            }
            line.submitted = time(row, UpTime);
            line.orderedBy = text(row, OrderedBy);
        }
        line.orderText = text(row, Text);
        line.freqDetail = text(row, FreqDetail);
        line.dosage = real(row, Dosage);
        line.dosageUnit = text(row, DosageUnit);
        line.appNo = text(row, AppNo);
        // A Null attribute becomes 0, which billedCell shows as not charged.
        line.billingAttr = real(row, BillingAttr).value_or(0);
        // Only a billed order shows its amount.
        if (line.billingAttr == 1)
            line.totalCosts = row.value(at_[TotalCosts]);
        return line;
    }

private:
    QString text(RowCells& row, Field f) const { return row.textOrEmpty(at_[f]); }
    // A number field as its cell's text is read: Null is none.
    std::optional<int> number(RowCells& row, Field f) const
    {
        const std::optional<double> n = row.leadingNumber(at_[f]);
        // The int conversion truncates toward zero, e.g. 2.9 gives 2.
        return n ? std::optional<int>(int(*n)) : std::nullopt;
    }
    // A number field as the store gives it; none for Null. A text that is no
    // number fails the read.
    std::optional<double> real(RowCells& row, Field f) const { return row.number(at_[f]); }
    QDateTime time(RowCells& row, Field f) const { return row.time(at_[f]); }

    // Column positions in the statement, indexed by Field.
    std::vector<int> at_;
};

}  // namespace

std::vector<OrderLine> readOrderLines(SQLExcute& sql, const BoundSql& query)
{
    // The reader exists only once the names callback has run, so the row callback relies on
    // EachRowOfSQLText giving the names before any row.
    std::optional<LineReader> reader;
    std::vector<OrderLine> lines;
    sql.EachRowOfSQLText(
        query.text, query.params, [&](const FieldNames& names) { reader.emplace(names); },
        [&](RowCells& row) { lines.push_back(reader->read(row)); });
    return lines;
}

TypeFilter typeFilterOf(std::optional<int> orderType)
{
    // No type gives long-term only, 1 temporary only, and 0 or any other number both.
    if (!orderType)
        return TypeFilter::LongTerm;
    return *orderType == 1 ? TypeFilter::Temporary : TypeFilter::Both;
}

namespace {

QString ordersFrom(ReadLock lock = ReadLock::None)
{
    // The lock's table hint sits between the table name and Where, so every statement built on
    // this reads with the same hint.
    return QStringLiteral("Select * from ordAdm.dbo.Orders") + tableHint(lock)
           + QStringLiteral(" Where Patient_Id = ? and Visit_ID = ?");
}

const QString OrdersSort = QStringLiteral(" order by order_no,order_sub_no");

}  // namespace

BoundSql ordersQuery(const QString& patientId, qint16 visitId, TypeFilter type, std::optional<int> status,
                     const QString& classText, ReadLock lock)
{
    // Values are appended in the order of their '?' markers: patient, visit, then status and class
    // where they apply.
    BoundSql sql{ordersFrom(lock), {patientId, int(visitId)}};
    if (type == TypeFilter::LongTerm)
        sql.text += QStringLiteral(" and repeat_Indicator = 0");
    else if (type == TypeFilter::Temporary)
        sql.text += QStringLiteral(" and repeat_Indicator = 1");
    if (status) {
        sql.text += QStringLiteral(" and Order_Status = ?");
        sql.params << *status;
    }
    // The blank test trims but the bound class does not, so a class is matched as given.
    if (classText != QStringLiteral("全部") && !Trim(classText).isEmpty()) {
        sql.text += QStringLiteral(" and order_class=?");
        sql.params << classText;
    }
    sql.text += OrdersSort;
    return sql;
}

BoundSql oneOrderQuery(const QString& patientId, qint16 visitId, qint32 orderNo, qint32 subNo, ReadLock lock)
{
    return {ordersFrom(lock) + QStringLiteral(" and order_no = ? and order_sub_no = ?"),
            {patientId, int(visitId), orderNo, subNo}};
}

BoundSql todayOrdersQuery(const QString& patientId, qint16 visitId, const QDate& day)
{
    // The day's bounds are text from 00:00:00 to 23:59:59, both included; an order matches when
    // its start or its stop lies within them, so one started earlier and stopped that day matches
    // by its stop.
    const QString d = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QString from = d + QStringLiteral(" 00:00:00");
    const QString to = d + QStringLiteral(" 23:59:59");
    return {ordersFrom() + QStringLiteral(" and ((start_time between ? and ?) or (stop_time between ? and ?))") +
                OrdersSort,
            {patientId, int(visitId), from, to, from, to}};
}

BoundSql returnedDrugOrdersQuery(const QString& patientId, qint16 visitId)
{
    // Only item classes A and B with a negative amount count, and the join repeats an order once
    // for each such bill line; the patient id is trimmed here, unlike in the other statements.
    return {QStringLiteral("select ord.* From ordadm.dbo.orders ord,inpbill.dbo.inp_bill_detail Inp "
                           " Where inp.item_class in ('A','B') and inp.amount<0 "
                           " and inp.patient_id=? and inp.visit_id=?"
                           " and (ord.patient_id=inp.patient_id and ord.visit_id=inp.visit_id"
                           " and ord.order_no=inp.order_no and ord.order_sub_no=inp.order_sub_no)"),
            {Trim(patientId), int(visitId)}};
}

BoundSql operatorQuery(const QString& operatorName, const QString& deptCode)
{
    return {QStringLiteral("SELECT emp_no,b.dept_name FROM [hiscomm].[dbo].[staff_dict] a,[hiscomm].[dbo].[dept_dict] b "
                           "where a.dept_code = b.dept_code and name=? and a.dept_code=?"),
            {operatorName, deptCode}};
}

OleColor moneyStateColor(const SysParam& params, MoneyState state)
{
    switch (state) {
    case MoneyState::Stop:
        return params.MoneyStopColor;
    case MoneyState::Alert:
        return params.MoneyAlertColor;
    case MoneyState::Ok:
    // An amount that could not be read is below no limit: the frame claims
    // nothing of it, the box naming the amount tells the nurse.
    case MoneyState::Unknown:
        break;
    }
    // Reached by Ok and Unknown alike.
    return params.MoneyOkColor;
}

QString moneyText(Currency amount)
{
    // Thousands separated and two decimals, e.g. 1234.5 gives "1,234.50".
    return Format(QVariant::fromValue(amount), QStringLiteral("#,###.00"));
}

bool ownDepartment(const QString& orderedByCell, const QString& deptCode)
{
    // Only the cell is trimmed, so the department code has to come without padding to match.
    return Trim(orderedByCell) == deptCode;
}

std::vector<StatusChange> verifyChanges(std::span<const OrderLine> rows, int firstRow, double orderNo)
{
    std::vector<StatusChange> changes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const OrderLine& r = rows[i];
        // Rows of every other order are skipped.
        if (r.orderNo != orderNo)
            continue;
        // A sub-order row has no type, so it gets 2 even under a temporary order; only the main
        // row of a temporary order gets 3.
        const int status = r.type == 1 ? StatusStopped : StatusExecuting;
        changes.push_back({firstRow + int(i), status, r.subNo == 1});
    }
    return changes;
}

std::vector<int> stopAllRows(std::span<const OrderLine> rows, int firstRow)
{
    std::vector<int> marked;
    for (size_t i = 0; i < rows.size(); ++i) {
        const OrderLine& r = rows[i];
        // Main rows by their class cell, with type 0 and status 2; their sub-order rows are not
        // returned.
        if (r.isMainOrder() && r.type == 0 && r.statusValue() == StatusExecuting)
            marked.push_back(firstRow + int(i));
    }
    return marked;
}

int deleteSpan(std::span<const OrderLine> rows, int selectedIndex)
{
    // With lines main, sub, sub, main: index 0 gives 3, index 1 gives 1, index 3 gives 1, and an
    // index outside the lines gives 0.
    if (selectedIndex < 0 || selectedIndex >= int(rows.size()))
        return 0;
    if (!rows[size_t(selectedIndex)].isMainOrder())
        return 1;
    int span = 1;
    while (selectedIndex + span < int(rows.size()) && !rows[size_t(selectedIndex + span)].isMainOrder())
        ++span;
    return span;
}

std::vector<int> actedRows(std::span<const OrderLine> rows, int firstRow, double orderNo, double subNo)
{
    std::vector<int> acted;
    for (size_t i = 0; i < rows.size(); ++i) {
        const OrderLine& r = rows[i];
        // Sub number 1 matches every row of the order; order 7 with sub number 2 matches only its
        // 7/2 row.
        if (r.orderNo == orderNo && (subNo == 1 || r.subNo == subNo))
            acted.push_back(firstRow + int(i));
    }
    return acted;
}

bool showsAsStored(const OrderLine& shown, const OrderLine& stored)
{
    static constexpr Column content[] = {ColType,      ColClass, ColStart,  ColText,   ColDose,
                                         ColDoseUnit,  ColRoute, ColFrequency, ColBilled, ColOrderedBy};
    // As the row shows each: a dose of another type or a time read another
    // way that shows the same is the same.
    const auto same = [&](Column c) { return cellText(shown, c) == cellText(stored, c); };
    // Past new, a sub-order row always counts as matching and a main row needs only its status
    // cell to agree.
    if (shown.statusValue() != StatusNew)
        return !shown.isMainOrder() || same(ColStatus);
    // A new order must agree in its status and in every content column.
    return same(ColStatus) && std::all_of(std::begin(content), std::end(content), same);
}

}  // namespace OrderList
