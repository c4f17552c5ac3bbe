/*
 * The perioperative prophylactic antibacterial register window. A nurse loads a patient by bed or
 * by id, queries that patient's register entries (or a date range), adds rows by hand or from
 * orders, edits times, deletes, saves and prints. patientId_ and visitId_ hold the loaded patient
 * and are cleared when a lookup fails or the screen is cleared. snapshots_ keeps each row as the
 * last query returned it, keyed by AR::keyOf; remove and save receive it so they can work against
 * what the database held. The grid's columns follow AR's column indices, with the entry's key in
 * four hidden columns at the end.
 */
#include "pharmacy/windows/frmPhamKJ.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/PatientBoxes.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "pharmacy/windows/PharmacyWidgets.h"
#include "pharmacy/windows/frmPhamOrderList.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/PrintSurface.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "servers/CreateObject.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace AR = AntibacterialRegister;

namespace {

// The display format for the three time columns, matching the form that ValidateEdit writes back.
constexpr const char* kDateFormat = "YYYY-MM-DD HH:MM";
// Listed in AR's column order: the grid's column index is the AR index. The four hidden columns
// carry the values the nurse never sees.
constexpr GridColumn kRegisterColumns[] = {
    {.heading = "序号", .width = 600},
    {.heading = "床号", .width = 800},
    {.heading = "姓名", .width = 1200},
    {.heading = "住院号", .width = 800},
    {.heading = "手术", .width = 1500},
    {.heading = "抗菌药物使用时间", .width = 2100, .format = kDateFormat},
    {.heading = "抗菌药物停止时间", .width = 2100, .format = kDateFormat},
    {.heading = "抗菌药物名称", .width = 1500},
    {.heading = "剂量", .width = 800},
    {.heading = "频率", .width = 1200},
    {.heading = "拆线时间", .width = 2100, .format = kDateFormat},
    {.heading = "拆线人", .width = 1000},
    {.heading = "切口愈合情况", .width = 800, .comboList = "|愈合\t|否\t"},
    {.heading = "备注", .width = 1000},
    {.hidden = true},
    {.hidden = true},
    {.hidden = true},
    {.hidden = true},
};
// Adding a column to AR without one here fails the build instead of shifting every later column.
static_assert(std::size(kRegisterColumns) == AR::Cols);

const QString kQueryTitle = QStringLiteral("抗菌药物查询");

} // namespace

frmPhamKJ* frmPhamKJ::sharedInstance()
{
    // Every open of this window reaches the same shared instance.
    return sharedWindow<frmPhamKJ>();
}

void frmPhamKJ::openAsNew()
{
    // Clears the previous patient and rows, then puts the cursor in the bed box ready for typing.
    clearScreen();
    focusWithTextSelected(mskBedNo);
}

