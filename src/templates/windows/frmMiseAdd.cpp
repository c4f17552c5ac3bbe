#include "templates/windows/frmMiseAdd.h"

#include "core/ChargeEntryGrid.h"
#include "core/ComboShortcuts.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/ItemLookups.h"
#include "core/PickCodeBox.h"
#include "core/SharedRecords.h"
#include "order_rules/ChargeLines.h"
#include "order_rules/OrderSave.h"
#include "order_rules/StoredFields.h"
#include "order_rules/windows/OrderCostGrid.h"
#include "order_rules/windows/OrderForm.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/Keys.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/ClinicItem.h"
#include "servers/ClinicVsCharges.h"
#include "servers/CreateObject.h"
#include "servers/LocalClinicNameInput.h"
#include "servers/LocalDeptInput.h"
#include "servers/MiseOrders.h"
#include "servers/OrdersRule.h"
#include "servers/StaffS.h"
#include "servers/TarvelloDicts.h"
#include "templates/TemplateOrderList.h"
#include "templates/windows/frmMiseList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString ModeAdd = QStringLiteral("新增");
const QString ModeEdit = QStringLiteral("修改");
const QString ModeBrowse = QStringLiteral("浏览");
constexpr OrderEditor Editor = OrderEditor::Template;

// Runs with the change handlers of the window quiet.
class Filling
{
public:
    explicit Filling(int& depth) : depth_(depth) { ++depth_; }
    ~Filling() { --depth_; }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    int& depth_;
};

}  // namespace

frmMiseAdd::frmMiseAdd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMiseAdd"));
    setWindowTitle(QStringLiteral("医嘱模板编辑窗口"));
    buildControls();
    Form_Load();
    makeFixedSizeDialog(this);
}

frmMiseAdd::~frmMiseAdd() = default;

