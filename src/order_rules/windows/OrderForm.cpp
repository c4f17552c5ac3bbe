/*
 * Moves an order between an editor's controls and an OrderDraft, and turns the checks' field
 * states and failures into enabled controls and focus. Some controls exist only in some editors
 * (chkXZF, the entering doctor, the stop fields, the nurse, txtOrderDept); these helpers skip them
 * when absent. Items on a box's "Tag" carry codes beside the shown text, as for the item and the
 * performing department. None of these functions quiets the change handlers, so a caller that
 * fills the controls decides whether they run.
 */
#include "order_rules/windows/OrderForm.h"

#include "core/ComboShortcuts.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// The texts of a combo box's items in list order; a null box gives an empty list rather than
// failing.
QStringList entries(const QComboBox* box)
{
    QStringList list;
    if (!box)
        return list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// The boxes only some editors have.
void readText(const QLineEdit* box, QString& field)
{
    if (box)
        field = box->text();
}

void showText(QLineEdit* box, const QString& text)
{
    if (box)
        box->setText(text);
}

}  // namespace

// Empty text clears the choice outright (index -1) instead of searching for it. Any other text
// that the list lacks also leaves no choice, so a stored value never selects a neighbouring entry.
void selectText(QComboBox* box, const QString& text)
{
    if (text.isEmpty())
        box->setCurrentIndex(-1);
    else
        SelectComboText(box, text, ComboTextMissing::ClearSelection);
}

// Reads the controls present into d. Fields of boxes the editor lacks are left as the caller
// passed them, so a draft keeps, for example, its stop time when there is no stop box.
void readOrderControls(const OrderControls& f, OrderDraft& d)
{
    d.subOrder = f.chkSubOrder->isChecked();
    d.typeIndex = f.cmbType->currentIndex();
    d.orderClass = f.CmbClass->currentText();
    d.orderText = f.txtOrder->text();
    d.selfBrought = f.chkZdy->isChecked();
    if (f.chkXZF)
        d.selfPaid = f.chkXZF->isChecked();
    d.dosageText = f.txtDosage->text();
    d.dosageUnit = f.cmbDosageUnit->text();
    d.performByName = f.txtPerformBy->text();
    d.performByCode = boxTag(f.txtPerformBy);
    // isEnabledTo(parent) looks at the box's own enabled state and not its ancestors'. While
    // frameOrder is disabled for browsing, the box still counts as open and only a lock set on the
    // box itself marks it locked.
    d.performByLocked = !f.txtPerformBy->isEnabledTo(f.txtPerformBy->parentWidget());
    d.administration = f.cmbAdministration->currentText();
    d.frequency = f.cmbFrequency->currentText();
    d.performSchedule = f.txtPerformSchedule->text();
    d.billingIndex = f.cmbBillAttr->currentIndex();
    d.doctorNote = f.txtOthers->text();
    readText(f.txtEnterDoctor, d.enterDoctor);
    d.startTimeText = f.mskStartTime->text();
    d.durationText = f.txtDuration->text();
    d.durationUnits = f.cmbDurationUnits->currentText();
    readText(f.mskStopTime, d.stopTimeText);
    readText(f.txtStopDoctor, d.stopDoctor);
    readText(f.txtNurse, d.nurse);
    readText(f.txtOrderDept, d.orderDeptName);
}

void showOrderControls(const OrderControls& f, const OrderDraft& d)
{
    f.chkSubOrder->setChecked(d.subOrder);
    selectText(f.CmbClass, d.orderClass);
    f.cmbType->setCurrentIndex(d.typeIndex);
    f.txtOrder->setText(d.orderText);
    // The item's code travels in the box's tag beside the shown text; the department's code does
    // the same below.
    setBoxTag(f.txtOrder, d.itemCode);
    f.chkZdy->setChecked(d.selfBrought);
    if (f.chkXZF)
        f.chkXZF->setChecked(d.selfPaid);
    f.txtDosage->setText(d.dosageText);
    f.cmbDosageUnit->setText(d.dosageUnit);
    f.txtPerformBy->setText(d.performByName);
    setBoxTag(f.txtPerformBy, d.performByCode);
    selectText(f.cmbAdministration, d.administration);
    selectText(f.cmbFrequency, d.frequency);
    f.txtPerformSchedule->setText(d.performSchedule);
    f.cmbBillAttr->setCurrentIndex(d.billingIndex);
    f.txtOthers->setText(d.doctorNote);
    showText(f.txtEnterDoctor, d.enterDoctor);
    f.mskStartTime->setText(d.startTimeText);
    f.txtDuration->setText(d.durationText);
    selectText(f.cmbDurationUnits, d.durationUnits);
    showText(f.mskStopTime, d.stopTimeText);
    showText(f.txtStopDoctor, d.stopDoctor);
    showText(f.txtNurse, d.nurse);
    showText(f.txtOrderDept, d.orderDeptName);
}

