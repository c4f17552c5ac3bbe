// Every window of the program as a nurse reaches it from the keyboard: the
// focus where she types first, and every label's Alt letter into its box.

#include "charges/windows/frmMbXz.h"
#include "charges/windows/frmOrderCosts.h"
#include "charges/windows/frmsetsheet.h"
#include "core/Dictionaries.h"
#include "core/FrmMain.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "core/frmCode.h"
#include "core/frmPhamStock.h"
#include "core/frmSpec.h"
#include "core/frmSysSet.h"
#include "order_print/windows/FrmDayPrint.h"
#include "order_print/windows/FrmOrderPrint.h"
#include "order_print/windows/frmPrintOrder.h"
#include "orders/windows/frmChgPatCond.h"
#include "orders/windows/frmOrder.h"
#include "orders/windows/frmOrdersList.h"
#include "orders/windows/frmStopTime.h"
#include "pharmacy/windows/frmPhamKJ.h"
#include "pharmacy/windows/frmPhamOrderList.h"
#include "pharmacy/windows/frmPrescPrint.h"
#include "pharmacy/windows/frmQueryStock.h"
#include "pharmacy/windows/frmSetClinicPresc.h"
#include "pharmacy/windows/frmWJZSD.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "printing/FrmPrintPre.h"
#include "printing/frmPrintPage.h"
#include "queries/windows/frmBrMxFyPrint.h"
#include "queries/windows/frmQryMoneyDep.h"
#include "queries/windows/frmbrfbcx.h"
#include "template_import/windows/FrmMiseDaoRu.h"
#include "template_import/windows/frmMiseUpdate.h"
#include "templates/windows/frmMiseAdd.h"
#include "templates/windows/frmMiseList.h"

#include "WindowsAsOpened.h"
#include "support/WardWorkstation.h"
#include "support/DialogChecks.h"
#include "support/GridShown.h"
#include "support/KeyPresses.h"
#include "support/ProgramFonts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace {

class WindowKeyboardTest : public WardWorkstationTest
{
protected:
    // The window shown and active, as the nurse gets it.
    static void showActive(QWidget* window)
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    UiRecorder ui;
};

struct WindowCase
{
    const char* name;
    std::function<QWidget*()> open;
};

template <class T>
WindowCase windowCase(const char* name)
{
    return {name, [] { return new T; }};
}

// The charge-template window's header boxes take the focus while a template
// is being written; browsing, they hand it to the item grid.
QWidget* chargeTemplatesBeingWritten()
{
    auto* window = new frmsetsheet;
    window->mnuAddLab->trigger();
    return window;
}

// The template order editor asks for the order's class before its content.
QWidget* templateEditorWithAClass()
{
    auto* editor = new frmMiseAdd;
    editor->CmbClass->setCurrentIndex(0);
    return editor;
}

// Every window and dialog a nurse opens, by its class.
const std::vector<WindowCase>& everyWindow()
{
    static const std::vector<WindowCase> windows = {
        windowCase<FrmMain>("FrmMain"),
        windowCase<FrmPrintPre>("FrmPrintPre"),
        windowCase<frmSysSet>("frmSysSet"),
        windowCase<frmCode>("frmCode"),
        windowCase<frmSpec>("frmSpec"),
        windowCase<frmPhamStock>("frmPhamStock"),
        windowCase<frmOrdersList>("frmOrdersList"),
        windowCase<frmOrder>("frmOrder"),
        windowCase<frmStopTime>("frmStopTime"),
        {"frmChgPatCond", conditionDialogOfAPatient},
        windowCase<frmPrintPage>("frmPrintPage"),
        windowCase<frmPrintOrder>("frmPrintOrder"),
        windowCase<FrmOrderPrint>("FrmOrderPrint"),
        windowCase<FrmDayPrint>("FrmDayPrint"),
        windowCase<frmOrderCosts>("frmOrderCosts"),
        {"frmsetsheet", chargeTemplatesBeingWritten},
        windowCase<frmMbXz>("frmMbXz"),
        windowCase<frmMiseList>("frmMiseList"),
        {"frmMiseAdd", templateEditorWithAClass},
        windowCase<FrmMiseDaoRu>("FrmMiseDaoRu"),
        windowCase<frmMiseUpdate>("frmMiseUpdate"),
        windowCase<frmbrfbcxNew>("frmbrfbcxNew"),
        windowCase<frmbrfbcx>("frmbrfbcx"),
        windowCase<frmBrMxFyPrint>("frmBrMxFyPrint"),
        windowCase<frmQryMoneyDep>("frmQryMoneyDep"),
        windowCase<frmPrescPrint>("frmPrescPrint"),
        windowCase<frmQueryStock>("frmQueryStock"),
        windowCase<frmWJZSD>("frmWJZSD"),
        windowCase<frmPhamKJ>("frmPhamKJ"),
        windowCase<frmPhamOrderList>("frmPhamOrderList"),
        windowCase<frmSetClinicPresc>("frmSetClinicPresc"),
    };
    return windows;
}