void frmMiseAdd::buildControls()
{
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 1);

    auto line = [](QWidget* parent, const char* name) {
        auto* box = new QLineEdit(parent);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto combo = [](QWidget* parent, const char* name) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto add = [](QGridLayout* grid, const QString& label, QWidget* w, int row, int col, int span = 1) {
        if (!label.isEmpty()) {
            auto* l = new QLabel(label, w->parentWidget());
            l->setBuddy(w);
            grid->addWidget(l, row, col);
        }
        grid->addWidget(w, row, col + 1, 1, span);
    };

    Frame1 = new QGroupBox(this);
    auto* head = new QGridLayout(Frame1);
    txtName = line(Frame1, "txtName");
    TxtInput = line(Frame1, "TxtInput");
    txtDept = line(Frame1, "txtDept");
    txtEnterDoctor = line(Frame1, "txtEnterDoctor");
    for (QLineEdit* b : {txtName, TxtInput, txtDept})
        b->setReadOnly(true);
    setBoxTag(txtName, QString());
    setBoxTag(txtEnterDoctor, QString());
    add(head, QStringLiteral("模板名(&A)"), txtName, 0, 0);
    add(head, QStringLiteral("输入法(&B)"), TxtInput, 0, 2);
    add(head, QStringLiteral("使用单位:"), txtDept, 1, 0);
    add(head, QStringLiteral("下医嘱医生:"), txtEnterDoctor, 1, 2);
    left->addWidget(Frame1);

    frameOrder = new QGroupBox(this);
    frameOrder->setObjectName(QStringLiteral("frameOrder"));
    auto* order = new QGridLayout(frameOrder);
    chkSubOrder = new QCheckBox(QStringLiteral("子医嘱"), frameOrder);
    chkSubOrder->setObjectName(QStringLiteral("chkSubOrder"));
    cmbType = combo(frameOrder, "cmbType");
    CmbClass = combo(frameOrder, "CmbClass");
    mskStartTime = line(frameOrder, "mskStartTime");
    mskStartTime->setInputMask(QStringLiteral("9999-99-99 99:99"));
    txtOrder = line(frameOrder, "txtOrder");
    cmbBillAttr = combo(frameOrder, "cmbBillAttr");
    txtPerformBy = line(frameOrder, "txtPerformBy");
    txtDosage = line(frameOrder, "txtDosage");
    cmbDosageUnit = line(frameOrder, "cmbDosageUnit");
    cmbDosageUnit->setReadOnly(true);
    cmbAdministration = combo(frameOrder, "cmbAdministration");
    cmbFrequency = combo(frameOrder, "cmbFrequency");
    txtPerformSchedule = line(frameOrder, "txtPerformSchedule");
    txtOthers = line(frameOrder, "txtOthers");
    txtDuration = line(frameOrder, "txtDuration");
    cmbDurationUnits = combo(frameOrder, "cmbDurationUnits");
    chkZdy = new QCheckBox(QStringLiteral("自带药"), frameOrder);
    chkZdy->setObjectName(QStringLiteral("chkZdy"));
    setBoxTag(txtPerformBy, QString());
    setBoxTag(txtOrder, QString());

    order->addWidget(chkSubOrder, 0, 0);
    add(order, QStringLiteral("长/临:"), cmbType, 0, 1);
    add(order, QStringLiteral("类别:"), CmbClass, 0, 3);
    add(order, QStringLiteral("起始时间:"), mskStartTime, 1, 0);
    add(order, QStringLiteral("医嘱内容:"), txtOrder, 2, 0, 3);
    add(order, QStringLiteral("计价属性:"), cmbBillAttr, 3, 0);
    order->addWidget(chkZdy, 3, 2);
    add(order, QStringLiteral("执行科室:"), txtPerformBy, 4, 0);
    add(order, QStringLiteral("药品剂量:"), txtDosage, 4, 2);
    order->addWidget(cmbDosageUnit, 4, 4);
    add(order, QStringLiteral("途径:"), cmbAdministration, 5, 0);
    add(order, QStringLiteral("执行频率:"), cmbFrequency, 5, 2);
    add(order, QStringLiteral("护士执行时间:"), txtPerformSchedule, 6, 0);
    add(order, QStringLiteral("医生说明:"), txtOthers, 6, 2);
    add(order, QStringLiteral("持续时间:"), txtDuration, 7, 0);
    order->addWidget(cmbDurationUnits, 7, 2);
    left->addWidget(frameOrder);

    grdOrderCosts = new FlexGrid(this);
    grdOrderCosts->setObjectName(QStringLiteral("grdOrderCosts"));
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(grdOrderCosts, 1);
    auto* gridButtons = new QVBoxLayout;
    auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cbAdd = button(QStringLiteral("[&I]增加"), "cbAdd");
    cbDelete = button(QStringLiteral("[&D]删除"), "cbDelete");
    gridButtons->addWidget(cbAdd);
    gridButtons->addWidget(cbDelete);
    gridButtons->addStretch();
    gridRow->addLayout(gridButtons);
    left->addLayout(gridRow, 1);

    Frame2 = new QGroupBox(this);
    auto* hint = new QHBoxLayout(Frame2);
    labHint1 = new QLabel(Frame2);
    labHint1->setObjectName(QStringLiteral("labHint1"));
    hint->addWidget(labHint1, 1);
    left->addWidget(Frame2);

    auto* buttons = new QVBoxLayout;
    cbPrev = button(QStringLiteral("[&P]前移"), "cbPrev");
    cbNext = button(QStringLiteral("[&N]后移"), "cbNext");
    cbSave = button(QStringLiteral("[&S]保存"), "cbSave");
    CbCancel = button(QStringLiteral("[&C]取消"), "CbCancel");
    cbEdit = button(QStringLiteral("[&E]修改"), "cbEdit");
    cbInsert = button(QStringLiteral("[&A]新增"), "cbInsert");
    cbExit = button(QStringLiteral("[&X]退出"), "cbExit");
    for (QPushButton* b : {cbPrev, cbNext, cbSave, CbCancel, cbEdit, cbInsert, cbExit})
        buttons->addWidget(b);
    buttons->addStretch();
    root->addLayout(buttons);

    const QList<QWidget*> tabs = {chkSubOrder, cmbType,  CmbClass,  mskStartTime,       txtOrder,     cmbBillAttr,
                                  txtPerformBy, txtDosage, cmbAdministration, cmbFrequency, txtPerformSchedule,
                                  txtOthers,   cmbDurationUnits, txtDuration, cbSave,       grdOrderCosts,
                                  cbEdit,      chkZdy,   CbCancel,  cbInsert,           cbPrev,       cbNext,
                                  cbAdd,       cbDelete, cbExit,    cmbDosageUnit,      txtDept,      TxtInput,
                                  txtName,     txtEnterDoctor};
    for (qsizetype i = 1; i < tabs.size(); ++i)
        setTabOrder(tabs[i - 1], tabs[i]);

    guard_ = new ValidateGuard(this);
    guard_->add(cmbType, [this](bool& cancel) { cmbType_Validate(cancel); });
    guard_->add(txtOrder, [this](bool& cancel) { txtOrder_Validate(cancel); });
    guard_->add(txtDosage, [this](bool& cancel) { txtDosage_Validate(cancel); });
    guard_->add(txtDuration, [this](bool& cancel) { txtDuration_Validate(cancel); });
    guard_->add(txtEnterDoctor, [this](bool& cancel) { txtEnterDoctor_Validate(cancel); });
    guard_->add(txtPerformBy, [this](bool& cancel) { txtPerformBy_Validate(cancel); });
    for (QPushButton* b : {CbCancel, cbExit})
        ValidateGuard::setCausesValidation(b, false);

    connect(cbSave, &QPushButton::clicked, this, [this] { cbSave_Click(); });
    connect(cbInsert, &QPushButton::clicked, this, [this] { cbInsert_Click(); });
    connect(cbPrev, &QPushButton::clicked, this, [this] { cbPrev_Click(); });
    connect(cbNext, &QPushButton::clicked, this, [this] { cbNext_Click(); });
    connect(CbCancel, &QPushButton::clicked, this, [this] { CbCancel_Click(); });
    connect(cbEdit, &QPushButton::clicked, this, [this] { cbEdit_Click(); });
    connect(cbExit, &QPushButton::clicked, this, [this] { cbExit_Click(); });
    connect(cbAdd, &QPushButton::clicked, this, [this] { cbAdd_Click(); });
    connect(cbDelete, &QPushButton::clicked, this, [this] { cbDelete_Click(); });
    connect(chkSubOrder, &QCheckBox::clicked, this, [this] { chkSubOrder_Click(); });
    connect(chkZdy, &QCheckBox::clicked, this, [this] { chkZdy_Click(); });
    auto onSelect = [this](QComboBox* box, void (frmMiseAdd::*handler)()) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, handler] {
            if (filling_ == 0)
                (this->*handler)();
        });
    };
    onSelect(CmbClass, &frmMiseAdd::CmbClass_Click);
    onSelect(cmbType, &frmMiseAdd::cmbType_Click);
    onSelect(cmbAdministration, &frmMiseAdd::cmbAdministration_Click);
    onSelect(cmbFrequency, &frmMiseAdd::cmbFrequency_Click);

    OrderCostGrid::Hooks hooks;
    hooks.dispenseTyped = [this](double typed, double* quantity) {
        return dispense(DispensePath::FromTypedQuantity, typed, quantity);
    };
    hooks.classNoted = [this](const QString& classCode) { oldClass = classCode; };
    hooks.addLine = [this] {
        if (!cbAdd->isEnabled())
            return false;
        cbAdd_Click();
        return true;
    };
    hooks.deleteLine = [this] {
        if (cbDelete->isEnabled())
            cbDelete_Click();
    };
    hooks.leave = [this](Qt::FocusReason reason) { cbSave->setFocus(reason); };
    hooks.showHint = [this](const QString& text) { labHint1->setText(text); };
    costs_ = std::make_unique<OrderCostGrid>(grdOrderCosts, int(CostRouteMark), hooks);

    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void frmMiseAdd::Form_Load()
{
    guarded([this] {
        Filling quiet(filling_);
        costs_->loadClasses();
        costs_->layOut();
        labHint1->clear();
        auto classes = createOrRaise<OrderClass>(QStringLiteral("Form_Load"));
        for (Recordset rs = classes->Find(); !rs.Eof(); rs.MoveNext())
            CmbClass->addItem(rs.Fields("order_class_Name").Text());
        cmbFrequency->clear();
        if (gFreqTable.isSized())
            for (int i = gFreqTable.lowerBound(); i <= gFreqTable.upperBound(); ++i)
                cmbFrequency->addItem(gFreqTable.at(1, i).toString());
        cmbDurationUnits->clear();
        cmbDurationUnits->addItems({QStringLiteral("分钟"), QStringLiteral("小时")});
        cmbType->addItems({QStringLiteral("长期"), QStringLiteral("临时")});
        cmbBillAttr->clear();
        cmbBillAttr->addItems({billingText(BillingNormal), billingText(BillingSelfBrought), billingText(BillingNone)});
        cmbAdministration->clear();
        if (gAdminTable.isSized())
            for (int i = gAdminTable.lowerBound(); i <= gAdminTable.upperBound(); ++i)
                cmbAdministration->addItem(gAdminTable.at(1, i).toString());
        for (QComboBox* box : {CmbClass, cmbFrequency, cmbDurationUnits, cmbType, cmbBillAttr, cmbAdministration})
            box->setCurrentIndex(-1);
    });
}

