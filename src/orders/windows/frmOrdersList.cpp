#include "orders/windows/frmOrdersList.h"

#include "core/ComboShortcuts.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/MoneyChecks.h"
#include "core/PatientBoxes.h"
#include "core/PickCode.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "core/WindowRegistry.h"
#include "core/interfaces/OrderPrintWindows.h"
#include "core/interfaces/PharmacyWindows.h"
#include "core/interfaces/TemplateImportWindows.h"
#include "db/Connection.h"
#include "db/DateText.h"
#include "db/Recordset.h"
#include "orders/OrderEditorLink.h"
#include "orders/OrderListRules.h"
#include "orders/windows/frmOrder.h"
#include "orders/windows/frmStopTime.h"
#include "order_rules/OrderSave.h"
#include "platform/AppError.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/ListedRows.h"
#include "platform/StoredValues.h"
#include "platform/Keys.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"
#include "servers/OrderRule.h"
#include "servers/OrdersRule.h"
#include "servers/OrdersVC.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

using namespace OrderList;

namespace {

const QColor InputBackColor(255, 255, 192);
const QColor MoneyPanelBackColor(192, 192, 255);
const QColor NegativeMoneyColor(255, 0, 0);
const QColor MarkerColumnFace(0xD4, 0xD0, 0xC8);

void markInput(QWidget* box)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, InputBackColor);
    box->setPalette(p);
}

// The department code of a Comdept item: the text before its first "|".
QString deptCodeOf(const QString& item)
{
    const qsizetype bar = item.indexOf(QLatin1Char('|'));
    return bar < 0 ? item : item.left(bar);
}

}  // namespace

frmOrdersList* frmOrdersList::sharedInstance()
{
    return sharedWindow<frmOrdersList>();
}

void frmOrdersList::openAsNew()
{
    dropPatient();
    mLastBedNo.clear();
    mskBedNo->clear();
    focusWithTextSelected(mskBedNo);
}

frmOrdersList::frmOrdersList(QWidget* parent) : QWidget(parent), notice_(std::make_unique<WardNotice>())
{
    setObjectName(QStringLiteral("frmOrdersList"));
    setWindowTitle(QStringLiteral("单病人医嘱"));
    buildControls();
    Form_Load();
    watchKeys();
}

frmOrdersList::~frmOrdersList() = default;

void frmOrdersList::buildControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    // Patient header.
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* header = new QGridLayout(Frame1);
    Comdept = new QComboBox(Frame1);
    Comdept->setObjectName(QStringLiteral("Comdept"));
    Comdept->setEditable(false);
    mskBedNo = new QLineEdit(Frame1);
    mskBedNo->setObjectName(QStringLiteral("mskBedNo"));
    txtPatientId = new QLineEdit(Frame1);
    txtPatientId->setObjectName(QStringLiteral("txtPatientId"));
    for (QWidget* input : {static_cast<QWidget*>(Comdept), static_cast<QWidget*>(mskBedNo),
                           static_cast<QWidget*>(txtPatientId)})
        markInput(input);
    txtName = readOnlyBox(Frame1, "txtName");
    txtSex = readOnlyBox(Frame1, "txtSex");
    txtAge = readOnlyBox(Frame1, "txtAge");
    txtDiagonis = readOnlyBox(Frame1, "txtDiagonis");
    txtbah = readOnlyBox(Frame1, "txtbah");
    txtDoctor = readOnlyBox(Frame1, "txtDoctor");
    txtChargeType = readOnlyBox(Frame1, "txtChargeType");
    txtDept = readOnlyBox(Frame1, "txtDept");
    txtDept->hide();
    auto place = [&](int row, int col, const QString& caption, QWidget* box, int span = 1) {
        addLabelledRow(header, row, col * 2, caption, box, span);
    };
    place(0, 0, QStringLiteral("科室(&K):"), Comdept);
    place(0, 1, QStringLiteral("床号(&B):"), mskBedNo);
    place(0, 2, QStringLiteral("病人ID(&I):"), txtPatientId);
    place(0, 3, QStringLiteral("姓名(&N):"), txtName);
    place(0, 4, QStringLiteral("性别(&E):"), txtSex);
    place(0, 5, QStringLiteral("年龄(&Y):"), txtAge);
    place(1, 0, QStringLiteral("诊断(&Z):"), txtDiagonis, 3);
    place(1, 2, QStringLiteral("病案号(&H):"), txtbah);
    place(1, 3, QStringLiteral("经治医生(&J):"), txtDoctor);
    place(1, 4, QStringLiteral("费别(&R)："), txtChargeType);
    // A start with a bed or a patient fills the header before the window
    // shows.
    layOutTextsOnceShown(this, {mskBedNo, txtPatientId, txtName, txtSex, txtAge, txtDiagonis, txtbah, txtDoctor,
                                txtChargeType, txtDept});
    root->addWidget(Frame1);

    // Money panel.
    BOX2 = new QFrame(this);
    BOX2->setObjectName(QStringLiteral("BOX2"));
    auto* moneyLayout = new QVBoxLayout(BOX2);
    moneyLayout->setContentsMargins(0, 0, 0, 0);
    vsPatMoney = new FlexGrid(BOX2);
    vsPatMoney->setObjectName(QStringLiteral("vsPatMoney"));
    vsPatMoney->setFixedHeight(twipsToPixels(700));
    moneyLayout->addWidget(vsPatMoney);
    root->addWidget(BOX2);

    // Filters.
    Box1 = new QFrame(this);
    Box1->setObjectName(QStringLiteral("Box1"));
    auto* filters = new QHBoxLayout(Box1);
    filters->setContentsMargins(0, 0, 0, 0);
    CmbClass = new QComboBox(Box1);
    CmbClass->setObjectName(QStringLiteral("CmbClass"));
    CmbClass->setEditable(false);
    auto* classLabel = new QLabel(QStringLiteral("类别(&G):"), Box1);
    classLabel->setBuddy(CmbClass);
    filters->addWidget(classLabel);
    filters->addWidget(CmbClass);
    Frame2 = new QGroupBox(QStringLiteral("长期/临时(&T)"), Box1);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* types = new QHBoxLayout(Frame2);
    optTypeAll = namedControl<QRadioButton>(Frame2, "optTypeAll", QStringLiteral("全部"));
    optTypePermanent = namedControl<QRadioButton>(Frame2, "optTypePermanent", QStringLiteral("长期"));
    optTempoary = namedControl<QRadioButton>(Frame2, "optTempoary", QStringLiteral("临时"));
    OptToday = namedControl<QRadioButton>(Frame2, "OptToday", QStringLiteral("当日"));
    for (QRadioButton* o : {optTypeAll, optTypePermanent, optTempoary, OptToday})
        types->addWidget(o);
    filters->addWidget(Frame2);
    Frame3 = new QGroupBox(QStringLiteral("医嘱状态(&U)"), Box1);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* statuses = new QHBoxLayout(Frame3);
    optStatusAll = namedControl<QRadioButton>(Frame3, "optStatusAll", QStringLiteral("全部"));
    optStatusNew = namedControl<QRadioButton>(Frame3, "optStatusNew", QStringLiteral("新开"));
    optStatusProcessing = namedControl<QRadioButton>(Frame3, "optStatusProcessing", QStringLiteral("执行"));
    optStatusStop = namedControl<QRadioButton>(Frame3, "optStatusStop", QStringLiteral("已停"));
    optStatusCancel = namedControl<QRadioButton>(Frame3, "optStatusCancel", QStringLiteral("作废"));
    for (QRadioButton* o : {optStatusAll, optStatusNew, optStatusProcessing, optStatusStop, optStatusCancel})
        statuses->addWidget(o);
    filters->addWidget(Frame3);
    filters->addStretch();
    root->addWidget(Box1);
    optTypeAll->setChecked(true);
    optStatusAll->setChecked(true);

    grdOrderList = new FlexGrid(this);
    lines_ = std::make_unique<ListedRows<OrderLine>>(*grdOrderList, &OrderList::cellText,
                                                     [this](const OrderLine& line, int col) { return lineLook(line, col); });
    grdOrderList->setObjectName(QStringLiteral("grdOrderList"));
    root->addWidget(grdOrderList, 1);

    // Actions; the frame's back colour shows the patient's money state.
    frameButton = new QFrame(this);
    frameButton->setObjectName(QStringLiteral("frameButton"));
    frameButton->setAutoFillBackground(true);
    auto* buttons = new QHBoxLayout(frameButton);
    cbNew = namedControl<QPushButton>(frameButton, "cbNew", QStringLiteral("[&A]添加"));
    cbModify = namedControl<QPushButton>(frameButton, "cbModify", QStringLiteral("[&M]修改"));
    cbDelete = namedControl<QPushButton>(frameButton, "cbDelete", QStringLiteral("[&D]删除"));
    CbCancel = namedControl<QPushButton>(frameButton, "CbCancel", QStringLiteral("[&C]作废"));
    cbVerify = namedControl<QPushButton>(frameButton, "cbVerify", QStringLiteral("[&V]校对"));
    cmbVerifyOne = namedControl<QPushButton>(frameButton, "cmbVerifyOne", QStringLiteral("[&W]单校"));
    cbStop = namedControl<QPushButton>(frameButton, "cbStop", QStringLiteral("[&S]停医嘱"));
    cbStopAll = namedControl<QPushButton>(frameButton, "cbStopAll", QStringLiteral("[&L]停所有医嘱"));
    CmdPrint = namedControl<QPushButton>(frameButton, "CmdPrint", QStringLiteral("[&P]打印"));
    cmdCF = namedControl<QPushButton>(frameButton, "cmdCF", QStringLiteral("[&F]处方"));
    cbExit = namedControl<QPushButton>(frameButton, "cbExit", QStringLiteral("[&X]退出"));
    for (QPushButton* b : {cbNew, cbModify, cbDelete, CbCancel, cbVerify, cmbVerifyOne, cbStop, cbStopAll, CmdPrint,
                           cmdCF, cbExit})
        buttons->addWidget(b);
    root->addWidget(frameButton);
    for (QPushButton* b : {cbNew, cbModify, cbDelete, CbCancel, cbVerify, cbStop, cbStopAll, CmdPrint, cmbVerifyOne})
        b->setEnabled(false);
    cmbVerifyOne->setVisible(false);

    SbOrderList = new QStatusBar(this);
    SbOrderList->setObjectName(QStringLiteral("SbOrderList"));
    root->addWidget(SbOrderList);

    // The patient is looked up when the focus moves on from the box to
    // another control, not whenever the box loses it: hiding, closing or
    // destroying the window with the focus there looks nobody up, and 退出
    // leaves without a lookup.
    auto* guard = new ValidateGuard(this);
    guard->add(mskBedNo, [this](bool& cancel) { mskBedNo_Validate(cancel); });
    guard->add(txtPatientId, [this](bool& cancel) { txtPatientId_Validate(cancel); });
    ValidateGuard::setCausesValidation(cbExit, false);
    connect(optTypeAll, &QRadioButton::clicked, this, [this] { skipOnError([this] { LoadOrders(2); }); });
    connect(optTypePermanent, &QRadioButton::clicked, this, [this] { skipOnError([this] { LoadOrders(); }); });
    connect(optTempoary, &QRadioButton::clicked, this, [this] { skipOnError([this] { LoadOrders(1); }); });
    connect(OptToday, &QRadioButton::clicked, this, &frmOrdersList::LoadTodayOrders);
    for (QRadioButton* o : {optStatusAll, optStatusNew, optStatusProcessing, optStatusStop, optStatusCancel})
        connect(o, &QRadioButton::clicked, this, &frmOrdersList::statusOptionClicked);
    connect(CmbClass, &QComboBox::activated, this,
            [this] { skipOnError([this] { reloadBySelectedType(); }); });
    connect(grdOrderList, &FlexGrid::Click, this, &frmOrdersList::gridClicked);
    connect(cmbVerifyOne, &QPushButton::clicked, this, &frmOrdersList::cmbVerifyOne_Click);
    connect(cbVerify, &QPushButton::clicked, this, &frmOrdersList::cbVerify_Click);
    connect(CbCancel, &QPushButton::clicked, this, &frmOrdersList::CbCancel_Click);
    connect(cbDelete, &QPushButton::clicked, this, &frmOrdersList::cbDelete_Click);
    connect(cbStop, &QPushButton::clicked, this, &frmOrdersList::cbStop_Click);
    connect(cbStopAll, &QPushButton::clicked, this, &frmOrdersList::cbStopAll_Click);
    connect(CmdPrint, &QPushButton::clicked, this, &frmOrdersList::CmdPrint_Click);
    connect(cmdCF, &QPushButton::clicked, this, &frmOrdersList::cmdCF_Click);
    connect(cbExit, &QPushButton::clicked, this, &frmOrdersList::cbExit_Click);
    connect(cbNew, &QPushButton::clicked, this, &frmOrdersList::cbNew_Click);
    connect(cbModify, &QPushButton::clicked, this, &frmOrdersList::cbModify_Click);
    connect(grdOrderList, &FlexGrid::DblClick, this, &frmOrdersList::grdOrderList_DblClick);
}

