/*
 * Edits one order of a ward template in the template variation of the shared order editor form. It
 * reaches the template list only through listWindow. loadSelected asks the list's GetOrder, and
 * the list fills the editor, while row numbers and classes are read from the list's lines. A save
 * sends the order and the template header, whose number is txtName's Tag, to the rule server.
 * writeBackSaved then writes the saved fields into the list's row.
 */
#include "templates/windows/frmMiseAdd.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/ItemLookups.h"
#include "core/SharedRecords.h"
#include "order_rules/OrderSave.h"
#include "order_rules/StoredFields.h"
#include "order_rules/windows/OrderForm.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/TypedNumber.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/MiseOrders.h"
#include "servers/OrdersRule.h"
#include "order_rules/TemplateOrderList.h"
#include "templates/windows/TemplateListWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The mode text SetAddMode puts in showMode.
const QString ModeAdd = QStringLiteral("新增");
constexpr OrderEditor Editor = OrderEditor::Template;

}  // namespace

frmMiseAdd::frmMiseAdd(QWidget* parent) : OrderEditorForm(Editor, parent)
{
    setObjectName(QStringLiteral("frmMiseAdd"));
    setWindowTitle(QStringLiteral("医嘱模板编辑窗口"));
    // Controls must exist before the order lists are loaded into them.
    buildControls();
    loadOrderLists();
    makeFixedSizeDialog(this);
}

frmMiseAdd::~frmMiseAdd() = default;

void frmMiseAdd::buildControls()
{
    createOrderControls();

    // The ordering doctor belongs to the template, in its header.
    Frame1 = new QGroupBox(this);
    auto* head = new QGridLayout(Frame1);
    txtName = readOnlyBox(Frame1, "txtName");
    TxtInput = readOnlyBox(Frame1, "TxtInput");
    txtDept = readOnlyBox(Frame1, "txtDept");
    // The Tag carries the template number that findMainOrder, storeOrder and storedStamp read; it
    // starts empty.
    setBoxTag(txtName, QString());
    // The shared ordering doctor box is moved into the template header frame.
    txtEnterDoctor->setParent(Frame1);
    addLabelledRow(head, 0, 0, QStringLiteral("模板名(&Z)"), txtName);
    addLabelledRow(head, 0, 2, QStringLiteral("输入法(&B)"), TxtInput);
    addLabelledRow(head, 1, 0, QStringLiteral("使用单位(&V):"), txtDept);
    addLabelledRow(head, 1, 2, QStringLiteral("下医嘱医生(&Y):"), txtEnterDoctor);

    EditorLayout layout;
    layout.header = Frame1;
    layout.fields = templateOrderFields(QStringLiteral("执行科室(&K):"));
    layout.besideLines = {cbAdd, cbDelete};
    layout.buttons = {cbPrev, cbNext, cbSave, CbCancel, cbEdit, cbInsert, cbExit};
    layout.buttonsBeside = true;
    layout.tabOrder = {chkSubOrder, cmbType,  CmbClass,  mskStartTime,       txtOrder,     cmbBillAttr,
                       txtPerformBy, txtDosage, cmbAdministration, cmbFrequency, txtPerformSchedule,
                       txtOthers,   cmbDurationUnits, txtDuration, cbSave,       grdOrderCosts,
                       cbEdit,      chkZdy,   CbCancel,  cbInsert,           cbPrev,       cbNext,
                       cbAdd,       cbDelete, cbExit,    cmbDosageUnit,      txtDept,      TxtInput,
                       txtName,     txtEnterDoctor};
    layOutEditor(layout);
}

// ---- the order and the controls ---------------------------------------------

OrderControls frmMiseAdd::controls() const
{
    OrderControls c = OrderEditorForm::controls();
    // The ordering doctor is the template's, not the order's: no order
    // fills, empties or locks it.
    c.txtEnterDoctor = nullptr;
    return c;
}

void frmMiseAdd::showOrder(const OrderDraft& order)
{
    isActive = false;
    // The stamp of the order as read is kept with the order; SetAddMode clears it for a new entry.
    loadedFrom_ = order.loadedFrom;
    showDraft(order);
    // A template order keeps no start time of its own, and a change is sent
    // with the moment of its save; the box must still hold a time, or no
    // change could pass the checks.
    if (!IsDate(mskStartTime->text()))
        mskStartTime->setText(timeBoxText(QDateTime::currentDateTime()));
    if (isDrugOrderClass(Trim(order.orderClass))) {
        gPhamItem.phamName = order.orderText;
        gPhamItem.DoseUnit = cmbDosageUnit->text();
        gPhamItem.DosePerUnit = order.dosePerUnit;
        gPhamItem.phamSpec = drugSpec_;
    }
    noteEntryBegun();
}

// ---- modes ------------------------------------------------------------------

void frmMiseAdd::SetAddMode()
{
    frameOrder->setEnabled(true);
    setModeButtons(true);
    chkSubOrder->setEnabled(true);
    // The fields are emptied first; the sub-order tick and billing attribute are then reset while
    // filling_ is marked, so they count as filling, not as the nurse's entry.
    ClearOrderFields();
    {
        Filling quiet(filling_);
        chkSubOrder->setChecked(false);
        cmbBillAttr->setCurrentIndex(BillingNormal);
    }
    showMode = ModeAdd;
    // A new order has no stored stamp.
    loadedFrom_ = StoredOrderStamp{};
    noteEntryBegun();
    chkSubOrder->setFocus(Qt::OtherFocusReason);
}

void frmMiseAdd::SetEditMode()
{
    enterTemplateEditMode();
}

// ---- the list ---------------------------------------------------------------

