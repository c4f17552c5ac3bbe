#pragma once

#include "order_rules/OrderDraft.h"

#include <QStringList>
#include <optional>

class Recordset;

// How the order's class, type, billing and sub-order fields steer one
// another in the three order editors.

// ---- classes --------------------------------------------------------------

// The one-letter code of an order class name, compared without surrounding
// blanks ("药品" A, "处置" E, "检查" D, "化验" C, "手术" F, "护理" H, "膳食" I,
// "其它" Z); empty for any other name.
QString orderClassLetter(const QString& className);
// The class name of a letter; empty for a letter no class has.
QString orderClassName(const QString& letter);

bool isDrugOrderClass(const QString& className);
// "检查", "化验", "手术", "放射", "理疗", "病理": ordered only as temporary orders.
bool isTemporaryOnlyClass(const QString& className);
// The billing a class proposes when chosen: "不计价" for diet, which is never
// charged, "正常计价" for every other class.
int proposedBilling(const QString& className);

// ---- the chosen item --------------------------------------------------------

// "其它" and "处置": a text that names no clinic item is ordered as it stands,
// under the item code FreeTextItemCode.
// The template editors take free text under "处置" only: a template of
// "其它" names its item. The import editor takes none: what it enters must
// name an item of the price list.
bool isFreeTextClass(const QString& className, OrderEditor editor = OrderEditor::Order);
inline const QString FreeTextItemCode = QStringLiteral("smxwzyz");

// The drug pick list left without a choice (Esc, or nothing of the typed
// code in stock). An order that had its drug keeps it, with its billing and
// lines (keptDrug, its text, is named); otherwise nothing is chosen yet.
QString noDrugChosenMessage(const QString& keptDrug);

// Where a chosen clinic item is performed: in its own department when the
// item names one (the nurse may not change it); otherwise nursing, diet,
// other and treatment items in the patient's department, and any other item
// nowhere yet, for the nurse to fill in. Blanks around the codes do not count.
struct PerformingDept {
    QString code;
    bool locked = false;
};
PerformingDept itemPerformingDept(const QString& className, const QString& itemDept,
                                  const QString& patientDept);

// ---- what the class box, the type box and the billing box do ---------------

// The fields the rules switch on and off. Each rule says only the fields it
// touches; the others keep their state. A list is applied in order, so a
// later entry for a field overrides an earlier one, as the editors' own
// steps do.
enum class OrderField {
    Type, Class, StartTime, Administration, Duration, DurationUnits, Frequency,
    PerformSchedule, DoctorNote, EnterDoctor, Dosage, DosageUnit, SelfBrought, SelfPaid,
    StopTime,
};
struct FieldState {
    OrderField field;
    bool enabled;
};
using FieldStates = std::vector<FieldState>;
// The state a list gives a field; nullopt when the list does not touch it.
std::optional<bool> fieldEnabled(const FieldStates& states, OrderField field);

// The drug fields by class: dose, 自带药, 医保自费用药 and route on for drugs;
// off, with the dose unit, for every other class (the dose unit is never
// switched on here: a drug's unit comes from the drug dictionary).
FieldStates drugFieldStates(const QString& className);

// The class box took a class while the nurse edits. `previousClass` is the
// class it held. A changed class clears the order fields (the caller runs
// clearOrderFields and drugFieldStates); every selection, also of the same
// class, proposes the type (temporary-only classes) and the billing.
struct ClassChoice {
    bool clearFields = false;
    std::optional<int> typeIndex;  // set the type box, which runs its own rule
    int billingIndex = BillingNormal;
};
ClassChoice chooseClass(const QString& className, const QString& previousClass);

// The type box took a type. Temporary: no frequency (counter and interval 1,
// no unit), no stop time, the execution schedule emptied. The order editor
// leaves the schedule open for the nurse; the template editors close it.
struct TypeChoice {
    bool clearFrequency = false;
    bool clearSchedule = false;
    FieldStates states;
};
TypeChoice chooseType(int typeIndex, OrderEditor editor);
void applyTypeChoice(OrderDraft& draft, const TypeChoice& choice);

