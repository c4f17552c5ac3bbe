/*
 * Holds what every order editor window shares, from its controls to their rules; editor_ says
 * whether it is the order, template or import editor. Controls are created first. layOutEditor
 * then places them and ends by wiring validation, clicks, combo changes, an OrderCostGrid and an
 * event filter over every child, and loadOrderLists afterwards fills the combos and the charge
 * classes. Values travel between the controls and an OrderDraft through draft() and showDraft();
 * the order rules are functions of that draft and editor_, and the handlers show their results
 * again. showMode keeps the Add, Edit or Browse mode, isActive turns rules off during changes the
 * form makes itself, and filling_ keeps combo changes from running their handlers.
 */
#include "order_rules/windows/OrderEditorForm.h"

#include "core/ChargeEntryGrid.h"
#include "core/ComboShortcuts.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/ItemLookups.h"
#include "core/PickCodeBox.h"
#include "core/SharedRecords.h"
#include "order_rules/ChargeLines.h"
#include "order_rules/windows/OrderCostGrid.h"
#include "order_rules/windows/OrderForm.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/Keys.h"
#include "platform/TypedNumber.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/ClinicItem.h"
#include "servers/ClinicVsCharges.h"
#include "servers/CreateObject.h"
#include "servers/LocalClinicNameInput.h"
#include "servers/LocalDeptInput.h"
#include "servers/StaffS.h"
#include "servers/TarvelloDicts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// showMode holds one of these three. Saving and the question about unsaved work act only in Add
// and Edit.
const QString ModeAdd = QStringLiteral("新增");
const QString ModeEdit = QStringLiteral("修改");
const QString ModeBrowse = QStringLiteral("浏览");
// Entries a page of a paged list's hint.
constexpr int PagedHintSize = 9;

}  // namespace

// Builds no controls; the create functions, layOutEditor and loadOrderLists do that, in that
// order.
OrderEditorForm::OrderEditorForm(OrderEditor editor, QWidget* parent) : QDialog(parent), editor_(editor) {}

OrderEditorForm::~OrderEditorForm() = default;

// ---- building -----------------------------------------------------------------

