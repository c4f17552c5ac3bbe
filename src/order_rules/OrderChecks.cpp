/*
 * Checks an order draft before it is saved and returns the first failure as a CheckFailure. The
 * failure carries the message, the box title, the icon and where the editor puts the focus.
 * checkOrder tests the fields in a fixed sequence: performing department, doctor, type, class,
 * item, times, dose and route, frequency, each charge line, then billing. Differences between the
 * editors come only from the OrderCheckRules that OrderCheckRules::of builds. CheckedOrder is
 * filled with the start time and dose as the checks pass them. showCheckFailure then shows the
 * box.
 */
#include "order_rules/OrderChecks.h"

#include "core/SharedRecords.h"
#include "order_rules/OrderRules.h"
#include "platform/TypedNumber.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"

namespace {

// "错误 " with its blank and "错误" without are two different titles the
// hospital's staff know the boxes by.
const QString TitleBlank = QStringLiteral("错误 ");
// Used by most later failures; the early "please enter" prompts use TitleBlank instead.
const QString Title = QStringLiteral("错误");

// Most failures take vbCritical by default. The frequency dictionary failure passes 0, and the
// self-brought billing failure passes vbInformation.
CheckFailure fail(const QString& message, const QString& title, CheckFocus focus,
                  int icon = vbCritical)
{
    return checkFailure(message, title, focus, icon);
}

// Classes whose long-term orders need no frequency: they run once.
bool frequencyOptional(const QString& className)
{
    // The match is exact, and checkOrder passes the class untrimmed here, so a class text with
    // surrounding blanks is not in this list.
    static const QStringList classes{QStringLiteral("检查"), QStringLiteral("化验"),
                                     QStringLiteral("病理"), QStringLiteral("放射"),
                                     QStringLiteral("理疗"), QStringLiteral("手术"),
                                     QStringLiteral("其它")};
    return classes.contains(className);
}

// Classes charged without lines of their own.
bool linesOptional(const QString& className)
{
    static const QStringList classes{QStringLiteral("手术"), QStringLiteral("病理"),
                                     QStringLiteral("放射"), QStringLiteral("理疗")};
    return classes.contains(className);
}

// The first empty cell in table order is the one reported, so a line missing both its class and
// its name reports the class. For example, row 2 with an empty 规格 gives "第2行计价项目规格为空" and selects
// the 规格 cell.
std::optional<CheckFailure> checkLine(const ChargeLine& line, int row)
{
    struct Cell {
        int column;
        const char16_t* text;
        bool titled;
        // For the two code cells, the grid selects the visible name column beside them rather than
        // the hidden code.
        int selectColumn;
    };
    static constexpr Cell cells[] = {
        {CostClassCode, u"行计价项目类别输入错误", true, CostClassName},
        {CostItemCode, u"行计价项目名称输入不正确!", false, CostItemName},
        {CostItemSpec, u"行计价项目规格为空", true, CostItemSpec},
        {CostQuantity, u"行计价项目数量为空", true, CostQuantity},
        {CostUnits, u"行计价项目单位为空", true, CostUnits},
    };
    // Only a truly empty cell fails: isEmpty lets a cell of blanks pass.
    for (const Cell& c : cells) {
        if (!line[c.column].isEmpty())
            continue;
        CheckFailure f = fail(QStringLiteral("第") + QString::number(row) + QString::fromUtf16(c.text),
                              c.titled ? Title : QString(), CheckFocus::ChargeGrid);
        f.row = row;
        f.column = c.selectColumn;
        return f;
    }
    return std::nullopt;
}

}  // namespace

CheckFailure checkFailure(const QString& message, const QString& title, CheckFocus focus,
                          int icon)
{
    CheckFailure f;
    f.message = message;
    f.title = title;
    f.icon = icon;
    f.focus = focus;
    return f;
}

// The template editor skips the doctor and stop-time checks. Only the import editor sends a
// missing route to the route box.
OrderCheckRules OrderCheckRules::of(OrderEditor editor)
{
    OrderCheckRules r;
    r.checkEnterDoctor = editor != OrderEditor::Template;
    r.checkStopTime = editor != OrderEditor::Template;
    r.missingRouteFocus = editor == OrderEditor::Import ? CheckFocus::Administration
                                                         : CheckFocus::Class;
    return r;
}

