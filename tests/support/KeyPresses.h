#pragma once

#include <QString>
#include <Qt>

class QWidget;

// The text a key types with it, as the keyboard sends it: Space, Escape,
// Return and Enter; none for the other keys.
QString typedText(int key);

// Key press and release as the user's keyboard sends them to the widget.
void pressKey(QWidget* target, int key, const QString& text);
inline void pressKey(QWidget* target, int key) { pressKey(target, key, typedText(key)); }

// A key pressed and released with modifiers held, as X delivers it to the
// widget with the focus: shortcuts first (an enabled button's Alt letter
// takes its key), then the press with the text given.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers held, const QString& text);

// A letter or digit key pressed with the modifiers held (Alt, Ctrl, Shift or
// none), with the text X gives it: with Ctrl a letter's control character
// (Ctrl+A "\x01"), else the character itself (Alt+A "a", Alt+Shift+A "A",
// Ctrl+1 "1").
void pressHolding(QWidget* target, Qt::KeyboardModifiers held, QChar c);

// Types each character as a key to the widget that has the focus when it is
// pressed: the first may open an editor that takes the rest. A run of
// characters no key types (Chinese) comes as the input method commits it.
void typeToFocus(const QString& text);
