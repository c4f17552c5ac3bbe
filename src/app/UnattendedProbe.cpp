#include "app/UnattendedProbe.h"

#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "platform/ReportList.h"
#include "platform/ShownText.h"
#include "platform/TaggedList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QKeySequence>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QLatin1Char Cell('|');

QList<QWidget*> shownWindows()
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    return windows;
}

// Where a key goes: the focused control, as the nurse's keyboard reaches it.
// Without an active window (a display that activates none) it is the
// control that would have the focus in the modal window on top, or else in
// the last window shown.
QWidget* keyTarget()
{
    // An open pop-up menu takes the keys while it is open.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* focus = QApplication::focusWidget();
    if (focus && (!modal || modal->isAncestorOf(focus)))
        return focus;
    QWidget* window = modal ? modal : (shownWindows().isEmpty() ? nullptr : shownWindows().last());
    if (!window)
        return nullptr;
    return window->focusWidget() ? window->focusWidget() : window->nextInFocusChain();
}

// A window the nurse types into or clicks is the active one. A display
// activates a window shown a moment ago in its own time (offscreen, later
// than the next step may come): activated here at once, as the key or the
// click would find it.
void activateWindowOf(QWidget* target)
{
    QWidget* window = target->window();
    if (QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
}

void sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* target = keyTarget();
    if (!target)
        return;
    activateWindowOf(target);
    target = keyTarget();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    // The press may have moved the focus or closed the window.
    if (QWidget* after = keyTarget())
        QApplication::sendEvent(after, &release);
}

// The key code a character's key has: digits and letters their own, others
// none (as an input method hands over a Chinese character).
int keyOfCharacter(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return Qt::Key_0 + (c.unicode() - u'0');
    if (c.toUpper() >= u'A' && c.toUpper() <= u'Z')
        return Qt::Key_A + (c.toUpper().unicode() - u'A');
    if (c == u' ' || c == u'-' || c == u':' || c == u'.')
        return c.unicode();
    return 0;
}

// Alt with a letter reaches the control whose caption underlines it, as the
// display's shortcut handling does for a key it delivers: a button is
// pressed, a label's box gets the focus. True when a caption has it.
bool pressMnemonic(const QKeyCombination& key)
{
    if (key.keyboardModifiers() != Qt::AltModifier || key.key() < Qt::Key_0 || key.key() > Qt::Key_Z)
        return false;
    QWidget* target = keyTarget();
    if (!target)
        return false;
    const QString mnemonic = QLatin1Char('&') + QChar(key.key());
    const auto hasIt = [&mnemonic](const QString& caption) { return caption.contains(mnemonic, Qt::CaseInsensitive); };
    QWidget* window = target->window();
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && hasIt(b->text())) {
            b->setFocus(Qt::ShortcutFocusReason);
            b->click();
            return true;
        }
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->buddy() && hasIt(label->text())) {
            label->buddy()->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    return false;
}

// A key ("key:F2") is pressed where the focus is, as the nurse presses it; a
// key that writes a character writes it.
void pressKey(const QString& keyName)
{
    const QKeySequence sequence = QKeySequence::fromString(keyName);
    if (sequence.isEmpty())
        return;
    const QKeyCombination key = sequence[0];
    if (pressMnemonic(key))
        return;
    QString text;
    if (key.keyboardModifiers() == Qt::NoModifier && key.key() < Qt::Key_Escape)
        text = QChar(key.key()).toLower();
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        text = QStringLiteral("\r");
    sendKey(key.key(), key.keyboardModifiers(), text);
}

// "type:<text>": each character typed as a key press where the focus is.
void typeText(const QString& text)
{
    for (QChar c : text)
        sendKey(keyOfCharacter(c), Qt::NoModifier, QString(c));
}

// A named control of the shown windows, the modal window on top first.
template <class Control>
Control* shownControl(const QString& name)
{
    QList<QWidget*> windows = shownWindows();
    if (QWidget* modal = QApplication::activeModalWidget())
        windows.prepend(modal);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto* c = (*it)->findChild<Control*>(name); c && c->isVisible())
            return c;
    for (QWidget* window : windows)
        if (auto* c = window->findChild<Control*>(name))
            return c;
    return nullptr;
}

