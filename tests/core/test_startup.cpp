/*
 * Drives runStartup with command lines of a department code, a function title and the title's own
 * fields, each ended by a comma, and checks which window opens, what it is filled with, which
 * message boxes appear and what reaches the log. Fake windows are registered in the window
 * registry in place of real ones. Each fake records, in order, every call start-up makes on it, so
 * a whole dispatch is compared as one ';'-joined string. The base fixture points settings at a
 * temporary folder and resets the registry, dictionaries, login settings and bed list around every
 * test, because start-up writes to these shared globals. Derived fixtures hold the store's build
 * behind a promise to test the main menu shown ahead of loading, or lay out a program and an
 * update folder to test the self-update line.
 */
#include "core/BedPatients.h"
#include "core/CurrentUser.h"
#include "core/LoadedPatient.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/FrmMain.h"
#include "core/LoginIni.h"
#include "core/SelfUpdate.h"
#include "core/SharedRecords.h"
#include "core/Startup.h"
#include "core/interfaces/OrderPrintWindows.h"
#include "core/interfaces/OrdersWindows.h"
#include "core/interfaces/PharmacyWindows.h"
#include "core/WindowRegistry.h"
#include "db/DemoHospital.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "support/ProgramFolderTest.h"
#include "support/MessageBoxes.h"
#include "UpdateFiles.h"
#include "support/OwnersFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <thread>

namespace {

// A stand-in for a function window: records what start-up does to it, in order.
class FakeWindow : public QWidget
{
public:
    // Only a show is recorded; a hide passes through unrecorded, so a test that hides a window
    // before start-up sees no extra entry. Calling the base keeps isVisible() true for the checks
    // that follow.
    void setVisible(bool visible) override
    {
        if (visible)
            calls << QStringLiteral("show");
        QWidget::setVisible(visible);
    }
    // Each entry start-up caused, in order. Tests join it with ';' and compare it to a case's
    // string; an empty list means the window was never asked for at all.
    QStringList calls;
};

// Fake for windows that take a bed number. The text set is kept, so the validate entry shows which
// bed was in the field when validation ran.
class FakeBedWindow : public FakeWindow, public virtual BedValidatingTarget
{
public:
    void setMskBedNoText(const QString& text) override
    {
        bedNo = text;
        calls << QStringLiteral("mskBedNo=") + text;
    }
    void mskBedNo_Validate(bool& cancel) override
    {
        // Records the cancel flag as it was passed in. Every case expects true, so start-up calls
        // validation with cancel already set.
        calls << QStringLiteral("mskBedNo_Validate(%1,%2)").arg(bedNo, cancel ? "true" : "false");
    }
    QString bedNo;
};

// Order-print fake, adding a patient id with its own validation and a hand-over. In the cases, a
// bed on the line reaches the bed setter; an empty bed, with or without a patient after it,
// reaches the patient-id setter instead.
class FakePrintOrder : public FakeBedWindow, public PrintOrderTarget
{
public:
    void setMskPatientIDText(const QString& text) override
    {
        patientId = text;
        calls << QStringLiteral("mskPatientID=") + text;
    }
    void mskPatientID_Validate(bool& cancel) override
    {
        calls << QStringLiteral("mskPatientID_Validate(%1,%2)").arg(patientId, cancel ? "true" : "false");
    }
    // No dispatch case expects a handOver entry, so a hand-over during start-up would fail the
    // comparison.
    void handOver(const OrderPrintHandOver& patient) override { calls << QStringLiteral("handOver=") + patient.bedNo; }
    QString patientId;
};

// Orders-list fake. Captions, stop-button visibility, the department pick and the caption are
// recorded as set, so a case checks both which settings start-up makes and their order. The
// single-patient path sets the stop buttons and the patient id; the ward path sets the bed and the
// caption.
class FakeOrdersList : public FakeBedWindow, public OrdersListTarget
{
public:
    void setCmbVerifyOneCaption(const QString& caption) override { calls << QStringLiteral("cmbVerifyOne=") + caption; }
    void setCbVerifyCaption(const QString& caption) override { calls << QStringLiteral("cbVerify=") + caption; }
    // The bool is formatted as a number, so a case expects cbStop=1 for a shown button.
    void setCbStopVisible(bool visible) override { calls << QStringLiteral("cbStop=%1").arg(visible); }
    void setCbStopAllVisible(bool visible) override { calls << QStringLiteral("cbStopAll=%1").arg(visible); }
    void selectDeptItem(const QString& text) override { calls << QStringLiteral("Comdept=") + text; }
    void setTxtPatientIdText(const QString& text) override
    {
        patientId = text;
        calls << QStringLiteral("txtPatientId=") + text;
    }
    void txtPatientId_Validate(bool& cancel) override
    {
        calls << QStringLiteral("txtPatientId_Validate(%1,%2)").arg(patientId, cancel ? "true" : "false");
    }
    void setCaption(const QString& caption) override { calls << QStringLiteral("Caption=") + caption; }
    QString patientId;
};

// Clinic-prescription fake. The visit id is a qint16, matching the refusal tested below of a visit
// id of 40000.
class FakeClinicPresc : public FakeWindow, public ClinicPrescTarget
{
public:
    void setPatientID(const QString& id) override { calls << QStringLiteral("PatientID=") + id; }
    void setVisitID(qint16 id) override { calls << QStringLiteral("VisitID=%1").arg(id); }
    void GetBedNo() override { calls << QStringLiteral("GetBedNo"); }
    void setTxtBedNoText(const QString& text) override { calls << QStringLiteral("txtBedNo=") + text; }
    // Records no arguments, and no case expects it, so start-up only asks for the bed with
    // GetBedNo here.
    void TxtBedNo_Validate(bool&) override { calls << QStringLiteral("TxtBedNo_Validate"); }
};

// Chooses which fake class a window gets, so each window receives a fake implementing the target
// interface its title's handling calls.
enum class Kind { Plain, Bed, PrintOrder, OrdersList, ClinicPresc };

// Every window start-up may open, with the members its title needs.
const std::map<WindowId, Kind>& startupWindows()
{
    // Built once on first use. Thirteen windows, one fake each; only frmOrderCosts takes the
    // bed-only fake. A title whose window is not listed here finds nothing registered and opens
    // nothing.
    static const std::map<WindowId, Kind> windows = {
        {WindowId::frmbrfbcxNew, Kind::Plain},      {WindowId::FrmDayPrint, Kind::Plain},
        {WindowId::frmMiseList, Kind::Plain},       {WindowId::frmPrintOrder, Kind::PrintOrder},
        {WindowId::frmQryMoneyDep, Kind::Plain},    {WindowId::frmQueryStock, Kind::Plain},
        {WindowId::frmOrderCosts, Kind::Bed},       {WindowId::frmsetsheet, Kind::Plain},
        {WindowId::frmPrescPrint, Kind::Plain},     {WindowId::frmPhamKJ, Kind::Plain},
        {WindowId::frmOrdersList, Kind::OrdersList}, {WindowId::frmWJZSD, Kind::Plain},
        {WindowId::frmSetClinicPresc, Kind::ClinicPresc},
    };
    return windows;
}

class StartupTest : public ProgramFolderTest
{
protected:
    // The settings folder is redirected before anything else runs, so no setting this test saves
    // or start-up writes lands in the real settings.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // An assertion in SetUp ends the test at once, before any setting could go to the real
        // folder.
        ASSERT_TRUE(settingsDir.isValid());
        setSettingsFolderForTests(settingsDir.path());
        clearWindowRegistry();
        resetDictionaries();
        resetLoginIni();
        resetBedPatients();
    }

