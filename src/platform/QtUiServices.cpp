#include "platform/QtUiServices.h"

#include "platform/UiServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int iconMask = 0x70;

// The window the nurse works in: the active one, else (the window manager
// has handed the focus elsewhere for a moment) a shown window of the program,
// so that a box never lands on the screen's middle away from its window.
QWidget* dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && !w->isMinimized() && (type == Qt::Window || type == Qt::Dialog))
            return w;
    }
    return nullptr;
}

// Room the window manager takes beside a title (its icon and buttons): a box
// narrower than its title plus this shows the title cut to "医…".
constexpr int titleBarDecoration = 160;

// A message box sized to its title as well as its text, and centred on its
// window, inside the screen. QMessageBox sizes itself on every show and
// layout pass, so the width is set after its own.
class PlacedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* e) override
    {
        const bool done = QMessageBox::event(e);
        if (e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest)
            fitTitleAndPlace();
        return done;
    }

private:
    void fitTitleAndPlace()
    {
        const QRect screen = (parentWidget() ? parentWidget()->screen() : this->screen())->availableGeometry();
        const int wanted = std::min(fontMetrics().horizontalAdvance(windowTitle()) + titleBarDecoration,
                                    screen.width());
        if (width() < wanted) {
            setFixedWidth(wanted);
            // As QMessageBox does after its own sizing: the new width is no
            // reason to lay the box out again.
            QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        }
        QRect frame(QPoint(), frameGeometry().size());
        frame.moveCenter(parentWidget() ? parentWidget()->window()->frameGeometry().center() : screen.center());
        // Inside the screen: a window partly off it keeps its box on it.
        frame.moveLeft(std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() - frame.height() + 1)));
        move(frame.topLeft());
    }
};

QMessageBox::StandardButton standardButton(int answer)
{
    switch (answer) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon messageIcon(int buttons)
{
    switch (buttons & iconMask) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Abort/Retry/Ignore has no way out but its buttons: Qt would take Esc and the
// close box as Abort, so both are held back here.
class NoEscapeFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape)
                return true;
        }
        if (event->type() == QEvent::Close && watched == parent()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

// The production facade: real Qt dialogs over the active window.
class QtUiServices final : public UiServices
{
public:
    int msgBox(const QString& prompt, int buttons, const QString& title) override
    {
        PlacedMessageBox box(messageIcon(buttons), msgBoxTitle(title), prompt, QMessageBox::NoButton,
                             dialogParent());
        const std::vector<int> answers = msgBoxAnswers(buttons);
        // Captions come from Qt's Chinese translation, installed at start.
        for (int answer : answers)
            box.addButton(standardButton(answer));
        box.setDefaultButton(standardButton(msgBoxDefaultAnswer(buttons)));

        NoEscapeFilter noEscape(&box);
        if (const std::optional<int> escape = msgBoxEscapeAnswer(buttons))
            box.setEscapeButton(standardButton(*escape));
        else
            box.installEventFilter(&noEscape);

        box.exec();
        const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
        for (int answer : answers) {
            if (standardButton(answer) == clicked)
                return answer;
        }
        // Closed by other means than a button (the window going away).
        return msgBoxEscapeAnswer(buttons).value_or(msgBoxDefaultAnswer(buttons));
    }

    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override
    {
        QInputDialog dialog(dialogParent());
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setWindowTitle(msgBoxTitle(title));
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultText);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

    QString openFileName(const QString& title, const QString& dir, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(dialogParent(), title, dir, filter);
    }

    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(dialogParent(), title, dir, filter);
    }

    std::optional<QColor> chooseColor(const QColor& initial, const QString& title) override
    {
        const QColor chosen = QColorDialog::getColor(initial, dialogParent(), title);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }

    bool printerSetup(QPrinter& printer, const QString& title) override
    {
        QPrintDialog dialog(&printer, dialogParent());
        if (!title.isEmpty())
            dialog.setWindowTitle(title);
        return dialog.exec() == QDialog::Accepted;
    }

    bool openDocument(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    void setWaitCursor() override
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++depth_;
    }

    void restoreCursor() override
    {
        // Only our own levels are popped: a stray restore must not take away a
        // cursor that something else put on Qt's stack.
        if (depth_ == 0)
            return;
        --depth_;
        QApplication::restoreOverrideCursor();
    }

private:
    int depth_ = 0;
};

} // namespace

void installQtUiServices()
{
    static QtUiServices qtServices;
    UiServices::setDefault(&qtServices);
}
