#pragma once

// Answers the modal dialogs that a call opens, as a person would, and records
// how each was made: the production dialog facades run for real, offscreen,
// without a test blocking on them.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

struct SeenDialog {
    QString className;
    QString text;
    const QWidget* parent = nullptr;
    Qt::WindowFlags flags;
    bool modal = false;
    QStringList buttons;
};

class ModalDialogAnswerer {
public:
    // `answer` closes the dialog it is given; when it leaves it open, the
    // dialog is rejected.
    explicit ModalDialogAnswerer(std::function<void(QWidget*)> answer = {}) : answer_(std::move(answer))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(5);
    }

    std::vector<SeenDialog> seen;

    // Clicks the box's button of that kind.
    static void click(QWidget* dialog, QMessageBox::StandardButton which)
    {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            if (QAbstractButton* b = box->button(which))
                b->click();
    }

private:
    void look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        SeenDialog d;
        d.className = QString::fromLatin1(w->metaObject()->className());
        d.parent = w->parentWidget();
        d.flags = w->windowFlags();
        d.modal = w->isModal();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            d.text = box->text();
            for (QAbstractButton* b : box->buttons())
                d.buttons << b->text();
        } else if (auto* buttons = w->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* b : buttons->buttons())
                d.buttons << b->text();
        }
        seen.push_back(d);
        QPointer<QWidget> guard(w);
        if (answer_)
            answer_(w);
        if (guard && guard->isVisible())
            if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                dialog->reject();
    }

    std::function<void(QWidget*)> answer_;
    QTimer timer_;
};