    // The fakes are destroyed first. The registry's factories still hold raw pointers to them
    // until the next line clears them, so nothing may open a window in between.
    void TearDown() override
    {
        windows.clear();
        clearWindowRegistry();
        resetBedPatients();
        // Program file and settings folder are reset so the next test in the same process starts
        // from the defaults, not this test's temporary paths.
        setProgramFileForTests(QString());
        setSettingsFolderForTests(QString());
        resetDictionaries();
        ProgramFolderTest::TearDown();
    }

    // Registers a fake for every window start-up opens. Each request for the
    // shared instance is noted, with whether the frequency table was loaded
    // by then, so the order of loading and opening shows.
    void registerAllFakes()
    {
        for (const auto& [id, kind] : startupWindows()) {
            std::unique_ptr<FakeWindow> fake;
            switch (kind) {
            case Kind::Plain: fake = std::make_unique<FakeWindow>(); break;
            case Kind::Bed: fake = std::make_unique<FakeBedWindow>(); break;
            case Kind::PrintOrder: fake = std::make_unique<FakePrintOrder>(); break;
            case Kind::OrdersList: fake = std::make_unique<FakeOrdersList>(); break;
            case Kind::ClinicPresc: fake = std::make_unique<FakeClinicPresc>(); break;
            }
            // Taken before the move, because the map then owns the fake for the fixture's life
            // while the factory keeps this raw pointer.
            FakeWindow* window = fake.get();
            windows[id] = std::move(fake);
            // Each call appends its entries, so a title that asked for its window twice would show
            // 'instance' twice in the compared string.
            registerWindow(id, WindowFactory{[window] {
                                                 // The ward's bed list, when start-up loaded it first.
                                                 if (gBedPatients.size() > 1)
                                                     window->calls << QStringLiteral("bedPatients");
                                                 // Whether the frequency table was sized at the
                                                 // moment of the request shows the loading came
                                                 // before the opening. The orders-list and
                                                 // prescription cases with an operator expect
                                                 // instance+freq; the others expect plain instance.
                                                 window->calls << (gFreqTable.isSized()
                                                                       ? QStringLiteral("instance+freq")
                                                                       : QStringLiteral("instance"));
                                                 return static_cast<QWidget*>(window);
                                             },
                                             [] { return static_cast<QWidget*>(nullptr); }});
        }
    }

    // Asking for a window already counts as touching it, because the factory itself records
    // 'instance'.
    bool anyFakeTouched() const
    {
        for (const auto& [id, window] : windows)
            if (!window->calls.isEmpty())
                return true;
        return false;
    }

    // Records message boxes instead of showing them; tests read each entry's text, icon and title.
    UiRecorder ui;
    QTemporaryDir settingsDir;
    // Owns every fake, keyed by the window it replaces.
    std::map<WindowId, std::unique_ptr<FakeWindow>> windows;
};

// One dispatch case: a command line, the window it should open, that window's expected calls and
// the launch fields expected afterwards. An empty string means the field stays empty.
struct DispatchCase {
    const char* name;
    const char* commandLine;
    WindowId window;
    const char* calls;  // ';'-separated
    const char* bedNo;
    const char* patientId;
    const char* printVisitId;
    const char* operatorName;
    const char* costOperator;
    // Expected gLaunch.VisitId. For the orders list and prescription it keeps the rest of the line
    // after the patient, trailing comma included: ',P001,3,' leaves '3,'. The order print's own
    // visit id is kept as '3'.
    const char* visitId;
    const char* user;  // gUser.UserName afterwards
};

// GoogleTest prints this in failure messages, so a failing case shows its name instead of every
// field.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public StartupTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, FillsValidatesAndShowsTheTitlesWindow)
{
    const DispatchCase& c = GetParam();
    registerAllFakes();

    // A title that opens its window ends start-up with 0, the window still open.
    ASSERT_EQ(runStartup(QString::fromUtf8(c.commandLine)), 0);

    // at() throws if the case names a window missing from startupWindows, so a mistyped case fails
    // loudly.
    FakeWindow* target = windows.at(c.window).get();
    EXPECT_EQ(target->calls.join(u';'), QString::fromUtf8(c.calls));
    // Shown without waiting: start-up came back with the window open.
    EXPECT_TRUE(target->isVisible());
    // Not modal, which is how runStartup can return while the window stays open.
    EXPECT_FALSE(target->isModal());
    // One title opens one window: every other fake must have no entries, not even an instance
    // request.
    for (const auto& [id, window] : windows) {
        if (id != c.window) {
            EXPECT_TRUE(window->calls.isEmpty()) << "another window was touched: " << window->calls.join(u';').toStdString();
        }
    }

    // Each case's line begins with 0301, so the department code is the same throughout.
    EXPECT_EQ(gLaunch.DeptCode, QStringLiteral("0301"));
    EXPECT_EQ(gLaunch.BedNo, QString::fromUtf8(c.bedNo));
    EXPECT_EQ(gLaunch.PatientId, QString::fromUtf8(c.patientId));
    EXPECT_EQ(gLaunch.PrintVisitId, QString::fromUtf8(c.printVisitId));
    EXPECT_EQ(gLaunch.Operator, QString::fromUtf8(c.operatorName));
    EXPECT_EQ(gLaunch.CostOperator, QString::fromUtf8(c.costOperator));
    EXPECT_EQ(gLaunch.VisitId, QString::fromUtf8(c.visitId));
    EXPECT_EQ(gUser.UserName, QString::fromUtf8(c.user));
    // No case raises a message box; the operator names used here are in the staff list.
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();
}

