/*
 * Turns a frequency into a multiplier and scales the charge lines' quantities by it. It converts a
 * dose or a typed quantity into the units asked of the pharmacy, reads the pharmacy's answer, and
 * writes the answer onto the drug line. dispenseDrug drives that path: it checks the performing
 * department, the billing and the dose per unit, computes the units, calls the ask, and hands the
 * answer to applyDispensing. applyDispensing prices the first line and rescales the rest through
 * scaleToDay. The remaining functions tell the editors which quantity step a frequency change, a
 * dose entry or a save needs.
 */
#include "order_rules/OrderQuantities.h"

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "db/Recordset.h"
#include "order_rules/OrderRules.h"
#include "platform/AppError.h"
#include "platform/TypedNumber.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"

#include <cmath>
#include <limits>

namespace {

// The error number raised when an hour or minute frequency has an interval of 0.
constexpr qint32 DivisionByZero = 11;

QString quantitiesSource() { return QStringLiteral("OrderQuantities"); }

[[noreturn]] void raiseDivisionByZero()
{
    throw AppError(DivisionByZero, quantitiesSource(), QStringLiteral("除数为零"));
}

// Rounds half to even, so 2.5 becomes 2 and 3.5 becomes 4. A result outside the qint32 range, or
// one that is not finite, raises Overflow.
qint32 roundHalfEven32(double value)
{
    const double r = std::nearbyint(value);  // the default rounding mode is to even
    if (!std::isfinite(r) || r > std::numeric_limits<qint32>::max()
        || r < std::numeric_limits<qint32>::min())
        throw AppError(ErrNo::Overflow, quantitiesSource(), QStringLiteral("溢出"));
    return qint32(r);
}

// A text that IsNumeric rejects gives 0 with ok false.
double cellNumber(const QString& text, bool& ok)
{
    ok = IsNumeric(text);
    return ok ? CDbl(text) : 0.0;
}

}  // namespace

// 周 gives 1, leaving quantities as they are; 日 gives the counter. An hourly frequency, once every
// 8 hours, gives 24/8*1 = 3, and minutes use 1440 the same way. Any other unit, including the "0"
// of a cleared draft, gives nullopt.
std::optional<double> frequencyFactor(const FrequencyValues& freq)
{
    const QString& unit = freq.intervalUnit;
    if (unit == QStringLiteral("周"))
        return 1.0;
    if (unit == QStringLiteral("日"))
        return double(freq.counter);
    if (unit == QStringLiteral("小时") || unit == QStringLiteral("分钟")) {
        if (freq.interval == 0)
            raiseDivisionByZero();
        const double perDay = unit == QStringLiteral("小时") ? 24.0 : 1440.0;
        return perDay / double(freq.interval) * double(freq.counter);
    }
    return std::nullopt;
}

// The inverse of frequencyFactor: 6 stored at 日 with a counter of 3 gives 2. A zero interval or a
// zero factor gives nullopt instead of raising.
std::optional<double> baseQuantityFromStored(double stored, const FrequencyValues& freq)
{
    const QString& unit = freq.intervalUnit;
    if ((unit == QStringLiteral("小时") || unit == QStringLiteral("分钟")) && freq.interval == 0)
        return std::nullopt;
    const auto factor = frequencyFactor(freq);
    if (!factor || *factor == 0)
        return std::nullopt;
    return stored / *factor;
}

QString baseQuantityText(double quantity, const FrequencyValues& freq)
{
    const auto base = baseQuantityFromStored(quantity, freq);
    // Without a usable frequency, the stored quantity itself becomes the base.
    return base ? CStr(*base) : singleText(quantity);
}

QString singleText(double value)
{
    // The value passes through float, so the text shows single precision.
    return CStr(QVariant(float(value)));
}

