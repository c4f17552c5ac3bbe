/*
 * Checks two form helpers on a small dialog. The first is that Enter walks the tab chain from a
 * box or a list, while Shift+Return, the text area and the OK button keep their own handling of
 * Enter. The second is that a labelled row puts its label in column 0 and its box in column 1,
 * with the box as the label's buddy. The fixture builds the form for each test and counts the OK
 * button's clicks. It then shows the form and makes it active. press sends a key to whichever
 * control has the focus, and each case reads where the focus ended up and how many clicks were
 * counted.
 */
#include "platform/DialogParts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <tuple>

namespace {

// A form as the hospital's dialogs are: boxes, a list, a text area and an OK
// button, walked in the order given.
class EnterFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tab chain below lists these controls in the order Enter is expected to walk them.
        first = namedLineEdit(&form, "first");
        list = new QComboBox(&form);
        list->addItems({QStringLiteral("口服"), QStringLiteral("静滴")});
        last = namedLineEdit(&form, "last");
        note = new QPlainTextEdit(&form);
        ok = new QPushButton(QStringLiteral("确定[&O]"), &form);
        // OK is the dialog's default button, so an Enter that fell through to the dialog would
        // click it. The Shift+Return case expects 0 clicks.
        ok->setDefault(true);
        auto* grid = new QGridLayout(&form);
        addLabelledRow(grid, 0, 0, QStringLiteral("床号[&B]:"), first);
        addLabelledRow(grid, 1, 0, QStringLiteral("用法:"), list);
        // The third row is given a column span of 2; the second test reads that span back from the
        // grid.
        addLabelledRow(grid, 2, 0, QStringLiteral("姓名:"), last, 2);
        grid->addWidget(note, 3, 0, 1, 3);
        grid->addWidget(ok, 4, 0);
        setTabChain({first, list, last, note, ok});
        enterMovesFocus(&form);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++clicks; });
        form.show();
        // The form must be the active window for setFocus to give real keyboard focus, which the
        // tests read through focusWidget.
        QApplication::setActiveWindow(&form);
    }

    // Sent as the keyboard does: to the control with the focus, on to the
    // form when the control leaves it.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        // Every event carries "\r" as its text, whatever the key, as a real Return or keypad Enter
        // press would.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QStringLiteral("\r"));
        QApplication::sendEvent(target, &event);
    }

    QDialog form;
    QLineEdit* first = nullptr;
    QComboBox* list = nullptr;
    QLineEdit* last = nullptr;
    QPlainTextEdit* note = nullptr;
    QPushButton* ok = nullptr;
    // Counted by the lambda connected in SetUp and reset to 0 before each case.
    int clicks = 0;
};

TEST_F(EnterFormTest, EnterMovesOnWhereTheControlLeavesItAndOnlyThere)
{
    // The enum indexes controls[], so each case names its start and end control by position.
    enum { First, List, Last, Note, Ok };
    QWidget* const controls[] = {first, list, last, note, ok};
    const struct
    {
        const char* name;
        int from;
        int key;
        Qt::KeyboardModifiers modifiers;
        int to;
        int clicks;
    } cases[] = {
        {"box, Return", First, Qt::Key_Return, Qt::NoModifier, List, 0},
        {"list, keypad Enter", List, Qt::Key_Enter, Qt::KeypadModifier, Last, 0},
        // Shift+Enter is no field move, and presses no default button.
        {"box, Shift+Return", Last, Qt::Key_Return, Qt::ShiftModifier, Last, 0},
        {"text area, Return", Note, Qt::Key_Return, Qt::NoModifier, Note, 0},
        {"button, Return", Ok, Qt::Key_Return, Qt::NoModifier, Ok, 1},
    };
    // The focus is set at the start of every case, but the text area keeps what it was given. The
    // check after the loop therefore expects exactly one new line, from the one case that pressed
    // Return there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        controls[c.from]->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), controls[c.from]);
        press(c.key, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), controls[c.to]);
        EXPECT_EQ(clicks, c.clicks);
        // Checks that no case, including the click on OK, closed the form.
        EXPECT_TRUE(form.isVisible());
    }
    // The text area took its Enter as a new line.
    EXPECT_EQ(note->toPlainText(), QStringLiteral("\n"));
}

TEST_F(EnterFormTest, LabelledRowsNameTheirBoxesBesideThem)
{
    // SetUp installed a QGridLayout on the form, so this cast matches the layout it gets back.
    auto* grid = static_cast<QGridLayout*>(form.layout());
    for (const auto& [row, box, span] : {std::tuple{0, static_cast<QWidget*>(first), 1},
                                         std::tuple{1, static_cast<QWidget*>(list), 1},
                                         std::tuple{2, static_cast<QWidget*>(last), 2}}) {
        SCOPED_TRACE(row);
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), box);
        EXPECT_EQ(grid->itemAtPosition(row, 1)->widget(), box);
        int r = 0, c = 0, rowSpan = 0, colSpan = 0;
        // Rows 0 and 1 were added with the default span and row 2 with span 2, so colSpan is
        // expected to be 1, 1 and 2.
        grid->getItemPosition(grid->indexOf(box), &r, &c, &rowSpan, &colSpan);
        EXPECT_EQ(colSpan, span);
    }
}

} // namespace