// Worked example: in OrderPrintByBed, after '0301,' and the title, '12,' is the bed, so the field
// gets 12 and is validated. In OrderPrintByPatient the bed is empty, so 'P001,' goes to the
// patient id and '3,' becomes the print visit id. The lambda names each instance after the case's
// name field.
INSTANTIATE_TEST_SUITE_P(
    Startup, Dispatch,
    ::testing::Values(
        DispatchCase{"FeeDetails", "0301,病人费用明细查询,", WindowId::frmbrfbcxNew, "instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"FeeListLoadsBedsFirst", "0301,病人费用清单打印(样式一),", WindowId::FrmDayPrint,
                     "bedPatients;instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"OrderTemplates", "0301,医嘱模板,", WindowId::frmMiseList, "instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"OrderPrintByBed", "0301,病人医嘱打印,12,", WindowId::frmPrintOrder,
                     "instance;mskBedNo=12;mskBedNo_Validate(12,true);show", "12", "", "", "", "", "", ""},
        DispatchCase{"OrderPrintByPatient", "0301,病人医嘱打印,,P001,3,", WindowId::frmPrintOrder,
                     "instance;mskPatientID=P001;mskPatientID_Validate(P001,true);show", "", "P001", "3", "", "", "", ""},
        DispatchCase{"OrderPrintEmptyBedOnly", "0301,病人医嘱打印,,", WindowId::frmPrintOrder,
                     "instance;mskPatientID=;mskPatientID_Validate(,true);show", "", "", "", "", "", "", ""},
        DispatchCase{"Workload", "0301,科室医生工作量统计,", WindowId::frmQryMoneyDep, "instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"DrugStock", "0301,药品库存查询,", WindowId::frmQueryStock, "instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"ChargeSheet", "0301,计价单,05,周敏,", WindowId::frmOrderCosts,
                     "instance;mskBedNo=05;mskBedNo_Validate(05,true);show", "05", "", "", "", "周敏", "", "周敏"},
        DispatchCase{"ChargeSheetTemplates", "0301,计价单模板,", WindowId::frmsetsheet, "instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"PrescriptionPrint", "0301,处方打印,", WindowId::frmPrescPrint, "instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"AntibacterialRegister", "0301,预防性使用抗菌药物登记,", WindowId::frmPhamKJ, "instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"SinglePatientOrders", "0301,单病人医嘱,周敏,P001,3,", WindowId::frmOrdersList,
                     "instance+freq;cmbVerifyOne=[W]提交;cbVerify=[V]全提交;cbStop=1;cbStopAll=1;Comdept=0301|内科一;"
                     "txtPatientId=P001;txtPatientId_Validate(P001,true);show",
                     "", "P001", "", "周敏", "", "3,", "周敏"},
        // An empty operator stops the cutting: the rest is the visit id and
        // the list opens with nothing set.
        DispatchCase{"SinglePatientOrdersEmptyOperator", "0301,单病人医嘱,,P001,3,", WindowId::frmOrdersList,
                     "instance;show", "", "", "", "", "", ",P001,3,", ""},
        DispatchCase{"SinglePatientOrdersNoVisit", "0301,单病人医嘱,周敏,P001,", WindowId::frmOrdersList,
                     "instance+freq;cmbVerifyOne=[W]提交;cbVerify=[V]全提交;cbStop=1;cbStopAll=1;Comdept=0301|内科一;"
                     "txtPatientId=P001;txtPatientId_Validate(P001,true);show",
                     "", "P001", "", "周敏", "", "", "周敏"},
        DispatchCase{"WardOrders", "0301,病人医嘱,周敏,05,", WindowId::frmOrdersList,
                     "instance+freq;cmbVerifyOne=[W]提交;cbVerify=[V]全提交;Comdept=0301|内科一;mskBedNo=05;"
                     "mskBedNo_Validate(05,true);Caption=病人医嘱;show",
                     "05", "", "", "周敏", "", "", "周敏"},
        DispatchCase{"WardOrdersEmptyBed", "0301,病人医嘱,周敏,,", WindowId::frmOrdersList,
                     "instance+freq;cmbVerifyOne=[W]提交;cbVerify=[V]全提交;Comdept=0301|内科一;mskBedNo=;"
                     "mskBedNo_Validate(,true);Caption=病人医嘱;show",
                     "", "", "", "周敏", "", "", "周敏"},
        DispatchCase{"CriticalValues", "0301,检验危机值查询,", WindowId::frmWJZSD, "instance;show", "", "", "", "", "", "", ""},
        DispatchCase{"ClinicPrescription", "0301,处方,周敏,P001,3,", WindowId::frmSetClinicPresc,
                     "instance+freq;PatientID=P001;VisitID=3;GetBedNo;show", "", "P001", "", "周敏", "", "3,", "周敏"},
        // Fields after the title's own are not looked at.
        DispatchCase{"ExtraFieldsIgnored", "0301,计价单,05,周敏,x,y,", WindowId::frmOrderCosts,
                     "instance;mskBedNo=05;mskBedNo_Validate(05,true);show", "05", "", "", "", "周敏", "", "周敏"}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// The nurse sees nothing; the log names each title that matched nothing, as
// it was given (blanks and all), one line a start.
TEST_F(StartupTest, UnknownOrBlankSurroundedTitleLoadsEverythingAndOpensNothing)
{
    // Fakes are registered, so an untouched fake proves no title was matched, not that a window
    // was missing.
    registerAllFakes();
    const struct {
        const char* line;
        const char* logged;
    } cases[] = {
        {"0301,没有这个功能,", "功能标题\"没有这个功能\"不是本程序的功能，未打开窗口"},
        {"0301, 计价单 ,05,周敏,", "功能标题\" 计价单 \"不是本程序的功能，未打开窗口"},
        {"0301,计价单 ,05,周敏,", "功能标题\"计价单 \"不是本程序的功能，未打开窗口"},
        // The self-update line with a blank after it is no self-update.
        {"ExeRefresh,程序更新, ", "功能标题\"程序更新\"不是本程序的功能，未打开窗口"},
    };
    QStringList expected;
    for (const auto& c : cases) {
        // Reset on each round, so sized dictionaries afterwards prove this start loaded them, even
        // though it opened nothing.
        resetDictionaries();
        EXPECT_EQ(runStartup(QString::fromUtf8(c.line)), 0) << c.line;
        EXPECT_FALSE(anyFakeTouched()) << c.line;
        EXPECT_FALSE(anyWindowVisible()) << c.line;
        EXPECT_TRUE(gDepts.isSized()) << c.line;
        EXPECT_TRUE(gChargeTypes.isSized()) << c.line;
        // Each log line holds the message wrapped in double quotes, and the title keeps its blanks
        // exactly as the line gave them.
        expected << QStringLiteral("\"") + QString::fromUtf8(c.logged) + QStringLiteral("\"");
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is written in the local ANSI code page, hence fromAnsi. Every line ends in CRLF, the
    // last one included.
    EXPECT_EQ(fromAnsi(log.readAll()), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The hospital's main program signs the nurse in and names her on the
// command line. A name the staff list does not hold is told at start, once,
// and works without rights; the window opens as for anyone.
TEST_F(StartupTest, OperatorNotInTheStaffListIsToldOnceAndHasNoRights)
{
    // Fakes are registered, so each line reaches its window; only the operator is unknown.
    registerAllFakes();
    const struct {
        const char* line;
        WindowId window;
    } cases[] = {
        {"0301,计价单,05,无此人,", WindowId::frmOrderCosts},
        {"0301,单病人医嘱,无此人,P001,3,", WindowId::frmOrdersList},
        {"0301,病人医嘱,无此人,05,", WindowId::frmOrdersList},
        {"0301,处方,无此人,P001,3,", WindowId::frmSetClinicPresc},
    };
    // The expected warning: the operator is named in quotes, then told there are no rights and how
    // to sign in.
    const QString told = QStringLiteral("操作员“无此人”不在本院职工名单中，本次打开的窗口没有任何操作权限。"
                                        "请从医院主程序以职工名单中的姓名登录，或请信息科把该操作员加入职工名单。");
    for (const auto& c : cases) {
        ui.clear();
        // A user of an earlier start keeps nothing.
        LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
        ASSERT_TRUE(hasRight(QLatin1Char('H')));
        // Hidden before each round, so visibility afterwards proves this start showed the window
        // again.
        windows.at(c.window)->hide();
        ASSERT_EQ(runStartup(QString::fromUtf8(c.line)), 0) << c.line;
        // Exactly one box per start: the warning is not repeated when the window is filled.
        ASSERT_EQ(ui.shown.size(), 1u) << c.line;
        EXPECT_EQ(ui.shown[0].text, told);
        EXPECT_EQ(ui.shown[0].icon, vbExclamation);
        // The box title is the program's settings application name.
        EXPECT_EQ(ui.shown[0].title, QStringLiteral("Nuvarel"));
        EXPECT_TRUE(gUser.UserName.isEmpty()) << c.line;
        EXPECT_FALSE(hasRight(QLatin1Char('H'))) << c.line;
        EXPECT_FALSE(hasRight(QLatin1Char('F'))) << c.line;
        EXPECT_TRUE(windows.at(c.window)->isVisible()) << c.line;
    }
}

// The nurse sees nothing; IT staff find why in the log, one line a start.
TEST_F(StartupTest, TitleWithoutItsWindowOpensNothingAndSaysSoOnlyInTheLog)
{
    // No fakes are registered here, so each title finds no window. The fee-list title, which loads
    // the bed list first when its window exists, leaves the list empty.
    for (const char* line : {"0301,计价单,05,周敏,", "0301,单病人医嘱,周敏,P001,3,", "0301,病人费用清单打印(样式一),"}) {
        EXPECT_EQ(runStartup(QString::fromUtf8(line)), 0) << line;
        EXPECT_FALSE(anyWindowVisible()) << line;
        EXPECT_TRUE(gBedPatients.empty()) << line;
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = fromAnsi(log.readAll());
    // One line per start, three in all, and the box recorder stays empty: the nurse is not told.
    EXPECT_EQ(logged.count(QStringLiteral("\r\n")), 3) << logged.toStdString();
    // Each log line names its title in double quotes after the word for function.
    for (const char* title : {"计价单", "单病人医嘱", "病人费用清单打印(样式一)"})
        EXPECT_TRUE(logged.contains(QStringLiteral("功能\"%1\"").arg(QString::fromUtf8(title))))
            << logged.toStdString();
}

TEST_F(StartupTest, CommandLineThatCannotBeCutEndsWithAnErrorAndNoWindow)
{
    registerAllFakes();
    // Each line lacks a comma some field needs, holds a bad visit id, or has an empty operator
    // that turns the rest into a visit id that is not a number.
    const char* lines[] = {
        "0301",                         // department without its comma
        "0301,计价单",                  // title without its comma
        "0301,计价单,05",               // bed
        "0301,计价单,05,周敏",          // charge operator
        "0301,病人医嘱打印,12",         // bed of the order print
        "0301,病人医嘱打印,,P001,3a,",  // the visit of the order print is digits
        "0301,单病人医嘱,周敏",         // operator
        "0301,病人医嘱,周敏",
        "0301,处方,周敏",
        "0301,处方,周敏,P001,",         // no visit id at all
        "0301,处方,周敏,P001,40000,",   // beyond 16 bits
        "0301,处方,,P001,3,",           // empty operator: the visit id is ",P001,3,"
    };
    for (const char* line : lines) {
        ui.clear();
        // StartupFailed, not 0: a line that cannot be cut ends start-up before any window is asked
        // for.
        EXPECT_EQ(runStartup(QString::fromUtf8(line)), StartupFailed) << line;
        EXPECT_FALSE(anyFakeTouched()) << line;
        EXPECT_FALSE(anyWindowVisible()) << line;
        ASSERT_EQ(ui.shown.size(), 1u) << line;
        EXPECT_EQ(ui.shown[0].icon, vbCritical);
        // The box is critical and its text starts with the command-line format error prefix,
        // followed by the reader's own reason.
        EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("命令行格式错误: "))) << ui.shown[0].text.toStdString();
    }
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // One log line per refused line; the count is taken on the raw bytes, since CRLF reads the
    // same in any code page.
    EXPECT_EQ(log.readAll().count("\r\n"), qsizetype(std::size(lines)));
}

// The box shows the refusal as the command line's reader words it, nothing
// added or lost on the way; the log keeps it on one line.
TEST_F(StartupTest, RefusedCommandLineIsShownAndLoggedAsWorded)
{
    // The line holds a real newline and tab. The box shows them as the two-character escapes \n
    // and \t, which is what keeps the log to one line, and the long rest is cut with an ellipsis.
    const char* expected =
        R"m(命令行格式错误: 功能标题缺少结束的逗号(剩余部分: "单病人医嘱\n周敏\tP0001 王建华 住院号2024030500001 内科一病…"))m";
    // No comma follows the title, so the reader refuses at the title and quotes everything after
    // the department as the rest.
    EXPECT_EQ(runStartup(QString::fromUtf8(
                  "0301,单病人医嘱\n周敏\tP0001 王建华 住院号2024030500001 内科一病区 01床 第1次住院")),
              StartupFailed);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text.toStdString(), expected);
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = fromAnsi(log.readAll());
    // Exactly one log line, holding the same text as the box.
    EXPECT_EQ(logged.count(QStringLiteral("\r\n")), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QString::fromUtf8(expected))) << logged.toStdString();
}

TEST_F(StartupTest, SettingsAndDictionariesAreLoadedBeforeTheWindowAndTheCommandLineDecidesTheWard)
{
    // A saved ward of 0400, which the command line's department must override.
    SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("病区"), QStringLiteral("Ward_Code"), QStringLiteral("0400"));
    SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("setting"), QStringLiteral("InputPath"), programDir.path());
    // A snapshot of globals taken at the moment start-up asks for the window, proving what was
    // loaded before it opened.
    struct Seen {
        QString inputPath, wardCode, wardName, hospital;
        bool depts = false, inpClasses = false, chargeTypes = false;
    } seen;
    auto window = std::make_unique<FakeBedWindow>();
    FakeBedWindow* w = window.get();
    windows[WindowId::frmOrderCosts] = std::move(window);
    // The factory copies settings and dictionary state into seen, then hands back the fake.
    registerWindow(WindowId::frmOrderCosts, WindowFactory{[&seen, w] {
                                                              seen = {gSysParam.InputPath, gSysParam.Ward_Code,
                                                                      gSysParam.Ward_Name, gSysParam.Hospital,
                                                                      gDepts.isSized(), gInpClasses.isSized(),
                                                                      gChargeTypes.isSized()};
                                                              return static_cast<QWidget*>(w);
                                                          },
                                                          {}});

    ASSERT_EQ(runStartup(QStringLiteral("0301,计价单,05,周敏,")), 0);
    EXPECT_EQ(seen.inputPath, programDir.path());
    // Department 0301 on the command line leads to ward 0300, not the saved 0400: the command line
    // decides the ward.
    EXPECT_EQ(seen.wardCode, QStringLiteral("0300"));
    EXPECT_EQ(seen.wardName, QStringLiteral("内科病区"));
    EXPECT_FALSE(seen.hospital.isEmpty());
    EXPECT_TRUE(seen.depts && seen.inpClasses && seen.chargeTypes);
    EXPECT_TRUE(w->isVisible());
}

