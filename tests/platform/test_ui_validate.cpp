#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "support/ShownModally.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Counts what a widget is told of the focus (got it, lost it), as a window's
// GotFocus/LostFocus handlers, or a line edit's editingFinished, would see it.
class FocusEventCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            ++count;
        return false;
    }
};

// A window as the dialogs build it: a checked box, a second box, an OK button
// and a Cancel button that takes the focus without the check, plus the other
// kinds of checked control.
class ValidateWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        // Tab order: ok, edit, other, …; Shift+Tab from edit goes to ok.
        for (QWidget* w : std::initializer_list<QWidget*>{ok, edit, other, combo, date, grid, cancel})
            layout->addWidget(w);
        combo->addItems({QStringLiteral("长期"), QStringLiteral("临时")});
        grid->setRowCount(2);
        grid->setColumnCount(2);
        grid->setTabKeyNavigation(false);
        ok->setText(QStringLiteral("确定(&O)"));
        cancel->setText(QStringLiteral("取消(&C)"));
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelClicks; });
        ValidateGuard::setCausesValidation(cancel, false);

        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->installEventFilter(&otherFocusEvents);
        ok->installEventFilter(&okFocusEvents);
    }

    // Registers a control whose check refuses while `refuse` is set.
    void check(QWidget* control)
    {
        guard.add(control, [this](bool& cancelFlag) {
            ++checks;
            if (refuse)
                cancelFlag = true;
        });
    }

    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
        // Moving into the control is not what is tested.
        checks = 0;
        otherFocusEvents.count = 0;
        okFocusEvents.count = 0;
    }

    // A case's start: the edit box focused with its check accepting, no click
    // counted yet, then the check answering as the case wants.
    void startInEdit(bool refusing)
    {
        okClicks = 0;
        refuse = false;
        focus(edit);
        refuse = refusing;
    }

    bool focusIn(QWidget* control) const
    {
        QWidget* f = QApplication::focusWidget();
        return f && (f == control || control->isAncestorOf(f));
    }

    UiRecorder ui;
    QWidget window;
    QLineEdit* edit = new QLineEdit;
    QLineEdit* other = new QLineEdit;
    QComboBox* combo = new QComboBox;
    QDateTimeEdit* date = new QDateTimeEdit;
    QTableWidget* grid = new QTableWidget;
    QPushButton* ok = new QPushButton;
    QPushButton* cancel = new QPushButton;
    ValidateGuard guard{&window};
    FocusEventCounter otherFocusEvents;
    FocusEventCounter okFocusEvents;
    int checks = 0;
    bool refuse = false;
    int okClicks = 0;
    int cancelClicks = 0;
};

TEST_F(ValidateWindow, RefusalKeepsTheFocusAndSwallowsTheButtonClick)
{
    // A click sent to the button, and one that comes in through the window
    // as the window system delivers it.
    struct Case {
        const char* name;
        std::function<void()> click;
    };
    const Case cases[] = {
        {"to the widget", [this] { QTest::mouseClick(ok, Qt::LeftButton); }},
        {"through the window",
         [this] {
             QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, ok->mapTo(&window, ok->rect().center()));
         }},
    };
    check(edit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startInEdit(true);
        c.click();
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(okClicks, 0);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(okFocusEvents.count, 0) << "the button must not hear of the focus";
        EXPECT_FALSE(ok->isDown());

        // Corrected: the next click goes through, with one check.
        refuse = false;
        c.click();
        EXPECT_EQ(checks, 2);
        EXPECT_EQ(okClicks, 1);
        EXPECT_TRUE(ok->hasFocus());
    }
}

TEST_F(ValidateWindow, CancelButtonRunsWithoutTheCheck)
{
    check(edit);
    focus(edit);
    refuse = true;
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_TRUE(cancel->hasFocus());
}

TEST_F(ValidateWindow, KeyboardMovesAreCheckedLikeClicks)
{
    struct Case {
        const char* name;
        std::function<void()> move;
        bool refuse;
        bool staysInEdit;
        int okClicks;
    };
    const Case cases[] = {
        {"Tab refused", [this] { QTest::keyClick(edit, Qt::Key_Tab); }, true, true, 0},
        {"Tab accepted", [this] { QTest::keyClick(edit, Qt::Key_Tab); }, false, false, 0},
        {"Backtab refused", [this] { QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier); },
         true, true, 0},
        {"access key refused", [this] { QTest::keyClick(edit, Qt::Key_O, Qt::AltModifier); },
         true, true, 0},
        {"access key accepted", [this] { QTest::keyClick(edit, Qt::Key_O, Qt::AltModifier); },
         false, false, 1},
        {"code moving the focus refused", [this] { other->setFocus(); }, true, true, 0},
    };
    check(edit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startInEdit(c.refuse);
        c.move();
        QApplication::processEvents(); // an access key's click is animated
        QTest::qWait(200);
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(edit->hasFocus(), c.staysInEdit);
        EXPECT_EQ(okClicks, c.okClicks);
        if (c.staysInEdit) {
            EXPECT_EQ(otherFocusEvents.count, 0);
        }
    }
}

