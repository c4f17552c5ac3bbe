#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

// The order being edited, as the three order editors (the order editor, the
// template order editor and the import order editor) all hold it. Each window
// maps its controls onto this record and back, so the rules in this folder
// never reach into a widget and serve the three windows alike.
//
// Fields keep the texts the controls show (untrimmed): several checks test a
// box "as it stands", so a box of blanks must stay distinguishable from an
// empty one.

// The three windows that edit an order. Where their rules differ, the rules
// here take the editor (or a rule set made for it) and say what differs.
enum class OrderEditor {
    Order,     // the order editor of the order list
    Template,  // the template order editor
    Import,    // the import order editor of the template import
};

// Charge-grid columns. The template editors' grids end at BaseQuantity; the
// order editor has the route mark as an eleventh column.
enum CostColumn : int {
    CostClassName = 0,
    CostItemName = 1,
    CostItemSpec = 2,
    CostUnits = 3,
    CostQuantity = 4,
    CostItemCode = 5,
    CostClassCode = 6,
    CostPrice = 7,
    CostPriceEditable = 8,
    CostBaseQuantity = 9,
    CostRouteMark = 10,
};
inline constexpr int CostColumnCount = 11;

// The texts of the billing box, by list index.
inline constexpr int BillingNormal = 0;      // "正常计价"
inline constexpr int BillingSelfBrought = 1; // "自带药"
inline constexpr int BillingNone = 2;        // "不计价"
QString billingText(int index);

inline constexpr int OrderLongTerm = 0;      // "长期"
inline constexpr int OrderTemporary = 1;     // "临时"

// One charge line: one grid row under the header. Cells are texts because
// the grid holds texts and the save sends the unit price and quantity as the
// grid shows them.
struct ChargeLine {
    QString cells[CostColumnCount];

    QString& operator[](int column) { return cells[column]; }
    const QString& operator[](int column) const { return cells[column]; }
    bool priceEditable() const { return cells[CostPriceEditable] == QLatin1String("1"); }
    bool isRouteLine() const;
    friend bool operator==(const ChargeLine&, const ChargeLine&) = default;
};

// The interval of a frequency: executions per interval, its length and unit
// ("周", "日", "小时", "分钟"). 32-bit: the dictionary is not bounded by the
// 16 bits the order server takes, which is checked where the order is sent.
struct FrequencyValues {
    qint32 counter = 0;
    qint32 interval = 0;
    QString intervalUnit;
    friend bool operator==(const FrequencyValues&, const FrequencyValues&) = default;
};

// The stored rows an order was read from, field by field (the order's row,
// then each charge line's). A save or an action holds it against what the
// store has at that moment, so a change made on another workstation in
// between is never overwritten unseen. Empty for an order typed in.
struct StoredOrderStamp {
    std::vector<QVariant> values;
    bool isEmpty() const { return values.empty(); }
    bool operator==(const StoredOrderStamp&) const = default;
};

struct OrderDraft {
    QString patientId;
    qint32 visitId = 0;
    QString chargeType;        // the patient's; "济困" buys at the purchase price

    bool subOrder = false;     // 子医嘱
    int typeIndex = -1;        // OrderLongTerm, OrderTemporary, -1 none
    QString orderClass;        // the class box's text, as the dictionary gives it
    QString itemCode;
    QString orderText;
    bool selfBrought = false;  // 自带药
    bool selfPaid = false;     // 医保自费用药
    QString dosageText;
    QString dosageUnit;
    QString performByName;
    QString performByCode;
    // The item (a drug: the workstation's pharmacy) decides the performing
    // department and the nurse cannot type one.
    bool performByLocked = false;
    QString administration;
    QString frequency;
    FrequencyValues freq;
    QString performSchedule;
    int billingIndex = -1;
    QString doctorNote;
    QString enterDoctor;
    QString startTimeText;     // "YYYY-MM-DD HH:MM"
    QString durationText;
    QString durationUnits;
    QString stopTimeText;      // empty when none
    QString stopDoctor;
    QString nurse;
    QString orderDeptName;

    qint32 orderNo = 0;
    qint32 orderSubNo = 0;
    float dosePerUnit = 0;     // of the chosen drug

    std::vector<ChargeLine> lines;

    StoredOrderStamp loadedFrom;  // filled by storedOrderDraft only

    QString typeText() const;
    QString billingText() const;
    bool hasLines() const { return !lines.empty(); }
    friend bool operator==(const OrderDraft&, const OrderDraft&) = default;
};

// The same order as the nurse enters it: every field and charge line alike,
// whichever patient the editor was opened for. An editor asks before it
// throws away an entry that is no longer the one it began with.
bool sameEntry(const OrderDraft& a, const OrderDraft& b);

// What a new entry starts from: the order fields emptied as a new order
// needs them, the start time now, the nurse the current user. Class, type,
// sub-order mark, patient, ordering doctor and department are kept: the
// editor clears the fields when the class changes, and the class stays.
void clearOrderFields(OrderDraft& draft, const QDateTime& now, const QString& nurse);

// Text of a time box: "YYYY-MM-DD HH:MM".
QString timeBoxText(const QDateTime& time);
// An unset stop time shows as an empty box, not as a time of zeros.
inline const QString StopTimeNone;

// The stop-time box holds nothing typed: empty, or only the mask's zeros.
bool stopTimeIsEmpty(const QString& text);