// The start that built the demo store gives an empty workstation (a fresh
// settings folder) the demo's pharmacy and ward, so that the main menu's
// windows find the demo's beds; a pharmacy or ward set already, or a later
// start, leaves the settings be.
TEST_F(StartupTest, FirstStartOnTheDemoStoreSetsPharmacyAndWardWhenNoneIsSet)
{
    const QString app = QStringLiteral("Nuvarel");
    struct Setting {
        const char* section;
        const char* codeKey;
        const char* nameKey;
    };
    // Where the pharmacy and the ward are kept, each as a code key and a name key in its own
    // section.
    const Setting pharmacy{"setting", "WestCode", "WestName"};
    const Setting ward{"病区", "Ward_Code", "Ward_Name"};
    // One workstation state: whether this start built the demo store, the settings before, and the
    // code|name pairs expected after, where '|' alone means both empty.
    struct Case {
        const char* what;
        bool built;
        const char* pharmacyBefore;  // nullptr: no setting
        const char* wardBefore;
        const char* pharmacyAfter;   // code|name
        const char* wardAfter;
    } cases[] = {
        {"empty workstation, store just built", true, nullptr, nullptr, "1101|西药房", "0300|内科病区"},
        {"pharmacy chosen before", true, "1102|中药房", nullptr, "1102|中药房", "0300|内科病区"},
        {"ward chosen before", true, nullptr, "0400|外科病区", "1101|西药房", "0400|外科病区"},
        {"store built by an earlier start", false, nullptr, nullptr, "|", "|"},
    };
    // Reads a setting back as code|name, so one string comparison covers both keys.
    auto stored = [&](const Setting& s) {
        return GetSetting(app, QString::fromUtf8(s.section), QString::fromUtf8(s.codeKey)) + QLatin1Char('|')
               + GetSetting(app, QString::fromUtf8(s.section), QString::fromUtf8(s.nameKey));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each section is deleted, then refilled only when the case gives an earlier value.
        for (const auto& [s, before] : {std::pair{pharmacy, c.pharmacyBefore}, std::pair{ward, c.wardBefore}}) {
            DeleteSetting(app, QString::fromUtf8(s.section));
            if (before) {
                const QStringList v = QString::fromUtf8(before).split(QLatin1Char('|'));
                SaveSetting(app, QString::fromUtf8(s.section), QString::fromUtf8(s.codeKey), v[0]);
                SaveSetting(app, QString::fromUtf8(s.section), QString::fromUtf8(s.nameKey), v[1]);
            }
        }
        // Marks this start as the one that built the demo store. Without it, as in the last case,
        // the settings are left empty.
        if (c.built)
            noteDemoStoreBuilt();
        // Dictionaries are reset so each round's start loads them again and settles the settings
        // afresh.
        resetDictionaries();
        // The main menu: the workstation's own ward, no command line's.
        ASSERT_EQ(runStartup(QString()), 0);
        // The menu is closed, and pending deferred deletions are flushed, so a menu that deletes
        // itself on close is gone before the next round.
        FrmMain::sharedInstance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(stored(pharmacy), QString::fromUtf8(c.pharmacyAfter));
        EXPECT_EQ(stored(ward), QString::fromUtf8(c.wardAfter));
        // The in-memory parameters must agree with what was saved, not just the settings file.
        EXPECT_EQ(gSysParam.WestCode + QLatin1Char('|') + gSysParam.WestName, QString::fromUtf8(c.pharmacyAfter));
        EXPECT_EQ(gSysParam.Ward_Code + QLatin1Char('|') + gSysParam.Ward_Name, QString::fromUtf8(c.wardAfter));
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// On a fresh workstation the first start's main menu finds an occupied bed
// of the demo; a workstation without a ward is told so and where to set it,
// never that the bed is empty.
TEST_F(StartupTest, FreshWorkstationsMenuFindsTheDemosBeds)
{
    // An error value handed to each lookup; the demo store answers, so no case here depends on it.
    const AppError noServer(-1, QStringLiteral("test"), QStringLiteral("no server"));
    // Marked as built, so this first start gives the empty workstation the demo's pharmacy and
    // ward.
    noteDemoStoreBuilt();
    ASSERT_EQ(runStartup(QString()), 0);
    FrmMain::sharedInstance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Bed 01 in the demo ward is occupied by the demo patient with all orders.
    const std::optional<LoadedPatient> found = findWardPatient(PatientBy::Bed, QStringLiteral("01"), true, noServer);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->patientId, Demo::PatientAllOrders);
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();

    const QString told = QStringLiteral("本工作站没有设置病区，不能按床号查找病人。"
                                        "请在主菜单“医生站查询”→“系统设置”中选择病区，确认后再输入床号。");
    // Only the in-memory ward is cleared, to model a workstation with no ward set.
    gSysParam.Ward_Code.clear();
    // With tell false the lookup fails silently; with tell true the workstation is told what is
    // missing and where to set it.
    for (bool tell : {true, false}) {
        ui.clear();
        EXPECT_FALSE(findWardPatient(PatientBy::Bed, QStringLiteral("01"), tell, noServer)) << tell;
        EXPECT_EQ(ui.texts(), tell ? QStringList{told} : QStringList()) << tell;
    }
    // A patient id needs no ward.
    ui.clear();
    // A lookup by patient id succeeds without a ward and raises no box.
    EXPECT_TRUE(findWardPatient(PatientBy::Id, Demo::PatientAllOrders, true, noServer));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(StartupTest, DepartmentWithoutAWardIsItsOwnWard)
{
    // 1101 is a department without a ward of its own; the unknown title still lets start-up settle
    // the ward.
    ASSERT_EQ(runStartup(QStringLiteral("1101,没有这个功能,")), 0);
    // The ward becomes the department itself, its name taken from the department dictionary.
    EXPECT_EQ(gSysParam.Ward_Code, QStringLiteral("1101"));
    EXPECT_EQ(gSysParam.Ward_Name, QStringLiteral("西药房"));
    // The unknown title is still kept in the launch fields.
    EXPECT_EQ(gLaunch.FuncTitle, QStringLiteral("没有这个功能"));
}

TEST_F(StartupTest, EmptyOrBlankCommandLineShowsTheMainMenuAfterLoading)
{
    // A line of only blanks counts as empty and opens the main menu too.
    for (const char* line : {"", "   "}) {
        // Reset on each round, so sized dictionaries prove this round's start loaded them.
        resetDictionaries();
        ASSERT_EQ(runStartup(QString::fromUtf8(line)), 0);
        FrmMain* menu = FrmMain::sharedInstance();
        EXPECT_TRUE(menu->isVisible()) << '"' << line << '"';
        // Not modal, so runStartup returns with the menu still open.
        EXPECT_FALSE(menu->isModal());
        EXPECT_TRUE(gDepts.isSized());
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StartupTest, StoreThatCannotBeOpenedEndsStartUpWithAnError)
{
    // Run at both ends of the test, so the store used is neither one an earlier test left
    // installed nor one left to a later test.
    Database::install(nullptr);
    // A store folder that is a plain file cannot be opened.
    const QString blocker = programDir.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The store location setting points at the plain file just made.
    SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("数据库"), QStringLiteral("连接"), blocker);
    registerAllFakes();

    EXPECT_EQ(runStartup(QStringLiteral("0301,医嘱模板,")), StartupFailed);
    EXPECT_FALSE(anyFakeTouched());
    // Exactly one critical box tells of the failure, and no window is asked for.
    ASSERT_TRUE(oneCriticalBox(ui));
    Database::install(nullptr);
}

// A setting's value of many megabytes (a file pasted into the settings by
// mistake) is echoed by the failure it causes on every start: the box and
// the log show its start, cut with an ellipsis that says how long it was.
TEST_F(StartupTest, AHugeSettingValueIsCutInTheBoxAndTheLog)
{
    Database::install(nullptr);
    // A path whose last part is 15 × 1024 × 1024 = 15,728,640 'x' characters, saved as the store
    // location.
    const QString huge = programDir.filePath(QString(15 * 1024 * 1024, QLatin1Char('x')));
    SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("数据库"), QStringLiteral("连接"), huge);
    registerAllFakes();

    EXPECT_EQ(runStartup(QStringLiteral("0301,医嘱模板,")), StartupFailed);
    ASSERT_EQ(ui.shown.size(), 1u);
    const QString shown = ui.lastText();
    // The box stays under 2100 characters, however long the value.
    EXPECT_LT(shown.size(), 2100);
    // The start of the value survives the cut.
    EXPECT_TRUE(shown.contains(programDir.path() + QStringLiteral("/xxxx"))) << shown.left(200).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
    // How long the whole text was: longer than the value it holds.
    const QRegularExpressionMatch length = QRegularExpression(QStringLiteral("共 (\\d+) 个字符")).match(shown);
    ASSERT_TRUE(length.hasMatch()) << shown.right(100).toStdString();
    // The total includes the message around the value, so it exceeds the value's own length.
    EXPECT_GT(length.captured(1).toLongLong(), huge.size());

    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Under 5000 bytes, yet still holding the value's start.
    EXPECT_LT(log.size(), 5000);
    EXPECT_TRUE(log.readAll().contains("xxxx"));
    Database::install(nullptr);
}

// ---- the main menu while the store is built ------------------------------------------

// On an empty command line the menu does not wait for a store still being
// built: it shows at once, and start-up's loading follows once the store is
// there, or when an item is picked first, which then waits for it.
class MenuAheadTest : public StartupTest
{
protected:
    // The store location is a folder that does not exist yet inside a fresh temporary folder, so
    // the store must be built during the test.
    void SetUp() override
    {
        StartupTest::SetUp();
        Database::install(nullptr);
        ASSERT_TRUE(storeDir.isValid());
        SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("数据库"), QStringLiteral("连接"),
                    storeDir.filePath(QStringLiteral("store")));
    }

    // The gate is released first: install(nullptr) waits for the opening, and a build still
    // waiting on the gate would otherwise block teardown forever.
    void TearDown() override
    {
        release();
        Database::install(nullptr);  // waits for the opening
        // The store creator is reset, so later tests build the store without the gate.
        Database::setStoreCreator({});
        // Found by object name among the top-level widgets, so a menu is closed only when one
        // exists.
        if (FrmMain* menu = qobject_cast<FrmMain*>(findSharedMenu()))
            menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clears start-up's own state, such as a failure or pending loading, before the base
        // teardown.
        resetStartup();
        StartupTest::TearDown();
    }

    static QWidget* findSharedMenu()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmMain"))
                return w;
        return nullptr;
    }

    // The store's build is held until release(); a failing build raises as
    // a full disk would. The program's start opens it ahead for a title's
    // window; for the menu, start-up opens it once the menu is shown.
    void holdBuild(bool fails)
    {
        // The shared_future is copied into the creator, so the build holds its own handle. Every
        // copy waits on the one promise, whichever thread runs the build.
        Database::setStoreCreator([gate = gate, fails](Connection& c) {
            gate.wait();
            // A failing build throws an SQL error, as a disk-full failure would.
            if (fails)
                throw AppError(ErrNo::SqlError, storeErrorSource(), QStringLiteral("磁盘已满"));
            createStore(c);
            // A build that succeeds marks the store as built by this start, so the first-start
            // pharmacy and ward settings apply.
            noteDemoStoreBuilt();
        });
    }
    void openAheadHeld(bool fails)
    {
        holdBuild(fails);
        // Starts the opening before runStartup, so start-up finds it already under way.
        Database::openAhead();
    }

    void release()
    {
        // Called by tests and again by TearDown. The exchange lets only the first call set the
        // promise; a second set_value would throw.
        if (!released.exchange(true))
            opened.set_value();
    }

    QTemporaryDir storeDir;
    std::promise<void> opened;
    // Initialised from opened, declared just above so it is constructed first. Swapping the two
    // declarations would call get_future on an unconstructed promise.
    std::shared_future<void> gate = opened.get_future().share();
    std::atomic<bool> released{false};
};

