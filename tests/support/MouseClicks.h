#pragma once

#include <QtCore/qnamespace.h>

class QAbstractButton;
class QAbstractItemView;
class QString;
class QWidget;

// A double-click on a shown cell of the view, as the user's mouse sends it
// to the view's viewport: press, release, double-click and release at the
// cell's centre. The cell must be in view.
void doubleClickCell(QAbstractItemView* view, int row, int column);

// A click on a cell of the view, scrolled into view first, as the user's
// mouse sends it to the view's viewport.
void clickCell(QAbstractItemView* view, int row, int column);

// The cell clicked, the text typed into the editor its first key opens, and
// Return pressed.
void typeIntoCell(QAbstractItemView* view, int row, int column, const QString& text);

// The widget's window made the active one (shown first where it is not), as
// the user's click into it makes it, so that keys go to the widget with the
// focus.
void activateWindowOf(QWidget* widget);

// The box clicked (its window made the active one first), what it holds
// selected with Ctrl+A, and the text typed over it; an empty text deletes
// what it held. The focus stays in the box.
void typeIntoBox(QWidget* box, const QString& text);

// The text typed into the box as typeIntoBox does and Enter pressed: true
// when the box let the focus go (a box that refuses its text keeps it).
bool enterIntoBox(QWidget* box, const QString& text);

// The text typed into the box as typeIntoBox does and the box left with the
// key given (Tab, or Return as enterIntoBox): true when the box let the
// focus go.
bool typeAndLeave(QWidget* box, const QString& text, int key = Qt::Key_Tab);

// A click on the round or square mark of a radio button or check box, where
// the user's mouse chooses it (its middle may lie past its label).
void clickIndicator(QAbstractButton* button);
