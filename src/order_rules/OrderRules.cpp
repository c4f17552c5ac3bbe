/*
 * Turns the order class, type, billing and sub-order choices of the order editors into field
 * values and lists of field states, with the Order, Template and Import editors differing case by
 * case. The state lists are FieldStates vectors in which a field may appear more than once:
 * fieldEnabled reads the last entry, so the rules append their overrides after the general
 * entries. copyMainOrder loads a main order's values, read by mainOrderValues, into a sub-order
 * draft, and subOrderLockedStates locks the fields it copied.
 */
#include "order_rules/OrderRules.h"

#include "order_rules/StoredFields.h"
#include "platform/VbValue.h"

namespace {

struct ClassLetter {
    const char16_t* name;
    const char16_t* letter;
};
// Class names and their one-letter codes. The temporary-only classes 放射, 理疗 and 病理 have no letter,
// so orderClassLetter gives them an empty text.
constexpr ClassLetter ClassLetters[] = {
    {u"药品", u"A"}, {u"处置", u"E"}, {u"检查", u"D"}, {u"化验", u"C"},
    {u"手术", u"F"}, {u"护理", u"H"}, {u"膳食", u"I"}, {u"其它", u"Z"},
};

// A list box takes a value only when it lists it.
void selectListed(QString& field, const QString& value, const QStringList& entries)
{
    if (entries.contains(value))
        field = value;
}

}  // namespace

// Only the name is trimmed before it is compared; an unlisted name gives an empty text.
QString orderClassLetter(const QString& className)
{
    const QString name = Trim(className);
    for (const ClassLetter& c : ClassLetters) {
        if (name == QStringView(c.name))
            return QString::fromUtf16(c.letter);
    }
    return QString();
}

// Compares the letter exactly, with no trimming or case folding; an unlisted letter gives an empty
// text.
QString orderClassName(const QString& letter)
{
    for (const ClassLetter& c : ClassLetters) {
        if (letter == QStringView(c.letter))
            return QString::fromUtf16(c.name);
    }
    return QString();
}

bool isDrugOrderClass(const QString& className)
{
    return className == QStringLiteral("药品");
}

bool isTemporaryOnlyClass(const QString& className)
{
    static const QStringList classes{QStringLiteral("检查"), QStringLiteral("化验"),
                                     QStringLiteral("手术"), QStringLiteral("放射"),
                                     QStringLiteral("理疗"), QStringLiteral("病理")};
    return classes.contains(className);
}

// The import editor has no free-text class, the template editor only 处置, and the other editors 其它
// as well as 处置.
bool isFreeTextClass(const QString& className, OrderEditor editor)
{
    if (editor == OrderEditor::Import)
        return false;
    if (editor == OrderEditor::Template)
        return className == QStringLiteral("处置");
    return className == QStringLiteral("其它") || className == QStringLiteral("处置");
}

QString noDrugChosenMessage(const QString& keptDrug)
{
    if (keptDrug.isEmpty())
        return QStringLiteral("没有选择药品，请重新输入医嘱内容并在列表中选择药品。");
    return QStringLiteral("没有选择药品，医嘱内容仍是“%1”。").arg(keptDrug);
}

// An item's own department wins, marked true. Without one, the ward classes fall back to the
// patient's department, marked false. Any other class gets an empty PerformingDept.
PerformingDept itemPerformingDept(const QString& className, const QString& itemDept,
                                  const QString& patientDept)
{
    const QString own = itemDept.trimmed();
    if (!own.isEmpty())
        return {own, true};
    static const QStringList wardClasses{QStringLiteral("护理"), QStringLiteral("膳食"),
                                         QStringLiteral("其它"), QStringLiteral("处置")};
    if (wardClasses.contains(className))
        return {patientDept.trimmed(), false};
    return {};
}

int proposedBilling(const QString& className)
{
    return className == QStringLiteral("膳食") ? BillingNone : BillingNormal;
}

