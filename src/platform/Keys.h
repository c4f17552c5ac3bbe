#pragma once

#include <Qt>

class QKeyEvent;

// Key codes as the hospital's windows test them (Windows virtual-key codes),
// and the Shift argument of their key handlers.
enum : int {
    vbKeyBack = 8, vbKeyTab = 9, vbKeyReturn = 13, vbKeyShift = 16, vbKeyControl = 17,
    vbKeyEscape = 27, vbKeySpace = 32, vbKeyPageUp = 33, vbKeyPageDown = 34, vbKeyEnd = 35,
    vbKeyHome = 36, vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39, vbKeyDown = 40,
    vbKeyInsert = 45, vbKeyDelete = 46,
    vbKey0 = 48, vbKey9 = 57, vbKeyA = 65, vbKeyZ = 90,
    vbKeyNumpad0 = 96, vbKeyNumpad9 = 105,
    vbKeyF1 = 112, vbKeyF2 = 113, vbKeyF3 = 114, vbKeyF4 = 115, vbKeyF5 = 116, vbKeyF6 = 117,
    vbKeyF7 = 118, vbKeyF8 = 119, vbKeyF9 = 120, vbKeyF10 = 121, vbKeyF11 = 122, vbKeyF12 = 123,
    vbKeyOemPlus = 187, vbKeyOemComma = 188, vbKeyOemMinus = 189, vbKeyOemPeriod = 190,
};
// Shift-state bits of the key handlers.
enum : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// Windows virtual-key code of a Qt key; 0 when it has none. Digits and letters
// give 48-57 and 65-90 whatever the shift state (the shifted symbols of the
// digit row give their digit); keypad digits 96-105, keypad * + - . / 106-111.
int toVbKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
int toVbKeyCode(const QKeyEvent* event);
// vbShiftMask | vbCtrlMask | vbAltMask from the modifiers.
int toVbShift(Qt::KeyboardModifiers modifiers);
// The same for a key event; Shift+Tab arrives as Backtab, which counts as
// shifted even where the platform drops the Shift modifier.
int toVbShift(const QKeyEvent* event);

// Enter, from the main keyboard or the keypad, without Shift, Ctrl or Alt:
// the key the hospital's dialogs take to move on to the next field as Tab
// does.
bool isPlainEnter(const QKeyEvent* event);

// A key pressed with Alt or Ctrl held types nothing into any box, list or
// grid of the program: a text box, a list box with or without its own text,
// a number or date box, a text area, a grid cell or its editor. X delivers
// such a key with its letter as text ("a" for Alt+A), and a box takes that
// text when no enabled control claims the key, as one whose button is greyed
// does not. Only the text goes: the key still reaches the box and its
// window's key handlers, so Ctrl+A, Ctrl+C/V/X/Z, Alt+Down on a list and the
// window's own Alt and Ctrl keys work as before. AltGr, which X reports
// without Alt, still types its character. Installed once, by the program's
// composition root.
void keepAltAndCtrlKeysFromTyping();
