#include "template_import/windows/frmMiseUpdate.h"

#include "template_import/ImportRun.h"

#include "core/ErrorReporter.h"
#include "core/ItemLookups.h"
#include "core/SharedRecords.h"
#include "core/TextHelpers.h"
#include "core/interfaces/OrdersWindows.h"
#include "order_rules/ChargeLines.h"
#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderSave.h"
#include "order_rules/StoredFields.h"
#include "order_rules/windows/OrderCostGrid.h"
#include "order_rules/windows/OrderForm.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/TypedNumber.h"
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

namespace {

const QString ModeEdit = QStringLiteral("修改");
constexpr OrderEditor Editor = OrderEditor::Import;

}  // namespace

frmMiseUpdate::frmMiseUpdate(QWidget* parent) : OrderEditorForm(Editor, parent)
{
    setObjectName(QStringLiteral("frmMiseUpdate"));
    setWindowTitle(QStringLiteral("医嘱录入"));
    buildControls();
    loadOrderLists();
    SetDisplayMode();
    makeFixedSizeDialog(this);
}

frmMiseUpdate::~frmMiseUpdate() = default;

void frmMiseUpdate::buildControls()
{
    createOrderControls();
    Frame1 = createPatientFrame({&txtBedNo, &txtName, &txtSex, &txtAge, &txtDiagonis, &txtDoctor});
    // Only ever written by the editor itself.
    createStopFields(true);
    lblCosts = new QLabel(this);
    lblCosts->setObjectName(QStringLiteral("lblCosts"));

    EditorLayout layout;
    layout.header = Frame1;
    layout.fields = templateOrderFields(QStringLiteral("执行科室(&K)："));
    layout.fields.insert(layout.fields.end(), {{txtEnterDoctor, 1, 2},
                                               {mskStopTime, 8, 0},
                                               {txtStopDoctor, 8, 2},
                                               {txtNurse, 9, 0}});
    layout.besideLines = {cbAdd, cbDelete, lblCosts};
    layout.pageArrows = true;
    layout.buttons = {cbPrev, cbNext, cbInsert, cbEdit, cbSave, CbCancel, cbExit};
    layout.tabOrder = {chkSubOrder,  cmbType,      CmbClass,          mskStartTime,  txtEnterDoctor,
                       txtOrder,     cmbBillAttr,  chkZdy,            txtPerformBy,  txtDosage,
                       cmbAdministration, cmbFrequency, txtPerformSchedule, txtOthers, txtDuration,
                       cmbDurationUnits, cbSave,   grdOrderCosts,     cbAdd,         cbDelete,
                       cbPrev,       cbNext,       cbInsert,          cbEdit,        CbCancel,
                       cbExit,       cmbDosageUnit};
    layOutEditor(layout);
}

// ---- the order and the controls ---------------------------------------------

void frmMiseUpdate::completeDraft(OrderDraft& d) const
{
    d.patientId = PatientID;
    d.visitId = VisitID;
    d.chargeType = patient_.chargeType;
}