frmPhamKJ::frmPhamKJ(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPhamKJ"));
    setWindowTitle(QStringLiteral("围手术期预防性抗菌药物病人登记"));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    mskBedNo = namedLineEdit(Frame1, "mskBedNo");
    mskPatientID = namedLineEdit(Frame1, "mskPatientID");
    // The bed and id boxes are tinted as the boxes that load a patient.
    for (QLineEdit* box : {mskBedNo, mskPatientID})
        box->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(255, 208, 208); }"));
    txtName = readOnlyBox(Frame1, "txtName");
    txtDept = readOnlyBox(Frame1, "txtDept");
    txtSex = readOnlyBox(Frame1, "txtSex");
    txtAge = readOnlyBox(Frame1, "txtAge");
    txtDiagonis = namedLineEdit(Frame1, "txtDiagonis");
    // The operation box has its own tint; add and import refuse to run while it is empty.
    txtDiagonis->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(255, 192, 192); }"));
    chkDate = namedControl<QCheckBox>(Frame1, "chkDate", QStringLiteral("查询时间"));
    dtStartDate = namedDateBox(Frame1, "dtStartDate");
    dtEndDate = namedDateBox(Frame1, "dtEndDate");
    // The dates count only with the tick: shown disabled until then.
    dtStartDate->setEnabled(false);
    dtEndDate->setEnabled(false);
    cmdQuery = namedControl<QPushButton>(Frame1, "cmdQuery", QStringLiteral("查询(&Q)"));
    cmdDR = namedControl<QPushButton>(Frame1, "cmdDR", QStringLiteral("从医嘱导入(&W)"));
    CmdNew = namedControl<QPushButton>(Frame1, "CmdNew", QStringLiteral("新增(&A)"));
    cmdDelete = namedControl<QPushButton>(Frame1, "cmdDelete", QStringLiteral("删除(&D)"));
    cmdSave = namedControl<QPushButton>(Frame1, "cmdSave", QStringLiteral("保存(&S)"));
    cmdPrint = namedControl<QPushButton>(Frame1, "cmdPrint", QStringLiteral("打印(&F)"));
    cmdClear = namedControl<QPushButton>(Frame1, "cmdClear", QStringLiteral("清屏(&C)"));
    // The grid in the window's own font, as its boxes and buttons.
    grdOrderList = new FlexGrid(this);
    grdOrderList->setObjectName(QStringLiteral("grdOrderList"));

    auto* g = new QGridLayout(Frame1);
    addLabelledRow(g, 0, 0, QStringLiteral("床号(&B):"), mskBedNo);
    addLabelledRow(g, 0, 2, QStringLiteral("病人ID(&I):"), mskPatientID);
    addLabelledRow(g, 0, 4, QStringLiteral("姓名(&N):"), txtName);
    addLabelledRow(g, 0, 6, QStringLiteral("科室(&K)："), txtDept);
    addLabelledRow(g, 1, 0, QStringLiteral("性别(&G):"), txtSex);
    addLabelledRow(g, 1, 2, QStringLiteral("年龄(&L):"), txtAge);
    addLabelledRow(g, 1, 4, QStringLiteral("手术(&O):"), txtDiagonis, 3);
    g->addWidget(chkDate, 2, 0, 1, 2);
    g->addWidget(dtStartDate, 2, 2, 1, 2);
    addLabelledRow(g, 2, 4, QStringLiteral("至(&E)"), dtEndDate);
    g->addWidget(cmdQuery, 2, 6);
    g->addWidget(cmdDR, 0, 8);
    g->addWidget(CmdNew, 0, 9);
    g->addWidget(cmdDelete, 0, 10);
    g->addWidget(cmdSave, 1, 8);
    g->addWidget(cmdPrint, 1, 9);
    g->addWidget(cmdClear, 1, 10);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1, 0, Qt::AlignHCenter);
    layout->addWidget(grdOrderList, 1);
    // The size is given in twips and converted to pixels.
    resize(twipsToPixels(12810), twipsToPixels(8775));

    // The order in which Tab moves through the controls, starting at the bed box.
    setTabChain({mskBedNo, mskPatientID, txtDiagonis, cmdDR, CmdNew, cmdDelete, grdOrderList, cmdSave, cmdPrint,
                 cmdClear, chkDate, dtStartDate, dtEndDate, cmdQuery, txtDept, txtAge, txtSex, txtName});
    enterMovesFocus(this);

    // The bed and id boxes check their text when focus leaves them, and a handler may cancel the
    // move.
    guard_ = new ValidateGuard(this);
    guard_->add(mskBedNo, [this](bool& cancel) { mskBedNo_Validate(cancel); });
    guard_->add(mskPatientID, [this](bool& cancel) { mskPatientID_Validate(cancel); });
    // Clear does not trigger validation, so it can still be clicked while a box holds a bed that
    // could not be found.
    ValidateGuard::setCausesValidation(cmdClear, false);

    connect(chkDate, &QCheckBox::toggled, this, [this](bool ticked) {
        dtStartDate->setEnabled(ticked);
        dtEndDate->setEnabled(ticked);
    });
    connect(cmdQuery, &QPushButton::clicked, this, &frmPhamKJ::cmdQuery_Click);
    connect(cmdDR, &QPushButton::clicked, this, &frmPhamKJ::cmdDR_Click);
    connect(CmdNew, &QPushButton::clicked, this, &frmPhamKJ::CmdNew_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmPhamKJ::cmdDelete_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmPhamKJ::cmdSave_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPhamKJ::cmdPrint_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmPhamKJ::cmdClear_Click);
    // The patient's columns and the running number are the patient's, not
    // the nurse's to change; the entry's key lives in the hidden columns.
    connect(grdOrderList, &FlexGrid::BeforeEdit, this, [](int, int col, bool& cancel) {
        // Columns from the row number through the patient id, and the hidden ones from
        // AR::DrugCode on, refuse editing. For example, 姓名 (column 2) is locked, while 手术 (column
        // 4) is editable.
        if (col <= AR::PatientId || col >= AR::DrugCode)
            cancel = true;
    });
    // A time is typed as people write it, with separators or without, and
    // shown in the grid's one form; a text that names no time stays as
    // typed for the save to name.
    connect(grdOrderList, &FlexGrid::ValidateEdit, this, [this](int, int col, bool&) {
        if (!AR::isDateColumn(col))
            return;
        // Only a text that AR reads as a time is replaced. Anything else stays as typed, for
        // AR::refusal to point out at save.
        if (const std::optional<QString> time = AR::typedDateTime(grdOrderList->EditText()))
            grdOrderList->setEditText(*time);
    });

    // Grid set-up runs under guarded, like the window's handlers.
    guarded([this] { InitRegisterGrid(); });
}