// ---- the draft and the controls -------------------------------------------

OrderControls frmMiseAdd::controls() const
{
    OrderControls c;
    c.chkSubOrder = chkSubOrder;
    c.cmbType = cmbType;
    c.CmbClass = CmbClass;
    c.txtOrder = txtOrder;
    c.chkZdy = chkZdy;
    c.txtDosage = txtDosage;
    c.cmbDosageUnit = cmbDosageUnit;
    c.txtPerformBy = txtPerformBy;
    c.cmbAdministration = cmbAdministration;
    c.cmbFrequency = cmbFrequency;
    c.txtPerformSchedule = txtPerformSchedule;
    c.cmbBillAttr = cmbBillAttr;
    c.txtOthers = txtOthers;
    c.txtEnterDoctor = txtEnterDoctor;
    c.mskStartTime = mskStartTime;
    c.txtDuration = txtDuration;
    c.cmbDurationUnits = cmbDurationUnits;
    c.grdOrderCosts = grdOrderCosts;
    return c;
}

OrderDraft frmMiseAdd::draft() const
{
    OrderDraft d;
    readOrderControls(controls(), d);
    d.itemCode = ItemCode;
    d.freq = {freqCounter, freqInterval, freqIntervalUnit};
    d.orderNo = Orderno;
    d.orderSubNo = OrderSubNo;
    d.dosePerUnit = dosePerUnit_;
    d.lines = costs_->lines();
    return d;
}

void frmMiseAdd::showDraft(const OrderDraft& d)
{
    Filling quiet(filling_);
    // The template's ordering doctor and the start time belong to the
    // template header and the opening, not to the stored order.
    const QString doctor = txtEnterDoctor->text();
    const QString start = mskStartTime->text();
    showOrderControls(controls(), d);
    txtEnterDoctor->setText(doctor);
    if (d.startTimeText.isEmpty())
        mskStartTime->setText(start);
    if (CmbClass->currentIndex() >= 0)
        oldClass = CmbClass->currentText();
    ItemCode = d.itemCode;
    freqCounter = d.freq.counter;
    freqInterval = d.freq.interval;
    freqIntervalUnit = d.freq.intervalUnit;
    if (qint32(Val(d.durationText)) != 0)
        Duration = qint32(Val(d.durationText));
    Orderno = d.orderNo;
    OrderSubNo = d.orderSubNo;
    dosePerUnit_ = d.dosePerUnit;
    drugSpec_ = isDrugOrderClass(d.orderClass) && !d.lines.empty() ? d.lines.front()[CostItemSpec] : QString();
    showLines(d.lines);
}

void frmMiseAdd::showLines(const std::vector<ChargeLine>& lines)
{
    costs_->showLines(lines);
}

void frmMiseAdd::showLinesAndBilling(const OrderDraft& d)
{
    showLines(d.lines);
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(d.billingIndex);
}

