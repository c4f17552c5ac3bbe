// Every window of the program as a nurse reaches it from the keyboard: the
// focus where she types first, and every label's Alt letter into its box.

#include "app/Wiring.h"
#include "charges/windows/frmMbXz.h"
#include "charges/windows/frmOrderCosts.h"
#include "charges/windows/frmsetsheet.h"
#include "core/Dictionaries.h"
#include "core/FrmMain.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "core/WindowRegistry.h"
#include "core/frmCode.h"
#include "core/frmPhamStock.h"
#include "core/frmSpec.h"
#include "core/frmSysSet.h"
#include "order_print/windows/FrmDayPrint.h"
#include "order_print/windows/FrmOrderPrint.h"
#include "order_print/windows/frmPrintOrder.h"
#include "orders/windows/frmChgPatCond.h"
#include "order_rules/OrderDraft.h"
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
#include "support/TextShown.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTableView>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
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

// The order editors' patient header shares one letter: each press moves on
// to the next of its boxes.
template <class Editor>
QList<QList<QWidget*>> editorSharedLetters(Editor& e)
{
    return {{e.txtBedNo, e.txtName, e.txtSex, e.txtAge, e.txtDiagonis, e.txtDoctor}};
}

QList<QList<QWidget*>> sharedLetters(QWidget* window)
{
    if (auto* editor = qobject_cast<frmOrder*>(window))
        return editorSharedLetters(*editor);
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

// The Alt letters of one scope and what each reaches: a window's labels
// (their boxes), buttons, group boxes, tabs and menu-bar titles are one
// scope, each menu's items another.
struct LetterScope
{
    QString name;
    QMap<QKeySequence, QList<QObject*>> targets;
    QMap<QKeySequence, QStringList> captions;

    void add(const QString& caption, QObject* target)
    {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (key.isEmpty())
            return;
        if (!targets[key].contains(target))
            targets[key] << target;
        captions[key] << caption;
    }
};

std::vector<LetterScope> letterScopes(QWidget* window)
{
    std::vector<LetterScope> scopes(1);
    LetterScope& own = scopes.front();
    own.name = window->objectName();
    // What the window does not show takes no key.
    auto shown = [window](const QWidget* w) { return w->isVisibleTo(window); };
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && shown(label))
            own.add(label->text(), label->buddy());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (shown(button))
            own.add(button->text(), button);
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
        if (shown(group))
            own.add(group->title(), group);
    for (QTabBar* tabs : window->findChildren<QTabBar*>())
        for (int i = 0; shown(tabs) && i < tabs->count(); ++i)
            own.add(tabs->tabText(i), tabs);
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* menu : bar->actions())
            if (menu->isVisible())
                own.add(menu->text(), menu);
    const QString windowName = own.name;
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        LetterScope items;
        items.name = windowName + QLatin1Char('/') + menu->title();
        for (QAction* item : menu->actions())
            if (item->isVisible() && !item->isSeparator())
                items.add(item->text(), item);
        scopes.push_back(items);
    }
    return scopes;
}

