// A window opened again after the nurse closed it (from the main menu, or on
// the shared instance start-up shows) opens as new: the next bed she types
// finds the next patient, never the last one.

#include "app/Wiring.h"
#include "charges/windows/frmOrderCosts.h"
#include "core/Dictionaries.h"
#include "core/FrmMain.h"
#include "core/WindowRegistry.h"
#include "order_print/windows/FrmOrderPrint.h"
#include "order_print/windows/frmPrintOrder.h"
#include "orders/windows/frmOrdersList.h"
#include "pharmacy/windows/frmPhamKJ.h"
#include "pharmacy/windows/frmPrescPrint.h"
#include "pharmacy/windows/frmSetClinicPresc.h"
#include "platform/UiServices.h"
#include "queries/windows/frmbrfbcx.h"

#include "support/KeyPresses.h"
#include "support/WardWorkstation.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

const QString FirstBed = QStringLiteral("01");
const QString FirstName = QStringLiteral("王建华");
const QString NextBed = QStringLiteral("02");
const QString NextName = QStringLiteral("李秀英");

// A window with a bed box, opened as the menu or start-up opens it, that
// shows the patient of the bed typed into it.
struct ReopenedBedWindow
{
    const char* name;
    std::function<void(FrmMain&)> open;
    std::function<QLineEdit*(QWidget*)> bedBox;
    std::function<QString(QWidget*)> shownName;
};

template <class T, QLineEdit* T::*bed, class NameBox, NameBox* T::*name>
ReopenedBedWindow bedWindow(const char* objectName, std::function<void(FrmMain&)> open)
{
    return {objectName, std::move(open), [](QWidget* w) { return static_cast<T*>(w)->*bed; },
            [](QWidget* w) { return (static_cast<T*>(w)->*name)->text(); }};
}

// The registry's shared instance shown, as start-up shows the window its
// title names (and as the menu shows its shared windows).
std::function<void(FrmMain&)> sharedFromRegistry(WindowId id, std::function<void(QWidget*)> fill = {})
{
    return [id, fill](FrmMain&) {
        QWidget* window = findWindow(id)->sharedInstance();
        if (fill)
            fill(window);
        window->show();
    };
}

// Every window with a bed box that the main menu opens, by its item (the
// charge sheet by the menu's own opener for it), and every one start-up
// opens on its shared instance.
const std::vector<ReopenedBedWindow>& reopenedBedWindows()
{
    static const std::vector<ReopenedBedWindow> windows = {
        bedWindow<FrmOrderPrint, &FrmOrderPrint::mskBedNo, QLineEdit, &FrmOrderPrint::txtName>(
            "FrmOrderPrint", [](FrmMain& m) { m.mnuOrderPrint->trigger(); }),
        bedWindow<frmbrfbcx, &frmbrfbcx::mskBedNo, QLineEdit, &frmbrfbcx::txtName>(
            "frmbrfbcx", [](FrmMain& m) { m.MnuPatChargeQuery->trigger(); }),
        bedWindow<frmPrescPrint, &frmPrescPrint::mskBedNo, QLineEdit, &frmPrescPrint::txtName>(
            "frmPrescPrint", [](FrmMain& m) { m.mnuPrescPrint->trigger(); }),
        bedWindow<frmOrderCosts, &frmOrderCosts::mskBedNo, QLineEdit, &frmOrderCosts::txtName>(
            "frmOrderCosts", [](FrmMain& m) { m.openChargeSheet(); }),
        bedWindow<frmbrfbcx, &frmbrfbcx::mskBedNo, QLineEdit, &frmbrfbcx::txtName>(
            "frmbrfbcxNew", sharedFromRegistry(WindowId::frmbrfbcxNew)),
        bedWindow<frmPrintOrder, &frmPrintOrder::mskBedNo, QLineEdit, &frmPrintOrder::txtName>(
            "frmPrintOrder", sharedFromRegistry(WindowId::frmPrintOrder)),
        bedWindow<frmOrderCosts, &frmOrderCosts::mskBedNo, QLineEdit, &frmOrderCosts::txtName>(
            "frmOrderCosts", sharedFromRegistry(WindowId::frmOrderCosts)),
        bedWindow<frmPrescPrint, &frmPrescPrint::mskBedNo, QLineEdit, &frmPrescPrint::txtName>(
            "frmPrescPrint", sharedFromRegistry(WindowId::frmPrescPrint)),
        bedWindow<frmPhamKJ, &frmPhamKJ::mskBedNo, QLineEdit, &frmPhamKJ::txtName>(
            "frmPhamKJ", sharedFromRegistry(WindowId::frmPhamKJ)),
        bedWindow<frmSetClinicPresc, &frmSetClinicPresc::txtBedNo, QLabel, &frmSetClinicPresc::lblName>(
            "frmSetClinicPresc", sharedFromRegistry(WindowId::frmSetClinicPresc)),
        bedWindow<frmOrdersList, &frmOrdersList::mskBedNo, QLineEdit, &frmOrdersList::txtName>(
            "frmOrdersList", sharedFromRegistry(WindowId::frmOrdersList,
                                                [](QWidget* w) {
                                                    static_cast<frmOrdersList*>(w)->selectDeptItem(
                                                        gLaunch.DeptCode + QLatin1Char('|')
                                                        + GetDeptName(gLaunch.DeptCode));
                                                })),
    };
    return windows;
}

