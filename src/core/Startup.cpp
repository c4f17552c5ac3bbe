#include "core/Startup.h"

#include "core/BedPatients.h"
#include "core/CommandLine.h"
#include "core/CurrentUser.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/FrmMain.h"
#include "core/SelfUpdate.h"
#include "core/SharedRecords.h"
#include "core/interfaces/OrderPrintWindows.h"
#include "core/interfaces/OrdersWindows.h"
#include "core/interfaces/PharmacyWindows.h"
#include "core/SysParams.h"
#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "platform/AppPaths.h"
#include "platform/SettingsStore.h"
#include "platform/ShownText.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>


namespace {

std::atomic<bool> demoStoreBuilt{false};

// A workstation set up before (or by hand) keeps its pharmacy and its ward;
// only an empty one takes the demo's, and only on the start that built the
// store, so a pharmacy or ward the nurse cleared later stays cleared. Without
// the ward the main menu's windows could find no bed of the demo.
void settleDemoWorkstation()
{
    if (!demoStoreBuilt.exchange(false))
        return;
    struct DeptSetting {
        const char16_t* section;
        const char16_t* codeKey;
        const char16_t* nameKey;
        const QString& demoCode;
        QString& code;
        QString& name;
    };
    const DeptSetting settings[] = {
        {u"Setting", u"WestCode", u"WestName", Demo::WestPharmacy, gSysParam.WestCode, gSysParam.WestName},
        {u"病区", u"Ward_Code", u"Ward_Name", Demo::WardCode, gSysParam.Ward_Code, gSysParam.Ward_Name},
    };
    const QString app = programTitle();
    for (const DeptSetting& s : settings) {
        if (!Trim(s.code).isEmpty())
            continue;
        const QString name = GetDeptName(s.demoCode);
        SaveSetting(app, QString::fromUtf16(s.section), QString::fromUtf16(s.codeKey), s.demoCode);
        SaveSetting(app, QString::fromUtf16(s.section), QString::fromUtf16(s.nameKey), name);
        s.code = s.demoCode;
        s.name = name;
    }
    GetWardDeptLists(gSysParam.Ward_Code, gSysParam.WardDeptList, gSysParam.WardDeptLiteral);
}

// The one command line on which the main program asks for the self-update.
const QString kSelfUpdateCommandLine = QStringLiteral("ExeRefresh,程序更新,");

void validateBed(BedValidatingTarget& target, const QString& bedNo)
{
    target.setMskBedNoText(bedNo);
    bool cancel = true;
    target.mskBedNo_Validate(cancel);
}

// The Comdept item of the login department: "code|name".
QString loginDeptItem()
{
    return gLaunch.DeptCode + QLatin1Char('|') + GetDeptName(gLaunch.DeptCode);
}

void setOrdersListVerifyCaptions(OrdersListTarget& list)
{
    list.setCmbVerifyOneCaption(QStringLiteral("[W]提交"));
    list.setCbVerifyCaption(QStringLiteral("[V]全提交"));
}

// Operator, patient id and visit id, as the order list and the clinical
// prescription take them. The visit id is the whole rest: the host sends it
// with its comma, and after an empty operator the rest is not cut further.
void takeOperatorPatientVisit(CommandLineRest& rest)
{
    rest.dropField(QStringLiteral("功能标题"));
    gLaunch.Operator = rest.takeField(QStringLiteral("操作员"));
    if (rest.fieldPresent())
        rest.dropField();
    if (rest.fieldPresent())
        gLaunch.PatientId = rest.takeField();
    if (rest.fieldPresent())
        rest.dropField();
    if (!rest.isEmpty())
        gLaunch.VisitId = rest.text();
}

// ---- the titles ------------------------------------------------------------------------

// The window a known title opens. When this build lacks it, start-up ends
// without a window, and the log says why: IT staff look there first.
const WindowFactory* windowOf(WindowId id)
{
    const WindowFactory* factory = findWindow(id);
    if (!factory || !factory->sharedInstance) {
        WriteLog(QStringLiteral("功能\"%1\"的窗口本程序没有，未打开窗口")
                     .arg(shownText(gLaunch.FuncTitle, 40)));
        return nullptr;
    }
    return factory;
}

void showShared(WindowId id)
{
    if (const WindowFactory* factory = windowOf(id))
        factory->sharedInstance()->show();
}

void feeDetailQuery(CommandLineRest&) { showShared(WindowId::frmbrfbcxNew); }
void orderTemplates(CommandLineRest&) { showShared(WindowId::frmMiseList); }
void doctorWorkload(CommandLineRest&) { showShared(WindowId::frmQryMoneyDep); }
void drugStock(CommandLineRest&) { showShared(WindowId::frmQueryStock); }
void chargeSheetTemplates(CommandLineRest&) { showShared(WindowId::frmsetsheet); }
void prescriptionPrint(CommandLineRest&) { showShared(WindowId::frmPrescPrint); }
void antibacterialRegister(CommandLineRest&) { showShared(WindowId::frmPhamKJ); }
void criticalValues(CommandLineRest&) { showShared(WindowId::frmWJZSD); }

void feeListPrint(CommandLineRest&)
{
    const WindowFactory* factory = windowOf(WindowId::FrmDayPrint);
    if (!factory)
        return;
    // The window reads the list when it loads, so the list comes first.
    GetPatWithBed();
    factory->sharedInstance()->show();
}

void orderSheetPrint(CommandLineRest& rest)
{
    rest.dropField(QStringLiteral("功能标题"));
    gLaunch.BedNo = rest.takeField(QStringLiteral("床号"));
    if (gLaunch.BedNo.isEmpty()) {
        rest.dropField();
        if (rest.fieldPresent())
            gLaunch.PatientId = rest.takeField();
        if (rest.fieldPresent())
            rest.dropField();
        if (rest.fieldPresent())
            gLaunch.PrintVisitId = rest.takeField();
        // The visit goes to the surgery-order procedure: digits only.
        for (QChar c : gLaunch.PrintVisitId) {
            if (c < u'0' || c > u'9')
                throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                               QStringLiteral("命令行格式错误: 就诊次数\"") + shownText(gLaunch.PrintVisitId, 40) +
                                   QStringLiteral("\"只能是数字"));
        }
    }
    const WindowFactory* factory = windowOf(WindowId::frmPrintOrder);
    if (!factory)
        return;
    QWidget* window = factory->sharedInstance();
    auto& target = startupTarget<PrintOrderTarget>(window, "frmPrintOrder");
    if (!gLaunch.BedNo.isEmpty()) {
        validateBed(target, gLaunch.BedNo);
    } else {
        target.setMskPatientIDText(gLaunch.PatientId);
        bool cancel = true;
        target.mskPatientID_Validate(cancel);
    }
    window->show();
}

