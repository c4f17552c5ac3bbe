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
#include <QUrl>

namespace {

constexpr int iconMask = 0x70;

QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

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
        QMessageBox box(messageIcon(buttons), msgBoxTitle(title), prompt, QMessageBox::NoButton,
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
