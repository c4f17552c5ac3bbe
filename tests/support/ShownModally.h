#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

// Tells of every window of the application being shown, as it is shown.
// Filters the whole application's events for as long as it lives.
class WindowShowings : public QObject
{
public:
    explicit WindowShowings(std::function<void(QWidget*)> shown) : shown_(std::move(shown))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A spontaneous showing is the platform's (a window restored), not
        // the program's.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                shown_(widget);
        }
        return false;
    }

private:
    std::function<void(QWidget*)> shown_;
};

// Acts on a dialog of type Dialog once the code under test shows it modally
// (exec), then closes it if the action left it open, so a dialog that does
// not close as it should fails its test instead of hanging it. Dialogs of the
// type already open when it is made are left alone. Nothing happens when no
// such dialog appears; `shown` and `wasModal` say what was seen, and
// `owner` whose window it was shown over.
//
// A showing is seen as it happens, whatever the load of the machine: `shown`
// is set while the dialog is being shown, and the action runs as soon as
// the event loop that the code under test waits in (the dialog's own) takes
// its first event. Acting in the show itself would be too early: a dialog
// closed before its exec has begun to wait leaves that exec waiting forever.
//
// The action runs once, on the first showing; later ones are closed at once
// and only counted in `times`, so a dialog shown twice for one event is seen.
// It may wait for events (QTest::qWaitFor) and may close or delete the
// dialog: while it runs the dialog is left alone, and one shown meanwhile is
// closed once it has run.
template <class Dialog>
class ShownModally
{
public:
    explicit ShownModally(std::function<void(Dialog*)> action = {})
        : action_(std::move(action)), showings_([this](QWidget* window) { showing(window); })
    {
    }
    bool shown = false;
    bool wasModal = false;
    QWidget* owner = nullptr;
    int times = 0;

private:
    void showing(QWidget* window)
    {
        auto* dialog = qobject_cast<Dialog*>(window);
        if (!dialog)
            return;
        ++times;
        const bool first = !shown;
        if (first) {
            shown = true;
            owner = dialog->parentWidget();
        }
        QMetaObject::invokeMethod(
            &showings_, [this, d = QPointer<Dialog>(dialog), first] { actOn(d, first); }, Qt::QueuedConnection);
    }

    void actOn(QPointer<Dialog> dialog, bool first)
    {
        if (acting_) {
            waiting_ << dialog;
            return;
        }
        if (!dialog || !dialog->isVisible())
            return;
        if (first) {
            wasModal = QApplication::activeModalWidget() == dialog;
            if (action_) {
                acting_ = true;
                action_(dialog);
                acting_ = false;
            }
        }
        close(dialog);
        for (const QPointer<Dialog>& later : std::exchange(waiting_, {}))
            close(later);
    }

    static void close(const QPointer<Dialog>& dialog)
    {
        if (dialog && dialog->isVisible())
            dialog->reject();
        // One that asks before it lets the nurse go, and was told to
        // stay, is closed past its question.
        if (dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }

    std::function<void(Dialog*)> action_;
    bool acting_ = false;
    QList<QPointer<Dialog>> waiting_;
    WindowShowings showings_;
};