void frmMiseAdd::applyStates(const FieldStates& states)
{
    applyFieldStates(controls(), states);
}

void frmMiseAdd::showOrder(const OrderDraft& order)
{
    isActive = false;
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
}

// ---- modes ------------------------------------------------------------------

void frmMiseAdd::setModeButtons(bool editing)
{
    frameOrder->setEnabled(editing);
    for (QPushButton* b : {cbSave, CbCancel, cbAdd, cbDelete})
        b->setEnabled(editing);
    for (QPushButton* b : {cbPrev, cbNext, cbInsert, cbEdit})
        b->setEnabled(!editing);
    grdOrderCosts->setEditable(editing ? 2 : 0);
    labHint1->clear();
}

void frmMiseAdd::SetAddMode()
{
    setModeButtons(true);
    chkSubOrder->setEnabled(true);
    const QString doctor = txtEnterDoctor->text();
    ClearOrderFields();
    txtEnterDoctor->setText(doctor);
    {
        Filling quiet(filling_);
        chkSubOrder->setChecked(false);
    }
    showMode = ModeAdd;
    {
        Filling quiet(filling_);
        cmbBillAttr->setCurrentIndex(BillingNormal);
    }
    loadedFrom_ = StoredOrderStamp{};
    chkSubOrder->setFocus(Qt::OtherFocusReason);
}

void frmMiseAdd::SetEditMode()
{
    setModeButtons(true);
    chkSubOrder->setEnabled(false);
    showMode = ModeEdit;
    OrderDraft d = draft();
    const FieldStates states = enterEditMode(d, Editor);
    {
        const bool wasActive = isActive;
        isActive = false;
        Filling quiet(filling_);
        selectText(cmbFrequency, d.frequency);
        freqCounter = d.freq.counter;
        freqInterval = d.freq.interval;
        freqIntervalUnit = d.freq.intervalUnit;
        txtPerformSchedule->setText(d.performSchedule);
        isActive = wasActive;
    }
    applyStates(states);
}

void frmMiseAdd::SetDisplayMode()
{
    setModeButtons(false);
    showMode = ModeBrowse;
}

void frmMiseAdd::ClearOrderFields()
{
    isActive = false;
    OrderDraft d = draft();
    clearOrderFields(d, QDateTime::currentDateTime(), QString());
    showDraft(d);
    mskStartTime->setText(d.startTimeText);
    isActive = true;
}

void frmMiseAdd::EnableDrugFields()
{
    applyStates(drugFieldStates(CmbClass->currentText()));
}

// ---- buttons ----------------------------------------------------------------

void frmMiseAdd::cbInsert_Click()
{
    SetAddMode();
}

void frmMiseAdd::cbEdit_Click()
{
    if (!txtOrder->text().isEmpty())
        SetEditMode();
    if (cmbType->isEnabled())
        cmbType->setFocus(Qt::OtherFocusReason);
}

void frmMiseAdd::reloadSelected(bool inactiveFirst)
{
    if (inactiveFirst)
        isActive = false;
    if (listWindow)
        listWindow->GetOrder(*this);
    isActive = true;
}

void frmMiseAdd::CbCancel_Click()
{
    SetDisplayMode();
    if (!grdList || grdList->RowSel() < 1)
        ClearOrderFields();
    else
        reloadSelected(true);
}

void frmMiseAdd::cbNext_Click()
{
    if (!grdList || grdList->RowSel() >= grdList->Rows() - 1)
        return;
    const int n = grdList->RowSel() + 1;
    grdList->setRow(n);
    grdList->setRowSel(n);
    reloadSelected(false);
}

void frmMiseAdd::cbPrev_Click()
{
    if (!grdList || grdList->RowSel() <= 1)
        return;
    const int n = grdList->RowSel() - 1;
    grdList->setRow(n);
    grdList->setRowSel(n);
    reloadSelected(true);
}

void frmMiseAdd::cbExit_Click()
{
    hide();
    QCoreApplication::processEvents();
    done(QDialog::Rejected);
}

void frmMiseAdd::cbAdd_Click()
{
    costs_->addLine();
}

void frmMiseAdd::cbDelete_Click()
{
    costs_->deleteSelected(cmbBillAttr->currentIndex());
}

// ---- field rules ------------------------------------------------------------

void frmMiseAdd::CmbClass_Click()
{
    if (!isActive) {
        ClearOrderFields();
        isActive = false;
        return;
    }
    const ClassChoice choice = chooseClass(CmbClass->currentText(), oldClass);
    if (choice.clearFields) {
        oldClass = CmbClass->currentText();
        ClearOrderFields();
        EnableDrugFields();
    }
    if (choice.typeIndex) {
        {
            Filling quiet(filling_);
            cmbType->setCurrentIndex(*choice.typeIndex);
        }
        cmbType_Click();
    }
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(choice.billingIndex);
}

void frmMiseAdd::cmbType_Click()
{
    OrderDraft d = draft();
    const TypeChoice choice = chooseType(cmbType->currentIndex(), Editor);
    applyTypeChoice(d, choice);
    {
        Filling quiet(filling_);
        selectText(cmbFrequency, d.frequency);
        freqCounter = d.freq.counter;
        freqInterval = d.freq.interval;
        freqIntervalUnit = d.freq.intervalUnit;
        txtPerformSchedule->setText(d.performSchedule);
    }
    applyStates(choice.states);
}

