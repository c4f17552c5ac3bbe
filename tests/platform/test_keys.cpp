/*
 * Checks how Qt key presses become Windows-style key codes and shift masks, and that Alt or Ctrl
 * combinations type nothing into text-taking boxes while their other uses still work. The first
 * two tests run tables of keys and modifiers through toVbKeyCode and toVbShift. The fixture builds
 * one window holding each kind of box, a FlexGrid, an enabled button and a greyed one; each case
 * goes through focusOn, which focuses a box and resets its content, before pressing keys. A
 * KeysSeen filter records the presses that reach the focused widget, so a test can check that
 * untyped keys still arrive.
 */
#include "platform/Keys.h"

#include "platform/FlexGrid.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(Keys, QtKeysGiveTheWindowsKeyCodes)
{
    const auto none = Qt::NoModifier;
    const auto shift = Qt::ShiftModifier;
    const auto keypad = Qt::KeypadModifier;
    // The code names the key, not the character: plain Key_0 and Shift with Key_ParenRight both
    // give 48, lowercase 'a' gives 65 like Key_A, and the keypad modifier moves Key_0 to 96 but
    // leaves Key_Home at 36.
    struct Case { int key; Qt::KeyboardModifiers mods; int expected; };
    const std::vector<Case> cases = {
        {Qt::Key_Backspace, none, 8}, {Qt::Key_Tab, none, 9}, {Qt::Key_Backtab, shift, 9},
        {Qt::Key_Return, none, 13}, {Qt::Key_Enter, keypad, 13}, {Qt::Key_Shift, shift, 16},
        {Qt::Key_Control, Qt::ControlModifier, 17}, {Qt::Key_Escape, none, 27}, {Qt::Key_Space, none, 32},
        {Qt::Key_PageUp, none, 33}, {Qt::Key_PageDown, none, 34}, {Qt::Key_End, none, 35},
        {Qt::Key_Home, none, 36}, {Qt::Key_Left, none, 37}, {Qt::Key_Up, none, 38},
        {Qt::Key_Right, none, 39}, {Qt::Key_Down, none, 40}, {Qt::Key_Insert, none, 45},
        {Qt::Key_Delete, none, 46}, {Qt::Key_Home, keypad, 36},
        // Digit row, plain and shifted (US layout).
        {Qt::Key_0, none, 48}, {Qt::Key_1, none, 49}, {Qt::Key_9, none, 57},
        {Qt::Key_ParenRight, shift, 48}, {Qt::Key_Exclam, shift, 49}, {Qt::Key_At, shift, 50},
        {Qt::Key_NumberSign, shift, 51}, {Qt::Key_Dollar, shift, 52}, {Qt::Key_Percent, shift, 53},
        {Qt::Key_AsciiCircum, shift, 54}, {Qt::Key_Ampersand, shift, 55}, {Qt::Key_Asterisk, shift, 56},
        {Qt::Key_ParenLeft, shift, 57},
        // Letters in either case.
        {Qt::Key_A, none, 65}, {Qt::Key_F, shift, 70}, {Qt::Key_Z, none, 90}, {'a', none, 65}, {'z', none, 90},
        // Keypad.
        {Qt::Key_0, keypad, 96}, {Qt::Key_1, keypad, 97}, {Qt::Key_9, keypad, 105},
        {Qt::Key_Plus, keypad, 107}, {Qt::Key_Minus, keypad, 109}, {Qt::Key_Period, keypad, 110},
        {Qt::Key_Asterisk, keypad, 106}, {Qt::Key_Slash, keypad, 111},
        // Function keys.
        {Qt::Key_F1, none, 112}, {Qt::Key_F2, none, 113}, {Qt::Key_F12, none, 123},
        // Punctuation keys, plain and shifted.
        {Qt::Key_Equal, none, 187}, {Qt::Key_Plus, shift, 187}, {Qt::Key_Comma, none, 188},
        {Qt::Key_Less, shift, 188}, {Qt::Key_Minus, none, 189}, {Qt::Key_Underscore, shift, 189},
        {Qt::Key_Period, none, 190}, {Qt::Key_Greater, shift, 190},
        // Keys without a code the windows test.
        {Qt::Key_F13, none, 0}, {Qt::Key_unknown, none, 0}, {Qt::Key_Slash, none, 0},
    };
    // Qt key values are large enum numbers, so the failing key is printed in hex.
    for (const Case& c : cases)
        EXPECT_EQ(toVbKeyCode(c.key, c.mods), c.expected) << "Qt key 0x" << std::hex << c.key;
}

