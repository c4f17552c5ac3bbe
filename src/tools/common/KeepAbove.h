#pragma once

class QWidget;

// Makes a dialog the transient of its owner's window and, when that window
// stays on top of others, makes it stay on top too: window managers such as
// openbox keep a stay-on-top window above every plain one, a modal dialog of
// its own included, and the program would look frozen. No owner, no change.
void keepAboveOwner(QWidget* dialog, QWidget* owner);
