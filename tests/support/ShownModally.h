#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on a dialog of type Dialog once the code under test shows it modally
// (exec), then closes it if the action left it open, so a dialog that does
// not close as it should fails its test instead of hanging it. Dialogs of the
// type already open when it is made are left alone. Nothing happens when no
// such dialog appears; `shown` and `wasModal` say what was seen, and
// `owner` whose window it was shown over.
//
// The action runs once, on the first showing; later ones are closed at once
// and only counted in `times`, so a dialog shown twice for one event is seen.
// It may wait for events (QTest::qWaitFor) and may close or delete the
// dialog: while it runs the dialog is left alone.
template <class Dialog>
class ShownModally
{
public:
    explicit ShownModally(std::function<void(Dialog*)> action = {}) : action_(std::move(action))
    {
        // A dialog of the type already open (a test's own, shown without
        // exec) is not the one the code under test is about to show.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible())
                openBefore_ << dialog;
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    bool shown = false;
    bool wasModal = false;
    QWidget* owner = nullptr;
    int times = 0;

private:
    void poll()
    {
        if (acting_)
            return;
        openBefore_.removeIf([](const QPointer<Dialog>& d) { return !d || !d->isVisible(); });
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QPointer<Dialog> dialog = qobject_cast<Dialog*>(w);
            if (!dialog || !dialog->isVisible() || openBefore_.contains(dialog))
                continue;
            ++times;
            if (!shown) {
                shown = true;
                wasModal = QApplication::activeModalWidget() == dialog;
                owner = dialog->parentWidget();
                if (action_) {
                    acting_ = true;
                    action_(dialog);
                    acting_ = false;
                }
            }
            if (dialog && dialog->isVisible())
                dialog->reject();
            // One that asks before it lets the nurse go, and was told to
            // stay, is closed past its question.
            if (dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
            return;
        }
    }
    std::function<void(Dialog*)> action_;
    QTimer timer_;
    bool acting_ = false;
    QList<QPointer<Dialog>> openBefore_;
};
