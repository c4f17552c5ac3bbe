#pragma once

#include <QString>

class QWidget;

// The text a key types with it, as the keyboard sends it: Space, Escape,
// Return and Enter; none for the other keys.
QString typedText(int key);

// Key press and release as the user's keyboard sends them to the widget.
void pressKey(QWidget* target, int key, const QString& text);
inline void pressKey(QWidget* target, int key) { pressKey(target, key, typedText(key)); }

// Types each character as a key to the widget that has the focus when it is
// pressed: the first may open an editor that takes the rest. A run of
// characters no key types (Chinese) comes as the input method commits it.
void typeToFocus(const QString& text);
