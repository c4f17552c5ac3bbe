#include "servers/InpBilling.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/StoredValues.h"
#include "platform/VbValue.h"
#include "servers/FeeRateRule.h"
#include "servers/MoneyRange.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void raiseOverflow(const char* source)
{
    throw AppError(6, QString::fromLatin1(source), QStringLiteral("溢出"));
}

}  // namespace

BillQuantity BillQuantity::of(float sent)
{
    return ofStored(double(sent));
}

BillQuantity BillQuantity::ofStored(double stored)
{
    const double scaled = std::round(stored * 10000.0);
    if (!std::isfinite(scaled) || std::abs(scaled) > 9e15)
        raiseOverflow("BillQuantity");
    BillQuantity q;
    q.tenThousandths_ = qint64(scaled);
    return q;
}

QString BillQuantity::toString() const
{
    // The same four places as money, written the same way.
    return Currency::fromRaw(tenThousandths_).toString();
}

Currency billAmount(Currency price, BillQuantity quantity, double rate)
{
    // The rate as the decimal of up to seven places that the hospital's
    // percentages and coefficients are; the product then in units of 10^-15
    // yuan (price and quantity in ten-thousandths each), exact.
    const double scaledRate = std::round(rate * 1e7);
    if (!std::isfinite(scaledRate) || std::abs(scaledRate) > 1e15)
        raiseOverflow("billAmount");
    __int128 product = 0;
    if (__builtin_mul_overflow(__int128(price.raw()), __int128(quantity.tenThousandths()), &product)
        || __builtin_mul_overflow(product, __int128(qint64(scaledRate)), &product))
        raiseOverflow("billAmount");
    constexpr __int128 perCent = __int128(10'000'000'000'000LL);
    const __int128 magnitude = product < 0 ? -product : product;
    const __int128 cents = (magnitude + perCent / 2) / perCent;
    if (cents > __int128(std::numeric_limits<qint64>::max() / 100))
        raiseOverflow("billAmount");
    return Currency::fromRaw((product < 0 ? -qint64(cents) : qint64(cents)) * 100);
}

bool underACent(Currency costs, BillQuantity quantity)
{
    return quantity.tenThousandths() != 0 && costs.raw() > -100 && costs.raw() < 100;
}

Currency chargedAmount(Currency costs, double feeRate)
{
    return billAmount(costs, BillQuantity::ofStored(1), feeRate);
}

QString InpBillBus::progId() const { return QString::fromLatin1(ProgId); }
QString InpAcctRule::progId() const { return QString::fromLatin1(ProgId); }

