/*
 * A window that chooses whose fees to print (the whole ward from gBedPatients, or given beds or
 * patient ids), over one day or a range, as the class summary or the detail list. On OK the
 * choices are copied into members; days, GetPatients and linesNamed read those members and never
 * the widgets. The print then runs inside guarded. printFees is shared by both print-outs. It
 * picks the patients, runs one procedure call for all of them, and draws its rows onto a new modal
 * preview. It tells any unreadable amounts and then shows the preview.
 */
#include "order_print/windows/FrmDayPrint.h"

#include "core/BedPatients.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "db/Recordset.h"
#include "order_print/windows/FeeListDocuments.h"
#include "platform/DialogParts.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <QButtonGroup>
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

using namespace FeeList;

namespace {

// A radio button with the object name given; these names are the ones the window's parts go by.
QRadioButton* option(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A date picker that shows dates as yyyy-MM-dd and opens a calendar popup.
QDateEdit* datePicker(const char* name, QWidget* parent)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    keepRoomForDate(picker);
    return picker;
}

} // namespace

// Builds the widgets and layouts first, then wires the toggles, then sets the defaults through
// Form_Load, and only then fixes the window's size.
FrmDayPrint::FrmDayPrint(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmDayPrint"));
    setWindowTitle(QStringLiteral("病人费用清单打印"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(11.25);
    setFont(font);

    OptAll = option(QStringLiteral("全部病人"), "OptAll", this);
    OptOne = option(QStringLiteral("指定病人"), "OptOne", this);
    ExamChk = new QCheckBox(QStringLiteral("打印检查化验组合项目"), this);
    ExamChk->setObjectName(QStringLiteral("ExamChk"));
    // OptAll and OptOne are joined in a group; each of the other radio pairs is the only pair in
    // its frame, so Qt's own exclusivity within a parent covers them.
    auto* who = new QButtonGroup(this);
    who->addButton(OptAll);
    who->addButton(OptOne);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    QFont small(QStringLiteral("宋体"));
    small.setPointSizeF(9);
    Frame1->setFont(small);
    OptBed = option(QStringLiteral("床号"), "OptBed", Frame1);
    OptPat = option(QStringLiteral("病人ID"), "OptPat", Frame1);
    TxtBed = namedLineEdit(Frame1, "TxtBed");
    TxtBed->setAccessibleName(QStringLiteral("床号或病人ID"));
    // The &B in the label gives TxtBed its shortcut through setBuddy.
    Label2 = new QLabel(QStringLiteral("输入床号、病人ID号(&B)  以\"，\"分开:如 3，6"), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont hint(QStringLiteral("宋体"));
    hint.setPointSizeF(10.5);
    Label2->setFont(hint);
    Label2->setBuddy(TxtBed);
    auto* input = new QGridLayout(Frame1);
    input->addWidget(OptBed, 0, 0);
    input->addWidget(OptPat, 1, 0);
    input->addWidget(TxtBed, 0, 1, 2, 1);
    input->addWidget(Label2, 2, 0, 1, 2);

    Frame2 = new QGroupBox(QStringLiteral("时间"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    OptDay = option(QStringLiteral("指定日期"), "OptDay", Frame2);
    OptDayS = option(QStringLiteral("指定区间"), "OptDayS", Frame2);
    dtStartDate = datePicker("dtStartDate", Frame2);
    dtEndDate = datePicker("dtEndDate", Frame2);
    dtStartDate->setAccessibleName(QStringLiteral("开始日期"));
    dtEndDate->setAccessibleName(QStringLiteral("结束日期"));
    auto* time = new QGridLayout(Frame2);
    time->addWidget(OptDay, 0, 0);
    time->addWidget(dtStartDate, 0, 1);
    time->addWidget(OptDayS, 1, 0);
    time->addWidget(dtEndDate, 1, 1);

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    OptSum = option(QStringLiteral("分类"), "OptSum", Frame3);
    OptDetail = option(QStringLiteral("明细"), "OptDetail", Frame3);
    auto* kind = new QVBoxLayout(Frame3);
    kind->addWidget(OptSum);
    kind->addWidget(OptDetail);

    cmdOK = new QPushButton(QStringLiteral("[&O]确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdExit = new QPushButton(QStringLiteral("[&X]退出"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdOK->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(OptAll);
    top->addWidget(OptOne);
    top->addStretch();
    top->addWidget(ExamChk);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame2);
    bottom->addWidget(Frame3);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Frame1);
    layout->addLayout(bottom);

    // Tab order follows the frames top to bottom, then the buttons; the top row comes last.
    setTabChain({OptBed, OptPat, TxtBed, OptDay, dtStartDate, OptDayS, dtEndDate, OptSum, OptDetail, cmdOK,
                 cmdExit, ExamChk, OptOne, OptAll});
    enterMovesFocus(this);

    // Each toggle keeps a dependent widget's enabled state in step: the patient input only for
    // given patients, the end date only for a range.
    connect(OptAll, &QRadioButton::toggled, this, [this](bool on) { Frame1->setEnabled(!on); });
    connect(OptDay, &QRadioButton::toggled, this, [this](bool on) { dtEndDate->setEnabled(!on); });
    // The tick stays while the summary is chosen; only the detail list reads it.
    connect(OptSum, &QRadioButton::toggled, this, [this](bool on) { ExamChk->setEnabled(!on); });
    connect(cmdOK, &QPushButton::clicked, this, &FrmDayPrint::cmdOK_Click);
    connect(cmdExit, &QPushButton::clicked, this, &FrmDayPrint::cmdExit_Click);

    Form_Load();
    makeFixedSizeDialog(this);
}

FrmDayPrint::~FrmDayPrint() = default;

FrmDayPrint* FrmDayPrint::sharedInstance()
{
    return sharedWindow<FrmDayPrint>();
}

// Reopening clears the typed beds or ids and puts every choice back to its default.
void FrmDayPrint::openAsNew()
{
    TxtBed->clear();
    Form_Load();
}

void FrmDayPrint::Form_Load()
{
    // The enabled states are set outright as well, since checking a button that is already checked
    // sends no toggled signal to the lambdas above.
    OptAll->setChecked(true);
    Frame1->setEnabled(false);
    OptBed->setChecked(true);
    OptDay->setChecked(true);
    // Both dates default to yesterday; the end date stays disabled until a range is chosen.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    dtStartDate->setDate(yesterday);
    dtEndDate->setDate(yesterday);
    dtEndDate->setEnabled(false);
    OptSum->setChecked(true);
    ExamChk->setChecked(false);
    ExamChk->setEnabled(false);
}

void FrmDayPrint::cmdOK_Click()
{
    // A snapshot of the choices; the print works from these members for its whole run.
    AllPatients = OptAll->isChecked();
    ByBed = OptBed->isChecked();
    PatientInput = TxtBed->text().trimmed();
    OneDay = OptDay->isChecked();
    StartDate = dtStartDate->dateTime();
    EndDate = dtEndDate->dateTime();
    // Any error raised while reading or drawing is reported by guarded, so no preview is left half
    // made.
    guarded([&] {
        if (OptSum->isChecked()) {
            PrintSummary();
        } else {
            // The detail procedure is chosen anew on every click, from the stored setting and the
            // current tick.
            SelectDetailProc();
            PrintDetail();
        }
    });
}

void FrmDayPrint::cmdExit_Click()
{
    close();
}

FeeDays FrmDayPrint::days() const
{
    // For one day only the start date counts; EndDate is still carried along.
    return FeeDays{OneDay, StartDate.date(), EndDate.date()};
}

// All patients come from gBedPatients. Beds are matched against the same list, and ids are looked
// up one by one through lookupInPatient.
Selection FrmDayPrint::GetPatients() const
{
    if (AllPatients)
        return selectAll(gBedPatients);
    if (ByBed)
        return selectByBeds(gBedPatients, PatientInput);
    return selectByIds(PatientInput, lookupInPatient);
}

QString FrmDayPrint::linesNamed() const
{
    // The ward's name, or its code where the name is blank.
    const QString ward = Trim(gSysParam.Ward_Name).isEmpty() ? Trim(gSysParam.Ward_Code) : Trim(gSysParam.Ward_Name);
    const QString who =
        AllPatients ? QString() : (ByBed ? QStringLiteral(" 床号") : QStringLiteral(" 病人ID")) + PatientInput;
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QString when = OneDay ? StartDate.toString(format)
                                : StartDate.toString(format) + QStringLiteral("至") + EndDate.toString(format);
    // Names the fees in the fault message, as 病区, the ward, " 床号" or " 病人ID" with the typed text
    // when patients were given, and the date or "start至end".
    return QStringLiteral("病区%1%2 %3的费用").arg(ward, who, when);
}

void FrmDayPrint::tellNobodyFound()
{
    MsgBox(QStringLiteral("病人不存在，请重新输入！"), vbOKOnly, QStringLiteral("提示"));
    // Focus goes back to the input, with its text selected, only when given patients were asked
    // for and the input can take focus.
    if (!AllPatients && TxtBed->isEnabled()) {
        TxtBed->setFocus();
        TxtBed->selectAll();
    }
}

void FrmDayPrint::SelectDetailProc()
{
    // Any state other than Unchecked counts as ticked.
    DetailProc = detailProcedure(readDetailSetting(), ExamChk->checkState() != Qt::Unchecked);
}

template <class Read, class Draw>
void FrmDayPrint::printFees(const QString& procedure, Read read, Draw draw)
{
    // A bill line's amount that cannot be read is left out of the print-out,
    // told once before the preview shows.
    StoredValueFaults unreadable;
    // The wait cursor is put back before any message, so the message never shows under it.
    WaitCursor wait;
    const Selection selection = GetPatients();
    if (selection.empty()) {
        wait.restore();
        tellNobodyFound();
        return;
    }
    // One query for all the chosen patients. A failure goes to the caller's
    // report before any preview exists: never a list of patients without fees.
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("FrmDayPrint"));
    // One call text holds the list of ids and the first and last day of the range.
    const auto lines = read(*sql, callText(procedure, selection.idList(), days().first(), days().last()));
    // Every print is shown on a preview of its own, modal, and gone when closed.
    FrmPrintPre preview;
    // Drawing fills the preview's document; the wait cursor stays until it is done.
    draw(preview, selection, lines);
    wait.restore();
    // Unreadable amounts are told after drawing and before the preview opens.
    tellStoredFaults(unreadable, linesNamed(), windowTitle());
    preview.exec();
}

void FrmDayPrint::PrintSummary()
{
    printFees(
        SummaryProcedure, [](SQLExcute& sql, const QString& call) { return readClassSums(sql, call); },
        [&](FrmPrintPre& preview, const Selection& selection, const ClassSums& sums) {
            // More classes than NarrowClassLimit do not fit the narrow two-row block, so the wide
            // form is used.
            if (gInpClasses.count() > NarrowClassLimit)
                DrawWideSummarySheet(preview, selection.patients, sums, days());
            else
                DrawSummarySheet(preview, selection.patients, sums, days());
        });
}

void FrmDayPrint::PrintDetail()
{
    // The lines are made as the procedure hands its rows over: a ward's
    // week is tens of thousands of them.
    printFees(
        DetailProc, [](SQLExcute& sql, const QString& call) { return readItemLines(sql, call); },
        [&](FrmPrintPre& preview, const Selection& selection, const ItemLines& items) {
            // The time printed in the header is the moment of drawing.
            DrawDetailList(preview, selection.patients, items, days(), QDateTime::currentDateTime());
        });
}
