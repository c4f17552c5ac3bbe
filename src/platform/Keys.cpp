#include "platform/Keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <algorithm>

namespace {

// Shifted symbols of the digit row on the US layout, which the windows' key
// handlers see as the digit key itself: ')' is the 0 key, '!' the 1 key, …
int digitRowSymbol(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_ParenRight: return vbKey0;
    case Qt::Key_Exclam: return vbKey0 + 1;
    case Qt::Key_At: return vbKey0 + 2;
    case Qt::Key_NumberSign: return vbKey0 + 3;
    case Qt::Key_Dollar: return vbKey0 + 4;
    case Qt::Key_Percent: return vbKey0 + 5;
    case Qt::Key_AsciiCircum: return vbKey0 + 6;
    case Qt::Key_Ampersand: return vbKey0 + 7;
    case Qt::Key_Asterisk: return vbKey0 + 8;
    case Qt::Key_ParenLeft: return vbKey0 + 9;
    default: return 0;
    }
}

// Codes of the numeric keypad's operator keys.
enum : int { vbKeyMultiply = 106, vbKeyAdd = 107, vbKeySubtract = 109, vbKeyDecimal = 110, vbKeyDivide = 111 };

} // namespace

int toVbKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);

    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? vbKeyNumpad0 : vbKey0) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return vbKeyA + (qtKey - Qt::Key_A);
    if (qtKey >= 'a' && qtKey <= 'z')
        return vbKeyA + (qtKey - 'a');
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return vbKeyF1 + (qtKey - Qt::Key_F1);

    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk: return vbKeyMultiply;
        case Qt::Key_Plus: return vbKeyAdd;
        case Qt::Key_Minus: return vbKeySubtract;
        case Qt::Key_Period: return vbKeyDecimal;
        case Qt::Key_Slash: return vbKeyDivide;
        default: break;
        }
    }

    switch (qtKey) {
    case Qt::Key_Backspace: return vbKeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return vbKeyOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vbKeyOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return vbKeyOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return vbKeyOemPeriod;
    default: return digitRowSymbol(qtKey);
    }
}

int toVbKeyCode(const QKeyEvent* event)
{
    return event ? toVbKeyCode(event->key(), event->modifiers()) : 0;
}

int toVbShift(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shift |= vbShiftMask;
    if (modifiers.testFlag(Qt::ControlModifier))
        shift |= vbCtrlMask;
    if (modifiers.testFlag(Qt::AltModifier))
        shift |= vbAltMask;
    return shift;
}

int toVbShift(const QKeyEvent* event)
{
    if (!event)
        return 0;
    int shift = toVbShift(event->modifiers());
    if (event->key() == Qt::Key_Backtab)
        shift |= vbShiftMask;
    return shift;
}

bool isPlainEnter(const QKeyEvent* event)
{
    return event && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

namespace {

// A widget that takes a key's text: a box types it, a list or grid finds an
// entry by it or opens a cell's editor with it. A number, date or list box
// with a text box of its own takes the keys itself and hands them to that
// box past every filter, so it is the one watched.
bool takesTypedText(const QObject* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
           || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QTextEdit*>(widget)
           || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractItemView*>(widget);
}

// Alt or Ctrl held and a character that would be typed: X gives Ctrl+A the
// control character Ctrl+A stands for, which types nothing, but Alt+A its
// letter, and Ctrl with a digit the digit.
bool typesWithAltOrCtrl(const QKeyEvent* key)
{
    if (!(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)))
        return false;
    const QString text = key->text();
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() != QChar::Other_Control; });
}

class AltAndCtrlKeysTypeNothing final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !takesTypedText(watched))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!typesWithAltOrCtrl(key))
            return false;
        // The same key without its text goes in its place, through the box's
        // own filters and handlers and on to its window as any key does.
        QKeyEvent bare(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                       key->nativeVirtualKey(), key->nativeModifiers(), QString(), key->isAutoRepeat(),
                       key->count(), key->device());
        bare.setTimestamp(key->timestamp());
        QApplication::sendEvent(watched, &bare);
        // Taken here: the key has already gone on to the box's window.
        key->accept();
        return true;
    }
};

} // namespace

void keepAltAndCtrlKeysFromTyping()
{
    static QPointer<AltAndCtrlKeysTypeNothing> filter;
    if (!filter)
        qApp->installEventFilter(filter = new AltAndCtrlKeysTypeNothing(qApp));
}
