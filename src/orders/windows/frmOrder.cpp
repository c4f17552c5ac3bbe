#include "orders/windows/frmOrder.h"

#include "core/ChargeEntryGrid.h"
#include "core/ComboShortcuts.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/PickCodeBox.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "insurance/InsuranceAudit.h"
#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderSave.h"
#include "order_rules/StoredFields.h"
#include "order_rules/windows/OrderForm.h"
#include "orders/OrderListRules.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/Keys.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "core/ItemLookups.h"
#include "core/PhamStockLookup.h"
#include "servers/ClinicItem.h"
#include "servers/ClinicVsCharges.h"
#include "servers/LocalClinicNameInput.h"
#include "servers/LocalDeptInput.h"
#include "servers/PhamBrug.h"
#include "servers/OrdersRule.h"
#include "servers/OrdersVC.h"
#include "servers/StaffS.h"
#include "servers/TarvelloDicts.h"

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
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString ModeAdd = QStringLiteral("新增");
const QString ModeEdit = QStringLiteral("修改");
const QString ModeBrowse = QStringLiteral("浏览");

// Runs fill with the change handlers of the window quiet.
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

frmOrder::frmOrder(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("医嘱内容"));
    buildControls();
    Form_Load();
    SetDisplayMode();
    makeFixedSizeDialog(this);
}

frmOrder::~frmOrder() = default;