// The shown top-level window of that name.
QWidget* shownWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

class ReopenedWindowsTest : public WardWorkstationTest
{
protected:
    void SetUp() override
    {
        WardWorkstationTest::SetUp();
        registerProgramWindows();
    }

    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QApplication::processEvents();
        clearWindowRegistry();
        WardWorkstationTest::TearDown();
    }

    // The window the menu opened, shown and active as the nurse gets it.
    static QWidget* opened(const char* name)
    {
        QWidget* window = shownWindow(name);
        if (window) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }

    // The bed typed where the focus is, and Enter.
    static void typeBed(const QString& bed)
    {
        typeToFocus(bed);
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
    }

    UiRecorder ui;
};

TEST_F(ReopenedWindowsTest, AWindowOpenedAgainTakesTheNextBedAndShowsItsPatient)
{
    for (const ReopenedBedWindow& c : reopenedBedWindows()) {
        SCOPED_TRACE(c.name);
        FrmMain menu;
        c.open(menu);
        QWidget* window = opened(c.name);
        ASSERT_NE(window, nullptr);
        // The first patient chosen where the nurse clicks (the order-sheet
        // window opens on its print choices).
        QTest::mouseClick(c.bedBox(window), Qt::LeftButton);
        typeBed(FirstBed);
        ASSERT_EQ(c.shownName(window), FirstName);
        window->close();
        QApplication::processEvents();

        c.open(menu);
        window = opened(c.name);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), c.bedBox(window));
        EXPECT_EQ(c.shownName(window), QString()) << "a patient shown before one is chosen";
        typeToFocus(NextBed);
        EXPECT_EQ(c.bedBox(window)->text().trimmed(), NextBed);
        EXPECT_EQ(c.shownName(window), QString()) << "a patient shown before one is chosen";
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(c.shownName(window), NextName);
        EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text.toStdString();
        window->close();
        QApplication::processEvents();
    }
}

// 病人医嘱打印 opened again prints for the bed typed now: the order-sheet
// window it opens holds that patient, not the one of the last opening.
TEST_F(ReopenedWindowsTest, OrderSheetsOpenedAfterReopeningAreOfTheNewPatient)
{
    FrmMain menu;
    menu.mnuOrderPrint->trigger();
    QWidget* window = opened("FrmOrderPrint");
    ASSERT_NE(window, nullptr);
    typeBed(FirstBed);
    auto* start = static_cast<FrmOrderPrint*>(window);
    ASSERT_EQ(start->txtName->text(), FirstName);
    QTest::mouseClick(start->cmdExit, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(start->isVisible());

    menu.mnuOrderPrint->trigger();
    window = opened("FrmOrderPrint");
    ASSERT_EQ(window, start);
    typeBed(NextBed);
    EXPECT_EQ(start->txtName->text(), NextName);
    EXPECT_EQ(start->Text4->text(), QString::number(gSysParam.PrintLines)) << "the lines per page are kept";
    QTest::mouseClick(start->cmdPrint, Qt::LeftButton);
    auto* sheets = qobject_cast<frmPrintOrder*>(shownWindow("frmPrintOrder"));
    ASSERT_NE(sheets, nullptr);
    EXPECT_EQ(sheets->txtName->text(), NextName);
    EXPECT_EQ(sheets->patient().bedNo, NextBed);
    EXPECT_EQ(sheets->patient().patientId, Demo::PatientInsured);
    EXPECT_EQ(sheets->mskBedNo->text().trimmed(), NextBed);
}

}  // namespace