void frmMiseAdd::cmbType_Validate(bool&)
{
    if (typeLeaveResetsClass(CmbClass->currentText(), oldClass, cmbType->currentIndex()) && CmbClass->count() > 0) {
        {
            Filling quiet(filling_);
            CmbClass->setCurrentIndex(0);
        }
        CmbClass_Click();
    }
}

void frmMiseAdd::cmbBillAttr_LostFocus()
{
    labHint1->clear();
    const BillingLeave leave = leaveBilling(cmbBillAttr->currentIndex(), CmbClass->currentText(), chkZdy->isEnabled());
    {
        Filling quiet(filling_);
        cmbBillAttr->setCurrentIndex(leave.billingIndex);
    }
    if (leave.clearLines)
        showLines({});
    if (leave.selfBrought && *leave.selfBrought != chkZdy->isChecked()) {
        chkZdy->setChecked(*leave.selfBrought);
        chkZdy_Click();
    }
}

void frmMiseAdd::chkZdy_Click()
{
    if (!isActive)
        return;
    OrderDraft d = draft();
    const bool ticked = chkZdy->isChecked();
    tickSelfBrought(d, ticked);
    showLinesAndBilling(d);
    cmbDosageUnit->setReadOnly(!ticked);
    if (ticked)
        return;
    // The item's lines come back as choosing it brings them, then the dose
    // dispenses again.
    LoadItemCharges();
    if (doseEntry(draft(), oldText_) == DoseEntry::Dispense && !dispense(DispensePath::FromDose, Val(txtDosage->text())))
        txtDosage->clear();
}

void frmMiseAdd::chkSubOrder_Click()
{
    if (!isActive)
        return;
    if (!chkSubOrder->isChecked()) {
        applyStates(subOrderUnlockedStates(cmbType->currentIndex(), Editor));
        cmbAdministration_Click();
        Orderno = 0;
        return;
    }
    const int row = grdList ? grdList->RowSel() : 0;
    const QString cls = grdList ? grdList->TextMatrix(std::max(row, 0), TemplateList::ColClass) : QString();
    if (const auto refusal = subOrderRefusal(QString(), cls, Editor)) {
        MsgBox(*refusal, vbCritical, QStringLiteral("错误"));
        chkSubOrder->setChecked(false);
        chkSubOrder_Click();
        return;
    }
    guarded([&] {
        WaitCursor wait;
        const qint16 mainNo = TemplateList::numberCell(grdList->TextMatrix(row, TemplateList::ColOrderNo));
        auto vc = createOrRaise<MiseOrdorsVc>(QStringLiteral("chkSubOrder_Click"));
        Recordset rs = vc->Find(Trim(boxTag(txtName)), mainNo, qint16(1));
        if (rs.Eof()) {
            wait.restore();
            MsgBox(mainOrderMissingMessage(), vbCritical, gMsgTitle);
            return;
        }
        const MainOrderValues main = mainOrderValues(rs, Editor);
        OrderDraft d = draft();
        copyMainOrder(d, main, orderLists(controls()), QDateTime::currentDateTime(), QString(), Editor);
        isActive = false;
        showDraft(d);
        mskStartTime->setText(d.startTimeText);
        isActive = true;
        applyStates(drugFieldStates(CmbClass->currentText()));
        applyStates(subOrderLockedStates(main.typeIndex, Editor));
    });
}

void frmMiseAdd::cmbAdministration_Click()
{
    if (!isActive)
        return;
    guarded([this] {
        WaitCursor wait;
        OrderDraft d = draft();
        std::vector<LinkedCharge> links;
        const int k = cmbAdministration->currentIndex();
        if (!cmbAdministration->currentText().isEmpty() && k >= 0) {
            const QString code = Trim(gAdminTable.at(4, k).toString());
            if (!code.isEmpty()) {
                auto vs = createOrRaise<ClinicVsCharges>(QStringLiteral("cmbAdministration_Click"));
                Recordset rs = vs->Find(Trim(gAdminTable.at(3, k).toString()), code);
                links = linkedCharges(rs);
            }
        }
        replaceRouteLines(d, links, chargeSources(), Editor);
        showLines(d.lines);
        // A new route's lines come at one execution: the frequency is chosen
        // again, which scales them.
        if (!cmbAdministration->currentText().isEmpty() && !cmbFrequency->currentText().isEmpty()) {
            isActive = false;
            {
                Filling quiet(filling_);
                cmbFrequency->setCurrentIndex(-1);
            }
            txtPerformSchedule->clear();
            isActive = true;
        }
    });
}

void frmMiseAdd::cmbFrequency_Click()
{
    if (!isActive)
        return;
    guarded([this] {
        WaitCursor wait;
        if (cmbFrequency->currentText().isEmpty()) {
            freqCounter = 0;
            freqInterval = 0;
            freqIntervalUnit.clear();
            txtPerformSchedule->clear();
            return;
        }
        const FrequencyValues f = frequencyAt(cmbFrequency->currentIndex());
        freqCounter = f.counter;
        freqInterval = f.interval;
        freqIntervalUnit = f.intervalUnit;
        auto schedules = createOrRaise<PerformDefaultSchedule>(QStringLiteral("cmbFrequency_Click"));
        Recordset rs = schedules->Find(Trim(cmbFrequency->currentText()), Trim(cmbAdministration->currentText()));
        txtPerformSchedule->setText(rs.Eof() ? QString() : rs.Fields("default_schedule").Text());
        wait.restore();
        OrderDraft d = draft();
        switch (frequencyStep(d)) {
        case FrequencyStep::DailyQuantities:
            scaleToDay(d.lines, 0, d.freq, dailyScalingRule(Editor));
            showLines(d.lines);
            break;
        case FrequencyStep::DrugDispensing:
            dispense(DispensePath::FromDose, Val(txtDosage->text()));
            break;
        case FrequencyStep::None:
            break;
        }
    });
}