// The order editor's patient header shares one letter, and so do its pairs
// of a field typed into and a record box beside it: each press moves on to
// the next of them. The import editor has the same form.
template <class Editor>
QList<QList<QWidget*>> editorSharedLetters(Editor& e)
{
    return {
        {e.txtBedNo, e.txtName, e.txtSex, e.txtAge, e.txtDiagonis, e.txtDoctor},
        {e.mskStartTime, e.mskStopTime},
        {e.txtEnterDoctor, e.txtStopDoctor},
        {e.txtPerformSchedule, e.txtNurse},
    };
}

QList<QList<QWidget*>> sharedLetters(QWidget* window)
{
    if (auto* editor = qobject_cast<frmOrder*>(window)) {
        QList<QList<QWidget*>> shared = editorSharedLetters(*editor);
        shared << QList<QWidget*>{editor->txtPerformBy, editor->txtOrderDept};
        return shared;
    }
    if (auto* editor = qobject_cast<frmMiseUpdate*>(window))
        return editorSharedLetters(*editor);
    return {};
}

TEST_F(WindowKeyboardTest, EveryLabelReachesItsBoxByItsOwnAltLetter)
{
    for (const WindowCase& c : everyWindow()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window(c.open());
        showActive(window.get());
        EXPECT_TRUE(labelsReachTheirBoxes(window.get(), sharedLetters(window.get())));
    }
}

// Where the nurse types first when a window opens: digits typed straight
// after opening land in that box.
struct FirstBox
{
    const char* name;
    std::function<QWidget*()> open;
    std::function<QLineEdit*(QWidget*)> box;
};

template <class T, QLineEdit* T::*box>
FirstBox firstBox(const char* name)
{
    return {name, [] { return new T; }, [](QWidget* w) { return static_cast<T*>(w)->*box; }};
}

TEST_F(WindowKeyboardTest, TypingRightAfterOpeningLandsInTheFirstBox)
{
    const FirstBox cases[] = {
        {"frmbrfbcxNew", [] { return new frmbrfbcxNew; },
         [](QWidget* w) { return static_cast<frmbrfbcx*>(w)->mskBedNo; }},
        firstBox<frmbrfbcx, &frmbrfbcx::mskBedNo>("frmbrfbcx"),
        firstBox<frmPrescPrint, &frmPrescPrint::mskBedNo>("frmPrescPrint"),
        firstBox<frmOrderCosts, &frmOrderCosts::mskBedNo>("frmOrderCosts"),
        firstBox<frmPhamKJ, &frmPhamKJ::mskBedNo>("frmPhamKJ"),
        firstBox<FrmOrderPrint, &FrmOrderPrint::mskBedNo>("FrmOrderPrint"),
        firstBox<frmSetClinicPresc, &frmSetClinicPresc::txtBedNo>("frmSetClinicPresc"),
        {"frmOrdersList", ordersListAsItsTitlesOpenIt,
         [](QWidget* w) { return static_cast<frmOrdersList*>(w)->mskBedNo; }},
        firstBox<frmMiseList, &frmMiseList::txtName>("frmMiseList"),
    };
    for (const FirstBox& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window(c.open());
        showActive(window.get());
        typeToFocus(QStringLiteral("12"));
        QLineEdit* box = c.box(window.get());
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->text().trimmed(), QStringLiteral("12"));
    }
}

// No heading of a grid is cut when its window opens at its own size, in
// the faces the program draws with.
TEST_F(WindowKeyboardTest, EveryGridsHeadingsAreWholeWhereItsWindowOpens)
{
    const ProgramFonts fonts;
    for (const WindowCase& c : everyWindow()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window(c.open());
        showActive(window.get());
        for (FlexGrid* grid : window->findChildren<FlexGrid*>()) {
            if (!grid->isVisible())
                continue;
            for (int row = 0; row < std::min(grid->FixedRows(), grid->Rows()); ++row)
                EXPECT_TRUE(cellsFitTheirColumns(*grid, row))
                    << grid->objectName().toStdString() << ", row " << row;
        }
    }
}

}  // namespace