namespace {

[[noreturn]] void refuse(const char* source, const QString& description)
{
    throw AppError(-1, QString::fromLatin1(source), description);
}

// The visit's account row; refused when it is not in hospital or settled
// (a settled stay takes no change of its account).
void requireOpenVisit(Connection& c, const char* source, const QString& patientId, qint16 visitId)
{
    Recordset rs = c.execute(QStringLiteral("select settled_indicator from inpadm.dbo.pats_in_hospital"
                                            " where patient_id = ? and visit_id = ?"),
                             {patientId, int(visitId)});
    if (rs.Eof())
        refuse(source, QStringLiteral("病人%1(住院次数%2)不在院").arg(patientId).arg(visitId));
    const QVariant settled = rs.Fields(0).Value();
    if (settled.isNull() || settled.toInt() == 1)
        refuse(source, QStringLiteral("病人%1(住院次数%2)已结算，不能再改动费用").arg(patientId).arg(visitId));
}

bool operatorHasRight(Connection& c, const QString& operatorName, QChar letter)
{
    Recordset rs = c.execute(QStringLiteral("select rights from hiscomm.dbo.staff_dict where name = ?"),
                             {operatorName.trimmed()});
    for (; !rs.Eof(); rs.MoveNext())
        if (rs.Fields(0).Value().toString().contains(letter))
            return true;
    return false;
}

qint32 nextItemNo(Connection& c, const QString& patientId, qint16 visitId)
{
    Recordset rs = c.execute(QStringLiteral("select max(item_no) from inpbill.dbo.inp_bill_detail"
                                            " where patient_id = ? and visit_id = ?"),
                             {patientId, int(visitId)});
    const QVariant last = rs.Eof() ? QVariant() : rs.Fields(0).Value();
    return (last.isNull() ? 0 : last.toInt()) + 1;
}

struct StoredLine
{
    double amount = 0;
    AccountAmount costs;  // as stored, also out of range
    AccountAmount charges;
    qint32 redNo = 0;
    QString operatorNo;
    QString receiptNo;  // set once the line is settled
};

std::optional<StoredLine> storedLine(Connection& c, const QString& patientId, qint16 visitId, qint32 itemNo)
{
    Recordset rs = c.execute(QStringLiteral("select amount, charges, item_red_no, operator_no, rcpt_no, costs"
                                            " from inpbill.dbo.inp_bill_detail"
                                            " where patient_id = ? and visit_id = ? and item_no = ?"),
                             {patientId, int(visitId), itemNo});
    if (rs.Eof())
        return std::nullopt;
    StoredLine line;
    line.amount = rs.Fields(0).Value().toDouble();
    line.charges = AccountAmount::stored(rs.Fields(1).Value());
    line.redNo = rs.Fields(2).Value().toInt();
    line.operatorNo = rs.Fields(3).Value().toString();
    line.receiptNo = rs.Fields(4).Value().toString().trimmed();
    line.costs = AccountAmount::stored(rs.Fields(5).Value());
    return line;
}

// A hand price: the amount sent per unit; none where it is past the Currency
// range, which no price within the accounts' range ever is.
std::optional<Currency> priceOf(Currency costs, BillQuantity quantity)
{
    // costs ÷ quantity in ten-thousandths of a yuan, exactly, rounded half
    // to even as Currency rounds.
    const __int128 dividend = __int128(costs.raw()) * Currency::Scale;
    const __int128 divisor = quantity.tenThousandths();
    __int128 quotient = dividend / divisor;
    const __int128 remainder = dividend % divisor;
    const auto magnitude = [](__int128 v) { return v < 0 ? -v : v; };
    const __int128 twice = 2 * magnitude(remainder);
    if (twice > magnitude(divisor) || (twice == magnitude(divisor) && quotient % 2 != 0))
        quotient += (dividend < 0) == (divisor < 0) ? 1 : -1;
    if (quotient > std::numeric_limits<qint64>::max() || quotient < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Currency::fromRaw(qint64(quotient));
}

bool isDrugClass(const QString& itemClass)
{
    return itemClass == QLatin1String("A") || itemClass == QLatin1String("B");
}

// A drug is charged at the retail price of the pharmacy batch it is
// dispensed from: the price of a usable batch that gives this amount, if any.
std::optional<Currency> batchPriceOf(Connection& c, const QString& code, const QString& itemSize,
                                     BillQuantity quantity, Currency costs)
{
    Recordset rs = c.execute(QStringLiteral("select distinct retail_price from phamstorenew.dbo.pham_stock_table"
                                            " where pham_code = ? and pham_spec = ? and supply_ind = 0"
                                            " and usable_quantity > 0"),
                             {code, itemSize});
    for (; !rs.Eof(); rs.MoveNext()) {
        const Currency price = CCur(rs.Fields(0).Value());
        if (billAmount(price, quantity) == costs)
            return price;
    }
    return std::nullopt;
}

// The patient's fee rate for an item, from the settings the charge sheet
// prices its rows by, read on the account's own connection.
double feeRateOf(Connection& c, const QString& patientId, qint16 visitId, const QString& itemClass,
                 const QString& itemCode)
{
    Recordset patient = c.execute(QStringLiteral("select charge_type from inpadm.dbo.pats_in_hospital"
                                                 " where patient_id = ? and visit_id = ?"),
                                  {patientId, int(visitId)});
    const QString chargeType = patient.Eof() || patient.Fields(0).IsNull() ? QString() : patient.Fields(0).Text();
    FeeRateSettings settings;
    settings.feeTypeMask = [&]() -> qint16 {
        Recordset rs = c.execute(QStringLiteral("select fee_type_mask from hiscomm.dbo.price_list"
                                                " where item_class = ? and item_code = ?"),
                                 {itemClass.trimmed(), itemCode});
        return rs.Eof() || rs.Fields(0).IsNull() ? 0 : rs.Fields(0).Int();
    };
    settings.rateSource = [&]() -> qint16 {
        Recordset rs = c.execute(QStringLiteral("select parame_value from hiscomm.dbo.global_parame_setup"
                                                " where parame_name = ?"),
                                 {QStringLiteral("住院病人费率来源")});
        return rs.Eof() ? 1 : rs.Fields(0).Int();
    };
    settings.percentage = [&]() -> std::optional<qint32> {
        Recordset rs = c.execute(QStringLiteral("select charge_price_indicator from hiscomm.dbo.charge_type_dict"
                                                " where charge_type_name = ?"),
                                 {chargeType.trimmed()});
        return rs.Eof() ? 100 : percentageOf(rs.Fields(0).Text());
    };
    settings.coefficient = [&]() -> float {
        Recordset rs = c.execute(QStringLiteral("select price_coeff from hiscomm.dbo.charge_price_schedule"
                                                " where charge_type = ? and item_class = ?"),
                                 {chargeType.trimmed(), itemClass.trimmed()});
        return rs.Eof() || rs.Fields(0).IsNull() ? 1.0f : float(rs.Fields(0).Dbl());
    };
    // Where the hospital names no rate source the rule knows, the list price.
    return feeRateBy(chargeType, settings).value_or(1.0);
}

QDateTime now()
{
    const QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

// A bound date-time, or a date text in any of the forms the program's callers
// write (ISO, or the regional short date a workstation may still send).
QDateTime dateArgument(const QVariant& value, const char* source)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    try {
        return CDate(value);
    } catch (const AppError&) {
        refuse(source, QStringLiteral("日期“%1”无效").arg(value.toString()));
    }
}

// Every column of a bill line, in the order both writers give them.
const char* const kInsertLine =
    "insert into inpbill.dbo.inp_bill_detail (patient_id, visit_id, item_no, item_class, item_name,"
    " item_code, item_spec, amount, unit, ordered_by, performed_by, costs, charges, operator_no,"
    " billing_time, inp_class, rcpt_no, item_red_no, order_no, order_sub_no, price)";

const char* const kHzCost = "up_QueryHZCost";
const char* const kRedBill = "Up_RedOrderCostBill";

// The class summary: one row per item of the range (class, item, 规格, unit,
// price and performing department alike), its quantities and amounts summed,
// the classes in code order. An item reversed in full nets to nothing and is
// left out. The amounts are summed as money, line by line: a line's amount
// that does not convert, or that would take its item's sum past the money's
// range, is noted naming where it is stored (told by the caller's load) and
// left out of the sum, not summed into a figure that cannot be read.
Recordset queryHzCost(Connection& c, const QVariantList& args)
{
    if (args.size() < 5)
        refuse(kHzCost, QStringLiteral("参数个数不对"));
    const QString patientId = args[0].toString().trimmed();
    const int visitId = CInt(args[1]);
    const QString itemClass = args[2].toString().trimmed();
    const QDateTime start = dateArgument(args[3], kHzCost);
    const QDateTime end = dateArgument(args[4], kHzCost);
    QString sql = QStringLiteral(
        "select item_class, item_name, item_spec, unit, price, amount, costs, charges, performed_by,"
        " billing_time, item_code"
        " from inpbill.dbo.inp_bill_detail"
        " where patient_id = ? and visit_id = ? and billing_time >= ? and billing_time <= ?");
    QVariantList params{patientId, visitId, start, end};
    if (!itemClass.isEmpty()) {
        sql += QStringLiteral(" and item_class = ?");
        params << itemClass;
    }
    // An item's lines one after another: every field it is told apart by.
    sql += QStringLiteral(" order by item_class, item_name, item_spec, performed_by, item_code, unit, price");
    Recordset lines = c.execute(sql, params);
    enum { Class, Name, Spec, Unit, Price, Amount, Costs, Charges, PerformedBy, Time, Code };
    const std::array keys{Class, Name, Spec, Unit, Price, PerformedBy, Code};
    QStringList origins;
    for (int f = Class; f <= Time; ++f)
        origins << lines.columnOrigin(f);
    std::vector<std::vector<QVariant>> items;
    struct Sums
    {
        std::optional<double> amount;
        std::optional<Currency> costs;
        std::optional<Currency> charges;
    };
    std::vector<Sums> sums;
    const std::vector<std::vector<QVariant>> rows = lines.takeRows();
    for (const std::vector<QVariant>& line : rows) {
        const bool sameItem = !items.empty() && std::all_of(keys.begin(), keys.end(), [&](int k) {
            return items.back()[size_t(k)] == line[size_t(k)];
        });
        if (!sameItem) {
            items.push_back(line);
            sums.emplace_back();
        }
        std::vector<QVariant>& item = items.back();
        Sums& sum = sums.back();
        if (QVariant::compare(item[Time], line[Time]) == QPartialOrdering::Less)
            item[Time] = line[Time];
        if (!line[Amount].isNull())
            sum.amount = sum.amount.value_or(0) + line[Amount].toDouble();
        const auto add = [&](int field, std::optional<Currency>& total) {
            const QVariant& stored = line[size_t(field)];
            if (stored.isNull())
                return;
            const QString& where = origins[field];
            const std::optional<Currency> amount =
                readStored(where, stored, std::optional<Currency>(), [&] { return std::optional(CCur(stored)); });
            if (!amount)
                return;
            if (const std::optional<Currency> added =
                    storedSum([&] { return where; }, total.value_or(Currency()), *amount))
                total = added;
        };
        add(Costs, sum.costs);
        add(Charges, sum.charges);
    }
    const auto asValue = [](const auto& sum) { return sum ? QVariant::fromValue(*sum) : QVariant(); };
    std::vector<std::vector<QVariant>> summary;
    for (size_t i = 0; i < items.size(); ++i) {
        const Sums& sum = sums[i];
        // As a sum of none is none: an item with no amount in either is not shown.
        if (!(sum.amount && *sum.amount != 0) && !(sum.charges && *sum.charges != Currency()))
            continue;
        std::vector<QVariant>& item = items[i];
        item[Amount] = asValue(sum.amount);
        item[Costs] = asValue(sum.costs);
        item[Charges] = asValue(sum.charges);
        item.resize(Code);
        summary.push_back(std::move(item));
    }
    return Recordset(FieldNames({QStringLiteral("item_class"), QStringLiteral("Item_Name"),
                                 QStringLiteral("Item_Spec"), QStringLiteral("Unit"), QStringLiteral("Price"),
                                 QStringLiteral("Amount"), QStringLiteral("costs"), QStringLiteral("Charges"),
                                 QStringLiteral("performed_by"), QStringLiteral("Billing_Time")},
                                origins),
                     std::move(summary));
}

// Red reversal: a line of the negative quantity and amounts, linked both ways
// with the line it cancels, and the account reduced, in one transaction.
Recordset redOrderCostBill(Connection& c, const QVariantList& args)
{
    if (args.size() < 4)
        refuse(kRedBill, QStringLiteral("参数个数不对"));
    const QString patientId = args[0].toString().trimmed();
    const qint16 visitId = CInt(args[1]);
    const QString itemText = args[2].toString().trimmed();
    bool numeric = false;
    const qint32 itemNo = itemText.toInt(&numeric);
    if (!numeric || itemNo <= 0)
        refuse(kRedBill, QStringLiteral("计价项目序号“%1”无效").arg(itemText));
    const QString operatorName = args[3].toString().trimmed();

    Transaction t(c);
    if (!operatorHasRight(c, operatorName, QLatin1Char('H')))
        refuse(kRedBill, QStringLiteral("“%1”没有冲红计价单项目的权限").arg(operatorName));
    requireOpenVisit(c, kRedBill, patientId, visitId);
    const std::optional<StoredLine> line = storedLine(c, patientId, visitId, itemNo);
    // The nurse reverses a line she sees: one that is not stored any more
    // was taken away from another workstation since her sheet was read.
    if (!line)
        refuse(kRedBill, QStringLiteral("该计价项目已被其他工作站删除，未冲红；请重新查询计价单"));
    // A reversal line is linked to the line it cancels as that one is to it:
    // it is refused as what it is, not as reversed.
    if (line->redNo != 0 && line->amount < 0)
        refuse(kRedBill, QStringLiteral("序号为%1的计价项目是冲红记录，不能冲红").arg(itemNo));
    if (line->redNo != 0)
        refuse(kRedBill, QStringLiteral("序号为%1的计价项目已冲红").arg(itemNo));
    if (line->amount <= 0)
        refuse(kRedBill, QStringLiteral("序号为%1的计价项目数量不大于零，不能冲红").arg(itemNo));

    requireAccountInRange(c, kRedBill, patientId, visitId, {-line->costs, -line->charges, false, true});
    const qint32 redNo = nextItemNo(c, patientId, visitId);
    c.execute(QString::fromLatin1(kInsertLine) + QStringLiteral(
                  " select patient_id, visit_id, ?, item_class, item_name, item_code, item_spec, -amount, unit,"
                  " ordered_by, performed_by, -costs, -charges, ?, ?, inp_class, '', item_no, order_no,"
                  " order_sub_no, price from inpbill.dbo.inp_bill_detail"
                  " where patient_id = ? and visit_id = ? and item_no = ?"),
              {redNo, operatorName, now(), patientId, int(visitId), itemNo});
    c.execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set item_red_no = ?"
                             " where patient_id = ? and visit_id = ? and item_no = ?"),
              {redNo, patientId, int(visitId), itemNo});
    addToAccount(c, patientId, visitId, -line->charges);
    t.commit();
    return Recordset();
}

}  // namespace