// A press and release of a mouse button at a point of a control, as the
// nurse clicks it (the press also gives the control the focus); the right
// button then asks for the control's context menu, as a display does.
void mouseClick(QWidget* target, QPoint at, Qt::MouseButton button)
{
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QPointer<QWidget> guard(target);
    activateWindowOf(target);
    // The focus goes where a click puts it (Qt gives it so only to a click
    // that comes from the display).
    for (QWidget* w = target; w && !w->isWindow(); w = w->parentWidget())
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
    if (!guard)
        return;
    QApplication::sendEvent(target, &press);
    if (guard)
        QApplication::sendEvent(target, &release);
    if (guard && button == Qt::RightButton) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, global.toPoint());
        QApplication::sendEvent(target, &menu);
    }
}

// "<control>" is the middle of a control, "<view>=<row>/<col>" a cell of a
// grid or a row of a list or tree (its top-level rows).
void clickWithMouse(const QString& what, Qt::MouseButton button)
{
    const qsizetype equals = what.indexOf(QLatin1Char('='));
    if (equals < 0) {
        if (QWidget* control = shownControl<QWidget>(what))
            mouseClick(control, control->rect().center(), button);
        return;
    }
    auto* view = shownControl<QAbstractItemView>(what.left(equals));
    const QStringList cell = what.mid(equals + 1).split(QLatin1Char('/'));
    if (!view || cell.size() != 2)
        return;
    const QModelIndex index = view->model()->index(cell[0].toInt(), cell[1].toInt());
    view->scrollTo(index);
    mouseClick(view->viewport(), view->visualRect(index).center(), button);
}

// A shown window's own name stands for its close box, so that a scripted run
// can close a window as the window manager does; a menu item is picked by its
// name.
void clickNamed(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.startsWith(QLatin1String("key:"))) {
        pressKey(wanted.mid(4));
        return;
    }
    if (wanted.startsWith(QLatin1String("type:"))) {
        typeText(name.mid(name.indexOf(QLatin1Char(':')) + 1));
        return;
    }
    if (wanted.startsWith(QLatin1String("click:"))) {
        clickWithMouse(wanted.mid(6), Qt::LeftButton);
        return;
    }
    if (wanted.startsWith(QLatin1String("rclick:"))) {
        clickWithMouse(wanted.mid(7), Qt::RightButton);
        return;
    }
    if (wanted.startsWith(QLatin1String("pick:"))) {
        // "pick:<list>=<entry>": the entry chosen as a click in the open
        // list chooses it.
        const QString what = wanted.mid(5);
        const qsizetype equals = what.indexOf(QLatin1Char('='));
        for (QWidget* window : shownWindows())
            if (auto* list = window->findChild<QComboBox*>(what.left(equals))) {
                const int index = list->findText(what.mid(equals + 1));
                if (index >= 0) {
                    list->setCurrentIndex(index);
                    emit list->activated(index);
                }
            }
        return;
    }
    for (QWidget* window : shownWindows()) {
        if (window->objectName() == wanted)
            window->close();
        else if (auto* b = window->findChild<QAbstractButton*>(wanted))
            b->click();
        else if (auto* item = window->findChild<QAction*>(wanted))
            item->trigger();   // a menu item, as the nurse picks it
    }
}

template <class Control>
QList<Control*> namedChildren(QWidget* window)
{
    QList<Control*> named;
    for (Control* c : window->findChildren<Control*>())
        if (!c->objectName().isEmpty())
            named << c;
    return named;
}

// A tree's items depth first, two blanks of indent per level, so that the
// listing shows which item lies under which.
void listTreeItems(const QString& name, QTreeWidgetItem* item, int depth, QStringList& lines)
{
    QStringList cells;
    for (int c = 0; c < item->columnCount(); ++c)
        cells << item->text(c);
    lines << name + QStringLiteral(" item: ") + QString(2 * depth, QLatin1Char(' ')) + cells.join(Cell);
    for (int i = 0; i < item->childCount(); ++i)
        listTreeItems(name, item->child(i), depth + 1, lines);
}

// The same for a tree whose rows are no tree items (a tagged list): its
// rows and their columns as the view's model gives them.
void listModelRows(const QString& name, const QAbstractItemModel& model, const QModelIndex& parent, int depth,
                   QStringList& lines)
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(parent); ++c)
            cells << model.index(r, c, parent).data().toString();
        lines << name + QStringLiteral(" item: ") + QString(2 * depth, QLatin1Char(' ')) + cells.join(Cell);
        listModelRows(name, model, model.index(r, 0, parent), depth + 1, lines);
    }
}