// ---- loading -------------------------------------------------------------------------------

void frmOrdersList::Form_Load()
{
    // Every step runs even when an earlier one failed, without a message.
    skipOnError([this] { resize(twipsToPixels(14000), twipsToPixels(9500)); });
    skipOnError([this] { LoadWardDepts(); });
    skipOnError([this] {
        frameButton->setFrameShape(QFrame::NoFrame);
        CmdPrint->setEnabled(false);
    });
    skipOnError([this] { InitOrderGrid(); });
    skipOnError([this] { InitMoneyGrid(); });
    skipOnError([this] { loadOrderClasses(); });
    mFrameBackColor = frameButton->palette().color(QPalette::Window);
    mMarkColor = QColor(255, 255, 128);
    skipOnError([this] { lookUpOperator(); });
    focusFirstBox();
}

// Where the nurse types first: the bed, which is looked up in the chosen
// department's ward; without a department the bed would find nobody, so
// the department comes first.
void frmOrdersList::focusFirstBox()
{
    if (Comdept->currentIndex() < 0)
        Comdept->setFocus(Qt::OtherFocusReason);
    else
        mskBedNo->setFocus(Qt::OtherFocusReason);
}

void frmOrdersList::LoadWardDepts()
{
    try {
        WaitCursor wait;
        auto depts = createOrRaise<Depts>(QStringLiteral("LoadWardDepts"));
        Recordset rs = depts->FindByClinicattr(QStringLiteral("0"));
        Comdept->clear();
        for (; !rs.Eof(); rs.MoveNext())
            Comdept->addItem(rs.Fields(QStringLiteral("Dept_Code")).Text() + QLatin1Char('|') +
                             rs.Fields(QStringLiteral("dept_name")).Text());
        Comdept->setCurrentIndex(-1);
    } catch (...) {
        ShowError(currentError());
    }
}

void frmOrdersList::loadOrderClasses()
{
    CmbClass->clear();
    CmbClass->addItem(QStringLiteral("全部"));
    auto classes = createOrRaise<OrderClass>(QStringLiteral("Form_Load"));
    Recordset rs = classes->Find();
    for (; !rs.Eof(); rs.MoveNext())
        CmbClass->addItem(rs.Fields(QStringLiteral("order_class_Name")).Text());
    CmbClass->setCurrentIndex(-1);
}

void frmOrdersList::lookUpOperator()
{
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("Form_Load"));
    const BoundSql q = operatorQuery(gLaunch.Operator, gLaunch.DeptCode);
    Recordset rs = sql->ExecuteSQLText(q.text, q.params);
    if (!rs.Eof()) {
        gLaunch.EmpNo = rs.Fields(QStringLiteral("emp_no")).Text();
        gLaunch.DeptName = rs.Fields(QStringLiteral("dept_name")).Text();
    }
}