// Leaving the type box on a long-term order of a class that is ordered only
// as temporary: the class box goes back to its first entry (which clears the
// order). `lastClass` is the class the class box took last.
bool typeLeaveResetsClass(const QString& className, const QString& lastClass, int typeIndex);

// Leaving the billing box. 自带药 is refused for a non-drug order (or when the
// 自带药 box is off) and falls back to 正常计价; 不计价 drops every line; the
// 自带药 box follows the billing.
struct BillingLeave {
    int billingIndex;
    bool clearLines = false;
    std::optional<bool> selfBrought;  // nullopt: the box keeps its state
};
BillingLeave leaveBilling(int billingIndex, const QString& className, bool selfBroughtEnabled);

// Ticking 自带药: billing 自带药, the drug's own lines ("西药", "中药") go.
// Unticking: every line goes; the caller rebuilds the drug's own line as the
// drug choice builds it (drugOwnLine), the item's linked lines after it, and
// the dose again. The billing stays as it was.
void tickSelfBrought(OrderDraft& draft, bool ticked);

// ---- sub-orders -----------------------------------------------------------

// Why the list's selected order cannot take a sub-order: not a new order, or
// not a drug order (an empty class cell is a sub-order row, whose main order
// is a drug order). nullopt: it can. The template editors' lists hold
// template orders, which have no status: they test the class only.
std::optional<QString> subOrderRefusal(const QString& statusCell, const QString& classCell,
                                       OrderEditor editor);
// The message when the main order is gone.
QString mainOrderMissingMessage();

// The main order's shared fields (DunmorrowVC.OrdersVC.FindR of the main
// order, sub-number 1).
struct MainOrderValues {
    int typeIndex = 0;
    QString orderClass;
    QString startTimeText;
    QString frequency;
    FrequencyValues freq;
    QString performSchedule;
    QString doctorNote;
    QString durationText;
    QString enterDoctor;
    int billingIndex = -1;
    QString durationUnits;
    qint32 orderNo = 0;
    QString administration;
};
// A template's main order (DunmorrowVC.MiseOrdorsVc.Find) has no start time
// or doctor of its own.
MainOrderValues mainOrderValues(const Recordset& mainOrder, OrderEditor editor = OrderEditor::Order);

// The entries of the editor's lists; a copied value that is not among them
// leaves the field as it was, as a list box does.
struct OrderLists {
    QStringList classes;
    QStringList frequencies;
    QStringList durationUnits;
    QStringList administrations;
};

// The draft becomes a new sub-order of the main order: the order fields
// cleared, then the main order's type, class, start time, frequency,
// schedule, note, duration, ordering doctor, billing, duration unit, number
// and route copied in. The route's lines are not brought: they belong to the
// main order. A template order has no start time of its own and its doctor
// is the template's: the template editor copies neither.
void copyMainOrder(OrderDraft& draft, const MainOrderValues& main, const OrderLists& lists,
                   const QDateTime& now, const QString& nurse, OrderEditor editor);

// Field states of a ticked sub-order of a main order of this type: the
// shared fields locked, the dose open, then what the copied type's rule
// opens (chooseType). The template editor's ordering doctor belongs to the
// template, not to the order, and is left alone.
FieldStates subOrderLockedStates(int typeIndex, OrderEditor editor);
// Unticked: the shared fields open again (the frequency not for a temporary
// order); the values copied stay. The caller rebuilds the route's lines and
// sets the order number to 0.
FieldStates subOrderUnlockedStates(int typeIndex, OrderEditor editor);

// The edit mode of the loaded order: its field states, and for a temporary
// order the type rule applied to the draft (no frequency, schedule emptied).
// A sub-order's shared fields stay locked; a main drug order's open again
// (the template editors' ordering doctor too).
FieldStates enterEditMode(OrderDraft& draft, OrderEditor editor);
