/*
 * Runs the ward's charge sheet: a bed number typed into mskBedNo loads that bed's patient and
 * account figures, and charges are typed into grdCosts through a ChargeEntryGrid whose callbacks
 * land in this window's methods. The rows shown live in sheet_, grid row r showing sheet row r-1;
 * rows entered here stay unsaved until the save sends them and stamps each with its item number.
 * Queries replace the sheet with the account's listed lines or fill vsGrid with a class summary,
 * which the print button prints. Templates are imported through frmMbXz, and saved rows are
 * deleted or reversed against the account.
 */
#include "charges/windows/frmOrderCosts.h"

#include "charges/ChargeSheet.h"
#include "charges/windows/frmMbXz.h"
#include "core/ChargeEntryGrid.h"
#include "core/CurrentUser.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/FeeRate.h"
#include "core/LoadedPatient.h"
#include "core/MoneyChecks.h"
#include "core/PatientBoxes.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "db/Recordset.h"
#include "platform/DialogParts.h"
#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/GridRowSource.h"
#include "platform/PrintSurface.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "servers/CreateObject.h"
#include "servers/InpBillDetails.h"
#include "servers/ItemRecords.h"
#include "servers/OrdersAssistant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>


using namespace ChargeSheet;

namespace {

// Used as the caption of the window's message boxes and as the source of its errors and
// stored-value fault reports.
const QString kTitle = QStringLiteral("计价单");
// The format of the three money boxes in the header, with thousands separators and two decimals.
const QString kMoneyFormat = QStringLiteral("###,###,##0.00");

// A class's total rows are shaded.
CellLook summaryLook(const SummaryRow& row, int)
{
    // Item rows keep the grid's own colours; only class total rows get a background colour.
    CellLook look;
    if (row.classTotal)
        look.backColor = QColor(192, 255, 255);
    return look;
}

}  // namespace

frmOrderCosts* frmOrderCosts::sharedInstance()
{
    return sharedWindow<frmOrderCosts>();
}

// LastBedNo is cleared as well, so typing the same bed again counts as a change and
// mskBedNo_Validate loads the patient afresh instead of returning early.
void frmOrderCosts::openAsNew()
{
    dropPatient();
    EnableCostEntry(false);
    LastBedNo.clear();
    mskBedNo->clear();
    focusWithTextSelected(mskBedNo);
}

// The order matters: buildEntry wraps the grdCosts made by buildControls, and Form_Load's
// InitCostGrid passes the price classes to that entry.
frmOrderCosts::frmOrderCosts(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmOrderCosts"));
    setWindowTitle(QStringLiteral("计价处理"));
    buildControls();
    buildEntry();
    Form_Load();
}

frmOrderCosts::~frmOrderCosts() = default;