class MenuAheadOpening : public MenuAheadTest, public ::testing::WithParamInterface<bool> {};

// Whether the opening was under way before start-up or start-up begins it.
TEST_P(MenuAheadOpening, MenuShowsBeforeTheStoreAndLoadsOnceItIsBuilt)
{
    if (GetParam())
        openAheadHeld(false);
    else
        holdBuild(false);
    // Returns 0 while the build is still held: the menu does not wait for the store.
    ASSERT_EQ(runStartup(QString()), 0);
    FrmMain* menu = FrmMain::sharedInstance();
    EXPECT_TRUE(menu->isVisible());
    // The title has no hospital yet, and nothing is loaded.
    EXPECT_EQ(menu->windowTitle(), programTitle());
    EXPECT_FALSE(gDepts.isSized());

    release();
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 60 seconds, processing events, because the loading that follows the build
    // reaches this thread through its event loop.
    while (!gDepts.isSized() && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_TRUE(gDepts.isSized());
    // Once loaded, the menu title gains ' - ' and the demo hospital's name.
    EXPECT_EQ(menu->windowTitle(), programTitle() + QStringLiteral(" - ") + Demo::Hospital);
    // The loading is the whole of start-up's: the demo's pharmacy settled too.
    EXPECT_EQ(gSysParam.WestCode, Demo::WestPharmacy);
    // finishStartup reports true after a successful loading; after a failed build it reports
    // false.
    EXPECT_TRUE(finishStartup());
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, MenuAheadOpening, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two instances readable names: true means the store was
                             // opened before start-up began.
                             return info.param ? "OpenedBeforeStartup" : "OpenedByTheMenu";
                         });

