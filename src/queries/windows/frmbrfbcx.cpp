/*
 * Shows a patient's fee details. The nurse enters a bed number (in the ward set in gSysParam) or a
 * patient id. When the focus leaves that box, the patient's header, deposits, charges and
 * available money load into patient_. Later queries read patient_: bill lines for a date range and
 * an optional price class fill the grid with their total, or per-class totals replace the grid's
 * layout. Two variants share the code: StartUp gets a fixed size, the 汇总查询 box, the sumcosts
 * figures, no printing, and an exit that quits the application. The other variant opens maximised
 * and uses sumcharges.
 */
#include "queries/windows/frmbrfbcx.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/PatientBoxes.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "db/Recordset.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/GridRowSource.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "queries/FeeQuery.h"
#include "queries/windows/frmBrMxFyPrint.h"
#include "servers/CreateObject.h"
#include "servers/InpBillDetails.h"
#include "servers/OrdersAssistant.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The window name passed to createOrRaise for every server this window creates.
const QString kFeeQueryWindow = QStringLiteral("frmbrfbcx");

// Formats with thousands separators and two decimals, e.g. 1234567.5 gives "1,234,567.50" and 0
// gives "0.00"; used for the three money boxes of the header.
QString moneyBox(Currency amount)
{
    return Format(QVariant::fromValue(amount), QStringLiteral("###,###,##0.00"));
}

}  // namespace

frmbrfbcx* frmbrfbcx::sharedInstance()
{
    return sharedWindow<frmbrfbcx>();
}

// Resets the window to no patient in bed-number mode. It relays the grid in the details layout
// because cbSave_Click may have left it in the class-totals layout. The dates and class choice
// stay as they were.
void frmbrfbcx::openAsNew()
{
    patient_ = LoadedPatient();
    Option1->setChecked(true);
    for (QLineEdit* box : {mskBedNo, txtName, txtSex, txtAge, txtPatientId, txtDiagonis, txtDoctor, mskPrepays,
                           mskCharges, mskValidMoney})
        box->clear();
    // The details' layout, as the window loads, whichever the last query showed.
    InitCostGrid();
    // InitCostGrid keeps the rows it finds, so the rows are cut here to the heading alone.
    grdCosts->setRows(1);
    // Same caption as the label is built with, so a reopened window looks like a fresh one.
    lbCosts->setText(QStringLiteral("共计:元"));
    focusWithTextSelected(mskBedNo);
}

frmbrfbcxNew* frmbrfbcxNew::sharedInstance()
{
    return sharedWindow<frmbrfbcxNew>();
}