void frmOrdersList::InitOrderGrid()
{
    try {
        FlexGrid* g = grdOrderList;
        g->setRows(1);
        g->setFixedRows(1);
        // In column order, ColMarker to ColOrderedBy.
        static constexpr GridColumn columns[] = {
            {.width = 300},
            {.heading = "长/临", .width = 600, .comboList = "#0;长期|#1;临时"},
            {.heading = "类别", .width = 600},
            {.heading = "开始时间", .width = 1800},
            {.heading = "医嘱内容", .width = 2900},
            {.heading = "剂量", .width = 950},
            {.hidden = true},
            {.heading = "用法", .width = 600},
            {.heading = "次数", .width = 1000},
            {.heading = "结束时间", .width = 1800},
            {.hidden = true},
            {.hidden = true},
            {.hidden = true},
            {.hidden = true},
            {.heading = "已计金额", .width = 1000, .format = "0.00"},
            {.heading = "停医嘱人", .width = 1200},
            {.heading = "医嘱提交时间", .width = 1800},
            {.heading = "开单科室"},
        };
        static_assert(std::size(columns) == ColumnCount);
        setGridColumns(*g, columns);
        g->setFixedCols(1);
        // The status dots are drawn in their colours on the fixed column: a
        // new order's is white, so the column is the classic darker button
        // face, against which white, yellow and the others all show.
        QPalette fixedFace = g->palette();
        fixedFace.setColor(QPalette::Button, MarkerColumnFace);
        g->setPalette(fixedFace);
        fitRouteColumn(*g);
        g->setEditable(flexEDNone);
        g->setSelectionMode(flexSelectionByRow);
        g->setHighLight(flexHighlightAlways);
        g->setCellAlignment(0, ColStopNurse, 0, ColSubmitted, flexAlignCenterCenter);
        g->setColHidden(ColSubmitted, !gSwSubmitTime);
    } catch (...) {
        ShowError(currentError());
    }
}

// The route column is as wide as the longest route of the dictionary
// ("静脉滴注"), where its own width would cut it.
void frmOrdersList::fitRouteColumn(FlexGrid& g)
{
    if (!gAdminTable.isSized())
        return;
    const QFontMetrics metrics(g.font());
    int widest = 0;
    for (int e = gAdminTable.lowerBound(); e <= gAdminTable.upperBound(); ++e)
        widest = std::max(widest, metrics.horizontalAdvance(gAdminTable.at(1, e).toString()));
    const int needed = widest + metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
    if (g.columnWidth(ColRoute) < needed)
        g.setColWidth(ColRoute, pixelsToTwips(needed));
}

void frmOrdersList::InitMoneyGrid()
{
    FlexGrid* g = vsPatMoney;
    g->setRows(2);
    // The amounts stand in the even columns, narrow separators between them;
    // sizeMoneyColumns widens the amounts to the grid.
    static constexpr GridColumn columns[] = {
        {.heading = "预交金"},           {.width = 50}, {.heading = "透支金额"},         {.width = 50},
        {.heading = "当前可用金"},       {.width = 50}, {.heading = "预计长期医嘱计价"}, {.width = 50},
        {.heading = "预计临时医嘱计价"}, {.width = 50}, {.heading = "预计新开医嘱计价"}, {.width = 50},
        {.heading = "预计剩余可用金"},
    };
    // Laid out once: each load lays it out again only where the nurse may
    // have changed it since, the widths (a column dragged wider).
    if (mMoneyColumnsLaid) {
        for (int c = 0; c < int(std::size(columns)); ++c)
            g->setColWidth(c, columns[c].width);
    } else {
        setGridColumns(*g, columns);
        mMoneyColumnsLaid = true;
    }
    g->setFixedCols(0);
    g->setEditable(flexEDNone);
    g->setSelectionMode(flexSelectionByRow);
    g->setHighLight(flexHighlightAlways);
    g->setCellBackColor(0, 0, 1, 12, MoneyPanelBackColor);
    g->setCellAlignment(0, 0, 0, 12, flexAlignCenterCenter);
    g->setCellAlignment(1, 0, 1, 12, flexAlignRightCenter);
    sizeMoneyColumns();
}

std::optional<Currency> frmOrdersList::RefreshForecastMoney(const QString& patientId, qint16 visitId)
{
    // A charge line that cannot be read is told naming the patient (by the
    // load, where one encloses this), and the panel shows the lines read.
    StoredFaultsTold faults(gMsgTitle, [this] { return patientNamed(mPatient); });
    try {
        auto assistant = createOrRaise<OrdersAssistant>(QStringLiteral("RefreshForecastMoney"));
        InitMoneyGrid();
        FlexGrid* g = vsPatMoney;
        for (int c = 0; c <= 12; c += 2)
            g->setTextMatrix(1, c, QStringLiteral("0.00"));
        auto redBelowZero = [g](int col, Currency amount) {
            g->setCellForeColor(1, col, 1, col,
                                amount < Currency() ? NegativeMoneyColor : toQColor(0x80000008u));
        };
        g->setTextMatrix(1, 0, moneyText(mPatient.prepayments));
        g->setTextMatrix(1, 4, moneyText(mPatient.validMoney));
        g->setTextMatrix(1, 2, moneyText(mPatient.usableMoney));
        redBelowZero(4, mPatient.validMoney);
        // The panel shows only the sums: no row is made for each order.
        const OrdersAssistant::Forecast sums = assistant->GetForcastTotals(Trim(patientId), visitId);
        const ForecastMoney forecast{sums.yc, sums.yl, sums.yx};
        g->setTextMatrix(1, 6, moneyText(forecast.Yc));
        g->setTextMatrix(1, 8, moneyText(forecast.Yl));
        g->setTextMatrix(1, 10, moneyText(forecast.Yx));
        // The remainder is taken from the texts shown, as the panel reads.
        auto shown = [g](int col) { return CCur(g->TextMatrix(1, col)); };
        const Currency remaining = shown(4) - shown(6) - shown(8) - shown(10);
        g->setTextMatrix(1, 12, moneyText(remaining));
        redBelowZero(12, remaining);
        // An account read blank leaves the balance unknown.
        if (!mPatient.accountRead)
            return std::nullopt;
        return balanceLessForecast(mPatient.validMoney, forecast);
    } catch (...) {
        UiServices::instance().restoreCursor();
        ShowError(currentError());
        return std::nullopt;
    }
}

void frmOrdersList::showMoneyState(MoneyState state)
{
    QPalette p = frameButton->palette();
    p.setColor(QPalette::Window, toQColor(OrderList::moneyStateColor(gSysParam, state)));
    frameButton->setPalette(p);
}

std::span<const OrderLine> frmOrdersList::lines() const
{
    return lines_->rows();
}

const OrderLine& frmOrdersList::line(int row) const
{
    return lines_->at(row);
}

QColor frmOrdersList::moneyStateColor() const
{
    return frameButton->palette().color(QPalette::Window);
}

void frmOrdersList::mskBedNo_Validate(bool& cancel)
{
    if (mskBedNo->text().isEmpty() || Comdept->currentText().isEmpty())
        return;
    loadBedPatient(QString(), std::nullopt, cancel);
}