void frmOrder::buildControls()
{
    auto* root = new QVBoxLayout(this);

    auto line = [this](QWidget* parent, const char* name) {
        auto* box = new QLineEdit(parent);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto combo = [](QWidget* parent, const char* name) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(false);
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

    Frame1 = new QGroupBox(QStringLiteral("病人"), this);
    auto* patient = new QGridLayout(Frame1);
    txtBedNo = line(Frame1, "txtBedNo");
    txtName = line(Frame1, "txtName");
    txtSex = line(Frame1, "txtSex");
    txtAge = line(Frame1, "txtAge");
    txtDiagonis = line(Frame1, "txtDiagonis");
    txtDoctor = line(Frame1, "txtDoctor");
    for (QLineEdit* b : {txtBedNo, txtName, txtSex, txtAge, txtDiagonis, txtDoctor})
        b->setReadOnly(true);
    add(patient, QStringLiteral("床号(&B):"), txtBedNo, 0, 0);
    add(patient, QStringLiteral("姓名(&B):"), txtName, 0, 2);
    add(patient, QStringLiteral("性别(&B):"), txtSex, 0, 4);
    add(patient, QStringLiteral("年龄(&B):"), txtAge, 0, 6);
    add(patient, QStringLiteral("诊断(&B):"), txtDiagonis, 1, 0, 5);
    add(patient, QStringLiteral("经治医生(&B):"), txtDoctor, 1, 6);
    root->addWidget(Frame1);

    frameOrder = new QGroupBox(this);
    frameOrder->setObjectName(QStringLiteral("frameOrder"));
    auto* order = new QGridLayout(frameOrder);
    chkSubOrder = new QCheckBox(QStringLiteral("子医嘱(&Z)"), frameOrder);
    chkSubOrder->setObjectName(QStringLiteral("chkSubOrder"));
    cmbType = combo(frameOrder, "cmbType");
    CmbClass = combo(frameOrder, "CmbClass");
    txtOrder = line(frameOrder, "txtOrder");
    LabMediCareClass = new QLabel(frameOrder);
    chkZdy = new QCheckBox(QStringLiteral("自带药(&V)"), frameOrder);
    chkZdy->setObjectName(QStringLiteral("chkZdy"));
    chkXZF = new QCheckBox(QStringLiteral("医保自费用药(&F)"), frameOrder);
    chkXZF->setObjectName(QStringLiteral("chkXZF"));
    txtDosage = line(frameOrder, "txtDosage");
    cmbDosageUnit = line(frameOrder, "cmbDosageUnit");
    cmbDosageUnit->setReadOnly(true);
    txtPerformBy = line(frameOrder, "txtPerformBy");
    cmbAdministration = combo(frameOrder, "cmbAdministration");
    cmbFrequency = combo(frameOrder, "cmbFrequency");
    txtPerformSchedule = line(frameOrder, "txtPerformSchedule");
    cmbBillAttr = combo(frameOrder, "cmbBillAttr");
    txtOthers = line(frameOrder, "txtOthers");
    txtEnterDoctor = line(frameOrder, "txtEnterDoctor");
    mskStartTime = line(frameOrder, "mskStartTime");
    txtDuration = line(frameOrder, "txtDuration");
    cmbDurationUnits = combo(frameOrder, "cmbDurationUnits");
    mskStopTime = line(frameOrder, "mskStopTime");
    txtStopDoctor = line(frameOrder, "txtStopDoctor");
    txtNurse = line(frameOrder, "txtNurse");
    txtOrderDept = line(frameOrder, "txtOrderDept");
    mskStartTime->setMaxLength(16);
    mskStopTime->setMaxLength(16);
    txtDuration->setMaxLength(64);
    setBoxTag(txtPerformBy, QString());
    setBoxTag(txtEnterDoctor, QString());
    // Never reached with Tab.
    txtStopDoctor->setFocusPolicy(Qt::ClickFocus);
    txtNurse->setFocusPolicy(Qt::ClickFocus);

    order->addWidget(chkSubOrder, 0, 0);
    add(order, QStringLiteral("长/临(&L):"), cmbType, 0, 1);
    add(order, QStringLiteral("类别(&G):"), CmbClass, 0, 3);
    add(order, QStringLiteral("医嘱内容(&O):"), txtOrder, 1, 0, 3);
    order->addWidget(LabMediCareClass, 1, 4, 1, 2);
    order->addWidget(chkZdy, 2, 0);
    order->addWidget(chkXZF, 2, 1);
    add(order, QStringLiteral("药品剂量(&U):"), txtDosage, 2, 2);
    order->addWidget(cmbDosageUnit, 2, 4);
    add(order, QStringLiteral("执行科室(&K)："), txtPerformBy, 3, 0);
    add(order, QStringLiteral("途径(&W):"), cmbAdministration, 3, 2);
    add(order, QStringLiteral("执行频率(&Q):"), cmbFrequency, 4, 0);
    add(order, QStringLiteral("护士执行时间(&H):"), txtPerformSchedule, 4, 2);
    add(order, QStringLiteral("计价属性(&J):"), cmbBillAttr, 5, 0);
    add(order, QStringLiteral("医生说明(&M):"), txtOthers, 5, 2);
    add(order, QStringLiteral("下医嘱医生(&Y):"), txtEnterDoctor, 6, 0);
    add(order, QStringLiteral("下医嘱科室(&K):"), txtOrderDept, 6, 2);
    add(order, QStringLiteral("起始时间(&T):"), mskStartTime, 7, 0);
    add(order, QStringLiteral("持续时间(&R):"), txtDuration, 7, 2);
    order->addWidget(cmbDurationUnits, 7, 4);
    add(order, QStringLiteral("停医嘱时间(&T):"), mskStopTime, 8, 0);
    add(order, QStringLiteral("停医嘱医生(&Y):"), txtStopDoctor, 8, 2);
    add(order, QStringLiteral("护士(&H):"), txtNurse, 9, 0);
    root->addWidget(frameOrder);

    grdOrderCosts = new FlexGrid(this);
    grdOrderCosts->setObjectName(QStringLiteral("grdOrderCosts"));
    root->addWidget(grdOrderCosts, 1);

    Frame2 = new QGroupBox(this);
    auto* hint = new QHBoxLayout(Frame2);
    ImgLeft = new QLabel(QStringLiteral("◀"), Frame2);
    labHint1 = new QLabel(Frame2);
    labHint1->setObjectName(QStringLiteral("labHint1"));
    ImgRight = new QLabel(QStringLiteral("▶"), Frame2);
    hint->addWidget(ImgLeft);
    hint->addWidget(labHint1, 1);
    hint->addWidget(ImgRight);
    root->addWidget(Frame2);
    ShowPageArrows(0);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    cbSave = button(QStringLiteral("[&S]保存"), "cbSave");
    cbInsert = button(QStringLiteral("[&A]新增"), "cbInsert");
    cbPrev = button(QStringLiteral("[&P]前移"), "cbPrev");
    cbNext = button(QStringLiteral("[&N]后移"), "cbNext");
    CbCancel = button(QStringLiteral("[&C]取消"), "CbCancel");
    cbEdit = button(QStringLiteral("[&E]修改"), "cbEdit");
    cbExit = button(QStringLiteral("[&X]退出"), "cbExit");
    cbAdd = button(QStringLiteral("[&I]增加"), "cbAdd");
    cbDelete = button(QStringLiteral("[&D]删除"), "cbDelete");
    root->addLayout(buttons);

    // The tab order of the window's design: the order fields, save and new,
    // the times, the grid, the other buttons, then the boxes that are rarely
    // typed into.
    const QList<QWidget*> tabs = {chkSubOrder, cmbType, CmbClass, txtOrder, chkZdy, chkXZF, txtDosage,
                                  txtPerformBy, cmbAdministration, cmbFrequency, txtPerformSchedule,
                                  cmbBillAttr, txtOthers, txtEnterDoctor, cbSave, cbInsert, mskStartTime,
                                  txtDuration, cmbDurationUnits, grdOrderCosts, cbPrev, cbNext, CbCancel,
                                  cbEdit, cbExit, cbAdd, cbDelete, txtBedNo, txtName, txtSex, txtAge,
                                  txtDiagonis, txtDoctor, mskStopTime, cmbDosageUnit, txtOrderDept};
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
    auto onSelect = [this](QComboBox* box, void (frmOrder::*handler)()) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, handler] {
            if (filling_ == 0)
                (this->*handler)();
        });
    };
    onSelect(CmbClass, &frmOrder::CmbClass_Click);
    onSelect(cmbType, &frmOrder::cmbType_Click);
    onSelect(cmbAdministration, &frmOrder::cmbAdministration_Click);
    onSelect(cmbFrequency, &frmOrder::cmbFrequency_Click);
    // A billing the nurse chooses herself is hers, whatever a miss set.
    connect(cmbBillAttr, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_ == 0)
            billingBeforeMiss_.reset();
    });

    costEntry = new ChargeEntryGrid(grdOrderCosts, costEntryOptions(), costEntryOwner());

    // The window sees every key and focus change before its controls.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void frmOrder::Form_Load()
{
    guarded([this] {
        Filling quiet(filling_);
        LoadChargeClasses();
        InitCostGrid();
        auto classes = createOrRaise<OrderClass>(QStringLiteral("Form_Load"));
        Recordset rs = classes->Find();
        CmbClass->clear();
        for (; !rs.Eof(); rs.MoveNext())
            CmbClass->addItem(rs.Fields("order_class_Name").Text());
        rs.Close();
        cmbFrequency->clear();
        if (gFreqTable.isSized())
            for (int i = gFreqTable.lowerBound(); i <= gFreqTable.upperBound(); ++i)
                cmbFrequency->addItem(gFreqTable.at(1, i).toString());
        cmbDurationUnits->clear();
        cmbDurationUnits->addItems({QStringLiteral("分钟"), QStringLiteral("小时")});
        cmbType->clear();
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

void frmOrder::LoadChargeClasses()
{
    costEntry->setClasses(loadChargeClasses());
}

void frmOrder::InitCostGrid()
{
    FlexGrid* g = grdOrderCosts;
    g->setRows(1);
    g->setFixedRows(1);
    g->setFixedCols(0);
    // The codes, the base quantity and the price's marks ride in hidden
    // columns beside what the nurse sees.
    static constexpr GridColumn columns[] = {
        {.heading = "类别", .width = 900},
        {.heading = "计价项目", .width = 3100},
        {.heading = "规格", .width = 1600},
        {.heading = "单位", .width = 900},
        {.heading = "数量", .width = 1100, .format = "###0.####"},
        {.hidden = true},
        {.hidden = true},
        {.heading = "单价", .width = 1500, .format = "##0.00##"},
        {.hidden = true},
        {.hidden = true},
        {.hidden = true},
    };
    static_assert(std::size(columns) == CostColumnCount);
    setGridColumns(*g, columns);
    labHint1->clear();
}

void frmOrder::SetCostRowClass(const QString& classCode, int row)
{
    costEntry->setRowClass(row, classCode);
}

QString frmOrder::ChargeClassName(const QString& classCode) const
{
    return costEntry->className(classCode);
}

void frmOrder::ShowPageArrows(int n)
{
    ImgRight->setVisible(n == 1 || n == 3);
    ImgLeft->setVisible(n == 2 || n == 3);
}

// ---- the draft and the controls -------------------------------------------

OrderControls frmOrder::controls() const
{
    OrderControls c;
    c.chkSubOrder = chkSubOrder;
    c.cmbType = cmbType;
    c.CmbClass = CmbClass;
    c.txtOrder = txtOrder;
    c.chkZdy = chkZdy;
    c.chkXZF = chkXZF;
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
    c.mskStopTime = mskStopTime;
    c.txtStopDoctor = txtStopDoctor;
    c.txtNurse = txtNurse;
    c.txtOrderDept = txtOrderDept;
    c.grdOrderCosts = grdOrderCosts;
    return c;
}

OrderDraft frmOrder::draft() const
{
    OrderDraft d;
    readOrderControls(controls(), d);
    d.patientId = PatientID;
    d.visitId = VisitID;
    d.chargeType = ChargeType;
    d.itemCode = ItemCode;
    d.freq = {freqCounter, freqInterval, freqIntervalUnit};
    d.orderNo = Orderno;
    d.orderSubNo = OrderSubNo;
    d.dosePerUnit = dosePerUnit_;
    d.lines = lines();
    return d;
}

void frmOrder::showDraft(const OrderDraft& d)
{
    Filling quiet(filling_);
    showOrderControls(controls(), d);
    if (CmbClass->currentIndex() >= 0)
        oldClass = CmbClass->currentText();
    ItemCode = d.itemCode;
    freqCounter = d.freq.counter;
    freqInterval = d.freq.interval;
    freqIntervalUnit = d.freq.intervalUnit;
    Duration = qint32(Val(d.durationText));
    Orderno = d.orderNo;
    OrderSubNo = d.orderSubNo;
    dosePerUnit_ = d.dosePerUnit;
    // A loaded drug order dispenses its own drug: the code it was ordered
    // with and the 规格 of its drug line.
    drugCode_ = isDrugOrderClass(d.orderClass) ? d.itemCode : QString();
    drugSpec_ = isDrugOrderClass(d.orderClass) && !d.lines.empty() ? d.lines.front()[CostItemSpec] : QString();
    showLines(d.lines);
}

std::vector<ChargeLine> frmOrder::lines() const
{
    std::vector<ChargeLine> result;
    for (int r = 1; r < grdOrderCosts->Rows(); ++r)
        result.push_back(costLine(r));
    return result;
}

void frmOrder::showLines(const std::vector<ChargeLine>& lines)
{
    grdOrderCosts->setRows(1 + int(lines.size()));
    for (int r = 1; r < grdOrderCosts->Rows(); ++r)
        setCostLine(r, lines[size_t(r - 1)]);
}

void frmOrder::applyStates(const FieldStates& states)
{
    applyFieldStates(controls(), states);
}

// ---- modes ------------------------------------------------------------------

void frmOrder::setModeButtons(bool editing)
{
    for (QPushButton* b : {cbSave, CbCancel, cbAdd, cbDelete})
        b->setEnabled(editing);
    for (QPushButton* b : {cbPrev, cbNext, cbInsert, cbEdit})
        b->setEnabled(!editing);
    grdOrderCosts->setEditable(editing ? 2 : 0);
    labHint1->clear();
}

void frmOrder::SetAddMode()
{
    frameOrder->setEnabled(true);
    chkSubOrder->setEnabled(true);
    setModeButtons(true);
    ClearOrderFields();
    txtEnterDoctor->setText(gLaunch.Operator);
    txtOrderDept->setText(GetDeptName(gLaunch.DeptCode));
    if (chkSubOrder->isChecked()) {
        chkSubOrder->setChecked(false);
        chkSubOrder_Click();
    }
    showMode = ModeAdd;
    {
        Filling quiet(filling_);
        cmbBillAttr->setCurrentIndex(BillingNormal);
    }
    noteEntryBegun();
    chkSubOrder->setFocus(Qt::OtherFocusReason);
}

void frmOrder::SetEditMode()
{
    showMode = ModeEdit;
    frameOrder->setEnabled(true);
    chkSubOrder->setEnabled(false);
    setModeButtons(true);
    OrderDraft d = draft();
    const FieldStates states = enterEditMode(d, OrderEditor::Order);
    {
        Filling quiet(filling_);
        const bool wasActive = isActive;
        isActive = false;
        showDraft(d);
        isActive = wasActive;
    }
    applyStates(states);
    noteEntryBegun();
}

void frmOrder::SetDisplayMode()
{
    frameOrder->setEnabled(false);
    setModeButtons(false);
    showMode = ModeBrowse;
}

void frmOrder::ClearOrderFields()
{
    isActive = false;
    billingBeforeMiss_.reset();
    OrderDraft d = draft();
    clearOrderFields(d, QDateTime::currentDateTime(), gUser.UserName);
    showDraft(d);
    LabMediCareClass->clear();
    isActive = true;
}

void frmOrder::loadOrder(const OrderDraft& order)
{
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

// ---- leaving ----------------------------------------------------------------

void frmOrder::noteEntryBegun()
{
    begunWith_ = draft();
}

bool frmOrder::mayDiscardEntry()
{
    // Only an entry open for typing can hold work the store does not have.
    if (showMode != ModeAdd && showMode != ModeEdit)
        return true;
    if (sameEntry(draft(), begunWith_))
        return true;
    // No is the default: Enter pressed by habit keeps the work.
    return MsgBox(QStringLiteral("医嘱尚未保存，确实要放弃所做的修改吗？"), vbYesNo | vbQuestion | vbDefaultButton2,
                  gMsgTitle) == vbYes;
}

void frmOrder::reject()
{
    // Esc and the close box come here.
    if (mayDiscardEntry())
        QDialog::reject();
}

void frmOrder::showEvent(QShowEvent* event)
{
    // The opener fills the header and the start time after the mode; what
    // the nurse first sees is what she may leave without a question. A
    // window brought back from the task bar keeps what was begun.
    if (!event->spontaneous())
        noteEntryBegun();
    QDialog::showEvent(event);
}

// ---- buttons ----------------------------------------------------------------

void frmOrder::cbInsert_Click()
{
    SetAddMode();
}

void frmOrder::cbEdit_Click()
{
    if (grdList) {
        const int row = grdList->RowSel();
        if (grdList->TextMatrix(row, OrderList::ColStatus) != QLatin1String("1")) {
            MsgBox(QStringLiteral("只能修改新增的医嘱，操作失败!"), vbCritical, QStringLiteral("错误"));
            return;
        }
    }
    if (!txtOrder->text().isEmpty())
        SetEditMode();
    if (cmbType->isEnabled())
        cmbType->setFocus(Qt::OtherFocusReason);
}

void frmOrder::reloadSelected(bool inactiveFirst)
{
    if (inactiveFirst)
        isActive = false;
    if (GetOrder)
        GetOrder(*this);
    isActive = true;
}

void frmOrder::CbCancel_Click()
{
    SetDisplayMode();
    if (!grdList || grdList->RowSel() < 1)
        ClearOrderFields();
    else
        reloadSelected(true);
}

void frmOrder::cbNext_Click()
{
    if (!grdList || grdList->RowSel() >= grdList->Rows() - 1)
        return;
    const int n = grdList->RowSel() + 1;
    grdList->setRow(n);
    grdList->setRowSel(n);
    reloadSelected(false);
}

void frmOrder::cbPrev_Click()
{
    if (!grdList || grdList->RowSel() <= 1)
        return;
    const int n = grdList->RowSel() - 1;
    grdList->setRow(n);
    grdList->setRowSel(n);
    reloadSelected(true);
}

void frmOrder::cbExit_Click()
{
    if (!mayDiscardEntry())
        return;
    hide();
    QCoreApplication::processEvents();
    done(QDialog::Rejected);
}

void frmOrder::cbAdd_Click()
{
    FlexGrid* g = grdOrderCosts;
    const int current = g->Row();
    if (g->Rows() > 1 && (current < 1 || g->TextMatrix(current, CostItemName).isEmpty()))
        return;
    std::vector<ChargeLine> all = lines();
    all.push_back(newChargeLine(all));
    showLines(all);
    const int r = g->Rows() - 1;
    g->setFocus(Qt::OtherFocusReason);
    g->Select(r, CostClassName);
}

void frmOrder::cbDelete_Click()
{
    const int row = grdOrderCosts->RowSel();
    if (row < 1 || row >= grdOrderCosts->Rows())
        return;
    if (!chargeLineDeletable(row, cmbBillAttr->currentIndex()))
        return;
    std::vector<ChargeLine> all = lines();
    all.erase(all.begin() + (row - 1));
    showLines(all);
}

// ---- field rules ------------------------------------------------------------

void frmOrder::CmbClass_Click()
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
        applyStates(drugFieldStates(oldClass));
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

void frmOrder::cmbType_Click()
{
    OrderDraft d = draft();
    const TypeChoice choice = chooseType(cmbType->currentIndex(), OrderEditor::Order);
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

void frmOrder::cmbType_Validate(bool&)
{
    if (typeLeaveResetsClass(CmbClass->currentText(), oldClass, cmbType->currentIndex()) && CmbClass->count() > 0) {
        {
            Filling quiet(filling_);
            CmbClass->setCurrentIndex(0);
        }
        CmbClass_Click();
    }
}

void frmOrder::cmbBillAttr_LostFocus()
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

void frmOrder::chkZdy_Click()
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
    // The drug's own line comes back as choosing the drug builds it, then
    // the item's other lines, then the dose dispenses again.
    guarded([&] {
        if (isDrugOrderClass(CmbClass->currentText()) && !drugCode_.isEmpty()) {
            PhamItemInfo drug;
            if (gPhamItem.phamCode == drugCode_ && gPhamItem.phamSpec == drugSpec_)
                drug = gPhamItem;
            else if (auto found = chargeSources().drug(drugCode_))
                drug = *found;
            if (!drug.phamCode.isEmpty())
                showLines({drugOwnLine(drug)});
        }
        LoadItemCharges();
        if (doseEntry(draft(), QString()) == DoseEntry::Dispense &&
            !dispense(DispensePath::FromDose, Val(txtDosage->text())))
            txtDosage->clear();
    });
}

void frmOrder::chkSubOrder_Click()
{
    if (!isActive)
        return;
    if (!chkSubOrder->isChecked()) {
        applyStates(subOrderUnlockedStates(cmbType->currentIndex(), OrderEditor::Order));
        cmbAdministration_Click();
        Orderno = 0;
        return;
    }
    const int row = grdList ? grdList->RowSel() : -1;
    const QString status = row >= 1 ? grdList->TextMatrix(row, OrderList::ColStatus) : QString();
    const QString cls = row >= 1 ? grdList->TextMatrix(row, OrderList::ColClass) : QString();
    if (const auto refusal = subOrderRefusal(status, cls, OrderEditor::Order)) {
        MsgBox(*refusal, vbCritical, QStringLiteral("错误"));
        chkSubOrder->setChecked(false);
        chkSubOrder_Click();
        return;
    }
    const qint32 mainNo = qint32(Val(grdList->TextMatrix(row, OrderList::ColOrderNo)));
    guarded([&] {
        WaitCursor wait;
        auto vc = createOrRaise<OrdersVC>(QStringLiteral("chkSubOrder_Click"));
        Recordset rs = vc->FindR(Trim(PatientID), qint16(VisitID), qint16(mainNo), qint16(1));
        if (rs.Eof()) {
            rs.Close();
            wait.restore();
            MsgBox(mainOrderMissingMessage(), vbCritical, gMsgTitle);
            return;
        }
        const MainOrderValues main = mainOrderValues(rs);
        rs.Close();
        OrderDraft d = draft();
        const OrderLists lists = orderLists(controls());
        copyMainOrder(d, main, lists, QDateTime::currentDateTime(), gUser.UserName, OrderEditor::Order);
        isActive = false;
        showDraft(d);
        LabMediCareClass->clear();
        isActive = true;
        applyStates(drugFieldStates(CmbClass->currentText()));
        applyStates(subOrderLockedStates(main.typeIndex, OrderEditor::Order));
    });
}

void frmOrder::cmbAdministration_Click()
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
            if (!code.isEmpty() && d.billingIndex == BillingNormal) {
                auto vs = createOrRaise<ClinicVsCharges>(QStringLiteral("cmbAdministration_Click"));
                Recordset rs = vs->Find(Trim(gAdminTable.at(3, k).toString()), code);
                links = linkedCharges(rs);
                rs.Close();
            }
        }
        replaceRouteLines(d, links, chargeSources(), OrderEditor::Order);
        showLines(d.lines);
        // The route's lines came at one execution: the nurse chooses the
        // frequency again, which scales them.
        if (!links.empty() && !cmbFrequency->currentText().isEmpty()) {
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

void frmOrder::cmbFrequency_Click()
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
        rs.Close();
        wait.restore();
        OrderDraft d = draft();
        switch (frequencyStep(d)) {
        case FrequencyStep::DailyQuantities:
            scaleToDay(d.lines, 0, d.freq, dailyScalingRule(OrderEditor::Order));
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

QString frmOrder::classLetter() const
{
    return orderClassLetter(CmbClass->currentText());
}

ChargeSources frmOrder::chargeSources() const
{
    return ChargeSources::fromServers(costEntry->classes());
}

void frmOrder::showLinesAndBilling(const OrderDraft& d)
{
    showLines(d.lines);
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(d.billingIndex);
}

void frmOrder::txtOrder_Validate(bool& cancel)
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
        if (isDrugOrderClass(cls)) {
            txtPerformBy->setText(Trim(gSysParam.WestName));
            setBoxTag(txtPerformBy, Trim(gSysParam.WestCode));
            txtPerformBy->setEnabled(false);
            wait.restore();
            if (Trim(gSysParam.WestCode).isEmpty()) {
                // Every drug would be "not found": the nurse learns why
                // rather than getting an unbilled order.
                ItemCode.clear();
                setBoxTag(txtOrder, QString());
                showLines({});
                MsgBox(westPharmacyUnsetMessage(), vbExclamation, QStringLiteral("医嘱处理"));
                return;
            }
            if (GetPhamStockByPym(t, gPhamItem, QVariant(gSysParam.WestCode))) {
                billNothingForMiss();
                return;
            }
            restoreBillingAfterMiss();
            txtOrder->setText(gPhamItem.phamName);
            LabMediCareClass->setText(gPhamItem.Package + QLatin1Char('(') + gPhamItem.medicare_class + QLatin1Char(')'));
            cmbDosageUnit->setText(gPhamItem.DoseUnit);
            ItemCode = gPhamItem.phamCode;
            setBoxTag(txtOrder, ItemCode);
            drugCode_ = gPhamItem.phamCode;
            drugSpec_ = gPhamItem.phamSpec;
            dosePerUnit_ = gPhamItem.DosePerUnit;
            showLines({drugOwnLine(gPhamItem)});
            oldText_ = txtOrder->text();
            return;
        }

        auto finder = createOrRaise<LocalClinicNameInput>(QStringLiteral("txtOrder_Validate"));
        wait.restore();
        const bool chosen = finder->FindByPym(classLetter(), t, programFolder(), gSysParam.PriceInputPath);
        if (!chosen) {
            if (isFreeTextClass(cls)) {
                ItemCode = FreeTextItemCode;
                setBoxTag(txtOrder, finder->ItemCode);
                txtPerformBy->setText(Trim(GetDeptName(gPatDeptCode)));
                setBoxTag(txtPerformBy, Trim(gPatDeptCode));
                txtPerformBy->setEnabled(true);
                showLines({});
                billNothingForMiss();
                oldText_ = txtOrder->text();
                return;
            }
            ItemCode.clear();
            txtOrder->clear();
            cancel = true;
            return;
        }
        restoreBillingAfterMiss();
        txtOrder->setText(finder->ItemName);
        ItemCode = finder->ItemCode;
        setBoxTag(txtOrder, ItemCode);
        oldText_ = txtOrder->text();

        auto items = createOrRaise<ClinicItem>(QStringLiteral("txtOrder_Validate"));
        Recordset rs = items->Find(Trim(ItemCode), QVariant(), classLetter());
        const QVariant own = rs.Eof() ? QVariant() : rs[QStringLiteral("performed_by")];
        rs.Close();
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

void frmOrder::billNothingForMiss()
{
    // The billing before the first of several misses is the one to go back to.
    if (!billingBeforeMiss_)
        billingBeforeMiss_ = cmbBillAttr->currentIndex();
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(BillingNone);
}

void frmOrder::restoreBillingAfterMiss()
{
    // The item chosen after a miss is billed as it is when chosen first: a
    // mistyped name must not cost the order its charge.
    if (!billingBeforeMiss_)
        return;
    const int billing = *std::exchange(billingBeforeMiss_, std::nullopt);
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(billing);
}

void frmOrder::LoadItemCharges()
{
    guarded([this] {
        OrderDraft d = draft();
        auto vs = createOrRaise<ClinicVsCharges>(QStringLiteral("LoadItemCharges"));
        Recordset rs = vs->Find(classLetter(), Trim(ItemCode));
        const std::vector<LinkedCharge> links = linkedCharges(rs);
        rs.Close();
        const LinkedChargeResult result =
            addLinkedChargeLines(d, links, chargeSources(), LinkedChargeRules::of(OrderEditor::Order));
        if (result.billingIndex)
            d.billingIndex = *result.billingIndex;
        showLinesAndBilling(d);
    });
}

bool frmOrder::dispense(DispensePath path, double amount, double* quantity)
{
    OrderDraft d = draft();
    DispenseResult result;
    const PharmacyAsk ask = [](const QString& code, const QString& itemSpec, const QString& dept, qint32 units) {
        auto brug = createOrRaise<PhamBrug>(QStringLiteral("CalcDrugDispensing"));
        Recordset rs = brug->ClinicGetDispensePham(Trim(code), Trim(itemSpec), Trim(dept), CInt(QVariant(units)));
        const DispenseAnswer answer = dispenseAnswer(rs);
        rs.Close();
        return answer;
    };
    if (!guarded([&] {
            WaitCursor wait;
            result = dispenseDrug(d, OrderEditor::Order, path, amount, drugCode_, drugSpec_, ask);
        }))
        return false;
    if (result.clearDose)
        txtDosage->clear();
    if (result.message)
        goToFailure(*result.message);
    if (result.ok)
        showLinesAndBilling(d);
    if (quantity)
        *quantity = result.quantity;
    return result.ok;
}

void frmOrder::txtDosage_GotFocus()
{
    txtDosage->selectAll();
    labHint1->setText(QStringLiteral("请输入有效数字"));
    oldText_ = txtDosage->text();
}

void frmOrder::txtDosage_Validate(bool& cancel)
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

void frmOrder::txtDuration_Validate(bool& cancel)
{
    const auto duration = durationEntry(txtDuration->text(), Duration);
    if (!duration) {
        txtDuration->clear();
        cancel = true;
        return;
    }
    Duration = *duration;
}

void frmOrder::txtOrder_GotFocus()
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

void frmOrder::txtEnterDoctor_GotFocus()
{
    txtEnterDoctor->selectAll();
    labHint1->setText(QStringLiteral("请直接输入拼音字头码"));
    oldEnterDoctor_ = txtEnterDoctor->text();
}

void frmOrder::txtEnterDoctor_Validate(bool& cancel)
{
    const QString text = txtEnterDoctor->text();
    if (text == oldEnterDoctor_ || Trim(text) == oldEnterDoctor_)
        return;
    // The code belongs to the doctor the box showed: a text that finds no
    // doctor (a nurse's code, say) must not stand as the ordering doctor.
    // Only doctors are looked up.
    setBoxTag(txtEnterDoctor, QString());
    bool none = true;
    bool missing = false;
    guarded([&] {
        WaitCursor wait;
        auto staff = createOrRaise<StaffS>(QStringLiteral("txtEnterDoctor_Validate"));
        std::optional<Recordset> rs = staff->FindOutpDoctorByInputcode(Trim(text));
        missing = rs && pickableRows(*rs, QStringLiteral("DOCTORS")) == 0;
        none = PickCode(txtEnterDoctor, rs, QStringLiteral("DOCTORS")) || boxTag(txtEnterDoctor).isEmpty();
    });
    if (missing)
        reportNotFound(QStringLiteral("医生"), text);
    if (none) {
        txtEnterDoctor->clear();
        setBoxTag(txtEnterDoctor, QString());
        cancel = true;
    }
}

void frmOrder::txtPerformBy_GotFocus()
{
    oldPerformBy_ = txtPerformBy->text();
    labHint1->setText(ChargeEntryGrid::PickHint);
    txtPerformBy->selectAll();
}

void frmOrder::txtPerformBy_Validate(bool& cancel)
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
            reportNotFound(QStringLiteral("科室"), s);
        }
    });
}

// ---- the charge grid ----------------------------------------------------------

ChargeLine frmOrder::costLine(int row) const
{
    ChargeLine line;
    for (int c = 0; c < CostColumnCount; ++c)
        line[c] = grdOrderCosts->TextMatrix(row, c);
    return line;
}

void frmOrder::setCostLine(int row, const ChargeLine& line)
{
    for (int c = 0; c < CostColumnCount; ++c)
        grdOrderCosts->setTextMatrix(row, c, line[c]);
}

ChargeEntryOptions frmOrder::costEntryOptions()
{
    ChargeEntryOptions o;
    o.columns = {.className = CostClassName,
                 .itemName = CostItemName,
                 .quantity = CostQuantity,
                 .classCode = CostClassCode,
                 .price = CostPrice,
                 .baseQuantity = CostBaseQuantity,
                 .rowEnd = CostPrice,
                 .afterPick = CostQuantity};
    return o;
}

ChargeEntryOwner frmOrder::costEntryOwner()
{
    ChargeEntryOwner o;
    o.cellEditable = [this](int row, int col) { return costCellEditable(costLine(row), row, col); };
    o.quantityTyped = [this](int row, QString& typed, const QString& oldText) {
        switch (typedQuantity(costLine(row), row, typed, oldText)) {
        case TypedQuantity::Take:
            return true;
        case TypedQuantity::Refuse:
            labHint1->setText(quantityRefusedHint(grdOrderCosts->TextMatrix(row, CostQuantity)));
            return false;
        case TypedQuantity::AskPharmacy:
            break;
        }
        double quantity = Val(typed);
        if (!dispense(DispensePath::FromTypedQuantity, quantity, &quantity))
            return false;
        typed = singleText(quantity);
        return true;
    };
    o.itemPicked = [this](int row, const QString& classCode, const PriceItemInfo& item) {
        ChargeLine line = costLine(row);
        putPickedItem(line, classCode, item);
        setCostLine(row, line);
    };
    o.classChanged = [this](int row, const QString& classCode) {
        ChargeLine line = costLine(row);
        setLineClass(line, classCode, costEntry->classes());
        setCostLine(row, line);
    };
    o.classNoted = [this](const QString& classCode) { oldClass = classCode; };
    o.addLine = [this] {
        if (!cbAdd->isEnabled())
            return false;
        cbAdd_Click();
        return true;
    };
    o.deleteLine = [this] {
        if (cbDelete->isEnabled())
            cbDelete_Click();
    };
    o.leave = [this](Qt::FocusReason reason) { cbSave->setFocus(reason); };
    o.showHint = [this](const QString& hint) { labHint1->setText(hint); };
    return o;
}

// ---- saving -----------------------------------------------------------------

std::pair<qint32, qint32> frmOrder::selectedListNumbers() const
{
    if (!grdList || grdList->RowSel() < 1)
        return {0, 0};
    const int row = grdList->RowSel();
    return {qint32(Val(grdList->TextMatrix(row, OrderList::ColOrderNo))),
            qint32(Val(grdList->TextMatrix(row, OrderList::ColSubNo)))};
}

void frmOrder::goToFailure(const CheckFailure& failure)
{
    goToCheckFailure(controls(), failure);
}

void frmOrder::cbSave_Click()
{
    if (showMode != ModeAdd && showMode != ModeEdit)
        return;
    const bool adding = showMode == ModeAdd;
    std::optional<StoredOrderNumbers> stored;
    std::optional<OrderChangedElsewhere> changedElsewhere;
    WaitCursor wait;
    const bool ran = guarded([&] {
        auto rule = createOrRaise<OrdersRule>(QStringLiteral("cbSave_Click"));
        OrderDraft d = draft();
        CheckedOrder checked;
        if (const auto failure = checkOrder(d, OrderCheckRules::of(OrderEditor::Order), checked)) {
            wait.restore();
            goToFailure(*failure);
            return;
        }
        bTime = checked.startTime;
        Dosage = checked.dosage;

        if (d.hasLines()) {
            switch (saveQuantityStep(d, OrderEditor::Order)) {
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
                d.dosePerUnit = 0;
                scaleToDay(d.lines, 0, d.freq, dailyScalingRule(OrderEditor::Order));
                showLines(d.lines);
                break;
            }
        }

        if (adding) {
            if (chkSubOrder->isChecked()) {
                const auto numbers = selectedListNumbers();
                Orderno = numbers.first;
                OrderSubNo = numbers.second;
            } else {
                Orderno = 0;
                OrderSubNo = 0;
            }
        } else {
            const auto numbers = selectedListNumbers();
            Orderno = numbers.first;
            OrderSubNo = numbers.second;
        }

        InsuranceOrder audit;
        audit.patientId = Trim(PatientID);
        audit.visitId = qint16(VisitID);
        audit.orderClass = CmbClass->currentText();
        audit.orderNo = qint16(Orderno);
        audit.orderSubNo = qint16(OrderSubNo);
        audit.billingAttribute = cmbBillAttr->currentText();
        audit.chargeType = ChargeType;
        for (const ChargeLine& l : d.lines)
            audit.chargeLines.push_back(
                {l[CostItemName], l[CostItemSpec], l[CostUnits], l[CostQuantity], l[CostItemCode], l[CostPrice]});
        if (!passInsuranceGate(audit, adding ? OrderSaveMode::Add : OrderSaveMode::Change)) {
            wait.restore();
            return;
        }

        const EnterOrderTarget target{gLaunch.DeptCode, Orderno, adding ? 0 : OrderSubNo};
        const StoredOrderStamp* asLoaded = adding || loadedFrom_.isEmpty() ? nullptr : &loadedFrom_;
        try {
            stored = enterOrder(*rule, enterOrderArguments(d, checked, target), adding && chkXZF->isChecked(),
                                asLoaded);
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
        showChangedElsewhere(changedElsewhere->removed);
        return;
    }
    if (!ran || !stored)
        return;
    // The order is stored: its numbers stay with the editor and it goes to
    // browsing whatever follows, so a second press cannot store it twice.
    Orderno = stored->orderNo;
    OrderSubNo = stored->orderSubNo;
    // A later change from these boxes replaces what was just stored.
    guarded([&] {
        loadedFrom_ = readStoredOrderStamp(Trim(PatientID), qint16(VisitID), qint16(Orderno), qint16(OrderSubNo))
                          .value_or(StoredOrderStamp{});
    });
    guarded([&] { writeBackSaved(adding); });
    SetDisplayMode();
}

void frmOrder::writeBackSaved(bool added)
{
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
    if (row >= 1) {
        grdList->setRow(row);
        grdList->setRowSel(row);
    }
}

void frmOrder::showChangedElsewhere(bool removed)
{
    MsgBox(orderChangedElsewhereMessage(removed), vbExclamation, gMsgTitle);
    const auto numbers = selectedListNumbers();
    if (rowsTarget)
        guarded([&] {
            rowsTarget->showChangedOrder({Trim(PatientID), qint16(VisitID), numbers.first, numbers.second});
        });
    SetDisplayMode();
    // Once removed, the list's selection is another order's: nothing is shown.
    if (removed) {
        loadedFrom_ = StoredOrderStamp{};
        ClearOrderFields();
    } else {
        reloadSelected(true);
    }
}

// ---- keys and hints ---------------------------------------------------------

bool frmOrder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Keys reach the focused control first and then its parents; the
        // window takes each once, at the control.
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

void frmOrder::formKeyDown(int keyCode, int shift)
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

void frmOrder::focusIn(QWidget* widget)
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

void frmOrder::focusOut(QWidget* widget)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cmbType, CmbClass, cmbFrequency, cmbDurationUnits,
                                                      cmbAdministration, txtOrder, txtPerformBy, txtEnterDoctor,
                                                      txtDosage, cmbDosageUnit})
        if (widget == w)
            labHint1->clear();
    if (widget == cmbBillAttr)
        cmbBillAttr_LostFocus();
}