// Later entries override earlier ones, so the last entry for the field decides. nullopt means the
// list does not mention the field, and the caller leaves it as it is.
std::optional<bool> fieldEnabled(const FieldStates& states, OrderField field)
{
    std::optional<bool> enabled;
    for (const FieldState& s : states) {
        if (s.field == field)
            enabled = s.enabled;
    }
    return enabled;
}

// A drug class opens four fields but leaves the dosage unit as it is. Any other class closes all
// five, the dosage unit included.
FieldStates drugFieldStates(const QString& className)
{
    if (isDrugOrderClass(className))
        return {{OrderField::Dosage, true}, {OrderField::SelfBrought, true},
                {OrderField::SelfPaid, true}, {OrderField::Administration, true}};
    return {{OrderField::Dosage, false}, {OrderField::DosageUnit, false},
            {OrderField::SelfBrought, false}, {OrderField::SelfPaid, false},
            {OrderField::Administration, false}};
}

ClassChoice chooseClass(const QString& className, const QString& previousClass)
{
    ClassChoice c;
    // The fields are cleared only when the class really changed. The type is forced to temporary
    // only for the temporary-only classes; otherwise the ClassChoice default stands.
    c.clearFields = className != previousClass;
    if (isTemporaryOnlyClass(className))
        c.typeIndex = OrderTemporary;
    c.billingIndex = proposedBilling(className);
    return c;
}

TypeChoice chooseType(int typeIndex, OrderEditor editor)
{
    TypeChoice t;
    // A temporary order loses its frequency and schedule. Its schedule box stays open only in the
    // order editor.
    if (typeIndex == OrderTemporary) {
        t.clearFrequency = true;
        t.clearSchedule = true;
        t.states = {{OrderField::StopTime, false},
                    {OrderField::Frequency, false},
                    {OrderField::PerformSchedule, editor == OrderEditor::Order}};
    } else {
        t.states = {{OrderField::PerformSchedule, true}, {OrderField::Frequency, true}};
    }
    return t;
}

void applyTypeChoice(OrderDraft& draft, const TypeChoice& choice)
{
    if (choice.clearFrequency) {
        draft.frequency.clear();
        // Counter 1, interval 1 and an empty unit give frequencyFactor no factor, so the lines of
        // a temporary order keep their quantities instead of being scaled.
        draft.freq = FrequencyValues{1, 1, QString()};
    }
    if (choice.clearSchedule)
        draft.performSchedule.clear();
}

bool typeLeaveResetsClass(const QString& className, const QString& lastClass, int typeIndex)
{
    // Only leaving a long-term type can reset the class. The current class is tested for 检查, 化验
    // and 手术, and the last class for 放射, 理疗 and 病理.
    if (typeIndex != OrderLongTerm)
        return false;
    return className == QStringLiteral("检查") || className == QStringLiteral("化验")
        || className == QStringLiteral("手术") || lastClass == QStringLiteral("放射")
        || lastClass == QStringLiteral("理疗") || lastClass == QStringLiteral("病理");
}

BillingLeave leaveBilling(int billingIndex, const QString& className, bool selfBroughtEnabled)
{
    BillingLeave b{billingIndex, false, std::nullopt};
    // Self-brought billing is taken back to normal when the class is not a drug or the
    // self-brought box is closed. The lines are then kept and selfBrought stays nullopt, so the
    // tick is left untouched.
    if (billingIndex == BillingSelfBrought
        && (!isDrugOrderClass(className) || !selfBroughtEnabled)) {
        b.billingIndex = BillingNormal;
        return b;
    }
    b.clearLines = billingIndex == BillingNone;
    b.selfBrought = billingIndex == BillingSelfBrought;
    return b;
}

void tickSelfBrought(OrderDraft& draft, bool ticked)
{
    draft.selfBrought = ticked;
    // Ticking removes only the western and Chinese drug cost lines, since the patient brings the
    // drug. Unticking removes every line, so the dispensing builds them again.
    if (ticked) {
        draft.billingIndex = BillingSelfBrought;
        std::erase_if(draft.lines, [](const ChargeLine& line) {
            return line[CostClassName] == QStringLiteral("西药")
                || line[CostClassName] == QStringLiteral("中药");
        });
    } else {
        draft.lines.clear();
    }
}

