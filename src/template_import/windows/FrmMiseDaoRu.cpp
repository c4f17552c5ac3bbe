/*
 * A window for importing a ward's order templates into the loaded patient's orders. openFor resets
 * the window through Form_Load, which fills the template names and numbers, and then takes the
 * patient and the caller's order list. Choosing a template clears the import record and loads that
 * template's orders into flxOrderList. lines_ shares those rows with the grid, and clicks change
 * their ticks through TickRules. The import button checks for earlier imports and then runs
 * runImport, which shows each entered order in the caller's list. A double-click opens
 * frmMiseUpdate for one order, and the editor calls back through FrmMiseDaoRuOpener. Closing
 * empties the import record.
 */
#include "template_import/windows/FrmMiseDaoRu.h"

#include "core/ComboShortcuts.h"
#include "core/ErrorReporter.h"
#include "core/PickCodeBox.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "core/interfaces/OrdersWindows.h"
#include "order_rules/TemplateOrderList.h"
#include "order_rules/windows/TemplateOrderGrid.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/Keys.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/MiseOrders.h"
#include "servers/StaffS.h"
#include "template_import/ImportRun.h"
#include "template_import/ImportedOrders.h"
#include "template_import/TickRules.h"
#include "template_import/windows/frmMiseUpdate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace TemplateList;
using namespace TemplateImport;

// The window as the import order editor reaches back to it.
class FrmMiseDaoRuOpener : public ImportOrderOpener
{
public:
    // Holds the window by reference. The window owns this opener through opener_, so the opener
    // cannot outlive it.
    explicit FrmMiseDaoRuOpener(FrmMiseDaoRu& window) : window_(window) {}
    bool GetOrder(frmMiseUpdate& editor) override { return window_.GetOrder(editor); }
    void reloadAfterImport() override { window_.reloadAfterImport(); }

private:
    FrmMiseDaoRu& window_;
};

FrmMiseDaoRu* FrmMiseDaoRu::sharedInstance()
{
    return sharedWindow<FrmMiseDaoRu>();
}

void FrmMiseDaoRu::openAsNew()
{
    // Drops the patient and every link to the caller's order list, so no later import or show
    // reaches a former patient's list.
    patient_ = LoadedPatient();
    rows_ = nullptr;
    rowsOwner_ = nullptr;
    rowsTracked_ = false;
    rowsGrid_ = nullptr;
    VisitID = 0;
    ChargeType.clear();
    for (QLineEdit* box : {txtPname, txtPatientId, txtAge, txtDiagonis, txtDoctor, txtSex, txtEnterDoctor, txtBedNo})
        box->clear();
}

// opener_ is made in the initializer, so it exists before any editor is handed its pointer.
FrmMiseDaoRu::FrmMiseDaoRu(QWidget* parent) : QWidget(parent), opener_(std::make_unique<FrmMiseDaoRuOpener>(*this))
{
    setObjectName(QStringLiteral("FrmMiseDaoRu"));
    setWindowTitle(QStringLiteral("医嘱模板"));
    buildControls();
    // The load proper runs at each opening (openFor), over the patient.
    skipOnError([this] { InitOrderGrid(); });
}

FrmMiseDaoRu::~FrmMiseDaoRu() = default;