void frmOrdersList::loadBedPatient(const QString& ownWard, const std::optional<LoadedPatient>& expected,
                                   bool& cancel)
{
    if (mskBedNo->text() == mLastBedNo)
        return;
    // A stored value of the patient's that does not convert is told once he
    // is shown, his orders listed; named as read, also where the bed holds
    // another patient than the one asked for.
    QString whoseRead;
    StoredFaultsTold faults(gMsgTitle, [&] { return whoseRead; });
    std::optional<WaitCursor> wait;
    try {
        mLastBedNo = mskBedNo->text();
        wait.emplace();
        const QString ward = expected ? ownWard : GetWardByDept(deptCodeOf(Comdept->currentText()));
        auto assistant = createOrRaise<OrdersAssistant>(QStringLiteral("mskBedNo_Validate"));
        std::optional<LoadedPatient> found;
        try {
            found = lookUpTypedBed(*assistant, ward, mskBedNo->text(), [&](const QString& bed) {
                return loadedPatientRead([&] { return assistant->RetBedPatient(ward, bed); });
            });
            if (found)
                whoseRead = patientNamed(*found);
        } catch (...) {
            // A patient that could not be read whole is no patient to act on.
            dropPatient();
            throw;
        }
        if (expected && found &&
            (found->patientId != expected->patientId || found->visitId != expected->visitId)) {
            // The bed holds someone else now: nothing of his is shown as the
            // patient asked for.
            wait.reset();
            MsgBox(QStringLiteral("床号%1上不是病人%2，未载入该病人").arg(Trim(mskBedNo->text()), expected->patientId),
                   vbExclamation | vbOKOnly, gMsgTitle);
            forgetPatient();
            clearPatientView();
            mLastBedNo.clear();
            return;
        }
        EnableEditButtons(true);
        if (!found) {
            MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical | vbOKOnly, gMsgTitle);
            dropPatient();
            cancel = true;
            wait.reset();
            return;
        }
        mPatient = std::move(*found);
        gPatDeptCode = mPatient.deptCode;
        gLaunch.PatientId = mPatient.patientId;
        gLaunch.VisitId = QString::number(mPatient.visitId);
        showPatient();

        // Each patient starts at every type and status; his orders are
        // listed once, below, under these and the class chosen.
        optTypeAll->setChecked(true);
        optStatusAll->setChecked(true);
        isActive = true;
        gDischargeFlag = QStringLiteral("未下");

        checkDischarge();

        wait.reset();
        // The panel's forecast serves the money state too: the same patient
        // row and forecast are not read a second time, nor an account that
        // could not be read: its money is unknown.
        std::optional<Currency> balance = RefreshForecastMoney(mPatient.patientId, mPatient.visitId);
        CmdPrint->setEnabled(true);
        if (!balance && mPatient.accountRead)
            balance = Money_stop(mPatient.patientId, mPatient.visitId);
        showMoneyState(moneyState(gSysParam, balance));
        // An empty grid under 全部/全部 would tell the nurse the patient has
        // no orders.
        reloadBySelectedType();
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

PatientBoxes frmOrdersList::headerBoxes() const
{
    return {.name = txtName, .sex = txtSex, .age = txtAge, .patientId = txtPatientId, .diagnosis = txtDiagonis,
            .doctor = txtDoctor, .dept = txtDept, .chargeType = txtChargeType, .mrNo = txtbah};
}

void frmOrdersList::showPatient()
{
    showPatientIn(headerBoxes(), mPatient);
}

void frmOrdersList::clearHeader()
{
    clearPatientBoxes(headerBoxes());
}

void frmOrdersList::forgetPatient()
{
    mPatient = LoadedPatient{};
    EnableEditButtons(false);
}

void frmOrdersList::dropPatient()
{
    forgetPatient();
    clearHeader();
    clearPatientView();
}

void frmOrdersList::clearPatientView()
{
    // As a list that never loaded anyone shows them: left under another
    // header, they would pass for that patient's.
    lines_->clear();
    vsPatMoney->setRows(1);
    InitMoneyGrid();
    QPalette frame = frameButton->palette();
    frame.setColor(QPalette::Window, mFrameBackColor);
    frameButton->setPalette(frame);
    CmdPrint->setEnabled(false);
}

void frmOrdersList::checkDischarge()
{
    auto discharges = createOrRaise<PreDischagedPatsVC>(QStringLiteral("mskBedNo_Validate"));
    Recordset discharge = discharges->FindWardR(Trim(mPatient.patientId), mPatient.visitId);
    if (discharge.Eof())
        return;
    MsgBox(QStringLiteral("病人已下出院医嘱"), vbInformation | vbOKOnly, gMsgTitle);
    gDischargeFlag = QStringLiteral("已下");
    for (QPushButton* b : {cbNew, cbModify, cbDelete, CbCancel, cbVerify})
        b->setEnabled(false);
    grdOrderList->setEditable(flexEDNone);
}

void frmOrdersList::txtPatientId_Validate(bool& cancel)
{
    if (Comdept->currentText().isEmpty())
        return;
    if (txtPatientId->text().isEmpty() && !mPatient.isLoaded())
        return;
    QString whoseRead;
    StoredFaultsTold faults(gMsgTitle, [&] { return whoseRead; });
    std::optional<WaitCursor> wait;
    try {
        wait.emplace();
        auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        if (!assistant)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("病人明细费用查询"),
                           QStringLiteral("不能创建对象 Quillan.OrdersAssistant"));
        std::optional<LoadedPatient> found;
        try {
            found = patientById(*assistant, txtPatientId->text());
            if (found)
                whoseRead = patientNamed(*found);
        } catch (...) {
            dropPatient();
            throw;
        }
        if (!found) {
            mPatient = LoadedPatient{};
            cancel = true;
            wait.reset();
            // An emptied box only lets the patient go; a typed id that finds
            // nobody is said so.
            if (!Trim(txtPatientId->text()).isEmpty())
                reportNotFound(QStringLiteral("在院病人ID"), txtPatientId->text());
            return;
        }
        mPatient = *found;
        // The id lookup's header: its row tells no sex, which the bed's
        // lookup below brings.
        const LoadedPatient& p = mPatient;
        mskBedNo->setText(p.bedNo);
        setBoxTag(mskBedNo, p.wardName);
        txtDept->setText(p.deptName);
        txtName->setText(p.name);
        setBoxTag(txtName, p.bedNo);
        txtAge->setText(p.ageText);
        gPatDeptCode = p.deptCode;
        txtPatientId->setText(p.patientId);
        txtDiagonis->setText(p.diagnosis);
        txtDoctor->setText(p.doctorInCharge);
        txtChargeType->setText(p.chargeType);
        txtbah->setText(p.mrNo);

        lines_->clear();
        // The bed is looked up in the patient's own ward, whichever
        // department the combo shows, so that a patient of another ward is
        // not met by the empty-bed message or another patient's header.
        // His orders were let go above: the bed is looked up even where it
        // is the one last loaded, or the list would stay empty.
        mLastBedNo.clear();
        bool bedCancel = true;
        if (!mskBedNo->text().isEmpty())
            loadBedPatient(GetWardByDept(found->deptCode), found, bedCancel);
        wait.reset();
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

void frmOrdersList::GetInFormation()
{
    bool cancel = false;
    skipOnError([&] { mskBedNo_Validate(cancel); });
}

bool frmOrdersList::GetOrder(OrderEditorTarget& frm)
{
    std::optional<WaitCursor> wait;
    try {
        wait.emplace();
        const OrderLine& selected = line(grdOrderList->RowSel());
        const auto order = OrderEditorLink::readOrder(Trim(mPatient.patientId), mPatient.visitId,
                                                      qint16(selected.orderNo), qint16(selected.subNo));
        if (!order)
            return false;
        frm.setIsActive(false);
        frm.showOrder(*order,
                      {txtAge->text(), txtName->text(), mskBedNo->text(), txtSex->text(), txtDiagonis->text(),
                       txtDoctor->text()},
                      mPatient.patientId, mPatient.visitId);
        frm.setIsActive(true);
        return true;
    } catch (...) {
        wait.reset();
        ShowError(currentError());
        return false;
    }
}

// ---- the order editor ----------------------------------------------------------------------

std::unique_ptr<frmOrder> frmOrdersList::newEditor()
{
    auto editor = std::make_unique<frmOrder>();
    editor->setWindowModality(Qt::ApplicationModal);
    editor->grdList = grdOrderList;
    editor->rowsTarget = this;
    editor->GetOrder = [this](frmOrder& e) { return GetOrder(e); };
    // Every opening knows the patient's charge type: a browse editor may
    // still enter a new order ("[&A]新增"), whose drug lines are priced by it.
    editor->ChargeType = mPatient.chargeType;
    return editor;
}

void frmOrdersList::cbNew_Click()
{
    // Every step is tried; one that fails is skipped and the editor is
    // still shown.
    std::unique_ptr<frmOrder> editor;
    skipOnError([&] { editor = newEditor(); });
    if (!editor)
        return;
    frmOrder& e = *editor;
    skipOnError([&] { e.SetAddMode(); });
    skipOnError([&] {
        e.txtAge->setText(txtAge->text());
        e.txtName->setText(txtName->text());
        e.txtBedNo->setText(mskBedNo->text());
        e.txtSex->setText(txtSex->text());
    });
    skipOnError([&] { e.mskStartTime->setText(timeBoxText(QDateTime::currentDateTime())); });
    skipOnError([&] {
        e.txtDoctor->setText(txtDoctor->text());
        e.txtEnterDoctor->setText(gLaunch.Operator);
        e.txtOrderDept->setText(GetDeptName(gLaunch.DeptCode));
        e.txtDiagonis->setText(txtDiagonis->text());
    });
    // The loaded patient, not whatever the id box holds now.
    e.PatientID = mPatient.patientId;
    e.VisitID = mPatient.visitId;
    e.isActive = true;
    skipOnError([&] { e.exec(); });
    editor.reset();
    skipOnError([this] { RefreshForecastMoney(mPatient.patientId, mPatient.visitId); });
}

void frmOrdersList::cbModify_Click()
{
    const int r = selectedRow();
    if (r < 1)
        return;
    try {
        if (refuseOtherDepartment(r, QStringLiteral("只能修改本科室所下医嘱！"), QStringLiteral("医嘱修改")))
            return;
        // The status as stored now: another workstation may have verified
        // or deleted the order since the grid was filled. What else of it
        // does not convert is told as the editor opens it.
        auto orders = createOrRaise<OrdersVC>(QStringLiteral("cbModify_Click"));
        Recordset found = [&] {
            const StoredValueFaults toldAsOpened;
            return orders->FindR(Trim(mPatient.patientId), mPatient.visitId, qint16(line(r).orderNo),
                                 qint16(line(r).subNo));
        }();
        if (found.Eof()) {
            MsgBox(QStringLiteral("该条医嘱不存在或已被他人删除"), vbCritical, gMsgTitle);
            lines_->remove(r);
            return;
        }
        if (CInt(found.Fields(QStringLiteral("OrdStateS")).Value()) != StatusNew) {
            MsgBox(QStringLiteral("只有新开的医嘱才能修改"), vbCritical, gMsgTitle);
            return;
        }
        std::unique_ptr<frmOrder> editor = newEditor();
        if (!GetOrder(*editor))
            return;
        editor->SetEditMode();
        editor->exec();
    } catch (...) {
        ShowError(currentError());
    }
}

void frmOrdersList::grdOrderList_DblClick()
{
    const int r = selectedRow();
    if (r < 1)
        return;
    std::optional<WaitCursor> wait;
    try {
        wait.emplace();
        auto orders = createOrRaise<OrdersVC>(QStringLiteral("grdOrderList_DblClick"));
        // Whether it is there, whatever it holds: a value that does not
        // convert is told as the editor opens the order.
        Recordset found = [&] {
            const StoredValueFaults toldAsOpened;
            return orders->FindR(Trim(mPatient.patientId), mPatient.visitId, qint16(line(r).orderNo),
                                 qint16(line(r).subNo));
        }();
        if (found.Eof())
            return;
        std::unique_ptr<frmOrder> editor = newEditor();
        // Browsing first: the order is loaded into an editor that takes no input.
        editor->SetDisplayMode();
        if (gDischargeFlag == QStringLiteral("已下")) {
            editor->cbInsert->setEnabled(false);
            editor->cbEdit->setEnabled(false);
        }
        if (!GetOrder(*editor))
            return;
        wait.reset();
        editor->exec();
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

void frmOrdersList::EnableEditButtons(bool flag)
{
    for (QPushButton* b : {cbNew, cbModify, cbDelete, cbStop, cbStopAll, cbVerify, cmbVerifyOne, CbCancel})
        b->setEnabled(flag);
}

void frmOrdersList::ShowEditButtons(bool flag)
{
    for (QPushButton* b : {cbNew, cbModify, cbDelete, cbStop, cbStopAll, cbVerify, cmbVerifyOne, CbCancel})
        b->setVisible(flag);
}

// ---- the grid ------------------------------------------------------------------------------

void frmOrdersList::FillOrderGrid(SQLExcute& sql, const BoundSql& query)
{
    StoredFaultsTold faults(gMsgTitle, [this] { return patientNamed(mPatient); });
    std::optional<WaitCursor> wait;
    std::vector<OrderLine> read;
    try {
        wait.emplace();
        read = readOrderLines(sql, query);
    } catch (...) {
        // Rows left from the last load would pass for this one's.
        lines_->clear();
        wait.reset();
        ShowError(currentError());
        return;
    }
    // The grid makes a cell's text and look of a line when it shows it. It
    // is not emptied first: the views keep the rows that stay.
    lines_->show(std::move(read));
}

void frmOrdersList::showLine(int row)
{
    lines_->write(row);
}

// A main order's marker is coloured by its status; a row the nurse marked
// is shaded from its type to its amount.
CellLook frmOrdersList::lineLook(const OrderLine& shown, int col) const
{
    CellLook look;
    if (col == ColMarker && shown.isMainOrder()) {
        if (const auto color = markerColor(gSysParam, shown))
            look.foreColor = toQColor(*color);
    }
    if (shown.marked && col >= ColType && col <= ColBilled)
        look.backColor = mMarkColor;
    return look;
}

void frmOrdersList::LoadOrders(std::optional<int> orderType)
{
    if (!isActive)
        return;
    std::optional<int> status;
    if (optStatusCancel->isChecked())
        status = StatusCancelled;
    else if (optStatusStop->isChecked())
        status = StatusStopped;
    else if (optStatusProcessing->isChecked())
        status = StatusExecuting;
    else if (optStatusNew->isChecked())
        status = StatusNew;
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("LoadOrders"));
        const BoundSql q = ordersQuery(mPatient.patientId, mPatient.visitId, typeFilterOf(orderType), status, CmbClass->currentText());
        FillOrderGrid(*sql, q);
    } catch (...) {
        ShowError(currentError());
    }
}

void frmOrdersList::LoadTodayOrders()
{
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("LoadTodayOrders"));
        const BoundSql q = todayOrdersQuery(mPatient.patientId, mPatient.visitId, QDate::currentDate());
        FillOrderGrid(*sql, q);
    } catch (...) {
        ShowError(currentError());
    }
}