void OrderEditorForm::createOrderControls()
{
    frameOrder = new QGroupBox(this);
    frameOrder->setObjectName(QStringLiteral("frameOrder"));
    // Each control gets its object name, which orderFieldCaption uses to look up captions.
    auto line = [this](const char* name) {
        auto* box = new QLineEdit(frameOrder);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto combo = [this](const char* name) {
        auto* box = new QComboBox(frameOrder);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(false);
        return box;
    };
    auto check = [this](const char* name) {
        auto* box = new QCheckBox(frameOrder);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    chkSubOrder = check("chkSubOrder");
    cmbType = combo("cmbType");
    CmbClass = combo("CmbClass");
    mskStartTime = line("mskStartTime");
    txtOrder = line("txtOrder");
    chkZdy = check("chkZdy");
    txtDosage = line("txtDosage");
    cmbDosageUnit = line("cmbDosageUnit");
    // The dose unit opens for typing only while chkZdy is ticked (chkZdy_Click).
    cmbDosageUnit->setReadOnly(true);
    txtPerformBy = line("txtPerformBy");
    cmbAdministration = combo("cmbAdministration");
    cmbFrequency = combo("cmbFrequency");
    txtPerformSchedule = line("txtPerformSchedule");
    cmbBillAttr = combo("cmbBillAttr");
    txtOthers = line("txtOthers");
    txtEnterDoctor = line("txtEnterDoctor");
    txtDuration = line("txtDuration");
    cmbDurationUnits = combo("cmbDurationUnits");
    mskStartTime->setMaxLength(16);
    keepRoomForTime(mskStartTime);
    txtDuration->setMaxLength(64);
    // The tags carry the codes behind the names shown. They start empty, with no item, department
    // or doctor chosen.
    setBoxTag(txtPerformBy, QString());
    setBoxTag(txtEnterDoctor, QString());
    setBoxTag(txtOrder, QString());

    grdOrderCosts = new FlexGrid(this);
    grdOrderCosts->setObjectName(QStringLiteral("grdOrderCosts"));
    Frame2 = new QGroupBox(this);
    labHint1 = new QLabel(Frame2);
    labHint1->setObjectName(QStringLiteral("labHint1"));
    ImgLeft = new QLabel(QStringLiteral("◀"), Frame2);
    ImgLeft->setObjectName(QStringLiteral("ImgLeft"));
    ImgRight = new QLabel(QStringLiteral("▶"), Frame2);
    ImgRight->setObjectName(QStringLiteral("ImgRight"));
    // 0 hides both page arrows until a paged list shows them.
    ShowPageArrows(0);

    cbSave = namedControl<QPushButton>(this, "cbSave", QStringLiteral("[&S]保存"));
    cbInsert = namedControl<QPushButton>(this, "cbInsert", QStringLiteral("[&A]新增"));
    cbPrev = namedControl<QPushButton>(this, "cbPrev", QStringLiteral("[&P]前移"));
    cbNext = namedControl<QPushButton>(this, "cbNext", QStringLiteral("[&N]后移"));
    CbCancel = namedControl<QPushButton>(this, "CbCancel", QStringLiteral("[&C]取消"));
    cbEdit = namedControl<QPushButton>(this, "cbEdit", QStringLiteral("[&E]修改"));
    cbExit = namedControl<QPushButton>(this, "cbExit", QStringLiteral("[&X]退出"));
    cbAdd = namedControl<QPushButton>(this, "cbAdd", QStringLiteral("[&I]增加"));
    cbDelete = namedControl<QPushButton>(this, "cbDelete", QStringLiteral("[&D]删除"));
    // The editor is a dialog, so a button would take Enter as its default; each acts only when pressed.
    for (QPushButton* b : {cbSave, cbInsert, cbPrev, cbNext, CbCancel, cbEdit, cbExit, cbAdd, cbDelete})
        b->setAutoDefault(false);
}

// The six boxes, names, captions and places share one index, and each box is written back through
// its out pointer. The diagnosis caption spans five columns of its row.
QGroupBox* OrderEditorForm::createPatientFrame(const std::array<QLineEdit**, 6>& boxes)
{
    static const char* const names[] = {"txtBedNo", "txtName", "txtSex", "txtAge", "txtDiagonis", "txtDoctor"};
    static const char16_t* const captions[] = {u"床号(&B):", u"姓名(&B):", u"性别(&B):",
                                               u"年龄(&B):", u"诊断(&B):", u"经治医生(&B):"};
    // (row, column, span) of each box's caption.
    static const int places[][3] = {{0, 0, 1}, {0, 2, 1}, {0, 4, 1}, {0, 6, 1}, {1, 0, 5}, {1, 6, 1}};
    auto* frame = new QGroupBox(QStringLiteral("病人"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        auto* box = readOnlyBox(frame, names[i]);
        addLabelledRow(grid, places[i][0], places[i][1], QString::fromUtf16(captions[i]), box, places[i][2]);
        *boxes[i] = box;
    }
    return frame;
}

void OrderEditorForm::createStopFields(bool shownOnly)
{
    // Shown-only stop fields are read-only boxes; otherwise they are plain named line edits.
    QLineEdit* (*const make)(QWidget*, const char*) = shownOnly ? readOnlyBox : namedLineEdit;
    mskStopTime = make(frameOrder, "mskStopTime");
    txtStopDoctor = make(frameOrder, "txtStopDoctor");
    txtNurse = make(frameOrder, "txtNurse");
    mskStopTime->setMaxLength(16);
    keepRoomForTime(mskStopTime);
}

void OrderEditorForm::wireOrderControls()
{
    // The guard calls each check with a cancel flag, which the checks below set when they refuse a
    // box's text.
    guard_ = new ValidateGuard(this);
    guard_->add(cmbType, [this](bool& cancel) { cmbType_Validate(cancel); });
    guard_->add(txtOrder, [this](bool& cancel) { txtOrder_Validate(cancel); });
    guard_->add(txtDosage, [this](bool& cancel) { txtDosage_Validate(cancel); });
    guard_->add(txtDuration, [this](bool& cancel) { txtDuration_Validate(cancel); });
    guard_->add(txtEnterDoctor, [this](bool& cancel) { txtEnterDoctor_Validate(cancel); });
    guard_->add(txtPerformBy, [this](bool& cancel) { txtPerformBy_Validate(cancel); });
    // Cancel and Exit do not run the checks, so an entry whose box fails its check can still be
    // left.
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
    // A combo's handler runs only while filling_ is zero, so the form's own changes made inside a
    // Filling scope never run it.
    auto onSelect = [this](QComboBox* box, void (OrderEditorForm::*handler)()) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, handler] {
            if (filling_ == 0)
                (this->*handler)();
        });
    };
    onSelect(CmbClass, &OrderEditorForm::CmbClass_Click);
    onSelect(cmbType, &OrderEditorForm::cmbType_Click);
    onSelect(cmbAdministration, &OrderEditorForm::cmbAdministration_Click);
    onSelect(cmbFrequency, &OrderEditorForm::cmbFrequency_Click);

    OrderCostGrid::Hooks hooks;
    // A quantity typed on the drug line is dispensed by the same path the save uses for it.
    hooks.dispenseTyped = [this](double typed, double* quantity) {
        return dispense(DispensePath::FromTypedQuantity, typed, quantity);
    };
    hooks.classNoted = [this](const QString& classCode) { oldClass = classCode; };
    // Keys in the grid follow the button: with Add disabled, as in browsing, the hook reports
    // false and adds nothing.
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
    // Leaving the grid moves focus to the save button, with the reason it was left by.
    hooks.leave = [this](Qt::FocusReason reason) { cbSave->setFocus(reason); };
    hooks.showHint = [this](const QString& text) { showStoredText(labHint1, text); };
    hooks.frequency = [this] { return FrequencyValues{freqCounter, freqInterval, freqIntervalUnit}; };
    // The import editor charges a patient: a line shows the price it is
    // charged at (the list's at the patient's rate) from the moment it is
    // picked, as its template's lines do from the load.
    if (editor_ == OrderEditor::Import)
        hooks.pricePicked = [this](ChargeLine& line) {
            // A draft is completed here only for its charge type, the rate the picked line is
            // priced at.
            OrderDraft d;
            completeDraft(d);
            priceListedLine(line, d.chargeType, chargeSources());
        };
    // loadOrderLists and every grid hook go through costs_, so this must run before them.
    costs_ = std::make_unique<OrderCostGrid>(grdOrderCosts, hooks);
    costEntry = costs_->entry();

    // The window sees every key and focus change before its controls.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void OrderEditorForm::loadOrderLists()
{
    // The whole fill runs inside one Filling scope, so clearing and refilling the combos runs none
    // of their handlers.
    guarded([this] {
        Filling quiet(filling_);
        costs_->loadClasses();
        costs_->layOut();
        labHint1->clear();
        auto classes = createOrRaise<OrderClass>(QStringLiteral("Form_Load"));
        Recordset rs = classes->Find();
        CmbClass->clear();
        for (; !rs.Eof(); rs.MoveNext())
            CmbClass->addItem(rs.Fields("order_class_Name").Text());
        rs.Close();
        // The template editors read the frequencies and routes each time one
        // loads. The order editor uses those its title's start loaded, and
        // reads them itself where that start did not (the order list opened
        // without a patient).
        if (editor_ != OrderEditor::Order || !gFreqTable.isSized() || !gAdminTable.isSized())
            LoadFreqAndAdministration();
        cmbFrequency->clear();
        // Each list takes column 1 of its table, from the lower bound to the upper bound
        // inclusive.
        if (gFreqTable.isSized())
            for (int i = gFreqTable.lowerBound(); i <= gFreqTable.upperBound(); ++i)
                cmbFrequency->addItem(gFreqTable.at(1, i).toString());
        cmbDurationUnits->clear();
        cmbDurationUnits->addItems({QStringLiteral("分钟"), QStringLiteral("小时")});
        cmbType->clear();
        cmbType->addItems({QStringLiteral("长期"), QStringLiteral("临时")});
        cmbBillAttr->clear();
        // The billing constants serve as indexes into this list (enterAddMode,
        // billNothingForMiss), so these three must stay in this order.
        cmbBillAttr->addItems({billingText(BillingNormal), billingText(BillingSelfBrought), billingText(BillingNone)});
        cmbAdministration->clear();
        if (gAdminTable.isSized())
            for (int i = gAdminTable.lowerBound(); i <= gAdminTable.upperBound(); ++i)
                cmbAdministration->addItem(gAdminTable.at(1, i).toString());
        // Every combo starts with nothing chosen.
        for (QComboBox* box : {CmbClass, cmbFrequency, cmbDurationUnits, cmbType, cmbBillAttr, cmbAdministration})
            box->setCurrentIndex(-1);
    });
}

QString OrderEditorForm::ChargeClassName(const QString& classCode) const
{
    return costs_->className(classCode);
}

void OrderEditorForm::SetCostRowClass(const QString& classCode, int row)
{
    costs_->setRowClass(row, classCode);
}

// ---- the draft and the controls -------------------------------------------

OrderControls OrderEditorForm::controls() const
{
    // The free order functions reach the controls only through this bundle of pointers.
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
    c.mskStopTime = mskStopTime;
    c.txtStopDoctor = txtStopDoctor;
    c.txtNurse = txtNurse;
    c.grdOrderCosts = grdOrderCosts;
    return c;
}

OrderDraft OrderEditorForm::draft() const
{
    // The controls give what they show. The form's members add what no control holds: the item
    // code, frequency values, order numbers, dose per unit, and the grid's lines.
    OrderDraft d;
    readOrderControls(controls(), d);
    completeDraft(d);
    d.itemCode = ItemCode;
    d.freq = {freqCounter, freqInterval, freqIntervalUnit};
    d.orderNo = Orderno;
    d.orderSubNo = OrderSubNo;
    d.dosePerUnit = dosePerUnit_;
    d.lines = lines();
    return d;
}

void OrderEditorForm::showDraft(const OrderDraft& d)
{
    // Quiet for the whole show, so the combos set from the draft run no handlers.
    Filling quiet(filling_);
    showOrderControls(controls(), d);
    // oldClass moves only when the draft chose a class.
    if (CmbClass->currentIndex() >= 0)
        oldClass = CmbClass->currentText();
    ItemCode = d.itemCode;
    freqCounter = d.freq.counter;
    freqInterval = d.freq.interval;
    freqIntervalUnit = d.freq.intervalUnit;
    // A duration text that is not a number leaves Duration at 0.
    Duration = qint32(typedNumber(d.durationText).value_or(0));
    Orderno = d.orderNo;
    OrderSubNo = d.orderSubNo;
    dosePerUnit_ = d.dosePerUnit;
    // A loaded drug order dispenses its own drug: the code it was ordered
    // with and the 规格 of its drug line.
    drugCode_ = isDrugOrderClass(d.orderClass) ? d.itemCode : QString();
    // front() is read only when the draft has a line.
    drugSpec_ = isDrugOrderClass(d.orderClass) && !d.lines.empty() ? d.lines.front()[CostItemSpec] : QString();
    showLines(d.lines);
}

std::vector<ChargeLine> OrderEditorForm::lines() const
{
    return costs_->lines();
}

void OrderEditorForm::showLines(const std::vector<ChargeLine>& lines)
{
    costs_->showLines(lines);
}

void OrderEditorForm::showLinesAndBilling(const OrderDraft& d)
{
    // The lines are shown outside the Filling scope; only the billing change is quiet.
    showLines(d.lines);
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(d.billingIndex);
}

void OrderEditorForm::applyStates(const FieldStates& states)
{
    applyFieldStates(controls(), states);
}

void OrderEditorForm::goToFailure(const CheckFailure& failure)
{
    goToCheckFailure(controls(), failure);
}

// ---- modes ------------------------------------------------------------------

void OrderEditorForm::setModeButtons(bool editing)
{
    // Editing opens save, cancel and the two line buttons, and closes navigation, insert and edit;
    // browsing does the reverse. The grid's editability and the hint follow the mode.
    for (QPushButton* b : {cbSave, CbCancel, cbAdd, cbDelete})
        b->setEnabled(editing);
    for (QPushButton* b : {cbPrev, cbNext, cbInsert, cbEdit})
        b->setEnabled(!editing);
    grdOrderCosts->setEditable(editing ? 2 : 0);
    labHint1->clear();
}

void OrderEditorForm::ShowPageArrows(int n)
{
    // Example: 1 shows only the right arrow, 2 only the left, 3 both, and 0 neither.
    ImgRight->setVisible(n == 1 || n == 3);
    ImgLeft->setVisible(n == 2 || n == 3);
}

std::vector<OrderEditorForm::FieldPlace> OrderEditorForm::templateOrderFields(const QString& performByCaption) const
{
    // Each place gives the box, row and column, then span and caption. A place without a caption
    // gets the one orderFieldCaption keeps for the box's name; only the perform-by caption comes
    // from the caller.
    return {
        {chkSubOrder, 0, 0, 1, QStringLiteral("子医嘱")},
        {cmbType, 0, 1},
        {CmbClass, 0, 3},
        {mskStartTime, 1, 0},
        {txtOrder, 2, 0, 3},
        {cmbBillAttr, 3, 0},
        {chkZdy, 3, 2, 1, QStringLiteral("自带药")},
        {txtPerformBy, 4, 0, 1, performByCaption},
        {txtDosage, 4, 2},
        {cmbDosageUnit, 4, 4},
        {cmbAdministration, 5, 0},
        {cmbFrequency, 5, 2},
        {txtPerformSchedule, 6, 0},
        {txtOthers, 6, 2},
        {txtDuration, 7, 0},
        {cmbDurationUnits, 7, 2},
    };
}

namespace {

// The captions of the order's controls, by the names every editor gives
// them.
QString orderFieldCaption(const QWidget* box)
{
    static const std::pair<const char*, const char16_t*> captions[] = {
        {"cmbType", u"长/临(&L):"},
        {"CmbClass", u"类别(&G):"},
        {"mskStartTime", u"起始时间(&T):"},
        {"txtOrder", u"医嘱内容(&O):"},
        {"cmbBillAttr", u"计价属性(&J):"},
        {"txtPerformBy", u"执行科室(&K)："},
        {"txtDosage", u"药品剂量(&U):"},
        {"cmbAdministration", u"途径(&W):"},
        {"cmbFrequency", u"执行频率(&Q):"},
        {"txtPerformSchedule", u"护士执行时间(&H):"},
        {"txtOthers", u"医生说明(&M):"},
        {"txtDuration", u"持续时间(&R):"},
        {"txtEnterDoctor", u"下医嘱医生(&Y):"},
        // The boxes that record who ordered, stopped and entered the order
        // take digits: the order's own fields and the buttons use up the
        // letters.
        {"txtOrderDept", u"下医嘱科室(&1):"},
        {"mskStopTime", u"停医嘱时间(&2):"},
        {"txtStopDoctor", u"停医嘱医生(&3):"},
        {"txtNurse", u"护士(&4):"},
    };
    for (const auto& [name, caption] : captions) {
        if (box->objectName() == QLatin1String(name))
            return QString::fromUtf16(caption);
    }
    // A name not in the table gives an empty caption, and layOutEditor then places the box without
    // a label.
    return QString();
}

}  // namespace

void OrderEditorForm::layOutEditor(const EditorLayout& layout)
{
    // With buttons beside, the root is a row holding the fields column (stretch 1) and then the
    // button column. Otherwise the root is the column itself and the buttons go under it.
    QBoxLayout* root = nullptr;
    QBoxLayout* column = nullptr;
    if (layout.buttonsBeside) {
        root = new QHBoxLayout(this);
        column = new QVBoxLayout;
        root->addLayout(column, 1);
    } else {
        root = column = new QVBoxLayout(this);
    }
    column->addWidget(layout.header);

    auto* order = new QGridLayout(frameOrder);
    for (const FieldPlace& place : layout.fields) {
        const QString caption = place.caption.isEmpty() ? orderFieldCaption(place.box) : place.caption;
        // A check box carries its caption as its own text rather than as a separate label.
        if (auto* check = qobject_cast<QCheckBox*>(place.box)) {
            if (!caption.isEmpty())
                check->setText(caption);
            order->addWidget(check, place.row, place.column, 1, place.span);
        } else if (caption.isEmpty()) {
            order->addWidget(place.box, place.row, place.column, 1, place.span);
        } else {
            addLabelledRow(order, place.row, place.column, caption, place.box, place.span);
        }
    }
    // On a short screen the order's fields scroll, after the charge lines
    // have given what they can (showEvent).
    fieldsArea_ = scrollingWhenShort(frameOrder);
    fieldsArea_->setObjectName(QStringLiteral("fieldsArea"));
    column->addWidget(fieldsArea_);

    // Widgets beside the lines stack to the grid's right, pushed to the top by a stretch.
    if (layout.besideLines.isEmpty()) {
        column->addWidget(grdOrderCosts, 1);
    } else {
        auto* linesRow = new QHBoxLayout;
        linesRow->addWidget(grdOrderCosts, 1);
        auto* beside = new QVBoxLayout;
        for (QWidget* w : layout.besideLines)
            beside->addWidget(w);
        beside->addStretch();
        linesRow->addLayout(beside);
        column->addLayout(linesRow, 1);
    }

    auto* hint = new QHBoxLayout(Frame2);
    if (layout.pageArrows)
        hint->addWidget(ImgLeft);
    hint->addWidget(labHint1, 1);
    if (layout.pageArrows)
        hint->addWidget(ImgRight);
    column->addWidget(Frame2);

    QBoxLayout* buttons = layout.buttonsBeside ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
    for (QPushButton* b : layout.buttons)
        buttons->addWidget(b);
    if (layout.buttonsBeside) {
        buttons->addStretch();
        root->addLayout(buttons);
    } else {
        column->addLayout(buttons);
    }

    // Each consecutive pair is chained: a, b, c gives a then b and b then c. Fewer than two
    // widgets set nothing.
    for (qsizetype i = 1; i < layout.tabOrder.size(); ++i)
        setTabOrder(layout.tabOrder[i - 1], layout.tabOrder[i]);

    // Wiring comes last because it installs the event filter on the children that exist now,
    // including the laid-out ones, and it builds the cost grid that loadOrderLists needs.
    wireOrderControls();
}

void OrderEditorForm::enterAddMode(const std::function<void()>& keep)
{
    frameOrder->setEnabled(true);
    chkSubOrder->setEnabled(true);
    setModeButtons(true);
    ClearOrderFields();
    // keep runs after the fields are cleared, so the caller can put back what a new order carries
    // over.
    keep();
    // A ticked sub-order box is unticked and its click run, so the fields it locked open again.
    if (chkSubOrder->isChecked()) {
        chkSubOrder->setChecked(false);
        chkSubOrder_Click();
    }
    showMode = ModeAdd;
    {
        Filling quiet(filling_);
        // A new order starts charged normally, set quietly so that no billing rule runs.
        cmbBillAttr->setCurrentIndex(BillingNormal);
    }
    // The emptied fields are where the nurse starts from, not her work.
    noteEntryBegun();
}

void OrderEditorForm::enterTemplateEditMode()
{
    frameOrder->setEnabled(true);
    setModeButtons(true);
    chkSubOrder->setEnabled(false);
    showMode = ModeEdit;
    // The edit rules read the order as shown and return the field states, which are applied once
    // the frequency is shown.
    OrderDraft d = draft();
    const FieldStates states = enterEditMode(d, editor_);
    const bool wasActive = isActive;
    // showFrequency runs with isActive off, and isActive is then put back as it was rather than
    // set to true.
    isActive = false;
    showFrequency(d);
    isActive = wasActive;
    applyStates(states);
    noteEntryBegun();
}

void OrderEditorForm::SetDisplayMode()
{
    frameOrder->setEnabled(false);
    setModeButtons(false);
    showMode = ModeBrowse;
}

void OrderEditorForm::ClearOrderFields()
{
    // Rules stay off while the cleared draft is shown; afterwards isActive is true, whatever it
    // was before.
    isActive = false;
    OrderDraft d = draft();
    // clearOrderFields is given the current time and the user's name for the fresh entry.
    clearOrderFields(d, QDateTime::currentDateTime(), gUser.UserName);
    showDraft(d);
    fieldsCleared();
    isActive = true;
}

void OrderEditorForm::EnableDrugFields()
{
    applyStates(drugFieldStates(CmbClass->currentText()));
}

// ---- buttons ----------------------------------------------------------------

void OrderEditorForm::cbInsert_Click()
{
    SetAddMode();
}

void OrderEditorForm::cbEdit_Click()
{
    // Edit mode opens only when an order text is shown. The type box takes focus only if the mode
    // opened it.
    if (!txtOrder->text().isEmpty())
        SetEditMode();
    if (cmbType->isEnabled())
        cmbType->setFocus(Qt::OtherFocusReason);
}

void OrderEditorForm::reloadSelected(bool inactiveFirst)
{
    // With inactiveFirst, rules are off while the row loads. Either way, isActive ends true.
    if (inactiveFirst)
        isActive = false;
    loadSelected();
    isActive = true;
}

void OrderEditorForm::CbCancel_Click()
{
    SetDisplayMode();
    // With no list, or with only the title row selected, there is nothing to reload, so the fields
    // are emptied.
    if (!grdList || grdList->RowSel() < 1)
        ClearOrderFields();
    else
        reloadSelected(true);
}

void OrderEditorForm::cbNext_Click()
{
    // The last row ends Next, and Prev stops at row 1 because row 0 is the title row. Next loads
    // with the rules as they stand; Prev loads with them off.
    if (!grdList || grdList->RowSel() >= grdList->Rows() - 1)
        return;
    const int n = grdList->RowSel() + 1;
    grdList->setRow(n);
    grdList->setRowSel(n);
    reloadSelected(false);
}

void OrderEditorForm::cbPrev_Click()
{
    if (!grdList || grdList->RowSel() <= 1)
        return;
    const int n = grdList->RowSel() - 1;
    grdList->setRow(n);
    grdList->setRowSel(n);
    reloadSelected(true);
}

void OrderEditorForm::cbExit_Click()
{
    // If the nurse chooses to keep unsaved work, the exit stops.
    if (!mayDiscardEntry())
        return;
    hide();
    // The window is hidden and pending events are handled before the dialog is done with Rejected.
    QCoreApplication::processEvents();
    done(QDialog::Rejected);
}

// ---- leaving ----------------------------------------------------------------

void OrderEditorForm::noteEntryBegun()
{
    // This is the snapshot that mayDiscardEntry compares the current draft with.
    begunWith_ = draft();
}

bool OrderEditorForm::mayDiscardEntry()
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

void OrderEditorForm::reject()
{
    // Escape and the title bar's close both come through reject, so they ask the same question as
    // Exit.
    if (mayDiscardEntry())
        QDialog::reject();
}

void OrderEditorForm::showEvent(QShowEvent* event)
{
    // A window brought back from the task bar keeps what was begun.
    if (!event->spontaneous()) {
        // Each show the program makes starts a fresh snapshot.
        noteEntryBegun();
        // The charge lines scroll: the heading and three lines stay in view;
        // then the order's fields scroll, half of them staying in view.
        const int frame = grdOrderCosts->height() - grdOrderCosts->viewport()->height();
        // Four default row heights plus the grid's frame (its height less its viewport's) make the
        // grid's minimum. Half the fields' preferred height is their minimum.
        fitHeightIntoScreen(this, {{grdOrderCosts, frame + 4 * grdOrderCosts->verticalHeader()->defaultSectionSize()},
                                   {fieldsArea_, frameOrder->minimumSizeHint().height() / 2}});
    }
    QDialog::showEvent(event);
}

void OrderEditorForm::cbAdd_Click()
{
    // The cost grid refuses a new line while the current one has no item.
    costs_->addLine();
}

void OrderEditorForm::cbDelete_Click()
{
    // The billing index goes with the delete, so the cost grid can keep lines that the billing
    // does not let go.
    costs_->deleteSelected(cmbBillAttr->currentIndex());
}

// ---- field rules ------------------------------------------------------------

void OrderEditorForm::CmbClass_Click()
{
    // With rules off, the fields are emptied and the rules kept off, since ClearOrderFields turns
    // isActive back on.
    if (!isActive) {
        ClearOrderFields();
        isActive = false;
        return;
    }
    // chooseClass compares the new class with oldClass and decides whether to empty the fields,
    // which type to force, and which billing to use.
    const ClassChoice choice = chooseClass(CmbClass->currentText(), oldClass);
    if (choice.clearFields) {
        oldClass = CmbClass->currentText();
        ClearOrderFields();
        EnableDrugFields();
    }
    if (choice.typeIndex) {
        {
            // The type is set quietly and its rule run once by hand.
            Filling quiet(filling_);
            cmbType->setCurrentIndex(*choice.typeIndex);
        }
        cmbType_Click();
    }
    Filling quiet(filling_);
    // The billing always ends at the choice's index, set quietly.
    cmbBillAttr->setCurrentIndex(choice.billingIndex);
}

void OrderEditorForm::cmbType_Click()
{
    // The draft takes the type rule's frequency and schedule, which showFrequency puts back into
    // the boxes and members.
    OrderDraft d = draft();
    const TypeChoice choice = chooseType(cmbType->currentIndex(), editor_);
    applyTypeChoice(d, choice);
    showFrequency(d);
    applyStates(choice.states);
}

void OrderEditorForm::showFrequency(const OrderDraft& d)
{
    // The freq members follow the draft, so draft() and the cost grid's frequency hook read the
    // same values.
    Filling quiet(filling_);
    selectText(cmbFrequency, d.frequency);
    freqCounter = d.freq.counter;
    freqInterval = d.freq.interval;
    freqIntervalUnit = d.freq.intervalUnit;
    txtPerformSchedule->setText(d.performSchedule);
}

void OrderEditorForm::cmbType_Validate(bool&)
{
    // On leaving the type box, the class may go back to the first entry when typeLeaveResetsClass
    // says so. Its rule runs by hand because the change was quiet.
    if (typeLeaveResetsClass(CmbClass->currentText(), oldClass, cmbType->currentIndex()) && CmbClass->count() > 0) {
        {
            Filling quiet(filling_);
            CmbClass->setCurrentIndex(0);
        }
        CmbClass_Click();
    }
}

void OrderEditorForm::cmbBillAttr_LostFocus()
{
    // Called from focusOut when the billing box loses focus.
    labHint1->clear();
    // leaveBilling decides which billing index to keep, whether the lines go, and whether the
    // chkZdy box must change.
    const BillingLeave leave = leaveBilling(cmbBillAttr->currentIndex(), CmbClass->currentText(), chkZdy->isEnabled());
    {
        Filling quiet(filling_);
        cmbBillAttr->setCurrentIndex(leave.billingIndex);
    }
    if (leave.clearLines)
        showLines({});
    // Changing chkZdy runs its click, which rebuilds or drops the lines itself, so nothing more
    // happens here.
    if (leave.selfBrought && *leave.selfBrought != chkZdy->isChecked()) {
        chkZdy->setChecked(*leave.selfBrought);
        chkZdy_Click();
        return;
    }
    // Charged normally again after 不计价 dropped its lines: the item's and
    // the route's lines come back as choosing the item brings them.
    if (billingOnEntry_ != BillingNormal && cmbBillAttr->currentIndex() == BillingNormal
        && itemLinesDropped(draft())) {
        ItemBefore before = itemBefore();
        // If the rebuild fails, it restores the billing as it was on entering the box.
        before.billing = billingOnEntry_;
        rebuildItemLines(before);
    }
}

void OrderEditorForm::chkZdy_Click()
{
    if (!isActive)
        return;
    OrderDraft d = draft();
    const bool ticked = chkZdy->isChecked();
    ItemBefore before = itemBefore();
    // before records the box as it was before this click, for noDrugChosen to restore.
    before.selfBrought = !ticked;
    tickSelfBrought(d, ticked);
    showLinesAndBilling(d);
    // The dose unit can be typed only while chkZdy is ticked.
    cmbDosageUnit->setReadOnly(!ticked);
    // Unticking brings the item's charge lines back.
    if (!ticked)
        rebuildItemLines(before);
}

void OrderEditorForm::rebuildItemLines(const ItemBefore& before)
{
    // Lines start empty, so every line shown afterwards comes from the rebuild.
    showLines({});
    // The drug's own line comes back as choosing the drug builds it (the
    // template editors' links build it), then the item's other lines, the
    // dose dispensed again, and the route's lines.
    guarded([&] {
        // This runs only when the editor's linked-charge rules do not build the drug line
        // themselves, and the order is a drug order with a known drug code.
        if (!LinkedChargeRules::of(editor_).buildDrugLine && isDrugOrderClass(CmbClass->currentText())
            && !drugCode_.isEmpty()) {
            PhamItemInfo drug;
            // The current drug is reused when its code and spec match; otherwise it is looked up
            // by code. If no drug is found, everything is restored as it was before.
            if (gPhamItem.phamCode == drugCode_ && gPhamItem.phamSpec == drugSpec_)
                drug = gPhamItem;
            else if (auto found = chargeSources().drug(drugCode_))
                drug = *found;
            if (drug.phamCode.isEmpty()) {
                noDrugChosen(before, std::nullopt);
                return;
            }
            showLines({drugOwnLine(drug)});
        }
        // LoadItemCharges is false only when the linked charges report no drug for the item.
        if (!LoadItemCharges()) {
            noDrugChosen(before, std::nullopt);
            return;
        }
        // A dose that needs dispensing is dispensed again, and a refusal empties the dose box.
        if (doseEntry(draft(), QString()) == DoseEntry::Dispense &&
            !dispense(DispensePath::FromDose, typedNumber(txtDosage->text()).value_or(0)))
            txtDosage->clear();
        keepRouteLines();
    });
}

std::vector<LinkedCharge> OrderEditorForm::routeLinks() const
{
    // The route's code is column 4 of its table row, and column 3 is the first value the server's
    // Find takes. With no route chosen, or with a blank code, there are no links.
    const int k = cmbAdministration->currentIndex();
    if (cmbAdministration->currentText().isEmpty() || k < 0)
        return {};
    const QString code = Trim(gAdminTable.at(4, k).toString());
    if (code.isEmpty())
        return {};
    auto vs = createOrRaise<ClinicVsCharges>(QStringLiteral("cmbAdministration_Click"));
    Recordset rs = vs->Find(Trim(gAdminTable.at(3, k).toString()), code);
    std::vector<LinkedCharge> links = linkedCharges(rs);
    rs.Close();
    return links;
}

void OrderEditorForm::keepRouteLines()
{
    OrderDraft d = draft();
    // Route lines are restored only when routeLinesMissing finds them gone from the draft.
    if (!routeLinesMissing(d))
        return;
    guarded([&] {
        restoreRouteLines(d, routeLinks(), chargeSources(), editor_);
        showLines(d.lines);
    });
}

void OrderEditorForm::chkSubOrder_Click()
{
    if (!isActive)
        return;
    // Unticking unlocks the fields for the current type, puts back the route's lines by the
    // route's rule, and sets the order number to 0.
    if (!chkSubOrder->isChecked()) {
        applyStates(subOrderUnlockedStates(cmbType->currentIndex(), editor_));
        cmbAdministration_Click();
        Orderno = 0;
        return;
    }
    // With no order listed the selection is the title row.
    const int row = grdList ? std::max(grdList->RowSel(), 0) : -1;
    const QString status = row >= 0 ? listStatusCell(row) : QString();
    const QString cls = row >= 0 ? listClassCell(row) : QString();
    // A refused sub-order shows its reason; then the box is unticked and its own click run to
    // unlock the fields.
    if (const auto refusal = subOrderRefusal(status, cls, editor_)) {
        MsgBox(*refusal, vbCritical, QStringLiteral("错误"));
        chkSubOrder->setChecked(false);
        chkSubOrder_Click();
        return;
    }
    guarded([&] {
        WaitCursor wait;
        // The main order is read by the order number of the selected list row. If none is found, a
        // message is shown and nothing changes.
        Recordset rs = findMainOrder(listNumbers(row).first);
        if (rs.Eof()) {
            rs.Close();
            wait.restore();
            MsgBox(mainOrderMissingMessage(), vbCritical, gMsgTitle);
            return;
        }
        const MainOrderValues main = mainOrderValues(rs, editor_);
        rs.Close();
        OrderDraft d = draft();
        // The main order's values are copied into the draft, along with the time and user, and
        // shown with rules off. After that, the drug fields and the main order's type decide what
        // stays locked.
        copyMainOrder(d, main, orderLists(controls()), QDateTime::currentDateTime(), gUser.UserName, editor_);
        isActive = false;
        showDraft(d);
        fieldsCleared();
        isActive = true;
        EnableDrugFields();
        applyStates(subOrderLockedStates(main.typeIndex, editor_));
    });
}

void OrderEditorForm::cmbAdministration_Click()
{
    if (!isActive)
        return;
    guarded([this] {
        WaitCursor wait;
        OrderDraft d = draft();
        // The old route's lines give way to the lines linked to the new route.
        replaceRouteLines(d, routeLinks(), chargeSources(), editor_);
        showLines(d.lines);
        // The route's lines came at one execution: the nurse chooses the
        // frequency again, which scales them.
        if (routeResetsFrequency(d, editor_) && !cmbFrequency->currentText().isEmpty()) {
            // Rules go off so that clearing the frequency does not run its own rule.
            isActive = false;
            {
                Filling quiet(filling_);
                cmbFrequency->setCurrentIndex(-1);
            }
            txtPerformSchedule->clear();
            isActive = true;
        }
        // An empty route ends the rule with the hint as it stood.
        if (pagedLists() && !cmbAdministration->currentText().isEmpty())
            redrawPagedHint(cmbAdministration);
    });
}

void OrderEditorForm::cmbFrequency_Click()
{
    if (!isActive)
        return;
    guarded([this] {
        WaitCursor wait;
        if (cmbFrequency->currentText().isEmpty()) {
            // No frequency zeroes the values and clears the schedule; the paged hint is still
            // redrawn.
            freqCounter = 0;
            freqInterval = 0;
            freqIntervalUnit.clear();
            txtPerformSchedule->clear();
            if (pagedLists())
                redrawPagedHint(cmbFrequency);
            return;
        }
        // frequencyAt is read at the combo's index.
        const FrequencyValues f = frequencyAt(cmbFrequency->currentIndex());
        freqCounter = f.counter;
        freqInterval = f.interval;
        freqIntervalUnit = f.intervalUnit;
        auto schedules = createOrRaise<PerformDefaultSchedule>(QStringLiteral("cmbFrequency_Click"));
        // The default schedule is looked up by frequency and route together; if none is found, the
        // box is emptied.
        Recordset rs = schedules->Find(Trim(cmbFrequency->currentText()), Trim(cmbAdministration->currentText()));
        txtPerformSchedule->setText(rs.Eof() ? QString() : rs.Fields("default_schedule").Text());
        rs.Close();
        wait.restore();
        OrderDraft d = draft();
        // frequencyStep decides whether the lines scale to the day's quantities, the drug is
        // dispensed again for the typed dose, or nothing changes.
        switch (frequencyStep(d)) {
        case FrequencyStep::DailyQuantities:
            scaleToDay(d.lines, 0, d.freq, dailyScalingRule(editor_));
            showLines(d.lines);
            break;
        case FrequencyStep::DrugDispensing:
            dispense(DispensePath::FromDose, typedNumber(txtDosage->text()).value_or(0));
            break;
        case FrequencyStep::None:
            break;
        }
        if (pagedLists())
            redrawPagedHint(cmbFrequency);
    });
}

// ---- the item and its charge lines ----------------------------------------

QString OrderEditorForm::classLetter() const
{
    return orderClassLetter(CmbClass->currentText());
}

ChargeSources OrderEditorForm::chargeSources() const
{
    // The price sources use the classes loaded into the cost grid, so they need loadOrderLists to
    // have run first.
    return ChargeSources::fromServers(costs_->entry()->classes());
}

void OrderEditorForm::txtOrder_GotFocus()
{
    // Without a class there is no item to look up, so the class box takes focus back.
    if (CmbClass->currentText().isEmpty()) {
        MsgBox(QStringLiteral("请先选择医嘱类别"), vbCritical, QStringLiteral("错误"));
        CmbClass->setFocus(Qt::OtherFocusReason);
        return;
    }
    txtOrder->selectAll();
    // oldText_ is what txtOrder_Validate compares the text with when focus leaves.
    oldText_ = txtOrder->text();
    labHint1->setText(ChargeEntryGrid::PickHint);
}

bool OrderEditorForm::chooseDrug(const QString&, const QString&, const ItemBefore&, WaitCursor&)
{
    // Picks no drug here, so txtOrder_Validate goes on to the clinic item lookup; the arguments
    // are unused.
    return false;
}

OrderEditorForm::ItemBefore OrderEditorForm::itemBefore() const
{
    // Collects everything the item choice can change, so noDrugChosen can put it all back in one
    // go.
    ItemBefore b;
    b.text = txtOrder->text();
    b.itemCode = ItemCode;
    b.itemTag = boxTag(txtOrder);
    b.performBy = txtPerformBy->text();
    b.performByTag = boxTag(txtPerformBy);
    b.performByEnabled = txtPerformBy->isEnabled();
    b.dose = txtDosage->text();
    b.doseUnit = cmbDosageUnit->text();
    b.selfBrought = chkZdy->isChecked();
    b.lines = lines();
    b.billing = cmbBillAttr->currentIndex();
    b.drug = gPhamItem;
    b.drugCode = drugCode_;
    b.drugSpec = drugSpec_;
    b.dosePerUnit = dosePerUnit_;
    return b;
}

void OrderEditorForm::noDrugChosen(const ItemBefore& before, const std::optional<QString>& typed)
{
    // Example: when the item code is not empty and equals the drug code, kept is true and the old
    // text and item come back. When a text was typed and the item was not its drug, named is
    // false: the typed text stays, with no item and no dose.
    const bool kept = !before.itemCode.isEmpty() && before.itemCode == before.drugCode;
    // Lines built again name the item they had; a text typed for an order
    // without its drug names none, and keeps the department a drug has.
    const bool named = kept || !typed;
    {
        Filling quiet(filling_);
        if (named) {
            txtOrder->setText(before.text);
            ItemCode = before.itemCode;
            setBoxTag(txtOrder, before.itemTag);
            txtPerformBy->setText(before.performBy);
            setBoxTag(txtPerformBy, before.performByTag);
            txtPerformBy->setEnabled(before.performByEnabled);
            txtDosage->setText(before.dose);
            cmbDosageUnit->setText(before.doseUnit);
        } else {
            txtOrder->setText(*typed);
            ItemCode.clear();
            setBoxTag(txtOrder, QString());
            txtDosage->clear();
            cmbDosageUnit->clear();
        }
        // The dose unit's read-only state follows the restored box.
        if (chkZdy->isChecked() != before.selfBrought) {
            chkZdy->setChecked(before.selfBrought);
            cmbDosageUnit->setReadOnly(!before.selfBrought);
        }
        showLines(before.lines);
        cmbBillAttr->setCurrentIndex(before.billing);
        gPhamItem = before.drug;
        drugCode_ = before.drugCode;
        drugSpec_ = before.drugSpec;
        dosePerUnit_ = before.dosePerUnit;
    }
    // The message names the order only when its drug item was kept.
    MsgBox(noDrugChosenMessage(kept ? txtOrder->text() : QString()), vbInformation, QStringLiteral("医嘱处理"));
}

void OrderEditorForm::billNothingForMiss()
{
    Filling quiet(filling_);
    cmbBillAttr->setCurrentIndex(BillingNone);
}

void OrderEditorForm::txtOrder_Validate(bool& cancel)
{
    const QString t = Trim(txtOrder->text());
    // An empty text drops the dose with it.
    if (t.isEmpty()) {
        txtDosage->clear();
        cmbDosageUnit->clear();
        return;
    }
    // A text that was never chosen from a pick list names no item yet:
    // leaving it again looks it up again.
    if (t == oldText_ && !ItemCode.isEmpty())
        return;
    if (CmbClass->currentIndex() < 0) {
        MsgBox(QStringLiteral("请先选择医嘱类别！"), vbInformation, QStringLiteral("医嘱处理"));
        CmbClass->setFocus(Qt::OtherFocusReason);
        return;
    }
    // When chkZdy is ticked, the text is not looked up.
    if (chkZdy->isChecked())
        return;
    guarded([&] {
        WaitCursor wait;
        const QString cls = CmbClass->currentText();
        // The order as it was when the nurse came to the box: a drug list
        // left without a choice keeps it.
        ItemBefore before = itemBefore();
        before.text = oldText_;
        // A drug picked from the pharmacy's stock empties the dose itself.
        if (chooseDrug(cls, t, before, wait))
            return;
        txtDosage->clear();
        cmbDosageUnit->clear();
        // The template editor words its failures as its own window does.
        const bool templateEditor = editor_ == OrderEditor::Template;
        const QString templateSource = QStringLiteral("模板新增");
        auto finder = templateEditor ? createOrRaiseWith<LocalClinicNameInput>(
                                           QStringLiteral("不能创建对象 Pommerin.LocalClinicNameInput"), templateSource)
                                     : createOrRaise<LocalClinicNameInput>(QStringLiteral("txtOrder_Validate"));
        wait.restore();
        if (!finder->FindByPym(classLetter(), t, programFolder(), gSysParam.PriceInputPath)) {
            // A miss in a free-text class keeps the text as typed. It takes FreeTextItemCode, the
            // finder's code as tag, the patient's department to perform it, no lines and no
            // billing. A miss in any other class clears the text and sets cancel.
            if (isFreeTextClass(cls, editor_)) {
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
        itemFound();
        txtOrder->setText(finder->ItemName);
        ItemCode = finder->ItemCode;
        setBoxTag(txtOrder, ItemCode);
        oldText_ = txtOrder->text();

        auto items = templateEditor ? createOrRaiseWith<ClinicItem>(QStringLiteral("不能创建对象 Tarvello.clinicitem"),
                                                                    templateSource)
                                    : createOrRaise<ClinicItem>(QStringLiteral("txtOrder_Validate"));
        Recordset rs = items->Find(Trim(ItemCode), QVariant(), classLetter());
        // The item's own performing department comes from its clinic item row. If none is found,
        // itemPerformingDept gets an empty code.
        const QVariant own = rs.Eof() ? QVariant() : rs[QStringLiteral("performed_by")];
        rs.Close();
        const PerformingDept dept = itemPerformingDept(cls, own.isNull() ? QString() : own.toString(), gPatDeptCode);
        setBoxTag(txtPerformBy, dept.code);
        txtPerformBy->setText(GetDeptName(dept.code));
        txtPerformBy->setEnabled(!dept.locked);
        // When no department name is shown, the box opens and takes focus so one can be typed.
        if (Trim(txtPerformBy->text()).isEmpty()) {
            txtPerformBy->setEnabled(true);
            txtPerformBy->setFocus(Qt::OtherFocusReason);
        }
        showLines({});
        // Lines are built only for an order charged normally. If no drug is found, the order is
        // restored as it was when the nurse came to the box.
        if (cmbBillAttr->currentIndex() == BillingNormal && !LoadItemCharges()) {
            wait.restore();
            noDrugChosen(before, t);
            return;
        }
        keepRouteLines();
    });
}

bool OrderEditorForm::LoadItemCharges()
{
    // drugFound turns false only on result.noDrug; the other results are shown with the lines.
    bool drugFound = true;
    guarded([&] {
        OrderDraft d = draft();
        auto vs = createOrRaise<ClinicVsCharges>(QStringLiteral("LoadItemCharges"));
        Recordset rs = vs->Find(classLetter(), Trim(ItemCode));
        const std::vector<LinkedCharge> links = linkedCharges(rs);
        rs.Close();
        const LinkedChargeResult result = addLinkedChargeLines(d, links, chargeSources(), LinkedChargeRules::of(editor_));
        if (result.noDrug) {
            drugFound = false;
            return;
        }
        // The linked charges can set the billing and the dose unit; the billing is shown quietly
        // with the lines.
        if (result.billingIndex)
            d.billingIndex = *result.billingIndex;
        if (result.dosageUnit)
            cmbDosageUnit->setText(*result.dosageUnit);
        // The drug of a built drug line is the order's drug from now on.
        if (result.drug) {
            gPhamItem = *result.drug;
            drugCode_ = ItemCode;
            drugSpec_ = result.drug->phamSpec;
            dosePerUnit_ = result.drug->DosePerUnit;
        }
        showLinesAndBilling(d);
    });
    return drugFound;
}

bool OrderEditorForm::dispense(DispensePath path, double amount, double* quantity)
{
    OrderDraft d = draft();
    DispenseResult result;
    // A failure inside guarded returns false and leaves *quantity as it was.
    if (!guarded([&] {
            WaitCursor wait;
            result = dispenseDrug(d, editor_, path, amount, drugCode_, drugSpec_, serverPharmacyAsk());
        }))
        return false;
    if (result.clearDose)
        txtDosage->clear();
    if (result.message)
        goToFailure(*result.message);
    if (result.ok)
        showLinesAndBilling(d);
    // The quantity goes back only to callers that ask for it, such as the cost grid's
    // typed-quantity hook.
    if (quantity)
        *quantity = result.quantity;
    return result.ok;
}

void OrderEditorForm::txtDosage_GotFocus()
{
    txtDosage->selectAll();
    labHint1->setText(QStringLiteral("请输入有效数字"));
    // oldText_ is the dose on entry, which is passed to doseEntry when focus leaves.
    oldText_ = txtDosage->text();
}

void OrderEditorForm::txtDosage_Validate(bool& cancel)
{
    // Given the draft and the dose on entry, doseEntry decides. Accept leaves the dose as it is.
    // NotANumber refuses it and selects the text. Dispense asks the pharmacy.
    switch (doseEntry(draft(), oldText_)) {
    case DoseEntry::Accept:
        return;
    case DoseEntry::NotANumber:
        MsgBox(doseNotANumberMessage(), vbCritical, QStringLiteral("错误"));
        txtDosage->selectAll();
        cancel = true;
        return;
    case DoseEntry::Dispense:
        if (!dispense(DispensePath::FromDose, typedNumber(txtDosage->text()).value_or(0))) {
            txtDosage->clear();
            cancel = true;
        } else {
            // The accepted dose becomes the entry text for the next time focus leaves.
            oldText_ = txtDosage->text();
        }
        return;
    }
}

void OrderEditorForm::txtDuration_Validate(bool& cancel)
{
    // durationEntry gets the text and the current Duration. If it gives no value, the text is
    // refused and the box emptied.
    const auto duration = durationEntry(txtDuration->text(), Duration);
    if (!duration) {
        txtDuration->clear();
        cancel = true;
        return;
    }
    Duration = *duration;
}

void OrderEditorForm::txtEnterDoctor_GotFocus()
{
    txtEnterDoctor->selectAll();
    labHint1->setText(QStringLiteral("请直接输入拼音字头码"));
    oldEnterDoctor_ = txtEnterDoctor->text();
}

void OrderEditorForm::txtEnterDoctor_Validate(bool& cancel)
{
    const QString text = txtEnterDoctor->text();
    // A text unchanged since entry, even after trimming spaces, is not looked up.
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
        // missing means the search returned rows but none of them can be picked; it is reported
        // after the lookup.
        missing = rs && pickableRows(*rs, QStringLiteral("DOCTORS")) == 0;
        // The doctor is refused when PickCode returns true or no doctor code reached the tag. A
        // failure inside guarded leaves none true, so the doctor is refused then too.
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

void OrderEditorForm::txtPerformBy_GotFocus()
{
    oldPerformBy_ = txtPerformBy->text();
    labHint1->setText(ChargeEntryGrid::PickHint);
    txtPerformBy->selectAll();
}

void OrderEditorForm::txtPerformBy_Validate(bool& cancel)
{
    const QString s = Trim(txtPerformBy->text());
    // An empty box or an unchanged name is left alone.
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

// ---- saving -----------------------------------------------------------------

std::pair<qint32, qint32> OrderEditorForm::selectedListNumbers() const
{
    // Gives {0, 0} when there is no list or the title row is selected.
    if (!grdList || grdList->RowSel() < 1)
        return {0, 0};
    return listNumbers(grdList->RowSel());
}

bool OrderEditorForm::checkForSave(OrderDraft& d, CheckedOrder& checked, WaitCursor& wait)
{
    // A failed check restores the cursor and moves to the failing box.
    if (const auto failure = checkOrder(d, OrderCheckRules::of(editor_), checked)) {
        wait.restore();
        goToFailure(*failure);
        return false;
    }
    // The checked start time and dosage are kept in the form's members.
    bTime = checked.startTime;
    Dosage = checked.dosage;
    if (!d.hasLines())
        return true;
    switch (saveQuantityStep(d, editor_)) {
    case SaveQuantityStep::None:
        break;
    case SaveQuantityStep::DrugLineQuantity:
        // The drug line's typed quantity is dispensed. Dispensing rewrites the grid, so the draft
        // is read again.
        if (!dispense(DispensePath::FromTypedQuantity, typedNumber(d.lines.front()[CostQuantity]).value_or(0))) {
            wait.restore();
            return false;
        }
        d = draft();
        break;
    case SaveQuantityStep::DailyQuantities:
        // For daily quantities, the dose per unit is dropped in both the form and the draft before
        // the lines are scaled to a day.
        dosePerUnit_ = 0;
        d.dosePerUnit = 0;
        scaleToDay(d.lines, 0, d.freq, dailyScalingRule(editor_));
        showLines(d.lines);
        break;
    }
    return true;
}

void OrderEditorForm::cbSave_Click()
{
    // Only an entry open for typing can be saved.
    if (showMode != ModeAdd && showMode != ModeEdit)
        return;
    const bool adding = showMode == ModeAdd;
    const bool subOrder = chkSubOrder->isChecked();
    StoredOrderNumbers stored;
    SaveOutcome outcome = SaveOutcome::Stopped;
    std::optional<OrderChangedElsewhere> changedElsewhere;
    WaitCursor wait;
    const bool ran = guarded([&] {
        OrderDraft d = draft();
        CheckedOrder checked;
        if (!checkForSave(d, checked, wait))
            return;
        // A new main order goes with zero numbers; a sub-order or an edit takes the numbers of the
        // selected list row.
        if (adding && !subOrder) {
            Orderno = 0;
            OrderSubNo = 0;
        } else {
            const auto numbers = selectedListNumbers();
            Orderno = numbers.first;
            OrderSubNo = numbers.second;
        }
        // An edit of a loaded order passes its stamp, against which storeOrder throws
        // OrderChangedElsewhere.
        const StoredOrderStamp* asLoaded = adding || loadedFrom_.isEmpty() ? nullptr : &loadedFrom_;
        try {
            outcome = storeOrder(d, checked, adding, asLoaded, wait, stored);
        } catch (const OrderChangedElsewhere& e) {
            // Caught inside the lambda so that guarded does not report it. It is shown after the
            // wait cursor is restored.
            changedElsewhere = e;
            return;
        }
        if (outcome == SaveOutcome::NotStored) {
            wait.restore();
            MsgBox(orderNotSavedMessage(), vbInformation, gMsgTitle);
        }
    });
    if (changedElsewhere) {
        wait.restore();
        showChangedElsewhere(changedElsewhere->removed);
        return;
    }
    // Only a stored order goes on. A failed check, a refusal or a caught failure leaves the mode
    // as it was.
    if (!ran || outcome != SaveOutcome::Stored)
        return;
    // The order is stored: its numbers stay with the editor and it goes to
    // browsing whatever follows, so a second press cannot store it twice.
    Orderno = stored.orderNo;
    OrderSubNo = stored.orderSubNo;
    // A later change from these boxes replaces what was just stored.
    guarded([&] { loadedFrom_ = storedStamp().value_or(StoredOrderStamp{}); });
    // The stamp and the write-back each run in their own guarded call, and browse mode follows
    // either way.
    guarded([&] { writeBackSaved(adding, subOrder); });
    SetDisplayMode();
}

void OrderEditorForm::showChangedElsewhere(bool removed)
{
    MsgBox(orderChangedElsewhereMessage(removed), vbExclamation, gMsgTitle);
    // The nurse is told the order was read again: the editor shows it as
    // now stored (nothing once it is removed), to be changed from there.
    SetDisplayMode();
    // If the order was removed, the stamp is cleared and the fields emptied; otherwise the stored
    // order reloads with rules off.
    if (removed) {
        loadedFrom_ = StoredOrderStamp{};
        ClearOrderFields();
    } else {
        reloadSelected(true);
    }
}

// ---- keys and hints ---------------------------------------------------------

bool OrderEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Keys reach the focused control first and then its parents; the
        // window takes each once, at the control.
        if (watched == QApplication::focusWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool inGrid = watched == grdOrderCosts || grdOrderCosts->isAncestorOf(static_cast<QWidget*>(watched));
            formKeyDown(toVbKeyCode(key), toVbShift(key));
            // Enter outside the grid is consumed after formKeyDown has moved focus, so neither the
            // control nor a default button sees it. Inside the grid, Enter goes on to the grid.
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

void OrderEditorForm::formKeyDown(int keyCode, int shift)
{
    QWidget* focused = QApplication::focusWidget();
    const bool inGrid = focused && (focused == grdOrderCosts || grdOrderCosts->isAncestorOf(focused));
    if (keyCode == vbKeyReturn && !inGrid) {
        focusNextChild();
        return;
    }
    // Key code 70 with Ctrl alone jumps to the charge grid.
    if (keyCode == 70 && shift == vbCtrlMask) {
        grdOrderCosts->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    for (QComboBox* box : {cmbType, CmbClass, cmbAdministration, cmbFrequency, cmbBillAttr, cmbDurationUnits}) {
        if (focused != box)
            continue;
        // In paged mode, the route and frequency lists show a page of entries in the hint and set
        // the arrows from the state PageShortcutList returns. Other combos move to an entry
        // through ShortcutToListIndex.
        if (pagedLists() && (box == cmbAdministration || box == cmbFrequency)) {
            int state = 0;
            showStoredText(labHint1, PageShortcutList(box, PagedHintSize, keyCode, state));
            ShowPageArrows(state);
        } else {
            ShortcutToListIndex(keyCode, box);
        }
    }
}

void OrderEditorForm::redrawPagedHint(QComboBox* box)
{
    // Rules go off and gKeepComboIndex goes on while the hint is drawn without a key (-1); then
    // both are put back.
    const bool wasActive = isActive;
    isActive = false;
    gKeepComboIndex = true;
    int state = 0;
    {
        Filling quiet(filling_);
        labHint1->setText(PageShortcutList(box, PagedHintSize, -1, state));
    }
    ShowPageArrows(state);
    gKeepComboIndex = false;
    isActive = wasActive;
}

void OrderEditorForm::focusIn(QWidget* widget)
{
    // A paged list shows its page hint instead of its shortcut text.
    if (pagedLists() && (widget == cmbAdministration || widget == cmbFrequency)) {
        redrawPagedHint(static_cast<QComboBox*>(widget));
        return;
    }
    // The billing on entry is what cmbBillAttr_LostFocus uses when the box is left.
    if (widget == cmbBillAttr)
        billingOnEntry_ = cmbBillAttr->currentIndex();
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

void OrderEditorForm::focusOut(QWidget* widget)
{
    // Leaving any of these clears the hint. The billing box clears it in its own lost-focus rule.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbType, CmbClass, cmbFrequency, cmbDurationUnits,
                                                      cmbAdministration, txtOrder, txtPerformBy, txtEnterDoctor,
                                                      txtDosage, cmbDosageUnit})
        if (widget == w)
            labHint1->clear();
    if (pagedLists() && (widget == cmbAdministration || widget == cmbFrequency))
        ShowPageArrows(0);
    if (widget == cmbBillAttr)
        cmbBillAttr_LostFocus();
}