frmPhamKJ::~frmPhamKJ() = default;

void frmPhamKJ::InitRegisterGrid()
{
    // Only the fixed heading row remains until a query fills the grid.
    grdOrderList->setRows(1);
    grdOrderList->setFixedRows(1);
    grdOrderList->setFixedCols(0);
    setGridColumns(*grdOrderList, kRegisterColumns);
    // "切口愈合情况" is wider than its column's 800 twips.
    widenColumnsToFit(*grdOrderList, {0});
    grdOrderList->setEditable(1);
    grdOrderList->setSelectionMode(1);
    grdOrderList->setHighLight(1);
    // Centres the heading row's cells from the first column to the remark.
    grdOrderList->setCellAlignment(0, 0, 0, AR::Remark, flexAlignCenterCenter);
    // No edit mask on the time columns: a mask takes the separators people
    // type as digits' places and garbles the time.
}

void frmPhamKJ::FillRegisterGrid(const std::vector<AR::Row>& rows)
{
    // Dropping to the heading first clears every old row's text. The grid then grows to one row
    // per entry plus the heading; 3 rows give 4 grid rows.
    grdOrderList->setRows(1);
    grdOrderList->setRows(int(rows.size()) + 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < AR::Cols; ++c)
            grdOrderList->setTextMatrix(int(i) + 1, c, rows[i].value(c));
}

std::vector<AR::Row> frmPhamKJ::gridRows() const
{
    std::vector<AR::Row> rows;
    // Starts at 1 because row 0 is the heading.
    for (int r = 1; r < grdOrderList->Rows(); ++r)
        rows.push_back(gridRowTexts(*grdOrderList, r, AR::Cols));
    return rows;
}

void frmPhamKJ::mskBedNo_Validate(bool& cancel)
{
    // An empty bed box has nothing to look up, and focus leaves freely.
    if (mskBedNo->text().isEmpty())
        return;
    loadPatient(true, cancel);
}

void frmPhamKJ::mskPatientID_Validate(bool& cancel)
{
    // When the id is the one already loaded (for example, one filled in by a bed lookup), leaving
    // the box does not query again.
    if (mskPatientID->text().isEmpty() || mskPatientID->text() == patientId_)
        return;
    loadPatient(false, cancel);
}

void frmPhamKJ::loadPatient(bool byBed, bool& cancel)
{
    guarded([&] {
        // A lookup failure raises inside guarded and is reported there. cancel is then left as it
        // was.
        const std::optional<LoadedPatient> found = patientOfBoxes(byBed, *mskBedNo, *mskPatientID);
        if (!found) {
            // The header keeps what it showed; the patient is no longer loaded.
            patientId_.clear();
            visitId_ = 0;
            cancel = true;
            return;
        }
        patientId_ = found->patientId;
        visitId_ = found->visitId;
        // A lookup by id fills in the bed; a lookup by bed already has it in the box.
        if (!byBed)
            mskBedNo->setText(found->bedNo);
        // The ward name is kept on the bed box and the bed number on the name box; clearScreen
        // empties both tags.
        setBoxTag(mskBedNo, found->wardName);
        // The window's diagnosis box holds the operation, which the
        // prescription names: it is not the patient's diagnosis.
        showPatientIn({.name = txtName, .sex = txtSex, .age = txtAge, .patientId = mskPatientID, .dept = txtDept},
                      *found);
        setBoxTag(txtName, found->bedNo);
    });
}