TEST(Keys, EventsAndShiftState)
{
    // Shift counts 1, Ctrl 2 and Alt 4, summed when held together (all three give 7); the keypad
    // and Meta modifiers add nothing.
    struct Case { Qt::KeyboardModifiers mods; int expected; };
    const std::vector<Case> cases = {
        {Qt::NoModifier, 0}, {Qt::ShiftModifier, 1}, {Qt::ControlModifier, 2}, {Qt::AltModifier, 4},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7},
        {Qt::KeypadModifier, 0}, {Qt::MetaModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toVbShift(c.mods), c.expected) << int(c.mods);

    // Keypad 7 gives 103, in step with keypad 0 at 96 and keypad 9 at 105 in the table above, and
    // the keypad flag alone is no shift.
    const QKeyEvent keypadSeven(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"));
    EXPECT_EQ(toVbKeyCode(&keypadSeven), 103);
    EXPECT_EQ(toVbShift(&keypadSeven), 0);
    // Shift+Tab counts as shifted even when the platform reports no modifier.
    const QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::NoModifier);
    EXPECT_EQ(toVbKeyCode(&backtab), vbKeyTab);
    EXPECT_EQ(toVbShift(&backtab), vbShiftMask);
    const QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(toVbKeyCode(&ctrlF), 70);
    EXPECT_EQ(toVbShift(&ctrlF), vbCtrlMask);
    // A null event gives 0, the same as a key without a code.
    EXPECT_EQ(toVbKeyCode(static_cast<const QKeyEvent*>(nullptr)), 0);
}

// A window's key handler on a box: the keys it saw pressed.
class KeysSeen final : public QObject
{
public:
    explicit KeysSeen(QObject* box) : QObject(box) { box->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(event)->keyCombination();
        // Returning false lets every press go on to the box, so recording never changes what the
        // box does.
        return false;
    }
    QList<QKeyCombination> keys;
};

