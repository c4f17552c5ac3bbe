/*
 * Lists the ward's order templates and lets a nurse add, rename and delete them, and add, change,
 * show and delete the orders each one holds. vsMaster lists the templates; choosing one, by
 * clicking it or by typing its name into txtName, puts its number in txtName's tag and loads its
 * orders into grdOrderList, filtered by the 长期/临时 options and the class box. editState_ is empty
 * while browsing and holds StateAdd or StateRename while the header is entered; enterEditState and
 * SetBrowseState switch between the two. isActive_ gates LoadTemplateOrders while controls are
 * reset. Order edits open a frmMiseAdd built by newEditor, filled directly or through GetOrder,
 * and shown modally.
 */
#include "templates/windows/frmMiseList.h"

#include "core/ComboShortcuts.h"
#include "core/ErrorReporter.h"
#include "core/PickCodeBox.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "core/TextHelpers.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/Keys.h"
#include "platform/ListedRows.h"
#include "platform/StoredValues.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/MiseOrders.h"
#include "servers/OrdersRule.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"
#include "order_rules/StoredFields.h"
#include "order_rules/TemplateOrderList.h"
#include "order_rules/windows/TemplateOrderGrid.h"
#include "templates/windows/frmMiseAdd.h"

#include <QApplication>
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

#include <span>
#include <vector>


using namespace TemplateList;

namespace {

// editState_ holds one of these two texts while the header is entered. txtName_Validate compares
// against them to choose between deriving an input code for a new name and looking up an existing
// template.
const QString StateAdd = QStringLiteral("新增");
const QString StateRename = QStringLiteral("编辑");

// The order panel tells its own failures in a box of its own, without a log
// line.
template <class Work>
bool listGuarded(Work&& work)
{
    try {
        work();
        return true;
    } catch (...) {
        // Any exception is caught, not only AppError; currentError gives the one being handled as
        // an AppError, whose text and title fill the box.
        const AppError e = currentError();
        MsgBox(e.Description, vbCritical, errorBoxTitle(e));
        return false;
    }
}

}  // namespace

// A template as vsMaster lists it: its number, name and input code.
struct frmMiseList::MasterRow
{
    // The column function in buildControls maps grid columns 0, 1 and 2 to these three fields in
    // this order.
    QString number;
    QString name;
    QString input;
};

frmMiseList* frmMiseList::sharedInstance()
{
    return sharedWindow<frmMiseList>();
}

void frmMiseList::openAsNew()
{
    focusWithTextSelected(txtName);
}

frmMiseList::frmMiseList(QWidget* parent) : TemplateListWindow(parent)
{
    setObjectName(QStringLiteral("frmMiseList"));
    setWindowTitle(QStringLiteral("医嘱模板"));
    buildControls();
    // Form_Load runs after buildControls because it fills the controls built there; the fixed size
    // is taken afterwards, so the hint includes the loaded content.
    Form_Load();
    setFixedSize(sizeHint());
}

frmMiseList::~frmMiseList() = default;