void chargeSheet(CommandLineRest& rest)
{
    rest.dropField(QStringLiteral("功能标题"));
    gLaunch.BedNo = rest.takeField(QStringLiteral("床号"));
    rest.dropField(QStringLiteral("床号"));
    gLaunch.CostOperator = rest.takeField(QStringLiteral("计价员"));
    const WindowFactory* factory = windowOf(WindowId::frmOrderCosts);
    if (!factory)
        return;
    LoadCommandLineUser(gLaunch.CostOperator, gLaunch.DeptCode);
    QWidget* window = factory->sharedInstance();
    validateBed(startupTarget<BedValidatingTarget>(window, "frmOrderCosts"), gLaunch.BedNo);
    window->show();
}

void singlePatientOrders(CommandLineRest& rest)
{
    takeOperatorPatientVisit(rest);
    const WindowFactory* factory = windowOf(WindowId::frmOrdersList);
    if (!factory)
        return;
    LoadCommandLineUser(gLaunch.Operator, gLaunch.DeptCode);
    if (gLaunch.PatientId.isEmpty()) {
        factory->sharedInstance()->show();
        return;
    }
    guarded(LoadFreqAndAdministration);
    QWidget* window = factory->sharedInstance();
    auto& list = startupTarget<OrdersListTarget>(window, "frmOrdersList");
    setOrdersListVerifyCaptions(list);
    list.setCbStopVisible(true);
    list.setCbStopAllVisible(true);
    list.selectDeptItem(loginDeptItem());
    list.setTxtPatientIdText(gLaunch.PatientId);
    bool cancel = true;
    list.txtPatientId_Validate(cancel);
    window->show();
}

