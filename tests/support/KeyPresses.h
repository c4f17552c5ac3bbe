#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

class QWidget;

// The text a key types with it, as the keyboard sends it: Space, Escape,
// Return and Enter; none for the other keys.
QString typedText(int key);

// Key press and release as the user's keyboard sends them to the widget.
void pressKey(QWidget* target, int key, const QString& text);
inline void pressKey(QWidget* target, int key) { pressKey(target, key, typedText(key)); }

// Types each character as a key to the widget that has the focus when it is
// pressed: the first may open an editor that takes the rest.
void typeToFocus(const QString& text);

// The box's window shown and made the active one where it is not yet, the
// box clicked as the nurse focuses it, all its text selected and `text`
// typed over it; an empty text deletes what it held.
void overtype(QWidget* box, const QString& text);

// overtype, then the key that leaves the box as the nurse leaves it (Tab or
// Return); true when the focus went on, false when the box's check kept it.
bool typeAndLeave(QWidget* box, const QString& text, int key = Qt::Key_Tab);