void frmMiseAdd::loadSelected()
{
    if (listWindow)
        listWindow->GetOrder(*this);
}

QString frmMiseAdd::listStatusCell(int) const
{
    return QString();
}

QString frmMiseAdd::listClassCell(int row) const
{
    // With no order listed the selection is the heading row, whose caption
    // stands for a class that takes no sub-order.
    if (row < 1)
        return grdList->TextMatrix(row, TemplateList::ColClass);
    // Rows from 1 take the class from the list window's line; without a list window the class
    // reads empty, as for a main order's sub-row.
    return listWindow ? listWindow->line(row).orderClass : QString();
}

std::pair<qint32, qint32> frmMiseAdd::listNumbers(int row) const
{
    // Without a list window both numbers read 0.
    if (!listWindow)
        return {0, 0};
    const TemplateList::TemplateLine& listed = listWindow->line(row);
    return {TemplateList::lineNumber(listed.orderNo), TemplateList::lineNumber(listed.subNo)};
}

Recordset frmMiseAdd::findMainOrder(qint32 orderNo)
{
    auto vc = createOrRaise<MiseOrdorsVc>(QStringLiteral("chkSubOrder_Click"));
    // The main order is the row with this order number and sub number 1 in the template whose
    // number is txtName's Tag.
    return vc->Find(Trim(boxTag(txtName)), qint16(orderNo), qint16(1));
}

// ---- saving -----------------------------------------------------------------

OrderEditorForm::SaveOutcome frmMiseAdd::storeOrder(const OrderDraft& d, const CheckedOrder& checked, bool adding,
                                                    const StoredOrderStamp* asLoaded, WaitCursor&,
                                                    StoredOrderNumbers& stored)
{
    auto rule = createOrRaiseWith<OrdersRule>(QStringLiteral("不能创建对象 Quillan.OrdersRule"),
                                              QStringLiteral("医瞩模板编辑 cbSave_Click"));
    TemplateOrderTarget target;
    target.templateName = txtName->text();
    target.wardCode = gSysParam.Ward_Code;
    target.inputCode = TxtInput->text();
    target.templateNo = boxTag(txtName);
    target.orderedBy = gPatDeptCode;
    target.orderNo = Orderno;
    // A new order is sent with sub number 0, leaving numbering to the server; a change keeps the
    // loaded numbers and is flagged as a change.
    target.orderSubNo = adding ? 0 : OrderSubNo;
    target.change = !adding;
    // The save's own moment goes into the arguments, and the stamp as loaded goes along with the
    // target; no numbers back means nothing was stored.
    const auto numbers = enterTemplateOrder(
        *rule, templateOrderArguments(d, checked, target, QDateTime::currentDateTime()), target, asLoaded);
    if (!numbers)
        return SaveOutcome::NotStored;
    stored = *numbers;
    return SaveOutcome::Stored;
}

std::optional<StoredOrderStamp> frmMiseAdd::storedStamp()
{
    // The stamp as the store holds it now; none when the template order is no longer stored.
    if (auto now = readStoredTemplateOrder(Trim(boxTag(txtName)), qint16(Orderno), qint16(OrderSubNo)))
        return now->loadedFrom;
    return std::nullopt;
}

void frmMiseAdd::showChangedElsewhere(bool removed)
{
    // After the shared handling, a removed order leaves the list as it is. Otherwise Dosage is
    // refreshed from the box, 0 when it is not a number. The row is then rewritten through
    // writeBackSaved, with failures handled by guarded.
    OrderEditorForm::showChangedElsewhere(removed);
    if (removed)
        return;
    // The list's row shows the order as the editor now does.
    Dosage = float(typedNumber(txtDosage->text()).value_or(0));
    guarded([&] { writeBackSaved(false, false); });
}

void frmMiseAdd::writeBackSaved(bool added, bool subOrder)
{
    using namespace TemplateList;
    // Nothing is written without both the list grid and the list window.
    if (!grdList || !listWindow)
        return;
    FlexGrid* g = grdList;
    int p = 0;
    bool main = false;
    TemplateLine stored;
    if (added) {
        main = !subOrder;
        // For example, with the selection at row 2, a sub-order at row 3 and a main order at row
        // 4, a new sub-order goes to row 4.
        p = newRowPosition(subOrder, g->RowSel(), g->Rows(), [this](int r) { return listWindow->line(r).orderClass; });
        stored.orderNo = qlonglong(Orderno);
        stored.subNo = qlonglong(OrderSubNo);
    } else {
        p = g->Row();
        stored = listWindow->line(p);
        // A change is written only when the current row still shows the saved order's numbers. The
        // heading row, or a row now showing another order, is left alone.
        if (p < 1 || lineNumber(stored.orderNo) != Orderno || lineNumber(stored.subNo) != OrderSubNo)
            return;
        main = OrderSubNo == 1;
    }
    // Type, class and start time are written only on a main order's row, as the list's loading
    // shows them only there.
    if (main) {
        stored.type = qlonglong(cmbType->currentIndex());
        stored.orderClass = CmbClass->currentText();
        stored.start = mskStartTime->text();
    }
    stored.text = txtOrder->text();
    // An order left without a dose shows none, as the list's own loading
    // shows it.
    stored.dose = Dosage;
    stored.doseUnit = cmbDosageUnit->text();
    stored.shownUnit = cmbDosageUnit->text();
    stored.administration = cmbAdministration->currentText();
    stored.frequency = cmbFrequency->currentText();
    listWindow->showStoredLine(p, std::move(stored), added);
    // The new row becomes current and selected, so the next added sub-order is placed from it.
    if (added) {
        g->setRow(p);
        g->setRowSel(p);
    }
}