void frmOrderCosts::buildControls()
{
    auto* root = new QVBoxLayout(this);

    auto* header = new QFrame(this);
    header->setFrameShape(QFrame::StyledPanel);
    auto* hg = new QGridLayout(header);
    mskBedNo = namedLineEdit(this, "mskBedNo");
    txtName = readOnlyBox(this, "txtName");
    txtSex = readOnlyBox(this, "txtSex");
    txtAge = readOnlyBox(this, "txtAge");
    txtPatientId = readOnlyBox(this, "txtPatientId");
    txtDiagonis = readOnlyBox(this, "txtDiagonis");
    txtInDate = readOnlyBox(this, "txtInDate");
    txtDoctor = readOnlyBox(this, "txtDoctor");
    mskPrepays = readOnlyBox(this, "mskPrepays");
    mskCharges = readOnlyBox(this, "mskCharges");
    mskValidMoney = readOnlyBox(this, "mskValidMoney");
    addLabelledRow(hg, 0, 0, QStringLiteral("床号(&B):"), mskBedNo);
    addLabelledRow(hg, 0, 2, QStringLiteral("姓名(&N):"), txtName);
    addLabelledRow(hg, 0, 4, QStringLiteral("性别(&G):"), txtSex);
    addLabelledRow(hg, 0, 6, QStringLiteral("年龄(&L):"), txtAge);
    addLabelledRow(hg, 0, 8, QStringLiteral("病人ID(&I):"), txtPatientId);
    addLabelledRow(hg, 1, 0, QStringLiteral("诊断(&Z):"), txtDiagonis, 3);
    addLabelledRow(hg, 1, 4, QStringLiteral("入院日期(&U):"), txtInDate, 3);
    addLabelledRow(hg, 1, 8, QStringLiteral("经管医生(&Y):"), txtDoctor);
    addLabelledRow(hg, 2, 0, QStringLiteral("交押金(&J):"), mskPrepays);
    addLabelledRow(hg, 2, 2, QStringLiteral("支出金额(&C):"), mskCharges);
    addLabelledRow(hg, 2, 4, QStringLiteral("可用金额(&K):"), mskValidMoney);
    root->addWidget(header);

    auto* query = new QFrame(this);
    query->setFrameShape(QFrame::StyledPanel);
    auto* qh = new QHBoxLayout(query);
    dtStartDate = new QDateEdit(query);
    dtStartDate->setObjectName(QStringLiteral("dtStartDate"));
    dtStartDate->setCalendarPopup(true);
    dtStartDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtEndDate = new QDateEdit(query);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    dtEndDate->setCalendarPopup(true);
    dtEndDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    keepRoomForDate(dtStartDate);
    keepRoomForDate(dtEndDate);
    cmbItemClass = new QComboBox(query);
    cmbItemClass->setObjectName(QStringLiteral("cmbItemClass"));
    cmbClassCode = new QComboBox(query);
    cmbClassCode->setObjectName(QStringLiteral("cmbClassCode"));
    // cmbClassCode is never shown; it holds each class's code at the same index as its name in
    // cmbItemClass, so cbQuery_Click can read the code of the chosen name.
    cmbClassCode->hide();
    chkZh = new QCheckBox(QStringLiteral("汇总查询"), query);
    chkZh->setObjectName(QStringLiteral("chkZh"));
    cbQuery = new QPushButton(QStringLiteral("查询[&Q]"), query);
    cbQuery->setObjectName(QStringLiteral("cbQuery"));
    lbCosts = new QLabel(QStringLiteral("共计:元"), query);
    lbCosts->setObjectName(QStringLiteral("lbCosts"));
    qh->addWidget(buddyLabel(QStringLiteral("查询时间(&T):"), dtStartDate, query));
    qh->addWidget(dtStartDate);
    qh->addWidget(buddyLabel(QStringLiteral("至(&W)"), dtEndDate, query));
    qh->addWidget(dtEndDate);
    qh->addWidget(buddyLabel(QStringLiteral("查询类别(&F):"), cmbItemClass, query));
    qh->addWidget(cmbItemClass);
    qh->addWidget(chkZh);
    qh->addWidget(cbQuery);
    qh->addWidget(lbCosts, 1);
    root->addWidget(query);

    grdCosts = new FlexGrid(this);
    grdCosts->setObjectName(QStringLiteral("grdCosts"));
    vsGrid = new FlexGrid(this);
    vsGrid->setObjectName(QStringLiteral("vsGrid"));
    // vsGrid holds the class summary and is shown in place of grdCosts only while 汇总查询 is ticked.
    vsGrid->hide();
    root->addWidget(grdCosts, 1);
    root->addWidget(vsGrid, 1);
    labHint = new QLabel(this);
    labHint->setObjectName(QStringLiteral("labHint"));
    root->addWidget(labHint);

    auto* buttons = new QHBoxLayout;
    cbAdd = namedControl<QPushButton>(this, "cbAdd", QStringLiteral("增加[&A]"));
    cbDelete = namedControl<QPushButton>(this, "cbDelete", QStringLiteral("删除[&D]"));
    CmdExport = namedControl<QPushButton>(this, "CmdExport", QStringLiteral("导入模板[&E]"));
    cmdReSave = namedControl<QPushButton>(this, "cmdReSave", QStringLiteral("冲红[&R]"));
    cmdPrint = namedControl<QPushButton>(this, "cmdPrint", QStringLiteral("打印"));
    cbSave = namedControl<QPushButton>(this, "cbSave", QStringLiteral("保存[&S]"));
    cbExit = namedControl<QPushButton>(this, "cbExit", QStringLiteral("退出[&X]"));
    for (QPushButton* b : {cbAdd, cbDelete, CmdExport, cmdReSave, cmdPrint, cbSave, cbExit})
        buttons->addWidget(b);
    root->addLayout(buttons);
    resize(850, 520);

    connect(cbAdd, &QPushButton::clicked, this, [this] { cbAdd_Click(); });
    connect(cbDelete, &QPushButton::clicked, this, [this] { cbDelete_Click(); });
    connect(CmdExport, &QPushButton::clicked, this, [this] { CmdExport_Click(); });
    connect(cmdReSave, &QPushButton::clicked, this, [this] { cmdReSave_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cbSave, &QPushButton::clicked, this, [this] { cbSave_Click(); });
    connect(cbExit, &QPushButton::clicked, this, [this] { cbExit_Click(); });
    connect(cbQuery, &QPushButton::clicked, this, [this] { cbQuery_Click(); });
    connect(chkZh, &QCheckBox::clicked, this, [this] { chkZh_Click(); });
    connect(vsGrid, &FlexGrid::BeforeEdit, this, [this](int r, int c, bool& cancel) { vsGrid_BeforeEdit(r, c, cancel); });
    // A refusal's hint belongs to the cell it was typed into.
    connect(grdCosts, &FlexGrid::RowColChange, labHint, &QLabel::clear);
    // The class box's key presses pass through eventFilter first.
    cmbItemClass->installEventFilter(this);
    // Enter moves on as Tab does (the grid keeps its own Enter), so a bed
    // typed and confirmed loads its patient.
    enterMovesFocus(this);
    // The bed box is validated when focus leaves it; the exit button does not trigger that check,
    // so the window can be left with a bed that does not load.
    auto* guard = new ValidateGuard(this);
    guard->add(mskBedNo, [this](bool& cancel) { mskBedNo_Validate(cancel); });
    ValidateGuard::setCausesValidation(cbExit, false);
}

// Clearing the choice on each key press means that a class left from an earlier pick is never
// applied by mistake. The key itself is not consumed, so the box still handles it.
bool frmOrderCosts::eventFilter(QObject* watched, QEvent* event)
{
    // A key in the class box starts the choice anew: nothing stays chosen
    // that the nurse did not pick with this key.
    if (watched == cmbItemClass && event->type() == QEvent::KeyPress)
        cmbItemClass->setCurrentIndex(-1);
    return QWidget::eventFilter(watched, event);
}

// Maps the entry grid's roles onto this sheet's columns and routes its callbacks into this window:
// closedCell decides which cells may be edited, typed quantities go through quantityTyped, and
// every pick, clear, class change or price change updates the row's EnteredCharge and the total.
void frmOrderCosts::buildEntry()
{
    ChargeEntryOptions options;
    options.columns.className = ColClass;
    options.columns.itemName = ColItemName;
    options.columns.quantity = ColQuantity;
    options.columns.classCode = ColClassCode;
    options.columns.price = ColPrice;
    options.columns.rowEnd = ColTime;
    // A picked item's price comes from the price list: the quantity is next.
    options.columns.afterPick = ColQuantity;
    options.columns.department = ColPerformedName;
    options.columns.departmentCode = ColPerformedBy;
    options.classTyping = ClassTyping::NumberOrName;
    options.refuseUnknownClass = false;
    options.ownLineFirst = false;
    options.escDrops = EscDrops::NoLine;
    options.quantityEnterToPrice = false;
    options.itemLookup = ItemLookup::ClearLine;
    options.enterSkipsHidden = true;

    ChargeEntryOwner owner;
    owner.cellEditable = [this](int row, int col) { return !closedCell(row, col); };
    // A cell closed by its column gives an empty reason, so no hint is shown for it.
    owner.whyClosed = [this](int row, int col) { return closedCell(row, col).value_or(QString()); };
    owner.showRefusal = [this](const QString& why) { showStoredText(labHint, why); };
    owner.quantityTyped = [this](int row, QString& typed, const QString&) { return quantityTyped(row, typed); };
    owner.quantityOrPriceTaken = [this](int row) { repriceRow(row); };
    owner.itemPicked = [this](int row, const QString& classCode, const PriceItemInfo& item) {
        itemPicked(row, classCode, item);
    };
    owner.classChanged = [this](int row, const QString&) { clearItem(row); };
    owner.clearLine = [this](int row) { clearItem(row); };
    owner.deleteLine = [this] { deleteKey(); };
    entry_ = new ChargeEntryGrid(grdCosts, options, owner);
}

// Sets up both grids, starts with an empty sheet and fills the class boxes in step, with 全部 paired
// with Code at index 0. No class is chosen, both dates are today, reversing depends on right H,
// and entry stays off until a patient is loaded.
void frmOrderCosts::Form_Load()
{
    guarded([this] { InitCostGrid(); });
    showSheet(std::make_shared<SheetRows>());
    guarded([this] { InitPrintGrid(); });
    cmbItemClass->addItem(QStringLiteral("全部"));
    cmbClassCode->addItem(QStringLiteral("Code"));
    for (const PriceClass& c : gPriceClasses) {
        cmbItemClass->addItem(c.ClassName);
        cmbClassCode->addItem(c.ClassCode);
    }
    cmbItemClass->setCurrentIndex(-1);
    dtStartDate->setDate(QDate::currentDate());
    dtEndDate->setDate(QDate::currentDate());
    LastBedNo.clear();
    cmdReSave->setEnabled(hasRight(QLatin1Char('H')));
    EnableCostEntry(false);
}

void frmOrderCosts::InitCostGrid()
{
    entry_->setClasses(gPriceClasses);
    // The class list: each class by its position, shown by name and number.
    QString classList;
    // Each class is listed by its 1-based position, shown by its name and position: for two
    // classes A and B the list reads |#1;A\t1|#2;B\t2.
    for (std::size_t i = 0; i < gPriceClasses.size(); ++i)
        classList += QStringLiteral("|#%1;%2\t%1").arg(i + 1).arg(gPriceClasses[i].ClassName);
    // The UTF-8 list has to outlive setGridColumns, because the class column's entry holds only a
    // pointer to its bytes.
    const QByteArray classListUtf8 = classList.toUtf8();
    const int L = flexAlignLeftCenter, R = flexAlignRightCenter, G = flexAlignGeneral;
    // One entry per column of grdCosts in column order, giving heading, width in twips, format and
    // alignment.
    const GridColumn columns[CostColumns] = {
        {"类别", 800, "", L, false, classListUtf8.constData()},
        {"项目名称", 2500, "", L},
        {"规格", 1200, "", L},
        {"单位", 600, "", L},
        {"单价", 1300, PriceFormat, R},
        {"数量", 1000, "9990.099", R},
        {"金额", 1300, "###0.00", R},
        {"执行科室", 1600, "", L},
        {"申请科室", 1600, "", L, true},
        {"划价员", 800, "", L},
        {"计价时间", 2000, "YYYY-MM-DD HH:MM:SS", L},
        {"序号", -1, "", L, true},
        {"类别代码", -1, "", L, true},
        {"费用代码", -1, "", L, true},
        {"费用单价", -1, "", L, true},
        {"病人费用", -1, "", L, true},
        {"开单科室代码", -1, "", G, true},
        {"执行科室代码", -1, "", L, true},
        {"类别分类", -1, "", G, true},
        {"手动划价", -1, "", G, true},
        {"结算类型", -1, "", G, true},
        {"", -1, "", G, true},
        {"", -1, "", G, true},
        {"", -1, "", G, true},
    };
    // The grid always keeps its heading row, even before any rows are shown.
    if (grdCosts->Rows() < 1)
        grdCosts->setRows(1);
    grdCosts->setFixedCols(0);
    setGridColumns(*grdCosts, columns);
    grdCosts->setSelectionMode(flexSelectionByRow);
    grdCosts->setHighLight(flexHighlightNever);
    grdCosts->setEditable(flexEDKbdMouse);
    // Centres the heading cells from the first column to the time column.
    grdCosts->setCellAlignment(0, 0, 0, ColTime, flexAlignCenterCenter);
}

void frmOrderCosts::InitPrintGrid()
{
    const int R = flexAlignRightCenter, G = flexAlignGeneral;
    // One entry per column of vsGrid in column order; the first column is the fixed one.
    const GridColumn columns[SummaryColumns] = {
        {"", -1, "", G, true},
        {"打印", 800},
        {"类别", 1500},
        {"名称", 2500},
        {"规格", 900},
        {"数量", 1000, "", R},
        {"单位", 800, "", R},
        {"单价", 1000, PriceFormat, R},
        {"应收", 1500, "###,##0.00", R},
        {"实收", 1500, "###,##0.00", R},
        {"执行科室", 1500},
        {"计价时间", 2000},
    };
    vsGrid->setRows(1);
    setGridColumns(*vsGrid, columns);
    vsGrid->setFixedCols(1);
    vsGrid->setSelectionMode(flexSelectionByRow);
    vsGrid->setCellAlignment(0, 0, 0, 9, flexAlignCenterCenter);
    // The print column holds a tick, and the class column merges runs of the same class into one
    // cell.
    vsGrid->setColDataType(SumPrint, flexDTBoolean);
    vsGrid->setEditable(flexEDKbdMouse);
    vsGrid->setMergeCells(flexMergeFree);
    vsGrid->setMergeCol(SumClass, true);
}

// Class total rows and all columns except the print tick refuse edits; an item row's tick decides
// whether cmdPrint_Click lists it.
void frmOrderCosts::vsGrid_BeforeEdit(int row, int col, bool& cancel)
{
    // Only an item row's print mark is the nurse's to change.
    cancel = col != SumPrint || vsGrid->IsSubtotal(row);
}

// Reversing is left out: its button depends only on the user's right H.
void frmOrderCosts::EnableCostEntry(bool enabled)
{
    cbAdd->setEnabled(enabled);
    cbDelete->setEnabled(enabled);
    cbSave->setEnabled(enabled);
    CmdExport->setEnabled(enabled);
}

// ---- the patient ------------------------------------------------------------------------

void frmOrderCosts::setMskBedNoText(const QString& text)
{
    mskBedNo->setText(text);
}

// A row counts only if it was entered here, has no item number yet, and holds a class, an item or
// a quantity. For example, a row with only its class typed counts, while a row added by 增加 and
// left empty does not.
bool frmOrderCosts::hasTypedRows() const
{
    // A row added and left blank holds nothing to lose.
    for (int r = 0; r < sheet_->rowCount(); ++r) {
        const EnteredCharge* c = sheet_->entered(r);
        if (c && !c->itemNo && !(c->classCode.isEmpty() && c->itemCode.isEmpty() && !c->quantity))
            return true;
    }
    return false;
}

// Returns true at once when nothing typed would be lost; otherwise the nurse is asked, with the
// action named in the question.
bool frmOrderCosts::mayDropTypedRows(const QString& action)
{
    if (!hasTypedRows())
        return true;
    // No is the default: Enter pressed by habit keeps the rows.
    return MsgBox(QStringLiteral("还有未保存的计价行，%1将放弃这些行，是否继续？").arg(action),
                  vbYesNo + vbQuestion + vbDefaultButton2, kTitle)
           == vbYes;
}

// The grid shows the new rows from its row 1, under the heading row.
void frmOrderCosts::showSheet(std::shared_ptr<SheetRows> rows)
{
    sheet_ = std::move(rows);
    grdCosts->setRowSource(1, sheet_);
}

// Empties both grids, the total label and the refusal hint, but leaves the patient loaded.
void frmOrderCosts::clearSheet()
{
    showSheet(std::make_shared<SheetRows>());
    vsGrid->setRows(1);
    lbCosts->setText(QStringLiteral("共计:元"));
    labHint->clear();
}

// shownPatientId_ and shownVisitId_ are cleared too, so any patient loaded next counts as another
// patient and starts with an empty sheet.
void frmOrderCosts::dropPatient()
{
    patient_ = LoadedPatient();
    shownPatientId_.clear();
    shownVisitId_ = 0;
    for (QLineEdit* box : {txtName, txtSex, txtAge, txtPatientId, txtDiagonis, txtInDate, txtDoctor, mskPrepays,
                           mskCharges, mskValidMoney})
        box->clear();
    clearSheet();
}

void frmOrderCosts::showMoney(const LoadedPatient& money)
{
    showWholeText(mskPrepays, Format(QVariant::fromValue(money.prepayments), kMoneyFormat));
    showWholeText(mskCharges, Format(QVariant::fromValue(money.totalCharges), kMoneyFormat));
    showWholeText(mskValidMoney, Format(QVariant::fromValue(money.validMoney), kMoneyFormat));
}

// Rereads the account figures of the loaded patient by id and visit and replaces only the three
// money figures; if the patient is no longer found, the figures shown stay as they were.
void frmOrderCosts::refreshMoney()
{
    StoredFaultsTold faults(kTitle, [this] { return patientNamed(patient_); });
    guarded([this] {
        auto assistant = createOrRaise<OrdersAssistant>(QStringLiteral("cbSave_Click"), kTitle);
        const std::optional<LoadedPatient> now = patientById(*assistant, patient_.patientId, patient_.visitId);
        if (!now)
            return;
        patient_.prepayments = now->prepayments;
        patient_.totalCharges = now->totalCharges;
        patient_.validMoney = now->validMoney;
        showMoney(patient_);
    });
}

// An empty box is accepted without loading anything, and the bed already shown is not reloaded.
// Without a ward set the box keeps focus.
void frmOrderCosts::mskBedNo_Validate(bool& cancel)
{
    if (mskBedNo->text().isEmpty())
        return;
    const QString bed = Trim(mskBedNo->text());
    if (bed == LastBedNo)
        return;
    const QString previousBed = LastBedNo;
    if (!wardSetOrTold(kTitle)) {
        cancel = true;
        return;
    }
    // LastBedNo is set before the lookup, and keepPatient puts back both it and the box's text
    // when the nurse keeps the rows of the patient shown before.
    LastBedNo = bed;
    // The sheet stays with the patient whose typed rows it holds.
    const auto keepPatient = [&] {
        LastBedNo = previousBed;
        mskBedNo->setText(previousBed);
    };
    // A stored figure that does not convert is told once the patient is
    // shown, so his lines can still be read and reversed; named as read,
    // also where the sheet stays with the patient before.
    QString whoseRead;
    // whoseRead is filled as soon as a patient is found, so stored-value faults raised while
    // reading that patient name the patient, even if the sheet then stays with the previous one.
    StoredFaultsTold faults(kTitle, [&] { return whoseRead; });
    WaitCursor wait;
    guarded([&] {
        auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        if (!assistant)
            throw AppError(-1, kTitle, QStringLiteral("mskBedNo_validate 不能创建对象 Quillan.OrdersAssistant"));
        std::optional<LoadedPatient> found = patientByBed(*assistant, gSysParam.Ward_Code, bed);
        if (found)
            whoseRead = patientNamed(*found);
        if (!found) {
            // The wait cursor is restored before each message box, so the nurse is not asked under
            // a busy cursor.
            wait.restore();
            MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical, QStringLiteral("错误"));
            if (!mayDropTypedRows(QStringLiteral("换病人")))
                return keepPatient();
            // Nothing of the patient shown before stays under an empty bed.
            dropPatient();
            cancel = true;
            EnableCostEntry(false);
            return;
        }
        // Another patient is judged by patient id and visit against the patient the sheet shows,
        // not by bed: the same patient found on a new bed keeps the sheet's rows.
        const bool otherPatient = found->patientId != shownPatientId_ || found->visitId != shownVisitId_;
        if (otherPatient && hasTypedRows()) {
            wait.restore();
            if (!mayDropTypedRows(QStringLiteral("换病人")))
                return keepPatient();
        }
        cmbItemClass->setCurrentIndex(-1);
        patient_ = std::move(*found);
        if (otherPatient) {
            clearSheet();
            shownPatientId_ = patient_.patientId;
            shownVisitId_ = patient_.visitId;
        }
        showPatientIn({.name = txtName, .sex = txtSex, .age = txtAge, .patientId = txtPatientId,
                       .diagnosis = txtDiagonis, .doctor = txtDoctor},
                      patient_);
        txtInDate->setText(patient_.admissionTime.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        showMoney(patient_);
        const QVariant& settled = patient_.settledIndicator;
        // Entry is allowed only when the settled indicator is set and is not 1.
        EnableCostEntry(!(settled.isNull() || CInt(settled) == 1));
        // A failed balance check turns adding, importing and saving off again, but deleting stays
        // on.
        if (!CheckChargeBalance(patient_.patientId, patient_.visitId, bed, QString())) {
            cbAdd->setEnabled(false);
            CmdExport->setEnabled(false);
            cbSave->setEnabled(false);
        }
    });
}

// ---- the grid's editing -----------------------------------------------------------------

int frmOrderCosts::sheetRow(int row) const
{
    return row >= 1 && row < grdCosts->Rows() ? grdCosts->sourceRow(row) : -1;
}

const EnteredCharge* frmOrderCosts::enteredAt(int row) const
{
    return sheet_->entered(sheetRow(row));
}

// Returns nullopt for a cell that may be edited, an empty text for a cell closed by its column,
// and a reason otherwise. The checks run from the row as a whole to the single column: a listed or
// saved row, a row of another operator and a drug row (except its class) are refused first. For
// example, the price of a hand-priced row is still closed when gSwMaterialCost is off.
std::optional<QString> frmOrderCosts::closedCell(int row, int col) const
{
    const EnteredCharge* c = enteredAt(row);
    // A listed line, and its item's total, are the account's.
    if (!c)
        return grdCosts->IsSubtotal(row) ? QStringLiteral("合计行不能修改") : QStringLiteral("已保存的计价项目不能修改");
    if (c->itemNo)
        return QStringLiteral("已保存的计价项目不能修改");
    if (Trim(c->operatorName) != Trim(gUser.UserName))
        return QStringLiteral("他人录入的计价行不能修改");
    if (col != ColClass && isDrugChargeClass(c->classCode))
        return QStringLiteral("药品计价行只能修改类别");
    // Closed by its column: told by its heading.
    if (col == ColCharges || col == ColOperator)
        return QString();
    if ((col == ColSpec || col == ColUnits || col == ColPrice) && !c->handPriced)
        return QString();
    if (col == ColPrice && !gSwMaterialCost)
        return QString();
    return std::nullopt;
}

// Right F lets quantities that are zero or negative through. A refusal's hint is built from the
// text the cell held before, and the typed text is refused.
bool frmOrderCosts::quantityTyped(int row, const QString& typed)
{
    const bool nonPositiveAllowed = hasRight(QLatin1Char('F'));
    const QuantityReading read = readTypedQuantity(typed, nonPositiveAllowed);
    if (read.fault == QuantityFault::None) {
        labHint->clear();
        return true;
    }
    showStoredText(labHint, quantityRefusedHint(grdCosts->TextMatrix(row, ColQuantity), read.fault, nonPositiveAllowed));
    return false;
}

// CalcFeeRate sets gFeeRate for this patient's charge type and the charge's class and item, so it
// has to run right before each pricing.
void frmOrderCosts::priceCharge(EnteredCharge& charge)
{
    CalcFeeRate(patient_.chargeType, charge.classCode, charge.itemCode);
    ChargeSheet::priceCharge(charge, gFeeRate);
}

Currency frmOrderCosts::costsTotal() const
{
    return sheet_->total();
}

void frmOrderCosts::showTotal()
{
    guarded([this] { lbCosts->setText(totalCaption(costsTotal())); });
}

// Rows that are not entered here are left alone. The row is reported changed and the total shown
// again even when pricing fails inside guarded.
void frmOrderCosts::repriceRow(int row)
{
    if (EnteredCharge* c = enteredAt(row)) {
        guarded([&] { priceCharge(*c); });
        sheet_->changed(sheetRow(row));
        showTotal();
    }
}

// Fills the row from the picked price item, orders it from the patient's department and prices it.
// The total is compared before and after so the label is only rewritten when the charge changed.
void frmOrderCosts::itemPicked(int row, const QString&, const PriceItemInfo& item)
{
    EnteredCharge* c = enteredAt(row);
    if (!c)
        return;
    const Currency before = c->charges.value_or(Currency());
    c->itemCode = item.ItemCode;
    c->itemName = item.ItemName;
    c->itemSpec = item.ItemSpec;
    c->units = item.Units;
    c->price = item.Price;
    c->operatorName = gUser.UserName;
    c->orderedBy = patient_.deptCode;
    c->orderedName = GetDeptName(patient_.deptCode);
    c->inpClass = item.ClassOnInpRcpt;
    priceCharge(*c);
    // The picked item's performing department replaces the one the row had only when
    // pickedItemPerformer returns one; otherwise the row keeps the department it was added with.
    if (const std::optional<PerformingDept> performer = pickedItemPerformer()) {
        c->performedName = performer->name;
        c->performedBy = performer->code;
    }
    // A zero list price makes the row hand-priced, which opens its spec, unit and price to editing
    // in closedCell.
    if (item.Price == Currency())
        c->handPriced = true;
    sheet_->changed(sheetRow(row));
    if (c->charges.value_or(Currency()) != before)
        showTotal();
}

// The total is shown again only when the cleared row had a charge to lose.
void frmOrderCosts::clearItem(int row)
{
    EnteredCharge* c = enteredAt(row);
    if (!c)
        return;
    const bool priced = c->charges.has_value();
    clearChargeItem(*c);
    sheet_->changed(sheetRow(row));
    if (priced)
        showTotal();
}

void frmOrderCosts::MoveToNextCostCell()
{
    entry_->moveToNextCell();
}

// Only rows entered here and not yet saved are removed by the key; listed and saved rows stay, and
// are deleted through cbDelete_Click against the account.
void frmOrderCosts::deleteKey()
{
    const int row = grdCosts->RowSel();
    const EnteredCharge* c = enteredAt(row);
    if (!c || c->itemNo)
        return;
    sheet_->remove(sheetRow(row));
    showTotal();
}

// ---- new rows and the save --------------------------------------------------------------

void frmOrderCosts::cbAdd_Click()
{
    // A new row starts ordered and performed by the patient's department, under this user, with
    // its time taken to the minute and seconds shown as 00.
    EnteredCharge charge;
    charge.orderedName = charge.performedName = GetDeptName(patient_.deptCode);
    charge.orderedBy = charge.performedBy = patient_.deptCode;
    charge.operatorName = gUser.UserName;
    charge.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:00"));
    // The grid shows the sheet's rows from its first row on.
    sheet_->enter(sheet_->rowCount(), std::move(charge));
    grdCosts->setRow(sheet_->rowCount());
    grdCosts->setCol(ColClass);
    grdCosts->setFocus();
}

// Rows not entered here pass. A fault is shown with the grid row number put before its text, and
// the save stops at the first row that fails.
bool frmOrderCosts::CheckCostRows(int row)
{
    const EnteredCharge* c = enteredAt(row);
    const std::optional<QString> fault = c ? chargeFault(*c, hasRight(QLatin1Char('F'))) : std::nullopt;
    if (!fault)
        return true;
    MsgBox(QStringLiteral("第") + QString::number(row) + *fault, vbInformation, QStringLiteral("错误"));
    return false;
}

// Collects the rows entered here that are edited and not saved yet, checks them against the valid
// money where the switch is on, and sends them in grid order. Each saved row gets its item number
// through the callback, and rows the server refused are marked as refused.
void frmOrderCosts::cbSave_Click()
{
    // A second press (or a double click) while the save runs sends nothing:
    // each row is sent once, and its item number marks it saved at once.
    if (saving_ || !patient_.isLoaded())
        return;
    // The scope guard clears saving_ on every return, including the early ones below.
    saving_ = true;
    const auto done = qScopeGuard([this] { saving_ = false; });

    Currency newTotal;
    std::vector<NewBillLine> lines;
    for (int r = 1; r < grdCosts->Rows(); ++r) {
        const int status = grdCosts->RowStatus(r);
        // Rows with another status are neither checked nor sent, while rows with status 0 are
        // checked but not sent; any failed check stops the save before anything is sent.
        if (status != 0 && status != flexRowEdited)
            continue;
        if (!CheckCostRows(r))
            return;
        const EnteredCharge* c = enteredAt(r);
        if (status != flexRowEdited || !c || c->itemNo)
            continue;
        lines.push_back(newBillLine(*c, r));
        newTotal += lines.back().costs;
    }

    WaitCursor wait;
    bool fits = true;
    // A failing check counts like a refusal: nothing is sent.
    if (!guarded([&] { fits = !GetSetting3Switch() || newRowsFitValidMoney(patient_, newTotal); }) || !fits)
        return;
    if (lines.empty())
        return;

    const SaveOutcome outcome =
        sendNewBillLines(patient_, LastBedNo, gLaunch.CostOperator, lines, [this](int row, qint32 itemNo) {
            if (EnteredCharge* c = enteredAt(row)) {
                c->itemNo = itemNo;
                // Refused by an earlier save, stored now.
                c->refused = false;
                sheet_->changed(sheetRow(row));
            }
        });
    // Refused rows stay unsaved and keep their item number at zero, so a later save sends them
    // again.
    for (int row : outcome.refused) {
        if (EnteredCharge* c = enteredAt(row)) {
            c->refused = true;
            sheet_->changed(sheetRow(row));
        }
    }
    // The header shows the account as the saved rows left it.
    if (outcome.saved > 0)
        refreshMoney();
    wait.restore();
    // For a failure, the message names the row that failed and how many rows were saved before it;
    // the money was refreshed before this, so the header already includes those saved rows.
    if (outcome.failure) {
        AppError told = *outcome.failure;
        told.Description += QStringLiteral("\n第%1行未保存；此前已保存%2行，其后的行未保存。")
                                .arg(outcome.failedRow)
                                .arg(outcome.saved);
        ShowError(told);
        return;
    }
    MsgBox(saveSummary(outcome), vbOKOnly, QStringLiteral("提示"));
}

// Needs a loaded patient. The picker runs modally inside this call, so each charge it hands over
// is entered and shown while it is still open, and the total is refreshed once it closes, only
// when something came in.
void frmOrderCosts::CmdExport_Click()
{
    if (!patient_.isLoaded())
        return;
    bool imported = false;
    // A picker of its own for each import. Each item it copies becomes a
    // charge entered here while it is open, directly below the one before,
    // the first below the current row, and is sent by the save as a row the
    // nurse typed.
    frmMbXz picker(this);
    picker.takeCharge = [this, &imported](EnteredCharge charge) {
        // Grid row r shows sheet row r-1, so entering at sheet index r places the charge just
        // below grid row r. For example, with grid row 2 current it goes in at index 2, is shown
        // at grid row 3, which becomes current, and the next one goes in at index 3. With the
        // heading row current it goes in first.
        const int at = std::clamp(grdCosts->Row(), 0, sheet_->rowCount());
        sheet_->enter(at, std::move(charge));
        // The grid shows the sheet's rows from its first row on.
        grdCosts->setRowStatus(at + 1, flexRowEdited);
        grdCosts->setRow(at + 1);
        grdCosts->setCol(ColItemName);
        imported = true;
    };
    picker.PatDeptcode = patient_.deptCode;
    picker.PatChargeType = patient_.chargeType;
    picker.exec();
    if (imported)
        showTotal();
}

// ---- the queries ------------------------------------------------------------------------

void frmOrderCosts::cbQuery_Click()
{
    if (Trim(patient_.patientId).isEmpty())
        return;
    // The details list the account in place of the sheet's rows; the class
    // summary leaves them as they are.
    if (!chkZh->isChecked() && !mayDropTypedRows(QStringLiteral("查询")))
        return;
    StoredFaultsTold faults(kTitle, [this] { return patientNamed(patient_); });
    WaitCursor wait;
    guarded([&] {
        const int index = cmbItemClass->currentIndex();
        const QString code = index >= 0 && index < cmbClassCode->count() ? cmbClassCode->itemText(index) : QString();
        const BillQuery q = billQuery(dtStartDate->date(), dtEndDate->date(), cmbItemClass->currentText(), code);
        if (chkZh->isChecked()) {
            Recordset rs = queryClassSummary(patient_, q);
            FillCostSummary(rs);
        } else {
            // The detail path lays grdCosts out again before the sheet is replaced.
            InitCostGrid();
            FillCostDetails(q);
        }
    });
}

// showTotal follows, so the label shows the listed lines' total.
void frmOrderCosts::FillCostDetails(const BillQuery& query)
{
    // The lines are read whole, then shown: a query that fails leaves the
    // list as it was. Each run of one item is followed by its total.
    showSheet(std::make_shared<SheetRows>(costDetails(billDetails(patient_, query))));
    showTotal();
}

// summaryRows_ is kept for printing; its last argument picks out class total rows, and edits go
// back into it through takeSummaryText.
void frmOrderCosts::FillCostSummary(Recordset& rs)
{
    ClassSummary summary = classSummary(rs);
    summaryRows_ = std::make_shared<TypedRows<SummaryRow>>(
        std::move(summary.rows), summaryCellText, summaryLook, [](const SummaryRow& row) { return row.classTotal; });
    summaryRows_->takeEdits(takeSummaryText);
    vsGrid->setRowSource(1, summaryRows_);
    // The label shows the summary's total until the charge grid changes.
    lbCosts->setText(totalCaption(summary.total));
}

// Only swaps which grid and which buttons are visible; the data are read by 查询.
void frmOrderCosts::chkZh_Click()
{
    const bool summary = chkZh->isChecked();
    for (QPushButton* b : {cbAdd, cbDelete, CmdExport, cmdReSave, cbSave})
        b->setVisible(!summary);
    grdCosts->setVisible(!summary);
    vsGrid->setVisible(summary);
}

// ---- deleting and reversing -------------------------------------------------------------

void frmOrderCosts::cbDelete_Click()
{
    // Acts on the sheet row of the selected grid row; the outcome is shown with an exclamation
    // icon.
    guarded([&] { showRowAction(deleteRow(*sheet_, sheetRow(grdCosts->RowSel()), patient_), vbExclamation); });
}

void frmOrderCosts::cmdReSave_Click()
{
    // Nothing is reversed unless OK is pressed.
    if (MsgBox(QStringLiteral("确定要冲红此计价单项目？"), vbOKCancel + vbQuestion, kTitle) == vbCancel)
        return;
    guarded([&] { showRowAction(reverseRow(*sheet_, sheetRow(grdCosts->RowSel()), patient_), vbQuestion); });
}

// A refusal is shown even when part of the action was done. The total is redrawn only for an
// action that was done, and the money is reread only when the account changed.
void frmOrderCosts::showRowAction(const RowActionOutcome& outcome, int icon)
{
    if (!outcome.refusal.isEmpty())
        MsgBox(outcome.refusal, icon, kTitle);
    if (!outcome.done)
        return;
    showTotal();
    // The header shows the account as the row's deletion or reversal left it.
    if (outcome.onAccount)
        refreshMoney();
}

// ---- the charge list --------------------------------------------------------------------

void frmOrderCosts::cmdPrint_Click()
{
    if (vsGrid->Rows() < 2)
        return;
    guarded([&] {
        const int rows = vsGrid->Rows();
        // One table row per grid row, nine cells each. The ticked items fill the rows from 0 on,
        // the row after them gets 合计 with the total in the 实收金额 cell, and the rows after that stay
        // empty.
        TableRows body(size_t(rows), QStringList(9, QString()));
        Currency total;
        int k = 0;
        for (int r = 1; r < rows; ++r) {
            const int shown = vsGrid->sourceRow(r);
            if (shown < 0)
                continue;
            const SummaryRow& item = summaryRows_->at(shown);
            if (item.classTotal || !item.print || item.itemName.isEmpty())
                continue;
            int c = 0;
            for (int col : {SumClass, SumName, SumSpec, SumQuantity, SumUnits, SumPrice, SumCharges, SumPerformed,
                            SumTime})
                body[size_t(k)][c++] = vsGrid->TextMatrix(r, col);
            // The total adds the items' charges, where an item without charges adds zero.
            total += item.charges.value_or(Currency());
            ++k;
        }
        body[size_t(k)][0] = QStringLiteral("合计");
        body[size_t(k)][6] = total.toString();

        FrmPrintPre preview(this);
        PrintSurface& p = preview.vsPrint();
        p.setMarginLeft(800);
        p.setMarginRight(500);
        p.setOrientation(2);
        p.setMarginTop(2000);
        p.setMarginBottom(1000);
        p.setHdrFontSize(15);
        p.setHdrFontName(QStringLiteral("宋体"));
        p.setHdrFontBold(true);
        p.setHeader(QStringLiteral("|住院病人清单")
                    + chargeListPatientLine(txtPatientId->text(), txtName->text(), cmbItemClass->currentText()));
        p.setFontName(QStringLiteral("宋体"));
        p.setFontSize(11);
        p.StartDoc();
        p.StartTable();
        p.setTableBorder(tbAll);
        p.AddTableArray(QStringLiteral("0.7<in|1.9<in|0.5<in|0.5>in|0.5>in|0.7>in|0.7>in|0.8>in|1.1<in"),
                        QStringLiteral("类别|名称|规格|数量|单位|单价|实收金额|执行科室|计价时间;"), body, 0, 0,
                        false);
        p.setTableCell(tcAlign, 0, 0, 0, 7, 4);
        p.setTableCell(tcAlign, 1, 0, rows, 8, 3);
        p.setTableCell(tcAlign, 1, 4, rows, 4, 5);
        p.setTableCell(tcAlign, 1, 6, rows, 7, 5);
        p.setTableCell(tcRowHeight, 0, 0, rows, 8, QStringLiteral("0.20in"));
        p.EndTable();
        p.EndDoc();
        preview.exec();
    });
}

// Closing goes through closeEvent, which asks before any typed rows are lost.
void frmOrderCosts::cbExit_Click()
{
    close();
}

// A close is ignored when the nurse keeps the unsaved rows, so the window stays open with them.
void frmOrderCosts::closeEvent(QCloseEvent* event)
{
    if (mayDropTypedRows(QStringLiteral("退出")))
        event->accept();
    else
        event->ignore();
}
