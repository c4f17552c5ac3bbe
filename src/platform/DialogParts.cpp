#include "platform/DialogParts.h"

#include "platform/Keys.h"
#include "platform/ShownText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* TagProperty = "Tag";

// Watches the form for the Enters its fields let through to it.
class EnterMovesFocus final : public QObject
{
public:
    explicit EnterMovesFocus(QWidget* form) : QObject(form), form_(form) { form->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != form_ || event->type() != QEvent::KeyPress || !isPlainEnter(static_cast<QKeyEvent*>(event)))
            return false;
        // A Tab of the form's own walks its focus chain as the user's would,
        // also where a form changes how Tab moves.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(form_, &tab);
        return true;
    }

private:
    QWidget* form_;
};

} // namespace

QLineEdit* namedLineEdit(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLineEdit* readOnlyBox(QWidget* parent, const char* name)
{
    QLineEdit* box = namedLineEdit(parent, name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QLabel* addLabelledRow(QGridLayout* grid, int row, int column, const QString& caption, QWidget* box, int columnSpan)
{
    QLabel* label = buddyLabel(caption, box, box->parentWidget());
    grid->addWidget(label, row, column);
    grid->addWidget(box, row, column + 1, 1, columnSpan);
    return label;
}

void makeFixedSizeDialog(QWidget* dialog)
{
    dialog->setWindowFlags((dialog->windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint))
                           | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    if (dialog->testAttribute(Qt::WA_Resized) || !dialog->layout())
        dialog->setFixedSize(dialog->size());
    else
        dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

namespace {

// The frame Qt reads for window, where it is one a window manager drew.
// While the window manager is still building a frame, Qt reads it off the
// half-made windows (the client still at their corner, with no title bar
// above it, or in a frame not yet grown around it): no frame is known then.
QMargins drawnFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle)
        return {};
    const QMargins frame = handle->frameMargins();
    if (frame.top() <= 0 || frame.left() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return {};
    return frame;
}

// The frame a window manager draws around window. It tells it only once the
// window is framed: until then the frame of a window already shown (the one
// it opens over, else any) is the best guess, and with none shown a title
// bar and borders as the ward's desktops draw them.
QMargins frameOf(const QWidget* window)
{
    if (const QMargins frame = drawnFrame(window); !frame.isNull())
        return frame;
    const auto framed = [window](const QWidget* other) {
        if (!other || other == window || !other->isVisible() || !other->isWindow())
            return QMargins();
        return drawnFrame(other);
    };
    const QWidget* over = window->parentWidget() ? window->parentWidget()->window() : QApplication::activeWindow();
    if (const QMargins frame = framed(over); !frame.isNull())
        return frame;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (const QMargins frame = framed(other); !frame.isNull())
            return frame;
    return QMargins(5, 30, 5, 5);
}

// Moves rect, kept whole where it is larger, inside area.
QRect movedInside(QRect rect, const QRect& area)
{
    rect.moveLeft(std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() - rect.width() + 1)));
    rect.moveTop(std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() - rect.height() + 1)));
    return rect;
}

constexpr const char* PlacedProperty = "nvPlacedOnce";

// The shown window a window opens from: its owner, else the one the nurse
// worked in; none for a first window.
QWidget* openerOf(const QWidget* window)
{
    QWidget* opener = window->parentWidget() ? window->parentWidget()->window() : QApplication::activeWindow();
    return opener == window || (opener && !opener->isVisible()) ? nullptr : opener;
}

// Puts the top left corner of window's frame, as the window manager draws it,
// at point. A window not yet mapped has no frame Qt knows of: move() would put
// its client area at the point, and the window manager, keeping the client
// where it was asked to be, would hang the title bar above it (off the top of
// the screen, out of reach, where the point is the free area's top). So the
// client area is asked for below and right of the point by the frame expected
// (frameOf: the frame of a window already framed). Asking the window manager
// to place the frame itself (a frame position, by the window's gravity) does
// not hold: any resize before the window manager takes the window, as a
// layout settling does, asks again for the client area, and which request it
// sees first depends on how busy it is.
// The client area is set rather than the window moved: what move() takes
// for the frame is the frame the widget last noted, which can lag behind the
// one its native window knows (frameOf asks the native window first).
void moveFrameTo(QWidget* window, const QPoint& point, const QMargins& frame)
{
    window->setGeometry(QRect(point + QPoint(frame.left(), frame.top()), window->size()));
}

} // namespace

