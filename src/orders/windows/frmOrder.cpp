/*
 * Edits one order of the patient the order list shows, on top of the shared order editor form,
 * which owns the order fields, their rules and the charge grid. This class adds the patient
 * header, the stop fields, the insurance self-paid mark and the ordering department, and answers
 * the form's hooks: it completes the draft with the patient, reads list rows through rowsTarget,
 * chooses drugs from the pharmacy stock and stores orders. A stored order reaches the editor only
 * through the opener's GetOrder, which calls showOrder between setIsActive(false) and
 * setIsActive(true). After a save, the list rereads the order from the store through rowsTarget.
 * billingBeforeMiss_ holds the billing that an item lookup's miss replaced, until an item is
 * found, the nurse picks a billing or the fields are cleared.
 */
#include "orders/windows/frmOrder.h"

#include "core/ErrorReporter.h"
#include "core/ItemLookups.h"
#include "core/PhamStockLookup.h"
#include "core/SharedRecords.h"
#include "insurance/InsuranceAudit.h"
#include "order_rules/ChargeLines.h"
#include "order_rules/OrderSave.h"
#include "order_rules/StoredFields.h"
#include "order_rules/windows/OrderCostGrid.h"
#include "order_rules/windows/OrderForm.h"
#include "orders/OrderListRules.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersRule.h"
#include "servers/OrdersVC.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace {

// The showMode text that SetEditMode sets.
const QString ModeEdit = QStringLiteral("修改");

}  // namespace

frmOrder::frmOrder(QWidget* parent) : OrderEditorForm(OrderEditor::Order, parent)
{
    setWindowTitle(QStringLiteral("医嘱内容"));
    // The controls must exist before the lists fill their combos and the display mode sets their
    // states.
    buildControls();
    loadOrderLists();
    SetDisplayMode();
    makeFixedSizeDialog(this);
}

frmOrder::~frmOrder() = default;

void frmOrder::buildControls()
{
    createOrderControls();
    // The frame fills the six pointers it is given, so the boxes exist only after this call.
    Frame1 = createPatientFrame({&txtBedNo, &txtName, &txtSex, &txtAge, &txtDiagonis, &txtDoctor});
    LabMediCareClass = new QLabel(frameOrder);
    chkXZF = namedControl<QCheckBox>(frameOrder, "chkXZF", QStringLiteral("医保自费用药(&F)"));
    createStopFields();
    txtOrderDept = namedLineEdit(frameOrder, "txtOrderDept");
    // Never reached with Tab.
    txtStopDoctor->setFocusPolicy(Qt::ClickFocus);
    txtNurse->setFocusPolicy(Qt::ClickFocus);

    EditorLayout layout;
    layout.header = Frame1;
    layout.fields = {
        {chkSubOrder, 0, 0, 1, QStringLiteral("子医嘱(&Z)")},
        {cmbType, 0, 1},
        {CmbClass, 0, 3},
        {txtOrder, 1, 0, 3},
        {LabMediCareClass, 1, 4, 2},
        {chkZdy, 2, 0, 1, QStringLiteral("自带药(&V)")},
        {chkXZF, 2, 1},
        {txtDosage, 2, 2},
        {cmbDosageUnit, 2, 4},
        {txtPerformBy, 3, 0},
        {cmbAdministration, 3, 2},
        {cmbFrequency, 4, 0},
        {txtPerformSchedule, 4, 2},
        {cmbBillAttr, 5, 0},
        {txtOthers, 5, 2},
        {txtEnterDoctor, 6, 0},
        {txtOrderDept, 6, 2},
        {mskStartTime, 7, 0},
        {txtDuration, 7, 2},
        {cmbDurationUnits, 7, 4},
        {mskStopTime, 8, 0},
        {txtStopDoctor, 8, 2},
        {txtNurse, 9, 0},
    };
    layout.pageArrows = true;
    layout.buttons = {cbSave, cbInsert, cbPrev, cbNext, CbCancel, cbEdit, cbExit, cbAdd, cbDelete};
    // The tab order of the window's design: the order fields, save and new,
    // the times, the grid, the other buttons, then the boxes that are rarely
    // typed into.
    layout.tabOrder = {chkSubOrder, cmbType, CmbClass, txtOrder, chkZdy, chkXZF, txtDosage,
                       txtPerformBy, cmbAdministration, cmbFrequency, txtPerformSchedule,
                       cmbBillAttr, txtOthers, txtEnterDoctor, cbSave, cbInsert, mskStartTime,
                       txtDuration, cmbDurationUnits, grdOrderCosts, cbPrev, cbNext, CbCancel,
                       cbEdit, cbExit, cbAdd, cbDelete, txtBedNo, txtName, txtSex, txtAge,
                       txtDiagonis, txtDoctor, mskStopTime, cmbDosageUnit, txtOrderDept};
    layOutEditor(layout);
    // A billing the nurse chooses herself is hers, whatever a miss set.
    connect(cmbBillAttr, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_ == 0)
            billingBeforeMiss_.reset();
    });
}