void frmOrdersList::ShowReturnedDrugOrders()
{
    std::optional<WaitCursor> wait;
    try {
        wait.emplace();
        auto sql = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
        if (!sql)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("家庭档案"), QStringLiteral("不能创建对象Tarvello.SqlExcute"));
        const BoundSql q = returnedDrugOrdersQuery(mPatient.patientId, mPatient.visitId);
        FillOrderGrid(*sql, q);
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

void frmOrdersList::reloadBySelectedType()
{
    if (optTypeAll->isChecked())
        LoadOrders(2);
    else if (optTypePermanent->isChecked())
        LoadOrders();
    else if (optTempoary->isChecked())
        LoadOrders(1);
}

void frmOrdersList::statusOptionClicked()
{
    if (isActive)
        guarded([this] { reloadBySelectedType(); });
}

void frmOrdersList::gridClicked()
{
    skipOnError([this] {
        const int r = grdOrderList->Row();
        if (r < 1 || line(r).statusValue() != StatusNew)
            return;
        // The mark goes where the cell clicked shows it, and comes otherwise.
        const QColor current = grdOrderList->Cell(flexcpBackColor, r, grdOrderList->Col()).value<QColor>();
        lines_->change(r).marked = current != mMarkColor;
        showLine(r);
    });
}

// ---- rows written by other windows ------------------------------------------------------

bool frmOrdersList::listsPatientOf(const SavedOrderKey& order) const
{
    return mPatient.isLoaded() && Trim(order.patientId) == Trim(mPatient.patientId) &&
           order.visitId == mPatient.visitId;
}

std::optional<OrderLine> frmOrdersList::storedOrderLine(const SavedOrderKey& order, ReadLock lock)
{
    // Only the loaded patient's orders have a place in the grid.
    if (!listsPatientOf(order))
        return std::nullopt;
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("storedOrderRow"));
    // Read as the load reads it, a value that does not convert blank, so
    // that it compares with the line shown: it was told as the list was
    // loaded, or as the editor that saved it opened it.
    const StoredValueFaults toldBefore;
    std::vector<OrderLine> read =
        readOrderLines(*sql, oneOrderQuery(mPatient.patientId, mPatient.visitId, order.orderNo, order.subNo, lock));
    if (read.empty())
        return std::nullopt;
    return std::move(read.front());
}