void scaleToDay(std::vector<ChargeLine>& lines, std::size_t first, const FrequencyValues& freq,
                UnreadableQuantity unreadable)
{
    // Lines before `first` are left alone; applyDispensing passes 1 to keep the drug line.
    for (std::size_t i = first; i < lines.size(); ++i) {
        ChargeLine& line = lines[i];
        bool ok = false;
        double base = cellNumber(line[CostBaseQuantity], ok);
        // Without a numeric base quantity, the quantity cell is read and written back as the base,
        // so later frequency changes scale from it rather than from an already scaled number.
        if (!ok) {
            base = cellNumber(line[CostQuantity], ok);
            if (!ok) {
                if (unreadable == UnreadableQuantity::Fails)
                    throw AppError(ErrNo::TypeMismatch, quantitiesSource(),
                                   QStringLiteral("第%1行计价项目数量不是数字").arg(i + 1));
                // The number the text starts with ("3片" is 3), 0 for none.
                base = Val(line[CostQuantity]);
            }
            line[CostBaseQuantity] = singleText(base);
        }
        // With no factor, the quantity stays as it is, but the base is still filled in. For
        // example, a base of "2" every 8 hours once becomes a quantity of "6".
        if (const auto factor = frequencyFactor(freq))
            line[CostQuantity] = singleText(base * *factor);
    }
}

UnreadableQuantity dailyScalingRule(OrderEditor editor)
{
    // The import editor refuses an unreadable quantity; the others take the number the text starts
    // with.
    return editor == OrderEditor::Import ? UnreadableQuantity::Fails
                                         : UnreadableQuantity::CountsAsZero;
}

qint32 unitsFromDose(double dose, float dosePerUnit)
{
    // Adding 0.49 before rounding takes nearly any fraction up to the next unit: a dose of 250 at
    // 100 per unit gives 2.99, which rounds to 3, while 200 gives exactly 2.
    return roundHalfEven32(dose / double(dosePerUnit) + 0.49);
}

qint32 unitsFromTypedQuantity(double quantity)
{
    // Truncates toward negative infinity: 2.7 gives 2.
    const double whole = std::floor(quantity);
    if (!std::isfinite(whole) || whole > std::numeric_limits<qint32>::max()
        || whole < std::numeric_limits<qint32>::min())
        throw AppError(ErrNo::Overflow, quantitiesSource(), QStringLiteral("溢出"));
    return qint32(whole);
}

DispenseAnswer dispenseAnswer(const Recordset& rs)
{
    DispenseAnswer a;
    // No row means the drug is not in stock, and the rest of the answer keeps its defaults.
    if (rs.Eof())
        return a;
    a.inStock = true;
    // Field names are matched case-insensitively. A field the recordset lacks, or a null one,
    // falls back to false, 0 or a zero price.
    const QStringList names = [&] {
        QStringList n;
        for (int i = 0; i < rs.FieldCount(); ++i)
            n << rs.Fields(i).Name().toLower();
        return n;
    }();
    const auto value = [&](const char* field) {
        return names.contains(QString::fromLatin1(field).toLower()) ? rs[QString::fromLatin1(field)]
                                                                    : QVariant();
    };
    const QVariant undivide = value("undivide");
    // Counts only when the field's text is exactly "true".
    a.undivide = undivide.isValid() && !undivide.isNull() && CStr(undivide) == QLatin1String("true");
    const auto money = [&](const char* field) {
        const QVariant v = value(field);
        return v.isValid() && !v.isNull() ? CCur(v) : Currency();
    };
    const QVariant amount = value("DispAmount");
    a.dispAmount = amount.isValid() && !amount.isNull() ? CDbl(amount) : 0.0;
    a.price = money("Price");
    a.purchasePrice = money("PurchasePrice");
    return a;
}

Currency drugLinePrice(const DispenseAnswer& answer, const QString& chargeType)
{
    // A "济困" patient is charged the purchase price; every other charge type pays the retail price.
    return chargeType == QStringLiteral("济困") ? answer.purchasePrice : answer.price;
}