qint32 InpBillBus::AddPatsBill(const QString& patientId, qint16& visitId, qint16, qint16, const QString& itemClass,
                               const QString& itemName, const QString& itemCode, const QString& itemSpec,
                               float amount, const QString& units, const QString& orderedBy,
                               const QString& performedBy, Currency costs, Currency,
                               const QString& operatorName)
{
    const char* source = ProgId;
    if (!std::isfinite(amount))
        refuse(source, QStringLiteral("AddPatsBill: 数量无效"));
    const BillQuantity quantity = BillQuantity::of(amount);
    Connection& c = Database::connection();
    // One writer at a time from here to the commit: the item number and the
    // account total are read and written as one step, so two workstations
    // charging one patient both get their lines and a total that counts both.
    Transaction t(c);
    requireOpenVisit(c, source, patientId, visitId);
    if (quantity.tenThousandths() <= 0 && !operatorHasRight(c, operatorName, QLatin1Char('F')))
        refuse(source, QStringLiteral("AddPatsBill: 数量必须大于零（“%1”没有录入非正数量的权限）").arg(operatorName));

    Recordset item = c.execute(QStringLiteral("select price, class_on_inp_rcpt from hiscomm.dbo.price_list"
                                              " where item_class = ? and item_code = ? and item_spec = ?"
                                              " and units = ?"),
                               {itemClass, itemCode, itemSpec, units});
    if (item.Eof())
        refuse(source, QStringLiteral("AddPatsBill: 价表中没有%1类的项目%2(%3 %4)")
                           .arg(itemClass, itemCode, itemSpec, units));
    const Currency listPrice = CCur(item.Fields(0).Value());
    const QString inpClass = item.Fields(1).Value().toString();
    Currency price = listPrice;
    if (listPrice != Currency()) {
        if (costs != billAmount(listPrice, quantity)) {
            const std::optional<Currency> batch = isDrugClass(itemClass)
                                                      ? batchPriceOf(c, itemCode, itemSpec, quantity, costs)
                                                      : std::nullopt;
            if (!batch)
                refuse(source, QStringLiteral("AddPatsBill: 项目%1的金额%2与价表单价%3×数量不符")
                                   .arg(itemCode, costs.toString(), listPrice.toString()));
            price = *batch;
        }
    } else if (quantity.tenThousandths() != 0) {
        // Priced by hand: the amount as sent, for a price above 0.
        requireMoneyInRange(source, QStringLiteral("本项目应收金额"), Currency(), costs);
        const std::optional<Currency> handPrice = priceOf(costs, quantity);
        // A price past what Currency holds has no figure to name; it is far
        // past the range the accounts keep.
        if (!handPrice)
            refuse(source, QStringLiteral("本项目单价超出系统允许的金额范围（±%1元），本次操作未执行")
                               .arg(AccountAmount(moneyLimit()).text()));
        requireMoneyInRange(source, QStringLiteral("本项目单价"), Currency(), *handPrice);
        price = *handPrice;
        if (price <= Currency())
            refuse(source, QStringLiteral("AddPatsBill: 手工划价项目%1的单价必须大于零").arg(itemCode));
    } else if (costs != Currency()) {
        refuse(source, QStringLiteral("AddPatsBill: 项目%1数量为零，金额必须为零").arg(itemCode));
    }
    if (underACent(costs, quantity))
        refuse(source, QStringLiteral("AddPatsBill: 项目%1").arg(itemCode) + QString::fromUtf8(kUnderACent));
    const Currency charges = chargedAmount(costs, feeRateOf(c, patientId, visitId, itemClass, itemCode));
    requireAccountInRange(c, source, patientId, visitId, {costs, charges});

    const qint32 itemNo = nextItemNo(c, patientId, visitId);
    c.execute(QString::fromLatin1(kInsertLine) + QStringLiteral(
                  " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 0, 0, 0, ?)"),
              {patientId, int(visitId), itemNo, itemClass, itemName, itemCode, itemSpec, quantity.toDouble(), units,
               orderedBy, performedBy, QVariant::fromValue(costs), QVariant::fromValue(charges),
               operatorName, now(), inpClass, QVariant::fromValue(price)});
    addToAccount(c, patientId, visitId, charges);
    t.commit();
    return itemNo;
}