std::optional<CheckFailure> checkOrder(const OrderDraft& d, const OrderCheckRules& rules,
                                       CheckedOrder& checked)
{
    // Reset first, so that a non-drug order, or a check that fails early, leaves a dose of 0.
    checked.dosage = 0;
    // A self-brought drug is exempt from the performing-department check.
    if (!d.selfBrought && d.performByName.isEmpty()) {
        // A department the nurse cannot type is not asked of her: she is
        // sent to where it comes from.
        if (!d.performByLocked)
            return fail(QStringLiteral("请输入执行科室"), TitleBlank, CheckFocus::PerformBy);
        // A locked department on a drug order can only be empty because no pharmacy is set for
        // this workstation.
        if (isDrugOrderClass(d.orderClass))
            return fail(westPharmacyUnsetMessage(), TitleBlank, CheckFocus::None);
        return fail(QStringLiteral("该医嘱项目没有执行科室，请重新输入医嘱内容"), TitleBlank,
                    CheckFocus::OrderText);
    }
    if (rules.checkEnterDoctor && d.enterDoctor.isEmpty())
        return fail(QStringLiteral("请输入下医嘱医生"), TitleBlank, CheckFocus::EnterDoctor);
    if (d.typeText().isEmpty())
        return fail(QStringLiteral("请输入医嘱类型(长期或临时)"), TitleBlank, CheckFocus::Type);
    if (d.orderClass.isEmpty())
        return fail(QStringLiteral("请选择医嘱类别"), TitleBlank, CheckFocus::Class);
    if (!d.selfBrought && d.itemCode.isEmpty()) {
        // A text typed but never chosen from the pick list is not an item:
        // the nurse is told what the box lacks, not asked to type it.
        const QString typed = Trim(d.orderText);
        if (typed.isEmpty())
            return fail(QStringLiteral("请输入医嘱内容"), Title, CheckFocus::OrderText);
        const QString what = isDrugOrderClass(d.orderClass) ? QStringLiteral("药品") : QStringLiteral("医嘱项目");
        return fail(QStringLiteral("医嘱内容“%1”没有选定%2，请重新输入并在列表中选择。").arg(typed, what), Title,
                    CheckFocus::OrderText);
    }
    // The start time is parsed before the stop time, because the stop time is compared with
    // checked.startTime.
    if (!IsDate(d.startTimeText))
        return fail(QStringLiteral("请输入正确的开始时间(YYYY-MM-DD HH:MM:SS)"), TitleBlank,
                    CheckFocus::StartTimeCaret);
    checked.startTime = CDate(d.startTimeText);
    // The stop time is checked only when something was typed; the mask's zeros alone count as
    // nothing.
    if (rules.checkStopTime && !stopTimeIsEmpty(d.stopTimeText)) {
        if (!IsDate(d.stopTimeText))
            return fail(QStringLiteral("请输入正确的结束时间(YYYY-MM-DD HH:MM:SS)"), Title,
                        CheckFocus::StopTimeCaret);
        // A stop time equal to the start time fails as well.
        if (CDate(d.stopTimeText) <= checked.startTime)
            return fail(QStringLiteral("结束时间必须晚于开始时间"), Title,
                        CheckFocus::StopTimeCaret);
    }
    if (isDrugOrderClass(d.orderClass)) {
        const std::optional<double> dosage = typedNumber(d.dosageText);
        if (!dosage)
            return fail(QStringLiteral("请输入正确的药品剂量"), Title, CheckFocus::Dosage);
        checked.dosage = float(*dosage);
        // Judged on the single the server stores: a dose that rounds to 0
        // there would be billed as an order with nothing given.
        if (!(checked.dosage > 0))
            return fail(QStringLiteral("药品剂量必须大于0"), Title, CheckFocus::Dosage);
        if (d.administration.isEmpty())
            return fail(QStringLiteral("请输入药品的给药途径"), Title, rules.missingRouteFocus);
    }
    // Only long-term orders need a frequency; temporary orders skip this block.
    if (d.typeIndex == OrderLongTerm && !frequencyOptional(d.orderClass)) {
        if (d.frequency.isEmpty())
            return fail(QStringLiteral("执行频率不能为空"), Title, CheckFocus::Frequency);
        // A zero counter or interval, or an empty unit, cannot scale quantities. The frequency is
        // cleared and the box shows no icon.
        if (d.freq.intervalUnit.isEmpty() || d.freq.counter == 0 || d.freq.interval == 0) {
            CheckFailure f = fail(
                QStringLiteral("系统执行频率字典出现问题，请确定后，重新输入执行频率解决！"),
                QString(), CheckFocus::Frequency, 0);
            f.clearFrequency = true;
            return f;
        }
    }
    // Lines are checked in order, and their 1-based row is also the grid row to select.
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        if (auto f = checkLine(d.lines[i], int(i) + 1))
            return f;
    }
    const QString billing = Trim(d.billingText());
    const QString orderClass = Trim(d.orderClass);
    if (billing.isEmpty())
        return fail(QStringLiteral("计价属性不能为空!"), Title, CheckFocus::None);
    // The billing and class texts are compared trimmed here, unlike the class lookups above.
    if (billing == QStringLiteral("自带药") && orderClass != QStringLiteral("药品"))
        return fail(QStringLiteral("非药品的计价属性不能为自带药！"), gMsgTitle, CheckFocus::None,
                    vbInformation);
    // Normal billing needs at least one line, except for the classes in linesOptional.
    if (billing == QStringLiteral("正常计价") && !linesOptional(orderClass) && d.lines.empty())
        return fail(QStringLiteral("计价方式为正常计价,而对应计价项目为空!"), Title,
                    CheckFocus::None);
    return std::nullopt;
}

QString westPharmacyUnsetMessage()
{
    return QStringLiteral("本工作站未设置西药房，药品无法查找和计价。"
                          "请在主菜单“医生站查询 → 系统设置”的“西药房”一栏设置。");
}

void showCheckFailure(const CheckFailure& failure)
{
    MsgBox(failure.message, vbOKOnly | failure.icon, failure.title);
}
