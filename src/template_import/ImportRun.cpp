/*
 * Enters the ticked template orders as the patient's orders, one row at a time. runImport creates
 * the four servers once, checks each row's template record, builds its charge lines through
 * chargeLines and priceLine, and hands the arguments to enterImportedOrder. enterImportedOrder
 * reads the store's import record again inside one transaction before it enters and notes the
 * order. A refused row is thrown as RowRefused, or as a failure numbered -1, and its message is
 * added to one text, while any other failure ends the run. pastImports and importsOf read the same
 * template_imports table, without a lock, for the window's question.
 */
#include "template_import/ImportRun.h"

#include "core/ErrorReporter.h"
#include "core/TextHelpers.h"
#include "db/Connection.h"
#include "db/ReadLock.h"
#include "db/Recordset.h"
#include "order_rules/ChargeLines.h"
#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderSave.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/MiseOrders.h"
#include "servers/OrdersRule.h"
#include "servers/PhamBrug.h"
#include "servers/SQLExcute.h"
#include "servers/TextArray2D.h"
#include "template_import/ImportOrderEditor.h"
#include "template_import/ImportedOrders.h"
#include "template_import/TickRules.h"

#include <cmath>

namespace TemplateImport {

namespace {

// The source name given to createOrRaise for each of the four servers of a run.
const QString Source = QStringLiteral("cmdDaoRu_Click");
const QString Crlf = QStringLiteral("\r\n");
const QString Drug = QStringLiteral("药品");

// A check the row failed: its whole message.
struct RowRefused {
    // The message is complete and ends in CR LF. RowRefused is not an AppError, so runImport
    // catches it apart from server failures and only appends it.
    QString message;
};

QString text(const QVariant& v)
{
    // An invalid or null value reads as an empty string, so callers can Trim it and test isEmpty
    // without a separate null check.
    return v.isValid() && !v.isNull() ? CStr(v) : QString();
}

// One template order, its fields by name, and the row's messages.
class TemplateRecord
{
public:
    // rs is positioned on the template order that was found. row is the 1-based list row that the
    // messages name.
    TemplateRecord(Recordset rs, int row) : rs_(std::move(rs)), row_(row) {}

    const QVariant& operator[](const char* field) const { return rs_.Fields(QLatin1String(field)).Value(); }
    QString trimmed(const char* field) const { return Trim(text((*this)[field])); }
    QString raw(const char* field) const { return text((*this)[field]); }
    QString orderText() const { return raw("OrdTxt"); }
    bool given(const char* field) const
    {
        const QVariant& v = (*this)[field];
        return v.isValid() && !v.isNull();
    }
    int row() const { return row_; }

    [[noreturn]] void refuse(const QString& reason) const
    {
        // Adds the row number and the order text through rowMessage. refuseWhole takes a message
        // that already names the row and adds only the line end.
        throw RowRefused{rowMessage(row_, orderText(), reason)};
    }
    [[noreturn]] void refuseWhole(const QString& message) const { throw RowRefused{message + Crlf}; }

