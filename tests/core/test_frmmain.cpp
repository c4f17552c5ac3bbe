/*
 * Tests FrmMain, the menu window whose menuNurse holds the function items, against the window
 * registry. Each test registers WindowFactory pairs under a WindowId: one factory hands out a
 * shared instance and the other a new one. The test then builds FrmMain, triggers actions or the
 * open procedures, and checks what the factories created, what is visible and what UiRecorder
 * caught. The fixture gives each test its own settings folder, an empty registry and an empty bed
 * list, and sets the ward code the fee-list item needs. TearDown clears the same state again.
 */
#include "core/BedPatients.h"
#include "core/ErrorReporter.h"
#include "core/FrmMain.h"
#include "core/SharedRecords.h"
#include "core/WindowRegistry.h"
#include "core/frmSysSet.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"

#include "support/MessageBoxes.h"
#include "support/ShownModally.h"
#include "support/ProgramFolderTest.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Stand-ins for the function windows: each creation is counted and kept, so
// a test can tell one shared window from new ones.
struct FakeWindows {
    // Every window made by either factory, deleted in the destructor. QPointer shows which ones
    // were already deleted on close.
    std::vector<QPointer<QWidget>> created;
    // The single instance the shared factory hands out; it is built again only if this one has
    // been deleted.
    QPointer<QWidget> shared;

    WindowFactory factory()
    {
        return WindowFactory{
            [this]() -> QWidget* {
                // The shared factory builds once and returns the same widget afterwards, so only
                // the first build is counted.
                if (!shared) {
                    shared = new QWidget;
                    created.push_back(shared);
                }
                return shared;
            },
            [this]() -> QWidget* {
                auto* w = new QWidget;
                created.push_back(w);
                return w;
            },
        };
    }

    ~FakeWindows()
    {
        // Deleting a nulled QPointer's data deletes nullptr, which does nothing, so windows
        // already deleted on close are skipped.
        for (const QPointer<QWidget>& w : created)
            delete w.data();
    }
};

class FrmMainTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        setSettingsFolderForTests(programDir.path() + QStringLiteral("/settings"));
        // Each test starts without registrations or bed patients left by another.
        clearWindowRegistry();
        resetBedPatients();
        // The fee-list item loads this ward's beds before its window shows.
        gSysParam.Ward_Code = Demo::WardCode;
    }
    void TearDown() override
    {
        resetBedPatients();
        clearWindowRegistry();
        setSettingsFolderForTests(QString());
        ProgramFolderTest::TearDown();
    }

    UiRecorder ui;
};

TEST_F(FrmMainTest, MenuHoldsTheNineItemsInOrder)
{
    FrmMain main;
    EXPECT_EQ(main.menuNurse->title(), QStringLiteral("医生站查询(&D)"));
    EXPECT_EQ(main.menuNurse->objectName(), QStringLiteral("menuNurse"));

    struct Item {
        QAction* member;
        const char* name;
        const char* caption; // nullptr for a separator line
    };
    const Item expected[] = {
        {main.mnuOrderPrint, "mnuOrderPrint", "病人医嘱打印(&O)"},
        {main.MnuDayPrint1, "MnuDayPrint1", "病人费用清单打印(样式一)(&F)"},
        {main.MnuPatChargeQuery, "MnuPatChargeQuery", "病人明细费用查询(&Q)"},
        {main.mnu1, "mnu1", nullptr},
        {main.mnuDoctor, "mnuDoctor", "科室医生工作量统计(&W)"},
        {main.mnuPrescPrint, "mnuPrescPrint", "打印已发药处方(&P)"},
        {main.mnu2, "mnu2", nullptr},
        {main.numMiseList, "numMiseList", "医嘱模板(&M)"},
        {main.mnuSysSet, "mnuSysSet", "系统设置(&S)"},
    };
    const QList<QAction*> actions = main.menuNurse->actions();
    // The menu holds exactly these nine actions, separators included, in this order.
    ASSERT_EQ(actions.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Item& item = expected[i];
        SCOPED_TRACE(item.name);
        EXPECT_EQ(actions[i], item.member);
        EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(item.name));
        EXPECT_EQ(actions[i]->isSeparator(), item.caption == nullptr);
        if (item.caption) {
            EXPECT_EQ(actions[i]->text(), QString::fromUtf8(item.caption));
        }
    }
}

