/*
 * Finds an inpatient by bed number or patient id, lists the prescriptions dispensed to them
 * between two dates (Chinese or Western kind) in a grid with quantity and amount totals, and
 * prints that list through a preview. Leaving the bed or id box runs a validation that loads
 * patient_ and fills the read-only header. The query needs a loaded patient and writes the grid,
 * and printing reads the grid back, so it prints only what the last query showed. Switching the
 * prescription kind empties the grid because the visible columns and the print layout depend on
 * it.
 */
#include "pharmacy/windows/frmPrescPrint.h"

#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/PatientBoxes.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "pharmacy/DispensedPrescriptions.h"
#include "pharmacy/windows/PharmacyWidgets.h"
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
#include "servers/SQLExcute.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace DP = DispensedPrescriptions;

namespace {

// The column order follows the DP column indices, and kFields names the procedure field for each
// index in the same order.
constexpr GridColumn kColumns[] = {
    {.heading = "开单医生", .width = 1000, .alignment = flexAlignLeftCenter},
    {.heading = "处方号", .width = 1200, .alignment = flexAlignLeftCenter},
    {.heading = "处方日期", .width = 1600, .alignment = flexAlignLeftCenter},
    {.heading = "药品名称", .width = 2000, .alignment = flexAlignLeftCenter},
    {.heading = "规格", .width = 1000, .alignment = flexAlignLeftCenter},
    {.heading = "单位", .width = 600, .alignment = flexAlignLeftCenter},
    {.heading = "数量", .width = 900, .alignment = flexAlignRightCenter},
    {.heading = "金额", .width = 1000, .alignment = flexAlignRightCenter},
    {.heading = "剂数", .width = 1000, .alignment = flexAlignLeftCenter},
    {.heading = "用量", .width = 1000, .alignment = flexAlignLeftCenter},
    {.heading = "用法", .width = 1500, .alignment = flexAlignLeftCenter},
    {.heading = "中医主症", .width = 1000, .alignment = flexAlignLeftCenter},
    {.heading = "中医用法", .width = 1000, .alignment = flexAlignLeftCenter},
};
static_assert(std::size(kColumns) == DP::Cols);

// The fields of the procedure's rows, by column.
const char* const kFields[DP::Cols] = {"Order_Doctor", "PrescNo", "PrescDate", "phamName", "packagespec",
                                   "PackageUint", "Quantity", "Charges", "Reprtition", "Dosage",
                                   "Frequency", "ZYZZ", "ZYYF"};

} // namespace

frmPrescPrint* frmPrescPrint::sharedInstance()
{
    return sharedWindow<frmPrescPrint>();
}

// The patient, header, grid and both lookup boxes are cleared, while the chosen dates stay.
void frmPrescPrint::openAsNew()
{
    patient_ = LoadedPatient();
    ClearALL();
    mskBedNo->clear();
    mskPatientID->clear();
    focusWithTextSelected(mskBedNo);
}