// A window with one of each kind of box that takes typed text, a button
// whose Alt letter is B, and one greyed whose Alt letters A and D, as a
// greyed 增加 or 删除 does, claim nothing.
class TypingWithAltOrCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepAltAndCtrlKeysFromTyping();
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{&line, &editableList, &list, &spin, &date, &text, &plain,
                                                           &grid, &ok, &greyed})
            layout->addWidget(w);
        // The editable list takes typed text; the other list only picks an item by its first
        // letter, which is why its typed key is 'd', finding "date".
        editableList.setEditable(true);
        editableList.addItems({QStringLiteral("口服"), QStringLiteral("静滴")});
        list.addItems({QStringLiteral("长期"), QStringLiteral("apple"), QStringLiteral("date"),
                       QStringLiteral("7 days")});
        // Cell (1,1) is the one gridAt fills and selects; keyboard-and-mouse editing lets EditCell
        // open an editor there.
        grid.setCols(3);
        grid.setRows(3);
        grid.setEditable(flexEDKbdMouse);
        // Disabled, its Alt letters A and D are among the keys TypesNothingIntoAnyBox presses, so
        // the test also shows a greyed button claims none of them.
        greyed.setEnabled(false);
        activateWindowOf(&window);
    }

    // Each box, in the state a case starts from, and what it holds.
    struct Box {
        const char* name;
        QWidget* widget;
        // Resets the box's content, so every key in a case is pressed from the same state.
        std::function<void()> start;
        // Reads back what the box shows, compared before and after each key.
        std::function<QString()> content;
        QChar typed;          // a key it types without Alt or Ctrl
        bool takesAnyText;    // types any character, AltGr's among them
        bool pastes;          // Ctrl+A and Ctrl+V paste over what it holds
    };
    std::vector<Box> boxes()
    {
        // With "08" in cell (1,1) this reads "08" when no editor is open and "editing 08" when one
        // is, so the two grid states read differently.
        const auto gridContent = [this] {
            return grid.isEditing() ? QStringLiteral("editing ") + grid.EditText() : grid.TextMatrix(1, 1);
        };
        const auto gridAt = [this](bool editing) {
            // Any editor left open by an earlier case is cancelled before the cell is set back to
            // "08".
            grid.cancelEdit();
            grid.setTextMatrix(1, 1, QStringLiteral("08"));
            grid.Select(1, 1);
            grid.setFocus();
            if (editing)
                grid.EditCell();
        };
        // The date box types no key without modifiers (null typed), so that check is skipped for
        // it; the grid cell without an editor takes text but does not paste.
        return {
            {"line edit", &line, [this] { line.setText(QStringLiteral("08")); }, [this] { return line.text(); },
             u'x', true, true},
            {"list taking text", &editableList, [this] { editableList.setEditText(QStringLiteral("口服")); },
             [this] { return editableList.currentText(); }, u'x', true, true},
            {"list finding by letter", &list, [this] { list.setCurrentIndex(0); },
             [this] { return list.currentText(); }, u'd', false, false},
            {"number box", &spin, [this] { spin.setValue(5); }, [this] { return spin.text(); }, u'7', false, false},
            {"date box", &date, [this] { date.setDate(QDate(2026, 12, 16)); }, [this] { return date.text(); },
             QChar(), false, false},
            {"text area", &text, [this] { text.setPlainText(QStringLiteral("08")); },
             [this] { return text.toPlainText(); }, u'x', true, true},
            {"plain text area", &plain, [this] { plain.setPlainText(QStringLiteral("08")); },
             [this] { return plain.toPlainText(); }, u'x', true, true},
            {"grid cell", &grid, [gridAt] { gridAt(false); }, gridContent, u'x', true, false},
            {"grid cell editing", &grid, [gridAt] { gridAt(true); }, gridContent, u'x', true, true},
        };
    }

    // The box in its first state, with the focus.
    QWidget* focusOn(const Box& box)
    {
        // The widget returned can be a child rather than the box, for example the line edit inside
        // the editable list, so keys go to whatever really has the focus.
        box.widget->setFocus();
        box.start();
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == box.widget || box.widget->isAncestorOf(focused)) << box.name;
        return focused;
    }

    QWidget window;
    QLineEdit line;
    QComboBox editableList;
    QComboBox list;
    QSpinBox spin;
    QDateEdit date;
    QTextEdit text;
    QPlainTextEdit plain;
    FlexGrid grid;
    QPushButton ok{QStringLiteral("确定[&B]")};
    QPushButton greyed{QStringLiteral("[&A]添加[&D]")};
};

