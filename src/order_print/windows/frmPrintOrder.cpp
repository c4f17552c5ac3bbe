/*
 * The order-sheet printing window: a patient header, print settings, choices of sheet and content,
 * a grid of the sheet's lines, and buttons to query, print, export and quit. Loading is deferred:
 * Form_Load runs once, on the first show or the first call that needs the controls, and fills the
 * header from what handOver stored. Leaving the bed or id box looks the patient up, and
 * showPatient and forgetPatient keep patient_, PatientID, VisitID, TheMrNo and the boxes in step,
 * clearing the grid each time. cmdQuery_Click reads lines into lines_, which the grid shows from
 * row 1; any change of choice or patient drops them. Printing builds a FrmPrintPre from the ticked
 * lines, the settings boxes store themselves as they change, and cmdDC_Click fills a workbook
 * template.
 */
#include "order_print/windows/frmPrintOrder.h"

#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/OrderSheetPaper.h"
#include "core/PatientBoxes.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "order_print/OrderSheetRules.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/GridRowSource.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "platform/Workbook.h"
#include "printing/FrmPrintPre.h"
#include "printing/OrderSheets.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"
#include "servers/SQLExcute.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString PrintOrderTitle = QStringLiteral("医嘱打印");

// A captioned frame holding the controls side by side.
QGroupBox* frameOf(QWidget* parent, const QString& caption, std::initializer_list<QWidget*> controls)
{
    auto* frame = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(frame);
    for (QWidget* c : controls)
        row->addWidget(c);
    return frame;
}

}  // namespace

frmPrintOrder* frmPrintOrder::sharedInstance()
{
    return sharedWindow<frmPrintOrder>();
}