void centreOverOpener(QWidget* window)
{
    const QWidget* opener = openerOf(window);
    const QScreen* screen = opener ? opener->screen() : window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    QRect outer = window->geometry().marginsAdded(frame);
    outer.moveCenter(opener ? opener->frameGeometry().center() : area.center());
    moveFrameTo(window, movedInside(outer, area).topLeft(), frame);
}

namespace {

void fitIntoScreen(QWidget* window)
{
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        break;
    default:
        return;
    }
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QWidget* opener = openerOf(window);
    const QScreen* screen = opener ? opener->screen() : window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize room = roomInScreen(window);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));

    // A window manager may place a window of its own partly off the screen
    // (over its owner, or below the windows it avoids), so the program places
    // each itself the first time, and keeps it where it was left after.
    const bool placed = window->testAttribute(Qt::WA_Moved) || window->property(PlacedProperty).toBool();
    window->setProperty(PlacedProperty, true);
    if (!placed) {
        centreOverOpener(window);
        return;
    }
    const QRect outer = window->geometry().marginsAdded(frame);
    if (const QRect inside = movedInside(outer, area); inside.topLeft() != outer.topLeft())
        moveFrameTo(window, inside.topLeft(), frame);
}

// Watches every window shown, before it is placed on the screen.
class KeepInsideScreen final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window given back by the window manager (restored) is where it was.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            fitIntoScreen(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

QSize roomInScreen(const QWidget* window)
{
    const QWidget* opener = openerOf(window);
    const QScreen* screen = opener ? opener->screen() : window->screen();
    if (!screen)
        return QSize();
    return screen->availableGeometry().size().shrunkBy(frameOf(window));
}

void keepWindowsInsideScreen()
{
    static QPointer<KeepInsideScreen> watcher;
    if (!watcher)
        qApp->installEventFilter(watcher = new KeepInsideScreen(qApp));
}

namespace {

// A box's text checked as it changes. A text the program set (the box not
// edited since) shows its controls as markers; an edit of the nurse's that
// would bring one in is refused, and the box keeps its text as it was.
class FormatControlGuard final : public QValidator
{
public:
    explicit FormatControlGuard(QLineEdit* box) : QValidator(box), box_(box) {}

    State validate(QString& input, int& pos) const override
    {
        if (!hasFormatControls(input))
            return Acceptable;
        // setText starts the box's edits afresh; a typed or pasted text is
        // an edit not yet undone.
        if (box_->isModified())
            return Invalid;
        pos = int(withFormatControlsShown(input.left(pos)).size());
        input = withFormatControlsShown(input);
        return Acceptable;
    }

private:
    QLineEdit* box_;
};

class GuardTextBoxes final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box || box->validator())
            return false;
        box->setValidator(new FormatControlGuard(box));
        // A text set before the box was readied is shown as one set after
        // (the same text set again would not be checked).
        if (hasFormatControls(box->text()))
            box->setText(withFormatControlsShown(box->text()));
        return false;
    }
};

} // namespace

void guardTextBoxes()
{
    static QPointer<GuardTextBoxes> guard;
    if (!guard)
        qApp->installEventFilter(guard = new GuardTextBoxes(qApp));
}

void fitHeightIntoScreen(QWidget* window, std::initializer_list<HeightGiver> givers)
{
    const QScreen* screen = window->screen();
    if (!screen || !window->layout())
        return;
    const QMargins frame = frameOf(window);
    window->layout()->activate();
    int excess = window->height() + frame.top() + frame.bottom() - screen->availableGeometry().height();
    for (const HeightGiver& giver : givers) {
        if (excess <= 0)
            break;
        const int kept = std::max(giver.atLeast, giver.giving->height() - excess);
        if (kept >= giver.giving->height())
            continue;
        excess -= giver.giving->height() - kept;
        giver.giving->setMaximumHeight(kept);
        if (giver.giving->minimumHeight() > kept)
            giver.giving->setMinimumHeight(kept);
        window->layout()->activate();
    }
}