void wardOrders(CommandLineRest& rest)
{
    rest.dropField(QStringLiteral("功能标题"));
    gLaunch.Operator = rest.takeField(QStringLiteral("操作员"));
    if (rest.fieldPresent())
        rest.dropField();
    if (rest.fieldPresent())
        gLaunch.BedNo = rest.takeField();
    const WindowFactory* factory = windowOf(WindowId::frmOrdersList);
    if (!factory)
        return;
    LoadCommandLineUser(gLaunch.Operator, gLaunch.DeptCode);
    guarded(LoadFreqAndAdministration);
    QWidget* window = factory->sharedInstance();
    auto& list = startupTarget<OrdersListTarget>(window, "frmOrdersList");
    setOrdersListVerifyCaptions(list);
    list.selectDeptItem(loginDeptItem());
    validateBed(list, gLaunch.BedNo);
    list.setCaption(QStringLiteral("病人医嘱"));
    window->show();
}

void clinicPrescription(CommandLineRest& rest)
{
    takeOperatorPatientVisit(rest);
    // Converted before anything is loaded or opened: a visit id the window
    // cannot hold ends start-up.
    const qint16 visitId = visitIdFromCommandLine(gLaunch.VisitId);
    const WindowFactory* factory = windowOf(WindowId::frmSetClinicPresc);
    if (!factory)
        return;
    LoadCommandLineUser(gLaunch.Operator, gLaunch.DeptCode);
    guarded(LoadFreqAndAdministration);
    QWidget* window = factory->sharedInstance();
    auto& presc = startupTarget<ClinicPrescTarget>(window, "frmSetClinicPresc");
    presc.setPatientID(gLaunch.PatientId);
    presc.setVisitID(visitId);
    presc.GetBedNo();
    window->show();
}

struct TitleRoute {
    QString title;
    void (*open)(CommandLineRest& rest);
};

// The function titles in the order they are compared; the first equal one wins.
const std::vector<TitleRoute>& titleRoutes()
{
    static const std::vector<TitleRoute> routes = {
        {QStringLiteral("病人费用明细查询"), feeDetailQuery},
        {QStringLiteral("病人费用清单打印(样式一)"), feeListPrint},
        {QStringLiteral("医嘱模板"), orderTemplates},
        {QStringLiteral("病人医嘱打印"), orderSheetPrint},
        {QStringLiteral("科室医生工作量统计"), doctorWorkload},
        {QStringLiteral("药品库存查询"), drugStock},
        {QStringLiteral("计价单"), chargeSheet},
        {QStringLiteral("计价单模板"), chargeSheetTemplates},
        {QStringLiteral("处方打印"), prescriptionPrint},
        {QStringLiteral("预防性使用抗菌药物登记"), antibacterialRegister},
        {QStringLiteral("单病人医嘱"), singlePatientOrders},
        {QStringLiteral("病人医嘱"), wardOrders},
        {QStringLiteral("检验危机值查询"), criticalValues},
        {QStringLiteral("处方"), clinicPrescription},
    };
    return routes;
}

void dispatch(const QString& commandLine)
{
    CommandLineRest rest(commandLine);
    gLaunch.DeptCode = rest.takeField(QStringLiteral("科室代码"));
    rest.dropField();
    // The command line's department decides the ward, over the one in the settings.
    gSysParam.Ward_Code = GetWardByDept(gLaunch.DeptCode);
    gSysParam.Ward_Name = GetDeptName(gSysParam.Ward_Code);
    gLaunch.FuncTitle = rest.takeField(QStringLiteral("功能标题"));
    const QString title = gLaunch.FuncTitle.toUpper();
    for (const TitleRoute& route : titleRoutes()) {
        if (route.title.toUpper() == title) {
            route.open(rest);
            return;
        }
    }
    // The program ends without a window, as for every title it does not
    // know; IT staff find why in the log. The self-update's line has done
    // its work already.
    if (commandLine != kSelfUpdateCommandLine)
        WriteLog(QStringLiteral("功能标题\"%1\"不是本程序的功能，未打开窗口").arg(shownText(gLaunch.FuncTitle, 40)));
}

