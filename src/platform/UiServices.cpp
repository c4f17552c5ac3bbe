#include "platform/UiServices.h"

#include "platform/AppError.h"

#include <QPushButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace {

constexpr int buttonSetMask = 7;
constexpr int iconMask = 0x70;
constexpr int defaultButtonMask = 0x300;

int buttonSet(int buttons)
{
    const int set = buttons & buttonSetMask;
    // 6 and 7 are no set the windows use; they show as a plain OK box.
    return set <= vbRetryCancel ? set : vbOKOnly;
}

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

UiServices* installedServices = nullptr;

} // namespace

UiServices& UiServices::instance()
{
    static QtUiServices qtServices;
    return installedServices ? *installedServices : qtServices;
}

void UiServices::install(UiServices* services)
{
    installedServices = services;
}

QString msgBoxTitle(const QString& title)
{
    return title.isEmpty() ? programTitle() : title;
}

std::vector<int> msgBoxAnswers(int buttons)
{
    switch (buttonSet(buttons)) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int msgBoxDefaultAnswer(int buttons)
{
    const std::vector<int> answers = msgBoxAnswers(buttons);
    const std::size_t position = static_cast<std::size_t>((buttons & defaultButtonMask) >> 8);
    return position < answers.size() ? answers[position] : answers.front();
}

std::optional<int> msgBoxEscapeAnswer(int buttons)
{
    const std::vector<int> answers = msgBoxAnswers(buttons);
    if (std::find(answers.begin(), answers.end(), vbCancel) != answers.end())
        return vbCancel;
    switch (buttonSet(buttons)) {
    case vbYesNo: return vbNo;
    case vbOKOnly: return vbOK;
    default: return std::nullopt;
    }
}

int MsgBox(const QString& prompt, int buttons, const QString& title)
{
    return UiServices::instance().msgBox(prompt, buttons, title);
}

std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return UiServices::instance().inputBox(prompt, title, defaultText);
}

WaitCursor::WaitCursor() : services_(&UiServices::instance())
{
    services_->setWaitCursor();
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    if (!active_)
        return;
    active_ = false;
    services_->restoreCursor();
}

UiRecorder::UiRecorder() : previous_(installedServices)
{
    UiServices::install(this);
}

UiRecorder::~UiRecorder()
{
    if (installedServices == this)
        UiServices::install(previous_);
}

QString UiRecorder::lastText() const
{
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (it->kind == Shown::Message)
            return it->text;
    }
    return QString();
}

QStringList UiRecorder::texts() const
{
    QStringList result;
    for (const Shown& s : shown) {
        if (s.kind == Shown::Message)
            result << s.text;
    }
    return result;
}

int UiRecorder::msgBox(const QString& prompt, int buttons, const QString& title)
{
    Shown s{Shown::Message, prompt, msgBoxTitle(title), buttons & buttonSetMask, buttons & iconMask,
            buttons & defaultButtonMask, QString(), QString()};
    shown.push_back(std::move(s));
    if (msgAnswers.empty())
        return msgBoxDefaultAnswer(buttons);
    const int answer = msgAnswers.front();
    msgAnswers.pop_front();
    return answer;
}

std::optional<QString> UiRecorder::inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText)
{
    shown.push_back(Shown{Shown::Input, prompt, msgBoxTitle(title), 0, 0, 0, defaultText, QString()});
    if (inputAnswers.empty())
        return defaultText;
    const bool given = inputAnswers.front().has_value();
    const QString text = inputAnswers.front().value_or(QString());
    inputAnswers.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}

QString UiRecorder::openFileName(const QString& title, const QString& dir, const QString& filter)
{
    shown.push_back(Shown{Shown::OpenFile, QString(), title, 0, 0, 0, dir, filter});
    if (fileAnswers.empty())
        return QString();
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString UiRecorder::saveFileName(const QString& title, const QString& dir, const QString& filter)
{
    shown.push_back(Shown{Shown::SaveFile, QString(), title, 0, 0, 0, dir, filter});
    if (fileAnswers.empty())
        return QString();
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<QColor> UiRecorder::chooseColor(const QColor& initial, const QString& title)
{
    shown.push_back(Shown{Shown::Color, QString(), title, 0, 0, 0,
                          initial.isValid() ? initial.name() : QString(), QString()});
    if (colorAnswers.empty())
        return std::nullopt;
    std::optional<QColor> answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

bool UiRecorder::printerSetup(QPrinter&, const QString& title)
{
    shown.push_back(Shown{Shown::PrinterSetup, QString(), title, 0, 0, 0, QString(), QString()});
    if (printerAnswers.empty())
        return false;
    const bool answer = printerAnswers.front();
    printerAnswers.pop_front();
    return answer;
}

void UiRecorder::setWaitCursor()
{
    ++waitDepth;
    waitMaxDepth = std::max(waitMaxDepth, waitDepth);
}

void UiRecorder::restoreCursor()
{
    if (waitDepth > 0)
        --waitDepth;
}