// ---- the item and its charge lines ----------------------------------------

ChargeSources frmMiseAdd::chargeSources() const
{
    return ChargeSources::fromServers(costs_->entry()->classes());
}

void frmMiseAdd::txtOrder_GotFocus()
{
    if (CmbClass->currentText().isEmpty()) {
        MsgBox(QStringLiteral("请先选择医嘱类别"), vbCritical, QStringLiteral("错误"));
        CmbClass->setFocus(Qt::OtherFocusReason);
        return;
    }
    txtOrder->selectAll();
    oldText_ = txtOrder->text();
    labHint1->setText(ChargeEntryGrid::PickHint);
}

void frmMiseAdd::txtOrder_Validate(bool& cancel)
{
    const QString t = Trim(txtOrder->text());
    if (t.isEmpty()) {
        txtDosage->clear();
        cmbDosageUnit->clear();
        return;
    }
    if (t == oldText_)
        return;
    if (CmbClass->currentIndex() < 0) {
        MsgBox(QStringLiteral("请先选择医嘱类别！"), vbInformation, QStringLiteral("医嘱处理"));
        CmbClass->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (chkZdy->isChecked())
        return;
    guarded([&] {
        WaitCursor wait;
        txtDosage->clear();
        cmbDosageUnit->clear();
        const QString cls = CmbClass->currentText();
        const QString letter = orderClassLetter(cls);
        auto finder = createOrRaise<LocalClinicNameInput>(QStringLiteral("txtOrder_Validate"), QStringLiteral("模板新增"));
        wait.restore();
        if (!finder->FindByPym(letter, t, programFolder(), gSysParam.PriceInputPath)) {
            if (isFreeTextClass(cls, Editor)) {
                ItemCode = FreeTextItemCode;
                setBoxTag(txtOrder, finder->ItemCode);
                txtPerformBy->setText(Trim(GetDeptName(gPatDeptCode)));
                setBoxTag(txtPerformBy, Trim(gPatDeptCode));
                txtPerformBy->setEnabled(true);
                showLines({});
                Filling quiet(filling_);
                cmbBillAttr->setCurrentIndex(BillingNone);
                oldText_ = txtOrder->text();
                return;
            }
            ItemCode.clear();
            txtOrder->clear();
            cancel = true;
            return;
        }
        txtOrder->setText(finder->ItemName);
        ItemCode = finder->ItemCode;
        setBoxTag(txtOrder, ItemCode);
        oldText_ = txtOrder->text();
        auto items = createOrRaise<ClinicItem>(QStringLiteral("txtOrder_Validate"), QStringLiteral("模板新增"));
        Recordset rs = items->Find(Trim(ItemCode), QVariant(), letter);
        const QVariant own = rs.Eof() ? QVariant() : rs[QStringLiteral("performed_by")];
        const PerformingDept dept = itemPerformingDept(cls, own.isNull() ? QString() : own.toString(), gPatDeptCode);
        setBoxTag(txtPerformBy, dept.code);
        txtPerformBy->setText(GetDeptName(dept.code));
        txtPerformBy->setEnabled(!dept.locked);
        if (Trim(txtPerformBy->text()).isEmpty()) {
            txtPerformBy->setEnabled(true);
            txtPerformBy->setFocus(Qt::OtherFocusReason);
        }
        showLines({});
        if (cmbBillAttr->currentIndex() == BillingNormal)
            LoadItemCharges();
    });
}

void frmMiseAdd::LoadItemCharges()
{
    guarded([this] {
        OrderDraft d = draft();
        auto vs = createOrRaise<ClinicVsCharges>(QStringLiteral("LoadItemCharges"));
        Recordset rs = vs->Find(orderClassLetter(CmbClass->currentText()), Trim(ItemCode));
        const std::vector<LinkedCharge> links = linkedCharges(rs);
        const LinkedChargeResult result = addLinkedChargeLines(d, links, chargeSources(), LinkedChargeRules::of(Editor));
        if (result.billingIndex)
            d.billingIndex = *result.billingIndex;
        if (result.dosageUnit)
            cmbDosageUnit->setText(*result.dosageUnit);
        if (result.drug) {
            gPhamItem = *result.drug;
            drugSpec_ = result.drug->phamSpec;
            dosePerUnit_ = result.drug->DosePerUnit;
        }
        showLinesAndBilling(d);
    });
}

bool frmMiseAdd::dispense(DispensePath path, double amount, double* quantity)
{
    OrderDraft d = draft();
    DispenseResult result;
    if (!guarded([&] {
            WaitCursor wait;
            result = dispenseDrug(d, Editor, path, amount, ItemCode, drugSpec_, serverPharmacyAsk());
        }))
        return false;
    if (result.clearDose)
        txtDosage->clear();
    if (result.message)
        goToCheckFailure(controls(), *result.message);
    if (result.ok)
        showLinesAndBilling(d);
    if (quantity)
        *quantity = result.quantity;
    return result.ok;
}

void frmMiseAdd::txtDosage_GotFocus()
{
    txtDosage->selectAll();
    labHint1->setText(QStringLiteral("请输入有效数字"));
    oldText_ = txtDosage->text();
}

void frmMiseAdd::txtDosage_Validate(bool& cancel)
{
    switch (doseEntry(draft(), oldText_)) {
    case DoseEntry::Accept:
        return;
    case DoseEntry::NotANumber:
        MsgBox(doseNotANumberMessage(), vbCritical, QStringLiteral("错误"));
        txtDosage->selectAll();
        cancel = true;
        return;
    case DoseEntry::Dispense:
        if (!dispense(DispensePath::FromDose, Val(txtDosage->text()))) {
            txtDosage->clear();
            cancel = true;
        } else {
            oldText_ = txtDosage->text();
        }
        return;
    }
}

void frmMiseAdd::txtDuration_Validate(bool& cancel)
{
    const auto duration = durationEntry(txtDuration->text(), Duration);
    if (!duration) {
        txtDuration->clear();
        cancel = true;
        return;
    }
    Duration = *duration;
}

void frmMiseAdd::txtEnterDoctor_GotFocus()
{
    txtEnterDoctor->selectAll();
    labHint1->setText(QStringLiteral("请直接输入拼音字头码"));
    oldEnterDoctor_ = txtEnterDoctor->text();
}

void frmMiseAdd::txtEnterDoctor_Validate(bool& cancel)
{
    const QString text = txtEnterDoctor->text();
    if (text == oldEnterDoctor_ || Trim(text) == oldEnterDoctor_)
        return;
    setBoxTag(txtEnterDoctor, QString());
    bool none = true;
    guarded([&] {
        WaitCursor wait;
        auto staff = createOrRaise<StaffS>(QStringLiteral("txtEnterDoctor_Validate"));
        std::optional<Recordset> rs = staff->FindOutpDoctorByInputcode(Trim(text));
        none = PickCode(txtEnterDoctor, rs, QStringLiteral("DOCTORS")) || boxTag(txtEnterDoctor).isEmpty();
    });
    if (none) {
        txtEnterDoctor->clear();
        cancel = true;
    }
}

void frmMiseAdd::txtPerformBy_GotFocus()
{
    oldPerformBy_ = txtPerformBy->text();
    labHint1->setText(ChargeEntryGrid::PickHint);
    txtPerformBy->selectAll();
}

void frmMiseAdd::txtPerformBy_Validate(bool& cancel)
{
    const QString s = Trim(txtPerformBy->text());
    if (s.isEmpty() || s == oldPerformBy_)
        return;
    guarded([&] {
        auto finder = createOrRaise<LocalDeptInput>(QStringLiteral("txtPerformBy_Validate"));
        if (finder->FindByPym(s, programFolder())) {
            txtPerformBy->setText(finder->ItemName);
            setBoxTag(txtPerformBy, finder->ItemCode);
        } else {
            setBoxTag(txtPerformBy, QString());
            cancel = true;
        }
    });
}

// ---- saving -----------------------------------------------------------------

std::pair<qint32, qint32> frmMiseAdd::selectedListNumbers() const
{
    if (!grdList || grdList->RowSel() < 1)
        throw AppError(-1, QStringLiteral("cbSave_Click"), QStringLiteral("模板医嘱列表中没有选中的医嘱"));
    const int row = grdList->RowSel();
    return {TemplateList::numberCell(grdList->TextMatrix(row, TemplateList::ColOrderNo)),
            TemplateList::numberCell(grdList->TextMatrix(row, TemplateList::ColSubNo))};
}

void frmMiseAdd::cbSave_Click()
{
    if (showMode != ModeAdd && showMode != ModeEdit)
        return;
    const bool adding = showMode == ModeAdd;
    const bool subOrder = chkSubOrder->isChecked();
    std::optional<StoredOrderNumbers> stored;
    std::optional<OrderChangedElsewhere> changedElsewhere;
    WaitCursor wait;
    const bool ran = guarded([&] {
        auto rule = createOrRaise<OrdersRule>(QStringLiteral("cbSave_Click"), QStringLiteral("医瞩模板编辑 cbSave_Click"));
        OrderDraft d = draft();
        CheckedOrder checked;
        if (const auto failure = checkOrder(d, OrderCheckRules::of(Editor), checked)) {
            wait.restore();
            goToCheckFailure(controls(), *failure);
            return;
        }
        bTime = checked.startTime;
        Dosage = checked.dosage;
        if (d.hasLines()) {
            switch (saveQuantityStep(d, Editor)) {
            case SaveQuantityStep::None:
                break;
            case SaveQuantityStep::DrugLineQuantity:
                if (!dispense(DispensePath::FromTypedQuantity, Val(d.lines.front()[CostQuantity]))) {
                    wait.restore();
                    return;
                }
                d = draft();
                break;
            case SaveQuantityStep::DailyQuantities:
                dosePerUnit_ = 0;
                gPhamItem.DosePerUnit = 0;
                d.dosePerUnit = 0;
                scaleToDay(d.lines, 0, d.freq, dailyScalingRule(Editor));
                showLines(d.lines);
                break;
            }
        }
        if (adding && !subOrder) {
            Orderno = 0;
            OrderSubNo = 0;
        } else {
            const auto numbers = selectedListNumbers();
            Orderno = numbers.first;
            OrderSubNo = numbers.second;
        }
        TemplateOrderTarget target;
        target.templateName = txtName->text();
        target.wardCode = gSysParam.Ward_Code;
        target.inputCode = TxtInput->text();
        target.templateNo = boxTag(txtName);
        target.orderedBy = Trim(gPatDeptCode);
        target.orderNo = Orderno;
        target.orderSubNo = adding ? 0 : OrderSubNo;
        target.change = !adding;
        const StoredOrderStamp* asLoaded = adding || loadedFrom_.isEmpty() ? nullptr : &loadedFrom_;
        try {
            stored = enterTemplateOrder(*rule, templateOrderArguments(d, checked, target, QDateTime::currentDateTime()),
                                        target, asLoaded);
        } catch (const OrderChangedElsewhere& e) {
            changedElsewhere = e;
            return;
        }
        if (!stored) {
            wait.restore();
            MsgBox(orderNotSavedMessage(), vbInformation, gMsgTitle);
        }
    });
    if (changedElsewhere) {
        wait.restore();
        MsgBox(orderChangedElsewhereMessage(changedElsewhere->removed), vbExclamation, gMsgTitle);
        return;
    }
    if (!ran || !stored)
        return;
    Orderno = stored->orderNo;
    OrderSubNo = stored->orderSubNo;
    guarded([&] {
        if (auto now = readStoredTemplateOrder(Trim(boxTag(txtName)), qint16(Orderno), qint16(OrderSubNo)))
            loadedFrom_ = now->loadedFrom;
    });
    guarded([&] { writeBackSaved(adding, subOrder); });
    SetDisplayMode();
}

void frmMiseAdd::writeBackSaved(bool added, bool subOrder)
{
    using namespace TemplateList;
    if (!grdList)
        return;
    FlexGrid* g = grdList;
    int p = 0;
    bool main = false;
    if (added) {
        main = !subOrder;
        p = newRowPosition(subOrder, g->RowSel(), g->Rows(), [g](int r) { return g->TextMatrix(r, ColClass); });
        g->AddItem(QString(), p);
        g->setTextMatrix(p, ColOrderNo, QString::number(Orderno));
        g->setTextMatrix(p, ColSubNo, QString::number(OrderSubNo));
    } else {
        p = g->Row();
        if (p < 1 || numberCell(g->TextMatrix(p, ColOrderNo)) != Orderno ||
            numberCell(g->TextMatrix(p, ColSubNo)) != OrderSubNo)
            return;
        main = OrderSubNo == 1;
    }
    if (main) {
        g->setTextMatrix(p, ColType, QString::number(cmbType->currentIndex()));
        g->setTextMatrix(p, ColClass, CmbClass->currentText());
        g->setTextMatrix(p, ColStart, mskStartTime->text());
    }
    g->setTextMatrix(p, ColText, txtOrder->text());
    // An order left without a dose shows none, as the list's own loading
    // shows it.
    g->setTextMatrix(p, ColDose, doseText(Dosage, cmbDosageUnit->text()));
    g->setTextMatrix(p, ColDoseUnit, cmbDosageUnit->text());
    g->setTextMatrix(p, ColAdministration, cmbAdministration->currentText());
    g->setTextMatrix(p, ColFrequency, cmbFrequency->currentText());
    if (added) {
        g->setRow(p);
        g->setRowSel(p);
    }
}

// ---- keys and hints ---------------------------------------------------------

bool frmMiseAdd::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == QApplication::focusWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool inGrid = watched == grdOrderCosts || grdOrderCosts->isAncestorOf(static_cast<QWidget*>(watched));
            formKeyDown(toVbKeyCode(key), toVbShift(key));
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !inGrid)
                return true;
        }
        break;
    case QEvent::FocusIn:
        if (auto* w = qobject_cast<QWidget*>(watched))
            focusIn(w);
        break;
    case QEvent::FocusOut:
        if (auto* w = qobject_cast<QWidget*>(watched))
            focusOut(w);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmMiseAdd::formKeyDown(int keyCode, int shift)
{
    QWidget* focused = QApplication::focusWidget();
    const bool inGrid = focused && (focused == grdOrderCosts || grdOrderCosts->isAncestorOf(focused));
    if (keyCode == vbKeyReturn && !inGrid) {
        focusNextChild();
        return;
    }
    if (keyCode == 70 && shift == vbCtrlMask) {
        grdOrderCosts->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    for (QComboBox* box : {cmbType, CmbClass, cmbAdministration, cmbFrequency, cmbBillAttr, cmbDurationUnits})
        if (focused == box)
            ShortcutToListIndex(keyCode, box);
}

void frmMiseAdd::focusIn(QWidget* widget)
{
    for (QComboBox* box : {cmbType, CmbClass, cmbFrequency, cmbBillAttr, cmbDurationUnits, cmbAdministration})
        if (widget == box) {
            labHint1->setText(GetShortcutText(box));
            return;
        }
    if (widget == txtOrder)
        txtOrder_GotFocus();
    else if (widget == txtPerformBy)
        txtPerformBy_GotFocus();
    else if (widget == txtEnterDoctor)
        txtEnterDoctor_GotFocus();
    else if (widget == txtDosage)
        txtDosage_GotFocus();
    else if (widget == txtPerformSchedule)
        txtPerformSchedule->selectAll();
}

void frmMiseAdd::focusOut(QWidget* widget)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cmbType, CmbClass, cmbFrequency, cmbDurationUnits,
                                                      cmbAdministration, txtOrder, txtPerformBy, txtEnterDoctor,
                                                      txtDosage, cmbDosageUnit})
        if (widget == w)
            labHint1->clear();
    if (widget == cmbBillAttr)
        cmbBillAttr_LostFocus();
}