void frmMiseList::buildControls()
{
    auto* root = new QHBoxLayout(this);
    vsMaster = new FlexGrid(this);
    vsMaster->setObjectName(QStringLiteral("vsMaster"));
    // Any column outside 0 to 2 gets an empty cell.
    masters_ = std::make_unique<ListedRows<MasterRow>>(*vsMaster, [](const MasterRow& row, int col) {
        const QString* cells[] = {&row.number, &row.name, &row.input};
        return col >= 0 && col < 3 ? *cells[col] : QString();
    });
    root->addWidget(vsMaster, 1);

    auto* right = new QVBoxLayout;
    root->addLayout(right, 3);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* head = new QGridLayout(Frame1);
    txtName = namedLineEdit(Frame1, "txtName");
    TxtInput = namedLineEdit(Frame1, "TxtInput");
    txtDept = namedLineEdit(Frame1, "txtDept");
    // An empty tag means no template is chosen; templateNo reads this tag, and every order action
    // checks it.
    setBoxTag(txtName, QString());
    // TxtInput can only be edited between enterEditState and SetBrowseState; txtDept only shows
    // the ward name set in Form_Load.
    TxtInput->setEnabled(false);
    txtDept->setEnabled(false);
    head->addWidget(buddyLabel(QStringLiteral("模板名(&Z)"), txtName, Frame1), 0, 0);
    head->addWidget(txtName, 0, 1, 1, 3);
    head->addWidget(buddyLabel(QStringLiteral("输入法(&B)"), TxtInput, Frame1), 1, 0);
    head->addWidget(TxtInput, 1, 1);
    head->addWidget(buddyLabel(QStringLiteral("使用单位(&W):"), txtDept, Frame1), 1, 2);
    head->addWidget(txtDept, 1, 3);
    masterButtons_ = new QHBoxLayout;
    cmdMAdd = namedControl<QPushButton>(Frame1, "cmdMAdd", QStringLiteral("增加(&J)"));
    cmdMCancel = namedControl<QPushButton>(Frame1, "cmdMCancel", QStringLiteral("取消(&N)"));
    cmdMUpdate = namedControl<QPushButton>(Frame1, "cmdMUpdate", QStringLiteral("修改(&P)"));
    cmdMSave = namedControl<QPushButton>(Frame1, "cmdMSave", QStringLiteral("保存(&S)"));
    cmdMDelete = namedControl<QPushButton>(Frame1, "cmdMDelete", QStringLiteral("删除(&C)"));
    cmdExit = namedControl<QPushButton>(Frame1, "cmdExit", QStringLiteral("退出(&X)"));
    for (QPushButton* b : {cmdMAdd, cmdMCancel, cmdMUpdate, cmdMSave, cmdMDelete, cmdExit})
        masterButtons_->addWidget(b);
    // Save is live only while the header is entered. Cancel stays hidden until enterEditState
    // moves it next to the button that began the entry.
    cmdMSave->setEnabled(false);
    cmdMCancel->hide();
    head->addLayout(masterButtons_, 2, 0, 1, 4);
    right->addWidget(Frame1);

    frameButton = new QGroupBox(this);
    frameButton->setObjectName(QStringLiteral("frameButton"));
    auto* orders = new QVBoxLayout(frameButton);
    auto* filters = new QHBoxLayout;
    CmbClass = new QComboBox(frameButton);
    CmbClass->setObjectName(QStringLiteral("CmbClass"));
    // The caption stands inside the frame, before its options: as a group
    // box's own title the style drew it above the frame's line, apart from
    // the options it names.
    Frame2 = new QGroupBox(frameButton);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* types = new QHBoxLayout(Frame2);
    types->addWidget(new QLabel(QStringLiteral("长期/临时"), Frame2));
    optTypeAll = namedControl<QRadioButton>(Frame2, "optTypeAll", QStringLiteral("全部"));
    optTypePermanent = namedControl<QRadioButton>(Frame2, "optTypePermanent", QStringLiteral("长期"));
    optTempoary = namedControl<QRadioButton>(Frame2, "optTempoary", QStringLiteral("临时"));
    // 全部 is checked first, which matches the 2 that vsMaster_Click and txtName_Validate pass when
    // they load a template's orders.
    optTypeAll->setChecked(true);
    for (QRadioButton* o : {optTypeAll, optTypePermanent, optTempoary})
        types->addWidget(o);
    filters->addWidget(buddyLabel(QStringLiteral("类别(&L):"), CmbClass, frameButton));
    filters->addWidget(CmbClass);
    filters->addWidget(Frame2, 1);
    orders->addLayout(filters);
    grdOrderList = new FlexGrid(frameButton);
    lines_ = std::make_unique<ListedRows<TemplateLine>>(*grdOrderList, &TemplateList::cellText);
    grdOrderList->setObjectName(QStringLiteral("grdOrderList"));
    orders->addWidget(grdOrderList, 1);
    auto* orderButtons = new QHBoxLayout;
    CmdAdd = namedControl<QPushButton>(frameButton, "CmdAdd", QStringLiteral("增加(&A)"));
    CmdUpdate = namedControl<QPushButton>(frameButton, "CmdUpdate", QStringLiteral("修改(&U)"));
    cmdDelete = namedControl<QPushButton>(frameButton, "cmdDelete", QStringLiteral("删除(&D)"));
    for (QPushButton* b : {CmdAdd, CmdUpdate, cmdDelete})
        orderButtons->addWidget(b);
    orderButtons->addStretch();
    orders->addLayout(orderButtons);
    right->addWidget(frameButton, 1);

    const QList<QWidget*> tabs = {txtName,   TxtInput,   txtDept,    CmdAdd,      CmdUpdate, cmdDelete,
                                  cmdMSave,  cmdMUpdate, cmdMDelete, cmdMAdd,     optTempoary, optTypePermanent,
                                  optTypeAll, CmbClass,  grdOrderList, cmdExit,   vsMaster,  cmdMCancel};
    // Each widget is chained to the one before it, so tabbing follows the list from txtName to
    // cmdMCancel.
    for (qsizetype i = 1; i < tabs.size(); ++i)
        setTabOrder(tabs[i - 1], tabs[i]);

    // txtName_Validate runs when focus leaves txtName. Focus moving to vsMaster, cmdExit or
    // cmdMCancel does not trigger it, so the nurse can pick from the list, exit or cancel while
    // the name is half typed.
    guard_ = new ValidateGuard(this);
    guard_->add(txtName, [this](bool& cancel) { txtName_Validate(cancel); });
    for (QWidget* w : std::initializer_list<QWidget*>{vsMaster, cmdExit, cmdMCancel})
        ValidateGuard::setCausesValidation(w, false);

    connect(vsMaster, &FlexGrid::Click, this, [this] { vsMaster_Click(); });
    connect(cmdMAdd, &QPushButton::clicked, this, [this] { cmdMAdd_Click(); });
    connect(cmdMUpdate, &QPushButton::clicked, this, [this] { cmdMUpdate_Click(); });
    connect(cmdMSave, &QPushButton::clicked, this, [this] { cmdMSave_Click(); });
    connect(cmdMDelete, &QPushButton::clicked, this, [this] { cmdMDelete_Click(); });
    connect(cmdMCancel, &QPushButton::clicked, this, [this] { cmdMCancel_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(optTypeAll, &QRadioButton::clicked, this, [this] { optTypeAll_Click(); });
    connect(optTypePermanent, &QRadioButton::clicked, this, [this] { optTypePermanent_Click(); });
    connect(optTempoary, &QRadioButton::clicked, this, [this] { optTempoary_Click(); });
    // QComboBox::activated is emitted only on the user's choice, so setting the box in code does
    // not reload the orders.
    connect(CmbClass, &QComboBox::activated, this, [this] { CmbClass_Click(); });
    connect(CmdAdd, &QPushButton::clicked, this, [this] { CmdAdd_Click(); });
    connect(CmdUpdate, &QPushButton::clicked, this, [this] { CmdUpdate_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(grdOrderList, &FlexGrid::DblClick, this, [this] { grdOrderList_DblClick(); });

    // Only children that exist now get the filter; eventFilter uses it for keys and for txtName's
    // focus changes.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// ---- opening ----------------------------------------------------------------

void frmMiseList::Form_Load()
{
    guarded([this] { InitOrderGrid(); });
    txtDept->setText(gSysParam.Ward_Name);
    guarded([this] { fillClassList(*CmbClass); });
    // With no template chosen yet, the order panel stays off; SetBrowseState turns it on once a
    // template is shown.
    for (QWidget* w : std::initializer_list<QWidget*>{CmdAdd, CmdUpdate, cmdDelete, Frame2, CmbClass})
        w->setEnabled(false);
    LoadOrderMaster();
    txtName->setFocus(Qt::OtherFocusReason);
}

void frmMiseList::InitOrderGrid()
{
    layOutOrderGrid(*grdOrderList, false);
    // One row holds only the fixed heading, so the list's data rows start at row 1.
    vsMaster->setRows(1);
    vsMaster->setFixedRows(1);
    vsMaster->setFixedCols(1);
    vsMaster->setEditable(0);
    vsMaster->setSelectionMode(flexSelectionByRow);
    vsMaster->setHighLight(flexHighlightAlways);
    static constexpr GridColumn masterColumns[] = {
        {.heading = "模板编号", .width = 1200},
        {.heading = "模板名称", .width = 1500},
        {.heading = "输入码", .width = 800},
    };
    setGridColumns(*vsMaster, masterColumns);
}

void frmMiseList::LoadOrderMaster()
{
    guarded([this] {
        auto masters = createOrRaise<MiseOrdMasterVC>(QString());
        WaitCursor wait;
        // The rows are read whole before the grid is refilled, so that a
        // read that fails leaves the list as it was. A template without its
        // number, name or input code stops the list there, as a nurse could
        // not choose it.
        std::vector<MasterRow> listed;
        bool stopped = false;
        // Example: rows A, B with no name, C. A is kept, B sets stopped, C is skipped, the grid
        // shows A alone, and then error 94 is raised.
        masters->readByWard(Trim(gSysParam.Ward_Code), [&](RowTexts row) {
            if (stopped || !row[0] || !row[1] || !row[2]) {
                stopped = true;
                return;
            }
            listed.push_back({*row[0], *row[1], *row[2]});
        });
        // The rows read before the gap are shown before the error is raised, so the nurse still
        // sees them.
        masters_->show(std::move(listed));
        if (stopped)
            throw AppError(94, QStringLiteral("LoadOrderMaster"), QStringLiteral("模板的编号、名称或输入码为空"));
    });
}

// ---- the template panel -------------------------------------------------------

QString frmMiseList::templateNo() const
{
    return boxTag(txtName);
}

// Returns the grid row of the template with this number, comparing trimmed texts, or 0 if it is
// not listed. The +1 steps over the heading row: the third entry is row 3. Callers treat 0 as
// false.
int frmMiseList::masterRow(const QString& number) const
{
    const std::span<const MasterRow> listed = masters_->rows();
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i].number.trimmed() == number.trimmed())
            return int(i) + 1;
    return 0;
}

void frmMiseList::vsMaster_Click()
{
    // A selection below 1 is the heading or no row at all.
    const int row = vsMaster->RowSel();
    if (row < 1)
        return;
    // Ends any header entry in progress and re-enables the order panel before the chosen template
    // is shown.
    SetBrowseState();
    const MasterRow& chosen = masters_->at(row);
    txtName->setText(chosen.name);
    setBoxTag(txtName, chosen.number);
    TxtInput->setText(chosen.input);
    isActive_ = true;
    // 2 is the value the 全部 option passes, so every order type is loaded.
    LoadTemplateOrders(2);
}

void frmMiseList::txtName_GotFocus()
{
    txtName->selectAll();
    // Kept so that txtName_Validate can tell whether the name was changed while focus was in the
    // box.
    nameOnFocus_ = txtName->text();
}

void frmMiseList::txtName_Validate(bool& cancel)
{
    // While entering, the typed text is the new name. A changed name gets as its input code the
    // first six characters of GetPinyinHead's result for the trimmed name.
    if (editState_ == StateAdd || editState_ == StateRename) {
        if (txtName->text() != nameOnFocus_)
            TxtInput->setText(GetPinyinHead(txtName->text().trimmed()).left(6));
        return;
    }
    // While browsing, an unchanged name needs no lookup, and an emptied one only clears the input
    // code.
    if (txtName->text() == nameOnFocus_)
        return;
    TxtInput->clear();
    const QString typed = txtName->text().trimmed();
    if (typed.isEmpty())
        return;
    // Without a ward code no template can be looked up, so the name and tag are emptied and cancel
    // refuses the value.
    if (Trim(gSysParam.Ward_Code).isEmpty()) {
        MsgBox(QStringLiteral("你的护理单元不对,请查一下你的系统设置"), vbCritical, gMsgTitle);
        cancel = true;
        txtName->clear();
        setBoxTag(txtName, QString());
        return;
    }
    guarded([&] {
        WaitCursor wait;
        auto masters = createOrRaise<MiseOrdMasterVC>(QStringLiteral("txtName_Validate"));
        std::optional<Recordset> rs = masters->FindR(QVariant(), Trim(gSysParam.Ward_Code), typed);
        // The busy cursor ends before PickCode and any message box are shown.
        wait.restore();
        // A name that finds nothing is told, not only emptied: the nurse
        // sees what she typed.
        const bool missing = rs && rs->RecordCount() == 0;
        // Whether the lookup found nothing is taken before PickCode runs. The number is read from
        // the tag after PickCode, and an empty tag counts as no choice.
        const bool none = PickCode(txtName, rs, QStringLiteral("mise")) || templateNo().isEmpty();
        if (missing)
            reportNotFound(QStringLiteral("模板"), typed);
        if (none) {
            txtName->clear();
            setBoxTag(txtName, QString());
            cancel = true;
            return;
        }
        // Looks the template up again by its number to get its input code; if it is gone by now,
        // the name is refused as if none had been chosen.
        Recordset chosen = masters->FindR(QVariant(templateNo().trimmed()));
        if (chosen.Eof()) {
            txtName->clear();
            setBoxTag(txtName, QString());
            cancel = true;
            return;
        }
        TxtInput->setText(chosen.Fields("Input").Text());
        isActive_ = true;
        LoadTemplateOrders(2);
        SetBrowseState();
        // Makes txtName_LostFocus move focus on to the add-order button.
        pickedByName_ = 1;
    });
}

void frmMiseList::txtName_LostFocus()
{
    // Focus moves on only when a name was chosen and the order panel is live, because a disabled
    // button cannot take focus.
    if (pickedByName_ == 1 && CmdAdd->isEnabled() && frameButton->isEnabled())
        CmdAdd->setFocus(Qt::OtherFocusReason);
}

void frmMiseList::enterEditState(const QString& state, QPushButton* coveredButton)
{
    TxtInput->setEnabled(true);
    // Only the header, save and cancel stay live, so the template list and its orders cannot
    // change during the entry.
    for (QWidget* w : std::initializer_list<QWidget*>{Frame2, frameButton, cmdMUpdate, cmdMDelete, cmdMAdd, CmbClass})
        w->setEnabled(false);
    cmdMSave->setEnabled(true);
    editState_ = state;
    // The cancel button stands where the button that began the entry was.
    cmdMAdd->setVisible(coveredButton != cmdMAdd);
    cmdMUpdate->setVisible(coveredButton != cmdMUpdate);
    masterButtons_->removeWidget(cmdMCancel);
    masterButtons_->insertWidget(masterButtons_->indexOf(coveredButton) + 1, cmdMCancel);
    cmdMCancel->show();
    txtName->setFocus(Qt::OtherFocusReason);
}

void frmMiseList::cmdMAdd_Click()
{
    txtName->clear();
    TxtInput->clear();
    // Empties the order grid too, since a new template has no orders.
    lines_->clear();
    enterEditState(StateAdd, cmdMAdd);
}

void frmMiseList::cmdMUpdate_Click()
{
    if (templateNo().isEmpty())
        return;
    // The header as it was when the renaming began; it goes with the save in MiseTemplateHeader.
    shownName_ = txtName->text().trimmed();
    shownInput_ = TxtInput->text().trimmed();
    enterEditState(StateRename, cmdMUpdate);
}

void frmMiseList::cmdMSave_Click()
{
    // Name, input code and ward are checked in this order. A missing name or input code also ends
    // the entry through SetBrowseState.
    if (txtName->text().trimmed().isEmpty()) {
        SetBrowseState();
        MsgBox(QStringLiteral("你没输模板名"), vbInformation, gMsgTitle);
        txtName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (TxtInput->text().trimmed().isEmpty()) {
        SetBrowseState();
        MsgBox(QStringLiteral("你没输输入法"), vbInformation, gMsgTitle);
        txtName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (txtDept->text().trimmed().isEmpty()) {
        // With no ward name the template cannot be saved at all, so focus goes to the exit button.
        MsgBox(QStringLiteral("你的模板使用科室为空,退出,去看你的参数设对了没有"), vbInformation, gMsgTitle);
        SetBrowseState();
        cmdExit->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool ok = guarded([this] {
        WaitCursor wait;
        auto rule = createOrRaise<OrdersRule>(QStringLiteral("cmdMSave_Click"));
        const QString name = txtName->text().trimmed();
        const QString ward = Trim(gSysParam.Ward_Code);
        const QString input = TxtInput->text().trimmed();
        if (editState_ == StateAdd) {
            // An empty number asks for a new template; the answer is its new number.
            const QString number = rule->MiseOrderMasterAdd(name, ward, input, QString()).trimmed();
            // A template without a number could never be chosen again.
            if (number.isEmpty())
                throw AppError(-1, QStringLiteral("cmdMSave_Click"), QStringLiteral("模板未能保存成功!"));
            setBoxTag(txtName, number);
            // Appended after the last row: with four templates listed, r is 5, the heading being
            // row 0.
            const int r = int(masters_->rows().size()) + 1;
            masters_->insert(r, {number, txtName->text(), TxtInput->text()});
            vsMaster->setRow(r);
            vsMaster->setRowSel(r);
        } else if (editState_ == StateRename) {
            const QString number = templateNo().trimmed();
            QString answer;
            try {
                answer = rule->MiseOrderMasterAdd(name, ward, input, number,
                                                  MiseTemplateHeader{shownName_, shownInput_})
                             .trimmed();
            } catch (...) {
                // A template changed elsewhere is shown as stored now, so
                // that the nurse renames what is there rather than what she
                // saw before; one gone stays in the renaming, to be cancelled.
                const AppError refused = currentError();
                wait.restore();
                // If the template is gone, the error is raised again and the entry stays open. If
                // it still exists, the stored header is shown, the refusal is reported, and the
                // lambda returns normally.
                if (!showStoredTemplate(number))
                    throw;
                ShowError(refused);
                return;
            }
            wait.restore();
            // The rename counts as done only when the rule answers with the same number.
            if (answer != number) {
                MsgBox(QStringLiteral("修改尚未成功！"), vbInformation, gMsgTitle);
                return;
            }
            MsgBox(QStringLiteral("修改成功！"), vbInformation, gMsgTitle);
            showRenamed(number);
        }
    });
    // After a failure the entry stays open, so the nurse can correct it or cancel.
    if (ok) {
        SetBrowseState();
        if (!templateNo().isEmpty())
            LoadTemplateOrders(2);
    }
}

// Puts the stored name and input code into the header and into the template's list row; returns
// false when no record has that number.
bool frmMiseList::showStoredTemplate(const QString& number)
{
    auto masters = createOrRaise<MiseOrdMasterVC>(QStringLiteral("cmdMSave_Click"));
    Recordset stored = masters->FindR(QVariant(number));
    if (stored.Eof())
        return false;
    txtName->setText(stored.Fields("MiseOrdTemName").Text());
    TxtInput->setText(stored.Fields("Input").Text());
    showRenamed(number);
    return true;
}

void frmMiseList::showRenamed(const QString& number)
{
    // A template that is not listed leaves the list unchanged.
    if (const int r = masterRow(number)) {
        MasterRow& listed = masters_->change(r);
        listed.name = txtName->text();
        listed.input = TxtInput->text();
        masters_->write(r);
    }
}

void frmMiseList::cmdMDelete_Click()
{
    // The name box is checked before the confirmation box is shown.
    if (txtName->text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("你的模板号没有（可能你的模板名称输错了）"), vbInformation, gMsgTitle);
        txtName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (MsgBox(QStringLiteral("你确实要删除此模板吗？"), vbYesNo | vbQuestion, gMsgTitle) != vbYes)
        return;
    guarded([this] {
        WaitCursor wait;
        // Read before ClearTemplate, which empties the tag that holds the number.
        const QString number = templateNo().trimmed();
        auto rule = createOrRaise<OrdersRule>(QStringLiteral("cmdMDelete_Click"));
        rule->MiseOrderTempleDelete(number, 0, 0);
        ClearTemplate();
        if (const int r = masterRow(number))
            masters_->remove(r);
    });
}

void frmMiseList::cmdMCancel_Click()
{
    // Cancelling empties the header and the orders instead of restoring the template shown before.
    ClearTemplate();
    SetBrowseState();
}

void frmMiseList::cmdExit_Click()
{
    close();
}

void frmMiseList::ClearTemplate()
{
    // While isActive_ is false, LoadTemplateOrders does nothing; it is set to true again at the
    // end.
    isActive_ = false;
    txtName->clear();
    setBoxTag(txtName, QString());
    TxtInput->clear();
    lines_->clear();
    isActive_ = true;
}

void frmMiseList::SetBrowseState()
{
    isActive_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{Frame2, frameButton, CmbClass, CmdAdd, CmdUpdate, cmdDelete,
                                                      cmdMAdd, cmdMUpdate, cmdMDelete})
        w->setEnabled(true);
    // Leaving the entry clears editState_ and hides cancel, bringing back the two buttons it may
    // have covered.
    cmdMSave->setEnabled(false);
    editState_.clear();
    cmdMCancel->hide();
    cmdMAdd->show();
    cmdMUpdate->show();
    TxtInput->setEnabled(false);
    isActive_ = true;
}

// ---- the order panel ----------------------------------------------------------

std::optional<int> frmMiseList::selectedType() const
{
    // Gives the same values as the option buttons: 长期 gives none, 临时 gives 1, 全部 gives 2, so a
    // class change keeps the type filter.
    if (optTypePermanent->isChecked())
        return std::nullopt;
    return optTempoary->isChecked() ? 1 : 2;
}

void frmMiseList::LoadTemplateOrders(std::optional<int> type)
{
    // Returns at once while ClearTemplate or SetBrowseState are resetting controls.
    if (!isActive_)
        return;
    listGuarded([&] {
        // The rows for this template number, type and class text reach the grid through the
        // callback, which replaces the listed lines.
        loadOrderGrid(*grdOrderList, templateNo(), type, CmbClass->currentText(), false, {},
                      [this](std::shared_ptr<TypedRows<TemplateLine>> lines) { lines_->show(std::move(lines)); });
    });
}

const TemplateLine& frmMiseList::line(int row) const
{
    // row is a grid row, counted the same way as RowSel.
    return lines_->at(row);
}

void frmMiseList::showStoredLine(int row, TemplateLine stored, bool added)
{
    // A new line is inserted at row; otherwise that row's line is replaced and its cells are
    // written again.
    if (added) {
        lines_->insert(row, std::move(stored));
        return;
    }
    lines_->change(row) = std::move(stored);
    lines_->write(row);
}

void frmMiseList::optTypeAll_Click() { LoadTemplateOrders(2); }
void frmMiseList::optTypePermanent_Click() { LoadTemplateOrders(std::nullopt); }
void frmMiseList::optTempoary_Click() { LoadTemplateOrders(1); }
void frmMiseList::CmbClass_Click() { LoadTemplateOrders(selectedType()); }

std::pair<qint16, qint16> frmMiseList::rowNumbers(int row) const
{
    // Both numbers are narrowed by lineNumber to the 16-bit form used to find and delete stored
    // lines.
    return {lineNumber(line(row).orderNo), lineNumber(line(row).subNo)};
}

bool frmMiseList::selectedOrderStored()
{
    const auto [orderNo, subNo] = rowNumbers(grdOrderList->RowSel());
    // Whether it is there, whatever it holds: a value that does not convert
    // is told as the order is opened.
    const StoredValueFaults thereOnly;
    auto orders = createOrRaise<MiseOrdorsVc>(QStringLiteral("grdOrderList"));
    // Eof means the line is no longer stored under this template.
    return !orders->Find(templateNo().trimmed(), orderNo, subNo).Eof();
}

frmMiseAdd* frmMiseList::newEditor()
{
    auto* editor = new frmMiseAdd(this);
    // Gives the editor the order grid and this window, which it needs to write the saved row back
    // and to load orders.
    editor->grdList = grdOrderList;
    editor->listWindow = this;
    return editor;
}

void frmMiseList::showEditorModally(frmMiseAdd& editor)
{
    editor.exec();
}

void frmMiseList::CmdAdd_Click()
{
    if (templateNo().isEmpty()) {
        MsgBox(QStringLiteral("你得先选一模板"), vbInformation, gMsgTitle);
        txtName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The editor is deleted when the handler ends, after the modal dialog has returned.
    std::unique_ptr<frmMiseAdd> editor(newEditor());
    editor->SetAddMode();
    editor->txtName->setText(txtName->text());
    setBoxTag(editor->txtName, templateNo());
    editor->TxtInput->setText(TxtInput->text());
    editor->txtDept->setText(txtDept->text());
    // A new order starts at the current minute, for example 2000-01-02 08:05.
    editor->mskStartTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    editor->isActive = true;
    showEditorModally(*editor);
}

void frmMiseList::CmdUpdate_Click()
{
    if (grdOrderList->RowSel() < 1)
        return;
    listGuarded([this] {
        // An order no longer stored is taken off the list at once.
        if (!selectedOrderStored()) {
            MsgBox(QStringLiteral("该条医嘱不存在或已被他人删除"), vbCritical, gMsgTitle);
            lines_->remove(grdOrderList->RowSel());
            return;
        }
        std::unique_ptr<frmMiseAdd> editor(newEditor());
        // GetOrder returns false when there is no row, no stored order, or a failure it has
        // already reported; the editor is then discarded unshown.
        if (!GetOrder(*editor))
            return;
        editor->SetEditMode();
        showEditorModally(*editor);
    });
}

void frmMiseList::grdOrderList_DblClick()
{
    if (grdOrderList->RowSel() < 1)
        return;
    listGuarded([this] {
        // Kept optional so that the busy cursor can end before the modal dialog is shown, instead
        // of lasting while it is open.
        std::optional<WaitCursor> wait(std::in_place);
        if (!selectedOrderStored())
            return;
        std::unique_ptr<frmMiseAdd> editor(newEditor());
        editor->SetDisplayMode();
        if (!GetOrder(*editor))
            return;
        wait.reset();
        showEditorModally(*editor);
    });
}

void frmMiseList::cmdDelete_Click()
{
    const int row = grdOrderList->RowSel();
    if (row < 1)
        return;
    if (MsgBox(QStringLiteral("你真的要删除吗？"), vbYesNo | vbQuestion, gMsgTitle) != vbYes)
        return;
    listGuarded([&] {
        WaitCursor wait;
        const auto [orderNo, subNo] = rowNumbers(row);
        auto rule = createOrRaise<OrdersRule>(QStringLiteral("cmdDelete_Click"));
        rule->MiseOrderTempleDelete(templateNo().trimmed(), orderNo, subNo);
        // rowsToRemove decides from the rows' orderClass how many rows go. Each removal uses the
        // same index because later rows move up: with n = 3, rows row, row + 1 and row + 2 are
        // removed.
        const int n = rowsToRemove(row, grdOrderList->Rows(), [this](int r) { return line(r).orderClass; });
        for (int i = 0; i < n; ++i)
            lines_->remove(row);
    });
}

// ---- loading an order into the editor -------------------------------------------

bool frmMiseList::GetOrder(frmMiseAdd& editor)
{
    // Reports any failure in an OK box and returns true only once the editor is filled.
    bool loaded = false;
    try {
        const int row = grdOrderList->RowSel();
        if (row < 1)
            return false;
        const auto [orderNo, subNo] = rowNumbers(row);
        std::optional<OrderDraft> order = readStoredTemplateOrder(templateNo().trimmed(), orderNo, subNo);
        if (!order)
            return false;
        // editor.isActive is false while the fields are filled and true afterwards, as in
        // CmdAdd_Click.
        editor.isActive = false;
        editor.txtName->setText(txtName->text());
        setBoxTag(editor.txtName, templateNo());
        editor.txtDept->setText(txtDept->text());
        editor.TxtInput->setText(TxtInput->text());
        editor.showOrder(*order);
        editor.isActive = true;
        loaded = true;
    } catch (...) {
        const AppError e = currentError();
        MsgBox(e.Description, vbOKOnly);
    }
    return loaded;
}

// ---- keys -----------------------------------------------------------------------

bool frmMiseList::eventFilter(QObject* watched, QEvent* event)
{
    // Each child has this filter, and an unhandled key also reaches its parents, so only the
    // focused widget's key is handled; this stops one key press from acting twice.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        if (templateWindowKey(watched, *static_cast<QKeyEvent*>(event), *grdOrderList, *CmbClass,
                              [this] { focusNextChild(); }, [this] { CmbClass_Click(); }))
            return true;
    } else if (event->type() == QEvent::FocusIn && watched == txtName) {
        // Focus events are only noted and then passed on, so txtName still gets them.
        txtName_GotFocus();
    } else if (event->type() == QEvent::FocusOut && watched == txtName) {
        txtName_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}
