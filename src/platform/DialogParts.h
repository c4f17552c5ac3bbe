#pragma once

#include <QString>
#include <initializer_list>

class QLabel;
class QLineEdit;
class QWidget;

// The pieces every dialog of the program is put together from, so that each
// is built one way: named boxes (tests and the accessibility bridge find
// them by the names the windows give), labels that name their box, and the
// order Tab walks.

// A text box with its object name.
QLineEdit* namedLineEdit(QWidget* parent, const char* name);
// A label whose text names buddy (its & letter focuses the box).
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent);
// Tab goes from each widget to the next, in the order given.
void setTabChain(std::initializer_list<QWidget*> widgets);