std::optional<QString> subOrderRefusal(const QString& statusCell, const QString& classCell,
                                       OrderEditor editor)
{
    // Only the order editor checks the status cell: a sub-order may be added only under a newly
    // written order, whose status is "1". An empty class cell passes the class test.
    if (editor == OrderEditor::Order && statusCell != QLatin1String("1"))
        return QStringLiteral("只有新开的医嘱才能增加子医嘱");
    if (!classCell.isEmpty() && classCell != QStringLiteral("药品"))
        return QStringLiteral("只有药品类医嘱才能增加子医嘱");
    return std::nullopt;
}

QString mainOrderMissingMessage()
{
    return QStringLiteral("无此医嘱记录！");
}

MainOrderValues mainOrderValues(const Recordset& rs, OrderEditor editor)
{
    MainOrderValues m;
    const bool templateOrder = editor == OrderEditor::Template;
    m.typeIndex = storedNumber(rs, QStringLiteral("RepIn"));
    m.orderClass = storedText(rs, QStringLiteral("ordcls"));
    // Template orders carry no start date or entering doctor. A null or missing start date leaves
    // the start-time text as the default.
    const QVariant start = templateOrder ? QVariant() : rs[QStringLiteral("StartDate")];
    if (start.isValid() && !start.isNull())
        m.startTimeText = timeBoxText(CDate(start));
    m.frequency = storedText(rs, QStringLiteral("Frequency"));
    m.freq.counter = storedNumber(rs, QStringLiteral("freqCounter"));
    m.freq.interval = storedNumber(rs, QStringLiteral("FreqInteval"));
    m.freq.intervalUnit = storedText(rs, QStringLiteral("FreqIntUnits"));
    m.performSchedule = storedText(rs, QStringLiteral("PerfSch"));
    m.doctorNote = storedText(rs, QStringLiteral("FreqDetail"));
    m.durationText = storedText(rs, QStringLiteral("Duration"));
    if (!templateOrder)
        m.enterDoctor = storedText(rs, QStringLiteral("Doctor"));
    // The stored billing attribute is one more than the billing box's list index.
    m.billingIndex = storedNumber(rs, QStringLiteral("BillingAttr")) - 1;
    m.durationUnits = storedText(rs, QStringLiteral("DuraUnits"));
    m.orderNo = storedNumber(rs, QStringLiteral("ordNo"));
    m.administration = storedText(rs, QStringLiteral("AdmStr"));
    return m;
}

void copyMainOrder(OrderDraft& draft, const MainOrderValues& main, const OrderLists& lists,
                   const QDateTime& now, const QString& nurse, OrderEditor editor)
{
    // Clearing first means every field not copied below keeps the value a new order gets.
    clearOrderFields(draft, now, nurse);
    draft.orderNo = main.orderNo;
    draft.typeIndex = main.typeIndex;
    // The type's rule runs before the frequency, schedule and duration are copied. What it clears
    // for a temporary type is therefore overwritten by the main order's own values.
    applyTypeChoice(draft, chooseType(main.typeIndex, editor));
    selectListed(draft.orderClass, main.orderClass, lists.classes);
    const bool templateOrder = editor == OrderEditor::Template;
    if (!templateOrder)
        draft.startTimeText = main.startTimeText;
    selectListed(draft.frequency, main.frequency, lists.frequencies);
    draft.freq = main.freq;
    draft.performSchedule = main.performSchedule;
    draft.doctorNote = main.doctorNote;
    draft.durationText = main.durationText;
    if (!templateOrder)
        draft.enterDoctor = main.enterDoctor;
    // A billing index outside the box's range is ignored, and the cleared draft's billing stays.
    if (main.billingIndex >= BillingNormal && main.billingIndex <= BillingNone)
        draft.billingIndex = main.billingIndex;
    selectListed(draft.durationUnits, main.durationUnits, lists.durationUnits);
    // Unlike the other list fields, the administration is emptied first. An administration the
    // list does not hold therefore leaves it empty rather than at the new-order value.
    draft.administration.clear();
    selectListed(draft.administration, main.administration, lists.administrations);
}