TEST_F(MenuAheadTest, ItemPickedBeforeTheStoreIsBuiltWaitsForTheLoading)
{
    QString hospitalSeen;
    auto window = std::make_unique<FakeWindow>();
    FakeWindow* w = window.get();
    windows[WindowId::frmQryMoneyDep] = std::move(window);
    // Records the hospital at the moment the window is asked for, proving the loading finished
    // before the pick opened it.
    registerWindow(WindowId::frmQryMoneyDep, WindowFactory{[&hospitalSeen, w] {
                                                               hospitalSeen = gSysParam.Hospital;
                                                               return static_cast<QWidget*>(w);
                                                           },
                                                           {}});
    openAheadHeld(false);
    ASSERT_EQ(runStartup(QString()), 0);
    // Releases the build 50 ms later from another thread, while the main thread is blocked inside
    // trigger, which has to wait for the loading.
    std::thread later([this] {
        QThread::msleep(50);
        release();
    });
    // This menu item opens the department workload window registered above.
    FrmMain::sharedInstance()->mnuDoctor->trigger();
    later.join();
    // The hospital is set, so the window opened only after the whole loading.
    EXPECT_EQ(hospitalSeen, Demo::Hospital);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(gDepts.isSized());
}

// A build that fails behind the menu is told as before the menu, and the
// program ends with start-up's failure code.
TEST_F(MenuAheadTest, BuildFailingBehindTheMenuIsToldAndEndsTheProgram)
{
    registerAllFakes();
    // The build will throw once released.
    openAheadHeld(true);
    // Returns 0, because the failure is not known until the build runs.
    ASSERT_EQ(runStartup(QString()), 0);
    // Released from the event loop, so the failure arrives while exec below is running.
    QTimer::singleShot(0, qApp, [this] { release(); });
    // Ends a start-up that never ends the program, and this test only: the
    // timer goes with it.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    stuck.start(60000);
    // The failure ends the event loop with start-up's failure code; 99 would mean the guard timer
    // fired first.
    EXPECT_EQ(QCoreApplication::exec(), StartupFailed);
    EXPECT_TRUE(oneCriticalBox(ui));
    // finishStartup reports false after the failed build.
    EXPECT_FALSE(finishStartup());
    // A pick after it opens nothing.
    FrmMain::sharedInstance()->mnuDoctor->trigger();
    EXPECT_FALSE(anyFakeTouched());
}