// The variant decides the object name, size and frame buttons. The sizes are in twips divided by
// 15, e.g. 12480/15 = 832 by 8670/15 = 578 pixels for StartUp.
frmbrfbcx::frmbrfbcx(Variant variant, QWidget* parent) : QWidget(parent), variant_(variant)
{
    setObjectName(variant_ == Variant::StartUp ? QStringLiteral("frmbrfbcxNew") : QStringLiteral("frmbrfbcx"));
    setWindowTitle(QStringLiteral("病人费用明细查询"));
    if (variant_ == Variant::StartUp) {
        resize(12480 / 15, 8670 / 15);
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    } else {
        resize(11535 / 15, 7755 / 15);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    buildControls();
    // Form_Load fills combos and the grid that buildControls has just created, so it must come
    // after it.
    Form_Load();
    // The nurse types the bed number first.
    mskBedNo->setFocus(Qt::OtherFocusReason);
}

frmbrfbcx::~frmbrfbcx() = default;

void frmbrfbcx::buildControls()
{
    Frame1 = new QGroupBox(this);
    Frame3 = new QGroupBox(Frame1);
    Option1 = new QRadioButton(QStringLiteral("床号"), Frame3);
    Option2 = new QRadioButton(QStringLiteral("病人ID"), Frame3);
    Option1->setChecked(true);
    mskBedNo = new QLineEdit(Frame3);
    auto* selector = new QVBoxLayout(Frame3);
    selector->addWidget(Option1);
    selector->addWidget(Option2);
    selector->addWidget(mskBedNo);

    txtName = readOnlyBox(Frame1, "txtName");
    txtSex = readOnlyBox(Frame1, "txtSex");
    txtAge = readOnlyBox(Frame1, "txtAge");
    txtPatientId = readOnlyBox(Frame1, "txtPatientId");
    txtDiagonis = readOnlyBox(Frame1, "txtDiagonis");
    txtDoctor = readOnlyBox(Frame1, "txtDoctor");
    mskPrepays = readOnlyBox(Frame1, "mskPrepays");
    mskCharges = readOnlyBox(Frame1, "mskCharges");
    mskValidMoney = readOnlyBox(Frame1, "mskValidMoney");
    auto* header = new QGridLayout;
    addLabelledRow(header, 0, 0, QStringLiteral("姓名(&N):"), txtName);
    addLabelledRow(header, 0, 2, QStringLiteral("性别(&S):"), txtSex);
    addLabelledRow(header, 0, 4, QStringLiteral("年龄(&A):"), txtAge);
    addLabelledRow(header, 0, 6, QStringLiteral("病人ID(&I):"), txtPatientId);
    addLabelledRow(header, 1, 0, QStringLiteral("诊断(&D):"), txtDiagonis, 5);
    addLabelledRow(header, 1, 6, QStringLiteral("经治医生(&Y):"), txtDoctor);
    addLabelledRow(header, 2, 0, QStringLiteral("交押金(&J):"), mskPrepays);
    addLabelledRow(header, 2, 2, QStringLiteral("支出金额(&Z):"), mskCharges, 3);
    addLabelledRow(header, 2, 6, QStringLiteral("可用金额(&K):"), mskValidMoney);
    auto* band1 = new QHBoxLayout(Frame1);
    band1->addWidget(Frame3);
    band1->addLayout(header, 1);

    Frame2 = new QGroupBox(this);
    dtStartDate = new QDateEdit(Frame2);
    dtEndDate = new QDateEdit(Frame2);
    for (QDateEdit* d : {dtStartDate, dtEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        keepRoomForDate(d);
    }
    cmbItemClass = new QComboBox(Frame2);
    cmbClassCode = new QComboBox(Frame2);
    // The hidden combo holds the class codes at the same indexes as cmbItemClass holds the names;
    // chosenClassCode reads one by the other's index.
    cmbClassCode->setVisible(false);
    cbQuery = new QPushButton(QStringLiteral("查询[&Q]"), Frame2);
    lbCosts = new QLabel(QStringLiteral("共计:元"), Frame2);
    auto* band2 = new QHBoxLayout(Frame2);
    band2->addWidget(buddyLabel(QStringLiteral("查询时间(&T):"), dtStartDate, Frame2));
    band2->addWidget(dtStartDate);
    band2->addWidget(buddyLabel(QStringLiteral("至(&E)"), dtEndDate, Frame2));
    band2->addWidget(dtEndDate);
    band2->addWidget(buddyLabel(QStringLiteral("查询类别(&G):"), cmbItemClass, Frame2));
    band2->addWidget(cmbItemClass);
    // Only the StartUp variant builds the summary box.
    if (variant_ == Variant::StartUp) {
        chkZh = new QCheckBox(QStringLiteral("汇总查询"), Frame2);
        QFont bold = chkZh->font();
        bold.setBold(true);
        chkZh->setFont(bold);
        chkZh->setObjectName(QStringLiteral("chkZh"));
        band2->addWidget(chkZh);
    }
    band2->addWidget(cbQuery);
    band2->addWidget(lbCosts, 1);

    grdCosts = new FlexGrid(this);
    Command1 = new QPushButton(QStringLiteral("打印[&P]"), this);
    // Stays hidden unless ApplyPrintSetting finds the setting row and its value is not "1".
    Command1->setVisible(false);
    cbSave = new QPushButton(QStringLiteral("分类显示[&F]"), this);
    cbExit = new QPushButton(QStringLiteral("退出[&X]"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(cbSave);
    buttons->addWidget(cbExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addWidget(grdCosts, 1);
    layout->addLayout(buttons);

    for (auto [w, name] :
         {std::pair<QWidget*, const char*>{Frame1, "Frame1"}, {Frame3, "Frame3"}, {Option1, "Option1"},
          {Option2, "Option2"}, {mskBedNo, "mskBedNo"}, {Frame2, "Frame2"}, {dtStartDate, "dtStartDate"},
          {dtEndDate, "dtEndDate"}, {cmbItemClass, "cmbItemClass"}, {cmbClassCode, "cmbClassCode"},
          {cbQuery, "cbQuery"}, {lbCosts, "lbCosts"}, {grdCosts, "grdCosts"}, {Command1, "Command1"},
          {cbSave, "cbSave"}, {cbExit, "cbExit"}})
        w->setObjectName(QString::fromLatin1(name));

    // The bed or id is looked up when the focus moves on from its box, and
    // 退出 leaves without a lookup: a bed that found nobody keeps the focus,
    // and looking it up again would only bring its box back.
    guard_ = new ValidateGuard(this);
    guard_->add(mskBedNo, [this](bool& cancel) { mskBedNo_Validate(cancel); });
    // Leaving through 退出 skips mskBedNo_Validate, so a bed that found nobody does not trap the
    // nurse in the window.
    ValidateGuard::setCausesValidation(cbExit, false);
    // A nurse types the bed and presses Enter: the focus moves on and the
    // patient loads.
    enterMovesFocus(this);
    cmbItemClass->installEventFilter(this);
    // Every edit is cancelled, which makes both grid layouts read-only.
    connect(grdCosts, &FlexGrid::BeforeEdit, this, [](int, int, bool& cancel) { cancel = true; });
    connect(cbQuery, &QPushButton::clicked, this, [this] { cbQuery_Click(); });
    connect(cbSave, &QPushButton::clicked, this, [this] { cbSave_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cbExit, &QPushButton::clicked, this, [this] { cbExit_Click(); });
}

bool frmbrfbcx::eventFilter(QObject* watched, QEvent* event)
{
    // A key in the class list first clears the choice; the key then does
    // what it does in the list (Delete leaves it cleared).
    if (watched == cmbItemClass && event->type() == QEvent::KeyPress)
        cmbItemClass->setCurrentIndex(-1);
    // The filter never consumes the event, so the key still reaches the list after the choice is
    // cleared.
    return QWidget::eventFilter(watched, event);
}

// Index 0 of both combos is a placeholder ("全部" and "Code"). Each price class then takes the same
// index in both combos. Both dates start at today. The print setting is read only when the fill
// succeeded.
void frmbrfbcx::Form_Load()
{
    InitCostGrid();
    const bool filled = guarded([&] {
        cmbItemClass->clear();
        cmbClassCode->clear();
        cmbItemClass->addItem(QStringLiteral("全部"));
        cmbClassCode->addItem(QStringLiteral("Code"));
        for (const PriceClass& c : gPriceClasses) {
            cmbItemClass->addItem(c.ClassName);
            cmbClassCode->addItem(c.ClassCode);
        }
        dtStartDate->setDate(QDate::currentDate());
        dtEndDate->setDate(QDate::currentDate());
    });
    if (filled)
        ApplyPrintSetting();
}

// Shows the print button when the trimmed parame_value of the nurse-station setting differs from
// "1". When no row is found, or on any failure, the button keeps its state.
void frmbrfbcx::ApplyPrintSetting()
{
    WaitCursor wait;
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("ApplyPrintSetting"), kFeeQueryWindow);
        Recordset rs = sql->ExecuteSQLText(
            QStringLiteral("select * from hiscomm.dbo.global_parame_setup where parame_name='护士工作站(设置1)'"));
        if (!rs.Eof())
            Command1->setVisible(Trim(rs.Fields(QStringLiteral("parame_value")).Text()) != QLatin1String("1"));
    } catch (...) {
        // The button keeps its state; nothing is told.
    }
}

// Lays out the details grid: 20 columns, of which only 0–10 are visible. The hidden columns carry
// codes and raw figures. Column 4 is the unit price, 5 the quantity and 6 the amount, each with
// its own format. Redraw is off during the changes and back on at the end.
void frmbrfbcx::InitCostGrid()
{
    guarded([&] {
        FlexGrid& g = *grdCosts;
        g.setRedraw(false);
        // The rows stay until the fill replaces them: a query that fails
        // leaves the grid laid out anew over what it showed.
        g.setCols(20);
        g.setFixedRows(1);
        g.setFixedCols(0);
        g.setSelectionMode(flexSelectionByRow);
        g.setHighLight(flexHighlightNever);
        g.setFormatString(QStringLiteral("<类别|<项目名称|<规格|<单位|>单价|>数量|")
                          + QStringLiteral(">金额|<执行科室|<申请科室|<划价员|<计价时间|<序号|")
                          + QStringLiteral("<类别代码|<费用代码|<费用单价|<病人费用|开单科室代码|<执行科室代码|类别分类"));
        // Centres the heading cells of the 11 visible columns.
        g.setCellAlignment(0, 0, 0, 10, flexAlignCenterCenter);
        const int widths[] = {800, 2500, 1200, 700, 1000, 1000, 1300, 1600, 1600, 800, 2000};
        for (int c = 0; c < 20; ++c) {
            g.setColHidden(c, c > 10);
            g.setColFormat(c, QString());
            if (c <= 10)
                g.setColWidth(c, widths[c]);
        }
        g.setColFormat(4, QStringLiteral("###,##0.00"));
        g.setColFormat(5, QStringLiteral("9990.099"));
        g.setColFormat(6, QStringLiteral("#,##0.00"));
        g.setRedraw(true);
    });
}

// Lays out the class-totals grid: 6 columns, of which only name and amount show. Column 5 holds
// each class code, and the marker "sums" on the last row. cbSave_Click finds the rows by these
// values.
void frmbrfbcx::InitGrid1()
{
    FlexGrid& g = *grdCosts;
    skipOnError([&] {
        g.setRows(1);
        g.setCols(6);
        g.setFixedRows(1);
        g.setFixedCols(0);
        g.setSelectionMode(flexSelectionFree);
        g.setHighLight(flexHighlightNever);
        g.setFormatString(QStringLiteral("项目|总金额||||"));
        g.setColWidth(0, 2400);
        g.setColWidth(1, 3400);
        for (int c = 2; c <= 4; ++c)
            g.setColWidth(c, 1400);
        for (int c = 0; c < 6; ++c) {
            g.setColFormat(c, QString());
            g.setColHidden(c, c >= 2);
        }
        g.setCellAlignment(0, 0, 0, 5, flexAlignCenterCenter);
    });
    skipOnError([&] {
        auto server = createOrRaise<InpClasses>(QStringLiteral("InitGrid1"), kFeeQueryWindow);
        Recordset rs = server->Find();
        // One heading row, one row per class and one total row. E.g. 8 classes give 10 rows, with
        // the total on row 9.
        g.setRows(int(rs.RecordCount()) + 2);
        for (int r = 1; !rs.Eof(); rs.MoveNext(), ++r) {
            g.setTextMatrix(r, 0, rs.Fields(QStringLiteral("fee_class_name")).Text());
            g.setTextMatrix(r, 1, QStringLiteral("0.00"));
            g.setTextMatrix(r, 5, rs.Fields(QStringLiteral("fee_class_CODE")).Text());
        }
        const int last = g.Rows() - 1;
        g.setTextMatrix(last, 0, QStringLiteral("合计"));
        g.setTextMatrix(last, 1, QStringLiteral("0.00"));
        g.setTextMatrix(last, 5, QStringLiteral("sums"));
    });
}

// An empty box passes without a lookup. In bed mode the ward must be set first, or the patient is
// dropped and the focus stays. The bed is searched in gSysParam.Ward_Code; an id is trimmed first.
void frmbrfbcx::mskBedNo_Validate(bool& cancel)
{
    if (mskBedNo->text().isEmpty())
        return;
    if (Option1->isChecked() && !wardSetOrTold(windowTitle())) {
        patient_ = LoadedPatient();
        cancel = true;
        return;
    }
    WaitCursor wait;
    try {
        auto assistant = createOrRaise<OrdersAssistant>(QStringLiteral("mskBedNo_Validate"), kFeeQueryWindow);
        const std::optional<LoadedPatient> found =
            Option1->isChecked() ? patientByBed(*assistant, gSysParam.Ward_Code, mskBedNo->text())
                                 : patientById(*assistant, Trim(mskBedNo->text()));
        // Nobody found in either mode gets the empty-bed message; the patient is dropped and the
        // focus stays in the box.
        if (!found) {
            wait.restore();
            MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical, QStringLiteral("错误"));
            patient_ = LoadedPatient();
            cancel = true;
            return;
        }
        // The new patient starts with no class chosen, which chosenClassCode reads as all classes.
        cmbItemClass->setCurrentIndex(-1);
        patient_ = *found;
        showPatientIn({.name = txtName, .sex = txtSex, .age = txtAge, .patientId = txtPatientId,
                       .diagnosis = txtDiagonis, .doctor = txtDoctor},
                      patient_);
        mskPrepays->setText(moneyBox(patient_.prepayments));
        mskCharges->setText(moneyBox(patient_.totalCharges));
        mskValidMoney->setText(moneyBox(patient_.validMoney));
    } catch (...) {
        wait.restore();
        ShowError(currentError());
    }
}

// No choice (-1), the 全部 placeholder at 0, or an empty text all mean every class (nullopt).
// Otherwise the code at the same index of the hidden combo is returned, e.g. index 3 gives the
// code of the third price class.
std::optional<QString> frmbrfbcx::chosenClassCode() const
{
    const int i = cmbItemClass->currentIndex();
    if (i <= 0 || cmbItemClass->currentText().isEmpty() || cmbItemClass->currentText() == QStringLiteral("全部"))
        return std::nullopt;
    return cmbClassCode->itemText(i);
}

// An end before the start is refused, and the focus goes to the end date; equal dates pass. Both
// cbQuery_Click and Command1_Click check the range before they use it.
std::optional<FeeRange> frmbrfbcx::enteredRange()
{
    if (dtEndDate->date() < dtStartDate->date()) {
        MsgBox(QStringLiteral("查询时间的终止日期不能早于起始日期，请重新选择"), vbExclamation, QStringLiteral("提示"));
        dtEndDate->setFocus();
        return std::nullopt;
    }
    return wholeDays(dtStartDate->date(), dtEndDate->date());
}

void frmbrfbcx::cbQuery_Click()
{
    // Only the box is checked for text; the lines are read for whatever patient_ holds.
    if (Trim(mskBedNo->text()).isEmpty())
        return;
    const std::optional<FeeRange> range = enteredRange();
    if (!range)
        return;
    // The details layout is restored first, in case the class totals were on show.
    InitCostGrid();
    // A stored figure of a line that does not convert is told once the lines
    // are listed, naming the patient; the line lists with it blank.
    StoredFaultsTold faults(windowTitle(), [this] { return patientNamed(patient_); });
    WaitCursor wait;
    try {
        auto server = createOrRaise<InpBillDetails>(QStringLiteral("cbQuery_Click"), kFeeQueryWindow);
        FeeLines fees = feeLines(*server, patient_.patientId, patient_.visitId, *range, chosenClassCode());
        // The lines are read whole before the grid shows them, and the total
        // is of exactly the rows shown. The grid asks the lines for the texts
        // it shows.
        const Currency total = fees.total;
        // Rows start under the heading. The row source takes the lines, and the lambda takes the
        // names by move, so both live as long as the grid needs them after fees is gone.
        grdCosts->setRowSource(1, std::make_shared<TypedRows<BillLine, QList<BillLine>>>(
                                      std::move(fees.lines.lines),
                                      [names = std::move(fees.lines.names)](const BillLine& line, int col) {
                                          return feeCellText(names, line, col);
                                      }));
        lbCosts->setText(QStringLiteral("共计:")
                         + Format(QVariant::fromValue(total), QStringLiteral("##,###,##0.00"))
                         + QStringLiteral("元"));
    } catch (...) {
        wait.restore();
        ShowError(currentError());
    }
}

// The class layout is built before the range is checked, so a refused range leaves the class rows
// at 0.00. The StartUp variant sums sumcosts and the other sumcharges.
void frmbrfbcx::cbSave_Click()
{
    InitGrid1();
    StoredFaultsTold faults(windowTitle(), [this] { return patientNamed(patient_); });
    try {
        const std::optional<FeeRange> range = enteredRange();
        if (!range)
            return;
        WaitCursor wait;
        auto server = createOrRaise<InpBillDetails>(QStringLiteral("cbSave_Click"), kFeeQueryWindow);
        Recordset rs = server->FindTotal(patient_.patientId, patient_.visitId, range->start, range->end);
        const std::vector<ClassTotal> totals = classTotals(
            rs, variant_ == Variant::StartUp ? QStringLiteral("sumcosts") : QStringLiteral("sumcharges"));
        FlexGrid& g = *grdCosts;
        // Each total goes to the first row whose code matches. Classes without a total keep 0.00,
        // and a total whose class has no row is not shown.
        for (const ClassTotal& t : totals) {
            for (int r = 1; r < g.Rows(); ++r) {
                if (g.TextMatrix(r, 5) == t.inpClass) {
                    g.setTextMatrix(r, 1, Format(QVariant::fromValue(t.sum), QStringLiteral("##0.00")));
                    break;
                }
            }
        }
        // The total row is found by its "sums" marker, not assumed to be the last.
        for (int r = 1; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 5) == QLatin1String("sums"))
                g.setTextMatrix(r, 1, plainMoney(totalOf(totals)));
    } catch (...) {
        ShowError(currentError());
    }
}

// The StartUp variant has no printing. The dialog is given the range as whole days, the class name
// as shown (or 全部), the class code and the patient.
void frmbrfbcx::Command1_Click()
{
    if (variant_ == Variant::StartUp)
        return;
    std::unique_ptr<frmBrMxFyPrint> dialog;
    try {
        if (!enteredRange())
            return;
        dialog = std::make_unique<frmBrMxFyPrint>(this);
        dialog->Ls_Name = Trim(txtName->text());
        dialog->Label1->setText(QStringLiteral("从日期：") + dtStartDate->date().toString(QStringLiteral("yyyy-MM-dd"))
                                + QStringLiteral(" 00:00:00"));
        dialog->Label2->setText(QStringLiteral("    到：") + dtEndDate->date().toString(QStringLiteral("yyyy-MM-dd"))
                                + QStringLiteral(" 23:59:59"));
        const QString shown = Trim(cmbItemClass->currentText());
        dialog->Label3->setText(QStringLiteral(" 类别为：") + (shown.isEmpty() ? QStringLiteral("全部") : shown));
        dialog->Ls_StartDate = dtStartDate->date();
        dialog->Ls_EndDate = dtEndDate->date();
        dialog->Ls_ItemClass = chosenClassCode().value_or(QStringLiteral("全部"));
        dialog->Ls_PatientId = patient_.patientId;
        dialog->Ls_VisitId = patient_.visitId;
        // With no patient loaded the dialog is built but never shown.
        if (!Trim(patient_.patientId).isEmpty())
            dialog->exec();
        // The dialog is destroyed before the window goes on, both after it closes and when filling
        // it failed.
        dialog.reset();
    } catch (...) {
        dialog.reset();
        ShowError(currentError());
    }
}

// The StartUp variant ends the whole application; the other closes only this window.
void frmbrfbcx::cbExit_Click()
{
    if (variant_ == Variant::StartUp)
        QApplication::quit();
    else
        close();
}
