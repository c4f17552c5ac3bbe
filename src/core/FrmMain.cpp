#include "core/FrmMain.h"

#include "core/BedPatients.h"
#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "core/Startup.h"
#include "core/frmSysSet.h"

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>

namespace {

// A factory that hands back nothing has no window to show; treat it as a
// failure of the opening rather than silently doing nothing.
QWidget* requireWindow(QWidget* window)
{
    if (!window)
        throw AppError(ErrNo::InvalidProcedureCall, programTitle(), QStringLiteral("窗口不能创建"));
    return window;
}

} // namespace

FrmMain::FrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    showHospital();
    resize(640, 400);

    menuNurse = menuBar()->addMenu(QStringLiteral("医生站查询(&D)"));
    menuNurse->setObjectName(QStringLiteral("menuNurse"));

    auto item = [this](const char* name, const QString& caption) {
        QAction* action = menuNurse->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    auto separator = [this](const char* name) {
        QAction* action = menuNurse->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };

    mnuOrderPrint = item("mnuOrderPrint", QStringLiteral("病人医嘱打印(&O)"));
    MnuDayPrint1 = item("MnuDayPrint1", QStringLiteral("病人费用清单打印(样式一)(&F)"));
    MnuPatChargeQuery = item("MnuPatChargeQuery", QStringLiteral("病人明细费用查询(&Q)"));
    mnu1 = separator("mnu1");
    mnuDoctor = item("mnuDoctor", QStringLiteral("科室医生工作量统计(&W)"));
    mnuPrescPrint = item("mnuPrescPrint", QStringLiteral("打印已发药处方(&P)"));
    mnu2 = separator("mnu2");
    numMiseList = item("numMiseList", QStringLiteral("医嘱模板(&M)"));
    mnuSysSet = item("mnuSysSet", QStringLiteral("系统设置(&S)"));

    connect(mnuOrderPrint, &QAction::triggered, this, [this] { guarded([this] { showShared(WindowId::FrmOrderPrint); }); });
    connect(MnuDayPrint1, &QAction::triggered, this, [this] { guarded([this] { showFeeList(); }); });
    connect(MnuPatChargeQuery, &QAction::triggered, this, [this] { guarded([this] { showNew(WindowId::frmbrfbcx); }); });
    connect(mnuDoctor, &QAction::triggered, this, [this] { guarded([this] { showShared(WindowId::frmQryMoneyDep); }); });
    connect(mnuPrescPrint, &QAction::triggered, this, [this] { guarded([this] { showNew(WindowId::frmPrescPrint); }); });
    connect(numMiseList, &QAction::triggered, this, [this] { guarded([this] { showShared(WindowId::frmMiseList); }); });
    connect(mnuSysSet, &QAction::triggered, this, [this] { guarded([this] { showSettings(); }); });
    connect(menuNurse, &QMenu::aboutToShow, this, &FrmMain::refreshMenuItems);

    refreshMenuItems();
}

FrmMain::~FrmMain() = default;

void FrmMain::showHospital()
{
    const QString hospital = gSysParam.Hospital.trimmed();
    setWindowTitle(hospital.isEmpty() ? programTitle() : programTitle() + QStringLiteral(" - ") + hospital);
}

FrmMain* FrmMain::sharedInstance()
{
    FrmMain* main = sharedWindow<FrmMain>();
    main->setAttribute(Qt::WA_DeleteOnClose);
    return main;
}

void FrmMain::refreshMenuItems()
{
    mnuOrderPrint->setEnabled(findWindow(WindowId::FrmOrderPrint) != nullptr);
    MnuDayPrint1->setEnabled(findWindow(WindowId::FrmDayPrint) != nullptr);
    MnuPatChargeQuery->setEnabled(findWindow(WindowId::frmbrfbcx) != nullptr);
    mnuDoctor->setEnabled(findWindow(WindowId::frmQryMoneyDep) != nullptr);
    mnuPrescPrint->setEnabled(findWindow(WindowId::frmPrescPrint) != nullptr);
    numMiseList->setEnabled(findWindow(WindowId::frmMiseList) != nullptr);
    // The settings dialog belongs to this folder and is always there.
    mnuSysSet->setEnabled(true);
}

void FrmMain::openQueryStock()
{
    guarded([this] { showNew(WindowId::frmQueryStock); });
}

void FrmMain::openChargeSheetTemplates()
{
    guarded([this] { showNew(WindowId::frmsetsheet, true); });
}

void FrmMain::openChargeSheet()
{
    guarded([this] { showNew(WindowId::frmOrderCosts); });
}

void FrmMain::showShared(WindowId id)
{
    // An item picked while start-up still loads waits for it.
    if (!finishStartup())
        return;
    const WindowFactory* factory = findWindow(id);
    if (!factory || !factory->sharedInstance)
        return;
    QWidget* window = requireWindow(factory->sharedInstance());
    // Chosen again while open, the one window comes back to the front as the
    // nurse has it; closed, the registry hands it back as new.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void FrmMain::showNew(WindowId id, bool modal)
{
    if (!finishStartup())
        return;
    const WindowFactory* factory = findWindow(id);
    if (!factory || !factory->newInstance)
        return;
    QWidget* window = requireWindow(factory->newInstance());
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!modal) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    // A plain window shown modal: wait here until it is closed (and deleted).
    QEventLoop loop;
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    loop.exec();
}

void FrmMain::showFeeList()
{
    if (!finishStartup())
        return;
    const WindowFactory* factory = findWindow(WindowId::FrmDayPrint);
    if (!factory || !factory->sharedInstance)
        return;
    // The window lists the ward's patients; load them afresh each time, as
    // start-up does for the same function.
    GetPatWithBed();
    showShared(WindowId::FrmDayPrint);
}

void FrmMain::showSettings()
{
    if (!finishStartup())
        return;
    frmSysSet* dialog = frmSysSet::sharedInstance();
    // Owned by this window while it is open, so it stays above it.
    if (dialog->parentWidget() != this)
        dialog->setParent(this, dialog->windowFlags());
    dialog->exec();
}