void frmOrder::LoadChargeClasses()
{
    // The charge grid loads the charge classes itself.
    costs_->loadClasses();
}

// ---- the draft and the controls -------------------------------------------

OrderControls frmOrder::controls() const
{
    OrderControls c = OrderEditorForm::controls();
    c.chkXZF = chkXZF;
    c.txtOrderDept = txtOrderDept;
    return c;
}

// The shared form knows none of these, so each draft it builds gets the patient, the visit and the
// charge type that prices its drug lines.
void frmOrder::completeDraft(OrderDraft& d) const
{
    d.patientId = PatientID;
    d.visitId = VisitID;
    d.chargeType = ChargeType;
}

void frmOrder::fieldsCleared()
{
    // Without this reset, an item chosen after the fields were cleared would bring back the
    // billing of the order shown before.
    billingBeforeMiss_.reset();
    LabMediCareClass->clear();
}

// ---- modes ------------------------------------------------------------------

void frmOrder::SetAddMode()
{
    // The callback fills the entering doctor and the department with the operator's own.
    enterAddMode([this] {
        txtEnterDoctor->setText(gLaunch.Operator);
        txtOrderDept->setText(GetDeptName(gLaunch.DeptCode));
    });
    chkSubOrder->setFocus(Qt::OtherFocusReason);
}

void frmOrder::SetEditMode()
{
    showMode = ModeEdit;
    frameOrder->setEnabled(true);
    // An existing order cannot become a sub-order or stop being one.
    chkSubOrder->setEnabled(false);
    setModeButtons(true);
    OrderDraft d = draft();
    const FieldStates states = enterEditMode(d, OrderEditor::Order);
    {
        // The draft is shown again with change handling quiet and isActive false, so showing it
        // does not run the rules that typing would run; isActive is then restored to what it was.
        Filling quiet(filling_);
        const bool wasActive = isActive;
        isActive = false;
        showDraft(d);
        isActive = wasActive;
    }
    applyStates(states);
    noteEntryBegun();
}

void frmOrder::loadOrder(const OrderDraft& order)
{
    // With isActive false while the fields fill, their change handling does not act; isActive is
    // true once the patient is set.
    isActive = false;
    billingBeforeMiss_.reset();
    showDraft(order);
    PatientID = order.patientId;
    VisitID = order.visitId;
    LabMediCareClass->clear();
    isActive = true;
}

void frmOrder::setIsActive(bool active)
{
    isActive = active;
}

void frmOrder::showOrder(const OrderDraft& order, const Header& header, const QString& patientId, qint16 visitId)
{
    // Every field comes from the stored order: what it leaves out is shown
    // empty, never the value of the order shown before.
    OrderDraft d = order;
    d.patientId = patientId;
    d.visitId = visitId;
    // loadOrder sets isActive to true, and the saved value is put back after it, because the
    // opener's GetOrder decides when the editor becomes active.
    loadedFrom_ = order.loadedFrom;
    const bool wasActive = isActive;
    loadOrder(d);
    isActive = wasActive;
    txtAge->setText(header.age);
    txtName->setText(header.name);
    txtBedNo->setText(header.bedNo);
    txtSex->setText(header.sex);
    txtDiagonis->setText(header.diagnosis);
    txtDoctor->setText(header.doctor);
    noteEntryBegun();
}