void InpAcctRule::DeletePatsBill(const QString& patientId, qint16& visitId, qint32 itemNo,
                                 const QString& operatorName)
{
    const char* source = ProgId;
    Connection& c = Database::connection();
    Transaction t(c);
    requireOpenVisit(c, source, patientId, visitId);
    const std::optional<StoredLine> line = storedLine(c, patientId, visitId, itemNo);
    if (!line)
        refuse(source, QStringLiteral("该计价项目已被其他工作站删除；请重新查询计价单"));
    if (!line->receiptNo.isEmpty())
        refuse(source, QStringLiteral("DeletePatsBill: 序号为%1的计价项目已结算(收据号%2)，不能删除")
                           .arg(itemNo)
                           .arg(line->receiptNo));
    if (line->redNo != 0)
        refuse(source, QStringLiteral("DeletePatsBill: 序号为%1的计价项目已冲红，不能删除").arg(itemNo));
    if (line->operatorNo.trimmed() != operatorName.trimmed()
        && !operatorHasRight(c, operatorName, QLatin1Char('D')))
        refuse(source, QStringLiteral("DeletePatsBill: 序号为%1的计价项目不是“%2”录入的").arg(itemNo).arg(operatorName));
    requireAccountInRange(c, source, patientId, visitId, {line->costs, line->charges, true});
    c.execute(QStringLiteral("delete from inpbill.dbo.inp_bill_detail"
                             " where patient_id = ? and visit_id = ? and item_no = ?"),
              {patientId, int(visitId), itemNo});
    addToAccount(c, patientId, visitId, -line->charges);
    t.commit();
}

void registerBillingProcedures()
{
    registerProcedure(QStringLiteral("inpbill.dbo.up_QueryHZCost"), queryHzCost);
    registerProcedure(QStringLiteral("inpbill.dbo.Up_RedOrderCostBill"), redOrderCostBill);
}
