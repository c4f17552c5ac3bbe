#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on a dialog of type Dialog once the code under test shows it modally
// (exec), then closes it if the action left it open. Nothing happens when no
// such dialog appears; `shown` and `wasModal` say what was seen.
template <class Dialog>
class ShownModally
{
public:
    explicit ShownModally(std::function<void(Dialog*)> action = {}) : action_(std::move(action))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    bool shown = false;
    bool wasModal = false;

private:
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<Dialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            if (!shown) {
                shown = true;
                wasModal = QApplication::activeModalWidget() == dialog;
                if (action_)
                    action_(dialog);
            }
            if (dialog->isVisible())
                dialog->reject();
            return;
        }
    }
    std::function<void(Dialog*)> action_;
    QTimer timer_;
};