// ---- the list ---------------------------------------------------------------

void frmOrder::loadSelected()
{
    if (GetOrder)
        GetOrder(*this);
}

std::optional<ListedOrder> frmOrder::listed(int row) const
{
    // Row 0 is the grid's heading row, so list rows start at 1. Without a target there is no
    // listed order.
    return rowsTarget && row >= 1 ? rowsTarget->listedOrder(row) : std::nullopt;
}

QString frmOrder::listStatusCell(int row) const
{
    const auto order = listed(row);
    return order ? order->status : QString();
}

QString frmOrder::listClassCell(int row) const
{
    const auto order = listed(row);
    return order ? order->orderClass : QString();
}

std::pair<qint32, qint32> frmOrder::listNumbers(int row) const
{
    const auto order = listed(row);
    // With no order on the row, both numbers are 0.
    return order ? std::pair{order->orderNo, order->subNo} : std::pair<qint32, qint32>{0, 0};
}

Recordset frmOrder::findMainOrder(qint32 orderNo)
{
    auto vc = createOrRaise<OrdersVC>(QStringLiteral("chkSubOrder_Click"));
    // Sub number 1 is the main order of its group. The numbers are narrowed to 16 bits for the
    // server.
    return vc->FindR(Trim(PatientID), qint16(VisitID), qint16(orderNo), qint16(1));
}

// ---- buttons ----------------------------------------------------------------

void frmOrder::cbEdit_Click()
{
    if (grdList) {
        // Status "1" is a new order, the only kind that may be changed. Without a grid the check
        // is skipped.
        if (listStatusCell(grdList->RowSel()) != QLatin1String("1")) {
            MsgBox(QStringLiteral("只能修改新增的医嘱，操作失败!"), vbCritical, QStringLiteral("错误"));
            return;
        }
    }
    OrderEditorForm::cbEdit_Click();
}

// ---- the item ------------------------------------------------------------------

bool frmOrder::chooseDrug(const QString& className, const QString& typed, const ItemBefore& before,
                          WaitCursor& wait)
{
    // Returning false leaves a class that is not a drug to the shared form; true means this method
    // dealt with the lookup.
    if (!isDrugOrderClass(className))
        return false;
    // Drugs are always performed by the western pharmacy of the system parameters, so the nurse
    // cannot change the box.
    txtPerformBy->setText(Trim(gSysParam.WestName));
    setBoxTag(txtPerformBy, Trim(gSysParam.WestCode));
    txtPerformBy->setEnabled(false);
    wait.restore();
    if (Trim(gSysParam.WestCode).isEmpty()) {
        // Every drug would be "not found": the nurse learns why rather than
        // getting an unbilled order.
        ItemCode.clear();
        setBoxTag(txtOrder, QString());
        showLines({});
        txtDosage->clear();
        cmbDosageUnit->clear();
        MsgBox(westPharmacyUnsetMessage(), vbExclamation, QStringLiteral("医嘱处理"));
        return true;
    }
    // The lookup fills the global gPhamItem. A true result means no drug was chosen, and
    // noDrugChosen keeps the order's earlier drug.
    if (GetPhamStockByPym(typed, gPhamItem, QVariant(gSysParam.WestCode))) {
        wait.restore();
        noDrugChosen(before, typed);
        return true;
    }
    itemFound();
    txtDosage->clear();
    txtOrder->setText(gPhamItem.phamName);
    // For a package "10片" and class "甲", the label shows "10片(甲)".
    showStoredText(LabMediCareClass, gPhamItem.Package + QLatin1Char('(') + gPhamItem.medicare_class + QLatin1Char(')'));
    cmbDosageUnit->setText(gPhamItem.DoseUnit);
    ItemCode = gPhamItem.phamCode;
    setBoxTag(txtOrder, ItemCode);
    drugCode_ = gPhamItem.phamCode;
    drugSpec_ = gPhamItem.phamSpec;
    dosePerUnit_ = gPhamItem.DosePerUnit;
    showLines({drugOwnLine(gPhamItem)});
    oldText_ = txtOrder->text();
    keepRouteLines();
    return true;
}

