#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// The check a control makes before the focus may leave it. A window creates
// one guard and registers its checked controls; when the user (or the code)
// moves the focus from such a control to another control of the same window,
// the control's handler runs first. A handler that sets cancel keeps the focus
// where it is, and the move never happens: the clicked button does not click,
// the clicked control does not get the focus, Tab stays put.
//
// Controls marked with setCausesValidation(control, false) (a Cancel button, a
// Close button) take the focus without the check, so the user can always back
// out of a window with a refused field. Moves to another window (a message
// box, a popup list, switching programs) never run the check, nor does hiding
// or disabling the control.
class ValidateGuard : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(bool& cancel)>;

    // The guard lives as long as the window: it is the window's child.
    explicit ValidateGuard(QWidget* window);
    ~ValidateGuard() override;

    // A control (line edit, combo box, date box, grid or any composite
    // widget: focus anywhere inside it counts as focus in the control).
    // Registering the same control again replaces its handler.
    void add(QWidget* control, Handler validate);
    void remove(QWidget* control);

    // CausesValidation: false lets the focus come to this control (and the
    // widgets inside it) without checking the control that had it.
    static void setCausesValidation(QWidget* control, bool causes);
    static bool causesValidation(const QWidget* control);

    // Runs a control's check as the focus change would; true when accepted.
    // cancel is the flag's value on entry, as a caller passing it by
    // reference would have it. An unregistered control is accepted.
    bool validateNow(QWidget* control, bool cancel = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        Handler validate;
    };
    // The focus move being decided: from the widget that had the focus to the
    // one Qt has already chosen. Neither hears of the move until it is decided.
    struct PendingMove {
        QPointer<QWidget> from;
        QPointer<QWidget> to;
        bool restoring = false;
    };

    const Entry* entryFor(const QWidget* widget) const;
    bool runHandler(const Entry& entry, bool cancel);
    bool focusLeaving(QWidget* from, Qt::FocusReason reason);
    bool shortcutPressed(QWidget* receiver);
    bool swallowMouse(QObject* watched, QEvent* event);

    std::vector<Entry> entries_;
    std::optional<PendingMove> pending_;
    // The widget a button's shortcut already checked the move to.
    QPointer<QWidget> passTo_;
    bool swallowNextPress_ = false;
    bool swallowUntilRelease_ = false;
    bool running_ = false;
};