// No letter of a scope reaches two things, but where all of them are one of
// the groups given.
::testing::AssertionResult eachLetterReachesOneControl(QWidget* window, const QList<QList<QObject*>>& mayShare)
{
    QStringList clashes;
    for (const LetterScope& scope : letterScopes(window)) {
        for (auto it = scope.targets.cbegin(); it != scope.targets.cend(); ++it) {
            if (it->size() < 2)
                continue;
            const bool allowed = std::any_of(mayShare.begin(), mayShare.end(), [&](const QList<QObject*>& group) {
                return std::all_of(it->begin(), it->end(), [&](QObject* t) { return group.contains(t); });
            });
            if (!allowed)
                clashes << scope.name + QStringLiteral(": ") + it.key().toString() + QStringLiteral(" of ")
                               + scope.captions[it.key()].join(QStringLiteral(", "));
        }
    }
    if (clashes.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << clashes.join(QStringLiteral("; ")).toStdString();
}

// The one letter that reaches several boxes: the order editors' patient
// header (read-only boxes, each press moves on to the next).
template <class Editor>
QList<QObject*> patientHeader(const Editor& e)
{
    return {e.txtBedNo, e.txtName, e.txtSex, e.txtAge, e.txtDiagonis, e.txtDoctor};
}

QList<QList<QObject*>> lettersShared(QWidget* window)
{
    if (auto* editor = qobject_cast<frmOrder*>(window))
        return {patientHeader(*editor)};
    if (auto* editor = qobject_cast<frmMiseUpdate*>(window))
        return {patientHeader(*editor)};
    return {};
}

// Every window the titles and the main menu open (the window registry), the
// main menu, and every dialog those open: one Alt letter reaches one control
// or menu item, but for the letter named above, as the README names it.
TEST_F(WindowKeyboardTest, NoAltLetterReachesTwoControlsOfAWindow)
{
    registerProgramWindows();
    std::vector<std::pair<std::string, std::function<QWidget*()>>> windows;
    for (WindowId id : registeredWindows())
        windows.emplace_back("window " + std::to_string(int(id)), findWindow(id)->newInstance);
    clearWindowRegistry();
    ASSERT_FALSE(windows.empty());
    for (const WindowCase& c : everyWindow())
        windows.emplace_back(c.name, c.open);
    for (const auto& [name, open] : windows) {
        std::unique_ptr<QWidget> window(open());
        SCOPED_TRACE(name + " " + window->objectName().toStdString());
        showActive(window.get());
        EXPECT_TRUE(eachLetterReachesOneControl(window.get(), lettersShared(window.get())));
    }

    // The main menu's items each have their own.
    FrmMain menu;
    QStringList captions{menu.menuNurse->title()};
    for (QAction* item : menu.menuNurse->actions())
        if (!item->isSeparator())
            captions << item->text();
    for (const QString& caption : captions)
        EXPECT_FALSE(QKeySequence::mnemonic(caption).isEmpty()) << caption.toStdString();
}

// The header boxes that only show a patient's or a record's facts: Tab
// passes them by as it walks the window, and a click still reaches one (to
// select and copy what it shows).
struct ShownOnlyBoxes
{
    const char* window;  // its name among every window's
    std::function<QList<QLineEdit*>(QWidget*)> boxes;
    // Typed and entered first where the bed box keeps the focus while empty.
    const char* bed = nullptr;
};

template <class T>
ShownOnlyBoxes shownOnly(const char* window, std::initializer_list<QLineEdit* T::*> members,
                         const char* bed = nullptr)
{
    return {window,
            [list = std::vector<QLineEdit* T::*>(members)](QWidget* w) {
                QList<QLineEdit*> boxes;
                for (QLineEdit* T::*member : list)
                    boxes << static_cast<T*>(w)->*member;
                return boxes;
            },
            bed};
}

// Every widget Tab reaches, pressed from where the window puts the focus
// often enough to go round the window (a date box takes a press for each of
// its parts).
QList<QWidget*> reachedByTab(QWidget* window)
{
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    const auto stops = std::count_if(widgets.begin(), widgets.end(),
                                     [](const QWidget* w) { return w->focusPolicy() & Qt::TabFocus; });
    QList<QWidget*> reached;
    for (qsizetype press = 0; press < 3 * stops; ++press) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        pressKey(focus, Qt::Key_Tab);
        if (QWidget* now = QApplication::focusWidget(); now && !reached.contains(now))
            reached << now;
    }
    return reached;
}

