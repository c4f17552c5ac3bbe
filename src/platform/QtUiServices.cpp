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
#include <QTextBoundaryFinder>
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

// Room a box's icon and margins take beside its text.
constexpr int widthBesideText = 160;

// Room the window manager takes beside a title (its icon and buttons): a box
// narrower than its title plus this shows the title cut to "医…".
constexpr int titleBarDecoration = 160;

// A box's text with a place to wrap inside every stretch that has none and
// is wider than `room` (a path or a file's name with no blank, wider than the
// screen): the box wraps it anywhere, as it wraps Han text, where it would
// otherwise cut it at its edge. A zero-width space is the place; nothing
// shows of it.
QString wrappableText(const QString& text, const QFontMetrics& metrics, int room)
{
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (from < text.size()) {
        breaks.setPosition(from);
        qsizetype to = breaks.toNextBoundary();
        if (to < 0)
            to = text.size();
        const QString stretch = text.mid(from, to - from);
        if (metrics.horizontalAdvance(stretch) <= room) {
            out += stretch;
        } else {
            characters.setPosition(from);
            for (qsizetype at = from; at < to;) {
                qsizetype next = characters.toNextBoundary();
                if (next < 0 || next > to)
                    next = to;
                out += text.mid(at, next - at);
                if (next < to)
                    out += QChar(0x200B);
                at = next;
            }
        }
        from = to;
    }
    return out;
}

// The widest a box's text may stand: its screen, less its icon and margins.
int roomForText(const QWidget* box)
{
    const QWidget* parent = box->parentWidget();
    return (parent ? parent->screen() : box->screen())->availableGeometry().width() - widthBesideText;
}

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

// The boxes Qt's own dialogs show (the print dialog asking before it
// replaces a file printed to, the file dialog before it replaces a file)
// wrap as the program's own do, for as long as this lives.
class WrappingOwnBoxes : public QObject
{
public:
    WrappingOwnBoxes() { qApp->installEventFilter(this); }
    ~WrappingOwnBoxes() override { qApp->removeEventFilter(this); }
    WrappingOwnBoxes(const WrappingOwnBoxes&) = delete;
    WrappingOwnBoxes& operator=(const WrappingOwnBoxes&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the box's own show sizes it to its text.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                const QString text = wrappableText(box->text(), box->fontMetrics(), roomForText(box));
                if (text != box->text())
                    box->setText(text);
            }
        }
        return false;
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
        QWidget* parent = dialogParent();
        PlacedMessageBox box(messageIcon(buttons), msgBoxTitle(title), QString(), QMessageBox::NoButton, parent);
        box.setText(wrappableText(prompt, box.fontMetrics(), roomForText(&box)));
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
        const WrappingOwnBoxes wrapping;
        return QFileDialog::getOpenFileName(dialogParent(), title, dir, filter);
    }

    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override
    {
        const WrappingOwnBoxes wrapping;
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
        const WrappingOwnBoxes wrapping;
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