frmPrescPrint::frmPrescPrint(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPrescPrint"));
    setWindowTitle(QStringLiteral("已发药处方打印"));

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    mskBedNo = namedLineEdit(Frame2, "mskBedNo");
    mskPatientID = namedLineEdit(Frame2, "mskPatientID");
    txtName = readOnlyBox(Frame2, "txtName");
    txtSex = readOnlyBox(Frame2, "txtSex");
    Label14 = new QLabel(Frame2);
    Label14->setObjectName(QStringLiteral("Label14"));
    // The charge type shows in a box like the other patient fields, and its
    // caption's Alt letter (or a click) reaches it, to select and copy.
    Label14->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Label14->setTextInteractionFlags(Qt::TextSelectableByMouse);
    txtPassDept = readOnlyBox(Frame2, "txtPassDept");
    txtDoctor = readOnlyBox(Frame2, "txtDoctor");
    dtStartDate = namedDateBox(Frame2, "dtStartDate");
    dtEndDate = namedDateBox(Frame2, "dtEndDate");
    OptZY = namedControl<QRadioButton>(Frame2, "OptZY", QStringLiteral("中医处方"));
    // A new window starts on Chinese prescriptions.
    OptZY->setChecked(true);
    OptXY = namedControl<QRadioButton>(Frame2, "OptXY", QStringLiteral("西医处方"));
    chkCFQ = namedControl<QCheckBox>(Frame2, "chkCFQ", QStringLiteral("小处方"));
    cmdQuary = namedControl<QPushButton>(Frame2, "cmdQuary", QStringLiteral("查询(&Q)"));
    cmdPrint = namedControl<QPushButton>(Frame2, "cmdPrint", QStringLiteral("打印(&P)"));
    cmdQP = namedControl<QPushButton>(Frame2, "cmdQP", QStringLiteral("清屏(&C)"));
    cmdExit = namedControl<QPushButton>(Frame2, "cmdExit", QStringLiteral("退出(&X)"));
    vsDetail = new FlexGrid(this);
    vsDetail->setObjectName(QStringLiteral("vsDetail"));

    auto* g = new QGridLayout(Frame2);
    addLabelledRow(g, 0, 0, QStringLiteral("床号(&B):"), mskBedNo);
    addLabelledRow(g, 0, 2, QStringLiteral("姓名(&N):"), txtName);
    addLabelledRow(g, 0, 4, QStringLiteral("性别(&S):"), txtSex);
    addLabelledRow(g, 0, 6, QStringLiteral("费别(&F):"), Label14);
    addLabelledRow(g, 1, 0, QStringLiteral("病人ID(&I):"), mskPatientID);
    addLabelledRow(g, 1, 2, QStringLiteral("经转科室(&D):"), txtPassDept, 3);
    addLabelledRow(g, 1, 6, QStringLiteral("经治医生(&Y):"), txtDoctor);
    addLabelledRow(g, 2, 0, QStringLiteral("取药日期(&T):"), dtStartDate);
    addLabelledRow(g, 2, 2, QStringLiteral("至(&E)"), dtEndDate);
    g->addWidget(OptZY, 2, 4);
    g->addWidget(OptXY, 2, 5);
    g->addWidget(chkCFQ, 2, 6);
    g->addWidget(cmdQuary, 0, 8);
    g->addWidget(cmdPrint, 0, 9);
    g->addWidget(cmdQP, 1, 8);
    g->addWidget(cmdExit, 1, 9);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame2);
    layout->addWidget(vsDetail, 1);
    resize(twipsToPixels(12765), twipsToPixels(8520));

    setTabChain({txtPassDept, txtDoctor, txtName, txtSex, cmdQuary, cmdPrint, cmdQP, cmdExit, vsDetail, mskBedNo,
                 dtStartDate, dtEndDate, mskPatientID, OptZY, OptXY, chkCFQ});

    // Enter after a bed or an id moves on, and the patient loads, as in
    // every window with a bed box.
    enterMovesFocus(this);
    // Leaving either box runs its lookup, and 退出 does not trigger that validation, so the window
    // can close while a bed box holds text that matches no patient.
    guard_ = new ValidateGuard(this);
    guard_->add(mskBedNo, [this](bool& cancel) { mskBedNo_Validate(cancel); });
    guard_->add(mskPatientID, [this](bool& cancel) { mskPatientID_Validate(cancel); });
    ValidateGuard::setCausesValidation(cmdExit, false);

    // Changing the kind drops the listed rows, because the grid's columns and totals were built
    // for the previous kind.
    connect(OptZY, &QRadioButton::clicked, this, &frmPrescPrint::clearRows);
    connect(OptXY, &QRadioButton::clicked, this, &frmPrescPrint::clearRows);
    connect(cmdQuary, &QPushButton::clicked, this, &frmPrescPrint::cmdQuary_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrescPrint::cmdPrint_Click);
    connect(cmdQP, &QPushButton::clicked, this, &frmPrescPrint::ClearALL);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    // The grid is laid out once here, and ClearALL then leaves it with only the header row.
    Init();
    ClearALL();
    // The nurse starts with the bed number, whatever Tab walks first.
    mskBedNo->setFocus(Qt::OtherFocusReason);
}

frmPrescPrint::~frmPrescPrint() = default;

void frmPrescPrint::Init()
{
    vsDetail->setRows(1);
    vsDetail->setFixedRows(1);
    vsDetail->setFixedCols(0);
    setGridColumns(*vsDetail, kColumns);
    vsDetail->setEditable(0);
    vsDetail->setSelectionMode(1);
    // Only the header row is centred, and body cells keep the alignment of their column.
    vsDetail->setCellAlignment(0, 0, 0, DP::Cols - 1, flexAlignCenterCenter);
    // A prescription's doctor, number and date show once over its lines.
    vsDetail->setMergeCells(3);
    for (int c : {DP::Doctor, DP::PrescNo, DP::PrescDate})
        vsDetail->setMergeCol(c, true);
}

