/*
 * Runs the department and doctor workload window. The user picks a period, department, class
 * family, charge type, fee kinds, ordering or performing side and settlement status, then queries,
 * prints or exports. A WorkloadTable holds every cell; showTable redraws the FlexGrid from it,
 * export reads the table and print renders the grid. A query reloads the family's classes if the
 * family changed and starts from an empty table. It fills that table from the statistics call and,
 * for settled fees, the receipt counts, and finishes it only when result rows came back. Changing
 * the fee kinds, the family or any side or status option throws the current table away.
 */
#include "queries/windows/frmQryMoneyDep.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "db/Recordset.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/OleColor.h"
#include "platform/PrintSurface.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "platform/Workbook.h"
#include "printing/FrmPrintPre.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Source name passed to server creation.
const QString kWorkloadWindow = QStringLiteral("frmQryMoneyDep");
constexpr OleColor kHighlightText = 0x8000000Eu;  // system colour 14
constexpr OleColor kTooltipText = 0x80000017u;    // system colour 23

}  // namespace

frmQryMoneyDep* frmQryMoneyDep::sharedInstance()
{
    return sharedWindow<frmQryMoneyDep>();
}

void frmQryMoneyDep::openAsNew()
{
    // Nothing to forget: no patient, and the menu's window is made anew at
    // each opening (it deletes itself when closed).
}

frmQryMoneyDep::frmQryMoneyDep(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmQryMoneyDep"));
    setWindowTitle(QStringLiteral("科室医生工作量统计"));
    // Closed, the window is gone: opened again, it starts afresh (today's
    // period, the launch department, the first family).
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);
    // The controls must exist before Form_Load sets the period, classes and department.
    buildControls();
    Form_Load();
}

frmQryMoneyDep::~frmQryMoneyDep() = default;