TEST_F(TypingWithAltOrCtrl, TypesNothingIntoAnyBox)
{
    struct Key { Qt::KeyboardModifiers held; QChar c; };
    // Alt with the greyed button's letters, Alt+Shift, Alt or Ctrl with a digit, and Ctrl+Alt
    // together, which together cover the combinations that could otherwise type a character.
    const Key keys[] = {
        {Qt::AltModifier, u'a'}, {Qt::AltModifier, u'd'}, {Qt::AltModifier | Qt::ShiftModifier, u'D'},
        {Qt::AltModifier, u'7'}, {Qt::ControlModifier, u'7'},
        {Qt::ControlModifier | Qt::AltModifier, u'e'}, {Qt::ControlModifier | Qt::AltModifier, u'7'},
    };
    for (const Box& box : boxes()) {
        for (const Key& key : keys) {
            QWidget* focused = focusOn(box);
            // Taken after focusOn has reset the box, so any change comes from the key alone.
            const std::string before = box.content().toStdString();
            // Made after focusing, so it filters the widget the key will be sent to.
            const KeysSeen handler(focused);
            pressHolding(focused, key.held, key.c);
            const auto name = [&] {
                return std::string(box.name) + ", modifiers 0x" + QByteArray::number(int(key.held), 16).toStdString()
                       + " with " + key.c.toLatin1();
            };
            EXPECT_EQ(box.content().toStdString(), before) << name();
            EXPECT_EQ(QApplication::focusWidget(), focused) << name();
            // The key itself still reaches the box's handlers, once.
            const int pressed =
                key.c.isDigit() ? Qt::Key_0 + key.c.digitValue() : Qt::Key_A + (key.c.toUpper().unicode() - u'A');
            // Exactly one press is recorded, with the modifiers as held: Alt+Shift 'D' gives Key_A
            // + 3, that is Key_D, and Ctrl '7' gives Key_0 + 7.
            EXPECT_EQ(handler.keys, QList<QKeyCombination>{QKeyCombination(key.held, Qt::Key(pressed))}) << name();
        }
    }
}

// What Alt and Ctrl keys do besides typing, and what is typed without them,
// stays as it was.
TEST_F(TypingWithAltOrCtrl, KeysThatTypeOrDoSomethingElseStillDoIt)
{
    // Set once before the loop; every pasting box is expected to end with this text.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (const Box& box : boxes()) {
        SCOPED_TRACE(box.name);
        if (!box.typed.isNull()) {
            const QString before = box.content();
            pressHolding(focusOn(box), Qt::NoModifier, box.typed);
            // The content must change and hold the typed character, which rules out a key that
            // only moves the cursor or selection.
            EXPECT_NE(box.content(), before);
            EXPECT_TRUE(box.content().contains(box.typed)) << box.content().toStdString();
        }
        if (box.takesAnyText) {
            // AltGr: X reports the level-three shift without Alt, the mode
            // switch as the group switch.
            pressKey(focusOn(box), Qt::Key_E, Qt::NoModifier, QStringLiteral("€"));
            EXPECT_TRUE(box.content().contains(u'€')) << box.content().toStdString();
            // Q with the group switch modifier gives "@", a character typed without Alt or Ctrl
            // held.
            pressKey(focusOn(box), Qt::Key_Q, Qt::GroupSwitchModifier, QStringLiteral("@"));
            EXPECT_TRUE(box.content().contains(u'@')) << box.content().toStdString();
        }
        // Ctrl+A takes the whole text, Ctrl+V pastes over it.
        if (box.pastes) {
            QWidget* focused = focusOn(box);
            pressHolding(focused, Qt::ControlModifier, u'a');
            pressHolding(focused, Qt::ControlModifier, u'v');
            // The editing grid cell reads "editing pasted", so a content ending in " pasted"
            // passes as well as "pasted" alone.
            EXPECT_TRUE(box.content().endsWith(QStringLiteral(" pasted")) || box.content() == u"pasted")
                << box.content().toStdString();
        }
        // An enabled button's Alt letter presses it, whatever box has the
        // focus; the button shows itself pressed a moment before it clicks.
        QWidget* focused = focusOn(box);
        const QString before = box.content();
        QSignalSpy pressed(&ok, &QPushButton::clicked);
        pressHolding(focused, Qt::AltModifier, u'b');
        // Checked straight after the press, before the click arrives, to show the button goes down
        // first.
        EXPECT_TRUE(ok.isDown());
        EXPECT_TRUE(pressed.wait());
        // Alt+B presses the button but must not type 'b' into the focused box.
        EXPECT_EQ(box.content(), before);
    }

    // Alt+Down drops a list down.
    list.setFocus();
    // Sent with no text, so only the key and Alt can drop the list down.
    pressKey(&list, Qt::Key_Down, Qt::AltModifier, QString());
    // The popup's view is visible only while the list is dropped down; hidePopup closes it again
    // before the test ends.
    EXPECT_TRUE(list.view()->isVisible());
    list.hidePopup();
}

} // namespace