int frmOrdersList::showAddedOrder(const SavedOrderKey& order)
{
    std::optional<OrderLine> stored = storedOrderLine(order);
    if (!stored)
        return -1;
    const int row = stored->isMainOrder() ? grdOrderList->Rows() : subOrderRow(stored->orderNo);
    lines_->insert(row, std::move(*stored));
    return row;
}

int frmOrdersList::showChangedOrder(const SavedOrderKey& order)
{
    if (!listsPatientOf(order))
        return -1;
    const std::span<const OrderLine> shown = lines();
    for (int r = 1; r <= int(shown.size()); ++r) {
        if (shown[size_t(r - 1)].orderNo != order.orderNo || shown[size_t(r - 1)].subNo != order.subNo)
            continue;
        std::optional<OrderLine> stored = storedOrderLine(order);
        if (!stored) {
            for (int n = deleteSpan(lines(), r - 1); n > 0; --n)
                lines_->remove(r);
            return -1;
        }
        stored->marked = shown[size_t(r - 1)].marked;
        lines_->change(r) = std::move(*stored);
        showLine(r);
        return r;
    }
    return -1;
}

std::optional<ListedOrder> frmOrdersList::listedOrder(int row) const
{
    if (row < 1 || size_t(row) > lines().size())
        return std::nullopt;
    const OrderLine& shown = line(row);
    return ListedOrder{shown.orderNo, shown.subNo, cellText(shown, ColStatus), shown.orderClass};
}

int frmOrdersList::subOrderRow(qint32 orderNo) const
{
    const std::span<const OrderLine> shown = lines();
    int after = -1;
    for (int r = 1; r <= int(shown.size()); ++r)
        if (shown[size_t(r - 1)].orderNo == orderNo)
            after = r;
    return after < 0 ? grdOrderList->Rows() : after + 1;
}

// ---- the order actions -----------------------------------------------------------------------

void frmOrdersList::setNoticePorts(WardNotice::Ports ports)
{
    notice_ = std::make_unique<WardNotice>(ports);
}

void frmOrdersList::sendNotice(WardNotice::Kind kind, const QString& orderText)
{
    notice_->send(gLaunch.LsNurse, kind, mskBedNo->text(), orderText);
}

int frmOrdersList::selectedRow() const
{
    return grdOrderList->RowSel();
}

QString frmOrdersList::actingUser()
{
    // Nothing names the stopping doctor's global; the order servers keep the
    // current user (the command line's operator) as the acting nurse.
    QString user = Trim(gStopDoctorName);
    if (user.isEmpty())
        user = Trim(gUser.UserName);
    if (user.isEmpty())
        MsgBox(QStringLiteral("不知道当前操作员是谁（命令行的操作员不在人员字典中），不能修改医嘱！"), vbCritical,
               gMsgTitle);
    return user;
}

bool frmOrdersList::refuseOtherDepartment(int row, const QString& text, const QString& caption)
{
    if (ownDepartment(line(row).orderedBy, gLaunch.DeptCode))
        return false;
    MsgBox(text, vbCritical, caption);
    return true;
}

bool frmOrdersList::passMoneyGate(bool askAtWarning)
{
    // A charge line that cannot be read is told before the gate decides on
    // the lines that could.
    std::optional<MoneyState> judged;
    {
        StoredFaultsTold faults(gMsgTitle, [this] { return patientNamed(mPatient); });
        judged = moneyState(gSysParam, Money_stop(mPatient.patientId, mPatient.visitId));
    }
    const MoneyState state = *judged;
    showMoneyState(state);
    // No amount to judge the orders by: the box naming what could not be
    // read has told the nurse, and nothing is verified on a guess.
    if (state == MoneyState::Unknown)
        return false;
    if (state == MoneyState::Stop) {
        MsgBox(QStringLiteral("病人的可用金额低于医院规定的最小金额，不能校对新的医嘱！"), vbOKOnly);
        return false;
    }
    if (state == MoneyState::Alert) {
        if (!askAtWarning) {
            MsgBox(QStringLiteral("病人的可用金额低于医院规定的警告金额！"), vbOKOnly);
            return true;
        }
        return MsgBox(QStringLiteral("病人的可用金额低于医院规定的警告金额！是否校对？"), vbOKCancel,
                      QStringLiteral("提示")) == vbOK;
    }
    return true;
}

SavedOrderKey frmOrdersList::rowOrderKey(int row) const
{
    return {mPatient.patientId, mPatient.visitId, line(row).orderNo, line(row).subNo};
}

std::optional<bool> frmOrdersList::changedSinceShown(const std::vector<int>& rows)
{
    // A list of returned drugs shows an order once per bill line: each
    // order is read once.
    std::map<std::pair<qint32, qint32>, std::optional<OrderLine>> stored;
    bool changed = false;
    bool anyStored = false;
    for (int r : rows) {
        const SavedOrderKey key = rowOrderKey(r);
        auto it = stored.find({key.orderNo, key.subNo});
        if (it == stored.end())
            it = stored.emplace(std::pair{key.orderNo, key.subNo}, storedOrderLine(key, ReadLock::UntilCommit)).first;
        if (!it->second) {
            changed = true;
            continue;
        }
        anyStored = true;
        if (!showsAsStored(line(r), *it->second))
            changed = true;
    }
    if (!changed)
        return std::nullopt;
    return !anyStored;
}

bool frmOrdersList::writeAsShown(const std::function<std::vector<int>()>& acted, std::optional<WaitCursor>& wait,
                                 const std::function<void()>& write)
{
    std::vector<SavedOrderKey> keys;
    std::optional<bool> removed;
    {
        // The servers' own transactions join this one, and the check's reads
        // hold what they read until it ends, so nothing another workstation
        // writes can come between the check and the write.
        Transaction tx(Database::connection());
        const std::vector<int> rows = acted();
        removed = changedSinceShown(rows);
        if (!removed) {
            write();
            tx.commit();
            return true;
        }
        for (int r : rows)
            keys.push_back(rowOrderKey(r));
    }
    // Told only once the transaction is over: the store is not held while
    // the nurse reads.
    wait.reset();
    MsgBox(orderChangedElsewhereMessage(*removed), vbExclamation, gMsgTitle);
    for (const SavedOrderKey& key : keys)
        showChangedOrder(key);
    return false;
}

std::vector<int> frmOrdersList::stopAllActedRows()
{
    const std::span<const OrderLine> shown = lines();
    std::set<double> orders;
    for (int row : stopAllRows(shown, 1))
        orders.insert(shown[size_t(row - 1)].orderNo);
    // An order the list shows as new or stopped but the store holds as
    // executing would be stopped too.
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("cbStopAll_Click"));
    const BoundSql q = ordersQuery(mPatient.patientId, mPatient.visitId, TypeFilter::LongTerm, StatusExecuting,
                                   QString(), ReadLock::UntilCommit);
    Recordset executing = sql->ExecuteSQLText(q.text, q.params, {QStringLiteral("order_no"), QStringLiteral("order_sub_no")});
    for (; !executing.Eof(); executing.MoveNext())
        if (CLng(executing.Fields(QStringLiteral("order_sub_no")).Value()) == 1)
            orders.insert(CDbl(executing.Fields(QStringLiteral("order_no")).Value()));
    std::vector<int> rows;
    for (size_t i = 0; i < shown.size(); ++i)
        if (orders.count(shown[i].orderNo))
            rows.push_back(int(i) + 1);
    return rows;
}