void frmQryMoneyDep::buildControls()
{
    DTPStart = new QDateTimeEdit(this);
    DTPEnd = new QDateTimeEdit(this);
    for (QDateTimeEdit* d : {DTPStart, DTPEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
        d->setCalendarPopup(true);
        keepRoomForDate(d);
    }
    txtDept = new QLineEdit(this);
    cboCountClass = new QComboBox(this);
    // The order of the family list sets the default, since Form_Load picks index 0.
    cboCountClass->addItems(workloadFamilies());
    CobClassName = new QComboBox(this);
    auto* sideBox = new QGroupBox(this);
    OptOrder = new QRadioButton(QStringLiteral("按开单科室"), sideBox);
    OptPerform = new QRadioButton(QStringLiteral("按执行科室"), sideBox);
    // Defaults are the ordering side, 实收 only and settled fees.
    OptOrder->setChecked(true);
    auto* sideLayout = new QHBoxLayout(sideBox);
    sideLayout->addWidget(OptOrder);
    sideLayout->addWidget(OptPerform);
    auto* feeBox = new QGroupBox(QStringLiteral("费用类别"), this);
    ChkCost = new QCheckBox(QStringLiteral("应收费用"), feeBox);
    chkCharge = new QCheckBox(QStringLiteral("实收费用"), feeBox);
    chkCharge->setChecked(true);
    auto* feeLayout = new QHBoxLayout(feeBox);
    feeLayout->addWidget(ChkCost);
    feeLayout->addWidget(chkCharge);
    auto* contentBox = new QGroupBox(QStringLiteral("统计内容"), this);
    OptSelfMoney = new QRadioButton(QStringLiteral("已结算"), contentBox);
    OptReadyMoney = new QRadioButton(QStringLiteral("报出院未结算"), contentBox);
    OptAllMoney = new QRadioButton(QStringLiteral("病人费用台帐"), contentBox);
    OptSelfMoney->setChecked(true);
    auto* contentLayout = new QHBoxLayout(contentBox);
    contentLayout->addWidget(OptSelfMoney);
    contentLayout->addWidget(OptReadyMoney);
    contentLayout->addWidget(OptAllMoney);
    cmdQuery = new QPushButton(QStringLiteral("查询(&Q)"), this);
    cmdPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    CmdOutToExcel = new QPushButton(QStringLiteral("导出(&O)"), this);
    cmdExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    grdDetail = new FlexGrid(this);

    auto* form = new QGridLayout;
    addLabelledRow(form, 0, 0, QStringLiteral("时间区间(&T):"), DTPStart);
    addLabelledRow(form, 0, 2, QStringLiteral("至(&E)"), DTPEnd);
    addLabelledRow(form, 0, 4, QStringLiteral("科室(&K):"), txtDept);
    addLabelledRow(form, 1, 0, QStringLiteral("统计类型(&L):"), cboCountClass);
    addLabelledRow(form, 1, 2, QStringLiteral("费别(&F):"), CobClassName);
    form->addWidget(sideBox, 1, 4, 1, 2);
    auto* options = new QHBoxLayout;
    options->addWidget(feeBox);
    options->addWidget(contentBox);
    options->addStretch(1);
    for (QPushButton* b : {cmdQuery, cmdPrint, CmdOutToExcel, cmdExit})
        options->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addWidget(grdDetail, 1);

    for (auto [w, name] :
         {std::pair<QWidget*, const char*>{DTPStart, "DTPStart"}, {DTPEnd, "DTPEnd"}, {txtDept, "txtDept"},
          {cboCountClass, "cboCountClass"}, {CobClassName, "CobClassName"}, {OptOrder, "OptOrder"},
          {OptPerform, "OptPerform"}, {ChkCost, "ChkCost"}, {chkCharge, "chkCharge"},
          {OptSelfMoney, "OptSelfMoney"}, {OptReadyMoney, "OptReadyMoney"}, {OptAllMoney, "OptAllMoney"},
          {cmdQuery, "cmdQuery"}, {cmdPrint, "cmdPrint"}, {CmdOutToExcel, "CmdOutToExcel"},
          {cmdExit, "cmdExit"}, {grdDetail, "grdDetail"}})
        w->setObjectName(QString::fromLatin1(name));

    // The guard runs cboCountClass_Validate for the family list, so a newly picked family reloads
    // its classes.
    guard_ = new ValidateGuard(this);
    guard_->add(cboCountClass, [this](bool& cancel) { cboCountClass_Validate(cancel); });
    connect(ChkCost, &QCheckBox::clicked, this, [this] { feeKind_Click(ChkCost); });
    connect(chkCharge, &QCheckBox::clicked, this, [this] { feeKind_Click(chkCharge); });
    // These choices keep the columns but make the shown figures stale, so the table is rebuilt
    // empty.
    for (QRadioButton* o : {OptOrder, OptPerform, OptSelfMoney, OptReadyMoney, OptAllMoney})
        connect(o, &QRadioButton::clicked, this, [this] { ClearGrid(); });
    connect(cmdQuery, &QPushButton::clicked, this, [this] { cmdQuery_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(CmdOutToExcel, &QPushButton::clicked, this, [this] { CmdOutToExcel_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { close(); });
}

void frmQryMoneyDep::Form_Load()
{
    const QDate today = QDate::currentDate();
    // The period starts as the whole of today, from 00:00:00 to 23:59:59.
    DTPStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    DTPEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    cboCountClass->setCurrentIndex(0);
    // IntGrid must run before InitGridHead, because the table is made from the class list IntGrid
    // loads.
    IntGrid();
    InitGridHead();
    FillChargeTypeCombo();
    // The department box cannot be edited. Its tag carries the code the queries use, and its text
    // only shows the name.
    txtDept->setEnabled(false);
    setBoxTag(txtDept, gLaunch.DeptCode);
    txtDept->setText(GetDeptName(gLaunch.DeptCode));
}

QString frmQryMoneyDep::queryDept() const
{
    // The code comes from the box's tag, not its text; after a whole-hospital confirmation it is
    // "%".
    return boxTag(txtDept);
}

FeeKinds frmQryMoneyDep::kinds() const
{
    // feeKind_Click keeps at least one box checked, so the fallback case here is 实收 alone.
    if (ChkCost->isChecked() && chkCharge->isChecked())
        return FeeKinds::Both;
    return ChkCost->isChecked() ? FeeKinds::Costs : FeeKinds::Charges;
}

QString frmQryMoneyDep::kindText() const
{
    if (OptSelfMoney->isChecked())
        return QStringLiteral("Self");
    // These are the kind values the request carries; only Self also fetches receipt counts.
    return OptReadyMoney->isChecked() ? QStringLiteral("Ready") : QStringLiteral("All");
}

QString frmQryMoneyDep::kindCaption() const
{
    // The checked option's own label, used in the print heading.
    if (OptSelfMoney->isChecked())
        return OptSelfMoney->text();
    return OptReadyMoney->isChecked() ? OptReadyMoney->text() : OptAllMoney->text();
}

void frmQryMoneyDep::IntGrid()
{
    // Cleared first, so a failed load leaves no classes of the previous family behind.
    ClassList.clear();
    // The family is recorded before the load. A family that failed is therefore not retried by
    // validation until the text changes.
    loadedFamily_ = Trim(cboCountClass->currentText());
    try {
        ClassList = loadClassList(loadedFamily_);
    } catch (...) {
        const AppError e = currentError();
        // The failure is only shown. The table is then built from the empty class list.
        MsgBox(e.Description, vbOKOnly, errorBoxTitle(e));
    }
}

void frmQryMoneyDep::InitGridHead()
{
    // The table gets its own copy of ClassList and the kinds as checked now; results of an earlier
    // query are dropped.
    table_ = std::make_unique<WorkloadTable>(ClassList, kinds());
    showTable(false);
}

void frmQryMoneyDep::ClearGrid()
{
    InitGridHead();
}

void frmQryMoneyDep::showTable(bool finished)
{
    const WorkloadTable& t = *table_;
    FlexGrid& g = *grdDetail;
    const bool both = t.kinds() == FeeKinds::Both;
    g.setRedraw(false);
    g.setMergeCells(flexMergeNever);
    g.setFixedRows(0);
    g.setFixedCols(0);
    // Setting rows to 0 first empties the grid before the new column count applies, so no old cell
    // text survives.
    g.setRows(0);
    g.setCols(t.cols());
    g.setRows(t.rows());
    for (int r = 0; r < t.rows(); ++r) {
        std::vector<QString> texts(size_t(t.cols()));
        for (int c = 0; c < t.cols(); ++c)
            texts[size_t(c)] = t.text(r, c);
        g.setRowTexts(r, texts.data(), t.cols());
        // Department subtotal and grand total rows stand out in bold black.
        if (t.rowKind(r) == WorkloadTable::RowKind::DeptSubtotal || t.rowKind(r) == WorkloadTable::RowKind::GrandTotal) {
            g.setCellFontBold(r, 0, r, t.cols() - 1, true);
            g.setCellForeColor(r, 0, r, t.cols() - 1, Qt::black);
        }
    }
    for (int c = 0; c < t.cols(); ++c) {
        // The first three columns (code, department, doctor) are text. The rest hold amounts,
        // counts or shares, right-aligned with the money format.
        g.setColAlignment(c, c < 3 ? flexAlignLeftCenter : flexAlignRightCenter);
        g.setColFormat(c, c < 3 ? QString() : QStringLiteral("##,###,##0.00"));
        g.setColWidth(c, 1400);
        // Column 0, the department code, is always hidden on screen, and the export leaves it out
        // too.
        g.setColHidden(c, c == 0);
    }
    g.setColWidth(WorkloadTable::ColDoctor, both ? 1400 : 1200);
    // A class title longer than its column widens it: a merged title over a
    // 应收/实收 pair has the pair's room, the sub-titles row is each column's.
    widenColumnsToFit(g, {both ? 1 : 0});
    g.setCellAlignment(0, 0, 1, t.cols() - 1, flexAlignCenterCenter);
    // The 应收/实收 sub-title row is shown only with both kinds.
    g.setRowHidden(1, !both);
    g.setRowHidden(2, false);
    // Unfinished tables fix only the two title rows; finished ones also fix row 2, the heading's
    // total row.
    g.setFixedRows(finished ? 3 : 2);
    g.setFixedCols(3);
    if (both) {
        g.setMergeCells(flexMergeFree);
        // With both kinds, equal neighbouring titles in row 0 merge, so each class title spans its
        // 应收/实收 pair.
        g.setMergeRow(0, true);
    }
    if (finished) {
        g.setCellBackColor(2, 3, 2, t.cols() - 1, toQColor(kHighlightText));
        g.setMergeCells(flexMergeFree);
        // Finished tables merge repeated department names down column 1.
        g.setMergeCol(WorkloadTable::ColDeptName, true);
    }
    g.setRedraw(true);
}

void frmQryMoneyDep::FillChargeTypeCombo()
{
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("FillChargeTypeCombo"), kWorkloadWindow);
        // Charge types follow the leading 全部 in serial_no order.
        Recordset rs = sql->ExecuteSQLText(QStringLiteral("select * from hiscomm.dbo.charge_type_dict order by serial_no"));
        CobClassName->clear();
        CobClassName->addItem(QStringLiteral("全部"));
        // With an empty dictionary, 全部 stays selected and the list is disabled, so the query
        // always sends "%" for every charge type.
        if (rs.Eof()) {
            CobClassName->addItem(QStringLiteral("全费"));
            CobClassName->setCurrentIndex(0);
            CobClassName->setEnabled(false);
            return;
        }
        for (; !rs.Eof(); rs.MoveNext())
            CobClassName->addItem(rs.Fields(QStringLiteral("charge_type_name")).Text());
        CobClassName->setEnabled(true);
        CobClassName->setCurrentIndex(0);
    } catch (...) {
        // On failure the list keeps whatever items it had reached.
        ShowError(currentError());
    }
}

void frmQryMoneyDep::cboCountClass_Validate(bool&)
{
    // Only a changed family reloads its classes and rebuilds the table; validating the same family
    // again keeps the results.
    if (Trim(cboCountClass->currentText()) == loadedFamily_)
        return;
    IntGrid();
    InitGridHead();
}

void frmQryMoneyDep::feeKind_Click(QCheckBox*)
{
    if (!ChkCost->isChecked() && !chkCharge->isChecked()) {
        MsgBox(QStringLiteral("至少应选择一个费用！"), vbCritical, QStringLiteral("警告"));
        // Unchecking the last box re-checks 实收, so a table always has at least one kind.
        chkCharge->setChecked(true);
    }
    // The column layout depends on the kinds, so the classes are reloaded and the table rebuilt.
    IntGrid();
    InitGridHead();
}

void frmQryMoneyDep::cmdQuery_Click()
{
    // A family chosen without leaving the list is loaded before the query.
    bool cancel = false;
    cboCountClass_Validate(cancel);
    // The old results are cleared before the checks, so a refused query leaves an empty table.
    ClearGrid();
    // An end before the start is stopped here with a message; workloadCallText would otherwise
    // raise error 5.
    if (DTPEnd->dateTime() < DTPStart->dateTime()) {
        MsgBox(QStringLiteral("统计时间的终止时间不能早于起始时间，请重新选择"), vbExclamation, QStringLiteral("提示"));
        DTPEnd->setFocus();
        return;
    }
    // An empty code asks before querying the whole hospital. Yes stores "%" in the tag, which
    // later queries keep without asking again.
    if (Trim(queryDept()).isEmpty()) {
        if (MsgBox(QStringLiteral("没有输入科室，将查询全院的医生工作量，查询时间会较长，是否继续！"),
                   vbYesNo + vbInformation, QStringLiteral("提示"))
            != vbYes)
            return;
        setBoxTag(txtDept, QStringLiteral("%"));
    }
    std::optional<AppError> failure;
    {
        // An amount of a line that cannot be read is left out of its sum and
        // told once, naming the lines' department and period; the table
        // shows the rest.
        StoredFaultsTold faults(windowTitle(), [this] { return linesNamed(); });
        WaitCursor wait;
        // Lets the cleared grid and the wait pointer show before the query blocks the window.
        QApplication::processEvents();
        failure = QueryWorkload(DTPStart->dateTime(), DTPEnd->dateTime());
    }
    // Told once the pointer is back; the workload queries tell a failure in
    // a box of their own, without a log line.
    if (failure)
        MsgBox(failure->Description, vbOKOnly);
    // Only the three heading rows left means no result row, which is also the case after an early
    // failure.
    if (table_->rows() <= WorkloadTable::FirstResultRow)
        MsgBox(QStringLiteral("没有找到符合条件的记录！"), vbInformation, QStringLiteral("提示"));
    else
        grdDetail->setRowHidden(2, true);
}

QString frmQryMoneyDep::linesNamed() const
{
    const QString dept = Trim(queryDept());
    const QString side = OptPerform->isChecked() ? QStringLiteral("执行科室") : QStringLiteral("开单科室");
    // Example: performing side with code 0101 gives 执行科室, then the department name and (0101),
    // then the period; "%" reads 全院.
    const QString whose = dept == QLatin1String("%")
        ? QStringLiteral("全院")
        : side + QStringLiteral("%1(%2)").arg(Trim(GetDeptName(dept)), dept);
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return whose + QStringLiteral("%1至%2的费用明细")
                       .arg(DTPStart->dateTime().toString(format), DTPEnd->dateTime().toString(format));
}

// Returns the failure instead of showing it, so cmdQuery can tell it once the wait pointer and the
// stored-fault scope are gone.
std::optional<AppError> frmQryMoneyDep::QueryWorkload(const QDateTime& start, const QDateTime& end)
{
    WorkloadRequest request;
    request.start = start;
    request.end = end;
    request.performingSide = OptPerform->isChecked();
    request.deptCode = Trim(queryDept());
    request.kind = kindText();
    const QString chargeType = Trim(CobClassName->currentText());
    // 全部 becomes "%", every charge type, in the call.
    request.chargeType = chargeType == QStringLiteral("全部") ? QStringLiteral("%") : chargeType;
    request.family = Trim(cboCountClass->currentText());
    bool finished = false;
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("QueryWorkload"), kWorkloadWindow);
        Recordset rows = sql->ExecuteProcedure(workloadCallText(request));
        table_->putStatistics(rows);
        // Receipt counts are fetched only for settled fees; for other kinds the receipt column
        // stays as the table made it.
        if (request.kind == QLatin1String("Self")) {
            Recordset counts = sql->ExecuteProcedure(receiptCountCallText(request));
            table_->putReceiptCounts(counts);
        }
        // finish runs only with result rows. The flag decides the grid's fixed rows and merging.
        if (table_->rows() > WorkloadTable::FirstResultRow) {
            table_->finish([](const QString& code) { return GetDeptName(code); });
            finished = true;
        }
        showTable(finished);
        return std::nullopt;
    } catch (...) {
        // On failure the grid shows, unfinished, the rows put before the error.
        showTable(false);
        return currentError();
    }
}

