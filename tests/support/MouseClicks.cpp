/*
 * Drives item views, boxes and buttons as a user's mouse and keyboard would, sending events to the
 * widget a real click or key reaches. Cell clicks go to the view's viewport at the cell's centre.
 * Typing into a box first activates its window and selects what it holds, then types through
 * KeyPresses; each step relies on the focus the step before it left.
 */
#include "support/MouseClicks.h"

#include "support/KeyPresses.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

void doubleClickCell(QAbstractItemView* view, int row, int column)
{
    const QRect cell = view->visualRect(view->model()->index(row, column));
    // An invalid rectangle means the cell has no place on screen, so the test fails instead of
    // clicking at a meaningless point.
    ASSERT_TRUE(cell.isValid());
    QWidget* viewport = view->viewport();
    const QPointF at = cell.center();
    const QPointF global = viewport->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Each release carries no held button, since the button is already up by then.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

void clickCell(QAbstractItemView* view, int row, int column)
{
    const QModelIndex cell = view->model()->index(row, column);
    // Scrolling first gives a cell outside the visible part a rectangle inside the viewport.
    view->scrollTo(cell);
    const QRect shown = view->visualRect(cell);
    ASSERT_TRUE(shown.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown.center());
}

void typeIntoCell(QAbstractItemView* view, int row, int column, const QString& text)
{
    clickCell(view, row, column);
    // The keys typed next go to the focused widget, so the click must have left the focus on the
    // view.
    ASSERT_EQ(QApplication::focusWidget(), view);
    typeToFocus(text);
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
}

void activateWindowOf(QWidget* widget)
{
    QWidget* window = widget->window();
    if (QApplication::activeWindow() == window)
        return;
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    // The application's active window follows the platform's only later
    // where the window opened modally over another.
    QApplication::setActiveWindow(window);
    // Another window left open over it keeps it behind.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window))
        << window->objectName().toStdString() << " stays behind "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "nothing");
}

void typeIntoBox(QWidget* box, const QString& text)
{
    activateWindowOf(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QWidget* focused = QApplication::focusWidget();
    // A box that passes its focus on through a focus proxy is accepted too.
    ASSERT_TRUE(focused == box || focused == box->focusProxy()) << "the click left the focus elsewhere";
    // Selecting everything first makes the typed text replace the old content rather than add to
    // it.
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(focused, Qt::Key_Backspace);
    else
        typeToFocus(text);
}

bool typeAndLeave(QWidget* box, const QString& text, int key)
{
    typeIntoBox(box, text);
    pressKey(QApplication::focusWidget(), key);
    return !box->hasFocus();
}

bool enterIntoBox(QWidget* box, const QString& text)
{
    return typeAndLeave(box, text, Qt::Key_Return);
}

void clickIndicator(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    ASSERT_TRUE(radio || qobject_cast<QCheckBox*>(button));
    // The style gives the mark's rectangle, so the click lands on the mark even when the button's
    // centre lies over its label.
    const QRect mark = button->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator
                                                             : QStyle::SE_CheckBoxIndicator,
                                                       &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, mark.center());
}