void frmOrdersList::cmbVerifyOne_Click()
{
    std::optional<WaitCursor> wait;
    try {
        const int r = selectedRow();
        if (refuseOtherDepartment(r, QStringLiteral("只能校对本科室所下医嘱！"), QStringLiteral("医嘱校对")))
            return;
        if (r < 1)
            return;
        const QString user = actingUser();
        if (user.isEmpty())
            return;
        const qint16 orderNo = qint16(line(r).orderNo);
        auto orders = createOrRaise<OrdersVC>(QStringLiteral("cmbVerifyOne_Click"));
        // A value of the order that does not convert is told naming the
        // patient, and is no reason to refuse the order; a billing attribute
        // that cannot be read is not taken for one that needs no money.
        bool billingUnread = false;
        Recordset found;
        {
            StoredFaultsTold told(gMsgTitle, [this] { return patientNamed(mPatient); });
            const StoredValueFaults read;
            found = orders->FindR(Trim(mPatient.patientId), mPatient.visitId, orderNo);
            const QString billingPlace = found.columnOrigin(found.columnIndex(QStringLiteral("BillingAttr")));
            for (const StoredValueFault& f : read.faults())
                billingUnread = billingUnread || f.where == billingPlace;
        }
        const bool billed =
            found.Eof() || billingUnread || CDbl(found.Fields(QStringLiteral("BillingAttr")).Value()) == 1;
        if (billed && !passMoneyGate(false))
            return;
        auto rule = createOrRaise<OrdersRule>(QStringLiteral("cmbVerifyOne_Click"));
        wait.emplace();
        if (line(r).statusValue() != StatusNew)
            return;
        if (!writeAsShown([&] { return actedRows(lines(), 1, orderNo, 1); }, wait,
                          [&] { rule->VerifyOrdersOne(Trim(mPatient.patientId), mPatient.visitId, orderNo, user); }))
            return;
        const QDateTime now = QDateTime::currentDateTime();
        for (const StatusChange& change : verifyChanges(lines(), 1, orderNo)) {
            OrderLine& changed = lines_->change(change.row);
            changed.status = change.status;
            if (change.mainRow)
                changed.start = now;
            showLine(change.row);
        }
        sendNotice(WardNotice::Kind::NewOrders);
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

void frmOrdersList::cbVerify_Click()
{
    try {
        if (!passMoneyGate(true))
            return;
        createOrRaise<OrdersRule>(QStringLiteral("cbVerify_Click"));
        if (MsgBox(QStringLiteral("你确认要把所有未校对的医嘱校对吗？"), vbYesNo, gMsgTitle) != vbYes)
            return;
        sendNotice(WardNotice::Kind::NewOrders);
    } catch (...) {
        ShowError(currentError());
        for (QRadioButton* o : {optTypeAll, optTypePermanent, optTempoary, optStatusAll, optStatusNew,
                                optStatusProcessing, optStatusStop})
            o->setEnabled(true);
        ShowEditButtons(true);
    }
}

void frmOrdersList::CbCancel_Click()
{
    std::optional<WaitCursor> wait;
    try {
        const int r = selectedRow();
        if (r < 1)
            return;
        const qint16 orderNo = qint16(line(r).orderNo);
        const qint16 subNo = qint16(line(r).subNo);
        if (refuseOtherDepartment(r, QStringLiteral("只能作废本科室所下医嘱！"), QStringLiteral("医嘱作废")))
            return;
        const QString user = actingUser();
        if (user.isEmpty())
            return;
        if (MsgBox(QStringLiteral("你确定要作废本条医嘱？"), vbYesNo, QStringLiteral("提示！")) != vbYes)
            return;
        auto rule = createOrRaise<OrdersRule>(QStringLiteral("CbCancel_Click"));
        wait.emplace();
        bool notCancelled = false;
        if (!writeAsShown([&] { return actedRows(lines(), 1, orderNo, subNo); }, wait, [&] {
                notCancelled = rule->CancelOrder(Trim(mPatient.patientId), mPatient.visitId, orderNo, subNo, user,
                                                 QDateTime::currentDateTime());
            }))
            return;
        if (notCancelled)
            return;
        wait.reset();
        MsgBox(QStringLiteral("作废成功!"), vbInformation, gMsgTitle);
        OrderLine& cancelled = lines_->change(r);
        cancelled.status = StatusCancelled;
        cancelled.stop = QDateTime::currentDateTime();
        showLine(r);
        RefreshForecastMoney(mPatient.patientId, mPatient.visitId);
        sendNotice(WardNotice::Kind::CancelledOrder);
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

void frmOrdersList::cbDelete_Click()
{
    std::optional<WaitCursor> wait;
    try {
        const int r = selectedRow();
        if (r < 1)
            return;
        if (MsgBox(QStringLiteral("你真的要删除吗？"), vbYesNo, gMsgTitle) != vbYes)
            return;
        if (refuseOtherDepartment(r, QStringLiteral("只能删除本科室所下医嘱！"), QStringLiteral("医嘱删除")))
            return;
        if (actingUser().isEmpty())
            return;
        auto rule = createOrRaise<OrdersRule>(QStringLiteral("cbDelete_Click"));
        wait.emplace();
        const qint16 orderNo = qint16(line(r).orderNo);
        const qint16 subNo = qint16(line(r).subNo);
        if (!writeAsShown([&] { return actedRows(lines(), 1, orderNo, subNo); }, wait,
                          [&] { rule->DeleteOrder(Trim(mPatient.patientId), mPatient.visitId, orderNo, subNo); }))
            return;
        for (int n = deleteSpan(lines(), r - 1); n > 0; --n)
            lines_->remove(r);
        wait.reset();
        RefreshForecastMoney(mPatient.patientId, mPatient.visitId);
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

void frmOrdersList::markStopped(int row, const QDateTime& stopTime)
{
    OrderLine& stopped = lines_->change(row);
    stopped.status = StatusStopped;
    stopped.stop = stopTime;
    stopped.stopNurse = Trim(gUser.UserName);
    showLine(row);
}

void frmOrdersList::cbStop_Click()
{
    std::optional<WaitCursor> wait;
    try {
        const int r = selectedRow();
        if (r < 1)
            return;
        const OrderLine& shown = line(r);
        if (shown.statusValue() != StatusExecuting) {
            MsgBox(QStringLiteral("只能停止正在执行的医嘱!"), vbCritical, QStringLiteral("错误"));
            return;
        }
        if (shown.type == 1) {
            MsgBox(QStringLiteral("临时医嘱自动停止!操作失败"), vbCritical, QStringLiteral("错误"));
            return;
        }
        const qint16 orderNo = qint16(shown.orderNo);
        if (shown.subNo >= 2) {
            MsgBox(QStringLiteral("子医嘱不能被停止，它的状态由父医嘱决定!停止病人的指定医嘱未成功"), vbCritical,
                   QStringLiteral("提示"));
            return;
        }
        const QString user = actingUser();
        if (user.isEmpty())
            return;
        wait.emplace();
        frmStopTime dialog(this);
        dialog.presetDoctor(gStopDoctorName);
        dialog.enableOk();
        if (!isNoDate(shown.start))
            dialog.setOrderStart(shownTime(shown.start), cellText(shown, ColText));
        auto rule = createOrRaise<OrderRule>(QStringLiteral("cbStop_Click"));
        wait.reset();
        dialog.exec();
        const bool confirmed = dialog.OK;
        if (confirmed) {
            wait.emplace();
            const QDateTime stopTime = dialog.stopTime();
            if (!writeAsShown([&] { return actedRows(lines(), 1, orderNo, 1); }, wait, [&] {
                    rule->StopOrderByNurse(dialog.doctorName(), user, stopTime, Trim(mPatient.patientId),
                                           mPatient.visitId, orderNo, dialog.doctorCode());
                }))
                return;
            markStopped(r, stopTime);
            wait.reset();
        }
        RefreshForecastMoney(mPatient.patientId, mPatient.visitId);
        if (confirmed)
            sendNotice(WardNotice::Kind::StopOrder, cellText(line(r), ColText));
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

void frmOrdersList::cbStopAll_Click()
{
    std::optional<WaitCursor> wait;
    try {
        const QString user = actingUser();
        if (user.isEmpty())
            return;
        frmStopTime dialog(this);
        dialog.presetDoctor(gStopDoctorName);
        dialog.enableOk();
        // The order that starts last bounds the stop of them all.
        QDateTime latest;
        QString latestText;
        for (int row : stopAllRows(lines(), 1)) {
            const OrderLine& shown = line(row);
            if (!isNoDate(shown.start) && (!latest.isValid() || shownTime(shown.start) > latest)) {
                latest = shownTime(shown.start);
                latestText = cellText(shown, ColText);
            }
        }
        dialog.setOrderStart(latest, latestText);
        dialog.exec();
        if (!dialog.OK)
            return;
        wait.emplace();
        const QDateTime stopTime = dialog.stopTime();
        auto orders = createOrRaise<OrdersVC>(QStringLiteral("cbStopAll_Click"));
        if (!writeAsShown([this] { return stopAllActedRows(); }, wait, [&] {
                orders->UpdateStopAll(Trim(mPatient.patientId), mPatient.visitId, stopTime, dialog.doctorName(), user,
                                      dialog.doctorCode());
            }))
            return;
        for (int row : stopAllRows(lines(), 1))
            markStopped(row, stopTime);
        wait.reset();
        MsgBox(QStringLiteral("停医嘱成功！"), vbInformation, gMsgTitle);
        RefreshForecastMoney(mPatient.patientId, mPatient.visitId);
        sendNotice(WardNotice::Kind::StopAll);
    } catch (...) {
        wait.reset();
        ShowError(currentError());
    }
}

// ---- start-up ------------------------------------------------------------------------------

void frmOrdersList::setMskBedNoText(const QString& text) { mskBedNo->setText(text); }
void frmOrdersList::setCmbVerifyOneCaption(const QString& caption) { cmbVerifyOne->setText(caption); }
void frmOrdersList::setCbVerifyCaption(const QString& caption) { cbVerify->setText(caption); }
void frmOrdersList::setCbStopVisible(bool visible) { cbStop->setVisible(visible); }
void frmOrdersList::setCbStopAllVisible(bool visible) { cbStopAll->setVisible(visible); }
void frmOrdersList::selectDeptItem(const QString& text)
{
    SelectComboText(Comdept, text);
    focusFirstBox();
}
void frmOrdersList::setTxtPatientIdText(const QString& text) { txtPatientId->setText(text); }
void frmOrdersList::setCaption(const QString& caption) { setWindowTitle(caption); }

// ---- keys and the windows the list opens ------------------------------------------------

void frmOrdersList::watchKeys()
{
    // The window sees every key before the focused control does, and leaves
    // it to that control afterwards.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool frmOrdersList::eventFilter(QObject* watched, QEvent* event)
{
    // The money panel's columns share its width, which the layout settles
    // only once the window is shown and changes with every resize.
    if (event->type() == QEvent::Resize && watched == vsPatMoney)
        skipOnError([this] { sizeMoneyColumns(); });
    if (event->type() == QEvent::KeyPress) {
        // A key the focused control leaves to its parents passes here again
        // on each of them; the window handles it once, at the control.
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool passedOn = event == keyEventSeen_ && keyReceiver_ && widget && widget != keyReceiver_ &&
                              widget->isAncestorOf(keyReceiver_);
        if (!passedOn) {
            keyEventSeen_ = event;
            keyReceiver_ = widget;
            formKeyDown(toVbKeyCode(static_cast<QKeyEvent*>(event)));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmOrdersList::formKeyDown(int keyCode)
{
    const bool bothTyped = !mskBedNo->text().isEmpty() && !txtPatientId->text().isEmpty();
    const bool bothTrimmed = !Trim(mskBedNo->text()).isEmpty() && !Trim(txtPatientId->text()).isEmpty();
    switch (keyCode) {
    case vbKeyReturn:
        focusNextChild();
        break;
    case vbKeyF2:
        if (bothTyped)
            openTemplateImport();
        else
            MsgBox(QStringLiteral("请先确定有病人，再使用本方法！"), vbInformation, gMsgTitle);
        break;
    case vbKeyF3:
        if (bothTrimmed)
            ShowReturnedDrugOrders();
        else
            MsgBox(QStringLiteral("请先确定有病人，再使用本方法！"), vbInformation, gMsgTitle);
        break;
    default:
        break;
    }
}

void frmOrdersList::openTemplateImport()
{
    const WindowFactory* factory = findWindow(WindowId::FrmMiseDaoRu);
    if (!factory || !factory->sharedInstance)
        return;
    skipOnError([&] {
        QWidget* window = factory->sharedInstance();
        auto& import = startupTarget<TemplateImportTarget>(window, "FrmMiseDaoRu");
        TemplateImportHandOver handOver;
        handOver.patient = mPatient;
        handOver.name = txtName->text();
        handOver.patientId = txtPatientId->text();
        handOver.age = txtAge->text();
        handOver.diagnosis = txtDiagonis->text();
        handOver.doctor = txtDoctor->text();
        handOver.sex = txtSex->text();
        handOver.bedNo = mskBedNo->text();
        import.openFor(handOver, this, grdOrderList);
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    });
}

void frmOrdersList::CmdPrint_Click()
{
    // Every step is attempted on its own; the printing window reports for itself.
    OrderPrintHandOver handOver;
    skipOnError([&] {
        const QString text = Comdept->currentText();
        if (text.contains(QLatin1Char('|')))
            gSysParam.Ward_Code = GetWardByDept(deptCodeOf(text));
        handOver.ward = gSysParam.Ward_Code;
    });
    const WindowFactory* factory = findWindow(WindowId::frmPrintOrder);
    if (!factory || !factory->newInstance)
        return;
    handOver.name = txtName->text();
    handOver.bedNo = Trim(mskBedNo->text());
    handOver.patientId = mPatient.patientId;
    handOver.visitId = mPatient.visitId;
    handOver.age = Trim(txtAge->text());
    handOver.sex = Trim(txtSex->text());
    skipOnError([&] {
        QWidget* window = factory->newInstance();
        if (auto* target = dynamic_cast<PrintOrderTarget*>(windowTarget(window))) {
            // The window puts the handed bed into its bed box when it loads,
            // which the lookup's first touch of the box does.
            target->handOver(handOver);
            bool cancel = true;
            target->mskBedNo_Validate(cancel);
        }
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    });
}

void frmOrdersList::cmdCF_Click()
{
    const WindowFactory* factory = findWindow(WindowId::frmSetClinicPresc);
    if (!factory || !factory->sharedInstance)
        return;
    skipOnError([&] {
        QWidget* window = factory->sharedInstance();
        auto& presc = startupTarget<ClinicPrescTarget>(window, "frmSetClinicPresc");
        presc.setTxtBedNoText(Trim(mskBedNo->text()));
        bool cancel = true;
        presc.TxtBedNo_Validate(cancel);
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    });
}

void frmOrdersList::cbExit_Click()
{
    // Closed, not hidden first: Qt ends the program when its last window
    // closes, and a window already hidden closes unnoticed, which left the
    // task's process running with no window.
    skipOnError([this] { close(); });
}

void frmOrdersList::closeEvent(QCloseEvent* event)
{
    mLastBedNo.clear();
    event->accept();
}

void frmOrdersList::sizeMoneyColumns()
{
    const int width = std::max(0, (pixelsToTwips(vsPatMoney->width()) - 400) / 7);
    for (int c = 0; c < 13; c += 2)
        vsPatMoney->setColWidth(c, width);
}