void frmQryMoneyDep::cmdPrint_Click()
{
    FlexGrid& g = *grdDetail;
    // Three rows or fewer is only the heading, so there is nothing to print.
    if (g.Rows() <= 3)
        return;
    // The grid's colours and column states are changed for paper, and restore puts them back
    // afterwards.
    const QColor gridColor = g.GridColor();
    const QColor gridColorFixed = g.GridColorFixed();
    const int lastRow = g.Rows() - 1;
    const int lastCol = g.Cols() - 1;
    QColor leadBack, topBack;
    bool prepared = false;
    // restore acts only once preparation has begun. It swallows its own failures so that the
    // original error still reaches ShowError.
    auto restore = [&] {
        if (!prepared)
            return;
        try {
            g.setCellBackColor(0, 0, lastRow, 2, leadBack);
            g.setCellBackColor(0, 0, 2, lastCol, topBack);
            g.setCellBackColor(2, 2, 2, lastCol, toQColor(kHighlightText));
            g.setGridColor(gridColor);
            g.setGridColorFixed(gridColorFixed);
            for (int c = 3; c <= lastCol; ++c)
                g.setColHidden(c, false);
            // Column 0 is not unhidden, since it is hidden on screen as well.
            g.setColHidden(1, false);
        } catch (...) {
        }
    };
    try {
        prepared = true;
        // Columns without an amount in the grand total stay off the paper.
        for (int c = 3; c <= lastCol; ++c)
            if (!table_->hasTotal(c))
                g.setColHidden(c, true);
        leadBack = g.Cell(flexcpBackColor, 0, 0).value<QColor>();
        topBack = g.Cell(flexcpBackColor, 0, 0).value<QColor>();
        g.setCellBackColor(0, 0, lastRow, 2, toQColor(kHighlightText));
        g.setCellBackColor(0, 0, 2, lastCol, toQColor(kHighlightText));
        g.setCellBackColor(2, 2, 2, lastCol, toQColor(kHighlightText));
        g.setGridColor(toQColor(kTooltipText));
        g.setGridColorFixed(toQColor(kTooltipText));
        // Department names are left off the paper; the header names the department from txtDept.
        g.setColHidden(1, true);
        const QString from = DTPStart->dateTime().toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
        const QString to = DTPEnd->dateTime().toString(QStringLiteral("yy-MM-dd HH:mm:ss"));

        auto preview = std::make_unique<FrmPrintPre>(this);
        // The page head carries the period with two-digit years.
        preview->PageHead = QStringLiteral("统计时间：") + from + QStringLiteral("-") + to;
        PrintSurface& p = preview->vsPrint();
        p.setPaperSize(8);
        p.setMarginLeft(400);
        p.setFontSize(14);
        p.setFontName(QStringLiteral("黑体"));
        p.setPaperWidth(15000);
        p.setPaperHeight(15500);
        p.setOrientation(1);
        p.StartDoc();
        p.setTextAlign(1);
        p.setFontSize(14);
        p.setFontName(QStringLiteral("黑体"));
        p.setFontBold(true);
        // The header is the department's shown name, the title and the settlement-status caption.
        p.setHeader(QStringLiteral("|") + txtDept->text() + QStringLiteral("住院病人费用统计") + QStringLiteral("——")
                    + kindCaption() + QStringLiteral("\r\n"));
        p.setFontSize(11);
        p.setFontName(QStringLiteral("宋体"));
        p.setTextAlign(7);
        // The grid is printed in its current state, with the columns hidden and colours changed
        // above.
        p.RenderControl(g);
        p.EndDoc();
        preview->exec();
        preview.reset();
        restore();
    } catch (...) {
        restore();
        ShowError(currentError());
    }
}

void frmQryMoneyDep::CmdOutToExcel_Click()
{
    WaitCursor wait;
    try {
        // The table as the grid shows it, amounts and counts as numbers so
        // that the spreadsheet adds them up.
        const WorkloadTable& t = *table_;
        WorkbookSheet sheet(QStringLiteral("sheet1"));
        for (int r = 0; r < t.rows(); ++r)
            for (int c = 1; c < t.cols(); ++c) {
                if (const std::optional<Currency> number = t.number(r, c))
                    sheet.setDecimal(r + 1, c, *number);
                else
                    sheet.setText(r + 1, c, t.text(r, c));
            }
        const QString folder = userDataFolder() + QStringLiteral("/导出");
        // If the folder cannot be made, or the write fails, the export stops without a message.
        if (!makePrivateFolder(folder))
            return;
        const QString path = folder + QStringLiteral("/科室医生工作量统计-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral(".xlsx");
        if (!writeNewWorkbook(path, {sheet}))
            return;
        // The path is remembered only after a successful write.
        lastExport_ = path;
        // The normal pointer comes back before the file is opened.
        wait.restore();
        openExportedFile(path, windowTitle());
    } catch (...) {
        // The export skips what fails without a message.
    }
}
