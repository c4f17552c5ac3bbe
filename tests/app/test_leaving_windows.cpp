// Every window with a bed box as a nurse leaves it: a bed that finds nobody
// keeps the focus in the box, and the window's way out (its 退出 or 取消, by
// the mouse or by its Alt letter, or the close box) leaves without looking
// the typed bed up again.

#include "charges/windows/frmOrderCosts.h"
#include "order_print/windows/FrmOrderPrint.h"
#include "order_print/windows/frmPrintOrder.h"
#include "pharmacy/windows/frmPhamKJ.h"
#include "pharmacy/windows/frmPrescPrint.h"
#include "pharmacy/windows/frmSetClinicPresc.h"
#include "platform/UiServices.h"
#include "queries/windows/frmbrfbcx.h"

#include "WindowsAsOpened.h"
#include "support/KeyPresses.h"
#include "support/WardWorkstation.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <type_traits>
#include <memory>

namespace {

struct BedWindow
{
    const char* name;
    std::function<QWidget*()> open;
    std::function<QLineEdit*(QWidget*)> bedBox;
    // The button that leaves the window; none where the close box is the
    // only way out.
    std::function<QAbstractButton*(QWidget*)> leave;
    // The start-up fee query's 退出 ends the program, which a test's
    // QApplication does not do outside its event loop: its window stays.
    bool leavingCloses = true;
};

template <class T, QLineEdit* T::*box, auto button>
BedWindow bedWindow(const char* name, bool leavingCloses = true)
{
    std::function<QAbstractButton*(QWidget*)> leave;
    if constexpr (!std::is_same_v<decltype(button), std::nullptr_t>)
        leave = [](QWidget* w) -> QAbstractButton* { return static_cast<T*>(w)->*button; };
    return {name, [] { return new T; }, [](QWidget* w) { return static_cast<T*>(w)->*box; }, leave, leavingCloses};
}

const std::vector<BedWindow>& windowsWithABedBox()
{
    static const std::vector<BedWindow> windows = {
        bedWindow<frmbrfbcx, &frmbrfbcx::mskBedNo, &frmbrfbcx::cbExit>("frmbrfbcx"),
        {"frmbrfbcxNew", [] { return new frmbrfbcxNew; },
         [](QWidget* w) { return static_cast<frmbrfbcx*>(w)->mskBedNo; },
         [](QWidget* w) -> QAbstractButton* { return static_cast<frmbrfbcx*>(w)->cbExit; }, false},
        bedWindow<frmPrescPrint, &frmPrescPrint::mskBedNo, &frmPrescPrint::cmdExit>("frmPrescPrint"),
        bedWindow<frmPhamKJ, &frmPhamKJ::mskBedNo, nullptr>("frmPhamKJ"),
        bedWindow<frmSetClinicPresc, &frmSetClinicPresc::txtBedNo, &frmSetClinicPresc::cmdExit>("frmSetClinicPresc"),
        bedWindow<frmOrderCosts, &frmOrderCosts::mskBedNo, &frmOrderCosts::cbExit>("frmOrderCosts"),
        bedWindow<FrmOrderPrint, &FrmOrderPrint::mskBedNo, &FrmOrderPrint::cmdExit>("FrmOrderPrint"),
        bedWindow<frmPrintOrder, &frmPrintOrder::mskBedNo, &frmPrintOrder::cmdExit>("frmPrintOrder"),
        {"frmOrdersList", ordersListAsItsTitlesOpenIt,
         [](QWidget* w) { return static_cast<frmOrdersList*>(w)->mskBedNo; },
         [](QWidget* w) -> QAbstractButton* { return static_cast<frmOrdersList*>(w)->cbExit; }},
        {"frmChgPatCond", conditionDialogOfAPatient,
         [](QWidget* w) { return static_cast<frmChgPatCond*>(w)->mskBedNo; },
         [](QWidget* w) -> QAbstractButton* { return static_cast<frmChgPatCond*>(w)->cbCancel; }},
    };
    return windows;
}

class LeavingWindowsTest : public WardWorkstationTest
{
protected:
    UiRecorder ui;
};

enum class Way { Click, AltLetter, CloseBox };

const char* wayName(Way way)
{
    switch (way) {
    case Way::Click: return "a click on the button";
    case Way::AltLetter: return "the button's Alt letter";
    case Way::CloseBox: return "the close box";
    }
    return "";
}

// The bed is typed and Enter pressed, the box that it is empty (or that no
// ward is set) answered, and the nurse leaves: nothing more is looked up.
TEST_F(LeavingWindowsTest, LeavingAfterABedThatFindsNobodyLooksNothingUp)
{
    for (const bool withWard : {true, false}) {
        gSysParam.Ward_Code = withWard ? QString(Demo::WardCode) : QString();
        for (const BedWindow& c : windowsWithABedBox()) {
            for (const Way way : {Way::Click, Way::AltLetter, Way::CloseBox}) {
                if (way != Way::CloseBox && !c.leave)
                    continue;
                SCOPED_TRACE(std::string(c.name) + ", " + wayName(way) + (withWard ? "" : ", no ward"));
                ui.clear();
                std::unique_ptr<QWidget> window(c.open());
                window->show();
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
                QLineEdit* bed = c.bedBox(window.get());
                QTest::mouseClick(bed, Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([&] { return bed->hasFocus(); }, 2000));
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("99"));
                pressKey(QApplication::focusWidget(), Qt::Key_Return);
                ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join(u'|').toStdString();
                ASSERT_TRUE(bed->hasFocus());

                ui.clear();
                switch (way) {
                case Way::Click:
                    QTest::mouseClick(c.leave(window.get()), Qt::LeftButton);
                    break;
                case Way::AltLetter: {
                    const QKeySequence letter = QKeySequence::mnemonic(c.leave(window.get())->text());
                    ASSERT_FALSE(letter.isEmpty());
                    QTest::keySequence(QApplication::focusWidget(), letter);
                    break;
                }
                case Way::CloseBox:
                    window->close();
                    break;
                }
                // A button pressed by its letter clicks a moment later, as
                // it shows itself pressed.
                if (way == Way::CloseBox || c.leavingCloses)
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 2000));
                else
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !c.leave(window.get())->isDown(); }, 2000));
                EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();
            }
        }
    }
}

}  // namespace