TEST_F(FrmMainTest, ItemsOfWindowsNotYetBuiltAreDisabledUntilRegistered)
{
    FrmMain main;
    for (QAction* a : {main.mnuOrderPrint, main.MnuDayPrint1, main.MnuPatChargeQuery, main.mnuDoctor,
                       main.mnuPrescPrint, main.numMiseList})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(main.mnuSysSet->isEnabled());

    // A window registered after the menu was built is offered the next time
    // the menu opens.
    FakeWindows stats;
    // This registers after FrmMain is built; the aboutToShow signal is what re-reads the registry
    // and enables the item.
    registerWindow(WindowId::frmQryMoneyDep, stats.factory());
    emit main.menuNurse->aboutToShow();
    EXPECT_TRUE(main.mnuDoctor->isEnabled());
    EXPECT_FALSE(main.mnuPrescPrint->isEnabled());

    // Triggering a disabled item does nothing and reports nothing.
    main.mnuPrescPrint->trigger();
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(FrmMainTest, SharedItemsBringBackTheirOneWindowAndNewItemsOpenAnother)
{
    struct Case {
        const char* item;
        WindowId id;
        QAction* FrmMain::*member;
        bool shared;
    };
    // The first four items reuse their shared instance. Patient charge query and prescription
    // print build a new window on every trigger.
    const Case cases[] = {
        {"mnuOrderPrint", WindowId::FrmOrderPrint, &FrmMain::mnuOrderPrint, true},
        {"mnuDoctor", WindowId::frmQryMoneyDep, &FrmMain::mnuDoctor, true},
        {"numMiseList", WindowId::frmMiseList, &FrmMain::numMiseList, true},
        {"MnuDayPrint1", WindowId::FrmDayPrint, &FrmMain::MnuDayPrint1, true},
        {"MnuPatChargeQuery", WindowId::frmbrfbcx, &FrmMain::MnuPatChargeQuery, false},
        {"mnuPrescPrint", WindowId::frmPrescPrint, &FrmMain::mnuPrescPrint, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A cleared registry for each case, so only c.id has a factory and only its item is
        // enabled among the window items.
        clearWindowRegistry();
        FakeWindows windows;
        registerWindow(c.id, windows.factory());
        FrmMain main;
        QAction* action = main.*c.member;
        ASSERT_TRUE(action->isEnabled());

        action->trigger();
        ASSERT_EQ(windows.created.size(), 1u);
        QPointer<QWidget> first = windows.created[0];
        EXPECT_TRUE(first->isVisible());
        // Function windows stand on their own, not inside the menu window.
        EXPECT_TRUE(first->isWindow());

        if (c.shared)
            first->hide(); // closed by the user; the shared window lives on
        action->trigger();
        if (c.shared) {
            EXPECT_EQ(windows.created.size(), 1u);
            // The second trigger shows the same hidden widget again instead of building another.
            EXPECT_TRUE(first->isVisible());
        } else {
            ASSERT_EQ(windows.created.size(), 2u);
            QPointer<QWidget> second = windows.created[1];
            EXPECT_NE(first, second);
            EXPECT_TRUE(second->isVisible());
            // Each new window is deleted when closed, without touching the other.
            first->close();
            // Closing queues the deletion; flushing DeferredDelete carries it out now, so the
            // QPointer can be checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(first.isNull());
            EXPECT_FALSE(second.isNull());
            EXPECT_TRUE(second->isVisible());
        }
        EXPECT_TRUE(ui.shown.empty());
    }
}

TEST_F(FrmMainTest, FeeListLoadsTheWardPatientsBeforeEachShowing)
{
    FakeWindows feeList;
    const WindowFactory fake = feeList.factory();
    // What the window would find in the bed list each time it is asked for.
    std::vector<std::size_t> bedsWhenAsked;
    // Wraps the shared factory to record the bed-list size at the moment FrmMain asks for the
    // window, which proves the beds were loaded first.
    registerWindow(WindowId::FrmDayPrint, WindowFactory{[&] {
                                                            bedsWhenAsked.push_back(gBedPatients.size());
                                                            return fake.sharedInstance();
                                                        },
                                                        fake.newInstance});
    FrmMain main;
    main.MnuDayPrint1->trigger();
    const std::size_t wardBeds = gBedPatients.size();
    ASSERT_GT(wardBeds, 1u);
    feeList.shared->hide();
    // A bed list changed since is loaded afresh.
    resetBedPatients();
    main.MnuDayPrint1->trigger();

    // Both requests saw the full ward, so the trigger after resetBedPatients loaded the beds
    // again.
    EXPECT_EQ(bedsWhenAsked, (std::vector<std::size_t>{wardBeds, wardBeds}));
    EXPECT_TRUE(feeList.shared->isVisible());
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // Without a ward the nurse is told, and the window shows the blank list.
    feeList.shared->hide();
    gSysParam.Ward_Code.clear();
    main.MnuDayPrint1->trigger();
    EXPECT_TRUE(feeList.shared->isVisible());
    // With no ward, a single entry remains in the bed list.
    EXPECT_EQ(gBedPatients.size(), 1u);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("病区没有设置，请先设置病区"));
}

TEST_F(FrmMainTest, FailuresOfTheOpeningAreReportedAndTheMenuStaysUsable)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> factory;
        QString expectedText;
        QString expectedSource;
    };
    // An AppError keeps its own source. A standard exception and a missing window are reported
    // under programTitle, which is also the box title in all three cases.
    const Case cases[] = {
        {"throws an error of its own",
         []() -> QWidget* { throw AppError(-1, QStringLiteral("frmQryMoneyDep"), QStringLiteral("Form_Load 不能创建对象Tarvello.SQLExcute")); },
         QStringLiteral("Form_Load 不能创建对象Tarvello.SQLExcute"), QStringLiteral("frmQryMoneyDep")},
        {"throws a standard exception",
         []() -> QWidget* { throw std::runtime_error("out of handles"); },
         QStringLiteral("out of handles"), programTitle()},
        {"gives no window", []() -> QWidget* { return nullptr; }, QStringLiteral("窗口不能创建"), programTitle()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        // The same function serves as both factories, so the failure occurs whichever one
        // mnuDoctor calls.
        registerWindow(WindowId::frmQryMoneyDep, WindowFactory{c.factory, c.factory});
        FrmMain main;
        main.mnuDoctor->trigger();
        ASSERT_TRUE(oneCriticalBox(ui, programTitle(), c.expectedText));
    }
    // Each report also went to the log, with the error's source.
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is decoded with fromAnsi and split on CR LF; three reports give three lines.
    const QStringList lines = fromAnsi(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("\"错误Source:") + cases[i].expectedSource + QLatin1Char(' ')))
            << lines[i].toStdString();
}

