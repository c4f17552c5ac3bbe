#include "servers/OrdersAssistant.h"

#include "db/Connection.h"
#include "servers/RowShape.h"
#include "platform/StoredValues.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <limits>

using namespace RowShape;

QString OrdersAssistant::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// -9999 in a patient's limit means: the hospital's amount applies.
const Currency HospitalLimit = Currency(-9999);

// Valid money (可用金额) is not stored: it is what the patient paid in minus
// what has been charged, so every member that shows it agrees.
ValueFn validMoney() { return moneyDifference(QStringLiteral("prepayments"), QStringLiteral("total_charges")); }

// One in-patient as every bed and id lookup returns him, under the names
// their callers read.
const char* const PatientSelect =
    "select p.patient_id, p.visit_id, m.mr_no, p.bed_no, w.dept_name as ward_name,"
    " d.dept_name, p.dept_code, m.name, m.sex, m.birth_date, p.diagnosis, p.nursing_class,"
    " p.patient_condition, p.doctor_in_charge, p.operating_date, p.admission_date_time,"
    " p.prepayments, p.total_charges, p.usable_money, p.charge_type, p.settled_indicator"
    " from inpadm.dbo.pats_in_hospital p"
    " left outer join inpadm.dbo.patient_master m on m.patient_id = p.patient_id"
    " left outer join hiscomm.dbo.dept_dict d on d.dept_code = p.dept_code"
    " left outer join hiscomm.dbo.dept_dict w on w.dept_code = p.ward_code";

const Shape& inPatientColumns()
{
    static const Shape columns{
        {"Patient_Id", text("patient_id")},
        {"visit_id", integer("visit_id")},
        {"MR_NO", text("mr_no")},
        {"bed_no", text("bed_no")},
        {"Ward_Name", text("ward_name")},
        {"dept_name", text("dept_name")},
        {"Dept_Code", text("dept_code")},
        {"Name", text("name")},
        {"sex", text("sex")},
        {"birth_date", dateTime("birth_date")},
        {"Diagnosis", text("diagnosis")},
        {"Nursing_Class", text("nursing_class")},
        {"Patient_Condition", text("patient_condition")},
        {"Doctor_In_Charge", text("doctor_in_charge")},
        {"Operating_Time", dateTime("operating_date")},
        {"Admission_Time", dateTime("admission_date_time")},
        {"PrepayMents", money("prepayments")},
        {"Total_Charges", money("total_charges")},
        {"Valid_Money", validMoney()},
        {"UsableMoney", money("usable_money")},
        {"charge_type", text("charge_type")},
        // Null means settled to its reader, so it stays as stored.
        {"Settled_Indicator", asIs("settled_indicator")},
    };
    return columns;
}

}  // namespace

Recordset inPatientRows(const QString& where, const QVariantList& params)
{
    return inPatientColumns().project(
        Database::connection().execute(QString::fromLatin1(PatientSelect) + where, params));
}

namespace {

// Every bed of the ward, the empty ones too: the bed list is the driving
// table and the patient joins it where one lies in the bed.
QString wardBedSql()
{
    return QStringLiteral(
        "select b.bed_no, b.unit, b.action, m.name, m.sex, m.birth_date, m.card_no,"
        " p.patient_id, p.visit_id, p.patient_condition, p.nursing_class,"
        " p.admission_date_time, p.operating_date, p.doctor_in_charge, p.diagnosis,"
        " p.prepayments, p.total_charges, p.charge_type, p.dept_code, p.alert_limit,"
        " p.stop_limit, p.usable_money"
        " from inpadm.dbo.bed_rec b"
        " left outer join inpadm.dbo.pats_in_hospital p"
        " on p.ward_code = b.ward_code and p.bed_no = b.bed_no"
        " left outer join inpadm.dbo.patient_master m on m.patient_id = p.patient_id"
        " where b.ward_code = ?"
        " order by b.serial_no, b.bed_no");
}

const Shape& wardBedColumns()
{
    static const Shape columns{
        {"BedNO", text("bed_no")},
        {"Name", text("name")},
        {"sex", text("sex")},
        {"PatID", text("patient_id")},
        {"VisitID", integer("visit_id")},
        {"Unit", text("unit")},
        {"Condition", text("patient_condition")},
        {"NurseClass", text("nursing_class")},
        {"AdmDate", dateTime("admission_date_time")},
        {"OperDate", dateTime("operating_date")},
        {"DoctorInCh", text("doctor_in_charge")},
        {"Diagnosis", text("diagnosis")},
        {"birthday", dateTime("birth_date")},
        {"Action", text("action")},
        {"PrePays", money("prepayments")},
        {"TotalCharges", money("total_charges")},
        {"ChargeType", text("charge_type")},
        {"ValidMoney", validMoney()},
        {"deptcode", text("dept_code")},
        {"AlertLimit", money("alert_limit", HospitalLimit)},
        {"StopLimit", money("stop_limit", HospitalLimit)},
        {"UsableMoney", money("usable_money")},
        {"CardNo", text("card_no")},
    };
    return columns;
}

}  // namespace

