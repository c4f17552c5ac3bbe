#include "support/KeyPresses.h"

#include <QApplication>
#include <QInputMethodEvent>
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
    pressKey(target, key, Qt::NoModifier, text);
}

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers held, const QString& text)
{
    // Sent rather than posted, the press goes to the shortcuts before the
    // widget, as a key from the display does.
    QKeyEvent press(QEvent::KeyPress, key, held, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, held, text);
    QApplication::sendEvent(target, &release);
}

void pressHolding(QWidget* target, Qt::KeyboardModifiers held, QChar c)
{
    const char16_t upper = c.toUpper().unicode();
    const bool letter = upper >= u'A' && upper <= u'Z';
    const bool digit = upper >= u'0' && upper <= u'9';
    if (!letter && !digit) {
        ADD_FAILURE() << "pressHolding takes a letter or a digit";
        return;
    }
    const int key = letter ? Qt::Key_A + (upper - u'A') : Qt::Key_0 + (upper - u'0');
    const QString text = letter && held.testFlag(Qt::ControlModifier) ? QString(QChar(upper - u'@')) : QString(c);
    pressKey(target, key, held, text);
}

void typeToFocus(const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i).unicode() < 0x80) {
            QTest::keyClick(QApplication::focusWidget(), text.at(i).toLatin1());
            ++i;
            continue;
        }
        // What no key types, the input method commits: a run of Chinese as
        // the nurse picks it from the input method's choices.
        qsizetype end = i;
        while (end < text.size() && text.at(end).unicode() >= 0x80)
            ++end;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, end - i));
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        i = end;
    }
}