// ---- the self-update command line ------------------------------------------------------

class SelfUpdateStartup : public StartupTest
{
protected:
    // The install folder holds the running program; the input folder's update subfolder holds a
    // newer program and a copy-program script. The script writes its arguments, one per line, to a
    // temporary file and then renames it, so a reader never sees a half-written file.
    void SetUp() override
    {
        StartupTest::SetUp();
        ASSERT_TRUE(installDir.isValid() && inputDir.isValid());
        programFile = installDir.filePath(QStringLiteral("nuvarel"));
        writeOwnersFile(programFile, "old program");
        setProgramFileForTests(programFile);
        QDir(inputDir.path()).mkpath(QStringLiteral("hisUpdate"));
        updateFolder = inputDir.filePath(QStringLiteral("hisUpdate"));
        writeOwnersFile(updateFolder + QStringLiteral("/nuvarel"), "new program");
        writeOwnersFile(updateFolder + QStringLiteral("/Kestrup"),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.tmp\nmv args.tmp kestrup-args.txt\n");
        // InputPath points start-up at the folder that contains the update subfolder.
        SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("setting"), QStringLiteral("InputPath"), inputDir.path());
    }

    // The script writes relative to its working folder, so the arguments appear in the install
    // folder where start-up ran it.
    QString waitForKestrupArgs() const { return update_files::copyProgramArgs(installDir.path()); }

