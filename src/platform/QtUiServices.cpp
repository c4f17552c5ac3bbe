#include "platform/QtUiServices.h"

#include "platform/DialogParts.h"
#include "platform/UiServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

// What every box of the program (a message, a question, an input box) does
// as it is laid out: it is as wide as its own layout of its text asks, wider
// where its title needs it, never wider than the free area of its screen;
// its text scrolls where the box would be taller than that area, so that its
// buttons stay on the screen; and it is centred on its window, inside the
// screen. The width comes from the text's layout, never from the box's
// current size: a window manager may hand a box back a size of its own
// before its next layout pass.
class BoxFitting
{
public:
    // box lays its text out in label; ownWidth is the width the box's own
    // layout of its text asks for.
    void fitAndPlace(QDialog* box, QLabel* label, int ownWidth)
    {
        QLayout* layout = box->layout();
        if (!layout)
            return;
        const QSize room = roomInScreen(box);
        if (!room.isValid())
            return;
        if (scroller_)
            label->setWordWrap(wraps_);
        const int titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle()) + titleBarDecoration;
        int width = std::min(std::max(ownWidth, titleWidth), room.width());
        int height = heightFor(layout, width);
        if (height > room.height() && !scroller_) {
            scrollText(box, label, width, height - room.height());
            width = std::min(std::max(width, layout->totalMinimumSize().width()), room.width());
            height = heightFor(layout, width);
        }
        const QSize fitted(width, height);
        // A box placed at this size is asked for nothing new. Once it is
        // mapped, until the window manager has framed it, Qt hears of the
        // sizes and places asked for before the map one by one, and reads
        // its frame off windows the window manager is still building: a
        // place worked out from those lands the box where they say. Where
        // the box stands at another size (one the window manager handed
        // back, or one Qt has not yet heard is past), the geometry it was
        // placed at is asked for again, as it stands.
        if (fitted == placed_.size()) {
            if (box->size() != fitted)
                box->setGeometry(placed_);
            return;
        }
        box->setFixedSize(fitted);
        // Also where the limits were already these: the box may stand at
        // another size than they say.
        if (box->size() != fitted)
            box->resize(fitted);
        // The box's own limits are no reason to lay it out again.
        QCoreApplication::removePostedEvents(box, QEvent::LayoutRequest);
        centreOverOpener(box);
        placed_ = box->geometry();
    }

    // Whether the box has been fitted and placed.
    bool placed() const { return placed_.isValid(); }

private:
    static int heightFor(QLayout* layout, int width)
    {
        layout->activate();
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalMinimumSize().height();
    }

    // The label goes into a scroll area as wide as the label was laid out at
    // width, and `excess` pixels shorter.
    void scrollText(QDialog* box, QLabel* label, int width, int excess)
    {
        QLayout* layout = box->layout();
        layout->setGeometry(QRect(0, 0, width, heightFor(layout, width)));
        const QSize laidOut = label->size();
        wraps_ = label->wordWrap();
        auto* scroller = new QScrollArea(box);
        scroller->setObjectName(QStringLiteral("nv_box_text"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroller->setWidgetResizable(true);
        delete layout->replaceWidget(label, scroller);
        scroller->setWidget(label);
        // The text lies on the box's own ground, as it did outside.
        label->setAutoFillBackground(false);
        scroller->viewport()->setAutoFillBackground(false);
        const int bar = scroller->verticalScrollBar()->sizeHint().width();
        const int least = 3 * label->fontMetrics().lineSpacing();
        scroller->setFixedSize(laidOut.width() + bar, std::max(least, laidOut.height() - excess));
        // Made while the box shows: it would show only after this pass, and
        // the box be laid out without it.
        scroller->show();
        scroller_ = scroller;
    }

    QPointer<QScrollArea> scroller_;
    bool wraps_ = false;
    QRect placed_;
};

// QMessageBox sizes itself to its text on every show and layout pass, so the
// box is fitted after its own sizing, from the width that sizing gave.
class PlacedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* e) override
    {
        // Once fitted, a layout pass leaves the box at its fitted size: the
        // message box's own sizing would shrink it to its own width, and the
        // fitting widen it again, each a resize the window manager is asked
        // for at the position Qt holds at that moment.
        const bool done = e->type() == QEvent::LayoutRequest && fitting_.placed() ? QDialog::event(e)
                                                                                   : QMessageBox::event(e);
        if (e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest) {
            if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                fitting_.fitAndPlace(this, label, minimumWidth());
        }
        return done;
    }

private:
    BoxFitting fitting_;
};

// The input box lays its prompt out as the message box does: wrapped where
// it is wider than the screen allows, fitted as it shows.
class PlacedInputDialog : public QInputDialog
{
public:
    using QInputDialog::QInputDialog;

    void setPrompt(const QString& prompt)
    {
        setLabelText(prompt);
        if (QLabel* label = promptLabel()) {
            const int room = roomForText(this);
            label->setText(wrappableText(prompt, label->fontMetrics(), room));
            label->setWordWrap(label->sizeHint().width() > room);
        }
    }

protected:
    bool event(QEvent* e) override
    {
        const bool done = QInputDialog::event(e);
        if (e->type() == QEvent::Show) {
            if (QLabel* label = promptLabel())
                fitting_.fitAndPlace(this, label, layout()->totalSizeHint().width());
        }
        return done;
    }

private:
    QLabel* promptLabel() const { return findChild<QLabel*>(); }

    BoxFitting fitting_;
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
        PlacedInputDialog dialog(dialogParent());
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setWindowTitle(msgBoxTitle(title));
        dialog.setPrompt(prompt);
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