frmPrintOrder::frmPrintOrder(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPrintOrder"));
    setWindowTitle(PrintOrderTitle);
    setWindowFlag(Qt::Window, true);

    // ---- patient header ----
    auto* header = new QGroupBox(this);
    mskBedNo = namedLineEdit(header, "mskBedNo");
    mskPatientID = namedLineEdit(header, "mskPatientID");
    for (QLineEdit* box : {mskBedNo, mskPatientID})
        box->setMaxLength(20);
    txtName = namedLineEdit(header, "txtName");
    txtSex = namedLineEdit(header, "txtSex");
    txtAge = namedLineEdit(header, "txtAge");
    txtMrNo = readOnlyBox(header, "txtMrNo");
    mskPrepays = readOnlyBox(header, "mskPrepays");
    mskCharges = readOnlyBox(header, "mskCharges");
    mskValidMoney = readOnlyBox(header, "mskValidMoney");
    txtDept = namedLineEdit(header, "txtDept");
    txtDiagonis = namedLineEdit(header, "txtDiagonis");
    txtDoctor = namedLineEdit(header, "txtDoctor");
    for (QLineEdit* money : {mskPrepays, mskCharges, mskValidMoney})
        money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layOutTextsOnceShown(this, {mskBedNo, mskPatientID, txtName, txtSex, txtAge, txtMrNo, mskPrepays, mskCharges,
                                mskValidMoney, txtDept, txtDiagonis, txtDoctor});
    auto* h = new QGridLayout(header);
    // Entries step by two columns (0, 2, 4, 6, 8) so each label sits beside its box; the two spans
    // let the diagnosis and doctor boxes cover the rest of their row.
    addLabelledRow(h, 0, 0, QStringLiteral("床号(&B):"), mskBedNo);
    addLabelledRow(h, 0, 2, QStringLiteral("病人ID(&I):"), mskPatientID);
    addLabelledRow(h, 0, 4, QStringLiteral("姓名(&N):"), txtName);
    addLabelledRow(h, 0, 6, QStringLiteral("性别(&E):"), txtSex);
    addLabelledRow(h, 0, 8, QStringLiteral("年龄(&A):"), txtAge);
    addLabelledRow(h, 1, 0, QStringLiteral("病案号(&M):"), txtMrNo);
    addLabelledRow(h, 1, 2, QStringLiteral("押金(&J):"), mskPrepays);
    addLabelledRow(h, 1, 4, QStringLiteral("支出金额(&Z):"), mskCharges);
    addLabelledRow(h, 1, 6, QStringLiteral("可用金额(&K):"), mskValidMoney);
    addLabelledRow(h, 1, 8, QStringLiteral("所在科室(&T):"), txtDept);
    addLabelledRow(h, 2, 0, QStringLiteral("诊断(&G):"), txtDiagonis, 5);
    addLabelledRow(h, 2, 6, QStringLiteral("经治医生(&Y):"), txtDoctor, 3);

    // ---- print settings ----
    Frame10 = new QGroupBox(QStringLiteral("打印设置"), this);
    Frame10->setObjectName(QStringLiteral("Frame10"));
    optA4 = namedControl<QRadioButton>(Frame10, "optA4", QStringLiteral("A4空打"));
    optK16 = namedControl<QRadioButton>(Frame10, "optK16", QStringLiteral("16开空打"));
    txtDYHS = namedLineEdit(Frame10, "txtDYHS");
    // As the buddy of txtDYHS, the label's &L shortcut moves focus to the line-count box.
    Label7 = buddyLabel(QStringLiteral("行数(&L)："), txtDYHS, Frame10);
    Label7->setObjectName(QStringLiteral("Label7"));
    cmdSave = namedControl<QPushButton>(Frame10, "cmdSave", QStringLiteral("保存(&S)"));
    chkHX = namedControl<QCheckBox>(Frame10, "chkHX", QStringLiteral("长期医嘱打横线"));
    chkZXSJ = namedControl<QCheckBox>(Frame10, "chkZXSJ", QStringLiteral("长期医嘱打印执行时间"));
    chkNotPrintNurse = namedControl<QCheckBox>(Frame10, "chkNotPrintNurse", QStringLiteral("不打印护士签名"));
    chkLSHX = namedControl<QCheckBox>(Frame10, "chkLSHX", QStringLiteral("临时医嘱打横线"));
    chkLZXSJ = namedControl<QCheckBox>(Frame10, "chkLZXSJ", QStringLiteral("临时医嘱打印执行时间"));
    chkNoPrintDoctor = namedControl<QCheckBox>(Frame10, "chkNoPrintDoctor", QStringLiteral("不打印医生签名"));
    chkZSSJ = namedControl<QCheckBox>(Frame10, "chkZSSJ", QStringLiteral("打印转抄栏"));
    chkZCZXSJ = namedControl<QCheckBox>(Frame10, "chkZCZXSJ", QStringLiteral("转抄医嘱打印执行时间"));
    chkZCHSQM = namedControl<QCheckBox>(Frame10, "chkZCHSQM", QStringLiteral("不打印转抄护士"));
    auto* s = new QGridLayout(Frame10);
    s->addWidget(optA4, 0, 0);
    s->addWidget(optK16, 0, 1);
    auto* lines = new QHBoxLayout;
    lines->addWidget(Label7);
    lines->addWidget(txtDYHS);
    s->addLayout(lines, 0, 2);
    s->addWidget(cmdSave, 0, 3);
    s->addWidget(chkHX, 1, 0);
    s->addWidget(chkZXSJ, 1, 1);
    s->addWidget(chkNotPrintNurse, 1, 2);
    s->addWidget(chkLSHX, 2, 0);
    s->addWidget(chkLZXSJ, 2, 1);
    s->addWidget(chkNoPrintDoctor, 2, 2);
    s->addWidget(chkZSSJ, 3, 0);
    s->addWidget(chkZCZXSJ, 3, 1);
    s->addWidget(chkZCHSQM, 3, 2);

    // ---- what is printed ----
    Frame6 = frameOf(this, QStringLiteral("打印内容"),
                     {optPrintYZ = namedControl<QRadioButton>(this, "optPrintYZ", QStringLiteral("医嘱")),
                      optPrintSSYZ = namedControl<QRadioButton>(this, "optPrintSSYZ", QStringLiteral("手术医嘱"))});
    // Option1[0] (长期) makes sheetType() 0 and Option1[1] (临时) makes it 1.
    Frame1 = frameOf(this, QStringLiteral("医嘱选项"),
                     {Option1[0] = namedControl<QRadioButton>(this, "Option1_0", QStringLiteral("长期")),
                      Option1[1] = namedControl<QRadioButton>(this, "Option1_1", QStringLiteral("临时"))});
    // With Option2[1] (续打) chosen, cmdQuery_Click unticks the lines already printed; 重打 leaves
    // every line as read.
    Frame2 = frameOf(this, QStringLiteral("打印方式"),
                     {Option2[0] = namedControl<QRadioButton>(this, "Option2_0", QStringLiteral("重打")),
                      Option2[1] = namedControl<QRadioButton>(this, "Option2_1", QStringLiteral("续打"))});
    // A checked 清洁打印 passes 0 to the orders call and an unchecked one passes 1.
    chkFlag = namedControl<QCheckBox>(this, "chkFlag", QStringLiteral("清洁打印"));
    comChildren = new QComboBox(this);
    comChildren->setObjectName(QStringLiteral("comChildren"));
    // The first item is empty and no item is current, so currentText() is empty and the calls get
    // no child number until the nurse picks 1 to 4.
    comChildren->addItems({QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4")});
    comChildren->setCurrentIndex(-1);
    Frame5 = frameOf(this, QStringLiteral("医嘱内容"),
                     {optQB = namedControl<QRadioButton>(this, "optQB", QStringLiteral("全部")),
                      optBR = namedControl<QRadioButton>(this, "optBR", QStringLiteral("病人")),
                      optXSE = namedControl<QRadioButton>(this, "optXSE", QStringLiteral("新生儿")), comChildren});

    cmdQuery = namedControl<QPushButton>(this, "cmdQuery", QStringLiteral("查询(&Q)"));
    cmdPrint = namedControl<QPushButton>(this, "cmdPrint", QStringLiteral("打印(&P)"));
    cmdDC = namedControl<QPushButton>(this, "cmdDC", QStringLiteral("导出(&D)"));
    cmdExit = namedControl<QPushButton>(this, "cmdExit", QStringLiteral("退出(&X)"));

    grdOrderList = new FlexGrid(this);
    grdOrderList->setObjectName(QStringLiteral("grdOrderList"));

    // Three columns of choices beside the print settings, the buttons in a
    // row of their own under them: the window fits a 1024-pixel screen.
    auto* choices = new QGridLayout;
    choices->addWidget(Frame6, 0, 0);
    choices->addWidget(Frame1, 0, 1);
    choices->addWidget(Frame2, 0, 2);
    choices->addWidget(Frame5, 1, 0, 1, 2);
    choices->addWidget(chkFlag, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdQuery, cmdPrint, cmdDC, cmdExit})
        buttons->addWidget(b);
    choices->addLayout(buttons, 2, 0, 1, 3);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Frame10);
    middle->addLayout(choices, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(middle);
    layout->addWidget(grdOrderList, 1);
    // 925 by 603 pixels: the drawn size in twips divided by 15.
    resize(13875 / 15, 9045 / 15);

    setTabChain({optPrintYZ, optQB, Option1[0], Option2[0], cmdQuery, mskBedNo, optA4, mskPatientID,
                 optPrintSSYZ, txtDoctor, txtDiagonis, txtName, txtSex, txtAge, txtDYHS, cmdSave, cmdExit, cmdDC,
                 cmdPrint, grdOrderList, chkFlag, comChildren});
    enterMovesFocus(this);

    // All three boxes are checked when focus leaves them; cmdExit causes no validation, so it
    // always closes the window.
    guard_ = new ValidateGuard(this);
    guard_->add(mskBedNo, [this](bool& cancel) { mskBedNo_Validate(cancel); });
    guard_->add(mskPatientID, [this](bool& cancel) { mskPatientID_Validate(cancel); });
    guard_->add(txtDYHS, [this](bool& cancel) { txtDYHS_Validate(cancel); });
    ValidateGuard::setCausesValidation(cmdExit, false);

    connect(cmdQuery, &QPushButton::clicked, this, [this] { cmdQuery_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDC, &QPushButton::clicked, this, [this] { cmdDC_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    // Lines read under one choice do not belong to another, so each choice clears the grid. Only
    // the button turned on reacts, so moving between two buttons clears once, not twice.
    for (QRadioButton* b : {optQB, optBR, optXSE, Option1[0], Option1[1], Option2[0], Option2[1]})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                onChoiceChanged();
        });
    connect(grdOrderList, &FlexGrid::AfterEdit, this, [this](int row, int col) { grdOrderList_AfterEdit(row, col); });
    connect(txtDYHS, &QLineEdit::textChanged, this, [this] { txtDYHS_Change(); });
    // The mode is stored as soon as it changes, except while loadSettings sets the buttons.
    // Choosing optK16 unchecks optA4, which fires here with on false and stores 2.
    connect(optA4, &QRadioButton::toggled, this, [this](bool on) {
        if (!loadingSettings_)
            OrderSheet::storeSetting(QStringLiteral("打印方式"), on ? 1 : 2);
    });
    // Every toggle stores 1 or 0 under the box's key, including the toggles loadSettings makes,
    // which write back the values just read.
    const std::pair<QCheckBox*, const char*> switches[] = {
        {chkHX, "长期医嘱打横线"},         {chkLSHX, "临时医嘱打横线"},   {chkZXSJ, "长期医嘱打印执行时间"},
        {chkLZXSJ, "临时医嘱打印执行时间"}, {chkNotPrintNurse, "不打印护士签名"}, {chkNoPrintDoctor, "不打印医生签名"},
        {chkZSSJ, "打印转抄栏"},           {chkZCHSQM, "不打印转抄护士"}, {chkZCZXSJ, "转抄医嘱打印执行时间"}};
    for (const auto& [box, key] : switches) {
        // The key is converted once per box and captured by value, so each handler keeps its own
        // key after the loop moves on.
        const QString k = QString::fromUtf8(key);
        connect(box, &QCheckBox::toggled, this, [k](bool on) { OrderSheet::storeSetting(k, on ? 1 : 0); });
    }
}

frmPrintOrder::~frmPrintOrder() = default;

void frmPrintOrder::showEvent(QShowEvent* event)
{
    // Loading before the base event means the boxes are filled before the window is first painted.
    ensureLoaded();
    QWidget::showEvent(event);
}

void frmPrintOrder::ensureLoaded()
{
    if (loaded_)
        return;
    // The flag is set before Form_Load runs, so any call back into ensureLoaded during loading
    // returns at once instead of loading again.
    loaded_ = true;
    Form_Load();
}

void frmPrintOrder::Form_Load()
{
    optQB->setChecked(true);
    loadSettings();
    // The bed, name and ward come from the hand-over; the id box takes this window's own
    // PatientID, which is empty until a lookup has run.
    mskBedNo->setText(ls_Bedno);
    mskPatientID->setText(PatientID);
    txtName->setText(ls_Xm);
    txtDept->setText(ls_Bq);
    optQB->setChecked(true);
    Option1[0]->setChecked(true);
    Option2[0]->setChecked(true);
    optPrintYZ->setChecked(true);
    // 新生儿 is not chosen yet, so the child number stays unavailable until onChoiceChanged enables
    // it.
    comChildren->setEnabled(false);
    // A failure while setting up the grid is handled inside guarded, so focus still goes to the
    // first choice.
    guarded([&] { InitOrderGrid(); });
    optPrintYZ->setFocus();
}

void frmPrintOrder::loadSettings()
{
    // Paper and lines default as at start-up (the paper is read first); what
    // the window shows is written back, so the start window and the preview
    // see the same.
    for (const OrderSheet::Setting& s : OrderSheet::printSettings()) {
        const QString key = QString::fromUtf8(s.key);
        // A missing paper defaults to DefaultOrderSheetPaper. A missing line count defaults by the
        // paper just read, e.g. defaultOrderSheetLines(1) on A4. Every other switch defaults to 0,
        // an unchecked box.
        const qint16 fallback = s.field == &SysParam::PrintMode    ? DefaultOrderSheetPaper
                                : s.field == &SysParam::PrintLines ? defaultOrderSheetLines(gSysParam.PrintMode)
                                                                   : 0;
        // Each setting names its gSysParam field as a member pointer, so one loop fills them all.
        gSysParam.*(s.field) = OrderSheet::storedSetting(key, fallback);
    }
    const bool a4 = gSysParam.PrintMode == 1;
    // The flag keeps optA4's handler from storing while both buttons are set; the mode is then
    // stored once, below.
    loadingSettings_ = true;
    optA4->setChecked(a4);
    optK16->setChecked(!a4);
    loadingSettings_ = false;
    OrderSheet::storeSetting(QStringLiteral("打印方式"), a4 ? 1 : 2);
    // The flag is already off here, so this text fires txtDYHS_Change, which stores the count
    // again if linesPerPage accepts it.
    txtDYHS->setText(QString::number(gSysParam.PrintLines));
    // linesTaken_ holds the last accepted count, which txtDYHS_Validate puts back in the store
    // when a typed count is refused.
    linesTaken_ = gSysParam.PrintLines;
    const std::pair<QCheckBox*, qint16> boxes[] = {
        {chkHX, gSysParam.LongRule},        {chkLSHX, gSysParam.TempRule},
        {chkZXSJ, gSysParam.LongExecTime},  {chkLZXSJ, gSysParam.TempExecTime},
        {chkNotPrintNurse, gSysParam.NoNurseSign}, {chkNoPrintDoctor, gSysParam.NoDoctorSign},
        {chkZSSJ, gSysParam.PrintCopyColumn}, {chkZCHSQM, gSysParam.NoCopyNurse},
        {chkZCZXSJ, gSysParam.CopyExecTime}};
    // A stored value other than 0 checks the box; the toggled handlers then write 1 or 0 back.
    for (const auto& [box, value] : boxes)
        box->setChecked(value != 0);
}

void frmPrintOrder::InitOrderGrid()
{
    FlexGrid& g = *grdOrderList;
    // One fixed heading row and no data rows until a query fills the grid.
    g.setFixedCols(0);
    g.setCols(OrderSheet::GridColumns);
    g.setRows(1);
    g.setFixedRows(1);
    g.setEditable(flexEDKbdMouse);
    g.setSelectionMode(flexSelectionByRow);
    g.setHighLight(flexHighlightAlways);
    const QStringList headings{QStringLiteral("打印"), QStringLiteral("日期"), QStringLiteral("时间"),
                               QStringLiteral("医嘱内容"), QStringLiteral("剂量"), QStringLiteral("用法"),
                               QStringLiteral("次数"), QStringLiteral("医生"), QStringLiteral("护士"),
                               QStringLiteral("停日期"), QStringLiteral("停时间"), QStringLiteral("停医生"),
                               QStringLiteral("停护士")};
    for (int c = 0; c < headings.size(); ++c) {
        g.setTextMatrix(0, c, headings[c]);
        g.setCellAlignment(0, c, 0, c, flexAlignCenterCenter);
    }
    // The tick column holds booleans, so the grid shows it as a check box the nurse can click.
    g.setColDataType(OrderSheet::ColTick, flexDTBoolean);
    const std::pair<int, int> widths[] = {{0, 600},  {1, 800},  {2, 800},  {3, 2000}, {4, 1400}, {5, 1000},
                                          {8, 1100}, {9, 800},  {10, 800}, {11, 1100}, {12, 1100}};
    // Widths are in twips; columns 6 and 7 keep the grid's default width.
    for (const auto& [c, w] : widths)
        g.setColWidth(c, w);
    // Columns from ColOrderNo through ColFreqDetail stay in the grid but out of view.
    for (int c = OrderSheet::ColOrderNo; c <= OrderSheet::ColFreqDetail; ++c)
        g.setColHidden(c, true);
}

void frmPrintOrder::clearGrid()
{
    // Back to the heading row alone. With lines_ gone, lineOfRow returns null and a print finds no
    // lines until the next query.
    grdOrderList->setRows(1);
    lines_.reset();
}

void frmPrintOrder::onChoiceChanged()
{
    clearGrid();
    // The child number applies only to 新生儿, so the box is enabled just while that is chosen.
    comChildren->setEnabled(optXSE->isChecked());
}

int frmPrintOrder::sheetType() const
{
    // 0 is long-term (长期) and 1 temporary (临时); the same value goes to the calls and to the
    // preview's P_Ls_clbz.
    return Option1[0]->isChecked() ? 0 : 1;
}

int frmPrintOrder::whose() const
{
    // 全部 gives 9, 病人 gives 1 and 新生儿 gives 2, the value passed as whose() to the calls and the
    // preview.
    return optQB->isChecked() ? 9 : optBR->isChecked() ? 1 : 2;
}

// ---- the patient ----------------------------------------------------------------

void frmPrintOrder::handOver(const OrderPrintHandOver& p)
{
    // The values wait here until Form_Load puts the bed, name and ward into the boxes; once
    // loaded, a hand-over changes no box.
    ls_Xm = p.name;
    ls_Bedno = p.bedNo;
    ls_Bq = p.ward;
    ls_BrId = p.patientId;
    Ls_VisitId = p.visitId;
    ls_Age = p.age;
    ls_Sex = p.sex;
}

void frmPrintOrder::openAsNew()
{
    // Before loading, clearing the hand-over is all there is to do, since Form_Load will show what
    // it now holds.
    handOver(OrderPrintHandOver{});
    // Not loaded yet, the window shows nothing to forget.
    if (!loaded_)
        return;
    forgetPatient();
    mskBedNo->clear();
    mskPatientID->clear();
    focusWithTextSelected(mskBedNo);
}

void frmPrintOrder::setMskBedNoText(const QString& text)
{
    // Loading first keeps a later Form_Load from overwriting the text. Setting it runs no
    // validation; the caller calls the validator itself.
    ensureLoaded();
    mskBedNo->setText(text);
}

void frmPrintOrder::setMskPatientIDText(const QString& text)
{
    ensureLoaded();
    mskPatientID->setText(text);
}

// The id box, which also takes a typed id, is not one of them: forgetting
// the patient leaves what was typed there.
PatientBoxes frmPrintOrder::headerBoxes() const
{
    return {.name = txtName, .sex = txtSex, .age = txtAge, .diagnosis = txtDiagonis, .doctor = txtDoctor,
            .dept = txtDept, .mrNo = txtMrNo};
}

void frmPrintOrder::showPatient(const LoadedPatient& p)
{
    patient_ = p;
    PatientID = p.patientId;
    VisitID = p.visitId;
    TheMrNo = p.mrNo;
    PatientBoxes boxes = headerBoxes();
    // The id box joins the boxes only for showing, so it displays the looked-up id but keeps its
    // text when the patient is forgotten.
    boxes.patientId = mskPatientID;
    showPatientIn(boxes, p);
    mskPrepays->setText(OrderSheet::moneyText(p.prepayments));
    mskCharges->setText(OrderSheet::moneyText(p.totalCharges));
    mskValidMoney->setText(OrderSheet::moneyText(p.validMoney));
    // The lines on the grid belonged to the patient shown before, so they go.
    clearGrid();
}

void frmPrintOrder::forgetPatient()
{
    // No header of one patient over the orders of nobody: what was shown goes too.
    patient_ = LoadedPatient{};
    // An empty PatientID or a VisitID of 0 is what cmdQuery_Click and cmdPrint_Click refuse.
    PatientID.clear();
    VisitID = 0;
    TheMrNo.clear();
    clearPatientBoxes(headerBoxes());
    for (QLineEdit* box : {mskPrepays, mskCharges, mskValidMoney})
        box->clear();
    clearGrid();
}

void frmPrintOrder::mskBedNo_Validate(bool& cancel)
{
    ensureLoaded();
    // An empty bed box keeps the patient already shown.
    if (mskBedNo->text().isEmpty())
        return;
    const std::optional<LoadedPatient> found =
        OrderSheet::lookUpPatient(PatientBy::Bed, mskBedNo->text(),
                                  QStringLiteral("mskBedNo_validate 不能创建对象 Quillan.OrdersAssistant"), true, cancel);
    if (found)
        showPatient(*found);
    else
        forgetPatient();
}

void frmPrintOrder::mskPatientID_Validate(bool& cancel)
{
    ensureLoaded();
    const QString typed = mskPatientID->text();
    // An id the same as the loaded one, e.g. the id a bed lookup just filled in, is not looked up
    // again.
    if (typed.isEmpty() || typed == PatientID)
        return;
    const std::optional<LoadedPatient> found =
        OrderSheet::lookUpPatient(PatientBy::Id, typed, QStringLiteral("不能创建对象 Quillan.OrdersAssistant"), false,
                                  cancel);
    if (!found) {
        forgetPatient();
        return;
    }
    // Setting the bed box runs no validation of it; the bed comes straight from the same lookup.
    mskBedNo->setText(found->bedNo);
    showPatient(*found);
}

// ---- query and grid ------------------------------------------------------------

void frmPrintOrder::cmdQuery_Click()
{
    ensureLoaded();
    // Both the id and the visit are needed, since every call is made for that one visit.
    if (PatientID.isEmpty() || VisitID == 0) {
        MsgBox(QStringLiteral("请选择病人!"), vbInformation, PrintOrderTitle);
        return;
    }
    // A stored figure of an order that cannot be read shows blank; the
    // sheet's other lines are shown all the same and the patient's is told.
    StoredFaultsTold faults(PrintOrderTitle, [this] {
        return patient_.isLoaded()
            ? patientNamed(patient_)
            : QStringLiteral("病人%1(%2)").arg(Trim(txtName->text()), Trim(PatientID));
    });
    try {
        WaitCursor wait;
        // The error raised here is caught below and shown like any other failure of the query.
        auto sql = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
        if (!sql)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("FrmPrintPre"),
                           QStringLiteral("Form_load 不能创建对象Tarvello.SQLExcute"));
        // Empty unless a child number is picked.
        const QString child = comChildren->currentText();
        if (optPrintYZ->isChecked()) {
            FillOrderGrid(*sql, OrderSheet::ordersCall(PatientID, VisitID, sheetType(), whose(),
                                                       chkFlag->isChecked() ? 0 : 1, child));
            // For 续打, printedLineCount is given the number of lines on the grid, and rows 1 to
            // that count are unticked, e.g. 12 printed out of 20 unticks rows 1 to 12, so the
            // print starts from row 13.
            if (Option2[1]->isChecked()) {
                const Recordset printed =
                    sql->ExecuteProcedure(OrderSheet::printedLinesCall(PatientID, VisitID, sheetType(), whose(), child));
                const int done = OrderSheet::printedLineCount(printed, grdOrderList->Rows() - 1);
                for (int r = 1; r <= done; ++r)
                    setTicked(r, false);
            }
        } else {
            // Surgery orders pass gLaunch.PrintVisitId as well, and no printed lines are unticked
            // for them.
            FillOrderGrid(*sql, OrderSheet::surgeryCall(PatientID, VisitID, child, whose(), gLaunch.PrintVisitId));
        }
    } catch (...) {
        // Any failure, including one rethrown by FillOrderGrid, ends up as a message and leaves
        // the window usable.
        MsgBox(currentError().Description);
    }
}

// The procedure's rows are read into lines, which the grid then shows. A
// procedure that fails raises and leaves the grid as it was; the grid then
// shows the lines read, and a line that cannot be read is reported after the
// lines before it are shown.
void frmPrintOrder::FillOrderGrid(SQLExcute& sql, const QString& callText)
{
    // readLines keeps the lines read before a failure and stores the error here, so they can be
    // shown before the error is raised.
    std::exception_ptr failed;
    std::vector<OrderSheet::SheetLine> lines = OrderSheet::readLines(sql, callText, failed);
    // The old lines are dropped only after the new ones are read.
    clearGrid();
    guarded([&] {
        lines_ = std::make_shared<TypedRows<OrderSheet::SheetLine>>(std::move(lines), &OrderSheet::cellText);
        // Grid edits, the ticks among them, are written back into the lines through takeCellText.
        lines_->takeEdits(&OrderSheet::takeCellText);
        grdOrderList->setRowSource(1, lines_);
        // Rethrown after the grid shows the lines, so the nurse sees what was read before the
        // report.
        if (failed)
            std::rethrow_exception(failed);
    });
}

// The grid shows one line a row, in their order, from row 1 on.
OrderSheet::SheetLine* frmPrintOrder::lineOfRow(int row)
{
    if (!lines_ || row < 1 || row >= grdOrderList->Rows() || row > lines_->rowCount())
        return nullptr;
    return &lines_->at(row - 1);
}

void frmPrintOrder::setTicked(int row, bool ticked)
{
    OrderSheet::SheetLine* line = lineOfRow(row);
    // An unchanged tick skips the redraw.
    if (!line || line->ticked == ticked)
        return;
    line->ticked = ticked;
    // The grid is told that only this line changed, so it redraws that row alone.
    lines_->changed(row - 1);
}

void frmPrintOrder::grdOrderList_AfterEdit(int row, int)
{
    spreadTickOf(row);
}

void frmPrintOrder::spreadTickOf(int row)
{
    if (!lineOfRow(row))
        return;
    // spreadTick works out every line's tick from the one just edited; setTicked then redraws only
    // the rows whose tick differs.
    const std::vector<bool> ticks = OrderSheet::spreadTick(lines_->rows(), row - 1);
    for (size_t i = 0; i < ticks.size(); ++i)
        setTicked(int(i) + 1, ticks[i]);
}

// ---- print hand-off ----------------------------------------------------------------

void frmPrintOrder::cmdPrint_Click()
{
    ensureLoaded();
    if (PatientID.isEmpty() || VisitID == 0) {
        MsgBox(QStringLiteral("请输入病人住院号或床号！"), vbExclamation, QStringLiteral("提示"));
        return;
    }
    try {
        // A null preview means no line was ticked; that message has already been shown.
        if (std::unique_ptr<FrmPrintPre> preview = previewOfTickedLines())
            preview->exec();
    } catch (...) {
        MsgBox(currentError().Description);
    }
}

std::unique_ptr<FrmPrintPre> frmPrintOrder::previewOfTickedLines()
{
    std::span<const OrderSheet::SheetLine> lines;
    // Only the lines the grid still shows are used, never a negative count: a grid with only its
    // heading row gives no lines.
    if (lines_)
        lines = std::span(lines_->rows()).first(size_t(std::clamp(grdOrderList->Rows() - 1, 0, lines_->rowCount())));
    // 手术医嘱 takes precedence; otherwise the long-term or temporary choice picks the sheet.
    const OrderSheet::Sheet sheet = optPrintSSYZ->isChecked() ? OrderSheet::Sheet::Surgery
                                    : sheetType() == 0        ? OrderSheet::Sheet::LongTerm
                                                              : OrderSheet::Sheet::Temporary;
    const OrderSheet::HandOff handOff = OrderSheet::handOff(lines, sheet, gSysParam);
    // firstTicked 0 means no line is ticked.
    if (handOff.firstTicked == 0) {
        MsgBox(QStringLiteral("没有选择要打印的医嘱!"), vbExclamation, PrintOrderTitle);
        return nullptr;
    }
    // The preview takes the counts as qint16, so more than 32767 rows raise an error, which
    // cmdPrint_Click shows.
    if (handOff.rows.size() > size_t(std::numeric_limits<qint16>::max()))
        throw AppError(ErrNo::Overflow, PrintOrderTitle, QStringLiteral("医嘱行数过多，不能打印"));

    auto preview = std::make_unique<FrmPrintPre>();
    preview->p_ls_Age = txtAge->text();
    preview->p_ls_Sex = txtSex->text();
    preview->p_ls_xm = txtName->text();
    // The bed and ward come from the lookup, while the name, age, sex and department come from the
    // boxes, which the nurse may have edited.
    preview->P_ls_bedno = patient_.bedNo;
    preview->P_ls_bq = patient_.wardName;
    preview->P_ls_brId = PatientID;
    preview->p_ls_visitid = VisitID;
    preview->P_ls_mr = TheMrNo;
    preview->P_ls_KS = txtDept->text();
    preview->P_Ls_clbz = qint16(sheetType());
    preview->PrintMYYZ = qint16(whose());
    preview->G_form = optPrintYZ->isChecked() ? QStringLiteral("OrderPrintNew") : QStringLiteral("OrderSSPrint");
    const int n = int(handOff.rows.size());
    preview->P_ls_PageMaxline = qint16(handOff.firstTicked);
    preview->P_ls_cxbz = handOff.firstTicked == 1 ? 0 : 1;
    // Indexed as content(column, row): columns 0 to 12 hold each row's texts, and the
    // LinesCountedByEntry column holds that row's count.
    VariantArray2D content(0, LinesCountedByEntry, 0, n);
    for (int r = 0; r < n; ++r) {
        const QStringList& e = handOff.rows[size_t(r)];
        for (int c = 0; c <= 12; ++c)
            content(c, r) = e[c];
        content(LinesCountedByEntry, r) = handOff.linesCountedBy[size_t(r)];
    }
    preview->G_content = std::move(content);
    return preview;
}

// ---- settings ------------------------------------------------------------------------

void frmPrintOrder::txtDYHS_Change()
{
    // Returns while loadSettings has the flag set.
    if (loadingSettings_)
        return;
    // What is refused is not stored; leaving the box says why.
    if (const auto lines = OrderSheet::linesPerPage(txtDYHS->text(), optA4->isChecked() ? 1 : 2))
        OrderSheet::storeSetting(QStringLiteral("打印行数"), *lines);
}

void frmPrintOrder::txtDYHS_Validate(bool& cancel)
{
    const qint16 mode = optA4->isChecked() ? 1 : 2;
    if (const auto lines = OrderSheet::linesPerPage(txtDYHS->text(), mode)) {
        // The count accepted on leaving is the one restored after a later refusal.
        linesTaken_ = *lines;
        return;
    }
    // While typing, txtDYHS_Change may have stored some text along the way; the last accepted
    // count is stored back before the refusal is shown.
    guarded([&] { OrderSheet::storeSetting(QStringLiteral("打印行数"), linesTaken_); });
    MsgBox(OrderSheet::linesPerPageRefusal(mode), vbExclamation, PrintOrderTitle);
    // Setting cancel refuses to let the nurse leave the box with a refused count.
    cancel = true;
}

void frmPrintOrder::cmdSave_Click()
{
    ensureLoaded();
    const qint16 mode = optA4->isChecked() ? 1 : 2;
    const std::optional<qint16> lines = OrderSheet::linesPerPage(txtDYHS->text(), mode);
    // A refused count stores nothing at all, the switches included.
    if (!lines) {
        MsgBox(OrderSheet::linesPerPageRefusal(mode), vbExclamation, PrintOrderTitle);
        txtDYHS->setFocus();
        return;
    }
    // The paper, the count and all nine switches are stored together; linesTaken_ follows the
    // stored count.
    guarded([&] {
        OrderSheet::storeSetting(QStringLiteral("打印方式"), mode);
        OrderSheet::storeSetting(QStringLiteral("打印行数"), *lines);
        linesTaken_ = *lines;
        const std::pair<QCheckBox*, const char*> order[] = {
            {chkHX, "长期医嘱打横线"},       {chkLSHX, "临时医嘱打横线"},   {chkLZXSJ, "临时医嘱打印执行时间"},
            {chkNotPrintNurse, "不打印护士签名"}, {chkZXSJ, "长期医嘱打印执行时间"}, {chkNoPrintDoctor, "不打印医生签名"},
            {chkZSSJ, "打印转抄栏"},         {chkZCZXSJ, "转抄医嘱打印执行时间"}, {chkZCHSQM, "不打印转抄护士"}};
        for (const auto& [box, key] : order)
            OrderSheet::storeSetting(QString::fromUtf8(key), box->isChecked() ? 1 : 0);
    });
}

// ---- export ----------------------------------------------------------------------------

void frmPrintOrder::cmdDC_Click()
{
    ensureLoaded();
    const QString exportTitle = QStringLiteral("导出");
    // Only the order sheets have a template to export to.
    if (!optPrintYZ->isChecked()) {
        MsgBox(QStringLiteral("手术医嘱没有可导出的医嘱单，请选择“医嘱”。"), vbExclamation, QStringLiteral("提示"));
        return;
    }
    // A loaded patient is needed, not just a typed id, since the export uses the looked-up ward,
    // bed and age.
    if (!patient_.isLoaded()) {
        MsgBox(QStringLiteral("没有病人，请先输入床号或病人ID！"), vbExclamation, QStringLiteral("提示"));
        mskBedNo->setFocus();
        return;
    }
    try {
        WaitCursor wait;
        const int type = sheetType();
        auto sql = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
        if (!sql)
            throw AppError(ErrNo::NotCreatable, exportTitle, QStringLiteral("不能创建对象 Tarvello.SQLExcute"));
        Recordset rows = sql->ExecuteSQLText(
            OrderSheet::exportOrdersCall(patient_.patientId, patient_.visitId, type, whose()));
        // With no orders there is nothing to export; the cursor is restored before the message.
        if (rows.Eof()) {
            wait.restore();
            MsgBox(QStringLiteral("没有医嘱,不用导出!"), vbExclamation, QStringLiteral("提示"));
            return;
        }
        WorkbookSheet sheet;
        const OrderSheet::ExportPatient who{patient_.patientId, patient_.wardName, patient_.bedNo,
                                            patient_.name,      patient_.sex,      patient_.ageText};
        OrderSheet::fillExportSheet(sheet, rows, type, who, gSysParam.Hospital);

        // The template comes from the program folder and the file is written to the documents
        // folder, each named by the sheet type.
        const QString templ = programFolder() + QLatin1Char('/') + OrderSheet::templateFileName(type);
        const QString path = documentsFolder() + QLatin1Char('/') + OrderSheet::exportFileName(patient_.patientId, type);
        QString error;
        // A missing template raises before anything is written.
        if (!QFileInfo::exists(templ))
            throw AppError(ErrNo::InvalidProcedureCall, exportTitle, QStringLiteral("找不到医嘱单模板 ") + templ);
        if (!fillTemplateWorkbook(templ, path, {sheet}, &error))
            throw AppError(ErrNo::InvalidProcedureCall, exportTitle,
                           QStringLiteral("医嘱单未能导出到 %1：%2").arg(path, error));
        wait.restore();
        // When no program opens the file, the nurse is still told where it was saved.
        if (!UiServices::instance().openDocument(path))
            MsgBox(QStringLiteral("医嘱单已导出到 %1，但没有程序打开它。").arg(path), vbInformation,
                   QStringLiteral("提示"));
    } catch (...) {
        // Any failure of the export, including the errors raised above, is reported through
        // ShowError.
        ShowError(currentError());
    }
}

void frmPrintOrder::cmdExit_Click()
{
    close();
}