DispensingRules DispensingRules::of(OrderEditor editor, DispensePath path)
{
    DispensingRules r;
    // Every editor refuses unreadable quantities while dispensing. Only the order editor's dose
    // path compares codes loosely.
    r.looseDrugLineMatch = editor == OrderEditor::Order && path == DispensePath::FromDose;
    r.quantityIsUnitsAsked = editor == OrderEditor::Template;
    r.requiresNormalBilling = editor == OrderEditor::Template;
    r.unreadable = UnreadableQuantity::Fails;
    return r;
}

bool dispensingAllowed(const OrderDraft& draft, const DispensingRules& rules)
{
    return !rules.requiresNormalBilling || draft.billingIndex == BillingNormal;
}

DispenseOutcome applyDispensing(OrderDraft& draft, const DispenseAnswer& answer, qint32 unitsAsked,
                                DispensePath path, const DispensingRules& rules,
                                double* typedQuantity)
{
    // An undivided drug on a long-term order cannot be charged: billing becomes 不计价 and all lines
    // are dropped.
    if (answer.undivide && draft.typeIndex == OrderLongTerm) {
        draft.billingIndex = BillingNone;
        draft.lines.clear();
        return DispenseOutcome::NotCharged;
    }
    // With no lines, nothing is priced, yet the outcome is still Applied.
    if (!draft.lines.empty()) {
        ChargeLine& drug = draft.lines.front();
        // The loose match trims and upper-cases both codes; the strict one compares the raw cell
        // texts.
        const bool same = rules.looseDrugLineMatch
            ? UCase(Trim(drug[CostItemCode])) == UCase(Trim(draft.itemCode))
            : drug[CostItemCode] == draft.itemCode;
        if (!same)
            return DispenseOutcome::NotTheDrugLine;
        const Currency price = drugLinePrice(answer, draft.chargeType);
        drug[CostPrice] = price.toString();
        // A zero price leaves the line for hand pricing.
        if (price == Currency())
            drug[CostPriceEditable] = QStringLiteral("1");
        const double amount = rules.quantityIsUnitsAsked ? double(unitsAsked) : answer.dispAmount;
        double quantity = amount;
        // Only the dose path multiplies by the frequency; a typed quantity is already the total.
        if (path == DispensePath::FromDose) {
            if (const auto factor = frequencyFactor(draft.freq))
                quantity = amount * *factor;
        }
        drug[CostQuantity] = singleText(quantity);
        if (typedQuantity)
            *typedQuantity = quantity;
        // The lines below the drug line are rescaled to the same frequency.
        scaleToDay(draft.lines, 1, draft.freq, rules.unreadable);
    }
    return DispenseOutcome::Applied;
}

QString noPerformDeptMessage()
{
    return QStringLiteral("执行科室不能为空！");
}

QString zeroDosePerUnitMessage(OrderEditor editor)
{
    return editor == OrderEditor::Order
        ? QStringLiteral("最小单位剂量为0,药品字典有误，请与管理员联系!")
        : QStringLiteral("最小单位剂量为0!");
}

QString noStockMessage(OrderEditor editor, DispensePath path)
{
    if (path == DispensePath::FromDose) {
        if (editor == OrderEditor::Template)
            return QStringLiteral("此药品无库存!!");
        if (editor == OrderEditor::Import)
            return QStringLiteral("得到药品记录中有错\u3000或\u3000此药品无库存!");
    }
    return QStringLiteral("此药品无库存!");
}