void frmOrder::billNothingForMiss()
{
    // The billing before the first of several misses is the one to go back to.
    if (!billingBeforeMiss_)
        billingBeforeMiss_ = cmbBillAttr->currentIndex();
    // The quiet guard keeps the combo's change handler from forgetting the billing just
    // remembered.
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(BillingNone);
}

void frmOrder::itemFound()
{
    // The item chosen after a miss is billed as it is when chosen first: a
    // mistyped name must not cost the order its charge.
    if (!billingBeforeMiss_)
        return;
    // exchange takes the value and empties the optional at once, so a second found item restores
    // nothing.
    const int billing = *std::exchange(billingBeforeMiss_, std::nullopt);
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(billing);
}

// ---- saving -----------------------------------------------------------------

OrderEditorForm::SaveOutcome frmOrder::storeOrder(const OrderDraft& d, const CheckedOrder& checked, bool adding,
                                                  const StoredOrderStamp* asLoaded, WaitCursor& wait,
                                                  StoredOrderNumbers& stored)
{
    auto rule = createOrRaise<OrdersRule>(QStringLiteral("cbSave_Click"));
    InsuranceOrder audit;
    audit.patientId = Trim(PatientID);
    audit.visitId = qint16(VisitID);
    audit.orderClass = CmbClass->currentText();
    // The audit carries the order and sub numbers narrowed to 16 bits, and the charge lines as the
    // draft holds them.
    audit.orderNo = qint16(Orderno);
    audit.orderSubNo = qint16(OrderSubNo);
    audit.billingAttribute = cmbBillAttr->currentText();
    audit.chargeType = ChargeType;
    for (const ChargeLine& l : d.lines)
        audit.chargeLines.push_back(
            {l[CostItemName], l[CostItemSpec], l[CostUnits], l[CostQuantity], l[CostItemCode], l[CostPrice]});
    // If the insurance gate refuses, nothing is written and the cursor is restored for the nurse's
    // next action.
    if (!passInsuranceGate(audit, adding ? OrderSaveMode::Add : OrderSaveMode::Change)) {
        wait.restore();
        return SaveOutcome::Stopped;
    }
    // A new order is entered with sub number 0; a changed one keeps its own sub number.
    const EnterOrderTarget target{gLaunch.DeptCode, Orderno, adding ? 0 : OrderSubNo};
    // The self-paid mark counts only when an order is added. asLoaded is passed on with the order
    // for the store.
    const auto numbers = enterOrder(*rule, enterOrderArguments(d, checked, target), adding && chkXZF->isChecked(),
                                    asLoaded);
    // No numbers back means the store did not take the order.
    if (!numbers)
        return SaveOutcome::NotStored;
    stored = *numbers;
    return SaveOutcome::Stored;
}

std::optional<StoredOrderStamp> frmOrder::storedStamp()
{
    // Read with the editor's current order and sub numbers, narrowed to 16 bits.
    return readStoredOrderStamp(Trim(PatientID), qint16(VisitID), qint16(Orderno), qint16(OrderSubNo));
}

void frmOrder::writeBackSaved(bool added, bool)
{
    // Without a list there is no row to write back.
    if (!grdList || !rowsTarget)
        return;
    // The list shows the order as it reads it from the store, not as the
    // boxes here hold it.
    const SavedOrderKey order{Trim(PatientID), qint16(VisitID), Orderno, OrderSubNo};
    if (!added) {
        rowsTarget->showChangedOrder(order);
        return;
    }
    const int row = rowsTarget->showAddedOrder(order);
    // A row below 1 means the list did not add the order, so the selection stays where it was.
    if (row >= 1) {
        grdList->setRow(row);
        grdList->setRowSel(row);
    }
}

void frmOrder::showChangedElsewhere(bool removed)
{
    // The list shows the order as now stored (a removed one no more), and
    // the editor reads it from there.
    const auto numbers = selectedListNumbers();
    if (rowsTarget)
        guarded([&] {
            rowsTarget->showChangedOrder({Trim(PatientID), qint16(VisitID), numbers.first, numbers.second});
        });
    OrderEditorForm::showChangedElsewhere(removed);
}