void frmPhamKJ::cmdQuery_Click()
{
    // A query needs a loaded patient, a ticked date range, or both.
    if (!patientLoaded() && !chkDate->isChecked()) {
        MsgBox(QStringLiteral("请输入病人或者选择查询时间！"), vbInformation, kQueryTitle);
        return;
    }
    guarded([this] {
        WaitCursor wait;
        // The filter always carries the department the program was launched for. The dates are
        // added only when the box is ticked, so unticked dates are ignored.
        AR::Filter filter{gLaunch.DeptCode, patientId_, visitId_, std::nullopt};
        if (chkDate->isChecked())
            filter.started = std::make_pair(dtStartDate->date(), dtEndDate->date());
        const std::vector<AR::Row> rows = AR::query(filter);
        // The snapshots are rebuilt from this query alone, so later removes and saves compare
        // against the rows just shown.
        snapshots_.clear();
        for (const AR::Row& row : rows)
            snapshots_.insert(AR::keyOf(row), row);
        FillRegisterGrid(rows);
        // The patient's operation, as the rows show it, for the rows the
        // nurse adds next; one typed is kept.
        if (patientLoaded() && txtDiagonis->text().isEmpty() && !rows.empty())
            txtDiagonis->setText(rows.back().value(AR::Operation));
    });
}

// Returns true after refusing and moving focus to the box that needs filling.
bool frmPhamKJ::refuseWithoutPatientOrOperation()
{
    if (!patientLoaded()) {
        MsgBox(QStringLiteral("请输入病人ID或床号！"), vbInformation, kQueryTitle);
        mskBedNo->setFocus();
        return true;
    }
    if (txtDiagonis->text().isEmpty()) {
        MsgBox(QStringLiteral("请输入手术名称！"), vbInformation, kQueryTitle);
        txtDiagonis->setFocus();
        return true;
    }
    return false;
}

void frmPhamKJ::CmdNew_Click()
{
    if (refuseWithoutPatientOrOperation())
        return;
    // The new row goes just below the current one. With the cursor on row 3, the empty row is
    // inserted at 4 and its number cell reads "4".
    const int n = grdOrderList->Row() + 1;
    grdOrderList->AddItem(QString(), n);
    const std::pair<int, QString> cells[] = {
        {AR::No, QString::number(n)}, {AR::BedNo, mskBedNo->text()}, {AR::Name, txtName->text()}, {AR::PatientId, patientId_},
        {AR::VisitId, QString::number(visitId_)}, {AR::Operation, txtDiagonis->text()},
    };
    for (const auto& [col, text] : cells)
        grdOrderList->setTextMatrix(n, col, text);
}

void frmPhamKJ::cmdDR_Click()
{
    if (refuseWithoutPatientOrOperation())
        return;
    // The current row is moved to the last row before the picker, which is handed the grid itself
    // and the patient's details, opens.
    grdOrderList->setRow(grdOrderList->Rows() - 1);
    frmPhamOrderList picker(this);
    picker.Mvrvsfg = grdOrderList;
    picker.PatientID = patientId_;
    picker.VisitID = visitId_;
    picker.BedNO = mskBedNo->text();
    picker.BRName = txtName->text();
    picker.OperName = txtDiagonis->text();
    picker.exec();
}

void frmPhamKJ::cmdDelete_Click()
{
    // 0 is the heading, and a negative value means no row is selected; neither can be deleted.
    const int row = grdOrderList->RowSel();
    if (row <= 0)
        return;
    if (MsgBox(QStringLiteral("确定要删除本条信息吗？"), vbQuestion | vbOKCancel, QStringLiteral("删除提示")) == vbCancel)
        return;
    guarded([&] {
        // Removing from the register comes first. If it raises, guarded reports it and the grid
        // row stays.
        AR::remove(gridRowTexts(*grdOrderList, row, AR::Cols), gLaunch.DeptCode, snapshots_);
        grdOrderList->RemoveItem(row);
    });
}