enum class Loaded { Yes, Failed, EndProgram };

// Opens the configured store (creating the embedded one on first use) and
// loads the settings and dictionaries every window reads; runs the
// self-update when the command line asks for it. Failures are reported here.
Loaded loadFromStore(const QString& commandLine)
{
    // The servers and stored procedures that the loaders and every window
    // reach are registered here and not when the program is wired: on an
    // empty command line the main menu is painted first, and registering
    // them was a third of the program's own work before that paint.
    ensureServersRegistered();
    try {
        Database::connection();
    } catch (...) {
        ShowError(currentError());
        return Loaded::Failed;
    }

    // A store that cannot be read fails every loader the same way: told
    // once, and a damaged file ends start-up, as no window could work on it.
    TellEachFailureOnce tellOnce;
    guarded([] { GetSysParam(gSysParam); });
    if (tellOnce.toldDamagedDatabase())
        return Loaded::Failed;
    if (commandLine == kSelfUpdateCommandLine) {
        RefreshOutcome outcome = RefreshOutcome::Continue;
        try {
            outcome = RefreshExe();
        } catch (...) {
            // The update never keeps the program from starting.
        }
        if (outcome == RefreshOutcome::EndProgram)
            return Loaded::EndProgram;
    }
    guarded(GetGlobalSwitches);
    loadStartupDictionaries();
    guarded(settleDemoWorkstation);
    guarded([] { TransferInput(gSysParam.InputPath, programFolder()); });
    if (tellOnce.toldDamagedDatabase())
        return Loaded::Failed;
    return Loaded::Yes;
}

// The main menu shown before the store is open: its items need the store,
// the menu itself does not. The store's opening (a first start's build) is
// started from the event loop once the menu is up, unless it is under way
// already; the loading runs once the store is there, or when an item is
// picked before that.
struct MenuAhead {
    bool pending = false;
    bool failed = false;
    QPointer<FrmMain> menu;
    QPointer<QTimer> poll;
};

MenuAhead& menuAhead()
{
    static MenuAhead m;
    return m;
}

void showMenuAhead(FrmMain* menu)
{
    MenuAhead& m = menuAhead();
    m.menu = menu;
    m.menu->show();
    m.pending = true;
    // Looked at from the event loop, so the menu paints and answers meanwhile.
    auto* poll = new QTimer(qApp);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [] {
        // Started here, once the menu is up, when nothing opened it before.
        Database::openAhead();
        if (Database::aheadFinished())
            finishStartup();
    });
    m.poll = poll;
    poll->start();
}

} // namespace

int runStartup(const QString& commandLine)
{
    resetStartup();
    if (Trim(commandLine).isEmpty() && !Database::isOpen()) {
        try {
            showMenuAhead(FrmMain::sharedInstance());
        } catch (...) {
            ShowError(currentError());
            return StartupFailed;
        }
        return 0;
    }

    switch (loadFromStore(commandLine)) {
    case Loaded::Failed:
        return StartupFailed;
    case Loaded::EndProgram:
        return 0;
    case Loaded::Yes:
        break;
    }

    try {
        if (Trim(commandLine).isEmpty())
            FrmMain::sharedInstance()->show();
        else
            dispatch(commandLine);
    } catch (...) {
        ShowError(currentError());
        return StartupFailed;
    }
    return 0;
}

bool finishStartup()
{
    MenuAhead& m = menuAhead();
    if (!m.pending)
        return !m.failed;
    m.pending = false;
    if (m.poll)
        m.poll->deleteLater();
    Loaded loaded = Loaded::Failed;
    try {
        loaded = loadFromStore(QString());
    } catch (...) {
        ShowError(currentError());
    }
    if (loaded != Loaded::Yes) {
        // As a start-up that fails before its menu: the error is told and
        // the program ends with the same code.
        m.failed = true;
        QCoreApplication::exit(StartupFailed);
        return false;
    }
    if (m.menu)
        m.menu->showHospital();
    return true;
}

void resetStartup()
{
    MenuAhead& m = menuAhead();
    if (m.poll)
        delete m.poll.data();
    m = MenuAhead{};
}

void noteDemoStoreBuilt()
{
    demoStoreBuilt = true;
}

bool anyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}