namespace {

// Asks its layout for the part's whole size, so that it gives height only
// when made to; the width then holds the scroll bar beside the part.
class ScrollingWhenShort final : public QScrollArea
{
public:
    explicit ScrollingWhenShort(QWidget* part) : QScrollArea(part->parentWidget())
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(part);
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // The whole control, not only its caret (ensureWidgetVisible).
            if (now && widget() && widget()->isAncestorOf(now)) {
                const QRect shown(now->mapTo(widget(), QPoint()), now->size());
                ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2 + 1, shown.height() / 2 + 1);
            }
        });
    }

    QSize sizeHint() const override { return whole(widget()->sizeHint()); }
    QSize minimumSizeHint() const override { return whole(widget()->minimumSizeHint()); }

private:
    QSize whole(QSize part) const
    {
        if (maximumHeight() < part.height())
            part.rwidth() += verticalScrollBar()->sizeHint().width();
        return part;
    }
};

} // namespace

QScrollArea* scrollingWhenShort(QWidget* part)
{
    return new ScrollingWhenShort(part);
}

void setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

namespace {

// Watches its window for the first show, gives its boxes their echo back,
// and goes.
class EchoOnceShown : public QObject
{
public:
    EchoOnceShown(QWidget* window, std::initializer_list<QLineEdit*> boxes) : QObject(window)
    {
        for (QLineEdit* box : boxes) {
            box->setEchoMode(QLineEdit::NoEcho);
            boxes_.emplace_back(box);
        }
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            for (const QPointer<QLineEdit>& box : boxes_)
                if (box)
                    box->setEchoMode(QLineEdit::Normal);
            boxes_.clear();
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    std::vector<QPointer<QLineEdit>> boxes_;
};

} // namespace

void layOutTextsOnceShown(QWidget* window, std::initializer_list<QLineEdit*> boxes)
{
    new EchoOnceShown(window, boxes);
}

void enterMovesFocus(QWidget* form)
{
    new EnterMovesFocus(form);
}

void focusWithTextSelected(QLineEdit* box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

namespace {

// The room a line edit draws its text in: its contents less its text
// margins, the 2 pixels a side it keeps and the cursor.
int textRoom(const QLineEdit* box)
{
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box) : 0;
    const QMargins margins = box->textMargins();
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box).width() - margins.left()
           - margins.right() - 2 * 2 - 1;
}

// A date box's text field, once laid out, short of room for its widest date
// widens the box by what it lacks: the box's style decides how much of the
// box its buttons and frame take.
class DateRoom final : public QObject
{
public:
    DateRoom(QDateTimeEdit* box, QLineEdit* field) : QObject(box), box_(box), field_(field)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == field_ && event->type() == QEvent::Resize) {
            const QString widest = QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)).toString(box_->displayFormat());
            const int lacking = field_->fontMetrics().horizontalAdvance(widest) - textRoom(field_);
            if (lacking > 0)
                box_->setMinimumWidth(box_->width() + lacking);
        }
        return false;
    }

private:
    QDateTimeEdit* box_;
    QLineEdit* field_;
};

}  // namespace

void keepRoomFor(QLineEdit* box, const QString& text)
{
    // The width the text needs, with the box's margins and frame as its own
    // size hint counts them (2 pixels of margin a side, and the cursor).
    const QMargins margins = box->textMargins() + box->contentsMargins();
    const int needed = box->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right();
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box) : 0;
    box->setMinimumWidth(std::max(
        box->minimumWidth(),
        box->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(needed, box->height()), box).width()));
}

void keepRoomForTime(QLineEdit* box)
{
    keepRoomFor(box, QStringLiteral("0000-00-00 00:00"));
}

void keepRoomForDate(QDateTimeEdit* box)
{
    if (auto* field = box->findChild<QLineEdit*>())
        new DateRoom(box, field);
}

void showWholeText(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
    keepRoomFor(box, text);
}

void showStoredText(QLabel* label, const QString& text)
{
    label->setText(withFormatControlsShown(text));
}

QString boxTag(const QObject* box)
{
    return box->property(TagProperty).toString();
}

void setBoxTag(QObject* box, const QString& tag)
{
    box->setProperty(TagProperty, tag);
}