void frmPrescPrint::clearRows()
{
    // Subtotal rows are removed before the grid is cut back to its header.
    vsDetail->Subtotal(flexSTClear);
    vsDetail->setRows(1);
}

void frmPrescPrint::ClearALL()
{
    for (QLineEdit* box : {txtName, txtSex, txtPassDept, txtDoctor})
        box->clear();
    Label14->clear();
    clearRows();
}

// fillBed is true after a lookup by id, so the bed box shows the patient's bed. The date range
// resets to run from the admission date to today.
void frmPrescPrint::showPatient(const LoadedPatient& p, bool fillBed)
{
    patient_ = p;
    if (fillBed)
        mskBedNo->setText(p.bedNo);
    showPatientIn({.name = txtName, .sex = txtSex, .patientId = mskPatientID, .doctor = txtDoctor, .dept = txtPassDept},
                  p);
    Label14->setText(p.chargeType);
    dtStartDate->setDate(p.admissionTime.date());
    dtEndDate->setDate(QDate::currentDate());
}

// An empty bed box changes nothing. Otherwise the header and rows are cleared first, so a bed that
// matches no patient leaves an empty screen.
void frmPrescPrint::mskBedNo_Validate(bool& cancel)
{
    if (mskBedNo->text().isEmpty())
        return;
    ClearALL();
    loadPatient(true, cancel);
}

void frmPrescPrint::mskPatientID_Validate(bool& cancel)
{
    // The header and the list stay until the id finds a patient.
    if (mskPatientID->text().isEmpty())
        return;
    loadPatient(false, cancel);
}

// When no patient matches, patient_ is reset and cancel is set for the guard, which stops the
// query until a valid lookup.
void frmPrescPrint::loadPatient(bool byBed, bool& cancel)
{
    guarded([&] {
        const std::optional<LoadedPatient> found = patientOfBoxes(byBed, *mskBedNo, *mskPatientID);
        if (!found) {
            patient_ = LoadedPatient();
            cancel = true;
            return;
        }
        // A lookup by bed keeps the bed as typed, and a lookup by id fills the bed box from the
        // patient.
        showPatient(*found, !byBed);
    });
}

void frmPrescPrint::cmdQuary_Click()
{
    // Both lookup paths put text in the bed box (typed, or filled from the patient), so a loaded
    // patient also passes the bed check.
    if (mskBedNo->text().isEmpty() || !patient_.isLoaded())
        return;
    const bool chinese = OptZY->isChecked();
    // A line's quantity or amount that cannot be read shows blank, out of
    // the totals; the patient's other lines are listed all the same.
    StoredFaultsTold faults(windowTitle(), [this] { return patientNamed(patient_); });
    guarded([&] {
        WaitCursor wait;
        std::unique_ptr<SQLExcute> sql = createOrRaise<SQLExcute>(QStringLiteral("cmdQuary_Click"));
        Recordset rs = sql->ExecuteSQLText(DP::statement(patient_.patientId, dtStartDate->date(), dtEndDate->date(), chinese));
        // An empty result shows a message and leaves the grid as it was, because the rows are
        // cleared only after this check.
        if (rs.Eof()) {
            MsgBox(QStringLiteral("该病人没有处方!"), vbCritical, QStringLiteral("处方查询"));
            return;
        }
        clearRows();
        // Redrawing is switched off while the rows are filled and switched back on before the
        // totals are added.
        vsDetail->setRedraw(false);
        for (; !rs.Eof(); rs.MoveNext()) {
            // Each record becomes a new last row, starting at row 1 after the header.
            const int row = vsDetail->Rows();
            vsDetail->setRows(row + 1);
            for (int c = 0; c < DP::Cols; ++c) {
                const QVariant value = rs.Fields(QString::fromLatin1(kFields[c])).Value();
                // A line without a value shows an empty cell; the list goes on.
                if (value.isNull() || (c == DP::PrescDate && isNoDate(value)))
                    continue;
                // Charges are shown with two decimals, so 12.5 becomes "12.50", and every other
                // field is shown as its plain text.
                vsDetail->setTextMatrix(row, c, c == DP::Charges ? Format(value, QStringLiteral("##0.00")) : CStr(value));
            }
        }
        vsDetail->setRedraw(true);
        // The Doses, MainSymptom and Usage columns show only for Chinese prescriptions, and Dosage
        // and Frequency only for Western ones.
        for (int c : {DP::Doses, DP::MainSymptom, DP::Usage})
            vsDetail->setColHidden(c, !chinese);
        for (int c : {DP::Dosage, DP::Frequency})
            vsDetail->setColHidden(c, chinese);
        // Group -1 gives one total over all rows, labelled 合计 and placed below, for the Quantity
        // column and the Charges column, each with its own number format.
        vsDetail->setSubtotalPosition(flexSTBelow);
        const QColor yellow(255, 255, 192);
        vsDetail->Subtotal(flexSTSum, -1, DP::Quantity, QStringLiteral("#,###,##0"), yellow, QColor(), true,
                           QStringLiteral("合计"));
        vsDetail->Subtotal(flexSTSum, -1, DP::Charges, QStringLiteral("#,###,##0.00"), yellow, QColor(), true,
                           QStringLiteral("合计"));
    });
}

