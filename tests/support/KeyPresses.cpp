#include "support/KeyPresses.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

QString typedText(int key)
{
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral(" ");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    default:
        return QString();
    }
}

void pressKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void typeToFocus(const QString& text)
{
    for (QChar ch : text) {
        // A character beyond Latin-1 (a Chinese one) comes as its text
        // alone, as the input method hands it over.
        if (ch.unicode() > 0xff)
            pressKey(QApplication::focusWidget(), 0, QString(ch));
        else
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }
}

void overtype(QWidget* box, const QString& text)
{
    QWidget* window = box->window();
    if (!window->isVisible())
        window->show();
    if (!window->isActiveWindow()) {
        QApplication::setActiveWindow(window);
        // Another window left open over it keeps it behind.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window))
            << window->objectName().toStdString() << " stays behind "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "nothing");
    }
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box) << box->objectName().toStdString();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    typeToFocus(text);
}

bool typeAndLeave(QWidget* box, const QString& text, int key)
{
    overtype(box, text);
    if (QApplication::focusWidget() != box)
        return false;
    pressKey(box, key);
    return QApplication::focusWidget() != box;
}