TEST_F(WindowKeyboardTest, TabPassesTheHeadersShownOnlyBoxesByAndAClickReachesThem)
{
    const ShownOnlyBoxes cases[] = {
        shownOnly<frmOrder>("frmOrder", {&frmOrder::txtBedNo, &frmOrder::txtName, &frmOrder::txtSex, &frmOrder::txtAge,
                                         &frmOrder::txtDiagonis, &frmOrder::txtDoctor}),
        shownOnly<frmMiseUpdate>("frmMiseUpdate",
                                 {&frmMiseUpdate::txtBedNo, &frmMiseUpdate::txtName, &frmMiseUpdate::txtSex,
                                  &frmMiseUpdate::txtAge, &frmMiseUpdate::txtDiagonis, &frmMiseUpdate::txtDoctor,
                                  &frmMiseUpdate::mskStopTime, &frmMiseUpdate::txtStopDoctor,
                                  &frmMiseUpdate::txtNurse}),
        shownOnly<frmMiseAdd>("frmMiseAdd", {&frmMiseAdd::txtName, &frmMiseAdd::TxtInput, &frmMiseAdd::txtDept}),
        shownOnly<frmChgPatCond>("frmChgPatCond", {&frmChgPatCond::txtName, &frmChgPatCond::txtSex,
                                                   &frmChgPatCond::txtAge, &frmChgPatCond::txtDiagonis}),
        shownOnly<frmPrintOrder>("frmPrintOrder", {&frmPrintOrder::txtMrNo, &frmPrintOrder::mskPrepays,
                                                   &frmPrintOrder::mskCharges, &frmPrintOrder::mskValidMoney}),
        shownOnly<FrmOrderPrint>("FrmOrderPrint",
                                 {&FrmOrderPrint::txtName, &FrmOrderPrint::txtSex, &FrmOrderPrint::txtAge,
                                  &FrmOrderPrint::txtPatientId, &FrmOrderPrint::txtDiagonis, &FrmOrderPrint::txtDoctor,
                                  &FrmOrderPrint::mskPrepays, &FrmOrderPrint::mskCharges,
                                  &FrmOrderPrint::mskValidMoney}),
        shownOnly<frmOrderCosts>("frmOrderCosts",
                                 {&frmOrderCosts::txtName, &frmOrderCosts::txtSex, &frmOrderCosts::txtAge,
                                  &frmOrderCosts::txtPatientId, &frmOrderCosts::txtDiagonis, &frmOrderCosts::txtInDate,
                                  &frmOrderCosts::txtDoctor, &frmOrderCosts::mskPrepays, &frmOrderCosts::mskCharges,
                                  &frmOrderCosts::mskValidMoney},
                                 "01"),
        shownOnly<frmbrfbcx>("frmbrfbcx", {&frmbrfbcx::txtName, &frmbrfbcx::txtSex, &frmbrfbcx::txtAge,
                                           &frmbrfbcx::txtPatientId, &frmbrfbcx::txtDiagonis, &frmbrfbcx::txtDoctor,
                                           &frmbrfbcx::mskPrepays, &frmbrfbcx::mskCharges, &frmbrfbcx::mskValidMoney},
                             "01"),
        shownOnly<frmPrescPrint>("frmPrescPrint", {&frmPrescPrint::txtName, &frmPrescPrint::txtSex,
                                                   &frmPrescPrint::txtPassDept, &frmPrescPrint::txtDoctor},
                                 "01"),
        shownOnly<frmPhamKJ>("frmPhamKJ",
                             {&frmPhamKJ::txtName, &frmPhamKJ::txtDept, &frmPhamKJ::txtSex, &frmPhamKJ::txtAge}),
        shownOnly<frmSetClinicPresc>("frmSetClinicPresc", {&frmSetClinicPresc::txtDoctor, &frmSetClinicPresc::CobDiag}),
    };
    for (const ShownOnlyBoxes& c : cases) {
        SCOPED_TRACE(c.window);
        const auto opened = std::find_if(everyWindow().begin(), everyWindow().end(),
                                         [&](const WindowCase& w) { return std::string(w.name) == c.window; });
        ASSERT_NE(opened, everyWindow().end());
        std::unique_ptr<QWidget> window(opened->open());
        showActive(window.get());
        if (c.bed) {
            typeToFocus(QString::fromLatin1(c.bed));
            pressKey(QApplication::focusWidget(), Qt::Key_Return);
        }
        const QList<QWidget*> reached = reachedByTab(window.get());
        EXPECT_GT(reached.size(), 1);
        for (QLineEdit* box : c.boxes(window.get())) {
            SCOPED_TRACE(box->objectName().toStdString());
            EXPECT_TRUE(box->isReadOnly());
            EXPECT_FALSE(reached.contains(box));
            if (!box->isVisible() || !box->isEnabled())
                continue;
            QTest::mouseClick(box, Qt::LeftButton);
            EXPECT_EQ(QApplication::focusWidget(), box);
        }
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

// Every box of a time shows a whole time (the year's four digits and the
// minutes, as the windows show a time) at the width its window opens with,
// in the faces the program draws with, a desktop of larger text too; every
// date box its whole date.
TEST_F(WindowKeyboardTest, EveryTimeBoxShowsAWholeTime)
{
    const QString time = QStringLiteral("2026-12-28 08:58");
    for (const int pointSize : {0, 14}) {
        const ProgramFonts fonts(pointSize);
        for (const WindowCase& c : everyWindow()) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(pointSize) + " pt");
            std::unique_ptr<QWidget> window(c.open());
            showActive(window.get());
            for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
                if (!box->isVisible())
                    continue;
                if (box->objectName().endsWith(QStringLiteral("Time"))) {
                    box->setText(time);
                    box->setCursorPosition(0);
                    EXPECT_TRUE(boxShowsWholeText(box));
                }
            }
            for (QDateTimeEdit* box : window->findChildren<QDateTimeEdit*>()) {
                if (box->isVisible()) {
                    EXPECT_TRUE(boxShowsWholeText(box->findChild<QLineEdit*>())) << box->objectName().toStdString();
                }
            }
        }
    }
}

// The order editors' charge lines show every column the nurse reads, 单价
// the last, without scrolling sideways, at the size each editor opens with,
// in the faces the program draws with (a desktop of larger text too).
TEST_F(WindowKeyboardTest, TheOrderEditorsChargeLinesShowEveryColumnWithoutScrolling)
{
    for (const int pointSize : {0, 14}) {
        const ProgramFonts fonts(pointSize);
        for (const char* name : {"frmOrder", "frmMiseAdd", "frmMiseUpdate"}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(pointSize) + " pt");
            const auto c = std::find_if(everyWindow().begin(), everyWindow().end(),
                                        [&](const WindowCase& w) { return std::string(w.name) == name; });
            ASSERT_NE(c, everyWindow().end());
            std::unique_ptr<QWidget> window(c->open());
            showActive(window.get());
            auto* grid = window->findChild<FlexGrid*>(QStringLiteral("grdOrderCosts"));
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(grid->TextMatrix(0, CostPrice), QStringLiteral("单价"));
            const QTableView& view = *grid;
            EXPECT_LE(view.columnViewportPosition(CostPrice) + view.columnWidth(CostPrice), view.viewport()->width());
            EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
        }
    }
}

}  // namespace