TEST_F(FrmMainTest, ProceduresOutsideTheMenuOpenNewWindows)
{
    FakeWindows stock;
    FakeWindows sheet;
    registerWindow(WindowId::frmQueryStock, stock.factory());
    registerWindow(WindowId::frmOrderCosts, sheet.factory());
    // The template window is modal: the call returns only once it is closed.
    int templateOpenings = 0;
    // Counts openings. openChargeSheetTemplates returns only after the dialog closes, and
    // ShownModally<QDialog> records that it was modal.
    auto templates = [&]() -> QWidget* {
        ++templateOpenings;
        return new QDialog;
    };
    registerWindow(WindowId::frmsetsheet, WindowFactory{templates, templates});

    FrmMain main;
    ShownModally<QDialog> templateWindow;
    main.openQueryStock();
    main.openQueryStock();
    main.openChargeSheet();
    main.openChargeSheetTemplates();

    // openQueryStock uses the new-window factory: two calls build two distinct widgets.
    ASSERT_EQ(stock.created.size(), 2u);
    EXPECT_NE(stock.created[0], stock.created[1]);
    ASSERT_EQ(sheet.created.size(), 1u);
    EXPECT_TRUE(sheet.created[0]->isVisible());
    EXPECT_EQ(templateOpenings, 1);
    EXPECT_TRUE(templateWindow.wasModal);
    EXPECT_TRUE(ui.shown.empty());

    // None of them is offered in the menu.
    for (QAction* a : main.menuNurse->actions())
        EXPECT_FALSE(a->text().contains(QStringLiteral("库存")) || a->text().contains(QStringLiteral("计价")));
}

TEST_F(FrmMainTest, SettingsOpenModalOverTheMenuWindow)
{
    FrmMain main;
    main.show();
    // Cancel is clicked inside the modal loop, which lets the trigger return.
    ShownModally<frmSysSet> settings([](frmSysSet* dialog) { dialog->cmdCancel->click(); });
    main.mnuSysSet->trigger();
    EXPECT_TRUE(settings.wasModal);
    // The settings dialog is shown modally with the menu window as its owner.
    EXPECT_EQ(settings.owner, &main);
    // The dialog is a shared instance, hidden again after Cancel.
    EXPECT_FALSE(frmSysSet::sharedInstance()->isVisible());
    EXPECT_TRUE(ui.shown.empty());
}

} // namespace