void frmPhamKJ::cmdSave_Click()
{
    std::vector<AR::Row> rows = gridRows();
    // Checked before anything is written. refused->row indexes rows, so it is one less than the
    // grid row because of the heading.
    if (const std::optional<AR::Refusal> refused = AR::refusal(rows)) {
        MsgBox(refused->text, vbCritical, QStringLiteral("抗菌药物保存"));
        // Back to the cell to put right.
        grdOrderList->Select(refused->row + 1, refused->col);
        grdOrderList->setFocus();
        return;
    }
    try {
        WaitCursor wait;
        // rows is passed by reference; the item numbers save leaves in it are copied back to the
        // grid below.
        AR::save(rows, gLaunch.DeptCode, snapshots_);
    } catch (...) {
        AppError error = currentError();
        // The AR::save is one transaction: a failure leaves the register as it was.
        error.Description += QStringLiteral("\n本次保存未写入任何数据。");
        ShowError(error);
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        grdOrderList->setTextMatrix(int(i) + 1, AR::ItemNo, rows[i].value(AR::ItemNo));
    MsgBox(QStringLiteral("数据保存成功！"), vbInformation, QStringLiteral("提示"));
}

void frmPhamKJ::cmdClear_Click()
{
    bool unsaved = false;
    // Any single new row is enough to ask before clearing.
    for (const AR::Row& row : gridRows())
        unsaved = unsaved || AR::isNew(row);
    if (unsaved
        && MsgBox(QStringLiteral("有未保存的数据，是否清屏？"), vbInformation | vbOKCancel, QStringLiteral("清屏提示"))
               != vbOK)
        return;
    clearScreen();
}

void frmPhamKJ::clearScreen()
{
    // The grid keeps only its heading. The patient, every box and both tags are emptied, and
    // snapshots_ stays until the next query.
    grdOrderList->setRows(1);
    patientId_.clear();
    visitId_ = 0;
    for (QLineEdit* box : {mskPatientID, mskBedNo, txtDept, txtName, txtSex, txtAge, txtDiagonis})
        box->clear();
    setBoxTag(mskBedNo, QString());
    setBoxTag(txtName, QString());
}

void frmPhamKJ::cmdPrint_Click()
{
    // A grid with only its heading has nothing to print.
    if (grdOrderList->Rows() < 2)
        return;
    showPrintOut(this, [&](FrmPrintPre& preview) -> PrintSurface& {
        // The running head shows the date boxes' range and the launch department's name. The page
        // is landscape for the thirteen printed columns.
        PrintSurface& p = startPrintOut(
            preview,
            QStringLiteral("日期：") + dtStartDate->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  至  ")
                + dtEndDate->date().toString(QStringLiteral("yyyy-MM-dd")) + Space(20) + QStringLiteral("科室：")
                + GetDeptName(gLaunch.DeptCode),
            QStringLiteral("|围手术期预防性使用抗菌药物\r\n病人登记表\r\n"), true);
        TableRows body;
        for (const AR::Row& row : gridRows())
            body.push_back(row.mid(AR::BedNo, AR::Remark));
        const int n = int(body.size());
        p.StartTable();
        p.AddTable(QStringLiteral("+0.4in|+0.8in|+0.6in|+1.5in|+0.8in|+0.8in|+1.2in|+0.6in|+0.6in|+1in|+0.8in|+0.6in|+1.00>in"),
                   QStringLiteral("床号|姓名|住院号|手术|抗菌药物使用时间|抗菌药物停止时间|抗菌药物名称|剂量|频率|拆线时间|拆线人|切口愈合情况|备注"),
                   body, 0, 0, true);
        // Columns count from 0 on this surface.
        p.setTableCell(tcAlign, 0, 0, 0, 12, 7);
        p.setTableCell(tcAlign, 1, 0, n, 12, 6);
        p.setTableCell(tcRowHeight, 0, 0, n, 12, QStringLiteral("0.33in"));
        p.EndTable();
        // Returned so that showPrintOut ends the document and shows the preview.
        return p;
    });
}