bool frmMiseUpdate::loadTemplateOrder(const ImportOrderHeader& header)
{
    bool loaded = false;
    try {
        WaitCursor wait;
        if (!grdList || grdList->RowSel() < 1)
            return false;
        const auto [orderNo, subNo] = listNumbers(grdList->RowSel());
        const TemplateOrderKey key{Trim(header.templateNo), qint16(orderNo), qint16(subNo)};
        if (isImported(key)) {
            // Nothing of the order shown before may be saved in its place.
            key_ = TemplateOrderKey{};
            ClearOrderFields();
            wait.restore();
            MsgBox(alreadyImportedMessage(), vbInformation, gMsgTitle);
            return false;
        }
        std::optional<OrderDraft> order = readStoredTemplateOrder(key.templateNo, qint16(orderNo), qint16(subNo));
        if (!order)
            return false;
        // Nothing of the order shown before survives into this one.
        ClearOrderFields();
        isActive = false;
        key_ = key;
        patient_ = header.patient;
        txtBedNo->setText(patient_.bedNo);
        txtName->setText(patient_.name);
        txtSex->setText(patient_.sex);
        txtAge->setText(patient_.ageText);
        txtDiagonis->setText(patient_.diagnosis);
        txtDoctor->setText(patient_.doctorInCharge);
        PatientID = patient_.patientId;
        VisitID = patient_.visitId;
        OrderDraft& d = *order;
        d.startTimeText =
            IsDate(header.startTimeText) ? timeBoxText(CDate(header.startTimeText)) : header.startTimeText;
        d.enterDoctor = header.enterDoctor;
        d.nurse = gUser.UserName;
        d.stopTimeText = StopTimeNone;
        showDraft(d);
        // The template keeps the prices of the day it was made; the lines
        // show those the save charges.
        priceAsCharged(d);
        showLines(d.lines);
        if (isDrugOrderClass(Trim(CmbClass->currentText()))) {
            gPhamItem.phamName = d.orderText;
            gPhamItem.DoseUnit = cmbDosageUnit->text();
            gPhamItem.DosePerUnit = d.dosePerUnit;
            gPhamItem.phamSpec = drugSpec_;
        }
        isActive = true;
        loaded = true;
    } catch (...) {
        ShowError(currentError());
    }
    return loaded;
}

void frmMiseUpdate::priceAsCharged(OrderDraft& d) const
{
    d.chargeType = patient_.chargeType;
    priceListedLines(d, chargeSources());
    // The save asks the pharmacy for the order's own drug (its line first):
    // its price is the one shown.
    if (saveQuantityStep(d, editor_) == SaveQuantityStep::DrugLineQuantity && !d.performByCode.isEmpty()
        && d.lines.front()[CostItemCode] == d.itemCode) {
        try {
            const DispenseAnswer answer = serverPharmacyAsk()(
                Trim(drugCode_), Trim(drugSpec_), Trim(d.performByCode),
                unitsFromTypedQuantity(typedNumber(d.lines.front()[CostQuantity]).value_or(0)));
            if (answer.inStock) {
                const Currency price = drugLinePrice(answer, d.chargeType);
                d.lines.front()[CostPrice] = price.toString();
                if (price == Currency())
                    d.lines.front()[CostPriceEditable] = QStringLiteral("1");
            }
        } catch (...) {
            // Nothing to show: the save asks again and says what fails.
        }
    }
    // A line the template stores without a price is priced by the nurse.
    for (ChargeLine& line : d.lines)
        if (Trim(line[CostPrice]).isEmpty())
            line[CostPriceEditable] = QStringLiteral("1");
}

// ---- modes ------------------------------------------------------------------

void frmMiseUpdate::SetAddMode()
{
    // A new entry keeps the import's ordering doctor.
    const QString doctor = txtEnterDoctor->text();
    enterAddMode([&] { txtEnterDoctor->setText(doctor); });
    chkSubOrder->setFocus(Qt::OtherFocusReason);
}

void frmMiseUpdate::SetEditMode()
{
    enterTemplateEditMode();
}

// ---- the opener's list ------------------------------------------------------

void frmMiseUpdate::loadSelected()
{
    if (opener)
        opener->GetOrder(*this);
}

QString frmMiseUpdate::listStatusCell(int) const
{
    return QString();
}

QString frmMiseUpdate::listClassCell(int row) const
{
    return grdList->TextMatrix(row, ListColClass);
}

std::pair<qint32, qint32> frmMiseUpdate::listNumbers(int row) const
{
    return {CInt(grdList->TextMatrix(row, ListColOrderNo)), CInt(grdList->TextMatrix(row, ListColSubNo))};
}

Recordset frmMiseUpdate::findMainOrder(qint32 templateOrderNo)
{
    qint16 mainNo = 0;
    if (!GetImportedOrderNo(qint16(templateOrderNo), mainNo))
        return Recordset();
    auto orders = createOrRaise<OrdersVC>(QStringLiteral("chkSubOrder_Click"));
    return orders->FindR(Trim(PatientID), qint16(VisitID), mainNo, qint16(1));
}

// ---- saving -----------------------------------------------------------------