Recordset OrdersAssistant::GetWardBedPat(const QString& wardCode)
{
    return wardBedColumns().project(Database::connection().execute(wardBedSql(), {wardCode}));
}

void OrdersAssistant::GetWardBedPat(const QString& wardCode, const std::function<void(const FieldNames& fields)>& fields,
                                    const std::function<void(ShapedRow& row)>& row)
{
    wardBedColumns().eachRow(Database::connection(), wardBedSql(), {wardCode}, fields, row);
}

Recordset OrdersAssistant::GetPatWithBed(const QString& wardCode, const QString& bedNo)
{
    return inPatientRows(QStringLiteral(" where p.ward_code = ? and p.bed_no = ?"), {wardCode, bedNo});
}

Recordset OrdersAssistant::GetPatWithId(const QString& patientId)
{
    return inPatientRows(QStringLiteral(" where p.patient_id = ?"), {patientId});
}

Recordset OrdersAssistant::RetBedPatient(const QString& wardCode, const QString& bedNo)
{
    return GetPatWithBed(wardCode, bedNo);
}

Recordset OrdersAssistant::GetPatWithIdNew(const QString& patientId, qint16 visitId)
{
    return inPatientRows(QStringLiteral(" where p.patient_id = ? and p.visit_id = ?"),
                         {patientId, int(visitId)});
}