    // A number the order server needs; a field without one is the row's
    // message, not the end of the run.
    double number(const char* field, const QString& label) const
    {
        const QVariant& v = (*this)[field];
        // The blank test comes before IsNumeric, so empty text gets the "no value" message rather
        // than the "not a number" one.
        if (!v.isValid() || v.isNull() || Trim(text(v)).isEmpty())
            refuse(QStringLiteral("模板医嘱的%1没有值。").arg(label));
        if (!IsNumeric(v))
            refuse(QStringLiteral("模板医嘱的%1不是数字。").arg(label));
        return CDbl(v);
    }
    // The leading number of a field's text (0 when it begins with none).
    double leading(const char* field, const QString& label) const
    {
        const QVariant& v = (*this)[field];
        if (!v.isValid() || v.isNull())
            refuse(QStringLiteral("模板医嘱的%1没有值。").arg(label));
        // Only a null value is refused here. Val reads the leading number, so text such as "3x"
        // gives 3, and text without a leading digit gives 0.
        return Val(text(v));
    }
    qint16 whole(double value, const QString& label) const
    {
        // Rounds under the current rounding mode, which by default is to nearest with ties to
        // even: 2.5 becomes 2 and 3.5 becomes 4.
        const double n = std::nearbyint(value);
        // Written as a negated range test so that NaN fails too. A value such as 40000 is refused
        // rather than wrapped by the qint16 cast.
        if (!(n >= -32768 && n <= 32767))
            refuse(QStringLiteral("模板医嘱的%1超出范围。").arg(label));
        return qint16(n);
    }

private:
    Recordset rs_;
    int row_;
};

// The comparison is exact, with no trimming, so callers pass trimmed values.
bool isOneOf(const QString& value, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (value == QString::fromUtf8(n))
            return true;
    return false;
}

// The servers one run uses for every row. runImport creates all four before the first row, or it
// stops with none entered.
struct Servers {
    std::unique_ptr<MisOrdorCostsVC> costs;
    std::unique_ptr<MiseOrdorsVc> orders;
    std::unique_ptr<PhamBrug> pharmacy;
    std::unique_ptr<OrdersRule> rule;
};

// The eight-row charge array sent with the order. has stays false when the template lists no
// charge line.
struct ChargeLinesOfRow {
    TextArray2D array;
    bool has = false;
};

ChargeLinesOfRow chargeLines(Servers& s, const TemplateRecord& order, const RunContext& c, qint16 orderNo,
                             qint16 subNo)
{
    ChargeLinesOfRow out;
    // The price list and fee rates as the order editor reads them.
    const ChargeSources prices = ChargeSources::fromServers({});
    // The template's charge lines are read by the template number and the order and sub numbers.
    Recordset lines = s.costs->FindR(Trim(c.templateNo), orderNo, subNo);
    const QString cls = order.trimmed("ordcls");
    // Outside the four listed classes, a normally billed order needs at least one charge line. In
    // those classes an empty list returns an empty array.
    if (!isOneOf(cls, {"手术", "病理", "放射", "理疗"}) && lines.Eof())
        order.refuse(QStringLiteral("计价方式为正常计价,而对应计价项目为空!"));
    const int count = int(lines.RecordCount());
    if (count == 0)
        return out;
    // Rows 1 to 8 of column j hold the class, code, name, spec, unit, quantity, a fixed "0" and
    // the price of line j.
    out.array = TextArray2D(8, count);
    const bool drugOrder = cls == Drug;
    // runImport has already refused an empty RepIn. A value of 0 means long term, and any other
    // value means temporary.
    const bool longTerm = Val(order.trimmed("RepIn")) == 0;
    const QString orderCode = order.raw("OrdCode");
    // j, the array column, and the recordset move forward together, one step per charge line.
    for (int j = 1; j <= count; ++j, lines.MoveNext()) {
        auto field = [&](const char* name) { return text(lines.Fields(QLatin1String(name)).Value()); };
        const QString itemClass = field("ItemClass");
        if (Trim(itemClass).isEmpty())
            order.refuse(QStringLiteral("计价项目中类别输入有错误!"));
        if (Trim(field("ItemCode")).isEmpty())
            order.refuse(QStringLiteral("计价项目名称中输入不正确!"));
        if (Trim(field("ItemSpec")).isEmpty())
            order.refuse(QStringLiteral("行计价项目中规格为空"));
        if (Trim(field("Amount")).isEmpty())
            order.refuse(QStringLiteral("行计价项目中数量为空"));
        if (Trim(field("ItemUnit")).isEmpty())
            order.refuse(QStringLiteral("行计价项目单位为空"));
        const QVariant amountValue = lines.Fields(QStringLiteral("Amount")).Value();
        const QVariant priceValue = lines.Fields(QStringLiteral("Price")).Value();
        if (!IsNumeric(amountValue))
            order.refuse(QStringLiteral("计价项目的数量不是数字。"));
        if (priceValue.isNull() || !IsNumeric(priceValue))
            order.refuse(QStringLiteral("计价项目的单价没有值。"));

        LineInput in;
        // A line is a drug line only when the order is a drug order and the line's item class is A
        // or B.
        in.drugLine = drugOrder && isOneOf(Trim(itemClass), {"A", "B"});
        in.longTerm = longTerm;
        // The untrimmed item code is compared with the untrimmed order code.
        in.ownDrug = field("ItemCode") == orderCode;
        in.lineAmount = CDbl(amountValue);
        in.linePrice = CDbl(priceValue);
        if (in.drugLine) {
            // The amount is rounded and range-checked because the pharmacy call takes a qint16.
            const double asked = std::nearbyint(in.lineAmount);
            if (!(asked >= -32768 && asked <= 32767))
                order.refuse(QStringLiteral("计价项目的数量超出范围。"));
            Recordset answerRows = s.pharmacy->ClinicGetDispensePham(
                Trim(orderCode), Trim(field("ItemSpec")), GetCodeName(order.trimmed("perbydept")), qint16(asked));
            // An empty answer from the pharmacy means no stock, and the whole message names the
            // row.
            if (answerRows.Eof())
                order.refuseWhole(QStringLiteral("第%1行药品［%2］无库存!").arg(order.row()).arg(order.orderText()));
            in.answer = dispenseAnswer(answerRows);
            // For a temporary order, an undivided package must be asked for in its exact
            // dispensing amount: a template amount of 3 against a dispensing amount of 10 is
            // refused. A long-term order's undivided line is refused outright.
            if (in.answer.undivide && !longTerm && in.answer.dispAmount != in.lineAmount)
                order.refuseWhole(QStringLiteral("第%1行药品［%2］剂量不为整包装!").arg(order.row()).arg(order.orderText()));
            if (in.answer.undivide && longTerm)
                order.refuse(QStringLiteral("不可拆分长期的计价属性应为不计价！"));
        } else {
            // Any line that is not a drug line takes its current price-list row, or nullopt when
            // the list no longer holds the item.
            in.listed = prices.priceItem(Trim(itemClass), Trim(field("ItemCode")), Trim(field("ItemSpec")));
        }
        // The fee rate is looked up only when priceLine calls this lambda.
        const LinePriced priced = priceLine(in, c.chargeType, [&] {
            return prices.feeRate(c.chargeType, Trim(itemClass), field("ItemCode"));
        });
        out.array(1, j) = itemClass;
        out.array(2, j) = field("ItemCode");
        out.array(3, j) = field("ItemName");
        out.array(4, j) = field("ItemSpec");
        out.array(5, j) = field("ItemUnit");
        // The quantity passes through float first, so it is rounded to single precision before it
        // is formatted.
        out.array(6, j) = CStr(double(float(priced.quantity)));
        out.array(7, j) = QStringLiteral("0");
        out.array(8, j) = CStr(priced.price);
        out.has = true;
    }
    return out;
}

// Sorted by import time and then by the new numbers, so the last element is the latest import. The
// lock decides the table hint, so the same read serves both the window's question and the
// transaction's check.
std::vector<PastImport> importsRead(SQLExcute& sql, const QString& patientId, qint16 visitId,
                                    const QString& templateNo, ReadLock lock)
{
    // An import counts while the order it became is there: one deleted in
    // the order list (whose number a later order may take) was never
    // entered for the nurse's purposes.
    Recordset rs = sql.ExecuteSQLText(
        QStringLiteral("select t.order_no, t.order_sub_no, t.new_order_no, t.new_order_sub_no, t.import_time"
                       " from ordadm.dbo.template_imports t")
            + tableHint(lock)
            + QStringLiteral(" where t.patient_id = ? and t.visit_id = ? and t.MisOrdTempNo = ?"
                             " and exists (select 1 from ordadm.dbo.orders o where o.patient_id = t.patient_id"
                             " and o.visit_id = t.visit_id and o.order_no = t.new_order_no"
                             " and o.order_sub_no = t.new_order_sub_no)"
                             " order by t.import_time, t.new_order_no, t.new_order_sub_no"),
        {Trim(patientId), int(visitId), Trim(templateNo)});
    std::vector<PastImport> out;
    for (; !rs.Eof(); rs.MoveNext())
        out.push_back({qint16(rs.Fields(0).Lng()), qint16(rs.Fields(1).Lng()), rs.Fields(2).Lng(), rs.Fields(3).Lng(),
                       rs.Fields(4).Date()});
    return out;
}

}  // namespace

// The failure is numbered -1 and its message names the latest import's time and its new order
// number.
ImportedMeanwhile::ImportedMeanwhile(const PastImport& latest)
    : AppError(-1, QStringLiteral("enterImportedOrder"),
               QStringLiteral("这条模板医嘱刚于%1为该病人导入为医嘱%2，未再次导入。")
                   .arg(latest.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                   .arg(latest.orderNo))
{
}

std::vector<PastImport> pastImports(const QString& patientId, qint16 visitId, const QString& templateNo)
{
    // The read takes no lock, so the answer can change before an entry. enterImportedOrder reads
    // the record again for that reason.
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("pastImports"));
    return importsRead(*sql, patientId, visitId, templateNo, ReadLock::None);
}

std::vector<PastImport> importsOf(const std::vector<PastImport>& all, qint16 templateOrderNo, qint16 templateSubNo)
{
    // The imports keep their order in all, so they stay oldest first.
    std::vector<PastImport> out;
    for (const PastImport& p : all)
        if (p.templateOrderNo == templateOrderNo && p.templateSubNo == templateSubNo)
            out.push_back(p);
    return out;
}

QString importedBeforeQuestion(const std::vector<ImportedBefore>& orders)
{
    // Writes one line for each order, listing each import's time to the minute and its new order
    // number, then the closing question.
    QString text = QStringLiteral("以下医嘱已为该病人本次住院导入过：") + Crlf;
    for (const ImportedBefore& o : orders) {
        QStringList times;
        for (const PastImport& p : o.imports)
            times << QStringLiteral("%1导入为医嘱%2")
                         .arg(p.when.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                         .arg(p.orderNo);
        text += o.label + QStringLiteral("：") + times.join(QStringLiteral("，")) + Crlf;
    }
    return text + QStringLiteral("再次导入将重复下达这些医嘱。是否再次导入？");
}

int importedBeforeButtons()
{
    // Yes and No buttons with a question icon, with the second button, No, as the default.
    return vbYesNo | vbQuestion | vbDefaultButton2;
}

std::optional<StoredOrderNumbers> enterImportedOrder(OrdersRule& rule, const EnterOrderArguments& a,
                                                     const TemplateOrderNote& note)
{
    // The check, the order and its note are one write: a failure leaves none
    // of them. The check's read is held to the commit, so two workstations
    // entering the same template order at once queue up and the second
    // finds the first.
    Transaction tx(Database::connection());
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("enterImportedOrder"));
    const std::vector<PastImport> now =
        importsOf(importsRead(*sql, a.patientId, a.visitId, note.templateNo, ReadLock::UntilCommit), note.orderNo,
                  note.subNo);
    // If the nurse saw 1 import and the store now holds 2, the entry is refused and names the
    // newest one. An equal count, or a smaller count after an order was deleted, goes on.
    if (int(now.size()) > note.knownImports)
        throw ImportedMeanwhile(now.back());
    const std::optional<StoredOrderNumbers> stored = enterOrder(rule, a);
    // Returns without committing, so no note is written for an order that was not stored.
    if (!stored)
        return std::nullopt;
    // enterOrder has cleared any note left at the new order's numbers.
    sql->ExecuteSQLText(QStringLiteral("insert into ordadm.dbo.template_imports (patient_id, visit_id, new_order_no,"
                                       " new_order_sub_no, MisOrdTempNo, order_no, order_sub_no, import_time)"
                                       " values (?, ?, ?, ?, ?, ?, ?, getdate())"),
                        {a.patientId, int(a.visitId), stored->orderNo, stored->orderSubNo, Trim(note.templateNo),
                         int(note.orderNo), int(note.subNo)});
    // The commit follows the insert, so the check, the order and its note take effect together.
    tx.commit();
    return stored;
}

QString rowMessage(int row, const QString& orderText, const QString& reason)
{
    // The second arg substitutes %2 and %3 in one pass, so a "%3" inside the order text is not
    // replaced by the reason.
    return QStringLiteral("第%1行(%2)：%3").arg(row).arg(orderText, reason) + Crlf;
}

std::optional<QDateTime> startTimeOf(const QString& text)
{
    // IsDate decides, so empty or malformed text gives nullopt.
    if (!IsDate(QVariant(text)))
        return std::nullopt;
    return CDate(QVariant(text));
}

QString enteredRowsNote(const std::vector<EnteredOrder>& entered)
{
    // Otherwise the row numbers are joined in entry order: rows 2 and 5 read "2、5".
    if (entered.empty())
        return QStringLiteral("本次没有导入任何医嘱。");
    QStringList rows;
    for (const EnteredOrder& e : entered)
        rows << QString::number(e.row);
    return QStringLiteral("本次已导入第%1行的医嘱。").arg(rows.join(QStringLiteral("、")));
}

LinePriced priceLine(const LineInput& line, const QString& chargeType, const std::function<double()>& feeRate)
{
    // A price of 0 is sent as 1 in every branch.
    const auto orOne = [](double price) { return price == 0 ? 1.0 : price; };
    // The order's own drug uses the pharmacy's price for the charge type. A long-term order takes
    // the dispensing amount, and a temporary order takes the template amount.
    if (line.drugLine && line.ownDrug)
        return {orOne(drugLinePrice(line.answer, chargeType).toDouble()),
                line.longTerm ? line.answer.dispAmount : line.lineAmount};
    if (line.drugLine)  // another drug's line: the pharmacy was not asked for it
        return {orOne(line.linePrice), line.lineAmount};
    // When listedLinePrice gives nothing, the line falls through to the template price.
    if (line.listed)
        if (const auto billed = listedLinePrice(*line.listed, feeRate))
            return {orOne(billed->toDouble()), line.lineAmount};
    // A price of 12.5 with a fee rate of 1.2 gives 15. A price of 0 gives 1 without asking for the
    // fee rate.
    return {line.linePrice == 0 ? 1.0 : line.linePrice * feeRate(), line.lineAmount};
}

RunResult runImport(const RunContext& c, std::span<const TemplateList::TemplateLine> lines,
                    const std::vector<int>& knownImports, const ShowEntered& show)
{
    RunResult result;
    Servers s;
    // A server that cannot be created ends the run before any row, with stoppedBy set.
    try {
        s.costs = createOrRaise<MisOrdorCostsVC>(Source);
        s.orders = createOrRaise<MiseOrdorsVc>(Source);
        s.pharmacy = createOrRaise<PhamBrug>(Source);
        s.rule = createOrRaise<OrdersRule>(Source);
    } catch (...) {
        result.stoppedBy = currentError();
        return result;
    }
    // Rows are 1-based to match the messages, and row r is lines[r - 1].
    for (int row = 1; row <= int(lines.size()); ++row) {
        const TemplateList::TemplateLine& line = lines[size_t(row - 1)];
        if (!line.ticked)
            continue;
        const qint16 orderNo = TemplateList::lineNumber(line.orderNo);
        const qint16 subNo = TemplateList::lineNumber(line.subNo);
        // A knownImports list shorter than the lines counts each missing line as 0 known imports.
        const int known = row <= int(knownImports.size()) ? knownImports[size_t(row - 1)] : 0;
        // A line already recorded as imported is passed over without a message.
        if (isImportedOrderNo(orderNo, subNo))
            continue;
        QString orderText;
        try {
            qint16 mainOrderNo = 0;
            // A sub number of 2 or more marks a sub-order. Its main order must be ticked and
            // already imported, and mainOrderNo receives the main order's new number.
            if (subNo >= 2) {
                if (!isMainOrderTicked(lines, orderNo, row - 1))
                    throw RowRefused{QStringLiteral("第%1行：子医嘱的主医嘱没有选定。").arg(row) + Crlf};
                if (!GetImportedOrderNo(orderNo, mainOrderNo))
                    throw RowRefused{QStringLiteral("第%1行：子医嘱的主医嘱还没导入。").arg(row) + Crlf};
            }
            Recordset found = s.orders->Find(Trim(c.templateNo), orderNo, subNo);
            if (found.Eof())
                throw RowRefused{QStringLiteral("第%1行：无此记录。").arg(row) + Crlf};
            const TemplateRecord order(found, row);
            // Kept outside the inner scope so the catch-all message can name the order. It stays
            // empty for a failure before this point.
            orderText = order.orderText();

            const QString billingText = order.trimmed("BillingAttr");
            // Empty text gives -1, which matches neither 1 nor 2 and is refused further on.
            // Billing 2 skips the department and code checks and is allowed only for drug orders.
            const double billing = billingText.isEmpty() ? -1 : Val(billingText);
            const QString cls = order.trimmed("ordcls");
            if (billing != 2 && order.trimmed("perbydept").isEmpty())
                order.refuse(QStringLiteral("执行科室不对。"));
            if (Trim(c.enterDoctor).isEmpty())
                throw RowRefused{QStringLiteral("下医嘱医生不对。") + Crlf};
            if (order.trimmed("RepIn").isEmpty())
                order.refuse(QStringLiteral("医嘱类型(长期或临时)不对。"));
            if (cls.isEmpty())
                order.refuse(QStringLiteral("没有医嘱类别。"));
            if (billing != 2 && order.trimmed("OrdCode").isEmpty())
                order.refuse(QStringLiteral("没有医嘱内容。"));
            const std::optional<QDateTime> start = startTimeOf(c.startTimeText);
            if (!start)
                order.refuse(QStringLiteral("开始时间(YYYY-MM-DD HH:MM:SS)不正确。"));
            // A drug order gives a dose: none, or none above 0, is no order
            // to give (the import editor refuses it the same way).
            if (cls == Drug && (!IsNumeric(order["Dosage"]) || !(float(CDbl(order["Dosage"])) > 0)))
                order.refuse(QStringLiteral("药品剂量不正确。"));
            if (cls == Drug && order.raw("AdmStr").isEmpty())
                order.refuse(QStringLiteral("药品的给药途径不正确。"));
            const bool longTerm = Val(order.trimmed("RepIn")) == 0;
            // Long-term orders outside the listed classes need a frequency with a counter, an
            // interval and a unit.
            if (longTerm && !isOneOf(cls, {"检查", "化验", "病理", "放射", "理疗", "手术", "其它"})) {
                if (order.raw("Frequency").isEmpty())
                    order.refuse(QStringLiteral("执行频率不正确。"));
                // A frequency without its counter, interval or unit is one the
                // dictionary never gave.
                if (Val(order.raw("freqCounter")) == 0 || Val(order.raw("FreqInteval")) == 0
                    || order.raw("FreqIntUnits").isEmpty())
                    order.refuse(QStringLiteral("系统执行频率字典出现问题，请确定后，重新输入执行频率解决。"));
            }
            if (billingText.isEmpty())
                order.refuse(QStringLiteral("计价属性不能为空!"));
            if (billing == 2 && cls != Drug)
                order.refuse(QStringLiteral("非药品的计价属性不能为自带药!"));
            // Charge lines are built only for billing 1. Any other value sends an empty array,
            // with hasCosts false.
            ChargeLinesOfRow lines;
            if (billing == 1)
                lines = chargeLines(s, order, c, orderNo, subNo);

            EnterOrderArguments a;
            a.patientId = Trim(c.patientId);
            a.visitId = c.visitId;
            a.orderType = order.trimmed("RepIn");
            a.orderClass = cls;
            a.itemCode = order.trimmed("OrdCode");
            a.orderText = Trim(orderText);
            // Another class's order goes without a dose, as the editor sends it.
            a.dosage = cls == Drug || order.given("Dosage") ? float(order.number("Dosage", QStringLiteral("剂量"))) : 0;
            a.dosageUnit = order.trimmed("DosageUnits");
            a.administration = order.trimmed("AdmStr");
            a.startTime = *start;
            a.frequency = order.trimmed("Frequency");
            // A null duration is refused. Text without a leading number gives 0, and the value is
            // then rounded and range-checked as a qint16.
            a.duration = order.whole(order.leading("Duration", QStringLiteral("持续时间")), QStringLiteral("持续时间"));
            a.durationUnits = order.trimmed("DuraUnits");
            // The frequency was judged above where the order needs one; where
            // it needs none, a counter or interval left without a value is none.
            a.freqCounter = order.given("freqCounter")
                ? order.whole(order.number("freqCounter", QStringLiteral("执行次数")), QStringLiteral("执行次数"))
                : qint16(0);
            a.freqInterval = order.given("FreqInteval")
                ? order.whole(order.number("FreqInteval", QStringLiteral("执行间隔")), QStringLiteral("执行间隔"))
                : qint16(0);
            a.freqIntervalUnit = order.trimmed("FreqIntUnits");
            a.freqDetail = order.trimmed("FreqDetail");
            a.performSchedule = order.trimmed("PerfSch");
            a.doctor = Trim(c.enterDoctor);
            // The entry time is the same start time.
            a.enterTime = *start;
            a.billingAttr = order.whole(billing, QStringLiteral("计价属性"));
            a.costs = lines.array;
            a.hasCosts = lines.has;
            a.orderedBy = Trim(c.patientDept);
            a.performedBy = order.trimmed("perbydept");
            // A main order sends 0, and a sub-order sends its main order's imported number. The
            // sub number always goes as 0.
            a.orderNo = mainOrderNo;
            a.orderSubNo = 0;
            a.dosePerUnit = cls == Drug || order.given("DosePerUnit")
                ? float(order.leading("DosePerUnit", QStringLiteral("单位剂量")))
                : 0;

            std::optional<StoredOrderNumbers> stored;
            try {
                // ImportedMeanwhile is caught here so that its description becomes the row's
                // message with the row prefix.
                stored = enterImportedOrder(*s.rule, a, {c.templateNo, orderNo, subNo, known});
            } catch (const ImportedMeanwhile& e) {
                order.refuse(e.Description);
            }
            if (!stored)
                order.refuse(orderNotSavedMessage());
            // Recorded before it is shown: a row the list fails to show is
            // still stored, and must never be entered a second time.
            recordImported(c.templateNo, orderNo, subNo, stored->orderNo, stored->orderSubNo);
            const EnteredOrder entered{row, orderNo, subNo, stored->orderNo, stored->orderSubNo, orderText};
            result.entered.push_back(entered);
            bool shown = false;
            try {
                // An empty show function, a false return or a raised failure all count as not
                // shown, and each adds the "saved but not shown" message.
                shown = show && show(entered);
            } catch (...) {
                shown = false;
            }
            if (!shown)
                result.messages += rowMessage(row, orderText, savedNotShownMessage());
        } catch (const RowRefused& refused) {
            result.messages += refused.message;
        } catch (...) {
            const AppError e = currentError();
            // Any number other than -1 ends the run, and the orders entered so far stay in result.
            // A failure numbered -1 becomes a row message that names its source and description.
            if (e.Number != -1) {
                result.stoppedBy = e;
                return result;
            }
            result.messages += QStringLiteral("第%1行(%2)：在%3中，由于%4").arg(row).arg(orderText, e.Source, e.Description)
                               + Crlf;
        }
    }
    return result;
}

}  // namespace TemplateImport
