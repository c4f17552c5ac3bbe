#pragma once

class QDateEdit;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

// Controls the pharmacy windows build alike, named as the windows name them.
QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption);
// A date box showing today as YYYY-MM-DD, with a calendar to pick from.
QDateEdit* namedDateBox(QWidget* parent, const char* name);
// A box that shows what the window found (a patient's name, sex …) and
// takes no typing.
QLineEdit* displayBox(QWidget* parent, const char* name);