void writeShown()
{
    for (QWidget* window : shownWindows())
        for (const QString& line : shownWindowLines(window))
            std::fprintf(stderr, "%s\n", shownText(line).toLocal8Bit().constData());
    // Where the next key would go: what the nurse types next lands there.
    if (QWidget* focus = keyTarget())
        std::fprintf(stderr, "focus: %s\n", shownText(focus->objectName()).toLocal8Bit().constData());
    std::fprintf(stderr, "shown.\n");
    std::fflush(stderr);
}

}  // namespace

QStringList shownWindowLines(QWidget* window)
{
    QStringList lines{QStringLiteral("window: ") + window->windowTitle()};
    for (QLineEdit* box : namedChildren<QLineEdit>(window)) {
        // A date box's own editor is listed as the date box.
        if (qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
            continue;
        lines << box->objectName() + QLatin1Char('=') + box->text();
    }
    for (QAbstractSpinBox* box : namedChildren<QAbstractSpinBox>(window))
        lines << box->objectName() + QLatin1Char('=') + box->text();
    for (QComboBox* combo : namedChildren<QComboBox>(window)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        lines << combo->objectName() + QLatin1Char('=') + combo->currentText();
        lines << combo->objectName() + QStringLiteral(" items: ") + items.join(Cell);
    }
    for (FlexGrid* grid : window->findChildren<FlexGrid*>()) {
        for (int r = 0; r < grid->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->Cols(); ++c)
                cells << grid->TextMatrix(r, c);
            lines << grid->objectName() + QStringLiteral(" row %1: ").arg(r) + cells.join(Cell);
        }
    }
    for (QTreeWidget* tree : namedChildren<QTreeWidget>(window)) {
        // A report list is a tree of one level to the program: its rows are
        // counted from 1 and carry sub-items under column headers.
        if (auto* list = qobject_cast<ReportList*>(tree)) {
            QStringList heads;
            for (int c = 1; c <= list->columnHeaderCount(); ++c)
                heads << list->columnHeaderText(c);
            lines << list->objectName() + QStringLiteral(" head: ") + heads.join(Cell);
            for (int i = 1; i <= list->count(); ++i) {
                const ReportListItem* row = list->item(i);
                QStringList cells{row->Text()};
                for (int c = 1; c < list->columnHeaderCount(); ++c)
                    cells << row->subItems(c);
                lines << list->objectName() + QStringLiteral(" row %1: ").arg(i) + cells.join(Cell);
            }
            continue;
        }
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            listTreeItems(tree->objectName(), tree->topLevelItem(i), 0, lines);
    }
    for (TaggedList* tree : namedChildren<TaggedList>(window))
        listModelRows(tree->objectName(), *tree->model(), QModelIndex(), 0, lines);
    for (PrintSurface* surface : namedChildren<PrintSurface>(window))
        for (int p = 1; p <= surface->PageCount(); ++p)
            lines << surface->objectName() + QStringLiteral(" page %1: ").arg(p) + surface->page(p).texts().join(Cell);
    return lines;
}

namespace {

// The steps run one after the other, each a moment after the one before, so
// that what a step started (a focus change, a window's own deferred work)
// has happened before the next: the next is set going before a step runs,
// since a step that opens a modal window returns only when it closes, and
// what follows then runs in that window's loop.
void runSteps(std::shared_ptr<const std::vector<std::function<void()>>> steps, size_t next)
{
    if (next >= steps->size())
        return;
    QTimer::singleShot(next == 0 ? 0 : unattendedStepPauseMs, qApp, [steps, next] {
        runSteps(steps, next + 1);
        (*steps)[next]();
    });
}

}  // namespace

void runUnattendedProbe(bool (*startupDone)())
{
    // Every step first sees start-up's loading done, as a nurse's first pick
    // does; the listing comes after the clicks and keys.
    auto steps = std::make_shared<std::vector<std::function<void()>>>();
    const QStringList clicks =
        qEnvironmentVariable("NUVAREL_UNATTENDED_CLICK").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : clicks)
        steps->push_back([name, startupDone] {
            if (startupDone())
                clickNamed(name);
        });
    if (qEnvironmentVariable("NUVAREL_UNATTENDED_SHOW") == QLatin1String("1"))
        steps->push_back([startupDone] {
            if (startupDone())
                writeShown();
        });
    runSteps(steps, 0);
}
