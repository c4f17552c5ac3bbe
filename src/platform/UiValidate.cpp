#include "platform/UiValidate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QtDebug>

namespace {

// The property that marks a widget as taking the focus without a check.
constexpr char causesValidationProperty[] = "nvCausesValidation";

bool within(const QWidget* control, const QWidget* widget)
{
    return widget && (widget == control || control->isAncestorOf(widget));
}

bool movesFocusByUser(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        // Window activation, popups and the menu bar take the focus for a
        // while and give it back; the control is not being left.
        return false;
    }
}

} // namespace

ValidateGuard::ValidateGuard(QWidget* window) : QObject(window)
{
    qApp->installEventFilter(this);
}

ValidateGuard::~ValidateGuard()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void ValidateGuard::add(QWidget* control, Handler validate)
{
    if (!control)
        return;
    std::erase_if(entries_, [control](const Entry& e) { return !e.control || e.control == control; });
    entries_.push_back(Entry{control, std::move(validate)});
}

void ValidateGuard::remove(QWidget* control)
{
    std::erase_if(entries_, [control](const Entry& e) { return !e.control || e.control == control; });
}

void ValidateGuard::setCausesValidation(QWidget* control, bool causes)
{
    if (control)
        control->setProperty(causesValidationProperty, causes);
}

bool ValidateGuard::causesValidation(const QWidget* control)
{
    for (const QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant value = w->property(causesValidationProperty);
        if (value.isValid() && !value.toBool())
            return false;
    }
    return true;
}

bool ValidateGuard::validateNow(QWidget* control, bool cancel)
{
    const Entry* entry = entryFor(control);
    if (!entry)
        return true;
    return runHandler(*entry, cancel);
}

const ValidateGuard::Entry* ValidateGuard::entryFor(const QWidget* widget) const
{
    if (!widget)
        return nullptr;
    // With a checked control inside another checked control, the inner one
    // is the one being left.
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        if (e.control && within(e.control, widget) && (!best || best->control->isAncestorOf(e.control)))
            best = &e;
    }
    return best;
}

bool ValidateGuard::runHandler(const Entry& entry, bool cancel)
{
    // A copy: the handler may register or remove controls while it runs.
    const Handler handler = entry.validate;
    if (!handler)
        return !cancel;
    running_ = true;
    try {
        handler(cancel);
    } catch (const std::exception& e) {
        // Handlers report their own failures; one that escapes must not shut
        // the user into the field, so the move goes ahead.
        qWarning("validation handler failed: %s", e.what());
        cancel = false;
    } catch (...) {
        qWarning("validation handler failed");
        cancel = false;
    }
    running_ = false;
    return !cancel;
}

bool ValidateGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (pending_) {
            if (watched == pending_->to)
                return true;
            if (pending_->restoring && watched == pending_->from && event->type() == QEvent::FocusIn)
                return true;
            return false;
        }
        if (event->type() == QEvent::FocusOut && watched->isWidgetType())
            return focusLeaving(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
        return false;
    case QEvent::Shortcut:
        if (watched->isWidgetType())
            return shortcutPressed(static_cast<QWidget*>(watched));
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return swallowMouse(watched, event);
    default:
        return false;
    }
}

// Qt has already chosen the widget that gets the focus (it is the focus
// widget now) but has told neither side. The check runs here, before the new
// widget hears of the focus and, for a click, before the click is delivered.
bool ValidateGuard::focusLeaving(QWidget* from, Qt::FocusReason reason)
{
    if (running_ || !movesFocusByUser(reason))
        return false;
    const Entry* entry = entryFor(from);
    if (!entry)
        return false;
    QWidget* control = entry->control;
    // Hiding or disabling the control moves the focus on; that is no leaving
    // the user asked for.
    if (!control->isVisible() || !control->isEnabled() || !from->isVisible())
        return false;

    QWidget* to = QApplication::focusWidget();
    if (!to || within(control, to) || to->window() != from->window())
        return false;
    if (QWidget* passed = passTo_) {
        passTo_ = nullptr;
        if (within(passed, to))
            return false;
    }
    if (!causesValidation(to))
        return false;

    pending_ = PendingMove{from, to, false};
    const bool accepted = runHandler(*entry, false);
    if (accepted || !from) {
        pending_.reset();
        return false;
    }

    // Refused: the focus goes back before either side saw it leave, and the
    // event that was moving it is not delivered.
    pending_->restoring = true;
    from->setFocus(Qt::OtherFocusReason);
    pending_.reset();
    if (reason == Qt::MouseFocusReason) {
        swallowNextPress_ = true;
        QTimer::singleShot(0, this, [this] { swallowNextPress_ = false; });
    }
    return true;
}

// A button's access key clicks the button right after giving it the focus,
// so the check has to come before the shortcut is delivered.
bool ValidateGuard::shortcutPressed(QWidget* receiver)
{
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    if (running_ || !button || button->focusPolicy() == Qt::NoFocus)
        return false;
    QWidget* from = QApplication::focusWidget();
    const Entry* entry = entryFor(from);
    if (!entry)
        return false;
    QWidget* control = entry->control;
    if (!control->isVisible() || !control->isEnabled())
        return false;
    if (within(control, button) || button->window() != from->window() || !causesValidation(button))
        return false;

    if (!runHandler(*entry, false))
        return true;
    // Qt clicks without moving the focus; the button takes it first, as a
    // button does when its access key is pressed, already checked.
    passTo_ = button;
    button->setFocus(Qt::ShortcutFocusReason);
    passTo_ = nullptr;
    return false;
}

bool ValidateGuard::swallowMouse(QObject* watched, QEvent* event)
{
    // Window-level events are dispatched to a widget afterwards; only the
    // widget's copy is held back.
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (swallowNextPress_) {
            swallowNextPress_ = false;
            swallowUntilRelease_ = true;
            return true;
        }
        // A new press means the release of a held-back one went elsewhere.
        swallowUntilRelease_ = false;
        return false;
    case QEvent::Wheel:
        if (swallowNextPress_) {
            swallowNextPress_ = false;
            return true;
        }
        return false;
    case QEvent::MouseMove:
        return swallowUntilRelease_ && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease:
        if (swallowUntilRelease_) {
            swallowUntilRelease_ = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}