// The control a check rule names. It returns null for an optional control the editor lacks, and
// for any field outside the switch.
QWidget* orderFieldWidget(const OrderControls& f, OrderField field)
{
    switch (field) {
    case OrderField::Type: return f.cmbType;
    case OrderField::Class: return f.CmbClass;
    case OrderField::StartTime: return f.mskStartTime;
    case OrderField::Administration: return f.cmbAdministration;
    case OrderField::Duration: return f.txtDuration;
    case OrderField::DurationUnits: return f.cmbDurationUnits;
    case OrderField::Frequency: return f.cmbFrequency;
    case OrderField::PerformSchedule: return f.txtPerformSchedule;
    case OrderField::DoctorNote: return f.txtOthers;
    case OrderField::EnterDoctor: return f.txtEnterDoctor;
    case OrderField::Dosage: return f.txtDosage;
    case OrderField::DosageUnit: return f.cmbDosageUnit;
    case OrderField::SelfBrought: return f.chkZdy;
    case OrderField::SelfPaid: return f.chkXZF;
    case OrderField::StopTime: return f.mskStopTime;
    }
    return nullptr;
}

// Field states whose control is absent are ignored.
void applyFieldStates(const OrderControls& f, const FieldStates& states)
{
    for (const FieldState& s : states)
        if (QWidget* w = orderFieldWidget(f, s.field))
            w->setEnabled(s.enabled);
}

// The lists in the order class, frequency, duration units, route, as read by the order rules.
OrderLists orderLists(const OrderControls& f)
{
    return {entries(f.CmbClass), entries(f.cmbFrequency), entries(f.cmbDurationUnits),
            entries(f.cmbAdministration)};
}

// Shows the failure's message first, then moves the caret or selection and the focus to the field
// it names.
void goToCheckFailure(const OrderControls& f, const CheckFailure& failure)
{
    if (failure.clearFrequency) {
        // Cleared as code clears a field: the list's change rule is for the
        // nurse's own choices.
        const QSignalBlocker still(f.cmbFrequency);
        f.cmbFrequency->setCurrentIndex(-1);
    }
    showCheckFailure(failure);
    QWidget* target = nullptr;
    switch (failure.focus) {
    case CheckFocus::None: break;
    case CheckFocus::PerformBy: target = f.txtPerformBy; break;
    case CheckFocus::EnterDoctor: target = f.txtEnterDoctor; break;
    case CheckFocus::Type: target = f.cmbType; break;
    case CheckFocus::Class: target = f.CmbClass; break;
    case CheckFocus::OrderText: target = f.txtOrder; break;
    case CheckFocus::StartTimeCaret:
        f.mskStartTime->setCursorPosition(0);
        target = f.mskStartTime;
        break;
    case CheckFocus::StopTimeCaret:
        // An editor without a stop box shows the message but moves the focus nowhere.
        if (f.mskStopTime) {
            f.mskStopTime->setCursorPosition(0);
            target = f.mskStopTime;
        }
        break;
    case CheckFocus::Dosage:
        // The dosage box is opened first so that it can take the focus, and its text is selected
        // for retyping.
        f.txtDosage->setEnabled(true);
        f.txtDosage->selectAll();
        target = f.txtDosage;
        break;
    case CheckFocus::Administration: target = f.cmbAdministration; break;
    case CheckFocus::Frequency: target = f.cmbFrequency; break;
    case CheckFocus::ChargeGrid:
        f.grdOrderCosts->Select(failure.row, failure.column);
        target = f.grdOrderCosts;
        break;
    }
    // A target still disabled (locked by the order's states) is not focused, which leaves the
    // focus where it was.
    if (target && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}