FieldStates subOrderLockedStates(int typeIndex, OrderEditor editor)
{
    // Dosage stays open because it is the one value a sub-order sets itself. The template editor
    // has no entering-doctor field.
    FieldStates states{{OrderField::Type, false},          {OrderField::Class, false},
                       {OrderField::StartTime, false},     {OrderField::Administration, false},
                       {OrderField::Duration, false},      {OrderField::DurationUnits, false},
                       {OrderField::Frequency, false},     {OrderField::PerformSchedule, false},
                       {OrderField::DoctorNote, false},    {OrderField::Dosage, true}};
    if (editor != OrderEditor::Template)
        states.push_back({OrderField::EnterDoctor, false});
    // Copying the main order's type runs the type's own rule, which opens the
    // schedule and, for a long-term order, the frequency again.
    const FieldStates typeStates = chooseType(typeIndex, editor).states;
    states.insert(states.end(), typeStates.begin(), typeStates.end());
    return states;
}

FieldStates subOrderUnlockedStates(int typeIndex, OrderEditor editor)
{
    // Reverses subOrderLockedStates, except that a temporary order's frequency stays closed, as
    // chooseType leaves it.
    FieldStates states{{OrderField::Type, true},          {OrderField::Class, true},
                       {OrderField::StartTime, true},     {OrderField::Administration, true},
                       {OrderField::Duration, true},      {OrderField::DurationUnits, true},
                       {OrderField::Frequency, typeIndex != OrderTemporary},
                       {OrderField::PerformSchedule, true}, {OrderField::DoctorNote, true}};
    if (editor != OrderEditor::Template)
        states.push_back({OrderField::EnterDoctor, true});
    return states;
}

FieldStates enterEditMode(OrderDraft& draft, OrderEditor editor)
{
    const bool drug = isDrugOrderClass(Trim(draft.orderClass));
    FieldStates states{{OrderField::Dosage, drug},
                       {OrderField::SelfBrought, drug},
                       {OrderField::Administration, drug}};
    // The type is judged by the box's text, not its index.
    const bool temporary = draft.typeText() == QStringLiteral("临时");
    if (temporary) {
        const TypeChoice t = chooseType(OrderTemporary, editor);
        // Entering edit mode on a temporary order clears its frequency and schedule again, as
        // choosing the type would.
        applyTypeChoice(draft, t);
        states.insert(states.end(), t.states.begin(), t.states.end());
    } else {
        states.push_back({OrderField::PerformSchedule, true});
        states.push_back({OrderField::Frequency, true});
    }
    if (draft.subOrder) {
        // A sub-order's copied fields are closed in every editor, the entering doctor included.
        // Since fieldEnabled takes the last entry, these override the drug and type entries above.
        // Dosage is then reopened even for a non-drug class.
        for (OrderField f : {OrderField::Type, OrderField::Class, OrderField::StartTime,
                             OrderField::Administration, OrderField::Duration,
                             OrderField::DurationUnits, OrderField::Frequency,
                             OrderField::PerformSchedule, OrderField::DoctorNote,
                             OrderField::EnterDoctor})
            states.push_back({f, false});
        states.push_back({OrderField::Dosage, true});
    } else if (drug) {
        for (OrderField f : {OrderField::Type, OrderField::Class, OrderField::StartTime,
                             OrderField::Administration, OrderField::Duration,
                             OrderField::DurationUnits, OrderField::PerformSchedule,
                             OrderField::DoctorNote})
            states.push_back({f, true});
        states.push_back({OrderField::Frequency, !temporary});
        // In the order editor the entering doctor is left as it was for drug orders, and only the
        // other editors reopen it.
        if (editor != OrderEditor::Order)
            states.push_back({OrderField::EnterDoctor, true});
    }
    return states;
}