TEST_F(ValidateWindow, EveryKindOfControlKeepsTheFocusOnRefusal)
{
    struct Case {
        const char* name;
        QWidget* control;
    };
    const Case cases[] = {{"line edit", edit}, {"combo box", combo}, {"date box", date}, {"grid", grid}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guard.remove(edit);
        check(c.control);
        okClicks = 0;
        focus(c.control);
        refuse = true;
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(checks, 1);
        EXPECT_TRUE(focusIn(c.control));
        EXPECT_EQ(okClicks, 0);

        refuse = false;
        QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_EQ(checks, 2);
        EXPECT_TRUE(other->hasFocus());
        guard.remove(c.control);
    }
}

TEST_F(ValidateWindow, GridWithAnOpenEditorKeepsTheEditOnRefusal)
{
    check(grid);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
    focus(grid);
    grid->setCurrentCell(0, 0);
    grid->editItem(grid->item(0, 0));
    QPointer<QWidget> editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    ASSERT_TRUE(grid->isAncestorOf(editor));
    checks = 0;

    refuse = true;
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(editor->isVisible()) << "the edit stays open";
    EXPECT_EQ(okClicks, 0);

    // Moving about inside the grid is no leaving.
    refuse = false;
    grid->setFocus();
    EXPECT_EQ(checks, 1);
}

TEST_F(ValidateWindow, FocusGoingToAnotherWindowIsNoLeaving)
{
    check(edit);
    focus(edit);
    refuse = true;
    QWidget second;
    second.show();
    QApplication::setActiveWindow(&second);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    EXPECT_EQ(checks, 0);

    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(ValidateWindow, HidingOrDisablingTheControlIsNoLeaving)
{
    check(edit);
    focus(edit);
    refuse = true;
    edit->setEnabled(false);
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(edit->hasFocus());

    edit->setEnabled(true);
    focus(edit);
    edit->hide();
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(edit->hasFocus());
}

TEST_F(ValidateWindow, ValidateNowRunsTheHandlerWithTheCallersFlag)
{
    bool seen = false;
    guard.add(edit, [&](bool& cancelFlag) {
        seen = cancelFlag;
        if (edit->text().isEmpty())
            cancelFlag = true;
    });
    EXPECT_FALSE(guard.validateNow(edit));
    EXPECT_FALSE(seen);
    edit->setText(QStringLiteral("12"));
    // Start-up passes True and the handler leaves it: the call reads as refused.
    EXPECT_FALSE(guard.validateNow(edit, true));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(guard.validateNow(edit));
    EXPECT_TRUE(guard.validateNow(other)); // not checked at all
}

TEST_F(ValidateWindow, HandlerThatShowsAMessageKeepsTheFocusWithoutBlocking)
{
    guard.add(edit, [this](bool& cancelFlag) {
        MsgBox(QStringLiteral("床号不对"), vbCritical, QStringLiteral("错误"));
        cancelFlag = true;
    });
    focus(edit);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("床号不对")});
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(okClicks, 0);
}

// In the program the check's message is a real modal box, shown while Qt is
// half-way through moving the focus.
TEST_F(ValidateWindow, RealMessageBoxInTheCheckLeavesTheFocusConsistent)
{
    guard.add(edit, [this](bool& cancelFlag) {
        MsgBox(QStringLiteral("床号不对"), vbCritical, QStringLiteral("错误"));
        cancelFlag = refuse;
    });
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        okClicks = 0;
        focus(edit);
        refuse = refused;
        ShownModally<QMessageBox> box([](QMessageBox* b) { b->done(QMessageBox::Ok); });
        UiServices::install(nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        UiServices::install(&ui);
        EXPECT_TRUE(box.wasModal);
        EXPECT_EQ(box.times, 1);
        EXPECT_EQ(okClicks, refused ? 0 : 1);

        // The window system gives the window back its activation.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(edit->hasFocus(), refused);
        EXPECT_EQ(ok->hasFocus(), !refused);
        if (refused) {
            EXPECT_EQ(okFocusEvents.count, 0) << "the button must not hear of the focus";
        }
    }
}

} // namespace
