#include "platform/Keys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Keys, QtKeysGiveTheWindowsKeyCodes)
{
    const auto none = Qt::NoModifier;
    const auto shift = Qt::ShiftModifier;
    const auto keypad = Qt::KeypadModifier;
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
    for (const Case& c : cases)
        EXPECT_EQ(toVbKeyCode(c.key, c.mods), c.expected) << "Qt key 0x" << std::hex << c.key;
}

TEST(Keys, EventsAndShiftState)
{
    struct Case { Qt::KeyboardModifiers mods; int expected; };
    const std::vector<Case> cases = {
        {Qt::NoModifier, 0}, {Qt::ShiftModifier, 1}, {Qt::ControlModifier, 2}, {Qt::AltModifier, 4},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7},
        {Qt::KeypadModifier, 0}, {Qt::MetaModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toVbShift(c.mods), c.expected) << int(c.mods);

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
    EXPECT_EQ(toVbKeyCode(static_cast<const QKeyEvent*>(nullptr)), 0);
}

} // namespace