void FrmMiseDaoRu::buildControls()
{
    auto* root = new QVBoxLayout(this);
    framePatient = new QGroupBox(QStringLiteral("病人"), this);
    framePatient->setObjectName(QStringLiteral("framePatient"));
    auto* head = new QGridLayout(framePatient);
    // Each entry names the member to fill, its object name and its caption, so one loop builds all
    // the header boxes.
    struct HeaderBox {
        QLineEdit** box;
        const char* name;
        const char* caption;
    };
    const HeaderBox headers[] = {
        {&txtPatientId, "txtPatientId", "病人ID(&I):"}, {&txtBedNo, "txtBedNo", "床号(&B):"},
        {&txtPname, "txtPname", "姓名(&N):"},           {&txtSex, "txtSex", "性别(&G):"},
        {&txtAge, "txtAge", "年龄(&E):"},               {&txtDoctor, "txtDoctor", "经治医生(&D):"},
        {&txtDiagonis, "txtDiagonis", "诊断(&Z):"},
    };
    int column = 0;
    for (const HeaderBox& h : headers) {
        *h.box = namedLineEdit(framePatient, h.name);
        (*h.box)->setEnabled(false);
        // The column advances by two per header, and each row holds six columns, so row = column /
        // 6. The fifth header, txtAge, has column 8, which gives row 1 and grid column 2.
        const int row = column / 6;
        addLabelledRow(head, row, column % 6, QString::fromUtf8(h.caption), *h.box);
        column += 2;
    }

    auto* middle = new QHBoxLayout;
    frameTemplate = new QGroupBox(this);
    frameTemplate->setObjectName(QStringLiteral("frameTemplate"));
    auto* tpl = new QGridLayout(frameTemplate);
    comMBMC = new QComboBox(frameTemplate);
    comMBMC->setObjectName(QStringLiteral("comMBMC"));
    // A hidden twin of comMBMC: the same index holds the template number for the name shown there.
    // LoadOrderMaster fills both combos in step.
    comMBCode = new QComboBox(frameTemplate);
    comMBCode->setObjectName(QStringLiteral("comMBCode"));
    comMBCode->hide();
    mskStartTime = namedLineEdit(frameTemplate, "mskStartTime");
    mskStartTime->setInputMask(QStringLiteral("9999-99-99 99:99"));
    keepRoomForTime(mskStartTime);
    txtEnterDoctor = namedLineEdit(frameTemplate, "txtEnterDoctor");
    txtEnterDoctor->setToolTip(QStringLiteral("请直接输入拼音字头码"));
    txtDept = namedLineEdit(frameTemplate, "txtDept");
    txtDept->setEnabled(false);
    TxtInput = namedLineEdit(frameTemplate, "TxtInput");
    TxtInput->setEnabled(false);
    TxtInput->hide();
    // Hidden box whose tag holds the chosen template's number, which templateNo reads. It is empty
    // until a template is chosen.
    txtName = namedLineEdit(frameTemplate, "txtName");
    txtName->hide();
    setBoxTag(txtName, QString());
    addLabelledRow(tpl, 0, 0, QStringLiteral("模板名称(&M):"), comMBMC);
    addLabelledRow(tpl, 0, 2, QStringLiteral("起始时间(&T):"), mskStartTime);
    addLabelledRow(tpl, 1, 0, QStringLiteral("下医嘱医生(&Y):"), txtEnterDoctor);
    addLabelledRow(tpl, 1, 2, QStringLiteral("使用单位(&W):"), txtDept);
    middle->addWidget(frameTemplate, 3);

    frameFilter = new QGroupBox(this);
    frameFilter->setObjectName(QStringLiteral("frameFilter"));
    auto* filters = new QGridLayout(frameFilter);
    optTypeAll = new QRadioButton(QStringLiteral("全部"), frameFilter);
    optTypeAll->setObjectName(QStringLiteral("optTypeAll"));
    optTypePermanent = new QRadioButton(QStringLiteral("长期"), frameFilter);
    optTypePermanent->setObjectName(QStringLiteral("optTypePermanent"));
    optTempoary = new QRadioButton(QStringLiteral("临时"), frameFilter);
    optTempoary->setObjectName(QStringLiteral("optTempoary"));
    CmbClass = new QComboBox(frameFilter);
    CmbClass->setObjectName(QStringLiteral("CmbClass"));
    filters->addWidget(optTypeAll, 0, 0);
    filters->addWidget(optTypePermanent, 0, 1);
    filters->addWidget(optTempoary, 0, 2);
    filters->addWidget(buddyLabel(QStringLiteral("类别(&L):"), CmbClass, frameFilter), 1, 0);
    filters->addWidget(CmbClass, 1, 1, 1, 2);
    middle->addWidget(frameFilter, 2);

    frameButton = new QGroupBox(this);
    frameButton->setObjectName(QStringLiteral("frameButton"));
    auto* buttons = new QGridLayout(frameButton);
    cmdSelect = namedControl<QPushButton>(frameButton, "cmdSelect", QStringLiteral("全选(&S)"));
    cmdDaoRu = namedControl<QPushButton>(frameButton, "cmdDaoRu", QStringLiteral("导入(&A)"));
    cmdExit = namedControl<QPushButton>(frameButton, "cmdExit", QStringLiteral("退出(&X)"));
    CmdUpdate = namedControl<QPushButton>(frameButton, "CmdUpdate", QStringLiteral("修改(&U)"));
    CmdUpdate->hide();
    buttons->addWidget(cmdSelect, 0, 0);
    buttons->addWidget(cmdDaoRu, 0, 1);
    buttons->addWidget(cmdExit, 1, 1);
    middle->addWidget(frameButton, 2);

    flxOrderList = new FlexGrid(this);
    flxOrderList->setObjectName(QStringLiteral("flxOrderList"));

    root->addWidget(framePatient);
    root->addLayout(middle);
    root->addWidget(flxOrderList, 1);

    setTabChain({comMBMC, mskStartTime, txtEnterDoctor, optTypeAll, optTypePermanent, optTempoary, CmbClass,
                 flxOrderList, cmdSelect, cmdDaoRu, cmdExit});

    guard_ = new ValidateGuard(this);
    // Before focus leaves the doctor box, its code is looked up. Leaving the template combo runs
    // its choice handler, which returns at once when the name is unchanged.
    guard_->add(txtEnterDoctor, [this](bool& cancel) { txtEnterDoctor_Validate(cancel); });
    guard_->add(comMBMC, [this](bool&) { comMBMC_Click(); });
    // Pressing Exit does not first run the doctor lookup, so the window can close while an
    // unaccepted doctor code is in the box.
    ValidateGuard::setCausesValidation(cmdExit, false);

    connect(comMBMC, &QComboBox::activated, this, [this] { comMBMC_Click(); });
    connect(optTypeAll, &QRadioButton::clicked, this, [this] { optTypeAll_Click(); });
    connect(optTypePermanent, &QRadioButton::clicked, this, [this] { optTypePermanent_Click(); });
    connect(optTempoary, &QRadioButton::clicked, this, [this] { optTempoary_Click(); });
    connect(CmbClass, &QComboBox::activated, this, [this] { CmbClass_Click(); });
    connect(flxOrderList, &FlexGrid::Click, this, [this] { flxOrderList_Click(); });
    connect(flxOrderList, &FlexGrid::DblClick, this, [this] { flxOrderList_DblClick(); });
    connect(flxOrderList, &FlexGrid::KeyDown, this, [this](int& keyCode, int) { flxOrderList_KeyDown(keyCode); });
    connect(cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
    connect(cmdDaoRu, &QPushButton::clicked, this, [this] { cmdDaoRu_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    // The filter on each child lets eventFilter see key presses and the doctor box's focus-in.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// ---- opening -------------------------------------------------------------------

void FrmMiseDaoRu::openFor(const TemplateImportHandOver& h, OrderRowsTarget* rows, FlexGrid* rowsGrid)
{
    // The reset runs before this opening's patient is set, so it cannot clear what openFor
    // supplies.
    Form_Load();
    patient_ = h.patient;
    rows_ = rows;
    rowsOwner_ = dynamic_cast<QObject*>(rows);
    // Later checks treat a tracked target whose owner pointer reads null as closed. A target that
    // is not a QObject is always used.
    rowsTracked_ = rowsOwner_ != nullptr;
    rowsGrid_ = rowsGrid;
    txtPname->setText(h.name);
    txtPatientId->setText(h.patientId);
    txtAge->setText(h.age);
    txtDiagonis->setText(h.diagnosis);
    txtDoctor->setText(h.doctor);
    txtSex->setText(h.sex);
    // The ordering doctor defaults to the patient's doctor.
    txtEnterDoctor->setText(h.doctor);
    txtBedNo->setText(h.bedNo);
    VisitID = h.patient.visitId;
    ChargeType = h.patient.chargeType;
}

void FrmMiseDaoRu::Form_Load()
{
    // A window loaded afresh: nothing of an earlier opening is left.
    isActive = false;
    // Cleared so that the first choice after opening reloads, even when it repeats the earlier
    // template's name.
    lastTemplateName_.clear();
    setBoxTag(txtName, QString());
    txtName->clear();
    TxtInput->clear();
    optTypeAll->setChecked(true);
    // Import stays disabled until a template is chosen, which calls SetBrowseState.
    cmdDaoRu->setEnabled(false);
    CmdUpdate->setEnabled(false);
    skipOnError([this] { InitOrderGrid(); });
    // The nurse reads the ward and the start time whole: the boxes are as
    // wide as their texts.
    showWholeText(txtDept, gSysParam.Ward_Name);
    skipOnError([this] { fillClassList(*CmbClass); });
    CmbClass->setCurrentIndex(0);
    showWholeText(mskStartTime, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    comMBMC->clear();
    comMBCode->clear();
    // Without a ward code no templates are loaded, and the template combo stays empty.
    if (Trim(gSysParam.Ward_Code).isEmpty()) {
        MsgBox(QStringLiteral("你的护理单元不对,请查一下你的系统设置"), vbCritical, gMsgTitle);
        return;
    }
    LoadOrderMaster();
}

void FrmMiseDaoRu::InitOrderGrid()
{
    layOutOrderGrid(*flxOrderList, true);
}

void FrmMiseDaoRu::LoadOrderMaster()
{
    guarded([this] {
        auto masters =
            createOrRaise<MiseOrdMasterVC>(QString(), QStringLiteral("FrmMiseDaoRu LoadOrderMaster"));
        WaitCursor wait;
        Recordset rs = masters->FindByWardR(Trim(gSysParam.Ward_Code));
        comMBMC->clear();
        comMBCode->clear();
        // Both combos get one item per record, so index i of the names matches index i of the
        // numbers.
        for (; !rs.Eof(); rs.MoveNext()) {
            comMBMC->addItem(rs.Fields("misename").Text());
            comMBCode->addItem(rs.Fields("miseNo").Text());
        }
        // No template is preselected. comMBMC_Click ignores index -1, so the list fills only once
        // the nurse picks one.
        comMBMC->setCurrentIndex(-1);
    });
}

// ---- choosing a template and listing its orders --------------------------------------

QString FrmMiseDaoRu::templateNo() const
{
    return boxTag(txtName);
}

void FrmMiseDaoRu::comMBMC_Click()
{
    const int index = comMBMC->currentIndex();
    // The choice is compared by name. Picking the same name again keeps the listed lines, their
    // ticks and the import record.
    if (index < 0 || comMBMC->itemText(index) == lastTemplateName_)
        return;
    lastTemplateName_ = comMBMC->itemText(index);
    setBoxTag(txtName, comMBCode->itemText(index));
    txtName->setText(lastTemplateName_);
    // The record belongs to one template: another template's orders are all
    // offered again.
    resetImportedOrders();
    // The record is reset before the reload, because the reload leaves out every template order
    // the record holds.
    reloadBySelectedType();
    SetBrowseState();
}

void FrmMiseDaoRu::SetBrowseState()
{
    isActive = false;
    for (QWidget* w : std::initializer_list<QWidget*>{frameFilter, frameButton, CmbClass, cmdDaoRu, cmdSelect})
        w->setEnabled(true);
    CmdUpdate->setEnabled(false);
    TxtInput->setEnabled(false);
    isActive = true;
}

std::optional<int> FrmMiseDaoRu::selectedType() const
{
    if (optTypePermanent->isChecked())
        return std::nullopt;
    // Temporary maps to 1 and All to 2, while Permanent gives nothing. This matches the three
    // option handlers below.
    return optTempoary->isChecked() ? 1 : 2;
}

void FrmMiseDaoRu::reloadBySelectedType()
{
    optTypePermanent1_Click(selectedType());
}

void FrmMiseDaoRu::optTypePermanent1_Click(std::optional<int> ordtype1)
{
    if (comMBMC->currentIndex() < 0)
        return;
    guarded([&] {
        // The template the list shows is the one chosen by name; the orders
        // imported from the current one are left out.
        const QString number = comMBCode->itemText(comMBMC->currentIndex());
        const QString current = templateNo();
        // Dropped before loading, so if the load fails before its callback, ticks and import
        // cannot act on the earlier template's lines.
        lines_.reset();
        // The lines read before one that fails are listed, and ticked and
        // imported as any.
        loadOrderGrid(
            *flxOrderList, number, ordtype1, CmbClass->currentText(), true,
            [&](qint16 orderNo, qint16 subNo) { return isOrderImported(current, orderNo, subNo); },
            [this](std::shared_ptr<TypedRows<TemplateLine>> shown) {
                // lines_ and the grid share the same rows, so ticks set through lines_ reach the
                // grid when changed() is called.
                lines_ = shown;
                flxOrderList->setRowSource(1, std::move(shown));
            });
    });
}

void FrmMiseDaoRu::optTypeAll_Click() { optTypePermanent1_Click(2); }
void FrmMiseDaoRu::optTypePermanent_Click() { optTypePermanent1_Click(std::nullopt); }
void FrmMiseDaoRu::optTempoary_Click() { optTypePermanent1_Click(1); }
void FrmMiseDaoRu::CmbClass_Click() { reloadBySelectedType(); }

void FrmMiseDaoRu::reloadAll()
{
    CmbClass->setCurrentIndex(-1);
    optTypeAll->setChecked(true);
    // Clears the class filter and selects All, so after an import the whole template is reread,
    // minus the orders now recorded.
    optTypePermanent1_Click(2);
}

// ---- ticks --------------------------------------------------------------------------

void FrmMiseDaoRu::flxOrderList_Click()
{
    // Only a click in column 0 of a data row toggles a tick. Row 0 is the header.
    if (flxOrderList->Row() < 1 || flxOrderList->Col() != 0)
        return;
    skipOnError([&] { toggleTickOf(flxOrderList->Row()); });
}

void FrmMiseDaoRu::flxOrderList_KeyDown(int keyCode)
{
    // Space checks the selected row but toggles the current row.
    if (flxOrderList->RowSel() < 1 || keyCode != vbKeySpace)
        return;
    skipOnError([&] { toggleTickOf(flxOrderList->Row()); });
}

void FrmMiseDaoRu::cmdSelect_Click()
{
    // Ticks every line without applying the sub-order rule, which is harmless because every main
    // order is ticked too. With no lines loaded the vector is empty.
    skipOnError([&] { setTicks(std::vector<bool>(lines_ ? size_t(lines_->rowCount()) : 0, true)); });
}

int FrmMiseDaoRu::lineOfRow(int row) const
{
    // Turns a grid row into an index into lines_ through the grid's source mapping. The result is
    // -1 for the header, a row past the grid, an index past the lines, or when no lines are
    // loaded.
    const int shown = row >= 1 && row < flxOrderList->Rows() ? flxOrderList->sourceRow(row) : -1;
    return lines_ && shown < lines_->rowCount() ? shown : -1;
}

void FrmMiseDaoRu::toggleTickOf(int row)
{
    const int clicked = lineOfRow(row);
    // The new ticks are computed over the whole list and then applied, so unticking a main order
    // clears its sub-orders in one step.
    if (clicked >= 0)
        setTicks(toggledTicks(lines_->rows(), clicked));
}

void FrmMiseDaoRu::setTicks(const std::vector<bool>& ticks)
{
    for (size_t i = 0; i < ticks.size(); ++i) {
        TemplateLine& line = lines_->at(int(i));
        // Only lines whose tick actually changes are written and reported to the grid.
        if (line.ticked == ticks[i])
            continue;
        line.ticked = ticks[i];
        lines_->changed(int(i));
    }
}

bool FrmMiseDaoRu::doctorAndStartTimeRight()
{
    if (Trim(txtEnterDoctor->text()).isEmpty()) {
        MsgBox(QStringLiteral("下医嘱医生不对"), vbInformation, gMsgTitle);
        txtEnterDoctor->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!startTimeOf(mskStartTime->text())) {
        MsgBox(QStringLiteral("开始时间(YYYY-MM-DD HH:MM:SS)不正确"), vbInformation, gMsgTitle);
        mskStartTime->setFocus(Qt::OtherFocusReason);
        mskStartTime->selectAll();
        return false;
    }
    return true;
}

const TemplateList::TemplateLine& FrmMiseDaoRu::line(int row) const
{
    // A row with no line yields this default line rather than a reference into lines_.
    static const TemplateLine none;
    const int shown = lineOfRow(row);
    return shown >= 0 ? lines_->at(shown) : none;
}

void FrmMiseDaoRu::flxOrderList_DblClick()
{
    if (flxOrderList->RowSel() < 1)
        return;
    if (!doctorAndStartTimeRight())
        return;
    guarded([this] {
        // Held in an optional so the wait cursor can be dropped before the modal editor opens,
        // while the early returns still end it at scope exit.
        std::optional<WaitCursor> wait(std::in_place);
        const int row = flxOrderList->RowSel();
        auto orders = createOrRaise<MiseOrdorsVc>(QStringLiteral("flxOrderList_DblClick"));
        // A template order deleted meanwhile opens nothing.
        if (orders->Find(Trim(templateNo()), lineNumber(line(row).orderNo), lineNumber(line(row).subNo))
                .Eof())
            return;
        std::unique_ptr<frmMiseUpdate> editor(new frmMiseUpdate(this));
        editor->grdList = flxOrderList;
        editor->opener = opener_.get();
        // The editor gets the caller's order list only while that list is still open.
        editor->rowsTarget = (rows_ && (!rowsTracked_ || rowsOwner_)) ? rows_ : nullptr;
        editor->SetDisplayMode();
        if (!GetOrder(*editor))
            return;
        // The cursor is restored before exec, which blocks while the nurse edits the order.
        wait.reset();
        editor->exec();
    });
}

bool FrmMiseDaoRu::GetOrder(frmMiseUpdate& frm)
{
    ImportOrderHeader header;
    // The header is built from the window's state at the moment of the call: the template chosen,
    // the patient, and the start time and doctor boxes.
    header.templateNo = templateNo();
    header.patient = patient_;
    header.startTimeText = mskStartTime->text();
    header.enterDoctor = txtEnterDoctor->text();
    return frm.loadTemplateOrder(header);
}

void FrmMiseDaoRu::reloadAfterImport()
{
    reloadAll();
}

// ---- the ordering doctor ------------------------------------------------------------

void FrmMiseDaoRu::txtEnterDoctor_GotFocus()
{
    txtEnterDoctor->selectAll();
    // Remembers the text at focus entry, so the check runs a lookup only when the nurse changed
    // it.
    doctorOnFocus_ = txtEnterDoctor->text();
}

void FrmMiseDaoRu::txtEnterDoctor_Validate(bool& cancel)
{
    if (txtEnterDoctor->text() == doctorOnFocus_)
        return;
    skipOnError([&] {
        auto staff = createOrRaise<StaffS>(QStringLiteral("txtEnterDoctor_Validate"));
        std::optional<Recordset> rs;
        {
            WaitCursor wait;
            rs = staff->FindOutpDoctorByInputcode(Trim(txtEnterDoctor->text()));
        }
        // When PickCode returns true, the box is emptied and the check is cancelled, so focus
        // stays in the box.
        if (PickCode(txtEnterDoctor, rs, QStringLiteral("DOCTORS"))) {
            txtEnterDoctor->clear();
            cancel = true;
        }
    });
    // Only accepted text becomes the new baseline, so a rejected entry is checked again the next
    // time focus leaves.
    if (!cancel)
        doctorOnFocus_ = txtEnterDoctor->text();
}

// ---- the import run ------------------------------------------------------------------

void FrmMiseDaoRu::cmdDaoRu_Click()
{
    if (!doctorAndStartTimeRight())
        return;
    RunContext context;
    context.templateNo = templateNo();
    // The patient the order list loaded, never an id read back from a box.
    context.patientId = patient_.patientId;
    context.visitId = patient_.visitId;
    context.patientDept = patient_.deptCode;
    context.chargeType = ChargeType;
    context.enterDoctor = txtEnterDoctor->text();
    context.startTimeText = mskStartTime->text();
    // Held for the run: the lines stay whatever the list does meanwhile.
    const std::shared_ptr<const TypedRows<TemplateLine>> held = lines_;
    // When no template is loaded, the run gets an empty span and so enters nothing.
    const std::span<const TemplateLine> lines = held ? std::span(held->rows()) : std::span<const TemplateLine>();
    std::vector<int> knownImports;
    if (!askAboutImportedBefore(lines, knownImports))
        return;

    // Called by the run for each entered order. It returns whether the order was placed in the
    // caller's list, and a row below 1 counts as not placed.
    const ShowEntered show = [this](const EnteredOrder& entered) {
        // An order list that has gone (its window closed) shows nothing.
        if (!rows_ || (rowsTracked_ && !rowsOwner_))
            return false;
        const int row = rows_->showAddedOrder(SavedOrderKey{patient_.patientId, patient_.visitId, entered.orderNo,
                                                            entered.subNo});
        if (row < 1)
            return false;
        if (rowsGrid_) {
            // Moves the caller's grid to the new order's row.
            rowsGrid_->setRow(row);
            rowsGrid_->setRowSel(row);
        }
        return true;
    };
    std::optional<WaitCursor> wait(std::in_place);
    const RunResult result = runImport(context, lines, knownImports, show);
    wait.reset();
    if (result.stoppedBy) {
        ShowError(*result.stoppedBy, result.stoppedBy->Source);
        // What the run did before it stopped is still the nurse's to know.
        MsgBox(result.messages + enteredRowsNote(result.entered), vbInformation, gMsgTitle);
        // The list is reread even after a stop, so orders entered before the stop drop out of it.
        reloadAll();
        return;
    }
    if (!result.messages.isEmpty())
        MsgBox(result.messages, vbInformation, gMsgTitle);
    reloadAll();
    // The edit button is enabled only after a run that did not stop on an error.
    CmdUpdate->setEnabled(true);
}

bool FrmMiseDaoRu::askAboutImportedBefore(std::span<const TemplateLine> lines, std::vector<int>& knownImports)
{
    // What the store holds as imported for the visit, by this window before
    // it was closed, a run that was cut short, or another workstation.
    std::vector<PastImport> past;
    // If the store cannot be read, the whole import is abandoned.
    if (!guarded([&] {
            WaitCursor wait;
            past = pastImports(patient_.patientId, patient_.visitId, templateNo());
        }))
        return false;
    std::vector<ImportedBefore> before;
    std::vector<PastImport> latest;  // of each order asked about
    // Parallel to lines: for each line, the number of earlier imports found in the store. It stays
    // 0 for unticked lines, lines already recorded and lines never imported.
    knownImports.assign(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TemplateLine& line = lines[i];
        if (!line.ticked)
            continue;
        const qint16 orderNo = lineNumber(line.orderNo);
        const qint16 subNo = lineNumber(line.subNo);
        // Orders already in the in-memory record are skipped, because the run passes over them
        // anyway.
        if (isImportedOrderNo(orderNo, subNo))
            continue;
        const std::vector<PastImport> imports = importsOf(past, orderNo, subNo);
        if (imports.empty())
            continue;
        before.push_back({QStringLiteral("第%1行(%2)").arg(i + 1).arg(cellText(line, ColText)), imports});
        knownImports[i] = int(imports.size());
        // The last import found for the order is the one it is taken to have become.
        latest.push_back(imports.back());
    }
    if (before.empty())
        return true;
    // Yes means the orders are entered again. The record stays as it is, and knownImports still
    // goes to the run.
    if (MsgBox(importedBeforeQuestion(before), importedBeforeButtons(), gMsgTitle) == vbYes)
        return true;
    // Not entered again: they count as imported from here on, so the run
    // passes them over, their sub-orders go under the orders they became,
    // and the list leaves them out.
    for (const PastImport& p : latest)
        recordImported(templateNo(), p.templateOrderNo, p.templateSubNo, p.orderNo, p.subNo);
    return true;
}

void FrmMiseDaoRu::cmdExit_Click()
{
    close();
}

void FrmMiseDaoRu::closeEvent(QCloseEvent* event)
{
    // Closing always empties the record, so a later opening offers every order again. The close is
    // never refused.
    resetImportedOrders();
    event->accept();
}

// ---- keys ---------------------------------------------------------------------------

bool FrmMiseDaoRu::eventFilter(QObject* watched, QEvent* event)
{
    // A key press that a child leaves unhandled reaches this filter again through its parent. Only
    // the focused widget's copy is handled, so no key acts twice.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        // When the window's key handler consumes the key, it is swallowed here.
        if (templateWindowKey(watched, *static_cast<QKeyEvent*>(event), *flxOrderList, *CmbClass,
                              [this] { focusNextChild(); }, [this] { CmbClass_Click(); }))
            return true;
    } else if (event->type() == QEvent::FocusIn && watched == txtEnterDoctor) {
        txtEnterDoctor_GotFocus();
    }
    return QWidget::eventFilter(watched, event);
}