namespace {

using ForecastKey = std::pair<qint32, qint32>;

// The patient's charge lines the forecast counts, each handed to
// `add(key, part, charge, place)` with its order's key, the part of the
// forecast it adds to, its charge and where its price is stored (for a sum
// that would leave the money's range, see storedSum), in key order; a
// line that cannot be read is noted (see StoredValueFaults) and left out.
template <class Add>
void forecastLines(const QString& patientId, qint16 visitId, Add&& add)
{
    // The forecast is computed from the orders rather than kept in a table of
    // its own, so it can never disagree with them:
    //   Yc  long-term orders being executed: one day of their charge lines
    //       (the lines hold the quantities of one day);
    //   Yl  temporary orders verified (executing, or done: a verified
    //       temporary order is stopped at once) that have no bill line yet;
    //   Yx  new orders, not yet verified: their charge lines.
    // Orders marked 不计价 bring nothing; stopped and cancelled ones neither.
    // The orders lead (the embedded store keeps the order of a cross join):
    // the patient's orders are read in key order and only those the forecast
    // counts look up their charge lines, which then come in the order asked
    // for without a sort.
    // The lines are taken as they are read, with no set of them in between;
    // each cell is converted as the set's fields would convert it.
    using Forecast = OrdersAssistant::Forecast;
    // A line whose quantity, price, worth, order numbers, status or kind
    // cannot be read is noted where a scope lives and left out of the sums:
    // what it would bring is not known, and a 0 in its place would pass for
    // it. Without a scope the failure is raised, naming where it is stored.
    const auto place = [](RowCells& cells, int column, const char* name) {
        const QString origin = cells.origin(column);
        return origin.isEmpty() ? QString::fromLatin1(name) : origin;
    };
    auto whole = [&place](RowCells& cells, int column, const char* name) -> std::optional<qint32> {
        qlonglong n = 0;
        if (cells.integer(column, n) && n >= std::numeric_limits<qint32>::min()
            && n <= std::numeric_limits<qint32>::max())
            return qint32(n);
        const QVariant v = cells.value(column);
        return readStored<std::optional<qint32>>(place(cells, column, name), v, std::nullopt,
                                                 [&] { return FieldValue::Lng(v); });
    };
    // A quantity is mostly stored as a number: it is taken as it is, as
    // the general conversion would give it.
    auto quantity = [](const QVariant& amount) {
        if (amount.typeId() == QMetaType::Double)
            if (const double d = *static_cast<const double*>(amount.constData()); std::isfinite(d))
                return d;
        return FieldValue::Dbl(amount);
    };
    enum { OrderNo, SubNo, Repeat, Status, Amount, Price };
    Database::connection().eachRow(
        QStringLiteral(
            "select o.order_no, o.order_sub_no, o.repeat_indicator, o.order_status,"
            " c.amount, c.price"
            " from ordadm.dbo.orders o cross join ordadm.dbo.order_costs c"
            " where o.patient_id = ? and o.visit_id = ?"
            " and c.patient_id = o.patient_id and c.visit_id = o.visit_id"
            " and c.order_no = o.order_no and c.order_sub_no = o.order_sub_no"
            " and (o.billing_attr is null or o.billing_attr <> 3)"
            " and (o.order_status = 1"
            " or (o.order_status = 2 and o.repeat_indicator = 0)"
            " or (o.order_status in (2, 3) and o.repeat_indicator = 1 and not exists"
            " (select 1 from inpbill.dbo.inp_bill_detail b"
            " where b.patient_id = o.patient_id and b.visit_id = o.visit_id"
            " and b.order_no = o.order_no and b.order_sub_no = o.order_sub_no)))"
            " order by o.order_no, o.order_sub_no, c.item_no"),
        {patientId, int(visitId)}, [](const FieldNames&) {},
        [&](RowCells& cells) {
            const std::optional<qint32> orderNo = whole(cells, OrderNo, "order_no");
            const std::optional<qint32> subNo = whole(cells, SubNo, "order_sub_no");
            const std::optional<qint32> status = whole(cells, Status, "order_status");
            const std::optional<qint32> repeat = whole(cells, Repeat, "repeat_indicator");
            if (!orderNo || !subNo || !status || !repeat)
                return;
            const ForecastKey key{*orderNo, *subNo};
            // A quantity stored as a finite number is the one the general
            // reading gives, without a value made of it.
            double amount = 0;
            const bool counted = cells.real(Amount, amount) && std::isfinite(amount);
            const QVariant amountValue = counted ? QVariant() : cells.value(Amount);
            Currency price;
            const bool priced = cells.money(Price, price);  // an amount, never null
            const QVariant priceValue = priced ? QVariant() : cells.value(Price);
            if ((!counted && (amountValue.isNull() || !amountValue.isValid()))
                || (!priced && (priceValue.isNull() || !priceValue.isValid())))
                return;
            const auto placeOf = [&](int column, const char* name) { return place(cells, column, name); };
            if (!counted) {
                const std::optional<double> read = readStored<std::optional<double>>(
                    placeOf(Amount, "amount"), amountValue, std::nullopt, [&] { return quantity(amountValue); });
                if (!read)
                    return;
                amount = *read;
            }
            if (!priced) {
                const std::optional<Currency> read = readStored<std::optional<Currency>>(
                    placeOf(Price, "price"), priceValue, std::nullopt, [&] { return FieldValue::Cur(priceValue); });
                if (!read)
                    return;
                price = *read;
            }
            const std::optional<Currency> charge = storedWorth([&] { return placeOf(Price, "price"); }, price, amount);
            if (!charge)
                return;
            Currency Forecast::*part = &Forecast::yl;
            if (*status == 1)
                part = &Forecast::yx;
            else if (*repeat == 0)
                part = &Forecast::yc;
            add(key, part, *charge, [&] { return placeOf(Price, "price"); });
        });
}

// The forecast of each charged order and sub-order, in key order.
std::vector<std::pair<ForecastKey, OrdersAssistant::Forecast>> forecastByOrder(const QString& patientId,
                                                                               qint16 visitId)
{
    using Forecast = OrdersAssistant::Forecast;
    using Key = ForecastKey;
    // The statement sorts the lines by order, so an order's lines follow one
    // another and its entry is the last one made: the entries stand in key
    // order as they are made, without a tree's node and search a line.
    std::vector<std::pair<Key, Forecast>> byOrder;
    auto entryOf = [&byOrder](const Key& key) -> Forecast& {
        if (byOrder.empty() || byOrder.back().first < key)
            return byOrder.emplace_back(key, Forecast{}).second;
        if (byOrder.back().first == key)
            return byOrder.back().second;
        // A line out of that order (a backend that sorts otherwise) still
        // finds its order's entry.
        const auto at = std::lower_bound(byOrder.begin(), byOrder.end(), key,
                                         [](const auto& entry, const Key& k) { return entry.first < k; });
        if (at != byOrder.end() && at->first == key)
            return at->second;
        return byOrder.insert(at, {key, Forecast{}})->second;
    };
    forecastLines(
        patientId, visitId,
        [&](const Key& key, Currency Forecast::*part, Currency charge, auto&& place) {
            Forecast& entry = entryOf(key);
            const std::optional<Currency> sum = storedSum(place, entry.*part, charge);
            if (sum)
                entry.*part = *sum;
        });
    return byOrder;
}

}  // namespace