    QTemporaryDir installDir;
    QTemporaryDir inputDir;
    QString programFile;
    QString updateFolder;
};

TEST_F(SelfUpdateStartup, NewerProgramStartsTheCopyProgramAndEndsBeforeLoadingAnything)
{
    const QDateTime t = QDateTime::currentDateTime().addSecs(-100);
    update_files::setTime(programFile, t);
    // The update's program is one second newer than the installed one, enough to trigger the
    // update.
    update_files::setTime(updateFolder + QStringLiteral("/nuvarel"), t.addSecs(1));
    registerAllFakes();

    EXPECT_EQ(runStartup(QStringLiteral("ExeRefresh,程序更新,")), 0);
    // The arguments are the update folder with a trailing slash, the program name and 1, one per
    // line.
    EXPECT_EQ(waitForKestrupArgs(), inputDir.path() + QStringLiteral("/hisUpdate/,nuvarel,1\n"));
    // Start-up ends as soon as the copy program is started: no dictionary is loaded and no window
    // is asked for.
    EXPECT_FALSE(gDepts.isSized()) << "start-up went on after the update was started";
    EXPECT_FALSE(anyFakeTouched());
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();
}

TEST_F(SelfUpdateStartup, SameTimeGoesOnWithoutAnUpdateAndOpensNothing)
{
    const QDateTime t = QDateTime::currentDateTime().addSecs(-100);
    update_files::setTime(programFile, t);
    // Equal times mean no update: the copy program is never put in place, and start-up goes on
    // loading.
    update_files::setTime(updateFolder + QStringLiteral("/nuvarel"), t);
    registerAllFakes();

    EXPECT_EQ(runStartup(QStringLiteral("ExeRefresh,程序更新,")), 0);
    EXPECT_FALSE(QFile::exists(installDir.filePath(QStringLiteral("Kestrup"))));
    EXPECT_TRUE(gDepts.isSized());
    // The line is then handled as an ordinary one: the department code and title are kept, and no
    // window matches the title.
    EXPECT_EQ(gLaunch.DeptCode, QStringLiteral("ExeRefresh"));
    EXPECT_EQ(gLaunch.FuncTitle, QStringLiteral("程序更新"));
    EXPECT_FALSE(anyFakeTouched());
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();
}

TEST_F(SelfUpdateStartup, OnlyTheExactLineRunsTheUpdate)
{
    const QDateTime t = QDateTime::currentDateTime().addSecs(-100);
    update_files::setTime(programFile, t);
    // Sixty seconds newer, so any line accepted as the update line would start the copy program.
    update_files::setTime(updateFolder + QStringLiteral("/nuvarel"), t.addSecs(60));

    // A trailing blank, a leading blank, and the department code in lowercase each fail to match
    // the exact update line.
    for (const char* line : {"ExeRefresh,程序更新, ", " ExeRefresh,程序更新,", "exerefresh,程序更新,"}) {
        EXPECT_EQ(runStartup(QString::fromUtf8(line)), 0) << line;
        // The copy program is put in place before it is started: nothing
        // there means no update was tried.
        EXPECT_FALSE(QFile::exists(installDir.filePath(QStringLiteral("Kestrup")))) << line;
        EXPECT_TRUE(gDepts.isSized()) << line;
    }
}

} // namespace