OrderEditorForm::SaveOutcome frmMiseUpdate::storeOrder(const OrderDraft& d, const CheckedOrder& checked, bool adding,
                                                       const StoredOrderStamp*, WaitCursor& wait,
                                                       StoredOrderNumbers& stored)
{
    // Only a template order loaded for a change is imported; an entry of its
    // own has no template order to record.
    if (adding || showMode != ModeEdit || key_.templateNo.isEmpty()) {
        wait.restore();
        MsgBox(importOnlyInEditModeMessage(), vbInformation, gMsgTitle);
        return SaveOutcome::Stopped;
    }
    // Another window or an earlier save may have imported it meanwhile.
    if (isImported(key_)) {
        wait.restore();
        MsgBox(alreadyImportedMessage(), vbInformation, gMsgTitle);
        return SaveOutcome::Stopped;
    }
    // A line still without a price is not charged at a made-up one.
    for (size_t i = 0; i < d.lines.size(); ++i) {
        if (!Trim(d.lines[i][CostPrice]).isEmpty())
            continue;
        wait.restore();
        CheckFailure noPrice = checkFailure(QStringLiteral("第%1行计价项目的单价没有值。").arg(i + 1),
                                            QStringLiteral("错误"), CheckFocus::ChargeGrid, vbCritical);
        noPrice.row = int(i + 1);
        noPrice.column = CostPrice;
        goToFailure(noPrice);
        return SaveOutcome::Stopped;
    }
    Orderno = 0;
    OrderSubNo = 0;
    if (chkSubOrder->isChecked()) {
        qint16 mainNo = 0;
        if (!GetImportedOrderNo(qint16(key_.orderNo), mainNo)) {
            wait.restore();
            MsgBox(mainOrderNotImportedMessage(), vbInformation, gMsgTitle);
            return SaveOutcome::Stopped;
        }
        Orderno = mainNo;
    }
    auto rule = createOrRaise<OrdersRule>(QStringLiteral("cbSave_Click"));
    // The order is the patient's department's, as the order list loaded him.
    const QString patientDept = patient_.deptCode.isEmpty() ? gPatDeptCode : patient_.deptCode;
    const EnterOrderTarget target{Trim(patientDept), Orderno, 0};
    // As the import window does before a run: an order the store already
    // holds as imported for the visit is entered again only when the nurse
    // says so.
    const std::vector<TemplateImport::PastImport> past = TemplateImport::importsOf(
        TemplateImport::pastImports(PatientID, qint16(VisitID), key_.templateNo), key_.orderNo, key_.subNo);
    if (!past.empty()) {
        wait.restore();
        if (MsgBox(TemplateImport::importedBeforeQuestion({{Trim(txtOrder->text()), past}}),
                   TemplateImport::importedBeforeButtons(), gMsgTitle)
            != vbYes)
            return SaveOutcome::Stopped;
    }
    std::optional<StoredOrderNumbers> numbers;
    try {
        numbers = TemplateImport::enterImportedOrder(*rule, enterOrderArguments(d, checked, target),
                                                     {key_.templateNo, key_.orderNo, key_.subNo, int(past.size())});
    } catch (const TemplateImport::ImportedMeanwhile& e) {
        wait.restore();
        MsgBox(e.Description, vbInformation, gMsgTitle);
        return SaveOutcome::Stopped;
    }
    if (!numbers)
        return SaveOutcome::NotStored;
    stored = *numbers;
    // Stored is imported: whatever happens to the display, the template
    // order is never entered a second time.
    recordImported(key_, stored.orderNo, stored.orderSubNo);
    return SaveOutcome::Stored;
}

std::optional<StoredOrderStamp> frmMiseUpdate::storedStamp()
{
    // An imported order is not changed from here.
    return std::nullopt;
}

void frmMiseUpdate::writeBackSaved(bool, bool)
{
    bool shown = false;
    try {
        if (rowsTarget)
            shown = rowsTarget->showAddedOrder({Trim(PatientID), qint16(VisitID), Orderno, OrderSubNo}) >= 0;
    } catch (...) {
        shown = false;
    }
    if (!shown)
        MsgBox(savedNotShownMessage(), vbInformation, gMsgTitle);
    if (opener)
        opener->reloadAfterImport();
}