void frmPrescPrint::cmdPrint_Click()
{
    // A grid holding only its header prints nothing.
    if (vsDetail->Rows() <= 1)
        return;
    // No layout of its own exists for a small prescription: nothing is drawn.
    if (chkCFQ->isChecked())
        return;
    showPrintOut(this, [&](FrmPrintPre& preview) -> PrintSurface& {
        const bool chinese = OptZY->isChecked();
        DP::Rows drugRows, allRows;
        // allRows keeps the subtotal rows and drugRows drops them. The Western table prints
        // allRows, so its totals print too, while each Chinese table is built from drug lines
        // only.
        for (int r = 1; r < vsDetail->Rows(); ++r) {
            const QStringList cells = gridRowTexts(*vsDetail, r, DP::Cols);
            allRows.push_back(cells);
            if (!vsDetail->IsSubtotal(r))
                drugRows.push_back(cells);
        }

        // The page title is the hospital name followed by a line naming the sheet as Chinese (中药)
        // or Western (西药) medicine.
        PrintSurface& p = startPrintOut(
            preview, DP::pageHead(patient_.patientId, txtName->text(), txtPassDept->text()),
            QLatin1Char('|') + gSysParam.Hospital + QStringLiteral("\r\n")
                + (chinese ? QStringLiteral("住院处方明细单(中药)") : QStringLiteral("住院处方明细单(西药)"))
                + QStringLiteral("\r\n"),
            false);
        if (chinese) {
            for (const DP::Rows& body : DP::chineseBodies(drugRows)) {
                // r is the last index of the body: a body of 4 rows gives r = 3, so rows 0 to 3
                // get 0.25in and row 4 gets 0.3in.
                const int r = int(body.size()) - 1;
                p.StartTable();
                p.AddTable(QString::fromUtf8(DP::ChineseFormat), QString(), body, 0, 0, false);
                p.setTableCell(tcFontSize, 9);
                p.setTableCell(tcRowHeight, 0, 0, r, 5, QStringLiteral("0.25in"));
                p.setTableCell(tcRowHeight, r + 1, 0, r + 1, 5, QStringLiteral("0.3in"));
                p.setTableCell(tcRowBorder, 0, 0, 1, 5, 1);
                // Each body returned by chineseBodies becomes its own table on the surface, with
                // the same font size, row heights and border.
                p.setTableBorder(4);
                p.EndTable();
            }
        } else {
            // The ranges below use the grid's row count, which includes its header row, as their
            // last row.
            const int rows = vsDetail->Rows();
            p.StartTable();
            p.AddTable(QString::fromUtf8(DP::WesternFormat), QString::fromUtf8(DP::WesternHeader), DP::westernBody(allRows), 0, 0,
                       true);
            // Columns count from 0 on this surface: the header row centred,
            // the body left, 数量 and 金额 right.
            p.setTableCell(tcAlign, 0, 0, 0, 11, 7);
            p.setTableCell(tcAlign, 1, 0, rows, 8, 6);
            p.setTableCell(tcAlign, 1, 5, rows, 6, 8);
            p.setTableCell(tcRowHeight, 0, 0, rows, 8, QStringLiteral("0.32in"));
            p.EndTable();
        }
        return p;
    });
}