Recordset OrdersAssistant::GetForcastMoney(const QString& patientId, qint16 visitId)
{
    const auto byOrder = forecastByOrder(patientId, visitId);
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(byOrder.size());
    for (const auto& [key, f] : byOrder) {
        rows.push_back({qlonglong(key.first), qlonglong(key.second), QVariant::fromValue(f.yc),
                        QVariant::fromValue(f.yl), QVariant::fromValue(f.yx)});
    }
    return Recordset({"order_no", "order_sub_no", "Yc", "Yl", "Yx"}, std::move(rows));
}

OrdersAssistant::Forecast OrdersAssistant::GetForcastTotals(const QString& patientId, qint16 visitId)
{
    // The sums only: every line is added where its order's entry would take
    // it, without an entry made for each order.
    Forecast total;
    forecastLines(
        patientId, visitId,
        [&total](const ForecastKey&, Currency Forecast::*part, Currency charge, auto&& place) {
            const std::optional<Currency> sum = storedSum(place, total.*part, charge);
            if (sum)
                total.*part = *sum;
        });
    return total;
}

void OrdersAssistant::orderprintdel(const QString& patientId, qint16& visitId, qint16 sheetType)
{
    // The printing program hands the id over untrimmed here and trimmed to
    // OrderPrintAdd: the record is the trimmed id's, or the new lines would
    // collide with the old ones that were never cleared.
    Connection& c = Database::connection();
    Transaction t(c);
    c.execute(QStringLiteral("delete from ordadm.dbo.order_print_record"
                             " where patient_id = ? and visit_id = ? and sheet_type = ?"),
              {patientId.trimmed(), int(visitId), int(sheetType)});
    t.commit();
}

void OrdersAssistant::OrderPrintAdd(const QString& patientId, qint16 visitId, qint16 orderNo,
                                    qint16 orderSubNo, const QString& orderText,
                                    const QString& printDate, const QString& sheetType,
                                    float printMark, const QString& mark1, const QString& mark2,
                                    const QString& mark3, qint16 lineNo)
{
    // The sheet type arrives as text; the record keys it as a number, as the
    // clearing member does, so that both agree on what belongs together.
    bool ok = false;
    const int type = sheetType.trimmed().toInt(&ok);
    if (!ok)
        throw AppError(ErrNo::TypeMismatch, QString::fromLatin1(ProgId),
                       QStringLiteral("OrderPrintAdd: 医嘱单类型无效 '%1'").arg(sheetType));
    const QDate date = QDate::fromString(printDate.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw AppError(ErrNo::TypeMismatch, QString::fromLatin1(ProgId),
                       QStringLiteral("OrderPrintAdd: 打印日期无效 '%1'").arg(printDate));

    Connection& c = Database::connection();
    Transaction t(c);
    c.execute(QStringLiteral("insert into ordadm.dbo.order_print_record"
                             " (patient_id, visit_id, sheet_type, line_no, order_no, order_sub_no,"
                             " order_text, print_date, print_mark, mark1, mark2, mark3)"
                             " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {patientId, int(visitId), type, int(lineNo), int(orderNo), int(orderSubNo), orderText,
               date, double(printMark), mark1, mark2, mark3});
    t.commit();
}

void OrdersAssistant::BeginPrintRecord()
{
    if (!printRecord_)
        printRecord_ = std::make_unique<Transaction>(Database::connection());
}

void OrdersAssistant::CommitPrintRecord()
{
    if (!printRecord_)
        return;
    // A failed commit leaves the guard in place, so the release rolls back.
    printRecord_->commit();
    printRecord_.reset();
}