DispenseResult dispenseDrug(OrderDraft& draft, OrderEditor editor, DispensePath path,
                            double amount, const QString& drugCode, const QString& drugSpec,
                            const PharmacyAsk& ask)
{
    DispenseResult r;
    const DispensingRules rules = DispensingRules::of(editor, path);
    // A missing department stops the dispensing before anything is asked.
    if (draft.performByCode.isEmpty()) {
        r.message = checkFailure(noPerformDeptMessage(), QString(), CheckFocus::PerformBy, 0);
        r.clearDose = true;
        return r;
    }
    if (!dispensingAllowed(draft, rules))
        return r;
    // Dividing the dose by a dose per unit of 0 is refused here, before unitsFromDose.
    if (path == DispensePath::FromDose && draft.dosePerUnit == 0) {
        r.message = checkFailure(zeroDosePerUnitMessage(editor), gMsgTitle, CheckFocus::OrderText,
                                 vbCritical);
        return r;
    }
    const qint32 units = path == DispensePath::FromDose ? unitsFromDose(amount, draft.dosePerUnit)
                                                        : unitsFromTypedQuantity(amount);
    // The codes are trimmed before the pharmacy is asked.
    const DispenseAnswer answer = ask(Trim(drugCode), Trim(drugSpec), Trim(draft.performByCode), units);
    if (!answer.inStock) {
        r.message = checkFailure(noStockMessage(editor, path), gMsgTitle, CheckFocus::None,
                                 vbCritical);
        r.clearDose = true;
        return r;
    }
    // This is preset to the amount typed; applyDispensing overwrites it only when it writes the
    // drug line.
    r.quantity = amount;
    r.outcome = applyDispensing(draft, answer, units, path, rules, &r.quantity);
    // NotCharged counts as success too; only a first line that is not the drug fails.
    r.ok = r.outcome != DispenseOutcome::NotTheDrugLine;
    return r;
}

FrequencyValues frequencyAt(int listIndex)
{
    // A negative index, meaning no frequency chosen, gives zeros and an empty unit.
    if (listIndex < 0)
        return FrequencyValues{};
    return FrequencyValues{CLng(gFreqTable.at(2, listIndex)), CLng(gFreqTable.at(3, listIndex)),
                           CStr(gFreqTable.at(4, listIndex))};
}

FrequencyStep frequencyStep(const OrderDraft& draft)
{
    // Non-drug or self-brought orders scale their lines. A drug asks the pharmacy only under
    // normal billing, and otherwise takes no step.
    if (!isDrugOrderClass(draft.orderClass) || draft.selfBrought)
        return FrequencyStep::DailyQuantities;
    return draft.billingIndex == BillingNormal ? FrequencyStep::DrugDispensing : FrequencyStep::None;
}

DoseEntry doseEntry(const OrderDraft& draft, const QString& oldText)
{
    // Nothing is dispensed for an empty or unchanged dose, a self-brought drug or any billing
    // other than normal.
    if (draft.dosageText.isEmpty() || draft.dosageText == oldText || draft.selfBrought
        || draft.billingIndex != BillingNormal)
        return DoseEntry::Accept;
    if (!typedNumber(draft.dosageText))
        return DoseEntry::NotANumber;
    return DoseEntry::Dispense;
}

QString doseNotANumberMessage()
{
    return QStringLiteral("请输入数字");
}

std::optional<qint32> durationEntry(const QString& text, qint32 current)
{
    // A blank text keeps the current duration. A non-number gives nullopt, and "2.5" rounds to 2.
    if (Trim(text).isEmpty())
        return current;
    const std::optional<double> typed = typedNumber(text);
    if (!typed)
        return std::nullopt;
    return roundHalfEven32(*typed);
}

SaveQuantityStep saveQuantityStep(const OrderDraft& draft, OrderEditor editor)
{
    // Without lines there is nothing to recompute.
    if (!draft.hasLines())
        return SaveQuantityStep::None;
    if (isDrugOrderClass(draft.orderClass) && !draft.selfBrought) {
        // The import editor's drug line comes from the template, at the
        // template's price, unless the nurse typed the dose again: its save
        // asks the pharmacy, so the order is charged today's price as the
        // order editor's would be.
        if (editor == OrderEditor::Import)
            return SaveQuantityStep::DrugLineQuantity;
        // Under normal billing, and always in the template editor, the drug line already holds its
        // quantity from dispensing.
        if (draft.billingIndex == BillingNormal || editor == OrderEditor::Template)
            return SaveQuantityStep::None;
        return SaveQuantityStep::DrugLineQuantity;
    }
    return SaveQuantityStep::DailyQuantities;
}
